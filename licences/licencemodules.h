#pragma once
// Assigns the licence fees' entry points of the main menu.
void InstallLicenceModules();
