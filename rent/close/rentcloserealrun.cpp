/*
 * Carries out the real monthly close. RunCloseRealRun holds the steps every close shares,
 * TCloseRealFamily supplies what differs, and RunRentRealClose fills the family for rent over
 * Mtest. The steps run in a fixed order: refusals with nothing written, the start confirmation,
 * the date and month checks, the close lock, a recheck of the kinds' marks, and the rebuild of the
 * result in one transaction on Datam->trWrite. After that the rows and the close journal are read
 * in a separate transaction, each postable row gets a document committed on its own, and the kinds
 * are marked last. Because of the journal, a run repeated after a break skips the records already
 * posted for the month.
 */
#include "rent/close/rentcloserealrun.h"

#include <QSet>
#include <vector>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/posting.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "rent/close/closelock.h"
#include "rent/close/closeposting.h"
#include "rent/close/rentcloserun.h"

namespace realclose {

// The last letter of "избранитe" is a Latin e, as the office has always read it.
const QString kNotAllowedText = QStringLiteral(
    "Можете за избранит\u0065 видове договорни отношения да изберете само \"Тест\"! Реално приключване не се "
    "разрешава в случая");
const QString kMonthClosedText = QStringLiteral(
    "Не мога да продължа процедурата по реално месечно приключване, защото намирам информация, че периода е "
    "приключен счетоводно!");
const QString kBadMonthText =
    QStringLiteral("Грешно декодиране на дата на месечно приключване. Данните няма да бъдат записани");
const QString kBusyText = QStringLiteral(
    "В момента друг потребител извършва приключвателни операции! Необходимо е да го изчакате известно време "
    "и "
    "да опитате отново! Можете да уведомите администратора на системата.");
const QString kPostingFailedText =
    QStringLiteral("Грешка при осчетоводяване на операция по месечно приключване");
const QString kDoneText = QStringLiteral("Месечното приключване завърши");

// The question follows the count after a carriage return.
QString InvalidCountText(int count) {
    return QStringLiteral(
               "Имате %1 договора, по които резултатите няма да бъдат осчетоводени! Това са всички договори "
               "в "
               "таблицата маркирани с червена точка в лявата част.")
               .arg(count) +
           QChar(u'\r') + QStringLiteral("Желаете ли да продължите все пак");
}

QString NotPostedCountText(int count) {
    return QStringLiteral(
               "Имате %1 договора, по които резултатите от месечното приключване няма да бъдат осчетоводени! "
               "Да "
               "продължа ли въпреки това процедурата по осчетоводяване на месечното приключване?")
        .arg(count);
}

QString ConfirmStartText(const QString& period) {
    return QStringLiteral("Моля потвърдете реалното ") + period +
           QStringLiteral(
               " Необходимо е Администратора да е направил архив на базата данни! Това действие Ви гарантира "
               ", "
               "че при необходимост можете да възстановите състоянието на регистрите преди реалното месечно "
               "приключване и да го повторите при необходимост.") +
           QChar(u'\r') +
           QStringLiteral(
               "Когато липсва архив на базата данни нямате възможност да възстановите състоянието и "
               "преди месечното приключване") +
           QChar(u'\r') +
           QStringLiteral(
               "Желателно е да сте направили тестово месечно приключване за да огледате резултата преди "
               "осчетоводяване! Реалното месечно приключване не можете да повторите за избраните видове "
               "договори!") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral(
               "Проверете дали по прекратени договори не са останали суми във финансовите им планове след "
               "датата на прекратяване! Ако има подобни занулете до края на финансовата година финансовите "
               "им "
               "планове!");
}

}  // namespace realclose

namespace {

using namespace realclose;

// Example: {1, 3} gives "1, 3", ready for an IN list in the statements.
QString kindsText(const QList<int>& kinds) {
    QStringList parts;
    for (int k : kinds) parts << QString::number(k);  // validated numbers only
    return parts.join(QStringLiteral(", "));
}

// scalar takes the first column of the first row, which is the one row of a Count(*) statement.
int countOf(fb::Transaction& tr, const QString& sql) {
    fb::Query q(tr, sql);
    return q.scalar().toInt();
}

// Another desk may have closed a chosen kind since this desk's choice dialog: read again
// under the lock, as committed now.
bool AnyKindClosed(const QList<int>& kinds, int month) {
    // A fresh read-committed transaction sees marks committed by other desks since this desk's
    // choice. One filled column among the kinds is enough to refuse.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select %1 from VidNa where Code in (%2)")
                        .arg(MonthColumn("M", month), kindsText(kinds)));
    q.exec();
    bool closed = false;
    while (q.next())
        if (!q.value(0).toString().trimmed().isEmpty())
            closed = true;
    q.close();
    guard.commit();
    return closed;
}

// The result rows as the posting reads them, by their records (the rent close's record is
// its contract too: the same column twice, ordered by position).
std::vector<TClosePostRow> ReadPostRows(fb::Transaction& tr, const TCloseRealFamily& family) {
    std::vector<TClosePostRow> rows;
    // Positions 0 and 1 are the record and registration columns; for rent both are DOGRENT_ID, so
    // recId equals regId. "Order by 1" posts the documents in record order.
    fb::Query q(tr, QStringLiteral("Select %1, %2, N_DOG, DATE_OK, CUST_ID, CUSTNAME, CUSTEGN, CUSTBULSTAT, "
                                   "PARTIDR, CODE_GR, DEPTSUMA, ISACCVALID from %3 Order by 1")
                        .arg(family.recColumn, family.regColumn, family.resultTable));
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
        // Only ISACCVALID equal to 1 counts as valid.
        r.valid = q.value(11).toInt() == 1;
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

TRentRealCloseOutcome RunCloseRealRun(const TCloseRealFamily& family, const QList<int>& kinds,
                                      const QDate& closeDate, bool realCloseAllowed,
                                      const TRentRealCloseHooks& hooks) {
    TRentRealCloseOutcome out;
    // This is refused before the confirmation, so the user is never asked about a close that
    // cannot run.
    if (!realCloseAllowed)
        throw RuleError(kNotAllowedText);
    if (hooks.confirmStart && !hooks.confirmStart())
        return out;
    // The documents are posted in today's month, which must be open in WorkYear, while closeMonth
    // selects the journal entries and the column to mark. Example: closing 31.03 on 05.04 posts in
    // April and marks March.
    const QDate today = sys::today();
    const int postingMonth = today.month();
    if (!closeDate.isValid() || closeDate < WorkYearFirstDay || closeDate > WorkYearLastDay)
        throw RuleError(CloseDateRangeText());
    if (!Datam->IsMonthOpen(postingMonth, WorkYear))
        throw RuleError(kMonthClosedText);
    const int closeMonth = closeDate.month();
    if (closeMonth < 1 || closeMonth > 12)
        throw RuleError(kBadMonthText);
    const int closeYear = closeDate.year();
    // The list is checked before the lock, so a bad list never takes it.
    family.checkKinds(kinds);  // the kinds are composed into the statements

    TCloseLock lock(Datam->db, family.lock, CurUserId);
    lock.take(kBusyText);  // a lock left by a broken-off close says so, and where it is released
    // From here the lock goes with `lock` on every way out.
    if (family.anyKindClosed(kinds, closeMonth))
        throw RuleError(kNotAllowedText);
    if (hooks.lockTaken)
        hooks.lockTaken();

    fb::Transaction& tr = Datam->trWrite;
    // Open work in the shared write transaction is committed first, so the guard starts a fresh
    // transaction for the rebuild.
    tr.commitIfActive();
    {
        // One transaction empties and refills the result: a failed rebuild leaves the last one.
        fb::TransactionGuard guard(tr);
        family.rebuild(tr, kinds, closeDate);
        guard.commit();
    }

    std::vector<TClosePostRow> rows;
    QSet<int> journaled;
    // invalid and notPosted stay 0 when the family has no count statement, and their confirmations
    // are then skipped.
    int invalid = 0, notPosted = 0;
    {
        // The rows are read whole before the loop: each document's commit would end a cursor,
        // and another desk opening its close window empties the result meanwhile.
        fb::Transaction read(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(read);
        if (!family.invalidCountSql.isEmpty())
            invalid = countOf(read, family.invalidCountSql);
        if (!family.notPostedCountSql.isEmpty())
            notPosted = countOf(read, family.notPostedCountSql);
        rows = ReadPostRows(read, family);
        // journaled holds the record ids the close journal has for this document kind, year and
        // month.
        journaled = JournaledRecords(read, family.docKind.journalKind, closeYear, closeMonth);
        guard.commit();
    }
    // rows counts every row, postable or not; it is both the progress maximum and the outcome's
    // rows.
    out.rows = static_cast<int>(rows.size());
    // Declining either confirmation returns with completed false. The rebuilt result stays, and
    // `lock` releases the lock on the way out.
    if (invalid > 0 && hooks.confirmInvalid && !hooks.confirmInvalid(invalid))
        return out;
    if (notPosted > 0 && hooks.confirmNotPosted && !hooks.confirmNotPosted(notPosted))
        return out;
    if (hooks.progressStart)
        hooks.progressStart(out.rows);

    // The server date is read once and used for every document.
    const QDate serverDate = Datam->ServerDate();
    ledger::PostingContext ctx = ledger::PostingContext::Current();
    ctx.today = today;
    ledger::Poster poster(tr, ctx);
    tr.commitIfActive();  // a confirmation's window may have read in it: each document starts its own
    for (const TClosePostRow& r : rows) {
        if (hooks.step)
            hooks.step();
        // A row with invalid accounts or a due of 0 or below gets no document and is not counted
        // in posted.
        if (!r.valid || r.due <= 0)
            continue;  // not posted: the result marks the row
        // A record already in the journal was posted by an interrupted run, so it is counted in
        // alreadyPosted and not posted twice.
        if (journaled.contains(r.recId)) {
            ++out.alreadyPosted;
            continue;
        }
        try {
            // Each document has its own write transaction, so a failure keeps the documents
            // committed before it.
            fb::RunWriteTransaction(tr, [&](int) {
                PostCloseDocument(poster, family.docKind, r, serverDate, postingMonth, closeYear, closeMonth);
            });
        } catch (const std::exception& e) {
            // The failure carries the record id and the error's text. The kinds stay unmarked, so
            // a rerun picks up where this one stopped.
            throw TRentRealCloseFailure(r.recId, CloseFailureCause(e));
        }
        ++out.posted;
    }

    try {
        // The kinds are marked only after all the rows; a failure here is raised with contract id
        // 0.
        fb::RunWriteTransaction(tr, [&](int) { family.markKinds(tr, kinds, closeDate); });
    } catch (const std::exception& e) {
        throw TRentRealCloseFailure(0, CloseFailureCause(e));
    }
    // The lock is released before completed is set; every earlier exit leaves the release to the
    // object's destructor.
    lock.release();
    out.completed = true;
    return out;
}

TRentRealCloseOutcome RunRentRealClose(const QList<int>& kinds, const QDate& closeDate, bool realCloseAllowed,
                                       const TRentRealCloseHooks& hooks) {
    // This is built once, on the first call. invalidCountSql counts IsAccValid=0, while
    // notPostedCountSql counts rows with isend=0 whose accounts are not 1 or whose due is not
    // positive.
    static const TCloseRealFamily rent{
        TCloseLock::Table::Rent,
        RentCloseDocKind(),
        QStringLiteral("Mtest"),
        QStringLiteral("DOGRENT_ID"),
        QStringLiteral("DOGRENT_ID"),
        QStringLiteral("Select Count(*) n from Mtest where IsAccValid=0"),
        QStringLiteral(
            "Select count(dogrent_id) from Mtest where isend=0 and ((IsAccValid<>1) or (DeptSuma<=0))"),
        [](const QList<int>& kinds) {
            // The kinds are turned back into text so that the parser the window uses refuses an
            // empty or a bad list here as well.
            ParseCloseKinds(kindsText(kinds));  // refuses an empty or a bad list
        },
        AnyKindClosed,
        [](fb::Transaction& tr, const QList<int>& kinds, const QDate& closeDate) {
            RebuildMtest(tr, BuildRentCloseRows(tr, kinds, closeDate, WorkYear));
        },
        [](fb::Transaction& tr, const QList<int>& kinds, const QDate& closeDate) {
            fb::Query mark(tr, QStringLiteral("Update VidNa set %1=:closed where Code in (%2)")
                                   .arg(MonthColumn("M", closeDate.month()), kindsText(kinds)));
            // The mark is the close date as dd.MM.yyyy text, the value CheckRentCloseChoice later
            // reads as closedOn and shows.
            mark.bind(QStringLiteral("closed"), closeDate.toString(QStringLiteral("dd.MM.yyyy"))).exec();
        },
    };
    return RunCloseRealRun(rent, kinds, closeDate, realCloseAllowed, hooks);
}
