#pragma once
// Puts the rent module's menu and its closes and reports behind the entry points that the main
// menu calls. The desk program calls it once at start-up, before the main window is shown.

void InstallRentCloseModules();
