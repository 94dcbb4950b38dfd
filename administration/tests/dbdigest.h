#pragma once
// What a database holds, as one value: every table's rows in key order (all columns, when a
// table has no key), every generator's value, and the page size.

#include <QCryptographicHash>
#include <QStringList>

#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/testsupport.h"

namespace admintest {

struct Digest {
    QByteArray rows;
    QByteArray generators;
    int pageSize = 0;
    bool operator==(const Digest&) const = default;
};

// Dialect 1 has no quoted names: the schema's names are plain, and only names read from the
// system tables are put into the statements.
inline Digest TakeDigest(fb::Database& db) {
    fb::Transaction tr(db);
    tr.start();
    QStringList tables;
    {
        fb::Query q(
            tr, QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0 "
                               "and RDB$VIEW_BLR is null order by 1"));
        q.exec();
        while (q.next()) tables << q.value(0).toString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& table : tables) {
        QStringList key;
        fb::Query k(tr,
                    QStringLiteral("select trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS c "
                                   "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                                   "where c.RDB$RELATION_NAME = :T and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                                   "order by s.RDB$FIELD_POSITION"));
        k.bind(QStringLiteral("T"), table);
        k.exec();
        while (k.next()) key << k.value(0).toString();
        fb::Query q(
            tr, QStringLiteral("select * from %1%2")
                    .arg(table, key.isEmpty() ? QString()
                                              : QStringLiteral(" order by ") + key.join(QLatin1Char(','))));
        q.exec();
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            rows << cells.join(QLatin1Char('|'));
        }
        // Rows sorted by their text stand in for key order when the table has no key.
        if (key.isEmpty())
            rows.sort();
        hash.addData(table.toUtf8());
        hash.addData(rows.join(QLatin1Char('\n')).toUtf8());
    }
    Digest d;
    d.rows = hash.result();
    QStringList generators;
    {
        fb::Query q(tr, QStringLiteral("select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS "
                                       "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1"));
        q.exec();
        while (q.next()) generators << q.value(0).toString();
    }
    QStringList values;
    for (const QString& g : generators) {
        fb::Query q(tr, QStringLiteral("select gen_id(%1, 0) from RDB$DATABASE").arg(g));
        values << g + QLatin1Char('=') + q.scalar().toString();
    }
    d.generators = values.join(QLatin1Char('\n')).toUtf8();
    fb::Query p(tr, QStringLiteral("select MON$PAGE_SIZE from MON$DATABASE"));
    d.pageSize = p.scalar().toInt();
    tr.commit();
    return d;
}

inline Digest TakeDigest(const QString& path) {
    fb::Database db;
    db.open(testsupport::connectParams(path));
    return TakeDigest(db);
}

}  // namespace admintest
