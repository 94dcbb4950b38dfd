// Placeholder until the row dialogs are built.
#include "rent/payment/rentrowdialogs.h"

bool AskRentInvoiceRow(int, int& vatFlag) {
    vatFlag = 0;
    return true;
}

void AskTrashAmount(double& amount) {
    amount = 0;
}
