/*
 * Tests the ledger's chart-of-accounts code at three levels. The first tests call the field,
 * caption and filter functions of accountrules with no database. The AccountsTest cases then drive
 * TAccountRules against a desk database, covering new accounts, edits, removals and the
 * sales-journal mark, and they read the resulting ANS and ANSY rows back directly. The last tests
 * open the register, filter, add and edit windows through the recording UI. In that UI,
 * rec->messages collects every message shown, rec->answers queues replies, and rec->dialogHandlers
 * operates each modal dialog in turn; when no answer is queued, the confirmations let the action
 * go ahead.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "ledger/accountrules.h"
#include "ledger/frmsmp.h"
#include "ledger/ledgermodules.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

// ---------------------------------------------------------------- rules without a database

TEST(AccountFields, DependOnLevelCharacterAndKind) {
    // Each case gives a level, a character (-1 for none chosen) and whether a kind of partida is
    // chosen, and it expects the four enabled flags that follow from them. The rows agree with the
    // add-dialog test further down: an analytic level enables the kind and never a balance, and
    // auto-generation is enabled only once a kind is chosen.
    struct Case {
        int level, har;
        bool kindChosen;
        TAccountFieldState want;
    };
    // With a synthetic level, the active/passive character opens both balance sides, active opens
    // one side, passive opens the other side, and a missing character opens none. For an analytic
    // account, a kind choice affects only the auto-generation flag.
    const Case cases[] = {
        {kLevelSynthetic, -1, false, {false, false, false, false}},
        {kLevelSynthetic, kHarPassive, false, {false, false, true, false}},
        {kLevelSynthetic, kHarActive, false, {false, true, false, false}},
        {kLevelSynthetic, kHarActivePassive, true, {false, true, true, false}},
        {kLevelAnalytic, kHarActivePassive, false, {true, false, false, false}},
        {kLevelAnalytic, kHarActive, true, {true, false, false, true}},
    };
    // The level and character are streamed into every expectation, so a failure names the row that
    // produced it.
    for (const Case& c : cases) {
        const TAccountFieldState s = AccountFieldState(c.level, c.har, c.kindChosen);
        EXPECT_EQ(s.kindEnabled, c.want.kindEnabled) << c.level << "/" << c.har;
        EXPECT_EQ(s.debitEnabled, c.want.debitEnabled) << c.level << "/" << c.har;
        EXPECT_EQ(s.creditEnabled, c.want.creditEnabled) << c.level << "/" << c.har;
        EXPECT_EQ(s.autoGenEnabled, c.want.autoGenEnabled) << c.level << "/" << c.har;
    }
    // The auto-generation caption depends only on whether the box is checked. The add dialog
    // switches the checkbox text between these two strings.
    EXPECT_EQ(AutoGenCaption(true),
              QStringLiteral("Аналитичните сметки по партидата се създават автоматично от програмата"));
    EXPECT_EQ(AutoGenCaption(false),
              QStringLiteral("Аналитичните сметки по партидата не се създават автоматично от програмата"));
    // Character codes 0, 1 and 2 use the numbering the filter cases below rely on, where 0 is
    // named passive and 1 is named active.
    EXPECT_EQ(HarShortText(0), QStringLiteral("П"));
    EXPECT_EQ(HarShortText(1), QStringLiteral("А"));
    EXPECT_EQ(HarShortText(2), QStringLiteral("А/П"));
}

// A paragraph is found only when more than eight characters have been typed. For nine or ten typed
// characters the result is "56", and for none up to eight there is no result.
TEST(AccountFields, BinParagraphOnceMoreThanEightAreTyped) {
    const QString typed = QStringLiteral("1234567890");
    // The counter runs from 0 through the full length, so the empty input and the whole input are
    // both checked.
    for (int n = 0; n <= typed.size(); ++n) {
        const std::optional<QString> par = AccountBinParagraphOnKey(typed.left(n));
        if (n <= 8)
            EXPECT_FALSE(par.has_value()) << n;
        else
            EXPECT_EQ(par.value_or(QString()), QStringLiteral("56")) << n;
    }
}

// BuildChartFilter appends its conditions in a fixed order, the character before the balance
// condition, and it extends the caption in the same order with " , " between the parts.
TEST(ChartFilter, StatementAndCaptionInOrder) {
    struct Case {
        int har;
        QString harName;
        BalanceFilter balances;
        QString sql, caption;
    };
    // A character of -1 adds neither a condition nor a caption part. The Zero filter requires both
    // balance columns to be 0, and NonZero accepts either column being non-zero.
    const Case cases[] = {
        {-1, QString(), BalanceFilter::Any, QStringLiteral("Select * from smp Where Rcode>0"),
         QStringLiteral("Сметкоплан")},
        {1, QStringLiteral("Активна"), BalanceFilter::Zero,
         QStringLiteral("Select * from smp Where Rcode>0 AND (RHAR=:RHAR) AND (RNDTS=0 AND RNKTS=0)"),
         QStringLiteral("Сметкоплан , Характер на с-ки: Активна , с нулеви салда")},
        {-1, QString(), BalanceFilter::NonZero,
         QStringLiteral("Select * from smp Where Rcode>0 AND (RNDTS<>0 OR RNKTS<>0)"),
         QStringLiteral("Сметкоплан , с ненулеви салда")},
        {0, QStringLiteral("Пасивна"), BalanceFilter::Any,
         QStringLiteral("Select * from smp Where Rcode>0 AND (RHAR=:RHAR)"),
         QStringLiteral("Сметкоплан , Характер на с-ки: Пасивна")},
    };
    for (const Case& c : cases) {
        const TChartFilter f = BuildChartFilter(c.har, c.harName, c.balances);
        EXPECT_EQ(f.sql, c.sql);
        EXPECT_EQ(f.caption, c.caption);
        // f.har is set exactly when a character was chosen. The SQL then contains the :RHAR
        // parameter, which the caller has to bind with that value.
        EXPECT_EQ(f.har.has_value(), c.har >= 0);
        if (f.har) {
            EXPECT_EQ(*f.har, c.har);
        }
    }
}

// ---------------------------------------------------------------- on a desk

struct StoredAccount {
    // Holds one ANS row as read by stored(), with the text columns already trimmed.
    int code = 0;
    QString ans, sins, subAns, onr, name, bin, binPar, ansExternal;
    int har = 0, partId = 0, accState = 0, isAutoGen = 0, sellReportEx = 0;
    double nDebit = 0, nKredit = 0, nSaldo = 0;
};

// Offers helpers that write rows straight into the desk database and read them back, so each
// expectation checks the stored state rather than what the rules report.
class AccountsTest : public ledgertest::LedgerDeskTest {
  protected:
    // The rules use datam's read transaction and its trWrite write transaction. The tests check
    // that trWrite is inactive after each call, so every path through the rules has to end it.
    TAccountRules rules() { return TAccountRules(datam->Transaction, datam->trWrite); }

    // The name is "Сметка " plus the untrimmed sins. For " 503 " that gives "Сметка  503 ", which
    // is why the save test expects a trimmed value.
    static TAccountInput Input(const QString& sins, const QString& sub, int har, double debit = 0,
                               double credit = 0) {
        TAccountInput in;
        in.sins = sins;
        in.subAns = sub;
        in.name = QStringLiteral("Сметка ") + sins;
        in.har = har;
        in.debit = debit;
        in.credit = credit;
        return in;
    }
    // An account written straight into the table.
    int addAccount(const QString& sins, const QString& sub, int har, double nDebit = 0, double nKredit = 0,
                   int partId = -1) {
        // Bypasses TAccountRules entirely. A partId of -1 means no kind, which is the value that
        // synthetic accounts also carry once saved.
        return ledgertest::AddAccount(*desk, {sins, sub, har, partId, nDebit, nKredit});
    }
    int codeOf(const QString& sins, const QString& sub) { return ledgertest::AccountCode(*desk, sins, sub); }
    // Opens its own transaction on datam->db, so it sees only what has been committed. It returns
    // nullopt when no row matches the pair.
    std::optional<StoredAccount> stored(const QString& sins, const QString& sub) {
        fb::Transaction tr(datam->db);
        tr.start();
        fb::Query q(tr, QStringLiteral("select * from ANS where SINS = :s and SUBANS = :u"));
        q.bind(QStringLiteral("s"), sins).bind(QStringLiteral("u"), sub);
        q.exec();
        if (!q.next())
            return std::nullopt;
        StoredAccount a;
        auto t = [&](const char* c) { return q.value(QString::fromLatin1(c)).toString().trimmed(); };
        auto i = [&](const char* c) { return q.value(QString::fromLatin1(c)).toInt(); };
        auto d = [&](const char* c) { return q.value(QString::fromLatin1(c)).toDouble(); };
        a.code = i("CODE");
        a.ans = t("ANS");
        a.sins = t("SINS");
        a.subAns = t("SUBANS");
        a.onr = t("ONR");
        a.name = t("NAME");
        a.bin = t("BIN");
        a.binPar = t("BINPAR");
        a.ansExternal = t("ANSEXTERNAL");
        a.har = i("HAR");
        a.partId = i("PARTID");
        a.accState = i("ACCSTATE");
        a.isAutoGen = i("ISAUTOGEN");
        a.sellReportEx = i("SELLREPORTEX");
        a.nDebit = d("NDEBIT");
        a.nKredit = d("NKREDIT");
        a.nSaldo = d("NSALDO");
        return a;
    }
    // Counts every row in ANS. The check tests use it to prove that a refused save wrote nothing.
    int accounts() { return desk->scalar(QStringLiteral("select count(*) from ANS")).toInt(); }
    // Counts the account's ANSY rows for year 2026 and ONR '00'. The removal tests pass the same
    // year to DELANS.
    int yearRows(int code) {
        return desk
            ->scalar(
                QStringLiteral("select count(*) from ANSY where CODEANS = :c and NY = 2026 and ONR = '00'"),
                {{QStringLiteral("c"), code}})
            .toInt();
    }
    int addKind(const QString& num, const QString& name) { return ledgertest::AddKind(*desk, num, name); }
    // Flushes the log first, then appends any text that is still pending. When the log file cannot
    // be opened, only the pending text is returned.
    QString logText() {
        FlushLog();
        QFile f(desk->folder + QStringLiteral("/Selvaro.log"));
        if (!f.open(QIODevice::ReadOnly))
            return PendingLogText();
        return QString::fromUtf8(f.readAll()) + PendingLogText();
    }
    // A text of several lines as the log writes it: each line ends in CR LF.
    static QString asLogged(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }
};

// Shows that sins and the sub-account are trimmed, then stored and joined into ANS. For example, "
// 503 " and " 01 " become "503", "01" and "50301".
TEST_F(AccountsTest, NewAccountJoinsSyntheticAndSubAccountAndOpensItsYearRow) {
    struct Case {
        QString sins, sub, wantSins, wantSub, wantAns;
    };
    const Case cases[] = {
        {QStringLiteral("411"), QString(), QStringLiteral("411"), QString(), QStringLiteral("411")},
        {QStringLiteral("411"), QStringLiteral("0012"), QStringLiteral("411"), QStringLiteral("0012"),
         QStringLiteral("4110012")},
        {QStringLiteral(" 503 "), QStringLiteral(" 01 "), QStringLiteral("503"), QStringLiteral("01"),
         QStringLiteral("50301")},
    };
    TAccountRules r = rules();
    for (const Case& c : cases) {
        // Clears the messages so that the one-message expectation counts only this save.
        rec->messages.clear();
        // On failure, the texts of every message shown are joined into the report.
        ASSERT_TRUE(r.SaveNew(Input(c.sins, c.sub, kHarActive))) << rec->texts().join('|').toStdString();
        // Exactly one message is shown, the Yes/No confirmation. With the answer queue empty, the
        // save goes ahead.
        ASSERT_EQ(rec->messages.size(), 1);
        EXPECT_EQ(
            rec->messages[0].text,
            QStringLiteral("Потвърдете разкриването на сметката с така въведените от Вас характеристики"));
        EXPECT_EQ(rec->messages[0].buttons, ui::Buttons::YesNo);
        const auto a = stored(c.wantSins, c.wantSub);
        ASSERT_TRUE(a) << c.wantAns.toStdString();
        EXPECT_EQ(a->ans, c.wantAns);
        EXPECT_EQ(a->onr, QStringLiteral("00"));
        // For " 503 " the expected name is "Сметка  503"; the inner double space stays and only
        // the ends are trimmed.
        EXPECT_EQ(a->name, (QStringLiteral("Сметка ") + c.sins).trimmed());
        EXPECT_EQ(a->partId, -1);
        EXPECT_EQ(a->accState, kLevelSynthetic);
        EXPECT_EQ(a->sellReportEx, 0);
        EXPECT_GT(a->code, 0);
        // A new account gets one ANSY row for the year, written in the same save.
        EXPECT_EQ(yearRows(a->code), 1);
    }
    // Every save above must have committed or rolled back its write transaction.
    EXPECT_FALSE(datam->trWrite.isActive());
}

// Amounts are rounded to cents and the balance is credit minus debit. For example, a debit of
// 12.345 is stored as 12.35 with a balance of -12.35. An amount on the side the character does not
// allow zeroes both sides and the balance.
TEST_F(AccountsTest, OpeningBalancesFollowTheCharacterAndTheBalanceIsCreditMinusDebit) {
    struct Case {
        QString sins;
        int har;
        double debit, credit;
        double wantDebit, wantCredit, wantSaldo;
    };
    const Case cases[] = {
        {QStringLiteral("101"), kHarPassive, 0, 150, 0, 150, 150},
        {QStringLiteral("501"), kHarActive, 150, 0, 150, 0, -150},
        {QStringLiteral("498"), kHarActivePassive, 0, 80.5, 0, 80.5, 80.5},
        {QStringLiteral("499"), kHarActivePassive, 12.345, 0, 12.35, 0, -12.35},
        // A balance the character does not allow is never stored.
        {QStringLiteral("102"), kHarPassive, 100, 0, 0, 0, 0},
        {QStringLiteral("502"), kHarActive, 0, 100, 0, 0, 0},
    };
    TAccountRules r = rules();
    for (const Case& c : cases) {
        // The failure report names the synthetic account of the failing case.
        ASSERT_TRUE(r.SaveNew(Input(c.sins, QString(), c.har, c.debit, c.credit))) << c.sins.toStdString();
        const auto a = stored(c.sins, QString());
        ASSERT_TRUE(a);
        EXPECT_DOUBLE_EQ(a->nDebit, c.wantDebit) << c.sins.toStdString();
        EXPECT_DOUBLE_EQ(a->nKredit, c.wantCredit) << c.sins.toStdString();
        EXPECT_DOUBLE_EQ(a->nSaldo, c.wantSaldo) << c.sins.toStdString();
        EXPECT_EQ(a->har, c.har);
    }
}

// An analytic account keeps its kind and its auto-generation flag. Its opening debit of 300 is
// dropped, so both debit and balance are stored as 0.
TEST_F(AccountsTest, AnalyticAccountKeepsItsKindAndNeverOpensWithBalances) {
    const int kind = addKind(QStringLiteral("01"), QStringLiteral("Наематели"));
    TAccountRules r = rules();
    TAccountInput in = Input(QStringLiteral("411"), QStringLiteral("1"), kHarActive, 300, 0);
    in.level = kLevelAnalytic;
    in.partId = kind;
    in.autoGen = true;
    // The kind and autoGen are set by hand here, because Input() does not set them.
    ASSERT_TRUE(r.SaveNew(in));
    auto a = stored(QStringLiteral("411"), QStringLiteral("1"));
    EXPECT_EQ(a->partId, kind);
    EXPECT_EQ(a->accState, kLevelAnalytic);
    EXPECT_EQ(a->isAutoGen, 1);
    EXPECT_EQ(a->nDebit, 0);
    EXPECT_EQ(a->nSaldo, 0);

    // A synthetic account keeps no kind, and the box counts only while a kind is chosen.
    in = Input(QStringLiteral("411"), QStringLiteral("2"), kHarActive);
    // The same kind and autoGen on a synthetic input are not stored: partId comes back as -1 and
    // isAutoGen as 0.
    in.partId = kind;
    in.autoGen = true;
    ASSERT_TRUE(r.SaveNew(in));
    a = stored(QStringLiteral("411"), QStringLiteral("2"));
    EXPECT_EQ(a->partId, -1);
    EXPECT_EQ(a->isAutoGen, 0);
}

// Each input breaks exactly one check. So each case must show that one warning, return false and
// leave only the setup account in ANS.
TEST_F(AccountsTest, EachCheckStopsWithItsWarningAndWritesNothing) {
    // This account makes the 411/0012 case a duplicate.
    addAccount(QStringLiteral("411"), QStringLiteral("0012"), kHarActive);
    // Adds this BIN with paragraph 56 to the register, so the later save with a BIN passes the BIN
    // check.
    desk->exec(
        QStringLiteral("insert into BINES (BIN, PARBIN, NAME) values ('1234567890', '56', 'Училище')"));
    struct Case {
        TAccountInput in;
        QString message;
    };
    // Takes a copy of the input, applies the change and returns it. This lets a case set fields
    // that Input() has no parameter for.
    auto with = [](TAccountInput in, auto change) {
        change(in);
        return in;
    };
    // A blank sins is treated as empty after trimming. A duplicate is refused even when its
    // character differs. An active/passive account may not open with both sides filled. The
    // unknown BIN " 999 " appears trimmed in the warning.
    const Case cases[] = {
        {Input(QStringLiteral("  "), QString(), kHarActive), QStringLiteral("Въведете сметка")},
        {Input(QStringLiteral("501"), QString(), -1), QStringLiteral("Не сте избрали характер на сметката")},
        {with(Input(QStringLiteral("411"), QStringLiteral("5"), kHarActive),
              [](TAccountInput& i) { i.level = 1; }),
         QStringLiteral(
             "Избрали сте аналитично отчитане по сметката, но не сте определили вида на партидата за "
             "аналитичното отчитане по сметката")},
        {Input(QStringLiteral("411"), QStringLiteral("0012"), kHarPassive),
         QStringLiteral("Сметка 411/0012 вече съществува! Моля проверете откритите от Вас сметки")},
        {Input(QStringLiteral("501"), QString(), kHarActive, -0.01, 0),
         QStringLiteral("Не е възможно да въвеждате като начални салда отрицателни суми")},
        {Input(QStringLiteral("498"), QString(), kHarActivePassive, 10, 5),
         QStringLiteral("При активно/пасивни с-ки началното салдо може да е само компенсирано")},
        {with(Input(QStringLiteral("501"), QString(), kHarActive),
              [](TAccountInput& i) { i.bin = QStringLiteral(" 999 "); }),
         QStringLiteral("Въведеният от Вас БИН: 999 не е разкрит в регистър - БИН")},
    };
    TAccountRules r = rules();
    for (const Case& c : cases) {
        rec->messages.clear();
        // The refused save shows only its warning, and no confirmation comes before it.
        EXPECT_FALSE(r.SaveNew(c.in));
        EXPECT_EQ(rec->texts(), QStringList{c.message});
        EXPECT_EQ(accounts(), 1);
    }
    // A negative amount that rounds to nothing is no negative balance.
    rec->messages.clear();
    // A debit of -0.004 rounds to 0, so the negative check passes, and the one-sided credit of 5
    // is stored.
    EXPECT_TRUE(r.SaveNew(Input(QStringLiteral("498"), QString(), kHarActivePassive, -0.004, 5)));
    EXPECT_EQ(stored(QStringLiteral("498"), QString())->nKredit, 5);
    // A known BIN goes through; "No" to the confirmation writes nothing.
    TAccountInput withBin = Input(QStringLiteral("501"), QString(), kHarActive);
    withBin.bin = QStringLiteral("1234567890");
    withBin.binPar = QStringLiteral("56");
    // The queued No answers the confirmation of the first save only, which then returns false with
    // nothing written. The second save finds the queue empty and goes ahead.
    rec->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(r.SaveNew(withBin));
    EXPECT_FALSE(stored(QStringLiteral("501"), QString()));
    ASSERT_TRUE(r.SaveNew(withBin));
    EXPECT_EQ(stored(QStringLiteral("501"), QString())->bin, QStringLiteral("1234567890"));
    EXPECT_EQ(stored(QStringLiteral("501"), QString())->binPar, QStringLiteral("56"));
    // Refused, declined and successful saves all leave the write transaction closed.
    EXPECT_FALSE(datam->trWrite.isActive());
}

// A 71-character name overflows the column, so the insert throws fb::Error. The save has to roll
// back both the ANS and ANSY writes, show an error, log it and rethrow.
TEST_F(AccountsTest, FailedSaveRollsBackShowsLogsAndPassesTheErrorOn) {
    TAccountRules r = rules();
    TAccountInput in = Input(QStringLiteral("501"), QString(), kHarActive, 10, 0);
    in.name = QString(71, u'Я');  // wider than the column
    EXPECT_THROW(r.SaveNew(in), fb::Error);
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_EQ(accounts(), 0);
    EXPECT_EQ(desk->scalar(QStringLiteral("select count(*) from ANSY")).toInt(), 0);
    // Message 0 is the confirmation and message 1 is the error shown after the rollback.
    ASSERT_EQ(rec->messages.size(), 2);
    EXPECT_EQ(rec->messages[1].icon, ui::Icon::Error);
    EXPECT_TRUE(rec->messages[1].text.startsWith(QStringLiteral("Грешка при добавяне на нова сметка ")));
    // The log holds the same text, with each line break written as CR LF.
    EXPECT_TRUE(logText().contains(asLogged(rec->messages[1].text)));
}

// Read loads the account as input. SaveEdit stores the trimmed name, BIN, paragraph,
// auto-generation flag and external account. It keeps the character, sins and sub-account as they
// were stored.
TEST_F(AccountsTest, EditChangesOnlyTheFreeAttributes) {
    const int kind = addKind(QStringLiteral("01"), QStringLiteral("Наематели"));
    const int code = addAccount(QStringLiteral("411"), QStringLiteral("1"), kHarActive, 0, 0, kind);
    desk->exec(
        QStringLiteral("insert into BINES (BIN, PARBIN, NAME) values ('1234567890', '56', 'Училище')"));
    TAccountRules r = rules();
    // An account with a kind is read back as analytic.
    std::optional<TAccountInput> in = r.Read(code);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->sins, QStringLiteral("411"));
    EXPECT_EQ(in->partId, kind);
    EXPECT_EQ(in->level, kLevelAnalytic);
    in->name = QStringLiteral(" Ново име ");
    in->har = kHarPassive;  // shown, never saved
    in->sins = QStringLiteral("999");
    in->bin = QStringLiteral("1234567890");
    in->binPar = QStringLiteral("56");
    // The flag is kept, because this account has a kind.
    in->autoGen = true;
    in->ansExternal = QStringLiteral("12345");
    ASSERT_TRUE(r.SaveEdit(code, *in));
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral(
                  "Потвърдете редакцията на сметката с така въведените от Вас характеристики")});
    const auto a = stored(QStringLiteral("411"), QStringLiteral("1"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, QStringLiteral("Ново име"));
    EXPECT_EQ(a->har, kHarActive);
    EXPECT_EQ(a->bin, QStringLiteral("1234567890"));
    EXPECT_EQ(a->binPar, QStringLiteral("56"));
    EXPECT_EQ(a->isAutoGen, 1);
    EXPECT_EQ(a->ansExternal, QStringLiteral("12345"));
    // The changed sins neither moves the account nor creates a 999 account.
    EXPECT_FALSE(stored(QStringLiteral("999"), QString()));

    // The checks of the edit, and an account removed meanwhile.
    rec->messages.clear();
    // An edit runs the same BIN register check as a new account.
    TAccountInput bad = *in;
    bad.bin = QStringLiteral("111");
    EXPECT_FALSE(r.SaveEdit(code, bad));
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral("Въведеният от Вас БИН: 111 не е разкрит в регистър - БИН")});
    rec->messages.clear();
    // A code that matches no account is refused with its own message, and Read returns nullopt for
    // it.
    EXPECT_FALSE(r.SaveEdit(code + 100, *in));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Сметката вече не съществува в сметкоплана"));
    EXPECT_FALSE(r.Read(code + 100).has_value());
}

// The error shown and the error logged start with different prefixes; the logged one has a double
// space. The detail after the prefix is the same in both, and the stored name stays unchanged.
TEST_F(AccountsTest, FailedEditShowsAndLogsItsOwnTexts) {
    const int code = addAccount(QStringLiteral("501"), QString(), kHarActive);
    TAccountRules r = rules();
    TAccountInput in = *r.Read(code);
    in.name = QString(71, u'Я');
    EXPECT_THROW(r.SaveEdit(code, in), fb::Error);
    EXPECT_FALSE(datam->trWrite.isActive());
    ASSERT_EQ(rec->messages.size(), 2);
    const QString shown = rec->messages[1].text;
    ASSERT_TRUE(shown.startsWith(QStringLiteral("Грешка при редакция на сметка ")));
    // The detail is what follows the shown prefix. It is rebuilt here under the logged prefix.
    const QString detail = shown.mid(QStringLiteral("Грешка при редакция на сметка ").size());
    EXPECT_TRUE(logText().contains(asLogged(QStringLiteral("Грешка при редакция на  сметка ") + detail)));
    EXPECT_EQ(stored(QStringLiteral("501"), QString())->name, QStringLiteral("Сметка 501"));
}

// Turnover refusals come from the balances passed in the row, even one of 0.01. The other refusals
// come from a row in another table that names the account. For each case, the account has to
// remain stored.
TEST_F(AccountsTest, RemovalIsRefusedWhileAnythingStillNamesTheAccount) {
    const int kind = addKind(QStringLiteral("01"), QStringLiteral("Наематели"));
    struct Case {
        QString sins;
        double nDebit, nKredit;
        QString setup;  // a statement naming the account (:c)
        QString message;
    };
    const QString turnover = QStringLiteral(
        "Сметката е с ненулеви обороти и не се разрешава премахването и!\nМожете да премахнете ненужни "
        "сметки с "
        "натрупани обороти едва след годишното приключване");
    const QString rent =
        QStringLiteral("Сметката е включена към договор за наем и не се разрешава премахването и!");
    const Case cases[] = {
        {QStringLiteral("601"), 0.01, 0, QString(), turnover},
        {QStringLiteral("602"), 0, 12.5, QString(), turnover},
        {QStringLiteral("603"), 0, 0, QStringLiteral("insert into DOGRENT (ID, CODEANSR) values (1, :c)"),
         rent},
        {QStringLiteral("604"), 0, 0, QStringLiteral("insert into DOGRENT (ID, CODEANSL) values (2, :c)"),
         rent},
        {QStringLiteral("605"), 0, 0, QStringLiteral("insert into DOGRENT (ID, CODE_GR) values (3, :c)"),
         rent},
        {QStringLiteral("606"), 0, 0, QStringLiteral("insert into DOGRENT (ID, CODE_GL) values (4, :c)"),
         rent},
        {QStringLiteral("607"), 0, 0,
         QStringLiteral("insert into PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID) "
                        "values (1, :c, '00', '01', ") +
             QString::number(kind) + QStringLiteral(", '000005', 1, '01', 'П', 5)"),
         QStringLiteral("По сметката има открити партиди и не се разрешава премахването и!")},
        {QStringLiteral("608"), 0, 0,
         QStringLiteral("insert into DEFCONT (ID, CODEANS, NAME) values (1, :c, 'Такса')"),
         QStringLiteral(
             "Сметката е включена в контировка за такси и услуги и не се разрешава премахването и!")},
    };
    TAccountRules r = rules();
    for (const Case& c : cases) {
        // Each case uses its own synthetic account. The rows from earlier cases stay in place, but
        // they name other codes.
        const int code = addAccount(c.sins, QString(), kHarActive, c.nDebit, c.nKredit);
        if (!c.setup.isEmpty())
            desk->exec(c.setup, {{QStringLiteral("c"), code}});
        rec->messages.clear();
        // The row passes the same balances the account was created with, so the turnover check
        // sees them.
        EXPECT_FALSE(r.Remove({code, QStringLiteral("00"), c.sins, c.nDebit, c.nKredit, 0}))
            << c.sins.toStdString();
        EXPECT_EQ(rec->texts(), QStringList{c.message}) << c.sins.toStdString();
        EXPECT_TRUE(stored(c.sins, QString())) << c.sins.toStdString();
        // The database refuses the same removal on its own.
        if (!c.setup.isEmpty()) {
            // Where another table names the account, DELANS refuses the removal even without the
            // rules in front of it.
            EXPECT_THROW(desk->exec(QStringLiteral("execute procedure DELANS('00', :c, 2026)"),
                                    {{QStringLiteral("c"), code}}),
                         fb::Error)
                << c.sins.toStdString();
        }
    }
    // Account 601 has only a turnover of 0.01 and no referencing row, yet DELANS refuses it as
    // well.
    EXPECT_THROW(desk->exec(QStringLiteral("execute procedure DELANS('00', :c, 2026)"),
                            {{QStringLiteral("c"), codeOf(QStringLiteral("601"), QString())}}),
                 fb::Error);
}

// A residue of 0.001 on each side does not count as turnover. Answering No keeps the account. A
// second call, with the answer queue empty, removes the account together with its ANSY row.
TEST_F(AccountsTest, RemovalOfAFreeAccountAsksAndRemovesItWithItsYearRow) {
    TAccountRules r = rules();
    ASSERT_TRUE(r.SaveNew(Input(QStringLiteral("609"), QString(), kHarActive)));
    // A residue below a cent is no turnover.
    desk->exec(QStringLiteral("update ANS set NDEBIT = 0.001, NKREDIT = 0.001 where SINS = '609'"));
    const int code = codeOf(QStringLiteral("609"), QString());
    ASSERT_EQ(yearRows(code), 1);
    // The row carries the same 0.001 residues that were written to ANS.
    const TSmpRow row{code, QStringLiteral("00"), QStringLiteral("609"), 0.001, 0.001, 0};

    rec->messages.clear();
    rec->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(r.Remove(row));
    // The confirmation names the account by its sins.
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Потвърдете премахването на сметка: 609")});
    EXPECT_TRUE(stored(QStringLiteral("609"), QString()));

    EXPECT_TRUE(r.Remove(row));
    EXPECT_FALSE(stored(QStringLiteral("609"), QString()));
    EXPECT_EQ(yearRows(code), 0);
    EXPECT_FALSE(datam->trWrite.isActive());
}

// With the partida present, the rules refuse by themselves. Once it is gone and NDEBIT is set to 5
// in the database while the row still says 0, the rules let the removal through. DELANS then
// throws, and the rules have to roll back, show their error and rethrow.
TEST_F(AccountsTest, FailedRemovalRollsBackShowsAndPassesOn) {
    const int code = addAccount(QStringLiteral("610"), QString(), kHarActive);
    // Another desk opens a partida after the register's row was read.
    desk->exec(QStringLiteral("insert into PART (ID, CODEANS, ONR) values (77, :c, '00')"),
               {{QStringLiteral("c"), code}});
    TAccountRules r = rules();
    TSmpRow row{code, QStringLiteral("00"), QStringLiteral("610"), 0, 0, 0};
    // The register's checks already see it; the database guard is what protects a race.
    EXPECT_FALSE(r.Remove(row));
    desk->exec(QStringLiteral("delete from PART"));
    desk->exec(QStringLiteral("update ANS set NDEBIT = 5 where CODE = :c"), {{QStringLiteral("c"), code}});
    rec->messages.clear();
    // The rules judge turnover from the row passed in, so only the database sees the new debit of
    // 5.
    EXPECT_THROW(r.Remove(row), fb::Error);  // the row still says no turnover
    // The error message is the last one shown, after the confirmation.
    EXPECT_EQ(rec->texts().last(), QStringLiteral("Грешка при премахване на сметка"));
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_TRUE(stored(QStringLiteral("610"), QString()));
}

// The last value of the row is the current mark: 0 leads to the marking question and 1 to the
// unmarking question. A No answer leaves the mark unchanged.
TEST_F(AccountsTest, SalesJournalMarkSwitchesBothWays) {
    const int code = addAccount(QStringLiteral("703"), QString(), kHarPassive);
    TAccountRules r = rules();
    rec->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(r.ToggleSellReport({code, QStringLiteral("00"), QStringLiteral("703"), 0, 0, 0}));
    EXPECT_EQ(stored(QStringLiteral("703"), QString())->sellReportEx, 0);
    // The answer queue is empty now, so marking goes ahead and SELLREPORTEX becomes 1.
    EXPECT_TRUE(r.ToggleSellReport({code, QStringLiteral("00"), QStringLiteral("703"), 0, 0, 0}));
    EXPECT_EQ(stored(QStringLiteral("703"), QString())->sellReportEx, 1);
    EXPECT_TRUE(r.ToggleSellReport({code, QStringLiteral("00"), QStringLiteral("703"), 0, 0, 1}));
    EXPECT_EQ(stored(QStringLiteral("703"), QString())->sellReportEx, 0);
    // Three messages in all: the declined question, then the marking and the unmarking questions,
    // each with Yes/No/Cancel buttons.
    ASSERT_EQ(rec->messages.size(), 3);
    EXPECT_EQ(rec->messages[1].text,
              QStringLiteral(
                  "Потвърдете маркирането на сметката за учатие при създаване на Дневник на продажбите?"));
    EXPECT_EQ(rec->messages[1].buttons, ui::Buttons::YesNoCancel);
    EXPECT_EQ(
        rec->messages[2].text,
        QStringLiteral("Потвърдете отказа на сметката за учатие при създаване на Дневник на продажбите?"));
}

// kChartFirstSql returns 4113 before 501 and joins the character name, the kind's name and number,
// and the BIN's paragraph. It shows the net balance on one side: 120.5 debit against 20 credit
// gives 100.5 debit, and 10 against 10.004 gives 0 on both sides.
TEST_F(AccountsTest, ChartViewSplitsTheBalanceAndNamesCharacterKindAndParagraph) {
    const int kind = addKind(QStringLiteral("03"), QStringLiteral("Задължения"));
    desk->exec(QStringLiteral(
        "insert into BINES (BIN, PARBIN, NAME, PAR) values ('1234567890', '56', 'У', '3100')"));
    addAccount(QStringLiteral("501"), QString(), kHarActive, 120.5, 20);
    const int code =
        addAccount(QStringLiteral("411"), QStringLiteral("3"), kHarActivePassive, 10, 10.004, kind);
    desk->exec(QStringLiteral("update ANS set BIN = '1234567890' where CODE = :c"),
               {{QStringLiteral("c"), code}});
    fb::Transaction tr(datam->db);
    tr.start();
    fb::Query q(tr, kChartFirstSql);
    q.exec();
    ASSERT_TRUE(q.next());
    // RANS joins sins "411" and sub-account "3" into "4113".
    EXPECT_EQ(q.value(QStringLiteral("RANS")).toString().trimmed(), QStringLiteral("4113"));
    EXPECT_EQ(q.value(QStringLiteral("RHARNAME")).toString(), QStringLiteral("Активно-пасивна"));
    EXPECT_EQ(q.value(QStringLiteral("RPARTNAME")).toString(), QStringLiteral("Задължения"));
    EXPECT_EQ(q.value(QStringLiteral("RKINDPARTNUM")).toString(), QStringLiteral("03"));
    EXPECT_EQ(q.value(QStringLiteral("RPAR")).toString().trimmed(), QStringLiteral("3100"));
    EXPECT_EQ(q.value(QStringLiteral("RNDTS")).toDouble(), 0);  // a residue is no balance
    EXPECT_EQ(q.value(QStringLiteral("RNKTS")).toDouble(), 0);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("RANS")).toString().trimmed(), QStringLiteral("501"));
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("RNDTS")).toDouble(), 100.5);
    EXPECT_EQ(q.value(QStringLiteral("RNKTS")).toDouble(), 0);
    // An account without a kind has a null kind name.
    EXPECT_EQ(q.value(QStringLiteral("RPARTNAME")).isNull(), true);
    EXPECT_FALSE(q.next());
}

// ---------------------------------------------------------------- windows

TEST_F(AccountsTest, RegisterListsFiltersAndShowsTheCurrentAccount) {
    // The four accounts sort by account text as 101, 4111, 501 and 502. Only 501 has a debit
    // balance, only 101 has a credit balance, and only 4111 has a kind.
    const int kind = addKind(QStringLiteral("01"), QStringLiteral("Наематели"));
    addAccount(QStringLiteral("501"), QString(), kHarActive, 150, 0);
    addAccount(QStringLiteral("502"), QString(), kHarActive);
    addAccount(QStringLiteral("101"), QString(), kHarPassive, 0, 1000);
    addAccount(QStringLiteral("411"), QStringLiteral("1"), kHarActivePassive, 0, 0, kind);
    desk->exec(QStringLiteral("update ANS set SELLREPORTEX = 1 where SINS = '101'"));

    // Creating the window loads the register at once, with no filter applied.
    TfrmSmpF f;
    grid::RowModel& m = f.DBGridEh1->rows();
    ASSERT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.value(0, QStringLiteral("RANS")).toString().trimmed(),
              QStringLiteral("101"));  // by account text
    // Column 0 shows the short character text, as HarShortText gives it.
    EXPECT_EQ(m.text(0, 0), QStringLiteral("П"));
    EXPECT_EQ(m.text(1, 0), QStringLiteral("А/П"));
    // The footer has a label under RNAME and the account count under RPARTNAME. It sums the two
    // balance columns to two decimals.
    EXPECT_EQ(m.footerText(m.columnOf(QStringLiteral("RNAME"))), QStringLiteral("Бр. сметки"));
    EXPECT_EQ(m.footerText(m.columnOf(QStringLiteral("RPARTNAME"))), QStringLiteral("4"));
    EXPECT_EQ(m.footerText(m.columnOf(QStringLiteral("RNDTS"))), QStringLiteral("150.00"));
    EXPECT_EQ(m.footerText(m.columnOf(QStringLiteral("RNKTS"))), QStringLiteral("1000.00"));
    // The character caption follows the current row. The level action is enabled on the analytic
    // 4111 row and disabled on the synthetic 101.
    EXPECT_EQ(f.stHarName->text(), QStringLiteral("Пасивна"));
    EXPECT_FALSE(f.actLevel->isEnabled());
    f.DBGridEh1->setCurrentRow(1);
    EXPECT_TRUE(f.actLevel->isEnabled());
    EXPECT_EQ(f.stHarName->text(), QStringLiteral("Активно-пасивна"));
    // The filter panel stays hidden while no filter is applied.
    EXPECT_TRUE(f.pnlFilter->isHidden());

    // The filter dialog: active accounts with zero balances.
    rec->dialogHandlers.push_back([](QDialog& d) {
        // Picks the active character and list row 2, which is the zero-balance choice. Of the
        // active accounts, only 502 has no balance.
        auto& flt = static_cast<TfrmSmpFltF&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Филтър"));
        flt.cbHar->setCurrentIndex(flt.cbHar->findText(QStringLiteral("Активна")));
        flt.lbSaldo->setCurrentRow(2);
        flt.btnOk->click();
        return d.result();
    });
    // Triggering the action runs the dialog through the handler queued above.
    f.actFilter->trigger();
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.value(0, QStringLiteral("RSINS")).toString().trimmed(), QStringLiteral("502"));
    EXPECT_FALSE(f.pnlFilter->isHidden());
    // The filter caption appears in the panel and as the second line of the printout.
    EXPECT_EQ(f.pnlFilter->text(), QStringLiteral("Сметкоплан , Характер на с-ки: Активна , с нулеви салда"));
    EXPECT_EQ(f.DBGridEh1->printOptions().secondLine.value_or(QString()), f.pnlFilter->text());
    // The count footer follows the filtered rows.
    EXPECT_EQ(m.footerText(m.columnOf(QStringLiteral("RPARTNAME"))), QStringLiteral("1"));

    // Non-zero balances of any character.
    rec->dialogHandlers.push_back([](QDialog& d) {
        // List row 1 is the non-zero choice. With no character chosen, it matches 501 and 101.
        static_cast<TfrmSmpFltF&>(d).lbSaldo->setCurrentRow(1);
        static_cast<TfrmSmpFltF&>(d).btnOk->click();
        return d.result();
    });
    f.actFilter->trigger();
    EXPECT_EQ(m.rowCount(), 2);

    // Cancel: every account by synthetic account, no caption.
    f.actFilter->trigger();
    EXPECT_EQ(f.filter().sql, kChartAllSql);
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_TRUE(f.pnlFilter->isHidden());
    EXPECT_EQ(m.value(0, QStringLiteral("RSINS")).toString().trimmed(), QStringLiteral("101"));

    // The pop-up menu.
    QStringList popup;
    // Collects the grid's context actions and skips separators. The grid's own actions come first,
    // then the marking entry and the exit.
    for (QAction* a : f.DBGridEh1->actions())
        if (!a->isSeparator())
            popup << a->text();
    EXPECT_EQ(popup, (QStringList{QStringLiteral("Copy"), QStringLiteral("Select all"),
                                  QStringLiteral("Save Selection as..."),
                                  QStringLiteral("Маркирай за участие в \"Дневник на продажбите\""),
                                  QStringLiteral("Изход")}));

    // Shows the window at a fixed size, turns on the sum action and saves a screenshot to the
    // scratch folder. Only the save itself is checked.
    f.resize(900, 400);
    f.show();
    f.DBGridEh1->action(grid::Sum)->trigger();
    QApplication::processEvents();
    const QString png = testsupport::scratchDir() + QStringLiteral("/chart_of_accounts.png");
    EXPECT_TRUE(f.grab().save(png));
    f.close();
}

// The mark action reloads the grid and returns to the same account. The delete action, with no
// answer queued, removes that account and drops its grid row.
TEST_F(AccountsTest, RegisterMarksAndRemovesTheCurrentRow) {
    addAccount(QStringLiteral("501"), QString(), kHarActive);
    addAccount(QStringLiteral("703"), QString(), kHarPassive);
    TfrmSmpF f;
    f.DBGridEh1->setCurrentRow(1);
    f.actMark->trigger();
    EXPECT_EQ(stored(QStringLiteral("703"), QString())->sellReportEx, 1);
    EXPECT_EQ(f.DBGridEh1->currentRow(), 1);  // back on the same account
    EXPECT_EQ(f.DBGridEh1->rows().value(1, QStringLiteral("RSELLREPORTEX")).toInt(), 1);
    f.actDelete->trigger();
    EXPECT_FALSE(stored(QStringLiteral("703"), QString()));
    EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 1);
}

// The handler steps through the add dialog. At the start, everything that depends on the character
// and level is disabled. Narrowing the character resets the closed side to "0.00", and switching
// to analytic does the same for the debit. Choosing a kind enables and checks auto-generation.
TEST_F(AccountsTest, NewAccountDialogDependentFieldsAndSave) {
    const int kind = addKind(QStringLiteral("02"), QStringLiteral("Други"));
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& a = static_cast<TfrmSmpAddF&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Сметка"));
        EXPECT_EQ(a.cbHar->currentIndex(), -1);
        EXPECT_EQ(a.cbLevel->currentText(), QStringLiteral("Синтетично"));
        EXPECT_FALSE(a.cbPart->isEnabled());
        EXPECT_FALSE(a.edDebit->isEnabled());
        EXPECT_FALSE(a.edCredit->isEnabled());
        EXPECT_FALSE(a.chkAutoGen->isEnabled());
        // Kind 0 is not in the list.
        EXPECT_EQ(a.cbPart->findData(0), -1);  // the service kind is not offered

        a.cbHar->setCurrentIndex(a.cbHar->findData(kHarActivePassive));
        EXPECT_TRUE(a.edDebit->isEnabled());
        EXPECT_TRUE(a.edCredit->isEnabled());
        a.edCredit->setText(QStringLiteral("40"));
        a.cbHar->setCurrentIndex(a.cbHar->findData(kHarActive));
        EXPECT_TRUE(a.edDebit->isEnabled());
        EXPECT_FALSE(a.edCredit->isEnabled());
        // The credit of 40 entered while the character was active/passive is cleared when the
        // character becomes active.
        EXPECT_EQ(a.edCredit->text(), QStringLiteral("0.00"));

        a.edDebit->setText(QStringLiteral("25"));
        a.cbLevel->setCurrentIndex(1);
        EXPECT_TRUE(a.cbPart->isEnabled());
        EXPECT_FALSE(a.edDebit->isEnabled());
        // The debit of 25 is cleared once the level is analytic.
        EXPECT_EQ(a.edDebit->text(), QStringLiteral("0.00"));
        a.cbPart->setCurrentIndex(a.cbPart->findData(kind));
        EXPECT_TRUE(a.chkAutoGen->isEnabled());
        EXPECT_TRUE(a.chkAutoGen->isChecked());
        // The checkbox text follows its state, using the two AutoGenCaption texts.
        EXPECT_EQ(a.chkAutoGen->text(), AutoGenCaption(true));
        a.chkAutoGen->setChecked(false);
        EXPECT_EQ(a.chkAutoGen->text(), AutoGenCaption(false));
        a.chkAutoGen->setChecked(true);

        a.edSins->setText(QStringLiteral("411"));
        a.edSubAns->setText(QStringLiteral("7"));
        a.edName->setText(QStringLiteral("Клиенти"));
        a.btnSave->click();
        return d.result();
    });
    // Opens the dialog modally. The queued handler fills it in and clicks Save.
    ShowAddAccount();
    const auto a = stored(QStringLiteral("411"), QStringLiteral("7"));
    ASSERT_TRUE(a) << rec->texts().join('|').toStdString();
    EXPECT_EQ(a->partId, kind);
    EXPECT_EQ(a->isAutoGen, 1);
    EXPECT_EQ(a->har, kHarActive);
    // The account was saved as analytic, so its opening debit is 0.
    EXPECT_EQ(a->nDebit, 0);
}

// The edit dialog shows the stored values. It locks sins, the sub-account, the level and the kind,
// and it hides the balances. Only the name is changed here, and it has to reach ANS.
TEST_F(AccountsTest, EditDialogShowsTheAccountAndLocksWhatCannotChange) {
    const int code = addAccount(QStringLiteral("501"), QStringLiteral("2"), kHarActive);
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& e = static_cast<TfrmSmpEditF&>(d);
        EXPECT_EQ(e.edSins->text(), QStringLiteral("501"));
        EXPECT_TRUE(e.edSins->isReadOnly());
        EXPECT_TRUE(e.edSubAns->isReadOnly());
        EXPECT_FALSE(e.cbLevel->isEnabled());
        EXPECT_FALSE(e.cbPart->isEnabled());
        EXPECT_TRUE(e.edDebit->isHidden());
        // Auto-generation stays disabled, because this account has no kind.
        EXPECT_FALSE(e.chkAutoGen->isEnabled());  // no kind of partida
        EXPECT_EQ(e.cbHar->currentData().toInt(), kHarActive);
        e.edName->setText(QStringLiteral("Каса в брой"));
        e.btnSave->click();
        return d.result();
    });
    ShowEditAccount(code);
    EXPECT_EQ(stored(QStringLiteral("501"), QStringLiteral("2"))->name, QStringLiteral("Каса в брой"));
}

// InstallLedgerModules sets the module entry points. Each of the two queued handlers closes its
// dialog at once, and shownDialogs records the dialog titles in the order they opened.
TEST_F(AccountsTest, MainMenuEntryPointsOpenTheRegisters) {
    InstallLedgerModules();
    rec->dialogHandlers.push_back([](QDialog& d) { return d.result(); });
    rec->dialogHandlers.push_back([](QDialog& d) { return d.result(); });
    modules::ShowChartOfAccounts();
    modules::ShowKindPartRegister();
    EXPECT_EQ(rec->shownDialogs,
              (QStringList{QStringLiteral("Сметкоплан"), QStringLiteral("Партиди по счетоводни сметки")}));
    // Resetting the entry points, PickBin included, means that tests run afterwards start without
    // the ledger modules installed.
    modules::ShowChartOfAccounts.reset();
    modules::ShowKindPartRegister.reset();
    modules::PickBin.reset();
}

}  // namespace
