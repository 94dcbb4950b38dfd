/*
 * Turns a chosen block of a RowModel's rows and columns into a file in one of five formats. Text,
 * CSV, HTML and RTF share one path: collect gathers the title rows from titleRows, each cell's
 * display text and each column's alignment into a Table, a format writer turns that into bytes,
 * and writeFile stores them. The workbook has its own path, writeXlsx, which reads the model's
 * values so that numbers and dates keep their types, and lets libxlsxwriter write the file. Each
 * failure to write ends in an ExportError that names the path.
 */
#include "platform/grid/gridexport.h"

#include <xlsxwriter.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

#include "platform/grid/rowmodel.h"
#include "platform/report/format.h"
#include "platform/rtf/rtftemplate.h"

namespace grid {

// The order must match ExportFormat's numbering, because exportFormatOfFilter turns the chosen
// filter's 1-based position straight into the format.
QStringList exportFilters() {
    return {QStringLiteral("Text files (*.txt)"), QStringLiteral("Comma separated values (*.csv)"),
            QStringLiteral("HTML file (*.htm)"), QStringLiteral("Rich Text Format (*.rtf)"),
            QStringLiteral("Microsoft Excel Workbook (*.xlsx)")};
}

QString exportExtension(ExportFormat format) {
    switch (format) {
        case ExportFormat::Text:
            return QStringLiteral("txt");
        case ExportFormat::Csv:
            return QStringLiteral("csv");
        case ExportFormat::Html:
            return QStringLiteral("htm");
        case ExportFormat::Rtf:
            return QStringLiteral("rtf");
        case ExportFormat::Xlsx:
            return QStringLiteral("xlsx");
    }
    // Reached only by a value outside the enum's five.
    return QStringLiteral("txt");
}

ExportFormat exportFormatOfFilter(int index) {
    // The cast relies on the enum running from Text = 1 to Xlsx = 5. A caller that finds no filter
    // passes 0 and gets Text.
    if (index < 1 || index > 5)
        return ExportFormat::Text;
    return static_cast<ExportFormat>(index);
}

QString withExtension(const QString& fileName, const QString& extension) {
    // Compared with its dot, so that "reportcsv" does not pass for a CSV file name.
    if (fileName.endsWith(u'.' + extension, Qt::CaseInsensitive))
        return fileName;
    return fileName + u'.' + extension;
}

// Each column's levels are gathered first, and the deepest title sets the number of rows. Example:
// levels {С-ка,1}, {С-ка,2} and {Сума} give two rows. Row 0 holds С-ка with colSpan 2, then a
// covered cell, then Сума with rowSpan 2. Row 1 holds 1, then 2, then a covered cell.
std::vector<std::vector<TitleCell>> titleRows(const RowModel& model, const std::vector<int>& columns) {
    std::vector<QStringList> levels;
    int depth = 1;
    bool titled = false;
    for (int c : columns) {
        levels.push_back(model.titleLevels(c));
        depth = std::max(depth, int(levels.back().size()));
        titled = titled || !model.column(c).title.isEmpty();
    }
    // A grid without titles shows none.
    if (!titled)
        return {};
    std::vector<std::vector<TitleCell>> out(size_t(depth), std::vector<TitleCell>(columns.size()));
    for (int i = 0; i < depth; ++i) {
        for (size_t j = 0; j < columns.size(); ++j) {
            const QStringList& l = levels[j];
            TitleCell& cell = out[size_t(i)][j];
            const int last = int(l.size()) - 1;
            if (i > last) {
                cell.covered = true;  // under the column's last level
            } else if (i == last) {
                cell.text = l[i];
                // The last level reaches down to the bottom row, so a shallow title fills the rows
                // below it.
                cell.rowSpan = depth - i;
            } else if (j > 0 && levels[j - 1].size() > i + 1 &&
                       levels[j - 1].mid(0, i + 1) == l.mid(0, i + 1)) {
                cell.covered = true;  // the band begun in a column before
                // The band's text stands in its first cell, so this walks back over the covered
                // cells to reach it and widens it by one column. The previous column's title is
                // deeper than this level, so its cell in this row is never a covered cell under a
                // last level.
                size_t k = j - 1;
                while (out[size_t(i)][k].covered) --k;
                ++out[size_t(i)][k].colSpan;
            } else {
                cell.text = l[i];
            }
        }
    }
    return out;
}

namespace {

// The exported block as display text: the title rows, one text per cell of each row, and, for each
// column, whether its cells are right aligned.
struct Table {
    std::vector<std::vector<TitleCell>> titles;
    std::vector<QStringList> cells;
    std::vector<bool> rightAligned;
};

// A title row with its covered cells left empty.
QStringList flatTitles(const std::vector<TitleCell>& row) {
    QStringList out;
    for (const TitleCell& c : row) out << (c.covered ? QString() : c.text);
    return out;
}

// A column counts as right aligned when its alignment says right, or when it names no horizontal
// alignment and the model judges the column numeric.
Table collect(const RowModel& model, const std::vector<int>& rows, const std::vector<int>& columns) {
    Table t;
    t.titles = titleRows(model, columns);
    for (int c : columns) {
        const Qt::Alignment a = model.column(c).align;
        t.rightAligned.push_back((a & Qt::AlignRight) ||
                                 (!(a & Qt::AlignHorizontal_Mask) && model.isNumericColumn(c)));
    }
    for (int r : rows) {
        QStringList line;
        for (int c : columns) line << model.cellText(r, c);
        t.cells.push_back(line);
    }
    return t;
}

// QSaveFile writes to a temporary file and moves it into place only at commit, so a failed or
// short write leaves any file already at the path unchanged. The message carries the path with the
// platform's separators and the file's error text.
void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ExportError(QStringLiteral("Не мога да запиша файла %1: %2")
                              .arg(QDir::toNativeSeparators(path), f.errorString()));
}

// Tab-separated with CRLF line ends. Covered title cells become empty fields, so every title row
// has one field per column.
QByteArray asText(const Table& t) {
    QString out;
    for (const auto& titles : t.titles) out += flatTitles(titles).join(u'\t') + QStringLiteral("\r\n");
    for (const QStringList& row : t.cells) out += row.join(u'\t') + QStringLiteral("\r\n");
    return out.toUtf8();
}

// A field is quoted only when it holds a comma, a quote or a line break, and its quotes are
// doubled: a"b,c becomes "a""b,c".
QString csvField(const QString& s) {
    if (s.contains(u',') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r')) {
        QString q = s;
        q.replace(u'"', QStringLiteral("\"\""));
        return u'"' + q + u'"';
    }
    return s;
}

QByteArray asCsv(const Table& t) {
    auto line = [](const QStringList& cells) {
        QStringList f;
        for (const QString& c : cells) f << csvField(c);
        return f.join(u',') + QStringLiteral("\r\n");
    };
    QString out;
    for (const auto& titles : t.titles) out += line(flatTitles(titles));
    for (const QStringList& row : t.cells) out += line(row);
    // The byte-order mark lets spreadsheets recognise UTF-8.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

// Covered title cells are left out, because the colspan and rowspan of the cell that begins their
// span take their place. All texts are HTML-escaped.
QByteArray asHtml(const Table& t) {
    QString out = QStringLiteral(
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n</head>\r\n<body>\r\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n");
    for (const auto& titles : t.titles) {
        out += QStringLiteral("<tr>");
        for (const TitleCell& c : titles) {
            if (c.covered)
                continue;
            out += QStringLiteral("<th");
            if (c.colSpan > 1)
                out += QStringLiteral(" colspan=\"%1\"").arg(c.colSpan);
            if (c.rowSpan > 1)
                out += QStringLiteral(" rowspan=\"%1\"").arg(c.rowSpan);
            out += u'>' + c.text.toHtmlEscaped() + QStringLiteral("</th>");
        }
        out += QStringLiteral("</tr>\r\n");
    }
    for (const QStringList& row : t.cells) {
        out += QStringLiteral("<tr>");
        for (int i = 0; i < row.size(); ++i) {
            out +=
                t.rightAligned[size_t(i)] ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
            out += row[i].isEmpty() ? QStringLiteral("&nbsp;") : row[i].toHtmlEscaped();
            out += QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\r\n");
    }
    out += QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
    return out.toUtf8();
}

// A column with no width given, or with a width of zero or less, is taken as 100 pixels.
int widthOf(const std::vector<int>& widths, size_t i) {
    return i < widths.size() && widths[i] > 0 ? widths[i] : 100;
}

// The page is A4 landscape with 1 cm margins and a 9 point font (sizes are in twips and
// half-points). One row definition serves every row: each cell's right edge is the running sum of
// the widths in twips, so widths 80 and 0 put the edges at 1200 and 2700. Title rows are not
// merged; each column gets its own bold, centred cell, which is empty under a span.
QByteArray asRtf(const Table& t, const std::vector<int>& widths) {
    QByteArray out =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\r\n"
        "\\paperw16838\\paperh11906\\margl567\\margr567\\margt567\\margb567\\f0\\fs18\r\n";
    QByteArray rowDef = "\\trowd\\trgaph60\\trleft0";
    int right = 0;
    for (size_t i = 0; i < t.rightAligned.size(); ++i) {
        right += widthOf(widths, i) * 15;  // pixels of a 96 dpi screen in twips
        rowDef +=
            "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brd"
            "rw10"
            "\\cellx" +
            QByteArray::number(right);
    }
    rowDef += "\r\n";
    for (const auto& titles : t.titles) {
        out += rowDef;
        for (const QString& title : flatTitles(titles))
            out += "\\pard\\intbl\\qc\\b " + rtf::encodeText(title) + "\\b0\\cell ";
        out += "\\row\r\n";
    }
    for (const QStringList& row : t.cells) {
        out += rowDef;
        for (int i = 0; i < row.size(); ++i)
            out += QByteArray(t.rightAligned[size_t(i)] ? "\\pard\\intbl\\qr " : "\\pard\\intbl\\ql ") +
                   rtf::encodeText(row[i]) + "\\cell ";
        out += "\\row\r\n";
    }
    out += "\\pard\\par\r\n}\r\n";
    return out;
}

// An empty mask becomes General. A trailing percent sign is quoted so that Excel shows it as a
// literal sign instead of multiplying the value by 100: 0.00% becomes 0.00"%".
QByteArray excelNumberFormat(const QString& mask) {
    QString m = mask.isEmpty() ? QStringLiteral("General") : mask;
    if (m.endsWith(u'%'))
        m = m.left(m.size() - 1) + QStringLiteral("\"%\"");
    return m.toUtf8();
}

// Reads the model's values instead of collect's texts, so that numbers and dates keep their types
// in the workbook.
void writeXlsx(const RowModel& model, const std::vector<int>& rows, const std::vector<int>& columns,
               const std::vector<int>& widths, const QString& path) {
    QFile::remove(path);
    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook_options options{};
    // Rows are written in order; strings then go inline into the sheet.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(fileName.constData(), &options);
    if (!wb)
        throw ExportError(QStringLiteral("Не мога да запиша файла %1").arg(QDir::toNativeSeparators(path)));
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    format_set_align(bold, LXW_ALIGN_CENTER);
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    std::vector<lxw_format*> numberFormats;
    for (size_t i = 0; i < columns.size(); ++i) {
        const GridColumn& c = model.column(columns[i]);
        lxw_format* f = nullptr;
        // Only a column whose mask has no d, in either case, gets a number format of its own.
        // Other columns write numbers with no format, and dates use the shared dd.mm.yyyy format.
        if (!c.format.isEmpty() && !c.format.contains(u'd', Qt::CaseInsensitive)) {
            f = workbook_add_format(wb);
            format_set_num_format(f, excelNumberFormat(c.format).constData());
        }
        numberFormats.push_back(f);
        // Screen pixels become character widths at 7 pixels each: a 140 pixel column is 20 wide.
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), widthOf(widths, i) / 7.0, nullptr);
    }
    // The title rows; a band or a title over several rows stands in its first cell (merged
    // ranges do not go with rows written in order).
    lxw_row_t xr = 0;
    // Covered title cells are written blank but with the bold format, like the titles beside them.
    for (const auto& titles : titleRows(model, columns)) {
        for (size_t i = 0; i < titles.size(); ++i)
            if (titles[i].covered)
                worksheet_write_blank(ws, xr, lxw_col_t(i), bold);
            else
                worksheet_write_string(ws, xr, lxw_col_t(i), titles[i].text.toUtf8().constData(), bold);
        ++xr;
    }
    for (int r : rows) {
        for (size_t i = 0; i < columns.size(); ++i) {
            const int c = columns[i];
            const GridColumn& col = model.column(c);
            const QVariant v = model.value(r, c);
            const lxw_col_t xc = lxw_col_t(i);
            // Text and icon columns, and missing or null values, are written as the text the grid
            // shows; an empty text leaves the cell unwritten. Strings are cut to 32767 characters,
            // the most an Excel cell holds.
            if (col.text || col.icon || !v.isValid() || v.isNull()) {
                const QString s = model.cellText(r, c);
                if (!s.isEmpty())
                    worksheet_write_string(ws, xr, xc, s.left(32767).toUtf8().constData(), nullptr);
            } else if (report::isNumeric(v)) {
                worksheet_write_number(ws, xr, xc, v.toDouble(), numberFormats[i]);
            } else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
                // A plain date is written as its midnight. Seconds are whole, so milliseconds are
                // dropped.
                const QDateTime dt =
                    v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                lxw_datetime d{dt.date().year(), dt.date().month(),  dt.date().day(),
                               dt.time().hour(), dt.time().minute(), double(dt.time().second())};
                worksheet_write_datetime(ws, xr, xc, &d, dateFormat);
            } else {
                const QString s = model.cellText(r, c);
                if (!s.isEmpty())
                    worksheet_write_string(ws, xr, xc, s.left(32767).toUtf8().constData(), nullptr);
            }
        }
        ++xr;
    }
    // Closing writes the whole file, and its error code becomes the message through lxw_strerror.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw ExportError(QStringLiteral("Не мога да запиша файла %1: %2")
                              .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(err))));
}

}  // namespace

void exportRows(const RowModel& model, const std::vector<int>& rows, const std::vector<int>& columns,
                const std::vector<int>& widths, const QString& path, ExportFormat format) {
    // The workbook needs the model's typed values, so this path skips collect.
    if (format == ExportFormat::Xlsx) {
        writeXlsx(model, rows, columns, widths, path);
        return;
    }
    const Table t = collect(model, rows, columns);
    switch (format) {
        case ExportFormat::Text:
            writeFile(path, asText(t));
            break;
        case ExportFormat::Csv:
            writeFile(path, asCsv(t));
            break;
        case ExportFormat::Html:
            writeFile(path, asHtml(t));
            break;
        case ExportFormat::Rtf:
            writeFile(path, asRtf(t, widths));
            break;
        case ExportFormat::Xlsx:
            // Handled above.
            break;
    }
}

}  // namespace grid
