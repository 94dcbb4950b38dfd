#pragma once
// The rent contract (Dogrent) and its conclusion: the checks of "Добре" in their order, the
// save of the contract with its rent and interest partidas in one transaction, and the
// opening of a contract partida that the edit, the annex and the provisions repeat.
// The rules and the messages the user sees; the window is in frmadddogrentf.h.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

#include "ledger/partidas.h"

namespace fb {
class Transaction;
}

// A contract row as stored.
struct Dogrent {
    int id = 0;
    QString nDog;
    QDate dateOk, dateDo, dateAneks, dateZak;
    QString endOsn;
    int codeNaem = 0, custId = 0, objId = 0;
    double rent = 0;
    int monthPay = 1;
    int isDds = 0, isOlix = 0, isRej = 0;
    int codeAnsR = 0, codeAnsL = 0, codeGR = 0, codeGL = 0;
    int partidR = 0, partidL = 0;
    int isValid = 0, isEnd = 0, isBlocked = 0;
    QString reqIn, reqDate;
    int reqYear = 0;
    int isVal = 0;
    QString val;
    double valRent = 0;
    QString docNum1, docNum2;
    double staticTrash = 0;
    QString onr;
    int firstUser = 0, lastUser = 0;
};

// The contract of the id; none when there is no such row.
std::optional<Dogrent> ReadDogrent(fb::Transaction& tr, int id);

// The messages of the conclusion.
extern const QString kDogRentSaveFailed;
extern const QString kDogRent99Partidas;
extern const QString kDogRentBadDates;

// A new partida of a person for a contract, in the caller's write transaction.
struct RentPartidaInput {
    int account = 0;  // AR or AL
    int kind = 0;     // PR or PL
    QString kindNum;  // RPR_NUM or RPL_NUM
    int custId = 0;
    QString custNum;  // the person id filled to six characters
    QString personName;
    QString suffix;  // " дог." or " лихви по дог."
    QString number;  // the contract number
    QString bin, binPar;
    QString onr;
};
// The name of a contract partida: the trimmed person name, the suffix and the trimmed number
// (cut to 70 characters when stored).
QString RentPartidaName(const QString& personName, const QString& suffix, const QString& number);
// Counts the person's running number inside the transaction and writes Part and Party.
// The partida id; 0 when the person already has 99 partidas of the kind (nothing written).
int CreateRentPartida(fb::Transaction& tr, const RentPartidaInput& input, int* rid = nullptr);

// The conclusion form as filled in.
struct TDogRentInput {
    QString egn, bulstat;  // the two boxes as typed
    int custId = 0;
    bool custFound = false;
    int objId = 0;
    int objBusy = 0;
    int kind = 0;    // 0: none chosen
    QString number;  // the number box as typed
    QString dateFrom, dateTo;
    double rent = 0;
    QString reqIn, reqDate;
    bool isDds = false, isOlix = false, isRej = false;
    double staticTrash = 0;
    QString val;  // empty or "BGL": in leva
    double valRent = 0;
    QString docNum1, docNum2;
};

class TDogRentRules {
  public:
    // write: the saving transaction (the data module's trWrite at the desk).
    explicit TDogRentRules(fb::Transaction& write) : write_(write) {}

    // The checks of "Добре" in order, each with its warning or question; the last question is
    // the confirmation of the save. True when the contract may be saved.
    bool Check(const TDogRentInput& in);
    // The save in one transaction: the id, the contract, its partidas, the contract made valid
    // and the object marked let. Any failure rolls back whole with its message. The new
    // contract's id; 0 when nothing was written.
    int Save(const TDogRentInput& in);
    // Check, then Save.
    int Conclude(const TDogRentInput& in);

    // For tests: called inside the saving transaction before the rent partida (0) and after it (1).
    std::function<void(int step)> onStep;

  private:
    int saveInTransaction(const TDogRentInput& in);
    fb::Transaction& write_;
};

// The tenant found from the two identifier boxes.
struct TDogRentPerson {
    int custId = 0;
    bool found = false;
    QString text;  // the one-line text of the person with the representatives of a firm
};
// The lookup of the conclusion: by EGN when only it is given, else by BULSTAT. Several persons
// with the EGN give the warning; an unknown identifier opens the person form for a new person
// and the lookup runs again once that form saved. Reads in tr (committed at the end).
TDogRentPerson LookupDogRentPerson(fb::Transaction& tr, const QString& egn, const QString& bulstat);

// The start and end date of the form; an invalid date text gives no date.
QDate DogRentDate(const QString& text);
