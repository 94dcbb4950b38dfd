#include "foundation/data/datam.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRecursiveMutex>
#include <QThread>

#include "foundation/base/application.h"
#include "foundation/base/messages.h"
#include "foundation/base/ulog.h"
#include "foundation/options/frmdbreg.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/service.h"
#include "platform/fb/twophase.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"

TOnr InstitutionConfig;
int WorkYear = 0;
QDate WorkYearFirstDay;
QDate WorkYearLastDay;
int StartYear = 0;
QString InstitutionHeader;
bool CfgHasLic = false;
TLicSettings LicSettings;
bool HasDichromatic = true;
bool HasOldYearColored = false;
TDatam* Datam = nullptr;

namespace {

const QString kColourKey = QStringLiteral("\\D7\\Selvaro\\Prop");

void rememberSecrets(const TDatam& d) {
    SetLogSecrets({d.settings.db.password, d.licSettings.password});
}

}  // namespace

TDatam::TDatam() {
    Datam = this;
    // The desk program writes every log line at once.
    SetLogBuffered(false);
    CfgHasLic = false;
    ClearInstitutionConfig();
    programFolder = sys::programFolder();
    iniPath = sys::findFileNoCase(programFolder, QStringLiteral("Selvaro.ini"));
    licIniPath = sys::findFileNoCase(programFolder, QStringLiteral("Vorlesk.ini"));
    if (QFileInfo::exists(iniPath)) {
        ReadIniSettings();
        iniRead = true;
        rememberSecrets(*this);
        WriteLog(QStringLiteral("Params readed from ") + iniPath);
    } else {
        iniPath = programFolder + QStringLiteral("/Selvaro.ini");
        settings.logFileName = DefaultLogFileName();
        CaptionedErrorBox(QStringLiteral("Изключителна грешка"),
                          QStringLiteral("Липсва конфигурационен файл Selvaro.ini"));
        AppTerminate();
    }
    // Whatever a death or a cut link left in limbo is decided at each attachment, before the
    // configuration or anything else is read.
    InstallLimboRecovery();
    // The desk outlives its server: an attachment that broke connects again at its next use.
    db.setOnReconnected([](fb::Database&) { WriteLog(QStringLiteral("DB reconnected")); });
    db.setOnReconnectFailed([](fb::Database&, const fb::Error& e) {
        WriteLog(QStringLiteral("DB reconnecting failed ") + e.engineText());
    });
    IBDatabaselic.setOnReconnected([](fb::Database& lic) {
        WriteLog(QStringLiteral("Licences DB reconnected: ") + lic.params().database);
    });
    IBDatabaselic.setOnReconnectFailed([](fb::Database& lic, const fb::Error& e) {
        WriteLog(QStringLiteral("Licences DB ") + lic.params().database +
                 QStringLiteral(" reconnecting failed ") + e.engineText());
    });
    if (!db.isConnected())
        ConnectDatabase();
    ReadColourOptions();
    // Without a connection the program is already ending; nothing more to load.
    if (!db.isConnected() || AppTerminated())
        return;
    try {
        bool loaded = false;
        ReadAtStart(db, [&] { loaded = LoadInstitutionConfig(); });
        if (!loaded)
            AppTerminate();
    } catch (const fb::Error& e) {
        // The server went away after the connection was made (or a termination signal shut the
        // connection under the read): the start ends as a failed connection does.
        if (e.isConnectionLost() || fb::terminationSignalled()) {
            ConnectionFailed(e);
            return;
        }
        // The settings are right: the configuration itself cannot be read.
        WriteLog(QStringLiteral("Configuration not read ") + e.engineText());
        ShowError(UnreadConfigurationText(e));
        AppTerminate();
    }
}

TDatam::~TDatam() {
    InstallLimboRecovery(false);
    closeAll();
    if (iniRead) {
        WriteLog(QStringLiteral("== Database Disconneted======="));
        FlushLog();
    }
    if (Datam == this)
        Datam = nullptr;
}

namespace {

// A step of closing down: the connection is going away, so a failure is not reported.
template <class Step>
void quietly(Step step) {
    try {
        step();
    } catch (const fb::Error&) {
    }
}

}  // namespace

void TDatam::closeAll() {
    CloseDatabase();
    quietly([this] { trLic_read.commitIfActive(); });
    for (fb::Transaction* t : {&IBTransactionlic, &trLic_read}) t->abandon();
    quietly([this] { IBDatabaselic.close(); });
}

void TDatam::CloseDatabase() {
    writeNumbers_.reset();
    // What the readers and counters did stays; a writer's work counts only once its writer
    // committed it.
    for (fb::Transaction* t : {&Transaction, &trRead, &trCounter, &trToPrn, &trVidna})
        quietly([t] { t->commitIfActive(); });
    for (fb::Transaction* t : {&Transaction, &trRead, &trWrite, &trCounter, &trToPrn, &trCustById, &trVidna,
                               &trCfgLicEx, &trMend, &trVidNaAutoNum, &trGetDate})
        t->abandon();
    quietly([this] { db.close(); });
}

void TDatam::ConnectDatabase() {
    QMutexLocker guard(&SettingsLock());
    writeNumbers_.reset();
    if (db.isConnected())
        CloseDatabase();
    const fb::ConnectParams params{settings.db.connectionString, settings.db.userName, settings.db.password};
    WriteLog(QStringLiteral("DB Opening..."));
    try {
        db.open(params);
    } catch (const fb::Error& e) {
        ConnectionFailed(e);
    }
}

void TDatam::ConnectionFailed(const fb::Error& e) {
    QMutexLocker guard(&SettingsLock());
    WriteLog(QStringLiteral("DB connecting failed ") + e.engineText());
    CloseDatabase();
    // Interrupted by a termination signal: the settings are not at fault, and nobody
    // is there to answer the connection dialog.
    if (fb::terminationSignalled()) {
        AppTerminate();
        return;
    }
    OfferConnectionSettings(iniPath, settings);
    AppTerminate();
}

void OfferConnectionSettings(const QString& iniPath, IniSettings& settings) {
    DbConnectionSettings& c = settings.db;
    ShowDBRegDialog(c.serverName, c.databaseName, c.kindServer, c.kindProtocol, settings.logFileName,
                    c.userName, c.password);
    // The new values take effect at the next start; the file is written even after Cancel.
    WriteIniSettings(iniPath, settings);
    AppMessageBox(QStringLiteral("Моля стартирайте програмата отново"));
}

bool TDatam::Reconnect() {
    QMutexLocker guard(&SettingsLock());
    CloseDatabase();
    const fb::ConnectParams params{settings.db.connectionString, settings.db.userName, settings.db.password};
    try {
        db.open(params);
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("DB reconnecting failed ") + e.engineText());
        db.markLost();  // the next use tries again
        return false;
    }
    WriteLog(QStringLiteral("DB reconnected"));
    return true;
}

namespace {

// The databases whose waiting transactions were named to the user, with what they wait for: the
// same is not named again at each attachment or read until something of it is resolved.
QMutex g_namedLock;
QHash<QString, QString>& namedWaits() {
    static QHash<QString, QString> named;
    return named;
}

void reportLimbo(const fb::ConnectParams& params, const fb::LimboOutcome& outcome, bool nameUnread) {
    if (outcome.resolved > 0) {
        QMutexLocker guard(&g_namedLock);
        namedWaits().remove(params.database);
    }
    if (outcome.resolved > 0)
        WriteLog(QStringLiteral("Limbo transactions resolved in ") + params.database + QStringLiteral(": ") +
                 QString::number(outcome.resolved));
    if (outcome.unresolved.empty() && !outcome.failure.isEmpty()) {
        // The database itself could not be read (its server went away): no transaction is known
        // to wait, so none is told of. The main database's start takes its failed connection's
        // path; an outside database meets the loss at its next use.
        WriteLog(QStringLiteral("Limbo transactions of ") + params.database +
                 QStringLiteral(" not read: the database could not be read"));
        if (nameUnread && Datam && Datam->db.isConnected() && Datam->db.params().database == params.database)
            Datam->ConnectionFailed(fb::Error(fb::kConnectionLostText, -902, {isc_network_error}));
        return;
    }
    if (!outcome.settled()) {
        for (const fb::LimboTransaction& t : outcome.unresolved)
            WriteLog(QStringLiteral("Limbo transactions left in ") +
                     (t.heldIn.isEmpty() ? params.database : t.heldIn) + QStringLiteral(", waiting for ") +
                     (t.databases.isEmpty() ? QStringLiteral("its next recovery")
                                            : t.databases.join(QStringLiteral(", "))));
        const QString text = LimboLeftText(params.database, outcome);
        // Messages go from the user-interface thread only.
        if (text.isEmpty() || !QCoreApplication::instance() ||
            QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        {
            QMutexLocker guard(&g_namedLock);
            const auto it = namedWaits().constFind(params.database);
            if (it != namedWaits().constEnd() && *it == text)
                return;
            namedWaits().insert(params.database, text);
        }
        ShowWarning(text);
    }
}

}  // namespace

QString LimboLeftText(const QString& database, const fb::LimboOutcome& outcome) {
    // The databases that hold one, in the order met, each with what its transactions wait for.
    QStringList holders;
    QHash<QString, QStringList> waited;
    for (const fb::LimboTransaction& t : outcome.unresolved) {
        if (t.databases.isEmpty())
            continue;  // decided: its next recovery finishes it, waiting for no other database
        const QString holder = t.heldIn.isEmpty() ? database : t.heldIn;
        if (!holders.contains(holder))
            holders << holder;
        QStringList& names = waited[holder];
        for (const QString& name : t.databases)
            if (!names.contains(name))
                names << name;
    }
    QStringList paragraphs;
    for (const QString& holder : holders) {
        const QStringList& names = waited[holder];
        paragraphs << (names.size() == 1
                           ? QStringLiteral("В базата данни %1 има незавършена транзакция, която чака базата "
                                            "данни:\n%2\nЗаписите ѝ ще бъдат достъпни, когато тя е на "
                                            "разположение.")
                           : QStringLiteral("В базата данни %1 има незавършена транзакция, която чака базите "
                                            "данни:\n%2\nЗаписите ѝ ще бъдат достъпни, когато те са на "
                                            "разположение."))
                          .arg(holder, names.join(QLatin1Char('\n')));
    }
    return paragraphs.join(QLatin1Char('\n'));
}

void RecoverLimboOnConnect(const fb::ConnectParams& params) {
    if (fb::RecoversAtEveryAttachment())
        return;
    fb::LimboOutcome outcome;
    try {
        outcome = fb::RecoverLimbo(params);
    } catch (const fb::Error& e) {
        // No service manager to ask: the transactions stay as they are until the next time.
        WriteLog(QStringLiteral("Limbo transactions of ") + params.database +
                 QStringLiteral(" not listed: ") + e.message());
        return;
    }
    reportLimbo(params, outcome, true);
}

QString UnreadConfigurationText(const fb::Error& e) {
    if (e.isInLimbo())
        return QStringLiteral(
            "Конфигурационният запис на институцията (таблица Cfg) е в незавършена транзакция, която "
            "чака друга база данни, и не може да бъде прочетен.\nПрограмата ще бъде затворена; "
            "стартирайте я отново, когато базите данни са на разположение.");
    return QStringLiteral(
               "Конфигурационният запис на институцията (таблица Cfg) не може да бъде прочетен:\n%1\n"
               "Програмата ще бъде затворена.")
        .arg(StartReadCause(e));
}

QString StartReadCause(const fb::Error& e) {
    // The engine's words name objects and statements the user cannot act on: they go to the log.
    if (e.hasCode(isc_no_priv))
        return QStringLiteral(
            "Потребителят, с който програмата се свързва с базата данни, няма право да чете таблицата. "
            "Обърнете се към администратора на базата данни.");
    return QStringLiteral(
        "Базата данни отказа четенето. Причината е записана в Log файла на програмата; обърнете се към "
        "администратора на базата данни.");
}

void ReadAtStart(fb::Database& db, const std::function<void()>& reads) {
    try {
        reads();
        return;
    } catch (const fb::Error& e) {
        if (e.isConnectionLost() || fb::terminationSignalled())
            throw;
        WriteLog(QStringLiteral("Start-up read failed, read again after asking the server: ") +
                 e.engineText());
        db.markLost();
    }
    reads();
}

void InstallLimboRecovery(bool install) {
    if (!install) {
        fb::RecoverAtEveryAttachment({});
        return;
    }
    fb::RecoverAtEveryAttachment([](const fb::ConnectParams& params, const fb::LimboOutcome& outcome) {
        reportLimbo(params, outcome, false);
    });
}

bool DatabaseAnswers(fb::Database* db) {
    // One let go and marked lost (a commit over several databases whose answer was lost leaves
    // its share prepared that way) is connected again by the start below.
    if (!db || (!db->isConnected() && !db->isLost()))
        return false;
    try {
        fb::Transaction tr(*db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::Query(tr, QStringLiteral("select 1 from RDB$DATABASE")).scalar();
        tr.commit();
        return true;
    } catch (const fb::Error&) {
        return false;
    }
}

bool OutsideDatabaseAnswers(fb::Database* db) {
    if (!db)
        return false;
    if (DatabaseAnswers(db))
        return true;
    const fb::ConnectParams params = db->params();
    if (params.database.isEmpty())
        return false;
    try {
        try {
            db->close();
        } catch (const fb::Error&) {
            // The lost attachment is let go all the same.
        }
        db->open(params);
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("DB ") + params.database + QStringLiteral(" not reconnected: ") +
                 e.engineText());
        return false;
    }
    WriteLog(QStringLiteral("DB ") + params.database + QStringLiteral(" reconnected"));
    RecoverLimboOnConnect(params);
    return true;
}

void TDatam::OpenLicDatabase() {
    ReadLicIniSettings(licIniPath, licSettings);
    rememberSecrets(*this);
    QMutexLocker guard(&SettingsLock());
    if (IBDatabaselic.isConnected()) {
        IBTransactionlic.commitIfActive();
        trLic_read.abandon();
        IBDatabaselic.close();
    }
    const fb::ConnectParams params{licSettings.connectionString, licSettings.userName, licSettings.password};
    IBDatabaselic.open(params);
    guard.unlock();
    RecoverLimboOnConnect(params);
}

void TDatam::ConnectLicDatabase() {
    try {
        OpenLicDatabase();
    } catch (const fb::Error&) {
        DbConnectionSettings& c = licSettings;
        ShowDBLicRegDialog(c.serverName, c.databaseName, c.kindServer, c.kindProtocol, c.userName,
                           c.password);
        WriteLicIniSettings(licIniPath, licSettings);
        AppMessageBox(QStringLiteral("Моля стартирайте програмата отново"));
        AppTerminate();
    }
}

void TDatam::ExecLicSql(const QString& statement, const QList<QPair<QString, fb::Value>>& params) {
    fb::Transaction tr(IBDatabaselic);
    try {
        tr.start();
        fb::Query q(tr, statement);
        for (const auto& p : params) q.bind(p.first, p.second);
        q.exec();
        tr.commit();
    } catch (const fb::Error&) {
        tr.abandon();
        ShowWarning(QStringLiteral("Error Inserting into Vorlesk.Gdb"));
        throw;
    }
}

void TDatam::ClearInstitutionConfig() {
    InstitutionConfig = TOnr{};
    WorkYear = 0;
    WorkYearFirstDay = QDate();
    WorkYearLastDay = QDate();
    InstitutionHeader.clear();
}

namespace {

// A null column leaves the field as it was.
void take(const fb::Query& q, const char* col, QString& f, bool trim = false) {
    const QString name = QString::fromLatin1(col);
    if (!q.hasColumn(name))
        return;
    const fb::Value v = q.value(name);
    if (!v.isNull())
        f = trim ? v.toString().trimmed() : v.toString();
}
void take(const fb::Query& q, const char* col, int& f) {
    const QString name = QString::fromLatin1(col);
    if (!q.hasColumn(name))
        return;
    const fb::Value v = q.value(name);
    if (!v.isNull())
        f = v.toInt();
}
void take(const fb::Query& q, const char* col, double& f) {
    const QString name = QString::fromLatin1(col);
    if (!q.hasColumn(name))
        return;
    const fb::Value v = q.value(name);
    if (!v.isNull())
        f = v.toDouble();
}

}  // namespace

bool TDatam::LoadInstitutionConfig() {
    Transaction.commitIfActive();
    // The invoice and protocol numbers are drawn from this row inside commits over several
    // databases: one broken off while a database it waits for is out of reach leaves the row in
    // limbo until that database is back. The start reads the row as last committed meanwhile (the
    // recovery at the attachment has named the database it waits for); only a number drawn waits.
    fb::Transaction cfg(db, fb::Isolation::ReadPastLimbo);
    cfg.start();
    fb::Query q(cfg, QStringLiteral("Select * from ViewCfg"));
    q.exec();
    if (!q.next()) {
        q.close();
        cfg.commit();
        ShowError(
            QStringLiteral("В базата данни липсва конфигурационният запис на институцията (таблица Cfg).\n"
                           "Програмата не може да работи без него и ще бъде затворена."));
        return false;
    }
    TOnr& c = InstitutionConfig;
    take(q, "RInstitution", c.RInstitution);
    take(q, "RDepartName", c.RDepartName);
    take(q, "RREgionCode", c.RREgionCode);
    take(q, "RNasmeCode", c.RNasmeCode);
    take(q, "RAddress", c.RAddress);
    take(q, "Rtel", c.Rtel);
    take(q, "RBoss", c.RBoss);
    take(q, "RDnom", c.RDnom);
    take(q, "RBulstat", c.RBulstat);
    take(q, "RMol", c.RMol);
    take(q, "RRemoteLocationName", c.RRemoteLocationName);
    take(q, "RRemoteLocationId", c.RRemoteLocationId);
    take(q, "ROblastName", c.ROblastName);
    take(q, "REkatteName", c.REkatteName);
    take(q, "RObstinaName", c.RObstinaName);
    take(q, "RKmName", c.RKmName);
    take(q, "RRainame", c.RRainame);
    take(q, "RNYear", c.RNYear);
    take(q, "RHasDDSByLix", c.RHasDDSByLix);
    take(q, "RHasTrashAuto", c.RHasTrashAuto);
    take(q, "RCodeAnsTrashAcc", c.RCodeAnsTrashAcc);
    take(q, "RHasTrashDDS", c.RHasTrashDDS);
    take(q, "RDDSRATE", c.RDDSRATE);
    take(q, "RTrashAutoPromil", c.RTrashAutoPromil);
    take(q, "RIsDDS", c.RIsDDS);
    take(q, "RHasRent", c.RHasRent);
    take(q, "RHasRko", c.RHasRko);
    take(q, "RHasDebtors", c.RHasDebtors);
    take(q, "ROwnerState", c.ROwnerState);
    take(q, "RBankAcc", c.RBankAcc);
    take(q, "RBankCode", c.RBankCode);
    take(q, "RBankName", c.RBankName);
    take(q, "RBankBranch", c.RBankBranch);
    take(q, "RBankBin", c.RBankBin);
    take(q, "Rpkod", c.Rpkod, true);
    take(q, "RIsDogNum", c.RIsDogNum);
    take(q, "RIsDognumrepeat", c.RIsDognumrepeat);
    take(q, "RIsbulonlydigit", c.RIsbulonlydigit);
    take(q, "RIsmail_num", c.RIsmail_num);
    take(q, "rIsDdsInMend", c.rIsDdsInMend);
    take(q, "rDDSinMendAnsCode", c.rDDSinMendAnsCode);
    take(q, "rddsKTMendansCode", c.rddsKTMendansCode);
    take(q, "rInvFormChar", c.rInvFormChar);
    take(q, "rInvRaionDelimiter", c.rInvRaionDelimiter, true);
    take(q, "RISSIMPLEINVINMEND", c.RISSIMPLEINVINMEND);
    take(q, "rINVPRO_HAS_M_DELIMITER", c.rINVPRO_HAS_M_DELIMITER);
    take(q, "rHasProvision", c.rHasProvision);
    take(q, "rProv1309", c.rProv1309);
    take(q, "rProv491", c.rProv491);
    take(q, "rProv671", c.rProv671);
    take(q, "rProv672", c.rProv672);
    take(q, "rAddLixDay", c.rAddLixDay);
    q.close();

    StartYear = sys::today().year();
    WorkYear = c.RNYear;
    WorkYearFirstDay = QDate(WorkYear, 1, 1);
    WorkYearLastDay = QDate(WorkYear, 12, 31);
    InstitutionHeader = c.RInstitution.trimmed() + QLatin1Char(' ') + c.RObstinaName.trimmed() +
                        QLatin1Char(' ') + c.RAddress.trimmed() + QLatin1Char(' ') +
                        c.RRemoteLocationName.trimmed();

    fb::Query lic(cfg, QStringLiteral("Select HasLic from Cfg"));
    lic.exec();
    if (lic.next() && !lic.value(0).isNull())
        CfgHasLic = lic.value(0).toInt() == 1;
    lic.close();
    cfg.commit();
    return true;
}

void TDatam::ReadColourOptions() {
    HasDichromatic = sys::readUserValue(kColourKey, QStringLiteral("Database/HasDichromatic"), true).toBool();
    HasOldYearColored =
        sys::readUserValue(kColourKey, QStringLiteral("Database/HasOldYearColored"), false).toBool();
    grid::GridView::setDefaultDichromatic(HasDichromatic);
}

void TDatam::WriteColourOptions() {
    grid::GridView::setDefaultDichromatic(HasDichromatic);
    sys::writeUserValue(kColourKey, QStringLiteral("Database/HasDichromatic"), HasDichromatic);
    sys::writeUserValue(kColourKey, QStringLiteral("Database/HasOldYearColored"), HasOldYearColored);
}
