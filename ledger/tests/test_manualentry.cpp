/*
 * Tests the manual entry window model. Articles are composed on its debit and credit sides and
 * confirmed into a list. The list is then posted as one document with order and operation rows.
 * Each test builds the chart in SetUp and gets a fresh TManualEntry on the data module's read
 * transaction. Refusals are read back from the recording UI's messages, and rows are read back
 * from the database, so most tests clear rec->messages before the step whose texts they check.
 */
#include <gtest/gtest.h>

#include "foundation/data/datam.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/manualentry.h"
#include "ledger/postingrun.h"
#include "ledger/tests/ledgercheck.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/sys/clock.h"

namespace {

using ledger::TManualEntry;

// Fixture that adds the test chart to the desk and keeps one TManualEntry per test, destroyed
// before the read transaction is closed.
class ManualEntryTest : public ledgertest::LedgerDeskTest {
  protected:
    void SetUp() override {
        LedgerDeskTest::SetUp();
        // The chart must exist before the entry is built, because the entry is bound to the read
        // transaction that sees it.
        chart.create(*desk);
        entry = std::make_unique<TManualEntry>(datam->trRead);
    }
    void TearDown() override {
        // The entry is released first so that nothing it holds still uses trRead when the
        // transaction is committed below.
        entry.reset();
        datam->trRead.commitIfActive();
        LedgerDeskTest::TearDown();
    }
    // Builds the AccountInfo the entry expects from a chart account. The full number is sins
    // followed by subAns, so cash gives the "5010" checked later. nDebit and nKredit stand for the
    // account's turnovers for the balance rules.
    ledger::AccountInfo account(const ledgertest::Account& a, double nDebit = 0, double nKredit = 0) {
        ledger::AccountInfo i;
        i.found = true;
        i.ans = a.sins + a.subAns;
        i.sins = a.sins;
        i.subAns = a.subAns;
        i.name = QStringLiteral("Сметка ") + a.sins;
        i.code = a.code;
        i.har = a.har;
        i.partId = a.kindPart;
        i.nDebit = nDebit;
        i.nKredit = nKredit;
        return i;
    }
    // One article composed and confirmed.
    bool article(const ledger::AccountInfo& dt, const ledger::AccountInfo& kt, double amount,
                 const QString& text = QStringLiteral("статия")) {
        entry->dt.setAccount(dt);
        entry->kt.setAccount(kt);
        entry->amount = amount;
        entry->articleText = text;
        return entry->Confirm();
    }
    // Runs the ledger fault check in a separate snapshot transaction. An empty list means posted
    // rows and balances agree.
    void expectConsistent() {
        fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
        tr.start();
        EXPECT_EQ(ledgertest::LedgerFaults(tr), QStringList());
        tr.commit();
    }

    ledgertest::Chart chart;
    std::unique_ptr<TManualEntry> entry;
};

TEST_F(ManualEntryTest, DocumentIsPostedWithItsReferenceRowsAndMessage) {
    entry->number = QStringLiteral("12-А");
    entry->dateText = QStringLiteral("05.01.") + QString::number(WorkYear);
    entry->osn = QStringLiteral("Прихващане");
    // The first article, 100.00, leaves a list that the second article must add to.
    ASSERT_TRUE(article(account(chart.cash), account(chart.revenue), 100, QStringLiteral("първа")));
    // The receivable's partida typed by its parts.
    entry->dt.setAccount(account(chart.receivable));
    entry->dt.par = QStringLiteral("01");
    entry->dt.custNum = QStringLiteral("000005");
    entry->dt.num = QStringLiteral("01");
    entry->kt.setAccount(account(chart.revenue));
    // An amount with three decimals is rounded on confirmation: 25.254 becomes 25.25, so the total
    // is 100 + 25.25 = 125.25.
    entry->amount = 25.254;
    entry->articleText = QStringLiteral("втора");
    ASSERT_TRUE(entry->Confirm()) << rec->lastText().toStdString();
    EXPECT_EQ(entry->count(), 2);
    EXPECT_DOUBLE_EQ(entry->total(), 125.25);
    rec->messages.clear();

    // The month is read before posting, because a successful Post starts the window afresh.
    const int month = entry->month;
    const std::optional<ledger::PostedDocument> doc = entry->Post();
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    // The expected reference is "I1/" and the two-digit work year, zero padded (for example 2008
    // gives "I1/08"). The 1 matches REF_NUM below.
    const QString ref =
        QStringLiteral("I1/") + QString::number(WorkYear % 100).rightJustified(2, QLatin1Char('0'));
    EXPECT_EQ(doc->ref, ref);
    // Post asks for confirmation first and then reports the operation number, date, month and
    // document number, in that order.
    EXPECT_EQ(
        rec->texts(),
        (QStringList{QStringLiteral("Потвърдете осчетоводяването"),
                     QStringLiteral("Осчетоводена е операция 1/05.01.%1 за месец %2 [Документ N: 12-А ]")
                         .arg(WorkYear)
                         .arg(month)}));

    fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
    tr.start();
    fb::Query n(
        tr, QStringLiteral("select REF, REF_NUM, TYPE_O, INVOICE_NUM, EGN, DNOM, BULSTAT, CUSTNAME, CUST_ID, "
                           "OSN, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, NM, DATE_O from Norders"));
    n.exec();
    ASSERT_TRUE(n.next());
    EXPECT_EQ(n.value("REF").toString().trimmed(), ref);
    EXPECT_EQ(n.value("REF_NUM").toInt(), 1);
    // The order and its operations carry kind 7, the same code that the closed-month test empties
    // in VIDORDER.
    EXPECT_EQ(n.value("TYPE_O").toInt(), 7);
    EXPECT_EQ(n.value("INVOICE_NUM").toString().trimmed(), QStringLiteral("12-А"));
    // The document has no customer: its identity fields hold fixed values, its name is fixed text
    // and CUST_ID is 0.
    EXPECT_EQ(n.value("EGN").toString().trimmed(), QStringLiteral("6666666666"));
    EXPECT_EQ(n.value("DNOM").toString().trimmed(), QStringLiteral("6666666666"));
    EXPECT_EQ(n.value("BULSTAT").toString().trimmed(), QStringLiteral("666666666"));
    EXPECT_EQ(n.value("CUSTNAME").toString(), QStringLiteral("Операция ДТ-КТ"));
    EXPECT_EQ(n.value("CUST_ID").toInt(), 0);
    EXPECT_EQ(n.value("OSN").toString(), QStringLiteral("Прихващане"));
    EXPECT_DOUBLE_EQ(n.value("AMAUNT_ITEMS").toDouble(), 125.25);
    EXPECT_DOUBLE_EQ(n.value("AMAUNT_DDS").toDouble(), 0);
    EXPECT_DOUBLE_EQ(n.value("AMAUNT_TOTAL").toDouble(), 125.25);
    EXPECT_EQ(n.value("NM").toInt(), month);
    EXPECT_EQ(n.value("DATE_O").toDate(), QDate(WorkYear, 1, 5));
    EXPECT_FALSE(n.next());
    n.close();
    fb::Query o(
        tr, QStringLiteral("select DTANS, DTPART, DTPARTY_ID, DTKINDPART, KTANS, KTPART, NVALUE, KINDOPER, "
                           "AMOUNT, PRICE, OSN, OMN from Oper order by ID"));
    o.exec();
    ASSERT_TRUE(o.next());
    EXPECT_EQ(o.value("DTANS").toString().trimmed(), QStringLiteral("5010"));
    EXPECT_EQ(o.value("KTANS").toString().trimmed(), QStringLiteral("7020"));
    EXPECT_DOUBLE_EQ(o.value("NVALUE").toDouble(), 100);
    EXPECT_EQ(o.value("KINDOPER").toInt(), 7);
    // Each operation is written as one unit at a price equal to its value.
    EXPECT_DOUBLE_EQ(o.value("AMOUNT").toDouble(), 1);
    EXPECT_DOUBLE_EQ(o.value("PRICE").toDouble(), 100);
    EXPECT_EQ(o.value("OSN").toString(), QStringLiteral("първа"));
    ASSERT_TRUE(o.next());
    EXPECT_EQ(o.value("DTANS").toString().trimmed(), QStringLiteral("4111"));
    // The typed partida parts resolve to the chart's partida, so the row carries its description,
    // party id and kind.
    EXPECT_EQ(o.value("DTPART").toString(), chart.partDescr);
    EXPECT_EQ(o.value("DTPARTY_ID").toInt(), chart.partyId);
    EXPECT_EQ(o.value("DTKINDPART").toInt(), 1);
    EXPECT_DOUBLE_EQ(o.value("NVALUE").toDouble(), 25.25);
    // OMN holds the article's place in the document, 2 for the second article.
    EXPECT_EQ(o.value("OMN").toInt(), 2);
    EXPECT_FALSE(o.next());
    o.close();
    tr.commit();

    // The window starts afresh.
    EXPECT_EQ(entry->count(), 0);
    EXPECT_TRUE(entry->articles().empty());
    EXPECT_TRUE(entry->number.isEmpty());
    expectConsistent();
}

// Each refused case must leave the one listed 10.00 article untouched, with count 1 and total 10.
TEST_F(ManualEntryTest, RefusedArticlesLeaveTheListAsItWas) {
    // One listed article that every case must leave alone.
    ASSERT_TRUE(article(account(chart.cash), account(chart.revenue), 10));
    rec->messages.clear();
    // One refusal case: set spoils an otherwise valid article and message is the single expected
    // text, if any.
    struct Case {
        const char* name;
        std::function<void(TManualEntry&)> set;
        QString message;  // empty: refused without a word
    };
    const ledger::AccountInfo cash = account(chart.cash), revenue = account(chart.revenue);
    // A copy of cash whose code is not in the chart, for the missing-account cases.
    ledger::AccountInfo missing = cash;
    missing.code = 999;
    // A copy of cash with a partida kind that the chart does not keep, refused with no message at
    // all.
    ledger::AccountInfo strange = cash;
    strange.partId = 150;
    const Case cases[] = {
        {"no amount", [](TManualEntry& e) { e.amount = 0.004; },
         QStringLiteral("Не сте въвели сума по операцията")},
        {"debit account gone", [&](TManualEntry& e) { e.dt.setAccount(missing); },
         QStringLiteral("Няма такава сметка ДТ")},
        {"credit account gone", [&](TManualEntry& e) { e.kt.setAccount(missing); },
         QStringLiteral("Няма такава сметка KТ")},
        {"kind of partida not kept", [&](TManualEntry& e) { e.kt.setAccount(strange); }, QString()},
        {"partida not found",
         [&](TManualEntry& e) {
             e.dt.setAccount(account(chart.receivable));
             e.dt.par = QStringLiteral("01");
             // Person number 000006 has no partida on the receivable, unlike the 000005 used in
             // the posting test.
             e.dt.custNum = QStringLiteral("000006");
             e.dt.num = QStringLiteral("01");
         },
         QStringLiteral("Няма такава партида ДТ")},
        {"date that is no day", [](TManualEntry& e) { e.dateText = QStringLiteral("31.02.2008"); },
         QStringLiteral("Невалидна дата за документа-31.02.2008")},
        {"date before 2000", [](TManualEntry& e) { e.dateText = QStringLiteral("31.12.1999"); },
         QStringLiteral("Невалидна дата за документа-31.12.1999")},
        {"date not shaped", [](TManualEntry& e) { e.dateText = QStringLiteral("1.1.2008"); },
         QStringLiteral("Невалидна дата за документа-1.1.2008")},
    };
    // Each case starts from a reset and valid article (cash to revenue, 5.00), so only the case's
    // own change can cause the refusal.
    for (const Case& c : cases) {
        entry->Reset();
        entry->dt.setAccount(cash);
        entry->kt.setAccount(revenue);
        entry->amount = 5;
        c.set(*entry);
        rec->messages.clear();
        EXPECT_FALSE(entry->Confirm()) << c.name;
        EXPECT_EQ(rec->lastText(), c.message) << c.name;
        // Exactly one message, or none for a silent refusal. This shows that a refusal stops at
        // its first reason.
        EXPECT_EQ(rec->messages.size(), c.message.isEmpty() ? 0 : 1) << c.name;
        EXPECT_EQ(entry->count(), 1) << c.name;
        EXPECT_DOUBLE_EQ(entry->total(), 10) << c.name;
    }
    // A date outside the financial year passes.
    entry->Reset();
    entry->dateText = QStringLiteral("15.06.2001");
    EXPECT_TRUE(article(cash, revenue, 5));
}

// Checks that the balance test adds the amounts already listed for the same account and side to
// the new amount.
TEST_F(ManualEntryTest, BalanceTestCountsTheListedArticlesOfTheSameAccountAndSide) {
    // Starting from debit, -50.00 against a passive debit account with turnovers 30 / 100.
    ledger::AccountInfo passive = account(chart.revenue, 30, 100);
    // Reversing 50.00 of debit needs at least 50.00 of debit turnover, and this account has only
    // 30.
    EXPECT_FALSE(article(passive, account(chart.cash), -50));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Нямате толкова дебитен оборот за сторниране"));

    // Starting from credit on an active credit account with debit turnover 100: three
    // articles of 40.00 to active-passive debit accounts; the third would leave a credit balance.
    entry->Reset();
    // With startFromCredit, the credit account is the one tested, so cash (debit turnover 100) is
    // checked on its credit side.
    entry->startFromCredit = true;
    const ledger::AccountInfo active = account(chart.cash, 100, 0);
    const ledger::AccountInfo either = account(chart.vat);
    rec->messages.clear();
    EXPECT_TRUE(article(either, active, 40));
    EXPECT_TRUE(article(either, active, 40));
    // The listed credits 40 + 40 plus this 40 give 120, which exceeds the 100 debit turnover.
    // After two credits totalling 80, a third would leave a credit balance.
    EXPECT_FALSE(article(either, active, 40));
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral(
                  "Нямате авоар по с/ка КТ! С въведената сума Активна с/ка излиза на КТ салдо!")});
    EXPECT_EQ(entry->count(), 2);

    // Articles of other accounts do not count against this one.
    ledger::AccountInfo otherActive = account(chart.bank, 50, 0);
    // The listed 80.00 belongs to cash, so bank is tested on its own 50 debit turnover, against
    // the 40.00 alone.
    EXPECT_TRUE(article(either, otherActive, 40));
}

// Calls the static rules directly with a character, debit and credit turnovers and an amount. An
// empty text means the side is allowed.
TEST_F(ManualEntryTest, BalanceRulesByCharacter) {
    struct Case {
        int har;
        double d, k, a;
        QString debit, credit;
    } cases[] = {
        {0, 30, 100, 80,
         QStringLiteral("Нямате авоар по с/ка ДТ! С въведената сума пасивна с/ка излиза на ДТ салдо!"),
         QString()},
        {0, 100, 30, -80, QString(),
         QStringLiteral("Нямате авоар по с/ка КТ! С въведената сума пасивна с/ка излиза на ДТ салдо!")},
        {1, 30, 100, 10,
         QStringLiteral("Нямате авоар по с/ка ДТ! С въведената сума активна с/ка излиза на КТ салдо!"),
         QStringLiteral("Нямате авоар по с/ка КТ! С въведената сума Активна с/ка излиза на КТ салдо!")},
        {1, 0, 0, 50, QString(),
         QStringLiteral("Нямате авоар по с/ка КТ! С въведената сума Активна с/ка излиза на КТ салдо!")},
        {2, 10, 5, -20, QStringLiteral("Нямате толкова дебитен оборот за сторниране"),
         QStringLiteral("Нямате толкова кредитен оборот за сторниране")},
        {-1, 0, 0, -1000, QString(), QString()},  // the look-up failed: not tested
    };
    for (const Case& c : cases) {
        // The debit and credit rules are checked on the same row, so each row pins both sides at
        // once.
        EXPECT_EQ(TManualEntry::DebitBalanceRefusal(c.har, c.d, c.k, c.a), c.debit) << c.har << " " << c.a;
        EXPECT_EQ(TManualEntry::CreditBalanceRefusal(c.har, c.d, c.k, c.a), c.credit) << c.har << " " << c.a;
    }
}

// Removal goes by position, not by id: removing index 1 drops the 20.00 article and keeps ids 1
// and 3, so ids are not renumbered.
TEST_F(ManualEntryTest, RemovedArticlesLowerCountAndTotal) {
    ASSERT_TRUE(article(account(chart.cash), account(chart.revenue), 10));
    ASSERT_TRUE(article(account(chart.cash), account(chart.revenue), 20));
    ASSERT_TRUE(article(account(chart.cash), account(chart.revenue), 30));
    entry->RemoveArticle(1);
    EXPECT_EQ(entry->count(), 2);
    EXPECT_DOUBLE_EQ(entry->total(), 40);
    EXPECT_EQ(entry->articles()[0].id, 1);
    EXPECT_EQ(entry->articles()[1].id, 3);
    entry->ClearArticles();
    rec->messages.clear();
    // Posting an empty list is refused with kNoArticlesText before anything is asked.
    EXPECT_FALSE(entry->Post().has_value());
    EXPECT_EQ(rec->texts(), QStringList{ledger::kNoArticlesText});
}

TEST_F(ManualEntryTest, ClosedMonthAndUnusableNumberWriteNothing) {
    ASSERT_TRUE(article(account(chart.cash), account(chart.revenue), 10));
    // Makes sure a MEND row exists for the work year, then marks today's month closed through its
    // month column.
    desk->exec(QStringLiteral("update or insert into MEND (NY) values (:ny) matching (NY)"),
               {{QStringLiteral("ny"), WorkYear}});
    desk->exec(QStringLiteral("update MEND set %1 = 1").arg(MonthColumn("M", sys::today().month())));
    rec->messages.clear();
    EXPECT_FALSE(entry->Post().has_value());
    EXPECT_EQ(rec->texts(), QStringList{ledger::kClosedMonthText});
    // A closed month writes no order and keeps the listed article.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders")), 0);
    EXPECT_EQ(entry->count(), 1);

    desk->exec(QStringLiteral("delete from MEND"));
    // Order kind 7 hands out 0.
    desk->exec(QStringLiteral("update VIDORDER set NUM = -1 where CODE = 7"));
    rec->messages.clear();
    // The number counter now yields 0, which is not a usable order number, so posting fails.
    EXPECT_FALSE(entry->Post().has_value());
    ASSERT_FALSE(rec->messages.isEmpty());
    EXPECT_EQ(rec->lastText(), ledger::kBadNumbersText);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders")), 0);
    // Neither the order nor its operations are written, so a failed number leaves the database as
    // it was.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oper")), 0);
    EXPECT_EQ(entry->count(), 1);  // kept for another try
    // The refusal alone: the failure text would invite a retry that cannot help.
    EXPECT_EQ(rec->texts().size(), 2);
    // The document keeps its token for the next press.
    const QString token = entry->token.value();
    EXPECT_FALSE(token.isEmpty());

    desk->exec(QStringLiteral("update VIDORDER set NUM = 0 where CODE = 7"));
    rec->messages.clear();
    const std::optional<ledger::PostedDocument> posted = entry->Post();
    ASSERT_TRUE(posted.has_value()) << rec->lastText().toStdString();
    // The successful post records its token against the new order's id in POSTING_TOKEN.
    EXPECT_EQ(desk->scalar(QStringLiteral("select ORDER_ID from POSTING_TOKEN where TOKEN = :t"),
                           {{QStringLiteral("t"), token}})
                  .toInt(),
              posted->orderId);
    EXPECT_TRUE(entry->token.value().isEmpty());  // the list is emptied: the next document is another
    expectConsistent();
}

}  // namespace
