#pragma once
// "Хронологична справка за служител": the turnover per account of the operations entered by
// one employee or by all in a period of entry dates, optionally only those touching one
// account, and the four text reports made from that table. Only reads.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace fb {
class Transaction;
}

namespace empops {

// One account met in the operations, in the order the accounts were first met (debits first).
struct AccountRow {
    int code = 0;
    QString sins, ans, name, bin;
    double debit = 0, kredit = 0, saldo = 0;
};

struct Filter {
    QDate from, to;               // entry dates (DATE_D), both days whole
    std::optional<int> employee;  // none: every employee
    std::optional<int> account;   // the code of the one account, when chosen
};

// The table; an account missing from ANS is left out. progress(done, total) after each operation.
std::vector<AccountRow> BuildAccountTable(fb::Transaction& tr, const Filter& filter,
                                          const std::function<void(int, int)>& progress = {});

struct Bin {
    QString bin, par, name;
};
std::vector<Bin> ReadBines(fb::Transaction& tr);

// An operation of the detailed report with the person of its document.
struct HronoOperation {
    QString ref;
    QDate date;
    QString egn, custName;
    double value = 0;
    QString dtAns, ktAns, invoiceNum, pkoNum, osn, userName;
};
// The operations between one account of the table and the chosen account.
struct DetailSection {
    QString ans, name;
    std::vector<HronoOperation> operations;
};
// A section for every row whose saldo is not 0 and that is not the chosen account itself.
std::vector<DetailSection> ReadDetailSections(fb::Transaction& tr, const std::vector<AccountRow>& rows,
                                              const QString& chosenAns, const Filter& filter);

struct ReportContext {
    QString institution;
    QDate from, to;
    QDateTime now;
};

// "Печат".
QStringList TableLines(const ReportContext& c, const std::vector<AccountRow>& rows,
                       const QString& employeeText);
// "Бин-сумарно" (withPar false) and "Бин-сумарно 2"; empty without rows or BINs.
QStringList BinLines(const ReportContext& c, const std::vector<AccountRow>& rows,
                     const std::vector<Bin>& bines, const QString& employeeText, bool withPar);
// "Операции - детайлно"; empty without rows.
QStringList DetailLines(const ReportContext& c, bool hasRows, const QString& chosenAns,
                        const std::vector<DetailSection>& sections);

}  // namespace empops
