/*
 * Tests reading and writing the program's INI settings. It covers the connection string built from
 * protocol, server and path, and reading with case-insensitive sections and keys. Missing keys get
 * defaults, and text is read in windows-1251. Font sections are optional. The writer changes only
 * its own keys and keeps every other line, and the licence database file is written and read back.
 * The helpers write raw bytes into the scratch folder and read files back decoded as windows-1251.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "foundation/base/inifile.h"
#include "foundation/base/settings.h"
#include "foundation/base/ulog.h"
#include "tests/support/testsupport.h"

namespace {

// Writes the bytes exactly, with no encoding, and returns the full path in the scratch folder;
// Truncate drops anything an earlier run left.
QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = testsupport::scratchDir() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// Encodes the test text to the single-byte windows-1251 form the reader is expected to decode.
QByteArray cp1251(const QString& s) {
    QStringEncoder e("windows-1251");
    return e.encode(s);
}

// Decodes the whole file as windows-1251, matching cp1251 above, so written Cyrillic compares as a
// QString.
QString readText(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QStringDecoder d("windows-1251");
    return d.decode(f.readAll());
}

// Protocol 0 gives "server:path", 1 gives "\\server\" followed by the path as it stands, and 2
// gives "server@path". -1 gives the path alone, and an unknown value such as 5 returns the
// previous string unchanged.
TEST(ConnectionString, FollowsTheProtocol) {
    struct Case {
        int protocol;
        QString expected;
    } cases[] = {
        {-1, QStringLiteral("/data/tamrel.fdb")},
        {0, QStringLiteral("srv:/data/tamrel.fdb")},
        {1, QStringLiteral("\\\\srv\\/data/tamrel.fdb")},
        {2, QStringLiteral("srv@/data/tamrel.fdb")},
        {5, QStringLiteral("previous")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildConnectionString(c.protocol, QStringLiteral("srv"), QStringLiteral("/data/tamrel.fdb"),
                                        QStringLiteral("previous")),
                  c.expected)
            << c.protocol;
}

// Section and key names in mixed case ("selvaro", "SrvName", "kindserver") are still read. Keys
// absent from the file take defaults, and the cash ones come out as "1", "2" and "0".
TEST(IniSettings, DefaultsCaseInsensitiveKeysAndCyrillic) {
    const QString path =
        writeFile(QStringLiteral("case.ini"),
                  cp1251(QStringLiteral(
                      "[selvaro]\r\nDATABASE_NAME=/data/Община.fdb\r\nSrvName=srv\r\nkindserver=1\r\n"
                      "user_name=SYSDBA\r\n\r\n[SELKASA]\r\nselectedbankacc=5020\r\nSelectedKasaAcc=5010\r\n"
                      "[CashDevice]\r\ncashmodel=FP550\r\n")));
    IniSettings s;
    ReadIniSettings(path, s);
    EXPECT_EQ(s.db.databaseName, QStringLiteral("/data/Община.fdb"));
    EXPECT_EQ(s.db.kindServer, 1);
    EXPECT_EQ(s.db.kindProtocol, -1);  // no key: the path alone, whatever the server kind
    EXPECT_EQ(s.db.connectionString, QStringLiteral("/data/Община.fdb"));
    EXPECT_EQ(s.selectedBankAcc, QStringLiteral("5020"));
    EXPECT_EQ(s.selectedKasaAcc, QStringLiteral("5010"));
    EXPECT_EQ(s.cash.cashModel, QStringLiteral("FP550"));
    EXPECT_EQ(s.cash.cashLogicalNum, QStringLiteral("1"));
    EXPECT_EQ(s.cash.cashDdsYes, QStringLiteral("2"));
    EXPECT_EQ(s.cash.cashDdsNo, QStringLiteral("0"));
    EXPECT_EQ(s.logFileName, DefaultLogFileName());
    EXPECT_FALSE(s.editorsFont.has_value());
    EXPECT_FALSE(s.winPrintFont.has_value());
    EXPECT_EQ(LogFileName(), s.logFileName);  // set as the reader's last step
}

// A section that is present yields a font even when its keys are missing. The two sections default
// differently: the editor font gets charSet 1 and a default name, while the print font gets size
// and charSet 0.
TEST(IniSettings, FontSectionsAreOptionalAndKeysDefault) {
    const QString path =
        writeFile(QStringLiteral("fonts.ini"),
                  "[EditorsFont]\r\nSize=14\r\n[WinPrintFont]\r\nName=Courier\r\nStyle=3\r\n");
    IniSettings s;
    ReadIniSettings(path, s);
    ASSERT_TRUE(s.editorsFont.has_value());
    EXPECT_EQ(s.editorsFont->size, 14);
    EXPECT_FALSE(s.editorsFont->name.isEmpty());  // a default font's name
    EXPECT_EQ(s.editorsFont->charSet, 1);
    EXPECT_EQ(s.editorsFont->style, 0);
    ASSERT_TRUE(s.winPrintFont.has_value());
    EXPECT_EQ(s.winPrintFont->name, QStringLiteral("Courier"));
    EXPECT_EQ(s.winPrintFont->style, 3);
    EXPECT_EQ(s.winPrintFont->size, 0);
    EXPECT_EQ(s.winPrintFont->charSet, 0);
}

// The writer must keep the comment line, the mixed-case sections and the keys it does not own.
TEST(IniSettings, WriterWritesOnlyItsKeysAndKeepsTheRest) {
    const QString path = writeFile(QStringLiteral("write.ini"),
                                   "; comment\r\n[SELVARO]\r\nmyDosPrn=7\r\nPenaltyModel=1\r\n"
                                   "[CASHDEVICE]\r\nCashModel=MP55\r\n[SELKASA]\r\nSELECTEDBANKACC=old\r\n");
    IniSettings s;
    ReadIniSettings(path, s);
    s.logFileName = QStringLiteral("/tmp/x.log");
    s.db.databaseName = QStringLiteral("/data/б.fdb");
    s.db.password = QStringLiteral("secret");
    s.selectedBankAcc = QStringLiteral("5030");
    s.diffDays = 1;
    s.hasRemotePenalty = 1;
    s.myDosPrn = 99;     // never written
    s.penaltyModel = 5;  // never written
    ASSERT_TRUE(WriteIniSettings(path, s));
    const QString text = readText(path);
    // The original opening must survive unchanged, and the bank account key must be rewritten in
    // place and not added a second time, so it occurs once.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("; comment\r\n[SELVARO]\r\nmyDosPrn=7\r\nPenaltyModel=1\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("SELECTEDBANKACC=5030\r\n"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("bankacc"), Qt::CaseInsensitive), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("CashModel=MP55")));
    EXPECT_TRUE(text.contains(QStringLiteral("database_name=/data/б.fdb")));
    // A section missing from the file is created together with its key.
    EXPECT_TRUE(text.contains(QStringLiteral("[RemotePenalty]\r\nHasRemotePenalty=1")));
    EXPECT_TRUE(text.contains(QStringLiteral("DiffDays=1")));
    // Reading back shows that keys the writer does not own kept their file values, 7 and 1 instead
    // of 99 and 5, and that the password and log file name were written.
    IniSettings back;
    ReadIniSettings(path, back);
    EXPECT_EQ(back.myDosPrn, 7);
    EXPECT_EQ(back.penaltyModel, 1);
    EXPECT_EQ(back.db.password, QStringLiteral("secret"));
    EXPECT_EQ(back.logFileName, QStringLiteral("/tmp/x.log"));
}

TEST(IniSettings, LicencesFileRoundTrip) {
    const QString path = testsupport::scratchDir() + QStringLiteral("/Vorlesk.ini");
    DbConnectionSettings c;
    c.databaseName = QStringLiteral("/lic/vorlesk.fdb");
    c.serverName = QStringLiteral("host");
    c.kindServer = 1;
    c.kindProtocol = 0;
    c.userName = QStringLiteral("SYSDBA");
    c.password = QStringLiteral("pw");
    ASSERT_TRUE(WriteLicIniSettings(path, c));
    EXPECT_TRUE(readText(path).startsWith(QStringLiteral("[Vorlesk]\r\ndatabase_name=/lic/vorlesk.fdb\r\n")));
    DbConnectionSettings back;
    ReadLicIniSettings(path, back);
    // With protocol 0 and server "host", reading builds "host:path", the same rule
    // BuildConnectionString follows.
    EXPECT_EQ(back.connectionString, QStringLiteral("host:/lic/vorlesk.fdb"));
    EXPECT_EQ(back.password, QStringLiteral("pw"));
}

}  // namespace
