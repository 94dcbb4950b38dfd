#pragma once
// Reversing a posted desk document, without its windows: which reversal an issued document
// takes (annulment in its own calendar month, credit note otherwise, annulment of a cash
// receipt order alone), loading the document with its lines and its person, and posting the
// reversing document through the one posting sequence. The rent, licence and penalty
// reversals reuse it with their own family options (TReversalFamily).

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "ledger/posting.h"
#include "platform/fb/value.h"

namespace fb {
class Database;
class Transaction;
}  // namespace fb

namespace reversaltexts {
inline const QString kAnnulled =
    QStringLiteral("Този документ е анулиран! Не е възможно с него да се извършват каквито и да е действия");
inline const QString kBadDocumentDate = QStringLiteral(
    "Датата на документа не е валидна! В този случай не мога да определя действието, което желаете да "
    "извършите");
inline const QString kEarlierYear =
    QStringLiteral("Не се разрешава анулирането на документ от предходна година");
inline const QString kProtocolNotReversible =
    QStringLiteral("Протоколът не може да бъде анулиран. Анулирайте документа, към който е издаден");
inline const QString kChoosePerson = QStringLiteral("Първо изберете лицето");
inline const QString kChoosePayment = QStringLiteral("Избери начин на плащане");
inline const QString kNoLines = QStringLiteral("Няма въведени операции за анулиране");
inline const QString kBadInvoiceDate = QStringLiteral("Датата на фактурата не е валидна");
inline const QString kBadPkoDate = QStringLiteral("Датата на ПKO не е валидна");
inline const QString kDateBefore2000 = QStringLiteral("Невалидна дата на документа-");
inline const QString kNoDebit = QStringLiteral("Не сте избрали сметка ДТ за сделката");
inline const QString kNoVatAccount =
    QStringLiteral("Сделката е облагаема! Не е посочена с-ка за ДДС на продажбите");
inline const QString kBadCreditAccount = QStringLiteral("Критична грешка при инициализиране на КТ сметка");
inline const QString kBadInvoiceNumber = QStringLiteral("Номера на фактурата не е валиден!=");
inline const QString kConfirmAnnul = QStringLiteral("Потвърдете Анулирането на документа");
inline const QString kConfirmPkoAnnul = QStringLiteral("Потвърдете Анулирането на ПКО");
inline const QString kFailed = QStringLiteral(
    "Грешка при анулиране на документ! Данните не са записани.  Можете да натиснете бутона за анулиране "
    "отново");
inline const QString kPosted = QStringLiteral("Осчетоводена е операция %1 за месец %2 [Документ N: %3 ]");
inline const QString kPkoPosted = QStringLiteral("Осчетоводена е операция %1 за месец %2 [ПКО N: %3 ]");
inline const QString kVatText = QStringLiteral("Начислен ДДС на прод.");
// The refusal of a desk that met the document reversed inside its posting: another desk (or an
// earlier press) annulled it, credited it or annulled the cash order first.
inline QString ReversedMeanwhile(const QString& number) {
    return QStringLiteral("Документ N: %1 вече е анулиран или кредитиран от друго работно място").arg(number);
}
}  // namespace reversaltexts

// Kinds of tax document.
constexpr int kViddocInvoice = 20;
constexpr int kViddocCreditNote = 22;
constexpr int kViddocProtocol = 23;

// ---------------------------------------------------------------- choosing the reversal

struct TReversalChoice {
    enum class Action { Refused, Annul, CreditNote, AnnulCashOrder };
    Action action = Action::Refused;
    QString refusal;  // the warning when refused
    int kind = 0;     // the kind the reversal is opened for; 0: the desk's own
};

// An invoice (or credit note) row: annulled in the calendar month it was issued in (its year
// and month both today's, within the working year), otherwise a credit note. A row no longer
// valid and a protocol row are refused.
TReversalChoice ChooseReversal(bool valid, int viddocId, QDate invoiceDate, int workYear, QDate today);
// A cash receipt order: refused when already annulled ("*" in its number) or of an earlier year.
TReversalChoice ChoosePkoReversal(const QString& pkoNum, QDate dateO, int workYear);
// The status line of the invoice search under the current row.
QString ReversalStatusLine(bool valid, const QString& oldInvNum, QDate oldInvDate, const QString& newInvNum,
                           QDate newInvDate);

// ---------------------------------------------------------------- the search

struct TDocSearchCriteria {
    QString number;
    QDate date;  // invalid: any
    QString dnom;
    QString bulstat;
    QString name;
    bool anywhereInName = false;
};

// The statement and its parameters for the search of fee invoices (subject `masterDeal`) or of
// fee cash receipt orders; the values are bound, never written into the text.
struct TDocSearch {
    QString sql;
    std::vector<std::pair<QString, fb::Value>> params;
};
TDocSearch BuildInvoiceSearch(const TDocSearchCriteria& c, int masterDeal = 0);
// `regType` and `articleId` choose the cash orders of a subject (0 and 0: fees and services).
TDocSearch BuildPkoSearch(const TDocSearchCriteria& c, int regType = 0, int articleId = 0);

// ---------------------------------------------------------------- the family options

class TReversalPosting;
struct TReversedDocument;

// Who the person of a reversed invoice is: the register row's person id, or the person of its
// EGN (its tax number when the EGN is empty) as the register of persons finds it now.
enum class ReversalPerson { ById, ByEgn };

// What differs between the reversal families of the subsystems: the posting steps, the subject
// of the register rows, the letters of the reference. The desk's fee families are given here;
// later modules build their own.
struct TReversalFamily {
    enum class Kind { InvoiceAnnulment, CreditNote, CashOrderAnnulment };
    Kind kind = Kind::InvoiceAnnulment;
    ledger::PostingProfile posting;
    QString refLetters = QStringLiteral("F");
    int typeO = 5;
    int kindOper = 5;
    // The new document keeps the reversed one's register: subject, register type and register
    // id (a rent document names its contract there). Off: the columns take their defaults.
    bool keepRegister = false;
    // With the register kept, the new document names the person as its register id, not the
    // reversed document's register id.
    bool regIdIsPerson = false;
    // Refused while today's month of the financial year is closed, whatever the posting month;
    // tested again inside the posting.
    bool currentMonthOpen = false;
    // The credit note's basis text is this prefix and the name of the kind of document.
    QString creditNoteBasisPrefix = QStringLiteral("Анулирана фактура с ");
    // The cash-order annulment's basis text is this prefix, the order's number and its date.
    QString pkoBasisPrefix = QStringLiteral("Анулиране на ПКО ");
    QString failureText = reversaltexts::kFailed;
    ReversalPerson person = ReversalPerson::ById;
    // Not 0: the register row of this kind is taxable, at `taxableRate`, and a row of any other
    // kind is not; the amounts are the document's as it was posted, without a tax base.
    int taxableKind = 0;
    double taxableRate = 0;
    // The annulled register row takes the annulment's kind, its tax code and its name as basis.
    bool annulledRowTakesKind = false;
    QString badPkoDateText = reversaltexts::kBadPkoDate;
    QString pkoConfirmText = reversaltexts::kConfirmPkoAnnul;

    // Outside databases the reversal writes too (the licences database, a penalty database):
    // joined to the posting's one write transaction, which then commits in two phases, so that
    // the reversing document and the outside rows are kept or lost together. Each must be
    // connected before the posting.
    std::vector<fb::Database*> joined;
    // Names a joined database found out of reach after a lost connection when nothing was
    // written ("%1", when the text has it, is the database).
    QString unreachableText;
    // The family's own writes inside the posting transaction, after the reversing document and
    // its register rows: what the reversed document did outside the ledger, taken back (an
    // outside database through `poster.transaction().on(db)`). Called afresh on every attempt
    // of the posting. A RuleError refuses the reversal and nothing is written; the texts it
    // returns are told to the user after the posting.
    std::function<QStringList(ledger::Poster&, const TReversalPosting&, const ledger::PostedDocument&)>
        ownWrites;
    // The family's own columns of the reversing document and its articles (the register, the kind
    // of the lines, the partida a line credits), set once Prepare has built them; the articles
    // beyond the document's lines are its VAT line.
    std::function<void(const TReversedDocument&, ledger::DocumentHeader&, std::vector<ledger::Article>&)>
        shapePosting;
    // The success message (%1 the number and date of the document, %2 the month, %3 the new
    // number); empty: the desk's.
    QString postedText;

    static TReversalFamily FeeInvoiceAnnulment();
    static TReversalFamily FeeCreditNote();
    static TReversalFamily FeeCashOrderAnnulment();
};

// ---------------------------------------------------------------- the document reversed

struct TReversalLine {
    int id = 0;  // running number
    int defContId = 0;
    int kindPartId = 0;
    int codeAns = 0;  // the credit account of the line
    int partyId = 0;  // the partida it credited; 0 when none
    QString name, part, measure;
    double price = 0, amount = 0, value = 0, ddsRate = 0, ddsBase = 0;
};

struct TReversedDocument {
    // The register row (0 for a cash order alone).
    int invoiceRowId = 0;
    int masterDeal = 0;
    int viddocId = 0;
    QString invNum;
    QDate invDate;
    bool valid = true;
    int kindPayment = 0;
    // The accounting document.
    int orderId = 0;
    QString notes, applyOsn, pkoNum, orderNumber;
    QDate dateO;
    double items = 0, vat = 0, total = 0, base = 0, rate = 0;
    int defKont = 0;
    int articleId = 0, regType = 0, regId = 0;
    bool taxable = false;
    // Its lines without the VAT lines, and the accounts found from them.
    std::vector<TReversalLine> lines;
    int debitCode = 0;  // the cash or bank account the lines were paid into
    int vatCode = 0;    // the sales-VAT account of its one VAT line; 0 when none or several
    // The person.
    int custId = 0;
    bool personFound = false;
    QString egn, bulstat, vatn, custName;
    // The kind the window was opened for, and its name.
    int kind = 0;
    QString kindName;
    QString kindDanCode;
    // The person as the register of persons shows it (found by EGN only).
    QString nasmeName, address, mol;
};

// Reads an invoice row with its document, lines and person. Throws RuleError when the row is
// not there.
TReversedDocument LoadInvoiceForReversal(fb::Transaction& tr, int invoiceRowId, int kind,
                                         ReversalPerson person = ReversalPerson::ById);
// Reads a cash receipt order alone with its lines and person; `configuredRate` is the rate
// a taxable order is reversed with.
TReversedDocument LoadCashOrderForReversal(fb::Transaction& tr, int orderId, double configuredRate);

// ---------------------------------------------------------------- the posting

// The amounts of the reversal: a base of 0 or a rate of 0 makes the document non-taxable
// with total = items.
struct TReversalAmounts {
    double items = 0, vat = 0, total = 0, base = 0, rate = 0;
    bool taxable = false;
};
TReversalAmounts ReversalAmounts(const TReversedDocument& d, const TReversalFamily& family);

// One reversal: build it, Prepare it (refusals before anything is written, the accounts read),
// then Post it in an active transaction, or PostReversalInteractive with the user; the numbering
// and register writes run afresh on every attempt.
//
// What every family (the desk's, rent, licences, penalties, obliged persons) is given: before the
// new document is numbered, the posting's own write transaction locks the reversed row by its key
// alone (the invoice's Invoices row; a cash order's Norders row), decides by the state read under
// that lock (the invoice still valid and not a protocol; the cash order's number without its "*"),
// and writes the mark by an update whose one changed row is checked (ISVALID 1 to 0; "*" before
// PKO_NUM). Of two desks reversing one document exactly one posts; the other, whether it waited
// for the first or came after it, gets RuleError(ReversedMeanwhile) naming the document, and its
// transaction, with the family's own writes (ownWrites), is rolled back whole. A family's own
// writes therefore run only for the desk that holds the mark; they need no guard of their own
// against a second reversal of the same document, only for rows of their own that other actions
// change.
class TReversalPosting {
  public:
    TReversalPosting(TReversedDocument document, TReversalFamily family);

    // The window's date (the credit note's date, the day of a cash-order annulment) and the
    // server date of the press.
    QDate documentDate;
    QDate serverDate;
    int paymentKind = 0;
    QString notes, applyOsn;

    // Refusals before anything is written; reads the accounts and builds the header and the
    // articles. Throws RuleError with the refusal.
    void Prepare(fb::Transaction& tr);

    void Number(ledger::Poster& poster, ledger::DocumentHeader& header);
    void AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc);
    ledger::PostedDocument Post(ledger::Poster& poster);

    const TReversedDocument& document() const { return doc_; }
    const TReversalFamily& family() const { return family_; }
    const TReversalAmounts& amounts() const { return amounts_; }
    // The posting month: the month of the reversed document's date.
    int month() const;
    // The reversed document's number as a refusal names it: the invoice's, or the cash order's.
    QString claimedNumber() const;

    ledger::DocumentHeader header;
    std::vector<ledger::Article> articles;
    QString number;           // the new document's number
    int creditNoteRowId = 0;  // the credit note's Invoices row, once posted
    int protocolRowId = 0;
    // What the family's own writes had to tell of the last attempt (ownWrites).
    QStringList notices;

  private:
    void claim(fb::Transaction& tr);
    void writeAnnulledInvoice(fb::Transaction& tr, const ledger::PostedDocument& doc);
    void writeCreditNote(ledger::Poster& poster, const ledger::PostedDocument& doc);
    void markCashOrder(fb::Transaction& tr);

    TReversedDocument doc_;
    TReversalFamily family_;
    TReversalAmounts amounts_;
    int debitCode_ = 0;
};

// The reversal with the user: the confirmation, the progress window, one write transaction and
// the success message. The document, or nothing when declined or failed (rolled back whole).
std::optional<ledger::PostedDocument> PostReversalInteractive(TReversalPosting& posting);
