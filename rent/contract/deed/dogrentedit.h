#pragma once
// The edit of a concluded rent contract ("Редакция на договор"): the checks and the save of its
// terms, the interest partida made with the save, the move to another object and the check of
// an interest partida that has gone missing. The window is in frmeddogrentf.h; the annex
// (dogrentannex.h) shares the interest partida.

#include <QDate>
#include <QString>
#include <functional>

#include "rent/contract/deed/dogrent.h"

namespace fb {
class Transaction;
}

extern const QString kDogRentEditBadRent;  // "Въведете размера на месечния наем"
extern const QString kDogRentEditConfirm;  // "Потвърдете записа?"
extern const QString kDogRentEditDone;     // the information after the save
extern const QString kDogRentEditFailedLog;  // "Error Updating DogRent "

// The terms of a contract as read with the row, for the rules of the edit and the annex.
struct DogRentTerms {
    Dogrent row;
    int modifyLevel = 0;
};
// The contract read committed now; none when the row is gone.
std::optional<DogRentTerms> ReadDogRentTerms(int contractId);
// The contract row locked in the caller's write transaction and read; none when gone.
std::optional<DogRentTerms> LockDogRentTerms(fb::Transaction& tr, int contractId);

// The interest partida of the locked contract, in the caller's write transaction: made only
// when interest is wanted, the kind has all its interest settings and the stored PARTIDL is
// still 0, named with the number as typed. The id to store: the stored one, the new one, or 0.
// The person's 100th partida of the kind is refused with kDogRent99Partidas (RuleError).
// Loads the kind's accounts into AccRent.
int EnsureInterestPartida(fb::Transaction& tr, const Dogrent& locked, bool interestWanted,
                          const QString& number);

// The edit form's fields.
struct TDogRentEditInput {
    QString number;
    QString dateFrom, dateTo;  // as typed; the start is ignored while the contract has an annex
    double rent = 0;
    QString reqIn, reqDate;
    bool isDds = false, isOlix = false, isRej = false;
    QString val;  // empty or "BGL": in leva
    double valRent = 0;
    QString docNum1, docNum2;
    double staticTrash = 0;
};

class TDogRentEditRules {
  public:
    explicit TDogRentEditRules(int contractId) : id_(contractId) {}

    // Reads the contract; false when it no longer exists.
    bool Load();
    const DogRentTerms& Kept() const { return kept_; }
    // The start date may change only while the contract has no annex.
    bool StartDateEditable() const { return kept_.row.dateAneks == kept_.row.dateOk; }
    // Whether the VAT and the interest boxes may be ticked (the installation's VAT
    // registration, the kind's interest).
    static bool VatAllowed();
    bool InterestAllowed() const;

    // "Добре": the checks with their warnings, the confirmation and the save in one
    // transaction, then the information. True when saved; the contract is read again then.
    bool Save(const TDogRentEditInput& in);
    // The contract moved to the object (only OBJ_ID); nothing when it is the same one.
    // True when written.
    bool ChangeObject(int objectId);
    // "Провери лихвена сметка" with the box's state: the messages, and a PARTIDL whose
    // partida has no balance row reset to 0.
    void CheckInterestPartida(bool interestTicked);

    // For tests: called inside the saving transaction after the interest partida.
    std::function<void()> onSaving;

  private:
    int id_;
    DogRentTerms kept_;
};
