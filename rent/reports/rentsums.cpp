/*
 * Builds the rent-sums reports as text lines and as chart rows, reading through fb::Transaction
 * and fb::Query. LoadKindAccounts reads the kinds once, and each report then walks PassAccounts
 * twice: first over the ar accounts, then over the al accounts. ReadAccount heads each account
 * with its number and name. DetailedReport lists every Oper line of an account with the document
 * columns from PeriodDocuments. SummaryReport reads the summed debit and credit from Oper through
 * Turnovers, and ChartRows reads them from OperHrono. The prepared queries are reused across
 * accounts, so each one is closed after reading and before it is bound again.
 */
#include "rent/reports/rentsums.h"

#include <QHash>
#include <set>
#include <tuple>

#include "foundation/base/toolbox.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"

namespace rentsums {

namespace {

const QString kDay = QStringLiteral("dd.MM.yyyy");
const QString kStamp = QStringLiteral("dd.MM.yyyy [hh:mm]");

// A null value becomes an empty string and anything else is trimmed, so the padded columns count
// only the visible characters.
QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

QString Money(double v) {
    return report::formatNumber(v, QStringLiteral("##0.00"));
}

// The accounts of a pass in the kinds' order; a kind without the pass's account has none to
// report and is left out.
std::vector<int> PassAccounts(const std::vector<KindAccounts>& kinds, bool interest) {
    std::vector<int> out;
    for (const KindAccounts& k : kinds) {
        const int code = interest ? k.al : k.ar;
        // Codes of zero or below mean no account. The same code in two kinds is not merged: kinds
        // (ar 10, al 20) and (ar 10, al 21) give the rent pass [10, 10], and account 10 is
        // reported twice.
        if (code > 0)
            out.push_back(code);
    }
    return out;
}

// "number name" of an account.
struct AccountText {
    QString ans, name;
    QString line() const { return ans + QLatin1Char(' ') + name; }
};
// An unknown code leaves both fields empty, so its heading line is a single space.
AccountText ReadAccount(fb::Transaction& tr, int code) {
    fb::Query& q = tr.prepared(QStringLiteral("Select Ans, Name from Ans where code = :code"));
    q.bind(QStringLiteral("code"), code);
    q.exec();
    AccountText a;
    if (q.next()) {
        a.ans = Text(q.value(0));
        a.name = Text(q.value(1));
    }
    // Closes the cursor before the same prepared statement is bound and executed for the next
    // account.
    q.close();
    return a;
}

// The columns of a document (TnCust): date, invoice number, reference, EGN, the name's first 25.
struct DocColumns {
    QString date, invoice, ref, egn, name;
};
// Keyed by ORDER_ID, over the documents dated from p.from to p.to inclusive. A repeated ORDER_ID
// replaces the earlier entry, so the last row read wins.
QHash<int, DocColumns> PeriodDocuments(fb::Transaction& tr, const Period& p) {
    QHash<int, DocColumns> docs;
    fb::Query q(tr, QStringLiteral("Select ORDER_ID, DATE_O, INVOICE_NUM, REF, EGN, CUSTNAME from Norders "
                                   "where Date_o >= :dfrom and Date_o <= :dto"));
    q.bind(QStringLiteral("dfrom"), p.from);
    q.bind(QStringLiteral("dto"), p.to);
    q.exec();
    while (q.next()) {
        DocColumns d;
        const fb::Value date = q.value(1);
        d.date = date.isNull() ? QString() : date.toDate().toString(kDay);
        d.invoice = Text(q.value(2));
        d.ref = Text(q.value(3));
        d.egn = Text(q.value(4));
        // Cut to 25 characters to fit the 25-wide "Лице" column.
        d.name = Text(q.value(5)).left(25);
        docs.insert(q.value(0).toInt(), d);
    }
    return docs;
}

// Four blank 10-wide fields put the caption under "Лице" and the total under "Сума", the same
// seven fields as the header and the lines.
QString TotalLine(const QString& caption, double total) {
    const QString blank = PadRight(QString(), 10);
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(blank, blank, blank, blank, PadRight(caption, 25), PadLeft(Money(total), 12),
             PadRight(QString(), 45));
}

// Adds the time stamp, an empty line and the signature line at the end of every text report.
void Closing(QStringList& out, const Period& p) {
    out << QStringLiteral("Справката изготвена на: ") + p.now.toString(kStamp) << QString()
        << QStringLiteral("Изготвил справката:..................... ");
}

// The debit and credit of an account over the period, from Oper or from OperHrono, summed by the
// server.
std::pair<double, double> Turnovers(fb::Transaction& tr, int code, const Period& p, bool hrono) {
    // One statement returns both sums. An account with no lines in the period gets null sums,
    // which are read as 0. With lines debit 100 and credit 40 the result is (100, 40). A line that
    // debits and credits the same account counts in both sums.
    fb::Query& q = tr.prepared(
        hrono
            ? QStringLiteral(
                  "Select sum(case when RDTCODEANS = :ans then RNVALUE else 0 end), "
                  "sum(case when RKTCODEANS = :ans then RNVALUE else 0 end) from OperHrono "
                  "Where RDATE_D >= :dfrom and RDATE_D <= :dto and (RDTCODEANS = :ans or RKTCODEANS = :ans)")
            : QStringLiteral(
                  "Select sum(case when DTCODEANS = :ans then NVALUE else 0 end), "
                  "sum(case when KTCODEANS = :ans then NVALUE else 0 end) from Oper "
                  "Where DATE_D >= :dfrom and DATE_D <= :dto and (DTCODEANS = :ans or KTCODEANS = :ans)"));
    q.bind(QStringLiteral("dfrom"), p.from);
    q.bind(QStringLiteral("dto"), p.to);
    q.bind(QStringLiteral("ans"), code);
    q.exec();
    double dt = 0, kt = 0;
    if (q.next()) {
        dt = q.value(0).isNull() ? 0.0 : q.value(0).toDouble();
        kt = q.value(1).isNull() ? 0.0 : q.value(1).toDouble();
    }
    q.close();
    return {dt, kt};
}

}  // namespace

std::vector<KindAccounts> LoadKindAccounts(fb::Transaction& tr) {
    // Kinds come in ascending code, so the set keeps the first, lowest-coded kind of each
    // four-account tuple; insert's second is false for a tuple already seen, and that kind is
    // dropped.
    tr.ensureStarted();
    std::vector<KindAccounts> out;
    std::set<std::tuple<int, int, int, int>> seen;
    fb::Query q(tr,
                QStringLiteral("Select CODE, NAME, AR, PR, AL, PL from VidNa where code > 0 order by code"));
    q.exec();
    while (q.next()) {
        KindAccounts k;
        k.code = q.value(0).toInt();
        // Names are cut to 60 characters.
        k.name = Text(q.value(1)).left(60);
        k.ar = q.value(2).toInt();
        k.pr = q.value(3).toInt();
        k.al = q.value(4).toInt();
        k.pl = q.value(5).toInt();
        if (seen.insert({k.ar, k.pr, k.al, k.pl}).second)
            out.push_back(k);
    }
    return out;
}

const QStringList& LineChoices() {
    static const QStringList l{QStringLiteral("Без значение"), QStringLiteral("Само платени"),
                               QStringLiteral("Само удържани")};
    return l;
}

QStringList DetailedReport(fb::Transaction& tr, const std::vector<KindAccounts>& kinds, const Period& p,
                           int lineChoice, const Progress& progress) {
    if (kinds.empty())
        return {};
    tr.ensureStarted();
    static const QStringList choiceTexts{QStringLiteral("Платени и удържани суми"),
                                         QStringLiteral("Само платени суми"),
                                         QStringLiteral("Само удържани суми")};
    QStringList out;
    out << QString() << p.institution
        << QStringLiteral("Справка за суми по наемни отношения от %1 до %2 [%3]")
               .arg(p.from.toString(kDay), p.to.toString(kDay), choiceTexts.value(lineChoice))
        << QString()
        << QStringLiteral(
               "ВНИМАНИЕ! Справката съдържа само редове от документи за платени/удържани суми по наемни "
               "отношения.")
        << QStringLiteral(
               "Сумите по платежен документ от справката не са в никакъв случай общата сума по всеки "
               "платежен "
               "документ.")
        << QString() << QString();
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 ")
               .arg(PadRight(QStringLiteral("Дата"), 10), PadRight(QStringLiteral("Док.N:"), 10),
                    PadRight(QStringLiteral("Референция"), 10), PadRight(QStringLiteral("Егн/Дном"), 10),
                    PadRight(QStringLiteral("Лице"), 25), PadRight(QStringLiteral("Сума"), 12),
                    PadRight(QStringLiteral("Основание..."), 45))
        << RepeatChar(u'-', 130);

    const QHash<int, DocColumns> docs = PeriodDocuments(tr, p);
    QString where;
    // Choice 1 keeps the lines that credit the account, choice 2 those that debit it, and anything
    // else keeps both.
    switch (lineChoice) {
        case 1:
            where = QStringLiteral("KTCODEANS = :ans");
            break;
        case 2:
            where = QStringLiteral("DTCODEANS = :ans");
            break;
        default:
            where = QStringLiteral("DTCODEANS = :ans or KTCODEANS = :ans");
            break;
    }
    // Prepared once and rebound for every account of both passes; the where clause is fixed for
    // the whole report.
    fb::Query& q =
        tr.prepared(QStringLiteral("Select ORDER_ID, NVALUE, OSN from Oper Where DATE_D >= :dfrom and "
                                   "DATE_D <= :dto and (") +
                    where + QStringLiteral(")"));
    // The first pass covers the rent accounts and the second the interest accounts. Each pass
    // restarts the progress and has its own grand total, since grand is reset at its start.
    for (const bool interest : {false, true}) {
        if (progress.restart)
            progress.restart();
        double grand = 0;
        for (const int code : PassAccounts(kinds, interest)) {
            out << ReadAccount(tr, code).line();
            q.bind(QStringLiteral("dfrom"), p.from);
            q.bind(QStringLiteral("dto"), p.to);
            q.bind(QStringLiteral("ans"), code);
            q.exec();
            double total = 0;
            while (q.next()) {
                const double v = q.value(1).isNull() ? 0.0 : q.value(1).toDouble();
                total += v;
                // An Oper line whose ORDER_ID has no document in the period gets default columns,
                // so its date, number, reference, EGN and name print blank.
                const DocColumns d = docs.value(q.value(0).toInt());
                out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 ")
                           .arg(PadRight(d.date, 10), PadRight(d.invoice, 10), PadRight(d.ref, 10),
                                PadRight(d.egn, 10), PadRight(d.name, 25), PadLeft(Money(v), 12),
                                PadRight(Text(q.value(2)).left(45), 45));
            }
            q.close();
            grand += total;
            out << RepeatChar(u'-', 130) << TotalLine(QStringLiteral("ОБЩО:"), total);
            if (progress.step)
                progress.step();
        }
        out << RepeatChar(u'=', 130) << TotalLine(QStringLiteral("ОБЩО ПО ВСИЧКИ СМЕТКИ:"), grand);
    }
    Closing(out, p);
    return out;
}

// Per account, sd is kt minus dt passed through Round2: dt 120 and kt 100.5 give -19.5 before
// rounding. The pass totals add dt and kt unrounded, but add the already rounded sd of each
// account.
QStringList SummaryReport(fb::Transaction& tr, const std::vector<KindAccounts>& kinds, const Period& p,
                          const Progress& progress) {
    if (kinds.empty())
        return {};
    tr.ensureStarted();
    const auto sums = [](double dt, double kt, double sd) {
        return QStringLiteral("%1 %2 %3 ")
            .arg(PadLeft(Money(dt), 20), PadLeft(Money(kt), 20), PadLeft(Money(sd), 20));
    };
    QStringList out;
    out << QString() << p.institution
        << QStringLiteral("Справка за удържани/платени суми по наемни отношения от %1 до %2")
               .arg(p.from.toString(kDay), p.to.toString(kDay))
        << QString() << RepeatChar(u'-', 90)
        << QStringLiteral("%1 %2 %3 ")
               .arg(PadCenter(QStringLiteral("Начислени"), 20), PadCenter(QStringLiteral("Платени"), 20),
                    PadCenter(QStringLiteral("Остатък"), 20))
        << RepeatChar(u'-', 90);
    for (const bool interest : {false, true}) {
        if (progress.restart)
            progress.restart();
        double allDt = 0, allKt = 0, allSd = 0;
        for (const int code : PassAccounts(kinds, interest)) {
            out << ReadAccount(tr, code).line();
            // Reads Oper, whereas ChartRows reads OperHrono, so the summary and the chart take
            // their turnovers from different tables.
            const auto [dt, kt] = Turnovers(tr, code, p, false);
            const double sd = Round2(kt - dt);
            out << sums(dt, kt, sd);
            allDt += dt;
            allKt += kt;
            allSd += sd;
            if (progress.step)
                progress.step();
        }
        out << RepeatChar(u'-', 90) << sums(allDt, allKt, allSd) << RepeatChar(u'-', 90);
    }
    Closing(out, p);
    return out;
}

// Unlike the text reports, this has no check for empty kinds: no kinds simply gives no rows. The
// id restarts at 1 in each pass. With rent accounts 10 and 11 and one interest account 20, the
// rows are (1, 10), (2, 11), (1, 20), and the chart stacks 10 and 20 in category 1.
std::vector<ChartRow> ChartRows(fb::Transaction& tr, const std::vector<KindAccounts>& kinds, const Period& p,
                                const Progress& progress) {
    tr.ensureStarted();
    std::vector<ChartRow> rows;
    for (const bool interest : {false, true}) {
        if (progress.restart)
            progress.restart();
        int id = 0;
        for (const int code : PassAccounts(kinds, interest)) {
            const AccountText a = ReadAccount(tr, code);
            const auto [dt, kt] = Turnovers(tr, code, p, true);
            // The name is cut to 70 characters, and all three sums go through Round2.
            rows.push_back({++id, a.ans, a.name.left(70), Round2(dt), Round2(kt), Round2(kt - dt)});
            if (progress.step)
                progress.step();
        }
    }
    return rows;
}

// The same text as the title line of SummaryReport.
QString ChartTitle(const Period& p) {
    return QStringLiteral("Справка за удържани/платени суми по наемни отношения от %1 до %2")
        .arg(p.from.toString(kDay), p.to.toString(kDay));
}

}  // namespace rentsums
