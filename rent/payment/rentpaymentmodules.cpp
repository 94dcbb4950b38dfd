#include "rent/payment/rentpaymentmodules.h"

void InstallRentPaymentModules() {}
