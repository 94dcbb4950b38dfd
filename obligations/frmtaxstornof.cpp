#include "obligations/frmtaxstornof.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/ledgerreports.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

namespace {

QLineEdit* ReadOnlyLine(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setFocusPolicy(Qt::NoFocus);
    SetReadOnlyLook(e);
    return e;
}

}  // namespace

TfrmTaxStornoF::TfrmTaxStornoF(int obligationId, QWidget* parent)
    : QDialog(parent), obligationId_(obligationId), tr_(Datam->db, fb::Isolation::ReadCommitted) {
    setWindowTitle(QStringLiteral("Заведени задължения"));
    edCust = ReadOnlyLine(this, "edCust");
    edEgn = ReadOnlyLine(this, "edEgn");
    edBulstat = ReadOnlyLine(this, "edBulstat");
    auto* person = new QFormLayout;
    person->addRow(QStringLiteral("Задължено лице:"), edCust);
    auto* ids = new QHBoxLayout;
    ids->addWidget(edEgn, 1);
    auto* bulstatForm = new QFormLayout;
    bulstatForm->addRow(QStringLiteral("Булстат:"), edBulstat);
    ids->addLayout(bulstatForm, 1);
    person->addRow(QStringLiteral("Дан.N:/Егн:"), ids);

    const QString money = QStringLiteral("##0.00");
    gridDocs = new grid::GridView(this);
    gridDocs->setObjectName(QStringLiteral("gridDocs"));
    gridDocs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridDocs->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridDocs->setColumns({
        {QStringLiteral("DATE_O"), QStringLiteral("Дата на Док.|1"), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("INVOICE_NUM"), QStringLiteral("Док.N:|2")},
        {QStringLiteral("AMAUNT_ITEMS"), QStringLiteral("Сума в лв|3"), money, 0, {}, {}, true},
        {QStringLiteral("AMAUNT_DDS"), QStringLiteral("Начислен ДДС|4"), money, 0, {}, {}, true},
        {QStringLiteral("AMAUNT_TOTAL"), QStringLiteral("Всичко  в лв|5"), money, 0, {}, {}, true},
        {QStringLiteral("OSN"), QStringLiteral("Основание|6"), {}, 220},
        {QStringLiteral("EGN"), QStringLiteral("Дан.N:/Егн|7")},
        {QStringLiteral("CUSTNAME"), QStringLiteral("Платец|8"), {}, 180},
        {QStringLiteral("BULSTAT"), QStringLiteral("Булстат|9")},
    });
    gridDocs->setFooterVisible(true);
    gridOper = new grid::GridView(this);
    gridOper->setObjectName(QStringLiteral("gridOper"));
    gridOper->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridOper->setColumns({
        {QStringLiteral("RDTANS"), QStringLiteral("С-ка ДТ")},
        {QStringLiteral("RDTPART"), QStringLiteral("Партида ДТ")},
        {QStringLiteral("RKTANS"), QStringLiteral("С-ка КТ")},
        {QStringLiteral("RKTPART"), QStringLiteral("Партида КТ")},
        {QStringLiteral("RNVALUE"), QStringLiteral("Сума в лв"), money},
        {QStringLiteral("ROSN"), QStringLiteral("Основание за операцията"), {}, 220},
        {QStringLiteral("RUSERNAME"), QStringLiteral("Осчетоводил операцията"), {}, 160},
    });

    BitBtn1 = new QPushButton(QStringLiteral("Сторнирай задължение"), this);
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
    layout->addLayout(person);
    layout->addWidget(gridDocs, 3);
    layout->addWidget(gridOper, 2);
    layout->addLayout(buttons);
    resize(960, 600);

    connect(gridDocs, &grid::GridView::currentRowChanged, this, [this] { dsDocsDataChange(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmTaxStornoF::Load() {
    tr_.commitIfActive();
    obligation_ = taxstorno::ReadObligation(tr_, obligationId_);
    edCust->setText(obligation_.custName);
    edEgn->setText(obligation_.custEgn);
    edBulstat->setText(obligation_.custBulstat);
    ledger::LoadReportQuery(tr_, taxstorno::DocumentsQuery(WorkYear, obligation_), gridDocs->rows());
    if (gridDocs->rows().rowCount() > 0)
        gridDocs->setCurrentRow(0);
    dsDocsDataChange();
    gridDocs->setFocus();
}

void TfrmTaxStornoF::dsDocsDataChange() {
    const int row = gridDocs->currentRow();
    const int orderId = row < 0 ? 0 : gridDocs->rows().value(row, QStringLiteral("ORDER_ID")).toInt();
    ledger::LoadReportQuery(tr_, taxstorno::OperationsQuery(orderId), gridOper->rows());
}

void TfrmTaxStornoF::BitBtn1Click() {
    const int row = gridDocs->currentRow();
    if (row < 0)
        return;
    const int orderId = gridDocs->rows().value(row, QStringLiteral("ORDER_ID")).toInt();
    if (orderId != tokenOrderId_) {
        token_.reset();
        tokenOrderId_ = orderId;
    }
    if (taxstorno::ReverseInteractive(obligationId_, orderId, token_.take())) {
        token_.reset();
        Load();
    }
}

void TfrmTaxStornoF::done(int result) {
    tr_.commitIfActive();
    QDialog::done(result);
}

void ShowRentTaxStorno(int obligationId) {
    TfrmTaxStornoF f(obligationId, QApplication::activeWindow());
    f.Load();
    HideWaitAnimation();
    ui::execDialog(f);
}
