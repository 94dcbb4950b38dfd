/*
 * Assigns the personal-options, general-settings and cashier-settings windows to the module entry
 * points that the main menu calls.
 */
#include "foundation/settingsmodules.h"

#include "foundation/frmcfgmoref.h"
#include "foundation/frmmycolorf.h"
#include "foundation/frmselkasaf.h"
#include "foundation/modules.h"

void InstallSettingsModules() {
    modules::ShowPersonalOptions = [] { ::ShowPersonalOptions(); };
    modules::ShowGeneralSettings = [] { ::ShowGeneralSettings(); };
    modules::ShowCashierSettings = [] { ::ShowCashierSettings(); };
}
