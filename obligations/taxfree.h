#pragma once
// The obligations of obliged persons (register type 4): the register's statement and heading,
// its search and the removal of a settled obligation; the kinds of register type 4 with their
// accounts and payment terms; and the opening of an obligation for a person, through the one
// opening of obligation.h. The windows are in frmtaxfree.h; the accrual is in taxfreeaccrual.h.

#include <QString>
#include <optional>
#include <vector>

#include "ledger/ledgerreports.h"
#include "rent/register/kindaccounts.h"

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

namespace taxfree {

constexpr int kRegType = 4;

// ---------------------------------------------------------------- register

// One kind of the filter's list.
struct KindItem {
    int code = 0;
    QString name;
    bool ticked = true;
};

// The filter dialog's choice.
struct RegisterFilter {
    bool byPerson = false;  // "За избрано задължено лице"
    int personId = 0;       // 0: none found
    QString personText;     // the person box
    std::vector<KindItem> kinds;
};

// The register's statement with its values, and its heading (the query's caption). The person
// is a condition only when ticked and found; no kind ticked is no condition on the kind.
ledger::ReportQuery RegisterQuery(const RegisterFilter& filter);

// The kinds of register type 4 for the filter's list, all ticked.
std::vector<KindItem> LoadKinds(fb::Transaction& tr);

// The search criteria of "Търси задължено лице".
enum class SearchBy { Name = 0, Egn = 1, Bulstat = 2 };
// The first row found for the upper-cased text: a name that begins with it (case-sensitive), an
// EGN or a BULSTAT equal to it; -1 when none.
int FindRow(const grid::RowModel& rows, SearchBy by, const QString& text);
// The warning of a search that found nothing.
QString NotFoundText(SearchBy by, const QString& text);

extern const QString kHasBalance;     // the refusal of an obligation with a balance
extern const QString kNoDeleteRight;  // "Нямате права да премахвате данни! ..."
extern const QString kNoModifyRight;  // "Нямате права да коригирате данни! ..."
extern const QString kNoDtDocRight;  // "Нямате правo да използвайте тази функция ..."
extern const QString kNoPerson;  // "Няма такова лице"

// The rights to enter a document from the register: the refusal's text, empty when allowed.
QString DocumentRightsRefusal();

// One row of the register, as the removal reads it.
struct RegisterRow {
    int id = 0;
    int regType = kRegType;
    QString onr;
    QString kindName, personName;
    double rrSd = 0, rlSd = 0;
};

// "Премахни задължено лице от регистъра": the balances, the right, the confirmation, then one write
// transaction that reads the balances again and calls DELTAXFREE. True when removed.
bool RemoveObligation(fb::Transaction& write, const RegisterRow& row);

// ---------------------------------------------------------------- kinds

// The kind's form as filled in; hasL 1 charges interest.
struct KindInput : TKindAccounts {
    int hasDds = 0;  // 0 exempt deals, 1 taxable deals
    int perMonth = 1;
    int monthDate = 20;
};

class TVidTaxFreeRules {
  public:
    // read: the forms' reads; write: every change runs and commits in it.
    TVidTaxFreeRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    // The list of the kinds of register type 4 by code; own is committed first.
    static void LoadList(fb::Transaction& own, grid::RowModel& rows);
    // A stored kind; none when there is no such kind of register type 4.
    std::optional<KindInput> Read(int code);
    // The first failed rule of "Добре", empty when the input may be saved. An existing kind is
    // checked on what its edit writes.
    static QString Check(int code, const KindInput& input);
    // "Добре": the check (its warning), for a new kind the confirmation, then one transaction:
    // the insert under the next code of all kinds, or the update of the name, VAT and payment terms.
    // Committed at once. Returns the code, 0 when refused or not confirmed.
    int Save(int code, const KindInput& input);
    // "Премахни": nothing for code 0; the right; refused while an obligation is of the kind (checked
    // again where it deletes); the confirmation. True when removed.
    bool Remove(int code, const QString& name);

  private:
    fb::Transaction& read_;
    fb::Transaction& write_;
};

// ---------------------------------------------------------------- opening

extern const QString kChoosePerson;  // "Изберете или въведете данни за задълженото лице"

// "Добре" of "Задължено лице": the person, the partida limit, the confirmation, the id, the
// opening in one transaction, then the offer of opening balances. The new id; 0 when refused or
// not confirmed (nothing of it written). A database failure is logged and passed on.
int OpenTaxFree(fb::Transaction& write, int personId, int kind);

}  // namespace taxfree
