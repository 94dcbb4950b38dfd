/*
 * Points three of the shell's modules entry points at the cash-desk functions of the same names,
 * each through a small lambda.
 */
#include "cashdesk/cashdeskmodules.h"

#include "cashdesk/frminvf.h"
#include "cashdesk/frminvprnf.h"
#include "cashdesk/frminvregister.h"
#include "foundation/shell/modules.h"

void InstallCashDeskModules() {
    modules::ShowFeeInvoicingEntry = [] { ShowFeeInvoicingEntry(); };
    modules::ShowPkoDuplicate = [] { ShowPkoDuplicate(); };
    modules::ShowInvoiceRegister = [] { ShowInvoiceRegister(); };
}
