#pragma once
// The month's plan amount of the contracts whose rent is fixed in a foreign currency: the
// contracts, the rate of their currency for a day, the amount in leva of that day's month and
// the write of the amounts into the plans. The window "Договори във валута" is thin over these.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace fb {
class Transaction;
}

// A contract in foreign currency as the window lists it (ViewDogRent).
struct CurrencyContract {
    int id = 0;
    QString nDog;
    QDate dateOk;
    QDate dateDo;
    int isEnd = 0;
    double rent = 0;  // the monthly rent in leva
    QString custName;
    QString custEgn;
    QString custBulstat;
    QString vidName;
    QString val;  // the currency code, trimmed
    double valRent = 0;
};

// Every contract whose currency is not the home one, whatever its state, by id.
std::vector<CurrencyContract> ReadCurrencyContracts(fb::Transaction& tr);

struct CurrencyRateOfDay {
    double rate = 0;
    int rateFor = 1;
};

// The rate of the currency entered for exactly that day; none when there is none.
std::optional<CurrencyRateOfDay> FindCurrencyRate(fb::Transaction& tr, const QString& val, const QDate& day);

// The amount in leva for the month of the day: the rent in currency at the rate, times the
// share of the month's real days (29 in a leap February) that the contract covers, rounded.
double CurrencyInstallment(double valRent, const CurrencyRateOfDay& rate, const QDate& dateOk,
                           const QDate& dateDo, const QDate& day);

// One computed month amount; bglRent is what the user may correct before the write.
struct CurrencyInstallmentRow {
    int dogRentId = 0;
    QString nDog;
    QDate dateOk;
    QDate dateDo;
    double valRent = 0;
    QString val;
    int month = 0;  // 1..12, the month of rateDate
    double currRate = 0;
    int rateFor = 1;
    QDate rateDate;
    double bglRent = 0;
};

enum class CurrencyComputeOutcome { Computed, NoContracts, MissingRates };

// "Преизчисли месечни вноски": with every currency rated for the day, appends one row per
// contract to rows; otherwise appends nothing and gives a line per contract without a rate in
// missing (the window shows them). The warning for an empty list is shown here.
CurrencyComputeOutcome ComputeCurrencyInstallments(fb::Transaction& tr,
                                                   const std::vector<CurrencyContract>& contracts,
                                                   const QDate& day,
                                                   std::vector<CurrencyInstallmentRow>& rows,
                                                   QStringList& missing);

enum class CurrencyApplyOutcome { Applied, Empty, OtherYear, Failed };

// "Актуализирай финансови планове": every row's amount into its contract's month of the plan
// (the plan row made when missing), the level raised, then the year's total of each contract,
// all in one transaction: a failure leaves every plan as it was. Rows of a day outside the
// financial year are refused, since the plan holds that year's months only. The outcome's
// message is shown here.
CurrencyApplyOutcome ApplyCurrencyInstallments(fb::Transaction& write,
                                               const std::vector<CurrencyInstallmentRow>& rows, int workYear);
