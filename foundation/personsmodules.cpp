#include "foundation/personsmodules.h"

#include "foundation/frmklif.h"
#include "foundation/frmrefregisters.h"
#include "foundation/modules.h"

void InstallPersonsModules() {
    // The menu opens the register and does nothing with the chosen person.
    modules::ShowPersonsRegister = [] {
        QString custNum, name;
        ::ShowPersonsRegister(custNum, name);
    };
    modules::ShowEntityKinds = [] { ::ShowEntityKinds(); };
    modules::ShowSettlements = [] { ::ShowSettlements(); };
}
