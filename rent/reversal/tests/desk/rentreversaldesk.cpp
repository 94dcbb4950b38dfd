// A desk reversing rent documents, raced by the tests against another desk.
#include "cashdesk/tests/desk/reversalracedesk.h"
#include "rent/reversal/rentreversal.h"

int main(int argc, char** argv) {
    return reversalrace::RunReversalRaceDesk(
        argc, argv,
        {{QStringLiteral("annul"), {&RentInvoiceAnnulment, kViddocInvoice}},
         {QStringLiteral("credit"), {&RentCreditNote, kViddocInvoice}},
         {QStringLiteral("pko"), {&RentCashOrderAnnulment, kViddocInvoice}}});
}
