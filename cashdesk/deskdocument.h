#pragma once
// The pieces a desk window that takes money is built from: the recipient panel, the supplier
// box, the bank, the payment kind, the notes with the legal basis, the rows grid over the fee
// document's rows, the read-only totals, the action row with its questions, and the print
// dialog after a posting. A window creates them in the order its fields are visited (the tab
// order is the order of creation), lays them out and adds what only it has.

#include <QGroupBox>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cashdesk/feeinvoice.h"
#include "platform/fb/transaction.h"
#include "platform/fb/value.h"

class QAction;
class QCheckBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
namespace grid {
class GridView;
}
namespace ledger {
struct PostedDocument;
}

namespace desk {

// Today as the document boxes show it, "dd.MM.yyyy".
QString TodayText();
// A read-only box; an amount box is right-aligned.
QLineEdit* ReadOnlyBox(QWidget* parent);
QLineEdit* AmountBox(QWidget* parent);
// The "..." beside a field: narrow, and Enter in the window does not press it.
QPushButton* EllipsisButton(QWidget* parent);
// The big bold title of the document ("ФАКТУРА").
QLabel* DocumentTitle(const QString& text, QWidget* parent);

// The title row of a payment's invoice: "ФАКТУРА", "N:" with the number the posting gives
// ("EdtInvNum", 10, not editable), "Дата" ("edtInvDAte", 10, "99.99.9999") and, under
// receivedLabel, the day of the service ("edtPolDAte", 10, not editable), which follows "Дата".
struct TInvoiceTitle {
    QHBoxLayout* row;
    QLineEdit *edNumber, *edDate, *edReceived;
};
TInvoiceTitle MakeInvoiceTitle(QWidget* parent, const QString& receivedLabel);

// ---------------------------------------------------------------- recipient

// A person as Cust_By_Id and FindCust return it, the texts as stored.
struct TDeskPerson {
    int id = 0;
    QString egn, bulstat, vatn, name, vidIni, nasme, addr, mol;
};

struct RecipientOptions {
    QString title = QStringLiteral("Получател");
    // The identifier search "Идент.N:ДДС/ЕИК/ЕГН" with the register's "..." and
    // "Премахни избрано лице"; without it the window gives the person.
    bool search = true;
    // The person's "ЕГН", "ЕИК" and "Идент.N:ДДС" under the address.
    bool identifiers = false;
    bool wrapAddress = false;
    const char* molName = "edMol";
};

// The recipient: name, kind of settlement, settlement, address and the editable "МОЛ." (40);
// with the search, the person is found by identifier (FindCust) or by id (Cust_By_Id).
class TRecipientPanel : public QGroupBox {
    Q_OBJECT
  public:
    TRecipientPanel(const RecipientOptions& options, QWidget* parent);
    ~TRecipientPanel() override;

    // Leaving the search text: the person picked, or the one the text finds (a new person is
    // offered when none is found).
    void Find();
    // The "..." of the search text: the persons register.
    void Pick();
    // "Премахни избрано лице": no person; labels, "МОЛ." and the search text emptied, the
    // person's query closed, the focus in the search text.
    void Remove();
    // The person's query closed (the window closes).
    void EndReading();
    // The person's labels (and identifiers); "МОЛ." is left to the caller.
    void Show(const TDeskPerson& person);
    void ClearLabels();

    bool chosen() const { return chosen_; }
    int personId() const { return personId_; }
    const std::optional<TDeskPerson>& person() const { return person_; }

    QLineEdit* edFind = nullptr;  // "Идент.N:ДДС/ЕИК/ЕГН"
    QPushButton* btnFind = nullptr;
    QPushButton* btnRemovePerson = nullptr;
    QLabel* lbName;
    QLabel* lbVidIni;
    QLabel* lbNasme;
    QLabel* lbAddr;
    QLabel* lbEgn = nullptr;
    QLabel* lbBulstat = nullptr;
    QLabel* lbVatn = nullptr;
    QLineEdit* edMol;  // "МОЛ."

  signals:
    // A person found by the search was shown, with the person's "МОЛ.".
    void personShown();
    // The person was removed from the search panel.
    void personRemoved();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The person found shown, "МОЛ." with the person's.
    void ShowFound();
    bool Read(const QString& sql, const QString& param, const fb::Value& value, int* rows);

    int personId_ = 0;
    bool chosen_ = false;
    bool searching_ = false;  // a message of the search takes the focus from the search text
    std::optional<TDeskPerson> person_;
    fb::Transaction trPerson_;
};

// Reads the person of a statement over Cust_By_Id or FindCust; *rows counts the rows up to
// two, *found says whether the first row names a person. A person is returned only when
// exactly one row names one.
std::optional<TDeskPerson> ReadDeskPerson(fb::Transaction& tr, const QString& sql, const QString& param,
                                          const fb::Value& value, int* rows, bool* found);

// ---------------------------------------------------------------- supplier

// "Доставчик": the institution as the printouts name it, with "Място на сделката".
class TSupplierBox : public QGroupBox {
    Q_OBJECT
  public:
    explicit TSupplierBox(QWidget* parent);
    // Fills the issuer record (FillIOFromInstitution) and shows it.
    void Fill();

    QLabel *lbInstitution, *lbEkatte, *lbAddress, *lbMol, *lbDnom, *lbBulstat, *lbPlace;
};

// ---------------------------------------------------------------- receiver, notes, bank, payment

// The representative who received the document: "От:", "л.к. N:/Дата", "Пълн.N:/дата" (40 each).
struct TReceiverFields {
    QLineEdit *edReceiver, *edIdCard, *edCertificate;
    void Clear();
};
TReceiverFields AddReceiverRows(QFormLayout* form, QWidget* parent, const char* receiverName,
                                const char* idCardName, const char* certificateName);

// "Забележка" (40) and "Основание за прилагане" (40) with its "..." (PickApplyOsn, the trimmed
// choice replaces the text).
struct TNotesFields {
    QLineEdit *edNotes, *edApplyOsn;
    QPushButton* btnApplyOsn;
    void Clear();
};
TNotesFields AddNotesRows(QFormLayout* form, QWidget* parent, const char* notesName,
                          const char* applyOsnName);

struct BankNames {
    const char *bank, *bic, *iban, *payCode;
};

// "Банка и банкова с-ка": bank (50), "BIC:" (30), "IBAN:" (30), "Код" (10) and the "..." of
// PickBank, which copies TBanks into them. compact puts "Код" on the row of BIC and IBAN.
class TBankPanel : public QGroupBox {
    Q_OBJECT
  public:
    TBankPanel(QWidget* parent, const BankNames& names, bool compact = false);
    // TBanks and the four fields emptied.
    void Clear();
    void PickClick();

    QLineEdit *edBank, *edBic, *edIban, *edPayCode;
    QPushButton* btnBank;
};

// "Начин на плащане": "В брой" and "Платежно нареждане", ticking one unticks the other.
class TPaymentKindPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit TPaymentKindPanel(QWidget* parent, bool vertical = false);
    void Set(int paymentKind);
    // kPayCash, kPayBank, or -1 with neither ticked.
    int kind() const;

    QCheckBox *chkCash, *chkBank;
};

// ---------------------------------------------------------------- rows and totals

struct RowsGridOptions {
    QString addText;                 // the context command that adds a row (Insert)
    bool amountTwoDecimals = false;  // "Кол-во" as "##0.00"
    bool priceAsSum = false;         // "Ед.цена" with two decimals
};

// The rows of the document: "N:", the text, "Мярка", "Кол-во", "Ед.цена", "Стойност", at least
// five rows high, with the context commands to add a row (Insert, also in the window) and
// "Премахни реда от фактурата"; a window adds its own commands after them.
class TRowsGrid {
  public:
    TRowsGrid(QWidget* window, const RowsGridOptions& options);
    template <class Row>
    void Show(const std::vector<Row>& rows) {
        std::vector<const TFeeRow*> list;
        for (const Row& r : rows) list.push_back(&r);
        ShowRows(list);
    }
    // The current row, or -1 when none of count rows is current.
    int currentRow(size_t count) const;

    grid::GridView* grid;
    QAction* actAddRow;
    QAction* actRemoveRow;

  private:
    void ShowRows(const std::vector<const TFeeRow*>& rows);
    bool priceAsSum_;
};

// The read-only totals "Сума", "Дан.основа", the rate, "ДДС", "Сума за плащане".
struct TTotalsBoxes {
    QLineEdit *edSum, *edBase, *edRate, *edVat, *edTotal;
    void Show(const TFeeTotals& totals);
};
// Right-aligned amount boxes, or plain read-only boxes.
TTotalsBoxes MakeTotalsBoxes(QWidget* parent, bool rightAligned = true);
// The boxes in a form, the rate under its label (empty for none).
QFormLayout* TotalsForm(const TTotalsBoxes& boxes, const QString& rateLabel);

// The lower part of the window of a payment under a register: at the left the receiver's rows
// ("edtPol", "edtLK", "edtUdoNum"), the notes ("edtNotes", "edtApplyOsn") and the bank ("edtBank",
// "edtBIC", "edtIBAN", "edtPayCode"; compactBank as TBankPanel's compact), at the right the payment
// kind and the totals.
struct TPaymentFooter {
    QHBoxLayout* row;
    TReceiverFields receiver;
    TNotesFields notes;
    TBankPanel* bank;
    TPaymentKindPanel* payment;
    TTotalsBoxes totals;
    // A new document: no bank, notes or receiver, paid "В брой".
    void Clear();
};
TPaymentFooter MakePaymentFooter(QWidget* parent, bool compactBank);

// The payment's fields as its posting takes them: the payment kind, "Дата" and the day of the
// service, "МОЛ." (mol), the receiver, the notes and the bank chosen (TBanks).
void ReadPaymentFields(TDeskPaymentInput& in, const TInvoiceTitle& title, const QLineEdit* mol,
                       const TPaymentFooter& footer);

// ---------------------------------------------------------------- actions

struct ActionRowOptions {
    bool newButton = false;
    bool cancelButton = true;
    bool alignRight = false;  // all at the right; otherwise "Изход" alone at the right
};

// "Осчетоводи", "Нова", "Отмени", "Изход" (rejects the window); no button is pressed by Enter
// in a field unless the window wants it.
struct TActionRow {
    QHBoxLayout* row;
    QPushButton* btnPost;
    QPushButton* btnNew = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnExit;
};
TActionRow MakeActionRow(QDialog* window, const ActionRowOptions& options);

// "Отмени": false with a warning when no row was counted, otherwise the confirmation.
bool ConfirmCancelRows(int counter);
// Closing with counted rows: the question whether to drop them; true to close.
bool ConfirmCloseWithRows(int counter);
// The same for the document under the window's `token`: while a press of it lost its answer the
// desk finds out first, and a document that may be written is never called unposted
// (ledger::MayLeaveDocument).
bool ConfirmCancelRows(int counter, const QString& token);
bool ConfirmCloseWithRows(int counter, const QString& token);

// The refusals a payment's posting finds before anything is written: the accounts it was given
// (`refusal`), then what `prepare` reads in a read-only transaction of its own, a row in limbo
// among them (ledger::ShowInLimboRefusal) and a server out of reach
// (ledger::ShowServerUnreachableRefusal). Each is told to the user; false when refused.
bool PreparePosting(const QString& refusal, const std::function<void(fb::Transaction&)>& prepare);
// The server's date of a press into `date`; false, with the posting's refusal shown, when the
// server cannot be reached (ledger::ShowServerUnreachableRefusal).
bool ReadServerDate(QDate& date);

// The print dialog of a posted document.
void ShowPostedDocumentPrint(const ledger::PostedDocument& posted, bool taxable, int paymentKind,
                             const QString& kindName, int kindDoc);

// ---------------------------------------------------------------- payments under a register

struct TPaymentPosted {
    int orderId = 0;
    QString number;
};

// How a family posts its payment from "Осчетоводи"; its callbacks see the family's input, the one
// PostPayment fills.
struct TPaymentFamily {
    int subject = 0;
    // The closed months are tested before the accounts are asked (a family that posts into today's
    // month leaves it to the posting).
    bool testMonths = true;
    // With a text, a printout that fails after the posting is told (%1 the number) with the error's
    // own text, the document staying posted; without, the failure is passed on.
    QString printFailedText;
    // The checks before the accounts are asked: the refusal, or empty with the date and the
    // payment kind of the input set.
    std::function<QString()> refusal;
    // The posting of the input over the accounts chosen.
    std::function<std::unique_ptr<TPaymentPosting>(const TDTRec& accounts)> make;
    // The posting with the user: PostPaymentInteractive (feeinvoice.h) with the family's texts and databases.
    std::function<std::optional<ledger::PostedDocument>(TPaymentPosting& posting)> post;
};

// "Осчетоводи" of the input in: the server date, the checks, the month test, the accounts dialog
// (for the totals and the basis of the first row), the institution and the payer in the records
// of the printouts, the posting prepared and posted, and the print dialog. The posted document,
// or nothing.
std::optional<TPaymentPosted> PostPayment(TDeskPaymentInput& in, const TFeeTotals& totals,
                                          const QString& basis, const TPaymentFamily& family);

}  // namespace desk
