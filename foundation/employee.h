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
