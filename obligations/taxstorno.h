#pragma once
// The reversal of an accrual of a contract obligation: a kind-10 document of the financial year
// on the obligation's receivable partida is reversed by a new kind-10 document (reference "T")
// that mirrors it with negated amounts in today's month: every article on the same sides, a VAT
// article with the net, and no OperM row, as the document itself wrote none. The window is
// frmtaxstornof.h.

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "ledger/ledgerreports.h"
#include "ledger/posting.h"

namespace fb {
class Transaction;
}

namespace taxstorno {

// The obligation as the window shows it (ViewTaxesBy_Id).
struct Obligation {
    bool found = false;
    int id = 0;
    int contractId = 0;  // 0 when it has none
    int custId = 0;
    int partidR = 0;
    int codeGR = 0;
    QString custName, custEgn, custBulstat;
};
Obligation ReadObligation(fb::Transaction& tr, int obligationId);

// The kind-10 documents of the contract in the financial year that have an article on this
// obligation's receivable partida (a document of another obligation of the contract is not
// offered), by id.
ledger::ReportQuery DocumentsQuery(int workYear, const Obligation& obligation);
// The articles of a document, by their id.
ledger::ReportQuery OperationsQuery(int orderId);

extern const QString kConfirm;  // "Моля потвърдете сторнирането на документ с референция: "
extern const QString kInvalidAcc;  // "Открити са грешни счетоводни данни за отразяване на операцията"
extern const QString kDone;        // "Сторнирането извършено"
extern const QString kFailed;  // "Грешка при осчетоводяване на сторниравъчна операция"
extern const QString kNotOffered;  // the document is no longer one of the obligation's

// Inside a reversal's posting, before anything is decided: the obligation's row and the reversed
// document's row locked by their keys alone, so that what the reversal is decided by (the
// obligation and its partida, the document still on it) is read after any other desk's change of
// them has committed. Nothing marks a document as reversed: a second reversal of one document is
// a reversal of its own, and waits for the first.
void LockForReversal(fb::Transaction& tr, int obligationId, int orderId);

// The warning of a document dated outside the financial year; empty when it is inside.
QString YearRangeRefusal(const QDate& date);

// The reversal of one document against one obligation.
class TTaxStorno {
  public:
    TTaxStorno(int obligationId, int orderId);
    // Reads the obligation, the document and its articles in tr and builds the reversal; the
    // refusal's text (a document gone or not the obligation's, outside the financial year, an
    // obligation without its partida), empty when it may be posted.
    QString Build(fb::Transaction& tr);
    // Posts in the poster's active transaction, built again there first (a refusal raises
    // RuleError; the caller rolls back).
    ledger::PostedDocument Post(ledger::Poster& poster);

    // The posting's two callbacks: built again inside the transaction, and the document's number.
    void Recheck(ledger::Poster& poster, ledger::DocumentHeader& header);
    void WriteNumber(ledger::Poster& poster, const ledger::PostedDocument& doc);
    const ledger::DocumentHeader& header() const { return header_; }
    const std::vector<ledger::Article>& articles() const { return articles_; }
    const QString& ref() const { return ref_; }  // the reversed document's reference
    // The month of the posting: today's calendar month.
    static int month();

  private:
    int obligationId_, orderId_;
    QString ref_;
    ledger::DocumentHeader header_;
    std::vector<ledger::Article> articles_;
};

// "Сторнирай задължение" with the user: the confirmation, the year range, the accounting check,
// one write transaction and the messages. The reversal, or nothing.
// `token` identifies the reversal being pressed (ledger/postingtoken.h).
std::optional<ledger::PostedDocument> ReverseInteractive(int obligationId, int orderId,
                                                         const QString& token = {});

}  // namespace taxstorno
