#pragma once
// The chronological list of operations "Хронологичен опис на операции" and the account
// journal "Дневник на сметка" with their period dialogs, and the account pickers "Сметки".

#include <QDialog>

#include "ledger/ledgerreports.h"
#include "platform/fb/transaction.h"

class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QGridLayout;
namespace grid {
class GridView;
}

// Whether the event is the user leaving a field (not a box or menu taking the focus).
bool IsFieldLeft(const QEvent* event);

// ---------------------------------------------------------------- account pickers

// The chart of accounts to choose one from. With dtKt the amounts show as "##0.00", the
// rows take the user's two colours and a label names the current account.
class TfrmGetAnsF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmGetAnsF(bool dtKt = false, QWidget* parent = nullptr);
    ~TfrmGetAnsF() override;
    // The account of the current row; not found when it has no code.
    ledger::AccountInfo Current() const;
    void Choose();
    void done(int result) override;

    grid::GridView* grid;
    QLabel* lblName = nullptr;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    fb::Transaction tr_;
};

// The account chosen (not found on "Изход").
ledger::AccountInfo PickAccount();
ledger::AccountInfo PickAccountDtKt();
// The account of that text, without a window.
ledger::AccountInfo FindAccount(const QString& ans);
// True when found.
bool FindAccountDtKt(const QString& ans, ledger::AccountInfo& account);

// ---------------------------------------------------------------- period dialogs

// The months and years of a period dialog.
class TPeriodFields {
  public:
    explicit TPeriodFields(QWidget* parent);
    void Reset();
    ledger::PeriodChoice Choice() const;

    QComboBox* cbStartMonth;
    QSpinBox* seStartYear;
    QComboBox* cbEndMonth;
    QSpinBox* seEndYear;
};

// An account field with its picker button and name label.
struct AccountField {
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
    QLabel* name = nullptr;
};

class TfrmPeriodOperationF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmPeriodOperationF(QWidget* parent = nullptr);
    void Reset();
    // "Покажи": the list of the period, or nothing when refused.
    std::optional<ledger::ReportQuery> Build();
    void ShowClick();
    // Leaving an account field: the account found, or the warning and an empty field.
    void CheckAccount(bool debit);

    TPeriodFields period;
    QLineEdit* edFrom;
    QLineEdit* edTo;
    AccountField dt, kt;
    QPushButton* btnShow;
    QPushButton* btnExit;
    QPushButton* btnReset;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TfrmPeriodSmetkaF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmPeriodSmetkaF(QWidget* parent = nullptr);
    void Reset();
    std::optional<ledger::ReportQuery> Build();
    void GenerateClick();
    void CheckAccount();

    TPeriodFields period;
    QLineEdit* edFrom;
    QLineEdit* edTo;
    AccountField account;
    QComboBox* cbSide;
    QPushButton* btnGenerate;
    QPushButton* btnExit;
    QPushButton* btnReset;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// ---------------------------------------------------------------- result windows

// The lines of a period: the chronological list (journal false) or an account's journal.
class TfrmSprOpisF : public QDialog {
    Q_OBJECT
  public:
    TfrmSprOpisF(const ledger::ReportQuery& query, bool journal, QWidget* parent = nullptr);
    ~TfrmSprOpisF() override;
    void PrintClick();
    void done(int result) override;

    grid::GridView* grid;
    QLabel* lblCaption;
    QLabel* lblOsn;
    QLabel* lblKind;

  private:
    void showCurrent();
    ledger::ReportQuery query_;
    bool journal_;
    fb::Transaction tr_;
};

void ShowOperationListPeriod();
void ShowAccountJournalPeriod();
void ShowOperationList(const ledger::ReportQuery& query);
void ShowAccountJournal(const ledger::ReportQuery& query);
