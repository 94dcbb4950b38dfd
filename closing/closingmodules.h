#pragma once
// Puts the closing's routines behind the main menu's entry points (foundation/shell/modules.h).
// The desk program calls it once at start-up, before the main window is shown.

void InstallClosingModules();
