#pragma once
// Saving the selected part of a grid as text, CSV, HTML, RTF or an Excel workbook.
// Texts are UTF-8 in the text, CSV and HTML files; the RTF file carries code page 1251
// with Unicode escapes; the workbook keeps numbers as numbers and dates as dates.

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace grid {

class RowModel;

enum class ExportFormat { Text = 1, Csv = 2, Html = 3, Rtf = 4, Xlsx = 5 };

class ExportError : public std::runtime_error {
  public:
    explicit ExportError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

  private:
    QString text_;
};

// The save dialog's filters, in the order of the formats (filter n is format n).
QStringList exportFilters();
// "txt", "csv", "htm", "rtf", "xlsx".
QString exportExtension(ExportFormat format);
// The format of a 1-based filter index; Text for an index out of range.
ExportFormat exportFormatOfFilter(int index);
// The file name the export writes: when the name does not already end in "." and the
// extension (compared without regard to case), "." and the extension are appended.
QString withExtension(const QString& fileName, const QString& extension);

// One cell of the title rows of an export, laid out as the grid shows its titles: a title of
// several levels ("С-ка|1") takes one row per level, an upper level that adjacent columns share
// is written once across them (colSpan), and a column with fewer levels lets its last level
// fill the rows below it (rowSpan). A covered cell belongs to a span begun before it.
struct TitleCell {
    QString text;
    int rowSpan = 1;
    int colSpan = 1;
    bool covered = false;
};
// The title rows of the given columns, top first: as many rows as the deepest title has levels.
std::vector<std::vector<TitleCell>> titleRows(const RowModel& model, const std::vector<int>& columns);

// Writes the given rows and columns of the model (the title rows first). widths are the
// columns' widths on the screen in pixels (used by RTF and the workbook; may be empty).
// Throws ExportError when the file cannot be written.
void exportRows(const RowModel& model, const std::vector<int>& rows, const std::vector<int>& columns,
                const std::vector<int>& widths, const QString& path, ExportFormat format);

}  // namespace grid
