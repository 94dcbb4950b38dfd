#pragma once
// Puts the accounting views of a contract (its documents, internal operations, payments and monthly invoices)
// behind the modules' entry points.

void InstallRentViewsModules();
