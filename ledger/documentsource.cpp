/*
 * Inserts one DOCUMENT_SOURCE row in the caller's transaction, linking the document to a row of
 * the source table with the take given (1 took, -1 gave back). Nothing is committed here.
 */
#include "ledger/documentsource.h"

#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace ledger {

void RecordDocumentSource(fb::Transaction& tr, int orderId, const QString& sourceTable, int sourceId,
                          int take) {
    fb::Query& q = tr.prepared(QStringLiteral(
        "insert into DOCUMENT_SOURCE (ORDER_ID, SOURCE_TABLE, SOURCE_ID, TAKE) values (:o, :t, :s, "
        ":k)"));
    q.bind(QStringLiteral("o"), orderId)
        .bind(QStringLiteral("t"), sourceTable)
        .bind(QStringLiteral("s"), sourceId)
        .bind(QStringLiteral("k"), take)
        .exec();
}

}  // namespace ledger
