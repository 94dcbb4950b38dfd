/*
 * Builds the ledger's report statements and checks the user's period and filter input, throwing
 * RuleError with the text shown to the user when input is refused. Each builder returns a
 * ReportQuery of SQL text, named parameters and a caption. LoadReportQuery or RunReportQuery later
 * binds those parameters in order and runs the statement. Day ranges become half-open timestamp
 * bounds through bindDays, and ParseDayText is the one strict reader of dd.MM.yyyy text. The
 * account and person lookups read rows in the caller's transaction and return empty results, not
 * errors, when nothing matches.
 */
#include "ledger/ledgerreports.h"

#include <algorithm>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "platform/sys/clock.h"

namespace ledger {

const QString kBadPeriodText = QStringLiteral("Некоректни дати за хронологичен период");
const QString kNoGroupChosenText =
    QStringLiteral("Ами щом сте посочили избор на определен вид операции го изберете от комбо бокса де");
const QString kNoJournalAccountText = QStringLiteral("Избери сметка за дневника");
// Index 0 is the unchosen entry, so a month's number equals its index, with January at 1.
const QStringList kMonthChoices = {
    QStringLiteral("<Неизбран>"), QStringLiteral("Януари"),   QStringLiteral("Февруари"),
    QStringLiteral("Март"),       QStringLiteral("Април"),    QStringLiteral("Май"),
    QStringLiteral("Юни"),        QStringLiteral("Юли"),      QStringLiteral("Август"),
    QStringLiteral("Септември"),  QStringLiteral("Октомври"), QStringLiteral("Ноември"),
    QStringLiteral("Декември")};

namespace {

QString dayText(QDate d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The bounds of a day range as timestamps: from the first day's start to the start of the
// day after the last, so a stored time of day never drops a row.
void bindDays(StatementParams& params, QDate from, QDate to) {
    params.append({QStringLiteral("dfrom"), QDateTime(from, QTime(0, 0))});
    params.append({QStringLiteral("dafter"), QDateTime(to.addDays(1), QTime(0, 0))});
}

struct DayRange {
    QDate from, to;
};

// Both dates real and in order, else the period is refused.
DayRange checkedRange(const QString& fromText, const QString& toText) {
    const std::optional<QDate> from = ParseDayText(fromText);
    const std::optional<QDate> to = ParseDayText(toText);
    // Equal dates pass and give a one-day range; a reversed or unreadable pair is refused.
    if (!from || !to || *from > *to)
        throw RuleError(kBadPeriodText);
    return {*from, *to};
}

// The operations of the view with the employee's and the kind's names where they exist.
const QString kOperationColumns = QStringLiteral(
    "select RID as ID, RORDER_ID as ORDER_ID, RNY as NY, RNM as NM, ROMN as OMN, RREF_NUM as REF_NUM, "
    "RREF as REF, RDATE_R as DATE_R, RDATE_D as DATE_D, RDTANS as DTANS, RDTPART as DTPART, "
    "RKTANS as KTANS, RKTPART as KTPART, RNVALUE as NVALUE, ROSN as OSN, RUSERNAME as USERNAME, "
    "RKINDOPERNAME as KINDOPERNAME from OPERHRONO where RDATE_D >= :dfrom and RDATE_D < :dafter");
// Appended last, after every extra condition a builder adds to the where clause of
// kOperationColumns.
const QString kOperationOrder = QStringLiteral(" order by RNY, RNM, ROMN, RID");

}  // namespace

void RunReportQuery(fb::Query& query, const ReportQuery& report) {
    // Parameters are bound in list order before the single exec.
    for (const auto& p : report.params) query.bind(p.first, p.second);
    query.exec();
}

void LoadReportQuery(fb::Transaction& tr, const ReportQuery& report, grid::RowModel& rows) {
    // The transaction is started only when idle, so a running one is reused.
    if (!tr.isActive())
        tr.start();
    fb::Query q(tr, report.sql);
    RunReportQuery(q, report);
    rows.load(q);
}

std::optional<QDate> ParseDayText(const QString& text) {
    // There are two checks: IsDateText must accept the text, and then the trimmed text must parse
    // as a real dd.MM.yyyy day, so 31 April in the right shape still gives nullopt.
    if (!IsDateText(text))
        return std::nullopt;
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// ---------------------------------------------------------------- register of documents

QString DocumentGroupName(int group) {
    switch (group) {
        case kFeeDeskGroup:
            return QStringLiteral("Такси и услуги [случайни плащания]");
        case kRentPaidGroup:
            return QStringLiteral("Наемни отношения - само платени суми");
        case kRentCloseGroup:
            return QStringLiteral("Наемни отношения - само удържани суми от месечни прикл.");
        case kRentInterestGroup:
            return QStringLiteral("Наемни отношения - само начислени лихви");
        case kInternalGroup:
            return QStringLiteral("Вътрешни операции [ДТ-КТ]");
        case kLicenceFeeGroup:
            return QStringLiteral("Операции по годишни такси по лицензии");
        default:
            break;
    }
    // Any other group number gets an empty name.
    return QString();
}

ReportQuery BuildDocumentQuery(const DocumentFilter& filter) {
    const DayRange range = checkedRange(filter.fromText, filter.toText);
    // The period is checked first; a group in 1..kGroupCount is required only when byGroup is set.
    if (filter.byGroup && (filter.group < 1 || filter.group > kGroupCount))
        throw RuleError(kNoGroupChosenText);
    const QString from = dayText(range.from), to = dayText(range.to);
    // Each group is told by the columns its family writes; the letters of the reference
    // part the rent documents.
    QString where;
    QString caption;
    const QString rent = QStringLiteral("ARTICLEID > 0 and DEFKONT = 0 and REGTYPE = 1 and REGID > 0");
    // Without byGroup the chosen group is ignored, and kNoGroup selects the case.
    switch (filter.byGroup ? filter.group : kNoGroup) {
        case kFeeDeskGroup:
            where = QStringLiteral("ARTICLEID = 0 and DEFKONT > 0");
            caption = QStringLiteral("Хронологичен период от %1 до %2 за операции по Такси и услуги");
            break;
        case kRentPaidGroup:
            where = rent + QStringLiteral(" and REF starting with 'F'");
            caption = QStringLiteral(
                "Хронологичен период от %1 до %2 за операции по платени суми по договорни отношения");
            break;
        case kRentCloseGroup:
            where = rent + QStringLiteral(" and REF starting with 'N'");
            caption = QStringLiteral(
                "Хронологичен период от %1 до %2 за операции по удържани суми по договорни отношения");
            break;
        case kRentInterestGroup:
            where = rent + QStringLiteral(" and REF starting with 'L'");
            caption = QStringLiteral(
                "Хронологичен период от %1 до %2 за операции по начислени лихви по договорни отношения");
            break;
        case kInternalGroup:
            where = QStringLiteral(
                "ARTICLEID = 0 and DEFKONT = 0 and REGTYPE = 0 and TYPE_O = 7 and REF starting with 'I'");
            caption = QStringLiteral("Хронологичен период от %1 до %2 за вътрешни ДТ-КТ операции");
            break;
        case kLicenceFeeGroup:
            // Licence documents are invoices and cash orders (kinds 5 and 1, their reversals
            // too): their subject and register link tell them.
            where = QStringLiteral("ARTICLEID = 3 and DEFKONT = 0 and REGTYPE = 2");
            caption = QStringLiteral("Хронологичен период от %1 до %2 за операции по годишни такси");
            break;
        default:
            caption = QStringLiteral("Хронологичен период от %1 до %2 за всички операции:");
            break;
    }
    ReportQuery r;
    r.sql = QStringLiteral("select * from Norders where DATE_R >= :dfrom and DATE_R < :dafter");
    // The group clause is parenthesised, so its own terms join the date range as one condition.
    if (!where.isEmpty())
        r.sql += QStringLiteral(" and (") + where + QLatin1Char(')');
    r.sql += QStringLiteral(" order by ORDER_ID");
    // This register filters on DATE_R, while the person register below filters on DATE_O.
    bindDays(r.params, range.from, range.to);
    // Every caption holds the two dates as %1 and %2.
    r.caption = caption.arg(from, to);
    return r;
}

ReportQuery BuildPersonDocumentQuery(const PersonDocumentFilter& filter) {
    // The person is checked before the dates, so a missing person is reported even when the dates
    // are bad as well.
    if (filter.personId <= 0)
        throw RuleError(QStringLiteral("Изберете лице за анализ"));
    const DayRange range = checkedRange(filter.fromText, filter.toText);
    // Choosing by kind without a kind code is refused with the same text as a missing group.
    if (filter.byKind && !filter.kindCode)
        throw RuleError(kNoGroupChosenText);
    const QString from = dayText(range.from), to = dayText(range.to);
    ReportQuery r;
    r.sql = QStringLiteral(
        "select * from Norders where DATE_O >= :dfrom and DATE_O < :dafter and CUST_ID = :cust");
    bindDays(r.params, range.from, range.to);
    r.params.append({QStringLiteral("cust"), filter.personId});
    if (filter.byKind) {
        r.sql += QStringLiteral(" and TYPE_O = :kind");
        // kindCode holds a value here, because the check above refuses byKind without one.
        r.params.append({QStringLiteral("kind"), *filter.kindCode});
        r.caption = QStringLiteral("Хронологичен период от %1 до %2 за операции: %3 за Вносител:'%4'")
                        .arg(from, to, filter.kindName, filter.personText);
    } else {
        r.caption = QStringLiteral("Хронологичен период от %1 до %2 за всички видове операции Вносител: %3")
                        .arg(from, to, filter.personText);
    }
    r.sql += QStringLiteral(" order by ORDER_ID");
    return r;
}

ReportQuery DocumentLinesQuery(int orderId) {
    // The caption stays empty for this statement.
    ReportQuery r;
    r.sql = QStringLiteral("select * from Oper_By_Order_id(:order_id)");
    r.params.append({QStringLiteral("order_id"), orderId});
    return r;
}

// ---------------------------------------------------------------- periods

int PeriodFirstYear() {
    return 2000;
}

int PeriodLastYear() {
    // The range ends one year past the later of WorkYear and today's year: with WorkYear Y and
    // today in Y+1, it ends at Y+2.
    return std::max(WorkYear, sys::today().year()) + 1;
}

std::optional<Period> ResolvePeriod(const PeriodChoice& c) {
    // A month outside 1..12 means no period was chosen and yields nullopt instead of an error. The
    // years are not range-checked here.
    if (c.startMonth < 1 || c.startMonth > 12 || c.endMonth < 1 || c.endMonth > 12)
        return std::nullopt;
    const QDate start(c.startYear, c.startMonth, 1);
    // MonthDays gives the last day of the month, so February of a leap year ends on the 29th.
    const QDate end(c.endYear, c.endMonth, MonthDays(c.endYear, c.endMonth));
    if (end < start)
        throw RuleError(QStringLiteral("Крайната дата предхожда началната! Бъдете по внимателни!"));
    // A text not shaped like a date counts as not given; one shaped so that is no real day
    // is refused rather than read as something else.
    auto operationDate = [](const QString& text) -> std::optional<QDate> {
        if (!IsDateText(text))
            return std::nullopt;
        const std::optional<QDate> d = ParseDayText(text);
        if (!d)
            throw RuleError(kBadPeriodText);
        return d;
    };
    const std::optional<QDate> from = operationDate(c.fromText);
    const std::optional<QDate> to = operationDate(c.toText);
    if (from && *from < start)
        throw RuleError(QStringLiteral(
            "Избраната начална дата за осчетоводени операции предхожда началната дата на избрания месец"));
    if (to && *to > end)
        throw RuleError(
            QStringLiteral("Избраната крайна дата за осчетоводени операции е по голяма от крайната дата на "
                           "крайния месец, който сте избрали"));
    // Blank dates fall back to the month bounds. With months three to five and only an end date on
    // the 15th of May, the period runs from the 1st of March to the 15th of May.
    return Period{from.value_or(start), to.value_or(end)};
}

// ---------------------------------------------------------------- operation lists

ReportQuery BuildOperationListQuery(const Period& period, const QString& dtAns, const QString& ktAns) {
    // Each account filter is optional. The trimmed text is bound, while the caption shows the text
    // as typed.
    ReportQuery r;
    r.sql = kOperationColumns;
    bindDays(r.params, period.from, period.to);
    r.caption = QStringLiteral("Счетоводни операции от дата %1 до дата %2")
                    .arg(dayText(period.from), dayText(period.to));
    if (!dtAns.trimmed().isEmpty()) {
        r.sql += QStringLiteral(" and RDTANS = :dtans");
        r.params.append({QStringLiteral("dtans"), dtAns.trimmed()});
        // Each added filter wraps the caption built so far: " <caption> , С-ка ДТ <account>".
        r.caption = QStringLiteral(" %1 %2 С-ка ДТ %3").arg(r.caption, QStringLiteral(", "), dtAns);
    }
    if (!ktAns.trimmed().isEmpty()) {
        r.sql += QStringLiteral(" and RKTANS = :ktans");
        r.params.append({QStringLiteral("ktans"), ktAns.trimmed()});
        r.caption = QStringLiteral(" %1 %2 С-ка KT %3").arg(r.caption, QStringLiteral(", "), ktAns);
    }
    // Every caption ends in one blank, with or without filters.
    r.caption += QLatin1Char(' ');
    r.sql += kOperationOrder;
    return r;
}

ReportQuery BuildAccountJournalQuery(const Period& period, const QString& ans, JournalSide side) {
    // Unlike the operation list, a journal cannot run without an account.
    if (ans.trimmed().isEmpty())
        throw RuleError(kNoJournalAccountText);
    ReportQuery r;
    r.sql = kOperationColumns;
    bindDays(r.params, period.from, period.to);
    r.params.append({QStringLiteral("ans"), ans.trimmed()});
    QString sideText;
    switch (side) {
        case JournalSide::Debit:
            r.sql += QStringLiteral(" and RDTANS = :ans");
            sideText = QStringLiteral(" %1 %2 С-ка  %3 участв. само в ДТ");
            break;
        case JournalSide::Credit:
            r.sql += QStringLiteral(" and RKTANS = :ans");
            sideText = QStringLiteral(" %1 %2 С-ка  %3 участв. само в КТ");
            break;
        case JournalSide::Either:
            // The one :ans parameter appears in both places of this condition.
            r.sql += QStringLiteral(" and (RDTANS = :ans or RKTANS = :ans)");
            sideText = QStringLiteral(" %1 %2 С-ка  %3 участв. в ДТ или КТ");
            break;
    }
    r.sql += kOperationOrder;
    // %1 takes the period text, %2 the comma and %3 the account as typed.
    r.caption = sideText.arg(QStringLiteral("Счетоводни операции от дата %1 до дата %2")
                                 .arg(dayText(period.from), dayText(period.to)),
                             QStringLiteral(", "), ans);
    return r;
}

// ---------------------------------------------------------------- accounts

namespace {

// Serves both a query row and a grid row, where get maps a field name to its value. A null HAR
// becomes -1 so it differs from a stored 0, and the three sums are rounded to the cent.
template <class Get>
AccountInfo accountFrom(Get get) {
    AccountInfo a;
    // found marks a real account; callers return a default AccountInfo when there is none.
    a.found = true;
    a.ans = get("ANS").toString().trimmed();
    a.sins = get("SINS").toString().trimmed();
    a.subAns = get("SUBANS").toString().trimmed();
    a.name = get("NAME").toString().trimmed();
    a.code = get("CODE").toInt();
    a.har = get("HAR").isNull() ? -1 : get("HAR").toInt();
    a.partId = get("PARTID").toInt();
    a.accState = get("ACCSTATE").toInt();
    a.nDebit = Round2(get("NDEBIT").toDouble());
    a.nKredit = Round2(get("NKREDIT").toDouble());
    a.nSaldo = Round2(get("NSALDO").toDouble());
    return a;
}

}  // namespace

AccountInfo FindAccount(fb::Transaction& tr, const QString& ans) {
    if (!tr.isActive())
        tr.start();
    // When several accounts share the text, the one with the lowest CODE is taken.
    fb::Query q(tr, QStringLiteral("select * from Ans where ANS = :ans order by CODE"));
    q.bind(QStringLiteral("ans"), ans).exec();
    if (!q.next())
        return AccountInfo();
    const AccountInfo a = accountFrom([&q](const char* f) { return q.value(QString::fromLatin1(f)); });
    q.close();
    return a;
}

AccountInfo AccountFromRow(const grid::RowModel& rows, int row) {
    // An out-of-range row or a row without a CODE yields a default AccountInfo, and no field is
    // read.
    if (row < 0 || row >= rows.rowCount() || rows.value(row, QStringLiteral("CODE")).isNull())
        return AccountInfo();
    return accountFrom([&](const char* f) { return rows.value(row, QString::fromLatin1(f)); });
}

}  // namespace ledger

namespace ledger {

// Returns the person id the number leads to, or 0 when there is none or the value is null. A
// nonzero personId narrows the search to that id, so the result is then either personId or 0. Only
// a BULSTAT is trimmed before binding; an EGN is bound as given.
int FindPersonByNumber(fb::Transaction& tr, bool byBulstat, const QString& text, int personId) {
    if (!tr.isActive())
        tr.start();
    QString sql = byBulstat ? QStringLiteral("select RCUST_ID from CUST_BY_BUL(:num)")
                            : QStringLiteral("select RCUST_ID from CUST_BY_EGN(:num)");
    if (personId != 0)
        sql += QStringLiteral(" where RCUST_ID = :id");
    fb::Query q(tr, sql);
    q.bind(QStringLiteral("num"), byBulstat ? text.trimmed() : text);
    if (personId != 0)
        q.bind(QStringLiteral("id"), personId);
    q.exec();
    const int found = q.next() && !q.value(0).isNull() ? q.value(0).toInt() : 0;
    q.close();
    return found;
}

}  // namespace ledger
