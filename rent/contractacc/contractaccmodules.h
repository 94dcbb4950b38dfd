#pragma once
// Puts the accounting of a contract (documents added to it, opening balances, duty invoices, accrued
// interest) behind the modules' entry points.

void InstallRentContractAccModules();
