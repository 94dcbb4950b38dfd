/*
 * A table view over its own RowModel, with titles of several levels, an optional footer of totals,
 * an optional pane of fixed columns, and commands to copy, select, save and print what it shows.
 * GridHeader paints the multi-level titles for both the grid and the fixed pane. GridFooter is a
 * child widget placed in the bottom viewport margin that updateGeometries reserves. The fixed pane
 * is a second QTableView laid over the left of the viewport; it shares the grid's model and
 * selection model and follows its vertical scrolling. Around each model reset the grid remembers
 * the current row by key, re-applies column widths and then restores that row.
 */
#include "platform/grid/gridview.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <set>

#include "platform/report/format.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace grid {

// ---------------------------------------------------------------- titles of several levels

// Title levels are separated by "|"; an upper level that adjacent columns share is drawn
// once across them, and a column with fewer levels lets its last one fill the rest.
class GridHeader : public QHeaderView {
  public:
    explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
    }

    // The header's display text split at each |; a title without a | is a single level.
    QStringList levelsOf(int logical) const {
        if (!model())
            return {};
        return model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString().split(u'|');
    }
    // Counts every section, hidden ones included.
    int levelCount() const {
        int n = 1;
        for (int i = 0; i < count(); ++i) n = std::max<int>(n, levelsOf(i).size());
        return n;
    }
    int bandHeight() const { return fontMetrics().height() + 6; }
    // The fixed columns' header shows the sort marker of the grid's own header.
    void setSortSource(const QHeaderView* source) { sortSource_ = source; }
    // These read from the source header when one is set, so the pane's marker follows sorting done
    // on the grid.
    bool sortShown() const {
        return sortSource_ ? sortSource_->isSortIndicatorShown() : isSortIndicatorShown();
    }
    int sortSection() const {
        return sortSource_ ? sortSource_->sortIndicatorSection() : sortIndicatorSection();
    }
    Qt::SortOrder sortOrder() const {
        return sortSource_ ? sortSource_->sortIndicatorOrder() : sortIndicatorOrder();
    }
    static constexpr int kTextMargin = 4;   // blank at each side of a title
    static constexpr int kSortMarker = 12;  // room the sort marker takes from a title

    // One band per level plus a line: two levels with a 20 pixel band make the header 41 pixels
    // high.
    QSize sizeHint() const override {
        QSize s = QHeaderView::sizeHint();
        s.setHeight(levelCount() * bandHeight() + 1);
        return s;
    }

    // The font and colour of a column's title (a window may make a title bold or coloured).
    QFont titleFont(int logical) const {
        QFont f = font();
        const QVariant v = model() ? model()->headerData(logical, Qt::Horizontal, Qt::FontRole) : QVariant();
        if (v.canConvert<QFont>())
            f = v.value<QFont>().resolve(f);
        return f;
    }
    QColor titleColor(int logical) const {
        const QVariant v =
            model() ? model()->headerData(logical, Qt::Horizontal, Qt::ForegroundRole) : QVariant();
        return v.canConvert<QColor>() ? v.value<QColor>() : palette().color(QPalette::ButtonText);
    }
    // Whether an upper level of a title is drawn once across it and a neighbour.
    bool sharesLevel(int logical, int level) const {
        // Only the sections directly beside it in visual order are checked, hidden or not. A
        // title's last level is never shared.
        const QStringList levels = levelsOf(logical);
        if (level >= levels.size() - 1)
            return false;
        const int vis = visualIndex(logical);
        for (int v : {vis - 1, vis + 1}) {
            if (v < 0 || v >= count())
                continue;
            const QStringList o = levelsOf(logicalIndex(v));
            if (o.size() > level + 1 && o.mid(0, level + 1) == levels.mid(0, level + 1))
                return true;
        }
        return false;
    }

  protected:
    // Wide enough for every level of the title that is its own, with room for the sort marker.
    QSize sectionSizeFromContents(int logical) const override {
        const QFontMetrics fm(titleFont(logical));
        const QStringList levels = levelsOf(logical);
        // Example: a title level 30 pixels wide gives 30 + 8 + 4 = 42, or 54 while the sort marker
        // shows. Levels shared with a neighbour are left out, because their band is spread over
        // several columns.
        int w = 20;
        for (int i = 0; i < levels.size(); ++i)
            if (!sharesLevel(logical, i))
                w = std::max(w, fm.horizontalAdvance(levels[i]) + 2 * kTextMargin + 4);
        if (sortShown())
            w += kSortMarker;
        return QSize(w, levelCount() * bandHeight());
    }

    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        if (!rect.isValid())
            return;
        const QStringList levels = levelsOf(logical);
        const int n = levelCount();
        // Each level takes an equal share of the height: with 3 levels over 60 pixels, level 1
        // runs from 20 to 39. The title's last level runs to the bottom, filling the bands of any
        // levels it lacks.
        const double bh = double(rect.height()) / n;
        const int vis = visualIndex(logical);
        p->save();
        p->setFont(titleFont(logical));
        const QFontMetrics fm(p->font());
        for (int i = 0; i < levels.size(); ++i) {
            const int top = rect.top() + int(i * bh + 0.5);
            const int bottom =
                i == levels.size() - 1 ? rect.bottom() : rect.top() + int((i + 1) * bh + 0.5) - 1;
            int left = rect.left();
            int right = rect.right();
            // An upper level widens over every adjoining visible section whose title is deeper and
            // agrees up to this level. Hidden sections are stepped over, and the first section
            // that does not share stops the walk. Each section of a band paints the whole band, so
            // the text comes out centred across all of them.
            if (i < levels.size() - 1) {
                auto shares = [&](int other) {
                    const QStringList o = levelsOf(other);
                    if (o.size() <= i + 1)
                        return false;
                    for (int k = 0; k <= i; ++k)
                        if (o[k] != levels[k])
                            return false;
                    return true;
                };
                for (int v = vis - 1; v >= 0; --v) {
                    const int l = logicalIndex(v);
                    if (isSectionHidden(l))
                        continue;
                    if (!shares(l))
                        break;
                    left = sectionViewportPosition(l);
                }
                for (int v = vis + 1; v < count(); ++v) {
                    const int l = logicalIndex(v);
                    if (isSectionHidden(l))
                        continue;
                    if (!shares(l))
                        break;
                    right = sectionViewportPosition(l) + sectionSize(l) - 1;
                }
            }
            const QRect band(left, top, right - left + 1, bottom - top + 1);
            p->fillRect(band, palette().button());
            p->setPen(palette().color(QPalette::Mid));
            p->drawRect(band.adjusted(0, 0, -1, -1));
            p->setPen(titleColor(logical));
            // Sized with a little more than this, as the elided text is measured a shade wider.
            QRect textRect = band.adjusted(kTextMargin - 1, 0, -(kTextMargin - 1), 0);
            // The sort marker goes only in the band of the title's last level, and only in the
            // section the indicator names.
            const bool sorted = i == levels.size() - 1 && sortShown() && sortSection() == logical;
            if (sorted)
                textRect.adjust(0, 0, -kSortMarker, 0);
            p->drawText(textRect, Qt::AlignCenter,
                        fm.elidedText(levels[i], Qt::ElideRight, textRect.width()));
            if (sorted) {
                const int cx = band.right() - 8;
                const int cy = band.center().y();
                // Ascending points the arrow up and descending points it down; it sits 8 pixels in
                // from the band's right edge.
                QPolygon arrow;
                if (sortOrder() == Qt::AscendingOrder)
                    arrow << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
                else
                    arrow << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
                p->setPen(palette().color(QPalette::ButtonText));
                p->setBrush(palette().color(QPalette::ButtonText));
                p->drawPolygon(arrow);
            }
        }
        p->restore();
    }

  private:
    const QHeaderView* sortSource_ = nullptr;
};

// ---------------------------------------------------------------- footer

namespace {

// The width a column needs to show its footer text whole, in the bold font the footer draws it
// in (its margins of 3 at each side and the cell's lines); 0 when it has none.
int FooterWidthNeeded(const GridView& grid, int column) {
    const QString text = grid.rows().footerText(column);
    if (text.isEmpty())
        return 0;
    QFont bold = grid.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(text) + 6 + 2;
}

// The footer's columns widen to show their totals whole.
void FitFooterColumns(GridView& grid) {
    if (!grid.footerVisible())
        return;
    // Columns are only widened, never narrowed, and hidden columns are skipped.
    for (int c = 0; c < grid.rows().columnCount(); ++c)
        if (!grid.isColumnHidden(c) && grid.columnWidth(c) < FooterWidthNeeded(grid, c))
            grid.setColumnWidth(c, FooterWidthNeeded(grid, c));
}

}  // namespace

// Paints a total under each column, taking positions and widths from the grid's header and filling
// with the grid's footer colour. It reads everything from the grid and keeps no other state.
class GridFooter : public QWidget {
  public:
    explicit GridFooter(GridView* grid) : QWidget(grid), grid_(grid) {}
    int heightHint() const { return fontMetrics().height() + 6; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), grid_->footerColor());
        QHeaderView* h = grid_->horizontalHeader();
        const RowModel& m = grid_->rows();
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        auto cell = [&](int logical, int x) {
            const int w = h->sectionSize(logical);
            const QRect r(x, 0, w, height());
            p.fillRect(r, grid_->footerColor());
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            const QString text = m.footerText(logical);
            if (text.isEmpty())
                return;
            p.setPen(Qt::black);
            // A summed column's total is right aligned even when the column itself is left
            // aligned.
            const bool right = m.column(logical).footerSum || (m.column(logical).align & Qt::AlignRight);
            // Elided at the bold font it is drawn in: the plain font's measure let a total lose
            // its first digit to the cell's edge.
            p.drawText(r.adjusted(3, 0, -3, 0), (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(text, Qt::ElideRight, w - 6));
        };
        // Scrolled columns are drawn first at their viewport positions, including those that lie
        // partly under the fixed pane.
        for (int v = 0; v < h->count(); ++v) {
            const int l = h->logicalIndex(v);
            if (h->isSectionHidden(l) || grid_->isFixed(l))
                continue;
            cell(l, h->sectionViewportPosition(l));
        }
        // The fixed columns stay in place over the scrolled ones.
        int x = 0;
        // Drawn after the scrolled columns so they cover them, starting from x = 0 in logical
        // order, matching the columns and widths the fixed pane shows.
        for (int l = 0; l < grid_->fixedColumns() && l < h->count(); ++l) {
            if (h->isSectionHidden(l))
                continue;
            cell(l, x);
            x += h->sectionSize(l);
        }
    }

  private:
    GridView* grid_;
};

// ---------------------------------------------------------------- the grid

bool GridView::defaultDichromatic_ = true;

// The default is read only when a grid is built, so a change reaches grids made afterwards and
// leaves existing ones as they are.
void GridView::setDefaultDichromatic(bool on) {
    defaultDichromatic_ = on;
}
bool GridView::defaultDichromatic() {
    return defaultDichromatic_;
}

// Sorting, the sort marker and the footer start off; setSortableTitles and setFooterVisible switch
// them on. The row height is the font's height plus 6, and the fixed pane copies it.
GridView::GridView(QWidget* parent) : QTableView(parent), model_(new RowModel(this)) {
    header_ = new GridHeader(this);
    setHorizontalHeader(header_);
    setModel(model_);
    model_->setDichromatic(defaultDichromatic_);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setAlternatingRowColors(false);
    setSortingEnabled(false);
    header_->setSortIndicatorShown(false);

    footer_ = new GridFooter(this);
    footer_->hide();

    copy_ = new QAction(QStringLiteral("Копирай"), this);
    selectAll_ = new QAction(QStringLiteral("Селектирай всички колони"), this);
    saveAs_ = new QAction(QStringLiteral("Запази селектираното като..."), this);
    print_ = new QAction(QStringLiteral("Печат"), this);
    sum_ = new QAction(QStringLiteral("Сума"), this);
    sum_->setCheckable(true);
    connect(copy_, &QAction::triggered, this, [this] { copySelection(); });
    connect(selectAll_, &QAction::triggered, this, [this] { selectAllCells(); });
    connect(saveAs_, &QAction::triggered, this, [this] { saveSelectionAs(); });
    connect(print_, &QAction::triggered, this, [this] { print(); });
    connect(sum_, &QAction::triggered, this, [this](bool on) { setFooterVisible(on); });

    // The current row is remembered before a reset and put back after applyColumnSetup, so the
    // scroll to it sees the final widths and the fixed pane.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { rememberCurrent(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnSetup();
        restoreCurrent();
        FitFooterColumns(*this);
        footer_->update();
    });
    connect(model_, &QAbstractItemModel::layoutChanged, footer_, [this] { footer_->update(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                emit currentRowChanged(cur.isValid() ? cur.row() : -1);
            });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            emit rowActivated(i.row());
    });
    // A fixed column's new width is copied into the pane, whose own header cannot be resized, and
    // the pane's width is then recomputed.
    connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (isFixed(logical)) {
            frozen_->setColumnWidth(logical, size);
            frozen_->setColumnHidden(logical, isColumnHidden(logical));
            placeOverlays();
        }
        footer_->update();
    });
    connect(header_, &QHeaderView::sectionMoved, footer_, [this] { footer_->update(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, [this] { footer_->update(); });
}

GridView::~GridView() = default;

// Clears every column's sized mark, so that applyColumnSetup sizes each column anew.
void GridView::setColumns(std::vector<GridColumn> columns) {
    sized_.assign(columns.size(), false);
    model_->setColumns(std::move(columns));
    header_->updateGeometry();
}

void GridView::applyColumnSetup() {
    // Widths are set once (from the column, or from the first rows shown), so that a
    // reload keeps what the user has set.
    const auto& cols = model_->columns();
    // The marks are rebuilt when the model's column count changed without a call to setColumns.
    if (sized_.size() != cols.size())
        sized_.assign(cols.size(), false);
    for (size_t i = 0; i < cols.size(); ++i) {
        if (sized_[i])
            continue;
        if (cols[i].width > 0) {
            // Never narrower than its title.
            setColumnWidth(int(i), cols[i].title.isEmpty()
                                       ? cols[i].width
                                       : std::max(cols[i].width, header_->sectionSizeHint(int(i))));
            sized_[i] = true;
        } else {
            // A column sized by its contents counts as done only once rows exist, so a column set
            // up while the model is empty is fitted again on a later reset.
            resizeColumnToContents(int(i));
            sized_[i] = model_->rowCount() > 0;
        }
    }
    // The pane shows only the fixed columns that are visible in the grid, at the grid's widths.
    if (frozen_) {
        for (int c = 0; c < model_->columnCount(); ++c) {
            frozen_->setColumnHidden(c, !isFixed(c) || isColumnHidden(c));
            if (isFixed(c))
                frozen_->setColumnWidth(c, columnWidth(c));
        }
    }
    placeOverlays();
}

// The sum of the visible fixed columns' widths, which is both the pane's width and the width of
// the strip it covers.
int GridView::fixedWidth() const {
    int w = 0;
    for (int c = 0; c < fixedColumns() && c < model_->columnCount(); ++c)
        if (!isColumnHidden(c))
            w += columnWidth(c);
    return w;
}

// A negative count means none, and the same count does nothing. Otherwise any earlier pane is
// destroyed along with its reset connection, and a new pane is built when the count is above zero.
void GridView::setFixedColumns(int count) {
    count = std::max(count, 0);
    if (count == fixedColumns())
        return;
    if (frozen_) {
        disconnect(frozenReset_);
        delete frozen_;
        frozen_ = nullptr;
    }
    fixedCount_ = count;
    if (count == 0)
        return;
    // Scrolled by pixels, so that a column can be brought out from under the fixed ones.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    frozen_ = new QTableView(this);
    auto* frozenHeader = new GridHeader(frozen_);
    frozenHeader->setSortSource(header_);
    frozen_->setHorizontalHeader(frozenHeader);
    frozen_->setModel(model_);
    // With a shared selection model, a row chosen in either view is the grid's current and
    // selected row.
    frozen_->setSelectionModel(selectionModel());
    // The fixed column's view clears the shared selection when the model is reset,
    // after this grid has restored the current row; restore it once more after that.
    frozenReset_ = connect(model_, &QAbstractItemModel::modelReset, this, [this] { restoreCurrent(); });
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setSelectionBehavior(selectionBehavior());
    frozen_->setSelectionMode(selectionMode());
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setWordWrap(false);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollMode(verticalScrollMode());
    // The viewport goes beneath the pane, so the pane covers the first columns.
    viewport()->stackUnder(frozen_);
    // The two scroll bars drive each other. A slider emits no change when set to the value it
    // already has, so the pair does not loop.
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(frozen_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            emit rowActivated(i.row());
    });
    // A click on a fixed column's title is a click on the grid's own title: it sorts as that would.
    connect(frozenHeader, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (header_->isSortIndicatorShown()) {
            // Clicking the sorted column while it is ascending makes it descending; any other
            // click sorts ascending. Re-emitting the grid header's sectionClicked lets everything
            // connected to that header react as if the click were its own.
            const Qt::SortOrder order = header_->sortIndicatorSection() == logical &&
                                                header_->sortIndicatorOrder() == Qt::AscendingOrder
                                            ? Qt::DescendingOrder
                                            : Qt::AscendingOrder;
            header_->setSortIndicator(logical, order);
        }
        emit header_->sectionClicked(logical);
    });
    connect(header_, &QHeaderView::sortIndicatorChanged, frozenHeader,
            [frozenHeader] { frozenHeader->viewport()->update(); });
    applyColumnSetup();
    frozen_->show();
}

void GridView::setSortableTitles(bool on) {
    // No indicator first: switching sorting on must not reorder the rows by itself.
    if (on && !isSortingEnabled())
        header_->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(on);
    header_->setSortIndicatorShown(on);
    // The sort marker needs room beside each title.
    const auto& cols = model_->columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (!cols[i].title.isEmpty())
            setColumnWidth(int(i), std::max(columnWidth(int(i)), header_->sectionSizeHint(int(i))));
}

// The pane is kept at the same selection mode, since it shares the selection.
void GridView::setMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (frozen_)
        frozen_->setSelectionMode(selectionMode());
}

void GridView::setAllowCopy(bool on) {
    allowCopy_ = on;
    copy_->setEnabled(on);
}

void GridView::setAllowSelectAll(bool on) {
    allowSelectAll_ = on;
    selectAll_->setEnabled(on);
}

// Columns are widened for their totals, and the viewport margin is recomputed so the footer gets
// its room.
void GridView::setFooterVisible(bool on) {
    footerOn_ = on;
    sum_->setChecked(on);
    footer_->setVisible(on);
    FitFooterColumns(*this);
    updateGeometries();
    footer_->update();
}

void GridView::setFooterColor(const QColor& c) {
    footerColor_ = c;
    footer_->update();
}

// Reserves the footer's height as the viewport's bottom margin, then places the footer and the
// pane. The margin is set only when it differs, so a call that changes nothing triggers no
// relayout.
void GridView::updateGeometries() {
    QTableView::updateGeometries();
    const QMargins m = viewportMargins();
    const int fh = footerOn_ ? footer_->heightHint() : 0;
    if (m.bottom() != fh)
        setViewportMargins(m.left(), m.top(), m.right(), fh);
    placeOverlays();
}

void GridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    placeOverlays();
}

// The footer sits in the margin just below the viewport. The pane starts one header height above
// the viewport, so its own header covers the grid's titles of the fixed columns, and it is exactly
// as wide as those columns.
void GridView::placeOverlays() {
    const QRect vp = viewport()->geometry();
    if (footerOn_) {
        footer_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), footer_->heightHint());
        footer_->raise();
    }
    if (frozen_) {
        const int headerH = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
        frozen_->horizontalHeader()->setFixedHeight(headerH);
        frozen_->setGeometry(vp.left(), vp.top() - headerH, fixedWidth(), vp.height() + headerH);
    }
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!frozen_ || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    const int h = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (isFixed(index.column())) {
        // A fixed column is always in sight: scroll to the row only.
        horizontalScrollBar()->setValue(h);
        return;
    }
    // Not under the fixed columns.
    const int hidden = fixedWidth() - visualRect(index).left();
    // A cell left of the pane's right edge is brought into view: with fixed columns 150 pixels
    // wide and the cell's left at 100, the view scrolls back by 50 pixels.
    if (hidden > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

// Copy and select all go through the grid's own commands, which honour their allow switches. The
// key is accepted even when the command is off, so the base view does not select all on its own.
void GridView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copySelection();
        event->accept();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAllCells();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// The key identifies the row across a reload; the row number is the fallback.
void GridView::rememberCurrent() {
    const int row = currentRow();
    savedRow_ = row;
    savedKey_ = row >= 0 ? model_->key(row) : QVariant();
}

// Finds the row by its key first. Failing that, it takes the old row number clamped to the new
// count, so row 12 of a list now 5 rows long becomes row 4, and having no row before gives row 0.
// An empty model is left with no current row.
void GridView::restoreCurrent() {
    const int n = model_->rowCount();
    if (n == 0)
        return;
    int row = model_->findKey(savedKey_);
    if (row < 0)
        row = savedRow_ < 0 ? 0 : std::min(savedRow_, n - 1);
    setCurrentRow(row);
}

int GridView::currentRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Out-of-range rows and a model without columns are ignored. The current column is kept; without
// one, the first visible column in visual order is taken. In row selection mode the whole row
// replaces the old selection.
void GridView::setCurrentRow(int row) {
    if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0)
        return;
    int col = currentIndex().isValid() ? currentIndex().column() : 0;
    for (int v = 0; v < header_->count(); ++v) {
        const int l = header_->logicalIndex(v);
        if (!isColumnHidden(l)) {
            if (!currentIndex().isValid())
                col = l;
            break;
        }
    }
    const QModelIndex idx = model_->index(row, col);
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == QAbstractItemView::SelectRows)
        flags |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(idx, flags);
    scrollTo(idx);
}

// The block is every selected row crossed with every selected column, so cells (1, A) and (3, B)
// give rows 1 and 3 by columns A and B. With no selection it is the current row with every column;
// with no current row either, it is empty. Rows come out sorted, and columns in visual order
// without hidden ones.
void GridView::selectedBlock(std::vector<int>* rows, std::vector<int>* columns) const {
    rows->clear();
    columns->clear();
    std::set<int> rs, cs;
    for (const QModelIndex& i : selectionModel()->selectedIndexes()) {
        rs.insert(i.row());
        cs.insert(i.column());
    }
    if (rs.empty()) {
        const int r = currentRow();
        if (r < 0)
            return;
        rs.insert(r);
        for (int c = 0; c < model_->columnCount(); ++c) cs.insert(c);
    }
    rows->assign(rs.begin(), rs.end());
    for (int v = 0; v < header_->count(); ++v) {
        const int l = header_->logicalIndex(v);
        if (cs.count(l) && !isColumnHidden(l))
            columns->push_back(l);
    }
}

std::vector<int> GridView::columnWidths(const std::vector<int>& columns) const {
    std::vector<int> w;
    for (int c : columns) w.push_back(columnWidth(c));
    return w;
}

// Cells are joined by tabs and each row ends in a line feed, unlike the CRLF of the text export.
void GridView::copySelection() {
    if (!allowCopy_)
        return;
    std::vector<int> rows, cols;
    selectedBlock(&rows, &cols);
    if (rows.empty() || cols.empty())
        return;
    QString text;
    for (int r : rows) {
        QStringList cells;
        for (int c : cols) cells << model_->cellText(r, c);
        text += cells.join(u'\t') + u'\n';
    }
    QApplication::clipboard()->setText(text);
}

void GridView::selectAllCells() {
    if (!allowSelectAll_)
        return;
    selectAll();
}

// Returns false when the dialog is cancelled or gives no file name. The chosen filter's position
// sets the format, and its extension is added to the name when missing. An ExportError from
// writing passes to the caller.
bool GridView::saveSelectionAs() {
    const QStringList filters = exportFilters();
    QFileDialog dialog(this, QStringLiteral("Запази селектираното като..."), QString(),
                       filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectNameFilter(filters.first());
    dialog.selectFile(QStringLiteral("file1"));
    if (ui::execDialog(dialog) != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return false;
    const ExportFormat format = exportFormatOfFilter(int(filters.indexOf(dialog.selectedNameFilter())) + 1);
    exportSelection(withExtension(files.first(), exportExtension(format)), format);
    return true;
}

void GridView::exportSelection(const QString& path, ExportFormat format) const {
    std::vector<int> rows, cols;
    selectedBlock(&rows, &cols);
    exportRows(*model_, rows, cols, columnWidths(cols), path, format);
}

// Builds a report of every row, not only the selection, over the visible columns in visual order.
// The heading lines are the header, a blank, the title and a blank, then the optional second line.
std::unique_ptr<report::TableReport> GridView::printout(const PrintOptions& options) const {
    auto r = std::make_unique<report::TableReport>();
    r->documentName = options.title;
    r->headerLines << options.header << QString() << options.title << QString();
    if (options.secondLine)
        r->headerLines << *options.secondLine;
    r->fitToWidth = options.fitToPageWidth;
    if (options.margins)
        r->pageLayout.setMargins(*options.margins);
    // Column widths go from screen pixels to millimetres: at 96 dpi a 100 pixel column is about
    // 26.5 mm wide.
    const double mmPerPixel = 25.4 / std::max(1, logicalDpiX());
    std::vector<int> cols;
    for (int v = 0; v < header_->count(); ++v) {
        const int l = header_->logicalIndex(v);
        if (!isColumnHidden(l))
            cols.push_back(l);
    }
    // The titles' lines as the grid draws them: a band that columns share is written over the
    // first of them only.
    const std::vector<std::vector<TitleCell>> titles = titleRows(*model_, cols);
    for (size_t j = 0; j < cols.size(); ++j) {
        const int c = cols[j];
        report::ReportColumn rc;
        QStringList lines;
        // A column takes only as many title lines as it has levels, so a short title gets no empty
        // lines beneath it. When no column has a title, every title stays empty.
        const qsizetype levels = model_->titleLevels(c).size();
        for (qsizetype i = 0; i < levels && i < qsizetype(titles.size()); ++i)
            lines << titles[size_t(i)][j].text;  // empty under a band begun before
        rc.title = lines.join(u'\n');
        rc.width = std::max(1, columnWidth(c)) * mmPerPixel;
        const Qt::Alignment a = model_->column(c).align;
        // Uses the column's own horizontal alignment if it has one, otherwise right for numeric
        // columns and left for the rest, as the export does.
        rc.align = (a & Qt::AlignHorizontal_Mask)
                       ? (a & Qt::AlignHorizontal_Mask)
                       : (model_->isNumericColumn(c) ? Qt::AlignRight : Qt::AlignLeft);
        r->columns.push_back(rc);
    }
    for (int row = 0; row < model_->rowCount(); ++row) {
        QStringList cells;
        for (int c : cols) cells << model_->cellText(row, c);
        r->rows.push_back(cells);
    }
    // Totals are printed only while the footer shows.
    if (footerOn_) {
        for (int c : cols) r->totals << model_->footerText(c);
    }
    r->footerLines << QString()
                   << QStringLiteral("Дата: ") + sys::today().toString(QStringLiteral("dd.MM.yyyy"));
    return r;
}

// An empty grid shows a message and prints nothing. Otherwise the report opens in a preview owned
// by the grid's window.
bool GridView::print(const PrintOptions& options) {
    if (model_->rowCount() == 0) {
        ui::MessageRequest m;
        m.owner = window();
        m.caption = QCoreApplication::applicationName();
        m.text = QStringLiteral("Няма записи за печат");
        ui::UiService::instance().message(m);
        return false;
    }
    std::unique_ptr<report::TableReport> r = printout(options);
    report::preview(*r, window());
    return true;
}

// Returns nullptr for a value outside the five commands.
QAction* GridView::action(Command command) const {
    switch (command) {
        case Copy:
            return copy_;
        case SelectAll:
            return selectAll_;
        case SaveAs:
            return saveAs_;
        case Print:
            return print_;
        case Sum:
            return sum_;
    }
    return nullptr;
}

// Replaces the whole popup: every action is removed and the chosen ones are added in a fixed
// order. With none chosen, the default context menu returns.
void GridView::setPopupCommands(Commands commands) {
    for (QAction* a : actions()) removeAction(a);
    for (Command c : {Copy, SelectAll, SaveAs, Print, Sum})
        if (commands.testFlag(c))
            addAction(action(c));
    setContextMenuPolicy(commands ? Qt::ActionsContextMenu : Qt::DefaultContextMenu);
}

// Walks up from the focused widget, so focus inside any child of a grid finds that grid; returns
// nullptr when no grid encloses the focus.
GridView* GridView::focusedGrid() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* g = qobject_cast<GridView*>(w))
            return g;
    return nullptr;
}

}  // namespace grid
