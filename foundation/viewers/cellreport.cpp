/*
 * Draws character-cell report bands into fixed-width text lines, cuts them into pages, turns
 * chosen pages into raw print bytes and shows them in a preview dialog. A Layout goes band by band
 * through DrawBand into Pages, which stacks the bands and repeats the column header on each page.
 * The preview holds the resulting pages. On "Печат" it passes the chosen range through
 * PrintFileBytes into the scratch print file, then to the spooler or as a raw job. Put and Place
 * only overwrite characters of a line already filled with blanks, so every line keeps the band's
 * width.
 */
#include "foundation/viewers/cellreport.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <stdexcept>

#include "foundation/base/messages.h"
#include "foundation/viewers/rawprint.h"
#include "platform/ui/uiservice.h"

namespace cellrep {

namespace {

// Copies text over line from column at and cuts what would run past the end; a start outside the
// line writes nothing. Example: a 10-character line, at 8, text "abcd": n = min(4, 2) = 2, so "ab"
// lands in columns 8 and 9.
void Put(QString& line, int at, const QString& text) {
    if (at < 0 || at >= line.size())
        return;
    const qsizetype n = std::min<qsizetype>(text.size(), line.size() - at);
    // Written over the blanks in place: the line keeps its length, and a report of thousands of
    // bands puts tens of thousands of cells.
    std::copy_n(text.constData(), n, line.data() + at);
}

// The cell's text aligned in its cell, on a line of blanks.
void Place(QString& line, const Cell& c) {
    // When the text is too long for its cell, a number becomes c.width stars so no cut figure is
    // printed, and any other text keeps its first c.width characters.
    if (c.text.size() > c.width) {
        Put(line, c.col, c.number ? QString(c.width, QLatin1Char('*')) : c.text.left(c.width));
        return;
    }
    // Alignment offset: width 10 with text "123" leaves room 7, so Right starts at col + 7, Center
    // at col + 3 (7 / 2 rounded down) and Left at col.
    const int room = c.width - static_cast<int>(c.text.size());
    const int offset = c.align == Align::Right ? room : c.align == Align::Center ? room / 2 : 0;
    Put(line, c.col + offset, c.text);
}

// Only non-number text longer than its cell wraps, and only in a growing band; the positive width
// also keeps the line count in DrawBand from dividing by zero.
bool Grows(const Band& band, const Cell& c) {
    return band.canGrow && !c.number && c.width > 0 && c.text.size() > c.width;
}

}  // namespace

// Any paper type other than 0 and 1 gets 66 lines.
int PaperPageLines(int paperType) {
    switch (paperType) {
        case 0:
            return 72;
        case 1:
            return 70;
        default:
            return 66;
    }
}

QStringList DrawBand(const Band& band, int width) {
    // A band with no lines draws nothing, which is how Pages leaves out a header or column header
    // the report lacks.
    if (band.lines <= 0)
        return {};
    // A growing band takes the lines its long texts need, above its bottom side.
    int lines = band.lines;
    const int bottom = (band.frame & kBottom) ? 1 : 0;
    for (const Cell& c : band.cells)
        if (Grows(band, c))
            lines =
                std::max(lines, c.line + static_cast<int>((c.text.size() + c.width - 1) / c.width) + bottom);
    QStringList out;
    out.reserve(lines);
    const QString blank(width, QLatin1Char(' '));
    for (int i = 0; i < lines; ++i) out << blank;
    for (const Cell& c : band.cells) {
        if (Grows(band, c)) {
            // A growing cell's text goes in slices of c.width characters on its own line and the
            // lines below, until the text or the band's lines run out; other cells are placed once
            // and skipped when their line lies outside the band.
            for (qsizetype i = 0, l = c.line; i < c.text.size() && l < lines; i += c.width, ++l)
                Put(out[l], c.col, c.text.mid(i, c.width));
        } else if (c.line >= 0 && c.line < lines) {
            Place(out[c.line], c);
        }
    }
    const QChar dash(QLatin1Char('-')), bar(QLatin1Char('|')), corner(QLatin1Char('+'));
    // The sides are drawn after the texts, so a top or bottom side overwrites any cell on that
    // line and a left or right side overwrites the first or last column; where two sides meet the
    // character becomes '+'.
    if (band.frame & kTop)
        out.first() = QString(width, dash);
    if (band.frame & kBottom)
        out.last() = QString(width, dash);
    for (int i = 0; i < lines; ++i) {
        const bool edge = ((band.frame & kTop) && i == 0) || ((band.frame & kBottom) && i == lines - 1);
        if (band.frame & kLeft)
            out[i][0] = edge ? corner : bar;
        if (band.frame & kRight)
            out[i][width - 1] = edge ? corner : bar;
    }
    return out;
}

// The first page starts with the header and the column header; the column header is drawn once and
// copied onto every new page. A pageLines of 0 or less gives a limit no band reaches, so
// everything lands on one page.
std::vector<QStringList> Pages(const Layout& layout) {
    std::vector<QStringList> pages(1);
    const QStringList columnHeader = DrawBand(layout.columnHeader, layout.width);
    const int limit = layout.pageLines > 0 ? layout.pageLines : INT_MAX;
    pages.back() << DrawBand(layout.header, layout.width) << columnHeader;
    auto place = [&](const QStringList& band) {
        // A band that does not fit goes whole on a new page, unless the page holds nothing
        // but the column header (a band taller than a page is printed as it is).
        const int used = static_cast<int>(pages.back().size());
        // Example: limit 66, 64 lines used, a band of 3 lines: 67 > 66, so a new page starts with
        // the column header and takes the band.
        if (used + band.size() > limit && used > columnHeader.size()) {
            pages.emplace_back();
            pages.back() << columnHeader;
        }
        pages.back() << band;
    };
    for (const Band& b : layout.details) place(DrawBand(b, layout.width));
    // A footer with no lines is not placed at all, so it cannot open a page of its own.
    if (layout.footer.lines > 0)
        place(DrawBand(layout.footer, layout.width));
    return pages;
}

QByteArray PrintFileBytes(const std::vector<QStringList>& pages, int oemModel, bool condensed, int fromPage,
                          int toPage) {
    // The range is clamped to 1..page count; a range that ends before it starts, or a report with
    // no pages, gives only the condensed prefix, if there is one.
    const int first = std::max(1, fromPage);
    const int last = std::min(static_cast<int>(pages.size()), toPage);
    QStringList lines;
    for (int p = first; p <= last; ++p) {
        QStringList page = pages[p - 1];
        // The first line of each later page starts with the form feed character 12; the model
        // conversions pass bytes below 168 unchanged, so it reaches the printer as is.
        if (p > first && !page.isEmpty())
            page.first().prepend(QChar(12));
        lines << page;
    }
    // The report's condensed flag, not the kind of print chosen in the options dialog, decides the
    // SI prefix.
    return BuildDosPrintFile(lines, oemModel, condensed ? 1 : 0);
}

TfrmCellPreviewF::TfrmCellPreviewF(std::vector<QStringList> pages, bool condensed, int fromPage, int toPage,
                                   QWidget* parent)
    : QDialog(parent), pages_(std::move(pages)), condensed_(condensed) {
    setWindowTitle(QStringLiteral("Преглед"));
    auto* top = new QHBoxLayout;
    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnPrev = new QPushButton(QStringLiteral("< Предишна"), this);
    btnNext = new QPushButton(QStringLiteral("Следваща >"), this);
    lblPage = new QLabel(this);
    sbFrom = new QSpinBox(this);
    sbTo = new QSpinBox(this);
    const int count = static_cast<int>(pages_.size());
    // Both spin boxes allow 1..page count (at least 1 for an empty report), and the report's
    // preset range is clamped into that.
    for (QSpinBox* s : {sbFrom, sbTo}) s->setRange(1, std::max(1, count));
    sbFrom->setValue(std::clamp(fromPage, 1, std::max(1, count)));
    sbTo->setValue(std::clamp(toPage, 1, std::max(1, count)));
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    top->addWidget(btnPrint);
    top->addWidget(new QLabel(QStringLiteral("От стр."), this));
    top->addWidget(sbFrom);
    top->addWidget(new QLabel(QStringLiteral("До стр."), this));
    top->addWidget(sbTo);
    top->addSpacing(12);
    top->addWidget(btnPrev);
    top->addWidget(lblPage);
    top->addWidget(btnNext);
    top->addStretch();
    if (condensed_)
        top->addWidget(new QLabel(QStringLiteral("Кондензиран"), this));
    top->addWidget(btnExit);
    View = new QPlainTextEdit(this);
    View->setReadOnly(true);
    View->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    View->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(View);
    connect(btnPrev, &QPushButton::clicked, this, [this] { ShowPage(page_ - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { ShowPage(page_ + 1); });
    connect(btnPrint, &QPushButton::clicked, this, &TfrmCellPreviewF::Print);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Enter prints: Print is the default button and Exit never takes the default.
    btnExit->setAutoDefault(false);
    btnPrint->setDefault(true);
    // The first line of the first page sets the column count (80 when there is none), and 6 more
    // 'M' widths are added; an 81-column report is sized for 87 characters of the fixed-pitch
    // font.
    const int columns = pages_.empty() || pages_.front().isEmpty() ? 80 : pages_.front().first().size();
    resize(View->fontMetrics().horizontalAdvance(QString(columns + 6, QLatin1Char('M'))), 640);
    // This is called last, once View and the page controls exist, since ShowPage writes to them.
    ShowPage(1);
}

void TfrmCellPreviewF::ShowPage(int page) {
    const int count = static_cast<int>(pages_.size());
    // Out-of-range pages are clamped, so Prev and Next cannot go past the ends. With no pages the
    // view is empty, the label reads page 1 of 0 and both buttons are disabled.
    page_ = std::clamp(page, 1, std::max(1, count));
    View->setPlainText(count ? pages_[page_ - 1].join(QLatin1Char('\n')) : QString());
    lblPage->setText(QStringLiteral("Страница %1 от %2").arg(page_).arg(count));
    btnPrev->setEnabled(page_ > 1);
    btnNext->setEnabled(page_ < count);
}

void TfrmCellPreviewF::Print() {
    QString printer;
    int model = 0, kind = 0, type = 0;
    // Nothing happens when the options dialog is closed without "Печат".
    if (ShowDosPrinterOptions(printer, model, kind, type) == 0)
        return;
    // The pages from the spin boxes go into the scratch file through QSaveFile, which replaces the
    // file only on a successful commit; a failed open, write or commit throws with the path.
    const QString path = TmpPrnPath();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(PrintFileBytes(pages_, model, condensed_, sbFrom->value(), sbTo->value())) < 0 || !f.commit())
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\"").arg(path).toStdString());
    // Type 0 hands the file to lp as it is and reports a nonzero result; any other type sends it
    // as a raw job followed by a form feed.
    if (type == 0) {
        if (SpoolPrintFile(path, printer) != 0)
            AppMessageBox(QStringLiteral("Error printing..."));
    } else {
        RawPrintFile(path, printer, true);
    }
}

void ShowCellPreview(const std::vector<QStringList>& pages, const QString& caption, bool condensed,
                     int fromPage, int toPage) {
    // The dialog takes its own copy of the pages, and the caption then replaces its default title.
    TfrmCellPreviewF dlg(pages, condensed, fromPage, toPage);
    dlg.setWindowTitle(caption);
    ui::execDialog(dlg);
}

}  // namespace cellrep
