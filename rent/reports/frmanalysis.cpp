#include "rent/reports/frmanalysis.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/basedbtr.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentsheet.h"
#include "rent/contract/relations/rentsearchdlg.h"
#include "rent/register/rentbase.h"
#include "rent/reports/analysis.h"
#include "rent/reports/contractrows.h"

namespace {

QPixmap dot(const QColor& colour, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(QColor(60, 60, 60));
    p.drawEllipse(1, 1, size - 2, size - 2);
    return pm;
}

std::vector<grid::GridColumn> analysisColumns() {
    const QString m = QStringLiteral("##0.00");
    const QString d = QStringLiteral("dd.MM.yyyy");
    std::vector<grid::GridColumn> c;
    grid::GridColumn number{QStringLiteral("N_DOG"), QStringLiteral("Договор N:|1")};
    number.footerText = QStringLiteral("Брой");
    c.push_back(number);
    c.push_back({QStringLiteral("DATE_OK"), QStringLiteral("От дата|2"), d});
    c.push_back({QStringLiteral("DATE_DO"), QStringLiteral("До дата|3"), d});
    for (const auto& [field, caption] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("DT"), QStringLiteral("Начислени от кол.2 до кол.3|4")},
             {QStringLiteral("KT"), QStringLiteral("Платени от кол.2 до днес|5")},
             {QStringLiteral("SD"), QStringLiteral("Остатък (кол.4-кол.5) |6")}}) {
        grid::GridColumn col{field, caption, m};
        col.footerSum = true;
        c.push_back(col);
    }
    c.push_back({QStringLiteral("CUSTNAME"), QStringLiteral("Наемател|7")});
    c.push_back({QStringLiteral("CUSTEGN"), QStringLiteral("Дан.N: / Егн|8")});
    c.push_back({QStringLiteral("CUSTBULSTAT"), QStringLiteral("Булстат|9")});
    return c;
}

qint64 CountInDesk(const finrep::TRentReportConditions& c) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, c.countSql);
    finrep::BindConditions(q, c);
    const fb::Value v = q.scalar();
    guard.commit();
    return v.isNull() ? 0 : v.toInt64();
}

}  // namespace

// ---------------------------------------------------------------- the conditions

TfrmRentAnalizeDlgF::TfrmRentAnalizeDlgF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Условия за генериране на справка "));
    resize(515, 460);
    cbStatus = new QComboBox(this);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    cbStatus->addItems(finrep::StatusLines());
    lvKinds = new QTreeWidget(this);
    lvKinds->setObjectName(QStringLiteral("lvKinds"));
    lvKinds->setRootIsDecorated(false);
    lvKinds->setHeaderLabels({QStringLiteral("N:"), QStringLiteral("Вид наемно отношение")});
    lvKinds->setColumnWidth(0, 60);
    chkAll = new QCheckBox(QStringLiteral("Маркирай всички"), this);
    chkAll->setObjectName(QStringLiteral("chkAll"));

    auto* status = new QGroupBox(QStringLiteral("Условие за актуалност на договори"), this);
    auto* sl = new QVBoxLayout(status);
    auto* statusText =
        new QLabel(QStringLiteral("Желая в справката да учествуват само договори със статус:"), status);
    statusText->setWordWrap(true);
    sl->addWidget(statusText);
    sl->addWidget(cbStatus);
    auto* kinds = new QGroupBox(QStringLiteral("Избрани видове договори за наем за справка"), this);
    auto* kl = new QVBoxLayout(kinds);
    kl->addWidget(chkAll);
    kl->addWidget(lvKinds, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addWidget(kinds, 1);
    const OkExitRow ok = MakeOkExitRow(this);
    layout->addLayout(ok.row);

    connect(ok.btnOk, &QPushButton::clicked, this, &TfrmRentAnalizeDlgF::OkClick);
    connect(chkAll, &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 0; i < lvKinds->topLevelItemCount(); ++i)
            lvKinds->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        chkAll->setText(on ? QStringLiteral("Отмаркирай всички") : QStringLiteral("Маркирай всички"));
    });

    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    for (const finrep::TKindLine& k : finrep::LoadKindLines(tr)) {
        auto* item = new QTreeWidgetItem(lvKinds, {k.code, k.name});
        item->setCheckState(0, Qt::Unchecked);
    }
    guard.commit();
    cbStatus->setCurrentIndex(0);
}

void TfrmRentAnalizeDlgF::OkClick() {
    std::vector<finrep::TKindLine> ticked;
    for (int i = 0; i < lvKinds->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvKinds->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ticked.push_back({item->text(0), item->text(1)});
    }
    try {
        conditions = analysis::BuildConditions(cbStatus->currentIndex(), ticked, [](int code) {
            return Datam->UserMayUseVidNa(code, CurUserId);
        });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    accept();
}

finrep::TRentReportConditions AskRentAnalysisConditions() {
    TfrmRentAnalizeDlgF dlg;
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return {};
    return dlg.conditions;
}

// ---------------------------------------------------------------- the analysis window

TfrmRentAnalizeExF::TfrmRentAnalizeExF(const finrep::TRentReportConditions& c, QWidget* parent)
    : QDialog(parent),
      askSearch(AskRentSearch),
      pickContract(PickDogRent),
      conditions(c),
      tr_(std::make_unique<fb::Transaction>(Datam->db, fb::Isolation::ReadCommittedNoWait)) {
    setWindowTitle(QStringLiteral("Справка за финансов анализ  на договори"));
    resize(1100, 620);
    try {
        worker_ =
            std::make_unique<TGetRecordCount_Thread>(fb::Isolation::ReadCommitted, MainDatabaseParams());
        connect(worker_.get(), &TBaseDb_Thread::RecCountError, this,
                [](const QString& text) { CaptionedErrorBox(QStringLiteral("Error"), text); });
    } catch (const fb::Error&) {
        workerAnswers_ = false;  // no second connection: the desk's own one counts
    }

    auto* menuBar = new QMenuBar(this);
    QMenu* mReports = menuBar->addMenu(QStringLiteral("Справки"));
    actReport = mReports->addAction(QStringLiteral("Справка за финансово състояние на договори"));

    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setColumns(analysisColumns());
    SetupRegisterGrid(grid, QStringLiteral("DOGRENT_ID"));
    grid->setDichromatic(HasDichromatic);
    grid->setMultiSelect(true);
    grid->setAllowCopy(true);
    grid->setAllowSelectAll(true);
    grid->setFooterColor(QColor(255, 255, 0));
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
    grid->setSortableTitles(true);
    QMenu* mHelp = menuBar->addMenu(QStringLiteral("Помощни"));
    mHelp->addAction(grid->action(grid::Copy));
    mHelp->addAction(grid->action(grid::SelectAll));
    mHelp->addAction(grid->action(grid::SaveAs));
    actPrintGrid = mHelp->addAction(QStringLiteral("Печат на таблицата"));

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actExit = bar->addAction(QStringLiteral("Изход"));
    actPrint = bar->addAction(QStringLiteral("Печат"));
    actFind = bar->addAction(QStringLiteral("Търси"));
    actExtFind = bar->addAction(QStringLiteral("Търси..."));
    actExtFind->setIconText(QStringLiteral("Търси..."));
    lblCounting = new QLabel(this);
    lblCounting->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(lblCounting);
    setCounting(false);

    edFilter = new QLineEdit(conditions.description, this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    SetReadOnlyLook(edFilter);
    edFilter->setCursorPosition(0);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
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
    btnSums->setToolTip(QString());
    btnSums->setCheckable(true);
    btnAccData = button(QStringLiteral("Счетоводни данни по договор"));
    btnTenant = button(QStringLiteral("Данни за наемателя"));
    btnObject = button(QStringLiteral("Данни за обекта"));
    status->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(bar);
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(6, 4, 6, 4);
    filterRow->addWidget(edFilter);
    layout->addLayout(filterRow);
    layout->addWidget(grid, 1);
    layout->addWidget(status);

    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    connect(actPrint, &QAction::triggered, this, &TfrmRentAnalizeExF::PrintReport);
    connect(actReport, &QAction::triggered, this, &TfrmRentAnalizeExF::PrintReport);
    connect(actPrintGrid, &QAction::triggered, this, &TfrmRentAnalizeExF::PrintGrid);
    connect(actFind, &QAction::triggered, this, &TfrmRentAnalizeExF::FindClick);
    connect(actExtFind, &QAction::triggered, this, &TfrmRentAnalizeExF::ExtendedFindClick);
    connect(btnSums, &QToolButton::toggled, this, [this](bool on) { grid->setFooterVisible(on); });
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
            ShowTextViewerEx(lines, QStringLiteral("Данни за наемателя"), true, false);
        });
    });
    connect(btnObject, &QToolButton::clicked, this, [this] {
        Detail([this](int, int row) {
            QStringList lines;
            ObjSheetLines(grid->rows().value(row, QStringLiteral("OBJID")).toInt(), lines);
            ShowTextViewerEx(lines, QStringLiteral("Данни за нает обект"), true, false);
        });
    });
}

TfrmRentAnalizeExF::~TfrmRentAnalizeExF() {
    tr_->commitIfActive();
}

void TfrmRentAnalizeExF::setCounting(bool counting) {
    lblCounting->setPixmap(dot(counting ? QColor(220, 0, 0) : QColor(0, 170, 0), 14));
}

void TfrmRentAnalizeExF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!built_)
        QTimer::singleShot(0, this, [this] { Build(); });
}

qint64 TfrmRentAnalizeExF::CountContracts() {
    std::optional<qint64> n;
    if (worker_ && workerAnswers_) {
        TBaseDb_Thread::Binds binds;
        for (int i = 0; i < conditions.values.size(); ++i)
            binds.emplace_back(QStringLiteral("FLT%1").arg(i + 1),
                               fb::Value(conditions.values.at(i).toInt()));
        setCounting(true);
        n = WaitForRecordCountWithin(*worker_, conditions.countSql, std::move(binds), countTimeoutMs);
        setCounting(false);
        if (!n)
            workerAnswers_ = false;  // a late answer would be taken for the next count's
    }
    if (!n)
        n = CountInDesk(conditions);
    return *n;
}

void TfrmRentAnalizeExF::Build() {
    if (built_ || conditions.selectSql.isEmpty())
        return;
    built_ = true;
    tr_->commitIfActive();
    const qint64 count = CountContracts();
    const QDate today = QDate::currentDate();
    grid->rows().clear();
    std::vector<QVariantList> rows;
    {
        CreateFGauge();
        FGauge->Bar->setMaximum(int(std::max<qint64>(1, count)));
        FGauge->Bar->setValue(0);
        FGauge->Step = 1;
        FGauge->show();
        // The gauge closes also when the filling stops on an error.
        struct Hide {
            ~Hide() {
                if (FGauge)
                    FGauge->hide();
            }
        } hide;
        const int every = std::max(1, int(count / 200));
        int done = 0;
        tr_->ensureStarted();
        rows = analysis::BuildAnalysisRows(*tr_, conditions, today, Datam->settings.diffDays, [&] {
            if (++done % every != 0)
                return;
            FGauge->Bar->setValue(std::min(done, FGauge->Bar->maximum()));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    grid->rows().setRows(analysis::AnalysisFields(), std::move(rows));
    // The footer counts the contracts under "От дата".
    std::vector<grid::GridColumn> columns = grid->rows().columns();
    columns[size_t(grid->rows().columnOf(QStringLiteral("DATE_OK")))].footerText =
        QString::number(grid->rows().rowCount());
    grid->setColumns(columns);
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
}

rentmail::TRows TfrmRentAnalizeExF::Rows() const {
    return rentmail::RowsOf(grid->rows());
}

void TfrmRentAnalizeExF::Detail(const std::function<void(int contractId, int row)>& show) {
    const int row = grid->currentRow();
    if (row < 0)
        return;
    const int id = grid->rows().value(row, QStringLiteral("DOGRENT_ID")).toInt();
    if (id == 0)
        return;
    show(id, row);
    grid->setCurrentRow(row);
}

void TfrmRentAnalizeExF::PrintReport() {
    if (!built_)
        return;
    tr_->ensureStarted();
    analysis::PrintAnalysisReport(*tr_, Rows(), edFilter->text());
    tr_->commitIfActive();
}

void TfrmRentAnalizeExF::PrintGrid() {
    if (grid->rows().rowCount() == 0) {
        AppMessageBox(QStringLiteral("Няма записи за печат"));
        return;
    }
    grid::PrintOptions o;
    o.header = InstitutionHeader;
    o.title = QStringLiteral("Справка-финансов анализ на договори");
    o.secondLine = QStringLiteral("Филтър: ") + conditions.description + QStringLiteral("   Дата: ") +
                   QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    o.fitToPageWidth = true;
    grid->print(o);
}

void TfrmRentAnalizeExF::FindClick() {
    int criterion = 0;
    QString text;
    askSearch(criterion, text);
    const rentmail::Search search = rentmail::MakeSearch(criterion, text);
    if (search.empty())
        return;
    const int row = rentmail::LocateFirst(grid->rows(), search);
    if (row < 0)
        ShowWarning(search.notFound);
    else
        grid->setCurrentRow(row);
    grid->setFocus();
}

void TfrmRentAnalizeExF::ExtendedFindClick() {
    int id = 0;
    pickContract(id);
    if (id != 0) {
        const int row = rentmail::RowOfContract(grid->rows(), id);
        if (row < 0)
            ShowWarning(QStringLiteral("Не намирам договор за лицето в регистъра"));
        else
            grid->setCurrentRow(row);
    }
    grid->setFocus();
}

void ShowRentAnalysis(const finrep::TRentReportConditions& conditions) {
    TfrmRentAnalizeExF f(conditions);
    ui::execDialog(f);
}
