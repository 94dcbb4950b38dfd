/*
 * Shows the invoice-row dialog of a contract; vatFlag starts at 0, so leaving the dialog keeps it
 * 0.
 */
#include "rent/payment/rentrowdialogs.h"

#include "platform/ui/uiservice.h"
#include "rent/payment/frminvrowrentf.h"

bool AskRentInvoiceRow(int contractId, int& vatFlag) {
    vatFlag = 0;
    TfrmInvRowRentF f(contractId);
    if (ui::execDialog(f) != QDialog::Accepted)
        return true;
    vatFlag = f.VatFlag;
    return false;
}
