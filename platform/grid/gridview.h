#pragma once
// The data grid of the registers and report windows, with the shared grid commands:
// "Копирай", "Селектирай всички колони", "Запази селектираното като...", "Печат" and
// "Сума", alternate row colours, titles of several levels, sorting by a title, leading
// columns that stay in view when the others scroll sideways, and a current row that survives
// a reload.
//
//   auto* g = new grid::GridView(this);
//   g->setColumns({{"BIN", "БИН"}, {"AMOUNT", "Сума|1", "##0.00", 0, {}, {}, true}});
//   g->rows().setKeyField("BIN");
//   g->setDichromatic(HasDichromatic);
//   g->setPrintOptions({InstitutionHeader, "Регистър - БИН", std::nullopt, false});
//   g->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
//   toolBar->addAction(g->action(grid::Sum));
//   ...
//   g->rows().load(query);          // the current row is found again by its key

#include <QAction>
#include <QColor>
#include <QMarginsF>
#include <QTableView>
#include <optional>
#include <vector>

#include "platform/grid/gridexport.h"
#include "platform/grid/rowmodel.h"
#include "platform/report/report.h"

namespace grid {

enum Command { Copy = 1, SelectAll = 2, SaveAs = 4, Print = 8, Sum = 16 };
Q_DECLARE_FLAGS(Commands, Command)
Q_DECLARE_OPERATORS_FOR_FLAGS(Commands)

struct PrintOptions {
    QString header;  // the institution header, the first line
    QString title;
    std::optional<QString> secondLine;  // none: left out; an empty text prints an empty line
    bool fitToPageWidth = true;
    // The page's margins in millimetres; none: the printout's own (10 mm).
    std::optional<QMarginsF> margins;
};

class GridFooter;
class GridHeader;

class GridView : public QTableView {
    Q_OBJECT
  public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    RowModel& rows() { return *model_; }
    const RowModel& rows() const { return *model_; }
    void setColumns(std::vector<GridColumn> columns);

    // The alternate row colours of new grids (the personal option the data module reads).
    static void setDefaultDichromatic(bool on);
    static bool defaultDichromatic();
    void setDichromatic(bool on) { model_->setDichromatic(on); }

    // The first `count` columns stay in place when the others scroll sideways (0: none).
    void setFixedColumns(int count);
    int fixedColumns() const { return frozen_ ? fixedCount_ : 0; }
    void setFixedFirstColumn(bool on) { setFixedColumns(on ? 1 : 0); }
    bool fixedFirstColumn() const { return fixedColumns() > 0; }
    void setSortableTitles(bool on);
    // Several rows may be selected (the default) or one.
    void setMultiSelect(bool on);
    void setAllowCopy(bool on);
    void setAllowSelectAll(bool on);

    bool footerVisible() const { return footerOn_; }
    void setFooterVisible(bool on);
    void setFooterColor(const QColor& c);
    QColor footerColor() const { return footerColor_; }

    void setPrintOptions(const PrintOptions& options) { printOptions_ = options; }
    const PrintOptions& printOptions() const { return printOptions_; }

    int currentRow() const;
    void setCurrentRow(int row);
    // The selected part: its rows and its columns (model numbers, in the order shown).
    // With no selection, the current row.
    void selectedBlock(std::vector<int>* rows, std::vector<int>* columns) const;
    // Column widths on the screen, in pixels, for model columns.
    std::vector<int> columnWidths(const std::vector<int>& columns) const;

    // The commands.
    void copySelection();
    void selectAllCells();
    // The save dialog (file "file1", the five filters) and the export of the selection;
    // false when cancelled. Throws ExportError when the file cannot be written.
    bool saveSelectionAs();
    void exportSelection(const QString& path, ExportFormat format) const;
    // The grid print with the stored options; with no rows the message "Няма записи за печат".
    bool print() { return print(printOptions_); }
    bool print(const PrintOptions& options);
    // The printout the grid print previews.
    std::unique_ptr<report::TableReport> printout(const PrintOptions& options) const;

    QAction* action(Command command) const;
    void setPopupCommands(Commands commands);

    // The grid in the focus (or the grid whose fixed column has it); null when none.
    static GridView* focusedGrid();

  signals:
    void currentRowChanged(int row);
    void rowActivated(int row);  // double click on a row

  protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void applyColumnSetup();
    void placeOverlays();
    void rememberCurrent();
    void restoreCurrent();
    // Whether the column (a model number) is one of the fixed ones.
    bool isFixed(int logical) const { return frozen_ && logical >= 0 && logical < fixedCount_; }
    // The width the fixed columns take at the left of the viewport.
    int fixedWidth() const;

    RowModel* model_;
    GridHeader* header_;
    GridFooter* footer_;
    QTableView* frozen_ = nullptr;  // the fixed columns, laid over the left of the viewport
    int fixedCount_ = 0;
    // Puts the current row back after the fixed column resets the shared selection.
    QMetaObject::Connection frozenReset_;
    bool footerOn_ = false;
    QColor footerColor_{Qt::yellow};
    bool allowCopy_ = true;
    bool allowSelectAll_ = true;
    PrintOptions printOptions_;
    QAction* copy_;
    QAction* selectAll_;
    QAction* saveAs_;
    QAction* print_;
    QAction* sum_;
    std::vector<bool> sized_;  // column widths already set
    QVariant savedKey_;
    int savedRow_ = -1;
    static bool defaultDichromatic_;

    friend class GridFooter;
};

}  // namespace grid
