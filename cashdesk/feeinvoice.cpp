/*
 * Turns the rows of a fee document into a posted ledger document. TFeeRows collects rows from temp
 * records, splitting long texts, and ComputeFeeTotals and FeeDateRefusal derive the totals and
 * check the date. TFeePosting computes its totals when built; Prepare then fills the articles and
 * the header, and Post hands both to the poster with Number (invoice or cash order number) and
 * AfterArticles (stock lowered, Invoices row) as callbacks, so Prepare has to run before Post or
 * CheckCreditAccounts. TPaymentPosting wraps a TFeePosting for payments under a register, with the
 * debit partida dropped and a profile of its own. The interactive functions run either posting
 * through a dialogue.
 */
#include "cashdesk/feeinvoice.h"

#include "cashdesk/postingaccounts.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/numbering.h"
#include "ledger/postingrun.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace {

// A trimmed text longer than 75 characters becomes two rows; the second takes only the next 75, so
// characters past 150 are not kept.
constexpr int kLongRow = 75;  // a longer text is split over two rows

// The id is left at its default for AddFromTemp to number, and the name is the untrimmed RowText,
// which AddFromTemp replaces only when it splits the text.
TFeeRow RowOfTemp(const TTempRec& t) {
    TFeeRow r;
    r.defContId = t.ItemId;
    r.articleId = t.Article_id;
    r.kindPartId = t.KindPart;
    r.codeAns = t.CodeAns;
    r.part = t.PartText;
    r.ddsDeal = t.HasDds;
    r.measure = t.Unit;
    r.price = t.Price;
    r.amount = t.Quantity;
    r.value = t.Value;
    r.name = t.RowText;
    r.ddsRate = t.DdsRate;
    r.ddsBase = t.DdsBase;
    r.hasAmount = t.IsStock;
    return r;
}

// The same "dd.MM.yyyy" form that FeeDateRefusal parses, so the refusal texts show the year's
// bounds as the user types dates.
QString DateText(QDate d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

// ---------------------------------------------------------------- rows

void TFeeRows::AddFromTemp(const TTempRec& t) {
    const QString text = t.RowText.trimmed();
    TFeeRow row = RowOfTemp(t);
    // Example: a 100-character text gives a head row with characters 1–75 and a second row with
    // characters 76–100. The two rows take consecutive ids from counter_, and lastDefCont_ ends as
    // the second row's item.
    if (text.size() > kLongRow) {
        // The first row carries only the beginning of the text; the money and the stock go with
        // the second.
        TFeeRow head = row;
        head.id = ++counter_;
        head.name = text.left(kLongRow);
        // The head carries no money or stock, so ComputeFeeTotals and Taken count the item once,
        // through the second row only.
        head.price = head.amount = head.value = head.ddsRate = head.ddsBase = 0;
        head.hasAmount = 0;
        rows_.push_back(head);
        lastDefCont_ = head.defContId;
        row.name = text.mid(kLongRow, kLongRow);
    }
    row.id = ++counter_;
    rows_.push_back(row);
    lastDefCont_ = row.defContId;
}

// Sums the quantity per item over stock rows only. Example: two stock rows of item 7 with
// quantities 2 and 3 give taken[7] = 5; a split head row has hasAmount 0 and adds nothing.
InvoiceRowTaken TFeeRows::Taken() const {
    InvoiceRowTaken taken;
    for (const TFeeRow& r : rows_)
        if (r.hasAmount == 1)
            taken[r.defContId] += r.amount;
    return taken;
}

// An index past the end is ignored; the remaining rows keep their ids.
void TFeeRows::Remove(size_t index) {
    if (index < rows_.size())
        rows_.erase(rows_.begin() + std::ptrdiff_t(index));
}

void TFeeRows::Clear() {
    rows_.clear();
    // Resetting the counter makes the next document's rows number from 1 again.
    counter_ = 0;
}

// ---------------------------------------------------------------- totals and checks

TFeeTotals ComputeFeeTotals(const std::vector<TFeeRow>& rows, double configuredRate) {
    // Values and bases are summed unrounded and rounded once at the end, not row by row.
    double items = 0, base = 0;
    for (const TFeeRow& r : rows) {
        items += r.value;
        base += r.ddsBase;
    }
    TFeeTotals t;
    t.items = Round2(items);
    t.base = Round2(base);
    // The configured rate applies only to a positive base, and a zero base or a zero rate clears
    // both. Example: values 100 and 50, base 100, rate 20 give items 150, vat 20, total 170; a
    // negative base gives rate 0, base 0, vat 0, total 150.
    t.rate = t.base > 0 ? Round2(configuredRate) : 0;
    if (t.base == 0 || t.rate == 0) {
        t.base = 0;
        t.rate = 0;
    }
    t.vat = Round2(t.base * (t.rate / 100));
    t.total = Round2(t.items + t.vat);
    return t;
}

// Checks run in a fixed order and the first failure is returned: the text's form, a real calendar
// day, not before 2000, then inside the work year. *date is written only when every check passes,
// and only if a pointer was given.
QString FeeDateRefusal(const QString& dateText, QDate* date) {
    if (!IsDateText(dateText))
        return feetexts::kBadDate;
    const QDate d = QDate::fromString(dateText, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        return feetexts::kBadDate;
    if (d < QDate(2000, 1, 1))
        return feetexts::kDateBefore2000 + dateText;
    if (d < WorkYearFirstDay)
        return feetexts::kDateBeforeYear + DateText(WorkYearFirstDay);
    if (d > WorkYearLastDay)
        return feetexts::kDateAfterYear + DateText(WorkYearLastDay);
    if (date)
        *date = d;
    return QString();
}

// ---------------------------------------------------------------- posting

TFeePosting::TFeePosting(TFeeDocument document, TDTRec accounts, double configuredRate)
    : doc_(std::move(document)), dt_(std::move(accounts)) {
    // Totals are fixed at construction from the rows given; later changes to the configured rate
    // do not reach this posting.
    totals_ = ComputeFeeTotals(doc_.rows, configuredRate);
    // Only a cash-order-only document is type 1; any other kind of document is posted as type 5,
    // an invoice, which drives numbering, the reference letter and the Invoices row.
    typeO_ = dt_.KindDoc == kDocPkoOnly ? 1 : 5;
}

// Checked before anything is written: a payer, a debit account, and a VAT account only when the
// totals are taxable.
QString TFeePosting::Refusal() const {
    if (doc_.custId == 0)
        return feetexts::kNoPayerPointer;
    if (dt_.DtCode == 0)
        return feetexts::kNoDebit;
    if (totals_.taxable() && dt_.DdsCode == 0)
        return feetexts::kNoVatAccount;
    return QString();
}

// Walks the articles Prepare built, the VAT article included, so it needs a prior Prepare. Each
// credit code must match exactly one Ans row whose SINS, ANS and SUBANS equal the article's after
// trimming; otherwise the whole posting is refused.
void TFeePosting::CheckCreditAccounts(fb::Transaction& tr) const {
    // Another desk may have removed or changed an account since the rows were composed: the
    // articles are written only with the accounts as they stand now.
    fb::Query& q = tr.prepared(QStringLiteral("select SINS, ANS, SUBANS from Ans where CODE = :code"));
    for (const ledger::Article& a : articles) {
        q.bind(QStringLiteral("code"), a.kt.codeAns).exec();
        int found = 0;
        bool same = true;
        while (q.next()) {
            ++found;
            same = same && q.value(0).toString().trimmed() == a.kt.sins.trimmed() &&
                   q.value(1).toString().trimmed() == a.kt.ans.trimmed() &&
                   q.value(2).toString().trimmed() == a.kt.subAns.trimmed();
        }
        q.close();
        if (found != 1 || !same)
            throw RuleError(feetexts::kBadCreditAccount);
    }
}

// Rebuilds the articles from scratch on each call, so a retry does not duplicate them. All rows
// share one debit side taken from the chosen accounts.
void TFeePosting::Prepare(fb::Transaction& tr) {
    ledger::ArticleSide debit;
    debit.ans = dt_.DtAns;
    debit.sins = dt_.DtSins;
    debit.subAns = dt_.DtSubAns;
    debit.codeAns = dt_.DtCode;
    debit.part = dt_.DtPart;
    debit.kindPartColumn = dt_.KindPaiment;

    articles.clear();
    fb::Query account(tr, QStringLiteral("Select * from Ans Where code=:pCode"));
    for (const TFeeRow& row : doc_.rows) {
        account.bind(QStringLiteral("pCode"), row.codeAns).exec();
        int found = 0;
        ledger::ArticleSide credit;
        // The loop reads every matching row, but the count below accepts only exactly one, so
        // duplicate codes are refused rather than picked at random.
        while (account.next()) {
            ++found;
            credit.ans = account.value(QStringLiteral("ANS")).toString();
            credit.sins = account.value(QStringLiteral("SINS")).toString();
            credit.subAns = account.value(QStringLiteral("SUBANS")).toString();
            credit.codeAns = account.value(QStringLiteral("CODE")).toInt();
            credit.har = account.value(QStringLiteral("HAR")).toInt();
            credit.kindPart = account.value(QStringLiteral("PARTID")).toInt();
        }
        account.close();
        if (found != 1)
            throw RuleError(feetexts::kBadCreditAccount);
        // The credit side goes through the account's balance also when the row carries notes;
        // the notes are only written as the partida text.
        credit.part = row.part;
        credit.writePartText = true;
        // The credit side writes no partida kind column, unlike the debit side, which takes
        // KindPaiment.
        credit.kindPartColumn = 0;

        ledger::Article a;
        a.dt = debit;
        a.kt = credit;
        a.value = row.value;
        a.osn = row.name;
        a.kindOper = typeO_;
        a.measure = row.measure;
        a.amount = row.amount;
        a.price = Round2(row.price);
        a.ddsRate = row.ddsRate;
        a.ddsBase = row.ddsBase;
        a.defKont = row.defContId;
        articles.push_back(a);
    }
    // The VAT article comes last and carries the rounded VAT of the totals, not a per-row sum.
    if (totals_.taxable()) {
        ledger::ArticleSide vat;
        vat.ans = dt_.DdsAns;
        vat.sins = dt_.DdsSins;
        vat.subAns = dt_.DdsSubAns;
        vat.codeAns = dt_.DdsCode;
        vat.kindPartColumn = 0;
        articles.push_back(ledger::VatArticle(debit, vat, totals_.vat, feetexts::kVatText, typeO_));
    }

    header = ledger::DocumentHeader();
    header.dateO = doc_.date;
    header.dateR = doc_.serverDate;
    // The reference letter follows the type: "P" for a cash order, "F" for an invoice.
    header.refLetters = typeO_ == 1 ? QStringLiteral("P") : QStringLiteral("F");
    header.refSource = ledger::DocumentHeader::RefSource::OrdersNum;
    header.typeO = typeO_;
    header.egn = doc_.egn;
    header.dnom = doc_.egn;
    header.bulstat = doc_.bulstat;
    header.vatn = doc_.vatn;
    // The payer's name is cut to 40 characters for the header; the Invoices row allows 50.
    header.custName = doc_.custName.left(40);
    header.custId = doc_.custId;
    header.osn = dt_.Osn;
    header.amountItems = totals_.items;
    header.amountDds = totals_.vat;
    header.amountTotal = totals_.total;
    header.amountDdsBase = totals_.base;
    header.taxRate = 0;
    header.ddsRate = totals_.rate;
    header.kliId = 0;
    header.kindPaiment = doc_.paymentKind;
    header.articleId = doc_.subject;
    header.regType = 0;
    header.regId = 0;
    header.defKont = doc_.lastDefCont;
    header.notes = doc_.notes.trimmed();
    header.applyOsn = doc_.applyOsn.trimmed();
    header.bankId = doc_.bankId;
    header.viddocId = doc_.viddocId;
}

// number is cleared first, so a failed attempt leaves it empty, and AfterArticles refuses an empty
// number.
void TFeePosting::Number(ledger::Poster& poster, ledger::DocumentHeader& h) {
    number.clear();
    if (typeO_ == 5) {
        const qint64 n = poster.numbers().invoiceNumber();
        // The numbering's own message, then the caller's with the number it got (none).
        if (n <= 0)
            throw RuleError(QStringList{kBadInvoiceNumberText, feetexts::kBadInvoiceNumber});
        const QString text = FormatDocumentNumber(n, InstitutionConfig.rInvFormChar.trimmed());
        // A formatted number with fewer than 10 non-blank characters is refused, and the text
        // produced is shown with the refusal.
        if (text.trimmed().size() < 10)
            throw RuleError(feetexts::kBadInvoiceNumber + text);
        h.invoiceNum = text;
        h.pkoNum = QStringLiteral("");  // the print dialog gives the cash receipt order its number
        number = text;
        return;
    }
    // A cash order uses one number for both the invoice and the cash order fields.
    const int pko = poster.numbers().vidOrderNum(1);
    if (pko < 1)
        throw RuleError(feetexts::kBadNumbers);
    number = QString::number(pko);
    h.invoiceNum = number;
    h.pkoNum = number;
}

void TFeePosting::AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc) {
    // Any posting without an order, a reference or a number is refused before stock or invoices
    // are touched.
    if (doc.orderId < 1 || doc.refNum < 1 || number.isEmpty())
        throw RuleError(feetexts::kBadNumbers);
    fb::Transaction& tr = poster.transaction();
    // A limited item is lowered only while enough of it remains, whatever another desk sold
    // since the row was composed.
    fb::Query lower(
        tr, QStringLiteral("update DefCont set AMOUNT = AMOUNT - :n where ID = :id and AMOUNT >= :n"));
    for (const TFeeRow& row : doc_.rows) {
        if (row.hasAmount != 1)
            continue;
        lower.bind(QStringLiteral("n"), row.amount).bind(QStringLiteral("id"), row.defContId).exec();
        if (lower.rowsAffected() == 1)
            continue;
        fb::Query left(tr, QStringLiteral("select AMOUNT from DefCont where ID = :id"));
        left.bind(QStringLiteral("id"), row.defContId).exec();
        const double available = left.next() ? left.value(0).toDouble() : 0;
        left.close();
        throw RuleError(feetexts::kNoStock.arg(FormatSum(Round2(available))));
    }
    // Only an invoice (type 5) gets an Invoices row; a cash order stops after the stock.
    if (typeO_ != 5)
        return;
    const ledger::PostingContext& ctx = poster.context();
    // SUPPID 0, ISVALID 1, ISPAID 1 and ISSENT 0 are fixed. Both INVDATE and DATE_R take the
    // document date, not the server date, and KINDPAYMENT comes from the accounts rather than from
    // the document's payment kind.
    fb::Query ins(
        tr,
        QStringLiteral(
            "insert into Invoices (ONR, ORDER_ID, NY, NM, MASTERDEAL, VIDDOCID, DANTYPE, INVNUM, INVDATE, "
            "DATE_R, REGNUM, EGN, DNOM, SUPPID, SUPPNAME, BULSTAT, VATN, CUST_ID, AMOUNT_ITEMS, AMOUNT_DDS, "
            "AMOUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, OSN, ISVALID, ISPAID, ISSENT, KINDPAYMENT) values "
            "(:ONR, "
            ":ORDER_ID, :NY, :NM, :MASTERDEAL, :VIDDOCID, :DANTYPE, :INVNUM, :INVDATE, :DATE_R, :REGNUM, "
            ":EGN, "
            ":DNOM, 0, :SUPPNAME, :BULSTAT, :VATN, :CUST_ID, :AMOUNT_ITEMS, :AMOUNT_DDS, :AMOUNT_TOTAL, "
            ":DDSRATE, :AMOUNT_DDS_BASE, :OSN, 1, 1, 0, :KINDPAYMENT)"));
    ins.bind(QStringLiteral("ONR"), ctx.onr)
        .bind(QStringLiteral("ORDER_ID"), doc.orderId)
        .bind(QStringLiteral("NY"), ctx.workYear)
        .bind(QStringLiteral("NM"), doc.month)
        .bind(QStringLiteral("MASTERDEAL"), doc_.subject)
        .bind(QStringLiteral("VIDDOCID"), doc_.viddocId)
        .bind(QStringLiteral("DANTYPE"), doc_.danCode)
        .bind(QStringLiteral("INVNUM"), number)
        .bind(QStringLiteral("INVDATE"), doc_.date)
        .bind(QStringLiteral("DATE_R"), doc_.date)
        .bind(QStringLiteral("REGNUM"), doc.ref)
        .bind(QStringLiteral("EGN"), doc_.egn)
        .bind(QStringLiteral("DNOM"), doc_.egn)
        .bind(QStringLiteral("SUPPNAME"), doc_.custName.left(50))
        .bind(QStringLiteral("BULSTAT"), doc_.bulstat)
        .bind(QStringLiteral("VATN"), doc_.vatn)
        .bind(QStringLiteral("CUST_ID"), doc_.custId)
        .bind(QStringLiteral("AMOUNT_ITEMS"), totals_.items)
        .bind(QStringLiteral("AMOUNT_DDS"), totals_.vat)
        .bind(QStringLiteral("AMOUNT_TOTAL"), totals_.total)
        .bind(QStringLiteral("DDSRATE"), totals_.rate)
        .bind(QStringLiteral("AMOUNT_DDS_BASE"), totals_.base)
        .bind(QStringLiteral("OSN"), dt_.Osn)
        .bind(QStringLiteral("KINDPAYMENT"), dt_.KindPaiment)
        .exec();
}

// Posts the header and articles exactly as Prepare left them, under the fee document profile, with
// this posting's numbering and after-article steps as callbacks.
ledger::PostedDocument TFeePosting::Post(ledger::Poster& poster) {
    return poster.postDocument(
        header, articles, doc_.month, ledger::PostingProfile::FeeDocument(),
        [this](ledger::Poster& p, ledger::DocumentHeader& h) { Number(p, h); },
        [this](ledger::Poster& p, const ledger::PostedDocument& d) { AfterArticles(p, d); });
}

// Errors are passed on to the caller after the failure text. The success text overwrites number
// with the stored one, then builds the message from the reference and date, the month and that
// number.
std::optional<ledger::PostedDocument> PostFeeDocumentInteractive(TFeePosting& posting) {
    ledger::PostingDialogue dialogue;
    dialogue.progress = ledger::PostingDialogue::Progress::Recording;
    dialogue.failureText = feetexts::kPostingFailed;
    dialogue.passErrorOn = true;
    dialogue.successText = [&posting](const ledger::PostedDocument& doc, const ledger::DocumentHeader& h) {
        // A document found by its token shows the number it was stored with.
        posting.number = h.invoiceNum.trimmed();
        return feetexts::kPosted.arg(
            QString::number(doc.refNum) + QStringLiteral("/") + posting.document().dateText,
            QString::number(doc.month), posting.number);
    };
    return ledger::PostDocumentInteractive(
        posting.header, posting.articles, posting.document().month, ledger::PostingProfile::FeeDocument(),
        dialogue, [&posting](ledger::Poster& p, ledger::DocumentHeader& h) { posting.Number(p, h); },
        [&posting](ledger::Poster& p, const ledger::PostedDocument& d) { posting.AfterArticles(p, d); });
}

// ---------------------------------------------------------------- payments under a register

QString PaymentRefusal(TDeskPaymentInput& in, int counter, double items) {
    // Checked in order: person, payment kind, at least one row, then a sum. The input's
    // paymentKind is set only once the first three pass, and cash wins when both boxes are ticked.
    if (in.custId <= 0)
        return feetexts::kChoosePerson;
    if (!in.cash && !in.bank)
        return feetexts::kChoosePayment;
    if (counter < 1)
        return feetexts::kNoRows;
    in.paymentKind = in.cash ? kPayCash : kPayBank;
    // A sum under 0.01 is refused, zero included.
    if (items < 0.01)
        return feetexts::kNegativeSum;
    return QString();
}

namespace {

TFeeDocument PaymentDocument(const TDeskPaymentInput& in, int subject, std::vector<TFeeRow> rows) {
    TFeeDocument d;
    d.subject = subject;
    d.viddocId = in.viddocId;
    d.danCode = in.danCode;
    d.custId = in.custId;
    d.egn = in.egn;
    d.bulstat = in.bulstat;
    d.vatn = in.vatn;
    // Name and kind are joined by two spaces and the whole trimmed, so an empty kind leaves the
    // name alone.
    d.custName = (in.name.trimmed() + QStringLiteral("  ") + in.vidNameIni.trimmed()).trimmed();
    d.date = in.date;
    d.dateText = in.dateText;
    d.serverDate = in.serverDate;
    d.month = in.month;
    d.paymentKind = in.paymentKind;
    d.notes = in.notes;
    d.applyOsn = in.applyOsn;
    d.bankId = in.bankId;
    d.rows = std::move(rows);
    return d;
}

TDTRec WithoutDebitPartida(TDTRec accounts) {
    accounts.DtPart.clear();  // the cash or bank side of a payment under a register has no partida
    return accounts;
}

}  // namespace

// The document is built and the debit partida cleared before TFeePosting computes totals from the
// rows.
TPaymentPosting::TPaymentPosting(const TDeskPaymentInput& input, int subject, std::vector<TFeeRow> rows,
                                 TDTRec accounts, double configuredRate, ledger::PostingProfile profile)
    : fee_(PaymentDocument(input, subject, std::move(rows)), WithoutDebitPartida(std::move(accounts)),
           configuredRate),
      profile_(std::move(profile)) {}

void TPaymentPosting::Number(ledger::Poster& poster, ledger::DocumentHeader& header) {
    fee_.Number(poster, header);
}

void TPaymentPosting::AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc) {
    fee_.AfterArticles(poster, doc);
}

// Mirrors the typeO_ choice: anything but cash-order-only is an invoice.
bool TPaymentPosting::invoice() const {
    return fee_.accounts().KindDoc != kDocPkoOnly;
}

// Same steps as TFeePosting::Post, but under the profile given at construction.
ledger::PostedDocument TPaymentPosting::Post(ledger::Poster& poster) {
    return poster.postDocument(
        fee_.header, fee_.articles, fee_.document().month, profile_,
        [this](ledger::Poster& p, ledger::DocumentHeader& h) { Number(p, h); },
        [this](ledger::Poster& p, const ledger::PostedDocument& d) { AfterArticles(p, d); });
}

std::optional<ledger::PostedDocument> PostPaymentInteractive(TPaymentPosting& posting,
                                                             const QString& failureText,
                                                             const std::vector<fb::Database*>& joined) {
    // Only the failure text is set; the other dialogue texts keep their defaults.
    return PostPaymentInteractive(posting, TPaymentDialogueTexts{.failure = failureText}, joined);
}

// Unlike the fee version, errors are not passed on; refusals are shown alone, the joined databases
// are handed to the dialogue, and a custom unreachable text is set only when one is given.
std::optional<ledger::PostedDocument> PostPaymentInteractive(TPaymentPosting& posting,
                                                             const TPaymentDialogueTexts& texts,
                                                             const std::vector<fb::Database*>& joined) {
    ledger::PostingDialogue dialogue;
    dialogue.progress = ledger::PostingDialogue::Progress::Recording;
    dialogue.failureText = texts.failure;
    dialogue.withErrorText = texts.withErrorText;
    // The accounts and the numbers checked inside the transaction speak for themselves.
    dialogue.refusalsAlone = true;
    dialogue.joined = joined;
    if (!texts.unreachable.isEmpty())
        dialogue.unreachableText = [text = texts.unreachable](const fb::Database&) { return text; };
    dialogue.successText = [&posting, posted = texts.posted](const ledger::PostedDocument& doc,
                                                             const ledger::DocumentHeader& h) {
        // A document found by its token shows the number it was stored with.
        posting.number() = h.invoiceNum.trimmed();
        return posted.arg(QString::number(doc.refNum) + QStringLiteral("/") + posting.document().dateText,
                          QString::number(doc.month), posting.number());
    };
    return ledger::PostDocumentInteractive(
        posting.header(), posting.articles(), posting.document().month, posting.profile(), dialogue,
        [&posting](ledger::Poster& p, ledger::DocumentHeader& h) { posting.Number(p, h); },
        [&posting](ledger::Poster& p, const ledger::PostedDocument& d) { posting.AfterArticles(p, d); });
}
