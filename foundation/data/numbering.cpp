#include "foundation/data/numbering.h"

#include "foundation/data/monthcolumn.h"
#include "platform/fb/error.h"
#include "platform/fb/writeretry.h"

const QString kBadInvoiceNumberText =
    QStringLiteral("Номера на фактурата не е валиден! Проверете в настройка обхвата на номера за фактури");
const QString kBadProtocolNumberText =
    QStringLiteral("Номера на протокола не е валиден! Проверете в настройка обхвата на номера за протоколи");

fb::Query& NumberSource::prepared(const char* sql) {
    return tr_.prepared(QString::fromLatin1(sql));
}

qint64 NumberSource::draw(fb::Query& q, const char* procedure, const char* column,
                          std::optional<int> argument) {
    if (!tr_.isActive())
        throw fb::Error(QStringLiteral("Номерата се теглят само в започната транзакция"));
    // A counter is raised even by a select: the draw is a write, never repeated on its own.
    tr_.noteWrite();
    if (std::optional<qint64> n = drawTakingTurn(procedure, column, argument))
        return *n;
    // Each procedure gives one row: taken with the execution, a request less while the counter is held.
    q.execOneRow();
    qint64 n = 0;
    if (q.next())
        n = q.value(QString::fromLatin1(column)).toInt64();
    q.close();
    return n;
}

std::optional<qint64> NumberSource::drawTakingTurn(const char* procedure, const char* column,
                                                   std::optional<int> argument) {
    // A posting's first number, drawn while the desks' write turn is due, takes the turn in
    // the same request: the desks behind wait a trip to the server and back less.
    if (!fb::CarryDueTurn(tr_))
        return std::nullopt;
    // The block's own variables are named ": A", as parameters of the request are ":A".
    const QString sql =
        QStringLiteral("execute block ") + (argument ? QStringLiteral("(A integer = :A) ") : QString()) +
        QStringLiteral("returns (N integer, MET smallint) as\n") + fb::TurnTakingDeclarations() +
        QStringLiteral("begin\n") + fb::TurnTakingStatements() + QStringLiteral("  select first 1 ") +
        QString::fromLatin1(column) + QStringLiteral(" from ") + QString::fromLatin1(procedure) +
        (argument ? QStringLiteral("(: A)") : QString()) + QStringLiteral(" into : N;\n  suspend;\nend");
    fb::Query& q = tr_.prepared(sql);
    try {
        q.prepare();
    } catch (const fb::Error& e) {
        if (e.isConnectionLost())
            throw;
        // A database without the turn's row: the turn is taken as it can be, apart.
        fb::TurnNotCarried(tr_);
        return std::nullopt;
    }
    if (argument)
        q.bind(QStringLiteral("A"), *argument);
    // Its one row comes with the execution.
    q.execOneRow();
    qint64 n = 0;
    bool met = false;
    if (q.next()) {
        n = q.value(0).toInt64();
        met = q.value(1).toInt() != 0;
    }
    q.close();
    fb::TurnCarried(tr_, met);
    return n;
}

int NumberSource::orderId() {
    return static_cast<int>(draw(prepared("execute procedure GetNOrdersId"), "GetNOrdersId", "nId"));
}
int NumberSource::ordersNum() {
    return static_cast<int>(draw(prepared("execute procedure GetOrdersNum"), "GetOrdersNum", "nId"));
}
qint64 NumberSource::invoiceNumber() {
    return draw(prepared("Select * from GetNumInvoice"), "GetNumInvoice", "nNumInvoice");
}
qint64 NumberSource::protocolNumber() {
    return draw(prepared("Select * from GetNumProt"), "GetNumProt", "nNumProt");
}

int NumberSource::monthOperNum(int month) {
    MonthColumn("M", month);  // validates
    fb::Query& q = prepared("execute procedure GetMonthOperNum :nMonth");
    q.bind(QStringLiteral("nMonth"), month);
    return static_cast<int>(draw(q, "GetMonthOperNum", "nMO", month));
}

int NumberSource::vidOrderNum(int code) {
    fb::Query& q = prepared("execute procedure GetVidOrderNum :nCode");
    q.bind(QStringLiteral("nCode"), code);
    return static_cast<int>(draw(q, "GetVidOrderNum", "nNum", code));
}
