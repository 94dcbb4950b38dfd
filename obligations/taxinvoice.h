#pragma once
// The invoice of an obligation issued ahead of its payment: the rows typed by the user, posted
// as a document of kind 5 debiting the obligation's receivable (or interest) partida against its
// revenue, with the VAT article and an InvPro row marked as an obligation's invoice. The posting
// is the contract's duty invoice's (rent/contractacc/dutyinvoice.h) given the obligation as its
// holder. The windows are in frminvdutytaxf.h.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "cashdesk/feeinvoice.h"
#include "rent/contractacc/dutyinvoice.h"

namespace fb {
class Transaction;
}
struct TTempRec;

namespace taxinv {

// The obligation as ViewTaxesby_id gives it.
struct Obligation {
    bool found = false;
    int id = 0;
    QString vidName, custName, custBulstat, custEgn;
    int custId = 0;
    int isDds = 0, isOlix = 0, isValid = 0;
    int partidR = 0, partidL = 0;
    int codeAnsR = 0, codeAnsL = 0, codeGR = 0, codeGL = 0;
    int dogId = 0, regType = 0, vidTax = 0;
    // The contract, or the obligation itself for an obliged person's own.
    int linkId() const { return dogId != 0 ? dogId : id; }
};
Obligation ReadObligation(fb::Transaction& tr, int obligationId);

// The facts list: caption and value.
std::vector<std::pair<QString, QString>> FactsPanel(fb::Transaction& tr, const Obligation& o);

// "Добре" of the row dialog: the text (at most 150 characters) and the amount, with the VAT mark
// when it was enabled and ticked. Fills the row record; the refusal text otherwise.
std::optional<QString> FillRow(const QString& text, double amount, bool chargeVat, TTempRec& row);

enum class Kind { Obligation = 0, Interest = 1 };

struct Input {
    int obligationId = 0;
    Kind kind = Kind::Obligation;
    std::vector<TFeeRow> rows;
    QString dateText;  // dd.MM.yyyy as typed
    QString notes, applyOsn;
    int month = 0;  // the current calendar month at the window's last reset
    QString token;  // ledger/postingtoken.h
};

// The checks, the confirmation and the posting in one write transaction; nothing when refused,
// declined or failed.
std::optional<contractacc::DutyInvoicePosted> PostTaxInvoice(const Input& in);

}  // namespace taxinv
