/*
 * Writes and looks up annulment protocol rows in the Invoices table. WriteAnnulProtocol reads the
 * number, date and month of the replacing row and draws the next protocol number. It then inserts
 * one row of kind 23 copied from the reversed row, with the old and new references filled in.
 * IssueAnnulProtocol runs that write inside the data module's write transaction. FindProtocol
 * looks for a protocol row that already exists for the same pair of rows.
 */
#include "cashdesk/annulprotocol.h"

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/numbering.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

// The replacing row is read first so its number, date and month can go into the new row; the
// protocol's month NM comes from that row, not from `date`.
TProtocolWritten WriteAnnulProtocol(fb::Transaction& tr, int oldRowId, int newRowId, QDate date,
                                    const QString& basis) {
    fb::Query newRow(tr, QStringLiteral("select INVNUM, INVDATE, NM from Invoices where ID = :id"));
    newRow.bind(QStringLiteral("id"), newRowId).exec();
    // With no replacing row there is nothing to link to, so this throws before any protocol number
    // is drawn.
    if (!newRow.next())
        throw RuleError(QStringLiteral("Документът не е намерен"));
    const QString newNum = newRow.value(0).toString();
    const QDate newDate = newRow.value(1).toDate();
    const int newMonth = newRow.value(2).toInt();
    // The query is closed before the numbering and the insert use the same transaction.
    newRow.close();

    NumberSource numbers(tr);
    const qint64 n = numbers.protocolNumber();
    const QString number = FormatDocumentNumber(n, InstitutionConfig.rInvFormChar.trimmed());
    // The number is refused if the counter is zero or negative, or if the formatted text is
    // shorter than ten characters once trimmed; the message ends with the rejected number.
    if (n <= 0 || number.trimmed().size() < 10)
        throw RuleError(protocoltexts::kBadProtocolNumber + number);

    // The parties and amounts are copied from the reversed row as it stands in this transaction.
    fb::Query ins(
        tr,
        QStringLiteral(
            "insert into Invoices (ONR, ORDER_ID, NY, NM, MASTERDEAL, VIDDOCID, DANTYPE, INVNUM, INVDATE, "
            "DATE_R, REGNUM, EGN, SUPPID, SUPPNAME, DNOM, BULSTAT, CUST_ID, KINDPAYMENT, VATN, AMOUNT_ITEMS, "
            "AMOUNT_DDS, AMOUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, OSN, ISVALID, ISPAID, ISSENT, OLDINVNUM, "
            "OLDINVDATE, OLDINV_ID, NEWINVNUM, NEWINVDATE, NEWINV_ID) "
            "select :onr, 0, :ny, :nm, 3, 23, '09', :num, :d, :d, '', EGN, 0, SUPPNAME, DNOM, BULSTAT, "
            "CUST_ID, KINDPAYMENT, VATN, AMOUNT_ITEMS, AMOUNT_DDS, AMOUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, "
            ":osn, 1, 0, 0, INVNUM, INVDATE, ID, :newnum, :newdate, :newid from Invoices where ID = :old "
            "returning ID"));
    // `d` is bound once and fills both INVDATE and DATE_R. The basis is trimmed and then cut to 80
    // characters, so a 100-character basis keeps only its first 80.
    ins.bind(QStringLiteral("onr"), InstitutionConfig.RRemoteLocationId)
        .bind(QStringLiteral("ny"), WorkYear)
        .bind(QStringLiteral("nm"), newMonth)
        .bind(QStringLiteral("num"), number)
        .bind(QStringLiteral("d"), date)
        .bind(QStringLiteral("osn"), basis.trimmed().left(80))
        .bind(QStringLiteral("newnum"), newNum)
        .bind(QStringLiteral("newdate"), newDate)
        .bind(QStringLiteral("newid"), newRowId)
        .bind(QStringLiteral("old"), oldRowId)
        .exec();
    // The insert selects from the reversed row, so an oldRowId with no row inserts nothing,
    // rowsAffected is 0, and this is reported like a missing document.
    if (ins.rowsAffected() != 1)
        throw RuleError(QStringLiteral("Документът не е намерен"));
    // The RETURNING clause supplies the ID of the new row, which is returned together with the
    // formatted number.
    return {ins.value(0).toInt(), number};
}

TProtocolWritten IssueAnnulProtocol(int oldRowId, int newRowId, QDate date, const QString& basis) {
    TProtocolWritten written;
    // When RunWriteTransaction calls the second callback, the result is reset to an empty
    // TProtocolWritten, so the caller gets id 0 and an empty number.
    fb::RunWriteTransaction(
        Datam->trWrite,
        [&](int) { written = WriteAnnulProtocol(Datam->trWrite, oldRowId, newRowId, date, basis); },
        [&](int) { written = {}; });
    return written;
}

// The match needs both references and kind 23, so a protocol for the same reversed row but a
// different replacing row is not found; 0 means there is none.
int FindProtocol(fb::Transaction& tr, int oldRowId, int newRowId) {
    fb::Query q(tr,
                QStringLiteral("select first 1 ID from Invoices where OLDINV_ID = :o and NEWINV_ID = :n and "
                               "VIDDOCID = 23"));
    q.bind(QStringLiteral("o"), oldRowId).bind(QStringLiteral("n"), newRowId).exec();
    const int id = q.next() ? q.value(0).toInt() : 0;
    q.close();
    return id;
}
