#pragma once
// The accrual window of the day end, one class for both kinds of relations: the rent contracts
// ("Начисляване на лихви по наемни и приравнени отношения", TfrmEndDayOlixDogRentF) and the
// other financial relations (TfrmEndDayOlixDogRTaxF). "Изчисли" computes and shows, "Запиши"
// saves what was shown.

#include <QDialog>

#include "closing/dayinterest.h"

class QAction;
namespace grid {
class GridView;
}

class TfrmInterestAccrualF : public QDialog {
    Q_OBJECT
  public:
    TfrmInterestAccrualF(dayinterest::Relations relations, const QDate& closingDate,
                         QWidget* parent = nullptr);
    ~TfrmInterestAccrualF() override;

    void compute();  // "Изчисли"
    void save();     // "Запиши"
    void showNotAccrued();

    grid::GridView* grid() const { return grid_; }
    QAction* actCompute = nullptr;
    QAction* actSave = nullptr;
    QAction* actPrint = nullptr;
    const dayinterest::TInterestAccrual& accrual() const { return accrual_; }

  private:
    dayinterest::Relations relations_;
    QDate closing_;
    dayinterest::TInterestAccrual accrual_;
    dayinterest::AccrualResult result_;
    bool computed_ = false;
    grid::GridView* grid_ = nullptr;
};

void ShowInterestAccrualWindow(dayinterest::Relations relations, const QDate& closingDate);
inline void ShowRentInterestAccrual(const QDate& closingDate) {
    ShowInterestAccrualWindow(dayinterest::Relations::Rent, closingDate);
}
inline void ShowOtherInterestAccrual(const QDate& closingDate) {
    ShowInterestAccrualWindow(dayinterest::Relations::Other, closingDate);
}
