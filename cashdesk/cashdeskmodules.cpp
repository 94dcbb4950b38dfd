#include "cashdesk/cashdeskmodules.h"

#include "cashdesk/frminvf.h"
#include "cashdesk/frminvprnf.h"
#include "foundation/shell/modules.h"

void InstallCashDeskModules() {
    modules::ShowFeeInvoicingEntry = [] { ShowFeeInvoicingEntry(); };
    modules::ShowPkoDuplicate = [] { ShowPkoDuplicate(); };
}
