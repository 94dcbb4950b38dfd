/*
 * Binds the main menu's three settings entry points to their foundation windows.
 */
#include "foundation/options/settingsmodules.h"

#include "foundation/options/frmcfgmoref.h"
#include "foundation/options/frmmycolorf.h"
#include "foundation/options/frmselkasaf.h"
#include "foundation/shell/modules.h"

void InstallSettingsModules() {
    // The leading :: calls the global window functions, not these entry points.
    modules::ShowPersonalOptions = [] { ::ShowPersonalOptions(); };
    modules::ShowGeneralSettings = [] { ::ShowGeneralSettings(); };
    modules::ShowCashierSettings = [] { ::ShowCashierSettings(); };
}
