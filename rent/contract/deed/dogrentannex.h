#pragma once
// The annexes of a rent contract ("Анекс на договор"): new terms from a given date written into
// the contract, with the history of terms in Aneksi (the terms before the first annex as the
// row with RID 0, then RID 1, 2 ... one per annex), and the removal of a history row. The window
// is in frmaneksdogrentf.h.

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

#include "rent/contract/deed/dogrentedit.h"

extern const QString kDogRentAnnexBadRent;  // "Въведете размера на месечния наем"
extern const QString kDogRentAnnexConfirm;   // "Потвърдете Анекса на договора?"
extern const QString kDogRentAnnexDone;      // the information after the save
extern const QString kDogRentAnnexEarlier;   // the question before the previous annex's date
extern const QString kDogRentAnnexAfterEnd;  // the warning, followed by the end date
extern const QString kDogRentAnnexRemove;  // "Потвърдете премахването на анекса"
extern const QString kDogRentAnnexNoDelete;  // the information without the delete right

// The annex form's fields.
struct TDogRentAnnexInput {
    QString number;
    QString dateTo;  // as typed
    double rent = 0;
    QDate annexDate;
    QString reqIn, reqDate;
    bool isDds = false, isOlix = false, isRej = false;
};

// One row of the contract's terms.
struct AneksiRow {
    int id = 0;
    int rid = 0;
    QString nDog;
    QDate dateOk, dateDo, dateAneks;
    double rent = 0;
    int isDds = 0, isOlix = 0, isRej = 0;
    QString reqIn, reqDate;
};
// The rows of the contract in the order of their RID, then their id.
std::vector<AneksiRow> ReadAneksi(int contractId);

class TDogRentAnnexRules {
  public:
    explicit TDogRentAnnexRules(int contractId) : id_(contractId) {}

    // Reads the contract; false when it no longer exists.
    bool Load();
    const DogRentTerms& Kept() const { return kept_; }
    bool InterestAllowed() const;

    // "Добре": the checks and questions, the annex in one transaction, the information.
    // True when saved; the contract is read again then, so the next annex compares with
    // this one's date.
    bool Save(const TDogRentAnnexInput& in);
    // "Премахни анекс" on a row of the list: the question, the right, the removal in one
    // write transaction. True when removed.
    bool Remove(int aneksiId);

    // For tests: called inside the saving transaction before its commit.
    std::function<void()> onSaving;

  private:
    int id_;
    DogRentTerms kept_;
};
