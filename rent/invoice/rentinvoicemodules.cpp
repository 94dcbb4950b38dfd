/*
 * Defines InstallRentInvoiceModules, declared in the header; its body is empty, so calling it has
 * no effect.
 */
#include "rent/invoice/rentinvoicemodules.h"

void InstallRentInvoiceModules() {}
