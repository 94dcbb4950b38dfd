// Placeholder until the register's actions are built.
#include "rent/contract/dogrentregactions.h"

QString DogRentRemovalRefusal(int) {
    return {};
}
void RemoveDogRent(int) {}
// Returns false whatever text it is given, so every caller of this check is refused.
bool ServiceDeletionAllowed(const QString&) {
    return false;
}
void ServiceDeleteDogRent(int) {}
int DogRentNumRazp(int) {
    return 0;
}
void SetDogRentNumRazp(int, int) {}
QString DogRentNotes(int) {
    return {};
}
void SaveDogRentNotes(int, const QString&) {}
void PrepareRejCosts(int) {}
int DogRentMailNum(int) {
    return 0;
}
