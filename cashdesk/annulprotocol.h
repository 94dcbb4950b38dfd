#pragma once
// The protocol of an annulment, without its window: a tax document of kind 23 that records
// which issued document was reversed and by which new one. The credit note writes its own
// protocol row with its posting; this writes the rows the protocol window issues, each in one
// transaction with its own number from the protocol numbering.

#include <QDate>
#include <QString>

namespace fb {
class Database;
class Transaction;
}  // namespace fb

namespace protocoltexts {
inline const QString kBadProtocolNumber = QStringLiteral("Номера на протокола не е валиден!=");
}

struct TProtocolWritten {
    int id = 0;
    QString number;
};

// Writes one protocol row for the pair (the reversed row, the replacing row) in the
// transaction, which must be active: the next protocol number, the parties and amounts of the
// reversed row, the typed basis (trimmed, at most 80 characters) and `date`. Throws RuleError
// when no valid number is left or a row is not there.
TProtocolWritten WriteAnnulProtocol(fb::Transaction& tr, int oldRowId, int newRowId, QDate date,
                                    const QString& basis);
// The same in one write transaction of the data module, committed or rolled back whole.
TProtocolWritten IssueAnnulProtocol(int oldRowId, int newRowId, QDate date, const QString& basis);

// The protocol row of the pair: the first one the database returns, or 0.
int FindProtocol(fb::Transaction& tr, int oldRowId, int newRowId);
