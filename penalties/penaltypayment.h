#pragma once
// The rules of a penalty payment at the desk, without its windows: the person's decrees in the
// penalty database, the decree taken into a row, the row dialog's checks and its row, the rows of
// the document, the checks before the posting and the posting itself. The document is posted as
// the fee documents are (cashdesk/feeinvoice.h), with the kind of penalty as its subject and
// register and each row naming its decree; the write transaction is joined to the kind's penalty
// database, where each decree is read again under a lock, its ceiling tested and its payment
// recorded, so that the document and the payments are kept or lost together.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "cashdesk/feeinvoice.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/data/globalrecords.h"
#include "foundation/data/penaltykind.h"
#include "ledger/posting.h"
#include "penalties/penaltymodel.h"

namespace fb {
class Database;
class Transaction;
}  // namespace fb

namespace penalty {

// The kind of tax document of the invoice.
constexpr int kPenaltyInvoiceViddoc = 20;

namespace texts {
inline const QString kKindGone = QStringLiteral("Грешка при извличане на данни за НП");
inline const QString kSentTo = QStringLiteral("Наказателното постановление е изпратено до: %1");
inline const QString kConfirmPayment = QStringLiteral(" Потвърдете (Yes) или отхвърлете (No) плащането?");
inline const QString kNoHistory = QStringLiteral("Няма информация за извършени плащания");
inline const QString kHistoryCaption = QStringLiteral("Информация за платени суми");
inline const QString kNoDetails = QStringLiteral("Няма информация за НП");
inline const QString kDetailsCaption = QStringLiteral("Информация за НП");
inline const QString kNoRowText = QStringLiteral("Не сте въвели счетоводен текст - основание");
inline const QString kNoQuantity = QStringLiteral("Невъведено количество на стоката или услугата");
inline const QString kNoPrice = QStringLiteral("Това, което продавате няма единична цена!");
inline const QString kAboveDue = QStringLiteral("Не е допустимо да удържате сума по голяма от задължението!");
inline const QString kBadInvoiceDate = QStringLiteral("Датата на фактурата не е валидна");
inline const QString kNoRowsToCancel = QStringLiteral("Няма въведени операции за отказ от осчетоводяване");
inline const QString kDbUnreachable = QStringLiteral(
    "Няма връзка с базата данни на глобите! Плащането не е осчетоводено, защото не може да бъде отразено в "
    "нея.");
inline const QString kDecreeGone =
    QStringLiteral("Наказателното постановление вече не е на лицето в базата данни на глобите: %1");
// What remains of the decree, read under its lock, does not cover the document's rows any more:
// another desk took a payment of it since the rows were composed, perhaps of a part only (%1/%2
// the decree, %3 what is left to pay). Not the row dialog's warning: the cashier asked for no more
// than was due.
inline const QString kPaidMeanwhile = QStringLiteral(
    "Наказателно постановление N: %1/%2 е платено или променено от друго работно място: остават за "
    "плащане %3. Плащането не е осчетоводено.");
inline const QString kPostingFailed = QStringLiteral(
    "Грешка при осчетоводяване на документ! Данните не са записани! Можете да натиснете повторно бутона за "
    "осчетоводяване");
inline const QString kPosted = QStringLiteral("Осчетоводена е операция %1 за месец %2 [документ N: %3 ]");
inline const QString kRemoteCaption = QStringLiteral("Плащания на глоби и санкции");
inline const QString kRemoteOsn = QStringLiteral("%1/%2 за Егн: %3,ЕИК: %4, %5  ");
inline const QString kNoRemotePartida = QStringLiteral(
    "Бюджетна партида %1 липсва в отдалечената счетоводна база данни! Плащането не е осчетоводено.");
inline const QString kNoRemoteAccount = QStringLiteral(
    "Сметка с код %1 липсва в отдалечената счетоводна база данни! Плащането не е осчетоводено.");
inline const QString kNoConnection =
    QStringLiteral("Няма връзка с базата данни %1! Плащането не е осчетоводено.");
}  // namespace texts

// The remote model: the base's budget partida credited in the main database, and the remote
// accounting database where the payment is booked again for office "00", debiting the base's
// budget partida there and crediting its account.
struct TRemotePenaltyTarget {
    int localPartida = 0;   // PartB.ID of the main database
    int remotePartida = 0;  // PartB.ID of the remote accounting database
    int remoteAccount = 0;  // Ans.CODE of the remote accounting database
    fb::Database* remoteDb = nullptr;
};

// The two sides of a remote article: the debit on the remote budget partida's account, the
// credit on the remote account. RuleError naming what the remote database lacks.
struct TRemoteSides {
    ledger::ArticleSide debit, credit;
};
TRemoteSides ReadRemoteSides(fb::Transaction& remoteTr, int remotePartida, int remoteAccount);

// One line of a remote document: the decree it names and what it books.
struct TRemoteLine {
    int decreeId = 0;
    QString name, measure;
    double amount = 0, price = 0, value = 0;
};
// The remote document of the remote model, posted for office "00" by a poster of its own on the
// remote accounting database inside the caller's joined transaction, numbered by that database's
// counters: `header` as the family gives it, one article of `kindOper` per line debiting the base's
// remote budget partida (the line's decree in its party column, the payment kind in its kind
// column) and crediting the remote account, both read again here. The payment posts it, its
// reversal posts it negated.
ledger::PostedDocument PostRemotePenaltyDocument(ledger::Poster& poster, const TRemotePenaltyTarget& target,
                                                 const ledger::DocumentHeader& header,
                                                 const std::vector<TRemoteLine>& lines, int kindOper,
                                                 int month);

// The account of a budget partida (PartB.CODEANS); 0 when there is none.
int BudgetPartidaAccount(fb::Transaction& tr, int partidaId);

// The login to the penalty and remote databases of the remote model: the settings file's, or
// the fixed one of the searches.
fb::ConnectParams RemotePenaltyParams(const QString& database);

// One decree of the person as GetCustNp lists it.
struct TDecree {
    int id = 0;
    QString kindText;  // the kind of sanction (model 0) or the issuing body (model 1), trimmed
    QString statusText;
    QString number;  // trimmed text, or the integer written in decimals
    QDate date;
    bool sumsKnown = true;  // neither sum is null
    double imposed = 0, paid = 0;
};
std::vector<TDecree> LoadDecrees(fb::Transaction& tr, const TPenaltyModel& model, int penaltyPersonId);

// The decree being taken into a row.
struct TPenaltyRow {
    int decreeId = 0;
    QString kindText, number, dateText;
    double imposed = 0, paid = 0, remaining = 0;
};
// The decree as a row takes it: the remaining sum never negative, 0 when a sum is unknown.
TPenaltyRow PenaltyRowOf(const TDecree& decree);
// The warning on a decree with nothing left to pay, or empty.
QString NothingLeftRefusal(const TPenaltyModel& model, const TPenaltyRow& row);
// "Наказателното постановление е изпратено до: ..." with the question, or empty when the decree
// was sent nowhere or the model does not ask (kind 21 never asks).
QString WhereSentQuestion(fb::Transaction& tr, const TPenaltyModel& model, int kindId, int decreeId);

// The texts the row dialog shows and proposes.
QString DueText(const TPenaltyModel& model, const TPenaltyRow& row);
QString RowText(const TPenaltyModel& model, const TPenaltyRow& row);

// "Добре" of the row dialog: the refusal text, or empty. The ceiling is what remains of the
// decree less what the document's rows already take of it.
QString PenaltyRowRefusal(const QString& text, double quantity, double price, double remaining,
                          double alreadyTaken);
// The row record of the row.
// `partText` is the credit partida text (the remote model's local budget partida).
TTempRec PenaltyRowTemp(const TPenaltyKind& kind, const QString& text, const QString& measure,
                        double quantity, double price, bool vat, double vatRate,
                        const QString& partText = QString());

// The payment history of a decree and the details of a decree, as lines.
QStringList DecreeHistory(fb::Transaction& tr, const TPenaltyModel& model, int decreeId);
QStringList DecreeDetails(fb::Transaction& tr, int decreeId);

// One row of the document and the decree it pays.
struct TPenaltyDocRow : TFeeRow {
    int decreeId = 0;
};

// The rows with their counter (removing a row never lowers it).
class TPenaltyRows {
  public:
    void AddFromTemp(const TTempRec& t, int decreeId);
    void Remove(size_t index);
    void Clear();

    const std::vector<TPenaltyDocRow>& rows() const { return rows_; }
    int counter() const { return counter_; }
    TFeeTotals Totals(double configuredRate) const;
    // What the rows take of a decree.
    double Taken(int decreeId) const;

  private:
    std::vector<TPenaltyDocRow> rows_;
    int counter_ = 0;
};

// What the payment window hands to the posting.
struct TPenaltyPaymentInput {
    int penaltyPersonId = 0;
    int custId = 0;
    QString egn, bulstat, vatn, name, nasmeName, addr;
    bool cash = true;   // "В брой"
    bool bank = false;  // "Платежно нареждане"
    QString dateText;   // "Дата"
    QString mol, receiptDate, receiver, idCard, certificate;
    QString notes, applyOsn;
    int bankId = 0;
    int viddocId = kPenaltyInvoiceViddoc;
    QString danCode, viddocName;
    int month = 0;       // the month of the last clearing: the document's month
    int lastDecree = 0;  // the decree last taken into the row dialog (the Norders REGID)
    QString token;       // the identity of the document on the screen (ledger/postingtoken.h)
    // Set by the checks.
    QDate date;
    QDate serverDate;
    int paymentKind = 0;
};

// The checks before the accounts are asked, in their order: the refusal text, or empty with the
// date and the payment kind of the input set.
QString PenaltyPaymentRefusal(TPenaltyPaymentInput& in, const TPenaltyRows& rows,
                              const TPenaltyModel& model = TPenaltyModel::Model0());

// One posting of a penalty payment. Build it, Prepare it, and Post it in an active transaction
// joined to the penalty database (and, for the remote model, to the remote accounting database),
// or through PostPenaltyPaymentInteractive.
class TPenaltyPosting {
  public:
    TPenaltyPosting(const TPenaltyModel& model, TPenaltyKind kind, TPenaltyPaymentInput input,
                    std::vector<TPenaltyDocRow> rows, TDTRec accounts, double configuredRate,
                    fb::Database* penaltyDb, std::optional<TRemotePenaltyTarget> remote = std::nullopt);

    QString Refusal() const;
    void Prepare(fb::Transaction& tr);
    void Number(ledger::Poster& poster, ledger::DocumentHeader& header);
    // The Invoices row of an invoice; then in the penalty database each decree read again under a
    // lock, what the rows pay of it tested against what remains, and its payment recorded. The
    // remote model books the remote document before the payments, which name it.
    void AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc);
    // The remote document, posted by a poster of its own on the remote accounting database.
    ledger::PostedDocument PostRemoteDocument(ledger::Poster& poster, const ledger::PostedDocument& doc);
    ledger::PostedDocument Post(ledger::Poster& poster);
    ledger::PostingProfile Profile() const;

    const TFeeTotals& totals() const { return fee_.totals(); }
    const TPenaltyPaymentInput& input() const { return in_; }
    bool invoice() const { return fee_.accounts().KindDoc != kDocPkoOnly; }
    QString& number() { return fee_.number; }
    ledger::DocumentHeader& header() { return fee_.header; }
    std::vector<ledger::Article>& articles() { return fee_.articles; }
    fb::Database* penaltyDb() const { return db_; }
    const std::optional<TRemotePenaltyTarget>& remote() const { return remote_; }
    const TPenaltyModel& model() const { return model_; }
    // The remote document of the last posting (the remote model).
    const ledger::PostedDocument& remoteDocument() const { return remoteDoc_; }

  private:
    const TPenaltyModel& model_;
    TPenaltyKind kind_;
    TPenaltyPaymentInput in_;
    std::vector<TPenaltyDocRow> rows_;
    TFeePosting fee_;
    fb::Database* db_ = nullptr;
    std::optional<TRemotePenaltyTarget> remote_;
    ledger::PostedDocument remoteDoc_;
};

// The confirmation, "Осчетоводявам", one write transaction over the databases and the success
// message. The document, or nothing when declined, refused or failed (then rolled back whole). A
// database out of reach refuses the payment before anything is written.
std::optional<ledger::PostedDocument> PostPenaltyPaymentInteractive(TPenaltyPosting& posting);

struct TPenaltyPosted {
    int orderId = 0;
    QString number;
};

// "Осчетоводи": the checks, the accounts dialog, the records of the printouts, the posting and
// the print dialog. The posted document, or nothing.
std::optional<TPenaltyPosted> PostPenaltyPayment(const TPenaltyModel& model, const TPenaltyKind& kind,
                                                 TPenaltyPaymentInput input, const TPenaltyRows& rows,
                                                 fb::Database& penaltyDb,
                                                 std::optional<TRemotePenaltyTarget> remote = std::nullopt);

// Connects the penalty database of the kind (closing it first when open) and resolves what a
// payment killed between the phases of its commit left there.
void ConnectPenaltyDatabase(fb::Database& db, const TPenaltyKind& kind);
// The same for a database of the remote model.
void ConnectRemoteDatabase(fb::Database& db, const QString& database);

}  // namespace penalty
