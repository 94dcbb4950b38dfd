#pragma once
// The search of a tenant's contracts at the desk and the rules of choosing the contract to
// pay under. What the cashier types is bound as a value, never written into a statement.
// The window is in frmfindrentpaidf.h.

#include <QDate>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/fb/value.h"

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

// The criteria of the search. A field holding only blanks is no criterion.
struct TRentPaySearch {
    QString egn;      // "Егн или Данъчен N:", compared as typed
    QString bulstat;  // compared as typed
    QString name;     // a part of the tenant's name, without regard to case
    QString number;   // the beginning of the contract number
    QString repEgn;   // the EGN of a company's representative
    QString repName;  // a part of the representative's names
    // The representative's fields decide the search when either holds something.
    bool byRepresentative() const;
    bool empty() const;
};

struct TRentPayStatement {
    QString sql;
    std::vector<std::pair<QString, fb::Value>> binds;
};

// The contracts matching the tenant's criteria (the representative's are not looked at).
TRentPayStatement RentPayContractStatement(const TRentPaySearch& s);
// The companies the representative's criteria find, the smallest id first.
TRentPayStatement RentPayRepresentativeStatement(const TRentPaySearch& s);
// The contracts of one company.
TRentPayStatement RentPayCompanyStatement(int custId);

// A contract of the list, as far as the choice needs it.
struct TRentPayRow {
    int id = 0;  // 0: no contract
    bool ended = false;
    bool blocked = false;
    int kind = 0;
    QDate dateTo;  // null: the contract runs without an end date
};
TRentPayRow RentPayRowAt(const grid::RowModel& rows, int row);

// A contract past its end date; one without an end date never is.
bool IsRentPayExpired(const QDate& dateTo, const QDate& today);

// What the list paints a row with.
enum class TRentPayRowMark { Plain, Expired, Blocked };
TRentPayRowMark RentPayRowMark(const TRentPayRow& row, const QDate& today);

// What the choice of a contract knows when it decides.
struct TRentPayChoiceFacts {
    TRentPayRow row;
    bool checkPassed = false;  // the contract's accounting check
    bool stopPayKind = false;  // its kind takes no payments past the end date
    double rentSaldo = 0, lixSaldo = 0;
    QDate today;
    // The block row of a blocked contract (both null when it has none).
    QDate blockDate;
    std::optional<QString> blockBasis;
};

// A warning ends the choice; otherwise a question, when there is one, must be answered Yes,
// and then the payment window opens when `open` says so.
struct TRentPayDecision {
    QString warning;
    QString question;
    bool open = false;
};
TRentPayDecision DecideRentPayChoice(const TRentPayChoiceFacts& facts);

class TRentPaySearchRules {
  public:
    // read: the window's reading transaction, committed before every search.
    explicit TRentPaySearchRules(fb::Transaction& read) : read_(read) {}

    // Lists the contracts; false, after the warning, when no criterion is given.
    bool Search(const TRentPaySearch& s, grid::RowModel& rows);
    // The block row of a contract: its date and basis, null when absent.
    void ReadBlock(int contractId, QDate& date, std::optional<QString>& basis);

  private:
    fb::Transaction& read_;
};

// The kinds of rent relation whose payments stop at the end date, read as committed now
// (the transaction is committed afterwards).
QSet<int> ReadStopPayKinds(fb::Transaction& tr);

// The choice of a contract: the accounting check (its faults shown in a viewer), the refusals,
// the question about an ended contract, then openPayment(contract id).
void ChooseRentPayContract(TRentPaySearchRules& rules, const TRentPayRow& row, const QSet<int>& stopPayKinds,
                           const QDate& today, const std::function<void(int)>& openPayment);
