/*
 * Holds two pieces. One is a period dialog whose chosen dates and due/paid condition come back
 * through PickDueOrPaidPeriod. The other is a window of an obligation's operations. FormShow must
 * run before the window is shown. It reads the obligation, its contract and both partidas, builds
 * and logs the operations query, and fills the upper grid. Each change of the current operation
 * reloads the lower grid with the document of that operation's ORDER_ID. ShowTaxPayments shows the
 * window only when FormShow succeeded.
 */
#include "obligations/frmtpayf.h"

#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "obligations/taxpayments.h"
#include "platform/grid/gridview.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace {

// One day format shared by the date editors and the date columns of both grids.
const QString kDay = QStringLiteral("dd.MM.yyyy");

// A date editor with a calendar popup, starting at the given date and named for lookup.
QDateEdit* DateEdit(QWidget* parent, const char* name, const QDate& date) {
    auto* e = new QDateEdit(date, parent);
    TakeDatesTypedWhole(e);
    e->setObjectName(QLatin1String(name));
    e->setDisplayFormat(kDay);
    e->setCalendarPopup(true);
    return e;
}

}  // namespace

// ---------------------------------------------------------------- the period

TfrmGetDatesF::TfrmGetDatesF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Хронологичен период"));
    dFrom = DateEdit(this, "dFrom", taxpay::DefaultFrom());
    dTo = DateEdit(this, "dTo", taxpay::DefaultTo());
    auto* group = new QGroupBox(QStringLiteral("Условие"), this);
    rbDue = new QRadioButton(QStringLiteral("Дължими"), group);
    rbDue->setObjectName(QStringLiteral("rbDue"));
    rbPaid = new QRadioButton(QStringLiteral("Платени"), group);
    rbPaid->setObjectName(QStringLiteral("rbPaid"));
    // Dues are preselected, which PickDueOrPaidPeriod turns into taxpay::kDue.
    rbDue->setChecked(true);
    auto* columns = new QGridLayout(group);
    columns->addWidget(rbDue, 0, 0);
    columns->addWidget(rbPaid, 0, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Начална дата"), dFrom);
    form->addRow(QStringLiteral("Крайна дата"), dTo);
    BitBtn1 = new QPushButton(QStringLiteral("Добре"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Изход"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterAsTab(this);
}

// On cancel the out parameters are left untouched; only an accepted dialog writes all three.
bool PickDueOrPaidPeriod(QDate& from, QDate& to, int& condition) {
    TfrmGetDatesF f(QApplication::activeWindow());
    if (ui::execDialog(f) != QDialog::Accepted)
        return false;
    from = f.dFrom->date();
    to = f.dTo->date();
    // Any state other than a checked "Платени" gives kDue.
    condition = f.rbPaid->isChecked() ? taxpay::kPaid : taxpay::kDue;
    return true;
}

// ---------------------------------------------------------------- the operations

TfrmTpayF::TfrmTpayF(int obligationId, int condition, const QDate& from, const QDate& to, QWidget* parent)
    : TContractViewF(QStringLiteral("Плащания "), QStringLiteral("Платени суми"), parent),
      obligationId_(obligationId),
      condition_(condition),
      from_(from),
      to_(to) {
    // Upper grid, with one row per operation; the amount column shows two decimals.
    grid->setColumns({
        {QStringLiteral("DATE_D"), QStringLiteral("Дата на опр."), kDay},
        {QStringLiteral("DTANS"), QStringLiteral("С-ка ДТ")},
        {QStringLiteral("DTPART"), QStringLiteral("Партида ДТ")},
        {QStringLiteral("KTANS"), QStringLiteral("С-ка КТ")},
        {QStringLiteral("KTPART"), QStringLiteral("Партида КТ")},
        {QStringLiteral("NVALUE"),
         QStringLiteral("Сума в лв"),
         QStringLiteral("##0.00"),
         0,
         {},
         Qt::red,
         true},
        {QStringLiteral("OSN"), QStringLiteral("Основание за операцията"), {}, 240},
    });
    // Lower grid: the document of the current operation, never editable.
    gridDoc = new grid::GridView(this);
    gridDoc->setObjectName(QStringLiteral("gridDoc"));
    gridDoc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridDoc->setColumns({
        {QStringLiteral("INVOICE_NUM"), QStringLiteral("Док.N:")},
        {QStringLiteral("DATE_O"), QStringLiteral("От дата"), kDay},
        {QStringLiteral("REF"), QStringLiteral("Реф.")},
        {QStringLiteral("EGN"), QStringLiteral("Егн")},
        {QStringLiteral("DNOM"), QStringLiteral("Дан.номер")},
        {QStringLiteral("OSN"), QStringLiteral("Основание"), {}, 240},
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(lblHeading);
    // Stretch 3 to 1: the operations take three quarters of the height and the document the rest.
    layout->addWidget(grid, 3);
    layout->addWidget(gridDoc, 1);
    connect(grid, &grid::GridView::currentRowChanged, this, [this] { dsQryODataChange(); });
}

bool TfrmTpayF::FormShow() {
    // Ends any transaction left open so that the reads below start afresh.
    tr_.commitIfActive();
    const std::optional<taxpay::Obligation> o = taxpay::ReadObligation(tr_, obligationId_);
    // An unknown obligation gives the contract-load message and false, so the window is never
    // shown.
    if (!o) {
        AppMessageBox(rentviews::kContractLoadFailedText);
        return false;
    }
    if (!readContract(o->contractId))
        return false;
    const rentviews::PartidaTexts receivable = rentviews::ReadPartRl(tr_, o->partidR);
    const rentviews::PartidaTexts interest = rentviews::ReadPartRl(tr_, o->partidL);
    // Slot 0 holds the receivable partida and slot 1 the partidL one, in the record form the
    // contract frame keeps.
    PartRl[0] = rentviews::ToRecord(receivable);
    PartRl[1] = rentviews::ToRecord(interest);
    const ledger::ReportQuery q = taxpay::OperationsQuery(condition_, from_, to_, receivable, interest);
    // The statement as it ran, with its values, for whoever looks into a wrong list.
    SaveTextLines(sys::programFile(rentviews::kStatementFile), rentviews::StatementRecord(q));
    ledger::LoadReportQuery(tr_, q, grid->rows());
    lblHeading->setText(taxpay::Heading(contract_, from_, to_));
    // With an empty list there is no current row, and the call below then loads the document of
    // order 0.
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
    dsQryODataChange();
    grid->setFocus();
    return true;
}

void TfrmTpayF::dsQryODataChange() {
    const int row = grid->currentRow();
    // No current row (-1) gives order 0.
    const int orderId = row < 0 ? 0 : grid->rows().value(row, QStringLiteral("ORDER_ID")).toInt();
    ledger::LoadReportQuery(tr_, taxpay::DocumentQuery(orderId), gridDoc->rows());
}

void ShowTaxPayments(int obligationId, int condition, const QDate& from, const QDate& to) {
    TfrmTpayF f(obligationId, condition, from, to, QApplication::activeWindow());
    // Loads first; the wait animation is hidden whether or not loading succeeded.
    const bool loaded = f.FormShow();
    HideWaitAnimation();
    if (loaded)
        ui::execDialog(f);
}
