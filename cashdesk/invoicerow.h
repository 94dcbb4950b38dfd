#pragma once
// The row dialog of a fee invoice: the cashier picks an item of the catalogue of fees and
// services and the composed row is left in the global row record Ttemp.

// Shows the row dialog for the catalogue items of the subject. The first argument is not
// used. True when the user left without confirming; false when "Добре" passed its checks,
// and then the row is in Ttemp.
bool AskInvoiceRow(int unused, int subject);
