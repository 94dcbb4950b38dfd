#pragma once
// The desk payment of an obliged person's obligations: the entry dialog "Условие"
// (TfrmBefDealTaxFreeF), the invoice "Фактура" (TfrmInvTaxFreeF) made of the desk document pieces,
// its row dialog "Ред от фактурата" (TfrmInvRowTaxFreeF) and the two pickers of what a row pays:
// one month's due (TfrmTaxFreeKTF) or the accrued interest (TfrmTaxFreeKTLF) of an obligation.
// The rules are in taxfreepayment.h.

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "cashdesk/deskdocument.h"
#include "ledger/postingtoken.h"
#include "obligations/taxfreepayment.h"
#include "platform/fb/transaction.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

// The main menu's entry point: the entry dialog, modal, freed on return.
void ShowTaxFreePayment();
// The invoice of a subject and a kind of document under the caption, modal.
void ShowTaxFreeInvoice(int subject, int viddocId, const QString& caption);
// "Ред от фактурата" for the person: false when a row was confirmed (then Ttemp holds it),
// true on "Изход".
bool AskTaxFreeInvoiceRow(int custId);
// The pickers: the choice on "Добре", all empty on "Изход".
taxfreepay::TPick AskTaxFreeDuePayment(int custId);
taxfreepay::TPick AskTaxFreeInterestPayment(int custId);

class TfrmBefDealTaxFreeF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmBefDealTaxFreeF(QWidget* parent = nullptr);

    // "Добре" (also Enter): the subject and the kind checked; the dialog stays open.
    void OkClick();

    QComboBox* ViddocCombo;  // "Вид документ"
    QComboBox* dblArticle;   // "Предмет"
    QPushButton* btnOk;
    QPushButton* btnExit;
    // The invoice and the annulment (replaceable by tests).
    std::function<void(int subject, int viddocId, const QString& caption)> openInvoice = &ShowTaxFreeInvoice;
    std::function<void()> openStorno;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TfrmInvTaxFreeF : public QDialog {
    Q_OBJECT
  public:
    TfrmInvTaxFreeF(int subject, int viddocId, QWidget* parent = nullptr);
    ~TfrmInvTaxFreeF() override;

    // "Нова": the header emptied for a new document; the rows are kept.
    void ResetTaxFreeInvoice();
    // Leaving the identifier: the person picked, or the one the text finds.
    void FindTaxFreeRecipient();
    void AddRowClick();
    void RemoveRowClick();
    // "Отмени сделката".
    void CancelDealClick();
    // "Осчетоводи сделката".
    void PostTaxFreeInvoice();
    // "Плащания" and "Неплатени фактури".
    void PaymentsClick();
    void UnpaidInvoicesClick();

    const TRentRows& rows() const { return rows_; }
    int personId() const { return recipient->personId(); }
    bool personChosen() const { return recipient->chosen(); }
    int postingMonth() const { return month_; }
    const QString& kindName() const { return viddocName_; }

    // The row dialog; tests replace it. True when cancelled, otherwise the row is in Ttemp.
    std::function<bool(int custId)> askRow = &AskTaxFreeInvoiceRow;

    desk::TRecipientPanel* recipient;
    desk::TSupplierBox* supplier;
    desk::TPaymentKindPanel* payment;
    QLineEdit* edtVATN;  // "Идент.N:ДДС/ЕИК/ЕГН"
    QLineEdit* edtMOl;   // "МОЛ."
    QLineEdit* EdtInvNum;
    QLineEdit* edtInvDAte;
    QLabel* lbKindName;
    QPushButton* btnAddRow;
    grid::GridView* grid;
    QLineEdit* edtPolSO;    // "Отговорен за стопанската операция"
    QLineEdit* edtPolDAte;  // "Стоката/услугата получена на"
    QLineEdit* edtPol;      // "От:"
    QLineEdit* edtLK;
    QLineEdit* edtUdoNum;
    QCheckBox* cbCashe;
    QCheckBox* cbNoCashe;
    QLineEdit* nAmount_Items;  // "Всичко"
    QLineEdit* nAmount_DDS;    // "ДДС"
    QLineEdit* nAmount_Total;  // "Общо"
    QPushButton* btnPost;
    QPushButton* btnNew;
    QPushButton* btnCancel;
    QPushButton* btnExit;
    QPushButton* btnPayments;
    QPushButton* btnUnpaid;

  protected:
    void done(int result) override;

  private:
    void ShowRows();

    int subject_;
    int viddocId_;
    QString viddocName_;
    int month_ = 0;
    TRentRows rows_;
    std::unique_ptr<desk::TRowsGrid> rowsGrid_;
    desk::TReceiverFields receiver_;
    // The identity of the document on the screen: a second press never posts it twice.
    ledger::PostingToken token_;
};

class TfrmInvRowTaxFreeF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInvRowTaxFreeF(int custId, QWidget* parent = nullptr);

    taxfreepay::TRowInput Input() const;
    const taxfreepay::TPick& Pick() const { return pick_; }
    void OkClick();

    // The pickers; tests replace them.
    std::function<taxfreepay::TPick(int custId)> askDue = &AskTaxFreeDuePayment;
    std::function<taxfreepay::TPick(int custId)> askInterest = &AskTaxFreeInterestPayment;

    QComboBox* ComboBox1;  // "Плащане на:"
    QLineEdit* edtName;    // "Счетоводен текст [основание за плащането]"
    QComboBox* MeasureCombo;
    QLineEdit* edtPrice;  // "Ед.Цена"
    QSpinBox* edtAmount;  // "Кол-во"
    QCheckBox* cbHasDDS;  // "Начисли ДДС"
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void KindChanged();
    void EnableFields(bool enabled);

    int custId_;
    taxfreepay::TPick pick_;
};

// The two pickers share the person, the obligations, the partidas' panel and the month list.
class TfrmTaxFreeKTBase : public QDialog {
    Q_OBJECT
  public:
    taxfreepay::TPick Pick() const { return pick_; }
    // Chooses the obligation of that row of the lookup (-1: none).
    void ChooseObligation(int index);
    const std::vector<taxfreepay::TObligation>& obligations() const { return obligations_; }
    double balance() const { return balance_; }

    QPlainTextEdit* memCust;  // "Задължено лице"
    QComboBox* dblTaxes;      // the person's obligations
    QGroupBox* pnlState;
    QLabel* lbDebitR;
    QLabel* lbCreditR;
    QLabel* lbSaldoR;
    QLabel* lbDebitL;
    QLabel* lbCreditL;
    QLabel* lbSaldoL;
    QTreeWidget* lstMonths;  // "Месец", "Дължими за месеца"
    QLineEdit* nsuma;        // "Сума за плащане "
    QLineEdit* Osn;          // "Основание за плащането"
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    TfrmTaxFreeKTBase(bool interest, int custId, QWidget* parent);
    // The caption, the instruction and the group's title.
    void Finish(const QString& caption, const QString& instruction, const QString& group);
    virtual void ObligationChosen() {}
    virtual void MonthTicked() {}
    virtual bool Accept(const taxfreepay::TPick& pick) = 0;
    void done(int result) override;
    const taxfreepay::TObligation* chosen() const;
    void BuildMonths();

    bool interest_;
    int custId_;
    fb::Transaction tr_;
    std::vector<taxfreepay::TObligation> obligations_;
    int codeAns_ = 0, partyId_ = 0;
    QString part_;
    double balance_ = 0;
    taxfreepay::TPick pick_;

  private:
    void OkClick();
    QLabel* instruction_;
    QGroupBox* group_;
};

class TfrmTaxFreeKTF : public TfrmTaxFreeKTBase {
    Q_OBJECT
  public:
    explicit TfrmTaxFreeKTF(int custId, QWidget* parent = nullptr);
    std::array<bool, 12> Ticked() const;
    // Ticks or unticks a month (1..12) as the cashier does.
    void TickMonth(int month, bool ticked);

  protected:
    void ObligationChosen() override;
    void MonthTicked() override;
    bool Accept(const taxfreepay::TPick& pick) override;
};

class TfrmTaxFreeKTLF : public TfrmTaxFreeKTBase {
    Q_OBJECT
  public:
    explicit TfrmTaxFreeKTLF(int custId, QWidget* parent = nullptr);

  protected:
    void ObligationChosen() override;
    bool Accept(const taxfreepay::TPick& pick) override;
};
