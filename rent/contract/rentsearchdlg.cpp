// Placeholder until the dialogs are built.
#include "rent/contract/rentsearchdlg.h"

QString RentFilter::statement() const {
    if (condition.isEmpty())
        return QStringLiteral("Select * from ViewDogRent");
    return QStringLiteral("Select * from ViewDogRent Where rID>0 AND ") + condition;
}

// These functions open no window and always give the cancelled results: criterion 0 with empty
// text, contract id 0, and an empty filter.
void AskRentSearch(int& criterion, QString& text) {
    criterion = 0;
    text.clear();
}

void PickDogRent(int& contractId) {
    contractId = 0;
}

void AskRentFilter(RentFilter& filter) {
    filter = RentFilter();
}
