#include "closing/closingmodules.h"

#include "closing/frmdnevnf.h"
#include "foundation/shell/modules.h"

void InstallClosingModules() {
    modules::ShowSalesJournal = [] { ShowSalesJournal(); };
}
