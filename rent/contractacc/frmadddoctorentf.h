#pragma once
// "Въвеждане на счетоводни документи по наемното отношение": the entry of accounting documents
// of a rent contract, one after another; the form stays open and is ready for the next
// document after each save. Thin over rentdocentry.h.

#include <QDialog>

#include "rent/contractacc/docentryform.h"

class QLabel;
class QLineEdit;

// The document part, its balances and buttons are the shared form's (docentryform.h).
class TfrmAddDocToRentF : public QDialog, public rentdoc::TDocumentEntryForm {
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

  protected:
    // A document whose press lost its answer is found out, or asked about, before the window closes.
    void done(int result) override;

  private:
    void Save();
    void ShowPanels();

    int contractId_;
    int side_;
    int subject_;
    int partidR_ = 0, partidL_ = 0;
};

// Opens the form modally for the contract; nothing is returned.
void ShowRentDocEntry(int contractId, int side, int subject);
