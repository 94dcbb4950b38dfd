#pragma once
// Fee invoicing at the desk: the entry dialog "Условие " (subject and kind of tax document)
// and the invoice form, where the cashier picks the recipient, adds rows from the catalogue of
// fees and services and posts an invoice with its cash receipt order, or a cash order alone.
// The rules are in feeinvoice.h.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "cashdesk/deskdocument.h"
#include "cashdesk/feeinvoice.h"
#include "ledger/postingtoken.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace grid {
class GridView;
}

// The main menu's entry point: the entry dialog, modal, freed on return.
void ShowFeeInvoicingEntry();
// The invoice form of a subject and a kind of tax document under the caption, modal.
void ShowInvoiceEntry(int subject, int viddocId, const QString& caption);

class TfrmBefDealF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmBefDealF(QWidget* parent = nullptr);

    // "Добре": the subject and the kind checked; kind 20 opens the invoice form.
    void OkClick();

    QComboBox* cbViddoc;   // "Вид документ"
    QComboBox* cbArticle;  // "Предмет "
    QPushButton* btnOk;
    QPushButton* btnExit;
    QPushButton* btnPkoAnnul;  // "Анулиране на ПКО"
    QPushButton* btnInvoiceStorno;  // "Анулиране на данъчен документ(Фактура,Известие и т.н.)"
    // Opens the invoice form (replaceable by tests).
    std::function<void(int subject, int viddocId, const QString& caption)> openInvoice = &ShowInvoiceEntry;
};

class TfrmInvF : public QDialog {
    Q_OBJECT
  public:
    TfrmInvF(int subject, int viddocId, QWidget* parent = nullptr);
    ~TfrmInvF() override;

    // The header emptied for a new document ("Нова"); the rows are kept.
    void Reset();
    // Leaving the search text: the person picked, or the one the text finds.
    void FindPerson();
    // The ellipsis of the search text: the persons register.
    void PickPersonClick();
    // "Премахни избрано лице".
    void RemovePersonClick();
    // "Нова стока услуга към фактурата".
    void AddRowClick();
    // "Премахни реда от фактурата": the current row.
    void RemoveRowClick();
    // "Отмени".
    void CancelRowsClick();
    // "Осчетоводи".
    void PostFeeInvoice();

    const TFeeRows& rows() const { return rows_; }
    bool personChosen() const { return recipient->chosen(); }
    int personId() const { return recipient->personId(); }
    int postingMonth() const { return month_; }

    // The row dialog; tests replace it. True when cancelled, otherwise the row is in Ttemp.
    std::function<bool(int unused, int subject)> askRow;

    desk::TRecipientPanel* recipient;
    desk::TSupplierBox* supplier;
    desk::TBankPanel* bank;
    desk::TPaymentKindPanel* payment;

    QLineEdit* edFind;  // "Идент.N:ДДС/ЕИК/ЕГН"
    QPushButton* btnFind;
    QPushButton* btnRemovePerson;
    QLabel* lbRName;
    QLabel* lbRVidIni;
    QLabel* lbRNasme;
    QLabel* lbRAddr;
    QLineEdit* edMol;  // "МОЛ."
    QLabel* lbInstitution;
    QLabel* lbEkatte;
    QLabel* lbAddress;
    QLabel* lbMol;
    QLabel* lbDnom;
    QLabel* lbBulstat;
    QLabel* lbPlace;     // "Място на сделката"
    QLabel* lbKindName;  // the yellow strip
    QPushButton* btnAddRow;
    QLineEdit* edNumber;       // "N:"
    QLineEdit* edDate;         // "Дата"
    QLineEdit* edReceiptDate;  // "Стоката/услугата получена на"
    QLineEdit* edReceiver;     // "От:"
    QLineEdit* edIdCard;       // "л.к. N:/Дата"
    QLineEdit* edCertificate;  // "Пълн.N:/дата"
    QLineEdit* edNotes;        // "Забележка"
    QLineEdit* edApplyOsn;     // "Основание за прилагане"
    QPushButton* btnApplyOsn;
    QLineEdit* edBank;
    QLineEdit* edBic;
    QLineEdit* edIban;
    QLineEdit* edPayCode;
    QPushButton* btnBank;
    QCheckBox* chkCash;  // "В брой"
    QCheckBox* chkBank;  // "Платежно нареждане"
    grid::GridView* grid;
    QLineEdit* edSum;    // "Сума"
    QLineEdit* edBase;   // "Дан.основа"
    QLineEdit* edRate;   // the VAT rate
    QLineEdit* edVat;    // "ДДС"
    QLineEdit* edTotal;  // "Сума за плащане"
    QAction* actAddRow;
    QAction* actRemoveRow;
    QAction* actCancelDeal;  // "Отмени сделката " has no action
    QPushButton* btnPost;    // "Осчетоводи"
    QPushButton* btnNew;     // "Нова"
    QPushButton* btnCancel;  // "Отмени"
    QPushButton* btnExit;    // "Изход"

  protected:
    void done(int result) override;

  private:
    void ShowRows();
    // The reads and checks of "Осчетоводи" before the posting: the posting ready, or false with
    // the user told why.
    bool PrepareFeeInvoice(std::optional<TFeePosting>& posting);

    int subject_;
    int viddocId_;
    QString viddocName_;
    QString danCode_;
    int month_ = 0;
    TFeeRows rows_;
    std::unique_ptr<desk::TRowsGrid> rowsGrid_;
    desk::TReceiverFields receiver_;
    desk::TNotesFields notes_;
    desk::TTotalsBoxes totals_;
    // The identity of the document on the screen: a second press never posts it twice.
    ledger::PostingToken token_;
};
