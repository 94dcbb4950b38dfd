#pragma once
// Puts the desk payment under a rent contract behind the modules' entry points.

void InstallRentPaymentModules();
