#pragma once
// The accrual of an obliged person's obligation for a month of the financial year: a debit note
// (kind 10, reference "TI") with one article, the obligation's partida against the revenue account
// of its kind, posted in today's month with the turnover of the account pair (OperM), and the
// obligation's own month column raised. One routine posts it for any amount; the reversal of an
// accrual posts it negated. The window is TfrmAddTaxFreeDtF in frmtaxfree.h.

#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "ledger/posting.h"

namespace fb {
class Transaction;
}

namespace taxfreeacc {

extern const QString kNoAmount;  // "Въведи сума на задължението"
extern const QString kNoBasis;  // "Въведи основание за счетоводната операция"
extern const QString kInvalidAcc;  // "Открити са грешни счетоводни данни за отразяване на операцията"
extern const QString kFailed;  // "Грешка при осчетоводяване на дебитно известие"
extern const QString kDone;     // "Осчетоводяването извършено"
extern const QString kTaxGone;  // the obligation was removed meanwhile

// The names of the months, January first.
QString MonthName(int month);

// The obligation as the form shows it (ViewTaxesBy_Id, its partida and the person).
struct Obligation {
    bool found = false;
    int id = 0, regType = 0, partidR = 0, custId = 0, contractId = 0, codeGR = 0;
    int perMonth = 0, monthDate = 0;
    QString kindName, custName, custEgn, custBulstat;
    std::array<double, 12> months{};  // D1..D12
    // The partida (Part_Acc_Personal).
    QString ans, par, partName, internalAcc;
    double debit = 0, credit = 0, saldo = 0;
};
Obligation ReadObligation(fb::Transaction& tr, int obligationId);

// The basis the month choice proposes: "<kind> за <m> м./<year> г.", cut to 80.
QString BasisText(const QString& kindName, int month, int workYear);

// What is posted. amount is signed: the reversal posts a negative one.
struct Accrual {
    int obligationId = 0;
    int month = 0;  // the obligation's month, 1..12
    double amount = 0;
    QDate date;  // the posting date
    QString osn;
    QString refLetters = QStringLiteral("TI");
    QString token;  // ledger/postingtoken.h
};

// The refusal of the form's input (amount, basis, posting date in the financial year), empty when
// it may be posted; nothing for no month chosen is the caller's.
QString InputRefusal(const Accrual& a);

// The posting of an accrual: header and article built from the obligation read in the posting's
// transaction, and the raise of Taxes.D<m> after the article.
class TTaxFreeAccrual {
  public:
    explicit TTaxFreeAccrual(Accrual a) : a_(std::move(a)) {}
    // Reads the obligation and its accounts in tr and builds the document; the refusal's text, empty
    // when it may be posted.
    QString Build(fb::Transaction& tr);
    // Posts in the poster's active transaction, built again there first.
    ledger::PostedDocument Post(ledger::Poster& poster);

    void Recheck(ledger::Poster& poster, ledger::DocumentHeader& header);
    void AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc);
    const ledger::DocumentHeader& header() const { return header_; }
    const std::vector<ledger::Article>& articles() const { return articles_; }
    const Accrual& accrual() const { return a_; }

    // The posting month: today's calendar month.
    static int postingMonth();
    // Debit partida and credit revenue account, with the turnover of the account pair.
    static ledger::PostingProfile Profile();

  private:
    Accrual a_;
    ledger::DocumentHeader header_;
    std::vector<ledger::Article> articles_;
};

// "Осчетоводи" with the user: the refusals, the confirmation, one write transaction, the message.
// The posted document, or nothing (declined, refused or failed and rolled back whole).
std::optional<ledger::PostedDocument> PostAccrualInteractive(const Accrual& a);

}  // namespace taxfreeacc
