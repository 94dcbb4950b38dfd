#pragma once
// The windows of the closing's reports over the history and the registers: the
// chronological turnover sheet, the BIN distribution, the accounts by BIN and the
// operations by posting template (the rules in closingreports.h).

#include <QDialog>
#include <QStringList>

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
namespace grid {
class GridView;
}

// "Оборотна ведомост за хронологичен период".
class TfrmPeriodAnsHistF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmPeriodAnsHistF(QWidget* parent = nullptr);
    // The sheet of the year and month chosen; empty while no month is chosen.
    QStringList MakeSheet();
    void OkClick();

    QSpinBox* seYear;
    QComboBox* cbMonth;
    QProgressBar* pb;
    QPushButton* btnOk;
};

// "Разпределение на БИН".
class TfrmBinDistrF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmBinDistrF(QWidget* parent = nullptr);
    grid::GridView* grid;
    QAction* actPrint;
    QAction* actSum;

  protected:
    void done(int r) override;
};

// "Разпределение на сметки към БИН".
class TfrmSmpBinF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSmpBinF(QWidget* parent = nullptr);
    grid::GridView* grid;
    QAction* actPrint;
    QAction* actExitMenu;  // the grid's "Изход" (Esc)

  protected:
    void done(int r) override;
};

// "Справка за контировка".
class TfrmKontSprF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmKontSprF(QWidget* parent = nullptr);
    // Reads the templates again, of the chosen account or of every account.
    void LoadTemplates();
    // The number box left: the template with the typed id becomes the chosen one, when any.
    void TemplateNumberEntered();
    // The report of the chosen template; empty (after the warning) when none is chosen.
    QStringList MakeReport();
    void OkClick();

    QComboBox* cbAccount;
    QLineEdit* edTemplate;
    QComboBox* cbTemplate;
    QDateEdit* deFrom;
    QDateEdit* deTo;
    QProgressBar* pb;
    QPushButton* btnOk;
};

void ShowChronologicalTurnoverSheet();
void ShowBinDistribution();
void ShowAccountsByBin();
void ShowOperationsByTemplate();
