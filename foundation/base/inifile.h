#pragma once
// Settings files in the Windows format: "[Section]" lines and "Key=Value" lines,
// Windows-1251 text, CR LF line ends, section and key names without regard to case.
// Writing a key keeps every other line of the file as it was.

#include <QString>
#include <QStringList>
#include <vector>

class IniFile {
  public:
    IniFile() = default;
    explicit IniFile(const QString& path) { load(path); }

    // A missing or unreadable file reads as empty.
    bool load(const QString& path);
    // Writes the file; false when it cannot be written.
    bool save(const QString& path) const;

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // A value that is not an integer reads as the default.
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    // Removes the section with all its lines; nothing when it is absent.
    void eraseSection(const QString& section);

    QString text() const;

  private:
    struct Line {
        QString raw;      // the line as read (for comments and blank lines)
        QString section;  // set on section lines
        QString key;      // set on key lines
        QString value;
    };
    int findSection(const QString& section) const;
    int findKey(const QString& section, const QString& key) const;
    std::vector<Line> lines_;
};
