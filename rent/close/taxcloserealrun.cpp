#include "rent/close/taxcloserealrun.h"

#include <vector>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/posting.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "rent/close/closelock.h"
#include "rent/close/closeposting.h"
#include "rent/close/rentcloserun.h"
#include "rent/close/taxclose.h"

namespace taxclose {

QString ConfirmRealStartText(const QString& period) {
    return QStringLiteral("Моля потвърдете реалното ") + period +
           QStringLiteral(
               " Необходимо е Администратора да е направил архив на базата данни! Това действие Ви гарантира "
               ", че при необходимост можете да възстановите състоянието на регистрите преди реалното "
               "месечно приключване и да го повторите при необходимост.") +
           QChar(u'\r') +
           QStringLiteral(
               "Когато липсва архив на базата данни нямате възможност да възстановите състоянието и "
               "преди месечното приключване") +
           QChar(u'\r') +
           QStringLiteral(
               "Желателно е да сте направили тестово месечно приключване за да огледате резултата преди "
               "осчетоводяване! Реалното месечно приключване не можете да повторите за избраните финансови "
               "отношения!");
}

}  // namespace taxclose

namespace {

QString codesText(const QList<int>& kinds) {
    QStringList parts;
    for (int k : kinds) parts << QString::number(k);  // validated numbers only
    return parts.join(QStringLiteral(", "));
}

// Another desk may have closed a chosen kind since this desk's choice dialog: read again
// under the lock, as committed now.
bool AnyKindClosed(const QList<int>& kinds, int month) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select %1, %2 from VidTaxDone where VidTaxCode in (%3)")
                        .arg(MonthColumn("M", month), MonthColumn("D", month), codesText(kinds)));
    q.exec();
    bool closed = false;
    while (q.next())
        if (q.value(0).toInt() == 1 || !q.value(1).isNull())
            closed = true;
    q.close();
    guard.commit();
    return closed;
}

std::vector<TClosePostRow> ReadPostRows(fb::Transaction& tr) {
    std::vector<TClosePostRow> rows;
    fb::Query q(tr,
                QStringLiteral("Select TAXID, DOG_ID, N_DOG, DATE_OK, CUST_ID, CUSTNAME, CUSTEGN, "
                               "CUSTBULSTAT, PARTIDR, CODE_GR, DEPTSUMA, ISACCVALID from MTaxtest Order by "
                               "TAXID"));
    q.exec();
    while (q.next()) {
        TClosePostRow r;
        r.recId = q.value(0).toInt();
        r.regId = q.value(1).toInt();
        r.nDog = q.value(2).toString();
        r.dateOk = q.value(3).toDate();
        r.custId = q.value(4).toInt();
        r.custName = q.value(5).toString();
        r.custEgn = q.value(6).toString();
        r.custBulstat = q.value(7).toString();
        r.partidR = q.value(8).toInt();
        r.codeGR = q.value(9).toInt();
        r.due = q.value(10).toDouble();
        r.valid = q.value(11).toInt() == 1;
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

TRentRealCloseOutcome RunTaxRealClose(const QList<int>& kinds, const QDate& closeDate, bool realCloseAllowed,
                                      const TTaxRealCloseHooks& hooks) {
    using namespace realclose;
    TRentRealCloseOutcome out;
    if (!realCloseAllowed)
        throw RuleError(kNotAllowedText);
    if (hooks.confirmStart && !hooks.confirmStart())
        return out;
    const QDate today = QDate::currentDate();
    const int postingMonth = today.month();
    if (!closeDate.isValid() || closeDate < WorkYearFirstDay || closeDate > WorkYearLastDay)
        throw RuleError(CloseDateRangeText());
    if (!Datam->IsMonthOpen(postingMonth, WorkYear))
        throw RuleError(kMonthClosedText);
    const int closeMonth = closeDate.month();
    if (closeMonth < 1 || closeMonth > 12)
        throw RuleError(kBadMonthText);
    const int closeYear = closeDate.year();
    // Whole numbers above 0 only: the kinds are composed into the statements.
    for (int k : kinds)
        if (k <= 0)
            throw RuleError(QStringLiteral("Невалиден вид финансово отношение: %1").arg(k));
    if (kinds.isEmpty())
        throw RuleError(taxclose::kNoKindText);

    TCloseLock lock(Datam->db, TCloseLock::Table::Tax, CurUserId);
    try {
        lock.take();
    } catch (const RuleError&) {
        throw RuleError(kBusyText);
    }
    // From here the lock goes with `lock` on every way out.
    if (AnyKindClosed(kinds, closeMonth))
        throw RuleError(kNotAllowedText);
    if (hooks.lockTaken)
        hooks.lockTaken();

    fb::Transaction& tr = Datam->trWrite;
    tr.commitIfActive();
    {
        // One transaction empties and refills the result: a failed rebuild leaves the last one.
        fb::TransactionGuard guard(tr);
        RebuildMTaxtest(tr, BuildTaxCloseRows(tr, kinds, closeDate));
        guard.commit();
    }

    std::vector<TClosePostRow> rows;
    QSet<int> journaled;
    {
        // The rows are read whole before the loop: each document's commit would end a cursor,
        // and another desk opening its close window empties MTaxtest meanwhile.
        fb::Transaction read(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(read);
        rows = ReadPostRows(read);
        journaled = JournaledRecords(read, 'T', closeYear, closeMonth);
        guard.commit();
    }
    out.rows = static_cast<int>(rows.size());
    if (hooks.progressStart)
        hooks.progressStart(out.rows);

    const QDate serverDate = Datam->ServerDate();
    ledger::PostingContext ctx = ledger::PostingContext::Current();
    ctx.today = today;
    ledger::Poster poster(tr, ctx);
    const TCloseDocKind kind = TaxCloseDocKind();
    for (const TClosePostRow& r : rows) {
        if (hooks.step)
            hooks.step();
        if (!r.valid || r.due <= 0)
            continue;  // skipped without a message, as the result's red mark says
        if (journaled.contains(r.recId)) {
            ++out.alreadyPosted;
            continue;
        }
        try {
            fb::RunWriteTransaction(tr, [&](int) {
                PostCloseDocument(poster, kind, r, serverDate, postingMonth, closeYear, closeMonth);
            });
        } catch (const std::exception& e) {
            throw TRentRealCloseFailure(r.recId, CloseFailureCause(e));
        }
        ++out.posted;
    }

    try {
        fb::RunWriteTransaction(tr, [&](int) {
            fb::Query mark(tr,
                           QStringLiteral("Update VidTaxDone set %1=1, %2=:closed, %3=:who where VidTaxCode "
                                          "in (%4)")
                               .arg(MonthColumn("M", closeMonth), MonthColumn("D", closeMonth),
                                    MonthColumn("U", closeMonth), codesText(kinds)));
            mark.bind(QStringLiteral("closed"), fb::Value::date(closeDate))
                .bind(QStringLiteral("who"), CurUserName.left(35))
                .exec();
        });
    } catch (const std::exception& e) {
        throw TRentRealCloseFailure(0, CloseFailureCause(e));
    }
    lock.release();
    out.completed = true;
    return out;
}
