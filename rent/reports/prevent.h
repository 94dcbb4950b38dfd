#pragma once
// The preventive control of expiring contracts, without its windows: the contracts a selection
// of the common reports gives (its statement with bound values), their order, and the report
// printed from them with the object, tenant, representative and balances of every contract.

#include <QDate>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

#include "platform/fb/value.h"
#include "rent/reports/rentletters.h"

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

namespace prevent {

// A selection of ViewDogRent: the statement with its values bound when it runs, and the caption
// the window shows above its grid.
struct TSelection {
    QString statement;
    std::vector<std::pair<QString, fb::Value>> params;
    QString caption;
    bool empty() const { return statement.trimmed().isEmpty(); }
};

// The two windows: contracts expiring in a period (with labels and receipts) and the detailed
// financial report of contracts expired up to a date.
enum class Window { Days, Detailed };

// The order line before any title is marked.
QString DefaultOrderLine(Window w);
// The statement followed by the order line on a line of its own.
QString Statement(const TSelection& s, const QString& orderLine);
// Runs the selection in tr (started when it is not) and loads the contracts; an empty selection
// gives no rows.
void LoadContracts(fb::Transaction& tr, grid::RowModel& rows, const TSelection& s, const QString& orderLine);

// c1: the object's settlement, street, address and name, each after a blank, then its areas.
QString ObjectText(fb::Transaction& tr, const QVariant& objectId);
// c2: the tenant with its kind, seat, address of management and identifiers.
QString TenantText(fb::Transaction& tr, const QVariant& personId);
// c3: the tenant's first representative; empty when there is none.
QString RepresentativeText(fb::Transaction& tr, const QVariant& personId);
// c4, c5, c6: the principal and interest balances of the contract's accounts and their sum.
struct TBalances {
    QString principal, interest, total;
};
TBalances Balances(fb::Transaction& tr, const QVariant& contractId);

struct TReportNames {
    QString templateName;  // looked for
    QString outputName;
    QString missingText;
    QString stampFormat;  // cToday
};
const TReportNames& ReportNames(Window w);

// The report over the window's contracts into its document, beside the template (found without
// regard to case in the current folder, then the program's), opened when written. The warning
// and false when the template is missing.
bool PrintReport(fb::Transaction& tr, Window w, const rentmail::TRows& rows, const QString& caption,
                 bool open = true);

// "Зам.символи": the text that lists the substitution symbols of the letter templates.
inline const QString kHelpFile = QStringLiteral("Helpmac_izvestia.txt");
// Opens it (the current folder, then the program's); the warning when it is missing.
bool OpenSymbolsHelp();

}  // namespace prevent
