// What the closes, the registers and the payments read of the obligations on the server.
#include <gtest/gtest.h>

#include "foundation/data/datam.h"
#include "obligations/tests/obligationsfixture.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace {

using obligationstest::ObligationsTest;

// Two persons with obligations of both registers: partidas 11/12 (contract obligation of person 1,
// with interest), 21 (person 1, register 4), 31 (person 2, register 4, another office).
class ObligationViewsTest : public ObligationsTest {
  protected:
    // Builds three obligations of kind 3. Obligation 1 is person 1's contract obligation (register
    // 1, contract 50), with receivable partida 11 and interest partida 12. Obligation 2 is person
    // 1's register-4 obligation on partida 21. Obligation 3 is person 2's register-4 obligation on
    // partida 31, in office '07'. The turnovers leave receivables of 60, 0.004 and 8, and interest
    // of 5 on obligation 1.
    void SetUp() override {
        ObligationsTest::SetUp();
        addKind(3, QStringLiteral("Такса смет"), true);
        exec(
            QStringLiteral("insert into Customers (CUST_ID, NAME, EGN, BULSTAT) values (1, 'Иван Петров', "
                           "'7501010010', '')"));
        exec(
            QStringLiteral("insert into Customers (CUST_ID, NAME, EGN, BULSTAT) values (2, 'Фирма ООД', '', "
                           "'121212121')"));
        exec(
            QStringLiteral("insert into Dogrent (ID, N_DOG, DATE_OK, DATE_DO, CUST_ID) values (50, '5/2026', "
                           "'2026-01-01', '2026-12-31', 1)"));
        // Copies each account's code into its internal code, so the accounting view's
        // RPR_INTERNALACC and RPL_INTERNALACC come back as the accounts' own codes.
        exec(QStringLiteral("update Ans set ANSINTERNAL = ANS where CODE in (:a, :l)"),
             {{QStringLiteral("a"), ar}, {QStringLiteral("l"), al}});
        for (const auto& [id, account] : {std::pair{11, ar}, {12, al}, {21, ar}, {31, ar}})
            partida(id, account);
        tax(1, 50, 1, 1, 11, 12, QStringLiteral("00"));
        tax(2, 0, 1, 4, 21, 0, QStringLiteral("00"));
        tax(3, 0, 2, 4, 31, 0, QStringLiteral("07"));
        // January and December dues of obligation 1, which ViewTaxRent returns as RD1 and RD12 and
        // ViewTaxesBy_Id returns as RD12.
        exec(QStringLiteral("update Taxes set D1 = 10, D12 = 12.5 where ID = 1"));
        // Obligation 1's receivable has debit 100 and credit 40, so NSALDO = 40 - 100 = -60. Most
        // views below show it as 60, from debit minus credit, while ViewTaxAcc shows -60.
        turnover(11, 100, 40);
        turnover(12, 5, 0);
        // 29.996 against 30 leaves 0.004, which DELTAXFREE treats as settled in the second test.
        turnover(21, 30, 29.996);
        turnover(31, 8, 0);
    }
    // Each partida gets a Part row and a PartY row on the same account and office '00'; the
    // turnovers and balances are written to PartY.
    void partida(int id, int account) {
        exec(QStringLiteral(
                 "insert into Part (ID, CODEANS, ONR, CUST_ID, RID, NUM) values (:id, :a, '00', 1, :id, "
                 "'01')"),
             {{QStringLiteral("id"), id}, {QStringLiteral("a"), account}});
        exec(QStringLiteral("insert into PartY (PART_ID, CODEANS, ONR) values (:id, :a, '00')"),
             {{QStringLiteral("id"), id}, {QStringLiteral("a"), account}});
    }
    // A nonzero partL marks the obligation as having interest (ISOLIX 1) and fills its interest
    // account, partida and group account; with partL 0 all of these are 0.
    void tax(int id, int dog, int person, int regType, int partR, int partL, const QString& onr) {
        exec(QStringLiteral(
                 "insert into Taxes (ID, DOG_ID, CUST_ID, VIDTAX, REGTYPE, ONR, ISVALID, ISOLIX, CODEANSR, "
                 "CODEANSL, PARTIDR, PARTIDL, CODE_GR, CODE_GL) values (:id, :dog, :p, 3, :rt, :onr, 1, "
                 ":olix, :ar, :al, :pr, :pl, :ar7, :al7)"),
             {{QStringLiteral("id"), id},
              {QStringLiteral("dog"), dog},
              {QStringLiteral("p"), person},
              {QStringLiteral("rt"), regType},
              {QStringLiteral("onr"), onr},
              {QStringLiteral("olix"), partL > 0 ? 1 : 0},
              {QStringLiteral("ar"), ar},
              {QStringLiteral("al"), partL > 0 ? al : 0},
              {QStringLiteral("pr"), partR},
              {QStringLiteral("pl"), partL},
              {QStringLiteral("ar7"), ar7},
              {QStringLiteral("al7"), partL > 0 ? al7 : 0}});
    }
    // NSALDO is stored as credit minus debit, so a debtor's balance is negative.
    void turnover(int partida, double debit, double credit) {
        exec(QStringLiteral(
                 "update PartY set NDEBIT = :d, NKREDIT = :k, NSALDO = :k - :d where PART_ID = :id"),
             {{QStringLiteral("d"), debit}, {QStringLiteral("k"), credit}, {QStringLiteral("id"), partida}});
    }
    // The rows of a statement, each as its columns joined by "|" (numbers as the server gives them).
    QStringList rows(const QString& sql, const QStringList& columns) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        fb::Query q(tr, sql);
        q.exec();
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (const QString& c : columns) {
                const fb::Value v = q.value(c);
                // NULL prints as "-" and doubles go through QString::number, so 12.5 reads "12.5"
                // and 60.0 reads "60"; other values are trimmed of surrounding spaces.
                cells << (v.isNull()                            ? QStringLiteral("-")
                          : v.type() == fb::Value::Type::Double ? QString::number(v.toDouble())
                                                                : v.toString().trimmed());
            }
            out << cells.join(u'|');
        }
        return out;
    }
};

TEST_F(ObligationViewsTest, EachViewGivesItsObligationsWithTheirBalances) {
    // Receivable debit, credit and balance, then interest debit and balance, shared by the cases
    // that read both partidas.
    const QStringList balances = {QStringLiteral("RID"),   QStringLiteral("RR_DT"), QStringLiteral("RR_KT"),
                                  QStringLiteral("RR_SD"), QStringLiteral("RL_DT"), QStringLiteral("RL_SD")};
    struct Case {
        const char* sql;
        QStringList columns;
        QStringList expected;
    };
    // Worked balances: for obligation 1, RR_SD 60 plus RL_SD 5 gives RRL_SD 65. Obligation 3 has
    // no interest partida, so its RRL_SD is its receivable of 8. The person and office arguments
    // keep person 2's obligation 3 out of the person-1 calls and leave it alone under office '07'.
    // For a missing id, VIEWTAX_By_Id_Ex still returns one row with a null RID and zero balances,
    // and ViewTaxesBy_Id returns one row of nulls.
    const std::vector<Case> cases = {
        // The close of contract obligations: register types below 4, with the contract.
        {"select * from ViewTaxRent",
         {QStringLiteral("RID"), QStringLiteral("RN_DOG"), QStringLiteral("RCUSTNAME"),
          QStringLiteral("RPARTIDL"), QStringLiteral("RD1"), QStringLiteral("RD12")},
         {QStringLiteral("1|5/2026|Иван Петров|12|10|12.5")}},
        {"select * from ViewTaxReg_Free(4) where rId>0 order by RID",
         balances,
         {QStringLiteral("2|30|29.996|0.004|0|0"), QStringLiteral("3|8|0|8|0|0")}},
        {"select * from VIEWTAXESFREEBYCUST_ID(1, 4, '00')",
         {QStringLiteral("RID"), QStringLiteral("RDOGRENT_ID"), QStringLiteral("RVIDNAME"),
          QStringLiteral("RR_SD")},
         {QStringLiteral("2|0|Такса смет|0.004")}},
        {"select * from VIEWTAXESFREEBYCUST_ID(1, 1, '00')",
         {QStringLiteral("RID"), QStringLiteral("RDOGRENT_ID"), QStringLiteral("RPARTIDL"),
          QStringLiteral("RRL_SD")},
         {QStringLiteral("1|50|12|65")}},
        {"select * from VIEWTAXESFREE(4, '07') order by RCust_Id",
         {QStringLiteral("RID"), QStringLiteral("RCUSTNAME"), QStringLiteral("RRL_SD")},
         {QStringLiteral("3|Фирма ООД|8")}},
        {"select * from VIEWTAX_By_Id_Ex(1)", balances, {QStringLiteral("1|100|40|60|5|5")}},
        {"select * from VIEWTAX_By_Id_Ex(99)", balances, {QStringLiteral("-|0|0|0|0|0")}},
        {"select * from ViewTaxesBy_Id(1)",
         {QStringLiteral("RID"), QStringLiteral("RVIDNAME"), QStringLiteral("RDOG_ID"),
          QStringLiteral("RCUSTEGN"), QStringLiteral("RPERMONTH"), QStringLiteral("RMONTHDATE"),
          QStringLiteral("RD12")},
         {QStringLiteral("1|Такса смет|50|7501010010|1|20|12.5")}},
        {"select * from ViewTaxesBy_Id(99)",
         {QStringLiteral("RID"), QStringLiteral("RPARTIDR")},
         {QStringLiteral("-|-")}},
        // The accounting check's view keeps its columns and gives the partida texts.
        {"select * from ViewTaxAcc(1)",
         {QStringLiteral("RID"), QStringLiteral("RISVALID"), QStringLiteral("RPARTIDR"),
          QStringLiteral("RR_SD"), QStringLiteral("RPR_INTERNALACC"), QStringLiteral("RPL_INTERNALACC")},
         {QStringLiteral("1|1|11|-60|411901|411902")}},
    };
    // The statement is streamed with a failure so the failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(rows(QString::fromLatin1(c.sql), c.columns), c.expected) << c.sql;
}

TEST_F(ObligationViewsTest, AnObligedPersonsObligationIsRemovedOnlyWithoutABalance) {
    // Runs DELTAXFREE for register 4 in its own transaction and commits it; a refusal surfaces as
    // fb::Error.
    auto remove = [&](int id, const QString& onr) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        fb::Query q(tr, QStringLiteral("execute procedure DELTAXFREE(:NID, :NREGTYPE, :CONR)"));
        q.bind(QStringLiteral("NID"), id)
            .bind(QStringLiteral("NREGTYPE"), 4)
            .bind(QStringLiteral("CONR"), onr)
            .exec();
        guard.commit();
    };
    // 8.00 left: refused with the register's words.
    try {
        // Obligation 3 still owes 8, so the procedure must raise; reaching the next line means it
        // removed the obligation.
        remove(3, QStringLiteral("07"));
        ADD_FAILURE() << "removed with a balance";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(
            e.message().contains(QStringLiteral("Лицето има остатъци по сметките отчитащи задължението!")))
            << e.message().toStdString();
    }
    // 0.004 left counts as settled; the partidas stay.
    remove(2, QStringLiteral("00"));
    // Three obligations before and two after: only obligation 2 went, while its partida 21 is
    // kept.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Taxes")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Part where ID = 21")), 1);
    // A contract obligation is not the register's to remove.
    turnover(11, 0, 0);
    turnover(12, 0, 0);
    remove(1, QStringLiteral("00"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Taxes where ID = 1")), 1);
}

}  // namespace
