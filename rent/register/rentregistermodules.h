#pragma once
// Puts the rent register's routines behind the entry points that the foundation and the
// main menu call. The desk program calls it once at start-up, before the main window is shown.

void InstallRentRegisterModules();
