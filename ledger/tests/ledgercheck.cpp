/*
 * Checks a ledger database for consistency and returns every finding as a line of text.
 * LedgerFaults runs a fixed series of checks inside the caller's transaction. Stored account and
 * partida turnovers are compared with the sums of their OPER lines, less an opening that
 * CaptureOpening recorded earlier. The month columns of ANSY and OPERM are compared with month
 * sums of lines, and each document's totals and reference are checked. Number series are checked
 * against their counters, postings seen committed against the stored documents, and reversals and
 * takes for duplicates. Every check reports into one Faults collector, which names at most five
 * findings of each kind.
 */
#include "ledger/tests/ledgercheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <tuple>

#include "foundation/data/monthcolumn.h"
#include "ledger/posting.h"
#include "platform/fb/query.h"

namespace ledgertest {

namespace {

// Amounts are kept to the cent; anything below half a cent is binary residue of the sums.
bool differ(double a, double b) {
    // Returns true only when the gap is above half a cent: 10.004 against 10.000 counts as equal,
    // 10.006 against 10.000 differs.
    return std::fabs(a - b) > 0.005;
}

// Formats amounts in the findings with two decimals.
QString money(double v) {
    return QString::number(v, 'f', 2);
}

// Runs sql once and passes each result row to row, in the order the query returns them, then
// closes the query.
void forRows(fb::Transaction& tr, const QString& sql, const std::function<void(fb::Query&)>& row) {
    fb::Query q(tr, sql);
    q.exec();
    while (q.next()) row(q);
    q.close();
}

// Adds a fault, but keeps a long run's report readable: the first few of a kind are named.
class Faults {
  public:
    // Counts findings per kind. The first five of a kind get their own line, the sixth adds a
    // single "... more" line, and later ones are only counted: eight findings of one kind give six
    // lines.
    void add(const QString& kind, const QString& detail) {
        int& n = perKind_[kind];
        if (++n <= 5)
            list_ << kind + QStringLiteral(": ") + detail;
        else if (n == 6)
            list_ << kind + QStringLiteral(": ... more");
    }
    // Returns the findings in the order they were added, or an empty list when no check found
    // anything.
    QStringList list() const { return list_; }

  private:
    QStringList list_;
    // Per-kind counts; operator[] starts a new kind at zero.
    std::map<QString, int> perKind_;
};

// Lists the twelve month column names for prefix, from month 1 to 12, so a query reads them at
// twelve consecutive positions.
QString monthColumns(const char* prefix) {
    QStringList names;
    for (int m = 1; m <= 12; ++m) names << MonthColumn(prefix, m);
    return names.join(QStringLiteral(", "));
}

// For each ANS row, compares the stored debit and credit, less the account's opening, with the
// sums of the OPER lines that debit or credit that code. It then checks the stored balance and the
// grand totals, and lists lines whose accounts have no ANS row.
void checkAccounts(fb::Transaction& tr, const LedgerCheck& c, Faults& f) {
    double debit = 0, credit = 0, openDebit = 0, openCredit = 0;
    forRows(tr,
            QStringLiteral("select a.CODE, a.NDEBIT, a.NKREDIT, a.NSALDO, "
                           "coalesce((select sum(o.NVALUE) from OPER o where o.DTCODEANS = a.CODE), 0), "
                           "coalesce((select sum(o.NVALUE) from OPER o where o.KTCODEANS = a.CODE), 0) "
                           "from ANS a"),
            [&](fb::Query& q) {
                const int code = q.value(0).toInt();
                const auto it = c.opening.accounts.find(code);
                // The opening pair is (debit, credit). An account missing from the opening counts
                // as 0, so its stored turnover must equal its lines in full.
                const double od = it == c.opening.accounts.end() ? 0 : it->second.first;
                const double ok = it == c.opening.accounts.end() ? 0 : it->second.second;
                // Worked example: opening debit 100, stored NDEBIT 250 and debit lines of 150 give
                // 250 - 100 = 150, so there is no finding.
                const double d = q.value(1).toDouble(), k = q.value(2).toDouble(), s = q.value(3).toDouble();
                debit += d;
                credit += k;
                openDebit += od;
                openCredit += ok;
                if (differ(d - od, q.value(4).toDouble()))
                    f.add(QStringLiteral("account debit turnover"),
                          QStringLiteral("code %1 stores %2 over its opening, its lines %3")
                              .arg(code)
                              .arg(money(d - od), money(q.value(4).toDouble())));
                if (differ(k - ok, q.value(5).toDouble()))
                    f.add(QStringLiteral("account credit turnover"),
                          QStringLiteral("code %1 stores %2 over its opening, its lines %3")
                              .arg(code)
                              .arg(money(k - ok), money(q.value(5).toDouble())));
                // The balance is checked against the stored turnovers, opening included: debit 250
                // and credit 400 need a stored balance of 150.
                if (differ(s, k - d))
                    f.add(QStringLiteral("account balance"),
                          QStringLiteral("code %1 balance %2, credit - debit %3")
                              .arg(code)
                              .arg(money(s), money(k - d)));
            });
    // Each OPER line counts once on the debit side and once on the credit side, so when all its
    // accounts exist the line sums agree across all accounts. The stored turnovers net of openings
    // must then agree as well.
    if (differ(debit - openDebit, credit - openCredit))
        f.add(QStringLiteral("total debit and credit"),
              QStringLiteral("debit %1, credit %2 over the openings")
                  .arg(money(debit - openDebit), money(credit - openCredit)));
    // Lines on an account missing from ANS escape the per-account sums above, so they are reported
    // here.
    forRows(tr,
            QStringLiteral("select o.ID, o.DTCODEANS, o.KTCODEANS from OPER o where "
                           "not exists (select 1 from ANS a where a.CODE = o.DTCODEANS) or "
                           "not exists (select 1 from ANS a where a.CODE = o.KTCODEANS)"),
            [&](fb::Query& q) {
                // Names the line and both of its account codes.
                f.add(QStringLiteral("line on an unknown account"), QStringLiteral("line %1 (%2 / %3)")
                                                                        .arg(q.value(0).toInt())
                                                                        .arg(q.value(1).toInt())
                                                                        .arg(q.value(2).toInt()));
            });
}

// The lines of one side of partida p: a side raises its partida when its account is kept by
// partidas and its family posts them.
QString partidaLines(const char* side, const QString& documents) {
    // Builds a correlated subquery over the outer alias p. It sums the OPER lines whose party on
    // the given side is p.PART_ID, whose account on that side has PARTID >= 1, and whose NORDERS
    // row meets the caller's documents condition. side is "DT" or "KT", and it completes the
    // column names.
    return QStringLiteral(
               "coalesce((select sum(o.NVALUE) from OPER o join ANS a on a.CODE = o.%1CODEANS "
               "join NORDERS n on n.ORDER_ID = o.ORDER_ID where o.%1PARTY_ID = p.PART_ID and a.PARTID >= 1 "
               "and (%2)), 0)")
        .arg(QLatin1String(side), documents);
}

// Looks the name up in the RDB$RELATIONS catalogue, so a check can be skipped on a database that
// lacks its table.
bool hasTable(fb::Transaction& tr, const char* name) {
    fb::Query q(tr, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :n"));
    q.bind(QStringLiteral("n"), QString::fromLatin1(name)).exec();
    return q.next() && q.value(0).toInt() > 0;
}

// Builds a subquery over PARTB alias p. It sums the lines whose PART column on the given side
// equals p.ID as text and whose document meets the documents condition.
QString budgetLines(const char* side, const QString& documents) {
    return QStringLiteral(
               "coalesce((select sum(o.NVALUE) from OPER o join NORDERS n on n.ORDER_ID = o.ORDER_ID "
               "where o.%1PART = cast(p.ID as varchar(20)) and (%2)), 0)")
        .arg(QLatin1String(side), documents);
}

// Runs only when the caller names the documents that post budget partidas. Here the stored
// turnovers must equal the line sums outright, with no opening.
void checkBudgetPartidas(fb::Transaction& tr, const LedgerCheck& c, Faults& f) {
    if (c.budgetPartidaDocuments.isEmpty())
        return;
    // The two subqueries fill columns 4 and 5, the debit and credit line sums.
    forRows(
        tr,
        QStringLiteral("select p.ID, p.NDEBIT, p.NKREDIT, p.NSALDO, %1, %2 from PARTB p")
            .arg(budgetLines("DT", c.budgetPartidaDocuments), budgetLines("KT", c.budgetPartidaDocuments)),
        [&](fb::Query& q) {
            const int id = q.value(0).toInt();
            const double d = q.value(1).toDouble(), k = q.value(2).toDouble(), s = q.value(3).toDouble();
            if (differ(d, q.value(4).toDouble()) || differ(k, q.value(5).toDouble()))
                f.add(
                    QStringLiteral("budget partida turnover"),
                    QStringLiteral("partida %1 stores %2 / %3, its lines %4 / %5")
                        .arg(id)
                        .arg(money(d), money(k), money(q.value(4).toDouble()), money(q.value(5).toDouble())));
            if (differ(s, k - d))
                f.add(QStringLiteral("budget partida balance"),
                      QStringLiteral("partida %1 balance %2, credit - debit %3")
                          .arg(id)
                          .arg(money(s), money(k - d)));
        });
}

// Follows the same steps as checkAccounts for each PARTY row, using the partida openings and only
// the lines that partidaLines selects.
void checkPartidas(fb::Transaction& tr, const LedgerCheck& c, Faults& f) {
    if (!hasTable(tr, "PARTY"))
        return;
    // Columns 4 and 5 are the debit and credit line sums of the partida.
    forRows(tr,
            QStringLiteral("select p.PART_ID, p.NDEBIT, p.NKREDIT, p.NSALDO, %1, %2 from PARTY p")
                .arg(partidaLines("DT", c.partidaDocuments), partidaLines("KT", c.partidaDocuments)),
            [&](fb::Query& q) {
                const int id = q.value(0).toInt();
                // A partida with no opening counts as starting from 0 on both sides.
                const auto it = c.opening.partidas.find(id);
                const double od = it == c.opening.partidas.end() ? 0 : it->second.first;
                const double ok = it == c.opening.partidas.end() ? 0 : it->second.second;
                const double d = q.value(1).toDouble(), k = q.value(2).toDouble(), s = q.value(3).toDouble();
                if (differ(d - od, q.value(4).toDouble()))
                    f.add(QStringLiteral("partida debit turnover"),
                          QStringLiteral("partida %1 stores %2 over its opening, its lines %3")
                              .arg(id)
                              .arg(money(d - od), money(q.value(4).toDouble())));
                if (differ(k - ok, q.value(5).toDouble()))
                    f.add(QStringLiteral("partida credit turnover"),
                          QStringLiteral("partida %1 stores %2 over its opening, its lines %3")
                              .arg(id)
                              .arg(money(k - ok), money(q.value(5).toDouble())));
                if (differ(s, k - d))
                    f.add(QStringLiteral("partida balance"),
                          QStringLiteral("partida %1 balance %2, credit - debit %3")
                              .arg(id)
                              .arg(money(s), money(k - d)));
            });
}

using Months = std::array<double, 12>;

// Compares stored month columns with the month sums of their lines, key by key.
template <class Key>
void compareMonths(const std::map<Key, Months>& stored, const std::map<Key, Months>& lines,
                   const QString& kind, const std::function<QString(const Key&)>& name, Faults& f) {
    // Takes the union of the keys, so a stored row with no lines and lines with no stored row are
    // both found. A missing side counts as 0 in every month, and a missing stored row is reported
    // as "no row".
    std::set<Key> keys;
    for (const auto& s : stored) keys.insert(s.first);
    for (const auto& l : lines) keys.insert(l.first);
    for (const Key& k : keys) {
        const auto s = stored.find(k);
        const auto l = lines.find(k);
        for (int m = 0; m < 12; ++m) {
            const double sv = s == stored.end() ? 0 : s->second[static_cast<size_t>(m)];
            const double lv = l == lines.end() ? 0 : l->second[static_cast<size_t>(m)];
            if (differ(sv, lv))
                f.add(kind, QStringLiteral("%1 month %2: stored %3, lines %4")
                                .arg(name(k))
                                .arg(m + 1)
                                .arg(s == stored.end() ? QStringLiteral("no row") : money(sv), money(lv)));
        }
    }
}

// Adds one grouped line sum to its month slot, so NM 3 goes to index 2. A month outside 1 to 12 is
// reported instead of being used as an index.
void addLine(Months& months, const fb::Query& q, int monthColumn, int sumColumn, Faults& f) {
    const int m = q.value(monthColumn).toInt();
    if (m < 1 || m > 12) {
        f.add(QStringLiteral("line month"), QStringLiteral("month %1").arg(m));
        return;
    }
    months[static_cast<size_t>(m - 1)] += q.value(sumColumn).toDouble();
}

// Compares each ANSY row's twelve debit and twelve credit month columns with the OPER line sums
// for the same account, year and office. It also requires the stored debit and credit months to
// add up to the same total.
void checkAnsy(fb::Transaction& tr, Faults& f) {
    using Key = std::tuple<int, int, QString, int>;  // account, year, office, side (0 debit, 1 credit)
    std::map<Key, Months> stored, lines;
    forRows(
        tr,
        QStringLiteral("select CODEANS, NY, ONR, %1, %2 from ANSY").arg(monthColumns("D"), monthColumns("K")),
        [&](fb::Query& q) {
            // Each ANSY row becomes two keys, one per side, so it can be compared with the
            // per-side line sums.
            for (int side = 0; side < 2; ++side) {
                Months& m =
                    stored[{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString().trimmed(), side}];
                // The columns run 0 to 2 for the key, 3 to 14 for the D months and 15 to 26 for
                // the K months: the credit of March is read at 3 + 12 + 2 = 17.
                for (int i = 0; i < 12; ++i)
                    m[static_cast<size_t>(i)] = q.value(3 + side * 12 + i).toDouble();
            }
        });
    // Makes two passes over OPER, grouped first by the debit account and then by the credit
    // account, each with year, office and month.
    for (int side = 0; side < 2; ++side)
        forRows(
            tr,
            QStringLiteral("select %1CODEANS, NY, ONR, NM, sum(NVALUE) from OPER group by 1, 2, 3, 4")
                .arg(side == 0 ? QStringLiteral("DT") : QStringLiteral("KT")),
            [&](fb::Query& q) {
                addLine(
                    lines[{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString().trimmed(), side}], q,
                    3, 4, f);
            });
    double debit = 0, credit = 0;
    // Adds every stored month into the debit or the credit total, according to the key's side.
    for (const auto& s : stored)
        for (double v : s.second) (std::get<3>(s.first) == 0 ? debit : credit) += v;
    if (differ(debit, credit))
        f.add(QStringLiteral("total debit and credit of the months"),
              QStringLiteral("debit %1, credit %2").arg(money(debit), money(credit)));
    compareMonths<Key>(
        stored, lines, QStringLiteral("Ansy month column"),
        [](const Key& k) {
            return QStringLiteral("account %1 year %2 office %3 %4")
                .arg(std::get<0>(k))
                .arg(std::get<1>(k))
                .arg(std::get<2>(k), std::get<3>(k) == 0 ? QStringLiteral("D") : QStringLiteral("K"));
        },
        f);
}

// Skipped when there is no OPERM table. Otherwise it compares each stored row, keyed by year,
// debit account, credit account and office, with the month sums of the lines of the documents that
// operMDocuments selects.
void checkOperM(fb::Transaction& tr, const LedgerCheck& c, Faults& f) {
    if (!hasTable(tr, "OPERM"))
        return;
    using Key = std::tuple<int, int, int, QString>;  // year, debit account, credit account, office
    std::map<Key, Months> stored, lines;
    forRows(tr, QStringLiteral("select NY, DTCODEANS, KTCODEANS, ONR, %1 from OPERM").arg(monthColumns("M")),
            [&](fb::Query& q) {
                const Key k{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(),
                            q.value(3).toString().trimmed()};
                // A key that appears again is reported first and then summed, so both rows still
                // count in the month comparison.
                if (stored.count(k))
                    f.add(QStringLiteral("OperM row twice"),
                          QStringLiteral("%1 -> %2").arg(std::get<1>(k)).arg(std::get<2>(k)));
                Months& m = stored[k];
                for (int i = 0; i < 12; ++i) m[static_cast<size_t>(i)] += q.value(4 + i).toDouble();
            });
    forRows(tr,
            QStringLiteral("select o.NY, o.DTCODEANS, o.KTCODEANS, o.ONR, o.NM, sum(o.NVALUE) from OPER o "
                           "join NORDERS n on n.ORDER_ID = o.ORDER_ID where (%1) group by 1, 2, 3, 4, 5")
                .arg(c.operMDocuments),
            [&](fb::Query& q) {
                // Columns 4 and 5 of the grouped query are the month and the sum.
                addLine(lines[{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(),
                               q.value(3).toString().trimmed()}],
                        q, 4, 5, f);
            });
    compareMonths<Key>(
        stored, lines, QStringLiteral("OperM row"),
        [](const Key& k) {
            return QStringLiteral("%1 -> %2 year %3 office %4")
                .arg(std::get<1>(k))
                .arg(std::get<2>(k))
                .arg(std::get<0>(k))
                .arg(std::get<3>(k));
        },
        f);
}

// A NORDERS row as stored. lines is the number of its OPER lines and linesSum their NVALUE total.
struct StoredDocument {
    QString ref, number;
    int refNum = 0, year = 0, lines = 0;
    double items = 0, dds = 0, total = 0, linesSum = 0;
};

// Reads one entry per NORDERS row, keyed by ORDER_ID. References and numbers are trimmed so they
// compare with the logged values.
std::map<int, StoredDocument> readDocuments(fb::Transaction& tr) {
    std::map<int, StoredDocument> docs;
    forRows(tr,
            QStringLiteral("select n.ORDER_ID, n.REF, n.REF_NUM, n.NY, n.INVOICE_NUM, n.AMAUNT_ITEMS, "
                           "n.AMAUNT_DDS, n.AMAUNT_TOTAL, "
                           "(select count(*) from OPER o where o.ORDER_ID = n.ORDER_ID), "
                           "(select coalesce(sum(o.NVALUE), 0) from OPER o where o.ORDER_ID = n.ORDER_ID) "
                           "from NORDERS n"),
            [&](fb::Query& q) {
                StoredDocument& d = docs[q.value(0).toInt()];
                d.ref = q.value(1).toString().trimmed();
                d.refNum = q.value(2).toInt();
                d.year = q.value(3).toInt();
                d.number = q.value(4).toString().trimmed();
                d.items = q.value(5).toDouble();
                d.dds = q.value(6).toDouble();
                d.total = q.value(7).toDouble();
                d.lines = q.value(8).toInt();
                d.linesSum = q.value(9).toDouble();
            });
    return docs;
}

// Each document must have lines, its lines must sum to its total, and its items plus VAT must
// equal that total. Its reference must be unique and must equal the one rebuilt from its letter
// prefix, number and year.
void checkDocuments(fb::Transaction& tr, const std::map<int, StoredDocument>& docs, Faults& f) {
    std::map<QString, int> refs;
    for (const auto& [id, d] : docs) {
        if (d.lines == 0)
            f.add(QStringLiteral("document without lines"), QString::number(id));
        if (differ(d.linesSum, d.total) || differ(d.items + d.dds, d.total))
            f.add(QStringLiteral("document not adding up"),
                  QStringLiteral("%1: items %2 + VAT %3, total %4, lines %5")
                      .arg(id)
                      .arg(money(d.items), money(d.dds), money(d.total), money(d.linesSum)));
        // Only the count reaching exactly 2 is reported, so a reference used three times gives one
        // finding.
        if (++refs[d.ref] == 2)
            f.add(QStringLiteral("reference twice"), d.ref);
        // The prefix is every character before the first digit, or the whole reference when it has
        // no digit.
        int lettersEnd = 0;
        while (lettersEnd < d.ref.size() && !d.ref.at(lettersEnd).isDigit()) ++lettersEnd;
        if (d.ref != ledger::BuildReference(d.ref.left(lettersEnd), d.refNum, d.year))
            f.add(QStringLiteral("reference not of its number"),
                  QStringLiteral("%1: %2 with number %3").arg(id).arg(d.ref).arg(d.refNum));
    }
    // Lines whose ORDER_ID has no NORDERS row belong to no document, so checkDocuments never
    // counts them.
    forRows(tr,
            QStringLiteral("select o.ID, o.ORDER_ID from OPER o where not exists "
                           "(select 1 from NORDERS n where n.ORDER_ID = o.ORDER_ID)"),
            [&](fb::Query& q) {
                f.add(
                    QStringLiteral("line without its document"),
                    QStringLiteral("line %1 of document %2").arg(q.value(0).toInt()).arg(q.value(1).toInt()));
            });
}

// Every number from numbersSql must be used once and must fill the range from first to the counter
// from lastSql without gaps. Example: first 1, counter 5 and numbers {1, 2, 2, 5, 7} give 2 used
// twice, 7 outside its counter, and 3 and 4 missing.
void checkSeries(fb::Transaction& tr, const NumberSeries& s, Faults& f) {
    std::vector<qint64> numbers;
    forRows(tr, s.numbersSql, [&](fb::Query& q) { numbers.push_back(q.value(0).toInt64()); });
    // When the counter is null the range is empty, so any number found counts as outside.
    qint64 last = s.first - 1;
    {
        fb::Query q(tr, s.lastSql);
        const fb::Value v = q.scalar();
        if (!v.isNull())
            last = v.toInt64();
    }
    std::sort(numbers.begin(), numbers.end());
    for (size_t i = 1; i < numbers.size(); ++i)
        if (numbers[i] == numbers[i - 1])
            f.add(s.name + QStringLiteral(" used twice"), QString::number(numbers[i]));
    // Duplicates were already reported, so they are removed before the gap walk.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // expected is the lowest number not yet accounted for; each number in range reports the gap
    // below it and then moves expected past itself.
    qint64 expected = s.first;
    for (qint64 n : numbers) {
        if (n < s.first || n > last) {
            f.add(s.name + QStringLiteral(" outside its counter"),
                  QStringLiteral("%1 (counter %2..%3)").arg(n).arg(s.first).arg(last));
            continue;
        }
        for (; expected < n; ++expected)
            f.add(s.name + QStringLiteral(" missing"), QString::number(expected));
        expected = n + 1;
    }
    // Numbers between the highest one used and the counter's value are missing as well.
    for (; expected <= last; ++expected)
        f.add(s.name + QStringLiteral(" missing"), QString::number(expected));
}

// Each posting a desk logged as committed must exist under its orderId, with the same reference,
// reference number, document number and line count. Its line sum must also equal the total that
// was logged.
void checkSeen(const std::vector<SeenPosting>& seen, const std::map<int, StoredDocument>& docs, Faults& f) {
    for (const SeenPosting& p : seen) {
        const auto it = docs.find(p.orderId);
        if (it == docs.end()) {
            f.add(QStringLiteral("committed posting lost"),
                  QStringLiteral("document %1 %2").arg(p.orderId).arg(p.ref));
            continue;
        }
        const StoredDocument& d = it->second;
        if (d.ref != p.ref || d.refNum != p.refNum || d.number != p.number || d.lines != p.lines ||
            differ(d.linesSum, p.total))
            f.add(QStringLiteral("committed posting differs"),
                  QStringLiteral("document %1: seen %2 %3 [%4] %5 lines %6, stored %7 %8 [%9] %10 lines %11")
                      .arg(p.orderId)
                      .arg(p.ref)
                      .arg(p.refNum)
                      .arg(p.number)
                      .arg(p.lines)
                      .arg(money(p.total), d.ref)
                      .arg(d.refNum)
                      .arg(d.number)
                      .arg(d.lines)
                      .arg(money(d.linesSum)));
    }
}

// A row of another table stands taken by one live document at most: an invoice certified
// twice, or a document reversed twice, shows as a sum of takes above 1; a payment taken back
// twice, as a sum below 0 of a row once taken.
void checkDocumentSources(fb::Transaction& tr, Faults& f) {
    // Skipped when there is no DOCUMENT_SOURCE table.
    if (!hasTable(tr, "DOCUMENT_SOURCE"))
        return;
    // Groups the takes by source row. The HAVING clause keeps rows taken more than once, or rows
    // once taken whose takes sum below zero. LIST names the documents involved.
    forRows(tr,
            QStringLiteral(
                "select SOURCE_TABLE, SOURCE_ID, sum(TAKE), list(ORDER_ID) from DOCUMENT_SOURCE "
                "group by SOURCE_TABLE, SOURCE_ID having sum(TAKE) > 1 or (sum(TAKE) < 0 and max(TAKE) > 0)"),
            [&f](fb::Query& q) {
                f.add(QStringLiteral("row taken by more than one live document"),
                      QStringLiteral("%1 %2: taken %3 times by the documents %4")
                          .arg(q.value(0).toString().trimmed())
                          .arg(q.value(1).toInt())
                          .arg(q.value(2).toInt())
                          .arg(q.value(3).toString()));
            });
}

// ---------------------------------------------------------------- licence fees

// The licence fees of a database that keeps them (LICREG): a fee paid beyond what is due or
// taken back below nothing was paid twice by one press or had a payment taken back twice, and a
// licence document (subject 3) reversed by two documents, or credited by two credit notes, was
// reversed twice.
void checkLicenceFees(fb::Transaction& tr, Faults& f) {
    // Skipped when there is no LICREG table. The 0.005 margins in the SQL match differ's half
    // cent.
    if (!hasTable(tr, "LICREG"))
        return;
    forRows(tr,
            QStringLiteral("select ID, NK, coalesce(SUMATOPAY, 0), NLK, SUMALIX from LICREG where "
                           "NK > coalesce(SUMATOPAY, 0) + 0.005 or NLK > SUMALIX + 0.005 or NK < -0.005 or "
                           "NLK < -0.005"),
            [&](fb::Query& q) {
                // A fee below zero on either column is reported as taken back, otherwise as paid
                // beyond what is due.
                const bool below = q.value(1).toDouble() < -0.005 || q.value(3).toDouble() < -0.005;
                f.add(below ? QStringLiteral("licence fee taken back below nothing")
                            : QStringLiteral("licence fee paid beyond what is due"),
                      QStringLiteral("fee %1: paid %2 of %3, interest %4 of %5")
                          .arg(q.value(0).toInt())
                          .arg(money(q.value(1).toDouble()), money(q.value(2).toDouble()),
                               money(q.value(3).toDouble()), money(q.value(4).toDouble())));
            });
    // An annulling document repeats the number of what it annuls ("S" and the number of a cash
    // order); a credit note names its invoice.
    forRows(
        tr,
        QStringLiteral("select INVOICE_NUM, count(*) from NORDERS where ARTICLEID = 3 and AMAUNT_TOTAL < 0 "
                       "group by INVOICE_NUM having count(*) > 1"),
        [&](fb::Query& q) {
            f.add(QStringLiteral("licence document reversed twice"), QStringLiteral("%1 annulled %2 times")
                                                                         .arg(q.value(0).toString().trimmed())
                                                                         .arg(q.value(1).toInt()));
        });
    // Counts the credit notes that point at the same invoice row through OLDINV_ID.
    forRows(tr,
            QStringLiteral("select OLDINV_ID, count(*) from INVOICES where VIDDOCID = 22 and MASTERDEAL = 3 "
                           "group by OLDINV_ID having count(*) > 1"),
            [&](fb::Query& q) {
                f.add(QStringLiteral("licence document reversed twice"),
                      QStringLiteral("invoice row %1 credited %2 times")
                          .arg(q.value(0).toInt())
                          .arg(q.value(1).toInt()));
            });
}

// A document reversed twice: more than one live reversal of one original. An invoice's
// annulment keeps its number (a negative invoice document of that number), a credit note names
// its invoice (OLDINV_ID) and stays live while valid, a cash order's annulment is numbered "S"
// and the order's number. A ledger without the register of invoices (the remote accounting
// database) holds no invoices to reverse.
void checkReversedOnce(fb::Transaction& tr, Faults& f) {
    if (!hasTable(tr, "INVOICES"))
        return;
    // Each entry pairs a message with a query that returns the reversed document's number in
    // column 0 and the count in column 1, which fill %1 and %2.
    const struct {
        const char* what;
        const char* sql;
    } reversals[] = {
        {"invoice %1 annulled %2 times",
         "select INVOICE_NUM, count(*) from NORDERS where TYPE_O = 5 and AMAUNT_TOTAL < 0 and "
         "coalesce(trim(INVOICE_NUM), '') <> '' and INVOICE_NUM in (select INVNUM from INVOICES where "
         "VIDDOCID <> 22) group by NY, INVOICE_NUM having count(*) > 1"},
        {"invoice row %1 credited by %2 live credit notes",
         "select OLDINV_ID, count(*) from INVOICES where VIDDOCID = 22 and ISVALID = 1 and OLDINV_ID > 0 "
         "group by OLDINV_ID having count(*) > 1"},
        {"cash order %1 annulled %2 times",
         "select INVOICE_NUM, count(*) from NORDERS where TYPE_O = 1 and INVOICE_NUM starting with 'S' "
         "group by NY, INVOICE_NUM having count(*) > 1"},
    };
    // All three queries report under one kind, so at most five of their findings are named in all.
    for (const auto& r : reversals)
        forRows(tr, QString::fromLatin1(r.sql), [&](fb::Query& q) {
            f.add(QStringLiteral("document reversed twice"),
                  QString::fromLatin1(r.what).arg(q.value(0).toString().trimmed()).arg(q.value(1).toInt()));
        });
}

}  // namespace

// Returns the series of document ids, of order numbers (references not starting with I), of
// internal numbers (references starting with I) and of operation numbers for each month 1 to 12.
// That makes fifteen series, each read against its own counter.
std::vector<NumberSeries> PostingSeries() {
    std::vector<NumberSeries> s = {
        {QStringLiteral("document id"), QStringLiteral("select ORDER_ID from NORDERS"),
         QStringLiteral("select NUM from COUNTERS where NAME = 'ORDER_ID'")},
        {QStringLiteral("orders number"),
         QStringLiteral("select REF_NUM from NORDERS where REF not starting with 'I'"),
         QStringLiteral("select NUM from COUNTERS where NAME = 'ORDERS_NUM'")},
        {QStringLiteral("internal document number"),
         QStringLiteral("select REF_NUM from NORDERS where REF starting with 'I'"),
         QStringLiteral("select NUM from VIDORDER where CODE = 7")},
    };
    for (int m = 1; m <= 12; ++m)
        s.push_back({QStringLiteral("operation number of month %1").arg(m),
                     QStringLiteral("select OMN from OPER where NM = %1").arg(m),
                     QStringLiteral("select NUM from COUNTERS where NAME = 'OMN%1'").arg(m)});
    return s;
}

// Reads the cash order numbers from INVOICE_NUM as integers, checked against the counter in
// VIDORDER code 1.
NumberSeries CashOrderNumbers() {
    return {QStringLiteral("cash receipt order number"),
            QStringLiteral("select cast(INVOICE_NUM as integer) from NORDERS where TYPE_O = 1"),
            QStringLiteral("select NUM from VIDORDER where CODE = 1")};
}

// The counter is INVFROMNUM - 1 in CFG row 1, and the caller gives the first number the series
// must start from.
NumberSeries InvoiceNumbers(qint64 first) {
    return {QStringLiteral("invoice number"),
            QStringLiteral("select cast(INVOICE_NUM as integer) from NORDERS where TYPE_O = 5"),
            QStringLiteral("select INVFROMNUM - 1 from CFG where ID = 1"), first};
}

// Records, for each account and partida, the stored turnover minus the turnover of its lines, on
// each side. Later checks then compare only what later postings add: NDEBIT 500 with debit lines
// of 200 gives an opening debit of 300.
Opening CaptureOpening(fb::Transaction& tr, const QString& partidaDocuments) {
    Opening o;
    forRows(
        tr,
        QStringLiteral("select a.CODE, a.NDEBIT - coalesce((select sum(o.NVALUE) from OPER o where "
                       "o.DTCODEANS = a.CODE), 0), a.NKREDIT - coalesce((select sum(o.NVALUE) from OPER o "
                       "where o.KTCODEANS = a.CODE), 0) from ANS a"),
        [&](fb::Query& q) {
            o.accounts[q.value(0).toInt()] = {q.value(1).toDouble(), q.value(2).toDouble()};
        });
    // Uses the same partidaLines filter that checkPartidas later applies, so the opening and the
    // check subtract the same lines.
    forRows(tr,
            QStringLiteral("select p.PART_ID, p.NDEBIT - %1, p.NKREDIT - %2 from PARTY p")
                .arg(partidaLines("DT", partidaDocuments), partidaLines("KT", partidaDocuments)),
            [&](fb::Query& q) {
                o.partidas[q.value(0).toInt()] = {q.value(1).toDouble(), q.value(2).toDouble()};
            });
    return o;
}

// Runs every check against tr and gathers the findings in the order the checks run.
QStringList LedgerFaults(fb::Transaction& tr, const LedgerCheck& check) {
    Faults f;
    checkAccounts(tr, check, f);
    checkPartidas(tr, check, f);
    checkBudgetPartidas(tr, check, f);
    checkAnsy(tr, f);
    checkOperM(tr, check, f);
    // The documents are read once and shared, so checkDocuments and checkSeen judge the same rows.
    const std::map<int, StoredDocument> docs = readDocuments(tr);
    checkDocuments(tr, docs, f);
    // Each series the caller listed is checked on its own, and its findings carry the series name.
    for (const NumberSeries& s : check.series) checkSeries(tr, s, f);
    checkSeen(check.seen, docs, f);
    checkDocumentSources(tr, f);
    checkLicenceFees(tr, f);
    checkReversedOnce(tr, f);
    return f.list();
}

}  // namespace ledgertest
