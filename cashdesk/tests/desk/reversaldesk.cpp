// A desk reversing fee documents, raced by the tests against another desk.
#include "cashdesk/tests/desk/reversalracedesk.h"

int main(int argc, char** argv) {
    return reversalrace::RunReversalRaceDesk(
        argc, argv,
        {{QStringLiteral("annul"), {&TReversalFamily::FeeInvoiceAnnulment, kViddocInvoice}},
         {QStringLiteral("credit"), {&TReversalFamily::FeeCreditNote, kViddocInvoice}},
         {QStringLiteral("pko"), {&TReversalFamily::FeeCashOrderAnnulment, kViddocInvoice}}});
}
