/*
 * Builds the person searches of a penalty database, runs one of them on a thread with its own
 * connection, and ties a chosen found person to a local person. SearchStatement picks one of three
 * statement families from the model (kind 21's own schema, no register of streets, streets) and
 * binds the typed text as :text. TChildThread runs that statement in a snapshot transaction, turns
 * each row into a TSrchCust through ReadSrchCust and emits it. LinkFoundPerson, inside the
 * caller's write transaction, locks the kind's row, then uses an existing link, else a person with
 * the same EGN and BULSTAT, else inserts one. FindCustByPenaltyId and LinkCustToPenaltyId read and
 * write the link column that LinkColumn checks.
 */
#include "penalties/penaltysearch.h"

#include <QRegularExpression>

#include "foundation/base/rulerror.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace penalty {

namespace {

// The one bind name; every statement below refers to it as :text.
const QString kText = QStringLiteral("text");

const QString kPersons0 =
    QStringLiteral("Select Cust_id,Egn,Bulstat,Name,regioncode,nasmecode,custtype,rvid,addr from Customers ");
const QString kDecrees0 = QStringLiteral(
    "Select a.npnum,a.actnum,C.Cust_id,C.Egn,C.Bulstat,C.Name,C.regioncode,C.nasmecode,C.custtype,C.rvid,"
    "C.addr from Customers c, np a ");
const QString kPersons21 = QStringLiteral(
    "Select Cust_id,Egn,Bulstat,Name,regioncode,nasmecode,typ,addr||addr_num address,isalien from "
    "Customers ");
const QString kPersons1 = QStringLiteral(
    "Select C.Cust_id,C.Egn,C.Bulstat,C.Name,C.regioncode,C.nasmecode,C.custtype,C.rvid,C.addr,"
    "s.Streetallname uliname from Customers c, Streets s ");
const QString kDecrees1 = QStringLiteral(
    "Select a.npnum,a.actnum,C.Cust_id,C.Egn,C.Bulstat,C.Name,C.regioncode,C.nasmecode,C.custtype,C.rvid,"
    "C.addr,s.Streetallname uliname from Customers c, Streets s, np a ");

// A NULL column reads as an empty string.
QString text(const fb::Query& q, const QString& column) {
    const fb::Value v = q.value(column);
    return v.isNull() ? QString() : v.toString();
}

// A NULL column reads as 0.
int integer(const fb::Query& q, const QString& column) {
    const fb::Value v = q.value(column);
    return v.isNull() ? 0 : v.toInt();
}

// The column of the links of a kind; only a kind of 20 to 24 has one.
QString LinkColumn(int kindId) {
    // The kind is checked before its number is composed into a statement, so only a column C<kind>
    // within the range ever reaches the SQL; kind 22 gives "C22".
    if (kindId < kFirstPenaltyKind || kindId > kLastLinkedPenaltyKind)
        throw RuleError(texts::kKindNotLinked);
    return QStringLiteral("C%1").arg(kindId);
}

}  // namespace

QStringList SearchTypeTexts() {
    return {QStringLiteral("Егн [дан.N:]"), QStringLiteral("Булстат"), QStringLiteral("Част от име"),
            QStringLiteral("НП"), QStringLiteral("АКТ")};
}

// The connection parameters are filled even for a kind without a database path, but only a
// non-empty path marks the kind as chosen.
void TMYDB::Choose(const TPenaltyKind& kind) {
    params = PenaltyDatabaseParams(kind);
    kindId = kind.id;
    chosen = !kind.dbPath.isEmpty();
}

void TMYDB::Clear() {
    params = fb::ConnectParams{};
    kindId = 0;
    chosen = false;
}

std::optional<TSearchStatement> SearchStatement(const TPenaltyModel& model, int kindId, SearchType type,
                                                const QString& typed, bool anywhere, QString* refusal) {
    // Trimmed once here, so every branch binds the same text.
    const QString t = typed.trimmed();
    TSearchStatement s;
    // Kind 21 has its own row shape only in a model with ownSchemaOf21; those statements search
    // persons only, so a decree or act search is refused before anything is bound.
    s.schemaOf21 = model.ownSchemaOf21 && kindId == 21;
    const bool number = type == SearchType::Decree || type == SearchType::Act;
    if (number && s.schemaOf21) {
        *refusal = texts::kNoNumbersOf21;
        return std::nullopt;
    }
    fb::Value value(t);
    // Typing "иван" gives the pattern "ИВАН%", or "%ИВАН%" with anywhere; the statements compare
    // against upper(Name), so the case typed does not matter.
    if (type == SearchType::Name) {
        const QString upper = t.toUpper();
        value = fb::Value(anywhere ? QStringLiteral("%") + upper + QStringLiteral("%")
                                   : upper + QStringLiteral("%"));
    } else if (number && model.integerNumbers) {
        bool ok = false;
        const int n = t.toInt(&ok);
        if (!ok || t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
            *refusal = texts::kDigitsOnly;
            return std::nullopt;
        }
        value = fb::Value(n);
    }
    s.binds.emplace_back(kText, value);

    if (s.schemaOf21) {
        // Indexed by the type's value; only Egn, Bulstat and Name reach here, because number
        // searches on this schema returned above.
        static const QString where[] = {
            QStringLiteral("Where (EGN=cast(:text as varchar(250))) Order By name"),
            QStringLiteral("Where (BULSTAT=cast(:text as varchar(250))) Order By name"),
            QStringLiteral(
                "Where (upper(Name COLLATE PXW_CYRL) like cast(:text as varchar(250))) Order By name")};
        s.sql = kPersons21 + where[int(type)];
        return s;
    }
    // Without streets the person rows come from Customers alone, and the decree and act searches
    // join np on the customer id.
    if (!model.streets) {
        switch (type) {
            case SearchType::Egn:
                s.sql = kPersons0 + QStringLiteral("Where EGN= cast(:text as varchar(250)) Order By name");
                break;
            case SearchType::Bulstat:
                s.sql = kPersons0 + QStringLiteral("Where Bulstat=cast(:text as varchar(250)) Order By name");
                break;
            case SearchType::Name:
                s.sql = kPersons0 + QStringLiteral(
                                        "Where (upper(Name COLLATE PXW_CYRL) like cast(:text as "
                                        "varchar(250))) Order By name");
                break;
            case SearchType::Decree:
                s.sql = kDecrees0 + QStringLiteral(
                                        "Where a.npnum=cast(:text as varchar(250)) and (c.Cust_id=a.Cust_id) "
                                        "order By c.name");
                break;
            case SearchType::Act:
                s.sql = kDecrees0 + QStringLiteral(
                                        "Where a.actnum=cast(:text as varchar(250)) and "
                                        "(c.Cust_id=a.Cust_id) Order By c.name");
                break;
        }
        return s;
    }
    // With streets every row is joined to Streets on c.Streets, so a person whose Streets matches
    // no row is not found. The number searches here compare :text without a cast.
    switch (type) {
        case SearchType::Egn:
            s.sql = kPersons1 +
                    QStringLiteral(
                        "Where c.EGN= cast(:text as varchar(250)) and (s.id=c.Streets) Order By c.name");
            break;
        case SearchType::Bulstat:
            s.sql = kPersons1 +
                    QStringLiteral(
                        "Where c.Bulstat=cast(:text as varchar(250)) and (s.id=c.Streets) Order By c.name");
            break;
        case SearchType::Name:
            s.sql = kPersons1 + QStringLiteral(
                                    "Where (upper(c.Name COLLATE PXW_CYRL) like cast(:text as varchar(250))) "
                                    "and (s.id=c.Streets) Order "
                                    "By c.name");
            break;
        case SearchType::Decree:
            s.sql =
                kDecrees1 + QStringLiteral(
                                "Where a.npnum=:text and (c.Cust_id=a.Cust_id) and (s.id=c.Streets) Order By "
                                "c.name");
            break;
        case SearchType::Act:
            s.sql = kDecrees1 +
                    QStringLiteral(
                        "Where a.actnum=:text and (c.Cust_id=a.Cust_id) and (s.id=c.Streets) Order By "
                        "c.name");
            break;
    }
    return s;
}

QString StreetAddress(const QString& street, const QString& address) {
    // The street as a whole name: "ул. Вит" is not in "ул. Витоша 3", nor "ул. Марица" in
    // "бул. Марица 3".
    const QRegularExpression named(
        QStringLiteral("(?<!\\w)%1(?!\\w)").arg(QRegularExpression::escape(street)),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // The address is returned as it is only when a non-empty street stands in it as a whole word;
    // otherwise the street and the address are joined with a space.
    if (!street.isEmpty() && named.match(address).hasMatch())
        return address;
    return street + QStringLiteral(" ") + address;
}

// The columns differ by row shape: kind 21's schema reads ADDRESS and TYP and has no RVID, so RVid
// stays 0 there.
TSrchCust ReadSrchCust(const TPenaltyModel& model, const fb::Query& q, bool schemaOf21) {
    TSrchCust c;
    c.Id = integer(q, QStringLiteral("CUST_ID"));
    c.Egn = text(q, QStringLiteral("EGN"));
    c.Bulstat = text(q, QStringLiteral("BULSTAT"));
    c.Name = text(q, QStringLiteral("NAME")).trimmed();
    c.RegionCode = text(q, QStringLiteral("REGIONCODE")).trimmed();
    c.NasmeCode = text(q, QStringLiteral("NASMECODE")).trimmed();
    if (schemaOf21) {
        c.Addr = text(q, QStringLiteral("ADDRESS")).trimmed();
        c.RVid = 0;
        c.CustType = integer(q, QStringLiteral("TYP"));
    } else {
        c.Addr = text(q, QStringLiteral("ADDR")).trimmed();
        c.RVid = integer(q, QStringLiteral("RVID"));
        c.CustType = integer(q, QStringLiteral("CUSTTYPE"));
    }
    if (c.CustType == 2)
        c.CustType = 3;
    // With streets the name is upper-cased and the address is rebuilt from ULINAME; a NULL ADDR
    // gives the street alone.
    if (model.streets) {
        c.Name = c.Name.toUpper();
        const QString street = text(q, QStringLiteral("ULINAME")).trimmed();
        c.Addr = q.value(QStringLiteral("ADDR")).isNull()
                     ? street
                     : StreetAddress(street, text(q, QStringLiteral("ADDR")).trimmed());
    }
    // The row texts are read again without trimming, so the list shows the values as stored while
    // the fields above hold the trimmed ones.
    c.rowEgn = text(q, QStringLiteral("EGN"));
    c.rowBulstat = text(q, QStringLiteral("BULSTAT"));
    c.rowName = text(q, QStringLiteral("NAME"));
    return c;
}

// ---------------------------------------------------------------- the thread

TChildThread::TChildThread(const fb::ConnectParams& params, TPenaltyModel model, TSearchStatement statement,
                           QObject* owner)
    : QThread(owner), model_(std::move(model)), statement_(std::move(statement)) {
    // Opened on the creating thread, so an fb::Error reaches the creator and no thread is started.
    db_.open(params);
}

// stop_ is set before wait(), so a running search ends at its next row instead of reading its
// whole result first; an error on close is swallowed because the destructor must not throw.
TChildThread::~TChildThread() {
    stop_ = true;
    wait();
    try {
        db_.close();
    } catch (const fb::Error&) {
    }
}

void TChildThread::run() {
    // Reset on each run, so a run reports 0 unless it is stopped.
    result_ = 0;
    try {
        fb::Transaction tr(db_, fb::Isolation::Snapshot);
        tr.start();
        fb::Query q(tr, statement_.sql);
        for (const auto& [name, value] : statement_.binds) q.bind(name, value);
        q.exec();
        while (q.next()) {
            // Checked before each row is emitted, so no row arrives after Stop and the run ends
            // with -1.
            if (stop_) {
                result_ = -1;
                break;
            }
            emit rowFound(ReadSrchCust(model_, q, statement_.schemaOf21));
        }
        q.close();
        // The transaction only reads and is abandoned rather than committed.
        tr.abandon();
    } catch (const fb::Error& e) {
        // searchEnded still follows a failure, so each run ends with exactly one searchEnded,
        // carrying result_ as it stood.
        emit searchFailed(e.message());
    }
    emit searchEnded(result_);
}

// ---------------------------------------------------------------- the local person

int FindCustByPenaltyId(fb::Transaction& tr, int kindId, int penaltyPersonId) {
    // When several local persons are linked to the same penalty person, the lowest CUST_ID wins; a
    // NULL id reads as 0.
    fb::Query q(tr, QStringLiteral("select first 1 CUST_ID from CUSTOMERS where %1 = :id order by CUST_ID")
                        .arg(LinkColumn(kindId)));
    q.bind(QStringLiteral("id"), penaltyPersonId).exec();
    if (!q.next())
        return 0;
    const fb::Value v = q.value(0);
    return v.isNull() ? 0 : v.toInt();
}

void LinkCustToPenaltyId(fb::Transaction& tr, int kindId, int penaltyPersonId, int localCustId) {
    const QString column = LinkColumn(kindId);
    // The local row is read with a lock, so the comparison and the update below see the same
    // value; a missing local person gets nothing written.
    fb::Query read(tr, QStringLiteral("select %1 from CUSTOMERS where CUST_ID = :id with lock").arg(column));
    read.bind(QStringLiteral("id"), localCustId).exec();
    if (!read.next())
        return;
    const fb::Value stored = read.value(0);
    read.close();
    // A link already pointing at this person is left as it is, so choosing the same person again
    // writes nothing.
    if (!stored.isNull() && stored.toInt() == penaltyPersonId)
        return;
    fb::Query write(tr, QStringLiteral("update CUSTOMERS set %1 = :p where CUST_ID = :id").arg(column));
    write.bind(QStringLiteral("p"), penaltyPersonId).bind(QStringLiteral("id"), localCustId).exec();
}

int LinkFoundPerson(fb::Transaction& tr, int kindId, const TSrchCust& found, const QString& onr) {
    // Called only for its refusal; the column name it returns is not needed here.
    LinkColumn(kindId);  // a kind without links is refused before anything is read
    // Two desks choosing the same found person at once would both find it unlinked and make two
    // local persons of it: the links of a kind are decided one desk at a time, under the lock of
    // the kind's row taken by its key alone, and read only after it. A desk that waited reads the
    // link the other desk wrote.
    fb::Query serial(tr, QStringLiteral("select ID from PENALTYKIND where ID = :id with lock"));
    serial.bind(QStringLiteral("id"), kindId).exec();
    serial.next();  // the row is locked as it is fetched
    serial.close();
    // Read only after the lock, so a desk that waited sees the link written by the other desk.
    int local = FindCustByPenaltyId(tr, kindId, found.Id);
    if (local > 0)
        return local;
    // The trimmed identifiers are used both in the lookup and in the insert.
    const QString egn = found.Egn.trimmed(), bulstat = found.Bulstat.trimmed();
    // A person without identifiers is never taken for another without them.
    if (!egn.isEmpty() || !bulstat.isEmpty()) {
        // coalesce treats NULL and empty as equal, so a found person with an EGN and no BULSTAT
        // matches a local person with that EGN whose BULSTAT is NULL or empty.
        fb::Query q(tr, QStringLiteral("select first 1 CUST_ID from CUSTOMERS where coalesce(EGN, '') = :egn "
                                       "and coalesce(BULSTAT, '') = :bulstat order by CUST_ID"));
        q.bind(QStringLiteral("egn"), egn).bind(QStringLiteral("bulstat"), bulstat).exec();
        if (q.next())
            local = q.value(0).toInt();
    }
    // A person matched by identifiers is linked, so the next choice finds it through the link
    // directly.
    if (local > 0) {
        LinkCustToPenaltyId(tr, kindId, found.Id, local);
        return local;
    }
    fb::Query ins(
        tr, QStringLiteral(
                "insert into CUSTOMERS (ONR, EGN, BULSTAT, NAME, REGIONCODE, NASMECODE, ADDR, CUSTTYPE, MOL, "
                "PASP, UEGN, UNAME, PHONE, FDELO, COURTNAME, CUSTNUM, RVID, MODIFYLEVEL, C20, C21, C22, C23, "
                "C24) "
                "values (:ONR, :EGN, :BULSTAT, :NAME, :REGIONCODE, :NASMECODE, :ADDR, :CUSTTYPE, :MOL, '', "
                "'', '', "
                "'', '', '', '', :RVID, 0, :C20, :C21, :C22, :C23, :C24) returning CUST_ID"));
    // Texts are cut to 10, 15, 100, 3, 5, 100 and 40 characters before binding; MOL is empty for
    // customer type 1 and the name otherwise.
    ins.bind(QStringLiteral("ONR"), onr)
        .bind(QStringLiteral("EGN"), egn.left(10))
        .bind(QStringLiteral("BULSTAT"), bulstat.left(15))
        .bind(QStringLiteral("NAME"), found.Name.left(100))
        .bind(QStringLiteral("REGIONCODE"), found.RegionCode.left(3))
        .bind(QStringLiteral("NASMECODE"), found.NasmeCode.left(5))
        .bind(QStringLiteral("ADDR"), found.Addr.left(100))
        .bind(QStringLiteral("CUSTTYPE"), found.CustType)
        .bind(QStringLiteral("MOL"), found.CustType == 1 ? QString() : found.Name.left(40))
        .bind(QStringLiteral("RVID"), found.RVid);
    // Every link column gets a value: the found id in the chosen kind's column and 0 in all the
    // others.
    for (int k = kFirstPenaltyKind; k <= kLastLinkedPenaltyKind; ++k)
        ins.bind(QStringLiteral("C%1").arg(k), k == kindId ? found.Id : 0);
    ins.exec();
    // The new CUST_ID from the returning clause.
    return ins.value(0).toInt();
}

}  // namespace penalty
