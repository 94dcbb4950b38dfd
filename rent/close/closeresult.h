#pragma once
// What the result rows of the two monthly closes (Mtest of rent contracts, MTaxtest of
// contract obligations) have in common: the columns read from the close's view, the partidas'
// turnovers read for the money, and the refill of the result table. Each close adds its own
// columns (its ids and kind) and its own due.

#include <QDate>
#include <QString>
#include <vector>

#include "platform/fb/query.h"
#include "rent/close/closemoney.h"

namespace fb {
class Transaction;
}

// The columns every result row has.
struct TCloseResultRow {
    QString nDog;
    QDate dateOk, dateDo, mDate;
    int custId = 0;
    QString custName, custEgn, custBulstat;
    int partidR = 0, partidL = 0, codeGR = 0, codeGL = 0;
    TCloseMoney money;
    int isAccValid = 0, isDds = 0;
};

// Reads the common columns of the close's view (RN_DOG, RDATE_OK, ... RISDDS) from the
// current row; the month date is the close date.
void ReadCloseResultRow(const fb::Query& q, const QDate& closeDate, TCloseResultRow& r);

// The turnovers of a row's partidas, by a statement kept prepared over the run.
class TClosePartidas {
  public:
    explicit TClosePartidas(fb::Transaction& tr);
    // The money input without its due: the principal partida's turnovers and balance when it
    // is there (id above 0), the interest partida's balance likewise; a partida not found
    // counts 0.
    TCloseMoneyInput input(int partidR, int partidL);
    // Whether the last input() found the partida in Party.
    bool found(int partida) const {
        return partida > 0 && ((partida == lastR_ && foundR_) || (partida == lastL_ && foundL_));
    }

  private:
    bool read(int id, double& debit, double& credit, double& balance);
    fb::Query party_;
    int lastR_ = 0, lastL_ = 0;
    bool foundR_ = false, foundL_ = false;
};

// Whether the row's contract or obligation passes the accounting check: the check's rules over
// the accounts and partidas of the row already read (the view gives the same columns as the
// check's procedure), a partida present when the last input() found it.
bool CloseRowAccountsValid(const fb::Query& q, const TClosePartidas& partidas);

// The close's own part of its result table: the table, its own columns before the common
// ones and their parameters (names fixed in code), and the binding of a row's own values.
template <class Row>
struct TCloseResultTable {
    QString table;
    QString ownColumns;  // "DOGRENT_ID, CODENAEM, ..."
    QString ownParams;   // ":id, :kind, ..."
    void (*bindOwn)(fb::Query& ins, const Row& r);
};

// The insert statement of the table's own and common columns.
QString CloseResultInsert(const QString& table, const QString& ownColumns, const QString& ownParams);
// Binds the common columns of a row.
void BindCloseResultRow(fb::Query& ins, const TCloseResultRow& r);
// Inserts one row, a failure worded as the run's own.
void ExecCloseResultInsert(fb::Query& ins);

// Empties the result table and inserts the rows, in the caller's transaction.
template <class Row>
void RefillCloseResult(fb::Transaction& tr, const TCloseResultTable<Row>& t, const std::vector<Row>& rows) {
    fb::Query(tr, QStringLiteral("Delete from ") + t.table).exec();
    fb::Query ins(tr, CloseResultInsert(t.table, t.ownColumns, t.ownParams));
    for (const Row& r : rows) {
        t.bindOwn(ins, r);
        BindCloseResultRow(ins, r);
        ExecCloseResultInsert(ins);
    }
}
