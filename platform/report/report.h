#pragma once
// Printouts with a preview, printed on a printer or into a PDF file.
//
// A printout lays itself out for a page and paints one page at a time on any paint
// device, so the same code serves the preview, the printer and PDF:
//
//   report::TableReport r;                      // a list: header lines, columns, rows, totals
//   r.headerLines = {InstitutionHeader, "", "СПРАВКА"};
//   r.columns = {{"Сметка", 30}, {"Сума", 25, Qt::AlignRight}};
//   r.rows = {{"501", "12.00"}, {"502", "3.50"}};
//   r.totals = {"Общо", "15.50"};
//   r.footerLines = {"", "Дата: 01.02.2024"};
//   report::preview(r, "СПРАВКА");              // QPrintPreviewDialog through ui::execDialog
//   report::printToPdf(r, "/tmp/x.pdf");         // offscreen
//
// Free-form documents (invoices, cash orders) use PagePrintout with a painter callback and
// the Canvas helper, whose coordinates are millimetres from the printable area's top-left:
//
//   report::PagePrintout p;
//   p.pages = 1;
//   p.paint = [&](report::Canvas& c, int page) { c.text(0, 0, 180, 8, "ФАКТУРА", Qt::AlignCenter); };

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPainter;
class QPrinter;
class QWidget;

namespace report {

// Base of every printout.
class Printout {
  public:
    Printout();
    virtual ~Printout() = default;

    QString documentName;    // the print job's name and the preview's caption
    QPageLayout pageLayout;  // A4 portrait, 10 mm margins unless set

    // Lays the pages out for a painter whose device is about to be painted and the
    // printable rectangle in device units; returns the number of pages (at least 1).
    virtual int paginate(QPainter& painter, const QRectF& pageRect) = 0;
    // Paints one page (0-based) after paginate.
    virtual void paintPage(QPainter& painter, int page, const QRectF& pageRect) = 0;
};

// Drawing in millimetres on one page of a device.
class Canvas {
  public:
    Canvas(QPainter& painter, const QRectF& pageRect);

    QPainter& painter() { return p_; }
    double widthMm() const;
    double heightMm() const;
    // Device units of a length in millimetres, and back.
    double toDevice(double mm) const;
    double toMm(double device) const;
    QRectF rectMm(double x, double y, double w, double h) const;

    // The font's point size is kept on every device.
    void setFont(const QFont& font);
    QFont font() const;
    // Height of one line of the current font, in millimetres.
    double lineHeight() const;
    double textWidth(const QString& text) const;

    // Text inside a box; flags as QPainter::drawText (Qt::AlignLeft | Qt::AlignVCenter by default,
    // Qt::TextWordWrap to wrap). The text is elided when it does not fit on one line.
    void text(double x, double y, double w, double h, const QString& text,
              int flags = Qt::AlignLeft | Qt::AlignVCenter);
    void line(double x1, double y1, double x2, double y2, double widthMm = 0.2);
    void box(double x, double y, double w, double h, double widthMm = 0.2);
    void fill(double x, double y, double w, double h, const QColor& colour);

  private:
    QPainter& p_;
    QRectF page_;
    double dpmm_;  // device units per millimetre
};

// A free-form printout: the caller paints each page.
class PagePrintout : public Printout {
  public:
    int pages = 1;
    // Optional: decides the page count once the device is known (e.g. after measuring).
    std::function<int(Canvas&)> layout;
    std::function<void(Canvas&, int page)> paint;

    int paginate(QPainter& painter, const QRectF& pageRect) override;
    void paintPage(QPainter& painter, int page, const QRectF& pageRect) override;
};

struct ReportColumn {
    QString title;      // lines of a title are separated by "\n"
    double width = 20;  // millimetres; with fitToWidth only the proportions count
    Qt::Alignment align = Qt::AlignLeft;
};

// A list: lines above the table on the first page, the column titles on every page, the
// rows, a totals row, lines after the table, and the page number at the foot of each page.
class TableReport : public Printout {
  public:
    QStringList headerLines;
    std::vector<ReportColumn> columns;
    std::vector<QStringList> rows;
    QStringList totals;  // one text per column; empty: no totals row
    QStringList footerLines;
    // Columns are stretched or shrunk to the page width; otherwise they keep their widths
    // and the columns that do not fit continue on further pages.
    bool fitToWidth = true;
    bool pageNumbers = true;
    QString pageNumberText = QStringLiteral("Стр. %1 от %2");
    QFont font;  // of the rows; the header lines and titles use it too (titles bold)
    bool gridLines = true;

    TableReport();
    int paginate(QPainter& painter, const QRectF& pageRect) override;
    void paintPage(QPainter& painter, int page, const QRectF& pageRect) override;

    struct Page {
        int band = 0;  // group of columns
        int firstRow = 0;
        int rowCount = 0;
        bool header = false;  // header lines on this page
        bool titles = false;  // column titles on this page
        bool totals = false;
        int footerFrom = -1;  // first footer line on this page (-1 none)
        int footerCount = 0;
    };
    const std::vector<Page>& pages() const { return pages_; }

  private:
    std::vector<Page> pages_;
    std::vector<std::vector<int>> bands_;  // column indexes of each band
    std::vector<double> widths_;           // device units per column
    double lineH_ = 0, rowH_ = 0, titleH_ = 0;
};

// Paints every page of the printout on the printer (a printer of PdfFormat writes a PDF);
// false when the printer cannot be painted on.
bool render(Printout& printout, QPrinter& printer);
// Renders into a PDF file; false when the file cannot be written.
bool printToPdf(Printout& printout, const QString& path);
// The print preview (QPrintPreviewDialog, shown through ui::execDialog); the user prints from it.
int preview(Printout& printout, QWidget* parent = nullptr);
// The printer dialog (through ui::execDialog) and, on OK, the printout on the chosen printer.
bool printWithDialog(Printout& printout, QWidget* parent = nullptr);

}  // namespace report
