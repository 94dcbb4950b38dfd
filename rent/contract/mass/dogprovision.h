#pragma once
// The provision of a rent contract whose receivable is doubtful: its opening (the Provisions
// row, a partida of the tenant on the configured provision account and the contract's flag)
// and the two internal documents booked on it, the provision cost (accrual) and its reversal.
// The rules and the messages the user sees; the windows are in frmdogprovf.h.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "ledger/posting.h"
#include "ledger/postingtoken.h"

namespace fb {
class Transaction;
}

extern const QString kProvision99Partidas;
extern const QString kProvisionNoAccounts;

// What the provision window shows (View_provision_by_dog).
struct ProvisionState {
    int contractId = 0;
    int partidR = 0;
    QString nDog;
    QDate dateOk;
    int custId = 0;
    QString egn, bulstat, custName;
    double accrued = 0;   // credit turnover of the provision partida
    double reversed = 0;  // debit turnover
    double remains = 0;
};
// The contract's provision; none while it has no Provisions row.
std::optional<ProvisionState> ReadProvisionState(fb::Transaction& tr, int contractId);

enum class ProvisionOpening { Existing, Created };

// The opening of a contract's provision in the write transaction it is given.
class TDogProvisionRules {
  public:
    explicit TDogProvisionRules(fb::Transaction& write) : write_(write) {}

    // Makes what the contract lacks of its provision in one transaction: the row, the
    // partida (with the tenant's name alone), PARTIDR and the contract's HASPROVISION. A row
    // another desk made first is taken as it is; a row left without its partida gets one.
    // A refusal (the 100th partida of the tenant, no provision account) raises RuleError
    // and writes nothing.
    ProvisionOpening Open(int contractId, int custId);

    QString userName;  // who made the row (cut to 35)
    QString onr;       // the office code
    // For tests: called inside the transaction before the row is written (0) and after the
    // partida is made (1).
    std::function<void(int step)> onStep;

  private:
    fb::Transaction& write_;
};

// The opening at the desk, in the data module's write transaction: a refusal is shown as a
// warning; a failure of the database is written to the log and passed on.
void OpenDogProvision(int contractId, int custId);

// ---------------------------------------------------------------- the two documents

enum class ProvisionKind { Accrual, Reversal };

// What the posting window holds.
struct ProvisionEntry {
    double amount = 0;
    QString osn;  // "Основание"
    QDate date;
    QString number;
};

class TProvisionPosting {
  public:
    TProvisionPosting(ProvisionKind kind, int contractId);

    // Reads the contract's provision partida and tenant, the partida's row and the accounts
    // of the configuration; the document month becomes today's.
    void Reset(fb::Transaction& tr);

    // The checks in their order: none when the entry may be posted, else the first
    // refusal's text (empty for an account whose kind of partida no check knows). Reads the
    // accounts and partidas in tr and fills the article.
    std::optional<QString> Refusal(fb::Transaction& tr, const ProvisionEntry& entry);

    // The checks (each refusal shown), the confirmation and the posting in one transaction
    // through the posting sequence; the success message. The document, or none.
    std::optional<ledger::PostedDocument> Post(const ProvisionEntry& entry);

    ProvisionKind kind() const { return kind_; }
    // The identity of the document on the screen (empty before its first press).
    const QString& token() const { return token_.value(); }
    int partidR() const { return partidR_; }
    int month() const { return month_; }
    const ledger::Article& article() const { return article_; }
    // Set when the debit partida was not found: the four values the desk shows after it.
    QStringList debitPartidaDetails;

  private:
    void readSide(fb::Transaction& tr, int code, bool carriesPartida, ledger::ArticleSide& out);
    std::optional<QString> testSide(fb::Transaction& tr, bool debit, ledger::ArticleSide& side);

    ProvisionKind kind_;
    int contractId_ = 0;
    int partidR_ = 0;
    int custId_ = 0;
    QString par_, custNum_, num_;  // of the provision partida
    int debitCode_ = 0, creditCode_ = 0;
    int month_ = 0;
    ledger::Article article_;
    // The identity of the document on the screen until the next reset: a second press never
    // posts it twice.
    ledger::PostingToken token_;
};

// The caption of the posting window of the kind.
QString ProvisionCaption(ProvisionKind kind);
