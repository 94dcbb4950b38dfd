#pragma once
// Documents as desks enter them, drawn at random on the test chart: fee invoices and cash
// receipt orders with their VAT article and their own numbers, and manual entries on the
// partidas of the receivable account. Each comes with what its family posts it with.

#include <QDate>
#include <functional>
#include <random>
#include <vector>

#include "ledger/postingrun.h"
#include "ledger/tests/ledgerfixture.h"

namespace ledgertest {

struct DeskDocument {
    enum class Kind { FeeInvoice, CashOrder, ManualEntry };
    Kind kind = Kind::ManualEntry;
    ledger::DocumentHeader header;
    std::vector<ledger::Article> articles;

    ledger::PostingProfile profile() const;
    ledger::PostingDialogue dialogue() const;
    // Draws the invoice or cash receipt order number into the header.
    std::function<void(ledger::Poster&, ledger::DocumentHeader&)> numbering() const;
    // What the lines add up to.
    double total() const;
};

// A document of the kind with 1..3 rows of random amounts; the partida sides take one of
// `partidas` (ids of partidas of the chart's receivable account).
DeskDocument MakeDeskDocument(DeskDocument::Kind kind, std::mt19937& rng, const Chart& chart,
                              const std::vector<int>& partidas, QDate day);
// A kind drawn as a desk meets them: mostly fee invoices, some cash orders and manual entries.
DeskDocument::Kind RandomKind(std::mt19937& rng);

// The VAT rate of the test office, in percent.
constexpr double kDeskVatRate = 20;

}  // namespace ledgertest
