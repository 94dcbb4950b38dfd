#pragma once
// "Анекс на договор": an annex of a rent contract with the list of the contract's terms. The
// window gathers the input; the checks and the writes are TDogRentAnnexRules (dogrentannex.h).
// The terms are the contract forms' shared body (dogrentform.h); here are the date the annex
// takes effect from and the list of the contract's annexes.

#include <QDialog>
#include <QString>

#include "rent/contract/deed/dogrentannex.h"
#include "rent/contract/deed/dogrentform.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace grid {
class GridView;
}

// Opens the window modally for the contract.
void ShowDogRentAnnex(int contractId);

class TfrmAneksDogRentF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAneksDogRentF(int contractId, QWidget* parent = nullptr);

    // Reads the contract into the fields and the list; false when it no longer exists.
    bool Fill();
    void RefreshList();
    const TDogRentAnnexRules& rules() const { return rules_; }

    QPlainTextEdit* ReCust;
    QPlainTextEdit* ReMobj;
    QComboBox* dblV;
    QLineEdit* Ndog;
    QLineEdit* fromDate;
    QLineEdit* toDate;
    QDoubleSpinBox* mRent;
    QLineEdit* edtReq_in;
    QLineEdit* edtReq_date;
    QDateEdit* Date_Aneks;
    QCheckBox* cbIsDds;
    QCheckBox* cbIsOlix;
    QCheckBox* cbIsRej;
    grid::GridView* DBGridEh1;
    QPushButton* FinBtn;
    QPushButton* PrnBtn;
    QToolButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn4;
    QPushButton* RecBtn;
    QPushButton* ExitBtn;
    QMenu* PopupMenu1;

  private:
    void Save();
    void RemoveAnnex();

    int id_;
    TDogRentAnnexRules rules_;
    std::unique_ptr<TDogRentTerms> terms_;
    QString templateName_;
};
