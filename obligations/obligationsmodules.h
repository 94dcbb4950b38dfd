#pragma once

// Puts the windows of the obligations behind the entry points of the main menu and the rent module.
void InstallObligationModules();
