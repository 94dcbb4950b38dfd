#pragma once
// The rules of a licence-fee payment at the desk, without its windows: the person's fees, the row
// the fee dialog composes (the fee or the interest of one fee), the rows of the document, the
// checks before the posting and the posting itself. The document is posted as the fee documents
// are (cashdesk/feeinvoice.h), with the fee as the register of its rows; inside the same
// transaction each fee is read again under a lock, its paid amounts are raised and every fee
// payment is reported to the licences database, which is joined to the transaction, so that the
// document and its reports are kept or lost together.

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "cashdesk/deskdocument.h"
#include "cashdesk/feeinvoice.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "ledger/posting.h"

namespace fb {
class Database;
class Transaction;
}  // namespace fb

namespace lic {

// The subject of a licence payment (the Norders ARTICLEID and the Invoices MASTERDEAL).
constexpr int kLicSubject = 3;
// The register of the document's Norders row: a licence fee.
constexpr int kLicRegType = 2;
// The kind of tax document of the invoice.
constexpr int kLicInvoiceViddoc = kPaymentInvoiceViddoc;

// What a row pays of its fee.
enum class LicPart { Fee = 0, Interest = 1 };

// One fee of the person as the fee dialog lists it.
struct LicFee {
    int id = 0;
    int ny = 0;
    QString kindDocName;
    int custId = 0;
    double sumaToPay = 0;  // the fee still due, −NS
    QDate payableToDate;
    double sumaLix = 0;  // the interest still due, −NLS
    QString docNum;
    QString docDate;
    int kindDoc = -1;  // −1 when the fee has no kind
    int docId = 0;
    double nd = 0, nk = 0, ns = 0;
    double nld = 0, nlk = 0, nls = 0;
};

// The person's fees by year.
std::vector<LicFee> LoadLicFees(fb::Transaction& tr, int custId);

namespace texts {
inline const QString kNoKind = QStringLiteral(
    "Не сте избрали вида документ по който е годишната такса! Възможно е да не сте настроили сметките за "
    "инкасиране на годишни такси!");
inline const QString kNoAmount = QStringLiteral("Не сте въвели сума за плащане");
inline const QString kAboveFee =
    QStringLiteral("Въведената сума превишава размера на дължимата годишна такса");
inline const QString kAboveInterest = QStringLiteral("Въведената сума превишава размера на дължимите лихви");
inline const QString kNoAccounts =
    QStringLiteral("Не сте указали счетоводни сметки за отчитане на приходи от годишни такси!");
inline const QString kVatQuestion = QStringLiteral(
    "Маркирали сте начисляване на ДДС по таксата за която е указано, че не се дължи ДДС по него. Да "
    "начисля ли ДДС по плащането");
inline const QString kBadInvoiceDate = QStringLiteral("Датата на фактурата не е валидна");
inline const QString kLicDbUnreachable = QStringLiteral(
    "Няма връзка с базата данни за лицензи! Плащането не е осчетоводено, защото не може да бъде отразено в "
    "нея.");
inline const QString kFeeGone = QStringLiteral("Годишната такса е премахната от друго работно място: %1");
// The fee as read under the lock of the posting leaves less than the document pays (%1 the year,
// %2 the fee's document, %3 what is left to pay).
inline const QString kFeePaidElsewhere = QStringLiteral(
    "Годишната такса за %1 г. по документ %2 е платена или променена от друго работно място: остават за "
    "плащане %3. Документът не е осчетоводен.");
inline const QString kInterestPaidElsewhere = QStringLiteral(
    "Лихвите по годишната такса за %1 г. по документ %2 са платени или променени от друго работно място: "
    "остават за плащане %3. Документът не е осчетоводен.");
inline const QString kPostingFailed = QStringLiteral(
    "Грешка при осчетоводяване на документ! Данните не са записани! Можете да натиснете повторно бутона за "
    "осчетоводяване");
inline const QString kPosted = feetexts::kPaymentPosted;
}  // namespace texts

// The basis the dialog proposes for the fee or the interest of a fee.
QString LicRowBasis(const LicFee& fee, LicPart part);

// What the rows of the document already take of the fee or interest of a fee.
struct LicTaken {
    int feeId = 0;
    LicPart part = LicPart::Fee;
    double amount = 0;
};

// The row of the fee dialog ("Добре") before the VAT question: the refusal text, or empty. The
// ceiling is what is still due less what the document's rows already take of it.
QString LicRowRefusal(const TLicSettings& settings, const LicFee& fee, LicPart part, double amount,
                      double alreadyTaken);
// Whether the VAT question must be asked: VAT ticked on a fee whose settings charge none.
bool LicRowAsksVat(const TLicSettings& settings, bool vatTicked);
// The row record of the row chosen.
TTempRec LicRowTemp(const TLicSettings& settings, LicPart part, double amount, const QString& basis,
                    bool vatTicked, double vatRate);

// One row of the document: the fee it pays and what of it; a text-only first part of a long
// basis pays nothing and names no fee.
struct TLicRow : TFeeRow {
    int feeId = 0;
    LicPart part = LicPart::Fee;
    bool textOnly = false;
};

// The rows with their counter; a basis of 76 or more characters becomes a text-only row and the
// row with the money and the fee.
class TLicRows {
  public:
    void AddFromTemp(const TTempRec& t, int feeId, LicPart part);
    void Remove(size_t index);
    void Clear();

    const std::vector<TLicRow>& rows() const { return rows_; }
    int counter() const { return split_.counter(); }
    TFeeTotals Totals(double configuredRate) const;
    // What the rows take of the fee or interest of a fee.
    double Taken(int feeId, LicPart part) const;
    // The fee of the row added last that pays one (the Norders REGID); 0 when none.
    int LastFee() const;

  private:
    TFeeRows split_;
    std::vector<TLicRow> rows_;
};

// What the payment window hands to the posting.
struct TLicPaymentInput : TDeskPaymentInput {};

// The checks before the accounts are asked, in their order: the refusal text, or empty with the
// date and the payment kind of the input set.
QString LicPaymentRefusal(TLicPaymentInput& in, const TLicRows& rows);

// One posting of a licence payment. Build it, Prepare it, and Post it in an active transaction
// (joined to the licences database) or through PostLicPaymentInteractive.
class TLicPosting : public TPaymentPosting {
  public:
    TLicPosting(TLicPaymentInput input, std::vector<TLicRow> rows, TDTRec accounts, double configuredRate,
                fb::Database* licDb);

    void Prepare(fb::Transaction& tr) override;
    // The Invoices row of an invoice, then every fee read again under a lock, its ceiling tested
    // and its paid amounts raised, and the report of each fee payment in the licences database.
    void AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc) override;

    const TLicPaymentInput& input() const { return in_; }
    fb::Database* licDb() const { return licDb_; }

  private:
    TLicPaymentInput in_;
    std::vector<TLicRow> rows_;
    fb::Database* licDb_ = nullptr;
};

// The confirmation, "Осчетоводявам", one write transaction over both databases and the success
// message. The document, or nothing when declined, refused or failed (then rolled back whole).
std::optional<ledger::PostedDocument> PostLicPaymentInteractive(TLicPosting& posting);

using TLicPosted = desk::TPaymentPosted;

// "Осчетоводи": the checks, the month test, the accounts dialog, the records of the printouts,
// the posting and the print dialog. The posted document, or nothing.
std::optional<TLicPosted> PostLicPayment(TLicPaymentInput input, const TLicRows& rows);

}  // namespace lic
