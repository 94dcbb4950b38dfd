#pragma once
// "Заведени задължения": the kind-10 documents of a contract obligation in the financial year with
// their articles, and the reversal of the chosen one. Thin over taxstorno.h.

#include <QDialog>

#include "ledger/postingtoken.h"
#include "obligations/taxstorno.h"
#include "platform/fb/transaction.h"

class QLineEdit;
class QPushButton;
namespace grid {
class GridView;
}

class TfrmTaxStornoF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmTaxStornoF(int obligationId, QWidget* parent = nullptr);
    // Reads the obligation and its documents again.
    void Load();
    void dsDocsDataChange();
    void BitBtn1Click();  // "Сторнирай задължение"

    QLineEdit* edCust;     // "Задължено лице:"
    QLineEdit* edEgn;      // "Дан.N:/Егн:"
    QLineEdit* edBulstat;  // "Булстат:"
    grid::GridView* gridDocs;
    grid::GridView* gridOper;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;  // "Изход"

  protected:
    void done(int result) override;

  private:
    int obligationId_;
    fb::Transaction tr_;
    taxstorno::Obligation obligation_;
    // The reversal being pressed: a second press after a lost connection finds it instead of
    // reversing the document twice. Another document, or a reversal that succeeded, draws anew.
    ledger::PostingToken token_;
    int tokenOrderId_ = 0;
};

// Opens the window modally; the caller's wait animation is hidden once it has loaded.
void ShowRentTaxStorno(int obligationId);
