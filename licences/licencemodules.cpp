#include "licences/licencemodules.h"

#include "foundation/shell/modules.h"
#include "licences/frmtransferlf.h"

void InstallLicenceModules() {
    modules::ShowLicTransfer = [] { ::ShowLicTransfer(); };
}
