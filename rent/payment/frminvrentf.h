#pragma once
// "Плащане по договор за наем": the cashier's desk for one rent contract. The window shows the
// tenant, the contract and its balances, composes the rows of one document and posts them
// (the rules are in rentposting.h); it stays open for the next document until "Изход".

#include <QDialog>
#include <functional>
#include <memory>

#include "cashdesk/deskdocument.h"
#include "ledger/postingtoken.h"
#include "platform/fb/transaction.h"
#include "rent/payment/rentposting.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
namespace grid {
class GridView;
}

class TfrmInvRentF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInvRentF(int contractId, QWidget* parent = nullptr);
    ~TfrmInvRentF() override;

    // Reads the contract, its tenant and balances and resets the document; false when the
    // contract cannot be read (the error was shown).
    bool ShowContract();
    // The fields back to a new document ("Отмени" after its question, and each showing).
    void Reset();

    // "Плащане на: [ред към фактурата]".
    void AddRowClick();
    // "Премахни реда от фактурата".
    void RemoveRowClick();
    // "Добави "Такса смет" към сумата" and "Добави изчислена "Такса смет"".
    void AddTrashOfRowClick();
    void AddTrashAmountClick();
    // "Осчетоводи".
    void PostClick();
    // "Отмени".
    void CancelClick();
    void LixClick();
    void UnpaidInvoicesClick();

    const TRentRows& rows() const { return rows_; }
    int contractId() const { return contractId_; }
    int tenantId() const { return custId_; }
    int documentMonth() const { return month_; }

    // The row dialogs; tests replace them. askRow: true when cancelled, otherwise the row is
    // in Ttemp. askTrash: the amount, 0 when cancelled.
    std::function<bool(int contractId, int& vatFlag)> askRow;
    std::function<double()> askTrash;

    desk::TRecipientPanel* tenant;
    desk::TBankPanel* bank;
    desk::TPaymentKindPanel* payment;

    // Tenant.
    QLabel* lbName;
    QLabel* lbVidIni;
    QLabel* lbNasme;
    QLabel* lbAddr;
    QLabel* lbEgn;
    QLabel* lbBulstat;
    QLabel* lbVatn;
    QLineEdit* edtMol;  // "МОЛ."
    // Contract.
    QLabel* lbNDog;
    QLabel* lbDateOk;
    QLabel* lbDateDo;
    QLabel* lbVidName;
    QLabel* lbRent;  // "Наемна цена:"
    QLabel* lbStaticTrash;
    QLabel* lbRej;
    QLabel* lbDds;
    QLabel* lbOlix;
    QLabel* lbRentPart;
    QLabel* lbRentSaldo;
    QLabel* lbLixPart;
    QLabel* lbLixSaldo;
    QLabel* lblOnrPlace;  // "Място на сделката"
    QLabel* lbKindName;   // the name of the invoice kind above the rows
    QLabel* lblChk;       // "Има неплатени фактури"
    QTimer* tmBlink;
    // Document.
    QLineEdit* EdtInvNum;
    QLineEdit* edtInvDAte;
    QLineEdit* edtPolDAte;
    QLineEdit* edtPol;
    QLineEdit* edtLK;
    QLineEdit* edtUdoNum;
    QCheckBox* cbCashe;
    QCheckBox* cbNoCashe;
    QLineEdit* edtBank;
    QLineEdit* edtBIC;
    QLineEdit* edtIBAN;
    QLineEdit* edtPayCode;
    QPushButton* btnBank;
    QLineEdit* edtNotes;
    QLineEdit* edtApplyOsn;
    QPushButton* btnApplyOsn;
    grid::GridView* grid;
    QLineEdit* nAmount_Items;
    QLineEdit* nAmount_dds_base;
    QLineEdit* nAmount_DDS_rate;
    QLineEdit* nAmount_DDS;
    QLineEdit* nAmount_Total;
    QAction* N1;
    QAction* N2;
    QAction* N4;
    QAction* N5;
    QPushButton* btnAddRow;
    QPushButton* btnPost;    // "Осчетоводи"
    QPushButton* btnCancel;  // "Отмени"
    QPushButton* btnExit;    // "Изход"
    QPushButton* btnFinPlan;
    QPushButton* btnPayments;
    QPushButton* btnContract;
    QPushButton* btnNotes;
    QPushButton* btnUnpaid;
    QPushButton* btnObject;
    QPushButton* btnLix;

  protected:
    void done(int result) override;

  private:
    bool ReadContract();
    void ReadBalances();
    void ReadTenant();
    void ReadLix();
    void CheckUnpaid();
    void Blink();
    void ShowRows();
    bool TrashAllowed();
    void ContractSheetClick();
    void NotesClick();
    void ObjectClick();

    int contractId_;
    int custId_ = 0;
    int objId_ = 0;
    int rentPartida_ = 0;
    int month_ = 0;
    bool contractRead_ = false;
    QString viddocName_, danCode_;
    TRentPaymentInput tenant_;
    TRentRows rows_;
    std::unique_ptr<desk::TRowsGrid> rowsGrid_;
    desk::TInvoiceTitle title_;
    desk::TPaymentFooter footer_;
    // The identity of the document on the screen: a second press never posts it twice.
    ledger::PostingToken token_;
    fb::Transaction trA_;
    fb::Transaction trCust_;
};
