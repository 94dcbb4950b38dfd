#pragma once
// The money of one contract in a monthly close: the month's due set against the rent
// partida's balance. The close of rent contracts and the close of contract obligations
// both compute their result rows with it.

#include <QDate>
#include <QString>
#include <map>

#include "platform/fb/value.h"

namespace fb {
class Transaction;
}

// What the close knows of one contract before it computes.
struct TCloseMoneyInput {
    double due = 0;              // the plan due of the month
    bool hasPartida = false;     // the contract has a rent partida
    double debit = 0;            // its debit turnover
    double credit = 0;           // its credit turnover
    double balance = 0;          // its balance (credit - debit)
    double interestBalance = 0;  // the interest partida's balance (0 without one)
    bool dueInMonth = true;      // the end rule lets the due be posted this month
};

// One result row's sums, as the result tables store them.
struct TCloseMoney {
    double deptSuma = 0, paidSuma = 0, noPaidSuma = 0;
    double oldDt = 0, oldKt = 0, oldSd = 0;
    double newDt = 0, newKt = 0, newSd = 0;
    double lSaldo = 0, allDuty = 0;
};

// A negative due counts as 0; only the posted due (deptSuma) follows the end rule, every
// other sum is computed from the plan due.
TCloseMoney ComputeCloseMoney(const TCloseMoneyInput& in);

// The plan rows of every contract, read once at the start of a run.
class TPlanDues {
  public:
    // Reads every plan row in the transaction.
    void load(fb::Transaction& tr);
    void add(int contractId, int year, const double (&months)[12]);
    bool isEmpty() const { return rows_.empty(); }

  private:
    struct Row {
        int year = 0;
        double months[12] = {};
    };
    std::map<int, Row> rows_;
    friend double PlanDueForMonth(const TPlanDues&, int, int, int);
};

// The rounded plan figure of the month (1..12) when the contract's plan row is of the year,
// else 0. A month outside 1..12 is an error.
double PlanDueForMonth(const TPlanDues& plans, int contractId, int month, int year);

// The contract's due is posted in the month of the close date: it has not ended, or it
// ended in that month or later. A missing contract or an unknown end flag is false.
bool IsDueInCloseMonth(fb::Transaction& tr, int contractId, const QDate& closeDate);
// The same rule on the contract's end flag and end date as already read.
bool IsDueInCloseMonth(const fb::Value& isEnd, const QDate& ended, const QDate& closeDate);
