/*
 * Turns the register dialog's period and filters into a statement over Invoices joined to Viddoc,
 * with bound values and a caption that grows as each filter is added. It also searches rows
 * already loaded into a grid model by number or by person. Removing a register row passes three
 * gates in turn (the employee's delete right, the password box, a yes/no confirmation) before one
 * delete runs in its own read-committed transaction and a log line is written. The fiscal receipt
 * reads a document's receipt lines and hands them to the MP55 sender.
 */
#include "cashdesk/invoiceregister.h"

#include <QApplication>
#include <QDate>
#include <QInputDialog>
#include <QLineEdit>

#include "cashdesk/fiscalreceipt.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "platform/ui/uiservice.h"

namespace invreg {

// The position of an item in this list is the value bound to KINDPAYMENT, so reordering the list
// changes which invoices the payment filter selects.
const QStringList kPaymentChoices = {QStringLiteral("В брой"), QStringLiteral("Чрез разплащателна с/ка"),
                                     QString()};
const QString kRemovePassword = QStringLiteral("plovdurix");

namespace {

QString dayText(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Every find compares through this helper, so each column value is trimmed. A null value becomes
// an empty string, which never equals a non-empty search text.
QString field(const grid::RowModel& rows, int row, const char* name) {
    return rows.value(row, QString::fromLatin1(name)).toString().trimmed();
}

}  // namespace

// The checks run in this order. A month outside 1..12 (0 means not chosen) gives no query rather
// than an error. Only then are the reversed period and the lower bound refused.
std::optional<ledger::ReportQuery> BuildRegisterQuery(const PeriodFilter& f) {
    if (f.startMonth < 1 || f.startMonth > 12 || f.endMonth < 1 || f.endMonth > 12)
        return std::nullopt;
    const QDate from(f.startYear, f.startMonth, 1);
    const QDate endFirst(f.endYear, f.endMonth, 1);
    // The period ends on the last day of the end month. End month 2 of a leap year gives day 29,
    // and month 4 gives day 30.
    const QDate to(f.endYear, f.endMonth, endFirst.daysInMonth());
    // Both bounds are inclusive, so a period whose start and end months are the same is accepted.
    // Only an end month earlier than the start month throws.
    if (to < from)
        throw RuleError(QStringLiteral("Крайната дата предхожда началната! Бъдете по внимателни!"));
    if (from < QDate(2007, 1, 1))
        throw RuleError(QStringLiteral(
            "С тази версия на продукта можете да разглеждате фактури издавани след 01.01.2007 г."));

    ledger::ReportQuery q;
    q.sql = QStringLiteral(
        "select I.*, V.NAME as VIDNAME from Invoices I left join Viddoc V on V.ID = I.VIDDOCID "
        "where I.INVDATE >= :dfrom and I.INVDATE <= :dto");
    // The where clause only gains "and" terms after this point, each with its own bound value, and
    // the order by is appended after all of them.
    q.params = {{QStringLiteral("dfrom"), from}, {QStringLiteral("dto"), to}};
    q.caption = QStringLiteral("Документи от %1 до %2").arg(dayText(from), dayText(to));
    // A ticked box without a choice filters nothing.
    if (f.byKind && f.kindId) {
        q.sql += QStringLiteral(" and I.VIDDOCID = :kind");
        q.params.append({QStringLiteral("kind"), *f.kindId});
        q.caption = QStringLiteral("%1 , Вид  %2").arg(q.caption, f.kindName);
    }
    // An index outside the list, including -1 when nothing is chosen, leaves the filter off even
    // with the box ticked. Index 2, the empty item, does filter on KINDPAYMENT = 2, and its
    // caption then ends with an empty name.
    if (f.byPayment && f.paymentIndex >= 0 && f.paymentIndex < kPaymentChoices.size()) {
        q.sql += QStringLiteral(" and I.KINDPAYMENT = :pay");
        q.params.append({QStringLiteral("pay"), f.paymentIndex});
        q.caption =
            QStringLiteral("%1 , Начин на плащане %2").arg(q.caption, kPaymentChoices.at(f.paymentIndex));
    }
    q.sql += QStringLiteral(" order by I.ID");
    return q;
}

// The document's Oper lines come back ordered by ID, with an empty caption.
ledger::ReportQuery DocumentOperQuery(int orderId) {
    return {QStringLiteral("select * from Oper where ORDER_ID = :order_id order by ID"),
            {{QStringLiteral("order_id"), orderId}},
            QString()};
}

int FindByNumber(const grid::RowModel& rows, const QString& number) {
    // INVNUM is a fixed-width column: its padding is no part of the number.
    for (int r = 0; r < rows.rowCount(); ++r)
        if (field(rows, r, "INVNUM") == number)
            return r;
    return -1;
}

// A negative `from` is raised to row 0. An empty or blank text returns -1 without scanning. An
// unknown criterion returns -1 at the first row examined.
int FindByPerson(const grid::RowModel& rows, int criterion, const QString& text, int from) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return -1;
    for (int r = qMax(0, from); r < rows.rowCount(); ++r) {
        bool match = false;
        switch (criterion) {
            case kByEgn:
                match = field(rows, r, "EGN") == t;
                break;
            case kByDnom:
                match = field(rows, r, "DNOM") == t;
                break;
            case kByBulstat:
                // BULSTAT and name match by prefix, while the personal and tax numbers must match
                // in full. Only the search text is upper-cased; the stored value is compared as it
                // stands.
                match = field(rows, r, "BULSTAT").startsWith(t);
                break;
            case kByName:
                match = field(rows, r, "SUPPNAME").startsWith(t.toUpper());
                break;
            default:
                return -1;
        }
        if (match)
            return r;
    }
    return -1;
}

bool RemoveInvoice(fb::Database& db, int invoiceId, const QString& invoiceNum) {
    // Each refusal returns false before any transaction is opened, so nothing is written unless
    // all three gates pass.
    if (EmplRights.CanDelete == 0) {
        ShowWarning(QStringLiteral("Нямате право да премахнете този запис"));
        return false;
    }
    QInputDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("PasswordBox"));
    box.setWindowTitle(QStringLiteral("Парола за изтриване"));
    box.setLabelText(QStringLiteral("Въведи"));
    box.setTextEchoMode(QLineEdit::Password);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Отказ"));
    if (ui::execDialog(box) != QDialog::Accepted)
        return false;
    // The comparison is exact and case-sensitive. A cancelled box returns false above without any
    // warning.
    if (box.textValue() != kRemovePassword) {
        ShowWarning(QStringLiteral("Нямате право да изтривате фактури от  регистъра!"));
        return false;
    }
    const QString number = invoiceNum.trimmed();
    if (!ConfirmYesNo(QStringLiteral("Потвърдете премахването от регистъра на фактура N: ") + number))
        return false;
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("delete from Invoices where ID = :pid"));
    q.bind(QStringLiteral("pid"), invoiceId).exec();
    guard.commit();
    // The log line is written only after the commit returns. It carries the trimmed number, the
    // row id and the current user's name.
    WriteLog(QStringLiteral("Премахната от регистъра фактура N: %1 (ID %2) от %3")
                 .arg(number)
                 .arg(invoiceId)
                 .arg(CurUserName));
    return true;
}

bool PrintRegisterMp55Receipt(fb::Database& db, int orderId) {
    const std::vector<FiscalLine> lines = ReadFiscalLines(db, orderId);
    if (lines.empty()) {
        ShowWarning(kFiscalNoLinesText);
        return false;
    }
    // Only Mp55Outcome::Started counts as success; every other outcome is reported to the caller
    // as false. The empty check above means the sender never receives an empty line list.
    return SendMp55Receipt(lines, Datam->settings.cash, 18) == Mp55Outcome::Started;
}

}  // namespace invreg
