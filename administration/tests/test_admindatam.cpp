// The administration program's data module: start-up on a desk's database.
#include <gtest/gtest.h>

#include "administration/tests/adminfixture.h"
#include "platform/ui/recordingui.h"

TEST(AdminDatam, StartsOnTheDesksDatabaseAndLoadsTheConfiguration) {
    ui::ScopedRecordingUi ui;
    // Constructed without an argument, the fixture is expected to be connected already, since no
    // connect call follows.
    admintest::AdminFixture f;
    admin::TDatam& d = f.datam();
    EXPECT_TRUE(d.db.isConnected());
    EXPECT_TRUE(d.iniRead);
    // The module reached through the global admin::Datam must be this fixture's instance.
    EXPECT_EQ(admin::Datam, &d);
    EXPECT_EQ(d.InstitutionConfig.RInstitution, QStringLiteral("Община Тестово"));
    EXPECT_EQ(d.InstitutionConfig.RNYear, 2026);
    EXPECT_EQ(d.InstitutionConfig.RRemoteLocationId, QStringLiteral("00"));
    // A sound start records no message; on failure, every recorded text is printed, one per line.
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->texts().join(QLatin1Char('\n')).toStdString();
}
