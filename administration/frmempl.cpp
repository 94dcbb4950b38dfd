#include "administration/employees.h"

namespace admin {

void ShowUsers() {}
bool ShowUserEditor(int) {
    return false;
}
bool EditMenuAccess(QString&, const QString&) {
    return false;
}
void ShowPositions() {}

}  // namespace admin
