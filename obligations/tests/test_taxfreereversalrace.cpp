// Two desks annulling one invoice of an obliged person at the same moment, through the desk's one
// reversal engine, and two desks stopping (or restarting) one obligation's accrual. Exactly one
// desk writes; the other is told.
#include <gtest/gtest.h>

#include "cashdesk/tests/reversalrace.h"
#include "obligations/taxfreereversal.h"
#include "obligations/taxfreestop.h"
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

// The stop mark: each round the test leaves the obligation running (or stopped) through its own
// connection, and both desks press "Запис" of the stop form on it, each with a reason of its own.
TEST_F(TaxFreeReversalRaceTest, TwoDesksStoppingOneObligationOnlyOneMarksIt) {
    QString why;
    const QString connection = reversalrace::ServeThroughServer(*datam, server, &why);
    if (connection.isEmpty())
        GTEST_SKIP() << why.toStdString();
    testsupport::TRaceDesks desks(QStringLiteral(ZV_TAXFREEREVERSALDESK), connection,
                                  folder + QStringLiteral("/race"));
    const testsupport::Params id = {{QStringLiteral("id"), obligation}};
    const auto mark = [this](bool stopped) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::Query q(tr, QStringLiteral("update Taxes set ISSTOPED = :s, STOPEDDATE = null, STOPEDOSN = :r "
                                       "where ID = :id"));
        q.bind(QStringLiteral("s"), stopped ? 1 : 0)
            .bind(QStringLiteral("r"), stopped ? QStringLiteral("test") : QString())
            .bind(QStringLiteral("id"), obligation)
            .exec();
        tr.commit();
    };
    for (const bool stop : {true, false}) {
        reversalrace::RaceReversals(desks, stop ? "obligation stop" : "obligation restart", kRounds, [&] {
            mark(!stop);
            TRaceRow row;
            const QString verb = stop ? QStringLiteral("stop") : QStringLiteral("restart");
            row.args = {verb, QString::number(obligation), QStringLiteral("A")};
            row.argsB = {verb, QString::number(obligation), QStringLiteral("B")};
            row.loserText = taxfreestop::kChanged;
            // The mark is the winner's: its reason, or running again.
            row.kept = [this, stop, &id](const testsupport::TRaceRound& r) {
                const int stopped =
                    Scalar(datam->db, QStringLiteral("select ISSTOPED from Taxes where ID = :id"), id)
                        .toInt();
                const QString reason =
                    Scalar(datam->db, QStringLiteral("select STOPEDOSN from Taxes where ID = :id"), id)
                        .toString()
                        .trimmed();
                if (!stop)
                    return stopped == 0 && reason.isEmpty();
                const QString winner =
                    r.answers[0].startsWith(QLatin1String("won")) ? QStringLiteral("A") : QStringLiteral("B");
                return stopped == 1 && reason == winner;
            };
            return row;
        });
    }
}

}  // namespace
