/*
 * Carries out a licence fee payment. It loads a person's fees from LICREG, then checks and
 * composes each row against what the document already takes of that fee, and keeps the document's
 * rows in TLicRows beside the generic fee rows. PostLicPayment checks the whole input and hands a
 * TLicPosting to the shared desk posting. TLicPosting adds to the generic document the fee named
 * on each article and a locked, guarded update of each fee's paid amounts. For fee rows it also
 * inserts PAIMENTS rows in the licences database, all in the posting's transaction.
 */
#include "licences/licpayment.h"

#include <algorithm>
#include <map>

#include "cashdesk/deskdocument.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "ledger/postingrun.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

namespace lic {

namespace {

double money(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    // A null amount reads as 0, so a fee without interest has nld and nls of 0.
    return v.isNull() ? 0 : v.toDouble();
}

}  // namespace

std::vector<LicFee> LoadLicFees(fb::Transaction& tr, int custId) {
    std::vector<LicFee> fees;
    // Fees come ordered by year and then by id, which is the order of the list.
    fb::Query q(tr, QStringLiteral("Select * from LicReg where cust_id=:cust_id\nOrder by ny, id"));
    q.bind(QStringLiteral("cust_id"), custId).exec();
    while (q.next()) {
        LicFee f;
        f.id = q.value(QStringLiteral("ID")).toInt();
        f.ny = q.value(QStringLiteral("NY")).toInt();
        f.kindDocName = q.value(QStringLiteral("KINDDOCNAME")).toString();
        f.custId = q.value(QStringLiteral("CUST_ID")).toInt();
        f.payableToDate = q.value(QStringLiteral("PAYABLETODATE")).toDate();
        f.docNum = q.value(QStringLiteral("DOCNUM")).toString();
        f.docDate = q.value(QStringLiteral("DOCDATE")).toString();
        const fb::Value kind = q.value(QStringLiteral("KINDDOC"));
        // A null KINDDOC becomes -1, which LicRowRefusal reads as a fee with no kind.
        f.kindDoc = kind.isNull() ? -1 : kind.toInt();
        f.docId = q.value(QStringLiteral("DOCID")).toInt();
        f.nd = money(q, "SUMATOPAY");
        f.nk = money(q, "NK");
        f.ns = money(q, "NS");
        f.nld = money(q, "SUMALIX");
        f.nlk = money(q, "NLK");
        f.nls = money(q, "NLS");
        // NS and NLS hold the paid amount minus the due amount, as AfterArticles writes them, so
        // what is still due is their negation; for example, SUMATOPAY 100 and NK 30 give NS -70
        // and sumaToPay 70.
        f.sumaToPay = -f.ns;
        f.sumaLix = -f.nls;
        fees.push_back(f);
    }
    return fees;
}

QString LicRowBasis(const LicFee& fee, LicPart part) {
    const QString pattern = part == LicPart::Fee ? QStringLiteral("Год. такса за %1 г.по док %2/%3 %4")
                                                 : QStringLiteral("Лихва за %1 г.по док %2/%3 %4");
    return pattern.arg(QString::number(fee.ny), fee.docNum.trimmed(), fee.docDate.trimmed(),
                       fee.kindDocName.trimmed());
}

QString LicRowRefusal(const TLicSettings& settings, const LicFee& fee, LicPart part, double amount,
                      double alreadyTaken) {
    // With several accounts set, a fee with no kind is refused before any amount check.
    if (settings.multiple_lic_acc > 0 && fee.kindDoc < 0)
        return texts::kNoKind;
    if (amount == 0)
        return texts::kNoAmount;
    const double due = part == LicPart::Fee ? fee.sumaToPay : fee.sumaLix;
    // Both sides are rounded to cents; for example, 70 due with 50 already taken in the document
    // allows up to 20, and 20.004 rounds to 20 and passes.
    if (Round2(amount) > Round2(due - alreadyTaken))
        return part == LicPart::Fee ? texts::kAboveFee : texts::kAboveInterest;
    // Both accounts must be set, although a row uses only the one for its part.
    if (settings.AccByLic == 0 || settings.AccByLix == 0)
        return texts::kNoAccounts;
    return QString();
}

bool LicRowAsksVat(const TLicSettings& settings, bool vatTicked) {
    // True only when VAT is ticked while HasLicDds is 0.
    return vatTicked && settings.HasLicDds == 0;
}

TTempRec LicRowTemp(const TLicSettings& settings, LicPart part, double amount, const QString& basis,
                    bool vatTicked, double vatRate) {
    TTempRec t;
    // Every row is a single unit priced at the rounded amount, booked to the fee account or the
    // interest account by its part.
    t.Article_id = kLicSubject;
    t.KindPart = 0;
    t.ItemId = 0;
    t.CodeAns = part == LicPart::Fee ? settings.AccByLic : settings.AccByLix;
    t.Unit = QStringLiteral("Бр.");
    t.RowText = basis;
    t.Price = Round2(amount);
    t.Quantity = 1;
    t.Value = Round2(amount);
    t.HasDds = vatTicked ? 1 : 0;
    // The VAT base is the price times the quantity of 1, that is, the rounded amount.
    if (vatTicked) {
        t.DdsRate = vatRate;
        t.DdsBase = Round2(t.Price * t.Quantity);
    }
    return t;
}

// ---------------------------------------------------------------- rows

void TLicRows::AddFromTemp(const TTempRec& t, int feeId, LicPart part) {
    // split_ may add several rows for one long basis; the new ones are those from the old size
    // onward.
    const size_t before = split_.rows().size();
    split_.AddFromTemp(t);
    const std::vector<TFeeRow>& all = split_.rows();
    for (size_t i = before; i < all.size(); ++i) {
        TLicRow row;
        static_cast<TFeeRow&>(row) = all[i];
        // All new rows but the last are text lines; the last carries the amount.
        row.textOnly = i + 1 < all.size();
        // The text line of a long basis pays nothing: it names no fee, so the fee gets no
        // article of 0 and no report of 0.
        row.feeId = row.textOnly ? 0 : feeId;
        row.part = part;
        rows_.push_back(row);
    }
}

void TLicRows::Remove(size_t index) {
    if (index >= rows_.size())
        return;
    // split_ and rows_ grow together, so the same index names the same row in both.
    split_.Remove(index);
    rows_.erase(rows_.begin() + std::ptrdiff_t(index));
}

void TLicRows::Clear() {
    split_.Clear();
    rows_.clear();
}

TFeeTotals TLicRows::Totals(double configuredRate) const {
    // The totals are computed over the base TFeeRow part of each row.
    return ComputeFeeTotals(std::vector<TFeeRow>(rows_.begin(), rows_.end()), configuredRate);
}

// The sum counts only rows that carry an amount, so the text lines of a basis add nothing.
double TLicRows::Taken(int feeId, LicPart part) const {
    double sum = 0;
    for (const TLicRow& r : rows_)
        if (r.feeId == feeId && r.part == part && !r.textOnly)
            sum += r.value;
    return Round2(sum);
}

int TLicRows::LastFee() const {
    // Searches from the end for the last row that names a fee; 0 when there is none.
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it)
        if (it->feeId > 0)
            return it->feeId;
    return 0;
}

// ---------------------------------------------------------------- checks

QString LicPaymentRefusal(TLicPaymentInput& in, const TLicRows& rows) {
    // The generic payment checks come first, with the document's items total at the configured VAT
    // rate.
    const QString first = PaymentRefusal(in, rows.counter(), rows.Totals(InstitutionConfig.RDDSRATE).items);
    if (!first.isEmpty())
        return first;
    if (!IsDateText(in.dateText))
        return texts::kBadInvoiceDate;
    // The check also parses the date into in.date; its generic bad-date text is replaced by the
    // invoice-date text.
    const QString refusal = FeeDateRefusal(in.dateText, &in.date);
    return refusal == feetexts::kBadDate ? texts::kBadInvoiceDate : refusal;
}

// ---------------------------------------------------------------- posting

TLicPosting::TLicPosting(TLicPaymentInput input, std::vector<TLicRow> rows, TDTRec accounts,
                         double configuredRate, fb::Database* licDb)
    : TPaymentPosting(input, kLicSubject, std::vector<TFeeRow>(rows.begin(), rows.end()), std::move(accounts),
                      configuredRate, ledger::PostingProfile::FeeDocument()),
      in_(std::move(input)),
      rows_(std::move(rows)),
      licDb_(licDb) {}

void TLicPosting::Prepare(fb::Transaction& tr) {
    fee_.Prepare(tr);
    ledger::DocumentHeader& h = fee_.header;
    h.regType = kLicRegType;
    int last = 0;
    // The header names the last fee named by any row, 0 when none does, as LastFee finds it.
    for (const TLicRow& r : rows_)
        if (r.feeId > 0)
            last = r.feeId;
    h.regId = last;
    h.defKont.reset();
    for (size_t i = 0; i < rows_.size(); ++i) {
        // fee_.articles[i] is taken to belong to rows_[i], so this relies on one article per row
        // in the same order.
        ledger::Article& a = fee_.articles[i];
        // The fee is named on the credit side; it is not a partida, so the revenue account's
        // balance is raised as it is for every fee document.
        a.kt.partyId = rows_[i].feeId;
        a.kt.kindPart = 0;
        a.textOnly = rows_[i].textOnly;
        a.defKont.reset();
    }
}

void TLicPosting::AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc) {
    fee_.AfterArticles(poster, doc);
    fb::Transaction& tr = poster.transaction();

    // What the document pays of each fee and of its interest, summed over its rows.
    struct Paid {
        double fee = 0, interest = 0;
    };
    // The map is ordered by fee id, so the fees below are locked in ascending id order.
    std::map<int, Paid> paid;
    for (const TLicRow& r : rows_) {
        if (r.feeId <= 0 || r.textOnly)
            continue;
        (r.part == LicPart::Fee ? paid[r.feeId].fee : paid[r.feeId].interest) += r.value;
    }

    struct Report {
        int docId = 0, ny = 0;
    };
    std::map<int, Report> reports;
    for (const auto& [feeId, p] : paid) {
        // The fee's row is locked by its key first and the payment is decided by what is read
        // under that lock: another desk may have paid or changed the fee since the row was
        // composed, and a desk that waited for its lock meets its commit here.
        fb::Query read(tr,
                       QStringLiteral("select DOCID, NY, SUMATOPAY, SUMALIX, NK, NLK, NS, NLS, KINDDOCNAME, "
                                      "DOCNUM, DOCDATE from LICREG where ID = :id with lock"));
        read.bind(QStringLiteral("id"), feeId).exec();
        if (!read.next())
            throw RuleError(texts::kFeeGone.arg(feeId));
        const double toPay = money(read, "SUMATOPAY"), lix = money(read, "SUMALIX");
        const double nk = money(read, "NK"), nlk = money(read, "NLK");
        const double ns = money(read, "NS"), nls = money(read, "NLS");
        const Report rep{read.value(QStringLiteral("DOCID")).toInt(),
                         read.value(QStringLiteral("NY")).toInt()};
        const QString feeDoc = read.value(QStringLiteral("DOCNUM")).toString().trimmed() +
                               QStringLiteral("/") +
                               read.value(QStringLiteral("DOCDATE")).toString().trimmed();
        reports[feeId] = rep;
        read.close();
        // For example, 70 still due and 80 in the document is refused, naming 70; a balance
        // already positive is shown as 0.
        if (Round2(p.fee) > Round2(-ns))
            throw RuleError(texts::kFeePaidElsewhere.arg(QString::number(rep.ny), feeDoc,
                                                         FormatSum(std::max(0.0, Round2(-ns)))));
        if (Round2(p.interest) > Round2(-nls))
            throw RuleError(texts::kInterestPaidElsewhere.arg(QString::number(rep.ny), feeDoc,
                                                              FormatSum(std::max(0.0, Round2(-nls)))));
        // Raised from the amounts read under the lock, and only while they are still those: of
        // two desks paying the same fee one raises it, the other is refused.
        const double newNk = Round2(nk + p.fee), newNlk = Round2(nlk + p.interest);
        // NS is rewritten as the new paid amount minus the due amount; for example, SUMATOPAY 100,
        // NK 30 and a payment of 20 give NK 50 and NS -50.
        fb::Query update(tr, QStringLiteral("update LICREG set NK = :nk, NS = :ns, NLK = :nlk, NLS = :nls "
                                            "where ID = :id and NK = :oldNk and NLK = :oldNlk and "
                                            "coalesce(SUMATOPAY, 0) = :toPay and SUMALIX = :lix"));
        update.bind(QStringLiteral("nk"), newNk)
            .bind(QStringLiteral("ns"), Round2(newNk - toPay))
            .bind(QStringLiteral("nlk"), newNlk)
            .bind(QStringLiteral("nls"), Round2(newNlk - lix))
            .bind(QStringLiteral("id"), feeId)
            .bind(QStringLiteral("oldNk"), nk)
            .bind(QStringLiteral("oldNlk"), nlk)
            .bind(QStringLiteral("toPay"), toPay)
            .bind(QStringLiteral("lix"), lix)
            .exec();
        // No row matched, so the paid or due amounts differ from those read under the lock.
        if (update.rowsAffected() != 1)
            throw RuleError(texts::kFeePaidElsewhere.arg(QString::number(rep.ny), feeDoc,
                                                         FormatSum(std::max(0.0, Round2(-ns)))));
    }

    // Each fee row is reported; interest is not. The report belongs to the same transaction.
    bool anyReport = false;
    for (const TLicRow& r : rows_)
        anyReport = anyReport || (r.feeId > 0 && !r.textOnly && r.part == LicPart::Fee);
    if (!anyReport)
        return;
    // The licences database must be connected only when there is something to report.
    if (!licDb_ || !licDb_->isConnected())
        throw RuleError(texts::kLicDbUnreachable);
    // One insert per fee row, not per fee: two rows paying one fee give two PAIMENTS rows.
    fb::Query ins(
        tr.on(*licDb_),
        QStringLiteral("insert into PAIMENTS (DOCID, NY, MY, PAIDSUMA, PAIDDATE, PAIDDOC) values (:doc, "
                       ":ny, :my, :suma, :day, :ref)"));
    for (const TLicRow& r : rows_) {
        if (r.feeId <= 0 || r.textOnly || r.part != LicPart::Fee)
            continue;
        // Every fee row's fee is in paid, so the loop above has filled its report.
        const Report& rep = reports[r.feeId];
        // MY is the posting's work year, PAIDDATE is today and PAIDDOC is the posted document's
        // reference.
        ins.bind(QStringLiteral("doc"), rep.docId)
            .bind(QStringLiteral("ny"), rep.ny)
            .bind(QStringLiteral("my"), poster.context().workYear)
            .bind(QStringLiteral("suma"), Round2(r.value))
            .bind(QStringLiteral("day"), fb::Value::date(sys::today()))
            .bind(QStringLiteral("ref"), doc.ref)
            .exec();
    }
}

std::optional<ledger::PostedDocument> PostLicPaymentInteractive(TLicPosting& posting) {
    // A licences database out of reach refuses the payment before anything is written; after a
    // press whose answer was lost the posting finds out first what became of it, and this refusal
    // could not say.
    if (!ledger::OutcomeUndecided(posting.header().token) && !OutsideDatabaseAnswers(posting.licDb())) {
        ShowWarning(texts::kLicDbUnreachable);
        return std::nullopt;
    }
    // The licences database is passed as an outside database whose state the shared posting also
    // weighs.
    return PostPaymentInteractive(
        posting,
        TPaymentDialogueTexts{.failure = texts::kPostingFailed, .unreachable = texts::kLicDbUnreachable},
        {posting.licDb()});
}

std::optional<TLicPosted> PostLicPayment(TLicPaymentInput in, const TLicRows& rows) {
    // The printouts name the representative without the blanks around it.
    in.mol = in.mol.trimmed();
    desk::TPaymentFamily family;
    family.subject = kLicSubject;
    // The callbacks hold in and rows by reference, so they are valid only during desk::PostPayment
    // below.
    family.refusal = [&] { return LicPaymentRefusal(in, rows); };
    family.make = [&](const TDTRec& accounts) {
        return std::make_unique<TLicPosting>(in, rows.rows(), accounts, InstitutionConfig.RDDSRATE,
                                             &Datam->IBDatabaselic);
    };
    family.post = [](TPaymentPosting& posting) {
        return PostLicPaymentInteractive(static_cast<TLicPosting&>(posting));
    };
    // The person's name is taken from the first row; with no rows it is empty.
    return desk::PostPayment(in, rows.Totals(InstitutionConfig.RDDSRATE),
                             rows.rows().empty() ? QString() : rows.rows().front().name, family);
}

}  // namespace lic
