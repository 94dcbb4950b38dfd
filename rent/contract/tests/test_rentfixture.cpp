// The shared rent fixture concludes a contract the desk can work with.
#include <gtest/gtest.h>

#include "platform/ui/recordingui.h"
#include "rent/contract/tests/rentfixture.h"

TEST(RentFixture, ConcludesARunningContractWithItsPartidas) {
    ui::ScopedRecordingUi rec;
    renttest::RentFixture f;
    const int id = f.Conclude();
    ASSERT_GT(id, 0);
    EXPECT_EQ(f.count("select count(*) from DogRent where ISEND = 0"), 1);
    EXPECT_EQ(f.count("select count(*) from Mobj where ID = 7 and ISBUSY = 1"), 1);
    EXPECT_GE(f.count("select count(*) from Party"), 1);
}
