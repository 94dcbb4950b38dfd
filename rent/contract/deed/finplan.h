#pragma once
// The stored yearly plan of a rent contract (Dept, one row per contract) and the contract
// row the plan window shows: reading both, making sure the plan row exists, and the save
// of the plan with its checks. The window "Финансов план" is thin over these.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

#include "rent/contract/deed/finplancalc.h"

namespace fb {
class Transaction;
}

// The contract as the plan window shows it.
struct FinPlanContract {
    FinPlanTerms terms;
    QString nDog;
    QDate dateZak;
    QString val;  // "BGL" for the home currency
    double valRent = 0;
    std::optional<int> custId;
};

// Reads "the contract of that id" in the transaction (started when it is not); none when
// there is no such contract.
std::optional<FinPlanContract> ReadFinPlanContract(fb::Transaction& tr, int contractId);

// The stored plan of a contract.
struct StoredFinPlan {
    bool found = false;
    std::array<double, 12> months{};  // null months read as 0
    double yDuty = 0;
    int modifyLevel = 0;
    QDateTime lastDate;    // invalid when never saved
    QString lastUserName;  // the employee of the last save, trimmed
};

// Makes sure the contract has its plan row (InsDept), in the write transaction, committed.
void EnsureFinPlanRow(fb::Transaction& write, int contractId);
// Reads the contract's plan row in the transaction (started when it is not).
StoredFinPlan ReadStoredFinPlan(fb::Transaction& tr, int contractId);

// A plan as the user saves it: the twelve months and the total shown.
struct FinPlanToSave {
    int contractId = 0;
    std::array<double, 12> months{};
    double total = 0;
    int modifyLevelRead = 0;  // the level of the row when the window read it
};

enum class FinPlanSaveOutcome { Saved, OtherYear, NoRights, Negative, ChangedElsewhere };

// The warning for a negative amount of the plan, naming its month (1..12; 0 the total).
QString NegativeFinPlanText(int month, double amount);

// "Запис на финансов план": refused with a warning when the calendar year is not the
// financial year, without the right to modify data, when a month or the total is negative
// (a plan is what the tenant owes), or when the plan was saved elsewhere
// since it was read; otherwise one transaction makes sure of the row and writes the
// rounded months and total, the year, the office, the level raised by one and who and when,
// then "Финансовият план е записан". A failing database passes its error on.
FinPlanSaveOutcome SaveFinPlan(fb::Transaction& write, const FinPlanToSave& plan, const QDate& today,
                               int workYear);
