#pragma once
// "Общи справки по договорни отношения": four reports on rent contracts, each in its own group
// with its own "Печат".

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "rent/reports/commonreports.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QSpinBox;
namespace fb {
class Transaction;
}

class TfrmRentCommonSprF : public QDialog {
  public:
    explicit TfrmRentCommonSprF(QWidget* parent = nullptr);
    ~TfrmRentCommonSprF() override;

    void PrintExpired();
    void PrintEnded();
    void PrintPrevent();
    void PrintDetailed();

    // The windows the last two groups open, replaceable in tests.
    std::function<void(const prevent::TSelection&, int days)> showPreventDays;
    std::function<void(const prevent::TSelection&)> showPrevent;

    // The first group.
    QCheckBox* chkKindExpired;
    QComboBox* cbKindExpired;
    QPushButton* btnExpired;
    // The second.
    QPushButton* btnEnded;
    // The third.
    QCheckBox* chkKindPrevent;
    QComboBox* cbKindPrevent;
    QSpinBox* edDays;
    QCheckBox* chkPeriod;
    QDateEdit* edFrom;
    QDateEdit* edTo;
    QPushButton* btnPrevent;
    // The fourth.
    QCheckBox* chkKindDetailed;
    QComboBox* cbKindDetailed;
    QDateEdit* edDate;
    QPushButton* btnDetailed;
    QPushButton* btnExit;

  private:
    // The chosen kind of a group; nullopt for all kinds. `refused` when the box is ticked and no
    // kind is chosen.
    std::optional<commonrep::TKind> Kind(QCheckBox* box, QComboBox* lookup, bool* refused) const;

    std::unique_ptr<fb::Transaction> trREad;
    std::vector<commonrep::TKind> kinds_;
};

void ShowRentCommonReports();
