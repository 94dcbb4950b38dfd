#pragma once
// The storno, annulment and credit note of an obliged person's invoice issued ahead: the monthly
// invoices' reversals (rent/invoice/invproreversal.h) given the obligation the invoice was issued
// for as its owner. A credit note's document is registered under the obligation with kind of
// payment 4 and the person's own VAT number.

#include "rent/invoice/invproreversal.h"

namespace taxinvpro {

invprorev::TInvoiceOwner ObligationOwner();

}  // namespace taxinvpro
