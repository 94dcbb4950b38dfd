#pragma once
// The certification of monthly invoices as paid, without its window: the list of a contract's
// invoices with the tick, the totals of the ticked ones, the checks, and the posting of one
// payment document for the ticked invoices (one article per invoice, one VAT article), which
// marks them paid. Each invoice is marked paid only while it is still valid and unpaid inside
// the write transaction, so two desks certifying one invoice never both succeed.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/data/globalrecords.h"
#include "ledger/posting.h"

namespace fb {
class Transaction;
}

namespace invpro {

inline const QString kAnnulled =
    QStringLiteral("Този документ е анулиран! Не е възможно с него да се извършват каквито и да е действия");
inline const QString kChoosePayment = QStringLiteral("Избери начин на плащане");
inline const QString kNoDebit = QStringLiteral("Не сте избрали сметка ДТ за сделката");
inline const QString kNoVat = QStringLiteral("Сделката е облагаема! Не е посочена с-ка за ДДС на продажбите");
inline const QString kBadCredit = QStringLiteral("Критична грешка при инициализиране на КТ сметка");
inline const QString kFailed = QStringLiteral(
    "Грешка при осчетоводяване на документ! Данните не са записани! Можете да натиснете бутона за "
    "осчетоводяване отново");
inline const QString kPosted = QStringLiteral("Осчетоводена е операция %1 за месец %2 [документ N: %3 ] ");
inline const QString kTaken =
    QStringLiteral("Документ N: %1 вече е платен или анулиран от друго работно място");
// The invoice is no longer there: another desk removed it since its list was read.
inline const QString kGone = QStringLiteral("Фактурата вече е премахната от друго работно място");
// The same, told by a certification of several invoices, which names the one removed.
inline const QString kRemovedMeanwhile =
    QStringLiteral("Документ N: %1 вече е премахнат от друго работно място");
// A removal that lost to a certification at another desk: unpaid when it was read, paid now.
inline const QString kPaidMeanwhile = QStringLiteral("Документ N: %1 вече е платен от друго работно място");

// One row of the list: an InvPro row with its kind's name and the tick.
struct TInvProRow {
    int id = 0;
    int dogrentId = 0;
    QString invNum;
    QDate invDate;
    QString osn;
    double items = 0, dds = 0, total = 0, ddsRate = 0, ddsBase = 0;
    int isLixInv = 0, isPaid = 0, isValid = 0, viddocId = 0, custId = 0, bankId = 0;
    QString viddocName;
    bool sel = false;
};

enum class TState { Unpaid, Paid, All };

struct TFilter {
    TState state = TState::Unpaid;
    bool period = false;
    QDate from, to;
};

// The contract's invoices (not those of obligations) by the filters, ordered by id, unticked.
std::vector<TInvProRow> LoadCertificationList(fb::Transaction& tr, int contractId, const TFilter& filter);
// A person's invoices issued ahead for obligations of one kind, by the same filters.
std::vector<TInvProRow> LoadObligationInvoiceList(fb::Transaction& tr, int custId, int vidTax,
                                                  const TFilter& filter);

// The tick rule: only an unpaid invoice takes a tick. Returns the tick as it now stands.
bool ToggleTick(TInvProRow& row);

struct TTotals {
    double items = 0, dds = 0, total = 0;
};
TTotals SumTickedInvoices(const std::vector<TInvProRow>& rows);

// The basis text of the posting, naming the invoice at the current row.
QString CertificationBasis(const TInvProRow& current);

// What the window gives the posting.
struct TCertification {
    int contractId = 0;
    int paymentKind = 0;             // 0 cash, 1 bank transfer
    QDate documentDate;              // "Дата на документа"
    QDate serverDate;                // of this certification
    int month = 0;                   // the posting month
    TDTRec accounts;                 // as the accounts dialog left them
    std::vector<TInvProRow> ticked;  // in list order
    QString token;                   // the identity of this certification (ledger/postingtoken.h)
};

// The refusal of the accounts chosen for the totals, or empty.
QString AccountsRefusal(const TDTRec& accounts, bool taxable);
// Taxable: a VAT total above 0.01.
bool Taxable(const TTotals& totals);

// Who pays and how the document is registered: what differs between the invoices of a
// contract and those of obligations.
struct TPayer {
    int custId = 0;
    QString egn, name, bulstat;
    int articleId = 1, regType = 1, regId = 0;
};

// The accounts and partidas an invoice is credited to: the receivable's (R) or, for an
// invoice of interest, the interest's (L).
struct TCreditAccounts {
    int codeR = 0, codeL = 0;
    QString partR, partL;
    int partidR = 0, partidL = 0;
};
// Read inside the posting's transaction for each ticked invoice; RuleError kBadCredit when
// the invoice's owner has no accounts.
using TCreditOf = std::function<TCreditAccounts(fb::Transaction&, const TInvProRow&)>;

// The one posting of a certification: the payment document, one credit article per ticked
// invoice on the accounts `creditOf` gives it, the VAT article, and every ticked invoice
// claimed (kTaken, kRemovedMeanwhile) and marked paid. `c.contractId` is not used.
ledger::PostedDocument PostInvoicePayment(ledger::Poster& poster, const TCertification& c,
                                          const TPayer& payer, const TCreditOf& creditOf);

// The refusal of the ticked invoices as the list shows them (one annulled among them), or empty.
QString TickedRefusal(const std::vector<TInvProRow>& rows);

// Builds and posts the payment document; an active transaction is required. Reads the
// contract's accounts and partidas, and locks each ticked invoice, inside it. A credit
// account that cannot be read refuses (RuleError kBadCredit); an invoice paid or annulled
// meanwhile refuses (RuleError kTaken), one removed meanwhile too (kRemovedMeanwhile). Returns the document
// with its orders number; a certification whose token is stored already is returned as it was posted.
ledger::PostedDocument PostCertification(ledger::Poster& poster, const TCertification& c);

// No account-pair turnover, no closed-month test, partidas raised on the credit side.
ledger::PostingProfile CertificationProfile();

}  // namespace invpro
