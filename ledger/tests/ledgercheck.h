#pragma once
// The books checked against their own lines, whoever posted them and however many desks
// did it at once: every stored turnover and balance equals what its lines add up to, every
// counter's numbers are used once each without a gap, every document is whole, and no row of
// another table (an invoice, a document reversed) stands taken by more than one live document
// (DOCUMENT_SOURCE). Each fault found is one text; a consistent ledger gives none.

#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

#include "platform/fb/transaction.h"

namespace ledgertest {

// A posting a desk saw committed, as it wrote it down at once.
struct SeenPosting {
    int orderId = 0;
    int refNum = 0;
    QString ref;
    QString number;  // the invoice or cash receipt order number (INVOICE_NUM); empty when none
    int lines = 0;
    double total = 0;  // the sum of its lines
};

// The numbers one counter handed out: those in use must be first..last, each once.
struct NumberSeries {
    QString name;
    QString numbersSql;  // one column: the numbers in use
    QString lastSql;     // one value: the last number handed out (no row or null: none yet)
    qint64 first = 1;
};

// Document ids, the orders numbers of the references, the internal documents' numbers
// of order kind 7 (the references starting with "I") and the operation numbers of each month.
std::vector<NumberSeries> PostingSeries();
// The cash receipt orders (TYPE_O 1) numbered from order kind 1 into INVOICE_NUM.
NumberSeries CashOrderNumbers();
// The invoices (TYPE_O 5) numbered from the configured range, starting at `first`.
NumberSeries InvoiceNumbers(qint64 first);

// What accounts and partidas held before any of the lines now posted (their opening
// balances): code or partida id -> debit and credit.
struct Opening {
    std::map<int, std::pair<double, double>> accounts, partidas;
};
// Reads it as the difference between the stored balances and the lines at this moment
// (`partidaDocuments` as in LedgerCheck).
Opening CaptureOpening(fb::Transaction& tr, const QString& partidaDocuments = QStringLiteral("1 = 1"));

struct LedgerCheck {
    std::vector<NumberSeries> series = PostingSeries();
    // Conditions on the document NORDERS n: which documents raised the partidas of their
    // partida sides, and which raised OperM (the families differ; the texts are the test's own).
    QString partidaDocuments = QStringLiteral("1 = 1");
    QString operMDocuments = QStringLiteral("1 = 1");
    // Documents whose lines raised the budget partida (PARTB) they name by its id as text in
    // DTPART or KTPART; empty: the budget partidas are not checked.
    QString budgetPartidaDocuments;
    Opening opening;
    std::vector<SeenPosting> seen;
};

// Every fault of the ledger in the transaction's view; empty when it is consistent. A ledger
// without partidas or month turnovers of account pairs (the remote accounting database) is
// checked without them.
QStringList LedgerFaults(fb::Transaction& tr, const LedgerCheck& check = {});

}  // namespace ledgertest
