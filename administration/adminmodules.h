#pragma once
// The windows of the administration program's main menu that live in other sources of
// this library, behind replaceable entry points: each is assigned by its installer
// before the main window is shown, and one left unassigned tells the user that the
// module is not available.

#include "foundation/shell/modules.h"

namespace admin::modules {

using Routine = ::modules::Routine;

// The configuration row, the cash-order numbers, the licences connection, remote offices,
// kinds of fines and provisions (assigned by InstallConfigModules).
extern Routine ShowEnterpriseRegistration;  // "Регистрация на предприятие"
extern Routine PkoSet;                      // "ПКО-Set"
extern Routine ShowLicenceSettings;         // "Настройка" of the licences connection
extern Routine ShowRemoteOffices;
extern Routine ShowPenaltyKinds;       // "Настройка на глоби,санкции..."
extern Routine ShowProvisionSettings;  // "Настройка за провизиране на вземания"

// Backup, restore and the script runner (assigned by InstallMaintenanceModules).
extern Routine ShowBackup;        // "Архив на базата"
extern Routine ShowRestore;       // "Деархивиране на базата"
extern Routine ShowScriptRunner;  // "Реструктуриране на базата"

}  // namespace admin::modules

// Assigns the configuration modules' entry points (configmodules.cpp).
void InstallConfigModules();
