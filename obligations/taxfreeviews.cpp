/*
 * Builds the read-only statements and texts for the views of obliged persons' obligations. Each
 * query is the SQL text with its named values bound, and the print helpers return the lines placed
 * above and below a grid.
 */
#include "obligations/taxfreeviews.h"

#include "obligations/taxfree.h"
#include "rent/views/contractviews.h"

namespace taxfreeviews {

const QString kDocumentsTitle = QStringLiteral("Счетоводни операции по финансови задължения");
const QString kByPersonTitle = QStringLiteral("Състояние на счетоводни сметки за лице");
const QString kSummaryTitle = QStringLiteral("Състояние на финансови задължения");

namespace {

// Days always print as dd.MM.yyyy, e.g. 05.03.2024 style, in the heading and in the footer.
QString Day(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

QString PeriodRefusal(const QDate& from, const QDate& to) {
    // Equal dates give an empty text, so a one-day period is allowed.
    return to < from ? rentviews::kEndBeforeStartText : QString();
}

// For 01.03 to 31.03, d2 is 01.04 and the test is strict, so a document stamped 31.03 at 15:00 is
// included.
ledger::ReportQuery DocumentsQuery(int custId, const QDate& from, const QDate& to) {
    // The day after the period, so that a document stamped with a time on its last day is not lost.
    return {QStringLiteral("Select * from NOrders where DAte_o>=:d1 and Date_o<:d2 and RegType=:RegType and "
                           "Cust_Id=:Cust_Id Order by order_id"),
            {{QStringLiteral("d1"), from},
             {QStringLiteral("d2"), to.addDays(1)},
             {QStringLiteral("RegType"), taxfree::kRegType},
             {QStringLiteral("Cust_Id"), custId}},
            {}};
}

ledger::ReportQuery OperationsQuery(int orderId) {
    return rentviews::DocumentOperationsQuery(orderId);
}

QString DocumentsHeading(const QString& custLine, const QDate& from, const QDate& to) {
    return QStringLiteral("Счетоводни операции за %1 от дата %2 до дата %3")
        .arg(custLine, Day(from), Day(to));
}

ledger::ReportQuery ByPersonQuery(int custId, const QString& onr) {
    return {QStringLiteral("Select * from VIEWTAXESFREEBYCUST_ID(:NCUST_ID, :NREGTYPE, :CONR)"),
            {{QStringLiteral("NCUST_ID"), custId},
             {QStringLiteral("NREGTYPE"), taxfree::kRegType},
             {QStringLiteral("CONR"), onr}},
            {}};
}

ledger::ReportQuery SummaryQuery(const QString& onr) {
    return {QStringLiteral("Select * from VIEWTAXESFREE(:NREGTYPE, :CONR) Order by RCust_Id"),
            {{QStringLiteral("NREGTYPE"), taxfree::kRegType}, {QStringLiteral("CONR"), onr}},
            {}};
}

QStringList PrintHeaderLines(const QString& title, const QString& heading, bool documents) {
    // With documents set the lines are empty, empty, title, empty, then the filter line. Without
    // it the second empty line after the title is missing.
    QStringList lines{QString(), QString(), title};
    if (documents)
        lines << QString();
    lines << QStringLiteral("Филтър: ") + heading;
    return lines;
}

QStringList PrintFooterLines(const QDate& today) {
    return {QString(), QStringLiteral("Дата: ") + Day(today)};
}

}  // namespace taxfreeviews
