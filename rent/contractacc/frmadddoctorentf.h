#pragma once
// "Въвеждане на счетоводни документи по наемното отношение": the entry of accounting documents
// of a rent contract, one after another; the form stays open and is ready for the next
// document after each save. Thin over rentdocentry.h.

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

class TfrmAddDocToRentF : public QDialog {
    Q_OBJECT
  public:
    // `subject` 1 names the second purpose line for interest or penalties; 0 for the contract.
    TfrmAddDocToRentF(int contractId, int side, int subject, QWidget* parent = nullptr);

    // At showing: the contract and its partidas, then the reset.
    void Load();
    // The document fields made ready for the next document.
    void Reset();

    QLabel* lblContract;
    QLineEdit* edtPurpose;  // "Въвеждане на задължения към момента"
    QLineEdit* edtSubject;  // "По договора"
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
    void ShowPanels();

    int contractId_;
    int side_;
    int subject_;
    int partidR_ = 0, partidL_ = 0;
    // The identity of the document on the screen: a second press never posts it twice.
    ledger::PostingToken token_;
};

// Opens the form modally for the contract; nothing is returned.
void ShowRentDocEntry(int contractId, int side, int subject);
