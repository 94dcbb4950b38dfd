#include "foundation/data/numbering.h"

#include "foundation/data/monthcolumn.h"
#include "platform/fb/error.h"

const QString kBadInvoiceNumberText =
    QStringLiteral("Номера на фактурата не е валиден! Проверете в настройка обхвата на номера за фактури");
const QString kBadProtocolNumberText =
    QStringLiteral("Номера на протокола не е валиден! Проверете в настройка обхвата на номера за протоколи");

fb::Query& NumberSource::prepared(const char* sql) {
    return tr_.prepared(QString::fromLatin1(sql));
}

qint64 NumberSource::draw(fb::Query& q, const char* column) {
    if (!tr_.isActive())
        throw fb::Error(QStringLiteral("Номерата се теглят само в започната транзакция"));
    // A counter is raised even by a select: the draw is a write, never repeated on its own.
    tr_.noteWrite();
    // Each procedure gives one row: taken with the execution, a request less while the counter is held.
    q.execOneRow();
    qint64 n = 0;
    if (q.next())
        n = q.value(QString::fromLatin1(column)).toInt64();
    q.close();
    return n;
}

int NumberSource::orderId() {
    return static_cast<int>(draw(prepared("execute procedure GetNOrdersId"), "nId"));
}
int NumberSource::ordersNum() {
    return static_cast<int>(draw(prepared("execute procedure GetOrdersNum"), "nId"));
}
qint64 NumberSource::invoiceNumber() {
    return draw(prepared("Select * from GetNumInvoice"), "nNumInvoice");
}
qint64 NumberSource::protocolNumber() {
    return draw(prepared("Select * from GetNumProt"), "nNumProt");
}

int NumberSource::monthOperNum(int month) {
    MonthColumn("M", month);  // validates
    fb::Query& q = prepared("execute procedure GetMonthOperNum :nMonth");
    q.bind(QStringLiteral("nMonth"), month);
    return static_cast<int>(draw(q, "nMO"));
}

int NumberSource::vidOrderNum(int code) {
    fb::Query& q = prepared("execute procedure GetVidOrderNum :nCode");
    q.bind(QStringLiteral("nCode"), code);
    return static_cast<int>(draw(q, "nNum"));
}
