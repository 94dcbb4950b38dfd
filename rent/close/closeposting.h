#pragma once
// The accrual document of a monthly close with its journal row: one per contract of the rent
// close, one per obligation of the close of contract obligations. Both runs post through it.

#include <QDate>
#include <QSet>
#include <QString>
#include <exception>

namespace fb {
class Transaction;
}
namespace ledger {
class Poster;
}

// What tells the closes' documents apart.
struct TCloseDocKind {
    char journalKind;   // the close's kind in MCLOSEDONE: 'R' rent, 'T' obligations
    QString refLetter;  // the reference's letter
    int typeO;          // TYPE_O of the document and KINDOPER of its line
};
TCloseDocKind RentCloseDocKind();
TCloseDocKind TaxCloseDocKind();

// A result row as the posting reads it.
struct TClosePostRow {
    int recId = 0;  // the journal's record: the contract or the obligation
    int regId = 0;  // the contract the document is registered under
    QString nDog;
    QDate dateOk;
    int custId = 0;
    QString custName, custEgn, custBulstat;
    int partidR = 0, codeGR = 0;
    double due = 0;
    bool valid = false;
};

// One document in the poster's transaction, its journal row written with it: the debit on the
// principal partida's account, the credit on the revenue account. An account not found
// exactly once refuses the unit (RuleError): nothing goes to account 0.
void PostCloseDocument(ledger::Poster& poster, const TCloseDocKind& kind, const TClosePostRow& r,
                       const QDate& serverDate, int postingMonth, int closeYear, int closeMonth);

// The records the journal holds for the close's kind and month.
QSet<int> JournaledRecords(fb::Transaction& tr, char journalKind, int year, int month);

// The own text of a rule's refusal, a database error or any other failure.
QString CloseFailureCause(const std::exception& e);
