/*
 * Shared building blocks for the windows that list rent contracts: drawn status dots, toolbars and
 * menus, grid setup and printing, letter commands, viewers for a row's details, search, display of
 * the accounting check, and lists of report kinds. Report windows fill a kind tree from
 * LoadReportKinds and read the ticked kinds back. They count the matching contracts through
 * TConditionsCounter, preferring a background thread on a second connection and falling back to
 * the desk's connection. They step a TFillGauge while building rows, then hand the rows to
 * ShowComputedRows. Several helpers return actions without connecting them, so the window does the
 * wiring.
 */
#include "rent/reports/contractwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/basedbtr.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentsheet.h"
#include "rent/contract/relations/rentsearchdlg.h"
#include "rent/register/rentbase.h"
#include "rent/reports/returnreceipts.h"

namespace contractwin {

// The ellipse is inset by one pixel inside a transparent square, so the antialiased dark grey rim
// is not cut off at the edges.
QPixmap RimmedDot(const QColor& colour, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(QColor(60, 60, 60));
    p.drawEllipse(1, 1, size - 2, size - 2);
    return pm;
}

QPixmap CountingCircle(bool counting) {
    // 14-pixel dot: red while a count is running, green otherwise.
    return RimmedDot(counting ? QColor(220, 0, 0) : QColor(0, 170, 0), 14);
}

QToolBar* MakeTextToolBar(QWidget* parent) {
    auto* bar = new QToolBar(parent);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

QLabel* AddCountingCircle(QToolBar* bar, QWidget* parent) {
    auto* circle = new QLabel(parent);
    circle->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(circle);
    // The circle starts in its green, not-counting state.
    circle->setPixmap(CountingCircle(false));
    return circle;
}

grid::GridColumn AccountMarkColumn(const std::function<QIcon(bool valid)>& mark) {
    grid::GridColumn column{QStringLiteral("ISACCVALID"), QString()};
    column.width = 22;
    // Any value other than 1, including null (toInt gives 0), counts as invalid; the icon and its
    // text "0"/"1" always agree.
    column.icon = [mark](const QVariant& v) { return mark(v.toInt() == 1); };
    column.iconText = [](const QVariant& v) {
        return v.toInt() == 1 ? QStringLiteral("1") : QStringLiteral("0");
    };
    return column;
}

void SetupContractGrid(grid::GridView* grid, const QString& keyField) {
    SetupRegisterGrid(grid, keyField);
    grid->setMultiSelect(true);
    grid->setAllowCopy(true);
    grid->setAllowSelectAll(true);
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
}

QAction* AddHelpMenu(QMenuBar* menuBar, grid::GridView* grid) {
    QMenu* help = menuBar->addMenu(QStringLiteral("Помощни"));
    help->addAction(grid->action(grid::Copy));
    help->addAction(grid->action(grid::SelectAll));
    help->addAction(grid->action(grid::SaveAs));
    // The print action is the only one not taken from the grid, and it is returned unconnected for
    // the window to wire up.
    return help->addAction(QStringLiteral("Печат на таблицата"));
}

void PrintGridRows(grid::GridView* grid, const grid::PrintOptions& options) {
    // An empty grid shows a warning instead of printing an empty page.
    if (grid->rows().rowCount() == 0) {
        ShowWarning(QStringLiteral("Няма записи за печат"));
        return;
    }
    grid->print(options);
}

void SetBandLook(QLabel* band) {
    band->setAutoFillBackground(true);
    QPalette pal = band->palette();
    pal.setColor(QPalette::Window, QColor(230, 230, 230));
    band->setPalette(pal);
    band->setMargin(6);
}

QVBoxLayout* LayOutListWindow(QDialog* window, QMenuBar* menuBar, QToolBar* bar, QWidget* band,
                              grid::GridView* grid, QStatusBar* status) {
    // Zero margins and spacing stack the parts edge to edge in the order menu, bar, band, grid,
    // status. Stretch 1 gives all extra height to the grid.
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(bar);
    layout->addWidget(band);
    layout->addWidget(grid, 1);
    layout->addWidget(status);
    return layout;
}

// ---------------------------------------------------------------- the status bar's buttons

TDetailButtons::TDetailButtons(QWidget* parent)
    : widget(new QWidget(parent)), layout_(new QHBoxLayout(widget)) {
    layout_->setContentsMargins(0, 0, 0, 0);
}

QToolButton* TDetailButtons::add(const QString& text) {
    auto* b = new QToolButton(widget);
    b->setText(text);
    b->setToolTip(text);
    layout_->addWidget(b);
    return b;
}

QToolButton* TDetailButtons::addSums(grid::GridView* grid, const QString& toolTip) {
    QToolButton* sums = add(QStringLiteral("Σ"));
    sums->setToolTip(toolTip);
    sums->setCheckable(true);
    // The checkable Σ button shows the grid footer while it is checked and hides it when
    // unchecked.
    QObject::connect(sums, &QToolButton::toggled, grid, [grid](bool on) { grid->setFooterVisible(on); });
    return sums;
}

// ---------------------------------------------------------------- the letters

TLetterCommands AddLetterCommands(QMenu* lettersMenu, QMenu* othersMenu) {
    TLetterCommands c;
    c.letterTemplate = lettersMenu->addAction(QStringLiteral("Избор на макет за изготвяне на писма"));
    c.letters = lettersMenu->addAction(QStringLiteral("Изготвяне на уведомителни писма "));
    c.labels = othersMenu->addAction(QStringLiteral("Пликове за писма"));
    c.receipts = othersMenu->addAction(QStringLiteral("Разписки за писма"));
    return c;
}

void ConnectLetterCommands(QWidget* window, const TLetterCommands& commands, grid::GridView* grid,
                           QString& letterTemplate,
                           const std::function<rentmail::TMailFeed(rentmail::TRows)>& feed,
                           const std::function<void()>& receipts) {
    // The lambdas keep a pointer to the caller's letterTemplate, so that string must live as long
    // as the window. The chooser writes it, and the letters command reads it each time it is
    // triggered.
    QString* chosen = &letterTemplate;
    QObject::connect(commands.letterTemplate, &QAction::triggered, window,
                     [window, chosen] { *chosen = rentmail::ChooseLetterTemplate(window); });
    QObject::connect(commands.letters, &QAction::triggered, window, [grid, chosen, feed] {
        // Each trigger takes the grid's rows as they are at that moment and passes them through
        // `feed` before the letters or labels are made.
        rentmail::MakeLetters(feed(rentmail::RowsOf(grid->rows())), *chosen);
    });
    QObject::connect(commands.labels, &QAction::triggered, window,
                     [grid, feed] { rentmail::MakeLabels(feed(rentmail::RowsOf(grid->rows()))); });
    QObject::connect(commands.receipts, &QAction::triggered, window, receipts);
}

// ---------------------------------------------------------------- the details of a row

void ShowDetail(grid::GridView* grid, const std::function<void(int contractId, int row)>& show) {
    const int row = grid->currentRow();
    // Nothing happens without a current row, or when that row's DOGRENT_ID is 0 or missing.
    if (row < 0)
        return;
    const int id = grid->rows().value(row, QStringLiteral("DOGRENT_ID")).toInt();
    if (id == 0)
        return;
    show(id, row);
    // The same row is made current again after `show` returns.
    grid->setCurrentRow(row);
}

void ShowContractAccounts(int contractId) {
    QStringList lines;
    DogRentSheetLines(contractId, lines);
    ShowTextViewerEx(lines, QStringLiteral("Счетоводни данни за договор"), true, true);
}

void ShowTenantData(int personId, bool maximized) {
    QStringList lines;
    CustSheetLines(personId, lines);
    ShowTextViewerEx(lines, QStringLiteral("Данни за наемателя"), true, maximized);
}

void ShowObjectData(int objectId, bool maximized) {
    QStringList lines;
    ObjSheetLines(objectId, lines);
    ShowTextViewerEx(lines, QStringLiteral("Данни за нает обект"), true, maximized);
}

// ---------------------------------------------------------------- the search

void FindInRows(QWidget* parent, grid::GridView* grid, const rentmail::Search& search) {
    if (search.empty())
        return;
    FindInContractRows(parent, grid,
                       {[&] { return rentmail::LocateFirst(grid->rows(), search); },
                        [&](int current) { return rentmail::LocateNext(grid->rows(), search, current); },
                        search.notFound, search.nextText});
}

void AskAndFindInRows(QWidget* parent, grid::GridView* grid,
                      const std::function<void(int& criterion, QString& text)>& ask) {
    // Defaults are criterion 0 and empty text. If `ask` leaves the text blank, MakeSearch returns
    // an empty search and FindInRows does nothing.
    int criterion = 0;
    QString text;
    ask(criterion, text);
    FindInRows(parent, grid, rentmail::MakeSearch(criterion, text));
}

void FindPickedContract(grid::GridView* grid, const std::function<void(int& contractId)>& pick) {
    int id = 0;
    pick(id);
    // An id still 0 after `pick` means no contract was picked, and GoToPickedContract is told so.
    GoToPickedContract(grid, id != 0, [&] { return rentmail::RowOfContract(grid->rows(), id); });
}

// ---------------------------------------------------------------- the accounting check

void ShowAccountsCheck(QStringList messages, bool maximized) {
    // An empty list gets a short information message instead of an empty viewer.
    if (messages.isEmpty())
        ShowInfo(QStringLiteral("Няма регистрирани грешки по счетоводните партиди на договорите"));
    else
        ShowTextViewerEx(messages, QStringLiteral("Регистрирани грешки по счетоводни партиди на договори"),
                         true, maximized);
}

// ---------------------------------------------------------------- the lists of kinds

void ConnectMarkAll(QCheckBox* markAll, QTreeWidget* kinds) {
    // Ticking checks every kind and unticking clears them all; the box's label swaps between the
    // two commands.
    QObject::connect(markAll, &QCheckBox::toggled, markAll, [markAll, kinds](bool on) {
        for (int i = 0; i < kinds->topLevelItemCount(); ++i)
            kinds->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        markAll->setText(on ? QStringLiteral("Отмаркирай всички") : QStringLiteral("Маркирай всички"));
    });
}

QTreeWidget* MakeReportKinds(QWidget* parent) {
    auto* kinds = new QTreeWidget(parent);
    kinds->setObjectName(QStringLiteral("lvKinds"));
    kinds->setRootIsDecorated(false);
    kinds->setHeaderLabels({QStringLiteral("N:"), QStringLiteral("Вид наемно отношение")});
    kinds->setColumnWidth(0, 60);
    return kinds;
}

void LoadReportKinds(QTreeWidget* kinds) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    // The guard wraps the load; the commit is explicit once every kind line has been added.
    fb::TransactionGuard guard(tr);
    for (const finrep::TKindLine& k : finrep::LoadKindLines(tr)) {
        auto* item = new QTreeWidgetItem(kinds, {k.code, k.name});
        item->setCheckState(0, Qt::Unchecked);
    }
    guard.commit();
}

std::vector<finrep::TKindLine> TickedKindLines(const QTreeWidget* kinds) {
    std::vector<finrep::TKindLine> ticked;
    for (int i = 0; i < kinds->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = kinds->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ticked.push_back({item->text(0), item->text(1)});
    }
    return ticked;
}

// ---------------------------------------------------------------- the reports over conditions

grid::GridView* MakeReportGrid(QWidget* parent, const std::vector<grid::GridColumn>& columns) {
    auto* grid = new grid::GridView(parent);
    // Rows are keyed by DOGRENT_ID, the field ShowDetail and RowOfContract rely on, and the footer
    // is yellow.
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setColumns(columns);
    SetupContractGrid(grid, QStringLiteral("DOGRENT_ID"));
    grid->setDichromatic(HasDichromatic);
    grid->setFooterColor(QColor(255, 255, 0));
    grid->setSortableTitles(true);
    return grid;
}

TReportBarActions AddReportBarActions(QToolBar* bar) {
    TReportBarActions a;
    a.print = bar->addAction(QStringLiteral("Печат"));
    a.find = bar->addAction(QStringLiteral("Търси"));
    a.extFind = bar->addAction(QStringLiteral("Търси..."));
    a.extFind->setIconText(QStringLiteral("Търси..."));
    return a;
}

grid::PrintOptions ReportPrintOptions(const QString& title, const QString& description) {
    grid::PrintOptions o;
    o.header = InstitutionHeader;
    o.title = title;
    // The date is the printout's line below the table.
    o.secondLine = QStringLiteral("Филтър: ") + description;
    o.fitToPageWidth = true;
    return o;
}

namespace {

qint64 countInDesk(const finrep::TRentReportConditions& c) {
    // Counts on the desk's own database in a short ReadCommitted transaction. A null result counts
    // as 0.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, c.countSql);
    finrep::BindConditions(q, c);
    const fb::Value v = q.scalar();
    guard.commit();
    return v.isNull() ? 0 : v.toInt64();
}

}  // namespace

TConditionsCounter::TConditionsCounter(QObject* window) {
    try {
        // A worker thread with its own connection does the counting. If fb::Error is thrown while
        // creating it, worker_ stays empty and count always uses countInDesk.
        worker_ =
            std::make_unique<TGetRecordCount_Thread>(fb::Isolation::ReadCommitted, MainDatabaseParams());
        QObject::connect(worker_.get(), &TBaseDb_Thread::RecCountError, window,
                         [](const QString& text) { CaptionedErrorBox(QStringLiteral("Error"), text); });
    } catch (const fb::Error&) {
        answers_ = false;  // no second connection: the desk's own one counts
    }
}

TConditionsCounter::~TConditionsCounter() = default;

qint64 TConditionsCounter::count(const finrep::TRentReportConditions& conditions, int timeoutMs,
                                 const std::function<void(bool counting)>& counting) {
    std::optional<qint64> n;
    if (worker_ && answers_) {
        TBaseDb_Thread::Binds binds;
        // Parameters are bound as FLT1..FLTn in the order of conditions.values, each value
        // converted to int.
        for (int i = 0; i < conditions.values.size(); ++i)
            binds.emplace_back(QStringLiteral("FLT%1").arg(i + 1),
                               fb::Value(conditions.values.at(i).toInt()));
        // `counting` is told true before the wait and false after it, for example to turn the
        // counting circle red and then green again.
        counting(true);
        n = WaitForRecordCountWithin(*worker_, conditions.countSql, std::move(binds), timeoutMs);
        counting(false);
        if (!n)
            answers_ = false;  // a late answer would be taken for the next count's
    }
    // Covers a missing or silenced worker and a timeout alike, so a count is always returned.
    if (!n)
        n = countInDesk(conditions);
    return *n;
}

// every_ is count/200 but at least 1, so the bar moves about 200 times: a count of 20000 updates
// every 100 steps, and 150 updates every step. The maximum is at least 1 so a zero count still
// gives a valid bar.
TFillGauge::TFillGauge(qint64 count) : every_(std::max(1, int(count / 200))) {
    CreateFGauge();
    FGauge->Bar->setMaximum(int(std::max<qint64>(1, count)));
    FGauge->Bar->setValue(0);
    FGauge->Step = 1;
    FGauge->show();
}

TFillGauge::~TFillGauge() {
    if (FGauge)
        FGauge->hide();
}

void TFillGauge::step() {
    // done_ grows on every call, but the bar is updated only on every every_-th call.
    if (++done_ % every_ != 0)
        return;
    // The value is clamped to the maximum in case more rows arrive than were counted.
    FGauge->Bar->setValue(std::min(done_, FGauge->Bar->maximum()));
    // Lets the bar repaint while user input is held back, so the window can't be used during the
    // fill.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ShowComputedRows(grid::GridView* grid, const QStringList& fields, std::vector<QVariantList> rows) {
    grid->rows().setRows(fields, std::move(rows));
    // The footer counts the contracts under "От дата".
    std::vector<grid::GridColumn> columns = grid->rows().columns();
    // The footer text is set on a copy of the columns, and that copy is then applied to the grid
    // with setColumns.
    columns[size_t(grid->rows().columnOf(QStringLiteral("DATE_OK")))].footerText =
        QString::number(grid->rows().rowCount());
    grid->setColumns(columns);
    // The first row becomes current only when there is one.
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
}

}  // namespace contractwin
