#pragma once
// The chart of accounts "Сметкоплан" with its account dialogs "Сметка" and its filter
// "Филтър". The rules are TAccountRules (accountrules.h).

#include <QDialog>

#include "ledger/accountrules.h"
#include "platform/fb/transaction.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;
namespace grid {
class GridView;
}

// Creates the register, shows it modally and frees it.
void ShowChartOfAccounts();
// The dialog of a new account; the caller re-reads its list afterwards.
void ShowAddAccount();
// The dialog of one account.
void ShowEditAccount(int code);
// The filter dialog: on "Добре" the statement and caption it builds; on cancel every
// account ordered by synthetic account and an empty caption.
TChartFilter AskChartFilter();

class TfrmSmpF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSmpF(QWidget* parent = nullptr);
    ~TfrmSmpF() override;

    // Commits the register's own read transaction, reopens the statement and focuses the grid.
    void Refresh();
    // Applies a filter (as "Филтър" does after the dialog) and re-reads.
    void ApplyFilter(const TChartFilter& filter);
    const TChartFilter& filter() const { return filter_; }
    // The current row; none on an empty list.
    std::optional<TSmpRow> CurrentRow() const;

    grid::GridView* DBGridEh1;
    QLabel* pnlFilter;  // the filter caption above the grid
    QStatusBar* StatusBar1;
    QLabel* stHarName;  // first panel: the character's name of the current row
    QAction* actExit;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actLevel;
    QAction* actFilter;
    QAction* actPrint;
    QAction* actFormat;
    QAction* actSum;
    QAction* actMark;  // the sales-journal mark of the pop-up menu
    QAction* actPopupExit;

  protected:
    void done(int result) override;

  private:
    void NewClick();
    void EditClick();
    void DeleteClick();
    void LevelClick();
    void FilterClick();
    void FormatClick();
    void MarkClick();
    void RowChanged();

    fb::Transaction trSmp;
    TChartFilter filter_;
};

// The fields shared by the new-account and the edit dialog.
class TfrmSmpBaseF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSmpBaseF(QWidget* parent = nullptr);

    // The input as the fields hold it.
    TAccountInput Input() const;
    // Re-reads the kinds of partida, keeping the chosen one.
    void LoadKinds();

    QLineEdit* edSins;
    QLineEdit* edSubAns;
    QLineEdit* edName;
    QComboBox* cbHar;
    QComboBox* cbLevel;
    QComboBox* cbPart;
    QPushButton* btnPart;
    QLabel* lblDebit;
    QLineEdit* edDebit;
    QLabel* lblCredit;
    QLineEdit* edCredit;
    QLineEdit* edBin;
    QPushButton* btnBin;
    QLineEdit* edBinPar;
    QLabel* lblBinName;
    QCheckBox* chkAutoGen;
    QLineEdit* edAnsExternal;
    QPushButton* btnSave;
    QPushButton* btnExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void SelectHar(int har);
    void SelectKind(int partId);
    int ChosenKind() const;
    virtual void SaveClick() = 0;

  private:
    void LoadHarska();
    void BinClick();
    void KindRegisterClick();
};

class TfrmSmpAddF : public TfrmSmpBaseF {
    Q_OBJECT
  public:
    explicit TfrmSmpAddF(QWidget* parent = nullptr);
    // Enables and fills the fields that depend on level, character and kind.
    void ApplyDependencies();

  protected:
    void SaveClick() override;
};

class TfrmSmpEditF : public TfrmSmpBaseF {
    Q_OBJECT
  public:
    explicit TfrmSmpEditF(int code, QWidget* parent = nullptr);

  protected:
    void SaveClick() override;

  private:
    int code_;
    TAccountInput stored_;
};

class TfrmSmpFltF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSmpFltF(QWidget* parent = nullptr);
    // The filter of the choices made.
    TChartFilter Filter() const;

    QComboBox* cbHar;  // "Покажи само сметки със характер" (the first item: none)
    QListWidget* lbSaldo;  // "Без значение", "Ненулеви", "Нулеви"
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
