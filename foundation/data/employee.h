#pragma once
// The logged-in employee and the employee's data rights (user-interface thread only).

#include <QString>

struct TEmplRights {
    qint16 Id = 0;
    qint16 CanDelete = 0;
    qint16 CanModify = 0;
    qint16 CanRestore = 0;
    qint16 CanDoDtDoc = 0;
};

extern QString CurUserName;
extern QString CurUserPassw;
extern QString CurUserShortName;
extern int CurUserId;
extern int CurUserAccessLv;
extern QString CurUserMenuAccess;
extern TEmplRights EmplRights;

// Forgets the logged-in employee (name, password, short name, access text empty; id and level 0).
void ClearCurrentUser();

// Looks up the employee whose short name and password are exactly these texts (compared
// by the database). With exactly one such row fills the globals above and gives true;
// otherwise changes nothing and gives false.
bool LoginEmployee(const QString& shortName, const QString& password);
// Fills EmplRights from the employee's row; all 0 when there is no such employee.
void LoadEmplRights(int id);
// A menu item is granted when its component name occurs anywhere in the access text
// (case-sensitive): the administration program stores the granted names run together.
bool MenuAccessGrants(const QString& componentName, const QString& accessText);
