#pragma once
// Puts the reversals of rent documents (invoices, credit notes, cash orders) behind the modules' entry
// points.

void InstallRentReversalModules();
