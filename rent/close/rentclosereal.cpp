#include "rent/close/rentclosereal.h"

#include "foundation/shell/modules.h"

void RentRealRunClick(TfrmRentMF&) {
    modules::ShowModuleMissing(QStringLiteral("Реално приключване"));
}
