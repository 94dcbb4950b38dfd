#pragma once
// "Сприране на начисляване на задължения за вид вземане": stops a running obligation with a date
// and a reason, or restarts a stopped one, whose date and reason it shows read-only. Thin over
// taxfreestop.h.

#include <QDialog>

#include "obligations/taxfreestop.h"
#include "platform/fb/transaction.h"

class QDateEdit;
class QLineEdit;
class QPushButton;

class TfrmTaxStopedF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmTaxStopedF(int obligationId, QWidget* parent = nullptr);
    // "Спри" or "Отмени спирането": written in one transaction, then the form closes with OK; a
    // refusal is said and the form stays open.
    void ActionClick();
    const taxfreestop::StopState& state() const { return state_; }

    QDateEdit* dtStop;  // "Дата на спиране"
    QLineEdit* edOsn;   // "Основание:"
    QPushButton* btnAction;
    QPushButton* btnExit;

  private:
    int obligationId_;
    taxfreestop::StopState state_;
};

void ShowTaxFreeStop(int obligationId);
