/*
 * Builds the general ledger, the synthetic and analytic turnover sheets, the state of accounts and
 * the budget partida balances as modal grid windows, each reached through a Show function that
 * runs it with ui::execDialog. The two period dialogs resolve their month and year fields into a
 * ledger::Period and pass its end before its start to the report windows. The general ledger
 * computes its rows once under a snapshot transaction, keeps them in rows for both the grid and
 * the text reports, and commits at once. The turnover and accounts windows hold their own snapshot
 * until done, while the partida balances commit right after loading.
 */
#include "ledger/frmledgerbooks.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/frmparts.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// Display format given to every amount column of these windows.
const QString kAmount = QStringLiteral("##0.00");

// The months and years of the shared period dialogs.
QGridLayout* periodLayout(QWidget* parent, TPeriodFields& period) {
    // Starting month and year go on row 0 and ending month and year on row 1, four columns each,
    // so a caller may append its own rows from 2 on, as the general ledger's condition does. The
    // combos and spin boxes belong to period; only the labels are created here.
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Начален месец"), parent), 0, 0);
    fields->addWidget(period.cbStartMonth, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Нач.год."), parent), 0, 2);
    fields->addWidget(period.seStartYear, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("Краен месец"), parent), 1, 0);
    fields->addWidget(period.cbEndMonth, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Крайна год."), parent), 1, 2);
    fields->addWidget(period.seEndYear, 1, 3);
    return fields;
}

// A RuleError from ResolvePeriod is shown as a warning and yields nothing, so each OkClick just
// returns and its dialog stays open for a correction.
std::optional<ledger::Period> resolve(const TPeriodFields& period) {
    try {
        return ledger::ResolvePeriod(period.Choice());
    } catch (const RuleError& e) {
        ShowWarning(e.message());
    }
    return std::nullopt;
}

QString dayText(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// autoFillBackground is needed for the Window colour set in the palette to be painted at all;
// without it the colour argument has no effect.
QLabel* captionPanel(QWidget* parent, const QString& text, const QColor& color) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("lblCaption"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, color);
    l->setPalette(pal);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    l->setContentsMargins(6, 4, 6, 4);
    return l;
}

// Report grids select whole rows and get a yellow footer; alternating row colours follow the
// HasDichromatic setting.
void setupReportGrid(grid::GridView* grid) {
    grid->setDichromatic(HasDichromatic);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setFooterColor(Qt::yellow);
}

// The lines of the ledger's text reports live as long as the program, emptied at each report.
QStringList& ledgerLines() {
    static QStringList lines;
    return lines;
}

}  // namespace

// ---------------------------------------------------------------- general ledger

TfrmPeriodMasterBookF::TfrmPeriodMasterBookF(QWidget* parent) : QDialog(parent), period(this) {
    setWindowTitle(QStringLiteral("Избор на период за главна книга"));
    cbCondition = new QComboBox(this);
    cbCondition->setObjectName(QStringLiteral("cbCondition"));
    // Index 0 keeps only accounts with non-zero turnover for the period, index 1 shows all
    // accounts; the index travels on unchanged as choice.
    cbCondition->addItems({QStringLiteral("Покажи само с-ки с ненулеви обороти за периода"),
                           QStringLiteral("Покажи всички счетоводни сметки")});
    QFont bold = cbCondition->font();
    bold.setBold(true);
    cbCondition->setFont(bold);
    auto* fields = periodLayout(this, period);
    fields->addWidget(new QLabel(QStringLiteral("Условие:"), this), 2, 0);
    fields->addWidget(cbCondition, 2, 1, 1, 3);
    auto* notice = new QLabel(
        QStringLiteral("Избраният от Вас модел на създаване на Главна книга е предназначен за обработване на "
                       "сравнително малък брой месечни операции.По време на изпълнение на тази "
                       "функционалност на продукта е възможно програмата да остане за дълго време "
                       "неуправляема до приключване на необходимите изчисления. Използвайте предложения "
                       "нов модел на създаване на главна книга."),
        this);
    notice->setWordWrap(true);
    notice->setObjectName(QStringLiteral("lblNotice"));
    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    btnExit = ok.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(notice);
    layout->addLayout(ok.row);
    InstallEnterAsTab(this);
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    period.Reset();
    resize(520, 0);
    FitHeightToWidth(this);
}

std::optional<ledger::Period> TfrmPeriodMasterBookF::Period() const {
    return resolve(period);
}

void TfrmPeriodMasterBookF::OkClick() {
    const std::optional<ledger::Period> p = Period();
    if (!p)
        return;
    // ShowGeneralLedger takes the end date before the start, hence to then from. This dialog is
    // not accepted, so it stays open under the ledger window and another period can be tried
    // afterwards.
    ShowGeneralLedger(ledger::GeneralLedgerCaption(p->from, p->to), cbCondition->currentIndex(), p->to,
                      p->from);
}

TfrmMasterBookF::TfrmMasterBookF(const QString& caption, int choice, const QDate& end, const QDate& start,
                                 QWidget* parent)
    : QDialog(parent), caption_(caption) {
    setWindowTitle(QStringLiteral("Главна книга"));
    resize(1000, 600);
    const RegisterToolBar tools = MakeRegisterToolBar(this, {RegisterCommand::Exit, RegisterCommand::Print});
    QAction* actII = tools.bar->addAction(QStringLiteral("Печат II"));
    QAction* actIII = tools.bar->addAction(QStringLiteral("Печат III"));
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridMasterBook"));
    // Indexes below count from this list: 3 is Rk, 4 is Rds, 5 is Rks.
    std::vector<grid::GridColumn> cols = {
        {QStringLiteral("Rans"), QStringLiteral("Сметка|1")},
        {QStringLiteral("Rname"),
         QStringLiteral("Наименование|2"),
         {},
         260,
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Rd"), QStringLiteral("Оборот ДТ|3"), kAmount},
        {QStringLiteral("Rk"), QStringLiteral("Оборот КТ|4"), kAmount},
        {QStringLiteral("Rds"), QStringLiteral("Салдо ДТ|5"), kAmount},
        {QStringLiteral("Rks"), QStringLiteral("Салдо КТ|6"), kAmount},
    };
    // The total label sits under the credit turnover column and sums appear only under the two
    // balance columns, so the turnover columns get no total.
    cols[3].footerText = QStringLiteral("ОБЩО:");
    cols[4].footerSum = true;
    cols[5].footerSum = true;
    grid->setColumns(cols);
    setupReportGrid(grid);
    tools.bar->addAction(grid->action(grid::Sum));
    lblCaption = captionPanel(this, caption, QColor(242, 242, 242));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(lblCaption);
    layout->addWidget(grid, 1);
    connect(tools.actPrint, &QAction::triggered, this, [this] { PrintClick(); });
    // Margins 3 and 11 give the two text layouts of the same rows.
    connect(actII, &QAction::triggered, this, [this] { TextReportClick(3); });
    connect(actIII, &QAction::triggered, this, [this] { TextReportClick(11); });

    // One snapshot for the accounts and all their details, so the figures agree.
    fb::Transaction tr(Datam->db, fb::Isolation::Snapshot);
    // FGauge may be null, so each use, also inside the progress callback, checks it first.
    if (FGauge) {
        FGauge->Bar->setValue(0);
        FGauge->show();
    }
    // The callback receives done and total per step, e.g. done 40 with total 120 fills a third of
    // the bar, and sets the maximum again every time. processEvents without user input keeps the
    // gauge painted but lets no click reach the half-built window. The last argument is true only
    // for the all-accounts item.
    rows = ledger::BuildGeneralLedger(
        tr, start, end,
        [](int done, int total) {
            if (FGauge) {
                FGauge->Bar->setMaximum(total);
                FGauge->Bar->setValue(done);
            }
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        choice == 1);
    // The figures are already copied into rows, so the snapshot can end before the window is
    // shown.
    tr.commitIfActive();
    if (FGauge)
        FGauge->hide();
    // Each row gives eleven values in the same order as the field list below; fields with no grid
    // column, such as id, rcode and Rtype, still travel with the data.
    std::vector<QVariantList> data;
    for (const ledger::LedgerBookRow& r : rows)
        data.push_back(
            {r.id, r.rcode, r.masterCode, r.sins, r.ans, r.name, r.rd, r.rk, r.rds, r.rks, r.type});
    grid->rows().setRows(
        {QStringLiteral("id"), QStringLiteral("rcode"), QStringLiteral("RmasterCode"),
         QStringLiteral("Rsins"), QStringLiteral("Rans"), QStringLiteral("Rname"), QStringLiteral("Rd"),
         QStringLiteral("Rk"), QStringLiteral("Rds"), QStringLiteral("Rks"), QStringLiteral("Rtype")},
        std::move(data));
    // An empty period still opens the window, with a warning and no current row.
    if (rows.empty())
        ShowWarning(QStringLiteral("Няма счетоводни операции за избрания от Вас период"));
    else
        grid->setCurrentRow(0);
    grid->setFocus();
}

TfrmMasterBookF::~TfrmMasterBookF() = default;

void TfrmMasterBookF::PrintClick() {
    // Printing is refused when the period gave no rows; otherwise the grid prints with the
    // institution header and the period caption.
    if (rows.empty()) {
        AppMessageBox(QStringLiteral("Липсват данни за печат"));
        return;
    }
    grid->print({InstitutionHeader, caption_, std::nullopt, true});
}

// Built from rows rather than from the grid, with sys::now() passed as the report's time.
QStringList TfrmMasterBookF::TextReport(int margin) const {
    return ledger::GeneralLedgerText(rows, caption_, InstitutionHeader, margin, sys::now());
}

void TfrmMasterBookF::TextReportClick(int margin) {
    // No rows means no viewer and, unlike PrintClick, no message.
    if (rows.empty())
        return;
    // The shared list is overwritten, so a second report replaces the lines of the first.
    QStringList& lines = ledgerLines();
    lines = TextReport(margin);
    ShowTextViewer(lines, QStringLiteral("Главна книга"), true, true);
}

void ShowGeneralLedgerPeriod() {
    TfrmPeriodMasterBookF f;
    ui::execDialog(f);
}

void ShowGeneralLedger(const QString& caption, int choice, const QDate& end, const QDate& start) {
    TfrmMasterBookF f(caption, choice, end, start);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- turnover sheets

TfrmPeriodTurnoverF::TfrmPeriodTurnoverF(bool analytic, QWidget* parent)
    : QDialog(parent), period(this), analytic_(analytic) {
    // Only the title differs; both kinds share the same period fields.
    setWindowTitle(analytic ? QStringLiteral("Избор на период ")
                            : QStringLiteral("Избор на период за синтетична оборотна ведомост "));
    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    btnExit = ok.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(periodLayout(this, period));
    layout->addLayout(ok.row);
    InstallEnterAsTab(this);
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    period.Reset();
}

std::optional<ledger::Period> TfrmPeriodTurnoverF::Period() const {
    return resolve(period);
}

void TfrmPeriodTurnoverF::OkClick() {
    const std::optional<ledger::Period> p = Period();
    if (!p)
        return;
    // Here the query serves only for its caption; the sheet window builds the same query again
    // from the dates.
    const ledger::ReportQuery q = analytic_ ? ledger::AnalyticTurnoverQuery(p->from, p->to)
                                            : ledger::SyntheticTurnoverQuery(p->from, p->to);
    // The wait animation covers the loading of the modal sheet; the sheet's constructor hides it
    // once its rows are loaded, and the call after it hides it again when the sheet closes.
    ShowWaitAnimation();
    if (analytic_)
        ShowAnalyticTurnover(q.caption, p->to, p->from);
    else
        ShowSyntheticTurnover(q.caption, p->to, p->from);
    HideWaitAnimation();
}

TfrmSprTurnoverF::TfrmSprTurnoverF(bool analytic, const QString& caption, const QDate& end,
                                   const QDate& start, QWidget* parent)
    : QDialog(parent), tr_(Datam->db, fb::Isolation::Snapshot) {
    setWindowTitle(analytic ? QStringLiteral("Аналитична оборотна ведомост")
                            : QStringLiteral("Синтетична оборотна ведомост"));
    resize(1000, 600);
    const RegisterToolBar tools = MakeRegisterToolBar(this, {RegisterCommand::Exit, RegisterCommand::Print});
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridTurnover"));
    std::vector<grid::GridColumn> cols = {
        {QStringLiteral("RSINS"), QStringLiteral("Сметка|1")},
        {analytic ? QStringLiteral("RNAMEANS") : QStringLiteral("RNAMESINS"),
         QStringLiteral("Наименование|2"),
         {},
         300},
        {QStringLiteral("RNDEBIT"), QStringLiteral("Оборот ДТ|3"), kAmount},
        {QStringLiteral("RNKREDIT"), QStringLiteral("Оборот КТ|4"), kAmount},
        {QStringLiteral("RSDEBIT"), QStringLiteral("Салдо ДТ|5"), kAmount},
        {QStringLiteral("RSKREDIT"), QStringLiteral("Салдо КТ|6"), kAmount},
    };
    // Every amount column, from index 2 on, gets a footer sum.
    for (size_t i = 2; i < cols.size(); ++i) cols[i].footerSum = true;
    grid->setColumns(cols);
    setupReportGrid(grid);
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
    // Title per kind with the period caption under it, so the toolbar print needs no arguments.
    grid->setPrintOptions(
        {InstitutionHeader,
         analytic ? QStringLiteral("ОБОРОТНА ВЕДОМОСТ") : QStringLiteral("СИНТЕТИЧНА ОБОРОТНА ВЕДОМОСТ"),
         caption, true});
    tools.bar->addAction(grid->action(grid::Sum));
    connect(tools.actPrint, &QAction::triggered, this, [this] { grid->print(); });
    // Grey caption for the analytic sheet, white for the synthetic one.
    lblCaption = captionPanel(this, caption, analytic ? QColor(242, 242, 242) : QColor(Qt::white));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(lblCaption);
    layout->addWidget(grid, 1);

    const ledger::ReportQuery q =
        analytic ? ledger::AnalyticTurnoverQuery(start, end) : ledger::SyntheticTurnoverQuery(start, end);
    // Loaded under tr_, which stays open until done.
    ledger::LoadReportQuery(tr_, q, grid->rows());
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
    grid->setFocus();
    HideWaitAnimation();
}

TfrmSprTurnoverF::~TfrmSprTurnoverF() = default;

void TfrmSprTurnoverF::done(int result) {
    // Exit, Esc and closing the window all end in done, so the snapshot is committed on every way
    // out.
    tr_.commitIfActive();
    QDialog::done(result);
}

void ShowSyntheticTurnoverPeriod() {
    TfrmPeriodTurnoverF f(false);
    ui::execDialog(f);
}

void ShowAnalyticTurnoverPeriod() {
    TfrmPeriodTurnoverF f(true);
    ui::execDialog(f);
}

void ShowSyntheticTurnover(const QString& caption, const QDate& end, const QDate& start) {
    TfrmSprTurnoverF f(false, caption, end, start);
    ui::execDialog(f);
}

void ShowAnalyticTurnover(const QString& caption, const QDate& end, const QDate& start) {
    TfrmSprTurnoverF f(true, caption, end, start);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- state of accounts

TfrmSprSinsF::TfrmSprSinsF(QWidget* parent) : QDialog(parent), tr_(Datam->db, fb::Isolation::Snapshot) {
    setWindowTitle(QStringLiteral("Състояние на сметки"));
    resize(1100, 620);
    const RegisterToolBar tools = MakeRegisterToolBar(this, {RegisterCommand::Exit, RegisterCommand::Print});
    QAction* actFont = tools.bar->addAction(QStringLiteral("Шрифт"));
    QAction* actII = tools.bar->addAction(QStringLiteral("Печат II"));
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridSins"));
    std::vector<grid::GridColumn> cols = {
        {QStringLiteral("RANS"), QStringLiteral("Сметка|Сметка|1")},
        {QStringLiteral("RNAME"), QStringLiteral("Сметка|Наименование|2"), {}, 260},
        {QStringLiteral("RDEBIT"), QStringLiteral("Дневен оборот|Дебит|4"), kAmount},
        {QStringLiteral("RKREDIT"), QStringLiteral("Дневен оборот|Кредит|5"), kAmount},
        {QStringLiteral("RDTS"), QStringLiteral("Остатък|Салдо ДТ|6"), kAmount},
        {QStringLiteral("RKTS"), QStringLiteral("Остатък|Салдо КТ|7"), kAmount},
        {QStringLiteral("RNDEBIT"), QStringLiteral("Натрупан оборот|Дебит|8"), kAmount},
        {QStringLiteral("RNKREDIT"), QStringLiteral("Натрупан оборот|Кредит|9"), kAmount},
        {QStringLiteral("RNDTS"), QStringLiteral("Годишен остатък|Салдо ДТ|9"), kAmount},
        {QStringLiteral("RNKTS"), QStringLiteral("Годишен остатък|Салдо КТ|10"), kAmount},
    };
    for (size_t i = 2; i < cols.size(); ++i) {
        cols[i].footerSum = true;
        cols[i].width = 95;  // the group titles over two amounts fit whole
    }
    grid->setColumns(cols);
    setupReportGrid(grid);
    // Rows are keyed by RCODE, the same field DetailClick reads for the chosen account.
    grid->rows().setKeyField(QStringLiteral("RCODE"));
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs);
    grid->setPrintOptions({InstitutionHeader, QStringLiteral("СЪСТОЯНИЕ НА СМЕТКИ"), QString(), true});
    tools.bar->addAction(grid->action(grid::Sum));
    btnDetail = new QPushButton(QStringLiteral("..."), this);
    btnDetail->setObjectName(QStringLiteral("btnDetail"));
    btnDetail->setFixedWidth(28);
    btnDetail->setAutoDefault(false);
    btnDetail->setToolTip(QStringLiteral("Партиди на сметката"));
    lblName = new QLabel(this);
    auto* bottom = new QHBoxLayout;
    SetPanelMargins(bottom);
    bottom->addWidget(btnDetail);
    bottom->addWidget(lblName, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);
    connect(tools.actPrint, &QAction::triggered, this, [this] { grid->print(); });
    connect(actII, &QAction::triggered, this, [this] { PrintIIClick(); });
    // A cancelled font dialog sets font_ back to nothing rather than keeping an earlier choice.
    connect(actFont, &QAction::triggered, this, [this] {
        QFontDialog dlg(this);
        font_ = ui::execDialog(dlg) == QDialog::Accepted ? std::optional<QFont>(dlg.selectedFont())
                                                         : std::nullopt;
    });
    connect(btnDetail, &QPushButton::clicked, this, [this] { DetailClick(); });
    // Activating a row does the same as the ellipsis button.
    connect(grid, &grid::GridView::rowActivated, this, [this] { DetailClick(); });
    // The name label follows the current row; row -1 (no row) clears it.
    connect(grid, &grid::GridView::currentRowChanged, this, [this](int row) {
        lblName->setText(row < 0 ? QString() : grid->rows().value(row, QStringLiteral("RNAME")).toString());
    });

    // All fields of SMP, ordered by synthetic then analytic account.
    ledger::LoadReportQuery(tr_, {QStringLiteral("select * from SMP order by RSINS, RANS"), {}, {}},
                            grid->rows());
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
    grid->setFocus();
}

TfrmSprSinsF::~TfrmSprSinsF() = default;

void TfrmSprSinsF::DetailClick() {
    const int row = grid->currentRow();
    if (row < 0)
        return;
    const QVariant code = grid->rows().value(row, QStringLiteral("RCODE"));
    // The case depends on whether the row has a non-null RCODE, on RACCSTATE and on RSINS. None
    // does nothing, and only Partidas needs the code, passed with 0 as its second argument.
    switch (ledger::AccountDetailOf(!code.isNull(),
                                    grid->rows().value(row, QStringLiteral("RACCSTATE")).toInt(),
                                    grid->rows().value(row, QStringLiteral("RSINS")).toString())) {
        case ledger::AccountDetail::None:
            break;
        case ledger::AccountDetail::NoAnalytics:
            ShowInfo(ledger::kNoAnalyticsText);
            break;
        case ledger::AccountDetail::BudgetPartidas:
            ShowBudgetPartidaBalances();
            break;
        case ledger::AccountDetail::Partidas:
            ShowPartidaBalances(code.toInt(), 0);
            break;
    }
}

void TfrmSprSinsF::PrintIIClick() {
    // The template gets the grid rows as the data set QrySins and four name=value pairs: Owner,
    // cTitle, cFilter and cToday, the last two both built from today's date.
    rtf::TemplateFiller f;
    grid->rows().copyTo(f.dataSet(QStringLiteral("QrySins")));
    const QString today = dayText(sys::today());
    f.addValue(QStringLiteral("Owner=") + InstitutionHeader);
    f.addValue(QStringLiteral("cTitle=Състояние на счетоводни сметки"));
    f.addValue(QStringLiteral("cFilter=Към: ") + today);
    f.addValue(QStringLiteral("cToday=") + today);
    // fillAndOpen fills SinsRpt.Rtf into SinsRpt.Doc; a false result shows the missing-file
    // warning.
    if (!f.fillAndOpen(QStringLiteral("SinsRpt.Rtf"), QStringLiteral("SinsRpt.Doc")))
        ShowWarning(QStringLiteral("Липсва файл sinsRpt.Rtf за изготвяне на справка"));
}

void TfrmSprSinsF::done(int result) {
    grid->setFooterVisible(false);
    tr_.commitIfActive();
    QDialog::done(result);
}

// The snapshot serves a single load and is committed right after it, unlike the other report
// windows.
TfrmProc_BF::TfrmProc_BF(QWidget* parent) : QDialog(parent), tr_(Datam->db, fb::Isolation::Snapshot) {
    setWindowTitle(QStringLiteral("За всички партиди"));
    resize(1100, 560);
    const RegisterToolBar tools = MakeRegisterToolBar(this, {RegisterCommand::Exit, RegisterCommand::Print});
    QAction* actSum = tools.bar->addAction(QStringLiteral("Сборен ред"));
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridPartB"));
    std::vector<grid::GridColumn> cols = {
        {QStringLiteral("ID"), QStringLiteral("[]")},
        {QStringLiteral("ONR"), QStringLiteral("ПР")},
        {QStringLiteral("RONR"), QStringLiteral("РПР")},
        {QStringLiteral("RPAR"), QStringLiteral("П")},
        {QStringLiteral("DTS"), QStringLiteral("Нач.С-до ДТ"), kAmount},
        {QStringLiteral("KTS"), QStringLiteral("Нач.с-до КТ"), kAmount},
        {QStringLiteral("DEBIT"), QStringLiteral("Дебит"), kAmount},
        {QStringLiteral("KREDIT"), QStringLiteral("Кредит"), kAmount},
        {QStringLiteral("SALDO"), QStringLiteral("Салдо"), kAmount},
        {QStringLiteral("NDEBIT"), QStringLiteral("Об.Дебит"), kAmount},
        {QStringLiteral("NKREDIT"), QStringLiteral("Об.Кредит"), kAmount},
        {QStringLiteral("NSALDO"), QStringLiteral("Салдо"), kAmount},
        {QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, 240},
    };
    // Sums go under the eight amount columns, indexes 4 to 11 (DTS to NSALDO); ID to RPAR and NAME
    // get none.
    for (size_t i = 4; i < 12; ++i) cols[i].footerSum = true;
    grid->setColumns(cols);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Every row gets the same grey, whatever its index.
    grid->rows().setRowBackground([](int) { return grid::kDichromaticGrey; });
    // The sum row starts hidden; the "Сборен ред" action toggles it.
    grid->setFooterVisible(false);
    // Empty title, so the institution header alone heads the printout.
    grid->setPrintOptions({InstitutionHeader, QString(), std::nullopt, false});
    connect(actSum, &QAction::triggered, this, [this] { grid->setFooterVisible(!grid->footerVisible()); });
    connect(tools.actPrint, &QAction::triggered, this, [this] { grid->print(); });
    lblName = new QLabel(this);
    auto* bottom = new QHBoxLayout;
    SetPanelMargins(bottom);
    bottom->addWidget(new QLabel(QStringLiteral("Наименование:"), this));
    bottom->addWidget(lblName, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);
    connect(grid, &grid::GridView::currentRowChanged, this, [this](int row) {
        lblName->setText(row < 0 ? QString() : grid->rows().value(row, QStringLiteral("NAME")).toString());
    });
    ledger::LoadReportQuery(tr_, {QStringLiteral("Select * from PartB order by id"), {}, {}}, grid->rows());
    tr_.commitIfActive();
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
    grid->setFocus();
}

TfrmProc_BF::~TfrmProc_BF() = default;

void ShowAccountsState() {
    TfrmSprSinsF f;
    ui::execDialog(f);
}

void ShowBudgetPartidaBalances() {
    TfrmProc_BF f;
    ui::execDialog(f);
}
