// The payment window under a rent contract, worked as a cashier would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <deque>

#include "cashdesk/frminvprnf.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/shell/modules.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "rent/payment/frminvrentf.h"
#include "rent/payment/tests/rentpaydesk.h"

namespace {

using rentpaytest::RentPayDesk;

// Polls the condition and processes events in 10 ms slices, so timers such as the blink can fire.
// Gives up with false after 3 seconds.
bool WaitFor(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(3000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class RentPaymentWindowTest : public ::testing::Test {
  protected:
    // The window on the desk's contract with a row dialog that composes the rows given.
    std::unique_ptr<TfrmInvRentF> window(std::vector<std::pair<TTempRec, int>> rows = {}) {
        auto f = std::make_unique<TfrmInvRentF>(d.contract);
        // The queue is held by a shared_ptr that the lambda captures, so the rows outlive this
        // call for as long as the window keeps askRow.
        auto queue = std::make_shared<std::deque<std::pair<TTempRec, int>>>(rows.begin(), rows.end());
        // Each call fills Ttemp with the front row and its partida, sets vatFlag from the row's
        // HasDds, pops the row and returns false. Once the queue is empty it returns true and
        // touches nothing.
        f->askRow = [this, queue](int contractId, int& vatFlag) {
            EXPECT_EQ(contractId, d.contract);
            if (queue->empty())
                return true;
            Ttemp = queue->front().first;
            SetPartidaOfTemp(Ttemp, queue->front().second);
            vatFlag = Ttemp.HasDds;
            queue->pop_front();
            return false;
        };
        // If the contract is not shown, the last message recorded is printed with the failure.
        EXPECT_TRUE(f->ShowContract()) << d.rec->lastText().toStdString();
        return f;
    }
    // The posting-accounts dialog answered with the kind of document.
    void answerAccounts(int kind) {
        // The handler answers the next dialog shown, and the static_cast assumes that dialog is
        // the posting-accounts one. kDocInvoiceAndPko ticks the invoice; any other kind ticks the
        // cash order only.
        d.rec->dialogHandlers.push_back([kind](QDialog& dlg) {
            auto& a = static_cast<TfrmInvDTF&>(dlg);
            (kind == kDocInvoiceAndPko ? a.rbInvoice : a.rbPkoOnly)->setChecked(true);
            a.btnOk->click();
            return a.result();
        });
    }

    RentPayDesk d;
};

TEST_F(RentPaymentWindowTest, ShowsTheContractAndPaysRentWithAnInvoice) {
    // Interest of 12.5 on the rent partida shows up on the button as "Лихва [12.50]".
    d.exec("insert into LDOGRENT (PART_ID, LIXVA) select PARTIDR, 12.5 from DOGRENT");
    const QString today = sys::today().toString(QStringLiteral("dd.MM.yyyy"));
    auto f =
        window({{RentPayDesk::Row(101, QStringLiteral("Наем за декември"), 120.46, 120.46), d.rentPartida}});
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Плащане по договор за наем"));
    EXPECT_EQ(f->lbName->text(), QStringLiteral("ИВАН ПЕТРОВ"));
    EXPECT_EQ(f->lbEgn->text(), QStringLiteral("8001010008"));
    EXPECT_EQ(f->lbNDog->text(), QStringLiteral("НД-15/2026"));  // kept in capitals
    EXPECT_EQ(f->lbOlix->text(), QStringLiteral("Начисляване на лихви-ДА"));
    EXPECT_EQ(f->lbRej->text(), QStringLiteral("Режийни -НЕ"));
    EXPECT_EQ(f->lbRentSaldo->text(), QStringLiteral("0.00 лв KT"));
    EXPECT_EQ(f->btnLix->text(), QStringLiteral("Лихва [12.50]"));
    EXPECT_EQ(f->lbKindName->text(), QStringLiteral("Фактура"));
    EXPECT_EQ(f->edtInvDAte->text(), today);
    EXPECT_EQ(f->edtPolDAte->text(), today);
    EXPECT_TRUE(f->cbCashe->isChecked());
    EXPECT_FALSE(f->cbNoCashe->isChecked());
    EXPECT_EQ(f->documentMonth(), sys::today().month());
    // The contract's unpaid monthly invoice blinks.
    EXPECT_TRUE(f->tmBlink->isActive());
    EXPECT_EQ(f->tmBlink->interval(), 300);
    // Waits for the label to appear and then hide again: one full cycle of the blink.
    ASSERT_TRUE(WaitFor([&] { return !f->lblChk->isHidden(); }));
    EXPECT_EQ(f->lblChk->text(), QStringLiteral("Има неплатени фактури"));
    ASSERT_TRUE(WaitFor([&] { return f->lblChk->isHidden(); }));

    f->btnAddRow->click();
    ASSERT_EQ(f->rows().rows().size(), 1u);
    EXPECT_EQ(f->nAmount_Items->text(), QStringLiteral("120.46"));
    // VAT is 20% of 120.46, which is 24.092 and shows as 24.09. The total is 120.46 + 24.09 =
    // 144.55.
    EXPECT_EQ(f->nAmount_DDS->text(), QStringLiteral("24.09"));
    EXPECT_EQ(f->nAmount_Total->text(), QStringLiteral("144.55"));

    answerAccounts(kDocInvoiceAndPko);
    bool printShown = false;
    // Queued after the accounts handler, so it answers the second dialog, the print window.
    // Rejecting it skips printing.
    d.rec->dialogHandlers.push_back([&](QDialog& dlg) {
        printShown = dynamic_cast<TfrmInvPrnF*>(&dlg) != nullptr;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Печат"));
        EXPECT_EQ(TCust.RNAME, QStringLiteral("ИВАН ПЕТРОВ"));
        EXPECT_EQ(TIO.RInstitution, QStringLiteral("Община Тестово"));
        return int(QDialog::Rejected);
    });
    d.rec->messages.clear();
    f->btnPost->click();
    ASSERT_EQ(d.count("select count(*) from NORDERS"), 1) << d.rec->lastText().toStdString();
    EXPECT_TRUE(printShown);
    // REF_NUM is read back because the confirmation message includes it.
    const int refNum = d.count("select REF_NUM from NORDERS");
    EXPECT_EQ(
        d.rec->texts(),
        (QStringList{QStringLiteral("Потвърдете осчетоводяването"),
                     QStringLiteral("Осчетоводена е операция %1/%2 за месец %3 [документ N: 0000000123 ]")
                         .arg(refNum)
                         .arg(today)
                         .arg(sys::today().month())}));
    // The window stays on the contract for the next document, the balance shows the payment.
    EXPECT_EQ(f->EdtInvNum->text(), QStringLiteral("0000000123"));
    EXPECT_TRUE(f->rows().rows().empty());
    EXPECT_EQ(f->rows().counter(), 0);
    EXPECT_EQ(f->nAmount_Total->text(), QStringLiteral("0.00"));
    // The rent partida's balance goes from 0.00 to 120.46 on the credit side after the payment.
    EXPECT_EQ(f->lbRentSaldo->text(), QStringLiteral("120.46 лв KT"));
    EXPECT_EQ(d.count("select count(*) from INVOICES"), 1);
    EXPECT_EQ(d.LedgerFaults(), QStringList());

    f->show();
    // The screenshot goes to ZV_SHOTS_DIR if it is set, otherwise to ZV_TEST_TMP. If neither gives
    // a path, no picture is taken.
    const QString shots = qEnvironmentVariableIsSet("ZV_SHOTS_DIR") ? qEnvironmentVariable("ZV_SHOTS_DIR")
                                                                    : qEnvironmentVariable("ZV_TEST_TMP");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        EXPECT_TRUE(f->grab().save(shots + QStringLiteral("/rent_payment.png")));
    }
    f->hide();
}

TEST_F(RentPaymentWindowTest, RowsBoxesAndTheirRefusals) {
    auto f = window({{RentPayDesk::Row(101, QStringLiteral("Наем"), 200, 0), d.rentPartida},
                     {RentPayDesk::Row(102, QStringLiteral("Лихва"), 3, 0), d.lixPartida}});
    f->btnAddRow->click();
    // The second action takes the second queued row, the interest on the interest partida.
    f->N1->trigger();
    ASSERT_EQ(f->rows().rows().size(), 2u);
    EXPECT_EQ(f->rows().rows()[1].partyId, d.lixPartida);

    // "Такса смет" on the current row (per mille of its value), then of an amount asked.
    f->grid->setCurrentRow(0);
    // The fee on the current row 0 (value 200): 10 per mille gives 2.00.
    f->N4->trigger();
    ASSERT_EQ(f->rows().rows().size(), 3u);
    EXPECT_EQ(f->rows().rows()[2].value, 2.0);
    f->askTrash = [] { return 0.004; };
    f->N5->trigger();
    EXPECT_EQ(f->rows().rows().size(), 3u);  // below 0.01: no row
    // An amount of 4.567 gives a row of 4.57. The items then sum to 200 + 3 + 2 + 4.57 = 209.57.
    f->askTrash = [] { return 4.567; };
    f->N5->trigger();
    ASSERT_EQ(f->rows().rows().size(), 4u);
    EXPECT_EQ(f->rows().rows()[3].value, 4.57);
    EXPECT_EQ(f->nAmount_Items->text(), QStringLiteral("209.57"));

    // Removing does not renumber; the close question counts the rows ever added.
    f->grid->setCurrentRow(1);
    // Removes the interest row, leaving 3 rows while the counter stays at 4.
    f->N2->trigger();
    EXPECT_EQ(f->rows().rows().size(), 3u);
    EXPECT_EQ(f->rows().counter(), 4);
    d.rec->messages.clear();
    // Answering No to the close question keeps the window and its rows.
    d.rec->answers = {ui::Answer::No};
    f->reject();
    EXPECT_EQ(d.rec->lastText(), QStringLiteral("Имате въведени неосчетоводени 4 операции! Желаете ли да ги "
                                                "премахна и да продължа с нова счетоводна статия?"));
    EXPECT_EQ(f->rows().counter(), 4);  // still open

    // The payment boxes: at most one, and none refuses the posting.
    f->cbNoCashe->setChecked(true);
    EXPECT_FALSE(f->cbCashe->isChecked());
    f->cbCashe->setChecked(true);
    EXPECT_FALSE(f->cbNoCashe->isChecked());
    // With both boxes cleared, posting is refused before any dialog opens.
    f->cbCashe->setChecked(false);
    d.rec->messages.clear();
    f->btnPost->click();
    EXPECT_EQ(d.rec->texts(), QStringList{QStringLiteral("Избери начин на плащане")});

    // Without the automatic fee configured the fee rows are refused.
    InstitutionConfig.RHasTrashAuto = 0;
    d.rec->messages.clear();
    f->N4->trigger();
    f->N5->trigger();
    EXPECT_EQ(d.rec->texts(), QStringList(2, renttexts::kNoTrashAuto));

    // "Отмени": the question, then a new document.
    f->edtNotes->setText(QStringLiteral("бележка"));
    d.rec->messages.clear();
    // Yes confirms the cancel: the counter, the notes and the payment box go back to a new
    // document. A second cancel then finds nothing to cancel.
    d.rec->answers = {ui::Answer::Yes};
    f->btnCancel->click();
    EXPECT_EQ(d.rec->lastText(), QStringLiteral("Потвърдете отказа от осчетоводяване"));
    EXPECT_EQ(f->rows().counter(), 0);
    EXPECT_TRUE(f->edtNotes->text().isEmpty());
    EXPECT_TRUE(f->cbCashe->isChecked());
    d.rec->messages.clear();
    f->btnCancel->click();
    EXPECT_EQ(d.rec->lastText(), QStringLiteral("Няма въведени операции за отказ от осчетоводяване"));
    // Nothing was posted in the whole test: no documents, articles, invoices or turnovers.
    EXPECT_EQ(d.Written(), QStringLiteral("0 0 0 0"));
}

TEST_F(RentPaymentWindowTest, AContractThatCannotBeReadIsNotShown) {
    // An id 100 past the desk's contract, which the desk does not create.
    TfrmInvRentF f(d.contract + 100);
    EXPECT_FALSE(f.ShowContract());
    EXPECT_EQ(d.rec->lastText(), QStringLiteral("Грешка при извличане на данни за договора"));
}

TEST_F(RentPaymentWindowTest, TheContractsViewsOpenTheirModules) {
    auto f = window();
    int finPlan = 0, operationsContract = 0, operationsTenant = 0;
    // The module hooks are replaced only around the two clicks and reset afterward, so later tests
    // keep the originals.
    modules::ShowRentFinPlanInfo = [&](int id) { finPlan = id; };
    modules::AskRentOperationsPeriod = [&](int id, int cust) {
        operationsContract = id;
        operationsTenant = cust;
    };
    f->btnFinPlan->click();
    f->btnPayments->click();
    modules::ShowRentFinPlanInfo.reset();
    modules::AskRentOperationsPeriod.reset();
    EXPECT_EQ(finPlan, d.contract);
    EXPECT_EQ(operationsContract, d.contract);
    EXPECT_EQ(operationsTenant, 3);

    // Accrued interest posted meanwhile: the caption follows.
    modules::ShowLixPersonal = [&](int) {
        d.exec("insert into LDOGRENT (PART_ID, LIXVA) select PARTIDR, 7.1 from DOGRENT");
        return true;
    };
    f->btnLix->click();
    modules::ShowLixPersonal.reset();
    EXPECT_EQ(f->btnLix->text(), QStringLiteral("Лихва [7.10]"));

    // The certification pays the monthly invoice: the blink stops.
    InstitutionConfig.rIsDdsInMend = 1;
    modules::ShowRentInvProCertification = [&](int) { d.exec("update INVPRO set ISPAID = 1"); };
    f->btnUnpaid->click();
    modules::ShowRentInvProCertification.reset();
    InstitutionConfig.rIsDdsInMend = 0;
    EXPECT_FALSE(f->tmBlink->isActive());
    EXPECT_TRUE(f->lblChk->isHidden());
}

}  // namespace
