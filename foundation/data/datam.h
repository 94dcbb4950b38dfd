#pragma once
// The desk program's data module: the connections to the main and the licences
// database, their transactions, the settings in memory and the institution
// configuration. One instance, created before the main window and freed at exit.

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

#include "foundation/base/settings.h"
#include "foundation/data/limborecovery.h"
#include "foundation/data/numbering.h"
#include "platform/fb/database.h"
#include "platform/fb/transaction.h"
#include "platform/fb/value.h"

namespace fb {
class Error;
}

// The institution configuration, one field per column of ViewCfg.
struct TOnr {
    QString RInstitution, RDepartName, RREgionCode, RNasmeCode, RAddress, Rtel, RBoss, RDnom, RBulstat, RMol,
        RRemoteLocationName, RRemoteLocationId, ROblastName, REkatteName, RObstinaName, RKmName, RRainame;
    int RNYear = 0;
    int RHasDDSByLix = 0;
    int RHasTrashAuto = 0;
    int RCodeAnsTrashAcc = 0;
    int RHasTrashDDS = 0;
    double RDDSRATE = 0;
    double RTrashAutoPromil = 0;
    int RIsDDS = 0, RHasRent = 0, RHasRko = 0, RHasDebtors = 0, ROwnerState = 0;
    QString RBankAcc, RBankCode, RBankName, RBankBranch, RBankBin, Rpkod;
    int RIsDogNum = 0, RIsDognumrepeat = 0, RIsbulonlydigit = 0, RIsmail_num = 0;
    int rIsDdsInMend = 0, rDDSinMendAnsCode = 0, rddsKTMendansCode = 0;
    QString rInvFormChar, rInvRaionDelimiter;
    int RISSIMPLEINVINMEND = 0, rINVPRO_HAS_M_DELIMITER = 0, rHasProvision = 0;
    int rProv1309 = 0, rProv491 = 0, rProv671 = 0, rProv672 = 0, rAddLixDay = 0;
};

// Resolves the transactions that a death between the two phases of a commit over two
// databases left in limbo in the database of `params`; one that waits for a database out of
// reach is logged and named to the user. Run at start for the main database and on each
// connection of an outside one.
// Once the program recovers at every attachment (InstallLimboRecovery), the attachment has done
// it already and this does nothing.
void RecoverLimboOnConnect(const fb::ConnectParams& params);

// Whether a database answers now (a statement on its attachment, connected again first when it
// was lost); what it cannot record is not taken.
bool DatabaseAnswers(fb::Database* db);

// An outside database (licences, penalties, the remote accounting database) that answers now:
// one whose attachment was lost or closed is connected again with the parameters it was last
// opened with, and its limbo recovered, as a database that was never connected is. False when
// it cannot be reached (the caller names it).
bool OutsideDatabaseAnswers(fb::Database* db);

// The accounting settings of licence fees.
struct TLicSettings {
    int AccByLic = 0, AccByLix = 0, HasLicDds = 0, HasLixDds = 0, LixMethod = 0, multiple_lic_acc = 0,
        KindDoc = 0;
    double LixUsrPr = 0;
};

// Globals derived from the configuration, held by the data unit (user-interface thread only).
extern TOnr InstitutionConfig;
extern int WorkYear;
extern QDate WorkYearFirstDay;
extern QDate WorkYearLastDay;
extern int StartYear;
extern QString InstitutionHeader;
extern bool CfgHasLic;
extern TLicSettings LicSettings;
// Grid colour options of the current user.
extern bool HasDichromatic;
extern bool HasOldYearColored;

class TDatam {
  public:
    // Reads the settings, sets the log, connects the main database and loads the configuration.
    TDatam();
    ~TDatam();
    TDatam(const TDatam&) = delete;
    TDatam& operator=(const TDatam&) = delete;

    fb::Database db;
    fb::Database IBDatabaselic;
    fb::Transaction Transaction{db, fb::Isolation::ReadCommitted};
    fb::Transaction trRead{db, fb::Isolation::Snapshot};
    fb::Transaction trWrite{db, fb::Isolation::Snapshot};
    fb::Transaction trCounter{db, fb::Isolation::Snapshot};
    fb::Transaction trToPrn{db, fb::Isolation::Snapshot};
    fb::Transaction trCustById{db, fb::Isolation::Snapshot};
    fb::Transaction trVidna{db, fb::Isolation::ReadCommittedNoWait};
    fb::Transaction trCfgLicEx{db, fb::Isolation::ReadCommittedNoWait};
    fb::Transaction trMend{db, fb::Isolation::ReadCommittedNoWait};
    fb::Transaction trVidNaAutoNum{db, fb::Isolation::ReadCommittedNoWait};
    fb::Transaction trGetDate{db, fb::Isolation::ReadCommittedNoWait};
    fb::Transaction IBTransactionlic{IBDatabaselic, fb::Isolation::Snapshot};
    fb::Transaction trLic_read{IBDatabaselic, fb::Isolation::Snapshot};

    // Settings in memory (read once at start).
    IniSettings settings;
    DbConnectionSettings licSettings;
    QString programFolder;
    QString iniPath;
    QString licIniPath;
    bool iniRead = false;
    // The day end's dates, set by its dialog only and kept for the rest of the run: the last
    // closed day, the day being closed and the first day of the next accounting period.
    QDate LastClosedDate, ClosingDate, NewAccountingDate;

    // (Re)connects the main database; on failure offers the connection dialog, rewrites
    // the settings file and ends the program.
    void ConnectDatabase();
    // The failed connection's path of the start: the log line, the connection dialog, the
    // settings file, "Моля стартирайте програмата отново" and the end of the program. Taken
    // too when a statement of the start fails after the connection was made.
    void ConnectionFailed(const fb::Error& e);
    // Connects the main database again after its connection broke, without a dialog: false
    // when the server cannot be reached (the database then stays closed and lost: its next
    // use tries again). A statement that meets a lost connection needs no call: the data layer
    // connects again by itself at the next use (fb::Database::ensureAlive).
    bool Reconnect();
    // Ends the main database's open transactions and closes it: the reading and counter
    // transactions commit, the others roll back. Errors are not reported.
    void CloseDatabase();
    // Reads "Vorlesk.ini" again and (re)connects the licences database.
    void ConnectLicDatabase();
    // The same without the connection dialog: a failure is passed on (fb::Error), so that a
    // window that needs the licences database ends its work, not the program.
    void OpenLicDatabase();
    // Runs one statement on the licences database in a transaction of its own.
    void ExecLicSql(const QString& statement, const QList<QPair<QString, fb::Value>>& params = {});

    // Reloads the configuration; false (after an error box) when ViewCfg has no row.
    bool LoadInstitutionConfig();
    void ClearInstitutionConfig();

    void ReadColourOptions();
    void WriteColourOptions();

    // Today on the database server; the day set on the program's clock (sys::today) when
    // one is set.
    QDate ServerDate();
    // The month (1..12) of the year is not closed.
    bool IsMonthOpen(int month, int year);
    void GetVidNaRights(int code, int& hasUserRights, QString& enabledUsers);
    // The employee may work with the kind of rent relation.
    bool UserMayUseVidNa(int code, int employeeId);
    // The next contract number of an automatically numbered kind (empty when it is not).
    void NextVidNaAutoNumber(int code, QString& number);
    void LoadLicSettings();
    void LoadLicSettingsForKind(int kindDoc);
    void SaveLicSettings();
    // Saves the set given (a window's copy); LicSettings is filled by the loaders only.
    void SaveLicSettings(const TLicSettings& settings);

    // Numbers drawn inside the caller's write transaction trWrite (given back on rollback).
    int NextOrderIdEx();
    int NextOrdersNumEx();
    QString NextInvoiceNumberEx();
    QString NextProtocolNumberEx();
    int NextMonthOperNumEx(int month);
    int NextVidOrderNumEx(int code);
    int NextPkoNumberEx();
    // The same numbers for a document written elsewhere: each drawn and committed at once.
    int NextOrderId();
    int NextOrdersNum();
    QString NextInvoiceNumberDelim();
    int NextMonthOperNum(int month);

    void ReadIniSettings() { ::ReadIniSettings(iniPath, settings); }
    bool WriteIniSettings() { return ::WriteIniSettings(iniPath, settings); }

    // The number source of the write transaction (prepared statements kept for its life).
    NumberSource& writeNumbers();

  private:
    void closeAll();
    std::unique_ptr<NumberSource> writeNumbers_;
};

// The text of an invoice or protocol number: zero-filled to 10 characters, or the prefix
// and the zero-filled number together 10 characters. Empty when the number is 0 or when
// prefix and digits would not fit in 10 characters (cutting digits would repeat numbers).
QString FormatDocumentNumber(qint64 number, const QString& prefix);
// The same with a region delimiter in place of the third character.
QString FormatDocumentNumberDelim(qint64 number, const QString& prefix, const QString& delimiter);
// The contract number of an automatically numbered kind: serial + digits, the fill text
// put in front (whole) until serial and digits reach the width.
QString ComposeVidNaNumber(const QString& serial, qint64 number, const QString& fill, int width);

// The connection dialog of a start that could not connect, on the settings read from `iniPath`:
// the settings file is written with the dialog's values (even after Cancel, as they were), and
// "Моля стартирайте програмата отново" is shown; the caller ends the program.
void OfferConnectionSettings(const QString& iniPath, IniSettings& settings);

// The one data module of the running program (null before it is created).
extern TDatam* Datam;
