/*
 * Serves as the base dialog for reversing an obligation's documents: a subclass supplies the
 * documents query and the reversal itself. It reads through its own read-committed transaction
 * tr_. Load commits that transaction before reading again so it sees new data, and done commits it
 * before the dialog closes. Changing the current row of the upper grid reloads the lower grid with
 * that document's operations. A reversal press runs under a PostingToken tied to the document's
 * order id, and a successful reversal clears the token and reloads everything.
 */
#include "obligations/stornowindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/postingrun.h"
#include "platform/grid/gridview.h"

namespace taxstorno {

namespace {

// The field takes no focus, so Tab passes over it.
QLineEdit* ReadOnlyLine(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setFocusPolicy(Qt::NoFocus);
    SetReadOnlyLook(e);
    return e;
}

// Builds a money column whose footer shows the column's sum.
grid::GridColumn Sum(const char* field, const char* title) {
    grid::GridColumn c{QString::fromLatin1(field), QString::fromUtf8(title), QStringLiteral("##0.00")};
    c.footerSum = true;
    return c;
}

}  // namespace

// Load is not called here: DocumentsQuery is pure virtual and cannot be reached while the base is
// being built, so the caller must call Load after construction.
TStornoWindow::TStornoWindow(int obligationId, int basisWidth, QWidget* parent)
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

    gridDocs = new grid::GridView(this);
    gridDocs->setObjectName(QStringLiteral("gridDocs"));
    gridDocs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridDocs->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridDocs->setColumns({
        {QStringLiteral("DATE_O"), QStringLiteral("Дата на Док.|1"), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("INVOICE_NUM"), QStringLiteral("Док.N:|2")},
        Sum("AMAUNT_ITEMS", "Сума в лв|3"),
        Sum("AMAUNT_DDS", "Начислен ДДС|4"),
        Sum("AMAUNT_TOTAL", "Всичко  в лв|5"),
        {QStringLiteral("OSN"), QStringLiteral("Основание|6"), {}, basisWidth},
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
        {QStringLiteral("RNVALUE"), QStringLiteral("Сума в лв"), QStringLiteral("##0.00")},
        {QStringLiteral("ROSN"), QStringLiteral("Основание за операцията"), {}, basisWidth},
        {QStringLiteral("RUSERNAME"), QStringLiteral("Осчетоводил операцията"), {}, 160},
    });

    stornoButton = new QPushButton(QStringLiteral("Сторнирай задължение"), this);
    exitButton = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(stornoButton);
    buttons->addWidget(exitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(person);
    layout->addWidget(gridDocs, 3);
    layout->addWidget(gridOper, 2);
    layout->addLayout(buttons);

    // Every change of the current document reloads the operations grid.
    connect(gridDocs, &grid::GridView::currentRowChanged, this, [this] { DocumentChanged(); });
    connect(stornoButton, &QPushButton::clicked, this, [this] { StornoClick(); });
    // Exit goes through reject and then done, so leaving the dialog passes the same check as
    // closing it.
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TStornoWindow::Load() {
    // Ends any earlier read so the queries that follow see changes committed since then, including
    // the window's own reversals.
    tr_.commitIfActive();
    obligation_ = ReadObligation(tr_, obligationId_);
    edCust->setText(obligation_.custName);
    edEgn->setText(obligation_.custEgn);
    edBulstat->setText(obligation_.custBulstat);
    ledger::LoadReportQuery(tr_, DocumentsQuery(), gridDocs->rows());
    // DocumentChanged is called explicitly as well, so an empty list still clears the operations:
    // the row is then -1 and the order id 0.
    if (gridDocs->rows().rowCount() > 0)
        gridDocs->setCurrentRow(0);
    DocumentChanged();
    gridDocs->setFocus();
}

void TStornoWindow::DocumentChanged() {
    const int row = gridDocs->currentRow();
    // Without a current row, the operations are queried for order id 0.
    const int orderId = row < 0 ? 0 : gridDocs->rows().value(row, QStringLiteral("ORDER_ID")).toInt();
    ledger::LoadReportQuery(tr_, OperationsQuery(orderId), gridOper->rows());
}

void TStornoWindow::StornoClick() {
    const int row = gridDocs->currentRow();
    if (row < 0)
        return;
    const int orderId = gridDocs->rows().value(row, QStringLiteral("ORDER_ID")).toInt();
    // The token belongs to one document. Pressing on another document draws a new token instead of
    // reusing the one kept for the earlier document.
    if (orderId != tokenOrderId_) {
        token_.reset();
        tokenOrderId_ = orderId;
    }
    ledger::RunPress(token_.value(), [&] {
        // Only a successful reversal clears the token and its order id and reads everything again.
        // Otherwise both are kept for the next press on the same document.
        if (Reverse(orderId, token_.take())) {
            token_.reset();
            tokenOrderId_ = 0;
            Load();
        }
    });
}

void TStornoWindow::done(int result) {
    // When MayLeaveDocument refuses, the dialog stays open and tr_ is not committed.
    if (!ledger::MayLeaveDocument(token_.value()))
        return;
    tr_.commitIfActive();
    QDialog::done(result);
}

}  // namespace taxstorno
