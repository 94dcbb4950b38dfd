#pragma once
// The rules of the rows of a rent payment: what each subject of "Ред от фактурата" credits
// and proposes, the checks of "Добре" that leave the row in Ttemp, and the checks of the two
// obligation pickers. The windows of rentrowdialogs.h only collect the input and show the
// results.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace fb {
class Transaction;
}

// The subjects of "Плащане на:", in the order of the list.
enum class RentRowSubject { Rent = 0, RentInterest = 1, Obligation = 2, ObligationInterest = 3, Trash = 4 };

// The texts of the list "Плащане на:".
QStringList RentRowSubjectTexts();

// What the row dialog reads of the contract when it is shown; null integers and balances
// are read as 0.
struct TRentRowContract {
    int codeAnsR = 0, codeAnsL = 0;  // the rent and interest receivable accounts
    int partidR = 0, partidL = 0;    // the rent and interest partidas
    QString partR, partL;            // their texts
    int isRej = 0;                   // additional obligations are kept for the contract
    int isOlix = 0;                  // interest is charged
    double rSd = 0, lSd = 0;         // the balances of the two partidas, credit minus debit
    int vatDue = 0;                  // VAT is due under the contract (the view's flag)
    int isDds = 0;                   // the contract's own flag, which ticks "Начисли ДДС"
    double rent = 0;

    // A negative balance of the interest partida is a debt: that much interest is due.
    double InterestDue() const { return lSd < 0 ? -lSd : 0; }
};

// Reads the contract through the transaction, committing it first when it is active so
// the balances are fresh.
TRentRowContract LoadRentRowContract(fb::Transaction& tr, int contractId);

// What a row credits: the account, the partida and its text, and whether VAT is due on it.
struct TRentRowTarget {
    int codeAns = 0;
    int partyId = 0;
    QString part;
    int vatDue = 0;
};

// What an obligation picker returns on "Добре"; all empty on "Изход".
struct TRentTaxPick {
    int codeAns = 0;
    int vatDue = 0;
    double amount = 0;
    QString part;   // the partida's text
    QString basis;  // the basis typed in the picker
    int partyId = 0;
};

// The dialogs a subject change may open; the window passes the real ones.
struct TRentRowAsk {
    std::function<void(int contractId, TRentTaxPick&)> pickTax;
    std::function<void(int contractId, TRentTaxPick&)> pickTaxInterest;
    std::function<void(double& base)> askTrashBase;
};

// The fields of the dialog after a change of the subject.
struct TRentRowFields {
    QString text;
    int quantity = 1;
    double price = 0;
    std::optional<bool> vatTicked;  // set: "Начисли ДДС" is ticked or cleared when it is enabled
    bool showInterest = false;      // the panel "Дължими лихви по договора"
};

// What the row dialog holds when "Добре" is pressed.
struct TRentRowInput {
    RentRowSubject subject = RentRowSubject::Rent;
    QString text;
    QString unit;
    int quantity = 0;
    double price = 0;
    bool vatEnabled = false;  // "Начисли ДДС" is offered (the institution is registered for VAT)
    bool vatChecked = false;
};

// The rules of one showing of "Ред от фактурата" for a contract. The target is kept between
// changes of the subject, as the dialog keeps it.
class TRentRowRules {
  public:
    TRentRowRules(int contractId, TRentRowContract contract) : contractId_(contractId), contract_(contract) {}

    // Applies a subject: sets the target and returns the fields to show (the rent's text
    // names the month of `today`). Opens the pickers and the base dialog through `ask`, and
    // shows the subject's messages.
    TRentRowFields ApplySubject(RentRowSubject subject, const TRentRowAsk& ask, const QDate& today);

    // The checks of "Добре" in order, each a warning that keeps the dialog open (the VAT
    // question refused keeps it open without one); then Ttemp is cleared and filled with
    // the row. True when the row is in Ttemp, and then vatFlag is 1 for a row with VAT.
    bool Accept(const TRentRowInput& in, int& vatFlag) const;

    const TRentRowContract& Contract() const { return contract_; }
    const TRentRowTarget& Target() const { return target_; }

  private:
    int contractId_;
    TRentRowContract contract_;
    TRentRowTarget target_;
};

// The household-waste fee on a base: the configured per mille, rounded to the stotinka.
double RentTrashFee(double base);

// The obligation pickers: the one of the obligation itself and the one of its interest.
enum class RentTaxPicker { Obligation, Interest };

// Whether the picker's "Добре" is enabled for the balance of the shown partida (none: no
// partida row): any balance for the obligation, a debt for its interest.
bool RentTaxPickEnabled(RentTaxPicker picker, std::optional<double> balance);

// The checks of the picker's "Добре" in order, each a warning; true when the picker may
// close with the choice.
bool AcceptRentTaxPick(RentTaxPicker picker, const TRentTaxPick& pick, double balance);
