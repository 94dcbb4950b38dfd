/*
 * Installs the rent reversal openers behind the shell's modules entry points; the search windows'
 * choices call through these pointers, so they reach the annulment windows only after this has
 * run.
 */
#include "rent/reversal/reversalmodules.h"

#include "foundation/shell/modules.h"
#include "rent/reversal/frmrentreversal.h"

void InstallRentReversalModules() {
    // The reversals of rent documents: TfrmGetDocRentF, TfrmGetDocPkoRentF, TfrmInvAnRentF,
    // TfrmInvIzvRentF, TfrmPkoAnRentF.
    modules::ShowRentDocReversal = &ShowRentDocReversal;
    modules::ShowRentPkoReversal = &ShowRentPkoReversal;
    modules::ShowRentInvoiceAnnul = &ShowRentInvoiceAnnul;
    modules::ShowRentCreditNote = &ShowRentCreditNote;
    modules::ShowRentPkoAnnul = &ShowRentPkoAnnul;
}
