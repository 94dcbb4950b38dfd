#pragma once
// Assigns the entry points of backup, restore and the script runner (maintenancemodules.cpp).
void InstallMaintenanceModules();
