// A desk annulling the invoices of obliged persons, raced by the tests against another desk.
#include "cashdesk/tests/desk/reversalracedesk.h"
#include "foundation/data/globalrecords.h"
#include "obligations/taxfreereversal.h"

int main(int argc, char** argv) {
    const auto annulment = [] { return taxfreerev::TaxFreeInvoiceAnnulment(InstitutionConfig.RDDSRATE); };
    return reversalrace::RunReversalRaceDesk(
        argc, argv,
        {{QStringLiteral("annul"), {annulment, taxfreerev::kAnnul}},
         {QStringLiteral("annultaxable"), {annulment, taxfreerev::kAnnulTaxable}}});
}
