#pragma once
// Puts the rent reports behind the modules' entry points: the financial plan of a contract
// ("Данни за финансов план по договор"), which the closes and the rent payment call, the
// financial-state report of contracts and the garbage-fee notification letters of the rent menu.

void InstallRentReportsModules();
