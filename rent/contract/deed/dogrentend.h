#pragma once
// The termination of a running rent contract: the contract marked ended with its date and
// ground, its object freed when no other running contract names it, the tenant added to the
// object's tenants history, and the year's plan cut so that nothing is due after the end; all
// in one write transaction.

#include <QDate>
#include <QString>
#include <array>

namespace fb {
class Transaction;
}

extern const QString kDogRentEndBeforeStart;
extern const QString kDogRentEndFutureYear;
extern const QString kDogRentEndedAlready;
extern const QString kDogRentGone;

// The plan of the year cut at a termination.
struct PlanCut {
    std::array<double, 12> months{};
    int monthsWritten = 0;  // the termination month to December
    double yDuty = 0;       // the sum of the twelve months
};

// The months before the termination month keep their dues; the termination month keeps the
// share of its days up to the last day owed (the end date itself when `dueOnEndDay`, the day
// before otherwise), counted as every plan counts them (February 28 days); later months 0.
PlanCut CutPlanAtEnd(const std::array<double, 12>& months, const QDate& endDate, bool dueOnEndDay);

struct DogRentEnd {
    int contractId = 0;
    QDate date;
    QString ground;
    bool dueOnEndDay = false;  // "ДА": the termination day is owed
};

// Terminates the contract. Refused with RuleError, nothing changed: a date before the start, a
// year after the financial year, a contract already ended (or removed) by another desk.
void EndDogRent(fb::Transaction& write, const DogRentEnd& end, int workYear);
