#pragma once
// "Редакция на договор": the edit of a concluded rent contract. The window gathers the input;
// the checks and the writes are TDogRentEditRules (dogrentedit.h). The terms are the contract
// forms' shared body (dogrentform.h); here are the change of object, the opening balances, the
// check of the interest partida and the currency of the rent.

#include <QDialog>
#include <QString>

#include "rent/contract/deed/dogrentedit.h"
#include "rent/contract/deed/dogrentform.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Opens the window modally for the contract; everything it changes it commits itself.
void ShowDogRentEdit(int contractId);

class TfrmEdDogRentF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmEdDogRentF(int contractId, QWidget* parent = nullptr);

    // Reads the contract into the fields; false when it no longer exists.
    bool Fill();
    const TDogRentEditRules& rules() const { return rules_; }

    QPlainTextEdit* ReCust;
    QPlainTextEdit* ReMobj;
    QComboBox* dblV;
    QLineEdit* Ndog;
    QLineEdit* fromDate;
    QLineEdit* toDate;
    QDoubleSpinBox* mRent;
    QToolButton* SpeedButton1;
    QLineEdit* creq_in;
    QLineEdit* dReq_date;
    QCheckBox* cbIsDds;
    QCheckBox* cbIsOlix;
    QCheckBox* cbIsRej;
    QGroupBox* pnlHasStaticTrash;
    QDoubleSpinBox* vStaticTrash;
    QPushButton* FinBtn;
    QPushButton* BitBtn2;
    QPushButton* BitBtn5;
    QPushButton* BitBtn4;
    QPushButton* BitBtn3;
    QPushButton* BitBtn6;
    QPushButton* BitBtn7;
    QPushButton* PrnBtn;
    QToolButton* BitBtn1;
    QPushButton* RecBtn;
    QPushButton* ExitBtn;
    QMenu* PopupMenu1;

  private:
    void Save();
    void ChangeObject();
    void Print();
    TDogRentEditInput Input() const;

    int id_;
    TDogRentEditRules rules_;
    std::unique_ptr<TDogRentTerms> terms_;
    QString templateName_;
    QString val_;
    double valRent_ = 0;
    QString docNum1_, docNum2_;
};
