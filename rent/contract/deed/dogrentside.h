#pragma once
// Side data of a rent contract: its insurance policy ("Данни за застраховка по договор"), its
// currency ("Валутност") and two additional documents ("Допълнителни данни за документи по
// договора"). The conclusion and the edit of a contract store the last two in the contract.

#include <QDate>
#include <QDialog>
#include <QString>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

// ---------------------------------------------------------------- insurance

struct TInsRent {
    QString insNum;  // policy number and date
    double insSuma = 0;
    QDate insToDate;
    QString insInst;  // the insurer
};

// Makes sure the contract has its policy row (in a short write transaction of its own) and
// reads it: null texts empty, a null sum 0, a null date today.
TInsRent OpenInsRent(int contractId, const QDate& today);
// "Добре": the row updated in one transaction, the sum rounded to the stotinka, the date alone.
void SaveInsRent(int contractId, const TInsRent& data);

// The window for a contract; caption: the contract's number "/" its start date.
void ShowDogRentInsurance(int contractId, int objectId, const QString& caption);

class TfrmInsRentF : public QDialog {
    Q_OBJECT
  public:
    TfrmInsRentF(int contractId, int objectId, const QString& caption, QWidget* parent = nullptr);

    QLineEdit* edInsNum;
    QDoubleSpinBox* edSuma;
    QDateEdit* dtToDate;
    QLineEdit* edInsInst;
    QLabel* lbDogovor;
    QLabel* lbObject;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    void Save();
    int contractId_;
};

// ---------------------------------------------------------------- currency

// "Валутност": on "Добре" the chosen currency and the rent in it; on "Изход" "BGL" and 0.
void AskRentCurrency(QString& code, double& amount);

class TfrmRentValF : public QDialog {
    Q_OBJECT
  public:
    TfrmRentValF(const QString& code, double amount, QWidget* parent = nullptr);
    QString code() const;
    double amount() const;

    QComboBox* cbVal;
    QDoubleSpinBox* edAmount;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    void Accept();
};

// ---------------------------------------------------------------- additional documents

// On "Запис" the two boxes' texts; on "Изход" both unchanged.
void AskMoreDocNums(QString& first, QString& second);

class TfrmMoreDocNumF : public QDialog {
    Q_OBJECT
  public:
    TfrmMoreDocNumF(const QString& first, const QString& second, QWidget* parent = nullptr);

    QLineEdit* edDoc1;
    QLineEdit* edDoc2;
    QPushButton* btnSave;
    QPushButton* btnExit;
};
