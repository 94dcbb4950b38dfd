/*
 * Lays out and prints reports through QPainter. render paginates a Printout once for the target
 * device and then paints the chosen pages; PDF output, the preview and the print dialog all go
 * through it. Canvas turns millimetre coordinates taken from the page rectangle's corner into
 * device units for PagePrintout's callbacks. TableReport splits its columns into bands that fit
 * the page width. For each band it flows the header lines, the title row, the data rows, the
 * totals and the footer lines over pages. paginate stores the pages, heights and widths that
 * paintPage reads, so paintPage relies on paginate having run first on the same device.
 */
#include "platform/report/report.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "platform/ui/uiservice.h"

namespace report {

namespace {

QFont defaultFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8);
    return f;
}

// Device units per millimetre come from the logical DPI, with 96 when the painter has no device:
// 96 / 25.4 ≈ 3.78.
double devicePerMm(const QPainter& painter) {
    const QPaintDevice* d = painter.device();
    return (d ? d->logicalDpiX() : 96) / 25.4;
}

// The report's own lines (its header above the table, its footer below) as printed: each split
// at its line breaks, then wrapped at the words so that no line runs past the right margin (a
// word wider than the page is broken where it reaches it).
QStringList pageLines(const QStringList& lines, const QFontMetricsF& fm, double width) {
    QStringList out;
    for (const QString& text : lines) {
        for (const QString& line : text.split(u'\n')) {
            if (fm.horizontalAdvance(line) <= width) {
                out << line;
                continue;
            }
            QString current;
            for (const QString& word : line.split(u' ')) {
                const QString joined = current.isEmpty() ? word : current + u' ' + word;
                if (fm.horizontalAdvance(joined) <= width) {
                    current = joined;
                    continue;
                }
                if (!current.isEmpty())
                    out << current;
                current = word;
                // A word still wider than the page is cut into the longest prefixes that fit, at
                // least one character each so the loop always advances; what remains stays in
                // current and can join the next word.
                while (current.size() > 1 && fm.horizontalAdvance(current) > width) {
                    qsizetype fit = 1;
                    while (fit < current.size() && fm.horizontalAdvance(current.left(fit + 1)) <= width)
                        ++fit;
                    out << current.left(fit);
                    current = current.mid(fit);
                }
            }
            // The last piece is kept even when empty, so an empty line in the text still takes a
            // printed line.
            out << current;
        }
    }
    return out;
}

}  // namespace

// The default page is A4 portrait with 10 mm margins on every side.
Printout::Printout()
    : pageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                 QPageLayout::Millimeter) {}

// ---------------------------------------------------------------- Canvas

Canvas::Canvas(QPainter& painter, const QRectF& pageRect)
    : p_(painter), page_(pageRect), dpmm_(devicePerMm(painter)) {}

double Canvas::widthMm() const {
    return page_.width() / dpmm_;
}
double Canvas::heightMm() const {
    return page_.height() / dpmm_;
}
double Canvas::toDevice(double mm) const {
    return mm * dpmm_;
}
double Canvas::toMm(double device) const {
    return device / dpmm_;
}

QRectF Canvas::rectMm(double x, double y, double w, double h) const {
    // x and y are millimetres measured from the page rectangle's top-left corner, not from the
    // device origin.
    return QRectF(page_.left() + x * dpmm_, page_.top() + y * dpmm_, w * dpmm_, h * dpmm_);
}

void Canvas::setFont(const QFont& font) {
    // The font is bound to the painter's device so that its metrics follow the printer's
    // resolution and not the screen's.
    p_.setFont(QFont(font, p_.device()));
}
QFont Canvas::font() const {
    return p_.font();
}

double Canvas::lineHeight() const {
    // Line height and text width are returned in millimetres, the same unit the drawing calls
    // take.
    return QFontMetricsF(p_.font(), p_.device()).height() / dpmm_;
}

double Canvas::textWidth(const QString& text) const {
    return QFontMetricsF(p_.font(), p_.device()).horizontalAdvance(text) / dpmm_;
}

void Canvas::text(double x, double y, double w, double h, const QString& s, int flags) {
    const QRectF r = rectMm(x, y, w, h);
    QString shown = s;
    // Without word wrap the text is cut with an ellipsis to the rectangle's width; with word wrap
    // it is drawn whole.
    if (!(flags & Qt::TextWordWrap))
        shown = QFontMetricsF(p_.font(), p_.device()).elidedText(s, Qt::ElideRight, r.width());
    p_.drawText(r, flags, shown);
}

void Canvas::line(double x1, double y1, double x2, double y2, double widthMm) {
    // The pen change is saved and restored so that it does not carry over into later drawing; the
    // width is converted from millimetres.
    p_.save();
    p_.setPen(QPen(Qt::black, widthMm * dpmm_));
    p_.drawLine(QPointF(page_.left() + x1 * dpmm_, page_.top() + y1 * dpmm_),
                QPointF(page_.left() + x2 * dpmm_, page_.top() + y2 * dpmm_));
    p_.restore();
}

void Canvas::box(double x, double y, double w, double h, double widthMm) {
    p_.save();
    p_.setPen(QPen(Qt::black, widthMm * dpmm_));
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(rectMm(x, y, w, h));
    p_.restore();
}

void Canvas::fill(double x, double y, double w, double h, const QColor& colour) {
    p_.fillRect(rectMm(x, y, w, h), colour);
}

// ---------------------------------------------------------------- PagePrintout

int PagePrintout::paginate(QPainter& painter, const QRectF& pageRect) {
    // The layout callback sets the page count; without a callback the current pages value stands,
    // and at least 1 is reported.
    if (layout) {
        Canvas c(painter, pageRect);
        pages = layout(c);
    }
    return std::max(1, pages);
}

void PagePrintout::paintPage(QPainter& painter, int page, const QRectF& pageRect) {
    if (!paint)
        return;
    Canvas c(painter, pageRect);
    paint(c, page);
}

// ---------------------------------------------------------------- TableReport

TableReport::TableReport() : font(defaultFont()) {}

int TableReport::paginate(QPainter& painter, const QRectF& pageRect) {
    // The results of any earlier run are cleared, so a second pagination on another device, such
    // as a preview followed by a print, starts afresh.
    pages_.clear();
    bands_.clear();
    widths_.clear();
    const double dpmm = devicePerMm(painter);
    const QFont f(font, painter.device());
    QFont bold(f);
    bold.setBold(true);
    const QFontMetricsF fm(f, painter.device());
    const QFontMetricsF fmBold(bold, painter.device());
    // Each cell has 0.6 mm of padding on every side. A data row is one line high, and the title
    // row is as high as the title with the most '\n'-separated lines.
    const double pad = 0.6 * dpmm;
    lineH_ = std::max(fm.height(), fmBold.height());
    rowH_ = fm.height() + 2 * pad;
    int titleLines = 1;
    for (const ReportColumn& c : columns) titleLines = std::max<int>(titleLines, c.title.count(u'\n') + 1);
    titleH_ = titleLines * fmBold.height() + 2 * pad;

    // Column widths and the bands of columns printed side by side.
    const double pageW = pageRect.width();
    double total = 0;
    // Widths below 1 count as 1.
    for (const ReportColumn& c : columns) total += std::max(1.0, c.width);
    // When fitting to the page width, the widths act as shares scaled to fill it, so there is one
    // band: widths 30 and 70 on a page 1000 units wide become 300 and 700. An empty column list
    // also gives one empty band, so pagination still runs.
    if (fitToWidth || columns.empty()) {
        const double scale = total > 0 ? pageW / total : 1;
        std::vector<int> all;
        for (size_t i = 0; i < columns.size(); ++i) {
            widths_.push_back(std::max(1.0, columns[i].width) * scale);
            all.push_back(int(i));
        }
        bands_.push_back(all);
    } else {
        std::vector<int> band;
        double used = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            // Otherwise widths are millimetres, each capped at the page width. A new band starts
            // when the next column would pass the page width by more than half a unit, and every
            // band takes at least one column.
            const double w = std::min(pageW, std::max(1.0, columns[i].width) * dpmm);
            widths_.push_back(w);
            if (!band.empty() && used + w > pageW + 0.5) {
                bands_.push_back(band);
                band.clear();
                used = 0;
            }
            band.push_back(int(i));
            used += w;
        }
        bands_.push_back(band);
    }

    const QStringList head = pageLines(headerLines, fmBold, pageRect.width());
    const QStringList foot = pageLines(footerLines, fm, pageRect.width());
    // Room for the page-number line is kept free at the foot of each page.
    const double bottom = pageRect.height() - (pageNumbers ? lineH_ + pad : 0);
    const int rowCount = int(rows.size());

    for (int b = 0; b < int(bands_.size()); ++b) {
        const bool lastBand = b == int(bands_.size()) - 1;
        int next = 0;
        bool first = true;
        bool totalsDone = totals.isEmpty();
        // Footer lines belong only to the last band; the other bands start with the footer counted
        // as done.
        int footDone = lastBand ? 0 : int(foot.size());
        // first makes every band print at least one page, even when there are no rows.
        while (first || next < rowCount || !totalsDone || footDone < foot.size()) {
            Page pg;
            pg.band = b;
            double y = 0;
            if (first) {
                pg.header = !head.isEmpty();
                y += head.size() * lineH_;
            }
            // The title row is repeated on each page that still has rows or totals to show, and on
            // the band's first page.
            if (next < rowCount || !totalsDone || first) {
                pg.titles = true;
                y += titleH_;
            }
            pg.firstRow = next;
            // A page takes at least one row even when that row overflows, so the loop always
            // advances.
            while (next < rowCount && (y + rowH_ <= bottom || pg.rowCount == 0)) {
                y += rowH_;
                ++pg.rowCount;
                ++next;
            }
            // The totals go on the page with the last row when they fit there, or onto a page that
            // has titles but no rows.
            if (next == rowCount && !totalsDone && (y + rowH_ <= bottom || (pg.rowCount == 0 && pg.titles))) {
                pg.totals = true;
                totalsDone = true;
                y += rowH_;
            }
            if (next == rowCount && totalsDone && footDone < foot.size()) {
                pg.footerFrom = footDone;
                while (footDone < foot.size() &&
                       (y + lineH_ <= bottom || (pg.footerCount == 0 && !pg.titles))) {
                    y += lineH_;
                    ++pg.footerCount;
                    ++footDone;
                }
                if (pg.footerCount == 0)
                    pg.footerFrom = -1;
            }
            pages_.push_back(pg);
            first = false;
        }
    }
    return int(pages_.size());
}

void TableReport::paintPage(QPainter& painter, int page, const QRectF& pageRect) {
    // An unknown page number paints nothing.
    if (page < 0 || page >= int(pages_.size()))
        return;
    const Page& pg = pages_[page];
    const double dpmm = devicePerMm(painter);
    const double pad = 0.6 * dpmm;
    const QFont f(font, painter.device());
    QFont bold(f);
    bold.setBold(true);
    const QFontMetricsF fm(f, painter.device());
    const double x0 = pageRect.left();
    double y = pageRect.top();
    painter.save();
    painter.setPen(QPen(Qt::black, std::max(1.0, 0.15 * dpmm)));

    if (pg.header) {
        painter.setFont(bold);
        // The header is split again with the bold font, so its lines break as they did in
        // paginate.
        const QStringList head =
            pageLines(headerLines, QFontMetricsF(bold, painter.device()), pageRect.width());
        for (const QString& l : head) {
            painter.drawText(QRectF(x0, y, pageRect.width(), lineH_), Qt::AlignLeft | Qt::AlignVCenter, l);
            y += lineH_;
        }
    }

    const std::vector<int>& band = bands_[pg.band];
    // Draws one row of the current band from the left edge and moves y down by the row's height.
    // Cells are picked by column number, so a row shorter than the column list leaves its last
    // cells blank. Titles are centred; the other cells use their column's alignment and are cut
    // with an ellipsis.
    auto drawRow = [&](const QStringList& cells, double h, bool titles) {
        double x = x0;
        for (int c : band) {
            const double w = widths_[c];
            const QRectF cell(x, y, w, h);
            if (gridLines)
                painter.drawRect(cell);
            const QRectF inner = cell.adjusted(pad, pad, -pad, -pad);
            const QString text = c < cells.size() ? cells[c] : QString();
            if (titles) {
                painter.drawText(inner, Qt::AlignCenter, text);
            } else {
                const Qt::Alignment a = columns[c].align;
                painter.drawText(inner, int(a | Qt::AlignVCenter),
                                 QFontMetricsF(painter.font(), painter.device())
                                     .elidedText(text, Qt::ElideRight, inner.width()));
            }
            x += w;
        }
        y += h;
    };

    if (pg.titles) {
        painter.setFont(bold);
        QStringList titles;
        for (const ReportColumn& c : columns) titles << c.title;
        drawRow(titles, titleH_, true);
    }
    painter.setFont(f);
    for (int r = pg.firstRow; r < pg.firstRow + pg.rowCount; ++r) drawRow(rows[size_t(r)], rowH_, false);
    if (pg.totals) {
        painter.setFont(bold);
        drawRow(totals, rowH_, false);
        painter.setFont(f);
    }
    if (pg.footerFrom >= 0) {
        const QStringList foot = pageLines(footerLines, fm, pageRect.width());
        for (int i = pg.footerFrom; i < pg.footerFrom + pg.footerCount && i < foot.size(); ++i) {
            painter.drawText(QRectF(x0, y, pageRect.width(), lineH_), Qt::AlignLeft | Qt::AlignVCenter,
                             foot[i]);
            y += lineH_;
        }
    }
    if (pageNumbers) {
        painter.setFont(f);
        // %1 takes the page number and %2 the total, both counted over the pages of all bands
        // together.
        const QString text = pageNumberText.arg(page + 1).arg(pages_.size());
        painter.drawText(QRectF(x0, pageRect.bottom() - fm.height(), pageRect.width(), fm.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }
    painter.restore();
}

// ---------------------------------------------------------------- output

bool render(Printout& printout, QPrinter& printer) {
    printer.setDocName(printout.documentName);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The page rectangle starts at 0,0 and has the size of the printer's printable area in device
    // pixels.
    const QRectF pageRect(QPointF(0, 0), QSizeF(printer.pageRect(QPrinter::DevicePixel).size()));
    const int count = printout.paginate(painter, pageRect);
    int from = 1, to = count;
    // A range from the print dialog is kept within 1..count, and a toPage of 0 runs to the last
    // page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(count, printer.toPage() > 0 ? printer.toPage() : count);
    }
    for (int p = from; p <= to; ++p) {
        // newPage goes only between pages, so no blank page comes before the first.
        if (p > from)
            printer.newPage();
        printout.paintPage(painter, p - 1, pageRect);
    }
    return painter.end();
}

bool printToPdf(Printout& printout, const QString& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageLayout(printout.pageLayout);
    // An old file of the same name must not pass for the new printout.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return false;
    // Success also requires the written file not to be empty.
    return render(printout, printer) && QFileInfo(path).size() > 0;
}

int preview(Printout& printout, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(printout.pageLayout);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(printout.documentName);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [&printout](QPrinter* p) { render(printout, *p); });
    return ui::execDialog(dialog);
}

bool printWithDialog(Printout& printout, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(printout.pageLayout);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(printout.documentName);
    // Returns false only when the dialog is cancelled; once it is accepted, true is returned
    // whatever render reports.
    if (ui::execDialog(dialog) != QDialog::Accepted)
        return false;
    render(printout, printer);
    return true;
}

}  // namespace report
