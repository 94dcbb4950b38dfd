#pragma once
// "Финансов план за <year> г.": the stored yearly plan of one rent contract, the plan
// proposed from its terms, and the save and print of the plan. The later contract forms
// and the contract register open it with the contract's id.

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <array>
#include <optional>

#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "rent/contract/deed/finplan.h"

class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// Shows the plan window of the contract modally. Whatever it saves is committed when it returns.
void ShowFinPlan(int contractId);

// The variables of the template "FinPlan.rtf" ("name=value"): the year, the contract, the
// tenant's description and the twelve months and total as the user sees them.
QStringList FinPlanPrintValues(const FinPlanContract& contract, const QString& tenant,
                               const std::array<double, 12>& months, double total, int workYear);

class TfrmFinPlanF : public QDialog {
    Q_OBJECT
  public:
    // Reads the contract, makes sure of its plan row and computes the proposal as of today;
    // a database failure is passed on and the window is not shown.
    explicit TfrmFinPlanF(int contractId, const QDate& today = sys::today(), QWidget* parent = nullptr);

    // "Изчисли финансов план": shows or hides the proposed plan.
    void ToggleProposal();
    // "Зареди  финансов план": the proposal into the twelve edits.
    void LoadProposal();
    // "Запис на финансов план".
    FinPlanSaveOutcome SavePlan();
    // "Печат на финансов план".
    void PrintPlan();

    const std::optional<FinPlanProposal>& proposal() const { return proposal_; }
    std::array<double, 12> months() const;

    QLineEdit* edNDog;
    QLineEdit* edDateOk;
    QLineEdit* edDateDo;
    QPlainTextEdit* mmCust;
    QLineEdit* edLastDate;
    QLineEdit* edLastUser;
    std::array<QDoubleSpinBox*, 12> edMonths{};
    QDoubleSpinBox* edTotal;
    QPushButton* btnSave;
    QLabel* lblExpired;
    QGroupBox* pnlProposal;
    std::array<QLineEdit*, 12> edProposed{};
    QLineEdit* edProposedTotal;
    QLabel* lblYear;
    QLineEdit* edRent;
    QPushButton* btnCompute;
    QPushButton* btnLoad;
    QPushButton* btnPrint;
    QFrame* pnlAnnex;
    QLabel* lblAnnexDate;
    QFrame* pnlEnded;
    QLabel* lblEndDate;
    QFrame* pnlCurrency;
    QLabel* lblCurrency;
    QLabel* lblCurrencyRent;

  protected:
    void done(int result) override;

  private:
    void showContract();
    void showStoredPlan();
    void showProposal();
    void recountTotal();

    int contractId_;
    QDate today_;
    fb::Transaction trOwn_;
    FinPlanContract contract_;
    int modifyLevel_ = 0;
    std::optional<FinPlanProposal> proposal_;
    QTimer* blink_;
};
