/*
 * Does the database work behind the fee list. It removes a fee from LICREG under a row lock after
 * its checks, builds the text of the licensed object from the licences database, and builds text
 * reports of licence payment documents from NORDERS. The two report functions only choose the
 * query and the title, while the shared Report helper reads the rows, pads them into fixed columns
 * and adds the header, the totals and the footer.
 */
#include "licences/licfees.h"

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

namespace lic {

void RemoveLicFee(fb::Database& db, int feeId) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::RunWriteTransaction(tr, [&](int) {
        // Locked by its key first and decided by what is read under the lock: another desk may be
        // paying or removing the fee now, and its commit is met here.
        fb::Query read(tr, QStringLiteral("select NK, NLK from LICREG where ID = :id with lock"));
        read.bind(QStringLiteral("id"), feeId).exec();
        if (!read.next())
            throw RuleError(feetexts::kRemovedElsewhere);
        // The fee counts as paid when either its fee or its interest has a non-zero paid amount.
        const bool paid = read.value(0).toDouble() != 0 || read.value(1).toDouble() != 0;
        read.close();
        // A fee that a document's article names on the credit side is refused as well, even when
        // its paid amounts are both zero.
        fb::Query named(tr, QStringLiteral("select count(*) from OPER where KTPARTY_ID = :id and "
                                           "ORDER_ID in (select ORDER_ID from NORDERS where ARTICLEID = 3)"));
        named.bind(QStringLiteral("id"), feeId);
        if (paid || named.scalar().toInt() > 0)
            throw RuleError(feetexts::kPaidFee);
        // The delete repeats the zero-paid condition, so a row that changed in between is not
        // removed and the count below catches it.
        fb::Query remove(tr, QStringLiteral("delete from LICREG where ID = :id and NK = 0 and NLK = 0"));
        remove.bind(QStringLiteral("id"), feeId).exec();
        if (remove.rowsAffected() != 1)
            throw RuleError(feetexts::kRemovedElsewhere);
    });
}

QString LicObjectText(fb::Transaction& licTr, int docId) {
    fb::Query doc(licTr, QStringLiteral("select MOBJ_ID from DOCS where ID = :id"));
    doc.bind(QStringLiteral("id"), docId).exec();
    // A missing document and a null MOBJ_ID both give 0, which returns empty text.
    const int object = doc.next() && !doc.value(0).isNull() ? doc.value(0).toInt() : 0;
    doc.close();
    if (object == 0)
        return QString();
    fb::Query q(licTr, QStringLiteral("select * from GETMYOBJ(:id)"));
    q.bind(QStringLiteral("id"), object).exec();
    QString text;
    // No row from GETMYOBJ also gives empty text.
    if (!q.next())
        return text;
    const std::pair<const char*, const char*> parts[] = {
        {"RVIDNAME", "%1 Вид обект %2 "},
        {"RNAME", "%1 Име %2 "},
        {"RNASMENAME", "%1, находящ се в %2 "},
        {"RADDR_STREATNAME", "%1, %2 "},
        {"RADDR_NUM", "%1 %2 "},
        {"RAREA_COMMON", "%1, с обща площ  %2 кв.м. "},
        {"RAREA_SALES", "%1, търговска площ %2 "},
        {"RKATNUM", "%1, категория %2 "},
    };
    // Each non-null column wraps the text so far as %1 and its trimmed value as %2, in table
    // order; for example, RVIDNAME "Магазин" and then RNAME "X" gives " Вид обект Магазин  Име X
    // ".
    for (const auto& [column, pattern] : parts) {
        const fb::Value v = q.value(QString::fromLatin1(column));
        if (!v.isNull())
            text = QString::fromUtf8(pattern).arg(text, v.toString().trimmed());
    }
    return text;
}

namespace {

// f must hold at least nine fields; they are joined by single blanks, with a trailing blank.
QString Line(const QStringList& f) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 ")
        .arg(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
}

// Returns an empty list when the query yields no rows, so no header or totals appear for nothing.
QStringList Report(fb::Query& q, const QString& title, const QDateTime& now) {
    QStringList lines;
    double items = 0, vat = 0, total = 0;
    QStringList rows;
    while (q.next()) {
        const double i = q.value(QStringLiteral("AMAUNT_ITEMS")).toDouble();
        const double d = q.value(QStringLiteral("AMAUNT_DDS")).toDouble();
        const double t = q.value(QStringLiteral("AMAUNT_TOTAL")).toDouble();
        // The totals add up the unrounded amounts and are rounded only in the totals line.
        items += i;
        vat += d;
        total += t;
        // The name is cut to 25 characters and the basis to 40 before padding, so the columns stay
        // aligned; the amounts are right-aligned in 12.
        rows << Line(
            {PadRight(q.value(QStringLiteral("DATE_O")).toDate().toString(QStringLiteral("dd.MM.yyyy")), 10),
             PadRight(q.value(QStringLiteral("INVOICE_NUM")).toString(), 10),
             PadRight(q.value(QStringLiteral("REF")).toString(), 10),
             PadRight(q.value(QStringLiteral("EGN")).toString(), 10),
             PadRight(q.value(QStringLiteral("CUSTNAME")).toString().left(25), 25), PadLeft(FormatSum(i), 12),
             PadLeft(FormatSum(d), 12), PadLeft(FormatSum(t), 12),
             PadRight(q.value(QStringLiteral("OSN")).toString().left(40), 40)});
    }
    if (rows.isEmpty())
        return lines;
    const QString rule = RepeatChar(u'-', 140);
    lines << QString() << InstitutionHeader << title << QString();
    lines << Line({PadRight(QStringLiteral("Дата"), 10), PadRight(QStringLiteral("Док.N:"), 10),
                   PadRight(QStringLiteral("Референция"), 10), PadRight(QStringLiteral("Егн/Дном"), 10),
                   PadRight(QStringLiteral("Лице"), 25), PadRight(QStringLiteral("Сума"), 12),
                   PadRight(QStringLiteral("ДДС"), 12), PadRight(QStringLiteral("Общо"), 12),
                   PadRight(QStringLiteral("Основание..."), 40)});
    lines << rule << rows << rule;
    // The totals line reuses the nine-column layout, with blank padding in the columns that carry
    // no total.
    lines << Line({PadRight(QString(), 10), PadRight(QString(), 10), PadRight(QString(), 10),
                   PadRight(QString(), 10), PadRight(QStringLiteral("ОБЩО:"), 25),
                   PadLeft(FormatSum(Round2(items)), 12), PadLeft(FormatSum(Round2(vat)), 12),
                   PadLeft(FormatSum(Round2(total)), 12), PadRight(QString(), 40)});
    // The same now that stamps the report is passed in by the caller, so the title and the footer
    // show one time.
    lines << QStringLiteral("Справката изготвена на: ") + now.toString(QStringLiteral("dd.MM.yyyy [hh:mm]"));
    lines << QString() << QStringLiteral("Изготвил справката:..................... ");
    return lines;
}

}  // namespace

QStringList LicPaymentsOfFee(fb::Transaction& tr, int feeId, const QString& docNum, const QString& docDate,
                             const QDateTime& now) {
    // Every document with a row of the fee, not only those whose last row paid it.
    QString document = docNum.trimmed();
    // A null date leaves just the number; a non-null date, even an empty one, adds "/" and the
    // trimmed date.
    if (!docDate.isNull())
        document += QStringLiteral("/") + docDate.trimmed();
    // The exists clause lists each document with at least one article naming the fee once, ordered
    // by date and then by order id.
    fb::Query q(
        tr,
        QStringLiteral("select * from NORDERS n where n.ARTICLEID = 3 and n.REGTYPE = 2 and exists (select 1 "
                       "from OPER o where o.ORDER_ID = n.ORDER_ID and o.KTPARTY_ID = :id) "
                       "order by n.DATE_O, n.ORDER_ID"));
    q.bind(QStringLiteral("id"), feeId).exec();
    return Report(q, QStringLiteral("Справка за платени суми по годишни такси по документ %1").arg(document),
                  now);
}

QStringList LicPaymentsOfPerson(fb::Transaction& tr, int custId, const QDateTime& now) {
    // Here the documents are selected by the person on the document itself, not through its
    // articles.
    fb::Query q(tr,
                QStringLiteral("select * from NORDERS where ARTICLEID = 3 and REGTYPE = 2 and CUST_ID = :id "
                               "order by DATE_O, ORDER_ID"));
    q.bind(QStringLiteral("id"), custId).exec();
    return Report(q,
                  QStringLiteral("Справка за платени суми по годишни такси към %1 от лице")
                      .arg(now.toString(QStringLiteral("dd.MM.yyyy [hh:mm]"))),
                  now);
}

}  // namespace lic
