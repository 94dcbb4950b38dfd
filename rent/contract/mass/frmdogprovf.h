#pragma once
// "Провизии за трудносъбираеми и несъбираеми вземания от местни лица": a contract's provision,
// opened the first time the window shows, with its accruals, reversals and what remains, and
// the twin posting windows "Разход за провизиране" and "Сторниране на провизии". Thin over
// dogprovision.h.

#include <QDialog>

#include "rent/contract/mass/dogprovision.h"

class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

class TfrmDogProvF : public QDialog {
    Q_OBJECT
  public:
    TfrmDogProvF(int contractId, int custId, QWidget* parent = nullptr);

    // Reads and shows the provision state (empty while the contract has none).
    void LoadState();

    QLineEdit* RN_DOG;
    QLineEdit* RDATE_OK;
    QLineEdit* RCUSTEGN;
    QLineEdit* RCUSTBULSTAT;
    QLineEdit* RCUSTNAME;
    QLineEdit* RR_KT;
    QLineEdit* RR_DT;
    QLineEdit* RR_SD;
    QPushButton* btnAdd;  // "Начисли разход за провизии"
    QPushButton* btnDec;  // "Възстанови провизии"
    QPushButton* btnExit;

  private:
    int contractId_;
    int custId_;
};

// The twin posting windows: one internal document with one article.
class TfrmProvPostF : public QDialog {
    Q_OBJECT
  public:
    TfrmProvPostF(ProvisionKind kind, int contractId, QWidget* parent = nullptr);

    // Empties the fields and reads the contract's provision afresh.
    void Reset();
    // "Добре": posts and closes with OK, or stays open with the fields as they are.
    void Post();

    QDoubleSpinBox* vAmaunt_items;
    QLineEdit* edtOsn;
    QDateEdit* edtInvDate;
    QLineEdit* edtInvNum;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    // A document whose press lost its answer is found out, or asked about, before the window closes.
    void done(int result) override;

  private:
    TProvisionPosting posting_;
};

class TfrmAddProvF : public TfrmProvPostF {
    Q_OBJECT
  public:
    explicit TfrmAddProvF(int contractId, QWidget* parent = nullptr)
        : TfrmProvPostF(ProvisionKind::Accrual, contractId, parent) {}
};

class TfrmDecProvF : public TfrmProvPostF {
    Q_OBJECT
  public:
    explicit TfrmDecProvF(int contractId, QWidget* parent = nullptr)
        : TfrmProvPostF(ProvisionKind::Reversal, contractId, parent) {}
};

// Opens the contract's provision when it has none, then shows the window modally.
void ShowDogRentProvisions(int contractId, int custId);
void ShowProvisionAccrual(int contractId);
void ShowProvisionReversal(int contractId);
