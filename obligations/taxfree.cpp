/*
 * Serves register type 4, whose obligations are opened with contract id 0. It builds the
 * register's report query and heading from a filter and loads the filter's kinds. It searches
 * loaded rows by name, EGN or BULSTAT, checks the rights for documents, and removes an obligation
 * only when both its balances are zero after Round2. TVidTaxFreeRules reads, checks, saves and
 * removes the kinds of this register type, using the shared kind-account rules adjusted once in
 * accountRules. OpenTaxFree checks the person, the kind and the next receivable partida, opens the
 * obligation through OpenObligation, then offers the opening-balances window.
 */
#include "obligations/taxfree.h"

#include <QStringList>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/shell/modules.h"
#include "ledger/partidas.h"
#include "obligations/obligation.h"
#include "obligations/vidtax.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/grid/rowmodel.h"
#include "rent/register/rentacc.h"

namespace taxfree {

const QString kHasBalance = QStringLiteral(
    "Лицето има остатъци по сметките отчитащи задължението! Не мога да го премахна в този случай");
const QString kNoDeleteRight =
    QStringLiteral("Нямате права да премахвате данни! Моля обърнете се към Администратора на системата");
const QString kNoModifyRight =
    QStringLiteral("Нямате права да коригирате данни! Моля обърнете се към Администратора на системата");
// The "o" of "правo" is Latin, as the desk has always shown it.
const QString kNoDtDocRight = QStringLiteral(
    "Нямате прав\u006f да използвайте тази функция на програмата! Моля обърнете се към Администратора на "
    "системата");
const QString kNoPerson = QStringLiteral("Няма такова лице");
const QString kChoosePerson = QStringLiteral("Изберете или въведете данни за задълженото лице");

namespace {

const QString kNoId = QStringLiteral("Грешка при генериране на нов уникален номер за новото вземане");

// The refusals are those of the kinds of obligations of contracts; the two kinds of partida may be
// one, and only the revenue accounts of class 7 are offered.
const TKindAccountRules& accountRules() {
    // The local static is built on the first call only, and every later call shares the adjusted
    // copy of VidTaxAccountRules.
    static const TKindAccountRules rules = [] {
        TKindAccountRules r = VidTaxAccountRules();
        r.samePartidas.clear();
        r.revenueAccountSql =
            QStringLiteral("Select count(*) from Smp where RCODE=:code and Rhar=0 and rsins like '7%'");
        return r;
    }();
    return rules;
}

}  // namespace

// ---------------------------------------------------------------- register

ledger::ReportQuery RegisterQuery(const RegisterFilter& f) {
    ledger::ReportQuery q;
    // The fixed condition rId>0 lets every later condition be appended with AND.
    q.sql = QStringLiteral("Select * from ViewTaxReg_Free(:REGTYPE) Where rId>0");
    q.params << qMakePair(QStringLiteral("REGTYPE"), fb::Value(kRegType));
    q.caption = QStringLiteral("Регистър финансови задължения");
    // When the box is not ticked or no person was found (id 0), there is no person condition and
    // the caption is unchanged.
    if (f.byPerson && f.personId > 0) {
        q.sql += QStringLiteral(" AND (RCust_Id=:CUST)");
        q.params << qMakePair(QStringLiteral("CUST"), fb::Value(f.personId));
        q.caption = QStringLiteral("%1 за %2").arg(q.caption, f.personText);
    }
    QStringList codes, names;
    for (const KindItem& k : f.kinds) {
        if (!k.ticked)
            continue;
        // Parameters are numbered by ticked kinds only. Example: with kinds 3 and 7 ticked, the
        // statement gets " AND rVidTax in(:K0,:K1)" with K0=3 and K1=7.
        const QString param = QStringLiteral("K%1").arg(codes.size());
        codes << QStringLiteral(":") + param;
        q.params << qMakePair(param, fb::Value(k.code));
        names << k.name + QLatin1Char('\n');
    }
    if (!codes.isEmpty()) {
        q.sql += QStringLiteral(" AND rVidTax in(%1)").arg(codes.join(QLatin1Char(',')));
        // The second placeholder is empty. Each name ends in a newline before the comma join, so
        // the heading lists one kind per line.
        q.caption = QStringLiteral("%1 %2 за: %3")
                        .arg(q.caption, QString(), QStringLiteral(" За: ") + names.join(QLatin1Char(',')));
    }
    return q;
}

std::vector<KindItem> LoadKinds(fb::Transaction& tr) {
    // Pending work on tr is committed and a fresh transaction is started, so the list shows
    // committed kinds. The transaction is committed again after reading.
    tr.commitIfActive();
    tr.start();
    std::vector<KindItem> kinds;
    fb::Query q(tr, QStringLiteral("Select * from VidTax where code>0 and RegType=:RegType order by code"));
    q.bind(QStringLiteral("RegType"), kRegType).exec();
    while (q.next()) {
        const fb::Value name = q.value(QStringLiteral("NAME"));
        kinds.push_back(
            {q.value(QStringLiteral("CODE")).toInt(), name.isNull() ? QString() : name.toString(), true});
    }
    q.close();
    tr.commit();
    return kinds;
}

int FindRow(const grid::RowModel& rows, SearchBy by, const QString& text) {
    // An empty text returns -1 without scanning the rows.
    const QString t = text.toUpper();
    if (t.isEmpty())
        return -1;
    for (int r = 0; r < rows.rowCount(); ++r) {
        switch (by) {
            case SearchBy::Name:
                // The stored name is not upper-cased, so "ив" becomes "ИВ" and matches "ИВАНОВ"
                // but not "Иванов".
                if (rows.value(r, QStringLiteral("RCUSTNAME")).toString().startsWith(t, Qt::CaseSensitive))
                    return r;
                break;
            case SearchBy::Egn:
                // EGN and BULSTAT must match whole after both sides are trimmed; a prefix is not
                // enough.
                if (rows.value(r, QStringLiteral("RCUSTEGN")).toString().trimmed() == t.trimmed())
                    return r;
                break;
            case SearchBy::Bulstat:
                if (rows.value(r, QStringLiteral("RCUSTBULSTAT")).toString().trimmed() == t.trimmed())
                    return r;
                break;
        }
    }
    return -1;
}

QString NotFoundText(SearchBy by, const QString& text) {
    switch (by) {
        case SearchBy::Name:
            return QStringLiteral("Не намирам финансово задължение за търсеното от Вас лице: ") +
                   text.trimmed();
        case SearchBy::Egn:
            return QStringLiteral("Не намирам финансово задължение за ЕГН/Дан.N: ") + text.trimmed();
        case SearchBy::Bulstat:
            return QStringLiteral("Не намирам финансово задължение за Булстат: ") + text.trimmed();
    }
    // This is reached only for a value outside the three enumerators.
    return QString();
}

QString DocumentRightsRefusal() {
    // The modify right is checked first, so an employee lacking both rights sees only that
    // refusal.
    if (EmplRights.CanModify == 0)
        return kNoModifyRight;
    if (EmplRights.CanDoDtDoc == 0)
        return kNoDtDocRight;
    return QString();
}

bool RemoveObligation(fb::Transaction& write, const RegisterRow& row) {
    // The order is balances first, then the delete right, then the confirmation, and the first
    // failure ends the call with a warning.
    if (Round2(row.rrSd) != 0 || Round2(row.rlSd) != 0) {
        ShowWarning(kHasBalance);
        return false;
    }
    if (EmplRights.CanDelete == 0) {
        ShowWarning(kNoDeleteRight);
        return false;
    }
    if (!ConfirmYesNo(QStringLiteral("Потвърдете премахването на %1 за %2 ")
                          .arg(row.kindName.trimmed(), row.personName.trimmed())))
        return false;
    try {
        fb::RunWriteTransaction(write, [&](int) {
            // Another desk may have posted on the partidas since the register was read.
            fb::Query b(write, QStringLiteral("Select RR_SD, RL_SD from ViewTax_By_Id_Ex(:id)"));
            b.bind(QStringLiteral("id"), row.id).exec();
            // When the view returns no row the deletion still goes ahead. A balance found here
            // throws RuleError, which aborts the transaction and is shown as a warning.
            if (b.next() && (Round2(b.value(0).toDouble()) != 0 || Round2(b.value(1).toDouble()) != 0))
                throw RuleError(kHasBalance);
            b.close();
            fb::Query del(write, QStringLiteral("Execute procedure DELTAXFREE(:NID, :NREGTYPE, :CONR)"));
            del.bind(QStringLiteral("NID"), row.id)
                .bind(QStringLiteral("NREGTYPE"), row.regType)
                .bind(QStringLiteral("CONR"), row.onr)
                .exec();
        });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- kinds

void TVidTaxFreeRules::LoadList(fb::Transaction& own, grid::RowModel& rows) {
    // own is committed and restarted, and it stays open after the rows are loaded.
    own.commitIfActive();
    own.start();
    fb::Query q(own, QStringLiteral("Select * from ViewVidTax Where RregType=:RegType\nOrder By Rcode;"));
    q.bind(QStringLiteral("RegType"), kRegType).exec();
    rows.load(q);
}

std::optional<KindInput> TVidTaxFreeRules::Read(int code) {
    // read_ is started only when not already active, so successive reads share it.
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select * from VidTax where code=:code and RegType=:RegType;"));
    q.bind(QStringLiteral("code"), code).bind(QStringLiteral("RegType"), kRegType).exec();
    if (!q.next())
        return std::nullopt;
    auto i = [&q](const char* c) {
        const fb::Value v = q.value(QString::fromLatin1(c));
        return v.isNull() ? 0 : v.toInt();
    };
    KindInput k;
    // The shared helper fills the account fields, and the three payment fields follow with nulls
    // read as 0.
    ReadKindAccounts(q, k);
    k.hasDds = i("HASDDS");
    k.perMonth = i("PERMONTH");
    k.monthDate = i("MONTHDATE");
    return k;
}

QString TVidTaxFreeRules::Check(int code, const KindInput& in) {
    // A code of 0 or below is checked as a new kind; an existing kind is checked on what its
    // update writes.
    return CheckKindAccounts(in, code <= 0, accountRules());
}

int TVidTaxFreeRules::Save(int code, const KindInput& in) {
    const QString refusal = Check(code, in);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return 0;
    }
    const bool isNew = code <= 0;
    if (isNew && !ConfirmNewVidTaxKind())
        return 0;
    int saved = 0;
    try {
        fb::RunWriteTransaction(write_, [&](int) {
            if (isNew) {
                // Only a new kind is checked for withdrawn accounts, and the check runs inside the
                // write transaction so it sees the current accounts.
                const QString gone = WithdrawnKindAccount(write_, in, accountRules());
                if (!gone.isEmpty())
                    throw RuleError(gone);
                // The code is taken in the same transaction as the insert.
                const int c = NextVidTaxCode(write_);
                fb::Query q(
                    write_,
                    QStringLiteral("Insert into VidTax (CODE, NAME, NDEF, ADEF, NR, AR, PR, AL, PL, AR7, "
                                   "AL7, HASL, HasDds, PerMonth, MonthDate, RegType) values (:CODE, "
                                   ":NAME, :NDEF, :ADEF, :NR, :AR, :PR, :AL, :PL, :AR7, :AL7, :HASL, "
                                   ":HasDds, :PerMonth, :MonthDate, :RegType)"));
                BindKindAccounts(q, in);
                // NDEF and ADEF are stored empty and NR as 0. Any hasDds other than 1 is stored as
                // 0.
                q.bind(QStringLiteral("CODE"), c)
                    .bind(QStringLiteral("NAME"), in.name)
                    .bind(QStringLiteral("NDEF"), QString())
                    .bind(QStringLiteral("ADEF"), QString())
                    .bind(QStringLiteral("NR"), 0)
                    .bind(QStringLiteral("HasDds"), in.hasDds == 1 ? 1 : 0)
                    .bind(QStringLiteral("PerMonth"), in.perMonth)
                    .bind(QStringLiteral("MonthDate"), in.monthDate)
                    .bind(QStringLiteral("RegType"), kRegType)
                    .exec();
                saved = c;
            } else {
                // The update leaves the account columns as stored; only the name, VAT flag and
                // payment terms change.
                fb::Query q(write_,
                            QStringLiteral("Update VidTax set Name=:Name, Ndef=:Ndef, aDef=:aDef, nr=0, "
                                           "HasDds=:HasDds, PerMonth=:PerMonth, MonthDAte=:MonthDate "
                                           "where code=:code and RegType=:RegType;"));
                q.bind(QStringLiteral("Name"), in.name)
                    .bind(QStringLiteral("Ndef"), QString())
                    .bind(QStringLiteral("aDef"), QString())
                    .bind(QStringLiteral("HasDds"), in.hasDds == 1 ? 1 : 0)
                    .bind(QStringLiteral("PerMonth"), in.perMonth)
                    .bind(QStringLiteral("MonthDate"), in.monthDate)
                    .bind(QStringLiteral("code"), code)
                    .bind(QStringLiteral("RegType"), kRegType)
                    .exec();
                // No row updated means the kind was removed or changed register meanwhile, and the
                // RuleError aborts the transaction.
                if (q.rowsAffected() == 0)
                    throw RuleError(kVidTaxKindGone);
                saved = code;
            }
        });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return 0;
    }
    return saved;
}

bool TVidTaxFreeRules::Remove(int code, const QString& name) {
    return RemoveVidTaxKind(read_, write_, code, name, kRegType);
}

// ---------------------------------------------------------------- opening

int OpenTaxFree(fb::Transaction& write, int personId, int kind) {
    // A kind of 0 or below returns 0 without any warning.
    if (kind <= 0)
        return 0;
    if (personId == 0) {
        ShowWarning(kChoosePerson);
        return 0;
    }
    const QString onr = InstitutionConfig.RRemoteLocationId;
    // LoadAccTax fills the shared AccTax record, and a receivable account of 0 or below is treated
    // as a kind that is gone.
    LoadAccTax(kind);
    if (AccTax.AR <= 0) {
        ShowWarning(kVidTaxKindGone);
        return 0;
    }
    int rid = 0;
    {
        // The next partida number is computed and committed on its own, before any question is
        // asked.
        fb::TransactionGuard guard(write);
        rid = NextReceivableRid(write, AccTax, onr, personId);
        guard.commit();
    }
    if (rid > ledger::kMaxPartidaRid) {
        ShowWarning(kTax99Partidas);
        return 0;
    }
    if (!ConfirmYesNo(QStringLiteral("Сигурни ли сте, че желаете да запиша така въведените от Вас данни?")))
        return 0;
    // TCust is filled from the person, and its name goes into the opening.
    ClearCust();
    LoadCustById(personId);
    ObligationOpening o;
    // The id is taken only after the confirmation, and an id of 0 stops the opening before
    // anything is written.
    o.id = NextTaxesId();
    if (o.id == 0) {
        ShowWarning(kNoId);
        return 0;
    }
    o.contractId = 0;
    o.regType = kRegType;
    o.personId = personId;
    o.personName = TCust.RNAME;
    o.onr = onr;
    o.kind = kind;
    o.isDds = AccTax.HasDds == 1 ? 1 : 0;
    o.isOlix = AccTax.HASL == 1 ? 1 : 0;
    try {
        OpenObligation(write, o, AccTax);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return 0;
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("Error generating Parts value for taxes ") + e.message());
        throw;
    }
    // The opening-balances window opens only on yes; the new id is returned either way.
    if (ConfirmYesNo(QStringLiteral("Счетоводните сметки по финансовото задължение са записани!\n"
                                    "Желаете ли да заредите начални салда по счетоводните сметки отчитащи "
                                    "вземането")))
        modules::ShowTaxOpeningBalances(o.id);
    return o.id;
}

}  // namespace taxfree
