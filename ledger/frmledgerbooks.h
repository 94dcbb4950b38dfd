#pragma once
// The general ledger "Главна книга", the synthetic and analytic turnover sheets, the state
// of accounts "Състояние на сметки" and the budget partida balances, with their period
// dialogs. The figures come from ledgerbooks.h; these windows show and print them.

#include <QDate>
#include <QDialog>
#include <QFont>
#include <optional>
#include <vector>

#include "ledger/frmoperlists.h"
#include "ledger/ledgerbooks.h"
#include "platform/fb/transaction.h"

class QComboBox;
class QLabel;
class QPushButton;
namespace grid {
class GridView;
}

// ---------------------------------------------------------------- general ledger

class TfrmPeriodMasterBookF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmPeriodMasterBookF(QWidget* parent = nullptr);
    // The period chosen, or nothing (a refusal shows its warning).
    std::optional<ledger::Period> Period() const;
    void OkClick();

    TPeriodFields period;
    QComboBox* cbCondition;
    QPushButton* btnOk;
    QPushButton* btnExit;
};

class TfrmMasterBookF : public QDialog {
    Q_OBJECT
  public:
    TfrmMasterBookF(const QString& caption, int choice, const QDate& end, const QDate& start,
                    QWidget* parent = nullptr);
    ~TfrmMasterBookF() override;
    void PrintClick();
    // "Печат II" (margin 3) and "Печат III" (margin 11); the lines shown in the text viewer.
    QStringList TextReport(int margin) const;
    void TextReportClick(int margin);

    grid::GridView* grid;
    QLabel* lblCaption;
    std::vector<ledger::LedgerBookRow> rows;

  private:
    QString caption_;
};

void ShowGeneralLedgerPeriod();
void ShowGeneralLedger(const QString& caption, int choice, const QDate& end, const QDate& start);

// ---------------------------------------------------------------- turnover sheets

class TfrmPeriodTurnoverF : public QDialog {
    Q_OBJECT
  public:
    TfrmPeriodTurnoverF(bool analytic, QWidget* parent = nullptr);
    std::optional<ledger::Period> Period() const;
    void OkClick();

    TPeriodFields period;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    bool analytic_;
};

// "Синтетична оборотна ведомост" or "Аналитична оборотна ведомост".
class TfrmSprTurnoverF : public QDialog {
    Q_OBJECT
  public:
    TfrmSprTurnoverF(bool analytic, const QString& caption, const QDate& end, const QDate& start,
                     QWidget* parent = nullptr);
    ~TfrmSprTurnoverF() override;
    void done(int result) override;

    grid::GridView* grid;
    QLabel* lblCaption;

  private:
    fb::Transaction tr_;
};

void ShowSyntheticTurnoverPeriod();
void ShowAnalyticTurnoverPeriod();
void ShowSyntheticTurnover(const QString& caption, const QDate& end, const QDate& start);
void ShowAnalyticTurnover(const QString& caption, const QDate& end, const QDate& start);

// ---------------------------------------------------------------- state of accounts

class TfrmSprSinsF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSprSinsF(QWidget* parent = nullptr);
    ~TfrmSprSinsF() override;
    // The ellipsis of the current account.
    void DetailClick();
    void PrintIIClick();
    void done(int result) override;

    grid::GridView* grid;
    QPushButton* btnDetail;
    QLabel* lblName;

  private:
    fb::Transaction tr_;
    std::optional<QFont> font_;
};

class TfrmProc_BF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmProc_BF(QWidget* parent = nullptr);
    ~TfrmProc_BF() override;

    grid::GridView* grid;
    QLabel* lblName;

  private:
    fb::Transaction tr_;
};

void ShowAccountsState();
void ShowBudgetPartidaBalances();
