#pragma once
// The rules of the invoice row dialog: the catalogue items a row may take, the labels the
// dialog shows, and the checks of "Добре" that leave the composed row in Ttemp. The windows
// of invoicerow.h only collect the input and show the results.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

#include "ledger/catalogue.h"

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

// Quantities of catalogue items already taken by the rows of the document being made, by
// item (DefCont.ID): the rows that will lower the item's stock when it is posted.
using InvoiceRowTaken = QHash<int, double>;

// The catalogue items of a subject that are in use, by name; with an account, only that
// account's. Commits the transaction first, so that the list is fresh.
void LoadInvRowItems(fb::Transaction& tr, grid::RowModel& rows, int subject, std::optional<int> codeAns = {});

// "Ред %s Символ %s" while the row text is typed: line 1 up to 75 characters, then line 2.
QString InvRowPositionLabel(const QString& text);
// "В сила от %s [%s] до %s [%s]" for an item with a validity period; empty otherwise.
QString InvRowValidityLabel(const TDefContItem& item);

// What the row dialog holds when "Добре" is pressed.
struct TInvRowInput {
    std::optional<TDefContItem> item;  // none: no item chosen
    QString text;
    QString unit;
    int quantity = 0;
    ServiceSpeed speed = ServiceSpeed::Normal;
    // The three prices as the dialog shows them (the item's, unless the cashier changed them).
    double price = 0, priceHigh = 0, priceExpress = 0;
    bool vatEnabled = false;  // "Начисли ДДС" is offered (the installation is registered for VAT)
    bool vatChecked = false;
};

// The checks of "Добре" in order, each a warning (the expired item an information box)
// that leaves Ttemp untouched; then Ttemp is cleared and filled with the row. `taken` is the
// quantity of the same item already in the document, which the stock must cover as well.
// True when the row is in Ttemp.
bool AcceptInvoiceRow(const TInvRowInput& in, double taken, const QDateTime& now);
