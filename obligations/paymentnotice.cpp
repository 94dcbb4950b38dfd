/*
 * Builds the payment notice of one invoice document in two layouts: a list of fixed-width text
 * lines for a character printer, and a PrintSheet of positioned items for a desktop printout. Both
 * layouts read the document with ReadInvoiceDocument by orderId and take both parties from the
 * global TCust and TIO records. Cells places texts at character columns for the text page. Writer
 * appends items to the sheet while moving a y cursor down in steps of kStep. TfrmQzDTF sends the
 * text page to the text viewer or straight to the printer, and TQDTF turns the sheet into a
 * printout for preview or PDF.
 */
#include "obligations/paymentnotice.h"

#include <QRegularExpression>

#include "cashdesk/qzprint.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/viewers/textviewer.h"
#include "platform/report/format.h"
#include "platform/report/report.h"

namespace {

// The same title heads the text page, the viewer window and the desktop printout.
const QString kTitle = QStringLiteral("ИЗВЕСТИЕ ЗА ПЛАЩАНЕ");
const QString kVatNote =
    QStringLiteral("\\За облагаеми сделки ДДС се начислява при извършване на плащането\\");

// Prices, values and totals in both layouts go through this one pattern, so they print alike.
QString money(double v) {
    return report::formatNumber(v, QStringLiteral("##0.00"));
}

// Shows a quantity with up to three decimals and drops trailing zeros together with a bare point.
// For example, 2.5 gives "2.500", which becomes "2.5"; 3 gives "3.000", which becomes "3"; 0 gives
// "0.000", which becomes "0".
QString amountText(double v) {
    return QString::number(v, 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// A line of the page with texts placed at their columns (1 based), each cut to its width; a text
// never starts over the one before it.
class Cells {
  public:
    // Trailing spaces past the target column are taken back first, so padding left by an earlier
    // cell does not push the text right. With the line "AB   " (5), at(3, "X") chops the line to
    // "AB", start stays 2, and the result is "ABX". With "ABCDEF", at(5, "X") finds the line still
    // too long, so start becomes 7 and the result is "ABCDEF X".
    Cells& at(int col, const QString& text, int width = -1) {
        const QString t = width >= 0 ? text.left(width) : text;
        int start = col - 1;
        if (line_.size() > start) {
            while (line_.endsWith(QLatin1Char(' ')) && line_.size() > start) line_.chop(1);
            if (line_.size() > start)
                start = line_.size() + 1;
        }
        line_ = PadRight(line_, start) + t;
        return *this;
    }
    // Padding added to reach a column never reaches the printed line.
    QString text() const {
        QString l = line_;
        while (l.endsWith(QLatin1Char(' '))) l.chop(1);
        return l;
    }

  private:
    QString line_;
};

}  // namespace

// The receiver fills columns 1 to 37 and the supplier starts at 38 with at most 34 characters, so
// a party line ends by column 71. The title is centred over 70 characters.
QStringList QzNoticePage(const PrintDocument& doc) {
    QStringList p;
    p << Cells().at(12, QStringLiteral("ПОЛУЧАТЕЛ")).at(44, QStringLiteral("ДОСТАВЧИК")).text();
    p << Cells().at(1, TCust.RNAME.trimmed(), 37).at(38, TIO.RInstitution.trimmed(), 34).text();
    p << Cells()
             .at(1, QStringLiteral("Гр./с.") + TCust.RNASMENAME.trimmed(), 37)
             .at(38, TIO.REkatteName.trimmed(), 34)
             .text();
    p << Cells()
             .at(1, QStringLiteral("Ул.N:") + TCust.RAddr.trimmed(), 37)
             .at(38, TIO.RAddress.trimmed(), 34)
             .text();
    // The tax number has no width limit. A long one pushes the supplier's label one space past its
    // end instead of to column 38.
    p << Cells()
             .at(1, QStringLiteral("Дан.N:/Егн на физ.лице/"))
             .at(23, TCust.REGN.trimmed())
             .at(38, QStringLiteral("N:от НДР:"))
             .at(47, TIO.RDnom.trimmed(), 25)
             .text();
    p << Cells()
             .at(1, QStringLiteral("Булстат:") + TCust.RBULSTAT.trimmed(), 37)
             .at(38, QStringLiteral("Булстат %1 ").arg(TIO.RBulstat.trimmed()), 34)
             .text();
    p << Cells().at(1, QStringLiteral("Банка:")).at(17, QStringLiteral("Банкова с-ка N:")).text();
    p << Cells()
             .at(1, QStringLiteral("МОЛ:") + TCust.RMOL.trimmed(), 37)
             .at(38, QStringLiteral("Банка:"))
             .at(47, QStringLiteral("Банкова с-ка N:"))
             .text();
    p << Cells()
             .at(1, QStringLiteral("Място на сделката"))
             .at(18, TIO.REkatteName.trimmed(), 20)
             .at(38, QStringLiteral("МОЛ. ") + TIO.RMol.trimmed(), 34)
             .text();
    p << QString();
    {
        // The title is the upper-cased kTitle followed by "number/dd.MM.yyyy". It is centred
        // within 70 characters and then loses its right-hand padding.
        QString title = PadCenter(QStringLiteral("%1 %2 ").arg(
                                      kTitle.toUpper(), doc.invoiceNum.trimmed() + QStringLiteral("/") +
                                                            doc.dateO.toString(QStringLiteral("dd.MM.yyyy"))),
                                  70);
        while (title.endsWith(QLatin1Char(' '))) title.chop(1);
        p << title;
    }
    p << QString();
    p << Cells()
             .at(1, QStringLiteral("Наименование на стоката или услугата"))
             .at(42, QStringLiteral("Мярка "))
             .at(48, QStringLiteral("Колич."))
             .at(54, QStringLiteral("Ед.цена"))
             .at(62, QStringLiteral("Стойност"))
             .text();
    // The description is cut and padded to 40 characters, leaving column 41 blank before the unit.
    // Each numeric field is right-aligned and ends just before the next column: 42+6=48, 48+6=54,
    // 54+8=62, and the value ends at 62+10-1=71.
    for (const PrintLine& l : doc.lines)
        p << Cells()
                 .at(1, PadRight(l.osn.trimmed().left(40), 40))
                 .at(42, PadCenter(l.measure.trimmed(), 6), 6)
                 .at(48, PadLeft(amountText(l.amount), 6), 6)
                 .at(54, PadLeft(money(l.price), 8), 8)
                 .at(62, PadLeft(money(l.value), 10), 10)
                 .text();
    p << QString();
    // The sum starts at 63 with width 9, so it also ends at column 71, under the line values.
    p << Cells().at(54, QStringLiteral("Всичко:")).at(63, PadLeft(FormatSum(doc.items), 9)).text();
    p << QStringLiteral("Словом:");
    // When the total is null, the words line is left empty instead of spelling out a sum.
    p << (doc.totalNull ? QString() : SumInWords(doc.total));
    p << kVatNote;
    p << QString();
    p << Cells().at(44, QStringLiteral("Отг. за СО /за Доставчика/")).text();
    p << Cells().at(44, TIO.CurUserName.trimmed(), 33).text();
    p << QString();
    p << Cells().at(48, QStringLiteral("Подпис:..........")).text();
    p << Cells().at(55, QStringLiteral("\\Съставил\\")).text();
    return p;
}

namespace {

// kWidth is the full width that the sheet's items span, and kStep is the height of one text line.
// Every vertical move is a multiple of kStep.
constexpr double kWidth = 190;
constexpr double kStep = 4.6;

// Each item is placed at the current y. Callers move y with next() between rows, so items written
// before the next call share a row.
class Writer {
  public:
    explicit Writer(PrintSheet& s) : s_(s) {}
    double y = 0;
    // A scaled text grows its item's height by the same factor, so the 1.6 title takes 1.6 steps.
    void text(double x, double w, const QString& t, bool bold = false,
              int flags = Qt::AlignLeft | Qt::AlignVCenter, double scale = 1) {
        PrintSheet::Item i;
        i.x = x;
        i.y = y;
        i.w = w;
        i.h = kStep * scale;
        i.text = t;
        i.flags = flags;
        i.bold = bold;
        i.scale = scale;
        s_.items.push_back(i);
    }
    // A horizontal rule at the current y; only its width is set.
    void line(double x1, double x2) {
        PrintSheet::Item i;
        i.isLine = true;
        i.x = x1;
        i.y = y;
        i.w = x2 - x1;
        s_.items.push_back(i);
    }
    // A box takes an explicit top instead of y, so it can be drawn after the rows it encloses.
    void box(double x, double top, double w, double h) {
        PrintSheet::Item i;
        i.isLine = true;
        i.x = x;
        i.y = top;
        i.w = w;
        i.h = h;
        s_.items.push_back(i);
    }
    void next(double lines = 1) { y += kStep * lines; }

  private:
    PrintSheet& s_;
};

}  // namespace

PrintSheet NoticeSheet(const PrintDocument& doc) {
    PrintSheet sheet;
    sheet.font = WinPrintoutFont();
    Writer w(sheet);
    // Each party box is 93 wide and the supplier box starts at 97, which leaves a gap of 4 and
    // ends it at 190, the full width. kLabel is the width of a label cell.
    constexpr double kHalf = 93, kRight = 97, kLabel = 38;
    // top is kept so that both boxes can later span the rows written below it.
    const double top = w.y;
    w.next(0.2);
    w.text(2, kHalf - 4, QStringLiteral("ПОЛУЧАТЕЛ:"), true);
    w.text(kRight + 2, kHalf - 4, QStringLiteral("ДОСТАВЧИК"), true);
    w.next();
    // An empty label gives the value the box's whole inner width. An empty value prints the label
    // alone, which leaves the bank fields to be filled by hand.
    const QList<QPair<QString, QString>> left = {
        {QString(), TCust.RNAME.trimmed()},
        {QStringLiteral("Гр./с."), TCust.RNASMENAME.trimmed()},
        {QStringLiteral("Ул.N:"), TCust.RAddr.trimmed()},
        {QStringLiteral("Дан.N:/Егн за физ.лице/"), TCust.REGN.trimmed()},
        {QStringLiteral("БУЛСТАТ"), TCust.RBULSTAT.trimmed()},
        {QStringLiteral("Банк. с/ка"), QString()},
        {QStringLiteral("М.О.Л."), TCust.RMOL.trimmed()}};
    const QList<QPair<QString, QString>> right = {
        {QString(), TIO.RInstitution.trimmed()},
        {QStringLiteral("гр./с."), TIO.REkatteName.trimmed()},
        {QString(), TIO.RAddress.trimmed()},
        {QString(), QStringLiteral("Булстат %1 Дан.N: %2").arg(TIO.RBulstat.trimmed(), TIO.RDnom.trimmed())},
        {QStringLiteral("Банк. с/ка"), QString()},
        {QStringLiteral("Банков код"), QString()},
        {QStringLiteral("Банка"), QString()},
        {QStringLiteral("М.О.Л."), TIO.RMol.trimmed()}};
    const auto cell = [&w](double x, const QPair<QString, QString>& c) {
        if (c.first.isEmpty()) {
            w.text(x + 2, kHalf - 4, c.second);
        } else {
            w.text(x + 2, kLabel, c.first);
            w.text(x + 2 + kLabel, kHalf - 4 - kLabel, c.second);
        }
    };
    // The two lists are walked side by side. The left list has 7 rows and the right has 8, so the
    // loop runs 8 times and the last row carries only the supplier's М.О.Л.
    for (int i = 0; i < std::max(left.size(), right.size()); ++i) {
        if (i < left.size())
            cell(0, left[i]);
        if (i < right.size())
            cell(kRight, right[i]);
        w.next();
    }
    w.next(0.2);
    // Both boxes are 0.2 + 1 + 8 + 0.2 = 9.4 steps high, which is 43.24 units.
    w.box(0, top, kHalf, w.y - top);
    w.box(kRight, top, kHalf, w.y - top);
    w.next(0.5);
    w.text(0, kLabel, QStringLiteral("Място на сделката:"));
    w.text(kLabel, kWidth - kLabel, TIO.REkatteName.trimmed());
    w.next(2);
    w.text(0, kWidth, kTitle.toUpper(), true, Qt::AlignCenter, 1.6);
    w.next(1.8);
    w.text(40, 10, QStringLiteral("N:"));
    w.text(50, 40, doc.invoiceNum.trimmed(), true);
    w.text(95, 12, QStringLiteral("Дата"));
    w.text(107, 30, doc.dateO.toString(QStringLiteral("dd.MM.yyyy")), true);
    w.text(150, 40, QStringLiteral("ОРИГИНАЛ"), true, Qt::AlignRight | Qt::AlignVCenter);
    w.next(1.5);

    // The lines: text, unit, quantity, price and value.
    const double cols[] = {0, 110, 128, 146, 168, kWidth};
    w.line(0, kWidth);
    w.text(cols[0] + 1, cols[1] - cols[0] - 2, QStringLiteral("НАИМЕНОВАНИЕ  /ШИФЪР НА СТОКАТА/   УСЛУГАТА"),
           true);
    w.text(cols[1], cols[2] - cols[1], QStringLiteral("Мярка"), true, Qt::AlignCenter);
    w.text(cols[2], cols[3] - cols[2] - 1, QStringLiteral("Колич."), true, Qt::AlignRight | Qt::AlignVCenter);
    w.text(cols[3], cols[4] - cols[3] - 1, QStringLiteral("Ед. Цена"), true,
           Qt::AlignRight | Qt::AlignVCenter);
    w.text(cols[4], cols[5] - cols[4] - 1, QStringLiteral("Стойност"), true,
           Qt::AlignRight | Qt::AlignVCenter);
    w.next();
    w.line(0, kWidth);
    for (const PrintLine& l : doc.lines) {
        w.text(cols[0] + 1, cols[1] - cols[0] - 2, l.osn.trimmed());
        w.text(cols[1], cols[2] - cols[1], l.measure.trimmed(), false, Qt::AlignCenter);
        w.text(cols[2], cols[3] - cols[2] - 1, amountText(l.amount), false,
               Qt::AlignRight | Qt::AlignVCenter);
        w.text(cols[3], cols[4] - cols[3] - 1, money(l.price), false, Qt::AlignRight | Qt::AlignVCenter);
        w.text(cols[4], cols[5] - cols[4] - 1, money(l.value), false, Qt::AlignRight | Qt::AlignVCenter);
        w.next();
    }
    w.line(0, kWidth);
    w.next(0.3);
    // The total's label spans the quantity and price columns, 128 to 168, and its value sits under
    // the value column.
    w.text(cols[2], cols[4] - cols[2], QStringLiteral("Всичко стойност"), true);
    w.text(cols[4], cols[5] - cols[4] - 1, money(doc.items), true, Qt::AlignRight | Qt::AlignVCenter);
    w.next(1.5);
    w.text(0, 50, QStringLiteral("Обща стойност(словом)"));
    // As on the text page, a null total leaves the words empty.
    w.text(50, kWidth - 50, doc.totalNull ? QString() : SumInWords(doc.total), true);
    w.next(2);
    w.text(0, 50, QStringLiteral("Отговорен за С.О."));
    w.text(50, 60, TIO.CurUserName.trimmed());
    w.text(115, 75, QStringLiteral("Съставил:............................................."));
    w.next();
    w.text(115, 75, QStringLiteral("/Подпис/"), false, Qt::AlignCenter);
    w.next(2);
    w.text(0, kWidth, kVatNote);
    w.next();
    return sheet;
}

// The document is read from the database again on every call, so each Preview or Print shows its
// current state.
QStringList TfrmQzDTF::page() const {
    return QzNoticePage(ReadInvoiceDocument(Datam->db, orderId));
}

void TfrmQzDTF::Preview() const {
    QStringList lines = page();
    ShowTextViewer2(lines, kTitle, true, true);
}

void TfrmQzDTF::Print() const {
    PrintQzPageDirect(page());
}

// Like page(), this reads the document again on each call.
PrintSheet TQDTF::sheet() const {
    return NoticeSheet(ReadInvoiceDocument(Datam->db, orderId));
}

void TQDTF::Preview() const {
    // The printout is built afresh for each preview, with kTitle as its title.
    auto p = sheet().printout(kTitle);
    report::preview(*p);
}

// Returns whatever report::printToPdf reports for the given path.
bool TQDTF::PrintToPdf(const QString& path) const {
    auto p = sheet().printout(kTitle);
    return report::printToPdf(*p, path);
}
