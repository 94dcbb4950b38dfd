#pragma once
// Character-cell band reports for text-mode printers: a layout of bands (header, column
// header, one detail band per row, footer) with frames on chosen sides and texts placed in
// character columns, cut into pages of the paper's length; a preview from which the pages
// are printed raw (in the user's code page, condensed when the report asks) as the text
// viewers' "ДОС печат " does.
//
//   cellrep::Layout l;
//   l.width = 81;
//   l.header = {4, cellrep::kLeft | cellrep::kTop | cellrep::kRight,
//               {{1, 1, 79, InstitutionHeader, cellrep::Align::Center}}};
//   l.details.push_back({2, cellrep::kLeft | cellrep::kRight, {{0, 1, 10, ans}}});
//   cellrep::ShowCellPreview(cellrep::Pages(l), "Справка", condensed, 1, 11);

#include <QByteArray>
#include <QDialog>
#include <QStringList>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace cellrep {

// The sides of a band's frame: the top and the bottom side take the band's first and last
// line, the left and the right side its first and last column.
enum Side { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8, kAll = 15 };

enum class Align { Left, Right, Center };

// A text in the band: its line (from 0) and first column (from 1, inside the left frame).
// A number wider than its cell is shown as "*" across the cell, never cut to a wrong figure.
struct Cell {
    int line = 0;
    int col = 1;
    int width = 1;
    QString text;
    Align align = Align::Left;
    bool number = false;
};

struct Band {
    int lines = 0;  // 0: the report has no such band
    int frame = 0;  // Side flags
    std::vector<Cell> cells;
    // A text longer than its cell goes on over the lines below it, and the band grows.
    bool canGrow = false;
};

struct Layout {
    int width = 80;     // character columns, the frames' included
    Band header;        // first page only
    Band columnHeader;  // every page
    std::vector<Band> details;
    Band footer;         // after the last detail band
    int pageLines = 66;  // 0: one endless page
};

// The lines a paper type gives a page: 0 "Folio" 72, 1 "Sheet" 70, 2 "Continuous" 66.
int PaperPageLines(int paperType);

// A band drawn: its lines, each `width` characters.
QStringList DrawBand(const Band& band, int width);
// The report's pages; a detail band is never split over two pages. A report without detail
// bands still has its header, column header and footer.
std::vector<QStringList> Pages(const Layout& layout);
// Pages fromPage..toPage (from 1; clamped to the pages there are) as the bytes of the raw print
// file: BuildDosPrintFile in the code page of the model, condensed when asked, a form feed
// before every page after the first.
QByteArray PrintFileBytes(const std::vector<QStringList>& pages, int oemModel, bool condensed, int fromPage,
                          int toPage);

// The preview: one page at a time, the pages to print ("От стр.", "До стр.", preset by the
// report) and "Печат", which asks the printer as the text viewers do and prints those pages.
class TfrmCellPreviewF : public QDialog {
    Q_OBJECT
  public:
    TfrmCellPreviewF(std::vector<QStringList> pages, bool condensed, int fromPage, int toPage,
                     QWidget* parent = nullptr);
    void ShowPage(int page);  // from 1
    int CurrentPage() const { return page_; }
    void Print();

    QPlainTextEdit* View;
    QLabel* lblPage;
    QSpinBox* sbFrom;
    QSpinBox* sbTo;
    QPushButton* btnPrev;
    QPushButton* btnNext;
    QPushButton* btnPrint;
    QPushButton* btnExit;

  private:
    std::vector<QStringList> pages_;
    bool condensed_;
    int page_ = 1;
};

void ShowCellPreview(const std::vector<QStringList>& pages, const QString& caption, bool condensed,
                     int fromPage, int toPage);

}  // namespace cellrep
