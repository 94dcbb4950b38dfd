/*
 * Turns a file exported from a grid into rows of cell text, so a test can compare exports of every
 * format the same way. ReadExport reads the bytes and hands them to the reader for the format.
 * Text is split on CRLF and tabs. CSV is parsed with quoting. HTML tables are laid out with their
 * spans. RTF is read from its table control words. A workbook is unpacked with Unzip, and its
 * first sheet's values are shown through the cell styles' number formats. Finally every row is
 * padded to the width of the widest.
 */
#include "tests/support/exportreader.h"

#include <zlib.h>

#include <QDate>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include "platform/report/format.h"

namespace testsupport {

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    // An unreadable file gives no bytes: the text reader then gives one row with one empty cell,
    // and the CSV reader gives none.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// ---------------------------------------------------------------- text and CSV

std::vector<QStringList> readText(const QByteArray& bytes) {
    std::vector<QStringList> out;
    QString text = QString::fromUtf8(bytes);
    // Only one final CRLF is dropped, so a closing line end adds no empty row: "a\tb\r\nc\r\n"
    // gives [a,b] and [c].
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    for (const QString& line : text.split(QStringLiteral("\r\n"))) out.push_back(line.split(u'\t'));
    return out;
}

std::vector<QStringList> readCsv(QByteArray bytes) {
    // A UTF-8 byte order mark is not part of the first field.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    std::vector<QStringList> out;
    QStringList row;
    QString field;
    bool quoted = false;
    // A carriage return is ignored, and only a newline closes a row. Text after the last newline
    // is never added to the output.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one: "a""b" reads a"b. Commas and newlines
            // inside quotes stay in the field.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r') {
        } else if (c == u'\n') {
            row << field;
            field.clear();
            out.push_back(row);
            row.clear();
        } else {
            field += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------- HTML

QString unescapeHtml(QString s) {
    // A cell holding nothing but &nbsp; reads as empty; elsewhere &nbsp; becomes a space.
    if (s == QLatin1String("&nbsp;"))
        return QString();
    // &amp; is replaced last, so "&amp;lt;" ends as "&lt;" and not "<".
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

std::vector<QStringList> readHtml(const QByteArray& bytes) {
    const QString html = QString::fromUtf8(bytes);
    static const QRegularExpression rowRe(QStringLiteral("<tr>(.*?)</tr>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cellRe(QStringLiteral("<t([hd])([^>]*)>(.*?)</t\\1>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression spanRe(QStringLiteral("(colspan|rowspan)=\"(\\d+)\""));
    // Cells are placed as a browser places them: past the ones that spans from above cover.
    std::vector<QStringList> out;
    std::vector<std::vector<bool>> taken;
    // Grows out and taken together up to row r, column c; new cells are empty and not yet covered.
    auto ensure = [&](size_t r, qsizetype c) {
        while (out.size() <= r) {
            out.emplace_back();
            taken.emplace_back();
        }
        while (out[r].size() <= c) out[r] << QString();
        while (qsizetype(taken[r].size()) <= c) taken[r].push_back(false);
    };
    size_t r = 0;
    // r moves on with every <tr>, and ensure(r, 0) keeps a row even when it has no cells.
    for (auto rows = rowRe.globalMatch(html); rows.hasNext(); ++r) {
        const QString row = rows.next().captured(1);
        ensure(r, 0);
        qsizetype c = 0;
        for (auto cells = cellRe.globalMatch(row); cells.hasNext();) {
            const auto cell = cells.next();
            int colSpan = 1, rowSpan = 1;
            // A cell's colspan and rowspan attributes, each 1 when absent: colspan="2" gives
            // colSpan 2.
            for (auto spans = spanRe.globalMatch(cell.captured(2)); spans.hasNext();) {
                const auto s = spans.next();
                (s.captured(1) == QLatin1String("colspan") ? colSpan : rowSpan) = s.captured(2).toInt();
            }
            ensure(r, c);
            // Skips columns that a rowspan from an earlier row covers. A first cell with
            // rowspan="2" marks taken[1][0], so the first cell of the next row lands in column 1.
            while (taken[r][size_t(c)]) {
                ++c;
                ensure(r, c);
            }
            // The whole area the cell covers is marked, while only its top-left position gets the
            // text; the rest stay empty strings.
            for (int dr = 0; dr < rowSpan; ++dr)
                for (int dc = 0; dc < colSpan; ++dc) {
                    ensure(r + size_t(dr), c + dc);
                    taken[r + size_t(dr)][size_t(c + dc)] = true;
                }
            out[r][c] = unescapeHtml(cell.captured(3));
            c += colSpan;
        }
    }
    return out;
}

// ---------------------------------------------------------------- RTF

std::vector<QStringList> readRtf(const QByteArray& bytes) {
    std::vector<QStringList> out;
    // Everything before the first \trowd is skipped; a document with no table gives no rows.
    qsizetype i = bytes.indexOf("\\trowd");
    if (i < 0)
        return out;
    QStringList row;
    QString cell;
    int skip = 0;  // fallback characters after \uN
    while (i < bytes.size()) {
        const char ch = bytes[i];
        // Group braces and line breaks carry no text here.
        if (ch == '{' || ch == '}' || ch == '\r' || ch == '\n') {
            ++i;
            continue;
        }
        if (ch != '\\') {
            if (skip > 0)
                --skip;
            else
                cell += QChar::fromLatin1(ch);
            ++i;
            continue;
        }
        // A backslash before \, { or } is that character itself.
        const char next = i + 1 < bytes.size() ? bytes[i + 1] : '\0';
        if (next == '\\' || next == '{' || next == '}') {
            cell += QChar::fromLatin1(next);
            i += 2;
            continue;
        }
        if (next == '\'') {
            // A character of the code page: here only the fallback of a \uN.
            if (skip > 0)
                --skip;
            else
                cell += QString::fromLocal8Bit(bytes.mid(i + 2, 2));
            i += 4;
            continue;
        }
        // A control word is letters, then an optional minus and digits for its parameter, then at
        // most one space, which is consumed as its delimiter.
        qsizetype j = i + 1;
        while (j < bytes.size() && std::isalpha(uchar(bytes[j]))) ++j;
        const QByteArray word = bytes.mid(i + 1, j - i - 1);
        qsizetype k = j;
        if (k < bytes.size() && bytes[k] == '-')
            ++k;
        while (k < bytes.size() && std::isdigit(uchar(bytes[k]))) ++k;
        const QByteArray param = bytes.mid(j, k - j);
        if (k < bytes.size() && bytes[k] == ' ')
            ++k;
        i = k;
        if (word == "u") {
            int code = param.toInt();
            if (code < 0)
                code += 65536;
            cell += QChar(char16_t(code));
            skip = 1;
        } else if (word == "uc") {
        } else if (word == "line") {
            cell += u'\n';
        } else if (word == "tab") {
            cell += u'\t';
        } else if (word == "cell") {
            // \cell closes a cell and \row pushes the row. \par clears the cell, so only the text
            // after a cell's last \par is kept.
            row << cell;
            cell.clear();
        } else if (word == "row") {
            out.push_back(row);
            row.clear();
            cell.clear();
        } else if (word == "par") {
            cell.clear();
        }
    }
    return out;
}

// ---------------------------------------------------------------- workbook

QString unescapeXml(QString s) {
    return s.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// Column letters read as base 26 with A as 1, minus one: "A" gives 0, "Z" 25, "AA" 1*26+1-1 = 26.
// Reading stops at the first non-letter.
int columnOf(const QString& ref) {
    int c = 0;
    for (QChar ch : ref) {
        if (!ch.isLetter())
            break;
        c = c * 26 + (ch.unicode() - u'A' + 1);
    }
    return c - 1;
}

std::vector<QStringList> readXlsx(const QByteArray& bytes) {
    const QMap<QString, QByteArray> parts = Unzip(bytes);
    // Only the first sheet is read. A missing part gives an empty string, and then no rows.
    const QString sheet = QString::fromUtf8(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString styles = QString::fromUtf8(parts.value(QStringLiteral("xl/styles.xml")));
    // Number formats by style index.
    QMap<int, QString> formatCodes;
    // Only formats declared in styles.xml are known; a built-in id maps to an empty code, and its
    // cells show their raw value.
    static const QRegularExpression numFmtRe(
        QStringLiteral("<numFmt numFmtId=\"(\\d+)\" formatCode=\"([^\"]*)\""));
    for (auto m = numFmtRe.globalMatch(styles); m.hasNext();) {
        const auto f = m.next();
        formatCodes[f.captured(1).toInt()] = unescapeXml(f.captured(2));
    }
    QStringList styleFormats;
    // The xf elements after <cellXfs are taken in order, so a position in styleFormats is the s
    // index a cell refers to.
    const qsizetype xfs = styles.indexOf(QStringLiteral("<cellXfs"));
    static const QRegularExpression xfRe(QStringLiteral("<xf numFmtId=\"(\\d+)\""));
    for (auto m = xfRe.globalMatch(styles, xfs); m.hasNext();)
        styleFormats << formatCodes.value(m.next().captured(1).toInt());

    std::vector<QStringList> out;
    static const QRegularExpression rowRe(QStringLiteral("<row r=\"(\\d+)\"[^>]*>(.*?)</row>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cellRe(QStringLiteral("<c r=\"([A-Z]+)\\d+\"([^>]*?)(?:/>|>(.*?)</c>)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression styleRe(QStringLiteral("s=\"(\\d+)\""));
    static const QRegularExpression textRe(QStringLiteral("<t[^>]*>(.*?)</t>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression valueRe(QStringLiteral("<v>(.*?)</v>"));
    for (auto rows = rowRe.globalMatch(sheet); rows.hasNext();) {
        const auto row = rows.next();
        // The 1-based r attribute places the row; skipped row numbers stay as empty rows.
        const size_t r = size_t(row.captured(1).toInt() - 1);
        while (out.size() <= r) out.emplace_back();
        for (auto cells = cellRe.globalMatch(row.captured(2)); cells.hasNext();) {
            const auto cell = cells.next();
            const int c = columnOf(cell.captured(1));
            while (out[r].size() <= c) out[r] << QString();
            const QString attrs = cell.captured(2);
            const QString body = cell.captured(3);
            // Inline strings are taken as written. Shared strings are not looked up, so only
            // inline text reaches the rows.
            if (attrs.contains(QStringLiteral("t=\"inlineStr\""))) {
                out[r][c] = unescapeXml(textRe.match(body).captured(1));
                continue;
            }
            const auto v = valueRe.match(body);
            if (!v.hasMatch())
                continue;
            const auto s = styleRe.match(attrs);
            const QString code = s.hasMatch() ? styleFormats.value(s.captured(1).toInt()) : QString();
            const double number = v.captured(1).toDouble();
            // A format with both a d and a y is read as a date: a serial counted from 1899-12-30,
            // its fraction dropped, so 46023 gives 01.01.2026.
            if (code.contains(u'd', Qt::CaseInsensitive) && code.contains(u'y', Qt::CaseInsensitive))
                out[r][c] =
                    QDate(1899, 12, 30).addDays(qint64(number)).toString(QStringLiteral("dd.MM.yyyy"));
            else if (!code.isEmpty())
                out[r][c] = report::formatNumber(number, code);
            else
                out[r][c] = v.captured(1);
        }
    }
    return out;
}

}  // namespace

static quint32 le32(const QByteArray& b, qsizetype at) {
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16 |
           quint32(uchar(b[at + 3])) << 24;
}
static quint16 le16(const QByteArray& b, qsizetype at) {
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

QMap<QString, QByteArray> Unzip(const QByteArray& zip) {
    QMap<QString, QByteArray> out;
    // The end-of-central-directory record, searched from the end of the data; 22 is its fixed
    // size.
    const qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0 || eocd + 22 > zip.size())
        return out;
    // The entry count is at offset 10 of the record, and the central directory's offset at 16.
    const int entries = le16(zip, eocd + 10);
    qsizetype p = le32(zip, eocd + 16);
    for (int n = 0; n < entries; ++n) {
        // Each central entry has a 46-byte fixed part, followed by its name, extra field and
        // comment. A bad signature discards everything read so far.
        if (p + 46 > zip.size() || le32(zip, p) != 0x02014b50)
            return {};
        const int method = le16(zip, p + 10);
        const quint32 csize = le32(zip, p + 20);
        const quint32 usize = le32(zip, p + 24);
        const int nlen = le16(zip, p + 28), xlen = le16(zip, p + 30), clen = le16(zip, p + 32);
        const quint32 local = le32(zip, p + 42);
        const QString name = QString::fromUtf8(zip.mid(p + 46, nlen));
        p += 46 + nlen + xlen + clen;
        // The data starts after the 30-byte local header and the local name and extra lengths,
        // which can differ from the central ones.
        const qsizetype data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        const QByteArray raw = zip.mid(data, csize);
        // Method 0 is stored, with no compression.
        if (method == 0) {
            out[name] = raw;
            continue;
        }
        QByteArray plain(qsizetype(usize), '\0');
        z_stream z{};
        // Negative window bits select raw deflate with no zlib header. The output is sized from
        // the directory's uncompressed size and inflated in one Z_FINISH call; anything short of
        // stream end drops the whole result.
        inflateInit2(&z, -MAX_WBITS);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
        z.avail_in = uInt(raw.size());
        z.next_out = reinterpret_cast<Bytef*>(plain.data());
        z.avail_out = uInt(plain.size());
        const int rc = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (rc != Z_STREAM_END)
            return {};
        out[name] = plain;
    }
    return out;
}

std::vector<QStringList> ReadExport(const QString& path, grid::ExportFormat format) {
    const QByteArray bytes = readFile(path);
    std::vector<QStringList> rows;
    switch (format) {
        case grid::ExportFormat::Text:
            rows = readText(bytes);
            break;
        case grid::ExportFormat::Csv:
            rows = readCsv(bytes);
            break;
        case grid::ExportFormat::Html:
            rows = readHtml(bytes);
            break;
        case grid::ExportFormat::Rtf:
            rows = readRtf(bytes);
            break;
        case grid::ExportFormat::Xlsx:
            rows = readXlsx(bytes);
            break;
    }
    // A workbook leaves out empty cells at the end of a row.
    qsizetype width = 0;
    // Rows of 3 and 1 cells become two rows of 3: the second gets two empty strings.
    for (const QStringList& r : rows) width = std::max(width, r.size());
    for (QStringList& r : rows)
        while (r.size() < width) r << QString();
    return rows;
}

}  // namespace testsupport
