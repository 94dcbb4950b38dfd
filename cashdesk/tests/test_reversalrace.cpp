// Two desks reversing one fee document at the same moment: the annulment of an invoice, the
// credit note and the annulment of a cash order. Exactly one desk posts; the other is told.
#include <gtest/gtest.h>

#include "cashdesk/reversal.h"
#include "cashdesk/tests/feefixture.h"
#include "cashdesk/tests/reversalrace.h"
#include "platform/sys/clock.h"

namespace {

using feetest::FeeDeskTest;
using feetest::kExempt;
using feetest::kTaxable;
using reversalrace::Scalar;
using reversalrace::TRaceRow;

constexpr int kRounds = 20;

class FeeReversalRaceTest : public FeeDeskTest {
  protected:
    // A fee document (a taxable 10.00 and an exempt 5.00 row) dated `date`, posted through the
    // test's data module; its document.
    int postDocument(QDate date, int kindDoc, double quantity = 1) {
        TFeeRows rows;
        rows.AddFromTemp(rowOf(kTaxable, quantity));
        rows.AddFromTemp(rowOf(kExempt, 1));
        TFeeDocument d = document(rows);
        d.date = date;
        d.dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
        d.month = date.month();
        TFeePosting posting(d, accounts(kindDoc), 20);
        const auto doc = post(posting);
        EXPECT_TRUE(doc.has_value()) << rec->lastText().toStdString();
        rec->messages.clear();
        return doc ? doc->orderId : 0;
    }
    int value(const QString& sql, int id) {
        return Scalar(datam->db, sql, {{QStringLiteral("id"), id}}).toInt();
    }
    QString text(const QString& sql, int id) {
        return Scalar(datam->db, sql, {{QStringLiteral("id"), id}}).toString().trimmed();
    }
    // An invoice's register row dated `date`, raced by the family `kind`.
    TRaceRow invoiceRow(const QString& kind, QDate date) {
        const int order = postDocument(date, kDocInvoiceAndPko);
        const int id = value(QStringLiteral("select ID from Invoices where ORDER_ID = :id"), order);
        TRaceRow row;
        if (id == 0)
            return row;
        row.args = {kind, QString::number(id)};
        row.number = text(QStringLiteral("select INVNUM from Invoices where ID = :id"), id);
        if (kind == QLatin1String("annul"))
            // The annulment keeps the invoice's number; the invoice itself is positive.
            row.reversals = [this, number = row.number] {
                return Scalar(datam->db,
                              QStringLiteral("select count(*) from Norders where INVOICE_NUM = :n and "
                                             "TYPE_O = 5 and AMAUNT_TOTAL < 0"),
                              {{QStringLiteral("n"), number}})
                    .toInt();
            };
        else
            row.reversals = [this, id] {
                return value(QStringLiteral("select count(*) from Invoices where OLDINV_ID = :id and "
                                            "VIDDOCID = 22"),
                             id);
            };
        return row;
    }
    QDate thisMonth() const { return QDate(WorkYear, sys::today().month(), 1); }
    QDate earlierMonth() const {
        const int m = sys::today().month();
        return QDate(WorkYear, m == 1 ? 2 : m - 1, 10);
    }

    // Outlives the data module, which is closed after the test through it.
    testsupport::FirebirdServer server;
};

TEST_F(FeeReversalRaceTest, TwoDesksReversingOneDocumentOnlyOnePosts) {
    QString why;
    const QString connection = reversalrace::ServeThroughServer(*datam, server, &why);
    if (connection.isEmpty())
        GTEST_SKIP() << why.toStdString();
    testsupport::TRaceDesks desks(QStringLiteral(ZV_REVERSALDESK), connection,
                                  folder + QStringLiteral("/race"));
    // The cash holds the day's takings: a second reversal of a document would not be stopped by
    // the cash running short.
    ASSERT_GT(postDocument(thisMonth(), kDocInvoiceAndPko, 100), 0);

    reversalrace::RaceReversals(desks, "fee invoice annulment", kRounds,
                                [this] { return invoiceRow(QStringLiteral("annul"), thisMonth()); });
    reversalrace::RaceReversals(desks, "fee credit note", kRounds,
                                [this] { return invoiceRow(QStringLiteral("credit"), earlierMonth()); });
    reversalrace::RaceReversals(desks, "fee cash order annulment", kRounds, [this] {
        const int order = postDocument(thisMonth(), kDocPkoOnly);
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
    const QStringList faults = reversalrace::Faults(datam->db);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
