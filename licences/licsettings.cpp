/*
 * Reads and writes the licence-fee accounting settings: one set in CfgLic and per-kind rows in
 * CfgLicEx, the choice between them held in CfgLic's MULTIPLE_LIC_ACC. take copies the columns
 * both tables share, so the kind loader and LicSettingsOfFee fill a set the same way, nulls as 0.
 * Each saver runs its update through RunWriteTransaction; SaveKindSettings first passes the set
 * through Saved, which drops the user's percent for any other interest model.
 */
#include "licences/licsettings.h"

#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

namespace lic {

// Offers only accounts with Har 0 or 2 and AccState 0, shown as name and account joined by a
// semicolon.
const char* const kLicAccountsSql =
    "select CODE, trim(NAME) || ';' || trim(ANS) as SHOWN from Ans where ((Har = 0) or (Har = 2)) and "
    "AccState = 0 order by ANS";

namespace {

int integer(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? 0 : v.toInt();
}

// KindDoc and multiple_lic_acc are not touched here; each caller reads them from the table it
// queries.
void take(const fb::Query& q, TLicSettings& s) {
    s.AccByLic = integer(q, "ACCBYLIC");
    s.AccByLix = integer(q, "ACCBYLIX");
    s.HasLicDds = integer(q, "HASLICDDS");
    s.HasLixDds = integer(q, "HASLIXDDS");
    s.LixMethod = integer(q, "LIXMETHOD");
    const fb::Value pr = q.value(QStringLiteral("LIXUSRPR"));
    s.LixUsrPr = pr.isNull() ? 0.0 : pr.toDouble();
}

}  // namespace

QString LicSettingsRefusal(const TLicSettings& s, bool vatRegistered) {
    // VAT is tested first, so a set with both faults shows the VAT refusal; two accounts that are
    // both 0 are not refused.
    if (!vatRegistered && (s.HasLicDds == 1 || s.HasLixDds == 1))
        return QStringLiteral("Не сте регистрирани по ЗДДС! Изберете освободени сделки в този случай");
    if (s.AccByLic > 0 && s.AccByLic == s.AccByLix)
        return QStringLiteral(
            "Приходите от лихви не може да са по сметката на приходите от годишни такси! Изберете "
            "друга сметка за лихвите");
    return QString();
}

TLicSettings Saved(TLicSettings s) {
    // E.g. LixMethod 2 with LixUsrPr 5 is saved with 0; only LixMethod 1 keeps the percent.
    if (s.LixMethod != 1)
        s.LixUsrPr = 0;
    return s;
}

bool LoadKindSettings(fb::Database& db, int id, TLicSettings& s, QString* name) {
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("select * from CfgLicEx where ID = :id"));
    q.bind(QStringLiteral("id"), id).exec();
    const bool found = q.next();
    // Loads into a fresh set assigned at the end, so when no row exists the caller gets all zeros
    // and KindDoc −1, not its old values; only multiple_lic_acc is carried over from the caller's
    // set.
    TLicSettings loaded;
    loaded.multiple_lic_acc = s.multiple_lic_acc;
    loaded.KindDoc = -1;
    if (found) {
        take(q, loaded);
        const fb::Value kind = q.value(QStringLiteral("KINDDOC"));
        loaded.KindDoc = kind.isNull() ? -1 : kind.toInt();
        if (name)
            *name = q.value(QStringLiteral("NAME")).isNull()
                        ? QString()
                        : q.value(QStringLiteral("NAME")).toString().trimmed();
    }
    q.close();
    guard.commit();
    s = loaded;
    return found;
}

void SaveKindSettings(fb::Database& db, int id, const TLicSettings& settings) {
    const TLicSettings s = Saved(settings);
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    // The body is a lambda given to RunWriteTransaction, so the query is made anew at each call it
    // makes.
    fb::RunWriteTransaction(tr, [&](int) {
        fb::Query q(tr,
                    QStringLiteral("update CfgLicEx set KINDDOC = :KINDDOC, ACCBYLIC = :ACCBYLIC, "
                                   "ACCBYLIX = :ACCBYLIX, HASLICDDS = :HASLICDDS, HASLIXDDS = :HASLIXDDS, "
                                   "LIXMETHOD = :LIXMETHOD, LIXUSRPR = :LIXUSRPR where ID = :ID"));
        q.bind(QStringLiteral("KINDDOC"), s.KindDoc < 0 ? 0 : s.KindDoc)
            .bind(QStringLiteral("ACCBYLIC"), s.AccByLic)
            .bind(QStringLiteral("ACCBYLIX"), s.AccByLix)
            .bind(QStringLiteral("HASLICDDS"), s.HasLicDds)
            .bind(QStringLiteral("HASLIXDDS"), s.HasLixDds)
            .bind(QStringLiteral("LIXMETHOD"), s.LixMethod)
            .bind(QStringLiteral("LIXUSRPR"), s.LixUsrPr)
            .bind(QStringLiteral("ID"), id)
            .exec();
    });
}

void SaveSettingsModel(fb::Database& db, int model) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::RunWriteTransaction(tr, [&](int) {
        fb::Query(tr, QStringLiteral("update CfgLic set MULTIPLE_LIC_ACC = :m"))
            .bind(QStringLiteral("m"), model)
            .exec();
    });
}

// The one set is read first and is the answer when MULTIPLE_LIC_ACC is 0 or less. Otherwise the
// fee's kind is joined to CfgLicEx, the lowest ID winning if a kind has several rows; a kind with
// no row gives all zeros with KindDoc −1, the one set's values discarded.
TLicSettings LicSettingsOfFee(fb::Transaction& tr, int feeId) {
    TLicSettings s;
    s.KindDoc = -1;
    {
        fb::Query q(tr, QStringLiteral("select * from CfgLic"));
        q.exec();
        if (q.next()) {
            take(q, s);
            s.multiple_lic_acc = integer(q, "MULTIPLE_LIC_ACC");
        }
    }
    if (s.multiple_lic_acc <= 0)
        return s;
    fb::Query q(tr,
                QStringLiteral("select first 1 e.* from LICREG r join CFGLICEX e on e.KINDDOC = r.KINDDOC "
                               "where r.ID = :id order by e.ID"));
    q.bind(QStringLiteral("id"), feeId).exec();
    TLicSettings kind;
    kind.multiple_lic_acc = s.multiple_lic_acc;
    kind.KindDoc = -1;
    if (q.next()) {
        take(q, kind);
        kind.KindDoc = integer(q, "KINDDOC");
    }
    return kind;
}

}  // namespace lic
