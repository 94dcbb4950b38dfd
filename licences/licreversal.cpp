/*
 * Builds the three licence-fee reversal families on top of the desk's generic fee families and
 * supplies their own write step, TakeBackLicPayments, which each family hands to the engine
 * through ownWrites and which runs inside the reversal's transaction. Lic sets what the three
 * families share: reference letter, register kept, basis prefixes, texts and the joined licences
 * database; the invoice and credit-note families also set regIdIsPerson. TakeBackLicPayments locks
 * and reads each fee the reversed lines name and sums the fee and interest they take back. It then
 * lowers each fee's paid amounts with a guarded update, and finally inserts negated payment
 * reports into the licences database through the same transaction.
 */
#include "licences/licreversal.h"

#include <map>
#include <vector>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "licences/licpayment.h"
#include "licences/licsettings.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

namespace lic {

namespace {

using Kind = TReversalFamily::Kind;

// A null column reads as 0, so a fee with nothing paid yet compares and subtracts as nothing paid.
double money(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? 0 : v.toDouble();
}

// Overlays the settings common to all three licence families on the generic family it is given;
// the lambda captures licDb by value, so the family keeps the pointer after this returns.
TReversalFamily Lic(TReversalFamily f, fb::Database* licDb) {
    // The licence reversals keep the reference letter of the licence payment, also for a cash
    // order.
    f.refLetters = QStringLiteral("F");
    f.keepRegister = true;
    f.currentMonthOpen = true;
    f.creditNoteBasisPrefix = QStringLiteral("Анулирана ");
    f.pkoBasisPrefix = revtexts::kPkoBasis;
    f.failureText = revtexts::kFailed;
    f.badPkoDateText = revtexts::kBadPkoDate;
    f.pkoConfirmText = reversaltexts::kConfirmAnnul;
    // With a null licDb nothing is joined; the write step then throws kLicDbUnreachable only when
    // some fee line has to be reported.
    if (licDb)
        f.joined = {licDb};
    f.unreachableText = revtexts::kLicDbUnreachable;
    f.ownWrites = [licDb](ledger::Poster& poster, const TReversalPosting& posting,
                          const ledger::PostedDocument& doc) {
        return TakeBackLicPayments(poster, posting, doc, licDb);
    };
    return f;
}

// A condition of the search put before its ordering.
void AddCondition(TDocSearch& s, const QString& condition, const QString& param, const fb::Value& value) {
    // The last " order by " is searched so the condition joins the where clause and not the
    // ordering; with none it is appended. The leading AND needs the SQL to have a where clause
    // already.
    const qsizetype order = s.sql.lastIndexOf(QStringLiteral(" order by "));
    s.sql.insert(order < 0 ? s.sql.size() : order, QStringLiteral(" AND ") + condition);
    s.params.emplace_back(param, value);
}

}  // namespace

// The generic fee invoice annulment with the licence overlay; regIdIsPerson is set here and in the
// credit note but not in the cash-order family.
TReversalFamily LicInvoiceAnnulment(fb::Database* licDb) {
    TReversalFamily f = Lic(TReversalFamily::FeeInvoiceAnnulment(), licDb);
    f.regIdIsPerson = true;
    return f;
}

TReversalFamily LicCreditNote(fb::Database* licDb) {
    TReversalFamily f = Lic(TReversalFamily::FeeCreditNote(), licDb);
    f.regIdIsPerson = true;
    return f;
}

TReversalFamily LicCashOrderAnnulment(fb::Database* licDb) {
    return Lic(TReversalFamily::FeeCashOrderAnnulment(), licDb);
}

TDocSearch BuildLicInvoiceSearch(const TDocSearchCriteria& c) {
    TDocSearch s = BuildInvoiceSearch(c, kLicSubject);
    // Only invoices are offered, which matches TakeBackLicPayments refusing any other reversed tax
    // document.
    AddCondition(s, QStringLiteral("(VIDDOCID = :pKind)"), QStringLiteral("pKind"), kViddocInvoice);
    return s;
}

TDocSearch BuildLicPkoSearch(const TDocSearchCriteria& c) {
    return BuildPkoSearch(c, kLicRegType, kLicSubject);
}

QStringList TakeBackLicPayments(ledger::Poster& poster, const TReversalPosting& posting,
                                const ledger::PostedDocument& doc, fb::Database* licDb) {
    const TReversedDocument& d = posting.document();
    // A credit note or a protocol reversed as an invoice would post the money back.
    if (posting.family().kind != Kind::CashOrderAnnulment && d.viddocId != kViddocInvoice)
        throw RuleError(revtexts::kOnlyInvoices);
    // Every query below runs in the poster's transaction, so the locked reads, the updates and the
    // reports commit or roll back with the reversal.
    fb::Transaction& tr = poster.transaction();

    // Per fee: what was read under the lock (found, amounts, document text, settings) and running
    // totals of what the reversed lines take back, fee and interest apart.
    struct Fee {
        bool found = false;
        int docId = 0, ny = 0;
        double toPay = 0, lix = 0, nk = 0, nlk = 0;
        QString doc;  // the fee's document, number/date
        TLicSettings settings;
        double fee = 0, interest = 0;  // what the reversed lines take back
    };
    // Keyed by the LICREG ID carried in the line's partyId, so each fee is read and locked once
    // however many lines name it.
    std::map<int, Fee> fees;
    // One report per fee line, not per fee: two fee lines on one fee give two negated PAIMENTS
    // rows. Interest lines are not reported.
    struct Report {
        int feeId = 0;
        double value = 0;
    };
    std::vector<Report> reports;
    QStringList notices;
    for (const TReversalLine& l : d.lines) {
        // Rounded to cents before the test, so a line of 0.004 counts as zero and is skipped, as
        // is any line with partyId 0 or less.
        const double value = Round2(l.value);
        if (l.partyId <= 0 || value == 0)
            continue;
        // try_emplace adds a default Fee only the first time; fresh tells that the fee still has
        // to be read.
        auto [it, fresh] = fees.try_emplace(l.partyId);
        Fee& f = it->second;
        if (fresh) {
            // Read under a lock: a payment or another reversal of the fee waits for this one.
            // The reversed document was claimed by the posting before (the engine's guard, which
            // decides between two desks reversing it); the fee's row is locked by its key and
            // lowered by what is read under that lock.
            fb::Query read(
                tr, QStringLiteral("select DOCID, NY, SUMATOPAY, SUMALIX, NK, NLK, DOCNUM, DOCDATE from "
                                   "LICREG where ID = :id with lock"));
            read.bind(QStringLiteral("id"), l.partyId).exec();
            // A fee deleted since the payment reads no row; found stays false for every later line
            // of that fee, and each such line adds its own notice.
            f.found = read.next();
            if (f.found) {
                f.docId = read.value(QStringLiteral("DOCID")).toInt();
                f.ny = read.value(QStringLiteral("NY")).toInt();
                f.toPay = money(read, "SUMATOPAY");
                f.lix = money(read, "SUMALIX");
                f.nk = money(read, "NK");
                f.nlk = money(read, "NLK");
                f.doc = read.value(QStringLiteral("DOCNUM")).toString().trimmed() + QStringLiteral("/") +
                        read.value(QStringLiteral("DOCDATE")).toString().trimmed();
            }
            read.close();
            // Settings are read only for a found fee, after the select is closed; they decide
            // below which account is fee and which is interest.
            if (f.found)
                f.settings = LicSettingsOfFee(tr, l.partyId);
        }
        if (!f.found) {
            notices << revtexts::kFeeGone.arg(l.id).arg(l.name.trimmed());
            continue;
        }
        // Fee or interest by the line's account in the settings of the fee's own kind; the
        // settings never name one account for both.
        if (l.codeAns == f.settings.AccByLic) {
            f.fee += value;
            reports.push_back({l.partyId, value});
        } else if (l.codeAns == f.settings.AccByLix) {
            f.interest += value;
        } else {
            // Such a line is still reversed in the ledger, but the fee is not lowered; the
            // returned notice tells the user.
            notices << revtexts::kNotAFeeAccount.arg(l.id).arg(l.name.trimmed());
        }
    }

    // Second pass after all lines are summed, so each fee is written once with its totals.
    for (const auto& [id, f] : fees) {
        if (!f.found || (f.fee == 0 && f.interest == 0))
            continue;
        // Never below nothing: a payment taken back already is not taken back again.
        if (Round2(f.fee) > Round2(f.nk) || Round2(f.interest) > Round2(f.nlk)) {
            // Picks which amount the message shows: the fee when the fee part exceeds NK, else the
            // interest. E.g. NK 50 and fee lines of 80 throw with 50 paid and 80 taken back.
            const bool fee = Round2(f.fee) > Round2(f.nk);
            throw RuleError(revtexts::kAlreadyTakenBack.arg(QString::number(f.ny), f.doc,
                                                            FormatSum(fee ? f.nk : f.nlk),
                                                            FormatSum(fee ? f.fee : f.interest)));
        }
        const double nk = Round2(f.nk - f.fee), nlk = Round2(f.nlk - f.interest);
        // The where on the old NK and NLK applies the write only if the amounts are still those
        // read; zero rows touched throws kFeeChanged and the whole reversal rolls back.
        fb::Query update(tr, QStringLiteral("update LICREG set NK = :nk, NS = :ns, NLK = :nlk, NLS = :nls "
                                            "where ID = :id and NK = :oldNk and NLK = :oldNlk"));
        update.bind(QStringLiteral("nk"), nk)
            .bind(QStringLiteral("ns"), Round2(nk - f.toPay))
            .bind(QStringLiteral("nlk"), nlk)
            .bind(QStringLiteral("nls"), Round2(nlk - f.lix))
            .bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("oldNk"), f.nk)
            .bind(QStringLiteral("oldNlk"), f.nlk)
            .exec();
        if (update.rowsAffected() != 1)
            throw RuleError(revtexts::kFeeChanged.arg(QString::number(f.ny), f.doc));
    }

    // With no fee lines nothing is reported, so the licences database is not needed and may be
    // unreachable.
    if (reports.empty())
        return notices;
    if (!licDb || !licDb->isConnected())
        throw RuleError(revtexts::kLicDbUnreachable);
    // The insert runs through the same transaction on the licences database, so the reports are
    // kept or lost with the reversal.
    fb::Query ins(
        tr.on(*licDb),
        QStringLiteral("insert into PAIMENTS (DOCID, NY, MY, PAIDSUMA, PAIDDATE, PAIDDOC) values (:doc, :ny, "
                       ":my, :suma, :day, :ref)"));
    // fees[r.feeId] finds an existing entry, as a report is pushed only for a found fee. PAIDSUMA
    // is the negated line value, MY the poster's work year, PAIDDATE today and PAIDDOC the
    // reversal document's ref.
    for (const Report& r : reports) {
        const Fee& f = fees[r.feeId];
        ins.bind(QStringLiteral("doc"), f.docId)
            .bind(QStringLiteral("ny"), f.ny)
            .bind(QStringLiteral("my"), poster.context().workYear)
            .bind(QStringLiteral("suma"), -r.value)
            .bind(QStringLiteral("day"), fb::Value::date(sys::today()))
            .bind(QStringLiteral("ref"), doc.ref)
            .exec();
    }
    return notices;
}

}  // namespace lic
