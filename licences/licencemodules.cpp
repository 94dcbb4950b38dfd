#include "licences/licencemodules.h"

#include "foundation/shell/modules.h"
#include "licences/frmlicregf.h"
#include "licences/frmtransferlf.h"

void InstallLicenceModules() {
    modules::ShowLicTransfer = [] { ::ShowLicTransfer(); };
    modules::ShowLicSettings = [] { ::ShowLicSettings(); };
    modules::ShowLicSettingsByKind = [] { ::ShowLicSettingsByKind(); };
}
