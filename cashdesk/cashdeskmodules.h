#pragma once
// Puts the cash desk's routines behind the entry points that the main menu calls. The desk
// program calls it once at start-up, before the main window is shown.

void InstallCashDeskModules();
