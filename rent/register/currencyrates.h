#pragma once
// The central bank's rates of foreign currencies by date (CurrencyRate), which the contracts
// in foreign currency are recalculated from: one rate per currency and date, never of the home
// currency, never 0 or below. The rules here; the window "Валутни курсове за дата" below.

#include <QDate>
#include <QDialog>
#include <QString>

#include "platform/fb/transaction.h"

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QPushButton;
namespace grid {
class GridView;
class RowModel;
}  // namespace grid

// The home currency, which never gets a rate.
inline const QString kHomeCurrency = QStringLiteral("BGL");

class TCurrencyRateRules {
  public:
    TCurrencyRateRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    // The rates entered for the date (the reading transaction committed first, so that rates
    // entered meanwhile at other desks show).
    static void LoadRates(fb::Transaction& own, const QDate& date, grid::RowModel& rows);
    // "Добре": a currency other than the home one, a rate above 0, not yet a rate of that
    // currency for that date (a rate entered meanwhile elsewhere is caught by the unique key).
    // The warning when refused; true when inserted.
    bool AddRate(const QString& codeVal, const QDate& date, double rate);
    // "Премахни": the confirmation with the currency code, then the row of that id. True when removed.
    bool RemoveRate(int id, const QString& codeVal);

  private:
    fb::Transaction& read_;
    fb::Transaction& write_;
};

// "Валутни курсове за дата", modal.
void ShowCurrencyRates();

class TfrmCurrencyF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmCurrencyF(QWidget* parent = nullptr);
    // Lists the rates of the date chosen.
    void Refresh();

    QComboBox* cbCurrency;
    QDoubleSpinBox* edRate;
    QDateEdit* dtDate;
    grid::GridView* DBGridEh1;
    QPushButton* btnOk;
    QPushButton* btnExit;
    QPushButton* btnDelete;

  protected:
    void done(int result) override;

  private:
    fb::Transaction trRead_;
};
