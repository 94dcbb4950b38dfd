/*
 * Reads, checks and writes the single Cfg row and the cash receipt order counter in Vidorder, so
 * that numbers desks draw at the same time are not handed out twice. Read and ReadPkoNumber each
 * commit any open read, start a fresh one and commit it again, so every call sees the latest
 * committed data. Save runs Check first, then compares the invoice number and updates the row in
 * one write transaction; a refusal there is thrown as Refused and becomes a message once the
 * transaction has ended. SetPkoNumber raises the counter with a conditional update, and
 * AskPkoNumber ties it to the input box.
 */
#include "administration/enterpriseconfig.h"

#include <algorithm>

#include "administration/inputquery.h"
#include "foundation/base/messages.h"
#include "foundation/base/settings.h"
#include "foundation/base/toolbox.h"
#include "foundation/options/frmdbreg.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

namespace admin {

namespace {

// Shown in an error box when the typed invoice number is below the stored one and also differs
// from the number the form showed.
const QString kLoweredInvoiceNumber =
    QStringLiteral("Непозволено връщане на стойност на текущ номер на фактури");
// Check returns this very string, and Save compares the refusal with it to put this one refusal
// off until after the invoice check inside the transaction.
const QString kNoDdsByLixChoice =
    QStringLiteral("Въведете начислява ли се или не ДДС върху начислените лихви по финансови задължения");
// The SetPkoNumber warning, both for an answer below the shown counter and for one that a desk has
// already passed.
const QString kLoweredPkoNumber = QStringLiteral("Не се разрешава връщането на номера на ПКО");

// Every column the window writes; no WHERE: the table holds its single row.
const QString kUpdateCfg = QStringLiteral(
    "Update Cfg set INSTITUTION=:INSTITUTION, DEPARTNAME=:DEPARTNAME, REGIONCODE=:REGIONCODE,\n"
    "NASMECODE=:NASMECODE, ADDRESS=:ADDRESS, BOSS=:BOSS, MOL=:MOL, ISDDS=:ISDDS, DDSRATE=:DDSRATE,\n"
    "LASTDR=:LASTDR, LASTDP=:LASTDP, DNOM=:DNOM, BULSTAT=:BULSTAT, NYEAR=:NYEAR,\n"
    "INVFROMNUM=:INVFROMNUM, INVTONUM=:INVTONUM, PROTFROMNUM=:PROTFROMNUM, PROTTONUM=:PROTTONUM,\n"
    "INVFORMCHAR=:INVFORMCHAR, KLON=:KLON, DDSPERSONDLJ=:DDSPERSONDLJ,\n"
    "DDSPERSONTOSIGN=:DDSPERSONTOSIGN, DDSPERSONFLOPPY=:DDSPERSONFLOPPY, OWNERSTATE=:OWNERSTATE,\n"
    "REMOTELOCATIONID=:REMOTELOCATIONID, HASDDSBYLIX=:HASDDSBYLIX,\n"
    "HASTRANSFERTOCOMMONBASE=:HASTRANSFERTOCOMMONBASE, HASLIC=:HASLIC, BANKACC=:BANKACC,\n"
    "BANKCODE=:BANKCODE, BANKNAME=:BANKNAME, BANKBRANCH=:BANKBRANCH, BANKBIN=:BANKBIN, PKOD=:PKOD,\n"
    "ADDLIXDAY=:ADDLIXDAY");

// A refusal met inside the saving transaction, which it rolls back.
struct Refused {
    QString text;
    bool errorBox;  // an error box, else a warning
};

// Null gives empty text; used for the fields the form trims itself, while asStored keeps the date
// texts and the declaration persons exactly as written.
QString trimmed(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}
QString asStored(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString();
}
// none is the fallback for null; callers often pass the record's own default, so a null column
// leaves the form's default in place.
int number(const fb::Value& v, int none) {
    return v.isNull() ? none : v.toInt();
}

}  // namespace

// Takes the later of the two years plus one, so the field always offers the year after the current
// one and never hides a stored year that is ahead: a stored year two ahead of the current one
// gives that stored year plus one.
int LastFinancialYear(int storedYear, int currentYear) {
    return std::max(storedYear, currentYear) + 1;
}

// Filters before cutting, so skipped characters use up none of the four places: "A1 2b3x45" keeps
// "1 2345" and returns "1 23".
QString InvoicePrefixText(const QString& typed) {
    QString out;
    for (const QChar ch : typed)
        if (ch == u' ' || (ch >= u'0' && ch <= u'9'))
            out += ch;
    return out.left(4);
}

// Starts from a default-built record, so when there is no row every field keeps the defaults of
// TEnterpriseConfig.
TEnterpriseConfig TEnterpriseConfigRules::Read() {
    TEnterpriseConfig c;
    // A read left open by an earlier call is committed first, so the fresh start sees everything
    // committed since.
    read_.commitIfActive();
    read_.start();
    fb::Query q(read_, QStringLiteral("Select * from Cfg;"));
    q.exec();
    if (q.next()) {
        c.institution = trimmed(q.value(QStringLiteral("INSTITUTION")));
        c.departName = trimmed(q.value(QStringLiteral("DEPARTNAME")));
        c.regionCode = trimmed(q.value(QStringLiteral("REGIONCODE")));
        c.nasmeCode = trimmed(q.value(QStringLiteral("NASMECODE")));
        c.address = trimmed(q.value(QStringLiteral("ADDRESS")));
        c.boss = trimmed(q.value(QStringLiteral("BOSS")));
        c.mol = trimmed(q.value(QStringLiteral("MOL")));
        // Any non-zero stored value counts as registered and is turned into 1, to match the form's
        // two-item choice.
        c.isDds = number(q.value(QStringLiteral("ISDDS")), 0) != 0 ? 1 : 0;
        c.ddsRate = q.value(QStringLiteral("DDSRATE")).toDouble();
        c.lastDr = asStored(q.value(QStringLiteral("LASTDR")));
        c.lastDp = asStored(q.value(QStringLiteral("LASTDP")));
        c.dnom = trimmed(q.value(QStringLiteral("DNOM")));
        c.bulstat = trimmed(q.value(QStringLiteral("BULSTAT")));
        // Null numbers fall back to the record's defaults: year 2007 and invoices 1 to 100000.
        c.nYear = number(q.value(QStringLiteral("NYEAR")), c.nYear);
        c.invFromNum = number(q.value(QStringLiteral("INVFROMNUM")), c.invFromNum);
        c.invToNum = number(q.value(QStringLiteral("INVTONUM")), c.invToNum);
        c.protFromNum = number(q.value(QStringLiteral("PROTFROMNUM")), c.protFromNum);
        c.protToNum = number(q.value(QStringLiteral("PROTTONUM")), c.protToNum);
        c.invFormChar = trimmed(q.value(QStringLiteral("INVFORMCHAR")));
        c.klon = trimmed(q.value(QStringLiteral("KLON")));
        c.ddsPersonDlj = asStored(q.value(QStringLiteral("DDSPERSONDLJ")));
        c.ddsPersonToSign = asStored(q.value(QStringLiteral("DDSPERSONTOSIGN")));
        c.ddsPersonFloppy = asStored(q.value(QStringLiteral("DDSPERSONFLOPPY")));
        c.ownerState = number(q.value(QStringLiteral("OWNERSTATE")), 0);
        // The office id is read only for a subordinate installation; a central one keeps it empty,
        // and Save writes "00" for it.
        c.remoteLocationId =
            c.ownerState == 1 ? asStored(q.value(QStringLiteral("REMOTELOCATIONID"))) : QString();
        // Null becomes -1, meaning no choice, which Check then refuses until the user picks one.
        c.hasDdsByLix = number(q.value(QStringLiteral("HASDDSBYLIX")), -1);
        c.hasTransfer = number(q.value(QStringLiteral("HASTRANSFERTOCOMMONBASE")), 0);
        c.hasLic = number(q.value(QStringLiteral("HASLIC")), 0);
        c.bankAcc = trimmed(q.value(QStringLiteral("BANKACC")));
        c.bankCode = trimmed(q.value(QStringLiteral("BANKCODE")));
        c.bankName = trimmed(q.value(QStringLiteral("BANKNAME")));
        c.bankBranch = trimmed(q.value(QStringLiteral("BANKBRANCH")));
        c.bankBin = trimmed(q.value(QStringLiteral("BANKBIN")));
        c.pkod = trimmed(q.value(QStringLiteral("PKOD")));
        c.addLixDay = number(q.value(QStringLiteral("ADDLIXDAY")), 0);
    }
    q.close();
    read_.commit();
    return c;
}

// Rules are tested in the form's order and the first failure wins: an empty region together with a
// bad Bulstat reports only the Bulstat.
QString TEnterpriseConfigRules::Check(const TEnterpriseConfig& c) {
    if (!CheckBulstat(c.bulstat.trimmed()))
        return QStringLiteral("Невалиден Булстат");
    if (c.regionCode.isEmpty())
        return QStringLiteral("Неизбрана област");
    if (c.nasmeCode.isEmpty())
        return QStringLiteral("Неизбрано населено място");
    // A negative rate is never a VAT rate, registered or not.
    if ((c.isDds != 0 && c.ddsRate == 0) || c.ddsRate < 0)
        return QStringLiteral("Въведете процент за ДДС");
    if (c.nYear < kFirstFinancialYear)
        return QStringLiteral("Финансовата година не може да предхожда 2007 г.");
    if (c.boss.isEmpty())
        return QStringLiteral("Въведи преставляващ предприятието");
    if (c.mol.isEmpty())
        return QStringLiteral("Въведи МОЛ");
    // Only a subordinate installation has to name its office.
    if (c.ownerState == 1 && c.remoteLocationId.isEmpty())
        return QStringLiteral("Указали сте,че инсталацията е за отдалечен офис,но не сте избрали офиса");
    // Kept last because Save recognises this refusal by its text and puts it off.
    if (c.hasDdsByLix < 0)
        return kNoDdsByLixChoice;
    return QString();
}

bool TEnterpriseConfigRules::Save(const TEnterpriseConfig& c, int shownInvFromNum) {
    // The invoice number is checked with the row locked, yet before the last rule of the form.
    const QString refusal = Check(c);
    // Every other refusal is shown and ends the save before any transaction starts; only the
    // missing interest-VAT choice goes on, so a refused invoice number still comes first.
    const bool noDdsByLixChoice = refusal == kNoDdsByLixChoice;
    if (!refusal.isEmpty() && !noDdsByLixChoice) {
        ShowWarning(refusal);
        return false;
    }
    // Any value other than 1 is saved as central, which below also forces the office id to "00"
    // and data transfer off.
    const bool central = c.ownerState != 1;
    try {
        fb::RunWriteTransaction(write_, [&](int) {
            // Desks raise the invoice number while the window is open: the stored one is
            // read with the row locked, so none drawn meanwhile is handed out again.
            fb::Query stored(write_, QStringLiteral("Select INVFROMNUM from Cfg with lock"));
            stored.exec();
            // The number actually written; the stored one may replace it below.
            int invFromNum = c.invFromNum;
            if (stored.next()) {
                const int now = stored.value(0).toInt();
                // For example, the form showed 120 and a desk has since drawn up to 135: leaving
                // 120 writes 135, typing 130 or 100 is refused, and typing 140 is written as it
                // is. With no row, the typed number is kept.
                if (invFromNum < now) {
                    if (invFromNum != shownInvFromNum)
                        throw Refused{kLoweredInvoiceNumber, true};
                    invFromNum = now;  // left as shown: the desks' number stays
                }
            }
            stored.close();
            // Thrown only after the invoice check, so the user first learns about a lowered
            // number; the throw ends the transaction that holds the lock.
            if (noDdsByLixChoice)
                throw Refused{kNoDdsByLixChoice, false};
            fb::Query q(write_, kUpdateCfg);
            q.bind(QStringLiteral("INSTITUTION"), c.institution);
            q.bind(QStringLiteral("DEPARTNAME"), c.departName);
            q.bind(QStringLiteral("REGIONCODE"), c.regionCode);
            q.bind(QStringLiteral("NASMECODE"), c.nasmeCode);
            q.bind(QStringLiteral("ADDRESS"), c.address);
            q.bind(QStringLiteral("BOSS"), c.boss);
            q.bind(QStringLiteral("MOL"), c.mol);
            q.bind(QStringLiteral("ISDDS"), c.isDds);
            q.bind(QStringLiteral("DDSRATE"), c.ddsRate);
            q.bind(QStringLiteral("LASTDR"), c.lastDr);
            q.bind(QStringLiteral("LASTDP"), c.lastDp);
            q.bind(QStringLiteral("DNOM"), c.dnom);
            q.bind(QStringLiteral("BULSTAT"), c.bulstat.trimmed());
            q.bind(QStringLiteral("NYEAR"), c.nYear);
            q.bind(QStringLiteral("INVFROMNUM"), invFromNum);
            q.bind(QStringLiteral("INVTONUM"), c.invToNum);
            q.bind(QStringLiteral("PROTFROMNUM"), c.protFromNum);
            q.bind(QStringLiteral("PROTTONUM"), c.protToNum);
            q.bind(QStringLiteral("INVFORMCHAR"), c.invFormChar);
            q.bind(QStringLiteral("KLON"), c.klon);
            q.bind(QStringLiteral("DDSPERSONDLJ"), c.ddsPersonDlj);
            q.bind(QStringLiteral("DDSPERSONTOSIGN"), c.ddsPersonToSign);
            q.bind(QStringLiteral("DDSPERSONFLOPPY"), c.ddsPersonFloppy);
            q.bind(QStringLiteral("OWNERSTATE"), central ? 0 : 1);
            q.bind(QStringLiteral("REMOTELOCATIONID"), central ? QStringLiteral("00") : c.remoteLocationId);
            // A firm not registered for VAT always stores 0 here, whatever the form chose.
            q.bind(QStringLiteral("HASDDSBYLIX"), c.isDds != 0 ? c.hasDdsByLix : 0);
            q.bind(QStringLiteral("HASTRANSFERTOCOMMONBASE"), central ? 0 : c.hasTransfer);
            q.bind(QStringLiteral("HASLIC"), c.hasLic);
            q.bind(QStringLiteral("BANKACC"), c.bankAcc.trimmed());
            q.bind(QStringLiteral("BANKCODE"), c.bankCode.trimmed());
            q.bind(QStringLiteral("BANKNAME"), c.bankName.trimmed());
            q.bind(QStringLiteral("BANKBRANCH"), c.bankBranch.trimmed());
            q.bind(QStringLiteral("BANKBIN"), c.bankBin.trimmed());
            q.bind(QStringLiteral("PKOD"), c.pkod.trimmed());
            q.bind(QStringLiteral("ADDLIXDAY"), c.addLixDay);
            q.exec();
        });
    } catch (const Refused& r) {
        // Refusals return false; their message is shown only after the transaction has been left.
        if (r.errorBox)
            ShowError(r.text);
        else
            ShowWarning(r.text);
        return false;
    } catch (const fb::Error&) {
        // Database errors are reported and then rethrown, so the caller still sees the failure.
        ShowError(QStringLiteral("Грешка при запис на данни"));
        throw;
    }
    return true;
}

int TEnterpriseConfigRules::ReadPkoNumber() {
    read_.commitIfActive();
    read_.start();
    fb::Query q(read_, QStringLiteral("Select NUM from Vidorder where code=1;"));
    const int num = q.scalar().toInt();
    q.close();
    read_.commit();
    return num;
}

// Cases with shown 50: the answer "50" does nothing; "abc" or an empty answer becomes 0 and is
// refused as lowered; "60" is written while the stored counter is still below 60.
bool TEnterpriseConfigRules::SetPkoNumber(int shown, const QString& answer) {
    bool ok = false;
    int num = answer.trimmed().toInt(&ok);
    if (!ok)
        num = 0;
    if (num == shown)
        return false;
    if (num < shown) {
        ShowWarning(kLoweredPkoNumber);
        return false;
    }
    int written = 0;
    int stored = 0;
    fb::RunWriteTransaction(write_, [&](int) {
        // Only raised: a desk that drew numbers past the answer meanwhile keeps them.
        fb::Query q(write_, QStringLiteral("Update Vidorder set num=:num where code=:code and num < :num;"));
        q.bind(QStringLiteral("num"), num);
        q.bind(QStringLiteral("code"), 1);
        q.exec();
        written = q.rowsAffected();
        // When no row was updated, the stored counter is read to tell whether a desk already went
        // past the answer or already holds it.
        if (written == 0) {
            fb::Query now(write_, QStringLiteral("Select NUM from Vidorder where code=1;"));
            stored = now.scalar().toInt();
        }
    });
    // An answer of 60 while desks moved the counter to 70 writes nothing and shows the warning; a
    // stored 60, or no row at all, returns false with no message.
    if (written == 0 && stored > num)
        ShowWarning(kLoweredPkoNumber);
    return written > 0;
}

void AskPkoNumber(fb::Transaction& read, fb::Transaction& write) {
    TEnterpriseConfigRules rules(read, write);
    // The counter is read once, and SetPkoNumber compares the answer with this shown value, not
    // with a fresh read.
    const int shown = rules.ReadPkoNumber();
    QString answer = QString::number(shown);
    // Cancelling the box leaves the counter untouched.
    if (!InputQuery(QStringLiteral("ПКО"), QStringLiteral("Начален номер за ПКО [само цифри]"), answer))
        return;
    rules.SetPkoNumber(shown, answer);
}

void EditLicenceSettings(const QString& iniPath) {
    DbConnectionSettings s;
    // The settings are written back whatever the dialog's answer, so a cancel writes back the
    // values that were read.
    ReadLicIniSettings(iniPath, s);
    ShowDBLicRegDialog(s.serverName, s.databaseName, s.kindServer, s.kindProtocol, s.userName, s.password);
    WriteLicIniSettings(iniPath, s);
}

}  // namespace admin
