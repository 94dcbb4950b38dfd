#pragma once
// The rules of the rent report program Drusel: its settings, the report's header, titles and
// reference letters, and the filling of its two report models into their RTF templates
// ("RentExspr.rtf": contracts, their documents, each document's operations; "RentNExspr.rtf":
// documents with their contracts, each document's operations). Only reads.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/fb/database.h"

namespace fb {
class Transaction;
}
namespace rtf {
class TemplateFiller;
}

namespace rentrep {

extern const QString kIniName;         // "selvaro.ini", found without regard to case
extern const QString kModel0Template;  // "RentExspr.rtf"
extern const QString kModel0Output;    // "RentExspr.Doc"
extern const QString kModel1Template;  // "RentNExspr.rtf"
extern const QString kModel1Output;    // "RentnExspr.Doc"
extern const QString kDefaultUser;     // the system's default login
extern const QString kDefaultPassword;
extern const QString kCountSql;  // the contracts of a kind, :kind bound

// The connection of the settings file's section SELVARO.
struct ReportIni {
    QString databaseName, serverName;
    int kindProtocol = -1;
    QString connectionString;  // by the protocol, as the other programs build it
    QString user, password;    // the file's, or the system's default login
    QString logFileName;       // the log the desk writes ("Selvaro.log" beside the program)
    fb::ConnectParams params() const { return {connectionString, user, password}; }
};
ReportIni ReadReportIni(const QString& path);

// RInstitution, RObstinaName, RAddress and RRemoteLocationName of ViewCfg, trimmed, joined by blanks.
QString LoadOwnerHeader(fb::Transaction& tr);

enum AmountKind { Paid = 0, Withheld = 1, Interest = 2 };
QStringList AmountKindTexts();  // "платени суми", ...
QStringList ModelTexts();       // "Анализ на избрани договори в периода", ...

// "dd.MM.yyyy [hh:mm] Изготвил:................ ".
QString TodayText(const QDateTime& now);
QString SelectedContractsTitle(AmountKind amount, const QDate& from, const QDate& to,
                               const QString& kindName);
// Without a kind name: all kinds.
QString ContractsWithOperationsTitle(AmountKind amount, const QDate& from, const QDate& to,
                                     const std::optional<QString>& kindName);

// Model 0: every contract of the kind (QryDog, the columns of ViewDogRent), its documents of the
// period by DATE_O with the amount kind's references (QryN, Norders), each document's operations
// (QryO, Oper); c1 "ДА" while the current contract is ended, "НЕ" otherwise. step() is called
// for every record the template reaches.
void PrepareSelectedContracts(rtf::TemplateFiller& f, fb::Transaction& tr, int kind, const QDate& from,
                              const QDate& to, AmountKind amount, std::function<void()> step = {});
// Model 1: the documents of the period by DATE_R (QryN, with N_DOG, DATE_OK and CODENAEM of their
// contract), of one kind or all, each document's operations (QryO).
void PrepareContractsWithOperations(rtf::TemplateFiller& f, fb::Transaction& tr, std::optional<int> kind,
                                    const QDate& from, const QDate& to, AmountKind amount,
                                    std::function<void()> step = {});

}  // namespace rentrep
