/*
 * Recomputes the monthly installments of financial plans for contracts in a foreign currency and
 * writes them into Dept. ReadCurrencyContracts lists the contracts whose currency is not
 * kHomeCurrency. ComputeCurrencyInstallments looks up each contract's rate for the chosen day and
 * builds one row per contract only when every rate exists. ApplyCurrencyInstallments first checks
 * the year of every row, and then, in one guarded transaction, rechecks each contract's currency,
 * writes its month column and recounts Y_Duty once per contract. The commit runs only after every
 * row has been written.
 */
#include "rent/contract/mass/currencyplans.h"

#include <algorithm>
#include <set>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/monthcolumn.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/contract/deed/finplancalc.h"
#include "rent/register/currencyrates.h"

namespace {

const QString kFailed = QStringLiteral("Грешка при актуализация на финансови планове");

QDate dateOf(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? QDate() : v.toDate();
}

QString textOf(const fb::Query& q, const char* column) {
    return q.value(QString::fromLatin1(column)).toString().trimmed();
}

// Dept's month column: M01 .. M09, M10 .. M12.
QString DeptMonth(int month) {
    return MonthColumn(month < 10 ? "M0" : "M", month);
}

}  // namespace

std::vector<CurrencyContract> ReadCurrencyContracts(fb::Transaction& tr) {
    tr.ensureStarted();
    // Rows come ordered by Rid, so the computed rows follow the contract order.
    fb::Query q(tr, QStringLiteral("Select * from ViewDogRent where RVAL<>:HOME Order by Rid"));
    q.bind(QStringLiteral("HOME"), kHomeCurrency);
    q.exec();
    std::vector<CurrencyContract> list;
    while (q.next()) {
        CurrencyContract c;
        c.id = q.value(QStringLiteral("RID")).toInt();
        c.nDog = textOf(q, "RN_DOG");
        c.dateOk = dateOf(q, "RDATE_OK");
        c.dateDo = dateOf(q, "RDATE_DO");
        c.isEnd = q.value(QStringLiteral("RISEND")).toInt();
        c.rent = q.value(QStringLiteral("RRENT")).toDouble();
        c.custName = textOf(q, "RCUSTNAME");
        c.custEgn = textOf(q, "RCUSTEGN");
        c.custBulstat = textOf(q, "RCUSTBULSTAT");
        c.vidName = textOf(q, "RVIDNAME");
        c.val = textOf(q, "RVAL");
        c.valRent = q.value(QStringLiteral("RVALRENT")).toDouble();
        list.push_back(c);
    }
    return list;
}

std::optional<CurrencyRateOfDay> FindCurrencyRate(fb::Transaction& tr, const QString& val, const QDate& day) {
    tr.ensureStarted();
    fb::Query q(
        tr, QStringLiteral("Select RATE, RATE_FOR from CurrencyRate where CODEVAL=:VAL and RATE_DATE=:DAY"));
    q.bind(QStringLiteral("VAL"), val).bind(QStringLiteral("DAY"), day);
    q.exec();
    if (!q.next())
        return std::nullopt;
    CurrencyRateOfDay r;
    r.rate = q.value(QStringLiteral("RATE")).toDouble();
    const fb::Value rateFor = q.value(QStringLiteral("RATE_FOR"));
    // A rate entered without its coefficient counts once.
    r.rateFor = rateFor.isNull() ? 1 : rateFor.toInt();
    return r;
}

double CurrencyInstallment(double valRent, const CurrencyRateOfDay& rate, const QDate& dateOk,
                           const QDate& dateDo, const QDate& day) {
    // n is the number of days in the day's month and k the days of that month within the contract.
    // For example, valRent 500 at rate 2.0 with rateFor 1, k 15 and n 30 gives 500.00. The
    // coefficient multiplies the rate, and a negative result becomes 0.
    const QDate first(day.year(), day.month(), 1);
    const QDate last(day.year(), day.month(), MonthDays(day.year(), day.month()));
    const int n = int(first.daysTo(last)) + 1;
    const int k = DaysCoveredInMonth(dateOk, dateDo, first, last);
    const double amount = Round2(valRent * rate.rate * rate.rateFor * k / n);
    return std::max(amount, 0.0);
}

CurrencyComputeOutcome ComputeCurrencyInstallments(fb::Transaction& tr,
                                                   const std::vector<CurrencyContract>& contracts,
                                                   const QDate& day,
                                                   std::vector<CurrencyInstallmentRow>& rows,
                                                   QStringList& missing) {
    if (contracts.empty()) {
        ShowWarning(QStringLiteral("Нямате сключени договори във валута."));
        return CurrencyComputeOutcome::NoContracts;
    }
    // Every rate is looked up before any row is built, so missing lists all the gaps at once and
    // rows stay untouched when any rate is absent.
    std::vector<std::optional<CurrencyRateOfDay>> rates;
    rates.reserve(contracts.size());
    for (const CurrencyContract& c : contracts) {
        rates.push_back(FindCurrencyRate(tr, c.val, day));
        // One message is added per contract, so a currency with no rate appears once for each
        // contract that uses it.
        if (!rates.back())
            missing << QStringLiteral("Не е въведен вал.курс за: %1 за дата: %2")
                           .arg(c.val, day.toString(QStringLiteral("dd.MM.yyyy")));
    }
    if (!missing.isEmpty())
        return CurrencyComputeOutcome::MissingRates;
    for (size_t i = 0; i < contracts.size(); ++i) {
        const CurrencyContract& c = contracts[i];
        CurrencyInstallmentRow row;
        row.dogRentId = c.id;
        row.nDog = c.nDog;
        row.dateOk = c.dateOk;
        row.dateDo = c.dateDo;
        row.valRent = c.valRent;
        row.val = c.val;
        // The row keeps only the month; the year is checked later from rateDate.
        row.month = day.month();
        row.currRate = rates[i]->rate;
        row.rateFor = rates[i]->rateFor;
        row.rateDate = day;
        row.bglRent = CurrencyInstallment(c.valRent, *rates[i], c.dateOk, c.dateDo, day);
        // Rows are appended, so anything already in rows stays there.
        rows.push_back(row);
    }
    return CurrencyComputeOutcome::Computed;
}

CurrencyApplyOutcome ApplyCurrencyInstallments(fb::Transaction& write,
                                               const std::vector<CurrencyInstallmentRow>& rows,
                                               int workYear) {
    if (rows.empty()) {
        ShowWarning(QStringLiteral("Няма изчислени месечни вноски по финансови планове за актуализация"));
        return CurrencyApplyOutcome::Empty;
    }
    for (const CurrencyInstallmentRow& r : rows) {
        // Every row is checked before any write, and the first warning stops the whole batch.
        const QString yearWarning = PlanSaveYearWarning(r.rateDate, workYear);
        if (!yearWarning.isEmpty()) {
            ShowWarning(yearWarning);
            return CurrencyApplyOutcome::OtherYear;
        }
    }
    try {
        fb::TransactionGuard guard(write);
        std::set<int> contracts;
        for (const CurrencyInstallmentRow& r : rows) {
            // The contract may have been changed to another currency at another desk meanwhile.
            fb::Query check(write, QStringLiteral("Select VAL from DogRent where ID=:ID"));
            check.bind(QStringLiteral("ID"), r.dogRentId);
            check.exec();
            if (!check.next() || check.value(QStringLiteral("VAL")).toString().trimmed() != r.val)
                throw fb::Error(QStringLiteral("Договор %1: валутата е променена").arg(r.nDog));
            // InsDept runs for the contract before its Dept month is updated, and each row raises
            // ModifyLevel by one.
            fb::Query ins(write, QStringLiteral("Execute procedure InsDept(:ID)"));
            ins.bind(QStringLiteral("ID"), r.dogRentId);
            ins.exec();
            fb::Query q(
                write,
                QStringLiteral("Update Dept set %1=:AMOUNT,ModifyLevel=ModifyLevel+1 where DogRent_Id=:ID")
                    .arg(DeptMonth(r.month)));
            // The amount is rounded again to 2 decimals before it is stored.
            q.bind(QStringLiteral("AMOUNT"), Round2(r.bglRent)).bind(QStringLiteral("ID"), r.dogRentId);
            q.exec();
            // The set makes each contract's yearly total recount once, even when several rows name
            // it.
            contracts.insert(r.dogRentId);
        }
        for (int id : contracts) {
            // Y_Duty is recounted from all twelve month columns, after every month write in the
            // batch.
            fb::Query q(write, QStringLiteral(
                                   "Update Dept set Y_Duty=M01+M02+M03+M04+M05+M06+M07+M08+M09+M10+M11+M12 "
                                   "where DogRent_Id=:ID"));
            q.bind(QStringLiteral("ID"), id);
            q.exec();
        }
        // The commit is reached only when every row was written; a database error skips it and
        // shows kFailed with the message.
        guard.commit();
    } catch (const fb::Error& e) {
        ShowError(kFailed + QStringLiteral("\n") + e.message());
        return CurrencyApplyOutcome::Failed;
    }
    // This message is shown only after a successful commit.
    ShowInfo(QStringLiteral("Финансовите планове са актуализирани"));
    return CurrencyApplyOutcome::Applied;
}
