#pragma once
// "Възстановяване на наемно отношение": the reason of a restore of an ended contract, and
// "Възстановявания на наемно отношение": the contract's restores with print and export. Thin
// over dogrentrestore.h.

#include <QDialog>
#include <memory>

class QAction;
class QLineEdit;
class QPushButton;
namespace grid {
class GridView;
}
namespace report {
class TableReport;
}

class TfrmDogRestoreF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDogRestoreF(int contractId, QWidget* parent = nullptr);

    QLineEdit* edNDog;     // "Дог.N:"
    QLineEdit* edDateOk;   // "От дата:"
    QLineEdit* edDateDo;   // "До дата"
    QLineEdit* edDateZak;  // "Прекратен на"
    QLineEdit* edEndOsn;   // "Основание"
    QLineEdit* Edit1;      // "Основание за възстановяване"
    QPushButton* BitBtn1;  // "Добре"
    QPushButton* BitBtn2;  // "Изход"

  private:
    void Restore();
    int contractId_;
};

class TfrmDogRestoredViewF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDogRestoredViewF(int contractId, QWidget* parent = nullptr);

    grid::GridView* grid;
    QAction* actPrint;
    QAction* actExit;

    // The grid printed with the institution's heading and today's date below; with no rows
    // "Няма записи за печат".
    void Print();
    std::unique_ptr<report::TableReport> Printout() const;
};

// True when the restore was committed.
bool ShowDogRentRestore(int contractId);
void ShowDogRentRestores(int contractId);
