/*
 * Hooks the rent payment search into the shell's modules entry point.
 */
#include "rent/payment/rentpaymentmodules.h"

#include "foundation/shell/modules.h"
#include "rent/payment/frmfindrentpaidf.h"

void InstallRentPaymentModules() {
    modules::ShowRentPaymentSearch = [] { ShowRentPaymentSearch(); };
}
