/*
 * Reads and writes the periods of the LHV rate table, and turns one interest computation into
 * report lines. LoadRatePeriods reads in the caller's transaction. SaveRatePeriod,
 * DeleteRatePeriod and ExtendLastRatePeriod each open their own read-committed transaction and
 * commit only after their statement ran without throwing. InterestReportLines touches no database
 * and only formats what the caller computed.
 */
#include "ledger/interestrates.h"

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace ledger {

const QString kZeroRateText = QStringLiteral("Лихвените проценти неможе да са нулеви ");

std::vector<RatePeriod> LoadRatePeriods(fb::Transaction& tr) {
    tr.ensureStarted();
    // Columns are read by position into RatePeriod in the order start, end, OLP, NL, NL2, and the
    // periods come in CODE order, not date order.
    fb::Query q(tr, QStringLiteral("select DNA, DKA, OLP, NL, NL2 from LHV order by CODE"));
    q.exec();
    std::vector<RatePeriod> out;
    while (q.next())
        out.push_back({q.value(0).toDate(), q.value(1).toDate(), q.value(2).toDouble(), q.value(3).toDouble(),
                       q.value(4).toDouble()});
    return out;
}

int SaveRatePeriod(fb::Database& db, const RateEntry& e) {
    // The check runs on the unrounded values and before any transaction opens, so a refused entry
    // writes nothing.
    if (e.olp == 0 || e.nl == 0)
        throw RuleError(kZeroRateText);
    // A start on the 10th with an end on the 1st of the same month is stored as ending on the
    // 10th.
    const QDate to = e.to < e.from ? e.from : e.to;
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    int code = e.code;
    // Code 0 inserts and takes the new CODE from the RETURNING row; any other code updates that
    // row in place.
    if (code == 0) {
        fb::Query ins(tr, QStringLiteral("Insert into Lhv(dna,dka,olp,nl,nl2) values(:dna,:dka,:olp,:nl,:nl) "
                                         "returning CODE"));
        ins.bind(QStringLiteral("dna"), e.from)
            .bind(QStringLiteral("dka"), to)
            .bind(QStringLiteral("olp"), Round2(e.olp))
            .bind(QStringLiteral("nl"), Round2(e.nl));
        ins.exec();
        code = ins.value(0).toInt();
    } else {
        fb::Query upd(tr, QStringLiteral("Update Lhv set dna=:dna, dka=:dka, olp=:olp, nl=:nl, nl2=:nl "
                                         "where code=:code"));
        upd.bind(QStringLiteral("dna"), e.from)
            .bind(QStringLiteral("dka"), to)
            .bind(QStringLiteral("olp"), Round2(e.olp))
            .bind(QStringLiteral("nl"), Round2(e.nl))
            .bind(QStringLiteral("code"), code);
        upd.exec();
        // No row matched the code, so the period was deleted elsewhere; the throw skips the commit
        // below.
        if (upd.rowsAffected() == 0)
            throw RuleError(QStringLiteral("Записът вече не съществува"));
    }
    guard.commit();
    return code;
}

void DeleteRatePeriod(fb::Database& db, int code) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query del(tr, QStringLiteral("Delete from Lhv where code=:code;"));
    del.bind(QStringLiteral("code"), code);
    del.exec();
    guard.commit();
}

bool ExtendLastRatePeriod(fb::Database& db, const QDate& today) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    // Only the row with the highest CODE is touched, and only when it ends strictly before today.
    // A period already ending today or later leaves rowsAffected at 0, so the result is false.
    fb::Query upd(tr, QStringLiteral("update LHV set DKA = :today where CODE = (select max(CODE) from LHV) "
                                     "and DKA < :today"));
    upd.bind(QStringLiteral("today"), today);
    upd.exec();
    const bool moved = upd.rowsAffected() > 0;
    guard.commit();
    return moved;
}

}  // namespace ledger

#include "platform/report/format.h"

namespace ledger {

QStringList InterestReportLines(const QString& fromText, const QString& toText, double capital,
                                const InterestComputation& c, double runningTotal) {
    // Every line starts with this five-blank margin, and the frames are 74 characters wide after
    // it.
    const QString m = QStringLiteral("     ");
    const QString stars = m + RepeatChar(QLatin1Char('*'), 74);
    const QString dashes = m + RepeatChar(QLatin1Char('-'), 74);
    const QString shortDashes = m + RepeatChar(QLatin1Char('-'), 64);
    // Money gets thousands grouping with two decimals, while the capital in the header uses ##0.00
    // without grouping.
    auto money = [](double x) { return report::formatNumber(x, QStringLiteral("#,##0.00")); };
    QStringList out;
    out << stars
        << m + QStringLiteral("*От дата ") + fromText + QStringLiteral(" До дата ") + toText +
               QStringLiteral(" Капитал = ") + report::formatNumber(capital, QStringLiteral("##0.00")) +
               QStringLiteral(" *")
        << stars << m << dashes
        << m + PadRight(QStringLiteral("От дата"), 10) + QLatin1Char(' ') +
               PadRight(QStringLiteral("До дата"), 10) + QLatin1Char(' ') +
               PadCenter(QStringLiteral("ОЛП"), 6) + PadCenter(QStringLiteral("НЛП"), 6) + QLatin1Char(' ') +
               PadCenter(QStringLiteral("Дни"), 3) + QLatin1Char(' ') + PadCenter(QStringLiteral("Лихва"), 10)
        << dashes;
    // Days are zero-padded to three digits, so 7 days prints as 007, and each row's interest is
    // rounded to the cent before it is formatted.
    for (const InterestRow& r : c.rows)
        out << m + PadRight(r.from.toString(QStringLiteral("dd.MM.yyyy")), 10) + QLatin1Char(' ') +
                   PadRight(r.to.toString(QStringLiteral("dd.MM.yyyy")), 10) + QLatin1Char(' ') +
                   PadLeft(money(r.base), 6) + QLatin1Char(' ') + PadLeft(money(r.surcharge), 6) +
                   QLatin1Char(' ') + PadLeft(QStringLiteral("%1").arg(r.days, 3, 10, QLatin1Char('0')), 3) +
                   QLatin1Char(' ') + PadLeft(money(Round2(r.interest)), 9);
    // The computation's interest comes first and then runningTotal exactly as the caller supplies
    // it, both between 64-dash rules.
    out << shortDashes << m + QStringLiteral("Изчислена лихва ") + money(c.interest)
        << m + QStringLiteral("Общо лихва      ") + money(runningTotal) << shortDashes;
    return out;
}

}  // namespace ledger
