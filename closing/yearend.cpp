/*
 * Holds the rules of the year-end wizard: its message texts, a read-only check list over the
 * books, the test of the new year and its first working day, the opening of the new year, and the
 * two invoice-number follow-ups. Each check runs counting queries through count() and turns what
 * it finds into a suffix through result(). RunChecks joins these suffixes to fixed titles inside
 * one guarded transaction and reports each line as it is made. RunYearEnd runs both opening
 * procedures in one retried write transaction, re-checking the configured year first. The
 * follow-up readers and setters each wrap a single statement in a guard of their own.
 */
#include "closing/yearend.h"

#include <utility>
#include <vector>

#include "foundation/base/rulerror.h"
#include "foundation/data/lhvcheck.h"
#include "foundation/data/monthcolumn.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

namespace yearend {

const QString kInstructionsFile = QStringLiteral("NewYear.txt");
const QString kReadTitle =
    QStringLiteral("Прочетете внимателно изискванията за извършване на годишно приключване");
const QString kNoInstructionsText = QStringLiteral(
    "Не намирам файла NewYear.txt с изискванията за извършване на годишно приключване! Уведомете "
    "администратора на системата.");
const QString kWrongYearText = QStringLiteral("Въведете правилно следващата календарна година");
const QString kBadFirstDayText = QStringLiteral("Невалидна начална дата за работа");
const QString kConfirmText = QStringLiteral(
    "Моля потвърдете още веднъж приключването на финансовата година с така въведените от Вас условия! Няма "
    "да имате възможност след това действие да се върнете към изтеклата година за работа");
const QString kFailedText =
    QStringLiteral("Грешка при изпълнение на годишно приключване! Годината не е приключена");
const QString kInvoiceNumberDoneText =
    QStringLiteral("Номерацията на фактурите е актуализирана за новата година");
// "Hовата" with a Latin H, as the system has always shown it.
const QString kInvProNumberDoneText =
    QStringLiteral("Номерацията на месечните фактури до длъжници е актуализирана за Hовата година");
const QString kPlanWarningText =
    QStringLiteral(
        "Изпълнението на тази процедура може да отнеме относително дълъг период от време(няколко "
        "минути)!") +
    QStringLiteral("\r\n") +
    QStringLiteral("Не прекъсвайте процеса и изчакайте търпеливо неговото завършване!");
const QString kPlanFailedText =
    QStringLiteral("Грешка при годишна актуализация на финансови планове! Плановете не са актуализирани");
const QString kPlansDoneText =
    QStringLiteral("Финансовите планове са актуализирани за новата финансова година!");
const QString kFinishedText = QStringLiteral(
    "Процедурата по годишно приключване завърши! Програмата ще бъде прекратена! Моля стартирайте отново "
    "програмата за да работите с новата финансова година");
const QString kPrintFailedText = QStringLiteral("Грешка при печат");

namespace {

const QString kOk = QStringLiteral("->OK");

QString yearOpenText(int year) {
    return QStringLiteral(
               "Финансовата %1 г. вече е открита и годишното приключване не се изпълнява повторно! "
               "Стартирайте "
               "отново програмата за да работите с новата финансова година")
        .arg(year);
}

// The year is bound only when the statement declares a :Y parameter, so the same helper serves
// queries with and without a year. Each query must return one integer in one row.
int count(fb::Transaction& tr, const QString& sql, int year = 0) {
    fb::Query q(tr, sql);
    if (q.paramNames().contains(QStringLiteral("Y")))
        q.bind(QStringLiteral("Y"), year);
    return q.scalar().toInt();
}

QString result(const QStringList& found) {
    // Two findings "a" and "b" give "->a; b". No findings give "->OK".
    return found.isEmpty() ? kOk : QStringLiteral("->") + found.join(QStringLiteral("; "));
}

QString accountsCheck(fb::Transaction& tr) {
    QStringList found;
    const int n =
        count(tr, QStringLiteral("select count(*) from ANS where abs(NSALDO - (NKREDIT - NDEBIT)) > 0.005"));
    if (n > 0)
        found << QStringLiteral("сметки със салдо, различно от оборотите: %1").arg(n);
    return result(found);
}

QString partidasCheck(fb::Transaction& tr) {
    QStringList found;
    const int n = count(
        tr, QStringLiteral("select count(*) from PARTY where abs(NSALDO - (NKREDIT - NDEBIT)) > 0.005"));
    if (n > 0)
        found << QStringLiteral("партиди със салдо, различно от оборотите: %1").arg(n);
    const int b = count(
        tr, QStringLiteral("select count(*) from PARTB where abs(NSALDO - (NKREDIT - NDEBIT)) > 0.005"));
    if (b > 0)
        found << QStringLiteral("бюджетни партиди със салдо, различно от оборотите: %1").arg(b);
    return result(found);
}

QString systemTablesCheck(fb::Transaction& tr) {
    QStringList found;
    // Any row left in LOCKRENT or LOCKTAX counts as an unfinished run.
    if (count(tr, QStringLiteral("select count(*) from LOCKRENT")) > 0)
        found << QStringLiteral("незавършено приключване на наемни отношения (LockRent)");
    if (count(tr, QStringLiteral("select count(*) from LOCKTAX")) > 0)
        found << QStringLiteral("незавършено приключване на задължения по договори (LockTax)");
    std::vector<std::pair<QDate, QDate>> periods;
    // The periods are ordered by CODE before FirstLhvGap looks for a break, so the gap's index
    // refers to this order. A null date becomes an invalid QDate.
    fb::Query q(tr, QStringLiteral("select DNA, DKA from LHV order by CODE"));
    q.exec();
    while (q.next())
        periods.emplace_back(q.value(0).isNull() ? QDate() : q.value(0).toDate(),
                             q.value(1).isNull() ? QDate() : q.value(1).toDate());
    q.close();
    const int gap = FirstLhvGap(periods);
    if (gap >= 0) {
        const QDate from = periods[static_cast<size_t>(gap)].first;
        // The message names the start of the period at the returned index, or "?" when that start
        // is null.
        found << QStringLiteral("прекъсване в лихвените проценти преди %1")
                     .arg(from.isValid() ? from.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("?"));
    }
    return result(found);
}

QString monthsCheck(fb::Transaction& tr, int workYear) {
    QStringList cols;
    for (int m = 1; m <= 12; ++m) cols << MonthColumn("M", m);
    fb::Query q(tr, QStringLiteral("select %1 from MEND where NY = :Y").arg(cols.join(QLatin1Char(','))));
    q.bind(QStringLiteral("Y"), workYear).exec();
    QStringList open;
    const bool hasRow = q.next();
    for (int m = 1; m <= 12; ++m)
        if (!hasRow || q.value(m - 1).isNull() || q.value(m - 1).toInt() == 0)
            open << QString::number(m);
    q.close();
    if (open.isEmpty())
        return kOk;
    return QStringLiteral("->неприключени месеци на %1 г.: %2")
        .arg(workYear)
        .arg(open.join(QStringLiteral(", ")));
}

QString interestCheck(fb::Transaction& tr) {
    QStringList found;
    // Any interest of half a cent or more in absolute value counts as not yet booked.
    const int rent = count(tr, QStringLiteral("select count(*) from LDOGRENT where abs(LIXVA) >= 0.005"));
    if (rent > 0)
        found << QStringLiteral("неосчетоводени лихви по наемни отношения: %1").arg(rent);
    const int other = count(tr, QStringLiteral("select count(*) from LTAXLIX where abs(LIXVA) >= 0.005"));
    if (other > 0)
        found << QStringLiteral("неосчетоводени лихви по други финансови отношения: %1").arg(other);
    return result(found);
}

QString documentsCheck(fb::Transaction& tr, int workYear) {
    QStringList found;
    const int n =
        count(tr,
              QStringLiteral("select count(*) from NORDERS n where n.NY = :Y and not exists (select 1 "
                             "from OPER o where o.ORDER_ID = n.ORDER_ID)"),
              workYear);
    if (n > 0)
        found << QStringLiteral("документи без счетоводни операции: %1").arg(n);
    return result(found);
}

QString invoicesCheck(fb::Transaction& tr, int workYear) {
    QStringList found;
    const int n = count(tr,
                        QStringLiteral("select count(*) from (select INVNUM from INVOICES where NY = :Y and "
                                       "ISVALID = 1 group by INVNUM having count(*) > 1)"),
                        workYear);
    if (n > 0)
        found << QStringLiteral("повтарящи се номера на фактури: %1").arg(n);
    return result(found);
}

}  // namespace

QString CheckTitle(int workYear) {
    return QStringLiteral("Проверка за годишно приключване на: %1").arg(workYear);
}

double ReadingPosition(int row, int rows) {
    if (rows <= 0)
        return 0;
    // The caret's row is shifted by one, so the last row gives exactly 1. In a 10-row text, row 6
    // gives 7/10 = 0.7, which ReadEnough accepts. An empty text gives 0 and never counts as read.
    return double(row + 1) / double(rows);
}

bool ReadEnough(double position) {
    return position >= 0.7;
}

QDate ProposedFirstWorkingDay(int newYear) {
    // Always 3 January of the new year, whatever weekday it falls on.
    return QDate(newYear, 1, 3);
}

QString NewYearRefusal(int newYear, int workYear, const QDate& firstWorkingDay) {
    // The year is tested first, so a wrong year hides a bad day. The day must be valid and fall
    // inside the new year itself.
    if (newYear <= workYear)
        return kWrongYearText;
    if (!firstWorkingDay.isValid() || firstWorkingDay < QDate(newYear, 1, 1) ||
        firstWorkingDay > QDate(newYear, 12, 31))
        return kBadFirstDayText;
    return QString();
}

QStringList RunChecks(fb::Transaction& tr, int workYear, const std::function<void(const QString&)>& step) {
    QStringList lines;
    // Each line is stored before step sees it, so a callback that looks at progress gets lines in
    // the same order as the returned list.
    auto add = [&](const QString& line) {
        lines << line;
        if (step)
            step(line);
    };
    fb::TransactionGuard guard(tr);
    add(QStringLiteral("Проверка на базата за годишно приключване на %1 г.").arg(workYear));
    // The empty second line separates the title from the checks.
    add(QString());
    add(QStringLiteral("Проверка на счетоводни сметки") + accountsCheck(tr));
    add(QStringLiteral("Проверка на счетоводни партиди по счетоводни сметки") + partidasCheck(tr));
    add(QStringLiteral("Проверка на системни таблици") + systemTablesCheck(tr));
    add(QStringLiteral("Проверка на месечни приключвания") + monthsCheck(tr, workYear));
    add(QStringLiteral("Проверка на начислени лихви") + interestCheck(tr));
    add(QStringLiteral("Проверка на счетоводни документи") + documentsCheck(tr, workYear));
    add(QStringLiteral("Проверка на издадени фактури") + invoicesCheck(tr, workYear));
    // The guard is committed after the last check and before the closing line, so that line is
    // added with no query behind it.
    guard.commit();
    add(QStringLiteral("Край на проверката"));
    return lines;
}

void RunYearEnd(fb::Transaction& write, int newYear, const QDate& firstWorkingDay) {
    try {
        // The attempt number is ignored, so every retry runs the same three statements from the
        // start.
        fb::RunWriteTransaction(write, [&](int) {
            // Read again inside: another desk may have opened the year meanwhile.
            fb::Query year(write, QStringLiteral("select NYEAR from CFG"));
            const fb::Value current = year.scalar();
            // A null NYEAR lets the run go on; only a configured year equal to or later than the
            // new one refuses it.
            if (!current.isNull() && current.toInt() >= newYear)
                throw RuleError(yearOpenText(current.toInt()));
            fb::Query open(write, QStringLiteral("execute procedure PROC_ENDFINYEAR(:NNEWYEAR, :DFWD)"));
            open.bind(QStringLiteral("NNEWYEAR"), newYear)
                .bind(QStringLiteral("DFWD"), fb::Value::date(firstWorkingDay))
                .exec();
            // ENDYEARVIDNA runs in the same transaction right after PROC_ENDFINYEAR, so both
            // commit or neither does.
            fb::Query(write, QStringLiteral("execute procedure ENDYEARVIDNA")).exec();
        });
    } catch (const fb::Error& e) {
        throw RuleError(kFailedText + QStringLiteral("\n") + e.message());
    }
}

FollowUpNumbers ReadFollowUpNumbers(fb::Transaction& tr) {
    fb::TransactionGuard guard(tr);
    FollowUpNumbers n;
    const fb::Value inv = fb::Query(tr, QStringLiteral("Select INVFROMNUM from cfg")).scalar();
    // A null configured value reads as 0.
    n.invoiceFrom = inv.isNull() ? 0 : inv.toInt();
    const fb::Value pro = fb::Query(tr, QStringLiteral("Select INVPRO_NUM from InvSys")).scalar();
    n.monthlyInvoice = pro.isNull() ? 0 : pro.toInt();
    guard.commit();
    return n;
}

int WholeNumberOrZero(const QString& text) {
    bool ok = false;
    // Surrounding blanks are ignored: " 12 " gives 12, while "12a" or an empty field gives 0.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

void SetInvoiceFromNumber(fb::Transaction& write, int number) {
    fb::TransactionGuard guard(write);
    // The update has no where clause, so it sets the number on every row of Cfg.
    fb::Query q(write, QStringLiteral("Update Cfg set INVFROMNUM=:n"));
    q.bind(QStringLiteral("n"), number).exec();
    guard.commit();
}

void SetMonthlyInvoiceNumber(fb::Transaction& write, int number) {
    fb::TransactionGuard guard(write);
    // It likewise has no where clause and sets invpro_num on every row of InvSys.
    fb::Query q(write, QStringLiteral("Update InvSys set invpro_num=:invpro_num"));
    q.bind(QStringLiteral("invpro_num"), number).exec();
    guard.commit();
}

}  // namespace yearend
