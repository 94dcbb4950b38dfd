#pragma once
// The account settings of a kind of rent relation, of a kind of obligation and of the
// provisions, and the accounting checks of a contract and of an obligation. The forms that
// open partidas or post load a record straight before they read it; the payment, the
// closes and the accruals run a check before they touch a contract or an obligation.
// User-interface thread only: the records are process-wide and hold what the last call wrote.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/fb/query.h"

namespace fb {
class Transaction;
}

// The accounts shared by a kind of rent relation and a kind of obligation: each field
// takes the view's column of the same name with a leading R (AR from RAR, ...). Texts
// are kept as the view returns them.
struct TaccKind {
    qint32 AR = 0, PR = 0, AL = 0, PL = 0, AR7 = 0, AL7 = 0, HASL = 0;
    QString AR_SINS, AR_ANS, AR_SUBANS, AR_ANSNAME, PR_NUM, PR_NAME;
    QString AL_SINS, AL_ANS, AL_SUBANS, AL_ANSNAME, PL_NUM, PL_NAME;
    QString AR7_SINS, AR7_ANS, AR7_SUBANS, AR7_ANSNAME;
    QString AL7_SINS, AL7_ANS, AL7_SUBANS, AL7_ANSNAME;
    QString AR_BIN, AR_BINPAR, AL_BIN, AL_BINPAR, AR7_BIN, AR7_BINPAR, AL7_BIN, AL7_BINPAR;
};

// A kind of rent relation; the contract forms also take its templates and the static
// household-waste flag from here.
struct TaccRent : TaccKind {
    QString NDEF, ADEF;
    qint32 HASSTATICTRASH = 0;
};

// A kind of obligation.
struct TaccTax : TaccKind {
    qint32 HasDds = 0;      // 1 taxable, 0 exempt
    qint32 PerMonth = 1;    // due every so many months
    qint32 MonthDate = 20;  // payable by this day of the month
};

// The provision accounts of the configuration.
struct TaccProv {
    qint32 AR_491 = 0, PR_491 = 0, AR_672 = 0, AR_671 = 0, AR_1309 = 0;
    QString AR491_SINS, AR491_ANS, AR491_SUBANS, AR491_ANSNAME, PR491_NUM;
    QString AR672_SINS, AR672_ANS, AR672_SUBANS, AR672_ANSNAME;
    QString AR671_SINS, AR671_ANS, AR671_SUBANS, AR671_ANSNAME;
    QString AR1309_SINS, AR1309_ANS, AR1309_SUBANS, AR1309_ANSNAME;
    QString AR_BIN, AR_BINPAR;
};

extern TaccRent AccRent;
extern TaccTax AccTax;
extern TaccProv AccProv;

void ClearAccRent();
void ClearAccTax();
void ClearAccProv();

// Clear the record, then fill it from the kind's row (the first row of ViewProv): only a
// row whose code is above 0 is taken, and a null column keeps the cleared value. The rows
// are read as committed now, never from an older snapshot.
void LoadAccRent(int code);
void LoadAccTax(int code);
void LoadAccProv();

// The accounting check of a contract: clears the list, adds one line per failed rule and
// a closing line naming the contract, and returns true when the list stays empty. Leaves
// the balances of the rent and the interest partida it found in DogRentSaldo.
bool CheckDogRentAcc(int contractId, QStringList& messages);
// The same rules without messages and without touching DogRentSaldo.
bool IsDogRentAccValid(int contractId);
// The same check in the caller's transaction, whose prepared statements it keeps (a run over
// many contracts).
bool IsDogRentAccValid(fb::Transaction& tr, int contractId);
// The accounting columns of a contract as a caller has read them (ViewDogRent gives them all).
struct TDogRentAccColumns {
    int isValid = 0;
    bool isValidNull = true;
    int codeAnsR = 0, codeGR = 0, partidR = 0;
    bool hasInterest = false;
    int codeAnsL = 0, partidL = 0, codeGL = 0;
};
// The check's columns from the current row of a view or procedure that names them as the
// contracts' and obligations' views do (RISVALID, RCODEANSR, RCODE_GR, RPARTIDR, RISOLIX,
// RCODEANSL, RPARTIDL, RCODE_GL).
TDogRentAccColumns ReadDogRentAccColumns(const fb::Query& q);
// The same rules over columns already read, a partida taken as present when partyExists says so
// (a report over many contracts that has read Party once).
bool IsDogRentAccValid(const TDogRentAccColumns& columns,
                       const std::function<bool(int partida)>& partyExists);
// The same rules on the accounts of an obligation.
bool IsTaxAccValid(int obligationId);
// The same in the caller's transaction, whose prepared statements it keeps (a close).
bool IsTaxAccValid(fb::Transaction& tr, int obligationId);
// The same rules with the contract check's texts: clears the list and adds one line per
// failed rule (no closing line: the caller names the obligation); true when it stays empty.
bool CheckTaxAcc(int obligationId, QStringList& messages);

// The id of a new obligation (0 when the database gives none).
int NextTaxesId();

// The calendar day of the value, the time of day dropped.
QDateTime DateOnly(const QDateTime& value);
