#pragma once
// Puts the windows of the rent contracts behind the modules' entry points.

void InstallRentContractModules();
