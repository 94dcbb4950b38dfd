#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>

#include "closing/tests/revenuefixture.h"
#include "foundation/base/inifile.h"
#include "foundation/data/limborecovery.h"
#include "foundation/tests/desktest.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "rentreport/frmrentreport.h"
#include "rentreport/rentreport.h"
#include "rentreport/tests/rtftext.h"
#include "tests/support/cfglimbo.h"
#include "tests/support/fbserver.h"
#include "tests/support/keyboard.h"
#include "tests/support/rejectinglistener.h"
#include "tests/support/serverkillpoints.h"
#include "tests/support/testsupport.h"

namespace {

using rentreporttest::Decoded;

const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 31);

// The data sets and their nesting, as a template of three levels shows them.
const QByteArray kModel0Probe =
    "<<scan QryDog>>[<<QryDog.RN_DOG>> <<c1>>:<<scan QryN>>(<<QryN.REF>> <<QryN.AMAUNT_TOTAL>>"
    "<<scan QryO>>{<<QryO.NVALUE>> <<c1>>}<<endscan>>)<<endscan>>]<<endscan>>";
const QByteArray kModel1Probe =
    "<<scan QryN>>(<<QryN.N_DOG>> <<QryN.CODENAEM>> <<QryN.REF>><<scan QryO>>{<<QryO.NVALUE>>}<<endscan>>)"
    "<<endscan>>";

class RentReport : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        closingtest::AddRevenueLedger(*desk);
        exec(QStringLiteral("insert into VIDNA (CODE, NAME) values (3, 'Гаражи')"));
        exec(QStringLiteral("update NORDERS set PKO_NUM = '17' where ORDER_ID = 200"));
    }
    QString model0(int kind, rentrep::AmountKind amount) {
        rtf::TemplateFiller f;
        fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
        int steps = 0;
        rentrep::PrepareSelectedContracts(f, tr, kind, kFrom, kTo, amount, [&] { ++steps; });
        const QString out = QString::fromLatin1(f.fill(kModel0Probe));
        lastSteps = steps;
        return out;
    }
    QString model1(std::optional<int> kind, rentrep::AmountKind amount) {
        rtf::TemplateFiller f;
        fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
        rentrep::PrepareContractsWithOperations(f, tr, kind, kFrom, kTo, amount);
        return QString::fromLatin1(f.fill(kModel1Probe));
    }
    rentrep::ReportIni ini() const {
        rentrep::ReportIni r;
        r.databaseName = r.connectionString = dbPath;
        r.user = QStringLiteral("SYSDBA");
        r.password = QStringLiteral("masterkey");
        return r;
    }
    int lastSteps = 0;
};

// Model 0: every contract of the kind, its documents of the period by their reference letters,
// each document's operations; c1 follows the contract's end. Model 1: the documents with
// their contracts (a document of a missing contract is not one), of one kind or all.
TEST_F(RentReport, ModelsFillTheirDataSets) {
    struct Case {
        const char* name;
        int model;
        std::optional<int> kind;
        rentrep::AmountKind amount;
        const char* expected;
    };
    const Case cases[] = {
        {"0 paid", 0, 1, rentrep::Paid, "[1/2026 НЕ:(F1         122.00{120.00 НЕ}{2.00 НЕ})]"},
        {"0 withheld, ended contract", 0, 2, rentrep::Withheld, "[2/2026 ДА:(N1         50.00{50.00 ДА})]"},
        {"0 interest", 0, 1, rentrep::Interest, "[1/2026 НЕ:(L1         3.25{3.25 НЕ})]"},
        {"0 a contract without documents", 0, 2, rentrep::Paid, "[2/2026 ДА:]"},
        {"1 paid, all kinds", 1, std::nullopt, rentrep::Paid, "(1/2026 1 F1        {120.00}{2.00})"},
        {"1 withheld, kind 2", 1, 2, rentrep::Withheld, "(2/2026 2 N1        {50.00})"},
        {"1 paid, kind 2", 1, 2, rentrep::Paid, ""},
        {"1 interest, all kinds", 1, std::nullopt, rentrep::Interest, "(1/2026 1 L1        {3.25})"},
    };
    for (const Case& c : cases) {
        const QString got = Decoded(c.model == 0 ? model0(*c.kind, c.amount) : model1(c.kind, c.amount));
        EXPECT_EQ(got.toStdString(), c.expected) << c.name;
    }
    model0(1, rentrep::Paid);
    EXPECT_EQ(lastSteps, 4);  // a step for every record: contract, document, two operations
}

// Model 0 reads the documents and operations of many contracts at a time: each contract still
// gets its own documents in their order and each document its own operations, across the runs
// of contracts read together, with contracts without documents among them.
TEST_F(RentReport, Model0GivesEveryContractItsOwnDocumentsAcrossManyContracts) {
    const int contracts = 450;
    // Block variables are written ": i": the data layer reads ":i" as a parameter of its own.
    exec(QStringLiteral(
        "execute block as declare i integer = 0; declare o integer = 5000; declare k integer; begin "
        "while (i < 450) do begin "
        "  insert into DOGRENT (ID, N_DOG, CODENAEM) values (1000 + : i, 'G' || : i, 3); "
        "  if (mod(i, 3) <> 1) then begin "
        "    k = 0; "
        "    while (k < iif(mod(i, 5) = 0, 2, 1)) do begin "
        "      insert into NORDERS (ORDER_ID, ONR, REF, REGTYPE, REGID, DATE_O, AMAUNT_TOTAL) values "
        "        (: o, '00', 'F' || : i || '-' || : k, 1, 1000 + : i, cast('2026-03-10' as date) + : k, : "
        "i); "
        "      insert into OPER (ID, ONR, ORDER_ID, NVALUE) values (2 * : o + 1, '00', : o, : i + : k); "
        "      insert into OPER (ID, ONR, ORDER_ID, NVALUE) values (2 * : o, '00', : o, : i + : k + 0.5); "
        "      o = o + 1; k = k + 1; "
        "    end "
        "  end "
        "  i = i + 1; "
        "end end"));
    QString expected;
    for (int i = 0; i < contracts; ++i) {
        expected += QStringLiteral("[G%1 НЕ:").arg(i);
        if (i % 3 != 1)
            for (int k = 0; k < (i % 5 == 0 ? 2 : 1); ++k) {
                const QString ref = QStringLiteral("F%1-%2").arg(i).arg(k);
                // Operations in the order of their ids: the second inserted comes first.
                expected += QStringLiteral("(%1 %2{%3 НЕ}{%4 НЕ})")
                                .arg(ref.leftJustified(10), QString::number(i, 'f', 2),
                                     QString::number(i + k + 0.5, 'f', 2), QString::number(i + k, 'f', 2));
            }
        expected += QLatin1Char(']');
    }
    EXPECT_EQ(Decoded(model0(3, rentrep::Paid)).toStdString(), expected.toStdString());
}

TEST_F(RentReport, TitlesAndHeader) {
    EXPECT_EQ(rentrep::SelectedContractsTitle(rentrep::Paid, kFrom, kTo, QStringLiteral(" Помещения ")),
              QStringLiteral("Справка за платени суми от: 01.03.2026 до: 31.03.2026 за Помещения"));
    EXPECT_EQ(rentrep::ContractsWithOperationsTitle(rentrep::Withheld, kFrom, kTo, std::nullopt),
              QStringLiteral(
                  "Справкаот 01.03.2026 до 31.03.2026 за операции по удържани суми по договорни отношения"));
    EXPECT_EQ(rentrep::ContractsWithOperationsTitle(rentrep::Interest, kFrom, kTo, QStringLiteral("Земя")),
              QStringLiteral("Справка от 01.03.2026 до 31.03.2026 за операции по начислени лихви по Земя"));
    EXPECT_EQ(rentrep::TodayText(closingtest::kNow),
              QStringLiteral("02.04.2026 [09:15] Изготвил:................ "));
    exec(QStringLiteral("update CFG set INSTITUTION = ' Община Тест ', ADDRESS = null"));
    fb::Transaction tr(datam->db);
    const QString owner = rentrep::LoadOwnerHeader(tr);
    EXPECT_TRUE(owner.startsWith(QStringLiteral("Община Тест "))) << owner.toStdString();
}

// The connection string by the protocol, as the other programs build it; the login of the
// file, or the system's default.
TEST_F(RentReport, SettingsFile) {
    struct Case {
        const char* name;
        int protocol;
        const char *server, *user;
        QString connection, expectedUser, expectedPassword;
    };
    const QString path = QStringLiteral("/data/selvaro.fdb");
    const Case cases[] = {
        {"local", -1, "srv", "", path, QStringLiteral("SYSDBA"), QStringLiteral("vrzp")},
        {"local, empty server", -1, "", "", path, QStringLiteral("SYSDBA"), QStringLiteral("vrzp")},
        {"TCP/IP", 0, "srv", "ivan", QStringLiteral("srv:") + path, QStringLiteral("ivan"),
         QStringLiteral("p1")},
    };
    for (const Case& c : cases) {
        const QString file = folder + QStringLiteral("/SELVARO.INI");
        IniFile f;
        f.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"), path);
        f.writeString(QStringLiteral("SELVARO"), QStringLiteral("SrvName"), QString::fromUtf8(c.server));
        f.writeInteger(QStringLiteral("SELVARO"), QStringLiteral("KindProtocol"), c.protocol);
        if (*c.user) {
            f.writeString(QStringLiteral("SELVARO"), QStringLiteral("user_name"), QString::fromUtf8(c.user));
            f.writeString(QStringLiteral("SELVARO"), QStringLiteral("Password"), QStringLiteral("p1"));
        }
        ASSERT_TRUE(f.save(file));
        // Found whatever the case of its name.
        const rentrep::ReportIni r = rentrep::ReadReportIni(sys::findFileNoCase(folder, rentrep::kIniName));
        EXPECT_EQ(r.connectionString, c.connection) << c.name;
        EXPECT_EQ(r.user, c.expectedUser) << c.name;
        EXPECT_EQ(r.password, c.expectedPassword) << c.name;
        QFile::remove(file);
    }
}

// The window: its refusals, the question of model 1, a failed count, and both documents
// written from the shipped templates and opened.
TEST_F(RentReport, WindowRefusesAndWritesItsDocuments) {
    const QString docs = testsupport::scratchDir() + QStringLiteral("/drusel");
    QDir(docs).removeRecursively();
    QDir().mkpath(docs);
    drusel::TfrmMainF w(ini());
    w.folder = docs;
    w.deFrom->setDate(kFrom);
    w.deTo->setDate(kTo);
    EXPECT_EQ(w.cbKind->currentIndex(), -1);
    EXPECT_EQ(w.cbAmount->currentText(), QStringLiteral("платени суми"));
    EXPECT_TRUE(w.rbModel0->isChecked());

    w.OkClick();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Избери наемно отношение"));
    EXPECT_EQ(w.lblCount->text(), QStringLiteral("?"));

    w.cbKind->setCurrentIndex(w.cbKind->findText(QStringLiteral("Гаражи")));
    w.OkClick();
    EXPECT_EQ(
        rec->lastText(),
        QStringLiteral("За избрания от Вас вид договорни отношения не намирам въвеждани в базата данни"));
    EXPECT_EQ(w.lblCount->text(), QStringLiteral("?"));

    w.cbKind->setCurrentIndex(w.cbKind->findText(QStringLiteral("Помещения")));
    w.OkClick();  // no template in the folder
    EXPECT_EQ(rec->lastText(), QStringLiteral("Не намирам файл RentExspr.Rtf"));
    EXPECT_EQ(w.lblCount->text(), QStringLiteral("1"));
    EXPECT_TRUE(rec->openedDocuments.isEmpty());

    // A failed count ends the wait with its message.
    EXPECT_FALSE(w.CountOnWorker(QStringLiteral("select count(*) from NO_SUCH_TABLE where 1 = :kind"), 1));
    EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Error"));

    for (const char* name : {"RentExspr.rtf", "RentNExspr.rtf"})
        ASSERT_TRUE(QFile::copy(sys::findFileNoCase(testsupport::binFolder(), QString::fromLatin1(name)),
                                docs + QLatin1Char('/') + QString::fromLatin1(name)));
    w.OkClick();
    ASSERT_EQ(rec->openedDocuments.size(), 1);
    EXPECT_EQ(QFileInfo(rec->openedDocuments[0]).fileName(), QStringLiteral("RentExspr.Doc"));
    QFile out(rec->openedDocuments[0]);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray text = out.readAll();
    EXPECT_TRUE(text.contains("1/2026"));
    EXPECT_TRUE(text.contains(rtf::encodeText(QStringLiteral("Наем за март 2026"))));
    const QString decoded = Decoded(QString::fromLatin1(text));
    EXPECT_TRUE(decoded.contains(
        QStringLiteral("Справка за платени суми от: 01.03.2026 до: 31.03.2026 за Помещения")));
    EXPECT_TRUE(decoded.contains(QStringLiteral("НЕ"))) << "c1";
    EXPECT_FALSE(text.contains("<<"));

    // Model 1 without a kind asks first; No produces nothing.
    w.rbModel1->setChecked(true);
    w.cbKind->setCurrentIndex(-1);
    rec->answers.push_back(ui::Answer::No);
    w.OkClick();
    EXPECT_EQ(rec->messages.last().buttons, ui::Buttons::YesNoCancel);
    EXPECT_EQ(rec->openedDocuments.size(), 1);
    EXPECT_FALSE(QFile::exists(docs + QStringLiteral("/RentnExspr.Doc")));

    // A kind with the box "За всички наемни отношения" ticked reports all kinds.
    w.cbKind->setCurrentIndex(w.cbKind->findText(QStringLiteral("Земя")));
    w.chkAll->setChecked(true);
    EXPECT_EQ(w.chkAll->text(), QStringLiteral("За всички наемни отношения"));
    w.OkClick();
    ASSERT_EQ(rec->openedDocuments.size(), 2);
    EXPECT_EQ(QFileInfo(rec->openedDocuments[1]).fileName(), QStringLiteral("RentnExspr.Doc"));
    QFile out1(rec->openedDocuments[1]);
    ASSERT_TRUE(out1.open(QIODevice::ReadOnly));
    const QByteArray text1 = out1.readAll();
    EXPECT_TRUE(text1.contains("F1"));
    EXPECT_TRUE(Decoded(QString::fromLatin1(text1))
                    .contains(QStringLiteral("за операции по платени суми по договорни отношения")));
    EXPECT_FALSE(text1.contains("<<"));
}

// "Моля изчакайте...": the program's own wait window, without controls, shown while the contracts
// are counted and hidden once the count is in, also when the count fails.
TEST_F(RentReport, TheWaitWindowShowsWhileTheContractsAreCounted) {
    drusel::TfrmMainF w(ini());
    drusel::TfrmGaugeF* wait = w.waitWindow();
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->windowTitle(), QStringLiteral("Моля изчакайте..."));
    EXPECT_TRUE(wait->findChildren<QAbstractButton*>().isEmpty());
    EXPECT_TRUE(wait->findChildren<QProgressBar*>().isEmpty());
    struct Seen : QObject {
        QStringList events;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show || e->type() == QEvent::Hide)
                events << (e->type() == QEvent::Show ? QStringLiteral("show") : QStringLiteral("hide"));
            return false;
        }
    } seen;
    wait->installEventFilter(&seen);
    EXPECT_EQ(w.CountOnWorker(rentrep::kCountSql, 1), std::optional<qint64>(1));
    EXPECT_EQ(seen.events, (QStringList{QStringLiteral("show"), QStringLiteral("hide")}));
    EXPECT_FALSE(w.CountOnWorker(QStringLiteral("select count(*) from NO_SUCH_TABLE where 1 = :kind"), 1));
    EXPECT_EQ(seen.events.size(), 4);
    EXPECT_FALSE(wait->isVisible());
}

// Worked from the keyboard: Enter goes through the fields to "Добре" and presses it.
TEST_F(RentReport, EnterReachesAndPressesOk) {
    drusel::TfrmMainF w(ini());
    w.cbKind->setCurrentIndex(w.cbKind->findText(QStringLiteral("Гаражи")));
    testsupport::typeIntoFields(w, {});
    for (int i = 0; i < 12 && testsupport::focusedButtonText() != QStringLiteral("Добре"); ++i)
        testsupport::pressEnter();
    ASSERT_EQ(testsupport::focusedButtonText(), QStringLiteral("Добре"));
    testsupport::pressEnter();
    EXPECT_EQ(
        rec->lastText(),
        QStringLiteral("За избрания от Вас вид договорни отношения не намирам въвеждани в базата данни"));
}

// A desk's commit over several databases was broken off while its outside database is out of
// reach: the report starts with the configuration as the desk database decided, saying nothing.
TEST_F(RentReport, AConfigurationOfACommitWhoseOutsideDatabaseIsOutOfReachIsDecidedWithoutIt) {
    exec(QStringLiteral("update CFG set INSTITUTION = 'Община Тест'"));
    const QString outsidePath = testsupport::freshDatabase(QStringLiteral("outside"));
    // The process that leaves the row dies inside the engine: the desk lets go of the database
    // first, so that the dying process is alone in the engine's lock table.
    desk->disconnect();
    datam = nullptr;
    testsupport::LeaveCfgInLimbo(dbPath, outsidePath, 2027, {QStringLiteral("prepared")});
    ASSERT_TRUE(QFile::rename(outsidePath, outsidePath + QStringLiteral(".away")));
    InstallLimboRecovery();
    const auto recovery = qScopeGuard([] { InstallLimboRecovery(false); });
    drusel::TfrmMainF w(ini());
    EXPECT_TRUE(w.ownerHeader().startsWith(QStringLiteral("Община Тест"))) << w.ownerHeader().toStdString();
    EXPECT_TRUE(rec->texts().isEmpty()) << rec->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(dbPath)).empty());
    ASSERT_TRUE(QFile::rename(outsidePath + QStringLiteral(".away"), outsidePath));
}

// The server goes away right after the program connected: the start's message, in the
// system's words, and the program's own end.
TEST(RentReportStart, AServerLostRightAfterTheConnectionEndsWithTheSystemsMessage) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString folder = testsupport::scratchDir() + QStringLiteral("/drusel-lost");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    IniFile f;
    f.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"),
                  server.connectionString(server.freshDatabase(QStringLiteral("drusel"))));
    f.writeString(QStringLiteral("SELVARO"), QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    f.writeString(QStringLiteral("SELVARO"), QStringLiteral("Password"), QStringLiteral("masterkey"));
    ASSERT_TRUE(f.save(folder + QStringLiteral("/selvaro.ini")));
    sys::setProgramFolder(folder);
    ui::ScopedRecordingUi rec;
    int opened = 0;
    {
        fb::ScopedAfterOpenHook killed([&](fb::Database&) {
            if (opened++ == 0)
                server.kill();
        });
        EXPECT_EQ(drusel::RunRentReportProgram(), 1);
    }
    sys::setProgramFolder(QString());
    EXPECT_GE(opened, 1);
    EXPECT_EQ(rec->texts(), QStringList{fb::kConnectionLostText});
}

// A program folder whose settings file names `database`.
QString DruselFolder(const QString& name, const QString& database) {
    const QString folder = testsupport::scratchDir() + QLatin1Char('/') + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    IniFile f;
    f.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"), database);
    f.writeString(QStringLiteral("SELVARO"), QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    f.writeString(QStringLiteral("SELVARO"), QStringLiteral("Password"), QStringLiteral("masterkey"));
    EXPECT_TRUE(f.save(folder + QStringLiteral("/selvaro.ini")));
    return folder;
}

// A start, with the server perhaps killed under it: what it showed. The window is closed as soon
// as it is shown.
testsupport::StartSeen KilledDruselStart() {
    ui::ScopedRecordingUi rec;
    drusel::RunRentReportProgram();
    return {rec->texts(), testsupport::StartOutcome(rec->texts(), rec->shownDialogs)};
}

// Something at the server's address accepts the connection and closes it at once: the start says
// that there is no connection, in the system's words.
TEST(RentReportStart, AConnectionRejectedAtTheFirstOpenEndsWithTheSystemsMessage) {
    testsupport::RejectingListener listener;
    ASSERT_NE(listener.port(), 0);
    sys::setProgramFolder(DruselFolder(QStringLiteral("drusel-rejected"),
                                       listener.connectionString(QStringLiteral("/nowhere/selvaro.fdb"))));
    const testsupport::StartSeen seen = KilledDruselStart();
    sys::setProgramFolder(QString());
    EXPECT_EQ(seen.texts, QStringList{fb::kConnectionLostText});
    EXPECT_GE(listener.accepted(), 1);
}

// The server dies at one request of the start after another: every start ends in the system's
// words, never the engine's.
TEST(RentReportStart, AServerKilledAtAnyRequestOfTheStartShowsNoEngineText) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString folder =
        DruselFolder(QStringLiteral("drusel-killed"),
                     server.connectionString(server.freshDatabase(QStringLiteral("druselkilled"))));
    testsupport::KillAtEveryRequest(
        server, "Drusel's start", [&] { sys::setProgramFolder(folder); },
        [&] { return KilledDruselStart().texts; });
    sys::setProgramFolder(QString());
}

// The server dies at random moments of the start: while the attachment is made, 0-1 s after it,
// or within the first requests (the owner's line among them). Every start ends in the system's
// words, never the engine's. ZV_STARTUP_KILLS sets the number of starts (a long run: 100 and more).
TEST(RentReportStart, AServerKilledAtRandomMomentsOfTheStartShowsNoEngineText) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString folder =
        DruselFolder(QStringLiteral("drusel-random"),
                     server.connectionString(server.freshDatabase(QStringLiteral("druselrandom"))));
    testsupport::KillAtRandomMoments(
        server, "Drusel's start", [&] { sys::setProgramFolder(folder); }, [] { return KilledDruselStart(); },
        testsupport::StartupKills(21));
    sys::setProgramFolder(QString());
}

}  // namespace
