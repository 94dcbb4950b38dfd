#pragma once
// The rules of a fee invoice or cash receipt order at the desk, without its window: the rows
// composed from the catalogue of fees and services, the totals and VAT, the checks before the
// posting, and the posting itself through the one posting sequence (the numbers, the Norders
// and Oper rows, the VAT article, the Invoices row and the lowered stock of limited items).

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "cashdesk/invoicerowrules.h"
#include "foundation/data/globalrecords.h"
#include "ledger/posting.h"

namespace fb {
class Database;
class Transaction;
}  // namespace fb
namespace ledger {
struct PostingDialogue;
}

// One row of the document as the form lists it.
struct TFeeRow {
    int id = 0;  // running number of the row
    int defContId = 0;
    int articleId = 0;
    int kindPartId = 0;
    int codeAns = 0;  // the revenue account, the credit side of the row
    QString part;     // the item's notes, written as the credit partida text
    int ddsDeal = 0;
    QString measure;
    double price = 0;
    double amount = 0;
    double value = 0;
    QString name;
    double ddsRate = 0;
    double ddsBase = 0;
    int hasAmount = 0;  // the catalogue keeps a stock of the item
};

// The rows of the document with the row counter. The counter numbers the rows and counts
// the rows added since the last posting or cancellation; removing a row does not lower it.
class TFeeRows {
  public:
    // Appends the row composed in the row record: one row for a text of at most 75 characters,
    // otherwise a text-only first row and a second row that carries the money and the stock.
    void AddFromTemp(const TTempRec& t);
    void Remove(size_t index);
    // Empties the rows and sets the counter to 0.
    void Clear();

    const std::vector<TFeeRow>& rows() const { return rows_; }
    // The quantities the rows take from the stock of limited items, by catalogue item.
    InvoiceRowTaken Taken() const;
    int counter() const { return counter_; }
    int lastDefCont() const { return lastDefCont_; }
    void ForgetLastDefCont() { lastDefCont_ = 0; }

  private:
    std::vector<TFeeRow> rows_;
    int counter_ = 0;
    int lastDefCont_ = 0;
};

// The amounts of a document.
struct TFeeTotals {
    double items = 0;  // "Сума"
    double base = 0;   // "Дан.основа"
    double rate = 0;
    double vat = 0;    // "ДДС"
    double total = 0;  // "Сума за плащане"
    bool taxable() const { return vat > 0; }
};

// The totals of the rows: VAT once on the sum of the taxable rows at the installation's rate,
// each amount rounded; without a base there is no rate and no VAT.
TFeeTotals ComputeFeeTotals(const std::vector<TFeeRow>& rows, double configuredRate);

// Refusal texts of the checks the posting makes before anything is written.
namespace feetexts {
inline const QString kChoosePerson = QStringLiteral("Първо изберете лицето");
inline const QString kNoPayer = QStringLiteral("Първо въведете/изберете данни за платеца");
inline const QString kChoosePayment = QStringLiteral("Избери начин на плащане");
inline const QString kNoRows = QStringLiteral("Няма въведени операции за осчетоводяване");
inline const QString kNegativeSum = QStringLiteral("Не се разрешават отрицателни суми!");
inline const QString kBadDate = QStringLiteral("Датата на документа не е валидна");
inline const QString kDateBefore2000 = QStringLiteral("Невалидна дата на документа-");
inline const QString kDateBeforeYear = QStringLiteral("Датите на документите не могат да предхождат датата ");
inline const QString kDateAfterYear = QStringLiteral("Датите на документите не могат да следват датата ");
inline const QString kNoPayerPointer = QStringLiteral("Неинициализиран указател(0) към платеца");
inline const QString kNoDebit = QStringLiteral("Не сте избрали сметка ДТ за сделката");
inline const QString kNoVatAccount =
    QStringLiteral("Сделката е облагаема! Не е посочена с-ка за ДДС на продажбите");
inline const QString kBadCreditAccount = QStringLiteral("Критична грешка при инициализиране на КТ сметка");
inline const QString kBadNumbers = QStringLiteral("Грешка при запис на номера за документа");
inline const QString kBadInvoiceNumber = QStringLiteral("Номера на фактурата не е валиден!=");
inline const QString kNoStock =
    QStringLiteral("Нямате наличното количество за продажбата. Налично количество в базата=%1");
inline const QString kPostingFailed = QStringLiteral(
    "Грешка при осчетоводяване на фактура! Данните не са записани. Можете да натиснете бутона за "
    "осчетоводяване отново");
inline const QString kPosted = QStringLiteral("Осчетоводена е операция %1 за месец %2 [док. N: %3 ]");
inline const QString kVatText = QStringLiteral("Начислен ДДС на прод.");
inline const QString kPaymentPosted =
    QStringLiteral("Осчетоводена е операция %1 за месец %2 [документ N: %3 ]");
}  // namespace feetexts

// The document date as the form holds it, checked against the financial year: the refusal
// text, or empty with the date set.
QString FeeDateRefusal(const QString& dateText, QDate* date);

// What the form hands to the posting.
struct TFeeDocument {
    int subject = 0;
    int viddocId = 0;
    QString danCode;
    int custId = 0;
    QString egn, bulstat, vatn;
    QString custName;  // the name and the abbreviation of the legal form
    QDate date;        // the document date
    QString dateText;  // as entered, for the success message
    QDate serverDate;  // the registration day
    int month = 0;     // the posting month
    int paymentKind = 0;
    QString notes, applyOsn;
    int bankId = 0;
    std::vector<TFeeRow> rows;
    int lastDefCont = 0;
};

// One posting of a fee document. Build it, Prepare it (the credit accounts are read), and post
// it with Post in an active transaction, or through the user's road PostFeeDocumentInteractive.
// The numbering and the writes after the articles draw and read everything again in the
// posting's own transaction, so a posting that is run again after a conflict stays whole.
class TFeePosting {
  public:
    TFeePosting(TFeeDocument document, TDTRec accounts, double configuredRate);

    // The refusal of the accounts and the person chosen, or empty.
    QString Refusal() const;
    // Reads the rows' credit accounts and builds the header and the articles. Throws
    // RuleError when an account cannot be read.
    void Prepare(fb::Transaction& tr);
    // The prepared articles' credit accounts read again inside the posting: each must still be
    // found once, as it was read. Throws RuleError otherwise.
    void CheckCreditAccounts(fb::Transaction& tr) const;

    // The numbers of the kind of document.
    void Number(ledger::Poster& poster, ledger::DocumentHeader& header);
    // The stock of limited items, then the register row of an invoice.
    void AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc);
    // Posts in the poster's transaction (which must be active).
    ledger::PostedDocument Post(ledger::Poster& poster);

    const TFeeTotals& totals() const { return totals_; }
    const TFeeDocument& document() const { return doc_; }
    const TDTRec& accounts() const { return dt_; }
    ledger::DocumentHeader header;
    std::vector<ledger::Article> articles;
    // The number of "N:": the invoice number, or the cash receipt order number.
    QString number;

  private:
    TFeeDocument doc_;
    TDTRec dt_;
    TFeeTotals totals_;
    int typeO_ = 5;
};

// The posting with the user: the confirmation, the window "Осчетоводявам", one write
// transaction, and the success message. The document, or nothing when the user declined.
// A failure rolls back whole, shows the fixed failure text and is passed on.
std::optional<ledger::PostedDocument> PostFeeDocumentInteractive(TFeePosting& posting);

// ---------------------------------------------------------------- payments under a register

// The kind of tax document of a payment's invoice.
constexpr int kPaymentInvoiceViddoc = 20;

// What the window of a payment under a register (a rent contract, licence fees) hands to its
// posting.
struct TDeskPaymentInput {
    int custId = 0;  // the payer
    QString egn, bulstat, vatn, name, vidNameIni, nasmeName, addr;
    bool cash = true;   // "В брой"
    bool bank = false;  // "Платежно нареждане"
    QString dateText;   // "Дата"
    QString mol, receiptDate, receiver, idCard, certificate;
    QString responsible;  // the first of the printouts' receiver fields, where a window has it
    QString notes, applyOsn;
    int bankId = 0;
    int viddocId = kPaymentInvoiceViddoc;
    QString danCode, viddocName;
    int month = 0;  // the month of the last reset: the document's month
    QString token;  // the identity of the document on the screen (ledger/postingtoken.h)
    // Set by the checks.
    QDate date;
    QDate serverDate;
    int paymentKind = 0;
};

// The checks of a payment before the accounts are asked, in their order, up to its date: the
// payer, the payment kind, rows counted (counter) and their sum (items). The refusal text, or
// empty with the payment kind of the input set.
QString PaymentRefusal(TDeskPaymentInput& in, int counter, double items);

// The posting of a payment under a register: the fee document of subject over the rows, its cash
// or bank side without partida, posted with the family's profile. A family gives its register
// and the rows' credit sides in Prepare and may number and write after the articles its own way.
// Build it, Prepare it, and Post it in an active transaction or through PostPaymentInteractive.
class TPaymentPosting {
  public:
    virtual ~TPaymentPosting() = default;

    // The refusal of the accounts and the person chosen, or empty.
    QString Refusal() const { return fee_.Refusal(); }
    // Reads the credit accounts and builds the header and the articles. Throws RuleError when an
    // account cannot be read.
    virtual void Prepare(fb::Transaction& tr) = 0;
    // The invoice or cash-order number (the fee document's own numbers unless the family has its
    // own).
    virtual void Number(ledger::Poster& poster, ledger::DocumentHeader& header);
    // The fee document's writes after the articles (the Invoices row of an invoice).
    virtual void AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc);
    // Posts in the poster's transaction (which must be active).
    ledger::PostedDocument Post(ledger::Poster& poster);

    const ledger::PostingProfile& profile() const { return profile_; }
    const TFeeTotals& totals() const { return fee_.totals(); }
    const TFeeDocument& document() const { return fee_.document(); }
    bool invoice() const;
    // The number of "N:": the invoice number, or the cash receipt order number.
    const QString& number() const { return fee_.number; }
    QString& number() { return fee_.number; }
    ledger::DocumentHeader& header() { return fee_.header; }
    std::vector<ledger::Article>& articles() { return fee_.articles; }

  protected:
    TPaymentPosting(const TDeskPaymentInput& input, int subject, std::vector<TFeeRow> rows, TDTRec accounts,
                    double configuredRate, ledger::PostingProfile profile);

    TFeePosting fee_;

  private:
    ledger::PostingProfile profile_;
};

// What a family's posting tells the user: the failure text, whether the error's own text follows
// it, and the success message (%1 the reference and date, %2 the month, %3 the number of "N:").
struct TPaymentDialogueTexts {
    QString failure;
    bool withErrorText = true;
    QString posted = feetexts::kPaymentPosted;
    // Names a joined database found out of reach after a lost connection (see PostingDialogue).
    QString unreachable;
};

// The confirmation, "Осчетоводявам", one write transaction (joined to the databases named) and the
// success message with the number of "N:". The document, or nothing when declined, refused or
// failed (then rolled back whole, the failure text shown as the texts say).
std::optional<ledger::PostedDocument> PostPaymentInteractive(TPaymentPosting& posting,
                                                             const TPaymentDialogueTexts& texts,
                                                             const std::vector<fb::Database*>& joined = {});
// The same with failureText followed by the error's own text.
std::optional<ledger::PostedDocument> PostPaymentInteractive(TPaymentPosting& posting,
                                                             const QString& failureText,
                                                             const std::vector<fb::Database*>& joined = {});
