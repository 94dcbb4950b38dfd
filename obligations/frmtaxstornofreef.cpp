/*
 * Fits the shared reversal window to an obliged person's obligations. DocumentsQuery lists the
 * documents of the obligation's receivable partida for the working year and person, and Reverse
 * hands the chosen order to taxfreestorno. Unlike the contract variant, the entry routine hides no
 * wait animation.
 */
#include "obligations/frmtaxstornofreef.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "obligations/taxfreestorno.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

TfrmTaxStornoFreeF::TfrmTaxStornoFreeF(int obligationId, int custId, QWidget* parent)
    : TStornoWindow(obligationId, 240, parent), custId_(custId) {
    // Widths fit a 10-digit and a 15-digit number.
    WideEnoughFor(edEgn, QStringLiteral("9999999999"));
    WideEnoughFor(edBulstat, QStringLiteral("999999999999999"));
    // Rows of the documents grid are told apart by their ORDER_ID column.
    gridDocs->rows().setKeyField(QStringLiteral("ORDER_ID"));
    btnStorno = stornoButton;
    btnExit = exitButton;
    btnStorno->setObjectName(QStringLiteral("btnStorno"));
    btnExit->setObjectName(QStringLiteral("btnExit"));
    resize(1100, 600);
}

ledger::ReportQuery TfrmTaxStornoFreeF::DocumentsQuery() {
    // The person the register passed; the obligation's own when it was opened without one.
    const int cust = custId_ > 0 ? custId_ : obligation_.custId;
    // Example: opened with custId 0, the list is built for obligation_.custId.
    return taxfreestorno::DocumentsQuery(WorkYear, cust, obligation_.partidR);
}

std::optional<ledger::PostedDocument> TfrmTaxStornoFreeF::Reverse(int orderId, const QString& token) {
    return taxfreestorno::ReverseInteractive(obligationId_, orderId, token);
}

// Loaded before it is shown; there is no wait animation to hide here.
void ShowTaxFreeStorno(int obligationId, int custId) {
    TfrmTaxStornoFreeF f(obligationId, custId, QApplication::activeWindow());
    f.Load();
    ui::execDialog(f);
}
