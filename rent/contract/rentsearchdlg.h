#pragma once
// The small dialogs that choose rent contracts: the search criterion of a list, the search of a
// contract by its tenant, and the filter of the register of rent relations. They change nothing.

#include <QString>
#include <QVariantList>

// A filter of ViewDogRent: a condition with placeholders, the values it binds, and the caption
// the register shows above its list. An empty filter lists every contract.
struct RentFilter {
    QString condition;  // e.g. "(RISEND=?) AND rcodeNaem in (?,?)"; empty: no condition
    QVariantList values;
    QString caption;
    bool empty() const { return condition.isEmpty() && caption.isEmpty(); }
    // "Select * from ViewDogRent Where rID>0" and the condition, or the plain select when empty.
    QString statement() const;
};

// "Търси договор в регистъра": criterion 0 number, 1 tenant, 2 EGN, 3 BULSTAT; the text as
// typed. Cancelled: criterion 0 and an empty text.
void AskRentSearch(int& criterion, QString& text);

// "Търсене на лице от клиентски регистър": the chosen contract's id, 0 when cancelled.
void PickDogRent(int& contractId);

// "Филтър на регистър - Договори": the filter on "Добре", an empty one when cancelled.
void AskRentFilter(RentFilter& filter);
