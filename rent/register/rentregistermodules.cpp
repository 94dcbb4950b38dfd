#include "rent/register/rentregistermodules.h"

#include "foundation/shell/modules.h"
#include "persons/persons.h"
#include "rent/register/currencyrates.h"
#include "rent/register/frmmobj.h"
#include "rent/register/rentbase.h"

void InstallRentRegisterModules() {
    // The accounts view of a person heads itself with the person's one-line text.
    PersonLineTextRoutine = [](int personId) { return CustLineText(personId); };
    modules::ShowCurrencyRates = [] { ::ShowCurrencyRates(); };
    // The rent menu opens the objects register; it does not use the chosen object.
    modules::ShowMobjRegister = [] { PickMobj(); };
}
