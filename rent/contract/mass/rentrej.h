#pragma once
// The overhead costs a contract passes on to its tenant: electricity, heat and water, what is
// due and what is paid per calendar month, kept outside the ledger in El, heat and Water (one
// row per contract, twelve months without a year). The tables always hold net amounts; the
// VAT flag of a kind only changes what the forms show. Windows in frmrejf.h.

#include <QString>
#include <array>

namespace fb {
class Transaction;
}

enum RejKind { kRejElectricity = 0, kRejHeat = 1, kRejWater = 2 };
constexpr int kRejKinds = 3;

// One kind of one contract as Rej_Personal gives it; a kind without its row is all null.
struct RejKindMonths {
    bool present = false;
    std::array<double, 12> due{}, paid{};
    double dueAll = 0, paidAll = 0;
    int hasDds = 0;  // 0 when null
};
struct RejOverview {
    std::array<RejKindMonths, kRejKinds> kinds;
    double totalDue = 0, totalPaid = 0;
};
RejOverview ReadRejPersonal(fb::Transaction& tr, int contractId);

// What a month still owes of each kind: due - paid (0 for a kind without its row).
std::array<double, kRejKinds> RejRemainders(const RejOverview& o, int month);

// The amount line of a kind: VAT = net * rate / 100 (not rounded) with the flag 1, else 0.
struct RejAmountLine {
    double net = 0, vat = 0, total = 0;
};
RejAmountLine RejLine(double net, int hasDds, double ddsRate);
// The line "ОБЩО:" of three kinds.
RejAmountLine RejTotalLine(const std::array<RejAmountLine, kRejKinds>& lines);

// The month column ("M01".."M12", "N01".."N12") of a validated month; throws for any other.
QString RejMonthColumn(char prefix, int month);

// The first kind whose payment (above 0) is above what the month owes of it; -1 when none.
int RejOverpaidKind(const std::array<double, kRejKinds>& amounts,
                    const std::array<double, kRejKinds>& remainders);
// The kind's refusal of a payment above what the month owes.
QString RejOverpaidText(int kind);
extern const QString kRejVatNotSaved;
extern const QString kRejSaveFailed;

// The writes, each in one transaction committed at once. A refusal or a failure raises
// RuleError with the text the desk shows; nothing is written then.
class TRejRules {
  public:
    explicit TRejRules(fb::Transaction& write) : write_(write) {}

    // The VAT flags of the three kinds (the indexes of the boxes).
    void SaveVatSetting(int contractId, int electricity, int heat, int water);
    // Adds the month's dues of the three kinds (zeros included) to the contract's rows, made
    // first when missing.
    void AddDues(int contractId, int month, const std::array<double, kRejKinds>& nets);
    // Adds the month's payment of the three kinds; an amount above what the month owes now,
    // another desk's payment counted, is refused with the kind's text.
    void AddPayment(int contractId, int month, const std::array<double, kRejKinds>& amounts);

  private:
    void addToMonth(char prefix, int contractId, int month, const std::array<double, kRejKinds>& amounts);
    fb::Transaction& write_;
};
