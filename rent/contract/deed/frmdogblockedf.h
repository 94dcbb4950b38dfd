#pragma once
// "Блокиране на договор" and "Разблокиране на блокиран договор": the date and the reason of a
// block or an unblock of a contract's money operations. Thin over dogrentblock.h.

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The heading both forms show: "Дог.N:" with the contract's number and start date, and the tenant.
struct DogBlockHeading {
    QString contract;
    QString tenant;
};
DogBlockHeading ReadDogBlockHeading(int contractId);

class TfrmDogBlockedF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDogBlockedF(int contractId, QWidget* parent = nullptr);

    QLabel* lblContract;
    QLabel* lblTenant;
    QDateEdit* d1;         // "Блокиран от дата"
    QLineEdit* s;          // "Основание за блокирането"
    QPushButton* BitBtn2;  // "Блокирай"
    QPushButton* BitBtn1;  // "Изход"

  private:
    void Block();
    int contractId_;
};

class TfrmDogUnblockedF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDogUnblockedF(int contractId, QWidget* parent = nullptr);

    QLabel* lblContract;
    QLabel* lblTenant;
    QLabel* lblBlockedOn;
    QLabel* lblBlockedFor;
    QLabel* lblUnblockedOn;
    QLineEdit* s;          // "Основание за разблокиране"
    QPushButton* BitBtn2;  // "Добре"
    QPushButton* BitBtn1;  // "Изход"

  private:
    void Unblock();
    int contractId_;
    QDate today_;
};

void ShowDogRentBlock(int contractId);
void ShowDogRentUnblock(int contractId);
