/*
 * Takes a posted document out of the books inside the caller's transaction. readLines first
 * collects every OPER line of the order together with the partida kinds of its debit and credit
 * accounts. For each line, the line's value is then subtracted from the debit and credit month
 * turnovers in Ansy and from the account or partida balances through the posting procedures. When
 * the caller asks for it, the value also comes off the account pair's turnover in OperM. Only
 * after every line is reversed are the lines and the Norders row deleted, so a RuleError thrown by
 * any reversal leaves nothing deleted, and the caller rolls the earlier updates back.
 */
#include "ledger/documentremoval.h"

#include <vector>

#include "foundation/base/rulerror.h"
#include "foundation/data/monthcolumn.h"
#include "platform/fb/query.h"

namespace ledger {

namespace {

// One OPER line as the reversal needs it: the month and year that pick the turnover row, both
// account codes and partidas, and the partida kinds of both accounts, which choose how each side's
// balance is lowered.
struct Line {
    QString onr;
    int year = 0, month = 0;
    int dtCode = 0, ktCode = 0;
    int dtParty = 0, ktParty = 0;
    int dtKind = 0, ktKind = 0;  // the accounts' kinds of partida
    double value = 0;
};

// Reads in OPER.ID order. Through coalesce, an account missing from ANS gives kind 0, so
// lowerBalance sends that side through the account procedure.
std::vector<Line> readLines(fb::Transaction& tr, int orderId) {
    std::vector<Line> lines;
    fb::Query q(
        tr, QStringLiteral("select o.ONR, o.NY, o.NM, o.DTCODEANS, o.KTCODEANS, o.DTPARTY_ID, o.KTPARTY_ID, "
                           "o.NVALUE, coalesce(d.PARTID, 0), coalesce(k.PARTID, 0) from OPER o "
                           "left join ANS d on d.CODE = o.DTCODEANS left join ANS k on k.CODE = o.KTCODEANS "
                           "where o.ORDER_ID = :id order by o.ID"));
    q.bind(QStringLiteral("id"), orderId).exec();
    while (q.next()) {
        Line l;
        l.onr = q.value(0).toString();
        l.year = q.value(1).toInt();
        l.month = q.value(2).toInt();
        l.dtCode = q.value(3).toInt();
        l.ktCode = q.value(4).toInt();
        // A null partida becomes 0, which lowerBalance takes as no partida.
        l.dtParty = q.value(5).isNull() ? 0 : q.value(5).toInt();
        l.ktParty = q.value(6).isNull() ? 0 : q.value(6).toInt();
        // A null value lowers everything by 0, but the turnover rows must still exist, since the
        // row-count checks below apply regardless of the amount.
        l.value = q.value(7).isNull() ? 0 : q.value(7).toDouble();
        l.dtKind = q.value(8).toInt();
        l.ktKind = q.value(9).toInt();
        lines.push_back(l);
    }
    // The cursor is closed and every line is collected before returning, so the updates of the
    // caller's loop never run while this select is still open.
    q.close();
    return lines;
}

// Subtracts the line's value from the Ansy column that MonthColumn names for the prefix ("D" or
// "K") and the line's month, in the row of that code, year and ONR.
void lowerAnsy(fb::Transaction& tr, const Line& l, const char* prefix, int code) {
    fb::Query& q = tr.prepared(
        QStringLiteral("update Ansy set %1 = %1 - :amount where CodeAns = :code and ny = :ny and Onr = :onr")
            .arg(MonthColumn(prefix, l.month)));
    q.bind(QStringLiteral("amount"), l.value)
        .bind(QStringLiteral("code"), code)
        .bind(QStringLiteral("ny"), l.year)
        .bind(QStringLiteral("onr"), l.onr)
        .exec();
    // Anything but exactly one matched row, whether none or several, throws, naming the account
    // code and the year.
    if (q.rowsAffected() != 1)
        throw RuleError(
            QStringLiteral("Липсва годишен ред на сметка с код %1 за %2 г.").arg(code).arg(l.year));
}

// The side went through the partida procedure when it names a partida of an account kept by
// partidas, as the posting decides it.
void lowerBalance(fb::Transaction& tr, const Line& l, int kind, int code, int party, int kindPart) {
    // A side with a partida (party above 0) of an account whose kind is 1 or more goes through
    // UPDATEPARTY_AND_ANS with the partida id; every other side goes through UPDATEANS with the
    // account code. Example: a line of 100 whose debit names partida 7 of an account of kind 1
    // calls UPDATEPARTY_AND_ANS with 7, -100, 0 and the ONR.
    if (party > 0 && kindPart >= 1) {
        fb::Query& q = tr.prepared(
            QStringLiteral("execute procedure UPDATEPARTY_AND_ANS :NID, :NSUMA, :NKINDUPDATE, :CONR"));
        q.bind(QStringLiteral("NID"), party)
            .bind(QStringLiteral("NSUMA"), -l.value)
            .bind(QStringLiteral("NKINDUPDATE"), kind)
            .bind(QStringLiteral("CONR"), l.onr)
            .exec();
        // Returning here keeps the account procedure from also running for a side already handled
        // by the partida procedure.
        return;
    }
    fb::Query& q =
        tr.prepared(QStringLiteral("execute procedure UPDATEANS :NCODE, :NSUMA, :NKINDUPDATE, :CONR"));
    q.bind(QStringLiteral("NCODE"), code)
        .bind(QStringLiteral("NSUMA"), -l.value)
        .bind(QStringLiteral("NKINDUPDATE"), kind)
        .bind(QStringLiteral("CONR"), l.onr)
        .exec();
}

// Lowers the pair's monthly OperM column in the row keyed by year, debit code, credit code and
// ONR; as in lowerAnsy, anything but one matched row throws.
void lowerOperM(fb::Transaction& tr, const Line& l) {
    fb::Query& q =
        tr.prepared(QStringLiteral("update OperM set %1 = %1 - :amount where ny = :ny and dtcodeAns = :dt "
                                   "and KtCodeAns = :kt and ONR = :onr")
                        .arg(MonthColumn("M", l.month)));
    q.bind(QStringLiteral("amount"), l.value)
        .bind(QStringLiteral("ny"), l.year)
        .bind(QStringLiteral("dt"), l.dtCode)
        .bind(QStringLiteral("kt"), l.ktCode)
        .bind(QStringLiteral("onr"), l.onr)
        .exec();
    if (q.rowsAffected() != 1)
        throw RuleError(QStringLiteral("Липсва оборот на сметки с кодове %1 / %2 за %3 г.")
                            .arg(l.dtCode)
                            .arg(l.ktCode)
                            .arg(l.year));
}

}  // namespace

// Each line is reversed as debit turnover, debit balance, credit turnover, credit balance, then
// OperM. The kind passed to lowerBalance is 0 for the debit side and 1 for the credit side.
void RemovePostedDocument(fb::Transaction& tr, int orderId, bool raisedOperM) {
    for (const Line& l : readLines(tr, orderId)) {
        lowerAnsy(tr, l, "D", l.dtCode);
        lowerBalance(tr, l, 0, l.dtCode, l.dtParty, l.dtKind);
        lowerAnsy(tr, l, "K", l.ktCode);
        lowerBalance(tr, l, 1, l.ktCode, l.ktParty, l.ktKind);
        // The caller states whether the document's family raised OperM; when it did not, OperM is
        // left alone.
        if (raisedOperM)
            lowerOperM(tr, l);
    }
    // Deletion comes only after all lines were reversed; the lines go first, then the document row
    // they name by ORDER_ID.
    fb::Query lines(tr, QStringLiteral("Delete from Oper where order_id=:Order_id;"));
    lines.bind(QStringLiteral("Order_id"), orderId).exec();
    fb::Query doc(tr, QStringLiteral("Delete from Norders where order_id=:Order_id;"));
    doc.bind(QStringLiteral("Order_id"), orderId).exec();
}

}  // namespace ledger
