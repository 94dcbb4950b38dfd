/*
 * Holds the rows of a query as lists of values together with the grid's column list, and serves
 * them to Qt views as a flat table. Each column names a field; `indexFields` turns those names
 * into positions in the row lists, and `value`, `text` and `data` read the cells through that
 * mapping. Loading, setting rows or columns and clearing all reset the model. `key` and `findKey`
 * let a caller find a row again after a reload. `sort` reorders the rows in place and moves the
 * persistent indexes with them.
 */
#include "platform/grid/rowmodel.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <algorithm>

#include "platform/fb/query.h"
#include "platform/report/format.h"
#include "platform/rtf/rtftemplate.h"

namespace grid {

RowModel::RowModel(QObject* parent) : QAbstractTableModel(parent) {}

void RowModel::setColumns(std::vector<GridColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    indexFields();
    endResetModel();
}

// Matches the field name without regard to case and returns the first column that has it. Returns
// -1 when no column has it.
int RowModel::columnOf(const QString& field) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Gives one entry per column: the position of its field in `fields_`, or -1 when the loaded rows
// lack that field. It must run again whenever either `columns_` or `fields_` changes, or
// `value(row, column)` reads the wrong slot.
void RowModel::indexFields() {
    columnField_.clear();
    for (const GridColumn& c : columns_) columnField_.push_back(fieldIndex(c.field));
}

// All rows are fetched before the reset starts, so the views keep showing the old rows until the
// new ones are complete.
void RowModel::load(fb::Query& query) {
    QStringList fields = query.columnNames();
    std::vector<QVariantList> rows;
    const int n = query.columnCount();
    while (query.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row.append(query.value(i).toVariant());
        rows.push_back(std::move(row));
    }
    setRows(fields, std::move(rows));
}

void RowModel::setRows(const QStringList& fields, std::vector<QVariantList> rows) {
    beginResetModel();
    fields_ = fields;
    rows_ = std::move(rows);
    indexFields();
    endResetModel();
}

// The fields and columns are kept, so `columnField_` stays valid for the next rows.
void RowModel::clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int RowModel::fieldIndex(const QString& field) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Looks the field up on each call. The size check also covers rows shorter than the field list.
QVariant RowModel::value(int row, const QString& field) const {
    const int f = fieldIndex(field);
    if (f < 0 || row < 0 || row >= int(rows_.size()) || f >= rows_[size_t(row)].size())
        return QVariant();
    return rows_[size_t(row)][f];
}

QVariant RowModel::value(int row, int column) const {
    if (column < 0 || column >= int(columns_.size()) || row < 0 || row >= int(rows_.size()))
        return QVariant();
    const int f = columnField_[size_t(column)];
    if (f < 0 || f >= rows_[size_t(row)].size())
        return QVariant();
    return rows_[size_t(row)][f];
}

// A column's own text function comes first, and an icon column shows no text. Otherwise the
// formatted value is used. Only string values lose their trailing blanks, so "ABC   " shows as
// "ABC" and leading blanks stay.
QString RowModel::text(int row, int column) const {
    if (column < 0 || column >= int(columns_.size()))
        return QString();
    const GridColumn& c = columns_[size_t(column)];
    const QVariant v = value(row, column);
    if (c.text)
        return c.text(v);
    if (c.icon)
        return QString();
    QString s = report::formatValue(v, c.format);
    // Fixed-length texts come padded with blanks that the grid does not show.
    if (v.typeId() == QMetaType::QString) {
        qsizetype n = s.size();
        while (n > 0 && s[n - 1] == u' ') --n;
        s.truncate(n);
    }
    return s;
}

// For icon-only columns this gives `iconText`, or else the plain formatted value, so a copy or an
// export gets text where the screen shows only an icon.
QString RowModel::cellText(int row, int column) const {
    if (column < 0 || column >= int(columns_.size()))
        return QString();
    const GridColumn& c = columns_[size_t(column)];
    if (c.icon && !c.text)
        return c.iconText ? c.iconText(value(row, column)) : report::formatValue(value(row, column));
    return text(row, column);
}

QVariant RowModel::key(int row) const {
    return keyField_.isEmpty() ? QVariant() : value(row, keyField_);
}

// A row matches on variant equality or on equal trimmed formatted text. For example, a saved key
// "123  " still finds a row that now holds 123. Returns the first match, or -1 for a null key, a
// missing key field or no match.
int RowModel::findKey(const QVariant& key) const {
    if (keyField_.isEmpty() || !key.isValid() || key.isNull())
        return -1;
    const int f = fieldIndex(keyField_);
    if (f < 0)
        return -1;
    const QString wanted = report::formatValue(key).trimmed();
    for (size_t r = 0; r < rows_.size(); ++r) {
        const QVariant& v = rows_[r][f];
        if (v == key || report::formatValue(v).trimmed() == wanted)
            return int(r);
    }
    return -1;
}

// Only the first non-null value decides. A column whose values are all null counts as non-numeric.
bool RowModel::isNumericColumn(int column) const {
    for (size_t r = 0; r < rows_.size(); ++r) {
        const QVariant v = value(int(r), column);
        if (!v.isNull() && v.isValid())
            return report::isNumeric(v);
    }
    return false;
}

double RowModel::sum(int column) const {
    double s = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
        const QVariant v = value(int(r), column);
        if (v.isValid() && !v.isNull())
            s += v.toDouble();
    }
    return s;
}

// For example, the values 1.5, null and 2 give 3.5, shown with the column's format or "##0.00"
// when it has none.
QString RowModel::footerText(int column) const {
    if (column < 0 || column >= int(columns_.size()))
        return QString();
    const GridColumn& c = columns_[size_t(column)];
    if (c.footerSum)
        return report::formatNumber(sum(column), c.format.isEmpty() ? QStringLiteral("##0.00") : c.format);
    return c.footerText;
}

QString RowModel::titleText(int column, const QString& levelSeparator) const {
    if (column < 0 || column >= int(columns_.size()))
        return QString();
    return titleLevels(column).join(levelSeparator);
}

// A title "A|B" gives the two levels "A" and "B". A title without '|' gives one level.
QStringList RowModel::titleLevels(int column) const {
    if (column < 0 || column >= int(columns_.size()))
        return {};
    return columns_[size_t(column)].title.split(u'|');
}

// Only the background role is reported changed. The empty case is skipped because `index(-1, …)`
// would be invalid.
void RowModel::setDichromatic(bool on) {
    if (dichromatic_ == on)
        return;
    dichromatic_ = on;
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void RowModel::setRowBackground(std::function<QColor(int)> f) {
    rowBackground_ = std::move(f);
}

// All loaded fields go to the data set, not only the shown columns. Only columns that have a
// format pass it on.
void RowModel::copyTo(rtf::DataSet& set) const {
    set.setRows(fields_, rows_);
    for (const GridColumn& c : columns_)
        if (!c.format.isEmpty())
            set.setFormat(c.field, c.format);
}

int RowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int RowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant RowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    const int col = index.column();
    const GridColumn& c = columns_[size_t(col)];
    switch (role) {
        case Qt::DisplayRole:
            return text(row, col);
        case RawValueRole:
        case Qt::EditRole:
            return value(row, col);
        case Qt::DecorationRole:
            if (c.icon)
                return c.icon(value(row, col));
            return QVariant();
        case Qt::ForegroundRole:
            if (c.color.isValid())
                return c.color;
            return QVariant();
        // A valid colour from the caller's row function overrides the alternate colours. An
        // invalid one falls through to them.
        case Qt::BackgroundRole: {
            if (rowBackground_) {
                const QColor own = rowBackground_(row);
                if (own.isValid())
                    return own;
            }
            // Record numbers start at 1: the first row is an odd record.
            if (dichromatic_ && row % 2 == 0)
                return kDichromaticGrey;
            return QColor(Qt::white);
        }
        // Alignment is chosen per cell from that cell's value: numbers go right and other values
        // go left, unless the column sets a horizontal alignment.
        case Qt::TextAlignmentRole: {
            Qt::Alignment a = c.align;
            if (!(a & Qt::AlignHorizontal_Mask))
                a |= report::isNumeric(value(row, col)) ? Qt::AlignRight : Qt::AlignLeft;
            if (!(a & Qt::AlignVertical_Mask))
                a |= Qt::AlignVCenter;
            return int(a);
        }
        default:
            return QVariant();
    }
}

QVariant RowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        return QVariant();
    }
    if (section < 0 || section >= int(columns_.size()))
        return QVariant();
    if (role == Qt::DisplayRole)
        return columns_[size_t(section)].title;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::ForegroundRole && columns_[size_t(section)].titleColor.isValid())
        return columns_[size_t(section)].titleColor;
    if (role == Qt::FontRole && columns_[size_t(section)].titleBold) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return QVariant();
}

Qt::ItemFlags RowModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const QString& field = columns_[size_t(index.column())].field;
    // A cell is editable only when its field is in `editable_`, compared without regard to case.
    return editable_.contains(field, Qt::CaseInsensitive) ? base | Qt::ItemIsEditable : base;
}

bool RowModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int f = columnField_[size_t(index.column())];
    if (f < 0)
        return false;
    QVariant stored = value;
    // A number column keeps a number: a text that is none leaves the cell as it was.
    if (isNumericColumn(index.column()) && value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return false;
        stored = d;
    }
    rows_[size_t(index.row())][f] = stored;
    emit dataChanged(index, index);
    // The signal carries the field name rather than the column, so listeners need not know the
    // column order.
    emit valueEdited(index.row(), fields_[f], stored);
    return true;
}

namespace {

// Returns -1, 0 or 1. Nulls come before everything else. Two numbers compare by value, so 9 comes
// before 10, where text would put "10" first. A date and a date-time compare with the date taken
// as its midnight. Anything else falls back to locale-aware text comparison.
int compareValues(const QVariant& a, const QVariant& b) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (report::isNumeric(a) && report::isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int ta = a.typeId(), tb = b.typeId();
    if ((ta == QMetaType::QDate || ta == QMetaType::QDateTime) &&
        (tb == QMetaType::QDate || tb == QMetaType::QDateTime)) {
        const QDateTime x = ta == QMetaType::QDate ? a.toDate().startOfDay() : a.toDateTime();
        const QDateTime y = tb == QMetaType::QDate ? b.toDate().startOfDay() : b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::localeAwareCompare(a.toString(), b.toString());
}

}  // namespace

void RowModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= int(columns_.size()))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> perm(rows_.size());
    for (size_t i = 0; i < perm.size(); ++i) perm[i] = int(i);
    // The stable sort keeps equal values in their previous order, in both directions. In
    // descending order the nulls go last.
    std::stable_sort(perm.begin(), perm.end(), [&](int x, int y) {
        const int c = compareValues(value(x, column), value(y, column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::vector<QVariantList> sorted;
    sorted.reserve(rows_.size());
    // `perm[i]` is the old row placed at position i, and `newPos` is its inverse. For example, the
    // values 3, 1, 2 sorted ascending give `perm` 1, 2, 0 and `newPos` 2, 0, 1.
    std::vector<int> newPos(rows_.size());
    for (size_t i = 0; i < perm.size(); ++i) {
        sorted.push_back(std::move(rows_[size_t(perm[i])]));
        newPos[size_t(perm[i])] = int(i);
    }
    rows_ = std::move(sorted);
    // The persistent indexes are remapped before `layoutChanged`, so the selection and the current
    // cell follow their rows.
    const QModelIndexList old = persistentIndexList();
    QModelIndexList moved;
    for (const QModelIndex& i : old) moved.append(index(newPos[size_t(i.row())], i.column()));
    changePersistentIndexList(old, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace grid
