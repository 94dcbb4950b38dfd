/*
 * Brings annual licence fees offered by the licences database in ReplicateToAcc into the main
 * database's LICREG and CUSTOMERS. CheckSourceRows lists problems of the offered rows before a
 * transfer. readSource reads the rows with a payable-to date and fills each holder's manager name.
 * transfer takes a lock row, then handles each row in its own write transaction over both
 * databases: the source DUTIES row is locked, the fee inserted or, if present, listed as changed,
 * and the source marked as taken. Counters and the changed list grow across calls on one
 * LicTransfer; RepairLicReg recomputes derived columns of every fee.
 */
#include "licences/lictransfer.h"

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/writeretry.h"

namespace lic {

namespace {

// Null columns read as empty text, 0 and 0.0 in the three helpers below.
QString text(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}

int integer(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? 0 : v.toInt();
}

double money(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? 0.0 : v.toDouble();
}

// dd.mm.yyyy that is also a day of the calendar.
QDate dateOfText(const QString& t) {
    // IsDateText tests the shape; fromString then gives an invalid date for a shape that is no
    // calendar day, e.g. 31.02.2020.
    if (!IsDateText(t.trimmed()))
        return QDate();
    return QDate::fromString(t.trimmed(), QStringLiteral("dd.MM.yyyy"));
}

// The row as the problem messages name it: number/date, kind name and year.
QString described(const fb::Query& q) {
    return text(q, "VDOCNUM").trimmed() + QLatin1Char('/') + text(q, "VDOCDATE") + QStringLiteral(" вид ") +
           text(q, "VKINDDOCNAME") + QStringLiteral(" за год. ") + text(q, "RNY");
}

SourceRow readRow(const fb::Query& q) {
    SourceRow r;
    TCustTran& h = r.holder;
    h.custType = integer(q, "VOMANAGERKINDCUST");
    h.holderId = integer(q, "VOMANAGER_ID");
    h.egn = text(q, "VOMANAGERDNOM").trimmed();
    h.bulstat = text(q, "VOMANAGERBULSTAT").trimmed();
    h.name = text(q, "VOMANAGERNAME").trimmed();
    h.regionCode = text(q, "VOMANAGERREGIONCODE");
    h.nasmeCode = text(q, "VOMANAGERNASMECODE");
    h.nasmeName = text(q, "VOMANAGERNASMENAME");
    h.addr = text(q, "VOMANAGERADDR").trimmed();
    h.ini = text(q, "VOMANAGERINI").trimmed();
    TLR& f = r.fee;
    f.docId = integer(q, "RDOCID");
    f.ny = integer(q, "RNY");
    // dutiesId is RID only when VID is not null, else 0; transferOne then skips the lock and the
    // taken test for that row.
    f.dutiesId = q.value(QStringLiteral("VID")).isNull() ? 0 : integer(q, "RID");
    f.kindDoc = integer(q, "VKINDDOC");
    f.kindDocName = text(q, "VKINDDOCNAME");
    // The amount comes from RSUMAREMAINING rounded to cents; RSUMATOPAY only gates it, a null
    // giving 0.
    f.sumaToPay = q.value(QStringLiteral("RSUMATOPAY")).isNull() ? 0.0 : Round2(money(q, "RSUMAREMAINING"));
    f.docNum = text(q, "VDOCNUM");
    f.docDate = text(q, "VDOCDATE");
    f.lastOlixDate = text(q, "VLASTOLIXDATE");
    const fb::Value payable = q.value(QStringLiteral("VPAYABLETODATE"));
    f.payableToDate = payable.isNull() ? QDate() : payable.toDate();
    f.sumaLix = Round2(money(q, "VSUMALIX"));
    return r;
}

}  // namespace

const QString kTransferRunsText = QStringLiteral(
    "Прехвърляне на данни по годишни такси се извършва от друго работно място. Опитайте по-късно.");

const QString kTakenElsewhereText =
    QStringLiteral("%1 бр. годишни такси са прехвърлени от друго работно място и не са прехвърлени отново.");

// Falls back to the payable-to date when the text is empty, malformed or no calendar day.
QDate TLR::lastInterestDate() const {
    const QDate d = dateOfText(lastOlixDate);
    return d.isValid() ? d : payableToDate;
}

// 08 becomes 24 and two-digit codes 09 to 24 move down by one, e.g. 15 becomes 14; anything else,
// 01 to 07 included, is returned as is.
QString ConvertLicRegionCode(const QString& code) {
    if (code == QLatin1String("08"))
        return QStringLiteral("24");
    if (code.size() == 2 && code[0].isDigit() && code[1].isDigit()) {
        const int n = code.toInt();
        if (n >= 9 && n <= 24)
            return QStringLiteral("%1").arg(n - 1, 2, 10, QLatin1Char('0'));
    }
    return code;
}

QString GetLicManagerName(fb::Transaction& licRead, int holderId) {
    // Any transaction still open on the reused licRead is ended before the guard takes it, so each
    // lookup is committed on its own.
    licRead.commitIfActive();
    fb::TransactionGuard guard(licRead);
    fb::Query q(licRead, QStringLiteral("Select oname from Manager where omanagers_id=:n"));
    q.bind(QStringLiteral("n"), holderId);
    const fb::Value v = q.scalar();
    guard.commit();
    // Trimmed, cut to 40 characters and upper-cased; empty for a null value.
    return v.isNull() ? QString() : v.toString().trimmed().left(40).toUpper();
}

std::optional<QStringList> CheckSourceRows(fb::Database& lic, const std::function<void(int)>& step) {
    fb::Transaction tr(lic, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from ReplicateToAcc"));
    q.exec();
    QStringList problems;
    int rows = 0;
    while (q.next()) {
        ++rows;
        const QString d = described(q);
        if (q.value(QStringLiteral("VPAYABLETODATE")).isNull())
            problems << QStringLiteral("Невъведена крайна дата за плащания за документ: ") + d;
        // Less than 0.01 counts as missing, so a sum of 0.005 is reported.
        if (money(q, "RSUMATOPAY") < 0.01)
            problems << QStringLiteral("Невъведена сума за плащания за документ: ") + d;
        // A holder needs a Bulstat or an EGN; only both blank is reported.
        if (text(q, "VOMANAGERBULSTAT").trimmed().isEmpty() && text(q, "VOMANAGERDNOM").trimmed().isEmpty())
            problems << QStringLiteral("Невъведен Булстат или Дан.номер или Егн за документ: ") + d;
        // Shaped like a date but none (32.13.2005): the fee takes its payable-to date.
        const QString last = text(q, "VLASTOLIXDATE").trimmed();
        if (IsDateText(last) && !dateOfText(last).isValid())
            problems << QStringLiteral("Невалидна дата на последно начислена лихва \"") + last +
                            QStringLiteral("\" за документ: ") + d;
        // step gets the running count of rows read, from 1.
        if (step)
            step(rows);
    }
    guard.commit();
    // No offered rows gives nullopt, told apart from a list; rows without problems give a list
    // with the single no-errors line, so a returned list is never empty.
    if (rows == 0)
        return std::nullopt;
    if (problems.isEmpty())
        problems << QStringLiteral("Няма регистрирани грешки");
    return problems;
}

// lock_ holds the lock row for the object's life, write_ spans both databases for each fee,
// licRead_ serves the manager-name lookups.
LicTransfer::LicTransfer(fb::Database& main, fb::Database& lic, const QString& onr)
    : main_(main),
      lic_(lic),
      onr_(onr),
      lock_(main, fb::Isolation::ReadCommittedNoWait),
      write_(main),
      licRead_(lic, fb::Isolation::ReadCommittedNoWait) {
    // Joining the licences database lets a fee's LICREG insert and its DUTIES mark commit or roll
    // back together.
    write_.join(lic);
}

LicTransfer::~LicTransfer() {
    // Abandoning lock_ on destruction lets go the lock row without committing the no-op update.
    lock_.abandon();
}

void LicTransfer::lock() {
    // Called by each transfer; once held the row stays locked, so later calls return at once.
    if (lock_.isActive())
        return;
    lock_.start();
    try {
        // The no-op update takes a write lock on row 1 kept until lock_ ends; with NoWait a second
        // desk fails at once with a lock or update conflict and gets kTransferRunsText. Any other
        // error is rethrown after the abandon.
        fb::Query(lock_, QStringLiteral("update LICTRANSFER_LOCK set ID = ID where ID = 1")).exec();
    } catch (const fb::Error& e) {
        lock_.abandon();
        if (e.isLockConflict() || e.isUpdateConflict())
            throw RuleError(kTransferRunsText);
        throw;
    }
}

std::vector<SourceRow> LicTransfer::readSource() {
    fb::Transaction tr(lic_, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from ReplicateToAcc where (not vPayableTodate is null)"));
    q.exec();
    std::vector<SourceRow> rows;
    while (q.next()) rows.push_back(readRow(q));
    // The source read is committed before the names are looked up, as each lookup runs on licRead_
    // separately.
    guard.commit();
    for (SourceRow& r : rows) {
        r.holder.onr = onr_;
        r.holder.mol = GetLicManagerName(licRead_, r.holder.holderId);
    }
    return rows;
}

void LicTransfer::transfer(const std::vector<SourceRow>& rows, const std::function<void(int)>& step) {
    // The lock is taken before any row. A row that throws ends the loop, rows handled before it
    // having had their own transactions; step gets the count of rows done.
    lock();
    int done = 0;
    for (const SourceRow& row : rows) {
        transferOne(row);
        if (step)
            step(++done);
    }
}

int LicTransfer::findOrAddPerson(fb::Transaction& tr, const SourceRow& row, bool& added) {
    const TCustTran& h = row.holder;
    added = false;
    // Two blank identifiers match nobody: the holder is known by an earlier fee of its own.
    if (h.hasIdentifier()) {
        // Both identifiers must match, nulls as empty, cut to the widths 10 and 15 used when
        // adding; the lowest CUST_ID wins.
        fb::Query& q = tr.prepared(
            QStringLiteral("select first 1 CUST_ID from CUSTOMERS where coalesce(EGN, '') = :egn and "
                           "coalesce(BULSTAT, '') = :bulstat order by CUST_ID"));
        q.bind(QStringLiteral("egn"), h.egn.left(10)).bind(QStringLiteral("bulstat"), h.bulstat.left(15));
        const fb::Value v = q.scalar();
        if (!v.isNull())
            return v.toInt();
    }
    {
        // Otherwise the person of an earlier fee of the same holder in LICREG, the fee with the
        // lowest ID.
        fb::Query& q = tr.prepared(QStringLiteral(
            "select first 1 CUST_ID from LICREG where CUSTLIC_ID = :holder and CUST_ID > 0 order by ID"));
        q.bind(QStringLiteral("holder"), h.holderId);
        const fb::Value v = q.scalar();
        if (!v.isNull())
            return v.toInt();
    }
    // RVID from the first T_RVID row whose F_INI equals the holder's ini; 0 when none.
    fb::Query& rvid =
        tr.prepared(QStringLiteral("select first 1 ID from T_RVID where F_INI = :f_ini order by ID"));
    rvid.bind(QStringLiteral("f_ini"), h.ini);
    const fb::Value kind = rvid.scalar();
    fb::Query& ins = tr.prepared(QStringLiteral(
        "insert into CUSTOMERS (ONR, EGN, BULSTAT, NAME, REGIONCODE, NASMECODE, ADDR, CUSTTYPE, MOL, PASP, "
        "UEGN, "
        "UNAME, PHONE, RVID, FDELO, COURTNAME, MODIFYLEVEL, CUSTNUM) values (:onr, :egn, :bulstat, :name, "
        ":regioncode, :nasmecode, :addr, :custtype, :mol, '', '', '', '', :rvid, '', '', 0, '') returning "
        "CUST_ID"));
    // Texts are cut and upper-cased to the widths below and the region code is converted before
    // the insert.
    ins.bind(QStringLiteral("onr"), h.onr)
        .bind(QStringLiteral("egn"), h.egn.left(10))
        .bind(QStringLiteral("bulstat"), h.bulstat.left(15))
        .bind(QStringLiteral("name"), h.name.toUpper().left(100))
        .bind(QStringLiteral("regioncode"), ConvertLicRegionCode(h.regionCode))
        .bind(QStringLiteral("nasmecode"), h.nasmeCode)
        .bind(QStringLiteral("addr"), h.addr.left(100))
        .bind(QStringLiteral("custtype"), h.custType)
        .bind(QStringLiteral("mol"), h.mol.trimmed().toUpper().left(40))
        .bind(QStringLiteral("rvid"), kind.isNull() ? 0 : kind.toInt());
    ins.exec();
    added = true;
    return ins.value(QStringLiteral("CUST_ID")).toInt();
}

void LicTransfer::transferOne(const SourceRow& row) {
    const TLR& f = row.fee;
    std::optional<ChangedFee> changed;
    bool added = false;
    bool inserted = false;
    bool takenElsewhere = false;
    fb::RunWriteTransaction(write_, [&](int) {
        // Reset at the start of each call of the lambda, so only the run that ends the transaction
        // leaves its outcome for the counters below.
        changed.reset();
        added = inserted = takenElsewhere = false;
        // The source row is locked by its key before anything is written, and taken over only
        // while it is still offered as read under that lock: another desk may have taken it over
        // since the rows were read, or be taking it now (its commit is met here).
        if (f.dutiesId > 0) {
            fb::Query& source = write_.on(lic_).prepared(
                QStringLiteral("select CRC, MODIFYLEVEL from DUTIES where ID = :id with lock"));
            source.bind(QStringLiteral("id"), f.dutiesId).exec();
            // Offered means CRC differs from MODIFYLEVEL; a missing DUTIES row counts as taken
            // too. Returning ends the lambda with nothing written.
            const bool offered = source.next() && source.value(0).toInt() != source.value(1).toInt();
            source.close();
            if (!offered) {
                takenElsewhere = true;
                return;
            }
        }
        // A fee already in LICREG is matched by document, year, holder and kind; it is not updated
        // but listed in changed_ with the values offered now.
        fb::Query& existing = write_.prepared(QStringLiteral(
            "select ID from LICREG where DOCID = :docid and NY = :ny and CUSTLIC_ID = :custlic_id "
            "and KINDDOC = :kinddoc"));
        existing.bind(QStringLiteral("docid"), f.docId)
            .bind(QStringLiteral("ny"), f.ny)
            .bind(QStringLiteral("custlic_id"), row.holder.holderId)
            .bind(QStringLiteral("kinddoc"), f.kindDoc);
        if (!existing.scalar().isNull()) {
            // The fee is not changed here; the list shows what the licences program offers now.
            ChangedFee c;
            c.dutiesId = f.dutiesId;
            c.docId = f.docId;
            c.ny = f.ny;
            c.kindDoc = f.kindDoc;
            c.kindDocName = f.kindDocName.left(60);
            c.custLicId = row.holder.holderId;
            fb::Query& person = write_.prepared(
                QStringLiteral("select first 1 CUST_ID from LICREG where DOCID = :docid and NY = :ny and "
                               "CUSTLIC_ID = :custlic_id and KINDDOC = :kinddoc"));
            person.bind(QStringLiteral("docid"), f.docId)
                .bind(QStringLiteral("ny"), f.ny)
                .bind(QStringLiteral("custlic_id"), row.holder.holderId)
                .bind(QStringLiteral("kinddoc"), f.kindDoc);
            const fb::Value custId = person.scalar();
            c.custId = custId.isNull() ? 0 : custId.toInt();
            c.sumaToPay = f.sumaToPay;
            c.payableToDate = f.payableToDate;
            c.lastOlixDate = f.lastInterestDate();
            c.sumaLix = f.sumaLix;
            c.docNum = f.docNum.left(15);
            c.docDate = f.docDate.left(10);
            // NS and NLS of a fee with nothing paid are the negated amounts, e.g. 300 due gives
            // −300, the same paid-minus-due rule RepairLicReg applies.
            c.ns = -f.sumaToPay;
            c.nls = -f.sumaLix;
            c.name = row.holder.name.left(100);
            c.egn = row.holder.egn.left(10);
            c.bulstat = row.holder.bulstat.left(15);
            changed = c;
        } else {
            const int custId = findOrAddPerson(write_, row, added);
            fb::Query& ins = write_.prepared(QStringLiteral(
                "insert into LICREG (DUTIES_ID, DOCID, NY, KINDDOC, KINDDOCNAME, CUSTLIC_ID, CUST_ID, "
                "SUMATOPAY, "
                "PAYABLETODATE, LASTOLIXDATE, SUMALIX, DOCNUM, DOCDATE, NK, NS, NLK, NLS) values "
                "(:duties_id, "
                ":docid, :ny, :kinddoc, :kinddocname, :custlic_id, :cust_id, :sumatopay, :payabletodate, "
                ":lastolixdate, :sumalix, :docnum, :docdate, 0, :ns, 0, :nls)"));
            ins.bind(QStringLiteral("duties_id"), f.dutiesId)
                .bind(QStringLiteral("docid"), f.docId)
                .bind(QStringLiteral("ny"), f.ny)
                .bind(QStringLiteral("kinddoc"), f.kindDoc)
                .bind(QStringLiteral("kinddocname"), f.kindDocName.left(100))
                .bind(QStringLiteral("custlic_id"), row.holder.holderId)
                .bind(QStringLiteral("cust_id"), custId)
                .bind(QStringLiteral("sumatopay"), f.sumaToPay)
                .bind(QStringLiteral("payabletodate"), fb::Value::date(f.payableToDate))
                .bind(QStringLiteral("lastolixdate"), fb::Value::date(f.lastInterestDate()))
                .bind(QStringLiteral("sumalix"), f.sumaLix)
                .bind(QStringLiteral("docnum"), f.docNum.left(15))
                .bind(QStringLiteral("docdate"), f.docDate.left(10))
                .bind(QStringLiteral("ns"), -f.sumaToPay)
                .bind(QStringLiteral("nls"), -f.sumaLix);
            ins.exec();
            inserted = true;
        }
        // Marks the source taken by setting CRC to MODIFYLEVEL, touching only a row still
        // unmarked; if another desk marked it in between, zero rows change and the throw rolls
        // back the insert.
        fb::Query& mark = write_.on(lic_).prepared(
            QStringLiteral("Update Duties set crc=modifylevel where id=:id and crc<>modifylevel"));
        mark.bind(QStringLiteral("id"), f.dutiesId).exec();
        if (f.dutiesId > 0 && mark.rowsAffected() != 1)
            throw RuleError(kTakenElsewhereText.arg(1));
    });
    // Counters change only after the write transaction has returned; a row taken elsewhere counts
    // in takenElsewhere_ alone.
    if (takenElsewhere) {
        ++takenElsewhere_;
        return;
    }
    if (changed)
        changed_.push_back(*changed);
    if (added)
        ++newPersons_;
    if (inserted)
        ++inserted_;
}

// Recomputes NS and NLS as paid minus due for every fee and replaces a LASTOLIXDATE that is null
// or before 12.12.1990 with the payable-to date, all in one write transaction.
int RepairLicReg(fb::Database& main, const std::function<void(int, int)>& step) {
    fb::Transaction tr(main, fb::Isolation::ReadCommitted);
    int rows = 0;
    fb::RunWriteTransaction(tr, [&](int) {
        fb::Query count(tr, QStringLiteral("select count(*) from LICREG"));
        // Counted inside the same transaction, so step(rows, total) is given a total matching the
        // rows walked.
        const int total = count.scalar().toInt();
        fb::Query q(tr,
                    QStringLiteral("select ID, NK, SUMATOPAY, NLK, SUMALIX, LASTOLIXDATE, PAYABLETODATE from "
                                   "LICREG order by ID"));
        q.exec();
        fb::Query& upd = tr.prepared(
            QStringLiteral("update LICREG set NS = :ns, NLS = :nls, LASTOLIXDATE = :last where ID = :id"));
        const QDate floor(1990, 12, 12);
        // rows is reset for each call of the lambda; the returned count is that of the last call.
        rows = 0;
        while (q.next()) {
            const fb::Value lastValue = q.value(QStringLiteral("LASTOLIXDATE"));
            const fb::Value payable = q.value(QStringLiteral("PAYABLETODATE"));
            QDate last = lastValue.isNull() ? QDate() : lastValue.toDate();
            // When PAYABLETODATE is null as well, the date read is written back unchanged.
            if ((!last.isValid() || last < floor) && !payable.isNull())
                last = payable.toDate();
            upd.bind(QStringLiteral("ns"), Round2(money(q, "NK") - money(q, "SUMATOPAY")))
                .bind(QStringLiteral("nls"), Round2(money(q, "NLK") - money(q, "SUMALIX")))
                .bind(QStringLiteral("last"), fb::Value::date(last))
                .bind(QStringLiteral("id"), q.value(QStringLiteral("ID")))
                .exec();
            ++rows;
            if (step)
                step(rows, total);
        }
    });
    return rows;
}

}  // namespace lic
