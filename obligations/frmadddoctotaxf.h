#pragma once
// "Въвеждане на счетоводни документи по вземането": documents issued outside the desk entered on
// an obligation one after another; the window stays open, ready for the next document, after each
// posting. Thin over taxdocentry.h.

#include <QDialog>

#include "ledger/postingtoken.h"

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmAddDocToTaxF : public QDialog {
    Q_OBJECT
  public:
    // mode 0 dues, 1 overpaid amounts; side 0 the obligation, 1 its interest (a label only).
    TfrmAddDocToTaxF(int obligationId, int mode, int side, QWidget* parent = nullptr);

    // At showing: the obligation, its contract and kind, then the reset.
    void Load();
    // The document fields made ready for the next document, the balances and the mode read again.
    void Reset();
    int mode() const { return mode_; }

    QLineEdit* edtNDog;
    QLineEdit* edtDateOk;
    QLineEdit* edtKind;
    QLineEdit* edtPurpose;  // "Вид на операциите "
    QLineEdit* edtSubject;  // "За"
    QGroupBox* pnlRent;     // "Финансово състояние на Документа"
    QGroupBox* pnlLix;      // "Лихви или неустойки по документа"
    QLineEdit* rentFields[5];
    QLineEdit* lixFields[5];
    QComboBox* cbVidDoc;
    QLineEdit* edtInvNum;
    QDateEdit* edtInvDate;
    QLineEdit* edtOsn;
    QDoubleSpinBox* vAmaunt_items;
    QLineEdit* vAmaunt_DDS;
    QLineEdit* vAmaunt_total;
    QLineEdit* edtNotes;
    QLineEdit* edtApplyOsn;
    QToolButton* SpeedButton2;  // "..." of the legal basis
    QPushButton* BitBtn2;       // "Запис"
    QPushButton* BitBtn1;       // "Изход"

  private:
    void Recompute();
    void Save();

    int obligationId_;
    int mode_;
    int side_;
    int partidR_ = 0, partidL_ = 0;
    // The identity of the document on the screen: a second press never posts it twice.
    ledger::PostingToken token_;
};

// Opens the window modally for the obligation.
void ShowTaxDocEntry(int obligationId, int mode, int side);
