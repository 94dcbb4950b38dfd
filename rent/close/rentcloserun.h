#pragma once
// The monthly close of rent contracts without its window: the result rows of the chosen
// kinds for a close date, and the rebuild of the shared result table Mtest from them under
// the close lock. The real run rebuilds through the same engine before it posts.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

#include "rent/close/closelock.h"
#include "rent/close/closemoney.h"
#include "rent/close/closeresult.h"

namespace fb {
class Transaction;
}

// One row of Mtest: the common columns and the contract's own.
struct TMtestRow : TCloseResultRow {
    int dogRentId = 0;
    int codeNaem = 0;
    int isEnd = 0;
    QString objN;
    int objId = 0;
};

// The kinds as the choice dialog gives them ("1, 3"); a part that is not a whole number
// above 0 is refused (RuleError), so only numbers reach the statement.
QList<int> ParseCloseKinds(const QString& kinds);

// The valid, unblocked contracts of the kinds in id order, each with its month's due from
// the plan of the year and its partidas as the transaction sees them; step is called once per
// contract.
std::vector<TMtestRow> BuildRentCloseRows(fb::Transaction& tr, const QList<int>& kinds,
                                          const QDate& closeDate, int planYear,
                                          const std::function<void()>& step = {});

// Empties Mtest and inserts the rows, in the caller's transaction.
void RebuildMtest(fb::Transaction& tr, const std::vector<TMtestRow>& rows);

// The test run of a close over its lock's table: a close date outside the working year and a
// lock held by anyone are refused (RuleError, nothing written); then, under the lock, rebuild
// empties and refills the close's result table in one transaction of trWrite, so a failed run
// leaves the previous result. The lock is released on every path. Returns rebuild's count.
int RunCloseRebuild(TCloseLock::Table table, const QList<int>& kinds, const QDate& closeDate,
                    const std::function<int(fb::Transaction&)>& rebuild);

// The test run of rent contracts: a close date outside the working year and a lock held by anyone are
// refused (RuleError, nothing written); then, under the lock, Mtest is rebuilt in one
// transaction of trWrite, so a failed run leaves the previous result. The lock is released
// on every path. Returns the number of rows; step is called once per contract.
int RunRentTestClose(const QList<int>& kinds, const QDate& closeDate, const std::function<void()>& step = {});

// The refusal of a close date outside the working year.
QString CloseDateRangeText();
