/*
 * Books the interest waiting on a rent contract's partida as a ledger document, and lets that
 * waiting amount be set by hand. PostAccruedInterest first refuses days outside WorkYear, then
 * runs PostAccruedInterestIn in a write transaction. That function reads the contract and checks
 * that its interest can be posted, then resolves the debit side (the interest partida) and the
 * credit side (the interest account). It then locks the LDOGRENT row, checks that the amount still
 * equals the amount shown, zeroes it and posts one article. Zeroing under the row lock before
 * posting is what stops two desks booking the same interest. CorrectAccruedInterest creates or
 * overwrites the same LDOGRENT amount under the same lock.
 */
#include "rent/contractacc/accruedinterest.h"

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"

namespace contractacc {

// Thrown whenever the locked amount no longer matches the amount shown, or cannot be taken, so the
// user reloads before booking again.
const QString kInterestChangedText = QStringLiteral(
    "Начислената лихва по договора е променена от друго работно място. Прегледайте я и осчетоводете отново.");

namespace {

// A null column reads as an empty string, so account and partida texts never carry a null.
QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString();
}
// Two-digit day and month with a four-digit year, separated by dots, as used in the refusal
// message and in narrations.
QString ShortDate(QDate d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

// With no LdogRent row, the result keeps found false and its fields as AccruedInterest defaults
// them. A null Lixva or LastOlix likewise leaves that field at its default. Lixva is rounded to
// two places.
AccruedInterest ReadAccruedInterest(fb::Transaction& tr, int rentPartida) {
    AccruedInterest a;
    fb::Query q(tr, QStringLiteral("Select Lixva,LastOlix from LdogRent where Part_Id=:Rpart_id;"));
    q.bind(QStringLiteral("Rpart_id"), rentPartida).exec();
    if (!q.next())
        return a;
    a.found = true;
    if (!q.value(0).isNull())
        a.lixva = Round2(q.value(0).toDouble());
    if (!q.value(1).isNull())
        a.lastOlix = q.value(1).toDate();
    return a;
}

// Every condition must hold: the contract was found, isOlix and isValid are exactly 1, and both
// partidas and both account codes are positive. A zero or negative id in any of them blocks
// posting.
bool InterestPostable(const DutyContract& c) {
    return c.found && c.isOlix == 1 && c.isValid == 1 && c.partidR > 0 && c.partidL > 0 && c.codeGR > 0 &&
           c.codeGL > 0;
}

// An empty result means the day is allowed. Any day before January 1 or after December 31 of
// WorkYear gets a message that names the year and both bounds.
QString FinancialYearRefusal(QDate day) {
    const QDate first(WorkYear, 1, 1), last(WorkYear, 12, 31);
    if (day >= first && day <= last)
        return QString();
    return QStringLiteral("Работите с финансова ") + QString::number(WorkYear) + QStringLiteral(" г.") +
           QStringLiteral("\nДатите могат да бъдат само в диапазона от ") + ShortDate(first) +
           QStringLiteral(" до ") + ShortDate(last);
}

// Works on LDOGRENT for AccruedTable::Rent and on LTAXLIX otherwise. It returns false without
// writing when the row is missing or null, or when the locked value differs from read by any
// amount, since the comparison is exact. Otherwise it zeroes the amount and succeeds only if
// exactly one row changed.
bool TakeAccruedInterest(fb::Transaction& tr, AccruedTable table, int partida, double read) {
    const bool rent = table == AccruedTable::Rent;
    // The row is locked by its key alone and the amount it holds is read under that lock: a desk
    // that waited here for another desk's booking reads what that desk left.
    fb::Query& lock =
        tr.prepared(rent ? QStringLiteral("select LIXVA from LDOGRENT where PART_ID = :p with lock")
                         : QStringLiteral("select LIXVA from LTAXLIX where PART_ID = :p with lock"));
    lock.bind(QStringLiteral("p"), partida).exec();
    const bool found = lock.next();
    const fb::Value now = found ? lock.value(0) : fb::Value();
    lock.close();
    // The amount is compared as read under the lock, so a value booked and zeroed by another desk
    // fails here instead of being zeroed twice.
    if (!found || now.isNull() || now.toDouble() != read)
        return false;
    fb::Query& q = tr.prepared(rent ? QStringLiteral("update LDOGRENT set LIXVA = 0 where PART_ID = :p")
                                    : QStringLiteral("update LTAXLIX set LIXVA = 0 where PART_ID = :p"));
    q.bind(QStringLiteral("p"), partida).exec();
    return q.rowsAffected() == 1;
}

// Both sides are reset first, so a failed lookup never leaves values from an earlier call. The
// credit side comes from the interest account in Ans. The debit side takes its account from the
// Party row of the interest partida, then the names of that account from Ans. The result is true
// only when the partida is positive and both accounts were found.
bool ReadInterestSides(fb::Transaction& tr, int interestAccount, int interestPartida, ledger::ArticleSide& dt,
                       ledger::ArticleSide& kt) {
    kt = ledger::ArticleSide();
    dt = ledger::ArticleSide();
    if (interestAccount > 0) {
        fb::Query& q = tr.prepared(QStringLiteral("Select * from Ans Where code=:pCode;"));
        q.bind(QStringLiteral("pCode"), interestAccount).exec();
        if (q.next()) {
            kt.codeAns = interestAccount;
            kt.sins = Text(q.value(QStringLiteral("SINS")));
            kt.subAns = Text(q.value(QStringLiteral("SUBANS")));
            kt.ans = Text(q.value(QStringLiteral("ANS")));
        }
        q.close();
    }
    kt.kindPartColumn = 0;
    {
        fb::Query& q =
            tr.prepared(QStringLiteral("Select codeans,Onr,Par,custnum,num from Party where Part_id=:Id;"));
        q.bind(QStringLiteral("Id"), interestPartida).exec();
        if (q.next()) {
            dt.codeAns = q.value(0).isNull() ? 0 : q.value(0).toInt();
            // The part text is built only for a positive account: Onr, Par, custnum and num, each
            // trimmed and joined by semicolons, e.g. "A;B;C;D".
            if (dt.codeAns > 0)
                dt.part = Text(q.value(1)).trimmed() + QLatin1Char(';') + Text(q.value(2)).trimmed() +
                          QLatin1Char(';') + Text(q.value(3)).trimmed() + QLatin1Char(';') +
                          Text(q.value(4)).trimmed();
        }
        q.close();
    }
    bool debitFound = false;
    if (dt.codeAns > 0) {
        fb::Query& q = tr.prepared(QStringLiteral("select SINS, SUBANS, ANS from Ans where CODE = :code"));
        q.bind(QStringLiteral("code"), dt.codeAns).exec();
        if (q.next()) {
            debitFound = true;
            dt.sins = Text(q.value(0));
            dt.subAns = Text(q.value(1));
            dt.ans = Text(q.value(2));
        }
        q.close();
    }
    // The interest partida is always raised through its partida, whatever its account says.
    dt.kindPart = 1;
    dt.partyId = interestPartida;
    dt.kindPartColumn = 0;
    return interestPartida > 0 && debitFound && kt.codeAns > 0;
}

// Expects the poster's transaction to be open; every read, the zeroing and the posting share it,
// so any RuleError leaves all of them to the caller's transaction handling. Both lookup failures
// raise the same contract-data message.
ledger::PostedDocument PostAccruedInterestIn(ledger::Poster& poster, int contractId, double shown) {
    fb::Transaction& tr = poster.transaction();
    const QDate today = poster.context().today;
    const DutyContract c = ReadDutyContract(tr, contractId);
    if (!InterestPostable(c))
        throw RuleError(QStringLiteral("Грешка при извличане на данни за договора"));
    ledger::ArticleSide dt, kt;
    if (!ReadInterestSides(tr, c.codeGL, c.partidL, dt, kt))
        throw RuleError(QStringLiteral("Грешка при извличане на данни за договора"));
    // The waiting amount is zeroed before the posting, only while it is still the amount shown,
    // as read under the row's lock: a second desk waits on the row here, then finds it booked.
    fb::Value read;
    {
        // The row is read under its lock; if another desk holds it, this waits and then reads what
        // that desk left.
        fb::Query q(tr, QStringLiteral("select LIXVA from LDOGRENT where PART_ID = :p with lock"));
        q.bind(QStringLiteral("p"), c.partidR).exec();
        if (q.next())
            read = q.value(0);
    }
    // Refused when the row is missing or null, when the stored amount rounded to two places
    // differs from the rounded shown amount, or when the amount is zero or negative. For example,
    // shown 12.3 against a stored 12.30 passes, while a stored 0 fails. The take then compares
    // against the raw stored value.
    const double amount = Round2(shown);
    if (read.isNull() || Round2(read.toDouble()) != amount || amount <= 0 ||
        !TakeAccruedInterest(tr, AccruedTable::Rent, c.partidR, read.toDouble()))
        throw RuleError(kInterestChangedText);

    ledger::Article a;
    a.dt = dt;
    a.kt = kt;
    a.value = amount;
    // The narration is cut to 80 characters and the customer name to 40, as are the header's
    // narration below.
    a.osn = (QStringLiteral("Осчетоводени лихви по дог. ") + c.nDog.trimmed() + QLatin1Char('/') +
             ShortDate(c.dateOk))
                .left(80);
    a.kindOper = 7;
    a.measure = QStringLiteral("Бр.");
    a.amount = amount;
    a.price = amount;

    ledger::DocumentHeader h;
    h.dateO = today;
    h.dateR = today;
    h.refLetters = QStringLiteral("L");
    h.typeO = 7;
    h.egn = c.custEgn;
    h.dnom = c.custEgn;
    h.custName = c.custName.left(40);
    h.bulstat = c.custBulstat;
    h.custId = c.custId;
    h.osn = QStringLiteral("Осчетоводяване на лихви към %1 ").arg(ShortDate(today)).left(80);
    h.amountItems = amount;
    h.amountTotal = amount;
    h.articleId = 1;
    h.regType = 1;
    h.regId = c.id;
    // A copy of the contract-document profile, with raiseOperM also set for this posting.
    ledger::PostingProfile profile = ledger::PostingProfile::ContractDocument();
    profile.raiseOperM = true;
    // Posted in the month of today; the callback runs with the posted document and copies its
    // reference into the order's INVOICE_NUM.
    const ledger::PostedDocument doc = poster.postDocument(
        h, {a}, today.month(), profile, {}, [](ledger::Poster& p, const ledger::PostedDocument& d) {
            // The document's number is its reference.
            fb::Query q(p.transaction(),
                        QStringLiteral("update Norders set INVOICE_NUM = :ref where ORDER_ID = :id"));
            q.bind(QStringLiteral("ref"), d.ref).bind(QStringLiteral("id"), d.orderId).exec();
        });
    return doc;
}

ledger::PostedDocument PostAccruedInterest(int contractId, double shown) {
    // The year is checked before any transaction starts, so a refusal touches nothing in the
    // database.
    const QString refusal = FinancialYearRefusal(sys::today());
    if (!refusal.isEmpty())
        throw RuleError(refusal);
    ledger::PostedDocument doc;
    ledger::Poster poster(Datam->trWrite, ledger::PostingContext::Current());
    fb::RunWriteTransaction(Datam->trWrite,
                            [&](int) { doc = PostAccruedInterestIn(poster, contractId, shown); });
    return doc;
}

// The amount is rounded to two places before the sign check, and a negative result is refused
// before any write.
void CorrectAccruedInterest(int rentPartida, double amount) {
    const double value = Round2(amount);
    if (value < 0)
        throw RuleError(QStringLiteral("Лихвата в случая може да бъде 0 или положително число"));
    fb::RunWriteTransaction(Datam->trWrite, [&](int) {
        fb::Transaction& tr = Datam->trWrite;
        // The row is locked first, so a booking in progress on another desk finishes before the
        // correction reads or changes it.
        fb::Query find(tr, QStringLiteral("Select * from LdogRent where part_id=:part_id with lock;"));
        find.bind(QStringLiteral("part_id"), rentPartida).exec();
        const bool exists = find.next();
        find.close();
        // A missing row is created with today as LastOlix. An existing row has only its amount
        // replaced, and its LastOlix is left as it was.
        if (!exists) {
            fb::Query ins(tr, QStringLiteral("Insert into Ldogrent(Part_id,LastOlix,Lixva)\n"
                                             "values(:Part_id,:LastOlix,:Lixva)"));
            ins.bind(QStringLiteral("Part_id"), rentPartida)
                .bind(QStringLiteral("LastOlix"), sys::today())
                .bind(QStringLiteral("Lixva"), value)
                .exec();
            return;
        }
        fb::Query up(tr, QStringLiteral("Update ldogrent set lixva=:lixva where Part_id=:part_id;"));
        up.bind(QStringLiteral("lixva"), value).bind(QStringLiteral("part_id"), rentPartida).exec();
    });
}

}  // namespace contractacc
