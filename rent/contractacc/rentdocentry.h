#pragma once
// An accounting document added to a rent contract: an invoice issued outside the system
// (non-taxable or taxable), a cash receipt order or another document the tenant owes under.
// It becomes one document with its article on the contract's rent partida (debit) against
// the contract's rent revenue, a VAT article for a taxable invoice, and, for an invoice, a
// monthly-invoice row (InvPro, NOMEND 1) that the certification of payments can settle.
// The rules and messages without the window; the window is frmadddoctorentf.h.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "ledger/posting.h"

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

struct Input {
    int contractId = 0;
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

// One document: checked, then posted. The checks run again inside the posting's own
// transaction, so that a partida removed or a debit reversed meanwhile by another desk
// refuses the document there.
class TRentDocEntry {
  public:
    explicit TRentDocEntry(Input input);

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

  private:
    Input in_;
    Amounts amounts_;
    int month_ = 0;
    QDate today_;
    ledger::DocumentHeader header_;
    std::vector<ledger::Article> articles_;
    // Read by the checks.
    int isDds_ = 0, custId_ = 0, codeNaem_ = 0;
    QString nDog_;
    QDate dateOk_;
    QString regn_, bulstat_, vatn_, custName_;
};

// The success text: orders number "/" today, the month and the document's number.
QString PostedText(const ledger::PostedDocument& doc, const QString& number, QDate today);

// "Запис" with the user: the checks (warning and boxes), the confirmation, one write
// transaction, `reset` and the success message. The document, or nothing.
std::optional<ledger::PostedDocument> SaveRentDocument(const Input& input,
                                                       const std::function<void()>& reset = {});

}  // namespace rentdoc
