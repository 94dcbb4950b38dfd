#pragma once
// The rows of a register grid: every field of a query result (or of rows held in memory),
// shown through a list of columns with their titles and display formats.
//
//   grid::RowModel m;
//   m.setColumns({{"BIN", "БИН"}, {"NAME", "Наименование"}});
//   m.setKeyField("BIN");           // the grid finds its current row again after a reload
//   fb::Query q(tr, "Select * from BINES order by BIN");
//   q.exec();
//   m.load(q);                      // all fields are kept, also those without a column
//   m.value(row, "PAR");

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace fb {
class Query;
}
namespace rtf {
class DataSet;
}

namespace grid {

struct GridColumn {
    QString field;             // the field shown (found without regard to case)
    QString title;             // title levels separated by "|": "Дата на Док.|1"
    QString format;            // display mask of report/format.h: "##0.00", "#,##0.00", "dd.MM.yyyy"
    int width = 0;             // pixels; 0: fitted to the title and the contents
    Qt::Alignment align = {};  // none: numbers right, everything else left
    QColor color;              // text colour; invalid: the grid's
    bool footerSum = false;    // summed in the footer row
    QString footerText;        // a fixed footer text ("Общо") for a column that is not summed
    // A text in place of the formatted value (e.g. 0/1 shown as "Не"/"Да").
    std::function<QString(const QVariant&)> text;
    // An icon shown for the value (the text is then left empty unless `text` gives one).
    std::function<QIcon(const QVariant&)> icon;
    // What a copy, an export or a printout writes for an icon's cell, where no picture can go.
    std::function<QString(const QVariant&)> iconText;
    QColor titleColor;  // the title's colour; invalid: the header's
    bool titleBold = false;
};

// Alternate row colour of the registers: odd record numbers (1, 3, ...) light grey.
inline const QColor kDichromaticGrey{247, 247, 247};

class RowModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit RowModel(QObject* parent = nullptr);

    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return columns_; }
    const GridColumn& column(int c) const { return columns_[size_t(c)]; }
    int columnOf(const QString& field) const;  // -1 when no column shows the field

    // The field whose value identifies a row (the current row is found by it after a reload).
    void setKeyField(const QString& field) { keyField_ = field; }
    const QString& keyField() const { return keyField_; }

    // Every remaining row of an executed query; its columns become the fields.
    void load(fb::Query& query);
    void setRows(const QStringList& fields, std::vector<QVariantList> rows);
    void clear();

    const QStringList& fields() const { return fields_; }
    const std::vector<QVariantList>& rows() const { return rows_; }
    int fieldIndex(const QString& field) const;  // -1 when absent
    QVariant value(int row, const QString& field) const;
    QVariant value(int row, int column) const;  // the column's field
    QString text(int row, int column) const;    // as displayed
    // What the cell shows, written out: the displayed text, or for a picture its iconText.
    QString cellText(int row, int column) const;
    QVariant key(int row) const;
    int findKey(const QVariant& key) const;  // -1 when no row has it
    bool isNumericColumn(int column) const;

    double sum(int column) const;          // null values count 0
    QString footerText(int column) const;  // the sum in the column's format, the fixed text, or ""
    QString titleText(int column, const QString& levelSeparator) const;
    QStringList titleLevels(int column) const;  // top first

    void setDichromatic(bool on);
    bool dichromatic() const { return dichromatic_; }
    // A window's own row colour (an invalid colour leaves the alternate colours).
    void setRowBackground(std::function<QColor(int row)> f);
    // Fields the user may edit in place (none by default); an edit that stands is told
    // through valueEdited.
    void setEditableFields(const QStringList& fields) { editable_ = fields; }

    // The rows as a template's data set (all fields, the columns' formats).
    void copyTo(rtf::DataSet& set) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    static constexpr int RawValueRole = Qt::UserRole + 1;

  signals:
    void valueEdited(int row, const QString& field, const QVariant& value);

  private:
    void indexFields();

    std::vector<GridColumn> columns_;
    std::vector<int> columnField_;  // field index of each column (-1 none)
    QStringList fields_;
    std::vector<QVariantList> rows_;
    QString keyField_;
    bool dichromatic_ = true;
    std::function<QColor(int)> rowBackground_;
    QStringList editable_;
};

}  // namespace grid
