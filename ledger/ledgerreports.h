#pragma once
// The accountant's lists over the ledger: the register of accounting documents (all of a
// period or one group by origin, or those of one person), the chronological list of the
// operations of a period and the journal of one account, with the period choices of their
// dialogs and the account look-ups of their pickers. Every filter becomes a statement with
// bound values; only the program's own pieces of text are composed into it.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "platform/fb/value.h"

namespace fb {
class Query;
class Transaction;
}  // namespace fb
namespace grid {
class RowModel;
}

namespace ledger {

using StatementParams = QList<QPair<QString, fb::Value>>;

// A statement with its values and the one-line description shown over its rows.
struct ReportQuery {
    QString sql;
    StatementParams params;
    QString caption;
};

// Binds the values and runs the statement.
void RunReportQuery(fb::Query& query, const ReportQuery& report);
// The statement's rows in the model (run in tr, started when it is not).
void LoadReportQuery(fb::Transaction& tr, const ReportQuery& report, grid::RowModel& rows);

extern const QString kBadPeriodText;  // "Некоректни дати за хронологичен период"
extern const QString kNoGroupChosenText;  // the group or kind box ticked and left empty

// A date typed as dd.mm.yyyy that is a real day; nothing otherwise (31.02.2008 is none).
std::optional<QDate> ParseDayText(const QString& text);

// ---------------------------------------------------------------- register of documents

// The groups of documents by origin, as the filter's box lists them (1..6; 0 none chosen).
enum DocumentGroup {
    kNoGroup = 0,
    kFeeDeskGroup = 1,
    kRentPaidGroup,
    kRentCloseGroup,
    kRentInterestGroup,
    kInternalGroup,
    kLicenceFeeGroup,
    kGroupCount = kLicenceFeeGroup
};
QString DocumentGroupName(int group);

struct DocumentFilter {
    QString fromText, toText;  // dd.mm.yyyy, as typed
    bool byGroup = false;
    int group = kNoGroup;
};

// The documents registered (DATE_R) in the period, ordered by id. A bad period or a
// missing group is refused with RuleError and its warning text.
ReportQuery BuildDocumentQuery(const DocumentFilter& filter);

struct PersonDocumentFilter {
    int personId = 0;
    QString personText;  // the description of the person shown in the filter
    QString fromText, toText;
    bool byKind = false;
    std::optional<int> kindCode;  // CODE of VidOrder
    QString kindName;
};

// The documents of one person dated (DATE_O) in the period, optionally of one kind.
ReportQuery BuildPersonDocumentQuery(const PersonDocumentFilter& filter);

// The lines of one document (Oper_By_Order_id).
ReportQuery DocumentLinesQuery(int orderId);

// ---------------------------------------------------------------- periods

// The years a period dialog offers: from 2000 to the later of the financial year and the
// current year, plus one.
int PeriodFirstYear();
int PeriodLastYear();

extern const QStringList kMonthChoices;  // "<Неизбран>", "Януари" .. "Декември"

struct PeriodChoice {
    int startMonth = 0, startYear = 0;  // month 0: "<Неизбран>"
    int endMonth = 0, endYear = 0;
    QString fromText, toText;  // the operation dates, empty or dd.mm.yyyy
};

struct Period {
    QDate from, to;
};

// The period of operations: the months' bounds narrowed by the operation dates typed.
// Nothing while a month is not chosen; refusals raise RuleError with their warning.
std::optional<Period> ResolvePeriod(const PeriodChoice& choice);

// ---------------------------------------------------------------- operation lists

// The chronological list: the lines posted (DATE_D) in the period, narrowed to a debit
// and/or a credit account when given; ordered by year, month and operation number.
ReportQuery BuildOperationListQuery(const Period& period, const QString& dtAns, const QString& ktAns);

enum class JournalSide { Either = 0, Debit = 1, Credit = 2 };
extern const QString kNoJournalAccountText;  // "Избери сметка за дневника"
// The journal of one account in the period; an empty account is refused.
ReportQuery BuildAccountJournalQuery(const Period& period, const QString& ans, JournalSide side);

// ---------------------------------------------------------------- accounts

// One account of the chart as the pickers hand it back. Nothing found: empty texts,
// zeros and a character of -1.
struct AccountInfo {
    QString ans, sins, subAns, name;
    int code = 0;
    int har = -1;
    int partId = 0;  // kind of partida
    int accState = 0;
    double nDebit = 0, nKredit = 0, nSaldo = 0;
    bool found = false;
};

// The account whose text is exactly that (the first when several offices share it).
AccountInfo FindAccount(fb::Transaction& tr, const QString& ans);
// The account of a row of the chart ("Select * from Ans").
AccountInfo AccountFromRow(const grid::RowModel& rows, int row);

}  // namespace ledger

namespace ledger {

// The person that an EGN (byBulstat false) or a BULSTAT identifies: with a person id other
// than 0 only that person, otherwise the first found. 0 when there is none.
int FindPersonByNumber(fb::Transaction& tr, bool byBulstat, const QString& text, int personId);

}  // namespace ledger
