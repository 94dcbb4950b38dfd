#include "rent/payment/rentposting.h"

#include <algorithm>

#include "cashdesk/deskdocument.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/data/numbering.h"
#include "ledger/postingrun.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

// ---------------------------------------------------------------- rows

int PartidaOfTemp(const TTempRec& t) {
    return t.PartyId;
}

void SetPartidaOfTemp(TTempRec& t, int partyId) {
    t.PartyId = partyId;
}

void TRentRows::AddFromTemp(const TTempRec& t, int partyId) {
    const size_t before = split_.rows().size();
    split_.AddFromTemp(t);
    const std::vector<TFeeRow>& all = split_.rows();
    for (size_t i = before; i < all.size(); ++i) {
        TRentRow row;
        static_cast<TFeeRow&>(row) = all[i];
        row.partyId = partyId;
        row.textOnly = i + 1 < all.size();
        rows_.push_back(row);
    }
}

bool TRentRows::AddTrashFee(double fee) {
    fee = Round2(fee);
    if (fee < 0.01)
        return false;
    TTempRec t;
    t.Article_id = kRentSubject;
    t.HasDds = 0;
    t.CodeAns = InstitutionConfig.RCodeAnsTrashAcc;
    t.RowText = renttexts::kTrashRowText;
    t.Unit = QStringLiteral("Бр.");
    t.Price = fee;
    t.Quantity = 1;
    t.Value = fee;
    AddFromTemp(t, 0);
    return true;
}

void TRentRows::Remove(size_t index) {
    if (index >= rows_.size())
        return;
    split_.Remove(index);
    rows_.erase(rows_.begin() + std::ptrdiff_t(index));
}

void TRentRows::Clear() {
    split_.Clear();
    rows_.clear();
}

TFeeTotals TRentRows::Totals(double configuredRate) const {
    return ComputeFeeTotals(std::vector<TFeeRow>(rows_.begin(), rows_.end()), configuredRate);
}

double TrashFeeOfValue(double value) {
    return Round2(value * InstitutionConfig.RTrashAutoPromil / 1000);
}

// ---------------------------------------------------------------- checks

QString RentPaymentRefusal(TRentPaymentInput& in, const TRentRows& rows) {
    if (in.custId <= 0)
        return renttexts::kChooseTenant;
    if (!in.cash && !in.bank)
        return feetexts::kChoosePayment;
    if (rows.counter() < 1)
        return feetexts::kNoRows;
    in.paymentKind = in.cash ? kPayCash : kPayBank;
    if (rows.Totals(InstitutionConfig.RDDSRATE).items < 0.01)
        return feetexts::kNegativeSum;
    return FeeDateRefusal(in.dateText, &in.date);
}

ledger::PostingProfile RentPaymentProfile() {
    ledger::PostingProfile p = ledger::PostingProfile::ContractDocument();
    p.testMonthOpen = true;
    p.zeroArticles = false;
    p.zeroTextArticles = true;
    return p;
}

// ---------------------------------------------------------------- posting

namespace {

TFeeDocument FeeDocumentOf(const TRentPaymentInput& in, const std::vector<TRentRow>& rows) {
    TFeeDocument d;
    d.subject = kRentSubject;
    d.viddocId = in.viddocId;
    d.danCode = in.danCode;
    d.custId = in.custId;
    d.egn = in.egn;
    d.bulstat = in.bulstat;
    d.vatn = in.vatn;
    d.custName = (in.name.trimmed() + QStringLiteral("  ") + in.vidNameIni.trimmed()).trimmed();
    d.date = in.date;
    d.dateText = in.dateText;
    d.serverDate = in.serverDate;
    d.month = in.month;
    d.paymentKind = in.paymentKind;
    d.notes = in.notes;
    d.applyOsn = in.applyOsn;
    d.bankId = in.bankId;
    d.rows.assign(rows.begin(), rows.end());
    return d;
}

TDTRec WithoutDebitPartida(TDTRec accounts) {
    accounts.DtPart.clear();  // the cash or bank side of a rent payment has no partida
    return accounts;
}

}  // namespace

TRentPosting::TRentPosting(TRentPaymentInput input, std::vector<TRentRow> rows, TDTRec accounts,
                           double configuredRate)
    : in_(std::move(input)),
      rows_(std::move(rows)),
      fee_(FeeDocumentOf(in_, rows_), WithoutDebitPartida(std::move(accounts)), configuredRate) {}

QString TRentPosting::Refusal() const {
    return fee_.Refusal();
}

void TRentPosting::Prepare(fb::Transaction& tr) {
    fee_.Prepare(tr);
    ledger::DocumentHeader& h = fee_.header;
    h.regType = 1;
    h.regId = in_.contractId;
    h.defKont.reset();
    for (size_t i = 0; i < rows_.size(); ++i) {
        ledger::Article& a = fee_.articles[i];
        a.kt.partyId = rows_[i].partyId;
        // A row with a partida raises it with its account.
        if (a.kt.partyId > 0)
            a.kt.kindPart = std::max(a.kt.kindPart, 1);
        a.textOnly = rows_[i].textOnly;
        a.defKont.reset();
    }
}

void TRentPosting::Number(ledger::Poster& poster, ledger::DocumentHeader& h) {
    fee_.CheckCreditAccounts(poster.transaction());
    QString& number = fee_.number;
    number.clear();
    if (invoice()) {
        const qint64 n = poster.numbers().invoiceNumber();
        // The numbering's own message first when it gave no number.
        if (n <= 0)
            throw RuleError(QStringList{kBadInvoiceNumberText, renttexts::kBadInvoiceNumber});
        const QString text = FormatDocumentNumber(n, InstitutionConfig.rInvFormChar.trimmed());
        if (text.trimmed().size() < 10)
            throw RuleError(renttexts::kBadInvoiceNumber);
        h.invoiceNum = text;
        h.pkoNum = QStringLiteral("");
        number = text;
        return;
    }
    const int pko = poster.numbers().vidOrderNum(1);
    if (pko < 1)
        throw RuleError(feetexts::kBadNumbers);
    number = QString::number(pko);
    h.invoiceNum = number;
    h.pkoNum = number;
}

void TRentPosting::AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc) {
    fee_.AfterArticles(poster, doc);
}

ledger::PostedDocument TRentPosting::Post(ledger::Poster& poster) {
    return poster.postDocument(
        fee_.header, fee_.articles, in_.month, RentPaymentProfile(),
        [this](ledger::Poster& p, ledger::DocumentHeader& h) { Number(p, h); },
        [this](ledger::Poster& p, const ledger::PostedDocument& d) { AfterArticles(p, d); });
}

std::optional<ledger::PostedDocument> PostRentPaymentInteractive(TRentPosting& posting) {
    ledger::PostingDialogue dialogue;
    dialogue.progress = ledger::PostingDialogue::Progress::Recording;
    dialogue.failureText = renttexts::kPostingFailed;
    dialogue.withErrorText = true;
    // The accounts and the numbers checked inside the transaction speak for themselves.
    dialogue.refusalsAlone = true;
    dialogue.successText = [&posting](const ledger::PostedDocument& doc, const ledger::DocumentHeader& h) {
        // A document found by its token shows the number it was stored with.
        posting.number() = h.invoiceNum.trimmed();
        return renttexts::kPosted.arg(
            QString::number(doc.refNum) + QStringLiteral("/") + posting.input().dateText,
            QString::number(doc.month), posting.number());
    };
    return ledger::PostDocumentInteractive(
        posting.header(), posting.articles(), posting.input().month, RentPaymentProfile(), dialogue,
        [&posting](ledger::Poster& p, ledger::DocumentHeader& h) { posting.Number(p, h); },
        [&posting](ledger::Poster& p, const ledger::PostedDocument& d) { posting.AfterArticles(p, d); });
}

namespace {

// The institution and the tenant as the printouts of the document show them.
void FillPrintRecords(const TRentPaymentInput& in) {
    FillIOFromInstitution();
    ClearCust();
    TCust.Rcust_Id = in.custId;
    TCust.RNAME = (in.name.trimmed() + QStringLiteral("  ") + in.vidNameIni.trimmed()).trimmed();
    TCust.RNASMENAME = in.nasmeName;
    TCust.RAddr = in.addr;
    TCust.RMOL = in.mol;
    TCust.REGN = in.egn;
    TCust.RBULSTAT = in.bulstat;
    TCust.Receiver = {QString(), in.receiptDate, in.receiver, in.idCard, in.certificate};
    TCust.RVATN = in.vatn;
}

}  // namespace

std::optional<TRentPosted> PostRentPayment(TRentPaymentInput in, const TRentRows& rows) {
    in.serverDate = Datam->ServerDate();
    const QString refusal = RentPaymentRefusal(in, rows);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return std::nullopt;
    }
    if (!ledger::PostingMonthsOpen(in.month))
        return std::nullopt;
    const TFeeTotals totals = rows.Totals(InstitutionConfig.RDDSRATE);
    const QString basis = rows.rows().empty() ? QString() : rows.rows().front().name;
    if (PickPostingAccounts(in.paymentKind, totals.taxable() ? 1 : 0, kRentSubject, basis))
        return std::nullopt;
    FillPrintRecords(in);

    TRentPosting posting(in, rows.rows(), TDT, InstitutionConfig.RDDSRATE);
    if (!desk::PreparePosting(posting.Refusal(), [&](fb::Transaction& tr) { posting.Prepare(tr); }))
        return std::nullopt;
    posting.header().token = in.token;
    const std::optional<ledger::PostedDocument> posted = PostRentPaymentInteractive(posting);
    if (!posted)
        return std::nullopt;
    desk::ShowPostedDocumentPrint(*posted, totals.taxable(), in.paymentKind, in.viddocName,
                                  posting.invoice() ? kDocInvoiceAndPko : kDocPkoOnly);
    return TRentPosted{posted->orderId, posting.number()};
}
