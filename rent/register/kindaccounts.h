#pragma once
// The accounts and kinds of partida that every kind of relation holds (the kinds of rent relation
// and the kinds of obligations of contracts and of obliged persons): the checks of "Добре", the
// same checks again where a new kind is written, and the reading and binding of those columns.
// Each register of kinds says its refusals in its own words (TKindAccountRules).

#include <QString>

namespace fb {
class Query;
class Transaction;
}  // namespace fb

// A kind's name, accounts and kinds of partida as filled in. An account or kind of partida not
// chosen is 0.
struct TKindAccounts {
    QString name;  // stored as typed
    int ar = 0, pr = 0;
    int hasL = 0;  // 0 interest forbidden, 1 allowed
    int al = 0, pl = 0, ar7 = 0, al7 = 0;
};

// What a register of kinds refuses with, and which revenue accounts it offers.
struct TKindAccountRules {
    QString noAr, noPr, noAr7, noAl, noPl, noAl7;
    QString samePartidas;       // one kind of partida for principal and interest; empty: allowed
    QString revenueAccountSql;  // counts the offered revenue accounts of :code
};

// The revenue accounts of the chart of accounts: every passive account.
inline const QString kPassiveRevenueAccountSql =
    QStringLiteral("Select count(*) from Ans where CODE=:code and HAR=0");

// The first failed rule on the name and the accounts, empty when they pass. A new kind is checked
// whole; an existing one only on its name, since its accounts never change.
QString CheckKindAccounts(const TKindAccounts& in, bool isNew, const TKindAccountRules& rules);
// The refusal of an account no longer offered, read in tr where the new kind is written (another
// desk may have changed the chart of accounts since the form offered it); empty when all are.
QString WithdrawnKindAccount(fb::Transaction& tr, const TKindAccounts& in, const TKindAccountRules& rules);
// The name, accounts and kinds of partida of a kind's row.
void ReadKindAccounts(const fb::Query& q, TKindAccounts& k);
// Binds AR, PR, AL, PL, AR7, AL7 and HASL of a new kind: without interest its interest accounts
// are 0.
void BindKindAccounts(fb::Query& q, const TKindAccounts& in);
