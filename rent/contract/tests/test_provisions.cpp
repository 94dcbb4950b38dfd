// The provision of a contract on a real database: its opening in one transaction (once, by one
// of two desks, never past the 99th partida), the accrual and the reversal booked on its
// partida, and the refusals that write nothing.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/mass/dogprovision.h"
#include "rent/contract/mass/fixdtktrent.h"
#include "rent/contract/mass/frmdogprovf.h"
#include "rent/contract/tests/rentfixture.h"
#include "tests/support/windowcheck.h"

// Failures show the texts themselves.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}

namespace {

using renttest::RentFixture;

// Converts a UTF-8 literal to QString for the Cyrillic SQL and expected texts.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A desk with the provision accounts configured: 491 kept by partidas of kind 13, the cost
// account 671, the account of reversed provisions 672 and the fourth one.
class ProvisionTest : public ::testing::Test {
  public:
    void SetUp() override {
        // Account 491 is tied to partida kind 13, with BIN 4900 and BINPAR 03 that the new Party
        // row copies. CFG switches provisions on and names the four accounts.
        f = std::make_unique<RentFixture>();
        exec("insert into KINDPART (ID, NUM, NAME) values (13, '13', 'Провизии')");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, PARTID) "
            "values (491, '00', '491', '4911', '01', 'Провизии', '4900', '03', 13)");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) "
            "values (671, '00', '671', '6711', '01', 'Разходи за провизии')");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) "
            "values (672, '00', '672', '6721', '01', 'Възстановени провизии')");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) "
            "values (1309, '00', '130', '1309', '09', 'Провизии - други')");
        exec("update CFG set HASPROVISION = 1, PROV491 = 491, PROV671 = 671, PROV672 = 672, PROV1309 = 1309");
        // The user name becomes LASTUSER of a Provisions row this desk creates; TearDown clears
        // it.
        CurUserName = u("Мария Иванова");
        // Conclude gives the contract every test works on; the first test expects id 1.
        contract = f->Conclude();
        ASSERT_GT(contract, 0);
    }
    void TearDown() override {
        CurUserName.clear();
        f.reset();
    }

    void exec(const char* sql) { f->exec(sql); }
    int count(const char* sql) { return f->count(sql); }
    QString text(const char* sql) { return f->desk->scalar(u(sql)).toString(); }
    // Uniq_id.PART_ID is the last partida id handed out; a successful opening raises it by one and
    // uses the new value.
    int counter() { return count("select PART_ID from Uniq_id"); }

    // Builds the rules on the given transaction with the current user and ONR "00".
    TDogProvisionRules rules(fb::Transaction& tr) {
        TDogProvisionRules r(tr);
        r.userName = CurUserName;
        r.onr = QStringLiteral("00");
        return r;
    }
    // Opens through the desk's write transaction for customer 3.
    ProvisionOpening open() {
        TDogProvisionRules r = rules(Datam->trWrite);
        return r.Open(contract, 3);
    }
    // Reads in its own read-committed transaction, so it sees only committed rows; it is empty
    // before any opening.
    std::optional<ProvisionState> state() {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        return ReadProvisionState(tr, contract);
    }
    int partida() { return count("select PARTIDR from Provisions"); }
    // Reset loads the posting's data in a short transaction that ends before Post. Post returns
    // nothing on a refusal or a declined confirmation.
    std::optional<ledger::PostedDocument> post(ProvisionKind kind, const ProvisionEntry& e) {
        TProvisionPosting posting(kind, contract);
        {
            fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
            fb::TransactionGuard guard(tr);
            posting.Reset(tr);
        }
        return posting.Post(e);
    }
    // The date lies 40 days back, so it is never in the future. The padded basis is trimmed in the
    // Norders header but kept as typed in Oper.
    static ProvisionEntry entry(double amount) {
        ProvisionEntry e;
        e.amount = amount;
        e.osn = QStringLiteral("  съдебно дело 12 ");
        e.date = sys::today().addDays(-40);
        e.number = QStringLiteral("77");
        return e;
    }
    // What a failed opening or posting must have left as it was.
    QString written() {
        return text(
            "select (select count(*) from Provisions) || '/' || (select count(*) from Part) || '/' || "
            "(select count(*) from Party) || '/' || (select PART_ID from Uniq_id) || '/' || "
            "(select HASPROVISION from Dogrent where ID = 1) || '/' || (select count(*) from Norders) || '/' "
            "|| "
            "(select count(*) from Oper) from RDB$DATABASE");
    }
    QStringList ledgerFaults() {
        // Runs the ledger's general checks adjusted for provisions: no OperM documents, no
        // internal document number series, and orders numbers taken from NORDERS.REF_NUM.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        ledgertest::LedgerCheck check;
        // Provision documents raise no OperM, and their "I" references carry the orders number.
        check.operMDocuments = QStringLiteral("1 = 0");
        std::vector<ledgertest::NumberSeries> series;
        // Each series is copied by value, so the edited copy goes into the new list and
        // check.series is replaced whole.
        for (ledgertest::NumberSeries s : check.series) {
            if (s.name == QLatin1String("internal document number"))
                continue;
            if (s.name == QLatin1String("orders number"))
                s.numbersSql = QStringLiteral("select REF_NUM from NORDERS");
            series.push_back(s);
        }
        check.series = series;
        return ledgertest::LedgerFaults(tr, check);
    }
    // A tenant's partidas of the provision account and kind, numbered 1 .. last.
    void seedPartidas(int last) {
        // Part ids run from 50001 upward and RID from 1 to last. With 99 the next opening would
        // need a 100th partida.
        for (int rid = 1; rid <= last; ++rid)
            f->desk->exec(
                QStringLiteral("insert into Part (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, "
                               "CUST_ID) values (:id, 491, '00', '13', 13, '000003', :rid, '99', 3)"),
                {{QStringLiteral("id"), 50000 + rid}, {QStringLiteral("rid"), rid}});
    }

    std::unique_ptr<RentFixture> f;
    int contract = 0;
    ui::ScopedRecordingUi rec;
};

TEST_F(ProvisionTest, FirstOpeningMakesRowPartidaAndFlagAndTheSecondNothing) {
    ASSERT_EQ(contract, 1);
    // No provision state exists before the first opening.
    EXPECT_FALSE(state());
    const int before = counter();
    EXPECT_EQ(open(), ProvisionOpening::Created);
    EXPECT_EQ(counter(), before + 1);
    const int id = partida();
    // The partida id is the counter value taken by this opening.
    EXPECT_EQ(id, counter());
    // CODEANS_451 holds 491, the account configured as PROV491.
    EXPECT_EQ(
        text("select PARTIDR || '|' || CODEANS_451 || '|' || CODEANS_671 || '|' || CODEANS_672 || '|' || "
             "CODEANS_1309 || '|' || LASTUSER from Provisions where DOGRENT_ID = 1"),
        QStringLiteral("%1|491|671|672|1309|").arg(id) + u("Мария Иванова"));
    // The partida carries the tenant's name alone, no contract text.
    EXPECT_EQ(
        f->desk
            ->scalar(QStringLiteral("select CODEANS || '|' || ONR || '|' || PAR || '|' || PARTID || '|' || "
                                    "CUSTNUM || '|' || RID || '|' || NUM || '|' || NAME || '|' || CUST_ID "
                                    "from Part where ID = :id"),
                     {{QStringLiteral("id"), id}})
            .toString(),
        u("491|00|13|13|000003|1|01|ИВАН ПЕТРОВ|3"));
    // The Party row copies BIN and BINPAR from account 491.
    EXPECT_EQ(
        f->desk
            ->scalar(QStringLiteral("select CODEANS || '|' || trim(BIN) || '|' || BINPAR || '|' || NAME "
                                    "from Party where PART_ID = :id"),
                     {{QStringLiteral("id"), id}})
            .toString(),
        u("491|4900|03|ИВАН ПЕТРОВ"));
    EXPECT_EQ(count("select HASPROVISION from Dogrent where ID = 1"), 1);

    const std::optional<ProvisionState> s = state();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->partidR, id);
    EXPECT_EQ(s->nDog, u("НД-15/2026"));
    EXPECT_EQ(s->egn, QStringLiteral("8001010008"));
    EXPECT_EQ(s->custName, u("ИВАН ПЕТРОВ"));
    EXPECT_EQ(s->custId, 3);
    // With nothing posted yet, the remainder is 0.
    EXPECT_DOUBLE_EQ(s->remains, 0);

    // The second opening returns Existing and leaves every counted table and the counter
    // unchanged.
    const QString after = written();
    EXPECT_EQ(open(), ProvisionOpening::Existing);
    EXPECT_EQ(written(), after);
}

TEST_F(ProvisionTest, ARowLeftWithoutItsPartidaGetsItAtTheNextOpening) {
    // A row whose PARTIDR is 0 counts as having no partida.
    exec("insert into Provisions (DOGRENT_ID, PARTIDR, CODEANS_451, LASTUSER) values (1, 0, 491, 'X')");
    EXPECT_EQ(open(), ProvisionOpening::Created);
    EXPECT_EQ(count("select count(*) from Provisions"), 1);
    EXPECT_GT(partida(), 0);
    EXPECT_EQ(count("select count(*) from Part where CODEANS = 491"), 1);
    EXPECT_EQ(count("select HASPROVISION from Dogrent where ID = 1"), 1);
    // The row is completed in place: its LASTUSER survives and no second row appears.
    EXPECT_EQ(text("select LASTUSER from Provisions"), QStringLiteral("X"));
}

// Another desk's row that appears after this desk found none: this desk's insert meets the
// key, its whole transaction goes, and the repeat completes the other desk's row.
TEST_F(ProvisionTest, AnotherDesksRowMadeMeanwhileIsTheOneKept) {
    fb::Database other;
    // A second connection, so its commit comes from another desk.
    other.open(Datam->db.params());
    int calls = 0;
    TDogProvisionRules r = rules(Datam->trWrite);
    // Only the first time step 0 is reached does the other desk insert and commit its row. Steps
    // other than 0 return before calls is incremented, so calls counts step-0 hits.
    r.onStep = [&](int step) {
        if (step != 0 || calls++ > 0)
            return;
        fb::Transaction tr(other, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        fb::Query(tr, u("insert into Provisions (DOGRENT_ID, PARTIDR, LASTUSER) values (1, 0, 'Друго бюро')"))
            .exec();
        guard.commit();
    };
    const int before = counter();
    EXPECT_EQ(r.Open(contract, 3), ProvisionOpening::Created);
    EXPECT_EQ(calls, 2);  // the first attempt failed whole and was repeated
    EXPECT_EQ(count("select count(*) from Provisions"), 1);
    EXPECT_EQ(text("select LASTUSER from Provisions"), u("Друго бюро"));
    // The failed attempt rolled back its counter increment, leaving one increment in all.
    EXPECT_EQ(counter(), before + 1);
    EXPECT_EQ(partida(), counter());
    EXPECT_EQ(count("select count(*) from Part where CODEANS = 491"), 1);
}

TEST_F(ProvisionTest, TwoDesksOpeningAtOnceLeaveOneProvision) {
    const int before = counter();
    std::atomic<int> ready{0};
    ProvisionOpening results[2] = {};
    std::string failures[2];
    // Each thread uses its own connection and transaction. The ready counter holds both threads
    // until both are set up, so their Open calls overlap. Exceptions are kept as text for the main
    // thread to check.
    auto desk = [&](int n) {
        try {
            fb::Database db;
            db.open(Datam->db.params());
            fb::Transaction tr(db);
            TDogProvisionRules r = rules(tr);
            ++ready;
            while (ready < 2) std::this_thread::yield();
            results[n] = r.Open(contract, 3);
        } catch (const std::exception& e) {
            failures[n] = e.what();
        }
    };
    std::thread a(desk, 0), b(desk, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");
    // Exactly one of the two openings reports Created.
    EXPECT_EQ(int(results[0] == ProvisionOpening::Created) + int(results[1] == ProvisionOpening::Created), 1);
    EXPECT_EQ(count("select count(*) from Provisions"), 1);
    EXPECT_EQ(count("select count(*) from Part where CODEANS = 491"), 1);
    EXPECT_EQ(counter(), before + 1);
    EXPECT_EQ(partida(), counter());
}

TEST_F(ProvisionTest, TheHundredthPartidaIsRefusedAndNothingWritten) {
    seedPartidas(99);
    const QString before = written();
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees a RuleError.
    EXPECT_THROW(
        {
            try {
                open();
            } catch (const RuleError& e) {
                EXPECT_EQ(e.message(), kProvision99Partidas);
                throw;
            }
        },
        RuleError);
    EXPECT_EQ(written(), before);

    // At the desk the refusal is a warning, and the posting windows then find no partida.
    OpenDogProvision(contract, 3);
    // At the desk the same refusal arrives as a message instead of an exception.
    EXPECT_EQ(rec->lastText(), kProvision99Partidas);
    EXPECT_EQ(written(), before);
    // Accrual looks for the partida on the credit side and reversal on the debit side, and with no
    // partida each reports its own side.
    EXPECT_FALSE(post(ProvisionKind::Accrual, entry(10)));
    EXPECT_EQ(rec->lastText(), u("Няма такава партида KТ"));
    EXPECT_FALSE(post(ProvisionKind::Reversal, entry(10)));
    EXPECT_EQ(rec->lastText(), u("Няма такава партида ДТ"));
    EXPECT_EQ(written(), before);
}

TEST_F(ProvisionTest, AccrualAndReversalBookTheirSidesOnTheProvisionPartida) {
    ASSERT_EQ(open(), ProvisionOpening::Created);
    const int id = partida();
    const int month = sys::today().month();
    const ProvisionEntry accrual = entry(150);
    const std::optional<ledger::PostedDocument> a = post(ProvisionKind::Accrual, accrual);
    ASSERT_TRUE(a);
    // The confirmation comes just before the closing message. The closing message gives refNum,
    // the document date and the current month.
    EXPECT_EQ(rec->messages[rec->messages.size() - 2].text, u("Потвърдете осчетоводяването!"));
    EXPECT_EQ(rec->lastText(), u("Осчетоводена е операция %1/%2 за месец %3 [документ N: 77 ]")
                                   .arg(a->refNum)
                                   .arg(accrual.date.toString(QStringLiteral("dd.MM.yyyy")))
                                   .arg(month));
    // A reversal larger than what was accrued is accepted.
    const std::optional<ledger::PostedDocument> r = post(ProvisionKind::Reversal, entry(200.004));
    ASSERT_TRUE(r);

    struct Expected {
        int orderId;
        const char* header;
        const char* article;
    };
    // ONR, PAR, CUSTNUM and NUM of the provision partida, as DTPART or KTPART show them.
    const QString part = QStringLiteral("00;13;000003;01");
    // Accrual is operation 11, debiting 671 and crediting the partida on 491. Reversal is 12,
    // debiting the partida and crediting 672. %1 becomes the partida id and %2 the part string.
    const Expected rows[] = {
        {a->orderId,
         "11|11|Вътрешна операция.Разходи за провизии|150.00|77|съдебно дело 12|1|1|3|6666666666|6666666666|"
         "6666666666",
         "671|491|0|%1||%2|0|0|11|150.00|1|150.00|  съдебно дело 12 "},
        {r->orderId,
         "12|12|Вътрешна операция.Сторнирани провизии.|200.00|77|съдебно дело 12|1|1|3|6666666666|6666666666|"
         "6666666666",
         "491|672|%1|0|%2||13|0|12|200.00|1|200.00|  съдебно дело 12 "},
    };
    for (const Expected& e : rows) {
        SCOPED_TRACE(e.header);
        EXPECT_EQ(
            f->desk
                ->scalar(QStringLiteral(
                             "select TYPE_O || '|' || ARTICLEID || '|' || CUSTNAME || '|' || "
                             "cast(AMAUNT_TOTAL as numeric(9, 2)) || '|' || trim(INVOICE_NUM) || '|' || OSN "
                             "|| '|' "
                             "|| REGTYPE || '|' || REGID || '|' || "
                             "CUST_ID || '|' || EGN || '|' || DNOM || '|' || BULSTAT from Norders where "
                             "ORDER_ID = :id"),
                         {{QStringLiteral("id"), e.orderId}})
                .toString()
                .toStdString(),
            u(e.header).toStdString());
        EXPECT_EQ(
            f->desk
                ->scalar(QStringLiteral(
                             "select DTCODEANS || '|' || KTCODEANS || '|' || DTPARTY_ID || '|' || KTPARTY_ID "
                             "|| '|' || DTPART || '|' || KTPART || '|' || DTKINDPART || '|' || KTKINDPART || "
                             "'|' || KINDOPER || '|' || cast(NVALUE as numeric(9, 2)) || '|' || "
                             "cast(AMOUNT as integer) || '|' || cast(PRICE as numeric(9, 2)) || '|' || OSN "
                             "from Oper where ORDER_ID = :id"),
                         {{QStringLiteral("id"), e.orderId}})
                .toString(),
            QString(u(e.article)).arg(id).arg(part).replace(QStringLiteral("|%2|"), QStringLiteral("||")));
    }
    // REF is "I" plus the orders number. NM is the current month, while DATE_O below keeps the
    // document date from 40 days back.
    EXPECT_EQ(f->desk
                  ->scalar(QStringLiteral("select trim(REF) || '|' || NM from Norders where ORDER_ID = :id"),
                           {{QStringLiteral("id"), a->orderId}})
                  .toString(),
              QStringLiteral("I%1/26|%2").arg(a->refNum).arg(month));
    EXPECT_EQ(f->desk
                  ->scalar(QStringLiteral("select DATE_O from Norders where ORDER_ID = :id"),
                           {{QStringLiteral("id"), a->orderId}})
                  .toDate(),
              accrual.date);
    // Provision documents raise no OperM rows.
    EXPECT_EQ(count("select count(*) from OperM"), 0);

    const std::optional<ProvisionState> s = state();
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->accrued, 150);
    EXPECT_DOUBLE_EQ(s->reversed, 200);
    // 150 accrued minus 200 reversed gives -50, the same value as the partida's NSALDO. Account
    // 671 holds -150 and 672 holds +200.
    EXPECT_DOUBLE_EQ(s->remains, -50);
    EXPECT_DOUBLE_EQ(f->desk
                         ->scalar(QStringLiteral("select NSALDO from Party where PART_ID = :id"),
                                  {{QStringLiteral("id"), id}})
                         .toDouble(),
                     -50);
    EXPECT_DOUBLE_EQ(f->desk->scalar(u("select NSALDO from Ans where CODE = 671")).toDouble(), -150);
    EXPECT_DOUBLE_EQ(f->desk->scalar(u("select NSALDO from Ans where CODE = 672")).toDouble(), 200);
    EXPECT_EQ(ledgerFaults(), QStringList());
}

TEST_F(ProvisionTest, RefusalsWriteNothing) {
    ASSERT_EQ(open(), ProvisionOpening::Created);
    struct Case {
        const char* name;
        QString number;
        int dayShift;
        double amount;
        const char* message;
    };
    // Each case runs for both kinds. A number of blanks counts as none, a shift of one day makes
    // tomorrow's date, and both 0.0009 and -3 fall under the minimum of 0.001.
    const Case cases[] = {
        {"no number", QStringLiteral("   "), 0, 10, "Не е въведен номер на документ"},
        {"a future date", QStringLiteral("5"), 1, 10, "Датата на документа не може да е бъдеща"},
        {"below 0.001", QStringLiteral("5"), 0, 0.0009,
         "Не се разрешават отрицателни суми или суми по-малки от 0.001 лв."},
        {"negative", QStringLiteral("5"), 0, -3,
         "Не се разрешават отрицателни суми или суми по-малки от 0.001 лв."},
    };
    const QString before = written();
    for (const Case& c : cases) {
        for (ProvisionKind kind : {ProvisionKind::Accrual, ProvisionKind::Reversal}) {
            SCOPED_TRACE(c.name);
            ProvisionEntry e = entry(c.amount);
            e.number = c.number;
            e.date = sys::today().addDays(c.dayShift);
            EXPECT_FALSE(post(kind, e));
            EXPECT_EQ(rec->lastText(), u(c.message));
            EXPECT_EQ(written(), before);
        }
    }
    // Declining the confirmation writes nothing either.
    rec->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(post(ProvisionKind::Accrual, entry(10)));
    EXPECT_EQ(rec->lastText(), u("Потвърдете осчетоводяването!"));
    EXPECT_EQ(written(), before);
}

TEST_F(ProvisionTest, AnAmountOfTenthsOfACentPostsAsZero) {
    ASSERT_EQ(open(), ProvisionOpening::Created);
    // 0.004 passes the 0.001 minimum but is stored as NVALUE 0.0, and the ledger checks still find
    // nothing wrong.
    const std::optional<ledger::PostedDocument> a = post(ProvisionKind::Accrual, entry(0.004));
    ASSERT_TRUE(a);
    EXPECT_EQ(f->desk
                  ->scalar(QStringLiteral("select NVALUE from Oper where ORDER_ID = :id"),
                           {{QStringLiteral("id"), a->orderId}})
                  .toDouble(),
              0.0);
    EXPECT_EQ(ledgerFaults(), QStringList());
}

// The analysis of internal operations reads and reports; the books stay as they were.
TEST_F(ProvisionTest, TheAnalysisOfInternalOperationsWritesNothing) {
    // A snapshot of Oper (count, sum of ids, DT~KT parts) and of Norders (count, REGID list); any
    // write would change it.
    const QString ledger = QStringLiteral(
        "select (select count(*) || ':' || coalesce(sum(ID), 0) || ':' || coalesce(list(DTPART || '~' || "
        "KTPART), '') from Oper) || '/' || (select count(*) || ':' || coalesce(list(REGID), '') from "
        "Norders) "
        "from RDB$DATABASE");
    int steps = 0;
    const auto step = [&steps] { ++steps; };
    rec->messages.clear();
    const QString empty = f->desk->scalar(ledger).toString();
    // On an empty ledger the analysis asks, reports nothing found, returns false and never calls
    // step.
    EXPECT_FALSE(RunFixDtKtAnalysis(step));
    EXPECT_EQ(rec->texts(), QStringList({kFixDtKtConfirm, kFixDtKtNothing}));
    EXPECT_EQ(f->desk->scalar(ledger).toString(), empty);

    ASSERT_EQ(open(), ProvisionOpening::Created);
    ASSERT_TRUE(post(ProvisionKind::Accrual, entry(12)));
    ASSERT_TRUE(post(ProvisionKind::Reversal, entry(2)));
    const QString filled = f->desk->scalar(ledger).toString();
    rec->messages.clear();
    EXPECT_TRUE(RunFixDtKtAnalysis(step));
    // Each of the two posted documents gives one step. The second run adds two more, and the
    // declined run adds none, hence 4.
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(rec->texts(), QStringList({kFixDtKtConfirm, kFixDtKtDone}));
    EXPECT_TRUE(RunFixDtKtAnalysis(step));
    EXPECT_EQ(f->desk->scalar(ledger).toString(), filled);

    rec->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(RunFixDtKtAnalysis(step));
    EXPECT_EQ(steps, 4);
}

// A clerk opens the contract's provisions from the register, books a provision cost and sees
// it in the provision window.
TEST_F(ProvisionTest, TheWindowOpensTheProvisionAndBooksAnAccrual) {
    QStringList faults;
    QString accruedAfter;
    // Handlers are used in the order the dialogs open: first the provision window, then the
    // accrual form that its btnAdd opens.
    rec->dialogHandlers.push_back([&](QDialog& d) {
        // dynamic_cast on a reference throws if a different dialog arrives.
        auto& w = dynamic_cast<TfrmDogProvF&>(d);
        EXPECT_EQ(w.windowTitle(), u("Провизии за трудносъбираеми и несъбираеми вземания от местни лица"));
        EXPECT_EQ(w.RN_DOG->text(), u("НД-15/2026"));
        EXPECT_EQ(w.RCUSTNAME->text(), u("ИВАН ПЕТРОВ"));
        // RR_KT shows the accrued credit total, 0.00 before any posting.
        EXPECT_EQ(w.RR_KT->text(), QStringLiteral("0.00"));
        faults << testsupport::CheckWindow(w, QStringLiteral("provisions"));
        w.show();
        // The accrual form runs to completion inside this click, so RR_KT already shows the new
        // total right after it.
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);
        accruedAfter = w.RR_KT->text();
        faults << testsupport::CheckWindow(w, QStringLiteral("provisions_after_accrual"));
        // Rejecting closes the provision window once its checks are done.
        return int(QDialog::Rejected);
    });
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<TfrmAddProvF&>(d);
        EXPECT_EQ(w.windowTitle(), u("Разход за провизиране"));
        EXPECT_EQ(w.edtInvDate->date(), sys::today());
        faults << testsupport::CheckWindow(w, QStringLiteral("provision_accrual"));
        w.show();
        // "Добре" on an empty form only warns.
        QTest::mouseClick(w.btnOk, Qt::LeftButton);
        // The number is the first field checked on an empty form.
        EXPECT_EQ(rec->lastText(), u("Не е въведен номер на документ"));
        w.vAmaunt_items->setValue(150);
        w.edtOsn->setText(u("Съдебно дело 12/2026"));
        w.edtInvNum->setText(QStringLiteral("77"));
        QTest::mouseClick(w.btnOk, Qt::LeftButton);
        return w.result();
    });
    ShowDogRentProvisions(contract, 3);
    // Exactly the two dialogs the handlers expect were shown.
    EXPECT_EQ(rec->shownDialogs.size(), 2);
    EXPECT_EQ(accruedAfter, QStringLiteral("150.00"));
    EXPECT_TRUE(rec->lastText().startsWith(u("Осчетоводена е операция "))) << rec->lastText().toStdString();
    EXPECT_EQ(count("select count(*) from Provisions"), 1);
    // One accrual operation (KINDOPER 11) was booked.
    EXPECT_EQ(count("select count(*) from Oper where KINDOPER = 11"), 1);
    EXPECT_EQ(faults, QStringList());
}

}  // namespace
