/*
 * Builds three fixed-width text-printer reports: the state of the accounts, the BIN distribution,
 * and the documents of a period. Each Read function opens the caller's transaction if needed, runs
 * one query and copies the rows into plain structs. Each Layout function then places the fields of
 * those rows as cells in bands of a cellrep::Layout: a framed header, an optional column header,
 * one detail band per row and, for the two amount reports, a footer of totals. PresetPrintRange
 * gives the page range offered before printing.
 */
#include "closing/textprinterreports.h"

#include <QDateTime>

#include "closing/revenueops.h"
#include "foundation/base/toolbox.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace dosrep {

namespace {

using cellrep::Align;
using cellrep::Band;
using cellrep::Cell;

// Every text column is trimmed, so padded fixed-length values arrive without trailing blanks.
QString Text(const fb::Query& q, const char* column) {
    return q.value(QString::fromLatin1(column)).toString().trimmed();
}

double Number(const fb::Query& q, const char* column) {
    return q.value(QString::fromLatin1(column)).toDouble();
}

// "##0.00": two decimals, no grouping; a residue below the cent is no "-0.00".
QString Money(double value) {
    // Adding 0.0 turns a negative zero into positive zero under IEEE rules, so a rounded -0.0
    // prints as "0.00".
    return QString::number(Round2(value) + 0.0, 'f', 2);
}

Cell Amount(int line, int col, int width, double value) {
    return {line, col, width, Money(value), Align::Right, true};
}

Cell Centred(int line, int col, int width, const QString& text) {
    return {line, col, width, text, Align::Center};
}

Cell Left(int line, int col, int width, const QString& text) {
    return {line, col, width, text, Align::Left};
}

// The width is the label's own length, so the cell holds exactly its text and nothing can be cut.
Cell Label(int line, int col, const QString& text) {
    return {line, col, static_cast<int>(text.size()), text, Align::Left};
}

Band Header(int lines, int frame, int inner, const QString& first, const QString& second) {
    return {lines, frame, {Centred(1, 1, inner, first), Centred(3, 1, inner, second)}};
}

// The columns of the eight amounts of the accounts' state: first column and width.
const int kAccountCols[8][2] = {{1, 9}, {10, 9}, {19, 8}, {27, 8}, {35, 12}, {47, 11}, {58, 10}, {68, 10}};
// The six amounts of the BIN distribution.
const int kBinCols[6][2] = {{21, 9}, {30, 9}, {39, 8}, {47, 12}, {59, 11}, {70, 10}};

}  // namespace

std::vector<AccountRow> ReadAccounts(fb::Transaction& tr) {
    tr.ensureStarted();
    // Rows come out sorted by RSINS and then by RANS, and this order is the order printed.
    fb::Query q(tr, QStringLiteral("select * from SMP order by RSINS, RANS"));
    q.exec();
    std::vector<AccountRow> out;
    // The brace list follows the member order of AccountRow: ans, name, then the eight amounts. A
    // reorder on either side silently swaps figures.
    while (q.next())
        out.push_back({Text(q, "RANS"), Text(q, "RNAME"), Number(q, "RDEBIT"), Number(q, "RKREDIT"),
                       Number(q, "RDTS"), Number(q, "RKTS"), Number(q, "RNDEBIT"), Number(q, "RNKREDIT"),
                       Number(q, "RNDTS"), Number(q, "RNKTS")});
    return out;
}

std::vector<BinRow> ReadBinDistribution(fb::Transaction& tr) {
    tr.ensureStarted();
    // No order by is given, so the BIN rows print in whatever order the server returns them.
    fb::Query q(tr, QStringLiteral("select * from BINESDISTRIBUTE"));
    q.exec();
    std::vector<BinRow> out;
    while (q.next())
        out.push_back({Text(q, "RBIN"), Text(q, "RPARBIN"), Text(q, "RNAME"), Number(q, "RDT"),
                       Number(q, "RKT"), Number(q, "RSD"), Number(q, "RNDT"), Number(q, "RNKT"),
                       Number(q, "RNSD")});
    return out;
}

std::vector<DocumentRow> ReadDocuments(fb::Transaction& tr, const QDate& from, const QDate& to) {
    tr.ensureStarted();
    // DATE_O carries the time of day: the last day is taken whole. The documents come in the
    // order the server returns them.
    fb::Query q(tr,
                QStringLiteral("select DATE_O, INVOICE_NUM, OSN, EGN, BULSTAT, CUSTNAME, AMAUNT_ITEMS, "
                               "AMAUNT_DDS, AMAUNT_TOTAL from NORDERS where DATE_O >= :d1 and DATE_O < :d2"));
    // The interval is half-open. For from 1 March and to 31 March, the bounds are 1 March 00:00
    // inclusive and 1 April 00:00 exclusive.
    q.bind(QStringLiteral("d1"), QDateTime(from, QTime(0, 0)));
    q.bind(QStringLiteral("d2"), QDateTime(to.addDays(1), QTime(0, 0)));
    q.exec();
    std::vector<DocumentRow> out;
    // Columns are read by position, so the lambda's indices must follow the select list. Index 0
    // is DATE_O, 1 to 5 are the texts and 6 to 8 are the amounts.
    auto text = [&q](int i) { return q.value(i).toString().trimmed(); };
    while (q.next())
        out.push_back({q.value(0).toDate(), text(1), text(2), text(3), text(4), text(5),
                       q.value(6).toDouble(), q.value(7).toDouble(), q.value(8).toDouble()});
    return out;
}

QString DocumentsFilterText(const QDate& from, const QDate& to) {
    return QStringLiteral("СЧЕТОВОДНИ ОПЕРАЦИИ ОТ %1 ДО %2").arg(revops::Day(from), revops::Day(to));
}

cellrep::Layout AccountsLayout(const QString& institution, const std::vector<AccountRow>& rows,
                               int pageLines) {
    cellrep::Layout l;
    // The frame takes one column on each side, so header cells use an inner width of 79 starting
    // at column 1.
    l.width = 81;
    l.pageLines = pageLines;
    l.header = Header(4, cellrep::kLeft | cellrep::kTop | cellrep::kRight, 79, institution,
                      QStringLiteral("СЪСТОЯНИЕ НА СЧЕТОВОДНИ СМЕТКИ"));
    const char* titles[8] = {"Дн. ДТ", "Дн. КТ", "Сд. ДТ",   "Сд. КТ",
                             "Об. ДТ", "Об. КТ", "Салдо ДТ", "Салдо КТ"};
    l.columnHeader = {3, cellrep::kAll, {}};
    for (int i = 0; i < 8; ++i)
        l.columnHeader.cells.push_back(
            Centred(1, kAccountCols[i][0], kAccountCols[i][1], QString::fromUtf8(titles[i])));
    // The totals add the unrounded values, and only the result is rounded. Because of this, a
    // footer can differ by a cent from the sum of the printed row amounts.
    double sums[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (const AccountRow& r : rows) {
        const double values[8] = {r.debit, r.kredit, r.dts, r.kts, r.ndebit, r.nkredit, r.ndts, r.nkts};
        Band b{2,
               cellrep::kLeft | cellrep::kRight,
               {Left(0, 1, 10, r.ans), Left(0, 11, 69, r.name.left(30))},
               true};
        for (int i = 0; i < 8; ++i) {
            b.cells.push_back(Amount(1, kAccountCols[i][0], kAccountCols[i][1], values[i]));
            sums[i] += values[i];
        }
        l.details.push_back(b);
    }
    l.footer = {3, cellrep::kAll, {}};
    for (int i = 0; i < 8; ++i)
        l.footer.cells.push_back(Amount(1, kAccountCols[i][0], kAccountCols[i][1], Round2(sums[i])));
    return l;
}

// Same scheme as AccountsLayout with six amounts. The amounts start at column 21, after the BIN
// (15 wide) and paragraph (5 wide) columns that open the row.
cellrep::Layout BinLayout(const QString& institution, const std::vector<BinRow>& rows, int pageLines) {
    cellrep::Layout l;
    l.width = 81;
    l.pageLines = pageLines;
    l.header = Header(4, cellrep::kLeft | cellrep::kTop | cellrep::kRight, 79, institution,
                      QStringLiteral("СПРАВКА - РАЗПРЕДЕЛЕНИЕ НА БИН"));
    l.columnHeader = {
        4, cellrep::kAll, {Centred(2, 1, 15, QStringLiteral("БИН")), Centred(2, 16, 5, QStringLiteral("§"))}};
    const char* titles[6] = {"Дн. ДТ", "Дн. КТ", "САЛДО", "Об. ДТ", "Об. КТ", "САЛДО"};
    for (int i = 0; i < 6; ++i)
        l.columnHeader.cells.push_back(
            Centred(2, kBinCols[i][0], kBinCols[i][1], QString::fromUtf8(titles[i])));
    double sums[6] = {0, 0, 0, 0, 0, 0};
    for (const BinRow& r : rows) {
        const double values[6] = {r.dt, r.kt, r.sd, r.ndt, r.nkt, r.nsd};
        Band b{2,
               cellrep::kLeft | cellrep::kRight,
               {Left(0, 1, 15, r.bin), Centred(0, 16, 5, r.parBin), Left(0, 21, 59, r.name)}};
        for (int i = 0; i < 6; ++i) {
            b.cells.push_back(Amount(1, kBinCols[i][0], kBinCols[i][1], values[i]));
            sums[i] += values[i];
        }
        l.details.push_back(b);
    }
    l.footer = {4, cellrep::kAll, {}};
    for (int i = 0; i < 6; ++i)
        l.footer.cells.push_back(Amount(1, kBinCols[i][0], kBinCols[i][1], Round2(sums[i])));
    return l;
}

cellrep::Layout DocumentsLayout(const QString& institution, const QString& filterText,
                                const std::vector<DocumentRow>& rows, int pageLines) {
    cellrep::Layout l;
    l.width = 73;
    l.pageLines = pageLines;
    // Only a header and detail bands are set: no column header and no footer totals.
    l.header = Header(5, cellrep::kAll, 71, institution, filterText);
    for (const DocumentRow& r : rows) {
        l.details.push_back(
            {8,
             cellrep::kLeft | cellrep::kRight | cellrep::kBottom,
             {Label(0, 1, QStringLiteral("Дата на док.")), Label(0, 14, QStringLiteral("Документ N:")),
              Label(0, 26, QStringLiteral("Основание")), Left(1, 1, 12, revops::Day(r.date)),
              Left(1, 14, 11, r.invoiceNum), Left(1, 26, 46, r.osn),
              Label(2, 1, QStringLiteral("Егн/Дан.N:")), Label(2, 14, QStringLiteral("Булстат")),
              Label(2, 26, QStringLiteral("Платец")), Left(3, 1, 12, r.egn), Left(3, 14, 11, r.bulstat),
              Left(3, 26, 46, r.custName.left(35)), Left(4, 41, 14, QStringLiteral("Сума в лева")),
              Amount(4, 56, 12, r.items), Left(5, 41, 14, QStringLiteral("Начислен ДДС:")),
              Amount(5, 56, 12, r.dds), Left(6, 41, 14, QStringLiteral("Общо Сума:")),
              Amount(6, 56, 12, r.total)}});
    }
    return l;
}

std::pair<int, int> PresetPrintRange(Report report) {
    switch (report) {
        case AccountsState:
            return {1, 11};
        case Documents:
            return {1, 1};
        case BinDistribution:
            break;
    }
    // BinDistribution, and any value outside the three cases, gets a "to" of 0, which offers every
    // page.
    return {1, 0};
}

}  // namespace dosrep
