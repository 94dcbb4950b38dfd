#pragma once
// "Сключване на договор за наем": the conclusion of a rent contract. The window gathers the
// input; the checks and the save are TDogRentRules (dogrent.h). The terms are the contract forms'
// shared body (dogrentform.h); here are the tenant and object chosen, the automatic number and
// the currency of the rent.

#include <QDialog>
#include <QString>

#include "rent/contract/deed/dogrent.h"
#include "rent/contract/deed/dogrentform.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Opens the window modally.
void ShowNewDogRent();

class TfrmAddDogRentF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddDogRentF(QWidget* parent = nullptr);

    // The id of the contract saved last (0 before a save).
    int contractId() const { return contractId_; }
    // The lookup of the person from the two boxes.
    void FindPerson();

    QLineEdit* edEgn;
    QToolButton* btnPerson;
    QLineEdit* edBulstat;
    QPlainTextEdit* mmCust;
    QPushButton* btnObj;
    QPlainTextEdit* mmObj;
    QComboBox* cbVidNa;
    QLineEdit* edNDog;
    QToolButton* btnAutoNum;
    QLineEdit* edDateOk;
    QLineEdit* edDateDo;
    QDoubleSpinBox* edRent;
    QToolButton* btnVal;
    QLineEdit* edReqIn;
    QLineEdit* edReqDate;
    QCheckBox* chDds;
    QCheckBox* chOlix;
    QCheckBox* chRej;
    QGroupBox* pnTrash;
    QDoubleSpinBox* edTrash;
    QPushButton* btnCalc;
    QPushButton* btnMore;
    QPushButton* btnFinPlan;
    QPushButton* btnPrint;
    QToolButton* btnTemplate;
    QPushButton* btnOk;
    QPushButton* btnExit;
    QMenu* calcMenu;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

  private:
    void Reset();
    void PickPersonClick();
    void PickObject();
    void AutoNumber();
    void Save();
    void Print();
    TDogRentInput Input() const;

    std::unique_ptr<TDogRentTerms> terms_;

    int custId_ = 0;
    bool custFound_ = false;
    int objId_ = 0;
    int objBusy_ = 0;
    QString templateName_;
    int contractId_ = 0;
    QString docNum1_, docNum2_;
    QString val_;
    double valRent_ = 0;
};
