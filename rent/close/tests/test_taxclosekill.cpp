#include <gtest/gtest.h>

#include <QDate>

#include "rent/close/tests/closekill.h"
#include "rent/close/tests/taxclosedata.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

using TaxCloseKill = closekill::CloseKillTest;

// A real close of contract obligations is killed midway, the lock it left is removed as the
// administration program does, and the close is run again: every due obligation then has
// exactly one document for the month, the books add up and the kind is marked.
TEST_F(TaxCloseKill, RerunAfterAKilledRunPostsExactlyWhatIsMissing) {
    open({u("taxclose"), u("taxclosedesk"), {u("tax")}, 10, u("LockTax"), u("n.TYPE_O <> 10")});
    taxclosedata::WriteSetup(db);
    const std::map<int, double> dues = taxclosedata::WriteObligations(db, 2000);
    const int due = static_cast<int>(dues.size());

    int atKill = 0;
    ASSERT_NO_FATAL_FAILURE(killMidway(due, atKill));
    EXPECT_EQ(scalar(u("select count(*) from MCLOSEDONE where CLOSEKIND = 'T'")).toInt(), atKill);
    EXPECT_EQ(scalar(u("select M4 from VidTaxDone where VIDTAXCODE = 3")).toInt(), 0);
    removeLeftLock();

    ASSERT_NO_FATAL_FAILURE(rerun(due, atKill));
    double total = 0;
    for (const auto& d : dues) total += d.second;
    expectCompleteClose(due, total);
    EXPECT_EQ(
        scalar(u("select count(*) from MCLOSEDONE where CLOSEKIND = 'T' and NY = 2026 and NM = 4")).toInt(),
        due);
    EXPECT_EQ(scalar(u("select M4 from VidTaxDone where VIDTAXCODE = 3")).toInt(), 1);
    EXPECT_EQ(scalar(u("select D4 from VidTaxDone where VIDTAXCODE = 3")).toDate(), QDate(2026, 4, 30));
}

}  // namespace
