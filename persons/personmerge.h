#pragma once
// The merge of duplicated persons: everything of the removed persons (contracts,
// partidas, invoices, monthly invoices, licence fees, obligations, documents) moves to
// the person kept in the register, then the removed persons are deleted.

#include <QString>
#include <vector>

#include "foundation/base/rulerror.h"

namespace fb {
class Transaction;
}

// The person that stays in the register, as the merge writes it into the documents.
struct TKeptPerson {
    int id = 0;
    QString egn, bulstat, name;  // trimmed
};

inline const QString kPartidaLimitText = QStringLiteral(
    "Лицето, което остава в клиентския регистър, вече има 99 партиди от същия вид по същата сметка! "
    "Обединяването на лицата се прекратява!");

// A partida of the removed person would need a number above 99 with the kept person.
class PartidaLimitError : public RuleError {
  public:
    PartidaLimitError() : RuleError(kPartidaLimitText) {}
};

class TPersonMerge {
  public:
    // write: the transaction each removed person is moved in (committed per person).
    explicit TPersonMerge(fb::Transaction& write) : write_(write) {}

    // Moves every removed person in turn, each in one transaction of its own, so that a
    // failure leaves nobody half-moved. Stops at the first person whose partidas would
    // need a 100th number (a warning; that person stays as it was) and returns the
    // number of persons merged. A database error rolls that person back and is passed on.
    int MergePersons(const TKeptPerson& kept, const std::vector<int>& removedIds);

    // Moves one person inside the write transaction without committing: its contracts
    // and all its partidas (those of its contracts first) get the kept person and the
    // next free partida numbers of the kept person. Throws PartidaLimitError.
    void MovePersonContracts(int keptId, int removedId);

  private:
    void moveOne(const TKeptPerson& kept, int removedId);
    void movePartida(int keptId, int partId);

    fb::Transaction& write_;
};

// Moves one person's contracts and partidas to another in the data module's write
// transaction and commits.
void MovePersonContracts(int keptId, int removedId);
