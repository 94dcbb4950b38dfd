#include "rent/invoice/rentinvoicemodules.h"

#include "foundation/shell/modules.h"
#include "rent/invoice/frmfindrentinvprof.h"
#include "rent/invoice/frmrentinvdlgf.h"
#include "rent/invoice/frmrentinvprof.h"

void InstallRentInvoiceModules() {
    // Monthly invoices: the kinds dialog and the creation window, the certification and its search.
    modules::AskRentInvoiceKinds = &AskRentInvoiceKindsDialog;
    modules::ShowRentInvoiceCreation = &ShowRentInvoiceCreationWindow;
    modules::ShowRentInvProCertification = &ShowRentInvProCertificationWindow;
    modules::ShowRentInvProSearch = &ShowRentInvProSearchWindow;
}
