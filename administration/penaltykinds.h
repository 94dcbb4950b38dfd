#pragma once
// The kinds of fines and sanctions (PenaltyKind), each with its accounts and the connection to
// its penalty database, and the provisions for doubtful receivables (the provision columns of
// Cfg). The rules and the messages the user sees; the windows are in frmpenaltyf.h.

#include <QString>
#include <optional>

#include "foundation/data/penaltykind.h"

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

namespace admin {

// The highest code of a kind that a person can be linked by.
constexpr int kLastPenaltyKindCode = kLastLinkedPenaltyKind;

// A kind as the editor holds it (the record the desk reads too); a choice is its position, an
// account not chosen is 0.
using TPenaltyKind = ::TPenaltyKind;

class TPenaltyKindRules {
  public:
    // read: committed after each read; write: every change runs and commits in it.
    TPenaltyKindRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    // The list: every column of every kind.
    void LoadList(grid::RowModel& rows);
    // A stored kind with its texts trimmed; none when there is no such kind.
    std::optional<TPenaltyKind> Read(int id);
    // "Запис" of the editor: the checks in order, each with its warning (the one on VAT on
    // interest lets the save go on), then one transaction. A new kind whose code another
    // administrator took meanwhile is refused like one taken before. True when written.
    bool Save(bool isNew, const TPenaltyKind& kind);
    // "Премахни": after the confirmation the kind is deleted. True when deleted.
    bool Remove(int id);

  private:
    fb::Transaction& read_;
    fb::Transaction& write_;
};

// The provision columns of Cfg; an account is an Ans code, 0 when not set.
struct TProvisionSettings {
    int hasProvision = 0;
    int prov1309 = 0, prov491 = 0, prov671 = 0, prov672 = 0;
};

class TProvisionRules {
  public:
    explicit TProvisionRules(fb::Transaction& write) : write_(write) {}

    // "Добре": without provisions the four accounts become 0; with them each must be set
    // (a plain message box for the first that is not). Then one transaction writes the five
    // columns. True when written; `settings` then holds what was stored.
    bool Save(TProvisionSettings& settings);

  private:
    fb::Transaction& write_;
};

}  // namespace admin
