#include "cashdesk/cashdeskmodules.h"

#include "cashdesk/frminvf.h"
#include "foundation/shell/modules.h"

void InstallCashDeskModules() {
    modules::ShowFeeInvoicingEntry = [] { ShowFeeInvoicingEntry(); };
}
