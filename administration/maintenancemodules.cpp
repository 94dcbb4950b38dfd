/*
 * Fills the three maintenance hooks of admin::modules with lambdas that open the backup, restore
 * and script windows.
 */
#include "administration/maintenancemodules.h"

#include "administration/adminmodules.h"
#include "administration/frmmaintenance.h"

void InstallMaintenanceModules() {
    admin::modules::ShowBackup = [] { admin::ShowBackup(); };
    admin::modules::ShowRestore = [] { admin::ShowRestore(); };
    admin::modules::ShowScriptRunner = [] { admin::ShowScriptRunner(); };
}
