#pragma once
// The rows of a statement as one text, for comparing what the closing wrote: money with two
// decimals, a day as yyyy-MM-dd, texts trimmed, an empty value "null".

#include <QDateTime>
#include <QStringList>
#include <string>

#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace closingtest {

inline std::string RowsText(fb::Database& db, const QString& sql, QChar columnSep = QLatin1Char('|'),
                            QChar rowSep = QLatin1Char(' ')) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, sql);
    q.exec();
    QStringList rows;
    while (q.next()) {
        QStringList columns;
        for (int i = 0; i < q.columnCount(); ++i) {
            const fb::Value v = q.value(i);
            switch (v.type()) {
                case fb::Value::Type::Null:
                    columns << QStringLiteral("null");
                    break;
                case fb::Value::Type::Double:
                    columns << QString::number(v.toDouble(), 'f', 2);
                    break;
                case fb::Value::Type::Date:
                case fb::Value::Type::DateTime:
                    columns << v.toDate().toString(Qt::ISODate);
                    break;
                default:
                    columns << v.toString().trimmed();
            }
        }
        rows << columns.join(columnSep);
    }
    q.close();
    guard.commit();
    return rows.join(rowSep).toStdString();
}

}  // namespace closingtest
