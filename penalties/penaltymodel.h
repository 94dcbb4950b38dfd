#pragma once
// The penalty models as data. Model 0, model 1 and the remote model run the same search, payment
// and row windows and the same posting; what differs (the penalty database's shape, the texts, the
// month turnovers, the write-back, where the kind comes from) is read from the model's
// description, never from copies. The remote model is model 1 whose kinds are fixed by its four
// bases and whose payment is booked again in a remote accounting database.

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
    // The kind is a PenaltyKind row, read again inside the posting; the remote model's kinds
    // are fixed by its bases and have no row.
    bool kindRow = true;
    bool testMonthOpen = false;        // the posting is refused in a closed month
    QString badDateText;               // an invalid date text
    bool postedAsInformation = false;  // the success message is an information box

    static const TPenaltyModel& Model0();
    static const TPenaltyModel& Model1();
    static const TPenaltyModel& Remote();
    static const TPenaltyModel& ByNumber(int number);
};

}  // namespace penalty
