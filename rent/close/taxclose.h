#pragma once
// The monthly close of contract obligations without its windows: the choice of kinds and
// close date, the result rows of the chosen kinds for a close date and the rebuild of the
// shared result table MTaxtest under the lock LockTax (the test run). The real run is in
// taxcloserealrun.h; the close of rent contracts (rentcloserun.h) shares the money rules,
// the lock, the rebuild under it and the kinds' parsing.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "rent/close/closemoney.h"
#include "rent/close/closeresult.h"
#include "rent/close/rentclosechoice.h"

namespace fb {
class Transaction;
}

namespace taxclose {
extern const QString kNoKindText;
extern const QString kNoRowsText;
}  // namespace taxclose

// A kind of contract obligation the close can choose: those with a close row.
struct TTaxCloseKind {
    int code = 0;
    bool codeNull = false;  // shown as "?"
    QString name;
};
// The kinds of register types below 4 with a close row, by code.
std::vector<TTaxCloseKind> TaxCloseKinds();

// Checks the ticked kinds and the date (its time dropped): no kind, and kinds without a close
// row, are refused (RuleError, nothing written). A chosen kind with the month of the date
// closed gives its line and forbids the real run.
TRentCloseChoice CheckTaxCloseChoice(const QList<int>& ticked, const QDate& date);

// The information on the month of the date for the kinds of every register type.
QStringList TaxCloseInfoLines(const QDate& date);

// One row of MTaxtest: the common columns and the obligation's own.
struct TMTaxRow : TCloseResultRow {
    int taxId = 0, dogId = 0;
    int vidTax = 0;
};

// The valid obligations of the kinds in id order, each with its due of the close date's month
// and its partidas as the transaction sees them; step is called once per obligation.
std::vector<TMTaxRow> BuildTaxCloseRows(fb::Transaction& tr, const QList<int>& kinds, const QDate& closeDate,
                                        const std::function<void()>& step = {});

// Empties MTaxtest and inserts the rows, in the caller's transaction.
void RebuildMTaxtest(fb::Transaction& tr, const std::vector<TMTaxRow>& rows);

// The statement that counts the obligations a run takes (kinds validated numbers).
QString TaxCloseCountStatement(const QList<int>& kinds);

// The test run under LockTax, as the rent close's (RunCloseRebuild). Returns the row count.
int RunTaxTestClose(const QList<int>& kinds, const QDate& closeDate, const std::function<void()>& step = {});
