/*
 * Reads, checks and writes the result rows of a monthly close. ReadCloseResultRow copies a source
 * query's contract columns into a row. TClosePartidas reads the principal and interest partidas
 * into a TCloseMoneyInput and keeps each one's id and whether it was found. CloseRowAccountsValid
 * checks the row's accounts against those findings. CloseResultInsert, BindCloseResultRow and
 * ExecCloseResultInsert build, fill and run the insert into a result table.
 */
#include "rent/close/closeresult.h"

#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "rent/register/rentacc.h"

// The source's columns carry an R prefix. mDate is not read from them: it is the close date the
// caller passes.
void ReadCloseResultRow(const fb::Query& q, const QDate& closeDate, TCloseResultRow& r) {
    r.nDog = q.value(QStringLiteral("RN_DOG")).toString();
    r.dateOk = q.value(QStringLiteral("RDATE_OK")).toDate();
    r.dateDo = q.value(QStringLiteral("RDATE_DO")).toDate();
    r.mDate = closeDate;
    r.custId = q.value(QStringLiteral("RCUST_ID")).toInt();
    r.custName = q.value(QStringLiteral("RCUSTNAME")).toString();
    r.custEgn = q.value(QStringLiteral("RCUSTEGN")).toString();
    r.custBulstat = q.value(QStringLiteral("RCUSTBULSTAT")).toString();
    r.partidR = q.value(QStringLiteral("RPARTIDR")).toInt();
    r.partidL = q.value(QStringLiteral("RPARTIDL")).toInt();
    r.codeGR = q.value(QStringLiteral("RCODE_GR")).toInt();
    r.codeGL = q.value(QStringLiteral("RCODE_GL")).toInt();
    r.isDds = q.value(QStringLiteral("RISDDS")).toInt();
}

// One prepared statement serves every row of a run. Each read rebinds it to another id.
TClosePartidas::TClosePartidas(fb::Transaction& tr)
    : party_(tr, QStringLiteral("Select NDEBIT, NKREDIT, NSALDO from Party where Part_id=:Id")) {}

bool TClosePartidas::read(int id, double& debit, double& credit, double& balance) {
    // Zeroed first, so a partida that is not found gives 0, 0, 0 and false.
    debit = credit = balance = 0;
    party_.bind(QStringLiteral("Id"), id);
    party_.exec();
    const bool found = party_.next();
    if (found) {
        debit = party_.value(0).toDouble();  // a null counts as 0
        credit = party_.value(1).toDouble();
        balance = party_.value(2).toDouble();
    }
    // Closed after each read, so the next bind and exec on the same statement start afresh.
    party_.close();
    return found;
}

TCloseMoneyInput TClosePartidas::input(int partidR, int partidL) {
    TCloseMoneyInput in;
    // The ids and found flags are replaced on every call, so a row without partidas does not keep
    // the previous row's findings.
    lastR_ = partidR;
    lastL_ = partidL;
    foundR_ = foundL_ = false;
    // Only a positive id is read. hasPartida is set even when the id is not found; the zeroed sums
    // then become the old sums in ComputeCloseMoney.
    if (partidR > 0) {
        in.hasPartida = true;
        foundR_ = read(partidR, in.debit, in.credit, in.balance);
    }
    if (partidL > 0) {
        // Only the interest partida's balance is kept; its turnovers go into locals that are
        // dropped.
        double d = 0, c = 0;
        foundL_ = read(partidL, d, c, in.interestBalance);
    }
    return in;
}

bool CloseRowAccountsValid(const fb::Query& q, const TClosePartidas& partidas) {
    // An obligation's accounts take the same rules as a contract's.
    return IsDogRentAccValid(ReadDogRentAccColumns(q),
                             [&partidas](int partida) { return partidas.found(partida); });
}

// The caller's own columns and parameters come first and the shared ones after. The own lists must
// match each other one to one and in order, since values are paired by position.
QString CloseResultInsert(const QString& table, const QString& ownColumns, const QString& ownParams) {
    return QStringLiteral("Insert into ") + table + QStringLiteral(" (") + ownColumns +
           QStringLiteral(
               ", N_DOG, DATE_OK, DATE_DO, MDATE, CUST_ID, CUSTNAME, CUSTEGN, CUSTBULSTAT, PARTIDR, PARTIDL, "
               "CODE_GR, CODE_GL, DEPTSUMA, PAIDSUMA, OLD_DT_SUMA, OLD_KT_SUMA, OLD_SD_SUMA, NEW_DT_SUMA, "
               "NEW_KT_SUMA, NEW_SD_SUMA, LSALDO, ALLDUTY, NOPAIDSUMA, ISACCVALID, ISDDS) values (") +
           ownParams +
           QStringLiteral(
               ", :ndog, :dok, :ddo, :md, :cust, :cname, :cegn, :cbul, :pr, :pl, :gr, :gl, :dept, :paid, "
               ":odt, "
               ":okt, :osd, :ndt, :nkt, :nsd, :ls, :all, :nopaid, :valid, :dds)");
}

// Binds every shared parameter that CloseResultInsert names. The caller's own parameters are not
// bound here.
void BindCloseResultRow(fb::Query& ins, const TCloseResultRow& r) {
    const TCloseMoney& m = r.money;
    ins.bind(QStringLiteral("ndog"), r.nDog)
        .bind(QStringLiteral("dok"), fb::Value::date(r.dateOk))
        .bind(QStringLiteral("ddo"), fb::Value::date(r.dateDo))
        .bind(QStringLiteral("md"), fb::Value::date(r.mDate))
        .bind(QStringLiteral("cust"), r.custId)
        .bind(QStringLiteral("cname"), r.custName)
        .bind(QStringLiteral("cegn"), r.custEgn)
        .bind(QStringLiteral("cbul"), r.custBulstat)
        .bind(QStringLiteral("pr"), r.partidR)
        .bind(QStringLiteral("pl"), r.partidL)
        .bind(QStringLiteral("gr"), r.codeGR)
        .bind(QStringLiteral("gl"), r.codeGL)
        .bind(QStringLiteral("dept"), m.deptSuma)
        .bind(QStringLiteral("paid"), m.paidSuma)
        .bind(QStringLiteral("odt"), m.oldDt)
        .bind(QStringLiteral("okt"), m.oldKt)
        .bind(QStringLiteral("osd"), m.oldSd)
        .bind(QStringLiteral("ndt"), m.newDt)
        .bind(QStringLiteral("nkt"), m.newKt)
        .bind(QStringLiteral("nsd"), m.newSd)
        .bind(QStringLiteral("ls"), m.lSaldo)
        .bind(QStringLiteral("all"), m.allDuty)
        .bind(QStringLiteral("nopaid"), m.noPaidSuma)
        .bind(QStringLiteral("valid"), r.isAccValid)
        .bind(QStringLiteral("dds"), r.isDds);
}

// The engine's SQL code and GDS codes are carried into the new error, so a caller can still test
// its kind.
void ExecCloseResultInsert(fb::Query& ins) {
    try {
        ins.exec();
    } catch (const fb::Error& e) {
        // The run's own wording of a failed result row; the guard rolls the run back.
        throw fb::Error(QStringLiteral("Errors found in Inserting New Record ") + e.message(), e.sqlCode(),
                        e.gdsCodes());
    }
}
