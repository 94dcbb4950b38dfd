// The windows of a contract's life worked as a new user does: terminate with "ДА", block and
// unblock, renumber the rent partida, restore and look at the restores.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "platform/grid/gridview.h"
#include "platform/report/report.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/deed/dogrentend.h"
#include "rent/contract/deed/dogrentrestore.h"
#include "rent/contract/deed/frmdogblockedf.h"
#include "rent/contract/deed/frmdogendf.h"
#include "rent/contract/deed/frmdogrestoref.h"
#include "rent/contract/deed/frmfixaccrentf.h"
#include "rent/contract/rentcontractmodules.h"
#include "rent/contract/tests/rentfixture.h"
#include "tests/support/keyboard.h"
#include "tests/support/windowcheck.h"

namespace {

using renttest::RentFixture;

// Converts a UTF-8 literal to QString. Every Cyrillic literal and every SQL text in these tests
// goes through it, so they compare equal to the text the windows and the database return.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Each test starts from a freshly concluded contract, a seeded 2026 DEPT plan row and an empty
// message log. Tests use the contract id kept in the contract field and read the database back
// through value.
class LifeWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        // Conclude yields the new contract's id. ASSERT_GT stops SetUp here, so no later SQL binds
        // a non-positive id.
        contract = f.Conclude();
        ASSERT_GT(contract, 0);
        // Seeds the 2026 plan: January and February at 0, March to December at 310 each, and the
        // year at 3100 (ten months × 310). The "matching (DOGRENT_ID)" clause updates an existing
        // row for the contract instead of adding a second one. The termination test reads M06 and
        // M07 from this row.
        f.desk->exec(
            u("update or insert into DEPT (DOGRENT_ID, NY, M01, M02, M03, M04, M05, M06, M07, M08, M09, "
              "M10, M11, M12, Y_DUTY) values (:id, 2026, 0, 0, 310, 310, 310, 310, 310, 310, 310, 310, "
              "310, 310, 3100) matching (DOGRENT_ID)"),
            {{QStringLiteral("id"), contract}});
        // Drops whatever was recorded while concluding and seeding. After this, first() and
        // lastText() in a test refer only to what that test triggered.
        rec->messages.clear();
    }
    // Runs a single-value query. The contract id is bound only when the text names :id, so fixed
    // queries such as the MOBJ one run without parameters.
    fb::Value value(const char* sql) {
        const QString text = u(sql);
        if (!text.contains(QStringLiteral(":id")))
            return f.desk->scalar(text);
        return f.desk->scalar(text, {{QStringLiteral("id"), contract}});
    }

    // Members are built in declaration order and destroyed in reverse. rec therefore already
    // exists while f is constructed and is still alive while f is destroyed.
    ui::ScopedRecordingUi rec;
    RentFixture f;
    // Holds 0 until SetUp stores the id returned by Conclude.
    int contract = 0;
};

// The due flag starts at "НЕ" and the end date at the server date. The test ends the contract on
// 15.06.2026 with "ДА". It expects the confirmation first, an accepted dialog, exactly one shown
// dialog (the plan), the end flag and reason stored, June halved, July zeroed and object 7 freed.
TEST_F(LifeWindows, TerminateWithYes) {
    TfrmDogEndF w(contract, u("нд-15/2026/01.03.2026"));
    EXPECT_EQ(testsupport::CheckWindow(w, QStringLiteral("contract_end")), QStringList());
    EXPECT_EQ(w.cbDue->currentText(), u("НЕ"));
    EXPECT_EQ(w.dEnd->date(), Datam->ServerDate());

    w.dEnd->setDate(QDate(2026, 6, 15));
    testsupport::typeText(w.edOsn, u("Изтекъл срок"));
    // findText gives -1 for a missing item, and index -1 clears the selection, so this step relies
    // on the combo listing "ДА".
    w.cbDue->setCurrentIndex(w.cbDue->findText(u("ДА")));
    w.btnOk->click();

    // Only the first recorded message is compared, so the confirmation must come before any other
    // message the window raises.
    ASSERT_FALSE(rec->messages.isEmpty());
    EXPECT_TRUE(
        rec->messages.first().text.startsWith(u("Потвърдете прекратяването на договор: нд-15/2026/01.03.2026 "
                                                "Действието е необратимо")));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The cut plan is shown for review.
    ASSERT_EQ(rec->shownDialogs.size(), 1);
    EXPECT_TRUE(rec->shownDialogs.first().startsWith(u("Финансов план")))
        << rec->shownDialogs.first().toStdString();
    EXPECT_EQ(value("select ISEND from DOGRENT where ID = :id").toInt(), 1);
    EXPECT_EQ(value("select ENDOSN from DOGRENT where ID = :id").toString(), u("Изтекъл срок"));
    EXPECT_DOUBLE_EQ(value("select M06 from DEPT where DOGRENT_ID = :id").toDouble(), 155);  // 310 x 15 / 30
    EXPECT_DOUBLE_EQ(value("select M07 from DEPT where DOGRENT_ID = :id").toDouble(), 0);
    // After termination, MOBJ row 7 is expected to be no longer busy.
    EXPECT_EQ(value("select ISBUSY from MOBJ where ID = 7").toInt(), 0);
}

// Another desk ends the contract through EndDogRent after the window is built and before OK is
// pressed. The window must refuse with kDogRentEndedAlready, stay unaccepted and show no plan.
TEST_F(LifeWindows, ATerminationByAnotherDeskMeanwhileIsRefusedAndTheWindowStays) {
    TfrmDogEndF w(contract, u("нд-15/2026/01.03.2026"));
    EndDogRent(f.desk->datam().trWrite, {contract, QDate(2026, 5, 1), u("друго бюро"), false}, 2026);
    w.btnOk->click();
    EXPECT_EQ(rec->lastText(), kDogRentEndedAlready);
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
    // ENDOSN still holds the other desk's reason, so the refused window wrote no reason of its
    // own.
    EXPECT_EQ(value("select ENDOSN from DOGRENT where ID = :id").toString(), u("друго бюро"));
}

// Blocks and then unblocks the same contract. The inner scope destroys the block window before the
// unblock window reads the stored block.
TEST_F(LifeWindows, BlockAndUnblock) {
    {
        TfrmDogBlockedF w(contract);
        EXPECT_EQ(testsupport::CheckWindow(w, QStringLiteral("contract_block")), QStringList());
        // The label shows the number upper-cased, while the termination test passes the same
        // number in lower case.
        EXPECT_EQ(w.lblContract->text(), u("НД-15/2026/01.03.2026"));
        w.d1->setDate(QDate(2026, 4, 10));
        testsupport::typeText(w.s, u("Спор с О'Нийл"));
        w.BitBtn2->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(value("select ISBLOCKED from DOGRENT where ID = :id").toInt(), 1);
    // The unblock window is expected to show the block date as dd.MM.yyyy and the reason stored by
    // the block window just closed.
    TfrmDogUnblockedF w(contract);
    EXPECT_EQ(testsupport::CheckWindow(w, QStringLiteral("contract_unblock")), QStringList());
    EXPECT_EQ(w.lblBlockedOn->text(), u("10.04.2026"));
    EXPECT_EQ(w.lblBlockedFor->text(), u("Спор с О'Нийл"));
    testsupport::typeText(w.s, u("Споразумение"));
    w.BitBtn2->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(value("select ISBLOCKED from DOGRENT where ID = :id").toInt(), 0);
    // The unblock reason lands in the DOGBLOCKED row of the contract, not in DOGRENT.
    EXPECT_EQ(value("select OSN_UNBLOCKED from DOGBLOCKED where DOGRENT_ID = :id").toString(),
              u("Споразумение"));
}

// The save button (BitBtn2) starts disabled. It becomes enabled only after BitBtn1 proposes a
// number in Edit3. Saving gives the success message, sets the rent partida's RID to 2 and leaves
// the proposed number in Edit3.
TEST_F(LifeWindows, RenumberTheRentPartida) {
    TfrmFixAccRentF w(contract);
    EXPECT_EQ(testsupport::CheckWindow(w, QStringLiteral("contract_renumber")), QStringList());
    // Re is filled on opening; only its being non-empty is checked.
    EXPECT_FALSE(w.Re->toPlainText().isEmpty());
    EXPECT_FALSE(w.BitBtn2->isEnabled());
    w.BitBtn1->click();
    EXPECT_EQ(w.Edit3->text(), u("001100000302"));
    ASSERT_TRUE(w.BitBtn2->isEnabled());
    w.BitBtn2->click();
    EXPECT_EQ(rec->lastText(),
              u("Сметката по договора бе успешно преномерирана! Можете да затворите формата"));
    // The partida is reached through DOGRENT.PARTIDR, so this checks the partida the contract
    // points to.
    EXPECT_EQ(value("select RID from PART where ID = (select PARTIDR from DOGRENT where ID = :id)").toInt(),
              2);
    EXPECT_EQ(w.Edit3->text(), u("001100000302"));
}

// Printing the restore list of a never-restored contract gives the no-records message. After the
// contract is ended, a blank-only reason is refused, then a real reason restores it. The list then
// holds one row carrying the reason, the user name set in CurUserName and a one-row printout.
TEST_F(LifeWindows, RestoreAndTheListOfRestores) {
    {
        TfrmDogRestoredViewF list(contract);
        list.Print();
        EXPECT_EQ(rec->lastText(), u("Няма записи за печат"));
    }
    // CurUserName is the name the restore row is expected to record; the test clears it at the
    // end.
    CurUserName = u("Мария Иванова");
    EndDogRent(f.desk->datam().trWrite, {contract, QDate(2026, 5, 1), u("неплащане"), false}, 2026);
    {
        TfrmDogRestoreF w(contract);
        EXPECT_EQ(testsupport::CheckWindow(w, QStringLiteral("contract_restore")), QStringList());
        EXPECT_EQ(w.edDateZak->text(), u("01.05.2026"));
        EXPECT_EQ(w.edEndOsn->text(), u("неплащане"));
        // Three blanks are expected to count as no reason, so the window must trim the text before
        // checking it.
        testsupport::typeText(w.Edit1, u("   "));
        w.BitBtn1->click();
        EXPECT_EQ(rec->lastText(), kDogRentRestoreNoReason);
        EXPECT_NE(w.result(), QDialog::Accepted);
        // A second click on the same window, now with a reason, must accept it; the earlier
        // refusal left the window open.
        w.Edit1->setText(u("Платено"));
        w.BitBtn1->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(value("select ISEND from DOGRENT where ID = :id").toInt(), 0);
    TfrmDogRestoredViewF list(contract);
    EXPECT_EQ(testsupport::CheckWindow(list, QStringLiteral("contract_restores")), QStringList());
    ASSERT_EQ(list.grid->rows().rowCount(), 1);
    EXPECT_EQ(list.grid->rows().value(0, u("RESTOREDOSN")).toString(), u("Платено"));
    EXPECT_EQ(list.grid->rows().value(0, u("RESTOREDUSERNAME")).toString(), u("Мария Иванова"));
    // Printout builds the report without printing it, so the header, footer and rows can be
    // compared directly.
    const std::unique_ptr<report::TableReport> printout = list.Printout();
    EXPECT_EQ(printout->headerLines,
              QStringList({InstitutionHeader, QString(), u("Възстановявания за договор"), QString()}));
    EXPECT_EQ(printout->footerLines,
              QStringList({QString(), u("Дата: ") + Datam->ServerDate().toString(u("dd.MM.yyyy"))}));
    EXPECT_EQ(printout->rows.size(), 1u);
    CurUserName.clear();
}

// InstallRentContractModules must install all five listed entries. ShowDogRentRestore is driven
// through a one-shot dialog handler that checks the window type and accepts. Every entry is reset
// at the end, so later tests start without them.
TEST_F(LifeWindows, TheRegisterReachesTheWindowsThroughTheirEntryPoints) {
    InstallRentContractModules();
    EXPECT_TRUE(modules::ShowDogRentBlock.installed());
    EXPECT_TRUE(modules::ShowDogRentUnblock.installed());
    EXPECT_TRUE(modules::ShowDogRentAccFix.installed());
    EXPECT_TRUE(modules::ShowDogRentEnd.installed());
    EXPECT_TRUE(modules::ShowDogRentRestores.installed());
    // The handler also asserts that the dialog opened is a TfrmDogRestoreF, not some other window.
    rec->dialogHandlers.push_back([](QDialog& d) {
        EXPECT_NE(dynamic_cast<TfrmDogRestoreF*>(&d), nullptr);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(modules::ShowDogRentRestore(contract));
    EXPECT_FALSE(modules::ShowDogRentRestore(contract));  // no handler left: the window is closed
    // The entries are reset one by one. Otherwise the installation made here would carry into
    // later tests.
    for (auto* entry : {&modules::ShowDogRentBlock, &modules::ShowDogRentUnblock, &modules::ShowDogRentAccFix,
                        &modules::ShowDogRentRestores})
        entry->reset();
    modules::ShowDogRentEnd.reset();
    modules::ShowDogRentRestore.reset();
}

}  // namespace
