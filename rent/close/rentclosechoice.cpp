/*
 * Checks the kinds ticked for the monthly rent close and builds what the close window needs: the
 * codes joined by ", ", a title with the date and the kinds' names, and whether the real close may
 * run. Both functions read VidNa in their own read-committed transaction. MonthColumn picks the
 * column of the date's month, and a non-empty value in it means that month is closed for that
 * kind. RentCloseInfoLines reads the same column for every kind with a positive code and lists
 * each one as closed or open.
 */
#include "rent/close/rentclosechoice.h"

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/monthcolumn.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

// An empty list, a code of 0 or below, or a kind the employee may not use throws RuleError before
// any transaction is opened.
TRentCloseChoice CheckRentCloseChoice(const QList<int>& ticked, const QDate& date, int employeeId) {
    if (ticked.isEmpty())
        throw RuleError(QStringLiteral("Не сте маркирали нито един вид договор за приключване"));
    for (int code : ticked)
        if (code <= 0 || !Datam->UserMayUseVidNa(code, employeeId))
            throw RuleError(
                QStringLiteral("Изберете само наемни отношения за които имате дефинирани права за достъп"));

    TRentCloseChoice choice;
    choice.closeDate = date;
    QStringList codes;
    // Example: ticked {3, 1} gives kinds "3, 1". The query orders by code, so the names come out
    // as kind 1's and then kind 3's.
    for (int code : ticked) codes << QString::number(code);  // whole numbers only reach the statement
    choice.kinds = codes.join(QStringLiteral(", "));
    const QString closeColumn = MonthColumn("M", date.month());

    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(
        tr,
        QStringLiteral("Select * from VidNa Where code>0 AND code in(%1) Order by code").arg(choice.kinds));
    q.exec();
    QStringList names;
    bool any = false;
    while (q.next()) {
        any = true;
        const QString name = q.value(QStringLiteral("NAME")).toString().trimmed();
        // Carriage returns and line feeds are stripped for the title only; the warning line uses
        // the trimmed name as read.
        names << QString(name).remove(u'\r').remove(u'\n');
        const QString closedOn = q.value(closeColumn).toString().trimmed();
        if (!closedOn.isEmpty())
            choice.closedLines << QStringLiteral("Месец %1 е приключен за вид договор %2 на дата %3! ")
                                      .arg(QString::number(date.month()), name, closedOn);
    }
    guard.commit();
    // any stays false when none of the ticked codes has a row in VidNa, and that is refused after
    // the commit.
    if (!any)
        throw RuleError(QStringLiteral("Няма договори за наем по така избраните от Вас видове"));
    choice.title = QStringLiteral("Дата на месечно приключване:") +
                   date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("    За: ") +
                   names.join(QStringLiteral(", "));
    // Any chosen kind whose month column is filled forbids the real close; the test run stays
    // possible.
    choice.realCloseAllowed = choice.closedLines.isEmpty();
    return choice;
}

QStringList RentCloseInfoLines(const QDate& date) {
    // The second element is the empty line between the heading and the per-kind lines.
    QStringList lines{QStringLiteral("Информация за приключени договори за месец %1/%2 год. ")
                          .arg(QString::number(date.month()), QString::number(date.year())),
                      QString()};
    const QString closeColumn = MonthColumn("M", date.month());
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from Vidna where code>0 order by code"));
    q.exec();
    while (q.next()) {
        const QString name = q.value(QStringLiteral("NAME")).toString().trimmed();
        const QString closedOn = q.value(closeColumn).toString().trimmed();
        if (closedOn.isEmpty())
            lines << QStringLiteral("Месец %1 не е приключен за вид договор: '%2' ")
                         .arg(QString::number(date.month()), name);
        else
            lines << QStringLiteral("Месец %1 е приключен за вид договор: '%2' на дата %3!")
                         .arg(QString::number(date.month()), name, closedOn);
    }
    q.close();
    guard.commit();
    return lines;
}
