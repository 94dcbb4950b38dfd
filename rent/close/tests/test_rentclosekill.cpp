#include <gtest/gtest.h>

#include "rent/close/tests/closekill.h"
#include "rent/close/tests/realclosedata.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

using RealCloseKill = closekill::CloseKillTest;

// A real close over a few thousand contracts is killed midway, the lock it left is removed as
// the administration program does, and the close is run again: every due contract then has
// exactly one document for the month, the books add up and the kind is marked.
TEST_F(RealCloseKill, RerunAfterAKilledRunPostsExactlyWhatIsMissing) {
    open({u("realclose"), u("realclosedesk"), {}, 7, u("LockRent"), u("n.TYPE_O <> 7")});
    realclosedata::WriteSetup(db);
    const std::map<int, double> dues = realclosedata::WriteContracts(db, 2000);
    const int due = static_cast<int>(dues.size());

    int atKill = 0;
    ASSERT_NO_FATAL_FAILURE(killMidway(due, atKill));
    EXPECT_EQ(scalar(u("select count(*) from MCLOSEDONE")).toInt(), atKill);
    EXPECT_TRUE(scalar(u("select M4 from VidNa where CODE = 5")).isNull());
    removeLeftLock();

    ASSERT_NO_FATAL_FAILURE(rerun(due, atKill));
    double total = 0;
    for (const auto& d : dues) total += d.second;
    expectCompleteClose(due, total);
    EXPECT_EQ(scalar(u("select count(distinct REGID) from Norders where TYPE_O = 7")).toInt(), due);
    EXPECT_EQ(scalar(u("select count(*) from MCLOSEDONE where NY = 2026 and NM = 4")).toInt(), due);
    EXPECT_EQ(scalar(u("select M4 from VidNa where CODE = 5")).toString().trimmed(), u("30.04.2026"));
}

}  // namespace
