// Two desks annulling one invoice of an obliged person at the same moment, through the desk's one
// reversal engine. Exactly one desk posts; the other is told.
#include <gtest/gtest.h>

#include "cashdesk/tests/reversalrace.h"
#include "obligations/taxfreereversal.h"
#include "obligations/tests/taxfreepayfixture.h"

namespace {

using reversalrace::Scalar;
using reversalrace::TRaceRow;

constexpr int kRounds = 20;

class TaxFreeReversalRaceTest : public taxfreetest::TaxFreePaymentTest {
  protected:
    void SetUp() override {
        TaxFreePaymentTest::SetUp();
        InstitutionConfig.RDDSRATE = 20;
    }
    void TearDown() override {
        InstitutionConfig.RDDSRATE = 0;
        TaxFreePaymentTest::TearDown();
    }
    // The payment of the due month (30.00) through the test's data module: its invoice row. Each
    // round's annulment gives the month back to pay again.
    int pay(double amount = 30) {
        TRentRows rows;
        rows.AddFromTemp(Row(ar, partidR, QStringLiteral("Наем на терен за 2 мес."), amount), partidR);
        const auto posted = post(rows, Input(), Accounts());
        rec->messages.clear();
        if (!posted)
            return 0;
        return Scalar(datam->db, QStringLiteral("select ID from Invoices where ORDER_ID = :o"),
                      {{QStringLiteral("o"), posted->orderId}})
            .toInt();
    }

    // Outlives the data module, which is closed after the test through it.
    testsupport::FirebirdServer server;
};

TEST_F(TaxFreeReversalRaceTest, TwoDesksAnnullingOneInvoiceOnlyOnePosts) {
    QString why;
    const QString connection = reversalrace::ServeThroughServer(*datam, server, &why);
    if (connection.isEmpty())
        GTEST_SKIP() << why.toStdString();
    testsupport::TRaceDesks desks(QStringLiteral(ZV_TAXFREEREVERSALDESK), connection,
                                  folder + QStringLiteral("/race"));
    // The cash holds the day's takings (another month paid): a second annulment of an invoice would
    // not be stopped by the cash running short.
    ASSERT_TRUE(accrue(obligation, 3, 100));
    ASSERT_GT(pay(100), 0);

    reversalrace::RaceReversals(desks, "obliged person's invoice annulment", kRounds, [this] {
        const int id = pay();
        TRaceRow row;
        if (id == 0)
            return row;
        row.args = {QStringLiteral("annul"), QString::number(id)};
        row.number = Scalar(datam->db, QStringLiteral("select INVNUM from Invoices where ID = :id"),
                            {{QStringLiteral("id"), id}})
                         .toString()
                         .trimmed();
        row.reversals = [this, number = row.number] {
            return Scalar(datam->db,
                          QStringLiteral("select count(*) from Norders where INVOICE_NUM = :n and TYPE_O = 5 "
                                         "and AMAUNT_TOTAL < 0"),
                          {{QStringLiteral("n"), number}})
                .toInt();
        };
        return row;
    });
    const QStringList faults = reversalrace::Faults(datam->db);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
