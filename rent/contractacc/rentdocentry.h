#pragma once
// An accounting document added to a rent contract: an invoice issued outside the system
// (non-taxable or taxable), a cash receipt order or another document the tenant owes under.
// It becomes one document with its article on the contract's rent partida (debit) against
// the contract's rent revenue, a VAT article for a taxable invoice, and, for an invoice, a
// monthly-invoice row (InvPro, NOMEND 1) that the certification of payments can settle.
// An obligation's documents are the same on the obligation's receivable partida: what differs
// is its Holder (obligations/taxdocentry.h).
// The rules and messages without the window; the window is frmadddoctorentf.h.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "ledger/posting.h"
#include "platform/fb/value.h"

namespace fb {
class Transaction;
}

namespace rentdoc {

// The kinds of document, in the order of the window's choice.
enum Kind { kFreeInvoice = 0, kTaxableInvoice = 1, kCashOrder = 2, kOtherDocument = 3 };

// The kind's names as the window offers them.
QStringList KindNames();

struct Amounts {
    double vat = 0;
    double total = 0;
    double rate = 0;  // the VAT rate the document carries
};
// VAT and total of a net amount: only a taxable invoice carries VAT, at the configured rate.
Amounts ComputeAmounts(int kind, double net, double configuredRate);

// What a document is entered on: a rent contract or an obligation differ only in these.
struct Holder {
    int partida = 0;        // the receivable partida, on the debit side
    int debitAccount = 0;   // its account
    int creditAccount = 0;  // the revenue account
    int isDds = 0;
    int custId = 0;
    int regType = 1, regId = 0;
    QString refLetters;
    int typeO = 0;  // the kind of document and of its article; 0: an invoice 5, any other 1
    // "Друг документ" may take back part of the partida's debit with a negative amount.
    bool otherMayReverse = false;
    bool withVatNumber = false;  // the person's VAT number goes onto the document and the invoice row
    // The invoice row's columns of the holder (names written in the code), after the common ones.
    std::vector<std::pair<QString, fb::Value>> invoiceColumns;
};
using HolderReader = std::function<Holder(fb::Transaction&, int id)>;

// A rent contract: its rent partida and accounts, reference "N", the kind of document by the
// kind entered, and its number, date and kind on the invoice row.
Holder ContractHolder(fb::Transaction& tr, int contractId);

struct Input {
    int holderId = 0;  // the contract, or the obligation
    int kind = kFreeInvoice;
    QString number;
    QDate date;
    QString osn;  // the basis text
    double net = 0;
    QString notes, applyOsn;
    QString token;  // the identity of the document on the screen (ledger/postingtoken.h)
};

// A refusal: the warning, and the plain boxes that follow it. A refusal with no text stops
// the save without a message (an account whose kind of partida is out of range).
struct Refusal {
    bool refused = false;
    QString text;
    QStringList details;
    explicit operator bool() const { return refused; }
};

extern const QString kConfirm;
extern const QString kNegativeSum;
extern const QString kNumbersFailed;  // "Грешка при запис на номера за документа"

// One document: checked, then posted. The checks run again inside the posting's own
// transaction, so that a partida removed or a debit reversed meanwhile by another desk
// refuses the document there.
class TRentDocEntry {
  public:
    explicit TRentDocEntry(Input input, HolderReader holder = ContractHolder);

    // The checks of "Запис" in their order, reading in `tr`; an empty refusal when the
    // document may be posted. Builds the header and the articles.
    Refusal Check(fb::Transaction& tr);
    // Posts in the poster's active transaction (the checks again first). A refusal raises
    // RuleError; the caller rolls back.
    ledger::PostedDocument Post(ledger::Poster& poster);

    const Input& input() const { return in_; }
    const Amounts& amounts() const { return amounts_; }
    ledger::DocumentHeader& header() { return header_; }
    const std::vector<ledger::Article>& articles() const { return articles_; }
    // The month of the ledger rows: today's calendar month.
    int month() const { return month_; }
    // Re-check and the invoice row, as the posting's two callbacks.
    void Recheck(ledger::Poster& poster);
    void WriteInvoiceRow(ledger::Poster& poster, const ledger::PostedDocument& doc);
    // A document without its id, orders number or own number is refused (RuleError), so the
    // transaction is rolled back whole.
    void CheckNumbers(const ledger::PostedDocument& doc) const;
    const Holder& holder() const { return holder_; }

  private:
    Input in_;
    HolderReader readHolder_;
    Holder holder_;
    Amounts amounts_;
    int month_ = 0;
    QDate today_;
    ledger::DocumentHeader header_;
    std::vector<ledger::Article> articles_;
    // Read by the checks.
    QString regn_, bulstat_, vatn_, custName_;
};

// The success text: orders number "/" today, the month and the document's number.
QString PostedText(const ledger::PostedDocument& doc, const QString& number, QDate today);

// "Запис" with the user: the checks (warning and boxes), the confirmation, one write
// transaction, `reset` and the success message. The document, or nothing.
std::optional<ledger::PostedDocument> SaveRentDocument(const Input& input,
                                                       const std::function<void()>& reset = {},
                                                       const HolderReader& holder = ContractHolder);

}  // namespace rentdoc
