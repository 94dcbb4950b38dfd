/*
 * Fits the shared reversal window to contract obligations. The base calls DocumentsQuery to list
 * the documents and Reverse to undo the chosen one, and both hand over to taxstorno.
 * ShowRentTaxStorno loads the window before it hides the wait animation and shows it.
 */
#include "obligations/frmtaxstornof.h"

#include <QApplication>
#include <QPushButton>

#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "platform/ui/uiservice.h"

TfrmTaxStornoF::TfrmTaxStornoF(int obligationId, QWidget* parent) : TStornoWindow(obligationId, 220, parent) {
    BitBtn1 = stornoButton;
    BitBtn2 = exitButton;
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Not auto-default, so a button that merely has focus does not take the Enter key.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    resize(960, 600);
}

ledger::ReportQuery TfrmTaxStornoF::DocumentsQuery() {
    return taxstorno::DocumentsQuery(WorkYear, obligation_);
}

std::optional<ledger::PostedDocument> TfrmTaxStornoF::Reverse(int orderId, const QString& token) {
    return taxstorno::ReverseInteractive(obligationId_, orderId, token);
}

void ShowRentTaxStorno(int obligationId) {
    TfrmTaxStornoF f(obligationId, QApplication::activeWindow());
    f.Load();
    HideWaitAnimation();
    ui::execDialog(f);
}
