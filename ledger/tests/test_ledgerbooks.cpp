/*
 * Checks the ledger's reports against small ledgers whose figures are worked out by hand.
 * LedgerBooks posts straight into OPER over SQL and covers the analytic and synthetic turnover
 * sheets, BuildGeneralLedger's master and counterpart rows, the server's DetailBook, the
 * GeneralLedgerText layout, and how the detail columns add up. AccountsState posts through Poster
 * instead and covers the account-state grid of TfrmSprSinsF and the budget partida grid of
 * TfrmProc_BF. The sheets and the general ledger are built in snapshot transactions committed
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <map>

#include "foundation/data/datam.h"
#include "ledger/frmledgerbooks.h"
#include "ledger/ledgerbooks.h"
#include "ledger/posting.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/grid/rowmodel.h"
#include "platform/sys/clock.h"

namespace {

using ledgertest::AddAccount;

// A small ledger whose figures are worked out by hand. Opening balances of 2026: cash
// 100 debit, capital 100 credit. The period is February 2026.
//   10.01.2026  411101 / 7041    300   before the period
//   15.02.2026  5011   / 411101  200
//   20.02.2026  5031   / 5011    250
//   25.02.2026  5011   / 5031    250   the bank ends the period at 0
//   28.02.2026  411102 / 7041     40   stored at 15:30, still in the period
//   01.03.2026  5011   / 7041    999   after the period
//   20.12.2025  5011   / 7041     77   the year before: the opening balance stands for it
class LedgerBooks : public ledgertest::LedgerDeskTest {
  protected:
    // Accounts come first, then the opening balances in ANS's DTS and KTS, then the operations,
    // because post() copies each side's fields from ANS.
    void SetUp() override {
        LedgerDeskTest::SetUp();
        capital =
            AddAccount(*desk, {QStringLiteral("1011"), QString(), 2, -1, 0, 0, 0, QStringLiteral("Капитал")});
        cash = AddAccount(*desk, {QStringLiteral("5011"), QString(), 1, -1, 0, 0, 0, QStringLiteral("Каса")});
        bank =
            AddAccount(*desk, {QStringLiteral("5031"), QString(), 1, -1, 0, 0, 0, QStringLiteral("Банка")});
        // The name is longer than 35 characters, so the general ledger's cut shows.
        revenue =
            AddAccount(*desk, {QStringLiteral("7041"), QString(), 2, -1, 0, 0, 0,
                               QStringLiteral("Приходи от такси с много дълго наименование над 35 знака")});
        // Two sub-accounts of 4111, so the analytic sheet shows 411101 and 411102 and the
        // synthetic one merges them under 4111.
        recv1 = AddAccount(*desk, {QStringLiteral("4111"), QStringLiteral("01"), 1, -1, 0, 0, 0,
                                   QStringLiteral("Вземания по наем")});
        recv2 = AddAccount(*desk, {QStringLiteral("4111"), QStringLiteral("02"), 1, -1, 0, 0, 0,
                                   QStringLiteral("Вземания за лихви")});
        desk->exec(QStringLiteral("update ANS set DTS = 100 where CODE = :c"), {{QStringLiteral("c"), cash}});
        desk->exec(QStringLiteral("update ANS set KTS = 100 where CODE = :c"),
                   {{QStringLiteral("c"), capital}});
        post(QDateTime(QDate(2026, 1, 10), QTime()), recv1, revenue, 300);
        post(QDateTime(QDate(2026, 2, 15), QTime()), cash, recv1, 200);
        post(QDateTime(QDate(2026, 2, 20), QTime()), bank, cash, 250);
        post(QDateTime(QDate(2026, 2, 25), QTime()), cash, bank, 250);
        // Stored at 15:30 on the period's last day; the sheets still count it, so `to` covers that
        // whole day.
        post(QDateTime(QDate(2026, 2, 28), QTime(15, 30)), recv2, revenue, 40);
        // The day after the period; no expected figure includes this 999.
        post(QDateTime(QDate(2026, 3, 1), QTime()), cash, revenue, 999);
        // A posting from the year before. Cash's expected opening stays 100, so the sheets take
        // the stored opening balance rather than adding this 77.
        post(QDateTime(QDate(2025, 12, 20), QTime()), cash, revenue, 77);
    }

    // Inserts one operation with the next GEN_OPER_ID value, copying code, ANS and SINS of both
    // accounts from ANS. Year and month come from the day, which is stored as both DATE_R and
    // DATE_D. The insert-select adds no row if either code is not in ANS.
    void post(const QDateTime& day, int dt, int kt, double value) {
        desk->exec(
            QStringLiteral("insert into OPER (ID, ONR, NY, NM, DTCODEANS, DTANS, DTSINS, KTCODEANS, KTANS, "
                           "KTSINS, DATE_R, DATE_D, NVALUE) select gen_id(GEN_OPER_ID, 1), '00', :y, :m, "
                           "d.CODE, d.ANS, d.SINS, k.CODE, k.ANS, k.SINS, :day, :day, :v from ANS d, ANS k "
                           "where d.CODE = :dt and k.CODE = :kt"),
            {{QStringLiteral("y"), day.date().year()},
             {QStringLiteral("m"), day.date().month()},
             {QStringLiteral("day"), day},
             {QStringLiteral("v"), value},
             {QStringLiteral("dt"), dt},
             {QStringLiteral("kt"), kt}});
    }

    // The sheet's rows by their first column.
    struct Line {
        double d, k, sd, sk;
        QString name;
    };
    // Loads a report query in a snapshot transaction and keys its rows by the trimmed keyField; a
    // repeated key keeps the last row. Each Line takes the turnovers RNDEBIT and RNKREDIT and the
    // closing sides RSDEBIT and RSKREDIT.
    std::map<QString, Line> sheet(const ledger::ReportQuery& q, const char* keyField, const char* nameField) {
        fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
        grid::RowModel rows;
        ledger::LoadReportQuery(tr, q, rows);
        tr.commitIfActive();
        std::map<QString, Line> out;
        for (int i = 0; i < rows.rowCount(); ++i) {
            auto v = [&](const char* f) { return rows.value(i, QString::fromLatin1(f)).toDouble(); };
            out[rows.value(i, QString::fromLatin1(keyField)).toString().trimmed()] =
                Line{v("RNDEBIT"), v("RNKREDIT"), v("RSDEBIT"), v("RSKREDIT"),
                     rows.value(i, QString::fromLatin1(nameField)).toString()};
        }
        return out;
    }

    // The report period, February 2026.
    const QDate from{2026, 2, 1}, to{2026, 2, 28};
    // ANS codes returned by AddAccount in SetUp.
    int capital = 0, cash = 0, bank = 0, revenue = 0, recv1 = 0, recv2 = 0;
};

// Opening is signed with debit positive, so the closing sides must equal opening plus debit minus
// credit, and both pairs of columns must balance across a sheet. 411101 opens at 300 from January,
// is credited 200 and closes 100 debit. Cash opens at 100, takes 200 and 250, gives 250 and closes
// at 300. Turnovers total 740 on each side and closing sides 440.
TEST_F(LedgerBooks, TurnoverSheetsBalanceAndCarryTheOpeningBalance) {
    // account: opening (debit +), debit and credit turnover, closing debit, closing credit
    struct Expected {
        const char* key;
        double opening, d, k, sd, sk;
    };
    const Expected analytic[] = {
        {"1011", -100, 0, 0, 0, 100},    {"411101", 300, 0, 200, 100, 0}, {"411102", 0, 40, 0, 40, 0},
        {"5011", 100, 450, 250, 300, 0}, {"5031", 0, 250, 250, 0, 0},     {"7041", -300, 0, 40, 0, 340},
    };
    // The synthetic 4111 merges both sub-accounts: opening 300, debit 40, credit 200, closing 140.
    const Expected synthetic[] = {
        {"1011", -100, 0, 0, 0, 100}, {"4111", 300, 40, 200, 140, 0}, {"5011", 100, 450, 250, 300, 0},
        {"5031", 0, 250, 250, 0, 0},  {"7041", -300, 0, 40, 0, 340},
    };
    struct Sheet {
        const char* name;
        std::map<QString, Line> rows;
        const Expected* expected;
        size_t count;
    } sheets[] = {
        {"analytic", sheet(ledger::AnalyticTurnoverQuery(from, to), "RANS", "RNAMEANS"), analytic,
         std::size(analytic)},
        {"synthetic", sheet(ledger::SyntheticTurnoverQuery(from, to), "RSINS", "RNAMESINS"), synthetic,
         std::size(synthetic)},
    };
    for (const Sheet& s : sheets) {
        ASSERT_EQ(s.rows.size(), s.count) << s.name;
        double d = 0, k = 0, sd = 0, sk = 0;
        for (size_t i = 0; i < s.count; ++i) {
            const Expected& e = s.expected[i];
            // Asserted first because at() below throws on a missing key.
            ASSERT_TRUE(s.rows.count(QString::fromLatin1(e.key))) << s.name << " " << e.key;
            const Line& l = s.rows.at(QString::fromLatin1(e.key));
            EXPECT_DOUBLE_EQ(l.d, e.d) << s.name << " " << e.key;
            EXPECT_DOUBLE_EQ(l.k, e.k) << s.name << " " << e.key;
            EXPECT_DOUBLE_EQ(l.sd, e.sd) << s.name << " " << e.key;
            EXPECT_DOUBLE_EQ(l.sk, e.sk) << s.name << " " << e.key;
            EXPECT_DOUBLE_EQ(e.opening + l.d - l.k, l.sd - l.sk) << s.name << " " << e.key;
            d += l.d, k += l.k, sd += l.sd, sk += l.sk;
        }
        EXPECT_DOUBLE_EQ(d, k) << s.name;
        EXPECT_DOUBLE_EQ(sd, sk) << s.name;
    }
    // The synthetic account is named after its first account when it has no account of its own.
    EXPECT_EQ(sheets[1].rows.at(QStringLiteral("4111")).name, QStringLiteral("Вземания по наем"));
    EXPECT_EQ(sheets[1].rows.at(QStringLiteral("5011")).name, QStringLiteral("Каса"));

    // A period without operations and with no balances opens an empty sheet.
    desk->exec(QStringLiteral("update ANS set DTS = 0, KTS = 0"));
    // With every balance zeroed and no operations left, neither sheet returns a row, not even zero
    // rows per account.
    desk->exec(QStringLiteral("delete from OPER"));
    EXPECT_TRUE(
        sheet(ledger::AnalyticTurnoverQuery(QDate(2026, 6, 1), QDate(2026, 6, 30)), "RANS", "RNAMEANS")
            .empty());
    EXPECT_TRUE(
        sheet(ledger::SyntheticTurnoverQuery(QDate(2026, 6, 1), QDate(2026, 6, 30)), "RSINS", "RNAMESINS")
            .empty());
}

// The progress callback receives (done, all) and must end with done equal to all. The count
// includes the bank, yet the bank, closing at zero, gets no master row. Masters carry turnovers rd
// and rk and closing sides rds and rks, and each is followed by its counterpart rows.
TEST_F(LedgerBooks, TheGeneralLedgerListsAccountsWithABalanceAndTheirCounterparts) {
    fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
    int steps = 0, total = 0;
    const std::vector<ledger::LedgerBookRow> rows =
        ledger::BuildGeneralLedger(tr, from, to, [&](int done, int all) { steps = done, total = all; });
    tr.commitIfActive();
    EXPECT_EQ(total, 6);  // every account with figures, the bank too
    EXPECT_EQ(steps, total);

    // A "DT" row names an account debited against the master, with the amount in rd, and it counts
    // in the master's credit turnover; a "KT" row is the reverse. Under cash, 5031 DT 250 matches
    // cash's credit of 250, and 411101 KT 200 plus 5031 KT 250 make its debit of 450.
    struct Expected {
        const char* name;
        const char* type;
        double rd, rk, rds, rks;
    } expected[] = {
        {"Капитал", "", 0, 0, 0, 100},
        {"Вземания по наем", "", 0, 200, 100, 0},
        {"5011 DT", "DT", 200, 0, 0, 0},  // credited against the debited cash
        {"Вземания за лихви", "", 40, 0, 40, 0},
        {"7041 KT", "KT", 0, 40, 0, 0},  // debited against the credited revenue
        {"Каса", "", 450, 250, 300, 0},
        {"5031 DT", "DT", 250, 0, 0, 0},  // the "DT" details first, then "KT", by account
        {"411101 KT", "KT", 0, 200, 0, 0},
        {"5031 KT", "KT", 0, 250, 0, 0},
        {"Приходи от такси с много дълго наим", "", 0, 40, 0, 340},  // cut to 35
        {"411102 DT", "DT", 40, 0, 0, 0},
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    double sd = 0, sk = 0;
    int master = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ledger::LedgerBookRow& r = rows[i];
        const Expected& e = expected[i];
        // Row ids run from 2 upward in list order.
        EXPECT_EQ(r.id, int(i) + 2);
        EXPECT_EQ(r.name, QString::fromUtf8(e.name)) << i;
        EXPECT_EQ(r.type, QString::fromLatin1(e.type)) << i;
        EXPECT_EQ(r.isMaster(), r.type.isEmpty()) << i;
        EXPECT_DOUBLE_EQ(r.rd, e.rd) << i;
        EXPECT_DOUBLE_EQ(r.rk, e.rk) << i;
        EXPECT_DOUBLE_EQ(r.rds, e.rds) << i;
        EXPECT_DOUBLE_EQ(r.rks, e.rks) << i;
        // Each counterpart row must carry the code of the master row above it.
        if (r.isMaster())
            master = r.rcode;
        EXPECT_EQ(r.masterCode, master) << i;
        sd += r.rds, sk += r.rks;
    }
    // The masters' closing sides: debit 100 + 40 + 300, credit 100 + 340.
    EXPECT_DOUBLE_EQ(sd, 440);
    EXPECT_DOUBLE_EQ(sk, 440);

    // The server's DetailBook gives one account's counterparts the same way.
    fb::Transaction dtr(datam->db, fb::Isolation::Snapshot);
    dtr.start();
    // DetailBook for cash, ordered by RTYPE so "DT" comes before "KT", must return exactly cash's
    // three counterpart rows, rows[6] to rows[8] above, and nothing more.
    fb::Query q(dtr, QStringLiteral("select * from DetailBook(:d1, :d2, :n) order by RTYPE"));
    q.bind(QStringLiteral("d1"), QDateTime(from, QTime(0, 0)))
        .bind(QStringLiteral("d2"), QDateTime(to, QTime(0, 0)))
        .bind(QStringLiteral("n"), cash);
    q.exec();
    for (size_t i = 6; i <= 8; ++i) {
        ASSERT_TRUE(q.next()) << i;
        EXPECT_EQ(q.value("RCODE").toInt(), rows[i].rcode) << i;
        EXPECT_EQ(q.value("RTYPE").toString().trimmed(), rows[i].type) << i;
        EXPECT_DOUBLE_EQ(q.value("RND").toDouble(), rows[i].rd) << i;
        EXPECT_DOUBLE_EQ(q.value("RNK").toDouble(), rows[i].rk) << i;
    }
    EXPECT_FALSE(q.next());
    q.close();
    dtr.commit();

    // A desk posting after the report's snapshot began changes none of its figures.
    fb::Transaction snap(datam->db, fb::Isolation::Snapshot);
    // Started before the desk posts 500 on 10.02, so the snapshot must not see that posting, and
    // every rd stays as before.
    snap.start();
    post(QDateTime(QDate(2026, 2, 10), QTime()), cash, revenue, 500);
    const std::vector<ledger::LedgerBookRow> again = ledger::BuildGeneralLedger(snap, from, to);
    snap.commitIfActive();
    ASSERT_EQ(again.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_DOUBLE_EQ(again[i].rd, rows[i].rd) << i;

    // Nothing in the period and no balance: no rows.
    desk->exec(QStringLiteral("update ANS set DTS = 0, KTS = 0"));
    // January 2025 holds no operations and the balances are now zero, so no rows come back.
    fb::Transaction empty(datam->db, fb::Isolation::Snapshot);
    EXPECT_TRUE(ledger::BuildGeneralLedger(empty, QDate(2025, 1, 1), QDate(2025, 1, 31)).empty());
    empty.commitIfActive();
}

// The margin argument is the count of leading spaces: 3 and 11 give identical lines apart from
// eight more spaces, and blank lines stay blank. Five masters of seven lines, six counterparts,
// three head lines and five foot lines make 49. Every line but the last three is 88 characters
// wide.
TEST_F(LedgerBooks, TheTextReportsDifferOnlyByTheirMargin) {
    fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
    const std::vector<ledger::LedgerBookRow> rows = ledger::BuildGeneralLedger(tr, from, to);
    tr.commitIfActive();
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 5));
    const QString caption = ledger::GeneralLedgerCaption(from, to);
    EXPECT_EQ(caption, QStringLiteral("Главна книга за периода от 01.02.2026 до 28.02.2026"));
    const QStringList two = ledger::GeneralLedgerText(rows, caption, QStringLiteral("Община"), 3, now);
    const QStringList three = ledger::GeneralLedgerText(rows, caption, QStringLiteral("Община"), 11, now);
    ASSERT_EQ(two.size(), three.size());
    // seven lines per account, one per counterpart, three at the head, five at the foot
    EXPECT_EQ(two.size(), 3 + 5 * 7 + 6 + 5);
    for (int i = 0; i < two.size(); ++i) {
        if (two[i].isEmpty()) {
            EXPECT_TRUE(three[i].isEmpty()) << i;
            continue;
        }
        EXPECT_EQ(three[i], QStringLiteral("        ") + two[i]) << i;
        if (i < two.size() - 3) {
            EXPECT_EQ(two[i].size(), 88) << i << " " << two[i].toStdString();
        }
    }
    EXPECT_EQ(two[1].trimmed(), QStringLiteral("ГЛАВНА КНИГА"));
    // Each master block opens with a rule of 85 dashes and the account line boxed to 83. Four
    // lines later come its turnovers and closing sides in columns of 25, 25, 15 and 15; two[8] is
    // capital's, closing at 100 credit.
    EXPECT_EQ(two[3], QStringLiteral("   ") + QString(85, QLatin1Char('-')));
    EXPECT_EQ(two[4], QStringLiteral("   |") + QStringLiteral("1011 Капитал").leftJustified(83) +
                          QStringLiteral("|"));
    EXPECT_EQ(two[8], QStringLiteral("   |") + QStringLiteral("0.00").rightJustified(25) +
                          QStringLiteral("|") + QStringLiteral("0.00").rightJustified(25) +
                          QStringLiteral("|") + QStringLiteral("0.00").rightJustified(15) +
                          QStringLiteral("|") + QStringLiteral("100.00").rightJustified(15) +
                          QStringLiteral("|"));
    // a credit counterpart under the debit turnover, a debit one under the credit turnover
    EXPECT_EQ(two[17], QStringLiteral("   |            |            |5011 DT     |      200.00|") +
                           QString(31, QLatin1Char(' ')) + QStringLiteral("|"));
    EXPECT_EQ(two[25], QStringLiteral("   |7041 KT     |       40.00|            |            |") +
                           QString(31, QLatin1Char(' ')) + QStringLiteral("|"));
    // The foot prints the time of preparation as dd.MM.yyyy [hh:mm].
    EXPECT_EQ(two[two.size() - 3], QStringLiteral("   Справката изготвена на: 02.03.2026 [09:05]"));
    EXPECT_EQ(two.last(), QStringLiteral("   Изготвил справката:..................... "));
    EXPECT_EQ(three.last(), QStringLiteral("           Изготвил справката:..................... "));
}

TEST_F(LedgerBooks, EachTurnoverColumnsDetailsAddUpToThatTurnover) {
    // The bank debited 17.00 against three accounts and credited 7.00 against one, on top of
    // the month above: under its debit turnover 250 + 17, under its credit turnover 250 + 7.
    const QDateTime day(QDate(2026, 2, 26), QTime());
    // Three debits to the bank against 411101, revenue and capital (17.00 in all) and one credit
    // against 411102 (7.00), all inside February.
    post(day, bank, recv1, 5);
    post(day, bank, revenue, 7);
    post(day, bank, capital, 5);
    post(day, recv2, bank, 7);
    fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
    const std::vector<ledger::LedgerBookRow> rows = ledger::BuildGeneralLedger(tr, from, to);
    tr.commitIfActive();
    // An invalid QDateTime is passed for the time; only the account blocks are parsed below.
    const QStringList text = ledger::GeneralLedgerText(rows, ledger::GeneralLedgerCaption(from, to),
                                                       QStringLiteral("Община"), 3, QDateTime());

    // account: debit and credit turnover, as the master line prints them and as its details add up
    struct Block {
        double d = 0, k = 0, detailD = 0, detailK = 0;
        int details = 0;
    };
    std::map<QString, Block> blocks;
    // The current account code, set by each account line and applied to the lines that follow it.
    QString account;
    for (int i = 0; i < text.size(); ++i) {
        const QStringList f = text[i].mid(3).split(QLatin1Char('|'));
        if (f.size() == 3 && !f[1].trimmed().isEmpty()) {
            account = f[1].trimmed().section(QLatin1Char(' '), 0, 0);
        } else if (f.size() == 6 && f[1].size() == 25 && f[1].trimmed() != QStringLiteral("Обороти ДТ")) {
            blocks[account].d = f[1].toDouble();
            blocks[account].k = f[2].toDouble();
        } else if (f.size() == 7) {
            Block& b = blocks[account];
            b.detailD += f[2].trimmed().isEmpty() ? 0 : f[2].toDouble();
            b.detailK += f[4].trimmed().isEmpty() ? 0 : f[4].toDouble();
            ++b.details;
            // A KT name must come with an amount in the debit-turnover column, and a DT name with
            // one in the credit-turnover column.
            EXPECT_EQ(f[1].trimmed().endsWith(QStringLiteral(" KT")), !f[2].trimmed().isEmpty()) << i;
            EXPECT_EQ(f[3].trimmed().endsWith(QStringLiteral(" DT")), !f[4].trimmed().isEmpty()) << i;
        }
    }
    // The bank gets 250 + 17 debit, 250 + 7 credit, and six counterpart lines: cash twice, then
    // 411101, 7041, 1011 and 411102.
    const struct {
        const char* account;
        double d, k;
        int details;
    } expected[] = {
        {"1011", 0, 5, 1},     {"411101", 0, 205, 2}, {"411102", 47, 0, 2},
        {"5011", 450, 250, 3}, {"5031", 267, 257, 6}, {"7041", 0, 47, 2},
    };
    ASSERT_EQ(blocks.size(), std::size(expected));
    for (const auto& e : expected) {
        const QString key = QString::fromLatin1(e.account);
        ASSERT_TRUE(blocks.count(key)) << e.account;
        const Block& b = blocks.at(key);
        EXPECT_DOUBLE_EQ(b.d, e.d) << e.account;
        EXPECT_DOUBLE_EQ(b.k, e.k) << e.account;
        EXPECT_DOUBLE_EQ(b.detailD, b.d) << e.account;
        EXPECT_DOUBLE_EQ(b.detailK, b.k) << e.account;
        EXPECT_EQ(b.details, e.details) << e.account;
    }
    // The rows the grid shows carry the same sums: "KT" rows add up to the master's debit
    // turnover, "DT" rows to its credit turnover.
    std::map<int, std::pair<double, double>> sums;
    // The same check on the rows themselves: per master code, the KT rows' rk against the master's
    // rd, and the DT rows' rd against its rk.
    for (const ledger::LedgerBookRow& r : rows) {
        if (r.type == QLatin1String("KT"))
            sums[r.masterCode].first += r.rk;
        else if (r.type == QLatin1String("DT"))
            sums[r.masterCode].second += r.rd;
    }
    for (const ledger::LedgerBookRow& r : rows) {
        if (r.isMaster()) {
            EXPECT_DOUBLE_EQ(sums[r.rcode].first, r.rd) << r.rcode;
            EXPECT_DOUBLE_EQ(sums[r.rcode].second, r.rk) << r.rcode;
        }
    }
}

// Case by case: a false first argument gives None and a zero second argument gives NoAnalytics.
// Otherwise 4509 gives BudgetPartidas while 4111 gives Partidas.
TEST(LedgerBooksDetail, TheEllipsisOpensWhatTheAccountKeeps) {
    using ledger::AccountDetail;
    EXPECT_EQ(ledger::AccountDetailOf(false, 1, QStringLiteral("4111")), AccountDetail::None);
    EXPECT_EQ(ledger::AccountDetailOf(true, 0, QStringLiteral("4111")), AccountDetail::NoAnalytics);
    EXPECT_EQ(ledger::AccountDetailOf(true, 1, QStringLiteral("4509")), AccountDetail::BudgetPartidas);
    EXPECT_EQ(ledger::AccountDetailOf(true, 0, QStringLiteral("4509")), AccountDetail::NoAnalytics);
    EXPECT_EQ(ledger::AccountDetailOf(true, 1, QStringLiteral("4111")), AccountDetail::Partidas);
}

}  // namespace

namespace {

// The state of accounts and the budget partida balances over a small ledger posted through the
// posting sequence, worked out by hand:
//   cash 501 / revenue 702              100
//   bank 503 / cash 501                  30
//   cash 501 / fines 7000, partida B3    25   (the budget partida's balance raised too)
class AccountsState : public ledgertest::LedgerDeskTest {
  protected:
    // Builds the test chart and adds the fines account, code 7 under 4509 with ANS 45090, with
    // budget partidas 3 and 4 on it. It then posts the three documents. Only the last uses a
    // profile that also updates PARTB, through UPDATEPARTB_AND_ANS with raiseOperM off.
    void SetUp() override {
        LedgerDeskTest::SetUp();
        chart.create(*desk);
        desk->exec(
            QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID) "
                           "values (7, '00', '4509', '0', '45090', 'Глоби', 0, 1, 1)"));
        desk->exec(
            QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (3, 7, '00', 'Глоби ЗДП')"));
        desk->exec(
            QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (4, 7, '00', 'Глоби НАР')"));
        post({ledgertest::MakeArticle(chart.cash.side(), chart.revenue.side(), 100)},
             ledger::PostingProfile::ManualEntry());
        post({ledgertest::MakeArticle(chart.bank.side(), chart.cash.side(), 30)},
             ledger::PostingProfile::ManualEntry());
        ledger::PostingProfile budget;
        budget.raiseOperM = false;
        budget.partyProcedure = ledger::PartyProcedure::UPDATEPARTB_AND_ANS;
        post({ledgertest::MakeArticle(chart.cash.side(), fines.side(3), 25)}, budget);
    }
    // Posts one document dated today through Poster on datam's write transaction. The header's
    // item amount and total amount are both the sum of the articles. The guard commits only after
    // postDocument returns.
    void post(const std::vector<ledger::Article>& articles, const ledger::PostingProfile& profile) {
        fb::TransactionGuard guard(datam->trWrite);
        ledger::Poster poster(datam->trWrite, ledger::PostingContext::Current());
        ledger::DocumentHeader h;
        h.dateO = sys::today();
        h.refSource = ledger::DocumentHeader::RefSource::InternalOrder;
        for (const ledger::Article& a : articles) h.amountItems += a.value;
        h.amountTotal = h.amountItems;
        poster.postDocument(h, articles, sys::today().month(), profile);
        guard.commit();
    }

    ledgertest::Chart chart;
    // Code 7 and 4509, as in the row inserted in SetUp; fines.side(3) credits partida 3.
    ledgertest::Account fines{7, QStringLiteral("4509"), QStringLiteral("0"), 0, 1};
};

// Cash takes 100 + 25 debit and gives 30, leaving 95 debit. The bank holds 30 debit, revenue 100
// credit and fines 25 credit. Accounts with no postings still get a row, six in all.
TEST_F(AccountsState, EachAccountsTurnoversAndBalanceAndTheirSums) {
    TfrmSprSinsF w;
    const grid::RowModel& m = w.grid->rows();
    // account: the day's turnover, the year's opening, the running turnover, the balance's sides
    const struct {
        const char* ans;
        double d, k, dts, kts, nd, nk, ndts, nkts;
    } expected[] = {
        {"4111", 0, 0, 0, 0, 0, 0, 0, 0},         // receivable
        {"45090", 0, 25, 0, 0, 0, 25, 0, 25},     // fines
        {"45320", 0, 0, 0, 0, 0, 0, 0, 0},        // VAT
        {"5010", 125, 30, 0, 0, 125, 30, 95, 0},  // cash
        {"5030", 30, 0, 0, 0, 30, 0, 30, 0},      // bank
        {"7020", 0, 100, 0, 0, 0, 100, 0, 100},   // revenue
    };
    // Rows are found by their trimmed RANS, not by position.
    std::map<QString, int> rowOf;
    for (int i = 0; i < m.rowCount(); ++i) rowOf[m.value(i, QStringLiteral("RANS")).toString().trimmed()] = i;
    for (const auto& e : expected) {
        const QString ans = QString::fromLatin1(e.ans);
        ASSERT_TRUE(rowOf.count(ans)) << e.ans;
        const int r = rowOf.at(ans);
        const double got[] = {m.value(r, QStringLiteral("RDEBIT")).toDouble(),
                              m.value(r, QStringLiteral("RKREDIT")).toDouble(),
                              m.value(r, QStringLiteral("RDTS")).toDouble(),
                              m.value(r, QStringLiteral("RKTS")).toDouble(),
                              m.value(r, QStringLiteral("RNDEBIT")).toDouble(),
                              m.value(r, QStringLiteral("RNKREDIT")).toDouble(),
                              m.value(r, QStringLiteral("RNDTS")).toDouble(),
                              m.value(r, QStringLiteral("RNKTS")).toDouble()};
        const double want[] = {e.d, e.k, e.dts, e.kts, e.nd, e.nk, e.ndts, e.nkts};
        for (size_t c = 0; c < std::size(want); ++c) EXPECT_DOUBLE_EQ(got[c], want[c]) << e.ans << " " << c;
    }
    EXPECT_EQ(m.rowCount(), 6);
    // The footer: the turnovers of both sides agree, and so do the balance's sides.
    const auto footer = [&](const char* column) {
        return m.footerText(m.columnOf(QString::fromLatin1(column)));
    };
    // Each side's turnover totals 100 + 30 + 25 = 155. The debit balances 95 + 30 = 125 equal the
    // credit balances 25 + 100, and the year's opening is zero.
    EXPECT_EQ(footer("RDEBIT"), QStringLiteral("155.00"));
    EXPECT_EQ(footer("RKREDIT"), QStringLiteral("155.00"));
    EXPECT_EQ(footer("RNDEBIT"), QStringLiteral("155.00"));
    EXPECT_EQ(footer("RNKREDIT"), QStringLiteral("155.00"));
    EXPECT_EQ(footer("RNDTS"), QStringLiteral("125.00"));
    EXPECT_EQ(footer("RNKTS"), QStringLiteral("125.00"));
    EXPECT_EQ(footer("RDTS"), QStringLiteral("0.00"));

    // The budget partidas: every PARTB row, the one credited with its figures.
    TfrmProc_BF b;
    // Partida 3, credited 25 by the budget posting, has a balance of 25 and comes first. Partida 4
    // is listed with a zero balance.
    const grid::RowModel& p = b.grid->rows();
    ASSERT_EQ(p.rowCount(), 2);
    EXPECT_EQ(p.value(0, QStringLiteral("ID")).toInt(), 3);
    EXPECT_DOUBLE_EQ(p.value(0, QStringLiteral("NKREDIT")).toDouble(), 25);
    EXPECT_DOUBLE_EQ(p.value(0, QStringLiteral("NDEBIT")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(p.value(0, QStringLiteral("NSALDO")).toDouble(), 25);
    EXPECT_DOUBLE_EQ(p.value(1, QStringLiteral("NSALDO")).toDouble(), 0);
    EXPECT_EQ(p.footerText(p.columnOf(QStringLiteral("NKREDIT"))), QStringLiteral("25.00"));
}

}  // namespace
