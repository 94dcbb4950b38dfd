/*
 * Builds two plain-text accountant reports as lists of lines: a per-account turnover sheet from
 * the ANSHIST history, and a list of the operations posted from one catalogue template. Each
 * report has a reader and a line builder. The reader runs one bound query in the caller's
 * transaction and fills plain structs. The line builder only formats those structs, so rows can be
 * formatted without a database. Both builders pad fixed-width columns, put a rule after each row,
 * total the numeric columns, end with revops::ReportFoot, and call progress(done, total) once per
 * row when it is set.
 */
#include "closing/closingreports.h"

#include "closing/revenueops.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/monthcolumn.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"

namespace closerep {

namespace {

const QString kIndent = QStringLiteral("   ");
const QString kMoney = QStringLiteral("##0.00");

QString Money(double value) {
    return report::formatNumber(value, kMoney);
}

QString Text(const fb::Query& q, const QString& column) {
    return q.value(column).toString().trimmed();
}

// A null value becomes 0 before rounding, so an empty turnover adds nothing to the totals.
double Cents(const fb::Query& q, const QString& column) {
    const fb::Value v = q.value(column);
    return v.isNull() ? 0 : Round2(v.toDouble());
}

}  // namespace

// A shorter text goes through PadLeft to the width. A text as long as the width or longer comes
// back whole, so an overlong amount widens its column instead of losing digits.
QString FitLeft(const QString& text, int width) {
    return text.size() >= width ? text : PadLeft(text, width);
}

// ---------------------------------------------------------------- chronological turnover sheet

Period ChronologicalPeriod(int year, int month) {
    // The sheet is cumulative: it always starts at 1 January, and its end day comes from MonthDays
    // for the chosen month.
    return {QDate(year, 1, 1), QDate(year, month, MonthDays(year, month))};
}

std::vector<HistRow> ReadAnsHist(fb::Transaction& tr, int year, int month) {
    // The month's D and K column names are the only parts spliced into the statement text; the
    // year is bound.
    const QString d = MonthColumn("D", month);
    const QString k = MonthColumn("K", month);
    // The caller's transaction is started here if needed and is left open; ending it is the
    // caller's work.
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("select ANS, NAME, HAR, DTS, KTS, %1, %2 from ANSHIST where NY = :y "
                                   "order by ANS, CODE")
                        .arg(d, k));
    q.bind(QStringLiteral("y"), year);
    q.exec();
    std::vector<HistRow> rows;
    while (q.next())
        rows.push_back({Text(q, QStringLiteral("ANS")), Text(q, QStringLiteral("NAME")),
                        Cents(q, QStringLiteral("DTS")), Cents(q, QStringLiteral("KTS")), Cents(q, d),
                        Cents(q, k)});
    return rows;
}

QStringList ChronologicalSheetLines(const QString& institution, const Period& period,
                                    const std::vector<HistRow>& rows, const QDateTime& now,
                                    const std::function<void(int, int)>& progress) {
    const QString rule = kIndent + RepeatChar('-', 80);
    // numbers() right-aligns each amount in a 12-character cell, so six cells line up under the
    // six titles.
    auto numbers = [](std::initializer_list<double> values) {
        QString line = kIndent;
        for (double v : values) line += FitLeft(Money(v), 12);
        return line;
    };
    QStringList out;
    out << QString() << kIndent + institution
        << kIndent + QStringLiteral("Хронологична Оборотна Ведомост от %1 до %2")
                         .arg(revops::Day(period.from), revops::Day(period.to))
        << QString();
    out << kIndent + PadCenter(QStringLiteral("Сметка"), 16) + PadRight(QStringLiteral("Наименование"), 74)
        << rule;
    QString titles = kIndent;
    for (const char* t : {"Нач.с-до ДТ", "Нач.с-до КТ", "Обороти ДТ", "Обороти КТ", "Салдо ДТ", "Салдо КТ"})
        titles += PadCenter(QString::fromUtf8(t), 12);
    out << titles << rule;
    // Running totals of the six columns, in the order of the values array below.
    double sum[6] = {0, 0, 0, 0, 0, 0};
    int done = 0;
    for (const HistRow& r : rows) {
        // Only the larger side of the month's turnover gives a balance. Debit 150.00 and kredit
        // 40.00 give Салдо ДТ 110.00 and Салдо КТ 0, and equal sides leave both at 0.
        const double debitBalance = r.debit > r.kredit ? Round2(r.debit - r.kredit) : 0;
        const double creditBalance = r.kredit > r.debit ? Round2(r.kredit - r.debit) : 0;
        const double values[6] = {r.dts, r.kts, r.debit, r.kredit, debitBalance, creditBalance};
        for (int i = 0; i < 6; ++i) sum[i] += values[i];
        out << kIndent + PadCenter(r.ans, 16) + PadRight(r.name, 74)
            << numbers({values[0], values[1], values[2], values[3], values[4], values[5]}) << rule;
        if (progress)
            progress(++done, static_cast<int>(rows.size()));
    }
    // The sums are rounded once more, because adding many two-decimal values in double can leave a
    // tail past the cent.
    out << numbers({Round2(sum[0]), Round2(sum[1]), Round2(sum[2]), Round2(sum[3]), Round2(sum[4]),
                    Round2(sum[5])})
        << rule << QString();
    const QStringList foot = revops::ReportFoot(now);
    // Empty foot lines stay empty, so only the non-empty lines get the margin.
    for (const QString& line : foot) out << (line.isEmpty() ? line : kIndent + line);
    return out;
}

// ---------------------------------------------------------------- operations by template

std::vector<TemplateOperation> ReadTemplateOperations(fb::Transaction& tr, int templateId, const QDate& from,
                                                      const QDate& to) {
    tr.ensureStarted();
    // The inner join to NORDERS keeps only operations that have a document row. There is no ORDER
    // BY, so rows come in the server's order.
    fb::Query q(tr,
                QStringLiteral("select o.DTANS, o.KTANS, o.DATE_R, o.AMOUNT, o.PRICE, o.OSN, n.INVOICE_NUM, "
                               "n.PKO_NUM from OPER o join NORDERS n on n.ORDER_ID = o.ORDER_ID where "
                               "o.DATE_R >= :d1 and o.DATE_R < :d2 and o.DEFKONT = :t"));
    // DATE_R carries the time of day: the last day is taken whole.
    q.bind(QStringLiteral("d1"), QDateTime(from, QTime(0, 0)));
    // The upper bound is the midnight after the last day and is exclusive. When from equals to,
    // the period covers that one day from 00:00 to just before the next midnight.
    q.bind(QStringLiteral("d2"), QDateTime(to.addDays(1), QTime(0, 0)));
    q.bind(QStringLiteral("t"), templateId);
    q.exec();
    std::vector<TemplateOperation> out;
    auto text = [&q](int i) { return q.value(i).toString().trimmed(); };
    while (q.next())
        out.push_back({text(0), text(1), q.value(2).toDate(), q.value(3).toDouble(), q.value(4).toDouble(),
                       text(5), text(6), text(7)});
    return out;
}

QStringList TemplateReportLines(const QString& institution, const QString& templateName, const QDate& from,
                                const QDate& to, const std::vector<TemplateOperation>& operations,
                                const QDateTime& now, const std::function<void(int, int)>& progress) {
    const QString rule = RepeatChar('-', 98);
    const QChar blank(QLatin1Char(' '));
    QStringList out;
    out << QString() << institution
        << QStringLiteral("Операции за %1 от:%2 до:%3").arg(templateName, revops::Day(from), revops::Day(to))
        << QString();
    out << QStringList{PadCenter(QStringLiteral("Сметка ДТ"), 16), PadRight(QStringLiteral("Сметка КТ"), 16),
                       PadRight(QStringLiteral("Дата"), 10),       PadRight(QStringLiteral("кол."), 5),
                       PadRight(QStringLiteral("Цена"), 12),       PadRight(QStringLiteral("Основание"), 18),
                       PadRight(QStringLiteral("фак.N:"), 10),     PadRight(QStringLiteral("ПКО"), 10)}
                   .join(blank) +
               blank
        << rule;
    double amount = 0, price = 0;
    int done = 0;
    for (const TemplateOperation& o : operations) {
        // The basis text is cut to 18 characters so a long one cannot shift the invoice and PKO
        // columns. The quantity cell is only 5 wide and widens through FitLeft when needed.
        out << QStringList{PadRight(o.dtAns, 16),       PadRight(o.ktAns, 16),
                           revops::Day(o.date),         FitLeft(Money(o.amount), 5),
                           FitLeft(Money(o.price), 12), PadRight(o.osn.left(18), 18),
                           PadRight(o.invoiceNum, 10),  PadRight(o.pkoNum, 10)}
                   .join(blank)
            << rule;
        amount += o.amount;
        price += o.price;
        if (progress)
            progress(++done, static_cast<int>(operations.size()));
    }
    // The total line shows the operation count, the sum of quantities and the sum of prices. The
    // sums are not rounded before Money formats them.
    out << QStringList{PadLeft(QStringLiteral("ОБЩО   "), 30),
                       FitLeft(QString::number(operations.size()) + QStringLiteral(" опр."), 7),
                       FitLeft(Money(amount) + QStringLiteral(" бр."), 14),
                       FitLeft(Money(price) + QStringLiteral(" лв."), 12)}
               .join(blank)
        << rule << QString() << revops::ReportFoot(now);
    return out;
}

}  // namespace closerep
