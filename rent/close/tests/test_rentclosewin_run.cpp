/*
 * Tests the trial close run started from the window, and the record count the window waits for.
 * SetUp concludes two contracts and gives them April plans of 120 and 80. It also puts a credit of
 * 50 on the first contract's rent partida and leaves a row for contract 999 in Mtest as an earlier
 * result. A confirmed run replaces that result with the two contracts; a declined or refused run
 * leaves it alone and the grid empty. The last test checks that waiting on a counting worker ends
 * at its time-out and that the desk can then count on its own connection.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <chrono>

#include "foundation/data/basedbtr.h"
#include "foundation/data/datam.h"
#include "platform/grid/gridview.h"
#include "platform/ui/recordingui.h"
#include "rent/close/closecount.h"
#include "rent/close/closelock.h"
#include "rent/close/frmrentmf.h"
#include "rent/close/rentclosetestrun.h"
#include "rent/contract/tests/rentfixture.h"
#include "tests/support/windowcheck.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Two contracts of kind 5 with April's plan and a rent partida each, and an earlier result.
class RentCloseRunWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        first = rent.Conclude();
        rent.exec("insert into MOBJ (ID, OBJ_N, NAME, ISBUSY) values (8, '8', 'Гараж', 0)");
        TDogRentInput in = renttest::RentFixture::Input();
        in.objId = 8;
        in.number = u("нд-16/2026");
        second = rent.Conclude(in);
        plan(first, 120);
        plan(second, 80);
        partida(first, 0, 50);
        // A stale result row, which a run must replace and a refused run must keep.
        rent.exec("insert into Mtest (DOGRENT_ID) values (999)");
    }
    void plan(int id, double april) {
        // Sets M04, the April plan of 2026, and creates the Dept row when it is missing.
        rent.desk->exec(u("update or insert into Dept (DOGRENT_ID, NY, M04) values (:id, 2026, :m) "
                          "matching (DOGRENT_ID)"),
                        {{u("id"), id}, {u("m"), april}});
    }
    void partida(int id, double debit, double credit) {
        // NSALDO is kept as credit minus debit, so a debit of 0 and a credit of 50 give a saldo of
        // 50.
        rent.desk->exec(u("update Party set NDEBIT=:d, NKREDIT=:c, NSALDO=:s where PART_ID = "
                          "(select PARTIDR from DogRent where ID=:id)"),
                        {{u("d"), debit}, {u("c"), credit}, {u("s"), credit - debit}, {u("id"), id}});
    }
    std::vector<int> ids(TfrmRentMF& w) const {
        std::vector<int> out;
        for (int r = 0; r < w.grid->rows().rowCount(); ++r)
            out.push_back(w.grid->rows().value(r, u("DOGRENT_ID")).toInt());
        return out;
    }

    // Declared before rec, so the fixture is destroyed after it.
    renttest::RentFixture rent;
    ui::ScopedRecordingUi rec;
    int first = 0, second = 0;
};

TEST_F(RentCloseRunWindowTest, TestRunFromTheWindowFillsTheGrid) {
    QStringList faults;
    std::vector<int> shown;
    double due = 0;
    bool realEnabled = true;
    QString caption;
    // ShowRentClose shows the window modally through the recording UI, so every check of the
    // window runs inside this handler while the window exists.
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<TfrmRentMF&>(d);
        caption = w.windowTitle();
        realEnabled = w.actRealRun->isEnabled();
        // Both concluded contracts are of kind 5.
        EXPECT_EQ(w.ContractCount(), 2);
        w.actTestRun->trigger();  // confirmed: the recording answers Yes
        shown = ids(w);
        // Guarded so that an empty grid fails the ids check instead of reading a missing row.
        if (!shown.empty())
            due = w.grid->rows().value(0, u("DEPTSUMA")).toDouble();
        // The sums are shown before the window check, so the check covers them too.
        w.btnSums->setChecked(true);
        faults = testsupport::CheckWindow(w, u("rent_close_test_run"));
        return int(QDialog::Rejected);
    });
    rec->messages.clear();
    ShowRentClose(u("5"), u("Дата на месечно приключване:30.04.2026    За: Наем"), QDate(2026, 4, 30), false);

    EXPECT_EQ(caption, u("Приключване на договори за м.Април 2026 г. на дата 30.04.2026"));
    EXPECT_FALSE(realEnabled);  // the choice found a closed month
    EXPECT_EQ(rec->texts(),
              QStringList{u("Моля потвърдете тестовото Приключване на м.Април 2026 г. на дата 30.04.2026")});
    EXPECT_EQ(shown, (std::vector<int>{first, second}));
    // The first contract's due is its April plan of 120.
    EXPECT_DOUBLE_EQ(due, 120);
    // The 999 row is gone: the run rebuilt Mtest with just the two contracts.
    EXPECT_EQ(rent.count("select count(*) from Mtest"), 2);
    // The trial run holds no lock once it is done.
    EXPECT_EQ(rent.count("select count(*) from LockRent"), 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_F(RentCloseRunWindowTest, DeclinedOrRefusedRunLeavesThePreviousResult) {
    // Each case gives the answer to the confirmation, whether a lock row is left beforehand, the
    // close date and every message expected; a date outside the working year 2026 is refused with
    // its range.
    struct Case {
        const char* name;
        ui::Answer confirm;
        bool lockHeld;
        QDate date;
        QStringList messages;
    } cases[] = {
        {"not confirmed",
         ui::Answer::No,
         false,
         QDate(2026, 4, 30),
         {u("Моля потвърдете тестовото Приключване на м.Април 2026 г. на дата 30.04.2026")}},
        {"a close broken off left its lock",
         ui::Answer::Yes,
         true,
         QDate(2026, 4, 30),
         {u("Моля потвърдете тестовото Приключване на м.Април 2026 г. на дата 30.04.2026"),
          TCloseLock::leftText(TCloseLock::Table::Rent)}},
        {"a date of another year",
         ui::Answer::Yes,
         false,
         QDate(2025, 4, 30),
         {u("Моля потвърдете тестовото Приключване на м.Април 2025 г. на дата 30.04.2025"),
          u("Работите с финансова 2026 г.\rДатите могат да бъдат само в диапазона от 01.01.2026 до "
            "31.12.2026")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A leftover LockRent row makes the run refuse with a warning after the confirmation.
        if (c.lockHeld)
            rent.exec("insert into LockRent (ID) values (9)");
        TfrmRentMF w(u("5"), u("Наем"), c.date);
        w.onTestRun = RentTestRunClick;
        rec->messages.clear();
        rec->answers = {c.confirm};
        w.actTestRun->trigger();
        EXPECT_EQ(rec->texts(), c.messages);
        // In every case the earlier result stays the only Mtest row, and the window shows nothing.
        EXPECT_EQ(rent.count("select count(*) from Mtest where DOGRENT_ID=999"), 1);
        EXPECT_EQ(rent.count("select count(*) from Mtest"), 1);
        EXPECT_EQ(w.grid->rows().rowCount(), 0);
        // Cleared on each pass, so only the case that wants a lock has one.
        rent.exec("delete from LockRent");
    }
}

TEST_F(RentCloseRunWindowTest, CountWaitsForTheWorkerOnlyUntilItsTimeOut) {
    const QString sql = u("select count(*) from DogRent");
    // A counting worker answers within the 30 s limit with the two concluded contracts.
    TGetRecordCount_Thread counter(fb::Isolation::ReadCommitted, MainDatabaseParams());
    EXPECT_EQ(WaitForRecordCountWithin(counter, sql, 30000), 2);
    // A worker that never answers: the wait ends at its time-out, and the desk counts itself.
    TBaseDb_Thread silent(fb::Isolation::ReadCommitted, MainDatabaseParams());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForRecordCountWithin(silent, sql, 200), std::nullopt);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The wait lasts at least about the 200 ms time-out, with room for timer slack, and stays far
    // below the 30 s wait.
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_LT(waited, std::chrono::seconds(10));
    // Counting on the desk's own connection still sees both contracts.
    EXPECT_EQ(CountInDeskConnection(sql), 2);
}

}  // namespace
