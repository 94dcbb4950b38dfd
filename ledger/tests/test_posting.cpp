/*
 * Tests the posting of ledger documents: a `Poster` writes a header and its articles into the
 * order, operation, monthly pair and account-year tables, and updates account and partida
 * balances. Each test builds a chart of accounts through the desk fixture. It posts inside a write
 * transaction that commits only when `postDocument` returns, then reads the tables back with
 * scalar queries. The tests cover a plain pair, partida sides, profile switches, negative amounts
 * and the reference rule. They also check rollback of failed and long documents, header changes
 * made by the numbering hook, posting into a second database, VAT articles and the credit-balance
 * refusal.
 */
#include <gtest/gtest.h>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "ledger/posting.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

using ledger::Article;
using ledger::DocumentHeader;
using ledger::Poster;
using ledger::PostingContext;
using ledger::PostingProfile;
using ledgertest::Chart;
using ledgertest::MakeArticle;

// Fixture shared by the posting tests; the chart is created afresh in `SetUp`, so every test
// starts with no documents and zero balances.
class PostingTest : public ::testing::Test {
  protected:
    void SetUp() override { chart.create(desk); }

    // Builds the header used by most tests: dated 2026-03-05 with letters "I" and an
    // internal-order reference source, so the first reference of the year is "I1/26".
    DocumentHeader header() {
        DocumentHeader h;
        h.dateO = QDate(2026, 3, 5);
        h.refLetters = QStringLiteral("I");
        h.refSource = DocumentHeader::RefSource::InternalOrder;
        h.typeO = 7;
        h.egn = h.dnom = QStringLiteral("6666666666");
        h.bulstat = QStringLiteral("666666666");
        h.custName = QStringLiteral("Операция ДТ-КТ");
        h.osn = QStringLiteral("основание");
        return h;
    }

    // Posts one document in month 3 by default and commits. If `postDocument` throws, `commit` is
    // never reached; the rollback tests expect no rows to remain in that case.
    ledger::PostedDocument post(const std::vector<Article>& articles, const PostingProfile& profile,
                                int month = 3) {
        TDatam& d = desk.datam();
        fb::TransactionGuard guard(d.trWrite);
        Poster poster(d.trWrite, PostingContext::Current());
        DocumentHeader h = header();
        // The header's item amount is the sum of the article values, and the total is set equal to
        // it, so the header always agrees with the articles passed in.
        for (const Article& a : articles) h.amountItems += a.value;
        h.amountTotal = h.amountItems;
        const auto doc = poster.postDocument(h, articles, month, profile);
        guard.commit();
        return doc;
    }

    // Reads a single numeric value from the desk database.
    double num(const QString& sql, testsupport::Params p = {}) { return desk.scalar(sql, p).toDouble(); }

    testsupport::DeskFixture desk;
    Chart chart;
};

// Cash (code 1) is debited and revenue (code 3) credited with 100. Every table in the sequence is
// then checked for the values this one article leaves.
TEST_F(PostingTest, PlainPairWritesEveryRowOfTheSequence) {
    const auto doc =
        post({MakeArticle(chart.cash.side(), chart.revenue.side(), 100)}, PostingProfile::ManualEntry());
    // The first document of a fresh chart gets order id 1 and reference number 1.
    EXPECT_EQ(doc.orderId, 1);
    EXPECT_EQ(doc.ref, QStringLiteral("I1/26"));
    EXPECT_EQ(desk.scalar(QStringLiteral("select count(*) from Norders")).toInt(), 1);
    EXPECT_EQ(desk.scalar(QStringLiteral("select REF from Norders")).toString().trimmed(),
              QStringLiteral("I1/26"));
    // NM holds the month passed to `post`, 3 here.
    EXPECT_EQ(desk.scalar(QStringLiteral("select NM from Norders")).toInt(), 3);
    EXPECT_EQ(desk.scalar(QStringLiteral("select ARTICLEID from Norders")).toInt(), 0);  // default, not null
    // Each article becomes one Oper row; OMN numbers the rows, starting at 1.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NVALUE from Oper")), 100);
    EXPECT_EQ(desk.scalar(QStringLiteral("select OMN from Oper")).toInt(), 1);
    EXPECT_EQ(desk.scalar(QStringLiteral("select DATE_R from Oper")).toDate(), QDate(2026, 3, 5));
    // In Ansy the debit goes to D3 and the credit to K3, the columns for month 3. The next check
    // shows that neither D4 nor K3 of the cash account is touched.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select D3 from Ansy where CODEANS = 1")), 100);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select K3 from Ansy where CODEANS = 3")), 100);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select D4 + K3 from Ansy where CODEANS = 1")), 0);
    // Balances carry a sign: a debit balance is negative in NSALDO and a credit balance positive.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NSALDO from Ans where CODE = 1")), -100);  // debit balance
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NDEBIT from Ans where CODE = 1")), 100);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NSALDO from Ans where CODE = 3")), 100);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select M3 from OperM where DTCODEANS = 1 and KTCODEANS = 3")), 100);

    // The same pair again in the month updates the pair's row.
    post({MakeArticle(chart.cash.side(), chart.revenue.side(), 12.5)}, PostingProfile::ManualEntry());
    // A second posting of the same debit/credit pair adds to the existing OperM row instead of
    // inserting one: 100 + 12.5 = 112.5. Oper still gains a row, with OMN 2.
    EXPECT_EQ(desk.scalar(QStringLiteral("select count(*) from OperM")).toInt(), 1);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select M3 from OperM")), 112.5);
    EXPECT_EQ(desk.scalar(QStringLiteral("select max(OMN) from Oper")).toInt(), 2);
}

// A receivable side carrying the party id posts through the partida. The party balance becomes
// -40, and the account turnover is counted once, not a second time by the account procedure.
TEST_F(PostingTest, PartidaSidePostsThroughThePartidaAndNeverTheAccountProcedureAlone) {
    post({MakeArticle(chart.receivable.side(chart.partyId), chart.revenue.side(), 40)},
         PostingProfile::ManualEntry());
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NSALDO from Party where PART_ID = 1")), -40);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NDEBIT from Ans where CODE = 5")),
                     40);  // once, through the partida
    // The Oper row records the debit partida as a composite string, checked here verbatim,
    // together with its party id and kind.
    EXPECT_EQ(desk.scalar(QStringLiteral("select DTPART from Oper")).toString(),
              QStringLiteral("00;01;000005;01"));
    EXPECT_EQ(desk.scalar(QStringLiteral("select DTPARTY_ID from Oper")).toInt(), 1);
    EXPECT_EQ(desk.scalar(QStringLiteral("select DTKINDPART from Oper")).toInt(), 1);
}

// The fee-document profile with OperM switched off writes no OperM row. It updates the receivable
// account directly, leaving the party balance at 0 while account 5 reaches -40.
TEST_F(PostingTest, FamilyWithoutPartidasOrOperM) {
    PostingProfile p = PostingProfile::FeeDocument();
    p.raiseOperM = false;
    post({MakeArticle(chart.receivable.side(chart.partyId), chart.revenue.side(), 40)}, p);
    EXPECT_EQ(desk.scalar(QStringLiteral("select count(*) from OperM")).toInt(), 0);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NSALDO from Party where PART_ID = 1")),
                     0);  // account procedure only
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NSALDO from Ans where CODE = 5")), -40);
}

// A reversal of -12.5 after a posting of 50 lowers the turnover, the balance and the pair row
// alike, to 37.5.
TEST_F(PostingTest, NegativeAmountsPostNegativeTurnovers) {
    post({MakeArticle(chart.cash.side(), chart.revenue.side(), 50)}, PostingProfile::ManualEntry());
    post({MakeArticle(chart.cash.side(), chart.revenue.side(), -12.5)}, PostingProfile::DeskReversalTable());
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select D3 from Ansy where CODEANS = 1")), 37.5);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NSALDO from Ans where CODE = 1")), -37.5);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select M3 from OperM")), 37.5);
}

// The reference joins the letters, the number and "/" plus the last two digits of the year. For
// the eight-digit number 12345678 the year suffix is left off.
TEST_F(PostingTest, ReferenceRule) {
    EXPECT_EQ(ledger::BuildReference(QStringLiteral("I"), 1234, 2009), QStringLiteral("I1234/09"));
    EXPECT_EQ(ledger::BuildReference(QStringLiteral("TI"), 12345678, 2009), QStringLiteral("TI12345678"));
    EXPECT_EQ(ledger::BuildReference(QStringLiteral("F"), 7, 2000), QStringLiteral("F7/00"));
}

// A failure in the third of five articles leaves no trace; the numbers are given back too.
TEST_F(PostingTest, FailureInTheThirdArticleRollsBackWhole) {
    // Five cash/revenue articles worth 10 to 14; only the third is then broken.
    std::vector<Article> articles;
    for (int i = 0; i < 5; ++i)
        articles.push_back(MakeArticle(chart.cash.side(), chart.revenue.side(), 10 + i));
    // A receivable credit side with party 0 is a partida account without its partida, which
    // `postDocument` refuses with `RuleError`.
    articles[2].kt = chart.receivable.side(0);  // a partida account without its partida
    EXPECT_THROW(post(articles, PostingProfile::ManualEntry()), RuleError);
    for (const char* table : {"Norders", "Oper", "OperM", "Ansy"})
        EXPECT_EQ(
            desk.scalar(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))).toInt(), 0)
            << table;
    // The balances of all accounts sum, in absolute value, to zero, so the two articles processed
    // before the failure left no balance change.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select sum(abs(NSALDO)) from Ans")), 0);
    const auto doc =
        post({MakeArticle(chart.cash.side(), chart.revenue.side(), 1)}, PostingProfile::ManualEntry());
    // The next document again gets order id 1 and reference number 1, because the numbers drawn by
    // the failed posting were given back.
    EXPECT_EQ(doc.orderId, 1);
    EXPECT_EQ(doc.refNum, 1);
}

TEST_F(PostingTest, MissingYearRowOfAnAccountIsAnError) {
    // An account whose year row cannot be made (it is not in the chart under its office and code).
    ledger::ArticleSide ghost = chart.cash.side();
    // Code 999 is not in the chart, so no year row can be made for this side.
    ghost.codeAns = 999;
    EXPECT_THROW(post({MakeArticle(ghost, chart.revenue.side(), 5)}, PostingProfile::ManualEntry()),
                 RuleError);
    EXPECT_EQ(desk.scalar(QStringLiteral("select count(*) from Norders")).toInt(), 0);
}

// A document too long for one request to the server is written by several: the numbers are
// drawn once, every row carries them, and a refusal met in a later request leaves nothing.
TEST_F(PostingTest, LongDocumentIsWrittenWholeOrNotAtAll) {
    // Sixty articles worth 1 to 60: even indexes debit cash (1+3+…+59 = 900), odd ones debit the
    // receivable partida (2+4+…+60 = 930).
    std::vector<Article> articles;
    double cash = 0, receivable = 0;
    for (int i = 0; i < 60; ++i) {
        const double value = 1 + i;
        if (i % 2 == 0) {
            articles.push_back(MakeArticle(chart.cash.side(), chart.revenue.side(), value));
            cash += value;
        } else {
            articles.push_back(
                MakeArticle(chart.receivable.side(chart.partyId), chart.revenue.side(), value));
            receivable += value;
        }
    }
    std::vector<Article> refused = articles;
    // Only the last article is broken, so the refusal comes after the earlier articles have
    // already been sent.
    refused.back().dt.codeAns = 999;  // no year row can be made for it
    EXPECT_THROW(post(refused, PostingProfile::ManualEntry()), RuleError);
    // After the refusal no table holds a row, including the token table.
    for (const char* table : {"Norders", "Oper", "OperM", "Ansy", "POSTING_TOKEN"})
        EXPECT_EQ(
            desk.scalar(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))).toInt(), 0)
            << table;

    // The valid long document is posted here directly rather than through `post`, so that a token
    // and the reference-as-invoice-number flag can be set on the header.
    TDatam& d = desk.datam();
    fb::TransactionGuard guard(d.trWrite);
    Poster poster(d.trWrite, PostingContext::Current());
    DocumentHeader h = header();
    // The token is stored in POSTING_TOKEN together with the order id of the document that was
    // posted.
    h.token = QStringLiteral("long-document");
    h.invoiceNumIsRef = true;
    const auto doc = poster.postDocument(h, articles, 3, PostingProfile::ManualEntry());
    guard.commit();
    EXPECT_EQ(doc.orderId, 1);
    EXPECT_EQ(doc.refNum, 1);
    EXPECT_EQ(doc.ref, QStringLiteral("I1/26"));
    // `postDocument` takes the header by reference: with `invoiceNumIsRef`, the caller's
    // `h.invoiceNum` receives the reference "I1/26", and the same value is written to Norders.
    EXPECT_EQ(h.invoiceNum, doc.ref);
    EXPECT_EQ(desk.scalar(QStringLiteral("select INVOICE_NUM from Norders")).toString().trimmed(), doc.ref);
    EXPECT_EQ(desk.scalar(QStringLiteral("select ORDER_ID from POSTING_TOKEN where TOKEN = 'long-document'"))
                  .toInt(),
              1);
    EXPECT_EQ(desk.scalar(QStringLiteral("select count(*) from Oper where ORDER_ID = 1")).toInt(), 60);
    // All 60 rows share order id 1, and their OMN values are distinct and run up to 60, so one
    // numbering serves every request.
    EXPECT_EQ(desk.scalar(QStringLiteral("select count(distinct OMN) from Oper")).toInt(), 60);
    EXPECT_EQ(desk.scalar(QStringLiteral("select max(OMN) from Oper")).toInt(), 60);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select D3 from Ansy where CODEANS = 1")), cash);
    // Revenue is credited with every article, 900 + 930 = 1830. The party ends at -930, and the
    // cash/revenue pair row holds only the cash part, 900.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select K3 from Ansy where CODEANS = 3")), cash + receivable);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NSALDO from Party where PART_ID = 1")), -receivable);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select M3 from OperM where DTCODEANS = 1 and KTCODEANS = 3")), cash);
}

// The rows are made ready before the family's numbering runs: whatever the numbering then fills
// in or changes in the header (a value, a column of its own, the date, the reference) is what
// the document is written with.
TEST_F(PostingTest, WhatTheNumberingChangesInTheHeaderIsWritten) {
    // Each case names a change that the numbering hook applies to the header, and the values
    // Norders and Oper must then hold.
    struct Case {
        const char* name;
        std::function<void(DocumentHeader&)> change;
        const char* invoiceNum;  // as written, trimmed
        // A null `notes` means the test accepts either NULL or a blank value in NOTES.
        const char* notes;       // null: the column's default
        QDate operDate;
        const char* ref;
    };
    const QDate day(2026, 3, 5);
    // The cases commit one after another in the same database, so the reference numbers run from 1
    // to 6. The "Z" case still gets number 6, because the letters do not restart the count.
    const std::vector<Case> cases = {
        {"nothing", [](DocumentHeader&) {}, "", nullptr, day, "I1/26"},
        {"a value", [](DocumentHeader& h) { h.invoiceNum = QStringLiteral("0000000042"); }, "0000000042",
         nullptr, day, "I2/26"},
        {"a column of its own", [](DocumentHeader& h) { h.notes = QStringLiteral("бележка"); }, "", "бележка",
         day, "I3/26"},
        {"the date", [](DocumentHeader& h) { h.dateO = QDate(2026, 3, 7); }, "", nullptr, QDate(2026, 3, 7),
         "I4/26"},
        {"the reference as invoice number", [](DocumentHeader& h) { h.invoiceNumIsRef = true; }, "I5/26",
         nullptr, day, "I5/26"},
        {"the letters", [](DocumentHeader& h) { h.refLetters = QStringLiteral("Z"); }, "", nullptr, day,
         "Z6/26"},
    };
    TDatam& d = desk.datam();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fb::TransactionGuard guard(d.trWrite);
        Poster poster(d.trWrite, PostingContext::Current());
        DocumentHeader h = header();
        const auto doc = poster.postDocument(h, {MakeArticle(chart.cash.side(), chart.revenue.side(), 10)}, 3,
                                             PostingProfile::ManualEntry(),
                                             [&c](Poster&, DocumentHeader& numbered) { c.change(numbered); });
        guard.commit();
        EXPECT_EQ(doc.ref, QString::fromUtf8(c.ref));
        // Reads a column of this document's order, bound by order id.
        const auto column = [&](const char* select) {
            return desk.scalar(QString::fromLatin1(select), {{QStringLiteral("id"), doc.orderId}});
        };
        EXPECT_EQ(column("select REF from Norders where ORDER_ID = :id").toString().trimmed(),
                  QString::fromUtf8(c.ref));
        EXPECT_EQ(column("select INVOICE_NUM from Norders where ORDER_ID = :id").toString().trimmed(),
                  QString::fromUtf8(c.invoiceNum));
        const fb::Value notes = column("select NOTES from Norders where ORDER_ID = :id");
        if (c.notes)
            EXPECT_EQ(notes.toString().trimmed(), QString::fromUtf8(c.notes));
        else
            EXPECT_TRUE(notes.isNull() || notes.toString().trimmed().isEmpty());
        EXPECT_EQ(column("select DATE_O from Norders where ORDER_ID = :id").toDate(), c.operDate);
        // The Oper row takes its date from the header as changed by the hook, matching DATE_O in
        // Norders.
        EXPECT_EQ(column("select DATE_R from Oper where ORDER_ID = :id").toDate(), c.operDate);
    }
}

// An amount of 0.004, which rounds to zero, is refused by the posting rules. Month 13 is instead
// rejected as a database error (`fb::Error`), not a `RuleError`.
TEST_F(PostingTest, ZeroAmountAndBadMonthAreRefused) {
    EXPECT_THROW(
        post({MakeArticle(chart.cash.side(), chart.revenue.side(), 0.004)}, PostingProfile::ManualEntry()),
        RuleError);
    EXPECT_THROW(
        post({MakeArticle(chart.cash.side(), chart.revenue.side(), 1)}, PostingProfile::ManualEntry(), 13),
        fb::Error);
}

}  // namespace

namespace {

// The remote penalty model posts through the same sequence into a second database,
// where the partida side is a budget partida (PartB).
TEST(RemotePosting, SameSequenceOnAnotherDatabase) {
    // A second, fresh database holds only two accounts and one budget partida; nothing from the
    // desk fixture is used.
    fb::Database remote;
    remote.open(testsupport::connectParams(testsupport::freshExternalDatabase(QStringLiteral("remote"))));
    fb::Transaction tr(remote);
    tr.start();
    fb::Query(tr, QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values "
                                 "(1, '00', '501', '0', '5010', 'Каса', 1, -1)"))
        .exec();
    // The fines account (code 7, HAR 0) carries partida id 1, and the PARTB row with ID 3 belongs
    // to it.
    fb::Query(tr, QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values "
                                 "(7, '00', '7000', '0', '70000', 'Глоби', 0, 1)"))
        .exec();
    fb::Query(tr, QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (3, 7, '00', 'Глоби')"))
        .exec();
    tr.commit();

    // The test accounts mirror the inserted ANS rows: code, SINS, SUBANS, HAR and PARTID.
    ledgertest::Account cash{1, QStringLiteral("501"), QStringLiteral("0"), 1, -1};
    ledgertest::Account fines{7, QStringLiteral("7000"), QStringLiteral("0"), 0, 1};
    // A default profile with OperM off and the procedure that updates both PARTB and ANS, so the
    // credit reaches the budget partida and the account.
    ledger::PostingProfile p;
    p.raiseOperM = false;
    p.partyProcedure = ledger::PartyProcedure::UPDATEPARTB_AND_ANS;
    tr.start();
    // The context is given explicitly (office "00", year 2026) because the remote database has no
    // current context of its own.
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), 2026, 1, QDate(2026, 3, 5)});
    ledger::DocumentHeader h;
    h.dateO = QDate(2026, 3, 5);
    h.refSource = ledger::DocumentHeader::RefSource::InternalOrder;
    const auto doc = poster.postDocument(h, {MakeArticle(cash.side(), fines.side(3), 25)}, 3, p);
    tr.commit();
    // A new transaction is started after the commit to read back the written values.
    tr.start();
    EXPECT_EQ(doc.ref, QStringLiteral("I1/26"));
    // Crediting fines with 25 leaves a credit balance of +25 on the budget partida, 25 of credit
    // turnover on the account, and K3 = 25 for month 3.
    EXPECT_DOUBLE_EQ(
        fb::Query(tr, QStringLiteral("select NSALDO from PARTB where ID = 3")).scalar().toDouble(), 25);
    EXPECT_DOUBLE_EQ(
        fb::Query(tr, QStringLiteral("select NKREDIT from ANS where CODE = 7")).scalar().toDouble(), 25);
    EXPECT_DOUBLE_EQ(
        fb::Query(tr, QStringLiteral("select K3 from ANSY where CODEANS = 7")).scalar().toDouble(), 25);
    EXPECT_EQ(fb::Query(tr, QStringLiteral("select count(*) from OPER")).scalar().toInt(), 1);
}

}  // namespace

namespace {

// Fixture for the VAT and credit-balance rules, again over a freshly created chart.
class PostingRules : public ::testing::Test {
  protected:
    void SetUp() override { chart.create(desk); }
    testsupport::DeskFixture desk;
    ledgertest::Chart chart;
};

TEST_F(PostingRules, VatArticleGoesThroughTheSameSteps) {
    // `VatArticle` rounds its amount, so 20.004 becomes 20, and it fills in its own basis text.
    const ledger::Article vat = ledger::VatArticle(chart.cash.side(), chart.vat.side(), 20.004);
    EXPECT_DOUBLE_EQ(vat.value, 20);
    EXPECT_EQ(vat.osn, QStringLiteral("Начислен ДДС на прод."));
    TDatam& d = desk.datam();
    fb::TransactionGuard guard(d.trWrite);
    ledger::Poster poster(d.trWrite, ledger::PostingContext::Current());
    ledger::DocumentHeader h;
    h.dateO = QDate(2026, 3, 5);
    h.refLetters = QStringLiteral("F");
    h.typeO = 5;
    poster.postDocument(h, {MakeArticle(chart.cash.side(), chart.revenue.side(), 100), vat}, 3,
                        ledger::PostingProfile::FeeDocument());
    guard.commit();
    EXPECT_DOUBLE_EQ(desk.scalar(QStringLiteral("select NSALDO from Ans where CODE = 4")).toDouble(), 20);
    // The VAT row is written with an AMOUNT of 0 and the value in PRICE, yet its turnover still
    // reaches the account balance and the OperM row.
    EXPECT_DOUBLE_EQ(desk.scalar(QStringLiteral("select AMOUNT from Oper where KTCODEANS = 4")).toDouble(),
                     0);
    EXPECT_DOUBLE_EQ(desk.scalar(QStringLiteral("select PRICE from Oper where KTCODEANS = 4")).toDouble(),
                     20);
    EXPECT_DOUBLE_EQ(desk.scalar(QStringLiteral("select M3 from OperM where KTCODEANS = 4")).toDouble(), 20);
    EXPECT_EQ(desk.scalar(QStringLiteral("select REF from Norders")).toString().trimmed(),
              QStringLiteral("F1/26"));
}

TEST_F(PostingRules, CreditBalanceRefusalComparesRoundedAmounts) {
    // The cash account is given a debit balance of 30.10 plus a tiny error, to show that the
    // comparison works on rounded amounts.
    desk.exec(QStringLiteral(
        "update Ans set NSALDO = -30.1 + 0.0000000001 where CODE = 1"));  // active, debit 30.10
    TDatam& d = desk.datam();
    d.Transaction.ensureStarted();
    // A need of exactly 30.10 brings the balance to zero and is allowed; 30.11 is refused, with
    // text naming account 5010, the current balance -30.10 and the needed 30.11.
    EXPECT_TRUE(ledger::CreditBalanceRefusal(d.Transaction, 1, 30.1).isEmpty());  // ends at zero: allowed
    const QString refusal = ledger::CreditBalanceRefusal(d.Transaction, 1, 30.11);
    EXPECT_TRUE(
        refusal.startsWith(QStringLiteral("Не мога да изпълня операцията! С/ка 5010 която е активна")));
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("Текущо салдо:-30.10 Необходимост на операцията: 30.11")));
    // Revenue (code 3) is a passive account, so even a need of 1e6 yields no refusal.
    EXPECT_TRUE(
        ledger::CreditBalanceRefusal(d.Transaction, 3, 1e6).isEmpty());  // a passive account is not tested
    d.Transaction.commit();
}

}  // namespace
