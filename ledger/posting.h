#pragma once
// The posting sequence of the system: every money movement becomes one accounting
// document (a Norders row) with its articles (Oper rows), and posting them raises the
// month turnovers of both accounts (Ansy), the running balances of accounts and
// partidas (Ans, Party, through the posting procedures) and, for most desk documents,
// the month turnover of the account pair (OperM). Every module posts through Poster;
// what differs between the families of documents is data (PostingProfile).

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/data/numbering.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace ledger {

// How a family raises the month column of Ansy: by adding the amount in one statement,
// or by reading the row and storing the rounded sum ("table").
enum class AnsyMode { Sql, Table };

// The procedure that raises a partida side with its account: the partidas of the main
// database (Party), or the budget partidas (PartB) the remote model posts into.
enum class PartyProcedure { UPDATEPARTY_AND_ANS, UPDATEPARTB_AND_ANS };

struct PostingProfile {
    AnsyMode ansy = AnsyMode::Sql;
    // Sides whose account has a kind of partida post through the partida procedure;
    // without it every side goes through the account procedure.
    bool partyBalances = true;
    bool raiseOperM = true;
    // Refuse to post while the posting month itself or the current month is closed.
    bool testMonthOpen = false;
    PartyProcedure partyProcedure = PartyProcedure::UPDATEPARTY_AND_ANS;
    // Whether an article of 0.00 is posted. The desk documents post every row they hold,
    // also the text-only first part of a long row and a document of nothing; elsewhere
    // an article of zero is an input error and is refused.
    bool zeroArticles = false;
    // Only the articles that carry nothing but text (the first part of a long row) may be of
    // 0.00; every other article of the family must move money.
    bool zeroTextArticles = false;

    static PostingProfile ManualEntry();
    static PostingProfile
    FeeDocument();  // fee invoice or cash order, licence and model-0 penalty desk documents
    static PostingProfile DeskReversalTable();  // annulment / credit note of fee and licence documents
    static PostingProfile ContractDocument();   // postings on rent contracts and obligations without OperM
};

struct ArticleSide {
    QString ans;     // analytic account text
    QString sins;    // synthetic account
    QString subAns;  // sub-account
    int codeAns = 0;
    QString part;      // partida description; empty without partidas
    int kindPart = 0;  // the account's kind of partida (0 or -1: none)
    int partyId = 0;   // Part.ID of the partida; 0 when none
    // The partida the balance procedure raises when it is not the one the line names in its
    // party column (a budget partida credited for a line that names the decree it pays).
    int balancePartida = 0;
    int har = 0;
    // What DTKINDPART / KTKINDPART receive: the kind of partida (manual entry) or the
    // payment kind (desk payments write it on the debit side and 0 on the credit side).
    std::optional<int> kindPartColumn;
    // The partida text is written also when the account keeps no partidas: a fee row
    // carries the catalogue item's notes there.
    bool writePartText = false;
};

struct Article {
    ArticleSide dt;
    ArticleSide kt;
    double value = 0;  // 0 only where the profile allows it; negative for reversals
    QString osn;
    int kindOper = 7;
    QString measure;
    std::optional<double> amount;  // quantity; the manual entry writes 1
    std::optional<double> price;   // unit price; the manual entry writes the amount
    std::optional<double> ddsRate;
    std::optional<double> ddsBase;
    std::optional<int> defKont;
    std::optional<int> pkind;
    bool textOnly = false;  // the text-only first part of a long row
};

// The Norders values a family supplies. Optional columns left empty take the
// database's defaults.
struct DocumentHeader {
    enum class RefSource { OrdersNum, InternalOrder };  // the orders number, or order kind 7
    QDate dateO;                                        // document date
    QDate dateR;                                        // registration day; today when empty
    QString refLetters = QStringLiteral("I");
    RefSource refSource = RefSource::OrdersNum;
    int typeO = 7;
    QString invoiceNum;
    // INVOICE_NUM is the reference drawn for the document (an internal document of its own).
    bool invoiceNumIsRef = false;
    QString egn, dnom, bulstat, custName;
    int custId = 0;
    QString osn;
    double amountItems = 0, amountDds = 0, amountTotal = 0;
    double taxRate = 0, ddsRate = 0;
    int kliId = 0;
    int kindPaiment = 0;
    std::optional<int> articleId, regType, regId;
    std::optional<QString> pkoNum, vatn, notes, applyOsn;
    std::optional<int> bankId, viddocId, defKont, md;
    std::optional<double> amountDdsBase;
    // The document's identity before its first attempt (see postingtoken.h); written with
    // the document when not empty. Not a column of Norders.
    QString token;
};

struct PostingContext {
    QString onr;  // the installation's office code
    int workYear = 0;
    int userId = 0;
    QDate today;
    // From the data module's configuration and the logged-in employee.
    static PostingContext Current();
};

struct PostedDocument {
    int orderId = 0;
    int refNum = 0;
    QString ref;
    int month = 0;
    // Found by its token: an earlier press (or an attempt whose answer was lost) posted it.
    bool foundByToken = false;
};

// The VAT article of a taxable desk document: debit the document's cash or bank account,
// credit the sales-VAT account, the document's VAT, quantity 0 and price the VAT.
// `text` is "Начислен ДДС на прод." or, for documents added to a contract,
// "Начислен ДДС по " + the basis text (cut to 80).
Article VatArticle(const ArticleSide& debit, const ArticleSide& vatAccount, double vat,
                   const QString& text = QStringLiteral("Начислен ДДС на прод."), int kindOper = 5);

// The reversal families refuse to leave an active account with a credit balance. Reads
// the account of the first non-VAT line of the reversed document and returns the
// warning text, or an empty text when the reversal may go on. Amounts are compared
// rounded, so binary residue never refuses a valid reversal.
QString CreditBalanceRefusal(fb::Transaction& tr, int debitCodeAns, double reversalTotal);

// The reference: letters, number, "/" and the last two digits of the year, cut to 10.
QString BuildReference(const QString& letters, int number, int year);

class Poster {
  public:
    Poster(fb::Transaction& tr, PostingContext context);
    ~Poster();

    // Posts one document in the transaction (which must be active). A refusal of the
    // posting rules raises RuleError, a failure of the database fb::Error; either way
    // the caller rolls the whole transaction back.
    // `numbering` draws the family's own document numbers (and makes its last checks) before
    // the document's id and reference are drawn;
    // `afterArticles` writes the family's rows after the articles (register rows).
    PostedDocument postDocument(
        DocumentHeader& header, const std::vector<Article>& articles, int month,
        const PostingProfile& profile, const std::function<void(Poster&, DocumentHeader&)>& numbering = {},
        const std::function<void(Poster&, const PostedDocument&)>& afterArticles = {});
    // Posts one article of a document being posted.
    void postArticle(const PostedDocument& doc, const DocumentHeader& header, const Article& article,
                     int month, const PostingProfile& profile);

    NumberSource& numbers() { return numbers_; }
    // Called after each article (the progress window steps and repaints).
    std::function<void()> onArticlePosted;
    fb::Transaction& transaction() { return tr_; }
    const PostingContext& context() const { return ctx_; }

  private:
    struct Writes;
    fb::Query& prepared(const QString& sql);
    // The refusals of an article, before anything of the document is written.
    void checkArticle(const Article& a, const PostingProfile& profile);
    void checkSide(const ArticleSide& side, const PostingProfile& profile);
    // The article's Oper row, and what it raises, added to what the document writes.
    void writeArticle(const PostedDocument& doc, const DocumentHeader& header, const Article& a, int month,
                      const PostingProfile& profile, Writes& writes);
    // Raises the rows the document's articles raise and sends whatever is left to send.
    void raiseAll(Writes& writes, int month, const PostingProfile& profile);
    // A profile's year rows kept in the table (AnsyMode::Table), raised one by one.
    void raiseAnsy(const ArticleSide& side, const char* prefix, int month, double amount);
    int addToAnsy(const ArticleSide& side, const QString& column, double amount);
    void raiseBalance(const ArticleSide& side, int kind, double amount, const PostingProfile& profile);
    void raiseOperM(const Article& a, int month, double amount);
    // Everything the document writes, from its header on, added to `writes` and sent.
    // `stepProgress`: onArticlePosted is called after each article.
    void writeDocument(const DocumentHeader& header, const std::vector<Article>& articles, int month,
                       const PostingProfile& profile, const QString& token, Writes& writes,
                       PostedDocument& doc, bool stepProgress);
    // The columns of the document's Norders row with their values, and those its request draws.
    struct HeaderRow {
        std::vector<std::pair<QString, fb::Value>> columns;
        std::vector<std::pair<QString, QString>> drawn;
    };
    HeaderRow headerRow(const DocumentHeader& h, int month) const;
    // The document's Norders row, with the numbers its request draws.
    void insertHeader(const DocumentHeader& h, int month, Writes& writes);
    // Gives the rows composed from `composedFrom` the values of `h`, when `h` changes no more
    // than the values of the Norders row; false when the rows must be composed anew.
    bool retakeHeader(const DocumentHeader& h, const DocumentHeader& composedFrom, int month,
                      Writes& writes) const;

    fb::Transaction& tr_;
    PostingContext ctx_;
    NumberSource numbers_;
};

}  // namespace ledger
