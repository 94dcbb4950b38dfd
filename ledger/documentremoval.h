#pragma once
// Taking a posted document out of the books: its lines are deleted with the document, and
// what posting them once added is taken back from the month turnovers (Ansy), the balances
// of accounts and partidas (Ans, Party, through the posting procedures) and, when the
// document's family raised it, the account pair's month turnover (OperM). Afterwards every
// turnover and balance equals the sum of its remaining lines again.

#include "platform/fb/transaction.h"

namespace ledger {

// Runs in the caller's transaction (which must be active); a turnover row that the document
// should have raised and that is missing refuses with RuleError, so the caller rolls back.
void RemovePostedDocument(fb::Transaction& tr, int orderId, bool raisedOperM);

}  // namespace ledger
