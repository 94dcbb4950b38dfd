#include "persons/personsmodules.h"

#include "foundation/shell/modules.h"
#include "persons/frmklif.h"
#include "persons/frmrefregisters.h"

void InstallPersonsModules() {
    // The menu opens the register and does nothing with the chosen person.
    modules::ShowPersonsRegister = [] {
        QString custNum, name;
        ::ShowPersonsRegister(custNum, name);
    };
    modules::ShowEntityKinds = [] { ::ShowEntityKinds(); };
    modules::ShowSettlements = [] { ::ShowSettlements(); };
}
