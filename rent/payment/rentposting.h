#pragma once
// The rules of a payment under a rent contract at the desk, without its window: the rows
// (rent, interest, obligations, the household-waste fee) with their partidas, the totals, the
// checks before the posting, and the posting of an invoice with its cash receipt order or of
// a cash order alone. The document is posted as the fee documents are (cashdesk/feeinvoice.h),
// with the contract as its register, the rows' partidas raised and no account-pair turnover.

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "cashdesk/deskdocument.h"
#include "cashdesk/feeinvoice.h"
#include "foundation/data/globalrecords.h"
#include "ledger/posting.h"

namespace fb {
class Transaction;
}

// The subject of every rent payment (the Norders ARTICLEID and the Invoices MASTERDEAL).
constexpr int kRentSubject = 1;
// The kind of tax document of the invoice.
constexpr int kRentInvoiceViddoc = kPaymentInvoiceViddoc;

// One row of the payment: a fee row with the partida it credits (0 when none).
struct TRentRow : TFeeRow {
    int partyId = 0;
    bool textOnly = false;  // the first part of a long row: text and nothing else
};

// The partida id the row dialog leaves in the row record with the row.
int PartidaOfTemp(const TTempRec& t);
void SetPartidaOfTemp(TTempRec& t, int partyId);

// The rows with their counter: a text of more than 75 characters becomes a text-only row
// and the row with the money; the counter only grows until the rows are emptied.
class TRentRows {
  public:
    void AddFromTemp(const TTempRec& t, int partyId);
    // The household-waste fee as a row of its own on the configured account, without
    // partida or VAT. False, adding nothing, for a fee below 0.01.
    bool AddTrashFee(double fee);
    void Remove(size_t index);
    void Clear();

    const std::vector<TRentRow>& rows() const { return rows_; }
    int counter() const { return split_.counter(); }
    // VAT once on the summed bases at the configured rate.
    TFeeTotals Totals(double configuredRate) const;

  private:
    TFeeRows split_;
    std::vector<TRentRow> rows_;
};

// The credit sides of the rows' articles (one article a row, in their order): each row's partida,
// raised with its account, and the text-only first part of a long row; no kind of contract.
void CreditRowPartidas(std::vector<ledger::Article>& articles, const std::vector<TRentRow>& rows);

// The household-waste fee on a row's value, at the configured per mille.
double TrashFeeOfValue(double value);

namespace renttexts {
inline const QString kChooseTenant = QStringLiteral("Първо изберете лицето");
inline const QString kNoTrashAuto = QStringLiteral(
    "Не сте параметризирали автоматично начисляване на такса смет! Първо направете настройка на тези "
    "параметри.");
inline const QString kTrashRowText = QStringLiteral("Платена такса смет");
inline const QString kBadInvoiceNumber = QStringLiteral("Номера на фактурата не е валиден!");
inline const QString kPostingFailed = QStringLiteral(
    "Грешка при осчетоводяване на документ! Данните не са записани! Можете да натиснете бутона за "
    "осчетоводяване отново");
inline const QString kPosted = feetexts::kPaymentPosted;
}  // namespace renttexts

// What the payment window hands to the posting: the payment under the contract, whose tenant is
// the payer (custId 0 when the contract has none).
struct TRentPaymentInput : TDeskPaymentInput {
    int contractId = 0;
};

// The checks before the accounts are asked, in their order: the refusal text, or empty with
// the date and the payment kind of the input set.
QString RentPaymentRefusal(TRentPaymentInput& in, const TRentRows& rows);

// No account-pair turnover; the partida of a row with a partida is raised through the partida
// procedure; the closed months are tested; only a text-only row may be of 0.00.
ledger::PostingProfile RentPaymentProfile();

// One posting of a rent payment: the payment posting with the contract as register, the rows'
// partidas raised and the invoice number of rent. Build it, Prepare it, and Post it in an active
// transaction or through PostRentPaymentInteractive. The accounts are read again inside the
// posting's transaction.
class TRentPosting : public TPaymentPosting {
  public:
    TRentPosting(TRentPaymentInput input, std::vector<TRentRow> rows, TDTRec accounts, double configuredRate);

    void Prepare(fb::Transaction& tr) override;
    // The accounts again, then the invoice or cash-order number.
    void Number(ledger::Poster& poster, ledger::DocumentHeader& header) override;

    const TRentPaymentInput& input() const { return in_; }

  private:
    TRentPaymentInput in_;
    std::vector<TRentRow> rows_;
};

// The confirmation, "Осчетоводявам", one write transaction and the success message. The
// document, or nothing when declined, refused or failed (then rolled back whole).
std::optional<ledger::PostedDocument> PostRentPaymentInteractive(TRentPosting& posting);

using TRentPosted = desk::TPaymentPosted;

// "Осчетоводи": the checks, the month test, the accounts dialog, the records of the printouts,
// the posting and the print dialog. The posted document, or nothing.
std::optional<TRentPosted> PostRentPayment(TRentPaymentInput input, const TRentRows& rows);
