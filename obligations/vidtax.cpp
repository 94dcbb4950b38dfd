/*
 * Holds the rules of the obligation-kind register: checking due-date texts, reading, checking and
 * saving a kind's form, removing a kind, and loading the list. A due-date text goes through
 * dateOfText (shape, year, calendar day), and CheckDueDate then adds the bounds of the month.
 * IsWorkYearDateText turns that result into true, false after a warning, or a thrown RuleError,
 * which is what Save relies on. TVidTaxRules reads through read_ and makes every change through
 * write_ inside fb::RunWriteTransaction. A RuleError thrown inside the lambda leaves that call and
 * is caught outside it, where it becomes a warning and a result of 0 or false.
 */
#include "obligations/vidtax.h"

#include <QStringList>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/monthcolumn.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/grid/rowmodel.h"

const QString kDueDateOutsideMonth = QStringLiteral("Невалидна дата за месеца");
const QString kInvalidDate = QStringLiteral("Невалидна дата");
const QString kVidTaxKindGone = QStringLiteral("Този вид вземане вече не съществува в регистъра");

namespace {

const QString kNoDelete = QStringLiteral(
    "Нямате предоставени права да изтривате данни! Моля обърнете се към администратора на системата за "
    "съдействие");
const QString kKindUsed = QStringLiteral(
    "Не е разрешено премахването на този вид финансово отношение , защото в регистъра има въведени "
    "отношения от този вид");

// Counts the obligations of the kind. The count is used before the question is asked and again
// inside the deleting transaction.
int taxesOfKind(fb::Transaction& tr, int code) {
    fb::Query q(tr, QStringLiteral("Select Count(vidtax) nCount from taxes where vidtax=:vidTax;"));
    q.bind(QStringLiteral("vidTax"), code);
    return q.scalar().toInt();
}

// The last day of each month: February ends on the 28th whatever the year.
constexpr int kLastDay[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The shape, the year and the calendar test of a text, without the month.
DueDate dateOfText(const QString& text, int workYear, QDate* date) {
    const QString t = text.trimmed();
    // Only the exact form "dd.mm.yyyy" passes once the text is trimmed. For example, "1.3.2026" (8
    // characters) and "01-03-2026" both give None.
    if (t.size() != 10 || t[2] != u'.' || t[5] != u'.')
        return DueDate::None;
    // Letters and other signs are refused here, but a '.' may stand anywhere. So "01.0..2026"
    // passes this loop and fails at toInt below.
    for (const QChar c : t)
        if (!c.isDigit() && c != u'.')
            return DueDate::None;
    bool okDay = false, okMonth = false, okYear = false;
    const int day = t.mid(0, 2).toInt(&okDay);
    const int month = t.mid(3, 2).toInt(&okMonth);
    const int year = t.mid(6, 4).toInt(&okYear);
    // A '.' among the digits leaves a part that is no number: no calendar day.
    if (okDay && day > 31)
        return DueDate::None;
    if (okMonth && month > 12)
        return DueDate::None;
    // Example: with work year 2026, "15.03.2025" gives OtherYear, and a year part such as "20.6"
    // fails toInt and gives NotADate.
    if (!okYear || year != workYear)
        return okYear ? DueDate::OtherYear : DueDate::NotADate;
    // QDate is invalid for a day that does not exist. So "30.02.2026" and "00.03.2026" both give
    // NotADate.
    const QDate d(year, month, day);
    if (!okDay || !okMonth || !d.isValid())
        return DueDate::NotADate;
    // The date is written only on Valid, so the caller's QDate stays untouched in every other
    // case.
    if (date)
        *date = d;
    return DueDate::Valid;
}

QString otherYearText(int workYear) {
    return QStringLiteral("Датите следва да са в диапазона на финансовата ") + QString::number(workYear) +
           QStringLiteral(" год.");
}

}  // namespace

DueDate CheckDueDate(const QString& text, int month, int workYear, QDate* date) {
    QDate d;
    const DueDate kind = dateOfText(text, workYear, &d);
    if (kind != DueDate::Valid)
        return kind;
    // The month is range-checked first, so kLastDay is never indexed outside 0..11. Because
    // February always ends on the 28th here, "29.02.2028" is Valid in dateOfText but gives
    // OutsideMonth.
    if (month < 1 || month > 12 || d < QDate(workYear, month, 1) ||
        d > QDate(workYear, month, kLastDay[month - 1]))
        return DueDate::OutsideMonth;
    if (date)
        *date = d;
    return DueDate::Valid;
}

bool IsWorkYearDateText(const QString& text) {
    // Uses the global WorkYear. None gives false without any message. dateOfText never returns
    // OutsideMonth, so the default branch only ever handles None.
    switch (dateOfText(text, WorkYear, nullptr)) {
        case DueDate::Valid:
            return true;
        case DueDate::OtherYear:
            ShowWarning(otherYearText(WorkYear));
            return false;
        case DueDate::NotADate:
            // The exception leaves this function. Save catches it and shows it as an error.
            throw RuleError(kInvalidDate);
        default:
            return false;
    }
}

int NextVidTaxCode(fb::Transaction& tr) {
    // A null value from the generator view gives code 1.
    fb::Query q(tr, QStringLiteral("Select * from GenVidTax_code"));
    const fb::Value code = q.scalar();
    return code.isNull() ? 1 : code.toInt();
}

const TKindAccountRules& VidTaxAccountRules() {
    // Built once, at the first call, and the same object is handed to both registers of
    // obligations.
    static const TKindAccountRules rules{
        QStringLiteral("Не сте избрали счетоводна сметка за отчитане на вземания по договори от този вид"),
        QStringLiteral(
            "Не сте избрали партида за счетоводна сметка за отчитане на вземания по договори от този вид"),
        QStringLiteral(
            "Не сте избрали счетоводна сметка за финансови приходи за вземания по договори от този вид"),
        QStringLiteral(
            "Не сте избрали счетоводна сметка за отчитане на лихви за вземания по договори от този вид"),
        QStringLiteral("Не сте избрали партида за счетоводна сметка за отчитане на вземания за лихви по "
                       "договори от този вид"),
        QStringLiteral(
            "Не сте избрали счетоводна сметка за финансови приходи от лихви по вземания от този вид"),
        QStringLiteral(
            "Партидите на финансовото отношение и лихви по него са идентични.Изберете правилни партиди!"),
        kPassiveRevenueAccountSql};
    return rules;
}

bool ConfirmNewVidTaxKind() {
    return ConfirmYesNo(QStringLiteral(
        "Сигурни ли сте, че желаете да разкриете нов вид вземания по договори с така въведените "
        "от Вас характеристики! Счетоводната с-ка няма да можете да промените в последствие"));
}

bool RemoveVidTaxKind(fb::Transaction& read, fb::Transaction& write, int code, const QString& name,
                      std::optional<int> regType) {
    // Returns false without any message for code 0.
    if (code == 0)
        return false;  // the service row stays
    // Only a CanDelete value of exactly 1 allows the removal.
    if (EmplRights.CanDelete != 1) {
        ShowWarning(kNoDelete);
        return false;
    }
    // Any open work in read is committed and a new transaction is started for the count. It is
    // committed right after, so read is left idle.
    read.commitIfActive();
    read.start();
    const int used = taxesOfKind(read, code);
    read.commit();
    if (used > 0) {
        ShowWarning(kKindUsed);
        return false;
    }
    if (!ConfirmYesNo(QStringLiteral("Потвърдете премахването на вида вземания по договори за наеми: ") +
                      name.trimmed()))
        return false;
    try {
        fb::RunWriteTransaction(write, [&](int) {
            // Between the first count and the confirmation, another desk may have opened an
            // obligation of this kind. The RuleError leaves the write and is shown by the catch
            // below.
            if (taxesOfKind(write, code) > 0)  // opened meanwhile at another desk
                throw RuleError(kKindUsed);
            fb::Query del(
                write, regType ? QStringLiteral("Delete from Vidtax where code=:code and RegType=:RegType;")
                               : QStringLiteral("Delete from Vidtax where code=:code;"));
            del.bind(QStringLiteral("code"), code);
            if (regType)
                del.bind(QStringLiteral("RegType"), *regType);
            del.exec();
        });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return false;
    }
    return true;
}

void TVidTaxRules::LoadList(fb::Transaction& own, grid::RowModel& rows) {
    // own is committed and restarted so that the list comes from a new transaction.
    own.commitIfActive();
    own.start();
    fb::Query q(own, QStringLiteral("Select * from ViewVidTax Order By Rcode;"));
    q.exec();
    rows.load(q);
}

std::optional<TVidTaxInput> TVidTaxRules::Read(int code) {
    // read_ is started only when it is idle, and it is left open after the read.
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select * from VidTax where code=:code;"));
    q.bind(QStringLiteral("code"), code);
    q.exec();
    if (!q.next())
        return std::nullopt;
    auto i = [&q](const char* c) { return q.value(QString::fromLatin1(c)).toInt(); };
    TVidTaxInput k;
    ReadKindAccounts(q, k);
    k.hasDds = i("HASDDS");
    k.olixMethod = i("OLIXMETHOD");
    k.isTrash = i("ISTRASH") == 1;
    k.trashDiscount = q.value(QStringLiteral("TRASHDISCOUNTPERC")).toDouble();
    // A null date, an invalid date, or one on or before kNoDueDate gives an empty text. For
    // example, 1899-12-30 gives "" and 2026-03-20 gives "20.03.2026".
    for (int m = 1; m <= 12; ++m) {
        const QDate d = q.value(MonthColumn("M", m)).toDate();
        if (d.isValid() && d > kNoDueDate)
            k.dueDates[size_t(m - 1)] = d.toString(QStringLiteral("dd.MM.yyyy"));
    }
    return k;
}

QString TVidTaxRules::Check(int code, const TVidTaxInput& in) {
    // A code of 0 or less means a new kind, which is checked on every account rule.
    return CheckKindAccounts(in, code <= 0, VidTaxAccountRules());
}

int TVidTaxRules::Save(int code, const TVidTaxInput& input) {
    const QString refusal = Check(code, input);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return 0;
    }
    // The due dates as stored: a date of its month, else the zero date. A text that is no calendar
    // day or a day of another month stops the save: stored, it would be a wrong due date.
    std::array<QDate, 12> due;
    // Every month starts at kNoDueDate. A text that IsWorkYearDateText refuses quietly (empty, the
    // wrong shape, or another year after its warning) keeps that value and the save goes on.
    // Example for April: "31.04.2026" throws kInvalidDate inside IsWorkYearDateText, and
    // "15.05.2026" gives OutsideMonth, which throws kDueDateOutsideMonth. Both end the save with
    // 0.
    try {
        for (int m = 1; m <= 12; ++m) {
            const QString& text = input.dueDates[size_t(m - 1)];
            due[size_t(m - 1)] = kNoDueDate;
            if (!IsWorkYearDateText(text))
                continue;
            QDate d;
            if (CheckDueDate(text, m, WorkYear, &d) != DueDate::Valid)
                throw RuleError(kDueDateOutsideMonth);
            due[size_t(m - 1)] = d;
        }
    } catch (const RuleError& e) {
        ShowError(e.message());
        return 0;
    }
    const bool isNew = code <= 0;
    // The question comes only after every check has passed, so the user is never asked to confirm
    // a form that would be refused.
    if (isNew && !ConfirmNewVidTaxKind())
        return 0;
    // Interest counts only when hasL is exactly 1.
    const bool interest = input.hasL == 1;
    QStringList months, params;
    // The column names and their ':' parameter names are built in the same order, so index m pairs
    // them both in the insert and in the update's assignments.
    for (int m = 1; m <= 12; ++m) {
        months << MonthColumn("M", m);
        params << QStringLiteral(":") + MonthColumn("M", m);
    }
    int saved = 0;
    try {
        fb::RunWriteTransaction(write_, [&](int) {
            // c keeps the edited code, or takes the new code below.
            int c = code;
            // The insert and the update are built differently, but both are bound by the shared
            // code that follows, so the query is held in an optional.
            std::optional<fb::Query> q;
            if (isNew) {
                // The accounts are checked again where they are written: another desk may have
                // changed them since the form offered them.
                const QString gone = WithdrawnKindAccount(write_, input, VidTaxAccountRules());
                if (!gone.isEmpty())
                    throw RuleError(gone);
                // The new code is read in the same transaction that inserts the row.
                c = NextVidTaxCode(write_);
                q.emplace(write_,
                          QStringLiteral(
                              "Insert into VidTax (CODE, NAME, NDEF, ADEF, NR, AR, PR, AL, PL, AR7, AL7, "
                              "HASL, HASDDS, PERMONTH, MONTHDATE, REGTYPE, OLIXMETHOD, %1, ISTRASH, "
                              "TRASHDISCOUNTPERC) values (:CODE, :NAME, :NDEF, :ADEF, :NR, :AR, :PR, :AL, "
                              ":PL, :AR7, :AL7, :HASL, :HASDDS, :PERMONTH, :MONTHDATE, :REGTYPE, "
                              ":OLIXMETHOD, %2, :ISTRASH, :TRASHDISCOUNTPERC)")
                              .arg(months.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
                BindKindAccounts(*q, input);
                // A kind created in this form is always of register type 1.
                q->bind(QStringLiteral("REGTYPE"), 1);
            } else {
                // The obliged persons' kinds keep their own payment terms: their form sets them, this
                // one does not show them.
                QStringList sets;
                // Each pair becomes "column=:parameter" in the update.
                for (int m = 0; m < 12; ++m) sets << months[m] + QStringLiteral("=") + params[m];
                q.emplace(write_,
                          QStringLiteral("Update VidTax set NAME=:NAME, NDEF=:NDEF, ADEF=:ADEF, NR=:NR, "
                                         "HASDDS=:HASDDS, PERMONTH=iif(REGTYPE=4, PERMONTH, :PERMONTH), "
                                         "MONTHDATE=iif(REGTYPE=4, MONTHDATE, :MONTHDATE), "
                                         "OLIXMETHOD=:OLIXMETHOD, %1, ISTRASH=:ISTRASH, "
                                         "TRASHDISCOUNTPERC=:TRASHDISCOUNTPERC Where code=:CODE;")
                              .arg(sets.join(QStringLiteral(", "))));
            }
            // These binds are shared by the insert and the update. NDEF and ADEF are empty, NR is
            // 0, the terms are once a month by the 20th, and any HASDDS other than 1 is stored as
            // 0.
            q->bind(QStringLiteral("CODE"), c)
                .bind(QStringLiteral("NAME"), input.name)
                .bind(QStringLiteral("NDEF"), QString())
                .bind(QStringLiteral("ADEF"), QString())
                .bind(QStringLiteral("NR"), 0)
                .bind(QStringLiteral("HASDDS"), input.hasDds == 1 ? 1 : 0)
                .bind(QStringLiteral("PERMONTH"), 1)
                .bind(QStringLiteral("MONTHDATE"), 20)
                // Without interest nothing accrues it, whatever the method chosen before.
                .bind(QStringLiteral("OLIXMETHOD"), interest ? input.olixMethod : 0)
                .bind(QStringLiteral("ISTRASH"), input.isTrash ? 1 : 0)
                .bind(QStringLiteral("TRASHDISCOUNTPERC"), input.trashDiscount);
            // Binds the twelve validated dates, with kNoDueDate where a month has none.
            for (int m = 1; m <= 12; ++m) q->bind(MonthColumn("M", m), due[size_t(m - 1)]);
            q->exec();
            // An update that matches no row means another desk removed the kind. The RuleError
            // leaves the write, and Save returns 0.
            if (!isNew && q->rowsAffected() == 0)
                throw RuleError(kVidTaxKindGone);
            // Runs for both insert and update, with the final code, in the same transaction.
            fb::Query done(write_, QStringLiteral("Execute procedure GENVIDTAXDONE(:RCODE)"));
            done.bind(QStringLiteral("RCODE"), c).exec();
            // saved is set only after every statement has run, so any exception leaves 0 to
            // return.
            saved = c;
        });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return 0;
    }
    return saved;
}

bool TVidTaxRules::Remove(int code, const QString& name) {
    // No register type is given, so a kind with this code is deleted whatever its register type.
    return RemoveVidTaxKind(read_, write_, code, name, std::nullopt);
}
