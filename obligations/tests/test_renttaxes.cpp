// The obligations of a contract: their list with both partidas, the dues of the months against
// the kind's due dates, and the removal of one without balance.

#include <gtest/gtest.h>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "obligations/renttaxes.h"
#include "obligations/tests/taxaccfixture.h"
#include "platform/fb/query.h"
#include "platform/grid/rowmodel.h"

namespace {

using obligationstest::TaxAccTest;

// Tests renttax's reading, saving and removal functions against the fixture's contract kContract,
// its obligations taxable and free, and their partidas.
class RentTaxesTest : public TaxAccTest {
  protected:
    // The refusal of a write in its own transaction, or "" when it committed.
    QString refusal(const std::function<void(fb::Transaction&)>& body) {
        // Only RuleError is turned into a message with a rollback; any other exception leaves the
        // helper and fails the test.
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        try {
            body(tr);
        } catch (const RuleError& e) {
            tr.rollback();
            return e.message();
        }
        tr.commit();
        return QString();
    }
};

TEST_F(RentTaxesTest, ListsTheContractsObligationsWithTheirPartidas) {
    // A single no-wait read transaction serves the list read, the partida queries and the contract
    // read, and is committed at the end.
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    grid::RowModel m;
    // ReadObligations fills the row model with the contract's obligations, taxable first and free
    // second.
    renttax::ReadObligations(tr, kContract, m);
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.value(0, QStringLiteral("RID")).toInt(), taxable);
    EXPECT_EQ(m.value(1, QStringLiteral("RID")).toInt(), free);
    EXPECT_EQ(m.value(0, QStringLiteral("RVIDNAME")).toString().trimmed(), QStringLiteral("Такса смет"));
    EXPECT_EQ(m.value(0, QStringLiteral("RPARTIDR")).toInt(), partida(taxable));
    EXPECT_EQ(m.value(0, QStringLiteral("RPARTIDL")).toInt(), partida(taxable, "PARTIDL"));
    // The free obligation has no interest partida, which may come back as NULL or as 0.
    EXPECT_TRUE(m.value(1, QStringLiteral("RPARTIDL")).isNull() ||
                m.value(1, QStringLiteral("RPARTIDL")).toInt() == 0);
    EXPECT_DOUBLE_EQ(m.value(0, QStringLiteral("RRL_SD")).toDouble(), 0);
    // The two partida views of the first.
    for (const char* column : {"PARTIDR", "PARTIDL"}) {
        SCOPED_TRACE(column);
        // Each of the taxable obligation's two partidas must be found by Part_Acc_Personal, with
        // an account and a zero balance.
        fb::Query q(tr, QStringLiteral("Select * from Part_Acc_Personal(:nId);"));
        q.bind(QStringLiteral("nId"), partida(taxable, column)).exec();
        ASSERT_TRUE(q.next());
        EXPECT_FALSE(q.value(QStringLiteral("RANS")).isNull());
        EXPECT_DOUBLE_EQ(q.value(QStringLiteral("RNSALDO")).toDouble(), 0);
    }
    const renttax::Contract c = renttax::ReadContract(tr, kContract);
    EXPECT_EQ(c.custId, kPerson);
    EXPECT_EQ(c.nDog, QStringLiteral("77/2026"));
    tr.commit();
}

TEST_F(RentTaxesTest, DuesAreCheckedAgainstTheKindsDueDates) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> dues;  // month, due
        std::vector<int> dated;                    // months of the kind with a due date
        int refusedMonth;                          // 0: saved
    };
    // A negative due needs a due date as much as a positive one. With two undated months, only the
    // first (March) is reported. 10.005 is stored unrounded. A date in June does not cover May.
    const Case cases[] = {
        {"all 0 without due dates", {}, {}, 0},
        {"a negative due without a due date", {{4, -5}}, {}, 4},
        {"March and August without due dates stop at March", {{3, 10}, {8, 10}}, {}, 3},
        {"dated months, kept as typed", {{3, 10.005}, {8, -2.5}}, {3, 8}, 0},
        {"a due date of another month does not count", {{5, 1}}, {6}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no due dates on kind 3, then sets the 20th of each dated month.
        exec(QStringLiteral(
            "update VidTax set M1 = null, M2 = null, M3 = null, M4 = null, M5 = null, M6 = null, "
            "M7 = null, M8 = null, M9 = null, M10 = null, M11 = null, M12 = null"));
        for (int m : c.dated)
            exec(QStringLiteral("update VidTax set M%1 = :d where CODE = 3").arg(m),
                 {{QStringLiteral("d"), QDate(2026, m, 20)}});
        // D1 = 7 is a marker: a refused save must leave it at 7, while a saved one overwrites it
        // with the case's January value, which is 0 in every saved case.
        exec(
            QStringLiteral("update Taxes set D1 = 7, D2 = 0, D3 = 0, D4 = 0, D5 = 0, D6 = 0, D7 = 0, D8 = 0, "
                           "D9 = 0, D10 = 0, D11 = 0, D12 = 0 where ID = :id"),
            {{QStringLiteral("id"), taxable}});
        // Months is zero-initialised, so months not listed in the case are saved as 0; month m
        // goes to index m - 1.
        renttax::Months dues{};
        for (const auto& [m, v] : c.dues) dues[size_t(m - 1)] = v;
        const QString refused = refusal([&](fb::Transaction& tr) { renttax::SaveDues(tr, taxable, dues); });
        if (c.refusedMonth == 0) {
            EXPECT_EQ(refused, QString());
            for (int m = 1; m <= 12; ++m)
                EXPECT_DOUBLE_EQ(num(QStringLiteral("select D%1 from Taxes where ID = :id").arg(m), taxable),
                                 dues[size_t(m - 1)]);
        } else {
            EXPECT_EQ(refused, renttax::NoDueDateText(c.refusedMonth));
            EXPECT_DOUBLE_EQ(num(QStringLiteral("select D1 from Taxes where ID = :id"), taxable), 7);
        }
    }
    // The refusal text names the month given by its number; months 1, 9 and 12 are checked here.
    EXPECT_EQ(renttax::NoDueDateText(1), QStringLiteral("За м.януари не е определена дата на падеж"));
    EXPECT_EQ(renttax::NoDueDateText(9), QStringLiteral("За м.септември не е определена дата на падеж"));
    EXPECT_EQ(renttax::NoDueDateText(12), QStringLiteral("За м.декември не е определена дата на падеж"));
}

TEST_F(RentTaxesTest, RemovalNeedsBothPartidasAtZeroAndTheRight) {
    struct Case {
        const char* name;
        double receivable, interest;
        bool right;
        const char* noYearRow;  // the partida whose Party row is gone
        QString text;           // the last message
    };
    // 0.004 counts as zero and 0.01 does not, so the check works to the cent. A balance on either
    // partida blocks removal, and a missing PARTY row for the receivable counts as no balance.
    const Case cases[] = {
        {"0.004 rounds to 0", 0.004, 0, true, nullptr, renttax::kRemoved},
        {"0.01 is a balance", 0.01, 0, true, nullptr, renttax::kBalanceNotZero},
        {"owed interest", 0, 0.01, true, nullptr, renttax::kBalanceNotZero},
        {"without the right", 0, 0, false, nullptr, renttax::kNoDeleteRight},
        {"no year row of the receivable", 0, 0, true, "PARTIDR", renttax::kRemoved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own obligation of kind 3, so earlier removals do not affect it.
        const int id = open(3);
        const int r = partida(id), l = partida(id, "PARTIDL");
        exec(QStringLiteral("update PARTY set NSALDO = :v where PART_ID = :p"),
             {{QStringLiteral("v"), c.receivable}, {QStringLiteral("p"), r}});
        exec(QStringLiteral("update PARTY set NSALDO = :v where PART_ID = :p"),
             {{QStringLiteral("v"), c.interest}, {QStringLiteral("p"), l}});
        if (c.noYearRow)
            exec(QStringLiteral("delete from PARTY where PART_ID = :p"), {{QStringLiteral("p"), r}});
        // The delete right comes from the global EmplRights and is checked after the confirmation,
        // whose text is the first message in every case.
        EmplRights.CanDelete = c.right ? 1 : 0;
        rec->messages.clear();
        const bool removed = renttax::RemoveObligationInteractive(id);
        // The return value is true exactly when the last message is kRemoved.
        EXPECT_EQ(removed, c.text == renttax::kRemoved);
        EXPECT_EQ(rec->texts().first(), renttax::kConfirmRemoval);
        EXPECT_EQ(rec->lastText(), c.text);
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from Taxes where ID = :id"), {{QStringLiteral("id"), id}}),
            removed ? 0 : 1);
        // The partidas stay.
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from PART where ID = :p"), {{QStringLiteral("p"), l}}), 1);
    }
    // A declined confirmation removes nothing and asks nothing more.
    rec->messages.clear();
    // Answering No to the confirmation stops the removal, so the confirmation is the only message.
    rec->answers = {ui::Answer::No};
    EXPECT_FALSE(renttax::RemoveObligationInteractive(free));
    EXPECT_EQ(rec->texts().size(), 1);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from Taxes where ID = :id"), {{QStringLiteral("id"), free}}),
        1);
}

}  // namespace
