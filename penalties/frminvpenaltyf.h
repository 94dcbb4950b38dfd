#pragma once
// The penalty payment: the window "Глоби, санкции, неустойки..." (TfrmInvPenaltyF of model 0,
// TfrmInvPenaltyPlvF of model 1) with the person, the decrees of the penalty database, the rows
// of the document made of the desk document pieces, and the row dialog "Ред от фактурата"
// (TfrmInvRowPenaltyF, TfrmInvRowPenaltyPlvF). The rules are in penaltypayment.h.

#include <QDialog>
#include <functional>
#include <memory>

#include "cashdesk/deskdocument.h"
#include "ledger/postingtoken.h"
#include "penalties/penaltypayment.h"
#include "platform/fb/database.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
namespace grid {
class GridView;
}

namespace penalty {

// "Ред от фактурата": the decree's sums, the accounting text, unit, price, quantity and VAT. On
// "Добре" the composed row is in Ttemp.
class TfrmInvRowPenaltyF : public QDialog {
    Q_OBJECT
  public:
    TfrmInvRowPenaltyF(const TPenaltyModel& model, const TPenaltyKind& kind, const TPenaltyRow& row,
                       double alreadyTaken, QWidget* parent = nullptr);
    void OkClick();
    bool vat() const;

    QLineEdit *edDue, *edImposed, *edPaid, *edRemaining, *edText;
    QComboBox* cbMeasure;
    QDoubleSpinBox* edPrice;
    QSpinBox* edAmount;
    QCheckBox* chkVat;
    QPushButton *btnOk, *btnExit;

  private:
    TPenaltyKind kind_;
    TPenaltyRow row_;
    double taken_;
};

class TfrmInvRowPenaltyPlvF : public TfrmInvRowPenaltyF {
    Q_OBJECT
  public:
    TfrmInvRowPenaltyPlvF(const TPenaltyKind& kind, const TPenaltyRow& row, double alreadyTaken,
                          QWidget* parent = nullptr)
        : TfrmInvRowPenaltyF(TPenaltyModel::Model1(), kind, row, alreadyTaken, parent) {}
};

// The row dialog for the decree; true on "Добре" with the row in Ttemp and vatFlag 1 when it
// bears VAT. `alreadyTaken` is what the document's rows already take of the decree.
bool ShowPenaltyRow(const TPenaltyModel& model, const TPenaltyKind& kind, const TPenaltyRow& row,
                    double alreadyTaken, int& vatFlag);
bool ShowPenaltyRowModel1(const TPenaltyKind& kind, const TPenaltyRow& row, double alreadyTaken,
                          int& vatFlag);

class TfrmInvPenaltyF : public QDialog {
    Q_OBJECT
  public:
    TfrmInvPenaltyF(const TPenaltyModel& model, int penaltyPersonId, int kindId, int localCustId,
                    QWidget* parent = nullptr);
    ~TfrmInvPenaltyF() override;

    // The kind, the person, the kind of document and the decrees; false (after the message) when
    // the kind was disabled or removed, or its penalty database cannot be reached.
    bool Open();
    void Clear();
    void ListDecrees();
    void TakeDecreeClick();
    void RemoveRowClick();
    void HistoryClick();
    void DetailsClick();
    void PostClick();
    void CancelClick();

    const TPenaltyRows& rows() const { return rows_; }
    const std::vector<TDecree>& decrees() const { return decrees_; }
    fb::Database& penaltyDatabase() { return db_; }

    // The row dialog; tests replace it. True on OK with the row in Ttemp.
    std::function<bool(const TPenaltyRow& row, double alreadyTaken, int& vatFlag)> askRow;

    desk::TRecipientPanel* person;
    grid::GridView* gridDecrees;
    QPushButton* btnTake;  // the yellow button: the name of the kind of document
    QPushButton* btnHistory;
    QPushButton* btnDetails = nullptr;
    QCheckBox* chkTotal;
    QLabel* lbPlace;
    QLineEdit* EdtInvNum;
    QLineEdit* edtInvDAte;
    QLineEdit* edtPolDAte;
    QLineEdit *edtPol, *edtLK, *edtUdoNum, *edtNotes, *edtApplyOsn;
    grid::GridView* grid;
    desk::TBankPanel* bank;
    desk::TPaymentKindPanel* payment;
    QPushButton *btnPost, *btnCancel, *btnExit;

  protected:
    void done(int result) override;

  private:
    void ShowRows();
    const TDecree* currentDecree() const;

    const TPenaltyModel& model_;
    int penaltyPersonId_, kindId_, localCustId_;
    TPenaltyKind kind_;
    TPenaltyPaymentInput person_;
    QString viddocName_, danCode_;
    QString personMol_;
    int month_ = 0;
    int lastDecree_ = 0;
    std::vector<TDecree> decrees_;
    TPenaltyRows rows_;
    fb::Database db_;
    std::unique_ptr<desk::TRowsGrid> rowsGrid_;
    desk::TReceiverFields receiver_;
    desk::TNotesFields notes_;
    desk::TTotalsBoxes totals_;
    ledger::PostingToken token_;
};

class TfrmInvPenaltyPlvF : public TfrmInvPenaltyF {
    Q_OBJECT
  public:
    TfrmInvPenaltyPlvF(int penaltyPersonId, int kindId, int localCustId, QWidget* parent = nullptr)
        : TfrmInvPenaltyF(TPenaltyModel::Model1(), penaltyPersonId, kindId, localCustId, parent) {}
};

void ShowPenaltyPayment(int penaltyPersonId, int kindId, int localCustId);
void ShowPenaltyPaymentModel1(int penaltyPersonId, int kindId, int localCustId);

}  // namespace penalty
