/*
 * Tests the rate-table continuity check on a list of date pairs and on the LHV rows of a desk's
 * database. FirstLhvGap gives -1 for an empty or continuous list, and otherwise the index of the
 * first period that does not begin the day after the previous one ends. CheckLhvDates returns true
 * and shows one message naming the period's end when the stored rows have a gap, and returns false
 * silently when they do not.
 */
#include <gtest/gtest.h>

#include "foundation/data/lhvcheck.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"

namespace {

TEST(LhvDates, ContinuousPeriodsPassAndTheFirstGapIsNamed) {
    EXPECT_EQ(FirstLhvGap({}), -1);
    EXPECT_EQ(
        FirstLhvGap({{QDate(2008, 1, 1), QDate(2008, 6, 30)}, {QDate(2008, 7, 1), QDate(2008, 12, 31)}}), -1);
    EXPECT_EQ(FirstLhvGap({{QDate(2008, 1, 1), QDate(2008, 6, 30)},
                           {QDate(2008, 7, 1), QDate(2008, 12, 31)},
                           {QDate(2009, 1, 2), QDate(2009, 6, 30)}}),
              2);

    testsupport::DeskFixture desk;
    desk.exec(
        QStringLiteral("insert into LHV (CODE, DNA, DKA, OLP) values (1, '01.01.2008', '30.06.2008', 4)"));
    desk.exec(
        QStringLiteral("insert into LHV (CODE, DNA, DKA, OLP) values (2, '01.07.2008', '31.12.2008', 5)"));
    ui::ScopedRecordingUi rec;
    EXPECT_FALSE(CheckLhvDates());
    EXPECT_TRUE(rec->messages.isEmpty());
    desk.exec(
        QStringLiteral("insert into LHV (CODE, DNA, DKA, OLP) values (3, '02.01.2009', '30.06.2009', 5)"));
    EXPECT_TRUE(CheckLhvDates());
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_TRUE(rec->lastText().contains(QStringLiteral("около/над/ дата 30.06.2009")));
    EXPECT_TRUE(rec->lastText().endsWith(QStringLiteral("един ден след  \"ДО ДАТА\"")));
}

}  // namespace
