#pragma once
// "Допълнителни финансови задължения по договор": the additional obligations of one rent contract
// with their partidas and monthly dues, and the summary of their balances. Thin over renttaxes.h.

#include <QDialog>
#include <array>

#include "platform/fb/transaction.h"

class QAction;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QPlainTextEdit;
namespace grid {
class GridView;
}

void ShowRentTaxes(int contractId);
void ShowRentTaxSummary(int contractId);

class TfrmRentTaxF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmRentTaxF(int contractId, QWidget* parent = nullptr);

    // The list and the contract read again; back to the obligation with the id when it is listed.
    void Reload(int keepId = 0);
    void RowChanged(int row);
    void SaveClick();       // "Запис"
    void RemoveClick();     // "Премахни"
    void EditClick();       // "Редакция"
    void StornoClick();     // "Сторнирай задължение"
    void OpeningClick();    // the list's context command
    void PaymentsClick();   // the receivable partida's context command
    int currentId() const;  // 0 without a current row

    QLineEdit *edNDog, *edDateOk, *edDateDo;
    grid::GridView* gridTaxes;
    grid::GridView* gridPartR;
    grid::GridView* gridPartL;
    QLabel *lbAnsR, *lbParR, *lbNameR, *lbAnsL, *lbParL, *lbNameL;
    std::array<QDoubleSpinBox*, 12> edD{};
    std::array<QLineEdit*, 12> edDate{};
    QLineEdit *edYear, *edTotal, *edYearSuma;
    QPushButton *btnSave, *btnStorno;
    QAction *actNew, *actEdit, *actDelete, *actPrint, *actExit, *actOpening, *actPayments;

  protected:
    void done(int result) override;

  private:
    void ShowTotal();
    int contractId_;
    int tenantId_ = 0;
    fb::Transaction tr_;
    bool receivableOpen_ = false;
};

class TfrmTaxbyDogRentF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmTaxbyDogRentF(int contractId, QWidget* parent = nullptr);
    void PrintClick();

    grid::GridView* grid;
    QPlainTextEdit* memoFilter;
    QPushButton *btnTotals, *btnPrint, *btnExit;

  private:
    int contractId_;
};
