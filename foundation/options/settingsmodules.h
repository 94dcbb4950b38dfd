#pragma once
// Puts the settings windows of the foundation behind the main menu's entry points.
void InstallSettingsModules();
