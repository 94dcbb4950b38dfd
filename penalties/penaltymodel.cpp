/*
 * Builds each model description once, as a function-local static initialised by a lambda, so every
 * caller shares one instance for the program's life and the returned references stay valid. Model
 * 0 keeps the struct's defaults and sets only its number and texts. Model 1 also changes each flag
 * in which it differs. ByNumber maps the settings value to one of the two.
 */
#include "penalties/penaltymodel.h"

namespace penalty {

// The static is constructed on the first call only, and C++ makes that construction run once even
// when several threads call at the same time.
const TPenaltyModel& TPenaltyModel::Model0() {
    static const TPenaltyModel m = [] {
        TPenaltyModel m;
        m.number = 0;
        m.anywhereCaption = QStringLiteral("Търси от произволно място във фирма");
        m.noRecordText = QStringLiteral("Не сте селектирали запис");
        m.kindColumn = QStringLiteral("RKINDSANCTIONNAME");
        m.dueTextPattern = QStringLiteral("сума по НП N:%1/%2");
        m.rowTextPattern = QStringLiteral("Платена сума по НП N: %1/%2 ");
        // The warning takes six arguments in this order: kind text, number, date text, imposed,
        // paid and remaining. NothingLeftRefusal fills them in that order.
        m.nothingLeftPattern =
            QStringLiteral("%1 по %2/%3 - наложена санкция %4 - платена санкция %5 остатък=%6");
        m.historyPattern = QStringLiteral("Платена сума %1 с документ N: %2/%3");
        return m;
    }();
    return m;
}

const TPenaltyModel& TPenaltyModel::Model1() {
    static const TPenaltyModel m = [] {
        TPenaltyModel m;
        m.number = 1;
        m.ownSchemaOf21 = false;
        m.streets = true;
        m.integerNumbers = true;
        m.anywhereCaption = QStringLiteral("Търси от произволно място в името");
        m.noRecordText = QStringLiteral("Не сте избрали запис");
        m.kindColumn = QStringLiteral("RMASTERENTSHORTNAME");
        m.asksWhereSent = false;
        m.decreeDetails = true;
        m.bankCode = false;
        m.operM = false;
        m.vatColumns = false;
        m.writeOrderId = true;
        m.raiseDecree = false;
        m.workstationDate = true;
        m.receiverIsPerson = true;
        // Model 1's due and row texts carry a %3 for the kind text, and DecreeText passes the kind
        // only when the pattern contains %3.
        m.dueTextPattern = QStringLiteral("сума по N:%1/%2 по %3");
        m.rowTextPattern = QStringLiteral("Платена сума по док.N: %1/%2 по %3 ");
        m.nothingLeftPattern = QStringLiteral("%1 по %2/%3 - дължима сума %4 - платена сума %5 остатък=%6");
        m.historyPattern = QStringLiteral("Платена сума %1 с док.N: %2/%3 [по %4]");
        return m;
    }();
    return m;
}

// Every number other than 1, including 0, negative and unknown values, gives model 0.
const TPenaltyModel& TPenaltyModel::ByNumber(int number) {
    return number == 1 ? Model1() : Model0();
}

}  // namespace penalty
