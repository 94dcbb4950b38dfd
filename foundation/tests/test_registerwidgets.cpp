/*
 * Tests the shared building blocks of register and entry windows: a text-only tool bar built from
 * a command list, an OK/Exit button row, length-limited line edits, and combo boxes filled from a
 * database statement. On the tool bar, captions and hints may be given or left to defaults. Only
 * Exit closes anything, rejecting the dialog; the other commands are left for the owning window to
 * connect. The combo items carry the row's code, which can be read back or used to select an item.
 * The combo tests run on a desk test database, replace rows before filling, and pass a transaction
 * the fill starts itself.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include "foundation/tests/desktest.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/transaction.h"

namespace {

using C = RegisterCommand;

// ---------------------------------------------------------------- tool bar

struct ToolBarCase {
    const char* what;
    // A tool is either a bare command or {command, caption, hint}. An empty caption keeps the
    // default, and a missing hint takes the caption.
    std::initializer_list<RegisterTool> tools;
    QStringList captions;  // in the order of the bar
    // Read from each action's tool tip. Where no hint is given, the tool tip equals the caption.
    QStringList hints;
};

// The first case replaces only hints and keeps default captions. The third gives its own captions,
// which then also serve as hints.
TEST(RegisterToolBar, CaptionsHintsAndOrderAsAsked) {
    const ToolBarCase cases[] = {
        {"exit first, usual captions with hints",
         {C::Exit,
          {C::New, {}, QStringLiteral("Нова")},
          {C::Edit, {}, QStringLiteral("Редакция")},
          {C::Delete, {}, QStringLiteral("Премахни")},
          C::Print},
         {"Изход", "Нов", "Ред.", "Трие", "Печат"},
         {"Изход", "Нова", "Редакция", "Премахни", "Печат"}},
        {"exit last, no print, no hints",
         {C::New, C::Edit, C::Delete, C::Exit},
         {"Нов", "Ред.", "Трие", "Изход"},
         {"Нов", "Ред.", "Трие", "Изход"}},
        {"own captions",
         {{C::New, QStringLiteral("Нова")},
          {C::Edit, QStringLiteral("Редакция")},
          {C::Delete, QStringLiteral("Премахни")},
          C::Exit},
         {"Нова", "Редакция", "Премахни", "Изход"},
         {"Нова", "Редакция", "Премахни", "Изход"}},
    };
    for (const ToolBarCase& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog d;
        const RegisterToolBar t = MakeRegisterToolBar(&d, c.tools);
        ASSERT_NE(t.bar, nullptr);
        EXPECT_EQ(t.bar->parent(), &d);
        EXPECT_EQ(t.bar->toolButtonStyle(), Qt::ToolButtonTextOnly);
        QStringList captions, hints;
        for (QAction* a : t.bar->actions()) {
            captions << a->text();
            hints << a->toolTip();
        }
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(hints, c.hints);
        // Each command's action is the one at its place in the bar; one not asked for is null.
        const QList<QAction*> onBar = t.bar->actions();
        // The index walks the bar in step with the asked tools, so the bar must keep the list's
        // order. onBar.value gives null past the end, so a missing action fails the check instead
        // of crashing.
        int i = 0;
        for (const RegisterTool& tool : c.tools) {
            // Exit is the fallback branch because it is the only other command these cases use.
            QAction* byRole = tool.command == C::New      ? t.actNew
                              : tool.command == C::Edit   ? t.actEdit
                              : tool.command == C::Delete ? t.actDelete
                              : tool.command == C::Print  ? t.actPrint
                                                          : t.actExit;
            EXPECT_EQ(byRole, onBar.value(i++));
        }
        // Only the first case asks for Print; in the others actPrint must be null.
        if (!c.captions.contains(QStringLiteral("Печат"))) {
            EXPECT_EQ(t.actPrint, nullptr);
        }
    }
}

TEST(RegisterToolBar, ExitRejectsTheDialogAndNothingElseCloses) {
    QDialog d;
    const RegisterToolBar t = MakeRegisterToolBar(&d, {C::New, C::Edit, C::Delete, C::Print, C::Exit});
    d.show();
    // None of these actions has a connection that closes the dialog.
    for (QAction* a : {t.actNew, t.actEdit, t.actDelete, t.actPrint}) a->trigger();
    EXPECT_TRUE(d.isVisible()) << "only the window decides what the other commands do";
    // The result is preset to Accepted, so the checks below prove that Exit sets Rejected and did
    // not just leave it.
    d.setResult(QDialog::Accepted);
    t.actExit->trigger();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

// ---------------------------------------------------------------- entry form pieces

TEST(OkExitRow, OkIsTheDefaultAndExitRejects) {
    QDialog d;
    const OkExitRow r = MakeOkExitRow(&d);
    // The row is a layout, so it has to be added to one owned by the dialog before the dialog can
    // show it.
    auto* layout = new QVBoxLayout(&d);
    layout->addLayout(r.row);
    EXPECT_EQ(r.btnOk->text(), QStringLiteral("Добре"));
    EXPECT_EQ(r.btnExit->text(), QStringLiteral("Изход"));
    EXPECT_TRUE(r.btnOk->isDefault());
    EXPECT_FALSE(r.btnExit->isDefault());
    // Right-aligned: the stretch first, then "Добре", then "Изход".
    ASSERT_EQ(r.row->count(), 3);
    EXPECT_NE(r.row->itemAt(0)->spacerItem(), nullptr);
    EXPECT_EQ(r.row->itemAt(1)->widget(), r.btnOk);
    EXPECT_EQ(r.row->itemAt(2)->widget(), r.btnExit);

    d.show();
    r.btnOk->click();
    EXPECT_TRUE(d.isVisible()) << "the window connects its own save";
    d.setResult(QDialog::Accepted);
    r.btnExit->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST(LimitedEdit, TakesNoMoreThanItsLengthTypedOrSet) {
    QDialog d;
    auto* form = new QFormLayout(&d);
    QLineEdit* e = AddLimitedEdit(form, QStringLiteral("Префикс"), &d, 6, "edIni");
    EXPECT_EQ(e->objectName(), QStringLiteral("edIni"));
    EXPECT_EQ(e->maxLength(), 6);
    auto* label = qobject_cast<QLabel*>(form->labelForField(e));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Префикс"));

    // Keys typed past the maximum are dropped: eight are typed and six are kept.
    QTest::keyClicks(e, QStringLiteral("abcdefgh"));
    EXPECT_EQ(e->text(), QStringLiteral("abcdef"));
    // setText truncates too, keeping six of the eight Cyrillic letters.
    e->setText(QStringLiteral("АБВГДЕЖЗ"));
    EXPECT_EQ(e->text(), QStringLiteral("АБВГДЕ"));

    // The plain variant makes an edit with no label and no object name.
    QLineEdit* plain = LimitedEdit(&d, 2);
    EXPECT_TRUE(plain->objectName().isEmpty());
    plain->setText(QStringLiteral("abc"));
    EXPECT_EQ(plain->text(), QStringLiteral("ab"));
}

// ---------------------------------------------------------------- combo boxes over a statement

class QueryComboTest : public desktest::DeskTest {};

TEST_F(QueryComboTest, FillsFromTheStatementWithItsBindsAndReportsCodes) {
    exec(QStringLiteral("delete from T_pvid"));  // the schema's own rows, replaced by rows of this case
    exec(QStringLiteral("insert into T_pvid (F_PVID, F_NAME) values (7, '  Управител  ')"));
    exec(QStringLiteral("insert into T_pvid (F_PVID, F_NAME) values (9, 'Прокурист')"));
    exec(QStringLiteral("insert into T_pvid (F_PVID, F_NAME) values (3, 'Съдружник')"));
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);  // not started: the fill starts it
    QComboBox box;
    box.addItem(QStringLiteral("остатък"), 1);
    const QString sql =
        QStringLiteral("Select F_PVID, F_NAME from T_pvid where F_PVID > :low order by F_NAME");
    // Binding :low to 5 leaves out code 3. The two names are the code column and then the text
    // column.
    FillComboFromQuery(&box, tr, sql, {{QStringLiteral("low"), 5}}, QStringLiteral("F_PVID"),
                       QStringLiteral("F_NAME"));
    EXPECT_TRUE(tr.isActive());
    ASSERT_EQ(box.count(), 2) << "emptied first; the bind leaves out code 3";
    // In the statement's order (the stored blanks sort first), the names shown trimmed.
    EXPECT_EQ(box.itemText(0), QStringLiteral("Управител"));
    EXPECT_EQ(box.itemText(1), QStringLiteral("Прокурист"));
    // Filling leaves nothing selected, so the code is null and ComboCodeOr returns the fallback.
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_TRUE(ComboCode(&box).isNull());
    EXPECT_EQ(ComboCodeOr(&box, -1), -1);

    EXPECT_TRUE(SelectComboCode(&box, 7));
    EXPECT_EQ(box.currentText(), QStringLiteral("Управител"));
    EXPECT_EQ(ComboCode(&box).toInt(), 7);
    EXPECT_EQ(ComboCodeOr(&box, -1), 7);
    EXPECT_EQ(box.findData(9), 1) << "codes compare as numbers for callers that look them up";

    EXPECT_FALSE(SelectComboCode(&box, 3));
    EXPECT_EQ(ComboCodeOr(&box, -1), 7) << "an unknown code leaves the choice";

    // With an empty first item: it is chosen and has no code.
    FillComboFromQuery(&box, tr, sql, {{QStringLiteral("low"), 0}}, QStringLiteral("F_PVID"),
                       QStringLiteral("F_NAME"), true);
    ASSERT_EQ(box.count(), 4);
    EXPECT_TRUE(box.itemText(0).isEmpty());
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_TRUE(ComboCode(&box).isNull());
    EXPECT_EQ(ComboCodeOr(&box, -1), -1);
    EXPECT_TRUE(SelectComboCode(&box, 3));
    EXPECT_EQ(box.currentText(), QStringLiteral("Съдружник"));
    // Ends the transaction that the first fill started.
    tr.commit();
}

TEST_F(QueryComboTest, TextCodesSelectByTheirText) {
    exec(QStringLiteral("insert into Ek_Obl (OLDREGIONCODE, NAME) values ('PDV', 'Пловдив')"));
    exec(QStringLiteral("insert into Ek_Obl (OLDREGIONCODE, NAME) values ('SOF', 'София')"));
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
    QComboBox box;
    FillComboFromQuery(&box, tr,
                       QStringLiteral("Select OLDREGIONCODE, NAME from Ek_Obl where OLDREGIONCODE in ('PDV', "
                                      "'SOF') order by NAME"),
                       {}, QStringLiteral("OLDREGIONCODE"), QStringLiteral("NAME"));
    // Committing straight after the fill shows that the items stay once the transaction is over.
    tr.commit();
    ASSERT_EQ(box.count(), 2);
    // A text code is matched against the stored string, and the item's text follows.
    EXPECT_TRUE(SelectComboCode(&box, QStringLiteral("SOF")));
    EXPECT_EQ(box.currentText(), QStringLiteral("София"));
    EXPECT_EQ(ComboCode(&box).toString(), QStringLiteral("SOF"));
    EXPECT_FALSE(SelectComboCode(&box, QStringLiteral("sof"))) << "codes are compared exactly";
    EXPECT_EQ(ComboCode(&box).toString(), QStringLiteral("SOF"));
}

}  // namespace
