/*
 * Builds the day-end interest accrual window for one kind of relations and drives its
 * dayinterest::TInterestAccrual through two steps. compute fills result_ and the grid, and save
 * writes that same result_. The Save action starts disabled, is enabled by a successful compute
 * and disabled again by a successful save, so each save needs its own computation. Both steps size
 * a TCloseProgress from the start hook, show rule errors as warnings and database errors as
 * errors, and leave the window open.
 */
#include "closing/frminterestaccrual.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/close/closecount.h"

namespace {

// The order must match the values pushed for each row in compute. RPARTIDR has no visible column
// and serves only as the grid's key field.
const QStringList kFields = {QStringLiteral("RN_DOG"),       QStringLiteral("RDATE_OK"),
                             QStringLiteral("LASTOLIXDATE"), QStringLiteral("RR_SD"),
                             QStringLiteral("TODAY"),        QStringLiteral("LIXVA"),
                             QStringLiteral("RCUSTNAME"),    QStringLiteral("RCUSTEGN"),
                             QStringLiteral("RCUSTBULSTAT"), QStringLiteral("RPARTIDR")};

}  // namespace

TfrmInterestAccrualF::TfrmInterestAccrualF(dayinterest::Relations relations, const QDate& closingDate,
                                           QWidget* parent)
    : QDialog(parent), relations_(relations), closing_(closingDate), accrual_(relations, Datam->db) {
    setObjectName(relations == dayinterest::Relations::Rent ? QStringLiteral("frmEndDayOlixDogRentF")
                                                            : QStringLiteral("frmEndDayOlixDogRTaxF"));
    setWindowTitle(dayinterest::AccrualCaption(relations, closingDate));
    auto* layout = new QVBoxLayout(this);
    SetPanelMargins(layout);
    const RegisterToolBar tools = MakeRegisterToolBar(this, {RegisterTool(RegisterCommand::Exit)});
    actCompute = tools.bar->addAction(QStringLiteral("Изчисли"));
    actCompute->setObjectName(QStringLiteral("actCompute"));
    actSave = tools.bar->addAction(QStringLiteral("Запиши"));
    actSave->setObjectName(QStringLiteral("actSave"));
    // Save stays off until compute has produced a result to write.
    actSave->setEnabled(false);
    actPrint = tools.bar->addAction(QStringLiteral("Печат"));
    actPrint->setObjectName(QStringLiteral("actPrint"));
    layout->addWidget(tools.bar);
    grid_ = new grid::GridView(this);
    grid_->setObjectName(QStringLiteral("grdOlix"));
    grid_->setColumns({
        {QStringLiteral("RN_DOG"), QStringLiteral("Дог.N:")},
        {QStringLiteral("RDATE_OK"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("LASTOLIXDATE"), QStringLiteral("Олихвен на"), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("RR_SD"), QStringLiteral("Сума в лв."), QStringLiteral("##0.00 лв.")},
        {QStringLiteral("TODAY"), QStringLiteral("До дата"), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("LIXVA"), QStringLiteral("Лихва"), QStringLiteral("##0.00 лв."), 0, {}, {}, true},
        {QStringLiteral("RCUSTNAME"), QStringLiteral("Наемател")},
        {QStringLiteral("RCUSTEGN"), QStringLiteral("Дан.N:/Егн.")},
        {QStringLiteral("RCUSTBULSTAT"), QStringLiteral("Булстат")},
    });
    // Rows are keyed by RPARTIDR, which is filled in compute but not shown as a column.
    grid_->rows().setKeyField(QStringLiteral("RPARTIDR"));
    grid_->setDichromatic(HasDichromatic);
    grid_->setPrintOptions({InstitutionHeader, QStringLiteral("Начислени лихви по договорни отношения"),
                            QStringLiteral("Дата: ") + sys::today().toString(QStringLiteral("dd.MM.yyyy")),
                            true});
    tools.bar->addAction(grid_->action(grid::Sum));
    grid_->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
    // Opens the list of contracts with no computed interest, read from accrual_ each time it is
    // triggered.
    auto* notAccrued = new QAction(QStringLiteral("Договори с неначислени лихви"), grid_);
    notAccrued->setObjectName(QStringLiteral("actNotAccrued"));
    grid_->addAction(notAccrued);
    layout->addWidget(grid_);
    connect(actCompute, &QAction::triggered, this, &TfrmInterestAccrualF::compute);
    connect(actSave, &QAction::triggered, this, &TfrmInterestAccrualF::save);
    connect(actPrint, &QAction::triggered, this, [this] { grid_->print(); });
    connect(notAccrued, &QAction::triggered, this, &TfrmInterestAccrualF::showNotAccrued);
    resize(1100, 520);
}

TfrmInterestAccrualF::~TfrmInterestAccrualF() = default;

void TfrmInterestAccrualF::compute() {
    dayinterest::AccrualDates dates;
    dates.closing = closing_;
    // Without a valid new accounting date the closing date is used for both dates.
    dates.newAccounting = Datam->NewAccountingDate.isValid() ? Datam->NewAccountingDate : closing_;
    // Only the exact config value 1 turns the extra interest day on; 0, 2 or any other value
    // leaves it off.
    dates.addLixDay = InstitutionConfig.rAddLixDay == 1;
    std::unique_ptr<TCloseProgress> progress;
    dayinterest::Progress hooks;
    // The hooks capture the local progress by reference, so they are valid only while Compute
    // runs.
    hooks.start = [&](int rows) {
        progress.reset();  // a repeated transaction starts its count again
        progress = std::make_unique<TCloseProgress>(rows);
    };
    hooks.step = [&] { progress->step(); };
    try {
        result_ = accrual_.Compute(dates, hooks);
        progress.reset();
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return;
    }
    computed_ = true;
    std::vector<QVariantList> rows;
    // Each AccrualRow becomes one grid row with its values in kFields order.
    for (const dayinterest::AccrualRow& r : result_.rows)
        rows.push_back({r.nDog, r.dateOk, r.lastOlix, r.owed, r.today, r.lixva, r.custName, r.custEgn,
                        r.custBulstat, r.partidR});
    grid_->rows().setRows(kFields, std::move(rows));
    actSave->setEnabled(true);
    grid_->setFocus();
}

void TfrmInterestAccrualF::save() {
    // Before any compute there is nothing to write, and the click does nothing.
    if (!computed_)
        return;
    // An empty result writes nothing and only warns; Save stays enabled until a save succeeds.
    if (result_.rows.empty()) {
        ShowWarning(dayinterest::kNothingAccruedText);
        return;
    }
    std::unique_ptr<TCloseProgress> progress;
    dayinterest::Progress hooks;
    hooks.start = [&](int rows) {
        progress.reset();  // a repeated transaction starts its count again
        progress = std::make_unique<TCloseProgress>(rows);
    };
    hooks.step = [&] { progress->step(); };
    try {
        accrual_.Save(result_, hooks);
        progress.reset();
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return;
    }
    // What was shown is saved; another save needs another computation.
    actSave->setEnabled(false);
    ShowInfo(dayinterest::kAccruedText);
}

void TfrmInterestAccrualF::showNotAccrued() {
    QStringList lines = accrual_.notAccrued();
    ShowTextViewer(lines, QStringLiteral("Неизчислени лихви"), true, true);
}

// The window is a local object shown modally and destroyed when it closes.
void ShowInterestAccrualWindow(dayinterest::Relations relations, const QDate& closingDate) {
    TfrmInterestAccrualF f(relations, closingDate);
    ui::execDialog(f);
}
