// Posting the interest accrued on a contract and correcting it.

#include <gtest/gtest.h>

#include "foundation/base/rulerror.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/error.h"
#include "platform/sys/clock.h"
#include "rent/contractacc/accruedinterest.h"
#include "rent/invoice/tests/invdesk.h"
#include "tests/support/testsupport.h"

namespace {

using invtest::u;

// Each test gets a fresh desk with one contract, plus the rent and interest partidas read from
// that contract's PARTIDR and PARTIDL columns.
class AccruedInterestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        d = std::make_unique<invtest::InvDesk>();
        contract = d->Contract(1, 5, true);
        rentPartida = d->Partida(contract, "PARTIDR");
        lixPartida = d->Partida(contract, "PARTIDL");
    }
    void TearDown() override { d.reset(); }

    // The waiting interest (LIXVA) is stored against the rent partida, not the interest one; the
    // row is inserted or updated on PART_ID.
    void SetLixva(double v) {
        d->exec(u("update or insert into LDOGRENT (PART_ID, LIXVA, LASTOLIX) values (:p, :v, :d) "
                  "matching (PART_ID)"),
                {{QStringLiteral("p"), rentPartida},
                 {QStringLiteral("v"), v},
                 {QStringLiteral("d"), QDate(2026, 11, 1)}});
    }
    double Lixva() {
        return d
            ->scalar(u("select LIXVA from LDOGRENT where PART_ID = :p"), {{QStringLiteral("p"), rentPartida}})
            .toDouble();
    }
    int Documents() { return d->count(u("select count(*) from NORDERS")); }
    // Runs the ledger consistency check, telling it that documents of TYPE_O 7 whose REF starts
    // with L are the ones counted in OPERM.
    QStringList Faults() {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        ledgertest::LedgerCheck check;
        check.operMDocuments = u("n.TYPE_O = 7 and n.REF starting with 'L'");
        const QStringList faults = ledgertest::LedgerFaults(tr, check);
        tr.commit();
        return faults;
    }

    std::unique_ptr<invtest::InvDesk> d;
    int contract = 0, rentPartida = 0, lixPartida = 0;
};

TEST_F(AccruedInterestTest, PostingBooksTheInterestRaisesOperMAndZeroesIt) {
    // Selects this month's column of the 102/702 row for the work year; for example, in March it
    // reads M3.
    const QString operM = u("select M%1 from OPERM where DTCODEANS = 102 and KTCODEANS = 702 and NY = :ny")
                              .arg(sys::today().month());
    SetLixva(12.5);
    // The interest goes to the debit of the interest partida with no credit partida, and LIXVA
    // drops to 0.
    const ledger::PostedDocument first = contractacc::PostAccruedInterest(contract, 12.5);
    EXPECT_EQ(Lixva(), 0);
    EXPECT_DOUBLE_EQ(d->scalar(operM, {{QStringLiteral("ny"), WorkYear}}).toDouble(), 12.5);
    auto col = [&](const char* sql) { return d->scalar(u(sql), {{QStringLiteral("id"), first.orderId}}); };
    EXPECT_TRUE(col("select REF from NORDERS where ORDER_ID = :id").toString().startsWith(u("L")));
    EXPECT_EQ(col("select INVOICE_NUM from NORDERS where ORDER_ID = :id").toString().trimmed(), first.ref);
    EXPECT_EQ(col("select TYPE_O from NORDERS where ORDER_ID = :id").toInt(), 7);
    EXPECT_EQ(col("select REGID from NORDERS where ORDER_ID = :id").toInt(), contract);
    EXPECT_EQ(col("select DTPARTY_ID from OPER where ORDER_ID = :id").toInt(), lixPartida);
    EXPECT_EQ(col("select KTPARTY_ID from OPER where ORDER_ID = :id").toInt(), 0);
    EXPECT_DOUBLE_EQ(
        d->scalar(u("select NDEBIT from PARTY where PART_ID = :p"), {{QStringLiteral("p"), lixPartida}})
            .toDouble(),
        12.5);
    // The next posting of the pair adds to its row.
    contractacc::CorrectAccruedInterest(rentPartida, 7.1);
    // The second posting has the same account pair, year and month, so it adds to the one OPERM
    // row: 12.5 + 7.1 = 19.6.
    contractacc::PostAccruedInterest(contract, 7.1);
    EXPECT_DOUBLE_EQ(d->scalar(operM, {{QStringLiteral("ny"), WorkYear}}).toDouble(), 19.6);
    EXPECT_EQ(d->count(u("select count(*) from OPERM")), 1);
    EXPECT_EQ(Lixva(), 0);
    EXPECT_TRUE(Faults().isEmpty()) << Faults().join(u("\n")).toStdString();
}

// Each refusal must leave NORDERS empty and LIXVA at 12.5. One case sets WorkYear to the year
// before, so today falls outside it; the other passes 10 while 12.5 is stored.
TEST_F(AccruedInterestTest, RefusalsWriteNothing) {
    SetLixva(12.5);
    struct Case {
        const char* name;
        int workYear;
        double shown;
        QString text;
    };
    const Case cases[] = {
        {"a day outside the financial year", WorkYear - 1, 12.5,
         u("Работите с финансова %1 г.\nДатите могат да бъдат само в диапазона от 01.01.%1 до 31.12.%1")
             .arg(WorkYear - 1)},
        {"an amount changed since it was shown", WorkYear, 10, contractacc::kInterestChangedText},
    };
    const int year = WorkYear;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkYear = c.workYear;
        try {
            contractacc::PostAccruedInterest(contract, c.shown);
            ADD_FAILURE() << "posted";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), c.text);
        }
        // WorkYear is global, so it is put back before the checks and before the next case.
        WorkYear = year;
        EXPECT_EQ(Documents(), 0);
        EXPECT_EQ(Lixva(), 12.5);
    }
}

TEST_F(AccruedInterestTest, CorrectionInsertsAMissingRowAndRefusesANegativeAmount) {
    EXPECT_EQ(d->count(u("select count(*) from LDOGRENT")), 0);
    // With no LDOGRENT row, the correction inserts one with LASTOLIX today, rounding 3.456 to
    // 3.46.
    contractacc::CorrectAccruedInterest(rentPartida, 3.456);
    EXPECT_DOUBLE_EQ(Lixva(), 3.46);
    EXPECT_EQ(
        d->scalar(u("select LASTOLIX from LDOGRENT where PART_ID = :p"), {{QStringLiteral("p"), rentPartida}})
            .toDate(),
        sys::today());
    SetLixva(5);
    contractacc::CorrectAccruedInterest(rentPartida, 0);
    EXPECT_EQ(Lixva(), 0);
    // A negative amount is refused. The row count stays 1, because the earlier corrections reused
    // the same row.
    EXPECT_THROW(contractacc::CorrectAccruedInterest(rentPartida, -0.01), RuleError);
    EXPECT_EQ(d->count(u("select count(*) from LDOGRENT")), 1);
}

// Two connections post the same interest. With the NoWait isolation, the second desk fails at once
// with fb::Error on the first desk's uncommitted change instead of waiting.
TEST_F(AccruedInterestTest, TwoDesksPostingOneContractBookItOnce) {
    SetLixva(12.5);
    fb::Database other;
    other.open(testsupport::connectParams(d->rent->desk->dbPath));
    fb::Transaction first(Datam->db, fb::Isolation::ReadCommittedNoWait);
    first.start();
    ledger::Poster poster(first, ledger::PostingContext::Current());
    contractacc::PostAccruedInterestIn(poster, contract, 12.5);
    auto second = [&] {
        fb::Transaction tr(other, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::TransactionGuard guard(tr);
        ledger::Poster p(tr, ledger::PostingContext::Current());
        contractacc::PostAccruedInterestIn(p, contract, 12.5);
        guard.commit();
    };
    // While the first desk holds the interest the second cannot take it; once the first has
    // committed the second finds nothing left to book.
    EXPECT_THROW(second(), fb::Error);
    first.commit();
    // After the first desk commits, LIXVA is 0, so the second desk's re-check refuses with
    // RuleError and only one type 7 document exists.
    EXPECT_THROW(second(), RuleError);
    other.close();
    EXPECT_EQ(d->count(u("select count(*) from NORDERS where TYPE_O = 7")), 1);
    EXPECT_EQ(Lixva(), 0);
    EXPECT_TRUE(Faults().isEmpty()) << Faults().join(u("\n")).toStdString();
}

}  // namespace
