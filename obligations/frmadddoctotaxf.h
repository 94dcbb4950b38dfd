#pragma once
// "Въвеждане на счетоводни документи по вземането": documents issued outside the desk entered on
// an obligation one after another; the window stays open, ready for the next document, after each
// posting. Thin over taxdocentry.h.

#include <QDialog>

#include "rent/contractacc/docentryform.h"

class QLineEdit;

// The document part, its balances and buttons are the contract's form's (docentryform.h).
class TfrmAddDocToTaxF : public QDialog, public rentdoc::TDocumentEntryForm {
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

  protected:
    // A document whose press lost its answer is found out, or asked about, before the window closes.
    void done(int result) override;

  private:
    void Save();

    int obligationId_;
    int mode_;
    int side_;
    int partidR_ = 0, partidL_ = 0;
};

// Opens the window modally for the obligation.
void ShowTaxDocEntry(int obligationId, int mode, int side);
