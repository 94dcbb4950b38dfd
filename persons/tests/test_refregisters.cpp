/*
 * Tests the persons reference registers: kinds of business entity, legal bases, banks, the
 * settlement search and the menu routines that open them. Each test either drives a rules object
 * on the fixture's read and write transactions or opens a window. The fixture's recorder `rec`
 * collects message texts and shown dialog titles. It also supplies queued answers and dialog
 * handlers, which must be pushed before the call that shows the message or dialog.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "foundation/shell/modules.h"
#include "persons/frmrefregisters.h"
#include "persons/personsmodules.h"
#include "persons/tests/personsfixture.h"
#include "platform/grid/gridview.h"

using namespace personstest;

namespace {

class RefTest : public PersonsTest {
  protected:
    // Reads a single value as text, which lets one query check several columns at once through
    // concatenation.
    QString names(const QString& sql) { return desk->scalar(sql).toString(); }
};

// ---------------------------------------------------------------- kinds of business entity

TEST_F(RefTest, NewKindTakesTheHighestIdPlusOne) {
    // Keeps only kind 0, so the highest id is 0 and the next new kind gets 1.
    exec(QStringLiteral("delete from T_rvid where ID > 0"));
    TEntityKindRules r(datam->trRead, datam->trWrite);
    EXPECT_EQ(r.Save(0, {QStringLiteral("ЕТ"), QStringLiteral("Едноличен търговец")}), 1);
    EXPECT_EQ(r.Save(0, {QStringLiteral("АД"), QStringLiteral("Акционерно дружество")}), 2);
    EXPECT_EQ(r.Save(0, {QStringLiteral("ООД"), QStringLiteral("Дружество")}), 3);
    // The name is passed with a trailing space, and the confirmation below shows it trimmed.
    ASSERT_TRUE(r.Remove(2, QStringLiteral("Акционерно дружество ")));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Потвърдете изтриването на Акционерно дружество"));
    // After kind 2 is removed the highest id is still 3, so the new kind gets 4 and the gap is not
    // refilled.
    EXPECT_EQ(r.Save(0, {QStringLiteral("СД"), QStringLiteral("Събирателно дружество")}), 4);
    // A nonzero id updates that row in place and returns the same id.
    EXPECT_EQ(r.Save(4, {QStringLiteral("КД"), QStringLiteral("Командитно дружество")}), 4);
    const auto k = r.Read(4);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->ini, QStringLiteral("КД"));
    EXPECT_EQ(k->name, QStringLiteral("Командитно дружество"));
    // Neither a save nor a removal leaves the write transaction open.
    EXPECT_FALSE(datam->trWrite.isActive());
}

TEST_F(RefTest, KindZeroAndKindsNamedByPersonsStay) {
    TEntityKindRules r(datam->trRead, datam->trWrite);
    // Kind 0 is refused before any confirmation is asked, so no message is recorded.
    EXPECT_FALSE(r.Remove(0, QStringLiteral("Без правна форма")));
    EXPECT_TRUE(rec->messages.isEmpty());
    addPerson(QStringLiteral("ФИРМА"), QString(), kBul1, kCustFirm, 1);
    EXPECT_FALSE(r.Remove(1, QStringLiteral("Еднолично дружество")));
    EXPECT_EQ(rec->lastText(),
              QStringLiteral("Намирам лица от този вид стопански субект в клиентската картотека! "
                             "Изтриването не е позволено в този случай"));
    // The refusal left every row of the table in place.
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_rvid")), 3);
    // The queued No answers the confirmation, so kind 2 stays.
    rec->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(r.Remove(2, QStringLiteral("ООД")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_rvid")), 3);

    // The window leaves kind 0 alone.
    TfrmT_RvidF f;
    // The grid's first row is kind 0.
    ASSERT_EQ(f.DBGridEh1->rows().value(0, QStringLiteral("ID")).toInt(), 0);
    f.DBGridEh1->setCurrentRow(0);
    rec->messages.clear();
    f.actDelete->trigger();
    f.actEdit->trigger();
    // Both delete and edit on kind 0 end without a message or a dialog.
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_rvid")), 3);
}

TEST_F(RefTest, KindEntryFormSavesOnlyWithAName) {
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmAddT_rvidF&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Нов"));
        // OK stays disabled until a name is typed.
        EXPECT_FALSE(f.btnOk->isEnabled());
        f.edIni->setText(QStringLiteral("ЕАД"));
        f.edName->setText(QStringLiteral("Еднолично акционерно дружество"));
        EXPECT_TRUE(f.btnOk->isEnabled());
        f.btnOk->click();
        return d.result();
    });
    // Id 0 opens the form as a new entry; it is saved as id 3 because the seeded kinds end at 2.
    EXPECT_TRUE(ShowAddEntityKind(0));
    EXPECT_EQ(names(QStringLiteral("select F_INI || ' ' || NAME from T_rvid where ID = 3")),
              QStringLiteral("ЕАД Еднолично акционерно дружество"));
}

// ---------------------------------------------------------------- legal bases

TEST_F(RefTest, LegalBasisIsRenamedWithItsDescriptionAndPickedTrimmed) {
    TApplyOsnRules r(datam->trRead, datam->trWrite);
    // A code that is blank after trimming is not saved.
    EXPECT_FALSE(r.Save(QString(), {QStringLiteral("   "), QStringLiteral("нищо")}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ApplyOsn")), 0);
    ASSERT_TRUE(r.Save(QString(), {QStringLiteral(" чл. 45 ЗДДС "), QStringLiteral("Освободена доставка")}));
    // The old code finds the row and the new code replaces it, so reading the old code afterwards
    // finds nothing.
    ASSERT_TRUE(r.Save(QStringLiteral("чл. 45 ЗДДС"),
                       {QStringLiteral("чл. 46 ЗДДС"), QStringLiteral("Ново описание")}));
    const auto b = r.Read(QStringLiteral("чл. 46 ЗДДС"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->notes, QStringLiteral("Ново описание"));
    EXPECT_FALSE(r.Read(QStringLiteral("чл. 45 ЗДДС")));

    // With the right cleared, the check refuses and names the missing right.
    EmplRights.CanDelete = 0;
    EXPECT_FALSE(TApplyOsnRules::MayDelete());
    EXPECT_EQ(rec->lastText(), QStringLiteral("Нямате предоставени права за изтриване на данни"));
    EmplRights.CanModify = 0;
    EXPECT_FALSE(TApplyOsnRules::MayModify());
    EXPECT_EQ(rec->lastText(), QStringLiteral("Нямате предоставени права за коригиране на данни"));

    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmApplyOsnF&>(d);
        EXPECT_EQ(f.mmNotes->toPlainText(), QStringLiteral("Ново описание"));
        // Activating a row picks that basis and closes the dialog with its result.
        emit f.DBGridEh1->rowActivated(0);
        return d.result();
    });
    EXPECT_EQ(PickApplyOsn(), QStringLiteral("чл. 46 ЗДДС"));
    // A rejected picker returns an empty text.
    rec->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(PickApplyOsn(), QString());
}

// ---------------------------------------------------------------- banks

TEST_F(RefTest, BanksAreSavedTrimmedAndABankOfADocumentStays) {
    TBankRules r(datam->trRead, datam->trWrite);
    TBanksRec bank;
    bank.Bank = QStringLiteral(" ОББ ");
    bank.Iban = QStringLiteral(" BG80UBBS80021087654321 ");
    bank.PayCode = QStringLiteral("44");
    const int id = r.Save(bank);
    ASSERT_GT(id, 0);
    // The trailing bar shows that ADDR is stored empty, and that the bank and IBAN are stored
    // trimmed.
    EXPECT_EQ(names(QStringLiteral("select BANK || '|' || IBAN || '|' || ADDR from Banks")),
              QStringLiteral("ОББ|BG80UBBS80021087654321|"));
    // A payment order that refers to the bank makes its removal refused after the confirmation.
    exec(QStringLiteral("insert into Norders (ORDER_ID, BANK_ID) values (1, :b)"),
         {{QStringLiteral("b"), id}});
    EXPECT_FALSE(r.Remove(id));
    EXPECT_EQ(rec->texts(),
              (QStringList{QStringLiteral("Потвърдете премахването на банковата сметка"),
                           QStringLiteral("В базата данни намирам документи, които са свързани с "
                                          "избраната за изтриване банкова сметка! Изтриването се "
                                          "прекратява!")}));
    // With no document left, the same removal succeeds.
    exec(QStringLiteral("delete from Norders"));
    EXPECT_TRUE(r.Remove(id));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Banks")), 0);
}

TEST_F(RefTest, BankPickerFillsTBanksAndLeavesItWhenClosed) {
    exec(QStringLiteral(
        "insert into Banks (BANK, BIC, IBAN, PAYCODE) values ('ДСК ', 'STSABGSF', 'BG11', '1')"));
    // `TBanks` is global, so it is reset here and its bank is marked to show that a rejected
    // picker leaves it unchanged.
    TBanks = TBanksRec{};
    TBanks.Bank = QStringLiteral("по-рано");
    rec->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(PickBank());
    EXPECT_EQ(TBanks.Bank, QStringLiteral("по-рано"));
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmBanksF&>(d);
        EXPECT_EQ(f.lbBic->text(), QStringLiteral("STSABGSF"));
        emit f.DBGridEh1->rowActivated(0);
        return d.result();
    });
    EXPECT_TRUE(PickBank());
    EXPECT_GT(TBanks.Id, 0);
    // The stored "ДСК " comes back trimmed.
    EXPECT_EQ(TBanks.Bank, QStringLiteral("ДСК"));
    EXPECT_EQ(TBanks.PayCode, QStringLiteral("1"));
    // Cleared so that later tests start from an empty `TBanks`.
    TBanks = TBanksRec{};
}

// ---------------------------------------------------------------- settlements and the menu

TEST_F(RefTest, SettlementSearchFindsTheFirstNameBeginningWithTheText) {
    TfrmEk_atteF f;
    const grid::RowModel& m = f.DBGridEh1->rows();
    ASSERT_EQ(m.rowCount(), 3);
    // The rows are ordered by code.
    EXPECT_EQ(m.value(0, QStringLiteral("EKATTE")).toString(), QStringLiteral("10416"));  // by code
    // The leading space is ignored and the match ignores case, so " пло" finds row 1.
    EXPECT_EQ(FindSettlement(m, QStringLiteral(" пло")), 1);
    EXPECT_EQ(FindSettlement(m, QStringLiteral("Х")), -1);
    // Find stays disabled while the search field is empty.
    EXPECT_FALSE(f.btnFind->isEnabled());
    f.edFind->setText(QStringLiteral("соф"));
    f.btnFind->click();
    EXPECT_EQ(f.DBGridEh1->currentRow(), 2);
    f.edFind->setText(QStringLiteral("пловдив"));
    f.btnFind->click();
    // The region and municipality labels follow the row that was found.
    EXPECT_EQ(f.lbObl->text(), QStringLiteral("Пловдив"));
    EXPECT_EQ(f.lbObst->text(), QStringLiteral("Община Пловдив"));
}

TEST_F(RefTest, MenuItemsOpenTheRegisters) {
    InstallPersonsModules();
    for (modules::Routine* r :
         {&modules::ShowPersonsRegister, &modules::ShowEntityKinds, &modules::ShowSettlements}) {
        EXPECT_TRUE(r->installed());
        // One handler is queued for each dialog, and each one closes its dialog.
        rec->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
        (*r)();
    }
    EXPECT_EQ(rec->shownDialogs,
              (QStringList{QStringLiteral("Регистър - клиенти"), QStringLiteral("Видове стопански субекти"),
                           QStringLiteral("Населени места")}));
    // Reset so that the installed routines do not carry over into later tests.
    modules::ShowPersonsRegister.reset();
    modules::ShowEntityKinds.reset();
    modules::ShowSettlements.reset();
}

}  // namespace
