#include "platform/fb/query.h"

#include <ibase.h>

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "platform/fb/codec.h"
#include "platform/fb/database.h"
#include "platform/fb/enginecall.h"
#include "platform/fb/error.h"
#include "platform/fb/statementclock.h"
#include "platform/fb/transaction.h"
#include "platform/fb/twophase.h"
#include "platform/fb/writeretry.h"

namespace fb {

QString parseNamedParams(const QString& sql, QStringList* names) {
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {  // literal (dialect 1) or quoted name
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n &&
                   (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') ||
                             sql.at(j) == QLatin1Char('$')))
                ++j;
            names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

namespace {

constexpr short kDialect = 1;

struct SqldaDeleter {
    void operator()(XSQLDA* p) const { std::free(p); }
};
using SqldaPtr = std::unique_ptr<XSQLDA, SqldaDeleter>;

SqldaPtr allocSqlda(int n) {
    if (n < 1)
        n = 1;
    auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    p->version = SQLDA_VERSION1;
    p->sqln = static_cast<short>(n);
    return SqldaPtr(p);
}

int baseType(const XSQLVAR& v) {
    return v.sqltype & ~1;
}

// A date at its midnight.
ISC_TIMESTAMP encodeDate(QDate d) {
    std::tm t{};
    t.tm_year = d.year() - 1900;
    t.tm_mon = d.month() - 1;
    t.tm_mday = d.day();
    ISC_TIMESTAMP ts;
    isc_encode_timestamp(&t, &ts);
    return ts;
}

ISC_TIMESTAMP encodeDateTime(const QDateTime& dt) {
    ISC_TIMESTAMP ts = encodeDate(dt.date());
    // The time of day counts in ten-thousandths of a second.
    ts.timestamp_time = static_cast<ISC_TIME>(dt.time().msecsSinceStartOfDay()) * 10;
    return ts;
}

QDateTime decodeTimestamp(const ISC_TIMESTAMP& ts) {
    std::tm t{};
    ISC_TIMESTAMP copy = ts;
    isc_decode_timestamp(&copy, &t);
    const int msec = static_cast<int>((ts.timestamp_time % 10000) / 10);
    return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                     QTime(t.tm_hour, t.tm_min, t.tm_sec, msec));
}

QDate decodeDate(ISC_DATE d) {
    std::tm t{};
    isc_decode_sql_date(&d, &t);
    return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

std::int64_t pow10(int n) {
    std::int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

}  // namespace

namespace {
// The names a statement reads from ("from", "join" or a list's comma followed by a name),
// upper-cased; a selectable procedure without arguments is called so too.
QStringList NamesReadFrom(const QString& sql) {
    static const QRegularExpression name(QStringLiteral("(?:\\bfrom|\\bjoin|,)\\s+\"?([a-z_][a-z0-9_$]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (auto it = name.globalMatch(sql); it.hasNext();) names << it.next().captured(1).toUpper();
    return names;
}

// The procedures that write, of each database (by its connection string), read once; a
// definition statement run through the data layer makes them be read again.
std::mutex proceduresLock;
std::map<QString, QSet<QString>> proceduresOf;

void ForgetProcedures(const QString& database) {
    const std::lock_guard<std::mutex> lock(proceduresLock);
    proceduresOf.erase(database);
}

// Whether a select may write, by its text: it runs a block, or a procedure known to write; with
// the database's procedures not known yet, any procedure called with arguments.
bool MayCallWritingRoutine(const QString& database, const QString& sql) {
    static const QRegularExpression execute(QStringLiteral("\\bexecute\\s+(block|procedure)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (execute.match(sql).hasMatch())
        return true;
    {
        const std::lock_guard<std::mutex> lock(proceduresLock);
        const auto it = proceduresOf.find(database);
        if (it != proceduresOf.end()) {
            for (const QString& n : NamesReadFrom(sql))
                if (it->second.contains(n))
                    return true;
            return false;
        }
    }
    static const QRegularExpression called(QStringLiteral("\\b(from|join)\\s+[a-z_][a-z0-9_$]*\\s*\\("),
                                           QRegularExpression::CaseInsensitiveOption);
    return called.match(sql).hasMatch();
}
}  // namespace

struct Query::Impl {
    Database& db;
    isc_stmt_handle stmt = 0;
    QString parsedSql;
    QStringList paramOrder;  // one entry per "?" in order
    // Each name once, upper-cased, with its slot; every "?" knows its slot. A bind costs one
    // lookup and the execution none: the posting binds a hundred values per document.
    QHash<QString, int> slotOf;
    // The names the program spells as literals, by the address of their text: most binds find
    // their slot here without hashing the name (a hash of a short name costs more than the
    // server's work on the value). The text is kept to be compared, so an address whose text
    // has changed is not taken for the old name.
    struct SpelledName {
        const QChar* data;
        qsizetype size;
        int slot;
        QString text;
    };
    std::vector<SpelledName> spelled;
    std::vector<int> slotAt;
    std::vector<Value> values;
    std::vector<char> bound;
    SqldaPtr in;
    SqldaPtr out;
    std::vector<QByteArray> inBuffers;
    std::vector<short> inNulls;
    std::vector<QByteArray> outBuffers;
    std::vector<short> outNulls;
    QHash<QString, int> columnIndex;  // upper-cased alias -> index
    QStringList columns;
    int stmtType = 0;
    bool cursorOpen = false;
    bool rowValid = false;
    bool singleRowPending = false;  // the one row of a procedure call, not yet taken by next()
    bool oneRow = false;            // a select run by execOneRow()
    std::vector<Value> row;
    quint64 preparedOn = 0;  // the attachment the statement was prepared on
    int fetched = 0;         // rows fetched since the cursor opened

    // A statement that can change nothing: a select that calls no procedure and no block (a
    // selectable procedure or block may write as its rows are fetched). The server's type once
    // prepared; the text before. Anything else counts as a write of its transaction, so that a
    // lost connection never lets the transaction start again without it.
    bool isRead() const {
        bool select;
        if (stmt) {
            select = stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd;
        } else {
            const QString head = parsedSql.trimmed().left(6).toLower();
            select = head.startsWith(QLatin1String("select")) || head.startsWith(QLatin1String("with"));
        }
        if (callsRoutine < 0)
            return select && !MayCallWritingRoutine(db.params().database, parsedSql);
        return select && callsRoutine == 0;
    }
    int callsRoutine = -1;  // known once prepared: by the text and the database's procedures
    explicit Impl(Database& d) : db(d) {}
    ~Impl() {
        if (stmt) {
            ISC_STATUS_ARRAY status;
            isc_dsql_free_statement(status, &stmt, DSQL_drop);
        }
    }
};

Query::Query(Transaction& tr, const QString& sql)
    : tr_(tr), sql_(sql), d_(std::make_unique<Impl>(tr.database())) {
    d_->parsedSql = parseNamedParams(sql, &d_->paramOrder);
    for (const QString& name : d_->paramOrder) {
        auto it = d_->slotOf.constFind(name);
        if (it == d_->slotOf.constEnd())
            it = d_->slotOf.insert(name, static_cast<int>(d_->slotOf.size()));
        d_->slotAt.push_back(it.value());
    }
    d_->values.resize(static_cast<size_t>(d_->slotOf.size()));
    d_->bound.assign(static_cast<size_t>(d_->slotOf.size()), 0);
}

Query::~Query() = default;

int Query::slotOf(const QString& name) {
    const QChar* data = name.constData();
    const qsizetype size = name.size();
    for (const Impl::SpelledName& s : d_->spelled) {
        if (s.data == data && s.size == size &&
            std::memcmp(s.text.constData(), data, static_cast<size_t>(size) * sizeof(QChar)) == 0)
            return s.slot;
    }
    auto it = d_->slotOf.constFind(name);
    if (it == d_->slotOf.constEnd()) {
        // The name as the caller spells it is kept beside the upper-case one, so that a
        // statement bound again and again looks each name up once.
        const auto upper = d_->slotOf.constFind(name.toUpper());
        if (upper == d_->slotOf.constEnd())
            throw Error(QStringLiteral("Няма параметър %1 в заявката: %2").arg(name, sql_));
        it = d_->slotOf.insert(name, upper.value());
    }
    // A literal's text stays where it is for the life of the program; a text built at run time
    // does not, and is not remembered by its address.
    if (!name.data_ptr().isMutable() && d_->spelled.size() < 64)  // no header: a literal
        d_->spelled.push_back({data, size, it.value(), QString(data, size)});
    return it.value();
}

Query& Query::bind(const QString& name, const Value& value) {
    const auto slot = static_cast<size_t>(slotOf(name));
    d_->values[slot] = value;
    d_->bound[slot] = 1;
    return *this;
}

void Query::clearBindings() {
    for (Value& v : d_->values) v = Value();
    d_->bound.assign(d_->bound.size(), 0);
}

QStringList Query::paramNames() const {
    QStringList unique;
    for (const QString& n : d_->paramOrder)
        if (!unique.contains(n))
            unique.append(n);
    return unique;
}

bool Query::isOpen() const {
    return d_->cursorOpen;
}
bool Query::hasRow() const {
    return d_->rowValid;
}

void Query::close() {
    if (d_->cursorOpen) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &d_->stmt, DSQL_close);
        d_->cursorOpen = false;
    }
    d_->rowValid = false;
    d_->singleRowPending = false;
}

namespace {

// Allocates the statement, prepares it and describes its columns and parameters.
// Set while the procedures are read: that read of the system's tables is no call.
thread_local bool lookingUpProcedures = false;

// Reads once which procedures of a database write: those whose source changes anything or runs
// another procedure (by its words, so a reading one that names such a word counts as writing
// too); a procedure that only reads (a person looked up by id) does not. Read in the statement's
// own transaction; false when they cannot be read.
bool KnowWritingProcedures(const QString& database, Transaction& tr) {
    {
        const std::lock_guard<std::mutex> lock(proceduresLock);
        if (proceduresOf.count(database))
            return true;
    }
    try {
        QSet<QString> writing;
        lookingUpProcedures = true;
        const auto done = qScopeGuard([] { lookingUpProcedures = false; });
        // Read by the server: CONTAINING takes no heed of case and reads the source's text.
        Query q(tr,
                QStringLiteral(
                    "select trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES where RDB$PROCEDURE_SOURCE is null "
                    "or RDB$PROCEDURE_SOURCE containing 'insert' or RDB$PROCEDURE_SOURCE containing 'update' "
                    "or RDB$PROCEDURE_SOURCE containing 'delete' or RDB$PROCEDURE_SOURCE containing 'merge' "
                    "or RDB$PROCEDURE_SOURCE containing 'gen_id' or RDB$PROCEDURE_SOURCE containing 'next "
                    "value' or RDB$PROCEDURE_SOURCE containing 'execute'"));
        for (q.exec(); q.next();) writing.insert(q.value(0).toString().toUpper());
        q.close();
        const std::lock_guard<std::mutex> lock(proceduresLock);
        proceduresOf[database] = std::move(writing);
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Whether a prepared statement is a select that may write (see MayCallWritingRoutine). When the
// procedures cannot be read it counts as one, which only keeps a lost connection from reading
// it again.
bool CallsProcedure(Query::Impl* d, Transaction& tr) {
    const QString& database = d->db.params().database;
    if (d->stmtType == isc_info_sql_stmt_ddl) {
        ForgetProcedures(database);
        return false;
    }
    const bool select =
        d->stmtType == isc_info_sql_stmt_select || d->stmtType == isc_info_sql_stmt_select_for_upd;
    if (!select || lookingUpProcedures)
        return false;
    if (!KnowWritingProcedures(database, tr))
        return true;
    return MayCallWritingRoutine(database, d->parsedSql);
}

void prepareImpl(Query::Impl* d, Transaction& tr, const QString& sql) {
    const StatementTimer timer("prepare ", sql);
    ISC_STATUS_ARRAY status;
    if (isc_dsql_allocate_statement(status, d->db.handlePtr(), &d->stmt))
        throw Error::fromRequest(status, d->db.handlePtr());
    const QByteArray text = toWin1251(d->parsedSql);
    d->out = allocSqlda(20);
    if (EngineStatus(d->db.params(), [&] {
            return isc_dsql_prepare(status, tr.handlePtr(), &d->stmt, 0, text.constData(), kDialect,
                                    d->out.get());
        })) {
        Error e = Error::fromRequest(status, d->db.handlePtr());
        isc_dsql_free_statement(status, &d->stmt, DSQL_drop);
        d->stmt = 0;
        if (e.isConnectionLost())
            throw e;  // the statement is not at fault
        throw Error(e.message() + QStringLiteral("\n") + sql, e.sqlCode(), e.gdsCodes());
    }
    if (d->out->sqld > d->out->sqln) {
        const int n = d->out->sqld;
        d->out = allocSqlda(n);
        if (isc_dsql_describe(status, &d->stmt, kDialect, d->out.get()))
            throw Error::fromRequest(status, d->db.handlePtr());
    }
    d->in = allocSqlda(static_cast<int>(d->paramOrder.size()));
    if (isc_dsql_describe_bind(status, &d->stmt, kDialect, d->in.get()))
        throw Error::fromRequest(status, d->db.handlePtr());
    if (d->in->sqld > d->in->sqln) {
        const int n = d->in->sqld;
        d->in = allocSqlda(n);
        if (isc_dsql_describe_bind(status, &d->stmt, kDialect, d->in.get()))
            throw Error::fromRequest(status, d->db.handlePtr());
    }
    if (d->in->sqld != d->paramOrder.size())
        throw Error(QStringLiteral("Параметрите на заявката не съвпадат: %1").arg(sql));

    d->preparedOn = d->db.attachmentNumber();
    const char item = isc_info_sql_stmt_type;
    char info[16];
    if (isc_dsql_sql_info(status, &d->stmt, 1, &item, sizeof info, info))
        throw Error::fromRequest(status, d->db.handlePtr());
    const short len = static_cast<short>(isc_vax_integer(info + 1, 2));
    d->stmtType = static_cast<int>(isc_vax_integer(info + 3, len));
    d->callsRoutine = CallsProcedure(d, tr) ? 1 : 0;

    // Output buffers: each column gets its own storage and null indicator.
    const int nOut = d->out->sqld;
    d->outBuffers.assign(nOut, QByteArray());
    d->outNulls.assign(nOut, 0);
    d->columns.clear();
    d->columnIndex.clear();
    for (int i = 0; i < nOut; ++i) {
        XSQLVAR& v = d->out->sqlvar[i];
        int size = v.sqllen;
        if (baseType(v) == SQL_VARYING)
            size += 2;
        d->outBuffers[i].fill('\0', size + 8);
        v.sqldata = d->outBuffers[i].data();
        v.sqlind = &d->outNulls[i];
        v.sqltype |= 1;
        const QString alias = QString::fromLatin1(v.aliasname, v.aliasname_length).trimmed();
        d->columns.append(alias);
        if (!d->columnIndex.contains(alias.toUpper()))
            d->columnIndex.insert(alias.toUpper(), i);
    }
}

}  // namespace

namespace {

QString readBlobText(Query::Impl* d, Transaction& tr, ISC_QUAD id) {
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    const ConnectParams& params = d->db.params();
    if (EngineStatus(params, [&] {
            return isc_open_blob2(status, d->db.handlePtr(), tr.handlePtr(), &blob, &id, 0, nullptr);
        }))
        throw Error::fromRequest(status, d->db.handlePtr());
    QByteArray bytes;
    char segment[8192];
    unsigned short got = 0;
    for (;;) {
        const ISC_STATUS rc = EngineStatus(
            params, [&] { return isc_get_segment(status, &blob, &got, sizeof segment, segment); });
        if (rc == 0 || status[1] == isc_segment) {
            bytes.append(segment, got);
            continue;
        }
        if (status[1] == isc_segstr_eof)
            break;
        Error e = Error::fromRequest(status, d->db.handlePtr());
        isc_close_blob(status, &blob);
        throw e;
    }
    isc_close_blob(status, &blob);
    return fromWin1251(bytes);
}

ISC_QUAD writeBlob(Query::Impl* d, Transaction& tr, const QByteArray& bytes) {
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    const ConnectParams& params = d->db.params();
    if (EngineStatus(params, [&] {
            return isc_create_blob2(status, d->db.handlePtr(), tr.handlePtr(), &blob, &id, 0, nullptr);
        }))
        throw Error::fromRequest(status, d->db.handlePtr());
    for (qsizetype off = 0; off < bytes.size(); off += 32000) {
        const auto len = static_cast<unsigned short>(std::min<qsizetype>(32000, bytes.size() - off));
        if (EngineStatus(params,
                         [&] { return isc_put_segment(status, &blob, len, bytes.constData() + off); })) {
            Error e = Error::fromRequest(status, d->db.handlePtr());
            isc_cancel_blob(status, &blob);
            throw e;
        }
    }
    if (EngineStatus(params, [&] { return isc_close_blob(status, &blob); }))
        throw Error::fromRequest(status, d->db.handlePtr());
    return id;
}

// A parameter's buffer keeps its storage from one execution to the next: a statement run for
// every article would otherwise allocate each of its values anew.
template <typename T>
void storeFixed(QByteArray& buf, const T& x) {
    buf.resize(sizeof x);
    std::memcpy(buf.data(), &x, sizeof x);
}

// Each parameter is sent in the type of the value; the server converts it to the
// column's type, as it would a literal.
void setParam(Query::Impl* d, Transaction& tr, int i, const Value& value) {
    XSQLVAR& v = d->in->sqlvar[i];
    QByteArray& buf = d->inBuffers[i];
    d->inNulls[i] = 0;
    v.sqlind = &d->inNulls[i];
    if (value.isNull()) {
        d->inNulls[i] = -1;
        if (baseType(v) == SQL_NULL)
            v.sqltype = SQL_TEXT | 1;
        v.sqltype |= 1;
        buf.fill('\0', std::max<int>(v.sqllen, 8) + 2);
        v.sqldata = buf.data();
        return;
    }
    const int described = baseType(v);
    if (described == SQL_BLOB) {
        const QByteArray bytes =
            value.type() == Value::Type::Bytes ? value.toBytes() : toWin1251(value.toString());
        const ISC_QUAD id = writeBlob(d, tr, bytes);
        storeFixed(buf, id);
        v.sqltype = SQL_BLOB | 1;
        v.sqllen = sizeof(ISC_QUAD);
        v.sqldata = buf.data();
        return;
    }
    switch (value.type()) {
        case Value::Type::Int: {
            const std::int64_t x = value.toInt64();
            storeFixed(buf, x);
            v.sqltype = SQL_INT64 | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof x;
            break;
        }
        case Value::Type::Double: {
            const double x = value.toDouble();
            storeFixed(buf, x);
            v.sqltype = SQL_DOUBLE | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof x;
            break;
        }
        case Value::Type::Date:
        case Value::Type::DateTime: {
            // A date is its midnight, encoded without a local time of day (building one asks the
            // time zone, and a midnight the clock skips would move).
            const ISC_TIMESTAMP ts = value.type() == Value::Type::Date ? encodeDate(value.toDate())
                                                                       : encodeDateTime(value.toDateTime());
            storeFixed(buf, ts);
            v.sqltype = SQL_TIMESTAMP | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof ts;
            break;
        }
        case Value::Type::Text:
        case Value::Type::Bytes:
        default: {
            buf = value.type() == Value::Type::Bytes ? value.toBytes() : toWin1251(value.toString());
            if (buf.size() > 32765)
                throw Error(QStringLiteral("Твърде дълъг текст за параметър"));
            if (described != SQL_TEXT && described != SQL_VARYING)
                v.sqlsubtype = 52;  // WIN1251
            v.sqltype = SQL_TEXT | 1;
            v.sqlscale = 0;
            v.sqllen = static_cast<short>(buf.size());
            if (buf.isEmpty())
                buf.fill('\0', 1), v.sqllen = 0;
            break;
        }
    }
    v.sqldata = buf.data();
}

Value readColumn(Query::Impl* d, Transaction& tr, int i) {
    const XSQLVAR& v = d->out->sqlvar[i];
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return Value();
    const char* p = v.sqldata;
    const auto scaled = [&](std::int64_t raw) -> Value {
        if (v.sqlscale == 0)
            return Value(static_cast<long long>(raw));
        return Value(static_cast<double>(raw) / static_cast<double>(pow10(-v.sqlscale)));
    };
    switch (baseType(v)) {
        case SQL_TEXT: {
            // Fixed-length text arrives padded; the character set decides the byte width.
            return Value(fromWin1251(p, v.sqllen));
        }
        case SQL_VARYING: {
            short len;
            std::memcpy(&len, p, 2);
            return Value(fromWin1251(p + 2, len));
        }
        case SQL_SHORT: {
            short x;
            std::memcpy(&x, p, sizeof x);
            return scaled(x);
        }
        case SQL_LONG: {
            ISC_LONG x;
            std::memcpy(&x, p, sizeof x);
            return scaled(x);
        }
        case SQL_INT64: {
            ISC_INT64 x;
            std::memcpy(&x, p, sizeof x);
            return scaled(x);
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, p, sizeof x);
            return Value(static_cast<double>(x));
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, p, sizeof x);
            return Value(x);
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            return Value(decodeTimestamp(ts));
        }
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            std::memcpy(&x, p, sizeof x);
            return Value(decodeDate(x));
        }
        case SQL_TYPE_TIME: {
            ISC_TIME x;
            std::memcpy(&x, p, sizeof x);
            return Value(QTime::fromMSecsSinceStartOfDay(static_cast<int>(x / 10))
                             .toString(QStringLiteral("hh:mm:ss")));
        }
        case SQL_BOOLEAN:
            return Value(static_cast<int>(*p ? 1 : 0));
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            return Value(readBlobText(d, tr, id));
        }
        default:
            return Value();
    }
}

void loadRow(Query::Impl* d, Transaction& tr) {
    const int n = d->out->sqld;
    d->row.resize(n);
    for (int i = 0; i < n; ++i) d->row[i] = readColumn(d, tr, i);
    d->rowValid = true;
}

}  // namespace

namespace {
Error statementError(const ISC_STATUS* status, Transaction& tr) {
    Error e = Error::fromRequest(status, tr.database().handlePtr());
    e.setRaisedWithoutWait(tr.isolation() == Isolation::ReadCommittedNoWait);
    return e;
}
}  // namespace

namespace {
// Whatever meets a lost connection marks the attachment: its next use connects again.
void NoteLoss(const Error& e, Query::Impl* d) {
    if (e.isConnectionLost())
        d->db.markLost();
}

// A read that met a lost connection in a transaction that wrote nothing is run again, once, in
// the transaction started again on the connection made again: what it would have read then.
bool RepeatableAfter(const Error& e, Query::Impl* d, Transaction& tr) {
    NoteLoss(e, d);
    return e.isConnectionLost() && d->isRead() && !tr.mayHaveWritten();
}

// A read that met a row in limbo: the recovery decides the row's transaction and, in a
// transaction that wrote nothing, the read runs again, once (AfterLimboRecovery). One that may
// have written is not run again away from the work before it: refused in the system's words
// (a write transaction repeats itself whole, fb::RunWriteTransaction).
std::optional<LimboOutcome> RecoveredFromLimbo(const Error& e, Query::Impl* d, Transaction& tr) {
    if (!e.isInLimbo() || !d->isRead())
        return std::nullopt;
    std::optional<LimboOutcome> outcome = RecoverAfterLimboRead(d->db);
    if (!outcome)
        return std::nullopt;
    if (tr.mayHaveWritten())
        throw InLimboRefusal(e, {*outcome});
    tr.restartForRead();
    return outcome;
}

// Runs the read again after the recovery: a row still in limbo waits for what the recovery
// named, and is refused in those words, wherever the read is made (before a write transaction,
// in a window, in a report), never with the engine's.
template <typename Read>
auto AfterLimboRecovery(const LimboOutcome& outcome, Read read) {
    try {
        return read();
    } catch (const Error& e) {
        if (!e.isInLimbo())
            throw;
        throw InLimboRefusal(e, {outcome});
    }
}
}  // namespace

void Query::exec() {
    tr_.resumeIfLost();
    // The desks' write turn, when it is due in this transaction, comes before the statement.
    TakeDueTurn(tr_);
    try {
        execOnce();
        return;
    } catch (const Error& e) {
        if (const std::optional<LimboOutcome> outcome = RecoveredFromLimbo(e, d_.get(), tr_)) {
            AfterLimboRecovery(*outcome, [&] { execOnce(); });
            return;
        }
        if (!RepeatableAfter(e, d_.get(), tr_))
            throw;
    }
    tr_.restartAfterLoss();
    try {
        execOnce();
    } catch (const Error& e) {
        NoteLoss(e, d_.get());
        throw;
    }
}

void Query::prepare() {
    tr_.resumeIfLost();
    if (!tr_.isActive())
        throw Error(QStringLiteral("Транзакцията не е активна: %1").arg(sql_));
    try {
        prepareOnce();
    } catch (const Error& e) {
        NoteLoss(e, d_.get());
        throw;
    }
}

void Query::prepareOnce() {
    if (d_->stmt && d_->preparedOn != d_->db.attachmentNumber()) {
        // Prepared on an attachment that is gone: the client lets the handle go.
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &d_->stmt, DSQL_drop);
        d_->stmt = 0;
    }
    if (!d_->stmt)
        prepareImpl(d_.get(), tr_, sql_);
}

void Query::execOnce() {
    if (!tr_.isActive())
        throw Error(QStringLiteral("Транзакцията не е активна: %1").arg(sql_));
    close();
    prepareOnce();
    const bool isSelect =
        d_->stmtType == isc_info_sql_stmt_select || d_->stmtType == isc_info_sql_stmt_select_for_upd;
    if (!d_->isRead())
        tr_.noteWrite();
    const int nIn = d_->in->sqld;
    d_->inBuffers.resize(static_cast<size_t>(nIn));
    d_->inNulls.resize(static_cast<size_t>(nIn));
    for (int i = 0; i < nIn; ++i) {
        const size_t slot = static_cast<size_t>(d_->slotAt[static_cast<size_t>(i)]);
        if (!d_->bound[slot])
            throw Error(
                QStringLiteral("Не е зададена стойност на параметър %1: %2").arg(d_->paramOrder.at(i), sql_));
        setParam(d_.get(), tr_, i, d_->values[slot]);
    }
    const StatementTimer timer(sql_);
    ISC_STATUS_ARRAY status;
    XSQLDA* in = nIn > 0 ? d_->in.get() : nullptr;
    if (isSelect && !d_->oneRow) {
        if (EngineStatus(d_->db.params(),
                         [&] { return isc_dsql_execute(status, tr_.handlePtr(), &d_->stmt, kDialect, in); }))
            throw statementError(status, tr_);
        d_->cursorOpen = true;
        d_->fetched = 0;
        return;
    }
    XSQLDA* out = d_->out->sqld > 0 ? d_->out.get() : nullptr;
    if (EngineStatus(d_->db.params(), [&] {
            return isc_dsql_execute2(status, tr_.handlePtr(), &d_->stmt, kDialect, in, out);
        }))
        throw statementError(status, tr_);
    if (out) {
        loadRow(d_.get(), tr_);
        d_->singleRowPending = true;
    }
}

bool Query::fetchRow() {
    // A selectable block or procedure does its work as its rows are fetched.
    const StatementTimer timer(sql_);
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = EngineStatus(
        d_->db.params(), [&] { return isc_dsql_fetch(status, &d_->stmt, kDialect, d_->out.get()); });
    if (rc == 100) {
        close();
        return false;
    }
    if (rc) {
        Error e = statementError(status, tr_);
        close();
        throw e;
    }
    loadRow(d_.get(), tr_);
    ++d_->fetched;
    return true;
}

bool Query::next() {
    if (!d_->cursorOpen) {
        // A procedure call or RETURNING gives its single row once.
        if (d_->singleRowPending) {
            d_->singleRowPending = false;
            return true;
        }
        d_->rowValid = false;
        return false;
    }
    const int taken = d_->fetched;
    try {
        return fetchRow();
    } catch (const Error& e) {
        if (const std::optional<LimboOutcome> outcome = RecoveredFromLimbo(e, d_.get(), tr_)) {
            // The rows already taken are read again and passed over.
            return AfterLimboRecovery(*outcome, [&] {
                execOnce();
                for (int i = 0; i < taken; ++i)
                    if (!fetchRow())
                        return false;
                return fetchRow();
            });
        }
        if (!RepeatableAfter(e, d_.get(), tr_))
            throw;
    }
    // The rows already taken are read again and passed over.
    tr_.restartAfterLoss();
    try {
        execOnce();
        for (int i = 0; i < taken; ++i)
            if (!fetchRow())
                return false;
        return fetchRow();
    } catch (const Error& e) {
        NoteLoss(e, d_.get());
        throw;
    }
}

Value Query::value(const QString& column) const {
    // A few columns are found faster by comparing than by hashing.
    if (d_->columns.size() <= 8) {
        for (qsizetype i = 0; i < d_->columns.size(); ++i) {
            if (d_->columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
                return value(static_cast<int>(i));  // the first of equal names, as by the index
        }
    }
    const auto it = d_->columnIndex.constFind(column.toUpper());
    if (it == d_->columnIndex.constEnd())
        throw Error(QStringLiteral("Няма колона %1 в резултата на: %2").arg(column, sql_));
    return value(it.value());
}

Value Query::value(int index) const {
    if (!d_->rowValid)
        throw Error(QStringLiteral("Няма текущ ред: %1").arg(sql_));
    if (index < 0 || index >= static_cast<int>(d_->row.size()))
        throw Error(QStringLiteral("Няма колона %1: %2").arg(index).arg(sql_));
    return d_->row[static_cast<size_t>(index)];
}

bool Query::hasColumn(const QString& column) const {
    return d_->columnIndex.contains(column.toUpper());
}

int Query::columnCount() const {
    return static_cast<int>(d_->columns.size());
}
QString Query::columnName(int index) const {
    return d_->columns.value(index);
}
QStringList Query::columnNames() const {
    return d_->columns;
}

int Query::rowsAffected() const {
    if (!d_->stmt)
        return 0;
    ISC_STATUS_ARRAY status;
    const char item = isc_info_sql_records;
    char info[64];
    if (isc_dsql_sql_info(status, &d_->stmt, 1, &item, sizeof info, info))
        return 0;
    if (info[0] != isc_info_sql_records)
        return 0;
    int total = 0;
    const char* p = info + 3;
    while (*p != isc_info_end) {
        const char kind = *p++;
        const short len = static_cast<short>(isc_vax_integer(p, 2));
        p += 2;
        const int count = static_cast<int>(isc_vax_integer(p, len));
        p += len;
        if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count ||
            kind == isc_info_req_delete_count)
            total += count;
    }
    return total;
}

void Query::execOneRow() {
    // The server fetches the row with the execution, and refuses a second one.
    d_->oneRow = true;
    try {
        exec();
    } catch (...) {
        d_->oneRow = false;
        throw;
    }
    d_->oneRow = false;
}

Value Query::scalar() {
    exec();
    if (!next())
        return Value();
    Value v = value(0);
    close();
    return v;
}

}  // namespace fb
