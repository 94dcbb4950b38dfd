#pragma once
// "Заведени задължения" of an obliged person's obligation: the documents of its receivable partida
// in the financial year with their operations, and the reversal of the chosen one, as often as
// wanted in one opening. Thin over taxfreestorno.h, on the shared window of stornowindow.h.

#include "obligations/stornowindow.h"

class TfrmTaxStornoFreeF : public taxstorno::TStornoWindow {
    Q_OBJECT
  public:
    TfrmTaxStornoFreeF(int obligationId, int custId, QWidget* parent = nullptr);

    QPushButton* btnStorno;  // "Сторнирай задължение"
    QPushButton* btnExit;    // "Изход"

  protected:
    ledger::ReportQuery DocumentsQuery() override;
    std::optional<ledger::PostedDocument> Reverse(int orderId, const QString& token) override;

  private:
    int custId_;
};

void ShowTaxFreeStorno(int obligationId, int custId);
