#pragma once
// Mass changes of many contracts at once: the rents of the ticked kinds by a percentage from
// a date (with their history in DogRentCh and, on request, the plans rewritten at the new
// rent), the plans alone between two dates, and the recalculation of every running plan.
// Each run that writes is one transaction: a failure leaves every rent and plan as it was.

#include <QChar>
#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "rent/contract/deed/finplancalc.h"

namespace fb {
class Transaction;
}

// What the user chose in a mass change window.
struct MassChangeRequest {
    QDate from;
    QDate to;  // the plan change only
    double percent = 0;
    bool raise = true;  // "Увеличава"; otherwise "Намалява"
    QList<int> kinds;   // the ticked kinds of rent relation
    bool withPlans = false;
    // The identity of the run the window started (ledger/postingtoken.h): a run stored under it
    // is not applied again.
    QString token;
};

// The direction word and sign of the request.
QString DirectionWord(bool raise);
QChar DirectionSign(bool raise);

// The new rent: the stored rent raised or lowered by the percentage, rounded (a negative
// percentage turns a raise into a cut and the other way round).
double MassNewRent(double rent, double percent, bool raise);

// A plan after a mass change: the twelve months, their total and how many changed.
struct MassPlan {
    std::array<double, 12> months{};
    double yDuty = 0;
    int changedMonths = 0;
};

// The plan of `year` rewritten from the change date at the new monthly rent: a month gets the
// new rent for its days from the change to the end of the contract and the old rent for its
// days before the change; a month that comes to nothing stays. A cut never raises a month:
// one stored below the new amount becomes 0.
MassPlan RentChangePlan(const std::array<double, 12>& stored, double oldMonthly, double newMonthly,
                        bool raise, const QDate& end, const QDate& change, int year);

// The plan of `year` with each month raised or lowered by the percentage of its share of
// days from `from` to `to`; a month whose change comes to nothing stays; none goes below 0.
MassPlan PlanPercentChange(const std::array<double, 12>& stored, double percent, bool raise,
                           const QDate& from, const QDate& to, int year);

// One row of the rent change's outcome.
struct RentChangeRow {
    int dogRentId = 0;
    QString nDog;
    QDate dateOk;
    double rent = 0;
    QChar sign;
    double percent = 0;
    double rentNew = 0;
    QString name;
    QString egn;
    QString bulstat;
    QDate datePr;
    int modifyLevel = 0;
};

// The checks of both windows, in their order; the refusal in the system's words, empty when
// the request may run. `planForm` checks the two dates of the plan change.
QString CheckMassRequest(const MassChangeRequest& request, bool planForm, const QDate& today, int workYear);

// The message when no contract fits.
QString NoMassContractsText();

// The outcome of a rent change without writing anything (the test run), in the order of the
// contract numbers.
std::vector<RentChangeRow> PreviewRentChange(fb::Transaction& read, const MassChangeRequest& request);

// The rent change in one write transaction: every contract's rent is read again inside it,
// a DogRentCh row written, the rent and its level raised and, when asked, the plan of the
// financial year rewritten. Passes the failure on with nothing written. `step` is called
// every few contracts with the count done. A run whose token is stored already changes
// nothing and returns no rows.
std::vector<RentChangeRow> ApplyRentChange(fb::Transaction& write, const MassChangeRequest& request,
                                           int workYear, const std::function<void(int)>& step = {});

// The plan change between the two dates, in one write transaction; the number of plans
// changed.
int ApplyPlanChange(fb::Transaction& write, const MassChangeRequest& request, int workYear,
                    const std::function<void(int)>& step = {});

// The count of contracts a plan change would touch (for the "none" refusal).
int CountPlanChangeContracts(fb::Transaction& read, const MassChangeRequest& request);

// Every running, valid contract gets the plan the plan window proposes for the financial year,
// in one write transaction; the number of plans written. Refused (RuleError) when the
// calendar year is not the financial year.
int RecalcFinPlans(fb::Transaction& write, const QDate& today, int workYear,
                   const std::function<void(int)>& step = {});

// The year end's copy of an old plan: whether (contract, year) has its DeptHist row.
bool HasDeptHistRow(fb::Transaction& tr, int contractId, int year);

// The contract's plan of the new year: the plan window's proposal as on 1 January of it (the
// months after the end get 0, the month of the end its days); an ended contract, or one whose
// plan cannot be proposed, gets a plan of zeros.
MassPlan NewYearPlan(const FinPlanTerms& terms, int newYear);

// Rewrites the contract's Dept row as the plan of the new year (its year moved to it), in the
// caller's write transaction; false when the contract has no plan row.
bool RecomputeFinancialPlan(fb::Transaction& write, const FinPlanTerms& terms, int newYear);

struct NewYearPlansResult {
    int copied = 0;      // old plans copied into DeptHist
    int recomputed = 0;  // plans rewritten for the new year
};

// The year end's update of the plans, in one write transaction: every plan of a year before the
// new one is copied into DeptHist unless its (contract, year) is there already, then the plan
// of every contract is recomputed for the new year. Run again (or after a run that died), it
// copies nothing twice and recomputes every plan. `step` gets the number of contracts done.
NewYearPlansResult UpdateFinPlansForNewYear(fb::Transaction& write, int newYear,
                                            const std::function<void(int)>& step = {});

// The text the printout describes its selection with.
QString MassFilterText(const MassChangeRequest& request, const QStringList& kindNames);
