#pragma once
// The small reference registers: kinds of business entity (T_rvid), legal bases
// (ApplyOsn), banks (Banks) and the settlements register (Ek_atte). Reading, saving and
// removing rows with the messages the user sees; the windows are in frmrefregisters.h.

#include <QString>
#include <optional>

#include "foundation/data/globalrecords.h"

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

struct TEntityKind {
    QString ini;   // F_INI, the abbreviation
    QString name;  // NAME
};

class TEntityKindRules {
  public:
    TEntityKindRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    // Every kind; the reading transaction is committed before the list is read again.
    static void LoadList(fb::Transaction& own, grid::RowModel& rows);
    std::optional<TEntityKind> Read(int id);
    // A new kind (id 0) takes the highest id + 1, read in the saving transaction; an
    // existing one has its abbreviation and name changed. Returns the id. A database
    // error rolls back and is passed on.
    int Save(int id, const TEntityKind& kind);
    // "Трие": the kind 0 is ignored; the confirmation; a kind still named by persons is
    // kept (they would drop out of the register). True when removed.
    bool Remove(int id, const QString& name);

  private:
    fb::Transaction& read_;
    fb::Transaction& write_;
};

struct TApplyOsn {
    QString osn;
    QString notes;
};

class TApplyOsnRules {
  public:
    TApplyOsnRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    static void LoadList(fb::Transaction& own, grid::RowModel& rows);
    // The basis with that text (trimmed), its text trimmed.
    std::optional<TApplyOsn> Read(const QString& osn);
    // A new basis (blank `original`) is inserted; an existing one takes the new text and
    // description. False while the basis is blank (nothing written).
    bool Save(const QString& original, const TApplyOsn& basis);
    // "Редакция" and "Премахни": the rights (otherwise the warning).
    static bool MayModify();
    static bool MayDelete();
    // "Премахни": the confirmation, the removal. True when removed.
    bool Remove(const QString& osn);

  private:
    fb::Transaction& read_;
    fb::Transaction& write_;
};

class TBankRules {
  public:
    TBankRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    static void LoadList(fb::Transaction& own, grid::RowModel& rows);
    // A row of the banks list into TBanks (texts trimmed).
    static void TakeRow(const grid::RowModel& rows, int row, TBanksRec& bank);
    // Saves the bank with its trimmed texts: a new one for Id 0, else the row of that Id.
    // Returns the bank's id.
    int Save(const TBanksRec& bank);
    static bool MayModify();
    static bool MayDelete();
    // "Премахни": the confirmation, the refusal of a bank that documents name, the
    // removal. True when removed.
    bool Remove(int id);

  private:
    fb::Transaction& read_;
    fb::Transaction& write_;
};

// The settlements register in EKATTE order with the names of their region (OBLNAME) and
// municipality (OBSTNAME).
void LoadSettlements(fb::Transaction& own, grid::RowModel& rows);
// The first row whose NAME begins with the trimmed text without regard to case; -1 when none.
int FindSettlement(const grid::RowModel& rows, const QString& text);
