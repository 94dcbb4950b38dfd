/*
 * Sums the operations of OPER in a period of entry dates into one turnover row per account,
 * optionally only one employee's operations or only those touching one account. It then reads the
 * BINs and, for each row, the OPERHRONO operations between that row's account and a chosen
 * account, and turns them into fixed-width text lines. BuildAccountTable's rows feed
 * ReadDetailSections and all three line builders, and ReadBines feeds BinLines. Every reader
 * starts the caller's transaction if needed and only selects.
 */
#include "closing/employeeops.h"

#include <map>

#include "closing/revenueops.h"
#include "foundation/base/toolbox.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace empops {

namespace {

using revops::Amount;
using revops::Day;

// Every string column is read through this helper, so all text fields arrive trimmed.
QString Text(const fb::Query& q, const char* column) {
    return q.value(QString::fromLatin1(column)).toString().trimmed();
}

// d2 is midnight after `to`, so with `< :d2` the last day counts whole; from 1 Mar to 31 Mar binds
// d1 = 1 Mar 00:00 and d2 = 1 Apr 00:00, taking an entry at 31 Mar 23:59.
void BindPeriod(fb::Query& q, const QDate& from, const QDate& to) {
    q.bind(QStringLiteral("d1"), QDateTime(from, QTime(0, 0)));
    q.bind(QStringLiteral("d2"), QDateTime(to.addDays(1), QTime(0, 0)));
}

QString Blanks(int n) {
    return RepeatChar(' ', n);
}

// Every report opens with an empty line, then the institution.
QStringList Begin(const ReportContext& c) {
    return {QString(), c.institution};
}

}  // namespace

std::vector<AccountRow> BuildAccountTable(fb::Transaction& tr, const Filter& filter,
                                          const std::function<void(int, int)>& progress) {
    tr.ensureStarted();
    // Optional conditions are appended here and bound below under the same tests, so each named
    // parameter in the text has a binding.
    QString sql =
        QStringLiteral("select DTCODEANS, KTCODEANS, NVALUE from OPER where DATE_D >= :d1 and DATE_D < :d2");
    if (filter.employee)
        sql += QStringLiteral(" and UCODE = :u");
    if (filter.account)
        sql += QStringLiteral(" and (DTCODEANS = :a or KTCODEANS = :a)");
    sql += QStringLiteral(" order by ID");
    fb::Query q(tr, sql);
    BindPeriod(q, filter.from, filter.to);
    if (filter.employee)
        q.bind(QStringLiteral("u"), *filter.employee);
    if (filter.account)
        q.bind(QStringLiteral("a"), *filter.account);
    q.exec();
    struct Op {
        int dt, kt;
        double value;
    };
    // The operations are kept in memory because the two passes below walk them twice.
    std::vector<Op> ops;
    while (q.next())
        ops.push_back({q.value(QStringLiteral("DTCODEANS")).toInt(),
                       q.value(QStringLiteral("KTCODEANS")).toInt(),
                       q.value(QStringLiteral("NVALUE")).toDouble()});

    std::vector<AccountRow> rows;
    // Each code is looked up in ANS at most once; a code ANS lacks is cached as -1, so it is not
    // queried again and its amounts are dropped.
    std::map<int, int> index;  // account code -> row, -1 for an account missing from ANS
    fb::Query ans(tr, QStringLiteral("select CODE, SINS, ANS, BIN, NAME from ANS where CODE = :c"));
    // The returned pointer points into `rows` and is valid only until the next call, because a
    // later push_back may reallocate.
    auto rowOf = [&](int code) -> AccountRow* {
        auto it = index.find(code);
        if (it == index.end()) {
            ans.bind(QStringLiteral("c"), code);
            ans.exec();
            int at = -1;
            if (ans.next()) {
                rows.push_back(
                    {code, Text(ans, "SINS"), Text(ans, "ANS"), Text(ans, "NAME"), Text(ans, "BIN")});
                at = static_cast<int>(rows.size()) - 1;
            }
            ans.close();
            it = index.emplace(code, at).first;
        }
        return it->second < 0 ? nullptr : &rows[it->second];
    };
    // Each operation is visited once for its debit and once for its credit, so 50 operations
    // report progress 1 to 100.
    const int total = static_cast<int>(ops.size()) * 2;
    int done = 0;
    // Debit pass before credit pass: rows appear in order of first use as a debit account,
    // followed by accounts met only as credits.
    for (const Op& o : ops) {
        if (AccountRow* r = rowOf(o.dt))
            r->debit += o.value;
        if (progress)
            progress(++done, total);
    }
    for (const Op& o : ops) {
        if (AccountRow* r = rowOf(o.kt))
            r->kredit += o.value;
        if (progress)
            progress(++done, total);
    }
    // For debit 30 and kredit 100, saldo is 70.
    for (AccountRow& r : rows) r.saldo = r.kredit - r.debit;
    return rows;
}

std::vector<Bin> ReadBines(fb::Transaction& tr) {
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("select BIN, PAR, NAME from BINES order by BIN"));
    q.exec();
    std::vector<Bin> out;
    while (q.next()) out.push_back({Text(q, "BIN"), Text(q, "PAR"), Text(q, "NAME")});
    return out;
}

std::vector<DetailSection> ReadDetailSections(fb::Transaction& tr, const std::vector<AccountRow>& rows,
                                              const QString& chosenAns, const Filter& filter) {
    tr.ensureStarted();
    // Both sides must be either the row's account or the chosen one, so operations in either
    // direction between the two match, and so do operations from one of them to itself.
    QString sql = QStringLiteral(
        "select h.RREF, h.RDATE_D, h.RNVALUE, h.RDTANS, h.RKTANS, h.RINVOICE_NUM, h.RPKO_NUM, h.ROSN, "
        "h.RUSERNAME, n.CUSTNAME, n.EGN from OPERHRONO h left join NORDERS n on n.ORDER_ID = h.RORDER_ID "
        "where h.RDATE_D >= :d1 and h.RDATE_D < :d2 and (h.RDTANS = :a or h.RDTANS = :b) and "
        "(h.RKTANS = :a or h.RKTANS = :b)");
    if (filter.employee)
        sql += QStringLiteral(" and h.RUCODE = :u");
    sql += QStringLiteral(" order by h.ROMN, h.RID");
    fb::Query q(tr, sql);
    std::vector<DetailSection> sections;
    // One prepared query serves every row; clearBindings drops the previous row's values before
    // the new ones are bound.
    for (const AccountRow& r : rows) {
        if (r.saldo == 0 || r.ans == chosenAns)
            continue;
        // A section is kept even when its query returns no operation, so its heading still prints.
        DetailSection s{r.ans, r.name, {}};
        q.clearBindings();
        BindPeriod(q, filter.from, filter.to);
        q.bind(QStringLiteral("a"), r.ans);
        q.bind(QStringLiteral("b"), chosenAns);
        if (filter.employee)
            q.bind(QStringLiteral("u"), *filter.employee);
        q.exec();
        while (q.next())
            s.operations.push_back({Text(q, "RREF"), q.value(QStringLiteral("RDATE_D")).toDate(),
                                    Text(q, "EGN"), Text(q, "CUSTNAME"),
                                    q.value(QStringLiteral("RNVALUE")).toDouble(), Text(q, "RDTANS"),
                                    Text(q, "RKTANS"), Text(q, "RINVOICE_NUM"), Text(q, "RPKO_NUM"),
                                    Text(q, "ROSN"), Text(q, "RUSERNAME")});
        q.close();
        sections.push_back(std::move(s));
    }
    return sections;
}

QStringList TableLines(const ReportContext& c, const std::vector<AccountRow>& rows,
                       const QString& employeeText) {
    QStringList out = Begin(c);
    out << QStringLiteral("Операции от %1 до %2  за служител %3").arg(Day(c.from), Day(c.to), employeeText)
        << QString() << RepeatChar('=', 78);
    out << QStringList{PadRight(QStringLiteral("С-ка"), 12),         PadRight(QStringLiteral("БИН"), 10),
                       PadRight(QStringLiteral("Наименование"), 15), PadRight(QStringLiteral("ДТ"), 12),
                       PadRight(QStringLiteral("КТ"), 12),           PadRight(QStringLiteral("Салдо"), 12)}
               .join(QLatin1Char(' '))
        << RepeatChar('-', 78);
    // Grand totals across all rows, printed on the last line under the DT, KT and Saldo columns.
    double d = 0, k = 0, s = 0;
    for (const AccountRow& r : rows) {
        // Each account takes two lines: its code (first 12 characters), BIN and name, then its
        // amounts after three blank columns the width of the heading's first three.
        out << r.ans.left(12) + QLatin1Char(' ') + r.bin + QLatin1Char(' ') + PadRight(r.name, 55)
            << QStringList{Blanks(12),      Blanks(10),       Blanks(15),
                           Amount(r.debit), Amount(r.kredit), Amount(r.saldo)}
                   .join(QLatin1Char(' '))
            << RepeatChar('-', 78);
        d += r.debit;
        k += r.kredit;
        s += r.saldo;
    }
    out << QStringList{Blanks(12), Blanks(10), Blanks(15), Amount(d), Amount(k), Amount(s)}.join(
               QLatin1Char(' '))
        << RepeatChar('=', 78) << revops::ReportFoot(c.now);
    return out;
}

QStringList BinLines(const ReportContext& c, const std::vector<AccountRow>& rows,
                     const std::vector<Bin>& bines, const QString& employeeText, bool withPar) {
    if (rows.empty() || bines.empty())
        return {};
    // The Par. column widens the rules by 8 characters.
    const int rule = withPar ? 86 : 78;
    QStringList out = Begin(c);
    out << QStringLiteral("Опис на БИН по Операции от %1 до %2  за служител %3")
               .arg(Day(c.from), Day(c.to), employeeText)
        << QString() << RepeatChar('-', rule);
    QStringList head{PadRight(QStringLiteral("БИН"), 12)};
    if (withPar)
        head << PadRight(QStringLiteral("Пар."), 8);
    head << PadRight(QStringLiteral("Наименование..."), 30) << PadRight(QStringLiteral("ДТ"), 12)
         << PadRight(QStringLiteral("КТ"), 12) << PadRight(QStringLiteral("САЛДО"), 12);
    out << head.join(QLatin1Char(' ')) << RepeatChar('-', rule);
    double td = 0, tk = 0, ts = 0;
    // A BIN sums the rows whose bin equals it exactly. A BIN with no rows shows zeros, and rows
    // whose bin is not among `bines` enter no total.
    for (const Bin& b : bines) {
        double d = 0, k = 0, s = 0;
        for (const AccountRow& r : rows) {
            if (r.bin != b.bin)
                continue;
            d += r.debit;
            k += r.kredit;
            s += r.saldo;
        }
        QStringList first{PadRight(b.bin, 12)};
        QStringList second{Blanks(12)};
        if (withPar) {
            first << PadRight(b.par, 8);
            second << Blanks(8);
        }
        first << PadRight(b.name, 55);
        // The blank of 25 lines the amounts up under the ДТ, КТ and САЛДО columns.
        second << Blanks(25) << Amount(d) << Amount(k) << Amount(s);
        out << first.join(QLatin1Char(' ')) << second.join(QLatin1Char(' ')) << RepeatChar('-', rule);
        td += d;
        tk += k;
        ts += s;
    }
    QStringList total{Blanks(12)};
    if (withPar)
        total << Blanks(8);
    total << PadRight(QStringLiteral("ОБЩО"), 25) << Amount(td) << Amount(tk) << Amount(ts);
    out << total.join(QLatin1Char(' ')) << revops::ReportFoot(c.now);
    return out;
}

QStringList DetailLines(const ReportContext& c, bool hasRows, const QString& chosenAns,
                        const std::vector<DetailSection>& sections) {
    // Only hasRows decides whether anything prints; with no sections the heading and footer still
    // come out.
    if (!hasRows)
        return {};
    QStringList out = Begin(c);
    out << QStringLiteral("Операции-детайлно от %1 до %2  за сметка %3 [ДТКТ]")
               .arg(Day(c.from), Day(c.to), chosenAns)
        << QString() << RepeatChar('=', 120);
    out << QStringList{PadRight(QStringLiteral("Реф"), 10),      PadRight(QStringLiteral("Дата"), 10),
                       PadRight(QStringLiteral("Егн/Дном"), 10), PadRight(QStringLiteral("Лице"), 35),
                       PadRight(QStringLiteral("Сума"), 12),     PadRight(QStringLiteral("С-ка ДТ"), 20),
                       PadRight(QStringLiteral("С-ка КТ"), 20)}
               .join(QLatin1Char(' '))
        << RepeatChar('-', 120);
    for (const DetailSection& s : sections) {
        // Each section opens with its account and name between empty lines.
        out << QString() << QStringLiteral("  По с-ка %1 %2 ").arg(s.ans.trimmed(), s.name.trimmed())
            << QString();
        double sum = 0;
        for (const HronoOperation& o : s.operations) {
            // Each operation takes three lines plus an empty one: the amounts and accounts, then
            // the document numbers, then the basis and user.
            out << QStringLiteral("%1 ,%2, %3, %4 %5 ДТ %6 КТ %7")
                       .arg(PadRight(o.ref, 10), PadRight(Day(o.date), 10), PadRight(o.egn, 10),
                            PadRight(o.custName, 35), Amount(o.value), PadRight(o.dtAns, 20),
                            PadRight(o.ktAns, 20))
                << QStringLiteral("Док.N: %1, ПКО N: %2 ")
                       .arg(PadRight(o.invoiceNum, 10), PadRight(o.pkoNum, 10))
                << QStringLiteral("%1 %2 ").arg(PadRight(o.osn, 80), PadRight(o.userName, 40)) << QString();
            sum += o.value;
        }
        // A subtotal is printed only for a section that has operations.
        if (!s.operations.empty())
            out << RepeatChar('-', 120) << QStringLiteral("ОБЩО:") + Amount(sum) << RepeatChar('-', 120);
    }
    out << RepeatChar('=', 120) << revops::ReportFoot(c.now);
    return out;
}

}  // namespace empops
