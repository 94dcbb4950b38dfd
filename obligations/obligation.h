#pragma once
// An obligation (Taxes row) of a contract or of an obliged person, opened with its receivable
// partida and, where its kind charges interest, its interest partida; and the edit of a contract
// obligation's yearly household-waste fee. The window is in frmaddtax.h.
//
//   LoadAccTax(kind);
//   ObligationOpening o;  // id from NextTaxesId, the person, the kind, the register's values
//   const OpenedObligation done = OpenObligation(Datam->trWrite, o, AccTax);

#include <QString>
#include <optional>

#include "rent/register/rentacc.h"

namespace fb {
class Transaction;
}

// The refusal of a person's 100th receivable partida of one kind.
extern const QString kTax99Partidas;

// The caption of a register type (0 to 4); empty for one the desk does not name.
QString RegTypeName(int regType);

// What an obligation is opened with. The two registers differ in the fields marked.
struct ObligationOpening {
    int id = 0;          // from NextTaxesId
    int contractId = 0;  // DOG_ID: the contract, 0 for an obliged person
    int regType = 1;     // 1 contract obligation, 4 obligation of an obliged person
    int personId = 0;
    QString personName;  // the partidas' name (TCust after LoadCustById)
    QString onr;         // the office
    int kind = 0;
    int isDds = 0;  // contract: the kind's HASDDS; obliged person: the form's choice
    int isOlix =
        0;  // contract: the kind's HASL; obliged person: the form's choice (0 without an interest partida)
    // Contract obligations write YEARSUMA at the insert and the final update and raise MODIFYLEVEL;
    // an obliged person's obligation has neither (none).
    std::optional<double> yearSuma;
};

struct OpenedObligation {
    int partidR = 0, partidL = 0;
    int ridR = 0, ridL = 0;  // the partidas' running numbers (0 without an interest partida)
};

// Whether a kind's settings open an interest partida: interest charged, and an interest account,
// its kind of partida and an interest revenue account.
bool HasInterestPartida(const TaccTax& acc);

// The running number the person's next receivable partida of the kind would get, read in tr.
int NextReceivableRid(fb::Transaction& tr, const TaccTax& acc, const QString& onr, int personId);

// Opens the obligation in one write transaction (fb::RunWriteTransaction on write): the Taxes row,
// the receivable partida (counted again here; a 100th throws RuleError kTax99Partidas), the interest
// partida when the kind has one (numbered "99" from the 100th on), and the final update that makes
// the obligation valid. The kind must still exist (RuleError otherwise). Whatever fails, nothing
// stays written.
OpenedObligation OpenObligation(fb::Transaction& write, const ObligationOpening& o, const TaccTax& acc);

// "Добре" of the contract obligation window.
class TRentTaxRules {
  public:
    explicit TRentTaxRules(fb::Transaction& write) : write_(write) {}

    // A new obligation of a contract: the person, the kind, the partida limit, the confirmation, the
    // id, the opening, then the offer of opening balances. The new id; 0 when refused or not
    // confirmed. A database failure is logged and passed on.
    int Create(int contractId, int regType, int personId, int kind, double yearSuma);
    // An existing obligation: the person, then the yearly household-waste fee written when its field
    // is enabled. True when the window may close (always, once there is a person).
    bool Edit(int id, int personId, bool yearSumaEnabled, double yearSuma);

  private:
    fb::Transaction& write_;
};
