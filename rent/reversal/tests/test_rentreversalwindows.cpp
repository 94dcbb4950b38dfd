// The rent reversal windows as a newcomer uses them: search by number, choose, reverse, read the
// answer.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "cashdesk/postingaccounts.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "rent/payment/tests/rentpaydesk.h"
#include "rent/reversal/frmrentreversal.h"
#include "rent/reversal/rentreversal.h"
#include "rent/reversal/reversalmodules.h"

namespace {

using rentpaytest::RentPayDesk;

// Each test installs the rent reversal modules. The destructor resets the five module hooks, so
// none set during one test is still in place for the next.
class RentReversalWindows : public ::testing::Test {
  protected:
    RentReversalWindows() { InstallRentReversalModules(); }
    ~RentReversalWindows() override {
        modules::ShowRentInvoiceAnnul.reset();
        modules::ShowRentCreditNote.reset();
        modules::ShowRentPkoAnnul.reset();
        modules::ShowRentDocReversal.reset();
        modules::ShowRentPkoReversal.reset();
    }
    // A rent payment of 50.00 on the rent partida dated `date`; its document id.
    int post(QDate date, int kindDoc) {
        TRentRows rows;
        rows.AddFromTemp(RentPayDesk::Row(101, QStringLiteral("Наем"), 50, 0, QStringLiteral("00;11;1")),
                         d.rentPartida);
        TRentPaymentInput in = d.Input();
        // The document date, the server date and the month all come from date, so a date in an
        // earlier month posts the document into that month.
        in.date = in.serverDate = date;
        in.dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
        in.month = date.month();
        TRentPosting posting(in, rows.rows(), RentPayDesk::Accounts(kindDoc), InstitutionConfig.RDDSRATE);
        // Committed before returning, so the windows and the test's later queries see the new
        // document.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        posting.Prepare(tr);
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        const int order = posting.Post(poster).orderId;
        tr.commit();
        return order;
    }
    // The next modal window, pressed by `press`.
    template <class W>
    void whenShown(std::function<void(W&)> press) {
        // Queues one handler on the recorder. A dialog of another class fails the test with its
        // class name and is not pressed. Rejected is always returned, so the window closes without
        // accepting.
        d.rec->dialogHandlers.push_back([press](QDialog& dlg) {
            W* w = dynamic_cast<W*>(&dlg);
            EXPECT_NE(w, nullptr) << dlg.metaObject()->className();
            if (w)
                press(*w);
            return int(QDialog::Rejected);
        });
    }

    RentPayDesk d;
};

TEST_F(RentReversalWindows, InvoiceFoundByNumberIsAnnulled) {
    // Posted on the first day of the current month, so the invoice falls in the current month and
    // is annulled, not credited.
    const int order = post(QDate(WorkYear, sys::today().month(), 1), kDocInvoiceAndPko);
    const QString number = d.scalar(QStringLiteral("select INVNUM from INVOICES where ORDER_ID = :o"),
                                    {{QStringLiteral("o"), order}})
                               .toString();
    TfrmGetDocRentF search;
    EXPECT_EQ(search.windowTitle(), QStringLiteral("Сторниране на документ"));
    // Nothing typed: nothing searched.
    search.btnSearch->click();
    // Searching with nothing typed only reports kNoCriterion and leaves the grid empty.
    EXPECT_EQ(d.rec->lastText(), rentreversaltexts::kNoCriterion);
    EXPECT_EQ(search.Grid->rows().rowCount(), 0);
    // The number without its leading zeros finds nothing; the whole number finds the invoice.
    QTest::keyClicks(search.edNumber, QStringLiteral("123"));
    search.btnSearch->click();
    EXPECT_EQ(search.Grid->rows().rowCount(), 0);
    search.edNumber->clear();
    QTest::keyClicks(search.edNumber, number);
    search.btnSearch->click();
    // ASSERT, because the double click below indexes row 0.
    ASSERT_EQ(search.Grid->rows().rowCount(), 1);
    // Under the list: the tenant and the amounts of the current row.
    EXPECT_TRUE(search.lbCurrent->text().startsWith(QStringLiteral("Наемател: ")))
        << search.lbCurrent->text().toStdString();
    EXPECT_TRUE(search.lbCurrent->text().contains(QStringLiteral("Всичко сума ")));
    // A double click only points to the buttons.
    emit search.Grid->doubleClicked(search.Grid->rows().index(0, 0));
    // A double click opens nothing. It only reports kUseButtons.
    EXPECT_EQ(d.rec->lastText(), rentreversaltexts::kUseButtons);

    // Set inside the handler and checked after btnChoose returns. A value of 0 means the invoice
    // window never ran.
    int shownId = 0;
    whenShown<TfrmInvAnRentF>([&](TfrmInvAnRentF& w) {
        shownId = w.document().invoiceRowId;
        EXPECT_EQ(w.edNumber->text(), number);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Фактура"));
        // The institution stands as the supplier, its settlement as the place of the deal.
        EXPECT_TRUE(w.lbSupplier->text().startsWith(InstitutionConfig.RInstitution.trimmed()));
        EXPECT_EQ(w.lbPlace->text(), InstitutionConfig.REkatteName.trimmed());
        // The first click posts. The second click on the same window finds no lines left and
        // reports kNoLines, so one window cannot post twice.
        w.btnReverse->click();
        EXPECT_TRUE(w.posted.has_value()) << d.rec->lastText().toStdString();
        w.btnReverse->click();
        EXPECT_EQ(d.rec->lastText(), reversaltexts::kNoLines);
    });
    // Choosing opens the invoice window modally, and the queued handler runs inside it.
    search.btnChoose->click();
    EXPECT_GT(shownId, 0);
    // The expected text is max(REF_NUM) followed by "/" and the invoice date, then the month and
    // the invoice number. E.g. REF_NUM 7 in month 3 gives "операция 7/01.03.<WorkYear> за месец
    // 3".
    EXPECT_TRUE(d.rec->texts().contains(
        QStringLiteral("Осчетоводена е операция %1 за месец %2 [Документ N: %3 ]")
            .arg(d.scalar("select max(REF_NUM) || '/' from NORDERS").toString() +
                 QDate(WorkYear, sys::today().month(), 1).toString(QStringLiteral("dd.MM.yyyy")))
            .arg(sys::today().month())
            .arg(number)))
        << d.rec->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(search.Grid->rows().rowCount(), 0);  // searched again to see the result
    // ISVALID 0 marks the original invoice as annulled.
    EXPECT_EQ(
        d.scalar("select ISVALID from INVOICES where ID = :i", {{QStringLiteral("i"), shownId}}).toInt(), 0);

    // Found again, it is refused.
    search.btnSearch->click();
    // The same number finds the invoice again, but choosing it now reports kAnnulled instead of
    // opening a window.
    search.btnChoose->click();
    EXPECT_EQ(d.rec->lastText(), reversaltexts::kAnnulled);
}

TEST_F(RentReversalWindows, InvoiceOfAnEarlierMonthGetsACreditNoteAndItsProtocol) {
    const int m = sys::today().month();
    // Posted on the 10th of the previous month. In January the date is 10 February of WorkYear
    // instead.
    post(QDate(WorkYear, m == 1 ? 2 : m - 1, 10), kDocInvoiceAndPko);
    TfrmGetDocRentF search;
    // A search by name alone, typed in lower case, must find exactly this one invoice.
    search.edName->insert(QStringLiteral("иван"));
    search.btnSearch->click();
    ASSERT_EQ(search.Grid->rows().rowCount(), 1);
    int printed = 0;
    whenShown<TfrmInvIzvRentF>([&](TfrmInvIzvRentF& w) {
        EXPECT_EQ(w.btnReverse->text(), QStringLiteral("Издай КТ Известие"));
        // The protocol button stays disabled until a credit note has been posted.
        EXPECT_FALSE(w.btnProtocol->isEnabled());
        // Replaces the print with a recorder, so clicking the protocol button stores the new row's
        // id instead of printing.
        w.printProtocol = [&](int, int newRowId) { printed = newRowId; };
        w.btnReverse->click();
        ASSERT_TRUE(w.posted.has_value()) << d.rec->lastText().toStdString();
        EXPECT_EQ(w.edNumber->text(), QStringLiteral("0000000124"));
        EXPECT_TRUE(w.btnProtocol->isEnabled());
        w.btnProtocol->click();
    });
    search.btnChoose->click();
    // The recorded id must be the only VIDDOCID 22 row, which is the credit note, and exactly one
    // VIDDOCID 23 row is written with it.
    EXPECT_EQ(printed, d.scalar("select ID from INVOICES where VIDDOCID = 22").toInt());
    EXPECT_EQ(d.count("select count(*) from INVOICES where VIDDOCID = 23"), 1);
}

TEST_F(RentReversalWindows, CashOrderFoundByNumberIsAnnulled) {
    // A cash order posted alone, so it is searched in the cash order window, not the invoice one.
    const int order = post(sys::today(), kDocPkoOnly);
    const QString number =
        d.scalar(QStringLiteral("select trim(INVOICE_NUM) from NORDERS where ORDER_ID = :o"),
                 {{QStringLiteral("o"), order}})
            .toString();
    TfrmGetDocPkoRentF search;
    EXPECT_EQ(search.lbTop->text(), QStringLiteral("ПКО по Наемни отношения"));
    search.btnSearch->click();
    EXPECT_EQ(d.rec->lastText(), rentreversaltexts::kNoCriterion);
    QTest::keyClicks(search.edNumber, number);
    search.btnSearch->click();
    ASSERT_EQ(search.Grid->rows().rowCount(), 1);
    whenShown<TfrmPkoAnRentF>([&](TfrmPkoAnRentF& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Анулиране на ПКО"));
        w.btnReverse->click();
        EXPECT_TRUE(w.posted.has_value()) << d.rec->lastText().toStdString();
    });
    search.btnChoose->click();
    // The annulling order's number is the original number prefixed with S.
    EXPECT_TRUE(d.rec->lastText().endsWith(QStringLiteral("[ПКО N: S%1 ]").arg(number)))
        << d.rec->lastText().toStdString();
    // The original order's PKO_NUM becomes "*" followed by its number.
    EXPECT_EQ(d.scalar("select PKO_NUM from NORDERS where ORDER_ID = :o", {{QStringLiteral("o"), order}})
                  .toString()
                  .trimmed(),
              QStringLiteral("*") + number);
    // Found again (with its annulment), the order is refused.
    search.btnSearch->click();
    // The order is found again together with its annulment, and choosing it reports kAnnulled.
    search.btnChoose->click();
    EXPECT_EQ(d.rec->lastText(), reversaltexts::kAnnulled);
}

}  // namespace
