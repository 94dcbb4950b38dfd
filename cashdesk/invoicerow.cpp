#include "cashdesk/invoicerow.h"

// Placeholder until the row dialog lands: behaves as a cancelled dialog.
bool AskInvoiceRow(int, int) {
    return true;
}
