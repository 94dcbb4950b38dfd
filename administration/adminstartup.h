#pragma once
// Start-up and shut-down of the administration program, and its access password.

namespace admin {

// Asks for the access password ("Парола за достъп"); false when cancelled or wrong (the
// wrong one is told "Невалидна парола за достъп").
bool AskAccessPassword();

// Runs the program: data module, main window, message loop, shut-down. Returns the exit code.
int RunAdminProgram();

}  // namespace admin
