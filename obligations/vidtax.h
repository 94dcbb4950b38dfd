#pragma once
// Kinds of obligations (VidTax): the accounts and kinds of partida of a kind, its interest and VAT,
// the due date of each month of the financial year and the household-waste fee. The rules and the
// messages the user sees; the windows are in frmvidtax.h.

#include <QDate>
#include <QString>
#include <array>
#include <optional>

#include "rent/register/kindaccounts.h"

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

// The date that stands for "no due date" in the month columns.
inline const QDate kNoDueDate{1899, 12, 30};

// The kind's form as filled in.
struct TVidTaxInput : TKindAccounts {
    int hasDds = 0;                    // 0 exempt deals, 1 taxable deals
    int olixMethod = 0;                // 0 none, 1 on the debit balance, 2 on the interest-bearing rest
    std::array<QString, 12> dueDates;  // the texts of the twelve due-date fields
    bool isTrash = false;
    double trashDiscount = 5;
};

// What a due-date text of month n of the financial year is.
enum class DueDate {
    None,          // no date shape (or a day above 31 or a month above 12): no due date
    OtherYear,     // a date of another year
    NotADate,      // the shape of a date that is no calendar day
    OutsideMonth,  // a date of the year outside month n
    Valid,
};

// The due date of month 1..12 that a text gives in the financial year; the date in *date when Valid.
// The last day of February is the 28th in every year.
DueDate CheckDueDate(const QString& text, int month, int workYear, QDate* date = nullptr);

// The shape and year test of a due-date text: false unless the trimmed text is shaped
// "dd.mm.yyyy" with a day up to 31 and a month up to 12; a date of another year warns
// "Датите следва да са в диапазона на финансовата <year> год." and gives false; a text that is no
// calendar day throws RuleError "Невалидна дата".
bool IsWorkYearDateText(const QString& text);

// The message of a due date outside its month.
extern const QString kDueDateOutsideMonth;
extern const QString kInvalidDate;

// The code of a new kind of either register type, read in the saving transaction tr: the highest
// code plus one, 1 for the first.
int NextVidTaxCode(fb::Transaction& tr);

// The refusals of a kind of obligation's accounts, in the words of both registers of obligations.
const TKindAccountRules& VidTaxAccountRules();
// The refusal of a kind removed meanwhile at another desk.
extern const QString kVidTaxKindGone;
// The question before a new kind of obligation is opened, in either register.
bool ConfirmNewVidTaxKind();
// The removal of a kind of obligation from either register: nothing for code 0; the right to
// delete; refused while an obligation is of the kind (checked again in the deleting transaction);
// the confirmation. With regType only a kind of that register type is deleted. True when removed.
bool RemoveVidTaxKind(fb::Transaction& read, fb::Transaction& write, int code, const QString& name,
                      std::optional<int> regType);

class TVidTaxRules {
  public:
    // read: the register's and the form's reads; write: every change runs and commits in it.
    TVidTaxRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    // The register's list: every kind of both register types by code; own is committed first.
    static void LoadList(fb::Transaction& own, grid::RowModel& rows);

    // The stored form of a kind (its due dates as "dd.MM.yyyy", empty for none); none when there is
    // no such row.
    std::optional<TVidTaxInput> Read(int code);
    // The first failed rule of "Добре", empty when the input may be saved. A new kind (code 0) is
    // checked whole; an existing one only on what its edit writes, since its accounts never change.
    QString Check(int code, const TVidTaxInput& input);
    // "Добре": the check (its warning), the due dates, for a new kind the confirmation, then one
    // transaction: the insert under a new code (register type 1) or the update of what may change
    // (the payment terms back to once a month by the 20th, except for a kind of the obliged persons),
    // and the kind's close row. Returns the code, 0 when refused or not confirmed.
    int Save(int code, const TVidTaxInput& input);
    // "Изтрий": nothing for code 0; the right to delete; refused while an obligation is of the kind
    // (checked again in the deleting transaction); the confirmation. True when removed.
    bool Remove(int code, const QString& name);

  private:
    fb::Transaction& read_;
    fb::Transaction& write_;
};
