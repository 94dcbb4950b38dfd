/*
 * Checks the report module end to end: number and value formatting by masks, paging of table
 * reports into PDF files, wrapping of long header and footer lines, free-form printouts painted by
 * a callback, and the modal preview. pdfPages reads a written PDF back so the page count the
 * report computed in pages() can be compared with what was actually printed. TextRecorder and
 * RecordedPage form a paint device that keeps each painted text and its horizontal extent, so
 * wrapping is checked without a printer. Printing tests write into the scratch folder and, for
 * preview, run through the recording UI.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <climits>
#include <vector>

#include "platform/report/format.h"
#include "platform/report/report.h"
#include "platform/ui/recordingui.h"
#include "tests/support/testsupport.h"

namespace {

// Counts "/Type /Page" entries; the negative lookahead skips "/Type /Pages", the page-tree node.
// An unreadable file gives -1, which never equals a real count. Latin-1 maps each byte to one
// character, so binary streams do not break the scan.
int pdfPages(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(pdf).count(page));
}

// The open is not checked: a missing file reads as an empty array, which the "%PDF-" comparison
// then rejects.
QByteArray head(const QString& path, int n) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.read(n);
}

// From the cases: ',' in a mask groups thousands with a space, text after the digits (" лв.", "%")
// is copied as is, and '%' does not scale the value, so 12.5 gives "12.50%". Rounding is to the
// decimal value as written: 999.995 carries into "1000.00".
TEST(ReportFormat, NumbersFollowTheMasks) {
    struct Case {
        double value;
        const char* mask;
        const char* text;
    } cases[] = {
        {2.675, "##0.00", "2.68"},    // as it reads, not as the binary fraction holds it
        {-2.675, "##0.00", "-2.68"},  // half away from zero
        {0.005, "##0.00", "0.01"},
        {999.995, "##0.00", "1000.00"},
        {-0.004, "##0.00", "0.00"},  // never "-0.00"
        {1234567.5, "#,##0.00", "1 234 567.50"},
        {-1234.5, "#,##0.00", "-1 234.50"},
        {12.5, "##0.00%", "12.50%"},
        {-30, "##0.00 лв.", "-30.00 лв."},
        {7.5, "##0", "8"},
        {0, "0.00", "0.00"},
    };
    // Value and mask go into the failure message, so a failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(report::formatNumber(c.value, QString::fromUtf8(c.mask)), QString::fromUtf8(c.text))
            << c.value << " " << c.mask;
}

// Without a mask a date prints as day.month.year with zero padding, and a date-time adds hh:mm:ss.
// A null QVariant gives an empty string, and a double prints in its shortest form ("12.5"). With
// the mask "dd.mm.yyyy", "mm" still yields the month (05.03.2024).
TEST(ReportFormat, ValuesByTypeAndMask) {
    EXPECT_EQ(report::formatValue(QVariant(QDate(2024, 3, 5))), QStringLiteral("05.03.2024"));
    EXPECT_EQ(report::formatValue(QVariant(QDate(2024, 3, 5)), QStringLiteral("dd.mm.yyyy")),
              QStringLiteral("05.03.2024"));
    EXPECT_EQ(report::formatValue(QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)))),
              QStringLiteral("05.03.2024 14:07:09"));
    EXPECT_EQ(report::formatValue(QVariant()), QString());
    EXPECT_EQ(report::formatValue(QVariant(12.5)), QStringLiteral("12.5"));
    EXPECT_EQ(report::formatValue(QVariant(12.5), QStringLiteral("##0.00")), QStringLiteral("12.50"));
    EXPECT_EQ(report::formatValue(QVariant(qlonglong(42))), QStringLiteral("42"));
    EXPECT_EQ(report::formatValue(QVariant(QStringLiteral("Име"))), QStringLiteral("Име"));
}

// Builds a report of `rows` × `columns` text cells, each column 40 mm wide, with three header
// lines (the middle one blank), one totals cell and two footer lines. The later tests count those
// two footer lines.
report::TableReport listOf(int rows, int columns = 3) {
    report::TableReport r;
    r.documentName = QStringLiteral("Справка");
    r.headerLines = {QStringLiteral("Община Тест"), QString(), QStringLiteral("СПРАВКА")};
    for (int c = 0; c < columns; ++c) r.columns.push_back({QStringLiteral("Колона %1").arg(c + 1), 40});
    for (int i = 0; i < rows; ++i) {
        QStringList cells;
        for (int c = 0; c < columns; ++c) cells << QStringLiteral("ред %1 / %2").arg(i + 1).arg(c + 1);
        r.rows.push_back(cells);
    }
    r.totals = {QStringLiteral("Общо")};
    r.footerLines = {QString(), QStringLiteral("Дата: 01.02.2024")};
    return r;
}

// 150 rows are enough to need more than one page. pages() is filled by printing, and its size must
// equal the page objects in the file, so pagination and output agree.
TEST(Report, TableRendersToPdfWithItsPageCount) {
    const QString path = testsupport::scratchDir() + QStringLiteral("/list.pdf");
    report::TableReport r = listOf(150);
    ASSERT_TRUE(report::printToPdf(r, path));
    EXPECT_EQ(head(path, 5), QByteArray("%PDF-"));
    const int pages = int(r.pages().size());
    EXPECT_GT(pages, 1);
    EXPECT_EQ(pdfPages(path), pages);
    // Every row is placed once, the totals and the footer on the last page.
    int placed = 0;
    // The rows of all pages add up to 150: no row is lost or repeated at a page break.
    for (const auto& p : r.pages()) placed += p.rowCount;
    EXPECT_EQ(placed, 150);
    EXPECT_TRUE(r.pages().back().totals);
    EXPECT_EQ(r.pages().back().footerCount, 2);
    EXPECT_TRUE(r.pages().front().header);
    EXPECT_FALSE(r.pages()[1].header);
}

// With no rows the header, totals and footer still make a page, and the PDF is never empty.
TEST(Report, EmptyTableStillPrintsOnePage) {
    const QString path = testsupport::scratchDir() + QStringLiteral("/empty.pdf");
    report::TableReport r = listOf(0);
    ASSERT_TRUE(report::printToPdf(r, path));
    EXPECT_EQ(pdfPages(path), 1);
}

// fitToWidth is left at its default for `fitted`. For `wide`, 12 × 40 = 480 mm against 190 mm:
// four columns (160 mm) fit a page, 12 / 4 = 3 pages, while 10 rows fit one page height.
TEST(Report, ColumnsThatDoNotFitContinueOnFurtherPagesUnlessFitted) {
    report::TableReport fitted = listOf(10, 12);
    report::TableReport wide = listOf(10, 12);
    wide.fitToWidth = false;  // 12 columns of 40 mm do not fit on 190 mm
    const QString a = testsupport::scratchDir() + QStringLiteral("/fitted.pdf");
    const QString b = testsupport::scratchDir() + QStringLiteral("/wide.pdf");
    ASSERT_TRUE(report::printToPdf(fitted, a));
    ASSERT_TRUE(report::printToPdf(wide, b));
    EXPECT_EQ(pdfPages(a), 1);
    EXPECT_EQ(pdfPages(b), 3);  // 4 columns a page
}

// A page of 190 x 277 mm at 300 dots an inch that keeps the texts painted on it and where they
// begin and end.
class TextRecorder : public QPaintEngine {
  public:
    // Positions are in device pixels: left and right are the x where the run starts and ends, and
    // y is the baseline.
    struct Text {
        QString text;
        double left, right, y;
    };
    // Declaring all features makes QPainter hand every operation to this engine. Only text is
    // kept; state changes and pixmaps are dropped.
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // Measured with the item's own font on this device, so the width comes out in the same 300-dpi
    // pixels as `p`.
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const double width = QFontMetricsF(item.font(), paintDevice()).horizontalAdvance(item.text());
        texts.push_back({item.text(), p.x(), p.x() + width, p.y()});
    }
    Type type() const override { return QPaintEngine::User; }
    std::vector<Text> texts;
};

class RecordedPage : public QPaintDevice {
  public:
    // 190 / 25.4 × 300 ≈ 2244.1 and 277 / 25.4 × 300 ≈ 3271.7, rounded.
    static constexpr int kWidth = 2244, kHeight = 3272;  // 190 x 277 mm at 300 dpi
    // paintEngine() is const, hence the mutable engine it hands out.
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable TextRecorder engine;

  protected:
    // Answers the size and resolution queries QPainter and QFontMetricsF make of this device; any
    // metric not listed is 0.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return kWidth;
            case PdmHeight:
                return kHeight;
            case PdmWidthMM:
                return 190;
            case PdmHeightMM:
                return 277;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 300;
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(QPaintDevice::devicePixelRatioFScale());
            default:
                return 0;
        }
    }
};

// A header line wider than the page (a long filter's description) and a long footer line wrap
// at their words inside the margins instead of being cut at the right one; every word is printed.
TEST(Report, LongHeaderAndFooterLinesWrapInsideTheMargins) {
    // paginate must keep everything on one page (return 1) even after the wrapped lines are added.
    // paintPage then paints page 0 into the recorder.
    report::TableReport r = listOf(3);
    const QString filter = QStringLiteral(
        "Филтър: Финансово състояние на договорите за наем на нежилищни имоти, общинска собственост, "
        "с изтекъл срок, по вид финансово отношение, с просрочени задължения над 30 дни, без прекратените");
    r.headerLines << filter;
    r.footerLines << QStringLiteral("Бележка: ") +
                         QString(120, QChar(0x0428));  // one word wider than the page
    RecordedPage page;
    QPainter painter(&page);
    const QRectF pageRect(0, 0, RecordedPage::kWidth, RecordedPage::kHeight);
    ASSERT_EQ(r.paginate(painter, pageRect), 1);
    r.paintPage(painter, 0, pageRect);
    painter.end();
    QString printed;
    for (const TextRecorder::Text& t : page.engine.texts) {
        SCOPED_TRACE(t.text.toStdString());
        // Half a pixel of tolerance absorbs rounding of the measured widths.
        EXPECT_GE(t.left, -0.5);
        EXPECT_LE(t.right, RecordedPage::kWidth + 0.5);
        // Runs are joined with spaces, so words from adjacent runs cannot merge into a false
        // match.
        printed += t.text + u' ';
    }
    for (const QString& word : filter.split(u' ')) EXPECT_TRUE(printed.contains(word)) << word.toStdString();
    // All 120 letters are printed, and each run stays within the page, so the single over-wide
    // word must have been split across lines, not cut.
    EXPECT_EQ(printed.count(QChar(0x0428)), 120);
    // The pages make room for the wrapped lines: the footer ends on the page.
    EXPECT_GE(r.pages().front().footerCount, 4);
}

// layout is called first with a canvas measured in millimetres and returns the page count. paint
// is then called once for each page index, starting at 0.
TEST(Report, FreeFormPagesArePaintedByTheCaller) {
    report::PagePrintout p;
    p.documentName = QStringLiteral("Фактура");
    QList<int> painted;
    double width = 0;
    p.layout = [&](report::Canvas& c) {
        width = c.widthMm();
        return 2;
    };
    p.paint = [&](report::Canvas& c, int page) {
        painted << page;
        c.box(0, 0, 50, 20);
        c.text(2, 2, 46, 8, QStringLiteral("ФАКТУРА N: %1").arg(page + 1));
    };
    const QString path = testsupport::scratchDir() + QStringLiteral("/free.pdf");
    ASSERT_TRUE(report::printToPdf(p, path));
    EXPECT_EQ(painted, (QList<int>{0, 1}));
    EXPECT_NEAR(width, 190, 1);  // A4 less 10 mm margins
    EXPECT_EQ(pdfPages(path), 2);
}

// An output folder that does not exist makes printToPdf return false; no exception escapes.
TEST(Report, PdfThatCannotBeWrittenIsReported) {
    report::TableReport r = listOf(1);
    EXPECT_FALSE(report::printToPdf(r, testsupport::scratchDir() + QStringLiteral("/no/such/folder/x.pdf")));
}

// Under the recording UI the dialog is not executed: the handler receives it and returns Rejected.
// updatePreview forces the pages to be rendered before pageCount is read, and the dialog is
// recorded by the report's document name.
TEST(Report, PreviewIsAModalWindowShowingThePages) {
    ui::ScopedRecordingUi rec;
    report::TableReport r = listOf(150);
    int previewPages = 0;
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto* w = d.findChild<QPrintPreviewWidget*>();
        if (w) {
            w->updatePreview();
            previewPages = w->pageCount();
        }
        return int(QDialog::Rejected);
    });
    report::preview(r);
    ASSERT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Справка")});
    EXPECT_EQ(previewPages, int(r.pages().size()));
}

}  // namespace
