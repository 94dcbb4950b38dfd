/*
 * Lays out the Windows invoice and cash receipt order printouts as a flat list of placed texts and
 * lines in a PrintSheet, then paints that list through report::PagePrintout for preview or PDF.
 * Writer appends items at a running vertical position y, in millimetres on the sheet, and callers
 * move y explicitly, so the order of the items and of the next calls is the layout. InvoiceSheet
 * and OrderSheet take the document from printdata and the party texts from the shared TIO and
 * TCust records. OrderSheet appends receipt slips built from the same OrderTexts it uses for the
 * order. TQinvoiceF and TQorderF reread the document from the database on each preview or PDF
 * print.
 */
#include "cashdesk/qprint.h"

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "platform/report/format.h"

namespace {

constexpr double kWidth = 190;  // A4 portrait within 10 mm margins
constexpr double kStep = 4.4;   // one line of the sheet's font

// Every money cell and sum goes through this one pattern, so invoice and order amounts print
// alike.
QString money(double v) {
    return report::formatNumber(v, QStringLiteral("##0.00"));
}

QString dateText(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Places the sheet's items line by line.
class Writer {
  public:
    explicit Writer(PrintSheet& sheet) : s_(sheet) {}

    // The top of the current line: each added item takes it, and only next and wrapped move it, so
    // several items can share a line before the writer advances.
    double y = 0;

    // Returns a reference into the items vector, which stays valid only until the next push_back,
    // so callers must finish changing the item before adding another.
    PrintSheet::Item& text(double x, double w, const QString& t, int flags = Qt::AlignLeft | Qt::AlignVCenter,
                           double h = kStep) {
        PrintSheet::Item i;
        i.x = x;
        i.y = y;
        i.w = w;
        i.h = h;
        i.text = t;
        i.flags = flags;
        s_.items.push_back(i);
        return s_.items.back();
    }
    // The box height grows with scale so a larger heading fits, and scale is stored so the painter
    // can enlarge the font to match.
    PrintSheet::Item& bold(double x, double w, const QString& t, int flags = Qt::AlignLeft | Qt::AlignVCenter,
                           double scale = 1) {
        PrintSheet::Item& i = text(x, w, t, flags, kStep * scale);
        i.bold = true;
        i.scale = scale;
        return i;
    }
    // A whole line of text, word-wrapped over as many lines as given.
    void wrapped(double x, double w, const QString& t, int lines) {
        // Unlike text, wrapped moves y past its own box.
        text(x, w, t, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, kStep * lines);
        y += kStep * lines;
    }
    // A horizontal rule: h stays 0, which the painter takes as a line rather than a box.
    void line(double x1, double x2) {
        PrintSheet::Item i;
        i.isLine = true;
        i.x = x1;
        i.y = y;
        i.w = x2 - x1;
        s_.items.push_back(i);
    }
    // Takes its own top, unlike the other adders, so a frame can be drawn after its contents once
    // their height is known.
    void box(double x, double yTop, double w, double h) {
        PrintSheet::Item i;
        i.isLine = true;
        i.x = x;
        i.y = yTop;
        i.w = w;
        i.h = h;
        s_.items.push_back(i);
    }
    // Steps can be fractional; for example, next(0.5) moves y by 2.2.
    void next(double lines = 1) { y += kStep * lines; }

  private:
    PrintSheet& s_;
};

struct Column {
    QString title;
    double width;
    Qt::Alignment align;
};

// A table: titles in a framed row, one framed row per line.
void table(Writer& w, const std::vector<Column>& columns, const std::vector<QStringList>& rows) {
    // Each cell is inset 1 on both sides of its box; a short row prints empty cells, and cells
    // beyond the columns are ignored.
    auto row = [&](const QStringList& cells, bool titles) {
        double x = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            const QString cell = c < size_t(cells.size()) ? cells[int(c)] : QString();
            // Titles are always centred, whatever the column's alignment.
            const int flags = (titles ? Qt::AlignHCenter : int(columns[c].align)) | Qt::AlignVCenter;
            if (titles)
                w.bold(x + 1, columns[c].width - 2, cell, flags);
            else
                w.text(x + 1, columns[c].width - 2, cell, flags);
            w.box(x, w.y, columns[c].width, kStep);
            x += columns[c].width;
        }
        // Every row is one kStep high and its flags carry no word wrap, so a long cell stays on
        // one line.
        w.next();
    };
    QStringList titles;
    for (const Column& c : columns) titles << c.title;
    row(titles, true);
    for (const QStringList& r : rows) row(r, false);
}

struct OrderTexts {
    QString title1, title2, receiptTitle1, heading, number;
    QStringList payer;
    QString total, basis, words, running;
};

// receipts == 2 changes only the spacing in title2 and in the payer's number line.
OrderTexts orderTexts(const PrintDocument& doc, int paymentKind, int receipts) {
    const bool two = receipts == 2;
    OrderTexts t;
    t.title1 = QStringLiteral("%1  %2").arg(TIO.RInstitution.trimmed(), TIO.REkatteName.trimmed());
    t.receiptTitle1 = QStringLiteral("%1 %2").arg(TIO.RInstitution.trimmed(), TIO.REkatteName.trimmed());
    t.title2 = (two ? QStringLiteral("%1 ЕИК %2 ДДС.N: %3") : QStringLiteral("%1 ЕИК %2 ДДС N: %3"))
                   .arg(TIO.RAddress.trimmed(), TIO.RBulstat.trimmed(), TIO.RDnom.trimmed());
    // Kind 0 gets the cash receipt order heading; any other kind gets the receipt heading.
    t.heading = paymentKind == 0 ? QStringLiteral("ПРИХОДЕН КАСОВ ОРДЕР N:") : QStringLiteral("КВИТАНЦИЯ N:");
    t.number = PkoNumberText(doc);
    t.payer = {QStringLiteral("ВНОСИТЕЛ %1 ").arg(TCust.RNAME.trimmed()),
               QStringLiteral("%1  %2 ").arg(TCust.RNASMENAME.trimmed(), TCust.RAddr.trimmed()),
               (two ? QStringLiteral("ДДС N: %1 ЕИК/ЕГН:%2 ") : QStringLiteral("ДДС N: %1 ЕИК/ЕГН: %2 "))
                   .arg(TCust.RVATN.trimmed(), CustIdNumber().trimmed()),
               QStringLiteral("МОЛ: %1").arg(TCust.RMOL.trimmed())};
    t.total =
        QStringLiteral("Общо внесена сума %1 лв на дата %2").arg(FormatSum(doc.total), dateText(doc.dateO));
    t.basis = QStringLiteral("Осн. %1 лв по ордер N: %2").arg(doc.osn.trimmed(), t.number);
    // The total is rounded to two decimals before it is spelled out, whereas the invoice spells
    // out doc.total as it is.
    t.words = SumInWords(Round2(doc.total));
    // running collects all lines into one text, each ending in a newline; a slip counts those
    // newlines to size its box, so three lines give a box three steps high.
    for (const PrintLine& l : doc.lines)
        t.running = QStringLiteral("%1 Kол.%2, Eд.цена: %3, Стойност: %4, Основание: %5 ")
                        .arg(t.running, report::formatNumber(l.amount, QStringLiteral("##0")), money(l.price),
                             money(l.value), l.osn.trimmed() + QStringLiteral("\n"));
    return t;
}

// Draws one slip below a rule at the current y and leaves y after its signatures, so the next slip
// follows directly.
void orderReceipt(Writer& w, const OrderTexts& t) {
    w.line(0, kWidth);
    w.next(0.5);
    w.bold(0, kWidth, t.receiptTitle1, Qt::AlignHCenter | Qt::AlignVCenter);
    w.next();
    w.text(0, kWidth, t.title2, Qt::AlignHCenter | Qt::AlignVCenter);
    w.next(1.3);
    w.bold(0, kWidth, QStringLiteral("КВИТАНЦИЯ N: ") + t.number, Qt::AlignHCenter | Qt::AlignVCenter, 1.2);
    w.next(1.5);
    for (const QString& p : t.payer) {
        w.text(0, kWidth, p);
        w.next();
    }
    w.text(0, kWidth, t.total);
    w.next();
    w.wrapped(0, kWidth, QStringLiteral("Словом: ") + t.words, 1);
    // The box keeps at least one line even with no document lines; trimming drops the last
    // newline, which was already counted.
    const int runningLines = std::max(1, int(t.running.count(QLatin1Char('\n'))));
    w.wrapped(0, kWidth, t.running.trimmed(), runningLines);
    w.next(0.5);
    w.text(0, 95, QStringLiteral("Съставил............................"));
    w.text(100, 90, QStringLiteral("Вносител......................"));
    w.next();
    w.text(0, 95, QStringLiteral("/Подпис/"), Qt::AlignHCenter | Qt::AlignVCenter);
    w.text(100, 90, QStringLiteral("/Подпис/"), Qt::AlignHCenter | Qt::AlignVCenter);
    w.next(1.5);
}

void preview(const PrintSheet& sheet, const QString& name) {
    auto p = sheet.printout(name);
    report::preview(*p);
}

bool toPdf(const PrintSheet& sheet, const QString& name, const QString& path) {
    auto p = sheet.printout(name);
    return report::printToPdf(*p, path);
}

}  // namespace

// Returns only text items, in the order they were added; lines and boxes are skipped.
QStringList PrintSheet::texts() const {
    QStringList out;
    for (const Item& i : items)
        if (!i.isLine)
            out << i.text;
    return out;
}

// Matches a whole item text exactly, not a substring.
bool PrintSheet::contains(const QString& text) const {
    return texts().contains(text);
}

std::unique_ptr<report::PagePrintout> PrintSheet::printout(const QString& documentName) const {
    auto p = std::make_unique<report::PagePrintout>();
    p->documentName = documentName;
    p->pages = 1;
    // The lambda copies items and font, so the printout no longer depends on the sheet; the page
    // index is ignored because there is one page.
    p->paint = [items = items, base = font](report::Canvas& c, int) {
        for (const Item& i : items) {
            if (i.isLine) {
                // Line items with a height are boxes; those without one are horizontal rules.
                if (i.h > 0)
                    c.box(i.x, i.y, i.w, i.h);
                else
                    c.line(i.x, i.y, i.x + i.w, i.y);
                continue;
            }
            QFont f = base;
            // An item's bold only adds weight, so a bold base font stays bold for every item.
            f.setBold(base.bold() || i.bold);
            // scale multiplies the base size; for example, 1.5 on an 8-point font paints at 12
            // points.
            if (i.scale != 1)
                f.setPointSizeF(base.pointSizeF() * i.scale);
            c.setFont(f);
            c.text(i.x, i.y, i.w, i.h, i.text, i.flags);
        }
    };
    return p;
}

// Starts from an 8-point sans font; with settings present, a blank name or a size of 0 or less
// keeps that part, while the four style bits always set bold, italic, underline and strike-out.
QFont WinPrintoutFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8);
    if (Datam && Datam->settings.winPrintFont) {
        const FontSettings& s = *Datam->settings.winPrintFont;
        if (!s.name.trimmed().isEmpty())
            f.setFamily(s.name.trimmed());
        if (s.size > 0)
            f.setPointSize(s.size);
        f.setBold(s.style & 1);
        f.setItalic(s.style & 2);
        f.setUnderline(s.style & 4);
        f.setStrikeOut(s.style & 8);
    }
    return f;
}

// Builds the invoice from the top down: party frames, title, lines table, sums, text fields and
// signatures; now supplies only the time of the tax event line.
PrintSheet InvoiceSheet(const PrintDocument& doc, const QString& caption, int paymentKind,
                        const QDateTime& now) {
    PrintSheet sheet;
    sheet.font = WinPrintoutFont();
    Writer w(sheet);
    const InvoiceBankTexts bank = InvoiceBank(doc);
    constexpr double kHalf = 93, kRight = 97;

    // The parties, framed side by side.
    const double top = w.y;
    w.next(0.2);
    w.bold(2, kHalf - 4, QStringLiteral("ПОЛУЧАТЕЛ:"));
    w.bold(kRight + 2, kHalf - 4, QStringLiteral("ДОСТАВЧИК"));
    w.next();
    const QStringList left = {TCust.RNAME.trimmed(),
                              TCust.RNASMENAME.trimmed(),
                              TCust.RAddr.trimmed(),
                              QStringLiteral("МОЛ: ") + TCust.RMOL.trimmed(),
                              QStringLiteral("ЕИК/ЕГН: ") + CustIdNumber().trimmed(),
                              QStringLiteral("ДДС N: ") + TCust.RVATN.trimmed()};
    const QStringList right = {TIO.RInstitution.trimmed(),
                               TIO.REkatteName.trimmed(),
                               TIO.RAddress.trimmed(),
                               InstitutionIdsText(),
                               QStringLiteral("МОЛ: ") + TIO.RMol.trimmed(),
                               QStringLiteral("IBAN: ") + bank.iban,
                               QStringLiteral("BIC: ") + bank.bic,
                               QStringLiteral("Банка: ") + bank.bank,
                               bank.branch};
    // Rows continue while either column has text; both frames take the full height, so the
    // customer's six entries sit beside the supplier's nine with space below.
    for (int i = 0; i < std::max(left.size(), right.size()); ++i) {
        if (i < left.size())
            w.text(2, kHalf - 4, left[i]);
        if (i < right.size())
            w.text(kRight + 2, kHalf - 4, right[i]);
        w.next();
    }
    w.next(0.2);
    w.box(0, top, kHalf, w.y - top);
    w.box(kRight, top, kHalf, w.y - top);
    w.next(0.5);
    w.text(0, kWidth, QStringLiteral("Място на сделката: ") + TIO.REkatteName.trimmed());
    w.next(1.5);

    // The title.
    w.bold(0, kWidth, QStringLiteral("%1  N: %2").arg(caption.toUpper(), doc.invoiceNum.trimmed()),
           Qt::AlignHCenter | Qt::AlignVCenter, 1.5);
    w.next(1.6);
    w.text(0, kWidth, QStringLiteral("Дата ") + dateText(doc.dateO), Qt::AlignHCenter | Qt::AlignVCenter);
    w.next();
    w.bold(0, kWidth, QStringLiteral("ОРИГИНАЛ"), Qt::AlignHCenter | Qt::AlignVCenter, 1.2);
    w.next(1.8);

    // The lines.
    std::vector<QStringList> rows;
    for (const PrintLine& l : doc.lines)
        rows.push_back(
            {l.osn.trimmed(), l.measure.trimmed(), money(l.amount), money(l.price), money(l.value)});
    table(w,
          {{QStringLiteral("НАИМЕНОВАНИЕ  /ШИФЪР НА СТОКАТА/   УСЛУГАТА"), 100, Qt::AlignLeft},
           {QStringLiteral("Мярка"), 16, Qt::AlignHCenter},
           {QStringLiteral("Кол."), 20, Qt::AlignRight},
           {QStringLiteral("Ед. Цена"), 25, Qt::AlignRight},
           {QStringLiteral("Стойност"), 29, Qt::AlignRight}},
          rows);
    w.next(0.5);

    // The summary.
    const std::vector<std::pair<QString, QString>> sums = {
        {QStringLiteral("Сума"), money(doc.items)},
        {QStringLiteral("Данъчна основа"), money(doc.base)},
        {QStringLiteral("ДДС %"), report::formatNumber(doc.ddsRate, QStringLiteral("##0.00%"))},
        {QStringLiteral("Начислен ДДС"), money(doc.vat)},
        {QStringLiteral("Сума за плащане"), money(doc.total)}};
    for (const auto& [label, value] : sums) {
        w.text(100, 57, label, Qt::AlignRight | Qt::AlignVCenter);
        // The payable sum is the only bold value, and it is found by its label text.
        if (label == QStringLiteral("Сума за плащане"))
            w.bold(161, 28, value, Qt::AlignRight | Qt::AlignVCenter);
        else
            w.text(161, 28, value, Qt::AlignRight | Qt::AlignVCenter);
        w.next();
    }
    w.next(0.5);
    w.text(0, 45, QStringLiteral("Обща стойност(словом)"));
    // A null total leaves the words blank rather than spelling out zero.
    w.bold(45, kWidth - 45, doc.totalNull ? QString() : SumInWords(doc.total));
    w.next();
    w.text(0, 45, QStringLiteral("Дата на данъчно събитие"));
    w.text(45, kWidth - 45, DateWithTime(doc.dateO, now));
    w.next();
    w.text(0, 45, QStringLiteral("Начин на плащане:"));
    w.text(45, kWidth - 45, InvoicePaymentText(doc, paymentKind));
    w.next();
    w.text(0, 45, QStringLiteral("Основание за прилагане:"));
    w.text(45, kWidth - 45, doc.applyOsn.trimmed());
    w.next();
    w.text(0, 45, QStringLiteral("Забележки:"));
    w.text(45, kWidth - 45, doc.notes.trimmed());
    w.next(2);

    // The signatures.
    w.text(0, 40, QStringLiteral("Получил:..................."));
    // Receiver entries 2, 3 and 4 go beside the three labels on the left.
    w.text(40, 55, TCust.Receiver[2].trimmed());
    w.text(100, 20, QStringLiteral("Съставил"));
    w.text(120, 70, TIO.CurUserName.trimmed());
    w.next();
    w.text(0, 40, QStringLiteral("Л.К.N:/дата"));
    w.text(40, 55, TCust.Receiver[3].trimmed());
    w.next();
    w.text(0, 40, QStringLiteral("Пълномощно N:/дата"));
    w.text(40, 55, TCust.Receiver[4].trimmed());
    w.next(1.5);
    w.text(0, 95, QStringLiteral("/Подпис/"), Qt::AlignHCenter | Qt::AlignVCenter);
    w.text(100, 90, QStringLiteral("/Подпис/"), Qt::AlignHCenter | Qt::AlignVCenter);
    return sheet;
}

// receipts is passed to orderTexts and is also the number of slips appended after the order; with
// 0, no slip is added.
PrintSheet OrderSheet(const PrintDocument& doc, int paymentKind, int receipts, const QDateTime& now) {
    PrintSheet sheet;
    sheet.font = WinPrintoutFont();
    Writer w(sheet);
    const OrderTexts t = orderTexts(doc, paymentKind, receipts);

    w.bold(0, kWidth, t.title1, Qt::AlignHCenter | Qt::AlignVCenter);
    w.next();
    w.text(0, kWidth, t.title2, Qt::AlignHCenter | Qt::AlignVCenter);
    w.next(1.3);
    w.bold(0, kWidth, t.heading + QStringLiteral(" ") + t.number, Qt::AlignHCenter | Qt::AlignVCenter, 1.3);
    w.next(1.6);
    for (const QString& p : t.payer) {
        w.text(0, kWidth, p);
        w.next();
    }
    w.next(0.5);
    std::vector<QStringList> rows;
    for (const PrintLine& l : doc.lines)
        rows.push_back({l.dtAns.trimmed(), l.ktAns.trimmed(), money(l.value), l.osn.trimmed(),
                        report::formatNumber(l.amount, QStringLiteral("##0")), money(l.price)});
    table(w,
          {{QStringLiteral("Сметка ДТ"), 22, Qt::AlignLeft},
           {QStringLiteral("Сметка КТ"), 22, Qt::AlignLeft},
           {QStringLiteral("Стойност"), 24, Qt::AlignRight},
           {QStringLiteral("Текст/основание"), 84, Qt::AlignLeft},
           {QStringLiteral("Кол."), 14, Qt::AlignRight},
           {QStringLiteral("Ед.цена"), 24, Qt::AlignRight}},
          rows);
    w.next(0.5);
    w.text(0, kWidth, t.total);
    w.next();
    w.text(0, kWidth, t.basis);
    w.next();
    // The words take one wrapped line and advance y, so the author line below starts on the next
    // line without a call to next.
    w.wrapped(0, kWidth, QStringLiteral("Словом: ") + t.words, 1);
    w.text(0, 70, QStringLiteral("Съставил: ") + TIO.CurUserName.trimmed());
    w.text(70, 45, QStringLiteral("Реф. ") + doc.ref.trimmed());
    w.text(115, 75, QStringLiteral("Дата ") + DateWithTime(doc.dateR, now));
    w.next(2);
    w.text(0, 95, QStringLiteral("Съставил............................"));
    w.text(100, 90, QStringLiteral("Вносител......................"));
    w.next();
    w.text(0, 95, QStringLiteral("/Подпис/"), Qt::AlignHCenter | Qt::AlignVCenter);
    w.text(100, 90, QStringLiteral("/Подпис/"), Qt::AlignHCenter | Qt::AlignVCenter);
    w.next(2);
    for (int i = 0; i < receipts; ++i) orderReceipt(w, t);
    return sheet;
}

// Rereads the document on every call, so a preview or PDF shows the database as it is at that
// moment.
PrintSheet TQinvoiceF::sheet() const {
    return InvoiceSheet(ReadInvoiceDocument(Datam->db, orderId), caption, paymentKind);
}

// The preview's document name is the caption in upper case, the same name the PDF print uses.
void TQinvoiceF::Preview() const {
    preview(sheet(), caption.toUpper());
}

bool TQinvoiceF::PrintToPdf(const QString& path) const {
    return toPdf(sheet(), caption.toUpper(), path);
}

PrintSheet TQorderF::sheet() const {
    return OrderSheet(ReadOrderDocument(Datam->db, orderId), paymentKind, receipts_);
}

void TQorderF::Preview() const {
    preview(sheet(), QStringLiteral("ПКО"));
}

bool TQorderF::PrintToPdf(const QString& path) const {
    return toPdf(sheet(), QStringLiteral("ПКО"), path);
}
