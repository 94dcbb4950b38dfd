#pragma once
// Puts the financial plan of a contract ("Данни за финансов план по договор") behind the
// modules' entry point, which the closes and the rent payment call.

void InstallRentReportsModules();
