/*
 * Runs the certification's posting-accounts dialog and returns 0 when it was accepted, otherwise
 * 1.
 */
#include "rent/invoice/frminvprodtf.h"

#include "platform/ui/uiservice.h"

short AskInvProAccounts(int paymentKind, int taxable, int articleId, const QString& basisText) {
    TfrmInvProDTF f(paymentKind, taxable, articleId, basisText);
    return ui::execDialog(f) == QDialog::Accepted ? 0 : 1;
}
