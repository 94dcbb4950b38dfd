/*
 * Tests the enterprise configuration rules against a database fixture: Read loads the
 * configuration row into TEnterpriseConfig, Check and Save apply the rules in a fixed order, and
 * Save takes the invoice number shown when the form was read. That number is what lets Save keep
 * numbers that desks drew in the meantime. SetUp fills a valid base row that each check case then
 * breaks one rule at a time. The rules object is built anew per call over the fixture's read and
 * write transactions, and every refusal must leave both the row and the write transaction
 * untouched. The cash-order counter, the year and prefix helpers, and editing the licence ini file
 * follow the same pattern.
 */
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTextStream>
#include <chrono>
#include <functional>
#include <thread>

#include "administration/enterpriseconfig.h"
#include "administration/tests/configfixture.h"
#include "foundation/base/inifile.h"
#include "foundation/options/frmdbreg.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/service.h"
#include "tests/support/lostconnection.h"
#include "tests/support/testsupport.h"

using admin::TEnterpriseConfig;
using admin::TEnterpriseConfigRules;

namespace {

class EnterpriseConfigTest : public admintest::ConfigTest {
  protected:
    void SetUp() override {
        ConfigTest::SetUp();
        // Every field the checks look at is given a valid value, INVFROMNUM 120 is the number the
        // invoice tests draw from, and HASDDSBYLIX 0 answers the question on VAT over interest.
        exec(QStringLiteral(
            "update Cfg set REGIONCODE = '16', NASMECODE = '56784', BOSS = 'Иван Петров', MOL = 'Мария', "
            "BULSTAT = '000471504', HASDDSBYLIX = 0, INVFROMNUM = 120, INVTONUM = 900, NYEAR = 2026"));
    }

    // Built anew on each call over the fixture's read and write transactions.
    TEnterpriseConfigRules rules() { return TEnterpriseConfigRules(*read, *write); }
    // What the checks look at, and the numbers: enough to see that nothing was written.
    QString stored() {
        // The fields are joined with '|' into one string, so a single comparison shows whether any
        // of them changed.
        return scalar(QStringLiteral(
                          "select INSTITUTION || '|' || BOSS || '|' || MOL || '|' || INVFROMNUM || '|' || "
                          "NYEAR || '|' || DDSRATE || '|' || ISDDS || '|' || OWNERSTATE || '|' || "
                          "REMOTELOCATIONID from Cfg"))
            .toString();
    }
    // Draws an invoice number on another connection and commits it, as a desk does.
    int drawInvoiceNumber() {
        return scalar(QStringLiteral("select NNUMINVOICE from GETNUMINVOICE")).toInt();
    }
};

// Each case breaks one rule, and some break later rules as well, to pin down the order. "invalid
// bulstat" also clears the region and the representative but reports only the Bulstat, and "no
// region" also clears the settlement but reports the region, so the first broken rule wins.
TEST_F(EnterpriseConfigTest, EachRefusalIsShownInItsOrderAndWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(TEnterpriseConfig&)> change;
        QString message;
    };
    const std::vector<Case> cases = {
        {"invalid bulstat (and every later rule broken too)",
         [](TEnterpriseConfig& c) {
             c.bulstat = QStringLiteral("123");
             c.regionCode.clear();
             c.boss.clear();
         },
         QStringLiteral("Невалиден Булстат")},
        {"no region",
         [](TEnterpriseConfig& c) {
             c.regionCode.clear();
             c.nasmeCode.clear();
         },
         QStringLiteral("Неизбрана област")},
        {"no settlement", [](TEnterpriseConfig& c) { c.nasmeCode.clear(); },
         QStringLiteral("Неизбрано населено място")},
        {"VAT registered with rate 0",
         [](TEnterpriseConfig& c) {
             c.isDds = 1;
             c.ddsRate = 0;
             // A rate of 0 together with year 2006 reports the rate, so the rate is checked before
             // the year.
             c.nYear = 2006;
         },
         QStringLiteral("Въведете процент за ДДС")},
        {"a negative rate", [](TEnterpriseConfig& c) { c.ddsRate = -5; },
         QStringLiteral("Въведете процент за ДДС")},
        {"a negative rate without VAT registration",
         [](TEnterpriseConfig& c) {
             c.isDds = 0;
             // A negative rate is refused even without VAT registration.
             c.ddsRate = -5;
         },
         QStringLiteral("Въведете процент за ДДС")},
        {"year before 2007", [](TEnterpriseConfig& c) { c.nYear = 2006; },
         QStringLiteral("Финансовата година не може да предхожда 2007 г.")},
        {"no representative", [](TEnterpriseConfig& c) { c.boss = QString(); },
         QStringLiteral("Въведи преставляващ предприятието")},
        {"no materially responsible person", [](TEnterpriseConfig& c) { c.mol = QString(); },
         QStringLiteral("Въведи МОЛ")},
        {"subordinate office without an office",
         [](TEnterpriseConfig& c) {
             c.ownerState = 1;
             c.remoteLocationId.clear();
         },
         QStringLiteral("Указали сте,че инсталацията е за отдалечен офис,но не сте избрали офиса")},
        {"invoice number lowered",
         [](TEnterpriseConfig& c) {
             c.invFromNum = 119;
             // The lowered invoice number is reported even though the VAT-on-interest choice is
             // missing too, so the number is checked before that choice.
             c.hasDdsByLix = -1;
         },
         QStringLiteral("Непозволено връщане на стойност на текущ номер на фактури")},
        {"no choice of VAT on interest", [](TEnterpriseConfig& c) { c.hasDdsByLix = -1; },
         QStringLiteral("Въведете начислява ли се или не ДДС върху начислените лихви по финансови "
                        "задължения")},
    };
    const QString before = stored();
    for (const Case& c : cases) {
        // Read afresh each time so one case's changes cannot carry into the next.
        TEnterpriseConfig cfg = rules().Read();
        // A valid base means the refusal below can come only from the case's change.
        ASSERT_EQ(TEnterpriseConfigRules::Check(cfg), QString()) << "the base configuration is valid";
        // Shown is 120 as read, so the invoice case's 119 counts as lowering it.
        const int shown = cfg.invFromNum;
        // INSTITUTION is not checked but is part of stored(), so any write would show up in the
        // comparison below.
        cfg.institution = QStringLiteral("Не се записва");
        c.change(cfg);
        rec->messages.clear();
        EXPECT_FALSE(rules().Save(cfg, shown)) << c.what;
        ASSERT_EQ(rec->messages.size(), 1) << c.what;
        EXPECT_EQ(rec->lastText(), c.message) << c.what;
        // The invoice number gets an error box, the others a warning.
        EXPECT_EQ(rec->messages.last().icon,
                  c.message.startsWith(QStringLiteral("Непозволено")) ? ui::Icon::Error : ui::Icon::Warning)
            << c.what;
        EXPECT_EQ(stored(), before) << c.what;
        // A refusal must also leave no write transaction open.
        EXPECT_FALSE(write->isActive()) << c.what;
    }
}

TEST_F(EnterpriseConfigTest, SaveWritesTheFormAsTheDeskReadsIt) {
    // The office row lets ViewCfg resolve the office's name below.
    exec(QStringLiteral("insert into Rml (ID, NAME) values ('07', 'Клон Запад')"));
    TEnterpriseConfig c = rules().Read();
    const int shown = c.invFromNum;
    c.institution = QStringLiteral("Община Нова");
    // The bank account and postal code are stored trimmed ("  BG11 " becomes "BG11", " 4000"
    // becomes "4000"), while ddsPersonDlj keeps its spaces, as the bracketed end of the expected
    // string shows.
    c.bankAcc = QStringLiteral("  BG11 ");
    c.pkod = QStringLiteral(" 4000");
    c.lastDr = QStringLiteral("01.02.2020");
    // An empty date is stored as an empty string, not NULL: coalesce would give 'null', but the
    // expected text has nothing between the bars.
    c.lastDp.clear();
    c.isDds = 1;
    c.ddsRate = 9;
    c.hasDdsByLix = 2;
    c.invFromNum = 500;
    c.invToNum = 400;  // an end below the start is accepted
    c.ownerState = 1;
    c.remoteLocationId = QStringLiteral("07");
    c.hasTransfer = 1;
    c.ddsPersonDlj = QStringLiteral("  счетоводител ");
    ASSERT_TRUE(rules().Save(c, shown)) << rec->lastText().toStdString();
    EXPECT_TRUE(rec->messages.isEmpty());
    // In order: institution, account, code, two dates, ISDDS 1, rate 9, HASDDSBYLIX 2, numbers 500
    // and 400, remote ownership 1, office 07, transfer 1, duties in brackets.
    EXPECT_EQ(
        scalar(QStringLiteral(
                   "select INSTITUTION || '|' || BANKACC || '|' || PKOD || '|' || LASTDR || '|' || "
                   "coalesce(LASTDP, 'null') || '|' || ISDDS || '|' || cast(DDSRATE as integer) || '|' || "
                   "HASDDSBYLIX || '|' "
                   "|| INVFROMNUM || '|' || INVTONUM || '|' || OWNERSTATE || '|' || REMOTELOCATIONID || "
                   "'|' || HASTRANSFERTOCOMMONBASE || '|[' || DDSPERSONDLJ || ']' from Cfg"))
            .toString(),
        QStringLiteral("Община Нова|BG11|4000|01.02.2020||1|9|2|500|400|1|07|1|[  "
                       "счетоводител ]"));
    EXPECT_EQ(scalar(QStringLiteral("select RREMOTELOCATIONNAME from ViewCfg")).toString(),
              QStringLiteral("Клон Запад"));

    // Back to the central office: "00" and no transfer; without VAT no VAT on interest.
    c = rules().Read();
    EXPECT_EQ(c.remoteLocationId, QStringLiteral("07"));
    c.ownerState = 0;
    c.isDds = 0;
    // hasDdsByLix still holds 2 from the read, yet 0 is stored because isDds is 0; the office
    // becomes "00" and the transfer 0 because ownerState is 0.
    ASSERT_TRUE(rules().Save(c, c.invFromNum));
    EXPECT_EQ(scalar(QStringLiteral("select OWNERSTATE || '|' || REMOTELOCATIONID || '|' || "
                                    "HASTRANSFERTOCOMMONBASE || '|' || HASDDSBYLIX from Cfg"))
                  .toString(),
              QStringLiteral("0|00|0|0"));
}

TEST_F(EnterpriseConfigTest, InvoiceNumberDrawnWhileTheWindowIsOpenIsNeverLowered) {
    TEnterpriseConfig c = rules().Read();
    const int shown = c.invFromNum;
    ASSERT_EQ(shown, 120);
    // Desks draw 120 and 121 meanwhile.
    EXPECT_EQ(drawInvoiceNumber(), 120);
    // The stored counter is now 122, while the form still holds 120.
    EXPECT_EQ(drawInvoiceNumber(), 121);

    // Left as shown: the desks' number stays.
    ASSERT_TRUE(rules().Save(c, shown));
    // The form's number equals the one shown, so Save keeps the stored 122 instead of writing back
    // 120.
    EXPECT_EQ(scalar(QStringLiteral("select INVFROMNUM from Cfg")).toInt(), 122);

    // Typed above the shown number but below the stored one: refused.
    c = rules().Read();
    // shownAgain is 122, read after the earlier draws.
    const int shownAgain = c.invFromNum;
    drawInvoiceNumber();
    drawInvoiceNumber();  // stored 124
    // 123 is above the shown 122 but below the stored 124, so it would hand out numbers a desk has
    // already used.
    c.invFromNum = 123;
    rec->messages.clear();
    EXPECT_FALSE(rules().Save(c, shownAgain));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Непозволено връщане на стойност на текущ номер на фактури"));
    EXPECT_EQ(scalar(QStringLiteral("select INVFROMNUM from Cfg")).toInt(), 124);

    // Equal to the stored one, or raised: written.
    c.invFromNum = 124;
    // A number equal to the stored one is accepted, and a raised one is written as typed.
    EXPECT_TRUE(rules().Save(c, shownAgain));
    c.invFromNum = 1000;
    EXPECT_TRUE(rules().Save(c, shownAgain));
    EXPECT_EQ(scalar(QStringLiteral("select INVFROMNUM from Cfg")).toInt(), 1000);
}

TEST_F(EnterpriseConfigTest, SaveWaitsForADeskDrawingANumberAndKeepsIt) {
    TEnterpriseConfig c = rules().Read();
    const int shown = c.invFromNum;
    // A desk has drawn a number in a posting that is still running.
    fb::Database deskDb;
    deskDb.open(testsupport::connectParams(desk->dbPath));
    // A read-committed transaction on a separate connection that draws a number and is not
    // committed stands in for a posting still running.
    fb::Transaction posting(deskDb, fb::Isolation::ReadCommitted);
    posting.start();
    fb::Query draw(posting, QStringLiteral("select NNUMINVOICE from GETNUMINVOICE"));
    EXPECT_EQ(draw.scalar().toInt(), 120);
    // Only the query is closed; the transaction stays open and keeps its draw uncommitted.
    draw.close();
    // The posting ends once the save waits for it.
    bool waited = false;
    // waitForRunningStatement reports whether it saw a statement running on the desk database.
    // Only after that is the posting committed, so the commit arrives while Save is still in
    // progress.
    std::thread finish([&] {
        waited = testsupport::waitForRunningStatement(testsupport::connectParams(desk->dbPath));
        posting.commit();
    });
    // Runs on the test thread and cannot finish until the posting commits.
    const bool saved = rules().Save(c, shown);
    // Joined before waited is read, so the flag is not read while the thread may still write it.
    finish.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(saved) << rec->lastText().toStdString();
    // 121: the committed draw moved the counter from 120 to 121, and Save, holding the shown 120,
    // kept 121 rather than lowering it.
    EXPECT_EQ(scalar(QStringLiteral("select INVFROMNUM from Cfg")).toInt(), 121);
}

TEST_F(EnterpriseConfigTest, WithoutAConfigurationRowTheSaveChangesNothing) {
    exec(QStringLiteral("delete from Cfg"));
    TEnterpriseConfig c = rules().Read();
    // With no row, Read falls back to year 2007 and invoice numbers 1 to 100000.
    EXPECT_EQ(c.nYear, 2007);
    EXPECT_EQ(c.invFromNum, 1);
    EXPECT_EQ(c.invToNum, 100000);
    // The required fields are filled so the checks pass and Save goes as far as writing.
    c.bulstat = QStringLiteral("000471504");
    c.regionCode = QStringLiteral("16");
    c.nasmeCode = QStringLiteral("56784");
    c.boss = c.mol = QStringLiteral("X");
    EXPECT_TRUE(rules().Save(c, c.invFromNum));
    // Save reports success, yet no configuration row is created.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Cfg")).toInt(), 0);
}

TEST_F(EnterpriseConfigTest, AFailedWriteSaysSoAndIsPassedOn) {
    TEnterpriseConfig c = rules().Read();
    c.institution = QStringLiteral("Не се записва");
    // The connection is lost and cannot be made again (a lost one alone is made again quietly).
    fb::Service service(QStringLiteral("service_mgr"), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    // Dropping the attachment alone would be restored quietly, so the database is also shut down
    // and the reconnect fails too.
    testsupport::DropAttachment(db);
    service.shutDown(desk->dbPath, 0);
    // Save shows its message and then throws the database error on to the caller.
    EXPECT_THROW(rules().Save(c, c.invFromNum), fb::Error);
    // Brought back online before the checks, because the scalar below needs the database.
    service.bringOnline(desk->dbPath);
    EXPECT_EQ(rec->lastText(), QStringLiteral("Грешка при запис на данни"));
    EXPECT_EQ(rec->messages.last().icon, ui::Icon::Error);
    // The fixture's stored institution is unchanged, so nothing from the failed save was kept.
    EXPECT_EQ(scalar(QStringLiteral("select INSTITUTION from Cfg")).toString(),
              QStringLiteral("Община Тестово"));
}

TEST(EnterpriseConfigFields, YearRangeAndInvoicePrefix) {
    // The last year is one past the greater of the two arguments: (2026, 2026) gives 2027, (2030,
    // 2026) gives 2031, and (2008, 2026) gives 2027.
    EXPECT_EQ(admin::LastFinancialYear(2026, 2026), 2027);
    EXPECT_EQ(admin::LastFinancialYear(2030, 2026), 2031);
    EXPECT_EQ(admin::LastFinancialYear(2008, 2026), 2027);
    // Letters are dropped from the prefix: "1a 2b34" gives "1 23", and Cyrillic letters alone give
    // an empty string.
    EXPECT_EQ(admin::InvoicePrefixText(QStringLiteral("1a 2b34")), QStringLiteral("1 23"));
    EXPECT_EQ(admin::InvoicePrefixText(QStringLiteral("АБ")), QString());
}

// ---------------------------------------------------------------- "ПКО-Set"

TEST_F(EnterpriseConfigTest, PkoNumberIsOnlyRaised) {
    struct Case {
        const char* what;
        int stored;
        QString answer;
        int after;
        QString message;
    };
    const QString lowered = QStringLiteral("Не се разрешава връщането на номера на ПКО");
    // Each case stores a counter, gives an answer, and expects the counter and message that
    // follow. "4x" over 40 is refused as a lowering; "abc" over 0 changes nothing and says
    // nothing; " 75 " is trimmed and written.
    const std::vector<Case> cases = {
        {"equal", 40, QStringLiteral("40"), 40, QString()},
        {"lower", 40, QStringLiteral("39"), 40, lowered},
        {"not a number over a counter", 40, QStringLiteral("4x"), 40, lowered},
        {"not a number over 0", 0, QStringLiteral("abc"), 0, QString()},
        {"higher", 40, QStringLiteral(" 75 "), 75, QString()},
    };
    for (const Case& c : cases) {
        // The counter is set through a bound parameter for each case before the rules read it.
        exec(QStringLiteral("update Vidorder set NUM = :n where CODE = 1"),
             {{QStringLiteral("n"), c.stored}});
        TEnterpriseConfigRules r = rules();
        const int shown = r.ReadPkoNumber();
        EXPECT_EQ(shown, c.stored) << c.what;
        rec->messages.clear();
        // SetPkoNumber returns true only when the counter changed, so an answer equal to it
        // returns false with no message.
        EXPECT_EQ(r.SetPkoNumber(shown, c.answer), c.after != c.stored) << c.what;
        EXPECT_EQ(rec->lastText(), c.message) << c.what;
        EXPECT_EQ(scalar(QStringLiteral("select NUM from Vidorder where CODE = 1")).toInt(), c.after)
            << c.what;
        // Neither a refusal nor a write may leave the write transaction open.
        EXPECT_FALSE(write->isActive()) << c.what;
    }
}

TEST_F(EnterpriseConfigTest, PkoNumberDrawnPastTheAnswerMeanwhileStays) {
    exec(QStringLiteral("update Vidorder set NUM = 10 where CODE = 1"));
    TEnterpriseConfigRules r = rules();
    const int shown = r.ReadPkoNumber();
    // Desks issue cash orders up to 60 while the box is open.
    exec(QStringLiteral("update Vidorder set NUM = 60 where CODE = 1"));
    // 50 is above the shown 10 but below the stored 60, so it is refused and 60 stays.
    EXPECT_FALSE(r.SetPkoNumber(shown, QStringLiteral("50")));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Не се разрешава връщането на номера на ПКО"));
    EXPECT_EQ(scalar(QStringLiteral("select NUM from Vidorder where CODE = 1")).toInt(), 60);
    // Raised above them: written.
    EXPECT_TRUE(r.SetPkoNumber(shown, QStringLiteral("61")));
    EXPECT_EQ(scalar(QStringLiteral("select NUM from Vidorder where CODE = 1")).toInt(), 61);
}

// ---------------------------------------------------------------- "Настройка" over "Vorlesk.ini"

TEST_F(EnterpriseConfigTest, LicenceSettingsAreWrittenWithTheFileOtherKeysKept) {
    const QString path = desk->folder + QStringLiteral("/Vorlesk.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&f);
        // Besides the keys the dialog edits, the file holds an extra key and another section, to
        // show that writing keeps them.
        out << "[Vorlesk]\ndatabase_name=/data/lic.fdb\nSrvName=srv1\nKindServer=1\nKindProtocol=0\n"
               "user_name=LIC\nPassword=secret\nExtra=keep me\n[Other]\nKey=stays\n";
    }
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmDBLicRegF&>(d);
        EXPECT_EQ(dlg.edDatabase->text(), QStringLiteral("/data/lic.fdb"));
        EXPECT_EQ(dlg.edServer->text(), QStringLiteral("srv1"));
        EXPECT_EQ(dlg.edUser->text(), QStringLiteral("LIC"));
        // The password field masks what is typed.
        EXPECT_EQ(dlg.edPassword->echoMode(), QLineEdit::Password);
        dlg.edDatabase->setText(QStringLiteral("/data/lic2.fdb"));
        dlg.edUser->setText(QStringLiteral("LIC2"));
        dlg.btnOk->click();
        return dlg.result();
    });
    // Reads the file, shows the connection dialog, and writes the result back.
    admin::EditLicenceSettings(path);
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("Vorlesk"), QStringLiteral("database_name")),
              QStringLiteral("/data/lic2.fdb"));
    EXPECT_EQ(ini.readString(QStringLiteral("Vorlesk"), QStringLiteral("user_name")), QStringLiteral("LIC2"));
    // The password was not touched in the dialog and keeps its value.
    EXPECT_EQ(ini.readString(QStringLiteral("Vorlesk"), QStringLiteral("Password")),
              QStringLiteral("secret"));
    // The fallback -5 tells a stored 0 apart from a missing key.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Vorlesk"), QStringLiteral("KindProtocol"), -5), 0);
    EXPECT_EQ(ini.readString(QStringLiteral("Vorlesk"), QStringLiteral("Extra")), QStringLiteral("keep me"));
    EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("Key")), QStringLiteral("stays"));

    // Cancelled: the file is written back as it was read.
    admin::EditLicenceSettings(path);
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("Vorlesk"), QStringLiteral("user_name")),
              QStringLiteral("LIC2"));

    // No file yet: cancelled, it is created with the defaults.
    const QString missing = desk->folder + QStringLiteral("/new/Vorlesk.ini");
    // Only the folder is made; the file itself is left for EditLicenceSettings to create.
    QDir().mkpath(desk->folder + QStringLiteral("/new"));
    admin::EditLicenceSettings(missing);
    ASSERT_TRUE(QFile::exists(missing));
    // -1 rather than the fallback -5 shows the default was written into the new file.
    EXPECT_EQ(IniFile(missing).readInteger(QStringLiteral("Vorlesk"), QStringLiteral("KindProtocol"), -5),
              -1);
}

}  // namespace
