/*
 * Defines the logged-in employee's globals with empty starting values, and ClearCurrentUser, which
 * returns them to those values but leaves EmplRights untouched.
 */
#include "foundation/employee.h"

QString CurUserName;
QString CurUserPassw;
QString CurUserShortName;
int CurUserId = 0;
int CurUserAccessLv = 0;
QString CurUserMenuAccess;
TEmplRights EmplRights;

void ClearCurrentUser() {
    CurUserName.clear();
    CurUserPassw.clear();
    CurUserShortName.clear();
    CurUserId = 0;
    CurUserAccessLv = 0;
    CurUserMenuAccess.clear();
}
