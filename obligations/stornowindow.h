#pragma once
// "Заведени задължения": the window shared by the reversals of an obligation's documents (a
// contract obligation's, frmtaxstornof.h, and an obliged person's, frmtaxstornofreef.h): the
// person, the documents of the financial year with the operations of the chosen one, and the
// reversal of that document, as often as wanted in one opening. A window gives its documents'
// statement and its reversal.

#include <QDialog>
#include <optional>

#include "ledger/ledgerreports.h"
#include "ledger/posting.h"
#include "ledger/postingtoken.h"
#include "obligations/taxstorno.h"
#include "platform/fb/transaction.h"

class QLineEdit;
class QPushButton;
namespace grid {
class GridView;
}

namespace taxstorno {

class TStornoWindow : public QDialog {
    Q_OBJECT
  public:
    // Reads the obligation and its documents again.
    void Load();
    // The operations of the current document.
    void DocumentChanged();
    void StornoClick();  // "Сторнирай задължение"

    QLineEdit* edCust;     // "Задължено лице:"
    QLineEdit* edEgn;      // "Дан.N:/Егн:"
    QLineEdit* edBulstat;  // "Булстат:"
    grid::GridView* gridDocs;
    grid::GridView* gridOper;

  protected:
    // `basisWidth`: the width of the two basis columns.
    TStornoWindow(int obligationId, int basisWidth, QWidget* parent);
    void done(int result) override;

    virtual ledger::ReportQuery DocumentsQuery() = 0;
    // The reversal of the document with the user, or nothing.
    virtual std::optional<ledger::PostedDocument> Reverse(int orderId, const QString& token) = 0;

    QPushButton* stornoButton;  // "Сторнирай задължение"
    QPushButton* exitButton;    // "Изход"
    int obligationId_;
    fb::Transaction tr_;
    Obligation obligation_;

  private:
    // The reversal being pressed: a second press after a lost connection finds it instead of
    // reversing the document twice. Another document, or a reversal that succeeded, draws anew.
    ledger::PostingToken token_;
    int tokenOrderId_ = 0;
};

}  // namespace taxstorno
