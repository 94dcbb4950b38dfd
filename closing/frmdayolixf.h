#pragma once
// "Начисляване на лихви": the interest dialog of the day end. It extends the newest interest-rate
// period, shows it, and runs one of its five actions at a time: the accruals of rent and of the
// other relations (after a passed analysis of the rates), their bookings, and the interest on
// unpaid licence fees.

#include <QDialog>
#include <vector>

#include "foundation/base/interest.h"

class QButtonGroup;
class QDateEdit;
class QLineEdit;

class TfrmDayOlixF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDayOlixF(QWidget* parent = nullptr);
    ~TfrmDayOlixF() override;

    QButtonGroup* rgAction = nullptr;  // "Изпълни:", items 0..4
    bool ratesAnalysed() const { return ratesAnalysed_; }

    void analyseRates();  // "Анализ на лихвени %"
    void runSelected();   // "Добре"
    void accrueLicenceFeeInterest();

  private:
    void showNewestPeriod();
    QDateEdit* dClosing_ = nullptr;
    QLineEdit* eDna_ = nullptr;
    QLineEdit* eDka_ = nullptr;
    QLineEdit* eOlp_ = nullptr;
    QLineEdit* eNl_ = nullptr;
    QLineEdit* eDays_ = nullptr;
    bool ratesAnalysed_ = false;
    bool ratesLoaded_ = false;
    std::vector<RatePeriod> rates_;
};

// Moves the end of the newest interest-rate period to the new accounting day + 4 (a failure is
// passed on and the dialog does not open), then shows the dialog.
void ShowInterestAccrual();
