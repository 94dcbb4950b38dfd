// Two desks reversing one rent document at the same moment, through the desk's one reversal
// engine: the annulment of an invoice, its credit note and the annulment of a cash order.
// Exactly one desk posts.
#include <gtest/gtest.h>

#include "cashdesk/postingaccounts.h"
#include "cashdesk/tests/reversalrace.h"
#include "ledger/postingrun.h"
#include "platform/sys/clock.h"
#include "rent/payment/tests/rentpaydesk.h"
#include "rent/reversal/rentreversal.h"

namespace {

using rentpaytest::RentPayDesk;
using reversalrace::Scalar;
using reversalrace::TRaceRow;

constexpr int kRounds = 20;

class RentReversalRaceTest : public ::testing::Test {
  protected:
    // A payment of rent 100.00 with VAT 20.00 and interest 5.50, dated today, posted through the
    // test's data module: its document.
    int post(int kindDoc, QDate date = sys::today()) {
        TRentRows rows;
        rows.AddFromTemp(RentPayDesk::Row(101, QStringLiteral("Наем"), 100, 100, QStringLiteral("00;11;1")),
                         d.rentPartida);
        rows.AddFromTemp(RentPayDesk::Row(102, QStringLiteral("Лихва"), 5.5, 0, QStringLiteral("00;12;1")),
                         d.lixPartida);
        TRentPaymentInput in = d.Input();
        in.date = date;
        in.dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
        in.serverDate = date;
        in.month = date.month();
        TRentPosting posting(in, rows.rows(), RentPayDesk::Accounts(kindDoc), InstitutionConfig.RDDSRATE);
        // The desks are idle between rounds: nothing contends with the test's own posting.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        posting.Prepare(tr);
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        const int order = posting.Post(poster).orderId;
        tr.commit();
        return order;
    }
    int value(const QString& sql, int id) {
        return Scalar(Datam->db, sql, {{QStringLiteral("id"), id}}).toInt();
    }
    QString text(const QString& sql, int id) {
        return Scalar(Datam->db, sql, {{QStringLiteral("id"), id}}).toString().trimmed();
    }

    // Outlives the data module (in `d`), which is closed after the test through it.
    testsupport::FirebirdServer server;
    RentPayDesk d;
};

TEST_F(RentReversalRaceTest, TwoDesksReversingOneRentDocumentOnlyOnePosts) {
    QString why;
    const QString connection = reversalrace::ServeThroughServer(*Datam, server, &why);
    if (connection.isEmpty())
        GTEST_SKIP() << why.toStdString();
    testsupport::TRaceDesks desks(QStringLiteral(ZV_RENTREVERSALDESK), connection,
                                  d.rent->desk->folder + QStringLiteral("/race"));
    // The cash holds the day's takings: a second reversal of a document would not be stopped by
    // the cash running short.
    for (int i = 0; i < 3; ++i) ASSERT_GT(post(kDocInvoiceAndPko), 0);

    reversalrace::RaceReversals(desks, "rent invoice annulment", kRounds, [this] {
        const int order = post(kDocInvoiceAndPko);
        const int id = value(QStringLiteral("select ID from Invoices where ORDER_ID = :id"), order);
        TRaceRow row;
        if (id == 0)
            return row;
        row.args = {QStringLiteral("annul"), QString::number(id)};
        row.number = text(QStringLiteral("select INVNUM from Invoices where ID = :id"), id);
        row.reversals = [this, number = row.number] {
            return Scalar(Datam->db,
                          QStringLiteral("select count(*) from Norders where INVOICE_NUM = :n and TYPE_O = 5 "
                                         "and AMAUNT_TOTAL < 0"),
                          {{QStringLiteral("n"), number}})
                .toInt();
        };
        return row;
    });
    reversalrace::RaceReversals(desks, "rent credit note", kRounds, [this] {
        // An invoice of an earlier month is credited, not annulled.
        const int m = sys::today().month();
        const int order = post(kDocInvoiceAndPko, QDate(WorkYear, m == 1 ? 2 : m - 1, 10));
        const int id = value(QStringLiteral("select ID from Invoices where ORDER_ID = :id"), order);
        TRaceRow row;
        if (id == 0)
            return row;
        row.args = {QStringLiteral("credit"), QString::number(id)};
        row.number = text(QStringLiteral("select INVNUM from Invoices where ID = :id"), id);
        row.reversals = [this, id] {
            return value(
                QStringLiteral("select count(*) from Invoices where OLDINV_ID = :id and VIDDOCID = 22"), id);
        };
        return row;
    });
    reversalrace::RaceReversals(desks, "rent cash order annulment", kRounds, [this] {
        const int order = post(kDocPkoOnly);
        TRaceRow row;
        if (order == 0)
            return row;
        row.args = {QStringLiteral("pko"), QString::number(order)};
        row.number = text(QStringLiteral("select INVOICE_NUM from Norders where ORDER_ID = :id"), order);
        row.reversals = [this, order] {
            return value(
                QStringLiteral("select count(*) from Norders where TYPE_O = 1 and INVOICE_NUM = 'S' || "
                               "(select trim(INVOICE_NUM) from Norders where ORDER_ID = :id)"),
                order);
        };
        return row;
    });
    ledgertest::LedgerCheck check;
    check.operMDocuments = QStringLiteral("n.AMAUNT_TOTAL < 0");
    const QStringList faults = reversalrace::Faults(Datam->db, check);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
