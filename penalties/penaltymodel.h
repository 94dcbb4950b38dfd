#pragma once
// The two local penalty models as data. Model 0 and model 1 run the same search, payment and row
// windows and the same posting; what differs (the penalty database's shape, the texts, the month
// turnovers and the write-back) is read from the model's description, never from copies.

#include <QString>

namespace penalty {

struct TPenaltyModel {
    int number = 0;  // the settings file's PenaltyModel
    // Kind 21 keeps its persons in a table of another shape and has no decree numbers.
    bool ownSchemaOf21 = true;
    // Persons are joined to their streets, names upper-cased, the address begins with the street.
    bool streets = false;
    // Decree and statement numbers are integers (the search takes digits only).
    bool integerNumbers = false;
    QString anywhereCaption;  // "Търси..." checked for a search by part of the name
    QString noRecordText;     // a list row without its record
    // The kind text of a decree: RKINDSANCTIONNAME or RMASTERENTSHORTNAME.
    QString kindColumn;
    bool asksWhereSent = true;  // NpM before a decree is taken (not for kind 21)
    bool decreeDetails = false;
    bool bankCode = true;  // the bank's "Код"
    bool operM = true;     // month turnovers of the account pairs
    bool vatColumns = true;
    // The write-back: NpPaid with the local document's id only, or NpPaid and the decree's
    // paid columns (duties for kind 21).
    bool writeOrderId = false;
    bool raiseDecree = true;
    bool workstationDate = false;   // the document date proposed on clearing
    bool receiverIsPerson = false;  // "От:" takes the person's MOL (or name) on opening
    QString dueTextPattern;         // "Дължими по док."
    QString rowTextPattern;         // the accounting text
    QString nothingLeftPattern;     // the warning on a decree paid in full
    QString historyPattern;         // a line of the payment history

    static const TPenaltyModel& Model0();
    static const TPenaltyModel& Model1();
    static const TPenaltyModel& ByNumber(int number);
};

}  // namespace penalty
