#include "rent/close/frmrentmf.h"

#include <QApplication>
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
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/basedbtr.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/locatenext.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"
#include "rent/close/closecount.h"
#include "rent/close/rentclosereal.h"
#include "rent/close/rentcloserun.h"
#include "rent/close/rentclosetestrun.h"
#include "rent/contract/deed/dogrentsheet.h"
#include "rent/contract/relations/rentsearchdlg.h"
#include "rent/register/rentbase.h"
#include "rent/reports/rentletters.h"
#include "rent/reports/returnreceipts.h"

namespace {

// The account mark: a red dot for an invalid account, a green one otherwise.
QIcon accountMark(bool valid) {
    static const QIcon icons[2] = {
        [] {
            QPixmap pm(12, 12);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(220, 0, 0));
            p.setPen(Qt::NoPen);
            p.drawEllipse(1, 1, 10, 10);
            return QIcon(pm);
        }(),
        [] {
            QPixmap pm(12, 12);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0, 150, 0));
            p.setPen(Qt::NoPen);
            p.drawEllipse(2, 2, 8, 8);
            return QIcon(pm);
        }(),
    };
    return icons[valid ? 1 : 0];
}

// The toolbar's circle: red while the record-count worker counts, green otherwise.
QPixmap countingCircle(bool counting) {
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(counting ? QColor(220, 0, 0) : QColor(0, 170, 0));
    p.setPen(QColor(60, 60, 60));
    p.drawEllipse(1, 1, 12, 12);
    return pm;
}

std::vector<grid::GridColumn> closeColumns() {
    const QString m = QStringLiteral("##0.00");
    const QString d = QStringLiteral("dd.MM.yyyy");
    grid::GridColumn mark{QStringLiteral("ISACCVALID"), QString()};
    mark.width = 22;
    mark.icon = [](const QVariant& v) { return accountMark(v.toInt() == 1); };
    mark.iconText = [](const QVariant& v) {
        return v.toInt() == 1 ? QStringLiteral("1") : QStringLiteral("0");
    };
    std::vector<grid::GridColumn> c{mark};
    c.push_back({QStringLiteral("N_DOG"), QStringLiteral("Договор N:")});
    c.push_back({QStringLiteral("DATE_OK"), QStringLiteral("От дата"), d});
    c.push_back({QStringLiteral("DATE_DO"), QStringLiteral("До дата"), d});
    grid::GridColumn mdate{QStringLiteral("MDATE"), QStringLiteral("Прикл. на"), d};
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
    c.push_back({QStringLiteral("OBJ_N"), QStringLiteral("Обект N:")});
    return c;
}

grid::GridView* makeCloseGrid(QWidget* parent) {
    auto* g = new grid::GridView(parent);
    g->setColumns(closeColumns());
    SetupRegisterGrid(g, QStringLiteral("DOGRENT_ID"));
    g->setMultiSelect(true);
    g->setAllowCopy(true);
    g->setAllowSelectAll(true);
    g->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
    return g;
}

// The marks after a click on a title: Ctrl adds the column (ascending, then descending, then
// off); a plain click sorts by that column alone, a second click turns it round.
void toggleMark(std::vector<rentclose::SortMark>& marks, const QString& field, bool adding) {
    auto it = std::find_if(marks.begin(), marks.end(),
                           [&](const rentclose::SortMark& m) { return m.field == field; });
    if (adding) {
        if (it == marks.end())
            marks.push_back({field, false});
        else if (!it->descending)
            it->descending = true;
        else
            marks.erase(it);
    } else if (it != marks.end() && marks.size() == 1) {
        it->descending = !it->descending;
    } else {
        marks = {{field, false}};
    }
}

bool isSortable(const QString& field) {
    const auto& f = rentclose::SortableFields();
    return std::find(f.begin(), f.end(), field) != f.end();
}

// The search loop over a grid: the first match, then the find-next prompt until it is closed.
void runSearch(QWidget* parent, grid::GridView* grid, const std::function<void(int&, QString&)>& ask) {
    int criterion = 0;
    QString text;
    ask(criterion, text);
    const rentclose::Search search = rentclose::MakeSearch(criterion, text);
    if (search.empty())
        return;
    int row = rentclose::LocateFirst(grid->rows(), search);
    if (row < 0) {
        ShowWarning(search.notFound);
        grid->setFocus();
        return;
    }
    grid->setCurrentRow(row);
    for (;;) {
        TfrmLocateNextF next(parent);
        if (ui::execDialog(next) != QDialog::Accepted)
            break;
        row = rentclose::LocateNext(grid->rows(), search, grid->currentRow());
        if (row < 0) {
            ShowWarning(search.nextText);
            break;
        }
        grid->setCurrentRow(row);
    }
    grid->setFocus();
}

void runExtendedSearch(grid::GridView* grid, const std::function<void(int&)>& pick) {
    int id = 0;
    pick(id);
    if (id != 0) {
        const int row = rentclose::RowOfContract(grid->rows(), id);
        if (row < 0)
            ShowWarning(QStringLiteral("Не намирам договор за лицето в регистъра"));
        else
            grid->setCurrentRow(row);
    }
    grid->setFocus();
}

}  // namespace

// ---------------------------------------------------------------- filter dialog

TfrmMFilterF::TfrmMFilterF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Филтър на данни "));
    auto* form = new QFormLayout;
    cbItem = new QComboBox(this);
    cbItem->addItems(rentclose::FilterItems());
    form->addRow(new QLabel(QStringLiteral("Желая в таблицата да виждам данни за :"), this));
    form->addRow(cbItem);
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
    cbItem->setCurrentIndex(0);
    enable(0);
}

void AskRentCloseFilter(rentclose::CloseFilter& filter) {
    TfrmMFilterF dlg;
    if (ui::execDialog(dlg) != QDialog::Accepted) {
        filter = rentclose::CloseFilter{};
        return;
    }
    filter =
        rentclose::BuildRentCloseFilter(dlg.cbItem->currentIndex(), dlg.edFrom->value(), dlg.edTo->value());
}

// ---------------------------------------------------------------- close window

TfrmRentMF::TfrmRentMF(const QString& kinds_, const QString& title_, const QDate& date, QWidget* parent)
    : QDialog(parent),
      askSearch(AskRentSearch),
      pickContract(PickDogRent),
      kinds(kinds_),
      title(title_),
      closeDate(date),
      trGrid_(std::make_unique<fb::Transaction>(Datam->db)),
      orderLine_(rentclose::DefaultOrderLine()) {
    setWindowTitle(QStringLiteral("Месечно приключване"));
    resize(1000, 600);
    letterTemplate = QStringLiteral("Wmail.rtf");

    auto* menuBar = new QMenuBar(this);
    QMenu* mClose = menuBar->addMenu(QStringLiteral("Месечно приключване"));
    actTestRun = mClose->addAction(QStringLiteral("Тестово приключване"));
    actRealRun = mClose->addAction(QStringLiteral("Реално приключване"));
    mClose->addSeparator();
    actExit = mClose->addAction(QStringLiteral("Изход"));
    QMenu* mReports = menuBar->addMenu(QStringLiteral("Справки"));
    actResult = mReports->addAction(QStringLiteral("Справка - резултат от месечно приключване"));
    actCloseReport = mReports->addAction(QStringLiteral("Счетоводна справка от месечно приключване"));
    QMenu* mLetters = mReports->addMenu(QStringLiteral("Уведомителни писма до наематели"));
    actLetterTemplate = mLetters->addAction(QStringLiteral("Избор на макет за изготвяне на писма"));
    actLetters = mLetters->addAction(QStringLiteral("Изготвяне на уведомителни писма "));
    actEnvelopes = mReports->addAction(QStringLiteral("Пликове за писма"));
    actReceipts = mReports->addAction(QStringLiteral("Разписки за писма"));
    QMenu* mAnalysis = menuBar->addMenu(QStringLiteral("Анализ"));
    actCheck = mAnalysis->addAction(QStringLiteral("Анализ на счетоводни сметки и партиди по договори"));

    grid = makeCloseGrid(this);
    grid->setSortableTitles(false);
    QMenu* mHelp = menuBar->addMenu(QStringLiteral("Помощни"));
    mHelp->addAction(grid->action(grid::Copy));
    mHelp->addAction(grid->action(grid::SelectAll));
    mHelp->addAction(grid->action(grid::SaveAs));
    QAction* actPrint = mHelp->addAction(QStringLiteral("Печат на таблицата"));

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(actExit);
    bar->addAction(actTestRun);
    bar->addAction(actRealRun);
    bar->addAction(actResult);
    actFind = bar->addAction(QStringLiteral("Търси..."));
    actExtFind = bar->addAction(QStringLiteral("Разширено търсене на договор..."));
    actFilter = bar->addAction(QStringLiteral("Филтър..."));
    actTestRun->setIconText(QStringLiteral("Тестово"));
    actRealRun->setIconText(QStringLiteral("Реално"));
    actResult->setIconText(QStringLiteral("Справка"));
    lblCounting = new QLabel(this);
    lblCounting->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(lblCounting);
    setCounting(false);

    lblHeader = new QLabel(title, this);
    lblHeader->setAlignment(Qt::AlignCenter);
    lblHeader->setAutoFillBackground(true);
    QPalette pal = lblHeader->palette();
    pal.setColor(QPalette::Window, QColor(230, 230, 230));
    lblHeader->setPalette(pal);
    lblHeader->setMargin(6);
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    lblPeriod = new QLabel(QStringLiteral("Приключване на м.%1 %2 г. на дата %3")
                               .arg(rentclose::MonthItems()[date.isValid() ? date.month() : 0])
                               .arg(date.year())
                               .arg(date.toString(QStringLiteral("dd.MM.yyyy"))),
                           this);
    if (date.isValid())
        setWindowTitle(QStringLiteral("Приключване на договори за м.%1 %2 г. на дата %3")
                           .arg(rentclose::MonthItems()[date.month()])
                           .arg(date.year())
                           .arg(date.toString(QStringLiteral("dd.MM.yyyy"))));
    auto* buttons = new QWidget(this);
    auto* bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](const QString& text) {
        auto* b = new QToolButton(buttons);
        b->setText(text);
        b->setToolTip(text);
        bl->addWidget(b);
        return b;
    };
    btnSums = button(QStringLiteral("Σ"));
    btnSums->setToolTip(QStringLiteral("Суми"));
    btnSums->setCheckable(true);
    btnFinPlan = button(QStringLiteral("Финансов план за договор"));
    btnAccData = button(QStringLiteral("Счетоводни данни по договор"));
    btnTenant = button(QStringLiteral("Данни за наемателя"));
    btnObject = button(QStringLiteral("Данни за обекта"));
    lblFilter = new QLabel(this);
    status->addWidget(lblPeriod);
    status->addWidget(buttons);
    status->addWidget(lblFilter, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(bar);
    layout->addWidget(lblHeader);
    layout->addWidget(grid, 1);
    layout->addWidget(status);

    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    connect(actTestRun, &QAction::triggered, this, [this] {
        if (onTestRun)
            onTestRun(*this);
    });
    connect(actRealRun, &QAction::triggered, this, [this] {
        if (onRealRun)
            onRealRun(*this);
    });
    connect(actResult, &QAction::triggered, this, &TfrmRentMF::ResultReport);
    connect(actCloseReport, &QAction::triggered, this, [] { ShowRentCloseReport(); });
    connect(actLetterTemplate, &QAction::triggered, this,
            [this] { letterTemplate = rentmail::ChooseLetterTemplate(this); });
    connect(actLetters, &QAction::triggered, this, [this] {
        rentmail::MakeLetters(rentmail::RentCloseFeed(rentmail::RowsOf(grid->rows())), letterTemplate);
    });
    connect(actEnvelopes, &QAction::triggered, this,
            [this] { rentmail::MakeLabels(rentmail::RentCloseFeed(rentmail::RowsOf(grid->rows()))); });
    connect(actReceipts, &QAction::triggered, this,
            [this] { rentmail::ShowRazpiskaF(rentmail::RowsOf(grid->rows())); });
    connect(actCheck, &QAction::triggered, this, &TfrmRentMF::CheckAllContracts);
    connect(actPrint, &QAction::triggered, this, &TfrmRentMF::PrintGrid);
    connect(actFind, &QAction::triggered, this, &TfrmRentMF::FindClick);
    connect(actExtFind, &QAction::triggered, this, &TfrmRentMF::ExtendedFindClick);
    connect(actFilter, &QAction::triggered, this, &TfrmRentMF::FilterClick);
    connect(btnSums, &QToolButton::toggled, this, [this](bool on) { grid->setFooterVisible(on); });
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        SortByTitle(column, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    connect(btnFinPlan, &QToolButton::clicked, this,
            [this] { Detail([](int id, int) { modules::ShowRentFinPlanInfo(id); }); });
    connect(btnAccData, &QToolButton::clicked, this, [this] {
        Detail([](int id, int) {
            QStringList lines;
            DogRentSheetLines(id, lines);
            ShowTextViewerEx(lines, QStringLiteral("Счетоводни данни за договор"), true, true);
        });
    });
    connect(btnTenant, &QToolButton::clicked, this, [this] {
        Detail([this](int, int row) {
            QStringList lines;
            CustSheetLines(grid->rows().value(row, QStringLiteral("CUST_ID")).toInt(), lines);
            ShowTextViewerEx(lines, QStringLiteral("Данни за наемателя"), true, true);
        });
    });
    connect(btnObject, &QToolButton::clicked, this, [this] {
        Detail([this](int id, int) {
            int obj = -1;
            fb::Query q(*trGrid_, QStringLiteral("Select Obj_id from Dogrent where id=:id;"));
            q.bind(QStringLiteral("id"), id);
            const fb::Value v = q.scalar();
            if (!v.isNull())
                obj = v.toInt();
            QStringList lines;
            ObjSheetLines(obj, lines);
            ShowTextViewerEx(lines, QStringLiteral("Данни за нает обект"), true, true);
        });
    });
}

TfrmRentMF::~TfrmRentMF() = default;

void TfrmRentMF::SetRealCloseAllowed(bool allowed) {
    realCloseAllowed_ = allowed;
    actRealRun->setEnabled(allowed);
}

void TfrmRentMF::setCounting(bool counting) {
    lblCounting->setPixmap(countingCircle(counting));
}

void TfrmRentMF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous() || counted_)
        return;
    // The count runs once the window is painted.
    QTimer::singleShot(0, this, [this] { ContractCount(); });
}

int TfrmRentMF::ContractCount() {
    if (counted_)
        return contractCount_;
    QList<int> codes;
    try {
        codes = ParseCloseKinds(kinds);
    } catch (const RuleError&) {
        counted_ = true;
        return contractCount_ = 0;
    }
    QStringList parts;
    for (int code : codes) parts << QString::number(code);  // whole numbers only reach the statement
    contractCount_ =
        CountRows(QStringLiteral("Select count(*) from ViewDogRent Where rIsValid=1 and risBlocked=0 "
                                 "and rCodeNaem in (%1)")
                      .arg(parts.join(QStringLiteral(", "))));
    counted_ = true;
    return contractCount_;
}

int TfrmRentMF::CountRows(const QString& sql) {
    counter_.timeoutMs = countTimeoutMs;
    return int(counter_.count(sql, [this](bool counting) { setCounting(counting); }));
}

void TfrmRentMF::Reload() {
    trGrid_->commitIfActive();
    rentclose::LoadGrid(*trGrid_, grid->rows(), filter_, orderLine_);
}

void TfrmRentMF::Detail(const std::function<void(int contractId, int row)>& show) {
    const int row = grid->currentRow();
    if (row < 0)
        return;
    const int id = grid->rows().value(row, QStringLiteral("DOGRENT_ID")).toInt();
    if (id == 0)
        return;
    trGrid_->ensureStarted();
    show(id, row);
    grid->setCurrentRow(row);
}

void TfrmRentMF::FilterClick() {
    rentclose::CloseFilter f;
    askFilter(f);
    filter_ = f;
    orderLine_ = rentclose::DefaultOrderLine();
    marks_.clear();
    grid->horizontalHeader()->setSortIndicatorShown(false);
    lblFilter->setText(filter_.statement.isEmpty() ? QString() : filter_.caption);
    Reload();
    grid->setFocus();
}

void TfrmRentMF::FindClick() {
    runSearch(this, grid, askSearch);
}

void TfrmRentMF::ExtendedFindClick() {
    runExtendedSearch(grid, pickContract);
}

void TfrmRentMF::SortByTitle(int column, bool adding) {
    if (column < 0 || column >= int(grid->rows().columns().size()))
        return;
    const QString field = grid->rows().column(column).field;
    if (!isSortable(field))
        return;
    toggleMark(marks_, field, adding);
    orderLine_ = rentclose::OrderText(marks_);
    Reload();
    QHeaderView* header = grid->horizontalHeader();
    header->setSortIndicatorShown(!marks_.empty());
    // The sort marker needs room beside each title.
    for (int i = 0; i < int(grid->rows().columns().size()); ++i)
        grid->setColumnWidth(i, std::max(grid->columnWidth(i), header->sectionSizeHint(i)));
    if (!marks_.empty())
        header->setSortIndicator(grid->rows().columnOf(marks_.back().field),
                                 marks_.back().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TfrmRentMF::PrintGrid() {
    if (grid->rows().rowCount() == 0) {
        ShowWarning(QStringLiteral("Няма записи за печат"));
        return;
    }
    grid::PrintOptions o;
    o.header = InstitutionHeader;
    o.title = realRun ? QStringLiteral("Реално месечно приключване")
                      : QStringLiteral("Тестово месечно приключване");
    o.secondLine = QStringLiteral("Филтър: ") + title + QLatin1Char(' ') + lblFilter->text();
    o.fitToPageWidth = true;
    grid->print(o);
}

void TfrmRentMF::ResultReport() {
    rentclose::PrintCloseResult(grid->rows(), title, lblFilter->text(), realRun);
}

void TfrmRentMF::CheckAllContracts() {
    const std::vector<int> list = rentclose::ParseKinds(kinds);
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    const std::vector<int> contracts = rentclose::ContractsOfKinds(tr, list);
    tr.commitIfActive();
    QStringList messages;
    {
        TCloseProgress progress(CountRows(
            QStringLiteral("Select count(*) from ViewDogRent Where rIsValid=1 and rCodeNaem in (%1)")
                .arg(rentclose::KindsList(list))));
        messages = rentclose::CheckContractsAccounts(contracts, [&progress] { progress.step(); });
    }
    if (messages.isEmpty())
        ShowInfo(QStringLiteral("Няма регистрирани грешки по счетоводните партиди на договорите"));
    else
        ShowTextViewerEx(messages, QStringLiteral("Регистрирани грешки по счетоводни партиди на договори"),
                         true, true);
}

// ---------------------------------------------------------------- errors window

namespace {

class TfrmRentErrF : public QDialog {
  public:
    explicit TfrmRentErrF(QWidget* parent = nullptr)
        : QDialog(parent), tr_(Datam->db), order_(rentclose::ErrorsDefaultOrderLine()) {
        setWindowTitle(
            QStringLiteral("Договори, които няма да бъдат осчетоводени при месечното приключване"));
        resize(1000, 550);
        grid = makeCloseGrid(this);
        auto* bar = new QToolBar(this);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        QAction* exit = bar->addAction(QStringLiteral("Изход"));
        QAction* find = bar->addAction(QStringLiteral("Търси..."));
        QAction* ext = bar->addAction(QStringLiteral("Разширено търсене на договор..."));
        QAction* print = bar->addAction(QStringLiteral("Печат на таблицата"));
        auto* header = new QLabel(
            QStringLiteral(
                "Договори , които няма да бъдат осчетововдени при счетоводното приключване на месеца"),
            this);
        header->setAlignment(Qt::AlignCenter);
        header->setMargin(6);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        layout->addWidget(header);
        layout->addWidget(grid, 1);
        connect(exit, &QAction::triggered, this, &QDialog::reject);
        connect(find, &QAction::triggered, this, [this] { runSearch(this, grid, AskRentSearch); });
        connect(ext, &QAction::triggered, this, [this] { runExtendedSearch(grid, PickDogRent); });
        connect(print, &QAction::triggered, this, [this] {
            if (grid->rows().rowCount() == 0) {
                ShowWarning(QStringLiteral("Няма записи за печат"));
                return;
            }
            grid::PrintOptions o;
            o.header = InstitutionHeader;
            o.title = QStringLiteral(
                "Договори, по които няма да бъдат осчетоводени резултати от месечно приключване.");
            grid->print(o);
        });
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
            const QString field = grid->rows().column(column).field;
            if (!isSortable(field))
                return;
            toggleMark(marks_, field, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
            order_ = rentclose::OrderText(marks_);
            load();
        });
        Datam->trRead.commitIfActive();
        load();
    }
    void load() {
        tr_.commitIfActive();
        rentclose::LoadErrors(tr_, grid->rows(), order_);
    }
    grid::GridView* grid;

  private:
    fb::Transaction tr_;
    std::vector<rentclose::SortMark> marks_;
    QString order_;
};

// The month of the financial year whose posted N documents the report lists.
class TfrmRentMsprF : public QDialog {
  public:
    explicit TfrmRentMsprF(QWidget* parent = nullptr) : QDialog(parent), tr_(Datam->db) {
        setWindowTitle(QStringLiteral("Счетоводна справка за месечно приключване на"));
        auto* caption =
            new QLabel(QStringLiteral("Избор на месец за осчетоводени месечни приключвания"), this);
        auto* form = new QFormLayout;
        cbMonth = new QComboBox(this);
        cbMonth->addItems(rentclose::MonthItems());
        cbMonth->setCurrentIndex(QDate::currentDate().month());
        auto* year = new QLabel(QString::number(WorkYear), this);
        form->addRow(QStringLiteral("Месец:"), cbMonth);
        form->addRow(QStringLiteral("Финансова година:"), year);
        auto* note = new QLabel(
            QStringLiteral("        За избраният от Вас месец за финансовата година ще се включат всички "
                           "осчетоводени през месеца приключвателни операции, а не операции според "
                           "приключен месец при месечно приключване."),
            this);
        note->setWordWrap(true);
        const OkExitRow ok = MakeOkExitRow(this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(caption);
        layout->addLayout(form);
        layout->addWidget(note);
        layout->addLayout(ok.row);
        connect(ok.btnOk, &QPushButton::clicked, this,
                [this] { rentclose::PrintCloseReport(tr_, cbMonth->currentIndex(), WorkYear); });
        resize(460, 0);
        FitHeightToWidth(this);
    }
    ~TfrmRentMsprF() override { tr_.abandon(); }
    QComboBox* cbMonth;

  private:
    fb::Transaction tr_;
};

}  // namespace

void ShowRentClose(const QString& kinds, const QString& caption, const QDate& date, bool realClose) {
    TfrmRentMF f(kinds, caption, date);
    f.SetRealCloseAllowed(realClose);
    f.onTestRun = RentTestRunClick;
    f.onRealRun = RentRealRunClick;
    ui::execDialog(f);
}

void ShowRentCloseReport() {
    TfrmRentMsprF f;
    ui::execDialog(f);
}

void ShowRentCloseErrors() {
    TfrmRentErrF f;
    ui::execDialog(f);
}
