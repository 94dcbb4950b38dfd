#pragma once
// The desk payment of an obliged person's obligations, without its windows: the obligations the
// person may pay (register type 4, not subject to VAT) with the states of their partidas, the
// rules of the row dialog and of its two pickers (one month's due, the accrued interest), the
// checks before the posting, and the posting of the invoice. The document is a payment posting
// (cashdesk/feeinvoice.h) posted with its own profile of the one posting sequence: the rows'
// partidas raised, the account-pair turnover of today's month, no VAT line, and an Invoices row of
// kind 4.
// The windows are in frmtaxfreepay.h.

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "cashdesk/deskdocument.h"
#include "cashdesk/feeinvoice.h"
#include "foundation/data/globalrecords.h"
#include "ledger/posting.h"
#include "rent/payment/rentposting.h"

namespace fb {
class Transaction;
}

namespace taxfreepay {

constexpr int kSubject = 2;        // the Article of the obligations (Norders ARTICLEID, MASTERDEAL)
constexpr int kEntryInvoice = 20;  // "Фактура" of the entry dialog
constexpr int kEntryStorno = 99;   // "Сторниране на документ"
constexpr int kInvoiceViddoc = 4;  // the kind of tax document of the register row
inline const QString kInvoiceDanCode = QStringLiteral("01");

namespace texts {
inline const QString kNotThisSubject =
    QStringLiteral("Плащания по избрания от Вас предмет не се осъществяват от тази точка!");
inline const QString kChooseKind = QStringLiteral("Избери вид на документа");
// The row dialog.
inline const QString kChooseSubject = QStringLiteral("Избери предмет на плащането");
inline const QString kNoText = QStringLiteral("Не сте въвели счетоводен текст - основание");
inline const QString kNoQuantity = QStringLiteral("Невъведено количество на стоката или услугата");
inline const QString kNoPrice = QStringLiteral("Това, което продавате няма единична цена!");
inline const QString kNoDueAccount =
    QStringLiteral("Не откривам валидни счетоводни сметки за финансови задължения ");
inline const QString kNoInterestAccount =
    QStringLiteral("Не откривам валидни счетоводни сметки за допълнителни финансови задължения по договора");
// The pickers.
inline const QString kNoMonth =
    QStringLiteral("Не сте маркирали нито един месец с въведено финансово задължение");
inline const QString kTwoMonths = QStringLiteral(
    "маркирали сте повече от един месец с въведено финансово задължение!\rКогато е необходимо да "
    "отразите плащания за повече от един месец ги избирайте последователно един след друг.");
inline const QString kNoSum = QStringLiteral("Въведете сума за плащане");
inline const QString kNoBasis = QStringLiteral("Въведете основание за плащане");
inline const QString kChooseObligation = QStringLiteral("Изберете вида на задължение за плащане");
inline const QString kAboveBalance =
    QStringLiteral("Въведената сума за плащане надхвърля размера на задължението");
inline const QString kNoInterest = QStringLiteral("Липсват начислени лихви за плащане");
inline const QString kNoInterestSum = QStringLiteral("Въведете сума на лихви за плащане");
inline const QString kAboveInterest =
    QStringLiteral("Въведената сума за лихви за плащане надхвърля размера на начислените лихви");
// The payment window.
inline const QString kChoosePersonOfDeal = QStringLiteral("Моля изберете лицето по сделката");
inline const QString kNoRecipient =
    QStringLiteral("Първо въведете/изберете данни за получателя на фактурата");
inline const QString kBadInvoiceDate = QStringLiteral("Датата на фактурата не е валидна");
inline const QString kNoInvoicesAhead =
    QStringLiteral("Не сте настроили модел на работа с издаване на  фактури  за дължими суми");
inline const QString kChooseObligedPerson = QStringLiteral("Изберете първо задълженото лице");
inline const QString kPostingFailed =
    QStringLiteral("Грешка при осчетоводяване на фактура! Данните не са записани");
inline const QString kPosted = QStringLiteral("Осчетоводена е операция %1 за месец %2 [фактура N: %3 ]");
inline const QString kPrintFailed =
    QStringLiteral("Фактура N: %1 е осчетоводена, но не можа да бъде отпечатана: ");
}  // namespace texts

// ---------------------------------------------------------------- obligations and partidas

// One obligation of the person as VIEWTAXESFREEBYCUST_ID gives it; a null id or month is 0.
struct TObligation {
    int id = 0;
    QString kindName;
    int codeAnsR = 0, partidR = 0;  // the obligation itself
    int codeAnsL = 0, partidL = 0;  // its interest
    std::array<double, 12> months{};
    std::array<bool, 12> monthKnown{};  // the month's amount is not null
};

// The person's obligations of register type 4 in this office that are not subject to VAT, by id.
std::vector<TObligation> LoadObligations(fb::Transaction& tr, int custId);

// A partida's state (Part_Acc_Personal); not found for id 0 or a partida that is gone.
struct TPartidaState {
    bool found = false;
    double debit = 0, credit = 0, saldo = 0;
    QString text;  // RINTERNALACC
};
TPartidaState ReadPartidaState(fb::Transaction& tr, int partidaId);

// ---------------------------------------------------------------- rows

// "Плащане на:" of the row dialog; None until a kind is chosen.
enum class RowKind { None = -1, Due = 0, Interest = 1 };
QStringList RowKindTexts();

// What a picker hands back on "Добре"; all empty on "Изход".
struct TPick {
    int codeAns = 0;
    int partyId = 0;
    double amount = 0;
    QString basis;
    QString part;  // the partida's text
};

// What the row dialog holds when "Добре" is pressed.
struct TRowInput {
    RowKind kind = RowKind::None;
    QString text;
    QString unit;
    int quantity = 0;
    double price = 0;
    bool vatEnabled = false;  // "Начисли ДДС" is offered (the institution is registered for VAT)
    bool vatChecked = false;
};

// The checks of "Добре" in order, each a warning; then Ttemp is initialised and filled with the
// row. True when the row is in Ttemp.
bool AcceptRow(const TRowInput& in, const TPick& pick);

// The due picker: the sum of the ticked months and the basis "<kind> за <m> мес.".
double TickedSum(const TObligation& o, const std::array<bool, 12>& ticked);
QString DueBasis(const QString& kindName, const std::array<bool, 12>& ticked);
// The checks of its "Добре", each a warning; true when it may close with the pick.
bool AcceptDuePick(const std::array<bool, 12>& ticked, const TPick& pick, double balance);

// The interest picker: the basis "Платени лихви за <kind>" and the checks of its "Добре".
QString InterestBasis(const QString& kindName);
bool AcceptInterestPick(const TPick& pick, double balance);

// ---------------------------------------------------------------- posting

// The person the recipient box shows, as the search read it.
struct TPayer {
    int id = 0;
    QString egn, bulstat, vatn, name, nasme, addr, mol;
};

// What the payment window hands to the posting: a payment under no register, whose payer is the
// person the recipient box shows (the desk's payer fields are taken from it).
struct TPaymentInput : TDeskPaymentInput {
    QString identifier;           // "Идент.N:ДДС/ЕИК/ЕГН"
    bool chosen = false;          // a person was found
    std::optional<TPayer> payer;  // the recipient's row, while it is read
};

// The checks before the accounts are asked, in their order: the refusal text, or empty with
// the date and the payment kind of the input set. Only the lower bound 01.01.2000 holds for
// the date.
QString PaymentRefusal(TPaymentInput& in, const TRentRows& rows);

// The rows' partidas raised through the partida procedure, the account-pair turnover raised,
// no closed-month test; only a text-only row may be of 0.00.
ledger::PostingProfile PaymentProfile();

// One posting of the invoice: the payment posting of the payer with register type 4, the rows'
// partidas raised and the invoice number of this register. Build it, Prepare it and Post it in an
// active transaction, or through PostPaymentInteractive. The credit accounts are read again inside
// the posting's transaction and the invoice number is drawn there, so a failure gives it back.
class TTaxFreePosting : public TPaymentPosting {
  public:
    TTaxFreePosting(TPaymentInput input, std::vector<TRentRow> rows, TDTRec accounts);

    // Reads the credit accounts and builds the header and the articles. Throws RuleError
    // when an account does not give exactly one row.
    void Prepare(fb::Transaction& tr) override;
    // The accounts again, then the invoice number.
    void Number(ledger::Poster& poster, ledger::DocumentHeader& header) override;

    const TPaymentInput& input() const { return in_; }

  private:
    TPaymentInput in_;
    std::vector<TRentRow> rows_;
};

// The confirmation, "Осчетоводявам", one write transaction and the success message. The
// document, or nothing when declined, refused or failed (then rolled back whole).
std::optional<ledger::PostedDocument> PostPaymentInteractive(TTaxFreePosting& posting);

using TPosted = desk::TPaymentPosted;

// "Осчетоводи сделката": the checks, the accounts dialog, the records of the printouts, the
// posting and the print dialog. The posted document, or nothing.
std::optional<TPosted> PostTaxFreeInvoice(TPaymentInput input, const TRentRows& rows);

}  // namespace taxfreepay
