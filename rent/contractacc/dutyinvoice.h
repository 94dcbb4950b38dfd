#pragma once
// The invoice of a duty already accrued on a rent contract (its rent or its interest): one
// accounting document of kind 5 debiting the contract's partida, with a VAT article when VAT
// is charged, and the contract's InvPro row made by hand, posted in one write transaction.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "cashdesk/feeinvoice.h"
#include "ledger/posting.h"
#include "platform/fb/transaction.h"

namespace contractacc {

// The contract as the duty windows read it from ViewDogRent_by_id.
struct DutyContract {
    bool found = false;
    int id = 0;
    QString nDog, vidName, custName, custBulstat, custEgn;
    QDate dateOk, dateZak;
    int codeNaem = 0;
    int isDds = 0, isOlix = 0, isValid = 0;
    int custId = 0;
    int partidR = 0, partidL = 0;
    int codeAnsR = 0, codeAnsL = 0, codeGR = 0, codeGL = 0;
};
DutyContract ReadDutyContract(fb::Transaction& tr, int contractId);

// The year row of a partida (the first one).
struct PartidaYear {
    bool found = false;
    QString par, custNum, num;
    double debit = 0, credit = 0, saldo = 0;
};
PartidaYear ReadPartidaYear(fb::Transaction& tr, int partida);

// The rows of the contract panel: caption and value.
std::vector<std::pair<QString, QString>> DutyContractPanel(fb::Transaction& tr, const DutyContract& c);

enum class DutyKind { Rent = 0, Interest = 1 };

struct DutyAmounts {
    double value = 0, sum = 0, base = 0, rate = 0, vat = 0, total = 0;
};
// The window's recalculation; a negative quantity becomes 1 and a negative price 0.
DutyAmounts ComputeDuty(double& quantity, double& price, bool chargeVat, double rate);

struct DutyInvoiceInput {
    int contractId = 0;
    DutyKind kind = DutyKind::Rent;
    QString dateText;  // the invoice date as typed, dd.MM.yyyy
    QString osn;       // basis text of the invoice
    double quantity = 1, price = 0;
    bool chargeVat = false;
    QString notes, applyOsn;
    int bankId = 0;
    int month = 0;  // the document's month, fixed at the window's last reset
    QString token;  // the identity of the invoice on the screen (ledger/postingtoken.h)
};

struct DutyInvoicePosted {
    ledger::PostedDocument doc;
    QString invoiceNumber;
    bool taxable = false;
};

// Checks, asks for the confirmation and posts; every refusal is shown in the system's words.
// Nothing when refused, declined or failed (then nothing is written).
std::optional<DutyInvoicePosted> PostDutyInvoice(const DutyInvoiceInput& in);

// Who an invoice issued ahead is issued for: a contract's duty or an obligation. Read before the
// checks and again inside the posting's transaction, where another desk may have changed it.
struct InvoiceHolder {
    bool found = false;
    int partida = 0;  // the partida debited (0 when the holder has none)
    int dtCode = 0, ktCode = 0;
    int custId = 0;
    // The InvPro row: MASTERDEAL, DOGRENT_ID and, for a contract, its number, date and kind; for an
    // obligation ISFREETAX 1 and its kind in VIDTAX.
    int isDds = 0;
    int linkId = 0;
    QString nDog;
    QDate dateOk;
    int codeNaem = 0;
    bool obligation = false;
    int vidTax = 0;
};

// An invoice issued ahead: its rows (TFeeRows, a long text split into two), the amounts of
// ComputeFeeTotals and what the document and its InvPro row say of it.
struct InvoiceAhead {
    bool interest = false;  // the interest partida and its revenue, reference "L"
    QString refLetter;      // of the principal: "N" for a contract, "T" for an obligation
    std::vector<TFeeRow> rows;
    TFeeTotals totals;
    QString dateText;  // dd.MM.yyyy as typed
    QString notes, applyOsn;
    int month = 0;  // the document's month, fixed at the window's last reset
    QString token;  // ledger/postingtoken.h
    int regType = 1, regId = 0, articleId = 1;
    QString osn;                // the document's basis
    bool osnOfInvoice = false;  // the basis made of the invoice: "Дължима сума по док.N:<number>/<date>"
    QString vatOsn;             // the VAT article's text
    QString invProOsn;
    std::function<InvoiceHolder(fb::Transaction&)> readHolder;
};

// The checks, the confirmation and the posting of an invoice issued ahead with its InvPro row in
// one write transaction. Nothing when refused, declined or failed (then nothing is written).
std::optional<DutyInvoicePosted> PostInvoiceAhead(const InvoiceAhead& in);

// The menu path named by the messages about the VAT accounts of a contract's documents.
QString RentVatSettingsPath();

}  // namespace contractacc
