#include "platform/fb/twophase.h"

#include <ibase.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <map>
#include <memory>

#include "platform/fb/enginecall.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/service.h"
#include "platform/fb/transaction.h"

namespace fb {

namespace {

// Transaction numbers are kept as double precision: the databases are of dialect 1, which has
// no 64-bit integer, and a double holds every number the engine gives exactly.
// Each object is made and committed on its own (a table with its key is whole once its
// statement is committed), so a program that died on the way leaves some of them made: the
// next one makes those still missing, in this order.
const JournalObject kJournal[] = {
    {"TPC_INTENT", false, R"(CREATE TABLE TPC_INTENT (
    TOKEN VARCHAR(40) CHARACTER SET ASCII NOT NULL PRIMARY KEY,
    TX_ID DOUBLE PRECISION NOT NULL,
    SELF_NO INTEGER NOT NULL,
    PARTNERS VARCHAR(4000) CHARACTER SET UTF8 NOT NULL,
    CREATED TIMESTAMP
))"},
    {"TPC_DONE", false, R"(CREATE TABLE TPC_DONE (
    TOKEN VARCHAR(40) CHARACTER SET ASCII NOT NULL PRIMARY KEY
))"},
    {"TPC_MARK", true, R"(CREATE PROCEDURE TPC_MARK (TK VARCHAR(40) CHARACTER SET ASCII, SELF_NO INTEGER,
                           PARTS VARCHAR(4000) CHARACTER SET UTF8)
AS
DECLARE VARIABLE TX DOUBLE PRECISION;
BEGIN
  TX = CURRENT_TRANSACTION;
  IN AUTONOMOUS TRANSACTION DO
    INSERT INTO TPC_INTENT (TOKEN, TX_ID, SELF_NO, PARTNERS, CREATED)
    VALUES (:TK, :TX, :SELF_NO, :PARTS, CURRENT_TIMESTAMP);
  INSERT INTO TPC_DONE (TOKEN) VALUES (:TK);
END)"},
};

// How long a program that met another one making the same object waits for it to be committed.
constexpr int kJournalWaitMs = 15000;

QMutex& journalLock() {
    static QMutex lock;
    return lock;
}

// Attachments known to hold the journal (attachment numbers are never given twice).
QSet<quint64>& journalAttachments() {
    static QSet<quint64> known;
    return known;
}

std::map<QString, ConnectParams>& knownConnections() {
    static std::map<QString, ConnectParams> known;
    return known;
}

// The connection strings the program itself connected by, the recoveries' own left out: the
// names it gives its databases.
QStringList& ownConnections() {
    static QStringList own;
    return own;
}

// The recoveries this thread is running: their own attachments and reads are not recovered.
thread_local int t_recovering = 0;

// Whether a database's name on its server is a file's full path ("/data/main.fdb",
// "C:\data\main.fdb"): an alias or a relative name may stand for another file on another server.
bool IsFullPath(const QString& file) {
    if (file.startsWith(QLatin1Char('/')))
        return true;
    return file.size() > 3 && file[0].isLetter() && file[1] == QLatin1Char(':') &&
           (file[2] == QLatin1Char('\\') || file[2] == QLatin1Char('/'));
}

std::function<void(Database&, const JournalObject&)>& journalObjectHook() {
    static std::function<void(Database&, const JournalObject&)> hook;
    return hook;
}

bool objectExists(Database& db, const JournalObject& object) {
    Transaction tr(db, Isolation::ReadCommitted);
    tr.start();
    const QString sql =
        object.procedure ? QStringLiteral("select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :n")
                         : QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :n");
    const int n = Query(tr, sql).bind(QStringLiteral("n"), QString::fromLatin1(object.name)).scalar().toInt();
    tr.commit();
    return n > 0;
}

// Makes the object unless it is there. Another program making it at the same moment makes this
// one fail (or wait and then fail); the object is then taken as made once that program has
// committed it.
void makeObject(Database& db, const JournalObject& object) {
    if (objectExists(db, object))
        return;
    try {
        Transaction tr(db, Isolation::ReadCommitted);
        tr.setLockTimeout(10);
        TransactionGuard guard(tr);
        tr.ensureStarted();
        // Run as it is: the procedure's body names its own parameters.
        ISC_STATUS_ARRAY status;
        if (EngineStatus(db.params(), [&] {
                return isc_dsql_execute_immediate(status, db.handlePtr(), tr.handlePtr(), 0, object.sql, 1,
                                                  nullptr);
            }))
            throw Error::fromStatus(status);
        guard.commit();
        if (journalObjectHook())
            journalObjectHook()(db, object);
        return;
    } catch (const Error& e) {
        if (e.isConnectionLost())
            throw;
        QDeadlineTimer deadline(kJournalWaitMs);
        while (!objectExists(db, object)) {
            if (deadline.hasExpired())
                throw;
            QThread::msleep(50);
        }
    }
}

const QChar kSeparator = QLatin1Char('\n');

}  // namespace

const std::vector<JournalObject>& TwoPhaseJournalObjects() {
    static const std::vector<JournalObject> all(std::begin(kJournal), std::end(kJournal));
    return all;
}

ScopedJournalObjectHook::ScopedJournalObjectHook(std::function<void(Database&, const JournalObject&)> hook)
    : saved_(journalObjectHook()) {
    journalObjectHook() = std::move(hook);
}

ScopedJournalObjectHook::~ScopedJournalObjectHook() {
    journalObjectHook() = saved_;
}

void EnsureTwoPhaseJournal(Database& db) {
    const quint64 attachment = db.attachmentNumber();
    {
        QMutexLocker guard(&journalLock());
        if (journalAttachments().contains(attachment))
            return;
    }
    // Each object is looked for, not only the last: a journal half made is completed.
    for (const JournalObject& object : kJournal) makeObject(db, object);
    QMutexLocker guard(&journalLock());
    journalAttachments().insert(attachment);
}

QString MarkTwoPhase(Transaction& tr) {
    std::vector<Database*> databases{&tr.database()};
    databases.insert(databases.end(), tr.joinedDatabases().begin(), tr.joinedDatabases().end());
    QStringList names;
    for (Database* db : databases) names << db->params().database;
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    for (size_t i = 0; i < databases.size(); ++i) {
        Query(tr.on(*databases[i]), QStringLiteral("execute procedure TPC_MARK(:tk, :no, :parts)"))
            .bind(QStringLiteral("tk"), token)
            .bind(QStringLiteral("no"), static_cast<int>(i))
            .bind(QStringLiteral("parts"), names.join(kSeparator))
            .exec();
    }
    return token;
}

void ForgetTwoPhase(const std::vector<Database*>& databases, const QString& token) {
    for (Database* db : databases) {
        try {
            Transaction tr(*db, Isolation::ReadCommittedNoWait);
            TransactionGuard guard(tr);
            for (const char* sql :
                 {"delete from TPC_DONE where TOKEN = :tk", "delete from TPC_INTENT where TOKEN = :tk"})
                Query(tr, QString::fromLatin1(sql)).bind(QStringLiteral("tk"), token).exec();
            guard.commit();
        } catch (const Error&) {
            // The rows only say that the commit ended: the next recovery takes them away.
        }
    }
}

void RememberConnection(const ConnectParams& params) {
    QMutexLocker guard(&journalLock());
    ConnectParams kept = params;
    kept.forcedWrites.reset();
    knownConnections()[params.database] = kept;
    if (t_recovering == 0 && !params.database.isEmpty() && !ownConnections().contains(params.database))
        ownConnections() << params.database;
}

QString NameInThisProgram(const QString& name, const QStringList& own) {
    if (own.contains(name))
        return name;
    QString file;
    ServiceManagerOf(name, &file);
    if (!IsFullPath(file))
        return name;
    QString found;
    for (const QString& candidate : own) {
        QString candidateFile;
        ServiceManagerOf(candidate, &candidateFile);
        if (candidateFile != file)
            continue;
        // The same path by two names of this program's may be two servers' files: not sure.
        if (!found.isEmpty())
            return name;
        found = candidate;
    }
    return found.isEmpty() ? name : found;
}

void ResolveInLimbo(Database& db, qint64 id, bool commit) {
    char number[8];
    short length = 4;
    if (id > 0x7fffffff)
        length = 8;
    for (int i = 0; i < length; ++i) number[i] = static_cast<char>((id >> (8 * i)) & 0xff);
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = 0;
    if (EngineStatus(db.params(),
                     [&] { return isc_reconnect_transaction(status, db.handlePtr(), &h, length, number); }))
        throw Error::fromStatus(status);
    const ISC_STATUS rc = EngineStatus(db.params(), [&] {
        return commit ? isc_commit_transaction(status, &h) : isc_rollback_transaction(status, &h);
    });
    if (rc)
        throw Error::fromStatus(status);
}

namespace {

enum class PartnerState {
    Committed,    // its mark is visible
    InLimbo,      // prepared, its program gone: waits for a decision
    Live,         // its transaction is still running in a program that may yet commit it
    Gone,         // rolled back, or died before its prepare: it will never commit
    Unreachable,  // the database cannot be reached now
};

struct Partner {
    QString name;
    Database* db = nullptr;
    PartnerState state = PartnerState::Unreachable;
    qint64 tx = 0;
    bool hasIntent = false;
};

// How long the recovery waits for the server of another database of a commit: the recovery runs
// at every attachment of the desk's database, which must not wait long for a server that is down.
constexpr int kPartnerConnectSeconds = 10;

// A database whose server did not answer at all (the attempt ran into its time-out) is not tried
// again by this program's recoveries for a while: they run at every attachment of the desk's
// database, which must not wait for it each time. One refused at once is tried every time.
constexpr qint64 kSlowFailureMs = 2000;
constexpr qint64 kSlowFailureRestMs = 60000;

std::map<QString, QDeadlineTimer>& slowFailures() {
    static std::map<QString, QDeadlineTimer> failures;
    return failures;
}

bool slowToFail(const QString& name) {
    QMutexLocker guard(&journalLock());
    const auto it = slowFailures().find(name);
    if (it == slowFailures().end())
        return false;
    if (it->second.hasExpired()) {
        slowFailures().erase(it);
        return false;
    }
    return true;
}

void noteSlowFailure(const QString& name) {
    QMutexLocker guard(&journalLock());
    slowFailures()[name] = QDeadlineTimer(kSlowFailureRestMs);
}

ConnectParams paramsOf(const QString& name, const ConnectParams& reading) {
    ConnectParams p = reading;
    {
        QMutexLocker guard(&journalLock());
        const auto it = knownConnections().find(name);
        if (it != knownConnections().end())
            p = it->second;
    }
    p.database = name;
    p.forcedWrites.reset();
    p.connectTimeoutSeconds = kPartnerConnectSeconds;
    return p;
}

// The state of the token's transaction in `db`. Its intent gives the transaction's number;
// the monitoring tables tell whether a program still runs it; the mark is read without
// waiting, so that a prepared transaction shows as "in limbo" instead of blocking the read.
void probe(Partner& p, const QString& token) {
    Transaction tr(*p.db, Isolation::ReadCommittedNoWait);
    TransactionGuard guard(tr);
    Query intent(tr, QStringLiteral("select TX_ID from TPC_INTENT where TOKEN = :tk"));
    intent.bind(QStringLiteral("tk"), token).exec();
    p.hasIntent = intent.next();
    if (p.hasIntent)
        p.tx = static_cast<qint64>(intent.value(0).toDouble());
    intent.close();
    if (p.hasIntent) {
        const int running =
            Query(tr, QStringLiteral("select count(*) from MON$TRANSACTIONS where MON$TRANSACTION_ID = :tx"))
                .bind(QStringLiteral("tx"), static_cast<double>(p.tx))
                .scalar()
                .toInt();
        if (running > 0) {
            p.state = PartnerState::Live;
            return;
        }
    }
    try {
        const int marks = Query(tr, QStringLiteral("select count(*) from TPC_DONE where TOKEN = :tk"))
                              .bind(QStringLiteral("tk"), token)
                              .scalar()
                              .toInt();
        // No intent and no mark: it never got as far as its intent, so it was never prepared
        // (or its commit ended everywhere and the journal was cleared).
        p.state = marks > 0 ? PartnerState::Committed : PartnerState::Gone;
    } catch (const Error& e) {
        if (!e.isInLimbo())
            throw;
        p.state = PartnerState::InLimbo;
    }
}

bool hasJournalTables(Database& db) {
    Transaction tr(db, Isolation::ReadCommittedNoWait);
    TransactionGuard guard(tr);
    // Both tables: one that has its intents' table only never got a commit's journal.
    return Query(tr, QStringLiteral("select count(*) from RDB$RELATIONS "
                                    "where RDB$RELATION_NAME in ('TPC_INTENT', 'TPC_DONE')"))
               .scalar()
               .toInt() == 2;
}

struct Intent {
    QString token;
    int self = 0;
    QStringList names;
};

std::vector<Intent> readIntents(Database& db) {
    std::vector<Intent> list;
    Transaction tr(db, Isolation::ReadCommittedNoWait);
    TransactionGuard guard(tr);
    Query q(tr, QStringLiteral("select TOKEN, SELF_NO, PARTNERS from TPC_INTENT order by CREATED"));
    q.exec();
    while (q.next())
        list.push_back({q.value(0).toString().trimmed(), q.value(1).toInt(),
                        q.value(2).toString().split(kSeparator, Qt::SkipEmptyParts)});
    return list;
}

}  // namespace

QString LimboOutcome::waitsFor() const {
    QStringList names;
    for (const LimboTransaction& t : unresolved) {
        for (const QString& d : t.databases) {
            if (!names.contains(d))
                names << d;
        }
    }
    return names.join(QLatin1Char('\n'));
}

// Decides each commit the database's journal names by the desk's database (see the top of
// twophase.h): committed there, or anywhere, it is committed everywhere; not committed there and
// not run by a living program, it is rolled back everywhere. A commit some program still runs is
// left to that program. A share in a database out of reach is decided at the next recovery that
// reaches it, and its journal kept till then; only while the desk's database itself cannot be
// reached and no share tells the decision do the prepared shares wait, naming it.
namespace {

struct RecoveringHere {
    RecoveringHere() { ++t_recovering; }
    ~RecoveringHere() { --t_recovering; }
};

QMutex& reportLock() {
    static QMutex lock;
    return lock;
}
LimboReport& attachmentReport() {
    static LimboReport report;
    return report;
}
LimboReport currentReport() {
    QMutexLocker guard(&reportLock());
    return attachmentReport();
}

LimboOutcome recoverAndReport(const ConnectParams& params) {
    LimboOutcome outcome;
    try {
        outcome = RecoverLimbo(params);
    } catch (const Error&) {
        return outcome;  // the program meets the database's trouble itself, and names it
    }
    if (outcome.resolved == 0 && outcome.settled())
        return outcome;
    if (const LimboReport report = currentReport())
        report(params, outcome);
    return outcome;
}

// One number read on the attachment by the client library itself, so that a failure marks nothing
// lost: the program's own next statement meets a lost connection and takes its path.
bool readCount(Database& db, isc_tr_handle& tr, const char* sql, long& count) {
    alignas(XSQLDA) char buffer[XSQLDA_LENGTH(1)] = {};
    auto* out = reinterpret_cast<XSQLDA*>(buffer);
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    out->sqld = 1;
    ISC_LONG n = 0;
    short isNull = 0;
    out->sqlvar[0].sqltype = SQL_LONG + 1;
    out->sqlvar[0].sqllen = sizeof n;
    out->sqlvar[0].sqldata = reinterpret_cast<char*>(&n);
    out->sqlvar[0].sqlind = &isNull;
    ISC_STATUS_ARRAY status;
    if (EngineStatus(db.params(), [&] {
            return isc_dsql_exec_immed2(status, db.handlePtr(), &tr, 0, sql, 1, nullptr, out);
        }))
        return false;
    count = n;
    return true;
}

// Whether the attached database's journal holds an intent: a transaction in limbo always has
// one, so that an attachment whose database holds none is spared the recovery's own attachment.
bool holdsIntents(Database& db) {
    static char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                         isc_tpb_nowait};
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = 0;
    if (EngineStatus(db.params(), [&] {
            return isc_start_transaction(status, &tr, 1, db.handlePtr(),
                                         static_cast<unsigned short>(sizeof tpb), tpb);
        }))
        return true;  // the recovery finds out
    long tables = 0, intents = 0;
    bool any = true;
    if (readCount(db, tr, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'TPC_INTENT'",
                  tables))
        any = tables > 0 && (!readCount(db, tr, "select count(*) from TPC_INTENT", intents) || intents > 0);
    EngineStatus(db.params(), [&] { return isc_rollback_transaction(status, &tr); });
    return any;
}

}  // namespace

void RecoverAtEveryAttachment(LimboReport report) {
    {
        QMutexLocker guard(&reportLock());
        attachmentReport() = std::move(report);
    }
    if (RecoversAtEveryAttachment()) {
        SetOnEveryAttachment([](Database& db) {
            if (t_recovering == 0 && !db.params().database.isEmpty() && holdsIntents(db))
                recoverAndReport(db.params());
        });
    } else {
        SetOnEveryAttachment({});
    }
}

bool RecoversAtEveryAttachment() {
    QMutexLocker guard(&reportLock());
    return static_cast<bool>(attachmentReport());
}

std::optional<LimboOutcome> RecoverAfterLimboRead(Database& db) {
    if (t_recovering > 0 || db.params().database.isEmpty())
        return std::nullopt;
    return recoverAndReport(db.params());
}

namespace {
// "две", "три", ... as a count of databases is said; a larger one in figures.
QString DatabasesCount(int n) {
    static const char* const kWords[] = {"две",   "три",  "четири", "пет",  "шест",
                                         "седем", "осем", "девет",  "десет"};
    if (n >= 2 && n <= 10)
        return QString::fromUtf8(kWords[n - 2]);
    return QString::number(n);
}
}  // namespace

QString InLimboText(const QStringList& waitsFor, int partners) {
    const QString between = partners >= 2
                                ? QStringLiteral("между %1 бази данни").arg(DatabasesCount(partners))
                                : QStringLiteral("между няколко бази данни");
    QStringList names;
    for (const QString& name : waitsFor)
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    if (names.isEmpty()) {
        // Decided by the recovery meanwhile, or left to the program that runs it: a new
        // attempt reads it decided.
        return QStringLiteral(
                   "Записът е от транзакция %1, която не беше приключила, когато той беше "
                   "прочетен. Опитайте отново.")
            .arg(between);
    }
    if (names.size() == 1)
        return QStringLiteral(
                   "Записът е от незавършена транзакция %1, която чака базата данни:\n%2\n"
                   "Записът ще бъде достъпен, когато тя е на разположение.")
            .arg(between, names.first());
    return QStringLiteral(
               "Записът е от незавършена транзакция %1, която чака базите данни:\n%2\n"
               "Записът ще бъде достъпен, когато те са на разположение.")
        .arg(between, names.join(QLatin1Char('\n')));
}

Error InLimboRefusal(const Error& met, const std::vector<LimboOutcome>& outcomes) {
    QStringList names;
    int partners = 0;
    bool oneCount = true;
    for (const LimboOutcome& outcome : outcomes) {
        for (const LimboTransaction& t : outcome.unresolved) {
            names << t.databases;
            if (partners != 0 && t.partners != partners)
                oneCount = false;
            partners = std::max(partners, t.partners);
        }
        // A database of the transaction that could not be read is one it waits for.
        if (!outcome.failure.isEmpty())
            names << outcome.failure;
    }
    return Error(InLimboText(names, oneCount ? partners : 0), met.sqlCode(), met.gdsCodes());
}

LimboOutcome RecoverLimbo(const ConnectParams& params) {
    const RecoveringHere recovering;
    LimboOutcome outcome;
    Database db;
    try {
        db.open(params);
        if (!hasJournalTables(db))
            return outcome;
    } catch (const Error& e) {
        outcome.failure = params.database.isEmpty() ? e.message() : params.database;
        return outcome;
    }
    std::vector<Intent> intents;
    try {
        intents = readIntents(db);
    } catch (const Error&) {
        outcome.failure = params.database;
        return outcome;
    }
    // What it leaves waiting is named as this program names the databases, not as the desk that
    // made the commit did (another server's port, a relay).
    QStringList own;
    {
        QMutexLocker guard(&journalLock());
        own = ownConnections();
    }
    // Each partner database is attached once for the whole run; one out of reach is not tried
    // again in it.
    std::map<QString, std::unique_ptr<Database>> attached;
    QSet<QString> outOfReach;
    const auto reach = [&](const QString& name) -> Database* {
        if (outOfReach.contains(name) || slowToFail(name))
            return nullptr;
        auto it = attached.find(name);
        if (it == attached.end()) {
            auto partner = std::make_unique<Database>();
            QElapsedTimer waited;
            waited.start();
            try {
                partner->open(paramsOf(name, params));
            } catch (const Error&) {
                outOfReach.insert(name);
                if (waited.elapsed() >= kSlowFailureMs)
                    noteSlowFailure(name);
                return nullptr;
            }
            it = attached.emplace(name, std::move(partner)).first;
        }
        return it->second.get();
    };
    for (const Intent& intent : intents) {
        std::vector<Partner> partners(static_cast<size_t>(intent.names.size()));
        bool anyCommitted = false, anyGone = false, anyLive = false;  // among the shares
        QStringList unreachable;
        for (int i = 0; i < intent.names.size(); ++i) {
            Partner& p = partners[static_cast<size_t>(i)];
            p.name = intent.names[i];
            try {
                if (i == intent.self) {
                    p.db = &db;
                } else {
                    p.db = reach(p.name);
                    if (!p.db)
                        throw Error(p.name);
                    if (!hasJournalTables(*p.db)) {
                        p.state = PartnerState::Gone;  // never got its intent: never prepared
                        anyGone = true;
                        continue;
                    }
                }
                probe(p, intent.token);
            } catch (const Error&) {
                p.state = PartnerState::Unreachable;
                p.db = nullptr;
            }
            switch (p.state) {
                case PartnerState::Committed:
                    anyCommitted = true;
                    break;
                case PartnerState::Gone:
                    anyGone = true;
                    break;
                case PartnerState::Live:
                    anyLive = true;
                    break;
                case PartnerState::Unreachable:
                    unreachable << p.name;
                    break;
                case PartnerState::InLimbo:
                    break;
            }
        }
        // The desk's database (the first of the commit) decides; a program still running its
        // transaction is left to finish it.
        const Partner& desk = partners.front();
        if (desk.state == PartnerState::Live)
            continue;
        // A share committed anywhere means the desk's did: it commits first. A share that never
        // prepared or was rolled back means the desk's never committed: it commits only once
        // every other share is prepared. A desk share gone, or left prepared by a program of the
        // time when the desk's database prepared too, was never committed: nothing anywhere was.
        const bool commit = anyCommitted;
        const bool decided = anyCommitted || anyGone || desk.state == PartnerState::InLimbo;
        bool pending = anyLive;  // a share still run by a living program: its journal is kept
        // Each share left prepared, named by its own database (never the desk's: it is never
        // prepared) and the databases it waits for.
        std::vector<LimboTransaction> left;
        const auto leave = [&](const Partner& p, const QStringList& waitsFor) {
            LimboTransaction t;
            t.id = p.tx;
            t.multiDatabase = true;
            t.partners = static_cast<int>(intent.names.size());
            for (const QString& name : waitsFor) t.databases << NameInThisProgram(name, own);
            t.heldIn = NameInThisProgram(p.name, own);
            left.push_back(t);
        };
        if (decided) {
            for (Partner& p : partners) {
                if (p.state != PartnerState::InLimbo)
                    continue;
                try {
                    ResolveInLimbo(*p.db, p.tx, commit);
                    ++outcome.resolved;
                } catch (const Error&) {
                    // Resolved by another program meanwhile, or its database went away: read again.
                    try {
                        probe(p, intent.token);
                    } catch (const Error&) {
                        p.state = PartnerState::Unreachable;
                    }
                    // Decided all the same: a share whose database went away waits for nothing
                    // but that database, whose next recovery finishes it (its journal is kept);
                    // one still prepared where it answers is tried again by the next recovery.
                    if (p.state == PartnerState::Unreachable)
                        unreachable << p.name;
                    else if (p.state == PartnerState::InLimbo)
                        leave(p, {});
                    pending = pending || p.state == PartnerState::Live;
                }
            }
        } else {
            // The desk's database cannot be reached and no share tells the decision: each share
            // prepared waits for the desk's database, which alone decides it.
            for (const Partner& p : partners) {
                if (p.state == PartnerState::InLimbo)
                    leave(p, {desk.name});
            }
        }
        if (!left.empty()) {
            outcome.unresolved.insert(outcome.unresolved.end(), left.begin(), left.end());
            continue;
        }
        // Nothing of it is in limbo any more: the journal of a commit that ended in every
        // database is cleared; while a partner is out of reach it is kept for that partner.
        if (unreachable.isEmpty() && !pending) {
            std::vector<Database*> all;
            for (const Partner& p : partners)
                if (p.db)
                    all.push_back(p.db);
            ForgetTwoPhase(all, intent.token);
        }
    }
    return outcome;
}

}  // namespace fb
