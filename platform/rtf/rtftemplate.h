#pragma once
// Formal documents filled from RTF templates kept beside the program.
//
// A template is an ordinary RTF file (code page 1251) with tags in its text:
//
//   <<Name>>                 the value of the variable Name ("Owner", "c1", ...); an unknown
//                            variable gives an empty text
//   <<Set.FIELD>>            the field FIELD of the current record of the data set Set;
//                            outside a scan of Set its first record (empty when it has none)
//   <<Set.FIELD:##0.00>>     the same in a display format (report/format.h); without one,
//                            the data set's format for the field, else the value's default
//   <<scan Set>> ... <<endscan>>
//                            the text between is repeated once per record of Set; scans nest,
//                            so a master/detail list is a scan of the detail inside a scan of
//                            the master (a table row between the tags repeats as a table row)
//
// Names and fields are found without regard to letter case. A tag must be written as plain
// text in the RTF source; formatting codes that an editor puts inside a tag ("<<Ow{\b ner>>}")
// are tolerated and kept after the value, so the RTF groups stay balanced. A "<<" that does not
// open a well-formed tag is left as it is.
//
// Values are written as RTF text: "\", "{" and "}" escaped, line breaks as \line, every other
// non-ASCII character as \uN followed by its code-page-1251 byte (\'xx) for readers that do not
// know Unicode, or "?" when code page 1251 has no such character.
//
// Typical use (a register's RTF list):
//
//   rtf::TemplateFiller f;
//   f.addValue("Owner=" + InstitutionHeader);
//   f.addValue("cTitle=ХРОНОЛОГИЧЕН ОПИС НА ОПЕРАЦИИ");
//   f.dataSet("QryN").load(query);                       // or setRows(fields, rows)
//   if (!f.fillAndOpen("NRpt.rtf"))                      // writes and opens "NRpt.Doc"
//       ShowWarning("Липсва файл nRpt.Rtf за изготвяне на справка");

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

namespace fb {
class Query;
}

namespace rtf {

// A template that cannot be used (an unknown data set, an unmatched scan) or an output
// file that cannot be written.
class Error : public std::runtime_error {
  public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

  private:
    QString text_;
};

// A named set of rows for a template.
class DataSet {
  public:
    explicit DataSet(const QString& name = QString()) : name_(name) {}

    const QString& name() const { return name_; }
    const QStringList& fields() const { return fields_; }
    const std::vector<QVariantList>& rows() const { return rows_; }
    int rowCount() const { return int(rows_.size()); }

    void setRows(const QStringList& fields, std::vector<QVariantList> rows);
    // Reads every remaining row of an executed query (its columns become the fields).
    void load(fb::Query& query);
    void clear();
    // The display format of a field (e.g. "##0.00").
    void setFormat(const QString& field, const QString& mask);
    QString format(const QString& field) const;

    int fieldIndex(const QString& field) const;  // -1 when absent
    QVariant value(int row, const QString& field) const;

    // Master/detail in memory: inside a scan of the master, a scan of this set gives only
    // the rows whose field equals the master's current masterField.
    void linkTo(const QString& master, const QString& masterField, const QString& field);
    const QString& master() const { return master_; }
    const QString& masterField() const { return masterField_; }
    const QString& linkField() const { return linkField_; }

  private:
    QString name_;
    QStringList fields_;
    std::vector<QVariantList> rows_;
    QHash<QString, QString> formats_;
    QString master_, masterField_, linkField_;
};

class TemplateFiller {
  public:
    // An entry "name=value" (the value may contain "="). As in a list of such lines, the
    // first entry of a name is the one used; a later entry of the same name is ignored.
    void addValue(const QString& entry);
    // Sets or replaces a variable.
    void setValue(const QString& name, const QString& value);
    QString value(const QString& name) const;

    // The data set of that name, created empty on first use (the reference stays valid).
    DataSet& dataSet(const QString& name);
    DataSet* findDataSet(const QString& name);

    // Called when a scan starts (with the number of records it will give), before each
    // record's text is written (the place to reload a detail set for the master's record),
    // and when it ends.
    std::function<void(const QString& set, int count)> onScanStart;
    std::function<void(const QString& set, int row)> onScanRecord;
    std::function<void(const QString& set)> onScanEnd;

    // Fills a template's text. Throws Error for an unknown data set or an unmatched scan.
    QByteArray fill(const QByteArray& templateText);

    // Finds the template by name without regard to letter case in the folder (the program's
    // folder when empty) and writes the filled document beside it under outputName (the
    // template's base name + ".Doc" when empty). False, with nothing written, when the
    // template is missing; throws Error when the document cannot be written.
    bool fillFile(const QString& templateName, const QString& outputName = QString(),
                  QString* outputPath = nullptr, const QString& folder = QString());
    // fillFile, then the document is opened with the system's default application (a warning
    // when there is none; the result stays true, the document is written).
    bool fillAndOpen(const QString& templateName, const QString& outputName = QString(),
                     const QString& folder = QString());

    // Whether the template exists in the folder (the program's folder when empty).
    static bool templateExists(const QString& templateName, const QString& folder = QString());
    // The default output name: "NRpt.rtf" gives "NRpt.Doc".
    static QString defaultOutputName(const QString& templateName);

  private:
    QHash<QString, QString> values_;  // upper-cased name -> value
    std::deque<DataSet> sets_;
};

// Text as RTF: escapes, line breaks and non-ASCII characters as described above.
QByteArray encodeText(const QString& text);

}  // namespace rtf
