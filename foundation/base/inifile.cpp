/*
 * Reads a settings file into one Line per text line, keeps that list in lines_ and builds the text
 * back from it on save. Lookups find the first matching section header, then walk the lines after
 * it up to the next header, comparing names without case. Writes change a value in place or insert
 * a line, so comments, blank lines and the order of everything else come back as they were.
 * Section and key lines are rebuilt from their trimmed parts, so spacing around '=' is not kept.
 */
#include "foundation/base/inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

bool IniFile::load(const QString& path) {
    lines_.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder dec("windows-1251");
    const QString text = dec.decode(f.readAll());
    QStringList raw = text.split(QLatin1Char('\n'));
    // Without this, a file ending in a newline would gain an empty line, and each save would add
    // one more CR LF.
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    for (QString r : raw) {
        // Splitting was on LF only, so the CR of a CR LF ending is removed here.
        if (r.endsWith(QLatin1Char('\r')))
            r.chop(1);
        Line line{r, {}, {}, {}};
        const QString t = r.trimmed();
        // The name is what lies between '[' and the first ']', trimmed; anything after ']' is
        // dropped when the line is rebuilt.
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            line.section = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
        } else if (!t.startsWith(QLatin1Char(';')) && t.contains(QLatin1Char('='))) {
            const qsizetype eq = r.indexOf(QLatin1Char('='));
            line.key = r.left(eq).trimmed();
            line.value = r.mid(eq + 1).trimmed();
        }
        lines_.push_back(line);
    }
    return true;
}

QString IniFile::text() const {
    QString out;
    for (const Line& l : lines_) {
        // Only lines that are neither sections nor keys keep their raw text.
        if (!l.section.isEmpty())
            out += QLatin1Char('[') + l.section + QLatin1Char(']');
        else if (!l.key.isEmpty())
            out += l.key + QLatin1Char('=') + l.value;
        else
            out += l.raw;
        out += QStringLiteral("\r\n");
    }
    return out;
}

bool IniFile::save(const QString& path) const {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QStringEncoder enc("windows-1251");
    f.write(enc.encode(text()));
    return f.commit();
}

int IniFile::findSection(const QString& section) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (!lines_[i].section.isEmpty() && lines_[i].section.compare(section, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int IniFile::findKey(const QString& section, const QString& key) const {
    const int s = findSection(section);
    if (s < 0)
        return -1;
    for (size_t i = static_cast<size_t>(s) + 1; i < lines_.size(); ++i) {
        // The search stops at the next header, so a key of the same name in a later section is
        // never found.
        if (!lines_[i].section.isEmpty())
            break;
        if (!lines_[i].key.isEmpty() && lines_[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool IniFile::hasSection(const QString& section) const {
    return findSection(section) >= 0;
}
bool IniFile::hasKey(const QString& section, const QString& key) const {
    return findKey(section, key) >= 0;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const int i = findKey(section, key);
    return i < 0 ? def : lines_[static_cast<size_t>(i)].value;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    bool ok = false;
    QString v = readString(section, key).trimmed();
    int value = v.toInt(&ok);
    // Decimal is tried first; "0x1F" then reads as 31. A missing key gives an empty string, which
    // fails both parses and returns def.
    if (!ok && v.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        value = v.mid(2).toInt(&ok, 16);
    return ok ? value : def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const int k = findKey(section, key);
    if (k >= 0) {
        lines_[static_cast<size_t>(k)].value = value;
        return;
    }
    // When the section is missing, its header and the key are appended at the end of the file.
    int s = findSection(section);
    if (s < 0) {
        lines_.push_back(Line{{}, section, {}, {}});
        lines_.push_back(Line{{}, {}, key, value});
        return;
    }
    // Append after the last key line of the section.
    size_t pos = static_cast<size_t>(s) + 1;
    size_t insertAt = pos;
    // insertAt stays one past the last key line, so blank or comment lines at the end of the
    // section stay after the new key. A section with no keys gets it right after its header.
    for (; pos < lines_.size() && lines_[pos].section.isEmpty(); ++pos)
        if (!lines_[pos].key.isEmpty())
            insertAt = pos + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{{}, {}, key, value});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::eraseSection(const QString& section) {
    // This repeats until no matching header remains, so duplicate sections are all removed. Each
    // pass erases from the header up to the line before the next header.
    for (int s = findSection(section); s >= 0; s = findSection(section)) {
        auto end = lines_.begin() + s + 1;
        while (end != lines_.end() && end->section.isEmpty()) ++end;
        lines_.erase(lines_.begin() + s, end);
    }
}
