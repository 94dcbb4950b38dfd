/*
 * Creates the monthly rent invoices for a set of contract kinds. CheckRentInvoiceKinds checks the
 * ticked kinds, the user's rights, the month's billed mark and whether the close is complete, then
 * returns the kinds text and the invoice date. TRentInvoiceCreation loads the valid, unblocked
 * contracts of those kinds and collects each one's first close document of the month with its
 * balance. Create then writes one invoice per collected row, each in its own write transaction
 * that re-reads everything under a lock, and posts a VAT document when VAT is charged. Finally it
 * marks the kinds' month column with the invoice date.
 */
#include "rent/invoice/rentinvoicecreation.h"

#include <QStringList>
#include <map>
#include <optional>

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
#include "rent/close/closelock.h"

namespace rentinv {

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
constexpr int kInvoiceViddoc = 20;

// A null value reads as an empty string; any other value is returned as text with surrounding
// blanks removed.
QString Trimmed(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Only the codes of the kinds are composed into the statements, never a text as typed.
QString KindsList(const QString& kindsText) {
    std::vector<int> codes;
    // An empty, blank or non-numeric list throws RuleError: "3, x" fails on x. A valid "3, 5"
    // comes back normalised as "3,5".
    if (!ParseKindsText(kindsText, &codes) || codes.empty())
        throw RuleError(QStringLiteral("Невалиден списък на видове договори: %1").arg(kindsText));
    return KindsText(codes);
}

}  // namespace

// Joins the codes with commas and no spaces: {3, 5} gives "3,5", and an empty vector gives an
// empty string.
QString KindsText(const std::vector<int>& codes) {
    QStringList parts;
    for (int c : codes) parts << QString::number(c);
    return parts.join(QLatin1Char(','));
}

// codes is cleared first, so after a false return it holds only the codes parsed before the
// failing piece. Blank text is false, and every comma-separated piece must be an integer once
// trimmed, so "3,,5" fails on the empty piece.
bool ParseKindsText(const QString& text, std::vector<int>* codes) {
    codes->clear();
    if (text.trimmed().isEmpty())
        return false;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int code = piece.trimmed().toInt(&ok);
        if (!ok)
            return false;
        codes->push_back(code);
    }
    return true;
}

// The server date capped at the month's last day (MonthDays). For month 2 of 2024 and a server
// date of 10.03.2024 the invoice is dated 29.02.2024. An earlier server date is returned
// unchanged, even one that lies in an earlier month.
QDate RentInvoiceDate(QDate serverDate, int month, int year) {
    const QDate last(year, month, MonthDays(year, month));
    return serverDate > last ? last : serverDate;
}

// The checks run in order: a month outside 1..12 returns the answer as default-constructed. No
// kind ticked, a kind the user may not use, or no VidNa kind of code above 0 among the ticked
// gives a Warning. Any marked month column gives Already, one line per marked kind. An incomplete
// close gives a Warning. Otherwise the answer is Ok, carrying the kinds text and the invoice date.
TKindsAnswer CheckRentInvoiceKinds(fb::Transaction& tr, const std::vector<int>& ticked, int month, int year,
                                   QDate serverDate, int userId) {
    TKindsAnswer answer;
    if (month < 1 || month > 12)
        return answer;
    if (ticked.empty()) {
        answer.kind = TKindsAnswer::Kind::Warning;
        answer.text = kNoKindTicked;
        return answer;
    }
    for (int code : ticked) {
        if (!Datam->UserMayUseVidNa(code, userId)) {
            answer.kind = TKindsAnswer::Kind::Warning;
            answer.text = kNoKindRights;
            return answer;
        }
    }
    // The text is built from integers, so only numbers are composed into the statement below.
    const QString kinds = KindsText(ticked);
    const QDate date = RentInvoiceDate(serverDate, month, year);
    // The run bills and marks the invoice date's month: that is the month already billed or not.
    const int billed = date.month();
    // The billed month's column holds the date text that MarkKinds writes, and it is empty while
    // the kind is not billed for that month.
    fb::Query q(
        tr, QStringLiteral("select CODE, NAME, %1 from VidNa where CODE > 0 and CODE in (%2) order by CODE")
                .arg(MonthColumn("I", billed), kinds));
    q.exec();
    QStringList lines;
    // found counts every kind read, marked or not, so the warning comes only when none of the
    // ticked codes exists with a code above 0.
    int found = 0;
    while (q.next()) {
        ++found;
        const QString mark = Trimmed(q.value(2));
        if (mark.isEmpty())
            continue;
        lines << QStringLiteral("Фактури са създадени за месец %1  за вид договор %2 на дата %3! ")
                     .arg(QString::number(billed), Trimmed(q.value(1)), mark);
    }
    q.close();
    if (found == 0) {
        answer.kind = TKindsAnswer::Kind::Warning;
        answer.text = kNoKindsFound;
        return answer;
    }
    if (!lines.isEmpty()) {
        answer.kind = TKindsAnswer::Kind::Already;
        answer.text = lines.join(QLatin1Char('\n'));
        return answer;
    }
    // Reached only when none of the found kinds is marked billed for the month.
    const QString notClosed = CloseNotCompleteText(kinds, billed);
    if (!notClosed.isEmpty()) {
        answer.kind = TKindsAnswer::Kind::Warning;
        answer.text = notClosed;
        return answer;
    }
    answer.kind = TKindsAnswer::Kind::Ok;
    answer.kinds = kinds;
    answer.date = date;
    return answer;
}

QString CloseNotCompleteText(const QString& kindsText, int month) {
    // KindsList both validates and normalises the list, so a caller's text is never composed as
    // typed; a bad list throws RuleError before anything is read.
    const QString kinds = KindsList(kindsText);
    // Only a kind whose month is not marked closed can miss close documents: a marked kind's
    // close posted them all before it marked it, and a real close refuses a marked kind. Of
    // those, a kind with close documents of the month in the close's journal was being closed
    // (each document is committed on its own); one without any was never closed for it.
    QStringList begun, notBegun;
    {
        // A separate short read transaction on the database, independent of any transaction the
        // caller holds, so close documents committed one by one are seen as they stand.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        // Column 2 is the kind's close mark for the month. Column 3 is 1 when the close journal
        // holds a 'R' document of the working year and this month for any contract of the kind,
        // and null otherwise.
        fb::Query q(tr, QStringLiteral("select V.CODE, V.NAME, V.%1, (select first 1 1 from MCLOSEDONE J "
                                       "join DOGRENT D on D.ID = J.REC_ID where J.CLOSEKIND = 'R' "
                                       "and J.NY = :y and J.NM = :m and D.CODENAEM = V.CODE) "
                                       "from VidNa V where V.CODE in (%2) order by V.CODE")
                            .arg(MonthColumn("M", month), kinds));
        q.bind(QStringLiteral("y"), WorkYear).bind(QStringLiteral("m"), month).exec();
        while (q.next()) {
            // Kinds marked closed for the month are left out of both lists.
            if (!Trimmed(q.value(2)).isEmpty())
                continue;
            const QString name = QStringLiteral("%1 %2").arg(q.value(0).toString(), Trimmed(q.value(1)));
            (q.value(3).isNull() ? notBegun : begun) << name;
        }
        q.close();
        guard.commit();
    }
    // Empty text means every listed kind is marked closed for the month.
    if (begun.isEmpty() && notBegun.isEmpty())
        return QString();
    const QString m = QString::number(month);
    const QString release = TCloseLock::releaseMenuItem(TCloseLock::Table::Rent);
    // The lock's state picks the advice for each list: a close running now, a lock left by an
    // interrupted close, or no lock at all. Both lists can produce a text, joined by a line break.
    const TCloseLock::State lock = TCloseLock(Datam->db, TCloseLock::Table::Rent, CurUserId).state();
    QStringList texts;
    if (!begun.isEmpty()) {
        const QString list = begun.join(QStringLiteral(", "));
        switch (lock) {
            case TCloseLock::State::Running:
                texts << QStringLiteral(
                             "В момента друг потребител извършва месечно приключване на наемните отношения! "
                             "Фактури за месец %1 могат да се създадат, след като то завърши за видовете "
                             "договори: %2")
                             .arg(m, list);
                break;
            case TCloseLock::State::Left:
                texts
                    << QStringLiteral(
                           "Месечното приключване за месец %1 не е завършено за видовете договори: %2! "
                           "Последното месечно приключване на наемните отношения е прекъснато, преди да "
                           "завърши (програмата, която го извършваше, е спряла или е загубила връзката си с "
                           "базата данни), и заключването му е останало; в момента никой не извършва "
                           "приключване. Администраторът на системата освобождава заключването от "
                           "програмата Kelmit, %3. След това приключете реално месеца за тези видове "
                           "договори и създайте фактурите.")
                           .arg(m, list, release);
                break;
            case TCloseLock::State::Free:
                texts << QStringLiteral(
                             "Месечното приключване за месец %1 е прекъснато, преди да завърши, за видовете "
                             "договори: %2! Приключете реално месеца отново за тях, след това създайте "
                             "фактурите.")
                             .arg(m, list);
                break;
        }
    }
    if (!notBegun.isEmpty()) {
        const QString list = notBegun.join(QStringLiteral(", "));
        switch (lock) {
            case TCloseLock::State::Running:
                // Which kinds the running close takes is not known until it posts for them.
                texts << QStringLiteral(
                             "Месечното приключване за месец %1 не е завършено за видовете договори: %2! "
                             "В момента друг потребител извършва месечно приключване на наемните "
                             "отношения; ако то не е за тези видове договори, приключете реално месеца за "
                             "тях, след като то завърши, и тогава създайте фактурите.")
                             .arg(m, list);
                break;
            case TCloseLock::State::Left:
                texts << QStringLiteral(
                             "Месечното приключване за месец %1 не е завършено за видовете договори: %2! "
                             "Заключването на прекъснато месечно приключване на наемните отношения е "
                             "останало: администраторът на системата го освобождава от програмата Kelmit, "
                             "%3. След това приключете реално месеца за тези видове договори и създайте "
                             "фактурите.")
                             .arg(m, list, release);
                break;
            case TCloseLock::State::Free:
                texts << QStringLiteral(
                             "Месечното приключване за месец %1 не е завършено за видовете договори: %2! "
                             "Първо приключете реално месеца за тях, след това създайте фактурите.")
                             .arg(m, list);
                break;
        }
    }
    return texts.join(QLatin1Char('\n'));
}

// Builds a heading, a blank line, and then one line for every VidNa kind of code above 0 with its
// month mark or its absence. A month outside 1..12 gives empty text.
QString RentInvoiceInfoText(fb::Transaction& tr, int month, int workYear) {
    if (month < 1 || month > 12)
        return QString();
    QStringList lines;
    lines << QStringLiteral("Информация за създадени фактури по договори за месец %1/%2 год. ")
                 .arg(QString::number(month), QString::number(workYear))
          << QString();
    fb::Query q(tr, QStringLiteral("select NAME, %1 from VidNa where CODE > 0 order by CODE")
                        .arg(MonthColumn("I", month)));
    q.exec();
    while (q.next()) {
        const QString name = Trimmed(q.value(0));
        const QString mark = Trimmed(q.value(1));
        if (mark.isEmpty())
            lines << QStringLiteral("За месец %1 не са създавани фактури за вид договор: '%2' ")
                         .arg(QString::number(month), name);
        else
            lines << QStringLiteral("За месец %1 са създадени фактури за договор: '%2' на дата %3!")
                         .arg(QString::number(month), name, mark);
    }
    return lines.join(QLatin1Char('\n'));
}

// Keeps only digits and slashes, in their order: "Rent 03/2024." gives "03/2024".
QString PeriodText(const QString& closeOsn) {
    QString out;
    for (QChar c : closeOsn)
        if (c == QLatin1Char('/') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out += c;
    return out;
}

// The result is cut to 80 characters, so with a long contract number the date at the end is lost
// first.
QString RentInvoiceBasis(const QString& periodText, const QString& nDog, QDate dateOk) {
    return (QStringLiteral("Дължима сума за месец ") + periodText + QStringLiteral("г. по ") +
            nDog.trimmed() + QLatin1Char('/') + dateOk.toString(kDateFormat))
        .left(80);
}

// The billed amount is the accrual, capped at the debt shown by a negative balance. A negative
// accrual counts as 0, and a balance of 0 or more bills nothing. With accrual 120: saldo -80 gives
// 80, saldo -200 gives 120, and saldo 15 gives 0.
double RentInvoiceAmount(double accrual, double saldo) {
    const double a = accrual < 0 ? 0 : accrual;
    if (saldo >= 0)
        return 0;
    const double debt = -saldo;
    return debt >= a ? a : Round2(debt);
}

// ---------------------------------------------------------------- the run

TRentInvoiceCreation::TRentInvoiceCreation(const QString& kindsText, QDate invoiceDate)
    : kinds_(KindsList(kindsText)), date_(invoiceDate) {
    // The run's period is the whole month of the invoice date. Collect reads close documents from
    // from_ up to, but not including, the day after to_.
    from_ = QDate(date_.year(), date_.month(), 1);
    to_ = QDate(date_.year(), date_.month(), date_.daysInMonth());
}

// Returns only valid, unblocked contracts of the run's kinds, in id order, with their view columns
// copied field by field.
std::vector<TRentInvoiceContract> TRentInvoiceCreation::LoadContracts(fb::Transaction& tr) const {
    fb::Query q(tr, QStringLiteral("select RID, RN_DOG, RDATE_OK, RCUST_ID, RISVALID, RISBLOCKED, RCODENAEM, "
                                   "RPARTIDR, RISDDS from ViewDogRent where RISVALID = 1 and RISBLOCKED = 0 "
                                   "and RCODENAEM in (%1) order by RID")
                        .arg(kinds_));
    q.exec();
    std::vector<TRentInvoiceContract> out;
    while (q.next()) {
        TRentInvoiceContract c;
        c.id = q.value(0).toInt();
        c.nDog = Trimmed(q.value(1));
        c.dateOk = q.value(2).toDate();
        c.custId = q.value(3).toInt();
        c.isValid = q.value(4).toInt();
        c.isBlocked = q.value(5).toInt();
        c.codeNaem = q.value(6).toInt();
        c.partidR = q.value(7).toInt();
        c.isDds = q.value(8).toInt();
        out.push_back(c);
    }
    return out;
}

// Rebuilds rows_ from scratch, with one row for each contract that has a close document in the
// month. step is called once per contract, whether or not it got a row.
void TRentInvoiceCreation::Collect(fb::Transaction& tr, const std::vector<TRentInvoiceContract>& contracts,
                                   const std::function<void()>& step) {
    rows_.clear();
    // The first close document of the month by its id, so that the same one is billed on
    // every run. The contract's few documents of the month are read by the index that starts
    // at the register entry and the date, named in the plan, and the first is picked here. Left
    // to itself the server walks the whole year's documents for each contract: in id order for
    // an "order by" on the id, or the month's documents of every contract by the date alone.
    fb::Query& close = tr.prepared(QStringLiteral(
        "select ORDER_ID, DATE_O, OSN, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL from Norders "
        "where REGTYPE = 1 and REGID = :id and DATE_R >= :dfrom and DATE_R < :dto and ARTICLEID > 0 "
        "and DEFKONT = 0 and TYPE_O = 7 and ISSTORNO = 0 and REF starting with 'N' "
        "plan (Norders index (IX_NORDERS_REG))"));
    // Both statements come from tr.prepared once and are rebound and closed for every contract.
    fb::Query& party =
        tr.prepared(QStringLiteral("select first 1 NDEBIT, NKREDIT, NSALDO from Party where PART_ID = :id"));
    struct CloseDocument {
        int orderId = 0;
        QDate dateO;
        QString osn;
        double items = 0, dds = 0, total = 0;
    };
    for (const TRentInvoiceContract& c : contracts) {
        close.bind(QStringLiteral("id"), c.id)
            .bind(QStringLiteral("dfrom"), from_)
            .bind(QStringLiteral("dto"), to_.addDays(1))
            .exec();
        std::optional<CloseDocument> first;
        // Keeps the smallest ORDER_ID: a document whose id is not below the one kept is skipped.
        // For ids 57, 42 and 60, document 42 is billed.
        while (close.next()) {
            const int orderId = close.value(0).toInt();
            if (first && first->orderId <= orderId)
                continue;
            first = CloseDocument{orderId,
                                  close.value(1).toDate(),
                                  Trimmed(close.value(2)),
                                  close.value(3).toDouble(),
                                  close.value(4).toDouble(),
                                  close.value(5).toDouble()};
        }
        close.close();
        // A contract without a close document in the month gets no row and is never billed by this
        // run.
        if (first) {
            TRentInvoiceRow r;
            r.dogrentId = c.id;
            // The row keeps at most 20 characters of the contract number; the insert stores at
            // most 15 of them.
            r.nDog = c.nDog.left(20);
            r.dateOk = c.dateOk;
            r.invCreDate = date_;
            r.custId = c.custId;
            r.isValid = c.isValid;
            r.isBlocked = c.isBlocked;
            r.codeNaem = c.codeNaem;
            r.partidR = c.partidR;
            r.isDds = c.isDds;
            r.orderId = first->orderId;
            r.dateO = first->dateO;
            r.amountItems = Round2(first->items);
            r.amountDds = Round2(first->dds);
            r.amountTotal = Round2(first->total);
            // Balances are read only for a partida of 1 or above. Otherwise, or when no Party row
            // matches, the row keeps the figures TRentInvoiceRow starts with, and CreateOne's
            // first refusal is decided on those.
            if (c.partidR >= 1) {
                party.bind(QStringLiteral("id"), c.partidR).exec();
                if (party.next()) {
                    r.nDebit = Round2(party.value(0).toDouble());
                    r.nKredit = Round2(party.value(1).toDouble());
                    r.nSaldo = Round2(party.value(2).toDouble());
                }
                party.close();
            }
            r.osn = RentInvoiceBasis(PeriodText(first->osn), c.nDog, c.dateOk);
            rows_.push_back(r);
        }
        if (step)
            step();
    }
}

// Results are cached by code and onlyWhenOne, and Create clears the cache. With onlyWhenOne the
// account counts as found only when exactly one Ans row has the code; otherwise one or more rows
// are enough. The first row's names are kept, and they are blanked when the account is not found.
TRentInvoiceCreation::VatAccount TRentInvoiceCreation::ReadAccount(fb::Transaction& tr, int code,
                                                                   bool onlyWhenOne) {
    const auto key = std::make_pair(code, onlyWhenOne);
    const auto known = accounts_.find(key);
    if (known != accounts_.end())
        return known->second;
    VatAccount a;
    a.code = code;
    fb::Query& q = tr.prepared(QStringLiteral("select SINS, SUBANS, ANS from Ans where CODE = :code"));
    q.bind(QStringLiteral("code"), code).exec();
    int n = 0;
    while (q.next()) {
        if (++n == 1) {
            a.sins = Trimmed(q.value(0));
            a.subAns = Trimmed(q.value(1));
            a.ans = Trimmed(q.value(2));
        }
    }
    q.close();
    a.found = onlyWhenOne ? n == 1 : n >= 1;
    if (!a.found)
        a.sins = a.subAns = a.ans = QString();
    return accounts_[key] = a;
}

// Cached per kind code for the run. A kind missing from VidNa, or null columns, give bank 0 and an
// empty APPLYOSN.
const TRentInvoiceCreation::KindData& TRentInvoiceCreation::Kind(fb::Transaction& tr, int code) {
    const auto known = kindData_.find(code);
    if (known != kindData_.end())
        return known->second;
    fb::Query& kind = tr.prepared(QStringLiteral("select BANK_ID, APPLYOSN from VidNa where CODE = :code"));
    kind.bind(QStringLiteral("code"), code).exec();
    KindData k;
    if (kind.next()) {
        k.bankId = kind.value(0).isNull() ? 0 : kind.value(0).toInt();
        k.applyOsn = kind.value(1).isNull() ? QString() : kind.value(1).toString();
    }
    kind.close();
    return kindData_[code] = k;
}

TRentInvoiceResult TRentInvoiceCreation::Create(QDate documentDate, int postingMonth,
                                                const std::function<void()>& step) {
    MonthColumn("K", postingMonth);
    // The close is tested again here, since it may have changed after CheckRentInvoiceKinds. An
    // incomplete close throws TCloseIncomplete before any invoice is written.
    const QString notClosed = CloseNotCompleteText(kinds_, date_.month());
    if (!notClosed.isEmpty())
        throw TCloseIncomplete{notClosed};
    // Each run reads kinds and accounts afresh, so changes between runs are seen.
    kindData_.clear();
    accounts_.clear();
    TRentInvoiceResult result;
    // CreateOne runs each row in its own call of RunWriteTransaction, so invoices of earlier rows
    // stay written when a later row throws; in that case MarkKinds is not reached.
    for (const TRentInvoiceRow& row : rows_) {
        CreateOne(row, documentDate, postingMonth, result);
        if (step)
            step();
    }
    try {
        // The kinds are marked only after every row was tried. A database error here becomes
        // TMarkFailed, with the invoices already written.
        MarkKinds();
    } catch (const fb::Error& e) {
        throw TMarkFailed{e.message()};
    }
    // Emptying rows_ means a second Create without a new Collect writes nothing.
    rows_.clear();
    return result;
}

bool TRentInvoiceCreation::CreateOne(const TRentInvoiceRow& row, QDate documentDate, int postingMonth,
                                     TRentInvoiceResult& result) {
    // Cheap refusals before any transaction: nothing to bill on the collected figures. What
    // decides is read again inside the contract's transaction.
    if (RentInvoiceAmount(row.amountItems, row.nSaldo) <= 0) {
        ++result.passedOver;
        return false;
    }
    // Both flags are reset at the start of the body as well, so a repeated call of the body starts
    // from nothing.
    bool created = false;
    bool vat = false;
    fb::Transaction& tr = Datam->trWrite;
    ledger::Poster poster(tr, ledger::PostingContext::Current());
    fb::RunWriteTransaction(tr, [&](int) {
        created = false;
        vat = false;
        // The close document is held to the commit, locked by its key alone: another desk
        // billing it waits here and then finds this desk's invoice. Whether it still bills is
        // decided by what is read under the lock, never by a condition tested before the wait.
        fb::Query& lock = tr.prepared(
            QStringLiteral("select ISSTORNO, AMAUNT_ITEMS from Norders where ORDER_ID = :id with lock"));
        lock.bind(QStringLiteral("id"), row.orderId).exec();
        // A close document that is gone or reversed ends the body with nothing written, and the
        // row counts as passed over.
        if (!lock.next()) {
            lock.close();
            return;
        }
        const bool reversed = lock.value(0).toInt() != 0;
        const double accrual = Round2(lock.value(1).toDouble());
        lock.close();
        if (reversed)
            return;
        // The invoice already written for the close document, the contract as it is now, its
        // balance and its tenant, in one statement.
        fb::Query& contract = tr.prepared(QStringLiteral(
            "select (select first 1 i.ID from InvPro i where i.ORDER_ID_M = :orderId and i.VIDDOCID = 20 and "
            "i.ISVALID = 1), d.ISVALID, d.ISBLOCKED, d.ISDDS, d.CUST_ID, d.CODENAEM, "
            "(select first 1 NSALDO from Party p where p.PART_ID = d.PARTIDR and d.PARTIDR > 0), "
            "c.REGN, c.RBULSTAT, c.RVATN, c.RNAME "
            "from Dogrent d left join Cust_By_Id(d.CUST_ID) c on 1 = 1 where d.ID = :id"));
        contract.bind(QStringLiteral("orderId"), row.orderId)
            .bind(QStringLiteral("id"), row.dogrentId)
            .exec();
        if (!contract.next()) {
            contract.close();
            return;
        }
        // already is true when a valid InvPro row of VIDDOCID 20 refers to this close document, so
        // a second desk or a second run bills it once only.
        const bool already = !contract.value(0).isNull();
        const bool live = contract.value(1).toInt() == 1 && contract.value(2).toInt() == 0;
        const int isDds = contract.value(3).toInt();
        const int custId = contract.value(4).toInt();
        const int codeNaem = contract.value(5).toInt();
        const double saldo = Round2(contract.value(6).toDouble());
        const QString egn = Trimmed(contract.value(7));
        const QString bulstat = Trimmed(contract.value(8));
        const QString vatn = Trimmed(contract.value(9));
        const QString name = Trimmed(contract.value(10));
        contract.close();
        if (already || !live)
            return;
        // The amount is computed again from the locked accrual and the current balance, not from
        // the collected figures.
        const double amount = RentInvoiceAmount(accrual, saldo);
        if (amount <= 0)
            return;
        // A contract without VAT is billed only when RISSIMPLEINVINMEND is 1; otherwise it is
        // passed over.
        if (isDds != 1 && InstitutionConfig.RISSIMPLEINVINMEND != 1)
            return;
        // With rate 20 and amount 150.00, dds is 30.00, the total 180.00 and the base 150.00. A
        // contract without VAT gets rate 0, dds 0, a total equal to the amount and a base of 0.
        const double rate = isDds == 1 ? InstitutionConfig.RDDSRATE : 0;
        const double dds = isDds == 1 ? Round2(rate / 100 * amount) : 0;

        // The number is taken inside the write transaction, after every refusal. An empty number
        // throws TNumberingStopped out of the body.
        const QString number = Datam->NextInvoiceNumberEx();
        if (number.isEmpty())
            throw TNumberingStopped{};
        const KindData k = Kind(tr, codeNaem);
        fb::Query& ins = tr.prepared(QStringLiteral(
            "insert into InvPro (ID, NY, NM, MASTERDEAL, INVNUM, INVDATE, DATE_R, CUST_ID, DNOM, EGN, "
            "BULSTAT, "
            "VATN, CUSTNAME, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, "
            "DANTYPE, OSN, DOGRENT_ID, N_DOG, DATE_OK, CODENAEM, ONR, ORDER_ID_M, ISPAID, ISVALID, ISSENT, "
            "KINDPAYMENT, BANK_ID, APPLYOSN) values (gen_id(GEN_INVPRO_ID, 1), :NY, :NM, :MASTERDEAL, "
            ":INVNUM, "
            ":INVDATE, :DATE_R, :CUST_ID, :DNOM, :EGN, :BULSTAT, :VATN, :CUSTNAME, :ITEMS, :DDS, :TOTAL, "
            ":DDSRATE, :BASE, 20, '01', :OSN, :DOGRENT_ID, :N_DOG, :DATE_OK, :CODENAEM, :ONR, :ORDER_ID_M, "
            "0, "
            "1, 0, 0, :BANK_ID, :APPLYOSN)"));
        // The invoice's year, month and both dates come from the run's invoice date, not from
        // documentDate. DNOM and EGN both take the person's REGN, and APPLYOSN is kept only on
        // invoices without VAT.
        ins.bind(QStringLiteral("NY"), date_.year())
            .bind(QStringLiteral("NM"), date_.month())
            .bind(QStringLiteral("MASTERDEAL"), isDds == 1 ? 1 : 0)
            .bind(QStringLiteral("INVNUM"), number)
            .bind(QStringLiteral("INVDATE"), date_)
            .bind(QStringLiteral("DATE_R"), date_)
            .bind(QStringLiteral("CUST_ID"), custId)
            .bind(QStringLiteral("DNOM"), egn)
            .bind(QStringLiteral("EGN"), egn)
            .bind(QStringLiteral("BULSTAT"), bulstat)
            .bind(QStringLiteral("VATN"), vatn)
            .bind(QStringLiteral("CUSTNAME"), name)
            .bind(QStringLiteral("ITEMS"), amount)
            .bind(QStringLiteral("DDS"), dds)
            .bind(QStringLiteral("TOTAL"), isDds == 1 ? Round2(dds + amount) : amount)
            .bind(QStringLiteral("DDSRATE"), rate)
            .bind(QStringLiteral("BASE"), isDds == 1 ? amount : 0.0)
            .bind(QStringLiteral("OSN"), row.osn)
            .bind(QStringLiteral("DOGRENT_ID"), row.dogrentId)
            .bind(QStringLiteral("N_DOG"), row.nDog.left(15))
            .bind(QStringLiteral("DATE_OK"), row.dateOk)
            .bind(QStringLiteral("CODENAEM"), codeNaem)
            .bind(QStringLiteral("ONR"), InstitutionConfig.RRemoteLocationId)
            .bind(QStringLiteral("ORDER_ID_M"), row.orderId)
            .bind(QStringLiteral("BANK_ID"), k.bankId)
            .bind(QStringLiteral("APPLYOSN"), isDds == 1 ? QString() : k.applyOsn)
            .exec();
        // From here on the invoice counts as created; an invoice without VAT posts nothing.
        created = true;
        if (dds <= 0)
            return;

        // The VAT of the invoice, booked at once in an internal document.
        const VatAccount kt = ReadAccount(tr, InstitutionConfig.rddsKTMendansCode, true);
        const VatAccount dt = ReadAccount(tr, InstitutionConfig.rDDSinMendAnsCode, false);
        const QString osn = (QStringLiteral("Начислен ДДС по ") + row.osn).left(80);
        ledger::DocumentHeader h;
        // The VAT document is dated documentDate and posted in postingMonth, while the invoice
        // carries the run's invoice date.
        h.dateO = documentDate;
        h.dateR = documentDate;
        h.refLetters = QStringLiteral("I");
        h.refSource = ledger::DocumentHeader::RefSource::InternalOrder;
        h.typeO = 7;
        h.egn = h.dnom = h.bulstat = QStringLiteral("6666666666");
        h.custName = QStringLiteral("Начислено ДДС по ") + number;
        h.custId = custId;
        h.osn = osn;
        h.amountItems = dds;
        h.amountTotal = dds;
        h.articleId = 0;
        h.regType = 0;
        h.regId = 0;
        ledger::Article a;
        a.dt.codeAns = dt.code;
        a.dt.sins = dt.sins;
        a.dt.ans = dt.ans;
        a.dt.subAns = dt.subAns;
        a.kt.codeAns = kt.code;
        a.kt.sins = kt.sins;
        a.kt.ans = kt.ans;
        a.kt.subAns = kt.subAns;
        a.value = dds;
        a.osn = osn;
        a.kindOper = 7;
        a.measure = QStringLiteral("Бр.");
        a.amount = 1.0;
        a.price = dds;
        // This posting turns off partida balances and zero-value articles in the contract-document
        // profile.
        ledger::PostingProfile profile = ledger::PostingProfile::ContractDocument();
        profile.partyBalances = false;
        profile.zeroArticles = false;
        // The callback receives the posted document and writes its reference as INVOICE_NUM on
        // that document's own Norders row.
        poster.postDocument(
            h, {a}, postingMonth, profile, {}, [&tr](ledger::Poster&, const ledger::PostedDocument& doc) {
                // The document's number is its reference.
                fb::Query& num =
                    tr.prepared(QStringLiteral("update Norders set INVOICE_NUM = :ref where ORDER_ID = :id"));
                num.bind(QStringLiteral("ref"), doc.ref).bind(QStringLiteral("id"), doc.orderId).exec();
            });
        // vat is set only after postDocument returns, so a posting that throws leaves it false.
        vat = true;
    });
    // Counted after the transaction: every row tried counts once, either as created or as passed
    // over.
    if (created) {
        ++result.created;
        if (vat)
            ++result.vatDocuments;
    } else {
        ++result.passedOver;
    }
    return created;
}

// Writes the invoice date as dd.MM.yyyy into the month column of every kind of the run, in a write
// transaction of its own. CheckRentInvoiceKinds and RentInvoiceInfoText read this mark back.
void TRentInvoiceCreation::MarkKinds() {
    const QString column = MonthColumn("I", date_.month());
    fb::Transaction& tr = Datam->trWrite;
    fb::RunWriteTransaction(tr, [&](int) {
        fb::Query q(tr, QStringLiteral("update VidNa set %1 = :mark where CODE in (%2)").arg(column, kinds_));
        q.bind(QStringLiteral("mark"), date_.toString(kDateFormat)).exec();
    });
}

}  // namespace rentinv
