#pragma once
// "Заведени задължения" of an obliged person's obligation: the documents of its receivable partida
// in the financial year with their operations, and the reversal of the chosen one, as often as
// wanted in one opening. Thin over taxfreestorno.h.

#include <QDialog>

#include "ledger/postingtoken.h"
#include "obligations/taxstorno.h"
#include "platform/fb/transaction.h"

class QLineEdit;
class QPushButton;
namespace grid {
class GridView;
}

class TfrmTaxStornoFreeF : public QDialog {
    Q_OBJECT
  public:
    TfrmTaxStornoFreeF(int obligationId, int custId, QWidget* parent = nullptr);
    // Reads the obligation and its documents again.
    void Load();
    void DocumentChanged();
    void StornoClick();  // "Сторнирай задължение"

    QLineEdit* edCust;     // "Задължено лице:"
    QLineEdit* edEgn;      // "Дан.N:/Егн:"
    QLineEdit* edBulstat;  // "Булстат:"
    grid::GridView* gridDocs;
    grid::GridView* gridOper;
    QPushButton* btnStorno;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    int obligationId_;
    int custId_;
    fb::Transaction tr_;
    taxstorno::Obligation obligation_;
    // The reversal being pressed: a second press after a lost connection finds it instead of
    // reversing the document twice. Another document, or a reversal that succeeded, draws anew.
    ledger::PostingToken token_;
    int tokenOrderId_ = 0;
};

void ShowTaxFreeStorno(int obligationId, int custId);
