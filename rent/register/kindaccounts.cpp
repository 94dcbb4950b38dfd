/*
 * The checks behind a kind's "Добре" and its write. CheckKindAccounts tests the filled-in values
 * alone, in a fixed order. WithdrawnKindAccount tests them again against Ans inside the writing
 * transaction. ReadKindAccounts and BindKindAccounts carry the same fields between a row or
 * statement and TKindAccounts, so the form, the checks and the stored row share one layout. Each
 * refusal text comes from the caller's TKindAccountRules.
 */
#include "rent/register/kindaccounts.h"

#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace {

// The accounts a kind may use, as the forms offer them: the principal and the interest account
// kept by partida of the chosen kind.
const QString kReceivableAccount = QStringLiteral(
    "Select count(*) from Ans where CODE=:code and PARTID=:part and PARTID>0 and ISAUTOGEN=1 and HAR>1");
// These filters mirror the form's lookups in kindwindows.cpp; the receivable account needs HAR>1
// and the interest account HAR>0. Both also tie the account to the chosen kind of partida through
// PARTID=:part.
const QString kInterestAccount = QStringLiteral(
    "Select count(*) from Ans where CODE=:code and PARTID=:part and PARTID>0 and ISAUTOGEN=1 and HAR>0");

bool accountOffered(fb::Transaction& tr, const QString& sql, int code, int part = 0) {
    fb::Query q(tr, sql);
    q.bind(QStringLiteral("code"), code);
    // The part is bound only when the statement names it, because the caller's revenueAccountSql
    // may count by code alone.
    if (q.paramNames().contains(QStringLiteral("PART"), Qt::CaseInsensitive))
        q.bind(QStringLiteral("part"), part);
    return q.scalar().toInt() > 0;
}

}  // namespace

QString CheckKindAccounts(const TKindAccounts& in, bool isNew, const TKindAccountRules& rules) {
    // A new kind without a receivable account is refused before its name is looked at.
    if (isNew && in.ar <= 0)
        return rules.noAr;
    if (in.name.trimmed().isEmpty())
        return QStringLiteral("Въведете наименование на вида договор");
    // An existing kind stops here, so its stored accounts are never re-tested.
    if (!isNew)
        return QString();
    if (in.pr <= 0)
        return rules.noPr;
    if (in.ar7 <= 0)
        return rules.noAr7;
    // Without interest, the interest accounts are not checked at all; BindKindAccounts writes them
    // as 0.
    if (in.hasL == 1) {
        if (in.al <= 0)
            return rules.noAl;
        if (in.pl <= 0)
            return rules.noPl;
        if (in.al7 <= 0)
            return rules.noAl7;
        // Kinds of partida have unique numbers: the same kind is the same number.
        if (!rules.samePartidas.isEmpty() && in.pr == in.pl)
            return rules.samePartidas;
    }
    return QString();
}

QString WithdrawnKindAccount(fb::Transaction& tr, const TKindAccounts& in, const TKindAccountRules& rules) {
    const bool interest = in.hasL == 1;
    // The account's PARTID must still equal the chosen kind of partida, so a changed PARTID is
    // refused as noAr.
    if (!accountOffered(tr, kReceivableAccount, in.ar, in.pr))
        return rules.noAr;
    if (!accountOffered(tr, rules.revenueAccountSql, in.ar7))
        return rules.noAr7;
    if (interest && !accountOffered(tr, kInterestAccount, in.al, in.pl))
        return rules.noAl;
    if (interest && !accountOffered(tr, rules.revenueAccountSql, in.al7))
        return rules.noAl7;
    return QString();
}

void ReadKindAccounts(const fb::Query& q, TKindAccounts& k) {
    auto i = [&q](const char* c) { return q.value(QString::fromLatin1(c)).toInt(); };
    k.name = q.value(QStringLiteral("NAME")).toString();
    k.ar = i("AR");
    k.pr = i("PR");
    k.hasL = i("HASL");
    k.al = i("AL");
    k.pl = i("PL");
    k.ar7 = i("AR7");
    k.al7 = i("AL7");
}

void BindKindAccounts(fb::Query& q, const TKindAccounts& in) {
    const bool interest = in.hasL == 1;
    // Any hasL other than 1 is stored as 0 with zeroed interest accounts.
    q.bind(QStringLiteral("AR"), in.ar)
        .bind(QStringLiteral("PR"), in.pr)
        .bind(QStringLiteral("AL"), interest ? in.al : 0)
        .bind(QStringLiteral("PL"), interest ? in.pl : 0)
        .bind(QStringLiteral("AR7"), in.ar7)
        .bind(QStringLiteral("AL7"), interest ? in.al7 : 0)
        .bind(QStringLiteral("HASL"), interest ? 1 : 0);
}
