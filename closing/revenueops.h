#pragma once
// The eight text reports of "Приходни операции - детайлно": fees and services in detail and
// in summary, rent documents and operations, paid licence fees and the revenue of the
// catalogue's accounts. Each report is a plain function of its rows; BuildRevenueReport reads
// the rows of one report in one snapshot, so its totals agree while desks post.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace fb {
class Transaction;
}

namespace revops {

// What every report's head and foot need.
struct ReportContext {
    QString institution;  // the installation's report line
    QDate from, to;
    QDateTime now;  // the moment the report is made
};

// An operation with its document.
struct OperRow {
    int defkont = 0;
    int dtCode = 0, ktCode = 0;
    QDate dateR;
    int orderId = 0;
    QString osn;
    double value = 0;
    QString invoiceNum, ref, egn, bulstat, custName;
    int regId = 0;
    int kindCode = 0;      // the kind of rent relation of the contract
    bool hasKind = false;  // false when the contract is not found
};

// A rent document.
struct DocRow {
    QDate dateR;
    QString invoiceNum, ref, egn, custName, osn;
    double items = 0, dds = 0, total = 0;
};

struct CatalogueItem {
    int id = 0;
    QString name;
};

struct RentKind {
    int code = 0;
    QString name;
};

// A kind of rent relation with one of its accounts (principal or interest).
struct KindAccount {
    QString kindName;
    int code = 0;  // the account's code
    QString ans, nameAns;
};

// An account of the catalogue with its items' sums in the period.
struct RevenueAccount {
    QString ans, name;
    std::vector<std::pair<CatalogueItem, double>> items;
};

enum Report {
    FeesDetail = 0,
    RentDocuments = 1,
    FeesSummary = 2,
    LicencePayments = 3,
    RentDocumentsByKind = 4,
    RevenueByAccount = 5,
    RentOperationsDetail = 6,
    RentOperationsSummary = 7,
};

// The rent condition of report 6.
enum RentCondition { PaidOnly = 0, WithheldOnly = 1, PaidAndWithheld = 2 };

// Pieces shared by the text reports of the closing.
// An amount "##0.00" right-aligned in the width; a wider amount is never cut.
QString Amount(double value, int width = 12);
// "Справката изготвена на: dd.mm.yyyy [hh:mm]", an empty line and "Изготвил справката:...".
QStringList ReportFoot(const QDateTime& now);
// The dates of the reports' titles and lines.
QString Day(const QDate& d);

extern const QString kNoDataText;  // "Няма данни за справка по избраните от Вас критерии"
QStringList ReportTitles();  // the eight choices, in their order

QStringList FeesDetailLines(const ReportContext& c, const std::vector<CatalogueItem>& items,
                            const std::vector<OperRow>& opers);
QStringList RentDocumentLines(const ReportContext& c, const std::vector<DocRow>& docs);
QStringList FeesSummaryLines(const ReportContext& c, const std::vector<CatalogueItem>& items,
                             const std::vector<OperRow>& opers, bool nonZeroOnly);
QStringList LicencePaymentLines(const ReportContext& c, const std::vector<OperRow>& opers);
QStringList RentDocumentsByKindLines(const ReportContext& c, const std::vector<RentKind>& kinds,
                                     const std::vector<OperRow>& opers);
QStringList RevenueByAccountLines(const ReportContext& c, const std::vector<RevenueAccount>& accounts);
QStringList RentOperationsDetailLines(const ReportContext& c, const std::vector<KindAccount>& principal,
                                      const std::vector<KindAccount>& interest,
                                      const std::vector<OperRow>& opers, RentCondition condition);
QStringList RentOperationsSummaryLines(const ReportContext& c, const std::vector<KindAccount>& principal,
                                       const std::vector<KindAccount>& interest,
                                       const std::vector<OperRow>& opers);

struct RevenueChoice {
    int report = FeesDetail;
    bool nonZeroFeesOnly = false;  // the fee filter of report 2
    RentCondition rentCondition = PaidOnly;
    QDate from, to;
};

// Reads the chosen report's rows in the caller's transaction and makes its lines; empty
// when the report has nothing to show.
QStringList BuildRevenueReport(fb::Transaction& tr, const RevenueChoice& choice, const QString& institution,
                               const QDateTime& now);

}  // namespace revops
