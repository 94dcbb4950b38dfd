// The month end on a real database: the history of every account and the mark in one
// transaction, its refusals, a second desk at the same moment, and its window from the keyboard.

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <future>
#include <vector>

#include "closing/frmmendf.h"
#include "closing/monthend.h"
#include "closing/tests/rowstext.h"
#include "foundation/base/rulerror.h"
#include "foundation/tests/desktest.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "tests/support/keyboard.h"

namespace {

class MonthEndTest : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        cash = addAccount(QStringLiteral("501"), QStringLiteral("1"), QStringLiteral("Каса"), 1);
        revenue = addAccount(QStringLiteral("703"), QStringLiteral("1"), QStringLiteral("Приходи"), 0);
        turnovers(cash, 1200.456, 300.004, 10, 0);
        turnovers(revenue, 0, 900.45, 0, 20);
    }
    void turnovers(int code, double d, double k, double dts, double kts) {
        exec(QStringLiteral(
                 "update Ans set NDEBIT = :d, NKREDIT = :k, NSALDO = :k - :d, DTS = :dts, KTS = :kts "
                 "where CODE = :c"),
             {{QStringLiteral("d"), d},
              {QStringLiteral("k"), k},
              {QStringLiteral("dts"), dts},
              {QStringLiteral("kts"), kts},
              {QStringLiteral("c"), code}});
    }
    // "D<m>|K<m>" of the account's history row of the year; "none" without a row.
    std::string history(int code, int month, int year = 2026) {
        const std::string row = closingtest::RowsText(
            datam->db, QStringLiteral("select D%1, K%1 from AnsHist where CODE = %2 and NY = %3")
                           .arg(month)
                           .arg(code)
                           .arg(year));
        return row.empty() ? std::string("none") : row;
    }
    int mark(int month, int year = 2026) {
        return scalar(QStringLiteral("select coalesce(M%1, 0) from Mend where NY = %2").arg(month).arg(year))
            .toInt();
    }
    int run(int month, int year = 2026) {
        fb::Transaction write(datam->db, fb::Isolation::ReadCommittedNoWait);
        return monthend::RunMonthEnd(write, month, year);
    }
    int cash = 0, revenue = 0;
};

}  // namespace

// The history takes each account's rounded turnovers in the month's columns, the history rows
// of the year come with the openings of the financial year, the month is closed for the
// postings and the other months stay open.
TEST_F(MonthEndTest, KeepsTheTurnoversAsTheMonthsHistoryAndClosesTheMonth) {
    EXPECT_EQ(mark(3), 0);  // the configuration's year has its row
    EXPECT_EQ(run(3), 2);
    EXPECT_EQ(history(cash, 3), "1200.46|300.00");
    EXPECT_EQ(history(revenue, 3), "0.00|900.45");
    EXPECT_EQ(history(cash, 2), "0.00|0.00");
    EXPECT_EQ(closingtest::RowsText(
                  datam->db,
                  QStringLiteral("select DTS, KTS, ANS, NAME, HAR from AnsHist where CODE = %1").arg(cash)),
              "10.00|0.00|5011|Каса|1");
    EXPECT_EQ(mark(3), 1);
    EXPECT_FALSE(datam->IsMonthOpen(3, 2026));
    EXPECT_TRUE(datam->IsMonthOpen(2, 2026));
    EXPECT_TRUE(datam->IsMonthOpen(4, 2026));
}

// A month closed already, by this desk or by another one, and a year without its row are
// refused and change nothing; an empty mark counts as open.
TEST_F(MonthEndTest, RefusesAClosedMonthAndAYearWithoutItsRowAndWritesNothing) {
    run(3);
    turnovers(cash, 5000, 4000, 10, 0);
    struct Case {
        int month, year;
        QString refusal;
    } cases[] = {{3, 2026, monthend::kAlreadyClosedText}, {3, 2027, monthend::kNoYearText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        try {
            run(c.month, c.year);
            ADD_FAILURE() << "not refused";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
    }
    EXPECT_EQ(history(cash, 3), "1200.46|300.00");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from AnsHist where NY = 2027")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Mend where NY = 2027")).toInt(), 0);

    exec(QStringLiteral("update Mend set M4 = null where NY = 2026"));
    EXPECT_EQ(monthend::ReadMonthState(datam->Transaction, 4, 2026), monthend::MonthState::Open);
    EXPECT_EQ(run(4), 2);
    EXPECT_EQ(history(cash, 4), "5000.00|4000.00");
    EXPECT_EQ(monthend::ReadMonthState(datam->Transaction, 4, 2026), monthend::MonthState::Closed);
    EXPECT_EQ(monthend::ReadMonthState(datam->Transaction, 4, 2027), monthend::MonthState::NoYear);
}

// An account opened after the year's first month end gets its history row at the next one;
// the rows made before keep their months.
TEST_F(MonthEndTest, AnAccountOpenedLaterGetsItsHistoryRowAtTheNextMonthEnd) {
    run(1);
    const int bank = addAccount(QStringLiteral("503"), QStringLiteral("1"), QStringLiteral("Банка"), 1);
    turnovers(bank, 75.5, 0, 0, 0);
    EXPECT_EQ(history(bank, 2), "none");
    EXPECT_EQ(run(2), 3);
    EXPECT_EQ(history(bank, 2), "75.50|0.00");
    EXPECT_EQ(history(bank, 1), "0.00|0.00");
    EXPECT_EQ(history(cash, 1), "1200.46|300.00");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from AnsHist where NY = 2026")).toInt(), 3);
}

// Two desks close the same month at once: the second waits for the first and, once the first
// committed, is refused as closed already without writing; when the first fails instead, the
// second closes the month itself.
TEST_F(MonthEndTest, OfTwoDesksAtOnceOneClosesTheMonthAndTheOtherIsRefused) {
    fb::ScopedRetryPolicy policy({8, 10, 5, 30000});
    run(1);  // the history rows of the year
    for (const bool firstCommits : {true, false}) {
        SCOPED_TRACE(firstCommits);
        exec(QStringLiteral("update Mend set M5 = 0"));
        exec(QStringLiteral("update AnsHist set D5 = 0, K5 = 0"));
        // The first desk in the middle of its month end: the mark taken, not yet committed.
        fb::Database first;
        first.open(testsupport::connectParams(dbPath));
        fb::Transaction firstTr(first, fb::Isolation::ReadCommitted);
        firstTr.start();
        fb::Query(firstTr, QStringLiteral("update Mend set M5 = 1 where NY = 2026 and coalesce(M5, 0) = 0"))
            .exec();

        auto second = std::async(std::launch::async, [this]() -> QString {
            fb::Database db;
            db.open(testsupport::connectParams(dbPath));
            fb::Transaction write(db, fb::Isolation::ReadCommittedNoWait);
            try {
                monthend::RunMonthEnd(write, 5, 2026);
                return QStringLiteral("closed");
            } catch (const RuleError& e) {
                return e.message();
            }
        });
        ASSERT_TRUE(testsupport::waitForRunningStatement(testsupport::connectParams(dbPath)));
        if (firstCommits)
            firstTr.commit();
        else
            firstTr.rollback();
        const QString outcome = second.get();
        EXPECT_EQ(outcome.toStdString(),
                  (firstCommits ? monthend::kAlreadyClosedText : QStringLiteral("closed")).toStdString());
        EXPECT_EQ(mark(5), 1);
        EXPECT_EQ(history(cash, 5), firstCommits ? "0.00|0.00" : "1200.46|300.00");
    }
}

// The window from the keyboard: the date, Enter to "Добре", Enter presses it; the question, the
// run and its message; a second time the refusal.
TEST_F(MonthEndTest, TheWindowClosesTheMonthFromTheKeyboardAndRefusesItAgain) {
    TfrmMendF f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Месечно счетоводно приключване"));
    EXPECT_EQ(f.deDate->date(), sys::today());
    f.deDate->setDate(QDate(2026, 6, 30));
    f.deDate->setFocus();
    rec->messages.clear();
    std::vector<int> steps;
    QObject::connect(f.pb, &QProgressBar::valueChanged, [&](int v) { steps.push_back(v); });
    int atDone = -1;
    rec->onMessage = [&](const ui::RecordingUi::Shown& m) {
        if (m.text == monthend::kDoneText)
            atDone = f.pb->value();
    };
    testsupport::typeIntoFields(f, {QString(), QString()});
    ASSERT_GE(rec->messages.size(), 2) << rec->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rec->messages[0].text, monthend::ConfirmText(6, 2026));
    EXPECT_TRUE(rec->messages[0].text.startsWith(
        QStringLiteral("Потвърдете месечното приключване на месец 6 /2026 г.")));
    EXPECT_EQ(rec->lastText(), monthend::kDoneText);
    EXPECT_EQ(mark(6), 1);
    EXPECT_EQ(history(cash, 6), "1200.46|300.00");
    // The bar went through the stages, the mark with the procedure and each account, and is full
    // when the message says the month end is over; the window stays for another month.
    const int stages = 1 + scalar(QStringLiteral("select count(*) from Ans")).toInt();
    EXPECT_EQ(f.pb->maximum(), stages);
    EXPECT_EQ(atDone, stages);
    EXPECT_EQ(f.pb->value(), stages);
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.front(), 1);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.btnOk->isEnabled());
    EXPECT_TRUE(f.btnExit->isEnabled());
    rec->onMessage = nullptr;

    // A "No" to the question writes nothing; a second run is refused.
    rec->messages.clear();
    rec->answers = {ui::Answer::No};
    f.deDate->setDate(QDate(2026, 7, 31));
    f.OkClick();
    EXPECT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(mark(7), 0);
    rec->messages.clear();
    f.deDate->setDate(QDate(2026, 6, 1));
    f.OkClick();
    EXPECT_EQ(rec->lastText(), monthend::kAlreadyClosedText);
    f.deDate->setDate(QDate(2031, 6, 1));
    f.OkClick();
    EXPECT_EQ(rec->lastText(), monthend::kNoYearText);
}
