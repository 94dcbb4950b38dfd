#pragma once
// Taking back a monthly invoice from the certification window, without its widgets: the
// removal of an unpaid invoice, the annulment (zeroed in its month, or offset by a credit-note
// row, both without posting), the storno of a certified invoice's payment, and the reversal of
// an invoice issued with an accounting document of its own (zeroed, or credited with a credit
// note and a protocol). Each one claims the invoice again inside its write transaction: an
// invoice another desk has removed, annulled, paid or reversed meanwhile is refused and
// nothing is written.

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "cashdesk/reversal.h"
#include "foundation/data/employee.h"
#include "ledger/posting.h"
#include "platform/fb/value.h"
#include "rent/invoice/invprocert.h"

namespace fb {
class Transaction;
}

namespace invprorev {

inline const QString kNoDeleteRights = QStringLiteral("Нямате предоставени права да изтривате данни");
inline const QString kNoModifyRights = QStringLiteral("Нямате предоставени права да коригирате данни");
inline const QString kPaidNotRemovable = QStringLiteral("Платена фактура не може да бъде премахната");
inline const QString kByHand = QStringLiteral(
    "Тази фактура е въведена чрез ръчна операция.Можете само да анулирате неплатената фактурата.");
inline const QString kConfirmRemoval = QStringLiteral("Потвърдете премахването на фактурата");
inline const QString kBefore2007 = QStringLiteral(
    "Избрали сте документ с дата на издаване преди 01.01.2007г.\r"
    "Настоящата версия е съобразена със законодателството по отношение на ЗДДС и ППЗДДДС в "
    "сила от 01.01.2007г. и не можете да анулирате избрания документ.\r"
    "Можете да използвате версии на продукта от 2006 г за да извършите желаното действие.");
inline const QString kConfirmAnnulRow = QStringLiteral("Потвърдете анулирането на документа");
inline const QString kPaidNotAnnullable = QStringLiteral("Платена фактура не може да бъде анулирана");
inline const QString kNotPaid = QStringLiteral("Неплатена фактура не може да бъде сторнирана");
inline const QString kDebitInit = QStringLiteral("Грешка при инициализация на страна ДТ по операцията");
inline const QString kConfirmStorno = QStringLiteral("Потвърдете сторнирането");
inline const QString kConfirmAnnul = QStringLiteral("Потвърдете анулирането");
inline const QString kStornoFailed = QStringLiteral(
    "Грешка при сторниране на документ! Данните не са записани! Можете да изберете сторниране отново");
inline const QString kAnnulFailed = QStringLiteral(
    "Грешка при анулиране на документ! Данните не са записани! Можете да изберете анулиране отново");
inline const QString kStornoDone =
    QStringLiteral("Сторнирането извършено! Осчетоводена е операция %1 за месец %2 [документ N: %3 ] ");
inline const QString kAnnulDone =
    QStringLiteral("Анулирането извършено! Осчетоводена е операция %1 за месец %2 [документ N: %3 ] ");
// Another desk has certified the invoice again with a payment of its own since the list was read.
inline const QString kPaidElsewhere =
    QStringLiteral("Документ N: %1 вече е платен или анулиран от друго работно място");
// The storno of a payment that another desk (or an earlier press) has taken back since the list
// was read.
inline const QString kStornoedElsewhere =
    QStringLiteral("Документ N: %1 вече е сторниран от друго работно място");

// One InvPro row as it stands in the database, by column name in capitals.
struct TInvoiceRecord {
    std::map<QString, fb::Value> values;

    fb::Value value(const QString& column) const;
    int Int(const QString& column) const { return value(column).toInt(); }
    double Num(const QString& column) const { return value(column).toDouble(); }
    QString Text(const QString& column) const;
    QDate Date(const QString& column) const;
    int id() const { return Int(QStringLiteral("ID")); }
    bool ownDocument() const;  // issued with an accounting document of its own
};

// The row, or nothing when it is gone.
std::optional<TInvoiceRecord> ReadInvoice(fb::Transaction& tr, int id);

// ---------------------------------------------------------------- removal

// The refusal of removing the row as it was read, or empty.
QString RemovalRefusal(const TInvoiceRecord& r, const TEmplRights& rights);
// Deletes the invoice `read` when it is still there (invpro::kGone), unpaid and not issued by
// hand (RuleError with the refusal otherwise: one paid since it was read, invpro::kPaidMeanwhile).
// Nothing is posted: its VAT document stays.
void RemoveInvoice(fb::Transaction& tr, const TInvoiceRecord& read);

// ---------------------------------------------------------------- annulment

enum class TTreatment { Refused, AnnulRow, ReverseAccrual, CreditRow, CreditAccrual };
struct TAnnulChoice {
    TTreatment treatment = TTreatment::Refused;
    QString refusal;
};
// The treatment by the row's date and origin: its month is the current one when the year of
// its date is the working year and its month today's. With `refusePaid` a paid invoice is
// refused: voided while its payment stays booked, it would leave the books disagreeing with the
// register of invoices.
TAnnulChoice ChooseAnnulment(const TInvoiceRecord& r, const TEmplRights& rights, int workYear, QDate today,
                             bool refusePaid = true);

// Zeroes a still valid invoice and marks it annulled; nothing is posted. The invoice is
// locked and its state read under the lock first: one removed meanwhile is refused
// (invpro::kGone), one annulled or credited meanwhile by its number
// (reversaltexts::ReversedMeanwhile), and with `refusePaid` (the window's choice, ChooseAnnulment)
// one paid meanwhile (kPaidElsewhere).
void AnnulInvoiceRow(fb::Transaction& tr, int id, bool refusePaid = false);
// Marks a still valid invoice annulled and adds its negative credit-note row of today's year
// and month dated `documentDate`, with the next invoice number; nothing is posted. Returns the
// new row's id. Refuses as AnnulInvoiceRow does.
int AddCreditNoteRow(fb::Transaction& tr, int id, QDate today, QDate documentDate, bool refusePaid = false);

// ---------------------------------------------------------------- postings

// What the reversals read of an invoice's owner as it stands now: the contract of a monthly
// invoice, the obligation of an invoice issued ahead.
struct TInvoiceOwner {
    // The accounts and partidas its lines are taken back from; nothing when the owner is gone.
    std::function<std::optional<invpro::TCreditAccounts>(fb::Transaction&, const TInvoiceRecord&)> accounts;
    // Who is registered on the document.
    std::function<invpro::TPayer(fb::Transaction&, const TInvoiceRecord&)> payer;
    // A credit note's own registration, when its owner's differs from the storno's; may be empty.
    std::function<void(fb::Transaction&, const TInvoiceRecord&, ledger::DocumentHeader&)> creditNoteHeader;
    // The credit note keeps the invoice's obligation marks (ISFREETAX, VIDTAX); the protocol never
    // does, so that it is never offered for payment.
    bool freeTax = false;
};
// The contract of a monthly invoice (its DOGRENT_ID).
TInvoiceOwner ContractOwner();

// The reversals that post: the storno of a payment, and the two reversals of an invoice's own
// accounting document. The window's month is the posting month; the document is dated today.
class TInvoicePosting {
  public:
    enum class Kind { Storno, ReverseAccrual, CreditAccrual };
    TInvoicePosting(Kind kind, TInvoiceRecord invoice, TInvoiceOwner owner = ContractOwner());

    QDate today;         // the local date of the press
    QDate documentDate;  // the window's "Дата на документа": the credit note's date
    int month = 0;       // the window's posting month

    // Reads the document reversed and its accounts, and builds the header and the articles.
    // Refuses (RuleError) an unpaid invoice (storno) and a debit account of code below 1.
    void Prepare(fb::Transaction& tr);
    // The refusal after the confirmation, or empty: no debit account, a taxable invoice whose
    // document has no single VAT line, a credit or VAT account that cannot be read.
    QString Refusal() const;
    QString ConfirmText() const;
    QString FailureText() const;
    QString SuccessText(const ledger::PostedDocument& doc) const;

    // Posts in the poster's active transaction; the invoice is claimed again first.
    ledger::PostedDocument Post(ledger::Poster& poster);

    Kind kind() const { return kind_; }
    const TInvoiceRecord& invoice() const { return inv_; }
    bool taxable() const { return taxable_; }
    ledger::DocumentHeader header;
    std::vector<ledger::Article> articles;
    int creditNoteRowId = 0;
    int protocolRowId = 0;

  private:
    void claim(fb::Transaction& tr);
    void writeRows(ledger::Poster& poster, const ledger::PostedDocument& doc);

    Kind kind_;
    TInvoiceRecord inv_;
    TReversalFamily family_;
    TInvoiceOwner owner_;
    int sourceOrder_ = 0;
    bool taxable_ = false;
    bool debitFound_ = false, vatLine_ = false, vatFound_ = false, creditFound_ = false;
    int creditCode_ = 0;
};

// The family these reversals post with: no account-pair turnover, no closed-month test, the
// contract's partida raised through its procedure.
TReversalFamily MonthlyInvoiceFamily();

}  // namespace invprorev
