/*
 * Fills RTF templates: parse splits the template bytes into a tree of text, variable, field and
 * scan nodes, and Renderer walks that tree, writing variables from TemplateFiller's values, fields
 * from the DataSet records that the enclosing scans have made current, and repeating scan bodies
 * once per record. Variables and data sets are registered on the filler before fill, and the scan
 * hooks run during rendering. encodeText turns every inserted value into RTF text. fillFile and
 * fillAndOpen add the file steps: find the template case-insensitively, fill it, write the result
 * beside it and optionally open it.
 */
#include "platform/rtf/rtftemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <memory>

#include "platform/fb/codec.h"
#include "platform/fb/query.h"
#include "platform/report/format.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace rtf {

// ---------------------------------------------------------------- encoding

namespace {

// Reverse lookup from a Unicode character to its code-page-1251 byte, built once by decoding each
// byte 0x80..0xFF; a byte that decodes to U+FFFD or to more than one character gets no entry.
const QHash<char16_t, uchar>& cp1251Table() {
    static const QHash<char16_t, uchar> table = [] {
        QHash<char16_t, uchar> t;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char c = char(b);
            const QString s = fb::fromWin1251(&c, 1);
            if (s.size() == 1 && s[0] != QChar(0xFFFD))
                t.insert(s[0].unicode(), uchar(b));
        }
        return t;
    }();
    return table;
}

}  // namespace

QByteArray encodeText(const QString& text) {
    QByteArray out;
    bool unicode = false;
    static const char* hex = "0123456789abcdef";
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A "\r\n" pair gives one \line: the '\r' is skipped and the following '\n' writes it; a
        // lone '\r' writes its own.
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                continue;
            out += "\\line ";
        } else if (c == u'\n') {
            out += "\\line ";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            // other control characters have no place in a document
        } else if (c < 0x80) {
            out += char(c);
        } else {
            unicode = true;
            out += "\\u";
            out += QByteArray::number(c > 32767 ? int(c) - 65536 : int(c));
            const auto it = cp1251Table().constFind(c);
            if (it != cp1251Table().constEnd()) {
                out += "\\'";
                out += hex[it.value() >> 4];
                out += hex[it.value() & 15];
            } else {
                out += '?';
            }
        }
    }
    // The \uN fallbacks count one character each; a template may have set another count.
    if (unicode)
        out = "{\\uc1 " + out + "}";
    return out;
}

// ---------------------------------------------------------------- data sets

void DataSet::setRows(const QStringList& fields, std::vector<QVariantList> rows) {
    fields_ = fields;
    rows_ = std::move(rows);
}

// Fields and rows are replaced; formats and the master link set earlier are kept.
void DataSet::load(fb::Query& query) {
    fields_ = query.columnNames();
    rows_.clear();
    const int n = query.columnCount();
    while (query.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row.append(query.value(i).toVariant());
        rows_.push_back(std::move(row));
    }
}

// Only the rows go; fields, formats and the link stay, so a set can be refilled for the next
// master record.
void DataSet::clear() {
    rows_.clear();
}

void DataSet::setFormat(const QString& field, const QString& mask) {
    // Keys are upper-cased here and in format(), which makes the lookup case-insensitive.
    formats_.insert(field.toUpper(), mask);
}

QString DataSet::format(const QString& field) const {
    return formats_.value(field.toUpper());
}

int DataSet::fieldIndex(const QString& field) const {
    // A linear search; when two columns share a name, the first one wins.
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant DataSet::value(int row, const QString& field) const {
    const int c = fieldIndex(field);
    // A missing field, a row out of range or a row shorter than the field list all give a null
    // QVariant.
    if (c < 0 || row < 0 || row >= rowCount() || c >= rows_[size_t(row)].size())
        return QVariant();
    return rows_[size_t(row)][c];
}

void DataSet::linkTo(const QString& master, const QString& masterField, const QString& field) {
    master_ = master;
    masterField_ = masterField;
    linkField_ = field;
}

// ---------------------------------------------------------------- the filler

void TemplateFiller::addValue(const QString& entry) {
    // Only the first '=' splits, so "Owner=A=B" gives OWNER = "A=B"; an entry without '=' gives an
    // empty value, and the value itself is not trimmed.
    const int eq = entry.indexOf(u'=');
    const QString name = (eq < 0 ? entry : entry.left(eq)).trimmed().toUpper();
    if (values_.contains(name))
        return;
    values_.insert(name, eq < 0 ? QString() : entry.mid(eq + 1));
}

void TemplateFiller::setValue(const QString& name, const QString& value) {
    values_.insert(name.trimmed().toUpper(), value);
}

QString TemplateFiller::value(const QString& name) const {
    return values_.value(name.trimmed().toUpper());
}

DataSet& TemplateFiller::dataSet(const QString& name) {
    if (DataSet* d = findDataSet(name))
        return *d;
    // sets_ is a deque, so adding a set at the back leaves earlier references and pointers to sets
    // valid.
    sets_.emplace_back(name);
    return sets_.back();
}

DataSet* TemplateFiller::findDataSet(const QString& name) {
    for (DataSet& d : sets_)
        if (d.name().compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

namespace {

// The parsed template; for Var and Field, text holds the RTF codes that were inside the tag,
// written after the value.
struct Node {
    enum Kind { Text, Var, Field, Scan } kind = Text;
    QByteArray text;  // Text: verbatim; others: control words kept after the value
    QString set, name, mask;
    std::vector<Node> children;  // Scan
};

// Reads the visible text of a tag from "<<" at pos; fills the tag text, the RTF codes found
// inside it and the position after ">>". False when no well-formed tag starts there.
bool readTag(const QByteArray& src, qsizetype pos, QString* tag, QByteArray* codes, qsizetype* end) {
    qsizetype i = pos + 2;
    QString visible;
    QByteArray kept;
    // A tag is looked for in at most 600 bytes after "<<", so a stray "<<" does not make the
    // reader scan the rest of the file.
    const qsizetype limit = std::min<qsizetype>(src.size(), pos + 600);
    while (i < limit) {
        const char c = src[i];
        if (c == '>' && i + 1 < src.size() && src[i + 1] == '>') {
            // "<< b >>" is text, not a tag.
            if (visible.isEmpty() || visible.front().isSpace() || visible.back().isSpace())
                return false;
            *tag = visible;
            *codes = kept;
            *end = i + 2;
            return true;
        }
        if (c == '<' && i + 1 < src.size() && src[i + 1] == '<')
            return false;
        // Group braces inside a tag are kept so that the output stays balanced: "<<Ow{\b ner>>}"
        // gives the tag "Owner" and the codes "{\b ", and the "}" after ">>" then closes that
        // group.
        if (c == '{' || c == '}') {
            kept += c;
            ++i;
        } else if (c == '\\') {
            // A control word is letters, an optional '-', digits and one optional delimiting
            // space, all kept as codes.
            qsizetype j = i + 1;
            if (j < src.size() && QChar::isLetter(uchar(src[j]))) {
                while (j < src.size() && QChar::isLetter(uchar(src[j]))) ++j;
                if (j < src.size() && src[j] == '-')
                    ++j;
                while (j < src.size() && QChar::isDigit(uchar(src[j]))) ++j;
                if (j < src.size() && src[j] == ' ')
                    ++j;
                kept += src.mid(i, j - i);
                i = j;
            } else {
                return false;  // an escaped character cannot be part of a tag
            }
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else {
            // Bytes are taken one by one as Latin-1; non-ASCII text in a name then fails nameRe.
            visible += QChar::fromLatin1(c);
            ++i;
        }
    }
    return false;
}

const QRegularExpression& nameRe() {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

// Classifies a tag; false when it is not one of the forms of the syntax.
bool parseTag(const QString& tag, Node* node, bool* isEnd) {
    *isEnd = false;
    // Tag words are split on spaces, so "scan Set" has two words and every other form must have
    // one.
    const QStringList words = tag.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    const QString first = words[0].toLower();
    if (first == QLatin1String("endscan")) {
        if (words.size() > 2)
            return false;
        *isEnd = true;
        if (words.size() == 2)
            node->set = words[1];
        return true;
    }
    if (first == QLatin1String("scan")) {
        if (words.size() != 2 || !nameRe().match(words[1]).hasMatch())
            return false;
        node->kind = Node::Scan;
        node->set = words[1];
        return true;
    }
    if (words.size() != 1)
        return false;
    // The mask is cut off at the first colon before the dot is searched, so "Set.FIELD:##0.00"
    // gives set "Set", field "FIELD" and mask "##0.00", and dots inside the mask are ignored.
    QString ref = words[0];
    const int colon = ref.indexOf(u':');
    if (colon >= 0) {
        node->mask = ref.mid(colon + 1);
        ref = ref.left(colon);
    }
    const int dot = ref.indexOf(u'.');
    if (dot >= 0) {
        node->kind = Node::Field;
        node->set = ref.left(dot);
        node->name = ref.mid(dot + 1);
        return nameRe().match(node->set).hasMatch() && nameRe().match(node->name).hasMatch();
    }
    node->kind = Node::Var;
    node->name = ref;
    return nameRe().match(ref).hasMatch();
}

std::vector<Node> parse(const QByteArray& src) {
    std::vector<Node> root;
    // stack holds the child list that new nodes go into: root, then the children of each open
    // scan.
    std::vector<std::vector<Node>*> stack{&root};
    std::vector<QString> open;
    QByteArray text;
    auto flush = [&] {
        if (!text.isEmpty()) {
            Node t;
            t.text = text;
            stack.back()->push_back(std::move(t));
            text.clear();
        }
    };
    qsizetype i = 0;
    while (i < src.size()) {
        const qsizetype at = src.indexOf("<<", i);
        if (at < 0) {
            text += src.mid(i);
            break;
        }
        text += src.mid(i, at - i);
        QString tag;
        QByteArray codes;
        qsizetype end = 0;
        Node node;
        bool isEnd = false;
        // Not a tag: only the first '<' is copied and the search restarts one byte later, so in
        // "<<<x>>" the tag "<<x>>" is still found.
        if (!readTag(src, at, &tag, &codes, &end) || !parseTag(tag, &node, &isEnd)) {
            text += '<';
            i = at + 1;
            continue;
        }
        // Text before the tag becomes its own node before the tag's node is added, keeping
        // document order.
        flush();
        if (isEnd) {
            if (open.empty())
                throw Error(QStringLiteral("Непозволено <<endscan>> в шаблона"));
            if (!node.set.isEmpty() && node.set.compare(open.back(), Qt::CaseInsensitive) != 0)
                throw Error(QStringLiteral("<<endscan %1>> затваря <<scan %2>> в шаблона")
                                .arg(node.set, open.back()));
            stack.pop_back();
            open.pop_back();
            // Codes inside an endscan tag are written once, after the repeated body, in the
            // enclosing list.
            if (!codes.isEmpty()) {
                Node t;
                t.text = codes;
                stack.back()->push_back(std::move(t));
            }
        } else if (node.kind == Node::Scan) {
            // Codes inside a scan tag go before the Scan node, so they are written once and not
            // repeated per record.
            if (!codes.isEmpty()) {
                Node t;
                t.text = codes;
                stack.back()->push_back(std::move(t));
            }
            const QString name = node.set;
            stack.back()->push_back(std::move(node));
            // This pointer stays valid: while it is on top, nodes go only into this child list,
            // and the parent list does not grow until the scan is closed and popped.
            stack.push_back(&stack.back()->back().children);
            open.push_back(name);
        } else {
            node.text = codes;
            stack.back()->push_back(std::move(node));
        }
        i = end;
    }
    flush();
    if (!open.empty())
        throw Error(QStringLiteral("Липсва <<endscan>> за <<scan %1>> в шаблона").arg(open.back()));
    return root;
}

struct Renderer {
    TemplateFiller& filler;
    // A set absent from this map is not being scanned, and its fields read row 0.
    QHash<DataSet*, int> current;  // record of each set being scanned

    int currentRow(DataSet* d) const { return current.value(d, 0); }

    DataSet* set(const QString& name) {
        DataSet* d = filler.findDataSet(name);
        if (!d)
            throw Error(QStringLiteral("Непознат набор от данни %1 в шаблона").arg(name));
        return d;
    }

    // The rows of a set that a scan gives: all, or those of the master's current record.
    std::vector<int> rowsOf(DataSet* d) {
        std::vector<int> out;
        QVariant key;
        bool linked = false;
        if (!d->master().isEmpty()) {
            DataSet* m = filler.findDataSet(d->master());
            // The link filters only while the master is being scanned; otherwise every row is
            // given.
            if (m && current.contains(m)) {
                linked = true;
                key = m->value(current.value(m), d->masterField());
            }
        }
        for (int r = 0; r < d->rowCount(); ++r) {
            if (linked) {
                const QVariant v = d->value(r, d->linkField());
                // Values are compared as formatted text, so a number and its string form match; a
                // null on either side matches nothing.
                if (v.isNull() || key.isNull() || report::formatValue(v) != report::formatValue(key))
                    continue;
            }
            out.push_back(r);
        }
        return out;
    }

    void render(const std::vector<Node>& nodes, QByteArray& out) {
        for (const Node& n : nodes) {
            switch (n.kind) {
                case Node::Text:
                    out += n.text;
                    break;
                case Node::Var:
                    out += encodeText(filler.value(n.name));
                    out += n.text;
                    break;
                case Node::Field: {
                    DataSet* d = set(n.set);
                    const QVariant v = d->value(currentRow(d), n.name);
                    const QString mask = n.mask.isEmpty() ? d->format(n.name) : n.mask;
                    out += encodeText(report::formatValue(v, mask));
                    out += n.text;
                    break;
                }
                case Node::Scan: {
                    DataSet* d = set(n.set);
                    // A set scanned inside its own scan keeps the outer row, which is put back
                    // when the inner scan ends.
                    const bool nested = current.contains(d);
                    const int saved = current.value(d);
                    // The hooks may reload the set (a detail of the master's record).
                    if (filler.onScanStart)
                        filler.onScanStart(d->name(), d->rowCount());
                    // Rows are chosen after onScanStart, so a reload done in that hook is what
                    // this scan sees.
                    std::vector<int> rows = rowsOf(d);
                    for (size_t k = 0; k < rows.size(); ++k) {
                        current.insert(d, rows[k]);
                        if (filler.onScanRecord)
                            filler.onScanRecord(d->name(), rows[k]);
                        render(n.children, out);
                    }
                    if (filler.onScanEnd)
                        filler.onScanEnd(d->name());
                    if (nested)
                        current.insert(d, saved);
                    else
                        current.remove(d);
                    break;
                }
            }
        }
    }
};

}  // namespace

QByteArray TemplateFiller::fill(const QByteArray& templateText) {
    // The whole template is parsed first, so a malformed scan throws before anything is rendered.
    const std::vector<Node> nodes = parse(templateText);
    Renderer r{*this, {}};
    QByteArray out;
    // A capacity estimate only; the output grows as needed.
    out.reserve(templateText.size() * 2);
    r.render(nodes, out);
    return out;
}

QString TemplateFiller::defaultOutputName(const QString& templateName) {
    // completeBaseName drops only the last suffix: "a.b.rtf" gives "a.b.Doc".
    return QFileInfo(templateName).completeBaseName() + QStringLiteral(".Doc");
}

bool TemplateFiller::templateExists(const QString& templateName, const QString& folder) {
    const QString dir = folder.isEmpty() ? sys::programFolder() : folder;
    return QFileInfo(sys::findFileNoCase(dir, templateName)).isFile();
}

bool TemplateFiller::fillFile(const QString& templateName, const QString& outputName, QString* outputPath,
                              const QString& folder) {
    const QString dir = folder.isEmpty() ? sys::programFolder() : folder;
    const QString path = sys::findFileNoCase(dir, templateName);
    QFile in(path);
    // A missing or unreadable template returns false with nothing written; errors from fill
    // propagate as Error.
    if (!QFileInfo(path).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray templ = in.readAll();
    in.close();
    const QByteArray filled = fill(templ);
    // The output name is looked up in the template's folder the same case-insensitive way as the
    // template.
    const QString target = sys::findFileNoCase(
        dir, outputName.isEmpty() ? defaultOutputName(QFileInfo(path).fileName()) : outputName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier document in place.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(filled) != filled.size() || !out.commit())
        throw Error(QStringLiteral("Не мога да запиша файла %1: %2")
                        .arg(QDir::toNativeSeparators(target), out.errorString()));
    if (outputPath)
        *outputPath = target;
    return true;
}

bool TemplateFiller::fillAndOpen(const QString& templateName, const QString& outputName,
                                 const QString& folder) {
    QString target;
    if (!fillFile(templateName, outputName, &target, folder))
        return false;
    // Reached only after the document has been written, so the result is true whatever opening
    // does.
    ui::openDocument(target);
    return true;
}

}  // namespace rtf
