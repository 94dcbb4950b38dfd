#include <gtest/gtest.h>
#include <signal.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include "closing/tests/revenuefixture.h"
#include "foundation/base/application.h"
#include "foundation/base/inifile.h"
#include "foundation/base/ulog.h"
#include "foundation/data/limborecovery.h"
#include "foundation/shell/startwait.h"
#include "foundation/tests/desktest.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/service.h"
#include "platform/fb/statementclock.h"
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
#include "tests/support/lostconnection.h"
#include "tests/support/rejectinglistener.h"
#include "tests/support/serverkillpoints.h"
#include "tests/support/startreads.h"
#include "tests/support/stoppedholder.h"
#include "tests/support/tcprelay.h"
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

// A read of the start that fails while the server answers (no connection lost): the program ends
// with the system's text naming what it could not read and what the user can do about it, whole,
// and no window; the engine's words and the statement go to the log only.
TEST(RentReportStart, AReadThatFailsWhileTheServerAnswersEndsWithTheSystemsText) {
    const auto back = qScopeGuard([] { sys::setProgramFolder(QString()); });
    ResetAppTerminated();
    struct Seen {
        int rc;
        QStringList texts, dialogs;
        QString log;
    };
    const auto start = [](const QString& folder) {
        sys::setProgramFolder(folder);
        ui::ScopedRecordingUi rec;
        const int rc = drusel::RunRentReportProgram();
        return Seen{rc, rec->texts(), rec->shownDialogs,
                    testsupport::ReadProgramLog(folder + QStringLiteral("/Selvaro.log"))};
    };
    std::vector<testsupport::StartReadRefusal> refusals = {
        {"no right to read the kinds of rent relation",
         QStringLiteral("VIDNA"),
         false,
         testsupport::UnreadKindsMessage(testsupport::kNoRightToReadCause),
         {QStringLiteral("no permission for SELECT access to TABLE VIDNA"),
          QStringLiteral("select CODE, NAME from VIDNA order by CODE")}}};
    for (const testsupport::StartReadRefusal& r : testsupport::ConfigurationReadRefusals())
        refusals.push_back(r);
    for (const testsupport::StartReadRefusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const QString database = testsupport::freshDatabase(QStringLiteral("drusel-unread"));
        const QString folder = DruselFolder(QStringLiteral("drusel-unread"), database);
        testsupport::RefuseStartRead(r, database, folder + QStringLiteral("/selvaro.ini"));
        const Seen seen = start(folder);
        EXPECT_EQ(seen.rc, 1);
        EXPECT_TRUE(seen.dialogs.isEmpty());
        testsupport::ExpectRefusalTold(r, seen.texts, seen.log);
    }
    {
        SCOPED_TRACE("the kinds refused at each read with a code the system does not know");
        const QString folder = DruselFolder(QStringLiteral("drusel-unread"),
                                            testsupport::freshDatabase(QStringLiteral("drusel-unread")));
        const fb::ScopedBeforeRequestHook refused([](const QString& request) {
            if (request.startsWith(QStringLiteral("prepare ")) && request.contains(QStringLiteral("VIDNA")))
                throw fb::Error(QStringLiteral("the kinds are out of reach"), -551);
        });
        const Seen seen = start(folder);
        EXPECT_EQ(seen.rc, 1);
        EXPECT_TRUE(seen.dialogs.isEmpty());
        EXPECT_EQ(seen.texts, QStringList{testsupport::UnreadKindsMessage(testsupport::kReadRefusedCause)});
        EXPECT_TRUE(seen.log.contains(QStringLiteral("the kinds are out of reach")))
            << seen.log.toStdString();
    }
}

using testsupport::StoppedHolder;

using testsupport::HoldingName;
using testsupport::kHoldings;

// A program of this computer stopped inside the engine holds the report's attachment, or, once it
// wrote the configuration row, the start's reads after the attachment: the window says that the
// start waits, then that the database does not answer, with the button that ends the program.
// Nothing is shown besides, and once the holder is gone the window reads the owner's line the holder
// wrote.
TEST(RentReportStart, AStartTheEngineKeepsWaitingSaysSoAndEndsWhenAsked) {
    for (const StoppedHolder::Holding holding : kHoldings) {
        SCOPED_TRACE(HoldingName(holding));
        rentrep::ReportIni ini;
        ini.databaseName = ini.connectionString = testsupport::freshDatabase(QStringLiteral("drusel-held"));
        ini.user = QStringLiteral("SYSDBA");
        ini.password = QStringLiteral("masterkey");
        StoppedHolder holder(ini.connectionString, holding);
        ASSERT_TRUE(holder.stopped());
        ui::ScopedRecordingUi rec;
        std::unique_ptr<drusel::TfrmMainF> window;
        const testsupport::HeldStartSeen seen =
            testsupport::RunHeldStart(holder, [&] { window = std::make_unique<drusel::TfrmMainF>(ini); });
        const QString path = ini.connectionString;
        EXPECT_EQ(seen.texts, (QStringList{StartWaitingText(path), StartStalledText(path)}));
        EXPECT_EQ(seen.attachedBeforeStall, holding == StoppedHolder::ConfigurationRow);
        EXPECT_EQ(seen.ends, 1);
        EXPECT_TRUE(seen.holderEnded) << "the stopped program did not end once let go";
        EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
        ASSERT_TRUE(window);
        if (holding == StoppedHolder::ConfigurationRow) {
            EXPECT_TRUE(window->ownerHeader().startsWith(StoppedHolder::writtenInstitution()))
                << window->ownerHeader().toStdString();
        }
    }
}

// The program itself, started while the holder is stopped: its log says that the database does not
// answer, and a termination signal ends it though its call still waits inside the engine; nothing
// of the holder's work is lost.
TEST(RentReportStart, TheProgramWaitingForTheEngineEndsOnATerminationSignal) {
    for (const StoppedHolder::Holding holding : kHoldings) {
        SCOPED_TRACE(HoldingName(holding));
        testsupport::DeskFixture::Options o;
        o.connect = false;
        testsupport::DeskFixture desk(o);
        const QString folder = testsupport::DeskProgramFolder(desk.folder, QStringLiteral("Drusel"));
        ASSERT_FALSE(folder.isEmpty());
        testsupport::ExpectHeldProgramEndsOnSignal(folder, QStringLiteral("Drusel"), desk.dbPath, holding);
    }
}

// The program sent a termination signal at its first window (the report's window), many rounds
// (ZV_FIRSTWINDOW_SIGNALS): it ends through its own shut-down every time.
TEST(RentReportStart, TheProgramEndsCleanlyOnATerminationSignalAtItsFirstWindow) {
    testsupport::DeskFixture::Options o;
    o.connect = false;
    testsupport::DeskFixture desk(o);
    const QString folder = testsupport::DeskProgramFolder(desk.folder, QStringLiteral("Drusel"));
    ASSERT_FALSE(folder.isEmpty());
    testsupport::ExpectProgramEndsCleanlyOnSignalAtFirstWindow(
        folder, QStringLiteral("Drusel"), testsupport::RoundsFrom("ZV_FIRSTWINDOW_SIGNALS", 2));
}

// The tests' server stops answering (SIGSTOP) before the program connects: the start says in its log
// that it waits, and a termination signal ends it, its log saying so (the connection, waiting in the
// server, is not given back: the program ends moments after the signal).
TEST(RentReportStart, AStartWaitingForAServerThatDoesNotAnswerEndsOnATerminationSignal) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString database = server.connectionString(server.freshDatabase(QStringLiteral("druselpaused")));
    const QString folder = testsupport::scratchDir() + QStringLiteral("/drusel-paused");
    QDir(folder).removeRecursively();
    ASSERT_FALSE(testsupport::CopyProgramInto(folder, QStringLiteral("Drusel")).isEmpty());
    const QString log = folder + QStringLiteral("/Selvaro.log");
    IniFile f;
    f.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"), database);
    f.writeString(QStringLiteral("SELVARO"), QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    f.writeString(QStringLiteral("SELVARO"), QStringLiteral("Password"), QStringLiteral("masterkey"));
    f.writeString(QStringLiteral("SELVARO"), QStringLiteral("LogFileName"), log);
    ASSERT_TRUE(f.save(folder + QStringLiteral("/Selvaro.ini")));

    const auto serverPid = static_cast<pid_t>(server.pid());
    ASSERT_EQ(::kill(serverPid, SIGSTOP), 0);
    const auto answering = qScopeGuard([serverPid] { ::kill(serverPid, SIGCONT); });
    QProcess drusel;
    ASSERT_TRUE(testsupport::StartDeskProgram(drusel, folder, QStringLiteral("Drusel")));
    const QString waiting = QStringLiteral("Waiting for the database");
    const QDeadlineTimer deadline(180000);
    while (!testsupport::ReadProgramLog(log).contains(waiting) && drusel.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_TRUE(testsupport::ReadProgramLog(log).contains(waiting))
        << testsupport::ReadProgramLog(log).toStdString();
    if (drusel.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(drusel.processId()), SIGTERM);
    const bool ended = drusel.state() == QProcess::NotRunning || drusel.waitForFinished(60000);
    if (!ended) {
        // Nothing of the program is in a lock table of this computer: the server's is in its process.
        drusel.kill();
        drusel.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "the program did not end within a minute of the termination signal";
    EXPECT_EQ(drusel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(drusel.exitCode(), 1);
    const QString said = testsupport::ReadProgramLog(log);
    EXPECT_TRUE(said.contains(QStringLiteral("Start ended while waiting for the database")) ||
                said.contains(QStringLiteral("Start ended by a termination signal")))
        << said.toStdString();
}

// The database cannot be opened though the server (or this computer's engine) answers: its file is
// missing, or it is shut down. The program tells it as the other programs do: the connection dialog
// on its settings file (written again as it was when the dialog is cancelled), "Моля стартирайте
// програмата отново" and its end; never the engine's words, nor that there is no connection with
// the server. The log has the engine's words.
TEST(RentReportStart, ADatabaseThatCannotBeOpenedOffersTheConnectionDialog) {
    testsupport::FirebirdServer server;
    QString why;
    const bool served = server.start(&why);
    struct Case {
        const char* name;
        QString database;
        bool shutDown;
        QString logged;
    };
    std::vector<Case> cases = {
        {"a file missing", testsupport::scratchDir() + QStringLiteral("/drusel-nosuch.fdb"), false,
         QStringLiteral("No such file or directory")},
        {"the database shut down", testsupport::freshDatabase(QStringLiteral("drusel-shut")), true,
         QStringLiteral("shutdown")},
    };
    if (served) {
        const QString data = QFileInfo(server.freshDatabase(QStringLiteral("drusel-served"))).path();
        cases.push_back({"a file missing on the server",
                         server.connectionString(data + QStringLiteral("/nosuch.fdb")), false,
                         QStringLiteral("No such file or directory")});
        cases.push_back({"the database shut down on the server",
                         server.connectionString(server.freshDatabase(QStringLiteral("drusel-shut"))), true,
                         QStringLiteral("shutdown")});
    } else {
        ADD_FAILURE() << "no server for the cases through a server: " << why.toStdString();
    }
    const auto back = qScopeGuard([] { sys::setProgramFolder(QString()); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString name;
        const QString manager = fb::ServiceManagerOf(c.database, &name);
        if (c.shutDown)
            fb::Service(manager, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")).shutDown(name, 0);
        const auto online = qScopeGuard([&] {
            if (c.shutDown)
                fb::Service(manager, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")).bringOnline(name);
        });
        const QString folder = DruselFolder(QStringLiteral("drusel-unopened"), c.database);
        sys::setProgramFolder(folder);
        ui::ScopedRecordingUi rec;
        EXPECT_EQ(drusel::RunRentReportProgram(), 1);
        EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Регистрация на база данни")});
        EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Моля стартирайте програмата отново")});
        EXPECT_EQ(IniFile(folder + QStringLiteral("/selvaro.ini"))
                      .readString(QStringLiteral("SELVARO"), QStringLiteral("database_name")),
                  c.database);
        const QString log = testsupport::ReadProgramLog(folder + QStringLiteral("/Selvaro.log"));
        EXPECT_TRUE(log.contains(QStringLiteral("DB connecting failed "))) << log.toStdString();
        EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
    }
}

// The report's connection breaks and cannot be made again: the log says why in the engine's words,
// and once the database is back the next use connects again, the log saying so.
TEST(RentReportStart, AFailedReconnectionIsLoggedInTheEnginesWords) {
    const QString database = testsupport::freshDatabase(QStringLiteral("drusel-reconnect"));
    rentrep::ReportIni ini;
    ini.databaseName = ini.connectionString = database;
    ini.user = QStringLiteral("SYSDBA");
    ini.password = QStringLiteral("masterkey");
    const QString log = testsupport::scratchDir() + QStringLiteral("/drusel-reconnect.log");
    QFile::remove(log);
    SetLogFileName(log);
    const auto noLog = qScopeGuard([] { SetLogFileName(QString()); });
    ui::ScopedRecordingUi rec;
    drusel::TfrmMainF w(ini);
    testsupport::DropAttachment(w.database());
    const QString away = database + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(database, away));
    auto moved = qScopeGuard([&] { QFile::rename(away, database); });
    w.database().markLost();
    {
        fb::Transaction tr(w.database(), fb::Isolation::ReadCommittedNoWait);
        EXPECT_THROW(tr.start(), fb::Error);
    }
    moved.dismiss();
    ASSERT_TRUE(QFile::rename(away, database));
    {
        fb::Transaction tr(w.database(), fb::Isolation::ReadCommittedNoWait);
        EXPECT_NO_THROW(tr.start());
        tr.commitIfActive();
    }
    const QString said = testsupport::ReadProgramLog(log);
    EXPECT_TRUE(said.contains(QStringLiteral("DB reconnecting failed I/O error during \"open\" operation")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("DB reconnected"))) << said.toStdString();
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
}

// A desk's commit over its database and a partner database on another server was broken off
// between its phases, and that server stops answering (SIGSTOP): the recovery at the start's
// attachments (the window's and the counting worker's) waits for the partner once, no longer than
// its limit (10 s), and the window opens with nothing said. The partner is reached through a relay
// that counts the attempts to connect to it; the time allows a loaded machine some seconds beside
// the limit, well under what a second wait would cost.
TEST(RentReportStart, APartnerServerThatDoesNotAnswerDelaysTheStartOnceWithinTheRecoverysLimit) {
    constexpr qint64 kRecoveryLimitMs = 10000;
    constexpr qint64 kLoadedMachineMs = 8000;
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::TcpRelay relay(server.port());
    const QString partner = QStringLiteral("127.0.0.1/%1:%2")
                                .arg(relay.port())
                                .arg(server.freshDatabase(QStringLiteral("drusel-partner")));
    const QString database = testsupport::freshDatabase(QStringLiteral("drusel-partner"));
    testsupport::LeaveCfgInLimbo(database, partner, 2027, {});
    sys::setProgramFolder(DruselFolder(QStringLiteral("drusel-partner"), database));
    const auto back = qScopeGuard([] { sys::setProgramFolder(QString()); });
    const auto serverPid = static_cast<pid_t>(server.pid());
    ASSERT_EQ(::kill(serverPid, SIGSTOP), 0);
    const auto answering = qScopeGuard([serverPid] { ::kill(serverPid, SIGCONT); });
    const int before = relay.accepted();
    ui::ScopedRecordingUi rec;
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(drusel::RunRentReportProgram(), 0);
    const qint64 ms = took.elapsed();
    RecordProperty("startMs", static_cast<int>(ms));
    EXPECT_EQ(relay.accepted() - before, 1) << "attempts to connect to the partner";
    EXPECT_LT(ms, kRecoveryLimitMs + kLoadedMachineMs);
    EXPECT_TRUE(rec->texts().isEmpty()) << rec->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rec->shownDialogs.size(), 1);
}

}  // namespace
