#pragma once
// "Заведени задължения": the kind-10 documents of a contract obligation in the financial year with
// their articles, and the reversal of the chosen one. Thin over taxstorno.h, on the shared window
// of stornowindow.h.

#include "obligations/stornowindow.h"

class TfrmTaxStornoF : public taxstorno::TStornoWindow {
    Q_OBJECT
  public:
    explicit TfrmTaxStornoF(int obligationId, QWidget* parent = nullptr);

    QPushButton* BitBtn1;  // "Сторнирай задължение"
    QPushButton* BitBtn2;  // "Изход"

  protected:
    ledger::ReportQuery DocumentsQuery() override;
    std::optional<ledger::PostedDocument> Reverse(int orderId, const QString& token) override;
};

// Opens the window modally; the caller's wait animation is hidden once it has loaded.
void ShowRentTaxStorno(int obligationId);
