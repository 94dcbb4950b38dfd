/*
 * Builds the parts both close windows put together: the accounts' dot icons, the grid's columns,
 * the month text, the bold title band, the menus, the sort indicators and the print of the grid.
 * The menus are only created here; each window copies their actions under its own names
 * (TakeCloseMenus) and connects them itself. RunRealClose wraps a real run so that its three
 * expected kinds of exception end as messages. The choice-list helpers store each kind's code in
 * the item's user data, and TickedCodes reads it back from there. The filter dialog enables its
 * two amounts only for its second item.
 */
#include "rent/close/closewindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/grid/gridview.h"

namespace closewin {

namespace {

// Centres a filled circle of `size` pixels in a transparent 12×12 pixmap with a margin of (12 -
// size) / 2, so 10 gives 1 and 8 gives 2; an odd size is truncated, e.g. 9 gives 1, which leaves
// the circle one pixel nearer the top-left.
QPixmap dot(const QColor& color, int size) {
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    const int margin = (12 - size) / 2;
    p.drawEllipse(margin, margin, size, size);
    return pm;
}

}  // namespace

QIcon AccountMark(bool valid) {
    // Both icons are made once, on the first call, and then reused; since they hold pixmaps, that
    // first call has to come after the application object exists. Index 0 is the red 10-pixel dot
    // and index 1 the green 8-pixel one.
    static const QIcon icons[2] = {QIcon(dot(QColor(220, 0, 0), 10)), QIcon(dot(QColor(0, 150, 0), 8))};
    return icons[valid ? 1 : 0];
}

std::vector<grid::GridColumn> CloseColumns(const QString& numberTitle) {
    const QString m = QStringLiteral("##0.00");
    const QString d = QStringLiteral("dd.MM.yyyy");
    // Callers append their own columns after BULSTAT, as the rent window does with OBJ_N.
    std::vector<grid::GridColumn> c{contractwin::AccountMarkColumn(AccountMark)};
    c.push_back({QStringLiteral("N_DOG"), numberTitle});
    c.push_back({QStringLiteral("DATE_OK"), QStringLiteral("От дата"), d});
    c.push_back({QStringLiteral("DATE_DO"), QStringLiteral("До дата"), d});
    grid::GridColumn mdate{QStringLiteral("MDATE"), QStringLiteral("Прикл. на"), d};
    // MDATE's footer holds only the caption; the four money columns after it total their values in
    // the footer.
    mdate.footerText = QStringLiteral("Брой");
    c.push_back(mdate);
    for (const auto& [field, caption] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("DEPTSUMA"), QStringLiteral("Дължими за месеца")},
             {QStringLiteral("PAIDSUMA"), QStringLiteral("Платени за месеца")},
             {QStringLiteral("LSALDO"), QStringLiteral("Лихва до момента")},
             {QStringLiteral("ALLDUTY"), QStringLiteral("Общо дължими и дължими от минали периоди")}}) {
        grid::GridColumn col{field, caption, m};
        col.footerSum = true;
        c.push_back(col);
    }
    c.push_back({QStringLiteral("CUSTNAME"), QStringLiteral("Наемател")});
    c.push_back({QStringLiteral("CUSTEGN"), QStringLiteral("Дан.N: / Егн")});
    c.push_back({QStringLiteral("CUSTBULSTAT"), QStringLiteral("Булстат")});
    return c;
}

QString CloseMonthText(const QDate& date) {
    // MonthItems is indexed by month number 1 to 12; an invalid date takes item 0 and, by Qt's
    // rules, year 0 and an empty date text.
    return QStringLiteral("м.%1 %2 г. на дата %3")
        .arg(rentclose::MonthItems()[date.isValid() ? date.month() : 0])
        .arg(date.year())
        .arg(date.toString(QStringLiteral("dd.MM.yyyy")));
}

QLabel* MakeTitleBand(const QString& title, QWidget* parent) {
    auto* band = new QLabel(title, parent);
    band->setAlignment(Qt::AlignCenter);
    // The bold is set after SetBandLook, on whatever font the label has by then.
    contractwin::SetBandLook(band);
    QFont bold = band->font();
    bold.setBold(true);
    band->setFont(bold);
    return band;
}

TCloseMenus AddCloseMenus(QMenuBar* menuBar) {
    TCloseMenus m;
    QMenu* close = menuBar->addMenu(QStringLiteral("Месечно приключване"));
    m.testRun = close->addAction(QStringLiteral("Тестово приключване"));
    m.realRun = close->addAction(QStringLiteral("Реално приключване"));
    close->addSeparator();
    m.exit = close->addAction(QStringLiteral("Изход"));
    QMenu* reports = menuBar->addMenu(QStringLiteral("Справки"));
    m.result = reports->addAction(QStringLiteral("Справка - резултат от месечно приключване"));
    m.closeReport = reports->addAction(QStringLiteral("Счетоводна справка от месечно приключване"));
    QMenu* letters = reports->addMenu(QStringLiteral("Уведомителни писма до наематели"));
    // The letter commands get both the letters submenu and the reports menu; none of the returned
    // actions is connected here.
    m.letters = contractwin::AddLetterCommands(letters, reports);
    QMenu* analysis = menuBar->addMenu(QStringLiteral("Анализ"));
    m.check = analysis->addAction(QStringLiteral("Анализ на счетоводни сметки и партиди по договори"));
    return m;
}

void ShowSortMarks(grid::GridView* grid, const std::vector<rentclose::SortMark>& marks) {
    QHeaderView* header = grid->horizontalHeader();
    // The indicator is hidden when no title is marked. Qt's header shows a single indicator, so
    // with several marks it stands on the last one. Column widths only grow to the title's hint
    // and are never narrowed.
    header->setSortIndicatorShown(!marks.empty());
    // The sort marker needs room beside each title.
    for (int i = 0; i < int(grid->rows().columns().size()); ++i)
        grid->setColumnWidth(i, std::max(grid->columnWidth(i), header->sectionSizeHint(i)));
    if (!marks.empty())
        header->setSortIndicator(grid->rows().columnOf(marks.back().field),
                                 marks.back().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void PrintCloseGrid(grid::GridView* grid, bool realRun, const QString& title, const QString& filterCaption) {
    grid::PrintOptions o;
    o.header = InstitutionHeader;
    o.title = realRun ? QStringLiteral("Реално месечно приключване")
                      : QStringLiteral("Тестово месечно приключване");
    // With an empty filter caption the second line ends in the title followed by a trailing space.
    o.secondLine = QStringLiteral("Филтър: ") + title + QLatin1Char(' ') + filterCaption;
    o.fitToPageWidth = true;
    contractwin::PrintGridRows(grid, o);
}

TRentRealCloseOutcome RunRealClose(const std::function<TRentRealCloseOutcome()>& run,
                                   const std::function<void()>& closeProgress) {
    // Only these three exception types are caught; any other passes out without closeProgress
    // being called. A posting failure shows the fixed posting text with its cause on the next
    // line.
    try {
        return run();
    } catch (const RuleError& e) {
        closeProgress();
        ShowWarning(e.message());
    } catch (const TRentRealCloseFailure& e) {
        closeProgress();
        ShowError(realclose::kPostingFailedText + QLatin1Char('\n') + e.cause);
    } catch (const fb::Error& e) {
        closeProgress();
        ShowError(e.message());
    }
    return {};
}

void ShowRealCloseDone(int alreadyPosted, const QString& postedBeforeText) {
    QString text = realclose::kDoneText;
    // For example, 3 already posted adds a new line with postedBeforeText's %1 replaced by 3; 0 or
    // less adds nothing.
    if (alreadyPosted > 0)
        text += QLatin1Char('\n') + postedBeforeText.arg(alreadyPosted);
    ShowInfo(text);
}

void SetUpChoiceKinds(QTreeWidget* kinds, const QString& nameTitle) {
    kinds->setRootIsDecorated(false);
    kinds->setColumnCount(2);
    kinds->setHeaderLabels({QStringLiteral("N:"), nameTitle});
    kinds->header()->setSectionResizeMode(1, QHeaderView::Stretch);
}

void AddChoiceKind(QTreeWidget* kinds, std::optional<int> code, const QString& name) {
    auto* item = new QTreeWidgetItem(kinds, {code ? QString::number(*code) : QStringLiteral("?"), name});
    // The code goes into column 0's user data; a kind without a code is stored as 0, so
    // TickedCodes reports 0 for it if it is ticked.
    item->setData(0, Qt::UserRole, code.value_or(0));
    item->setCheckState(0, Qt::Unchecked);
}

QList<int> TickedCodes(const QTreeWidget* kinds) {
    QList<int> ticked;
    // Only top-level items are read, and only fully checked ones count, so a partially checked
    // item is left out.
    for (int i = 0; i < kinds->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = kinds->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ticked << item->data(0, Qt::UserRole).toInt();
    }
    return ticked;
}

QHBoxLayout* MakeMarkRow(QCheckBox* markAll, QPushButton* info) {
    auto* row = new QHBoxLayout;
    row->addWidget(markAll);
    row->addStretch();
    row->addWidget(info);
    return row;
}

void ShowClosedKinds(QStringList lines) {
    if (!lines.isEmpty())
        ShowTextViewer(lines, QStringLiteral("Внимание!"), true, false);
}

}  // namespace closewin

TCloseFilterDlg::TCloseFilterDlg(const QStringList& items, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Филтър на данни "));
    auto* form = new QFormLayout;
    cbItem = new QComboBox(this);
    cbItem->addItems(items);
    form->addRow(new QLabel(QStringLiteral("Желая в таблицата да виждам данни за :"), this));
    form->addRow(cbItem);
    // The lower amount goes up to 999999 and the upper to 999999999, both with two decimals.
    edFrom = new QDoubleSpinBox(this);
    edFrom->setRange(0, 999999);
    edFrom->setDecimals(2);
    edTo = new QDoubleSpinBox(this);
    edTo->setRange(0, 999999999);
    edTo->setDecimals(2);
    form->addRow(QStringLiteral("Повече от:"), edFrom);
    form->addRow(QStringLiteral("И по малко от"), edTo);
    const OkExitRow ok = MakeOkExitRow(this);
    connect(ok.btnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(ok.row);
    const auto enable = [this](int item) {
        edFrom->setEnabled(item == 1);
        edTo->setEnabled(item == 1);
    };
    connect(cbItem, qOverload<int>(&QComboBox::currentIndexChanged), this, enable);
    // addItems already made index 0 current before the slot was connected, and setCurrentIndex(0)
    // emits nothing when 0 is already current. That is why enable(0) is called by hand: it makes
    // both amounts start disabled.
    cbItem->setCurrentIndex(0);
    enable(0);
}
