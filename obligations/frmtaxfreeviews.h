#pragma once
// The views of obliged persons' obligations: the period dialog "Избор на хронологичен период", the
// accounting documents of a person in a period with their operations, the state of one person's
// obligations and the general state of the office's. The register opens them all; the desk payment
// opens the period dialog and the documents window for the person it pays. Thin over
// taxfreeviews.h.

#include <QDate>
#include <QDialog>
#include <memory>

#include "platform/fb/transaction.h"

class QAction;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QToolButton;
namespace grid {
class GridView;
}
namespace report {
class TableReport;
}

// "Избор на хронологичен период": from the first day of the financial year to today.
class TfrmRDatesF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmRDatesF(QWidget* parent = nullptr);
    QDate from() const;
    QDate to() const;

    QDateEdit* dFrom;  // "От дата"
    QDateEdit* dTo;    // "До дата"
    QPushButton* btnOk;
    QPushButton* btnCancel;

  protected:
    // "Добре" refuses a period that ends before it starts and stays open.
    void done(int result) override;
};

// The period; true on "Добре", false with both dates null on "Отказ".
bool AskTaxFreePeriod(QDate& from, QDate& to);

// What the three views share: the heading over the main grid, the footer sums switched on and off,
// and the print of the main grid.
class TTaxFreeViewF : public QDialog {
    Q_OBJECT
  public:
    TTaxFreeViewF(const QString& caption, const QString& printTitle, bool documents, QWidget* parent);
    // The print of the main grid; null, after "Няма записи за печат", without rows.
    std::unique_ptr<report::TableReport> Printout();
    void PrintClick();
    void SumClick();
    void done(int result) override;

    QPlainTextEdit* memo;
    grid::GridView* grid;
    QPushButton* btnSum;

  protected:
    fb::Transaction tr_;

  private:
    QString printTitle_;
    bool documents_;
};

// "Счетоводни операции за задължено лице": the person's documents of the period and the operations
// of the current one.
class TfrmTaxFreePayF : public TTaxFreeViewF {
    Q_OBJECT
  public:
    TfrmTaxFreePayF(int custId, const QDate& from, const QDate& to, QWidget* parent = nullptr);
    void Load();
    void DocumentChanged();
    grid::GridView* FocusedOrMain() const;

    QToolBar* bar;
    QAction* actExit;
    QToolButton* btnActions;  // "Действия"
    QAction *actCopy, *actSelect, *actSaveAs, *actPrint;
    QLabel* lblRef;
    QLabel* lblOsn;
    grid::GridView* gridOper;

  private:
    int custId_;
    QDate from_, to_;
};

// The views of the balances: the state of one person (custId > 0) or the general state (0).
class TfrmTaxFreeStateF : public TTaxFreeViewF {
    Q_OBJECT
  public:
    TfrmTaxFreeStateF(const QString& caption, const QString& printTitle, QWidget* parent);
    QPushButton* btnPrint;
    QPushButton* btnExit;
};

// "Състояние на финансови задължения за лице"
class TfrmTaxFreeByCustInfoF : public TfrmTaxFreeStateF {
    Q_OBJECT
  public:
    explicit TfrmTaxFreeByCustInfoF(int custId, QWidget* parent = nullptr);
    void Load();

  private:
    int custId_;
};

// "Обща справка за финансови задължения"
class TfrmTaxFreeInfoF : public TfrmTaxFreeStateF {
    Q_OBJECT
  public:
    explicit TfrmTaxFreeInfoF(QWidget* parent = nullptr);
    void Load();
};

void ShowTaxFreeOperations(int custId, const QDate& from, const QDate& to);
void ShowTaxFreeByPerson(int custId);
void ShowTaxFreeSummary();
