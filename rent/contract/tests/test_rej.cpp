// The overhead costs of a contract on a real database: dues and payments of each kind in a
// month, the rows made when missing, the refusal of a payment above what the month owes (also
// after another desk paid), the VAT flags that only the forms use, and bad months.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "platform/fb/database.h"
#include "platform/fb/transaction.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/mass/rentrej.h"
#include "rent/contract/tests/rentfixture.h"

// Failures show the texts themselves.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}

namespace {

using renttest::RentFixture;
using Amounts = std::array<double, kRejKinds>;

// The fixture is built in SetUp rather than in the constructor, so the ASSERT on the concluded
// contract can stop the test.
class RejTest : public ::testing::Test {
  public:
    void SetUp() override {
        f = std::make_unique<RentFixture>();
        contract = f->Conclude();
        ASSERT_GT(contract, 0);
    }
    // A separate read-committed transaction sees whatever has been committed, including other
    // desks' work. The guard ends it when the overview is returned.
    RejOverview overview() {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        return ReadRejPersonal(tr, contract);
    }
    // The month's due and paid columns of the three tables.
    QString month(int m) {
        // Yields "due/paid" for El, heat and Water in that order, each cast to two decimals. M is
        // the due column and N the paid one, so month 3 reads M03/N03.
        const QString sql =
            QStringLiteral(
                "select (select cast(%1 as numeric(9, 2)) || '/' || cast(%2 as numeric(9, 2)) from El) || ' "
                "' || "
                "(select cast(%1 as numeric(9, 2)) || '/' || cast(%2 as numeric(9, 2)) from heat) || ' ' || "
                "(select cast(%1 as numeric(9, 2)) || '/' || cast(%2 as numeric(9, 2)) from Water) from "
                "RDB$DATABASE")
                .arg(RejMonthColumn('M', m), RejMonthColumn('N', m));
        return f->desk->scalar(sql).toString();
    }
    // Returns the RuleError's message, or an empty string when the call went through.
    std::string refusal(TRejRules& rules, int m, const Amounts& amounts, bool payment) {
        try {
            if (payment)
                rules.AddPayment(contract, m, amounts);
            else
                rules.AddDues(contract, m, amounts);
        } catch (const RuleError& e) {
            return e.message().toStdString();
        }
        return std::string();
    }
    std::unique_ptr<RentFixture> f;
    int contract = 0;
    ui::ScopedRecordingUi rec;
};

TEST_F(RejTest, DuesAndPaymentsOfEachKindInAMonthOnAContractWithoutRows) {
    TRejRules rules(Datam->trWrite);
    EXPECT_FALSE(overview().kinds[kRejElectricity].present);
    EXPECT_EQ(f->desk->scalar(QStringLiteral("select count(*) from El")).toInt(), 0);
    // 50.505 is stored as 50.51, so heat's due is kept to cents.
    rules.AddDues(contract, 3, {100, 50.505, 20});
    rules.AddDues(contract, 3, {0, 0, 0});  // all three still run
    rules.AddDues(contract, 12, {1, 2, 3});
    rules.AddPayment(contract, 3, {100, 20, 0});
    EXPECT_EQ(month(3), QStringLiteral("100.00/100.00 50.51/20.00 20.00/0.00"));
    EXPECT_EQ(month(12), QStringLiteral("1.00/0.00 2.00/0.00 3.00/0.00"));
    // Month 4 shows zeros in every table: dues in other months created the rows, and they hold
    // zeros for months without entries.
    EXPECT_EQ(month(4), QStringLiteral("0.00/0.00 0.00/0.00 0.00/0.00"));

    const RejOverview o = overview();
    EXPECT_TRUE(o.kinds[kRejWater].present);
    // due and paid are indexed from zero, so [2] is March.
    EXPECT_DOUBLE_EQ(o.kinds[kRejHeat].due[2], 50.51);
    EXPECT_DOUBLE_EQ(o.kinds[kRejHeat].paid[2], 20);
    EXPECT_DOUBLE_EQ(o.kinds[kRejHeat].dueAll, 52.51);
    EXPECT_DOUBLE_EQ(o.kinds[kRejElectricity].paidAll, 100);
    // All dues add up as 100 + 50.51 + 20 + 1 + 2 + 3 = 176.51, and the payments as 100 + 20 =
    // 120.
    EXPECT_DOUBLE_EQ(o.totalDue, 176.51);
    EXPECT_DOUBLE_EQ(o.totalPaid, 120);
    // March remainders are 100-100 = 0, 50.51-20 = 30.51 and 20-0 = 20.
    const Amounts left = RejRemainders(o, 3);
    EXPECT_DOUBLE_EQ(left[kRejElectricity], 0);
    EXPECT_NEAR(left[kRejHeat], 30.51, 1e-9);
    EXPECT_DOUBLE_EQ(left[kRejWater], 20);
}

TEST_F(RejTest, APaymentAboveTheMonthsRemainderIsRefusedWithTheKindsText) {
    TRejRules rules(Datam->trWrite);
    rules.AddDues(contract, 5, {10, 20, 30});
    struct Case {
        const char* name;
        Amounts amounts;
        int refusedKind;  // -1: accepted
    };
    // The cases run in order on the same month. Refused payments leave it unchanged, the accepted
    // one pays everything off, and so the last case has nothing left to pay.
    const Case cases[] = {
        {"electricity a cent above", {10.01, 0, 0}, kRejElectricity},
        {"heat a cent above", {0, 20.01, 0}, kRejHeat},
        {"water a cent above", {0, 0, 30.01}, kRejWater},
        {"heat and water above: heat first", {1, 21, 31}, kRejHeat},
        {"each equal to what remains", {10, 20, 30}, -1},
        {"nothing remains: electricity refused", {0.01, 0, 0}, kRejElectricity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = month(5);
        const std::string got = refusal(rules, 5, c.amounts, true);
        if (c.refusedKind < 0) {
            EXPECT_EQ(got, "");
            EXPECT_EQ(month(5), QStringLiteral("10.00/10.00 20.00/20.00 30.00/30.00"));
        } else {
            EXPECT_EQ(got, RejOverpaidText(c.refusedKind).toStdString());
            EXPECT_EQ(month(5), before);
        }
    }
    // An overpaid month refuses every positive payment of the kind.
    f->desk->exec(QStringLiteral("update heat set N06 = 5"));
    EXPECT_EQ(refusal(rules, 6, {0, 0.01, 0}, true), RejOverpaidText(kRejHeat).toStdString());
    EXPECT_EQ(RejOverpaidText(kRejWater),
              QString::fromUtf8("Лицето не дължи такава сума за вода! Не се допуска авансово предплащане на "
                                "режийни задължения по договорите"));
}

TEST_F(RejTest, TwoDesksPayingOneRemainderTheSecondIsRefused) {
    TRejRules rules(Datam->trWrite);
    rules.AddDues(contract, 7, {0, 30, 0});
    // Both desks show 30.00 remaining.
    EXPECT_DOUBLE_EQ(RejRemainders(overview(), 7)[kRejHeat], 30);
    // A second connection with its own transaction plays the other desk. It pays heat's whole
    // 30.00 for month 7 first.
    fb::Database other;
    other.open(Datam->db.params());
    fb::Transaction otherWrite(other);
    TRejRules theirs(otherWrite);
    theirs.AddPayment(contract, 7, {0, 30, 0});
    // The refusal shows the check reads what was paid at the moment of payment, not the 30.00 both
    // desks saw earlier. Only one payment is recorded.
    EXPECT_EQ(refusal(rules, 7, {0, 30, 0}, true), RejOverpaidText(kRejHeat).toStdString());
    EXPECT_EQ(month(7), QStringLiteral("0.00/0.00 30.00/30.00 0.00/0.00"));
}

TEST_F(RejTest, TheVatShownNeverReachesTheTables) {
    TRejRules rules(Datam->trWrite);
    rules.SaveVatSetting(contract, 1, 0, 1);  // no rows yet: nothing to set, no error
    EXPECT_EQ(overview().kinds[kRejElectricity].hasDds, 0);
    rules.AddDues(contract, 1, {100, 0, 0});
    // The flags are electricity 1, heat 0 and water 1, and they are stored now that rows exist.
    rules.SaveVatSetting(contract, 1, 0, 1);
    const RejOverview o = overview();
    EXPECT_EQ(o.kinds[kRejElectricity].hasDds, 1);
    EXPECT_EQ(o.kinds[kRejHeat].hasDds, 0);
    EXPECT_EQ(o.kinds[kRejWater].hasDds, 1);

    // With the flag set and a rate of 20, a net of 100 gets 20 VAT for a total of 120. With the
    // flag clear, no VAT is added.
    const RejAmountLine e = RejLine(100, o.kinds[kRejElectricity].hasDds, 20);
    EXPECT_DOUBLE_EQ(e.vat, 20);
    EXPECT_DOUBLE_EQ(e.total, 120);
    const RejAmountLine h = RejLine(50, o.kinds[kRejHeat].hasDds, 20);
    EXPECT_DOUBLE_EQ(h.vat, 0);
    // Nets add to 100+50+10 = 160, VAT to 20+0+2 = 22, and totals to 182.
    const RejAmountLine all = RejTotalLine({e, h, RejLine(10, 1, 20)});
    EXPECT_DOUBLE_EQ(all.net, 160);
    EXPECT_DOUBLE_EQ(all.vat, 22);
    EXPECT_DOUBLE_EQ(all.total, 182);
    // Only the net 100 is stored, whatever VAT the forms compute.
    EXPECT_EQ(month(1), QStringLiteral("100.00/0.00 0.00/0.00 0.00/0.00"));
}

TEST_F(RejTest, AMonthOutsideOneToTwelveWritesNothing) {
    TRejRules rules(Datam->trWrite);
    for (int m : {0, 13, -1}) {
        SCOPED_TRACE(m);
        // Bad months are refused even for an all-zero payment, and neither call creates rows.
        EXPECT_NE(refusal(rules, m, {1, 1, 1}, false), "");
        EXPECT_NE(refusal(rules, m, {0, 0, 0}, true), "");
    }
    EXPECT_EQ(f->desk->scalar(QStringLiteral("select count(*) from El")).toInt(), 0);
    // Month numbers are written as two digits after the letter.
    EXPECT_EQ(RejMonthColumn('M', 9), QStringLiteral("M09"));
    EXPECT_EQ(RejMonthColumn('N', 10), QStringLiteral("N10"));
}

}  // namespace
