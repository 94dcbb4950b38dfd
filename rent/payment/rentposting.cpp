/*
 * Keeps the rows of a rent payment and posts them. TRentRows holds its rows index for index with a
 * TFeeRows that splits long texts, and each new row carries the partida it credits.
 * PostRentPayment hands the checks and a TRentPosting factory to desk::PostPayment. The posting
 * lets the fee document prepare, sets the contract as register, copies each row's partida and
 * text-only flag onto the article of the same index, and numbers the document after reading the
 * accounts again.
 */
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
    // Only the rows this call appends are copied below; the split may append two.
    const size_t before = split_.rows().size();
    split_.AddFromTemp(t);
    const std::vector<TFeeRow>& all = split_.rows();
    for (size_t i = before; i < all.size(); ++i) {
        TRentRow row;
        static_cast<TFeeRow&>(row) = all[i];
        row.partyId = partyId;
        // Every appended row but the last is text-only, and all of them carry the same partida.
        row.textOnly = i + 1 < all.size();
        rows_.push_back(row);
    }
}

bool TRentRows::AddTrashFee(double fee) {
    // The fee is rounded before the test, so the comparison is on the rounded amount.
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
    // An index past the end is ignored; both lists lose the same index, so they stay aligned.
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
    // For example, a value of 250.00 at 4 per mille gives 1.00.
    return Round2(value * InstitutionConfig.RTrashAutoPromil / 1000);
}

void CreditRowPartidas(std::vector<ledger::Article>& articles, const std::vector<TRentRow>& rows) {
    // articles must hold at least as many entries as rows; article i is taken as the one of row i.
    for (size_t i = 0; i < rows.size(); ++i) {
        ledger::Article& a = articles[i];
        a.kt.partyId = rows[i].partyId;
        // A row with a partida raises it with its account.
        if (a.kt.partyId > 0)
            a.kt.kindPart = std::max(a.kt.kindPart, 1);
        a.textOnly = rows[i].textOnly;
        a.defKont.reset();
    }
}

// ---------------------------------------------------------------- checks

QString RentPaymentRefusal(TRentPaymentInput& in, const TRentRows& rows) {
    // The general payment checks come first; only when they pass is the date checked, which also
    // fills in.date.
    const QString refusal = PaymentRefusal(in, rows.counter(), rows.Totals(InstitutionConfig.RDDSRATE).items);
    if (!refusal.isEmpty())
        return refusal;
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

TRentPosting::TRentPosting(TRentPaymentInput input, std::vector<TRentRow> rows, TDTRec accounts,
                           double configuredRate)
    : TPaymentPosting(input, kRentSubject, std::vector<TFeeRow>(rows.begin(), rows.end()),
                      std::move(accounts), configuredRate, RentPaymentProfile()),
      in_(std::move(input)),
      rows_(std::move(rows)) {}

void TRentPosting::Prepare(fb::Transaction& tr) {
    // The fee document prepares first; the register, the reset default account and the partidas
    // are then laid over the header and articles it leaves.
    fee_.Prepare(tr);
    ledger::DocumentHeader& h = fee_.header;
    h.regType = 1;
    h.regId = in_.contractId;
    h.defKont.reset();
    CreditRowPartidas(fee_.articles, rows_);
}

void TRentPosting::Number(ledger::Poster& poster, ledger::DocumentHeader& h) {
    fee_.CheckCreditAccounts(poster.transaction());
    QString& number = fee_.number;
    // Cleared first, so a throw below leaves no number from an earlier attempt.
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
    // Without an invoice, the cash-order number serves as both numbers of the header.
    const int pko = poster.numbers().vidOrderNum(1);
    if (pko < 1)
        throw RuleError(feetexts::kBadNumbers);
    number = QString::number(pko);
    h.invoiceNum = number;
    h.pkoNum = number;
}

std::optional<ledger::PostedDocument> PostRentPaymentInteractive(TRentPosting& posting) {
    return PostPaymentInteractive(posting, renttexts::kPostingFailed);
}

std::optional<TRentPosted> PostRentPayment(TRentPaymentInput in, const TRentRows& rows) {
    desk::TPaymentFamily family;
    family.subject = kRentSubject;
    // The callbacks capture in and rows by reference, so they are valid only during
    // desk::PostPayment below.
    family.refusal = [&] { return RentPaymentRefusal(in, rows); };
    family.make = [&](const TDTRec& accounts) {
        return std::make_unique<TRentPosting>(in, rows.rows(), accounts, InstitutionConfig.RDDSRATE);
    };
    family.post = [](TPaymentPosting& posting) {
        // The cast holds because make above produces only TRentPosting.
        return PostRentPaymentInteractive(static_cast<TRentPosting&>(posting));
    };
    return desk::PostPayment(in, rows.Totals(InstitutionConfig.RDDSRATE),
                             rows.rows().empty() ? QString() : rows.rows().front().name, family);
}
