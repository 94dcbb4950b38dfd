#pragma once
// "Търсене на лице от клиентски регистър" of the certification: the tenant's contracts found
// by the tenant, the representative or the number; the chosen contract is checked and its
// monthly invoices opened for certification.

#include <QDialog>

#include "platform/fb/transaction.h"

class QLineEdit;
class QPushButton;
class QToolButton;
namespace grid {
class GridView;
}

void ShowRentInvProSearchWindow();

// The warning of a blocked contract from its block row (date and basis may be absent).
QString RentInvProBlockedText(const QDate& blockDate, const QString* basis);

class TfrmFindRentInvProF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFindRentInvProF(QWidget* parent = nullptr);

    void SearchClick();  // "Търси"
    void AgainClick();   // "Отново"
    void ChooseClick();  // "Избор" and a double click
    void InfoClick();

    QLineEdit* Edit1;  // EGN or tax number
    QLineEdit* Edit2;  // BULSTAT
    QLineEdit* Edit3;  // part of the name
    QLineEdit* Edit4;  // contract number
    QLineEdit* Edit5;  // representative's EGN
    QLineEdit* Edit6;  // part of the representative's names
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* btnChoose;
    QPushButton* BitBtn3;
    QToolButton* btnInfo;
    grid::GridView* DBGridEh1;

  private:
    fb::Transaction trRead;
};
