/*
 * Draws numbers from the database numbering procedures inside the caller's active transaction.
 * Each procedure gets one query, created on first use and reused by every later draw of the same
 * NumberSource. draw refuses to run without an active transaction, executes the query and returns
 * the named column of its first row. monthOperNum and vidOrderNum bind their argument before
 * drawing.
 */
#include "foundation/numbering.h"

#include "foundation/datam.h"
#include "platform/fb/error.h"

const QString kBadInvoiceNumberText =
    QStringLiteral("Номера на фактурата не е валиден! Проверете в настройка обхвата на номера за фактури");
const QString kBadProtocolNumberText =
    QStringLiteral("Номера на протокола не е валиден! Проверете в настройка обхвата на номера за протоколи");

qint64 NumberSource::draw(std::unique_ptr<fb::Query>& q, const char* sql, const char* column) {
    if (!tr_.isActive()) throw fb::Error(QStringLiteral("Номерата се теглят само в започната транзакция"));
    // The query is built from sql only on first use; later calls reuse it, so sql may be null once
    // the query exists, as monthOperNum and vidOrderNum ensure.
    if (!q) q = std::make_unique<fb::Query>(tr_, QString::fromLatin1(sql));
    q->exec();
    qint64 n = 0;
    // The result is 0 when the procedure returns no row.
    if (q->next()) n = q->value(QString::fromLatin1(column)).toInt64();
    q->close();
    return n;
}

int NumberSource::orderId() { return static_cast<int>(draw(orderId_, "Select * from GetNOrdersId", "nId")); }
int NumberSource::ordersNum() { return static_cast<int>(draw(ordersNum_, "Select * from GetOrdersNum", "nId")); }
qint64 NumberSource::invoiceNumber() { return draw(invoice_, "Select * from GetNumInvoice", "nNumInvoice"); }
qint64 NumberSource::protocolNumber() { return draw(protocol_, "Select * from GetNumProt", "nNumProt"); }

int NumberSource::monthOperNum(int month) {
    // The result is discarded: the call only throws for a month outside 1 to 12, before any query
    // is made.
    MonthColumn("M", month);  // validates
    if (!monthOper_) monthOper_ = std::make_unique<fb::Query>(tr_, QStringLiteral("Select * from GetMonthOperNum(:nMonth)"));
    monthOper_->bind(QStringLiteral("nMonth"), month);
    return static_cast<int>(draw(monthOper_, nullptr, "nMO"));
}

int NumberSource::vidOrderNum(int code) {
    if (!vidOrder_) vidOrder_ = std::make_unique<fb::Query>(tr_, QStringLiteral("Select nNum from GetVidOrderNum(:nCode)"));
    vidOrder_->bind(QStringLiteral("nCode"), code);
    return static_cast<int>(draw(vidOrder_, nullptr, "nNum"));
}
