#pragma once
// Puts the rent reports behind the modules' entry points: the financial plan of a contract
// ("Данни за финансов план по договор"), which the closes and the rent payment call, the
// financial-state report of contracts, the garbage-fee notification letters, the financial
// analysis of contracts, the rent sums by kinds and the objects reports of the rent menu.

void InstallRentReportsModules();
