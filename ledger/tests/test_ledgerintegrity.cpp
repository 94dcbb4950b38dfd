// The database keeps the ledger consistent with itself: accounts found however their
// sub-account is stored, postings whose partida and account agree, and accounts and
// kinds of partida that stay while something names them.
#include <gtest/gtest.h>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "ledger/accountrules.h"
#include "ledger/partidarules.h"
#include "ledger/posting.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

using ledgertest::MakeArticle;

// For each of the four combinations of a null or empty sub-account, stored on the account and
// given to the call, ACCEXISTS must find the account and ADDANSY must create its year row.
TEST(AccountYearRow, FoundWhetherTheSubAccountIsNullOrEmpty) {
    struct Case {
        const char* stored;  // SUBANS of the account; nullptr: null
        const char* given;   // CSUBANS of the call
    };
    const Case cases[] = {{nullptr, nullptr}, {nullptr, ""}, {"", nullptr}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? "'" : "null") + " / " + (c.given ? "'" : "null"));
        // A fresh desk per case, because each case inserts the same account code 9.
        testsupport::DeskFixture desk;
        const fb::Value stored = c.stored ? fb::Value(QString::fromUtf8(c.stored)) : fb::Value();
        const fb::Value given = c.given ? fb::Value(QString::fromUtf8(c.given)) : fb::Value();
        // The sub-account is bound as a parameter so that a real null can be stored, not only an
        // empty string.
        desk.exec(QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR) "
                                 "values (9, '00', '501', :s, '501', 'Каса', 1)"),
                  {{QStringLiteral("s"), stored}});
        EXPECT_EQ(desk.scalar(QStringLiteral("select NBR from ACCEXISTS('00', '501', :s)"),
                              {{QStringLiteral("s"), given}})
                      .toInt(),
                  1);
        // Exactly one ANSY row for account 9 in 2026 shows that ADDANSY resolved the given
        // sub-account to the stored account rather than failing or adding a second row.
        EXPECT_NO_THROW(desk.exec(QStringLiteral("execute procedure ADDANSY('00', '501', :s, 2026)"),
                                  {{QStringLiteral("s"), given}}));
        EXPECT_EQ(
            desk.scalar(QStringLiteral("select count(*) from ANSY where CODEANS = 9 and NY = 2026")).toInt(),
            1);
    }
}

// ---------------------------------------------------------------- a partida of another account

class ForeignPartida : public ::testing::Test {
  protected:
    // Account 6 carries the same PARTID value as the chart's receivable but no partida of its own,
    // so naming the party's partida on it refers to a partida opened on another account.
    void SetUp() override {
        chart.create(desk);
        // A second account kept by partidas of the same kind, with no partida of its own.
        desk.exec(
            QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID) "
                           "values (6, '00', '411', '2', '4112', 'Сметка 4112', 2, 1, 1)"));
    }
    // Everything a posting writes, as one text to compare before and after.
    QString state() {
        // A debit and a credit of the same amount would give the same plain sum, so credits are
        // weighted by two: 10 posted on the debit side adds 10, on the credit side 20. The counter
        // sum changes if any number was drawn.
        QStringList parts;
        for (const char* sql :
             {"select count(*) from NORDERS", "select count(*) from OPER", "select count(*) from OPERM",
              "select count(*) from ANSY", "select coalesce(sum(NDEBIT + 2 * NKREDIT), 0) from ANS",
              "select coalesce(sum(NDEBIT + 2 * NKREDIT), 0) from PARTY", "select sum(NUM) from COUNTERS"})
            parts << desk.scalar(QString::fromLatin1(sql)).toString();
        return parts.join(u' ');
    }
    // Account 6 as inserted in SetUp, used to build sides that name the party's partida under it.
    ledgertest::Account other{6, QStringLiteral("411"), QStringLiteral("2"), 2, 1};
    testsupport::DeskFixture desk;
    ledgertest::Chart chart;
};

// Each bad line, whether the foreign partida is on its debit or its credit side, is posted
// together with a good line; the whole document must be refused with nothing of the good line
// kept.
TEST_F(ForeignPartida, EitherSideRefusesTheWholeDocument) {
    const ledger::Article good = MakeArticle(chart.receivable.side(chart.partyId), chart.revenue.side(), 30);
    const ledger::Article cases[] = {
        MakeArticle(other.side(chart.partyId), chart.revenue.side(), 10),
        MakeArticle(chart.cash.side(), other.side(chart.partyId), 10),
    };
    for (const ledger::Article& bad : cases) {
        const QString before = state();
        TDatam& d = desk.datam();
        try {
            fb::TransactionGuard guard(d.trWrite);
            ledger::Poster poster(d.trWrite, ledger::PostingContext::Current());
            ledger::DocumentHeader h;
            h.dateO = QDate(2026, 3, 5);
            h.refSource = ledger::DocumentHeader::RefSource::InternalOrder;
            // If postDocument returns, the document was accepted, which the test reports as a
            // failure; a RuleError skips commit.
            poster.postDocument(h, {good, bad}, 3, ledger::PostingProfile::ManualEntry());
            guard.commit();
            ADD_FAILURE() << "posted a partida of another account";
        } catch (const RuleError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("е открита по друга сметка")))
                << e.message().toStdString();
        }
        // The state is compared after the guard has gone out of scope, so it shows what remains
        // once the refused transaction is finished.
        EXPECT_EQ(state(), before);
    }
    // The partida's own account still posts.
    TDatam& d = desk.datam();
    fb::TransactionGuard guard(d.trWrite);
    ledger::Poster poster(d.trWrite, ledger::PostingContext::Current());
    ledger::DocumentHeader h;
    h.dateO = QDate(2026, 3, 5);
    // The same good line alone is accepted and puts its 30 on the debit turnover of partida 1,
    // showing that the refusals came from the bad line, not the document.
    poster.postDocument(h, {good}, 3, ledger::PostingProfile::ManualEntry());
    guard.commit();
    EXPECT_DOUBLE_EQ(desk.scalar(QStringLiteral("select NDEBIT from PARTY where PART_ID = 1")).toDouble(),
                     30);
}

// On a separate database, budget partida 3 belongs to account 7, but the posting credits it under
// account 8; with UPDATEPARTB_AND_ANS the posting must throw, and after rollback the partida
// balance is 0 and no line exists.
TEST(ForeignBudgetPartida, RefusedOnTheRemoteLedger) {
    fb::Database remote;
    remote.open(testsupport::connectParams(testsupport::freshExternalDatabase(QStringLiteral("remote"))));
    fb::Transaction tr(remote);
    tr.start();
    for (const char* sql : {"insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values "
                            "(1, '00', '501', '0', '5010', 'Каса', 1, -1)",
                            "insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values "
                            "(7, '00', '7000', '0', '70000', 'Глоби', 0, 1)",
                            "insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values "
                            "(8, '00', '7001', '0', '70010', 'Такси', 0, 1)",
                            "insert into PARTB (ID, CODEANS, ONR, NAME) values (3, 7, '00', 'Глоби')"})
        fb::Query(tr, QString::fromUtf8(sql)).exec();
    tr.commit();

    const ledgertest::Account cash{1, QStringLiteral("501"), QStringLiteral("0"), 1, -1};
    const ledgertest::Account fees{8, QStringLiteral("7001"), QStringLiteral("0"), 0, 1};
    ledger::PostingProfile p;
    p.raiseOperM = false;
    p.partyProcedure = ledger::PartyProcedure::UPDATEPARTB_AND_ANS;
    tr.start();
    // The context is given explicitly because this database has no desk to take a current context
    // from.
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), 2026, 1, QDate(2026, 3, 5)});
    ledger::DocumentHeader h;
    h.dateO = QDate(2026, 3, 5);
    EXPECT_THROW(poster.postDocument(h, {MakeArticle(cash.side(), fees.side(3), 25)}, 3, p), RuleError);
    tr.rollback();
    // A new transaction after the rollback reads what the database actually kept.
    tr.start();
    EXPECT_DOUBLE_EQ(
        fb::Query(tr, QStringLiteral("select NSALDO from PARTB where ID = 3")).scalar().toDouble(), 0);
    EXPECT_EQ(fb::Query(tr, QStringLiteral("select count(*) from OPER")).scalar().toInt(), 0);
    tr.commit();
}

// ---------------------------------------------------------------- removals

class LedgerRemovals : public ledgertest::LedgerDeskTest {
  protected:
    void SetUp() override {
        LedgerDeskTest::SetUp();
        chart.create(*desk);
    }
    ledgertest::Chart chart;
};

// The revenue account is named by two lines that cancel (10 and -10), so its turnovers are zero,
// yet both the rules and the DELANS procedure must refuse to remove it; the loop tries the lines
// on the debit and the credit side.
TEST_F(LedgerRemovals, AnAccountStaysWhileAccountingLinesNameIt) {
    const QString turnover = QStringLiteral(
        "Сметката е с ненулеви обороти и не се разрешава премахването и!\nМожете да премахнете ненужни "
        "сметки с натрупани обороти едва след годишното приключване");
    // Turnovers reversed to nothing: the balances say zero, the lines remain.
    for (const char* side : {"DTCODEANS", "KTCODEANS"}) {
        SCOPED_TRACE(side);
        // Clearing OPER first leaves only this side's two lines, so the previous side's lines
        // cannot be what blocks the removal.
        desk->exec(QStringLiteral("delete from OPER"));
        desk->exec(QStringLiteral("insert into OPER (ORDER_ID, NVALUE, %1) values (1, 10, :c)")
                       .arg(QLatin1String(side)),
                   {{QStringLiteral("c"), chart.revenue.code}});
        desk->exec(QStringLiteral("insert into OPER (ORDER_ID, NVALUE, %1) values (2, -10, :c)")
                       .arg(QLatin1String(side)),
                   {{QStringLiteral("c"), chart.revenue.code}});
        // The recorder is cleared so that the texts compared below are only the messages of this
        // Remove call.
        rec->messages.clear();
        datam->Transaction.commitIfActive();
        TAccountRules rules(datam->Transaction, datam->trWrite);
        EXPECT_FALSE(
            rules.Remove({chart.revenue.code, QStringLiteral("00"), QStringLiteral("7020"), 0, 0, 0}));
        EXPECT_EQ(rec->texts(), QStringList{turnover});
        datam->Transaction.commitIfActive();
        // Besides the rules, the database procedure refuses on its own, with an fb::Error carrying
        // its message.
        try {
            desk->exec(QStringLiteral("execute procedure DELANS('00', :c, 2026)"),
                       {{QStringLiteral("c"), chart.revenue.code}});
            ADD_FAILURE() << "DELANS removed an account that lines name";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("По сметката има счетоводни операции")))
                << e.message().toStdString();
        }
        EXPECT_EQ(count(QStringLiteral("select count(*) from ANS where CODE = 3")), 1);
    }
    // Once no line names it, the account goes.
    desk->exec(QStringLiteral("delete from OPER"));
    rec->messages.clear();
    datam->Transaction.commitIfActive();
    TAccountRules rules(datam->Transaction, datam->trWrite);
    EXPECT_TRUE(rules.Remove({chart.revenue.code, QStringLiteral("00"), QStringLiteral("7020"), 0, 0, 0}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ANS where CODE = 3")), 0);
}

// A kind of partida must survive while the chart's receivable and its partida, another account, or
// another partida is of it; both the rules and a direct delete must fail, leaving all three kinds
// in place.
TEST_F(LedgerRemovals, AKindOfPartidaStaysWhileAccountsOrPartidasAreOfIt) {
    const QString inUse =
        QStringLiteral("Видът партида се използва от сметки или партиди и не може да бъде премахнат");
    desk->exec(QStringLiteral("insert into KINDPART (ID, NUM, NAME) values (1, '01', 'Наематели')"));
    desk->exec(QStringLiteral("insert into KINDPART (ID, NUM, NAME) values (2, '02', 'Лихви')"));
    struct Case {
        const char* what;
        int kind;
        QString setup;  // makes something of the kind
    };
    const Case cases[] = {
        {"the chart's receivable account and its partida", 1, QString()},
        {"an account", 2,
         QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, HAR, ACCSTATE, PARTID) "
                        "values (20, '00', '412', '1', '4121', 2, 1, 2)")},
        {"a partida", 2,
         QStringLiteral("insert into PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID) "
                        "values (20, 5, '00', '01', 2, '000007', 1, '01', 'Лихва', 7)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows 20 from the previous case are removed first, so each case has only the user of the
        // kind that its own setup makes.
        desk->exec(QStringLiteral("delete from ANS where CODE = 20"));
        desk->exec(QStringLiteral("delete from PART where ID = 20"));
        if (!c.setup.isEmpty())
            desk->exec(c.setup);
        rec->messages.clear();
        datam->Transaction.commitIfActive();
        TKindPartRules rules(datam->Transaction, datam->trWrite);
        EXPECT_FALSE(
            rules.Remove({c.kind, QStringLiteral("0") + QString::number(c.kind), QStringLiteral("Вид")}));
        EXPECT_EQ(rec->texts(), QStringList{inUse});
        datam->Transaction.commitIfActive();
        // The direct delete fails in the database too, so the refusal does not depend on going
        // through the rules.
        EXPECT_THROW(
            desk->exec(QStringLiteral("delete from KINDPART where ID = :k"), {{QStringLiteral("k"), c.kind}}),
            fb::Error);
        EXPECT_EQ(count(QStringLiteral("select count(*) from KINDPART")), 3);
    }
    // A kind nothing is of goes after the confirmation.
    desk->exec(QStringLiteral("delete from PART where ID = 20"));
    rec->messages.clear();
    datam->Transaction.commitIfActive();
    TKindPartRules rules(datam->Transaction, datam->trWrite);
    EXPECT_TRUE(rules.Remove({2, QStringLiteral("02"), QStringLiteral("Лихви")}));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Потвърдете премахването на Лихви")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from KINDPART")), 2);
}

// ---------------------------------------------------------------- the lines of a document

TEST(DocumentLines, OperByOrderIdGivesTheLinesOfOneDocumentInOrder) {
    testsupport::DeskFixture desk;
    ledgertest::Chart chart;
    chart.create(desk);
    desk.exec(QStringLiteral("insert into EMPL (ID, NAME) values (1, 'Мария Иванова')"));
    TDatam& d = desk.datam();
    ledger::PostingContext ctx = ledger::PostingContext::Current();
    // User 1 is the employee inserted above, so each line's RUSERNAME must be that employee's
    // name.
    ctx.userId = 1;
    std::vector<ledger::PostedDocument> docs;
    {
        fb::TransactionGuard guard(d.trWrite);
        ledger::Poster poster(d.trWrite, ctx);
        ledger::DocumentHeader h;
        h.dateO = QDate(2026, 3, 5);
        docs.push_back(poster.postDocument(
            h,
            {MakeArticle(chart.cash.side(), chart.revenue.side(), 100, QStringLiteral("първа")),
             MakeArticle(chart.receivable.side(chart.partyId), chart.revenue.side(), 40,
                         QStringLiteral("втора"))},
            3, ledger::PostingProfile::ManualEntry()));
        docs.push_back(poster.postDocument(h, {MakeArticle(chart.bank.side(), chart.revenue.side(), 7)}, 3,
                                           ledger::PostingProfile::ManualEntry()));
        guard.commit();
    }
    fb::Transaction tr(d.db);
    tr.start();
    fb::Query q(tr, QStringLiteral("Select * from Oper_by_order_id(:pOrder_id)"));
    q.bind(QStringLiteral("pOrder_id"), docs[0].orderId);
    q.exec();
    // Every column of the chronological list, in its order.
    fb::Query view(tr, QStringLiteral("select * from OPERHRONO where RID = 0"));
    view.exec();
    EXPECT_EQ(q.columnNames(), view.columnNames());
    view.close();
    struct Line {
        QString dtAns, dtPart, ktAns, osn;
        double value;
    };
    const Line want[] = {
        {QStringLiteral("5010"), QString(), QStringLiteral("7020"), QStringLiteral("първа"), 100},
        {QStringLiteral("4111"), chart.partDescr, QStringLiteral("7020"), QStringLiteral("втора"), 40}};
    // RID must grow from line to line, so the lines come in the order they were posted.
    int previous = 0;
    for (const Line& w : want) {
        ASSERT_TRUE(q.next());
        EXPECT_GT(q.value(QStringLiteral("RID")).toInt(), previous);
        previous = q.value(QStringLiteral("RID")).toInt();
        EXPECT_EQ(q.value(QStringLiteral("RDTANS")).toString().trimmed(), w.dtAns);
        EXPECT_EQ(q.value(QStringLiteral("RDTPART")).toString().trimmed(), w.dtPart);
        EXPECT_EQ(q.value(QStringLiteral("RKTANS")).toString().trimmed(), w.ktAns);
        // No line of the first document has a partida on its credit side, since both credit
        // revenue.
        EXPECT_EQ(q.value(QStringLiteral("RKTPART")).toString().trimmed(), QString());
        EXPECT_DOUBLE_EQ(q.value(QStringLiteral("RNVALUE")).toDouble(), w.value);
        EXPECT_EQ(q.value(QStringLiteral("ROSN")).toString(), w.osn);
        EXPECT_EQ(q.value(QStringLiteral("RUSERNAME")).toString(), QStringLiteral("Мария Иванова"));
        EXPECT_EQ(q.value(QStringLiteral("RDATE_R")).toDateTime().date(), QDate(2026, 3, 5));
        EXPECT_FALSE(q.value(QStringLiteral("RDATE_D")).isNull());
        EXPECT_EQ(q.value(QStringLiteral("RORDER_ID")).toInt(), docs[0].orderId);
    }
    EXPECT_FALSE(q.next());
    q.close();
    // The same prepared query, rebound to the second document, returns only its single line of 7.
    q.bind(QStringLiteral("pOrder_id"), docs[1].orderId);
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("RNVALUE")).toDouble(), 7);
    EXPECT_FALSE(q.next());
    q.close();
    // An order id with no document gives an empty result rather than an error.
    q.bind(QStringLiteral("pOrder_id"), 999);
    q.exec();
    EXPECT_FALSE(q.next());
    q.close();
    tr.commit();
}

}  // namespace
