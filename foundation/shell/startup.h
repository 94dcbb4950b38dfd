#pragma once
// Start-up and shut-down of the desk program, in their order.

// Runs the program: single-instance guard, splash, data module, main window,
// message loop, and the shut-down in reverse order. Returns the exit code.
int RunDeskProgram();

// Windows kept for the whole run, created after the main window (the wait windows).
// Units that own such windows register their creator here.
void RegisterLongLivedWindow(void (*create)(), void (*destroy)());
// Registers the windows kept for the run, in the order start-up creates them (the first call only).
void RegisterStartupWindows();
