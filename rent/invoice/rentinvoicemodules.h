#pragma once
// Puts the monthly invoices of rent (creation after the monthly close, certification of
// payments) behind the modules' entry points.

void InstallRentInvoiceModules();
