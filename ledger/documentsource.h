#pragma once
// The rows of other tables a posted document took with it (an invoice it paid, a document it
// reversed) or gave back (a payment taken back), in the table DOCUMENT_SOURCE. The action
// decides by the row's state read under its lock; this records what it took, in the same
// transaction, so that the check of the books finds a row taken by two live documents.

#include <QString>

namespace fb {
class Transaction;
}

namespace ledger {

// `take` 1: the document took the row; -1: it gave the row back.
void RecordDocumentSource(fb::Transaction& tr, int orderId, const QString& sourceTable, int sourceId,
                          int take = 1);

}  // namespace ledger
