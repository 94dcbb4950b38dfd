/*
 * Tests the BIN register: the rule that derives the paragraph from a typed number, the save, read
 * and remove rules over the Bines table, and the picker, item and register windows. Each fixture
 * test puts rows in with plain SQL, drives the rules or a window, and then reads the table back
 * with its own query, so it checks what actually reached the database. Dialog handlers and Yes/No
 * answers are pushed onto the recorder before the call that shows the dialog or asks the question.
 * User messages are checked through the recorder's captured texts. Most write paths also check
 * that the write transaction is no longer active afterwards.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "ledger/binrules.h"
#include "ledger/frmbin.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"

namespace {

// The value is taken from the text before each new key. Prefixes of up to six characters give no
// paragraph. From seven characters on, the result is always the 5th and 6th characters, "56".
TEST(BinParagraph, TakesThe5thAnd6thCharactersOnceMoreThanSixAreTyped) {
    // Typing 1234567890: the value before each key is added.
    const QString typed = QStringLiteral("1234567890");
    // The loop runs to size() inclusive, so the full ten-digit string is checked too; left(0) is
    // the empty string.
    for (int n = 0; n <= typed.size(); ++n) {
        const std::optional<QString> par = BinParagraphOnKey(typed.left(n));
        if (n <= 6)
            EXPECT_FALSE(par.has_value()) << n;
        else
            EXPECT_EQ(par.value_or(QString()), QStringLiteral("56")) << n;
    }
}

// A desk (data module on a fresh database) with an employee who may edit and delete.
class BinTest : public ledgertest::LedgerDeskTest {
  protected:
    // Inserts the row directly rather than through TBinRules. This lets a test set up state the
    // rules would refuse or trim, such as values with trailing spaces. An omitted par2 is passed
    // as a null QString for PAR.
    void addBin(const QString& bin, const QString& par, const QString& name,
                const QString& par2 = QString()) {
        desk->exec(QStringLiteral("insert into Bines (BIN, PARBIN, NAME, PAR) values (:b, :p, :n, :x)"),
                   {{QStringLiteral("b"), bin},
                    {QStringLiteral("p"), par},
                    {QStringLiteral("n"), name},
                    {QStringLiteral("x"), par2}});
    }
    // Reads in its own transaction on datam->db, apart from the rules' transactions, so only
    // committed data is seen. Returns nullopt when no row has that BIN.
    std::optional<TBinRow> stored(const QString& bin) {
        fb::Transaction tr(datam->db);
        tr.start();
        fb::Query q(tr, QStringLiteral("select * from Bines where BIN = :b"));
        q.bind(QStringLiteral("b"), bin);
        q.exec();
        if (!q.next())
            return std::nullopt;
        return TBinRow{q.value(QStringLiteral("BIN")).toString(),
                       q.value(QStringLiteral("PARBIN")).toString(),
                       q.value(QStringLiteral("NAME")).toString(), q.value(QStringLiteral("PAR")).toString()};
    }
    int count() { return desk->scalar(QStringLiteral("select count(*) from Bines")).toInt(); }
    // Built over the data module's read and write transactions; tests then check that trWrite has
    // ended, which shows that Save and Remove finish their own transaction.
    TBinRules rules() { return TBinRules(datam->trRead, datam->trWrite); }
};

TEST_F(BinTest, NewBinIsSavedTrimmed) {
    TBinRules r = rules();
    // true marks a new record. The spaces around all four fields are expected to be trimmed before
    // the insert, and no message is expected.
    ASSERT_TRUE(r.Save({QStringLiteral(" 1234567890 "), QStringLiteral("56 "),
                        QStringLiteral(" Община Тест "), QStringLiteral("3100 ")},
                       true));
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_FALSE(datam->trWrite.isActive());
    const auto row = stored(QStringLiteral("1234567890"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->PARBIN, QStringLiteral("56"));
    EXPECT_EQ(row->NAME, QStringLiteral("Община Тест"));
    EXPECT_EQ(row->PAR, QStringLiteral("3100"));
}

TEST_F(BinTest, IncompleteBinIsRefused) {
    // Each case leaves BIN, PARBIN or NAME empty or blank. PAR is empty in every case, so only
    // those three count as required here, and all of them give the same single warning.
    const TBinRow cases[] = {
        {QString(), QStringLiteral("56"), QStringLiteral("Име"), QString()},
        {QStringLiteral("   "), QStringLiteral("56"), QStringLiteral("Име"), QString()},
        {QStringLiteral("123"), QString(), QStringLiteral("Име"), QString()},
        {QStringLiteral("123"), QStringLiteral("56"), QStringLiteral("  "), QString()},
    };
    TBinRules r = rules();
    for (const TBinRow& c : cases) {
        // Cleared for each case so that texts() holds only this case's message.
        rec->messages.clear();
        EXPECT_FALSE(r.Save(c, true));
        EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Въведете всички реквизити за БИН")});
    }
    EXPECT_EQ(count(), 0);
}

TEST_F(BinTest, SecondBinWithTheSameNumberIsRefused) {
    addBin(QStringLiteral("1234567890"), QStringLiteral("56"), QStringLiteral("Първи"));
    TBinRules r = rules();
    // Same number as the row added above. Save must refuse it, and the first row's name must stay.
    EXPECT_FALSE(r.Save(
        {QStringLiteral("1234567890"), QStringLiteral("56"), QStringLiteral("Втори"), QString()}, true));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("БИН: 1234567890 вече сте разкрили")});
    EXPECT_EQ(stored(QStringLiteral("1234567890"))->NAME, QStringLiteral("Първи"));
    EXPECT_FALSE(datam->trWrite.isActive());
}

TEST_F(BinTest, ExistingBinChangesOnlyNameAndParagraph) {
    addBin(QStringLiteral("1234567890"), QStringLiteral("56"), QStringLiteral("Стар"), QStringLiteral("1"));
    TBinRules r = rules();
    const auto read = r.Read(QStringLiteral("1234567890"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->NAME, QStringLiteral("Стар"));
    // false selects the edit path. PARBIN keeps its stored 56 although 99 is passed, while NAME
    // and PAR take the new values.
    ASSERT_TRUE(r.Save(
        {QStringLiteral("1234567890"), QStringLiteral("99"), QStringLiteral("Нов"), QStringLiteral("2")},
        false));
    const auto row = stored(QStringLiteral("1234567890"));
    EXPECT_EQ(row->PARBIN, QStringLiteral("56"));
    EXPECT_EQ(row->NAME, QStringLiteral("Нов"));
    EXPECT_EQ(row->PAR, QStringLiteral("2"));
    // Reading an unknown BIN gives an empty optional rather than an error.
    EXPECT_FALSE(r.Read(QStringLiteral("999")).has_value());
}

TEST_F(BinTest, EditOfABinRemovedMeanwhileIsNotReportedAsSaved) {
    TBinRules r = rules();
    // Edit mode on a BIN that is not stored returns false with a warning, and count() stays 0. The
    // update does not fall back to an insert.
    EXPECT_FALSE(r.Save(
        {QStringLiteral("1234567890"), QStringLiteral("56"), QStringLiteral("Нов"), QString()}, false));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("БИН: 1234567890 вече не съществува в регистъра")});
    EXPECT_EQ(count(), 0);
}

TEST_F(BinTest, DatabaseErrorRollsBackAndIsPassedOn) {
    TBinRules r = rules();
    // An 81-character name is wider than the NAME column, so the database raises. Save is expected
    // to roll back and let fb::Error through.
    const TBinRow tooLong{QStringLiteral("1"), QStringLiteral("56"), QString(81, u'Я'), QString()};
    EXPECT_THROW(r.Save(tooLong, true), fb::Error);
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_EQ(count(), 0);
}

TEST_F(BinTest, RemovalNeedsTheRightAndAConfirmation) {
    addBin(QStringLiteral("111"), QStringLiteral("11"), QStringLiteral("Училище"));
    TBinRules r = rules();

    // With CanDelete at 0, Remove refuses before asking for confirmation. With 1 it asks Yes/No,
    // and the queued No leaves the row in place.
    EmplRights.CanDelete = 0;
    EXPECT_FALSE(r.Remove(QStringLiteral("111"), QStringLiteral("Училище")));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Нямате предоставени права да изтривате данни")});

    EmplRights.CanDelete = 1;
    rec->messages.clear();
    rec->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(r.Remove(QStringLiteral("111"), QStringLiteral("Училище")));
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(rec->messages[0].text, QStringLiteral("Потвърдете премахването на Училище"));
    EXPECT_EQ(rec->messages[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(count(), 1);

    // Yes is queued, so this Remove deletes the row and ends the write transaction.
    rec->answers.push_back(ui::Answer::Yes);
    EXPECT_TRUE(r.Remove(QStringLiteral("111"), QStringLiteral("Училище")));
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(datam->trWrite.isActive());
}

TEST_F(BinTest, EditNeedsTheRight) {
    EmplRights.CanModify = 0;
    // MayModify is static and depends only on EmplRights; a refusal also shows its warning.
    EXPECT_FALSE(TBinRules::MayModify());
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Нямате предоставени права да коригирате данни")});
    EmplRights.CanModify = 1;
    EXPECT_TRUE(TBinRules::MayModify());
}

// ---------------------------------------------------------------- windows

TEST_F(BinTest, PickerGivesTheDoubleClickedRow) {
    // The rows are inserted out of order, so a first grid row of 111 shows that the picker sorts
    // by number.
    addBin(QStringLiteral("222"), QStringLiteral("22"), QStringLiteral("Втори"), QStringLiteral("7"));
    addBin(QStringLiteral("111"), QStringLiteral("11"), QStringLiteral("Първи"));
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto* g = d.findChild<grid::GridView*>();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Регистър БИН"));
        EXPECT_EQ(g->rows().rowCount(), 2);
        EXPECT_EQ(g->rows().value(0, QStringLiteral("BIN")).toString(), QStringLiteral("111"));  // by number
        // Emitting rowActivated for row 1 stands in for a double-click on the second row. PickBin
        // then copies that row's BIN, PARBIN and NAME into its outputs.
        emit g->rowActivated(1);
        return d.result();
    });
    QString bin, par, name;
    ASSERT_TRUE(PickBin(bin, par, name));
    EXPECT_EQ(bin, QStringLiteral("222"));
    EXPECT_EQ(par, QStringLiteral("22"));
    EXPECT_EQ(name, QStringLiteral("Втори"));
}

TEST_F(BinTest, CancelledPickerLeavesTheOutputsAlone) {
    addBin(QStringLiteral("111"), QStringLiteral("11"), QStringLiteral("Първи"));
    rec->dialogHandlers.push_back([](QDialog& d) {
        // actExit closes the picker without accepting, so PickBin returns false and leaves the
        // outputs untouched.
        static_cast<TfrmBinF&>(d).actExit->trigger();
        return d.result();
    });
    QString bin, par, name;  // as the account dialog passes them: empty
    EXPECT_FALSE(PickBin(bin, par, name));
    EXPECT_TRUE(bin.isEmpty() && par.isEmpty() && name.isEmpty());
}

TEST_F(BinTest, TypingTheNumberFillsTheParagraphAndOkSaves) {
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmAddBinF&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Нов"));
        EXPECT_TRUE(f.edBin->isEnabled());
        // After seven keys the paragraph is still empty, because it is computed from the six
        // characters present before the 7th key.
        QTest::keyClicks(f.edBin, QStringLiteral("1234567"));
        EXPECT_TRUE(f.edParBin->text().isEmpty());  // copied before the 7th digit is added
        // The letter is rejected by the field. The 8th key sees seven characters, so "56" is
        // copied.
        QTest::keyClicks(f.edBin, QStringLiteral("8a90"));
        EXPECT_EQ(f.edBin->text(), QStringLiteral("1234567890"));  // no letters
        EXPECT_EQ(f.edParBin->text(), QStringLiteral("56"));
        f.edName->setText(QStringLiteral("Община Тест"));
        f.btnOk->click();
        return d.result();
    });
    // An empty BIN opens the dialog in new mode. Afterwards the read transaction must also have
    // ended.
    EXPECT_TRUE(ShowBinItem(QString()));
    ASSERT_TRUE(stored(QStringLiteral("1234567890")));
    EXPECT_EQ(stored(QStringLiteral("1234567890"))->PARBIN, QStringLiteral("56"));
    EXPECT_FALSE(datam->trRead.isActive());
}

TEST_F(BinTest, ExistingBinShowsItsValuesWithNumberAndParagraphLocked) {
    // Trailing spaces are stored on purpose. The dialog must show the trimmed values and disable
    // both the number and the paragraph.
    addBin(QStringLiteral("333"), QStringLiteral("33 "), QStringLiteral("Трети"), QStringLiteral("12 "));
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmAddBinF&>(d);
        EXPECT_FALSE(f.edBin->isEnabled());
        EXPECT_FALSE(f.edParBin->isEnabled());
        EXPECT_EQ(f.edBin->text(), QStringLiteral("333"));
        EXPECT_EQ(f.edParBin->text(), QStringLiteral("33"));
        EXPECT_EQ(f.edPar->text(), QStringLiteral("12"));
        f.edName->setText(QStringLiteral("Трети променен"));
        f.btnOk->click();
        return d.result();
    });
    EXPECT_TRUE(ShowBinItem(QStringLiteral("333")));
    EXPECT_EQ(stored(QStringLiteral("333"))->NAME, QStringLiteral("Трети променен"));
}

TEST_F(BinTest, RegisterCommands) {
    addBin(QStringLiteral("111"), QStringLiteral("11"), QStringLiteral("Първи"));
    addBin(QStringLiteral("222"), QStringLiteral("22"), QStringLiteral("Втори"));
    // The register window is built directly. Row 1 is BIN 222, because rows sort by number.
    TfrmBinF f;
    f.DBGridEh1->setCurrentRow(1);

    // "Ред." returns to the same row after the refresh.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& a = static_cast<TfrmAddBinF&>(d);
        EXPECT_EQ(a.edBin->text(), QStringLiteral("222"));
        a.edName->setText(QStringLiteral("Втори нов"));
        a.btnOk->click();
        return d.result();
    });
    f.actEdit->trigger();
    // After editing and refreshing, the selection returns to the edited row, not to row 0.
    EXPECT_EQ(f.DBGridEh1->currentRow(), 1);
    EXPECT_EQ(f.DBGridEh1->rows().value(1, QStringLiteral("NAME")).toString(), QStringLiteral("Втори нов"));

    // "Нов" adds a row that the refreshed list shows.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& a = static_cast<TfrmAddBinF&>(d);
        a.edBin->setText(QStringLiteral("150"));
        a.edParBin->setText(QStringLiteral("15"));
        a.edName->setText(QStringLiteral("Среден"));
        a.btnOk->click();
        return d.result();
    });
    // 150 sorts between 111 and 222, so after the refresh it is the row at index 1.
    f.actNew->trigger();
    EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 3);
    EXPECT_EQ(f.DBGridEh1->rows().value(1, QStringLiteral("BIN")).toString(), QStringLiteral("150"));

    // "Трие" on the current row.
    f.DBGridEh1->setCurrentRow(0);
    rec->answers.push_back(ui::Answer::Yes);
    f.actDelete->trigger();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Потвърдете премахването на Първи"));
    EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 2);

    // "Печат": the grid print titled "Регистър - БИН", not fitted to the page.
    const auto p = f.DBGridEh1->printout(f.DBGridEh1->printOptions());
    EXPECT_EQ(p->headerLines,
              (QStringList{InstitutionHeader, QString(), QStringLiteral("Регистър - БИН"), QString()}));
    EXPECT_FALSE(p->fitToWidth);
    // The print dialog is rejected. Only its title is checked, through the recorder's list of
    // shown dialogs.
    rec->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    f.actPrint->trigger();
    EXPECT_EQ(rec->shownDialogs.last(), QStringLiteral("Регистър - БИН"));
}

TEST_F(BinTest, EmptyRegisterPrintsNothingAndEditsNothing) {
    // With no rows, printing gives one message, while edit and delete do nothing: no dialog is
    // shown and the message count stays at 1.
    TfrmBinF f;
    f.actPrint->trigger();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Няма записи за печат")});
    f.actEdit->trigger();
    f.actDelete->trigger();
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
    EXPECT_EQ(rec->messages.size(), 1);
}

}  // namespace
