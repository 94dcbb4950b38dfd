#include "rent/close/rentclosemodules.h"

#include "foundation/shell/modules.h"
#include "rent/close/frmmainrentf.h"

void InstallRentCloseModules() {
    modules::ShowRentModule = [] { ::ShowRentModule(); };
}
