// The built rent report program started as a user starts it: from a folder of its own with the
// settings file and the template beside it, on a prepared database, worked from the keyboard by
// the test's user (tests/user/druseluser.cpp) on the offscreen platform. The document it writes is
// read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "closing/tests/revenuefixture.h"
#include "foundation/base/inifile.h"
#include "foundation/tests/desktest.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/system.h"
#include "rentreport/tests/rtftext.h"
#include "tests/support/testsupport.h"

namespace {

using rentreporttest::Decoded;

class DruselProcess : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        closingtest::AddRevenueLedger(*desk);
    }
};

TEST_F(DruselProcess, AUserTypesTheConditionsAndGetsTheReport) {
    // The program's folder: the program, its settings file and the template.
    const QString program = folder + QStringLiteral("/drusel");
    QDir(program).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QFile::copy(testsupport::binFolder() + QStringLiteral("/Drusel"),
                            program + QStringLiteral("/Drusel")));
    QFile::setPermissions(program + QStringLiteral("/Drusel"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::copy(sys::findFileNoCase(testsupport::binFolder(), QStringLiteral("RentExspr.rtf")),
                            program + QStringLiteral("/RentExspr.rtf")));
    IniFile ini;
    ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"), dbPath);
    ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("SrvName"), QString());
    ini.writeInteger(QStringLiteral("SELVARO"), QStringLiteral("KindProtocol"), -1);
    ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("Password"), QStringLiteral("masterkey"));
    ASSERT_TRUE(ini.save(program + QStringLiteral("/Selvaro.ini")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZV_DRUSEL_USER));
    env.insert(QStringLiteral("ZV_USER_KIND"), QStringLiteral("Пом"));
    env.insert(QStringLiteral("ZV_USER_FROM"), QStringLiteral("01.03.2026"));
    env.insert(QStringLiteral("ZV_USER_TO"), QStringLiteral("31.03.2026"));
    QProcess drusel;
    drusel.setProcessEnvironment(env);
    drusel.setWorkingDirectory(folder);
    drusel.start(program + QStringLiteral("/Drusel"), {});
    ASSERT_TRUE(drusel.waitForStarted(20000));
    if (!drusel.waitForFinished(90000)) {
        // Killed only once the test has let go of the database: alone in the engine's lock
        // table, the program leaves it locked for nobody.
        desk->disconnect();
        datam = nullptr;
        drusel.kill();
        drusel.waitForFinished(20000);
        FAIL() << "the program did not end within 90 s: " << drusel.readAllStandardError().toStdString();
    }
    const QString told = QString::fromUtf8(drusel.readAllStandardError());
    EXPECT_EQ(drusel.exitStatus(), QProcess::NormalExit) << told.toStdString();
    EXPECT_EQ(drusel.exitCode(), 0) << told.toStdString();
    // The dates typed whole from the keyboard are the fields' dates.
    EXPECT_TRUE(told.contains(QStringLiteral("user: deFrom holds 01.03.2026"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("user: deTo holds 31.03.2026"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("user: pressed Добре"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("user: gave up"))) << told.toStdString();
    // The offscreen desktop has nothing to open the document with: the program says so, naming it.
    EXPECT_TRUE(told.contains(QStringLiteral("user: message: Не намирам програма, с която да отворя файла ") +
                              QDir::toNativeSeparators(program + QStringLiteral("/RentExspr.Doc"))))
        << told.toStdString();

    // The document of the first model, written beside the program.
    const QString document = program + QStringLiteral("/RentExspr.Doc");
    QFile out(document);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << told.toStdString();
    const QByteArray text = out.readAll();
    const QString decoded = Decoded(QString::fromLatin1(text));
    EXPECT_TRUE(decoded.contains(
        QStringLiteral("Справка за платени суми от: 01.03.2026 до: 31.03.2026 за Помещения")))
        << decoded.toStdString();
    EXPECT_TRUE(text.contains("1/2026"));
    EXPECT_TRUE(text.contains(rtf::encodeText(QStringLiteral("Наем за март 2026"))));
    EXPECT_FALSE(text.contains("<<"));
}

}  // namespace
