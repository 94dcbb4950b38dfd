#pragma once
// The desk payment of licence fees: the person search "Търсене на лице от клиентски регистър"
// (TfrmFindLicF) and the payment document "Плащане на годишни такси по лицензии" (TfrmInvLicF),
// made of the desk document pieces; the rules are in licpayment.h.

#include <QDialog>
#include <functional>
#include <memory>

#include "cashdesk/deskdocument.h"
#include "ledger/postingtoken.h"
#include "licences/licpayment.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace grid {
class GridView;
}

namespace lictexts {
inline const QString kNoCriterion =
    QStringLiteral("Първо укажете критерия си за търсене на лице от регистъра");
inline const QString kNoFees = QStringLiteral(
    "За избраното от Вас лице липсват данни за въведени годишни такси по издадени документи "
    "[лицензии,разрешителни и др.]");
inline const QString kNoFeeAccount =
    QStringLiteral("Не сте настроили параметри за счетоводни сметки за годишни такси по лицензии");
inline const QString kNoLixAccount =
    QStringLiteral("Не сте настроили параметри за счетоводни сметки за лихви по годишни такси по лицензии");
inline const QString kNoPersonFees = QStringLiteral("Грешка при извличане на данни за лицензии на лицето");
}  // namespace lictexts

class TfrmFindLicF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFindLicF(QWidget* parent = nullptr);

    void SearchClick();  // "Търси"
    void AgainClick();   // "Отново"
    void ChooseClick();  // "Избор"

    // Opens the payment of the person; tests replace it.
    std::function<void(int custId)> openPayment;

    QLineEdit* edtEgn;
    QLineEdit* edtBulstat;
    QLineEdit* edtName;
    grid::GridView* Grid;
    QPushButton* btnSearch;
    QPushButton* btnAgain;
    QPushButton* btnChoose;
    QPushButton* btnExit;
};

class TfrmInvLicF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInvLicF(int custId, QWidget* parent = nullptr);

    // Reads the person and the kind of document and resets the document; false (after the
    // message) when the person's fees cannot be read.
    bool ShowPerson();
    void Reset();
    void AddRowClick();
    void RemoveRowClick();
    void PostClick();
    void CancelClick();
    void PaymentsClick();

    const lic::TLicRows& rows() const { return rows_; }

    // The row dialog; tests replace it. True when cancelled, otherwise the row is in Ttemp.
    std::function<bool(int custId, int& feeId, int& vatFlag, lic::LicPart& part, const lic::TLicRows* rows)>
        askRow;

    desk::TRecipientPanel* person;
    desk::TSupplierBox* supplier;
    desk::TBankPanel* bank;
    desk::TPaymentKindPanel* payment;
    QLineEdit* EdtInvNum;
    QLineEdit* edtInvDAte;
    QLineEdit* edtPolDAte;
    QLineEdit* edtMol;
    QLineEdit* edtPol;
    QLineEdit* edtLK;
    QLineEdit* edtUdoNum;
    QLineEdit* edtNotes;
    QLineEdit* edtApplyOsn;
    QLabel* lbKindName;
    QPushButton* btnAddRow;
    grid::GridView* grid;
    QPushButton* btnPost;
    QPushButton* btnCancel;
    QPushButton* btnExit;
    QPushButton* btnPayments;

  protected:
    void done(int result) override;

  private:
    void ShowRows();

    int custId_;
    int month_ = 0;
    QString viddocName_, danCode_;
    lic::TLicPaymentInput person_;
    lic::TLicRows rows_;
    std::unique_ptr<desk::TRowsGrid> rowsGrid_;
    desk::TInvoiceTitle title_;
    desk::TPaymentFooter footer_;
    // The identity of the document on the screen: a second press never posts it twice.
    ledger::PostingToken token_;
};

void ShowLicPayment();
void ShowLicPaymentForm(int custId);
