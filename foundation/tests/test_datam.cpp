/*
 * Tests the data module TDatam and its helper functions against a test database that DeskFixture
 * creates and connects. The areas covered are the configuration globals loaded on connect, the
 * server date, closed months, and user rights and automatic numbers per kind of rent relation.
 * Also covered are licence settings, document number texts and numbering procedures, partida
 * descriptions, person loading and the warning built after a limbo recovery. ui::ScopedRecordingUi
 * captures the messages the code would show. The numbering tests start trWrite themselves, because
 * those calls draw inside the caller's write transaction.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <set>

#include "foundation/base/application.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/data/limborecovery.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/twophase.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::DeskFixture;

// The fixture connects with the work year and office code chosen here, and connecting derives the
// globals checked below: the year's first and last days, the office code copied into
// InstitutionConfig and the header built from the configuration row.
TEST(DataModule, ConfigurationAndDerivedGlobals) {
    DeskFixture::Options o;
    o.year = 2009;
    o.onr = QStringLiteral("03");
    DeskFixture desk(o);
    EXPECT_EQ(WorkYear, 2009);
    EXPECT_EQ(WorkYearFirstDay, QDate(2009, 1, 1));
    EXPECT_EQ(WorkYearLastDay, QDate(2009, 12, 31));
    // StartYear follows the clock's current year, not the configured work year.
    EXPECT_EQ(StartYear, sys::today().year());
    EXPECT_EQ(InstitutionConfig.RRemoteLocationId, QStringLiteral("03"));
    EXPECT_DOUBLE_EQ(InstitutionConfig.RDDSRATE, 20);
    EXPECT_EQ(InstitutionHeader, QStringLiteral("Община Тестово  ул. Първа 1 Централно управление"));
    EXPECT_FALSE(CfgHasLic);
    // ClearKTside takes the office code from the loaded configuration instead of leaving it empty.
    ClearKTside();
    EXPECT_EQ(TKTside.Onr, QStringLiteral("03"));
}

TEST(DataModule, MissingConfigurationRowEndsTheProgram) {
    DeskFixture::Options o;
    // Connecting waits until the configuration row has been deleted, so the data module reads an
    // empty CFG.
    o.connect = false;
    DeskFixture desk(o);
    desk.exec(QStringLiteral("delete from CFG"));
    ui::ScopedRecordingUi rec;
    desk.connect();
    // A missing CFG row gives exactly one error message and ends the application instead of
    // running on without configuration.
    EXPECT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(rec->messages[0].caption, QStringLiteral("Грешка"));
    EXPECT_TRUE(AppTerminated());
}

TEST(DataModule, ServerDateIsTheServersDayOrTheDaySetOnTheClock) {
    DeskFixture desk;
    {
        // While ScopedToday holds a day, ServerDate returns that day without asking the server.
        sys::ScopedToday day(QDate(2026, 3, 31));
        EXPECT_EQ(desk.datam().ServerDate(), QDate(2026, 3, 31));
    }
    // An invalid date clears the held day, so ServerDate must ask the server; the expected value
    // is read through a separate connection for comparison.
    sys::ScopedToday systemClock{QDate()};
    EXPECT_FALSE(sys::todayIsSet());
    fb::Database db;
    db.open(testsupport::connectParams(desk.dbPath));
    fb::Transaction tr(db);
    tr.start();
    const QDate server =
        fb::Query(tr, QStringLiteral("select current_timestamp from rdb$database")).scalar().toDate();
    tr.commit();
    EXPECT_EQ(desk.datam().ServerDate(), server);
}

TEST(DataModule, IsMonthOpenReadsMend) {
    DeskFixture desk;
    // MEND holds one row per year with a column per month, and a year without a row counts as
    // open.
    desk.exec(QStringLiteral("delete from MEND"));   // the configuration's year made its row
    EXPECT_TRUE(desk.datam().IsMonthOpen(5, 2026));  // no row for the year
    desk.exec(QStringLiteral("insert into MEND (NY, M5) values (2026, 1)"));
    // Only a value of 1 closes a month: null and 0 both leave it open, and another year's row is
    // not used.
    EXPECT_FALSE(desk.datam().IsMonthOpen(5, 2026));
    EXPECT_TRUE(desk.datam().IsMonthOpen(6, 2026));  // null
    desk.exec(QStringLiteral("update MEND set M6 = 0 where NY = 2026"));
    EXPECT_TRUE(desk.datam().IsMonthOpen(6, 2026));
    EXPECT_TRUE(desk.datam().IsMonthOpen(5, 2025));
    // A month outside 1 to 12 is not turned into false; the database error reaches the caller.
    EXPECT_THROW(desk.datam().IsMonthOpen(13, 2026), fb::Error);
}

TEST(DataModule, RightsOnKindsOfRentRelation) {
    DeskFixture desk;
    desk.exec(QStringLiteral(
        "insert into VIDNA (CODE, NAME, HASUSERRIGHTS, ENABLEDUSERS) values (1, 'А', 1, '3, 12')"));
    desk.exec(QStringLiteral(
        "insert into VIDNA (CODE, NAME, HASUSERRIGHTS, ENABLEDUSERS) values (2, 'Б', 0, '3')"));
    TDatam& d = desk.datam();
    // ENABLEDUSERS is a comma-separated list of user ids, read only when HASUSERRIGHTS is 1; user
    // 1 is refused although "12" holds the digit 1, so ids are compared whole.
    EXPECT_TRUE(d.UserMayUseVidNa(1, 12));
    EXPECT_TRUE(d.UserMayUseVidNa(1, 3));
    EXPECT_FALSE(d.UserMayUseVidNa(1, 1));  // no substring match
    EXPECT_FALSE(d.UserMayUseVidNa(1, 2));
    // With rights switched off, or with no such kind at all, every user is allowed.
    EXPECT_TRUE(d.UserMayUseVidNa(2, 7));   // rights not switched on
    EXPECT_TRUE(d.UserMayUseVidNa(99, 7));  // no such kind
    int has = -1;
    QString users;
    // GetVidNaRights hands back the raw flag and the raw list through its reference arguments.
    d.GetVidNaRights(1, has, users);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(users, QStringLiteral("3, 12"));
}

TEST(DataModule, AutomaticContractNumbers) {
    struct Case {
        QString serial, fill;
        int width, from;
        QString expected;
    } cases[] = {
        {QStringLiteral("A"), QStringLiteral("0"), 5, 41, QStringLiteral("A0042")},
        {QStringLiteral("A"), QString(), 5, 41, QStringLiteral("A42")},
        {QStringLiteral("A"), QStringLiteral("00"), 6, 41, QStringLiteral("A000042")},
    };
    // ComposeVidNaNumber adds the fill text between serial and number until the width is reached:
    // "A" and 42 with fill "0" and width 5 become "A" "00" "42". An empty fill adds nothing. The
    // fill "00" with width 6 gives seven characters, because whole fill pieces are added until the
    // length is at least the width.
    for (const Case& c : cases)
        EXPECT_EQ(ComposeVidNaNumber(c.serial, c.from + 1, c.fill, c.width), c.expected);

    DeskFixture desk;
    desk.exec(
        QStringLiteral("insert into VIDNA (CODE, NAME, USEAUTONUM, SERIALNUM, FROMNUM, BLANKZERO, LENGTHNUM) "
                       "values (1, 'А', 1, 'A', 41, '0', 5)"));
    desk.exec(QStringLiteral("insert into VIDNA (CODE, NAME, USEAUTONUM) values (2, 'Б', 0)"));
    TDatam& d = desk.datam();
    // trWrite is started here to show that NextVidNaAutoNumber uses its own transaction: the
    // caller's stays active, and the raised FROMNUM is still 43 after the caller rolls back.
    d.trWrite.start();  // the caller's work is neither committed nor touched
    QString number;
    // FROMNUM holds the last number handed out; each call raises it by one and formats the result,
    // so 41 gives "A0042" and then "A0043".
    d.NextVidNaAutoNumber(1, number);
    EXPECT_EQ(number, QStringLiteral("A0042"));
    d.NextVidNaAutoNumber(1, number);
    EXPECT_EQ(number, QStringLiteral("A0043"));
    EXPECT_TRUE(d.trWrite.isActive());
    d.trWrite.rollback();
    EXPECT_EQ(desk.scalar(QStringLiteral("select FROMNUM from VIDNA where CODE = 1")).toInt(), 43);

    ui::ScopedRecordingUi rec;
    // A kind without automatic numbering gives an empty number and a message instead of a number.
    d.NextVidNaAutoNumber(2, number);
    EXPECT_TRUE(number.isEmpty());
    EXPECT_EQ(rec->lastText(), QStringLiteral("Не сте настроили това отношение да се номерира автоматично"));
}

TEST(DataModule, LicenceSettingsPerKind) {
    DeskFixture desk;
    desk.exec(QStringLiteral(
        "insert into CFGLICEX (ID, KINDDOC, ACCBYLIC, ACCBYLIX, LIXUSRPR) values (1, 4, 11, 12, 2.5)"));
    TDatam& d = desk.datam();
    // A kind without a CFGLICEX row resets LicSettings to KindDoc -1 and zero values, instead of
    // keeping the previous kind's settings.
    d.LoadLicSettingsForKind(4);
    EXPECT_EQ(LicSettings.KindDoc, 4);
    EXPECT_EQ(LicSettings.AccByLic, 11);
    EXPECT_DOUBLE_EQ(LicSettings.LixUsrPr, 2.5);
    d.LoadLicSettingsForKind(5);
    EXPECT_EQ(LicSettings.KindDoc, -1);
    EXPECT_EQ(LicSettings.AccByLic, 0);
    EXPECT_DOUBLE_EQ(LicSettings.LixUsrPr, 0);
}

TEST(Numbering, DocumentNumberTexts) {
    struct Case {
        qint64 n;
        QString prefix, delimiter, expected;
    } cases[] = {
        {123, QString(), QString(), QStringLiteral("0000000123")},
        {123, QStringLiteral("F"), QString(), QStringLiteral("F000000123")},
        {123, QStringLiteral("AB"), QString(), QStringLiteral("AB00000123")},
        {1234567890, QString(), QString(), QStringLiteral("1234567890")},
        {1234567, QStringLiteral("ABC"), QString(), QStringLiteral("ABC1234567")},
        // Would need cutting digits, which would repeat numbers: refused.
        {12345678, QStringLiteral("ABC"), QString(), QString()},
        {0, QStringLiteral("F"), QString(), QString()},
        {5, QStringLiteral("F"), QStringLiteral("/"), QStringLiteral("F0/0000005")},
    };
    // Leading zeros make prefix, delimiter and digits ten characters together: "AB" and 123 give
    // "AB" plus "00000123". 12345678 after "ABC" would need eleven, so an empty text comes back
    // instead of cut digits; zero gives an empty text too.
    for (const Case& c : cases)
        EXPECT_EQ(FormatDocumentNumberDelim(c.n, c.prefix, c.delimiter), c.expected) << c.n;
}

TEST(Numbering, ServicesDrawInTheCallersTransactionAndGiveBackOnRollback) {
    DeskFixture::Options o;
    o.invFormChar = QStringLiteral("F");
    DeskFixture desk(o);
    TDatam& d = desk.datam();
    // Each Next...Ex call draws from its counter inside the already started trWrite, so a number
    // is held only as long as that transaction.
    d.trWrite.start();
    EXPECT_EQ(d.NextOrderIdEx(), 1);
    EXPECT_EQ(d.NextOrderIdEx(), 2);
    EXPECT_EQ(d.NextOrdersNumEx(), 1);
    EXPECT_EQ(d.NextInvoiceNumberEx(), QStringLiteral("F000000001"));
    EXPECT_EQ(d.NextProtocolNumberEx(), QStringLiteral("F000000001"));
    // Month operation numbers are counted per month: month 3 gives 1 and then 2, while month 4
    // starts again at 1.
    EXPECT_EQ(d.NextMonthOperNumEx(3), 1);
    EXPECT_EQ(d.NextMonthOperNumEx(3), 2);
    EXPECT_EQ(d.NextMonthOperNumEx(4), 1);
    EXPECT_EQ(d.NextVidOrderNumEx(7), 1);
    EXPECT_EQ(d.NextPkoNumberEx(), 1);
    d.trWrite.rollback();
    d.trWrite.start();
    // The rollback gave back every number drawn, so the counters start again from 1; after a
    // commit the next draw goes on from 2.
    EXPECT_EQ(d.NextOrderIdEx(), 1);  // given back
    EXPECT_EQ(d.NextInvoiceNumberEx(), QStringLiteral("F000000001"));
    d.trWrite.commit();
    d.trWrite.start();
    EXPECT_EQ(d.NextOrderIdEx(), 2);
    d.trWrite.commit();
    // Without an active write transaction the call throws instead of starting one of its own.
    EXPECT_THROW(d.NextOrderIdEx(), fb::Error);  // only inside a started write transaction
}

TEST(Numbering, UsedUpInvoiceRangeGivesTheMessageAndAnEmptyNumber) {
    DeskFixture desk;
    // With these ranges both calls give an empty text and one warning each, checked below in call
    // order.
    desk.exec(QStringLiteral("update CFG set INVFROMNUM = 6, INVTONUM = 5, PROTFROMNUM = 0"));
    TDatam& d = desk.datam();
    ui::ScopedRecordingUi rec;
    d.trWrite.start();
    EXPECT_TRUE(d.NextInvoiceNumberEx().isEmpty());
    EXPECT_TRUE(d.NextProtocolNumberEx().isEmpty());
    d.trWrite.rollback();
    ASSERT_EQ(rec->messages.size(), 2);
    EXPECT_EQ(rec->messages[0].caption, QStringLiteral("Внимание"));
    EXPECT_EQ(rec->messages[0].text,
              QStringLiteral("Номера на фактурата не е валиден! Проверете в настройка обхвата на "
                             "номера за фактури"));
    EXPECT_EQ(rec->messages[1].text,
              QStringLiteral("Номера на протокола не е валиден! Проверете в настройка обхвата на "
                             "номера за протоколи"));
}

// Two desks draw numbers at once: every number is handed out once; a desk that meets
// the other's uncommitted counter waits, and when the other commits it fails and retries.
TEST(Numbering, ConcurrentDesksNeverShareANumber) {
    DeskFixture desk;
    // Each thread opens its own connection and transaction, as a second desk would.
    constexpr int kPerDesk = 40;
    std::vector<int> got[2];
    auto worker = [&](int which) {
        fb::Database db;
        db.open(testsupport::connectParams(desk.dbPath));
        fb::Transaction tr(db);
        for (int i = 0; i < kPerDesk;) {
            try {
                tr.start();
                fb::Query q(tr, QStringLiteral("Select * from GetNOrdersId"));
                const int n = q.scalar().toInt();
                tr.commit();
                got[which].push_back(n);
                ++i;
            } catch (const fb::Error& e) {
                tr.rollback();
                if (!e.isUpdateConflict() && !e.isLockConflict())
                    throw;
            }
        }
    };
    std::unique_ptr<QThread> threads[2] = {std::unique_ptr<QThread>(QThread::create(worker, 0)),
                                           std::unique_ptr<QThread>(QThread::create(worker, 1))};
    for (auto& t : threads) t->start();
    for (auto& t : threads) t->wait();
    // 80 distinct numbers show that none was handed out twice, and a largest number of 80 shows
    // there is no gap.
    std::set<int> all(got[0].begin(), got[0].end());
    all.insert(got[1].begin(), got[1].end());
    EXPECT_EQ(all.size(), static_cast<size_t>(2 * kPerDesk));
    EXPECT_EQ(*all.rbegin(), 2 * kPerDesk);
}

TEST(GlobalRecords, PartidaDescriptionsDecode) {
    // text; the four fields: only pieces closed by a ";" are taken, beyond the fourth ignored
    const struct {
        const char* text;
        const char *onr, *par, *custNum, *num;
    } cases[] = {
        {"00;01;000123;01", "00", "01", "000123", ""},  // the piece after the last ";" is not taken
        {"00;01;000123;01;", "00", "01", "000123", "01"},
        {" 00;01;000123;01; ", "00", "01", "000123", "01"},
        {"00; 01 ;000123 ;01;", "00", "01", "000123", "01"},
        {"00;01", "00", "", "", ""},
        {"00;01;", "00", "01", "", ""},
        {"a;b;c;d;e;f", "a", "b", "c", "d"},
        {"", "", "", "", ""},
        {"000123", "", "", "", ""},
    };
    for (const auto& c : cases) {
        // Num is given a stale value first to show that DecodePartDescr empties a field its text
        // does not supply.
        TPart.Num = QStringLiteral("stale");
        // Spaces around each piece are trimmed before the piece is stored.
        DecodePartDescr(QString::fromLatin1(c.text));
        EXPECT_EQ(TPart.Onr, QString::fromLatin1(c.onr)) << c.text;
        EXPECT_EQ(TPart.Par, QString::fromLatin1(c.par)) << c.text;
        EXPECT_EQ(TPart.CustNum, QString::fromLatin1(c.custNum)) << c.text;
        EXPECT_EQ(TPart.Num, QString::fromLatin1(c.num)) << c.text;
    }
}

TEST(GlobalRecords, PersonIsLoadedOrLeftCleared) {
    DeskFixture desk;
    desk.exec(QStringLiteral(
        "insert into T_RVID (ID, F_INI, NAME) values (2, 'ООД', 'Дружество с ограничена отговорност')"));
    desk.exec(
        QStringLiteral("insert into CUSTOMERS (CUST_ID, ONR, EGN, BULSTAT, NAME, RVID, ADDR) "
                       "values (7, '00', null, '121212121', 'Тест ООД', 2, 'ул. Втора 2')"));
    // A receiver text left from a previous document must be emptied by the load.
    TCust.Receiver[2] = QStringLiteral("получател");
    LoadCustById(7);
    EXPECT_EQ(TCust.Rcust_Id, 7);
    EXPECT_EQ(TCust.RNAME, QStringLiteral("Тест ООД"));
    // RVIDNAMEINI comes from the T_RVID row that the customer's RVID names, here 2.
    EXPECT_EQ(TCust.RVIDNAMEINI, QStringLiteral("ООД"));
    EXPECT_TRUE(TCust.REGN.isEmpty());
    EXPECT_TRUE(TCust.Receiver[2].isEmpty());  // no previous document's receiver
    // An id without a row leaves the record as ClearCust leaves it: id 0, office code "00" and
    // empty texts.
    LoadCustById(999);
    EXPECT_EQ(TCust.Rcust_Id, 0);
    EXPECT_EQ(TCust.RONR, QStringLiteral("00"));
    EXPECT_TRUE(TCust.RNAME.isEmpty());
}

// The warning of what a recovery left waiting names the database that holds each transaction (a
// share prepared there, never the desk's own database, which is never prepared) and the database
// it waits for; a share decided whose resolution is only to be tried again is not told; each
// holder is told once, with what its transactions wait for.
TEST(LimboWarning, NamesTheDatabaseThatHoldsItAndTheOneItWaitsFor) {
    const QString main = QStringLiteral("srv:/data/main.fdb"), lic = QStringLiteral("srv:/data/lic.fdb"),
                  remote = QStringLiteral("far:/data/remote.fdb");
    // held builds the limbo transaction of a two-database commit, held in database in and waiting
    // for the databases in waitsFor.
    const auto held = [](const QString& in, const QStringList& waitsFor) {
        fb::LimboTransaction t;
        t.multiDatabase = true;
        t.partners = 2;
        t.heldIn = in;
        t.databases = waitsFor;
        return t;
    };
    const QString licWaits = QStringLiteral(
        "В базата данни srv:/data/lic.fdb има незавършена транзакция, която чака базата данни:\n"
        "srv:/data/main.fdb\nЗаписите ѝ ще бъдат достъпни, когато тя е на разположение.");
    struct Case {
        const char* name;
        QString recovered;
        std::vector<fb::LimboTransaction> left;
        QString text;
    } cases[] = {
        {"recovered from the desk's database", main, {held(lic, {main})}, licWaits},
        {"recovered from the other database", lic, {held(lic, {main})}, licWaits},
        {"two shares of one holder", lic, {held(lic, {main}), held(lic, {main})}, licWaits},
        {"decided, to be tried again", main, {held(lic, {})}, QString()},
        {"holder not known: the database recovered", lic, {held(QString(), {main})}, licWaits},
        {"two holders",
         main,
         {held(lic, {main}), held(remote, {main})},
         licWaits +
             QStringLiteral("\nВ базата данни far:/data/remote.fdb има незавършена транзакция, която чака "
                            "базата данни:\nsrv:/data/main.fdb\nЗаписите ѝ ще бъдат достъпни, когато тя "
                            "е на разположение.")},
        {"one holder waiting for two",
         lic,
         {held(lic, {main}), held(lic, {remote})},
         QStringLiteral(
             "В базата данни srv:/data/lic.fdb има незавършена транзакция, която чака базите данни:\n"
             "srv:/data/main.fdb\nfar:/data/remote.fdb\nЗаписите ѝ ще бъдат достъпни, когато те са на "
             "разположение.")},
    };
    // Only the unresolved list is set on the outcome. A transaction with no holder counts as held
    // in the recovered database. Paragraphs for different holders are joined by a newline, and a
    // holder waiting for two databases gets them in one list with plural wording.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fb::LimboOutcome outcome;
        outcome.unresolved = c.left;
        EXPECT_EQ(LimboLeftText(c.recovered, outcome), c.text);
    }
}

}  // namespace
