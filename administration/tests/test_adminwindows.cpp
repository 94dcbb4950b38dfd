// The administration program's windows offscreen, worked as a new user would: pictures of
// each, no text cut, and the user editor with its menu-access editor from the keyboard.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "administration/employees.h"
#include "administration/frmadminmainf.h"
#include "administration/frmempl.h"
#include "administration/inputquery.h"
#include "administration/tests/adminfixture.h"
#include "platform/grid/gridview.h"
#include "platform/ui/recordingui.h"
#include "tests/support/keyboard.h"
#include "tests/support/windowcheck.h"

namespace {

// Builds a QString from a UTF-8 byte literal; every Cyrillic text and every keystroke table in
// these tests goes through it.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Puts each fault CheckWindow reports on its own line, so an empty QString means nothing was found
// and a failed EXPECT_EQ prints every fault at once.
QString joined(const QStringList& faults) {
    return faults.join(QLatin1Char('\n'));
}

// Building the main window raises the password box before the constructor returns. The handler is
// queued first, so it checks and answers that box, and the empty handler list afterwards shows it
// was used.
TEST(AdminWindows, TheMainWindowAfterThePassword) {
    admintest::AdminFixture f;
    // While in scope, dialogs are answered by the queued handlers in order and message boxes are
    // recorded in messages instead of waiting for a user.
    ui::ScopedRecordingUi ui;
    ui->dialogHandlers.push_back([](QDialog& d) {
        auto& box = static_cast<admin::TInputQueryF&>(d);
        // The string names this window for CheckWindow; an empty joined result means no fault was
        // found.
        EXPECT_EQ(joined(testsupport::CheckWindow(box, QStringLiteral("kelmit-password"))), QString());
        // Typed as keystrokes rather than set, so the next check shows the keys really reached the
        // field.
        testsupport::typeText(box.edValue, QStringLiteral("quorv"));
        EXPECT_EQ(box.edValue->text(), QStringLiteral("quorv"));
        EXPECT_EQ(box.edValue->echoMode(), QLineEdit::Password);  // nothing readable over a shoulder
        // The returned code stands in for the dialog's own result; Accepted lets the main window
        // go on past the password.
        return int(QDialog::Accepted);
    });
    admin::TfrmMainf w;
    EXPECT_EQ(joined(testsupport::CheckWindow(w, QStringLiteral("kelmit-main"))), QString());
    // An accepted password must not end the program.
    EXPECT_FALSE(AppTerminated());
    EXPECT_TRUE(ui->dialogHandlers.empty());
    // On failure the recorded texts are printed, so an unexpected message can be read in the test
    // output.
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->texts().join(QLatin1Char('\n')).toStdString();
    // The toolbar repeats three items.
    EXPECT_EQ(w.ToolBar1->actions().size(), 5);  // three buttons and two separators
}

// The employee row is inserted before the list window is built, so the grid holds a long
// multi-word Cyrillic name when CheckWindow looks for cut text.
TEST(AdminWindows, TheUsersListAndThePositions) {
    admintest::AdminFixture f;
    f.exec(
        QStringLiteral("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW, CANDELETE) "
                       "values ('Мария Иванова Петрова', 1, 'MARIA', 'm', 1)"));
    ui::ScopedRecordingUi ui;
    admin::TfrmEmplF users;
    EXPECT_EQ(joined(testsupport::CheckWindow(users, QStringLiteral("kelmit-users"))), QString());
    admin::TfrmAccessLvF positions;
    EXPECT_EQ(joined(testsupport::CheckWindow(positions, QStringLiteral("kelmit-positions"))), QString());
}

TEST(AdminWindows, TheUserEditorWithTheMenuAccessEditorFromTheKeyboard) {
    admintest::AdminFixture f;
    ui::ScopedRecordingUi ui;
    // Id 0 opens an empty editor for a new employee, unlike the existing id 50 used in a later
    // test; the save at the end inserts a new row.
    admin::TfrmAddEmplF editor(0);
    EXPECT_EQ(joined(testsupport::CheckWindow(editor, QStringLiteral("kelmit-user"))), QString());
    // Keyboard entry starts in the EGN field, which is why the first entry typed below is for the
    // EGN.
    EXPECT_EQ(QApplication::focusWidget(), editor.edEgn);

    // The menu-access editor: "y1" ticked, and told that "y" comes with it.
    ui->dialogHandlers.push_back([](QDialog& d) {
        // The static_cast holds only because the menu-access editor is the only dialog shown while
        // this handler is queued.
        auto& access = static_cast<admin::TfrmMenuAccessF&>(d);
        EXPECT_EQ(access.lbCaption->text(), u("Петър Стоянов"));
        EXPECT_EQ(joined(testsupport::CheckWindow(access, QStringLiteral("kelmit-menuaccess"))), QString());
        // A new employee has no menu access yet, so every item must start unchecked; only "y1" and
        // "N9" are ticked.
        for (int i = 0; i < access.lvMenus->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = access.lvMenus->topLevelItem(i);
            EXPECT_EQ(item->checkState(0), Qt::Unchecked) << item->text(0).toStdString();
            if (item->text(0) == QStringLiteral("y1") || item->text(0) == QStringLiteral("N9"))
                item->setCheckState(0, Qt::Checked);
        }
        // Clicking OK sets the dialog's result, and returning it passes that result back to the
        // editor as if the dialog had closed by itself.
        access.btnOk->click();
        return access.result();
    });
    // EGN, name, position (by its first letter), notes, four rights, login, password; then
    // Enter on "Права върху ресурси" and on "Добре".
    testsupport::typeIntoFields(
        editor, {QString(), u("Петър Стоянов"), u("А"), QString(), u("Д"), QString(), QString(), QString(),
                 QStringLiteral("petar"), QStringLiteral("p1"), QString()});
    // The one message is the notice raised when "y1" is ticked; a second message would mean some
    // other field was refused.
    ASSERT_EQ(ui->messages.size(), 1) << ui->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ui->lastText().contains(u("y - Номенклатури, Настройки...")));
    // The ticked codes come back joined with no separator, "N9" before "y1", and that is the exact
    // string stored in MENUACCESS.
    EXPECT_EQ(editor.menuAccess(), QStringLiteral("N9y1"));
    // The login was typed as "petar" and the field holds it in upper case, which is also how the
    // row is looked up below.
    EXPECT_EQ(editor.edShortName->text(), QStringLiteral("PETAR"));
    EXPECT_EQ(editor.edPassword->echoMode(), QLineEdit::Password);
    // Back in the editor once the access editor is gone; Tab passes on to "Добре".
    QApplication::setActiveWindow(&editor);
    // Key clicks go to the active window, so the test waits until the editor is active again
    // before sending Tab.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    // Focus is still on the button that opened the access editor.
    EXPECT_EQ(testsupport::focusedButtonText(), u("Права върху ресурси"));
    QTest::keyClick(testsupport::keyboardFocus(), Qt::Key_Tab);
    ASSERT_EQ(testsupport::focusedButtonText(), u("Добре"));
    testsupport::pressEnter();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // One concatenated value checks the name, the position (typed as "А", stored as 1), the right
    // typed as "Д" (CANDELETE 1) and the menu access together.
    EXPECT_EQ(
        f.scalar(QStringLiteral("select NAME || '/' || ACCESSLV || '/' || CANDELETE || '/' || MENUACCESS "
                                "from EMPL where SHORTUNAME = 'PETAR' and PASSW = 'p1'"))
            .toString(),
        u("Петър Стоянов/1/1/N9y1"));
}

TEST(AdminWindows, TheEmployeesEgnTakesDigitsOnlyAndAValidOne) {
    admintest::AdminFixture f;
    ui::ScopedRecordingUi ui;
    admin::TfrmAddEmplF editor(0);
    // The editor is shown so that the key clicks reach the EGN field through its input filtering.
    editor.show();
    // typed, kept
    const std::pair<const char*, const char*> typed[] = {
        {"abc12", "12"}, {"80-01 01", "800101"}, {"80010100081", "8001010008"}};
    // "abc12" keeps "12" because letters are dropped; "80-01 01" keeps "800101" because separators
    // are dropped; the eleven digits "80010100081" keep only ten, "8001010008", so the field never
    // holds more than ten digits.
    for (const auto& [keys, kept] : typed) {
        editor.edEgn->clear();
        QTest::keyClicks(editor.edEgn, u(keys));
        EXPECT_EQ(editor.edEgn->text(), u(kept)) << keys;
    }
    // Ten digits with a wrong check digit are refused at "Добре", as a person's EGN is.
    editor.edEgn->setText(QStringLiteral("7501011234"));
    // Every other required field is given a valid value, so the only refusal left is the EGN's.
    editor.edName->setText(u("Петър Стоянов"));
    editor.cbPosition->setCurrentIndex(0);
    editor.edShortName->setText(QStringLiteral("PETAR"));
    editor.edPassword->setText(QStringLiteral("p1"));
    editor.btnOk->click();
    // Exactly one message, the EGN refusal, and no other check ran before it.
    EXPECT_EQ(ui->texts(), QStringList{admin::employee_text::BadEgn});
    EXPECT_NE(editor.result(), QDialog::Accepted);
    // Nothing was written.
    EXPECT_EQ(f.scalar(QStringLiteral("select count(*) from EMPL where SHORTUNAME = 'PETAR'")).toInt(), 0);
}

TEST(AdminWindows, AnEmployeeWithoutHisPositionOpensWithNone) {
    admintest::AdminFixture f;
    f.exec(
        QStringLiteral("insert into EMPL (ID, NAME, ACCESSLV, SHORTUNAME, PASSW, MENUACCESS) "
                       "values (50, 'Стар служител', 99, 'OLD', 'o', 'a')"));
    ui::ScopedRecordingUi ui;
    admin::TfrmAddEmplF editor(50);
    EXPECT_EQ(editor.edName->text(), u("Стар служител"));
    // No position in the list has code 99, so the combo opens with no selection (-1) instead of
    // picking one.
    EXPECT_EQ(editor.cbPosition->currentIndex(), -1);
    // The stored menu access is loaded as it stands, even a single code.
    EXPECT_EQ(editor.menuAccess(), QStringLiteral("a"));
    editor.btnOk->click();
    // Saving with no position chosen is refused with one warning, and the editor stays open.
    EXPECT_EQ(ui->texts(), QStringList{u("Избери длъжност на лицето")});
    EXPECT_EQ(ui->messages.first().caption, u("Внимание"));
    EXPECT_NE(editor.result(), QDialog::Accepted);
}

}  // namespace

namespace {

// The lists' commands as the administrator meets them: the questions and refusals in the
// system's words, and the lists reread after each change.
TEST(AdminWindows, DeletingFromTheListsAsksAndRefusesInTheirWords) {
    admintest::AdminFixture f;
    // The names are stored padded with spaces; the confirmations below quote them trimmed.
    f.exec(QStringLiteral("insert into ACCESSLV (CODE, NAME) values (20, ' Шофьор ')"));
    f.exec(QStringLiteral(
        "insert into EMPL (ID, NAME, ACCESSLV, SHORTUNAME, PASSW) values (60, ' Иван ', 1, 'I', 'i')"));
    // An order naming employee 60 is what blocks his deletion.
    f.exec(QStringLiteral("insert into NORDERS (ORDER_ID, UCODE) values (1, 60)"));
    ui::ScopedRecordingUi ui;
    {
        admin::TfrmEmplF users;
        // Row 0 is the only employee shown, as the count of 0 after the deletion confirms.
        users.DBGridEh1->setCurrentRow(0);
        users.actDelete->trigger();  // documents name him
        // With documents naming him, deletion is refused outright and no question is asked.
        EXPECT_EQ(ui->texts(), QStringList{admin::employee_text::HasDocuments});
        // The order is removed so the next tries reach the question; the messages are cleared so
        // only the next one is checked.
        f.exec(QStringLiteral("delete from NORDERS"));
        ui->messages.clear();
        // Answering No to the question keeps the employee; the Yes queued after it deletes him.
        ui->answers.push_back(ui::Answer::No);
        users.actDelete->trigger();
        EXPECT_EQ(ui->texts(), QStringList{u("Моля потвърдете премахването на Иван")});
        ui->answers.push_back(ui::Answer::Yes);
        users.actDelete->trigger();
        // A count of 0 shows the list was reread after the deletion.
        EXPECT_EQ(users.DBGridEh1->rows().rowCount(), 0);
        ui->messages.clear();
        // Printing an empty list is refused with a message.
        users.actPrint->trigger();
        EXPECT_EQ(ui->texts(), QStringList{u("Няма записи за печат")});
    }
    ui->messages.clear();
    admin::TfrmAccessLvF positions;
    // The number of positions before the new one is added.
    const int count = positions.DBGridEh1->rows().rowCount();
    ui->dialogHandlers.push_back([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), u("Длъжност"));
        // The input box's title and prompt come from the positions list; its answer is the new
        // position's name.
        EXPECT_EQ(static_cast<admin::TInputQueryF&>(d).lbPrompt->text(), u("Нова"));
        static_cast<admin::TInputQueryF&>(d).edValue->setText(u("Касиер"));
        return int(QDialog::Accepted);
    });
    positions.actNew->trigger();
    // One row more shows the list was reread after the insert.
    EXPECT_EQ(positions.DBGridEh1->rows().rowCount(), count + 1);
    const int row = positions.DBGridEh1->rows().findKey(20);
    // findKey returns a negative row when the code is absent, so the test stops here before
    // selecting a row that does not exist.
    ASSERT_GE(row, 0);
    positions.DBGridEh1->setCurrentRow(row);
    ui->answers.push_back(ui::Answer::Yes);
    positions.actDelete->trigger();
    // The question quotes the name trimmed, and Yes removes the row.
    EXPECT_EQ(ui->texts(), QStringList{u("Потвърдете изтриването на: Шофьор")});
    EXPECT_EQ(positions.DBGridEh1->rows().rowCount(), count);
    // A position an employee holds stays.
    f.exec(QStringLiteral("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('A', 1, 'A', 'a')"));
    // Position 1 is the one just given to the new employee.
    positions.DBGridEh1->setCurrentRow(positions.DBGridEh1->rows().findKey(1));
    ui->messages.clear();
    positions.actDelete->trigger();
    // Only the refusal is recorded: no question is asked for a position in use, so no answer was
    // queued.
    EXPECT_EQ(ui->texts(), QStringList{admin::position_text::InUse});
    EXPECT_EQ(f.scalar(QStringLiteral("select count(*) from ACCESSLV where CODE = 1")).toInt(), 1);
}

}  // namespace
