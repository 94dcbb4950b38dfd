/*
 * Runs the day end outside its window. It reads the last closed day, checks the chosen closing and
 * new dates against it, builds the confirmation texts, guards the run with a database row lock and
 * calls ENDDAY. RunEndDay does not take the lock itself, so a caller holds a TDayEndLock around it
 * to keep the closing to one desk at a time. The refusal texts are shared with ENDDAY's own
 * errors, which RunEndDay maps back to them.
 */
#include "closing/dayend.h"

#include "foundation/base/rulerror.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

namespace dayend {

const QString kClosingBeforeLastText = QStringLiteral(
    "Невъзможна дата на приключване на деня: Въведената от Вас дата предхожда последно приключена "
    "счетоводна дата");
const QString kNewBeforeClosingText = QStringLiteral(
    "Невъзможна дата за следващ счетоводен период: Въведената от Вас нова счетоводна дата предхожда "
    "датата на приключване");
const QString kBusyText = QStringLiteral(
    "В момента се извършва дневно приключване от друго работно място! Изчакайте то да завърши и опитайте "
    "отново.");
const QString kDoneText = QStringLiteral("Дневното приключване завърши! Нова счетоводна дата: ");

namespace {

QString Day(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

QDate ReadLastClosedDate(fb::Database& db, const QDate& today) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from DayWorking;"));
    q.exec();
    QDate last;
    // Only the first row of DayWorking is read. No row, or a null LWD, leaves last invalid, and
    // today is returned instead.
    if (q.next() && !q.value(QStringLiteral("LWD")).isNull())
        last = q.value(QStringLiteral("LWD")).toDate();
    q.close();
    guard.commit();
    return last.isValid() ? last : today;
}

QString DatesRefusal(const QDate& closingDate, const QDate& newDate, const QDate& lastClosed) {
    // The closing-day check comes first. With the last closed day on the 10th, a closing day on
    // the 9th gets kClosingBeforeLastText even if the new date is also wrong.
    if (closingDate < lastClosed)
        return kClosingBeforeLastText;
    if (newDate < closingDate)
        return kNewBeforeClosingText;
    return QString();
}

QString ConfirmClosingText(const QDate& closingDate, const QDate& newDate) {
    return QStringLiteral("Моля потвърдете счетоводното приключване на ") + Day(closingDate) +
           QStringLiteral(" и нова счетоводна дата ") + Day(newDate);
}

QString ConfirmNewDateText(const QDate& newDate) {
    return QStringLiteral("Потвърдете преминаването към нова счетоводна дата :") + Day(newDate);
}

TDayEndLock::TDayEndLock(fb::Database& db)
    : tr_(std::make_unique<fb::Transaction>(db, fb::Isolation::ReadCommittedNoWait)) {}

TDayEndLock::~TDayEndLock() {
    release();
}

void TDayEndLock::take() {
    if (held())
        return;
    tr_->start();
    try {
        // next() fetches the row, and the WITH LOCK select locks row 1 when it is fetched.
        fb::Query q(*tr_, QStringLiteral("select ID from LOCKDAY where ID = 1 with lock"));
        q.exec();
        q.next();
    } catch (const fb::Error& e) {
        // Abandoning first leaves held() false, so a later take() can try again.
        tr_->abandon();
        if (e.isLockConflict() || e.isUpdateConflict())
            throw RuleError(kBusyText);
        throw;
    }
}

// This does nothing when no lock is held. The destructor calls it, so the row is let go when the
// object goes out of scope.
void TDayEndLock::release() {
    if (tr_->isActive())
        tr_->abandon();
}

bool TDayEndLock::held() const {
    return tr_->isActive();
}

void RunEndDay(fb::Database& db, const QDate& closingDate, const QDate& newDate) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    try {
        // The lambda may run more than once on a conflict, so it builds its query afresh each
        // time.
        fb::RunWriteTransaction(tr, [&](int) {
            fb::Query q(tr, QStringLiteral("execute procedure ENDDAY(:DLWD, :DNWD)"));
            q.bind(QStringLiteral("DLWD"), closingDate).bind(QStringLiteral("DNWD"), newDate).exec();
        });
    } catch (const fb::Error& e) {
        // The database's own refusals are the dialog's checks, made again where no other desk
        // can move the last closed day in between.
        if (e.message().contains(kClosingBeforeLastText))
            throw RuleError(kClosingBeforeLastText);
        if (e.message().contains(kNewBeforeClosingText))
            throw RuleError(kNewBeforeClosingText);
        throw;
    }
}

}  // namespace dayend
