#pragma once

// Puts the windows of the closing and reports behind the entry points of the main menu.
void InstallClosingModules();
