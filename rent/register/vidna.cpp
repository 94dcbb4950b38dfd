/*
 * Validates, reads and writes rows of the VidNa table, which holds contract kinds, through two
 * transactions: read_ for lookups and write_ for changes, with each change wrapped in a
 * TransactionGuard that is committed on success or rolled back on refusal. Save runs Check first,
 * asks for confirmation when the kind is new, then inserts with the next free code or updates by
 * code. Remove, Save and SaveAutoNum repeat their key test inside the write transaction, because
 * another desk may have changed the row after it was read. Free helpers normalize template file
 * names, split the enabled-user list and preview the next automatic number. Refusals are shown
 * with ShowWarning and reported to the caller as 0, false or nullopt.
 */
#include "rent/register/vidna.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"

namespace {

// Shown by MayModify when the employee's CanModify right is 0.
const QString kNoModify = QStringLiteral(
    "Нямате предоставени права да коригирате данни! Моля обърнете се към администратора на системата за "
    "съдействие");
// Shown by Remove when the employee's CanDelete right is 0.
const QString kNoDelete = QStringLiteral(
    "Нямате предоставени права да изтривате данни! Моля обърнете се към администратора на системата за "
    "съдействие");
// Shown by Remove both before confirmation and inside the write transaction, whenever Dogrent
// still references the kind.
const QString kKindUsed = QStringLiteral(
    "Не е разрешено премахването на този вид договори , защото в регистъра има сключени от този вид");
// The refusals of a kind's accounts.
const TKindAccountRules kAccountRules{
    QStringLiteral("Не сте избрали счетоводна сметка за отчитане на договорите от този вид"),
    QStringLiteral("Не сте избрали партида за счетоводна сметка за отчитане на договорите от този вид"),
    QStringLiteral("Не сте избрали счетоводна сметка за финансови приходи за договорите от този вид"),
    QStringLiteral("Не сте избрали счетоводна сметка за отчитане на лихви по договорите от този вид"),
    QStringLiteral(
        "Не сте избрали партида за счетоводна сметка за отчитане на лихви по договорите от този вид"),
    QStringLiteral(
        "Не сте избрали счетоводна сметка за финансови приходи от лихви за договорите от този вид"),
    QStringLiteral(
        "Партидите на финансовото отношение и лихви по него са идентични.Изберете правилни партиди!"),
    kPassiveRevenueAccountSql};
// Check fills %1 with kVidNaTemplateLength.
const QString kTemplateTooLong = QStringLiteral(
    "Пътят до файла-шаблон е по-дълъг от %1 знака! Поставете шаблона в папката на програмата или "
    "изберете файл с по-кратък път");
// Shown by Save when the update matched no row, because the kind was deleted after it was read.
const QString kKindGone = QStringLiteral("Този вид договор вече не съществува в регистъра");

// True when at least one Dogrent row has this kind in CODENAEM; "first 1" stops at the first match
// since only existence matters. It runs in whichever transaction the caller passes, so Remove can
// test in read_ and again in write_.
bool kindHasContracts(fb::Transaction& tr, int code) {
    fb::Query q(tr, QStringLiteral("Select first 1 ID from Dogrent where CODENAEM=:code"));
    q.bind(QStringLiteral("code"), code);
    q.exec();
    return q.next();
}

}  // namespace

// Returns the text to store for a template path, or nullopt when it is longer than
// kVidNaTemplateLength. Line breaks and quote characters become spaces. An absolute path whose
// folder equals programFolder after cleanPath is cut to its file name, e.g. folder "C:/App" and
// "C:/App/./x.doc" give "x.doc". Empty input stays empty and is accepted.
std::optional<QString> VidNaTemplateName(const QString& chosen, const QString& programFolder) {
    QString text = chosen.trimmed();
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\'' || c == u'"')
            c = u' ';
    // Trimmed again because replaced characters at either end are now spaces.
    text = text.trimmed();
    if (!text.isEmpty() && !programFolder.isEmpty()) {
        const QFileInfo file(text);
        if (file.isAbsolute() && QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(programFolder))
            text = file.fileName();  // the templates are looked up in the program folder first
    }
    // Measured after shortening, so a long path inside the program folder can still pass.
    if (text.size() > kVidNaTemplateLength)
        return std::nullopt;
    return text;
}

// Splits a comma-separated ID list and drops blank entries, so " 3, ,5 " gives ["3","5"] and an
// empty text gives none. The '0' written by ToggleUserRights and ResetOpenKindsLists comes back as
// ["0"].
QStringList VidNaEnabledUsers(const QString& list) {
    QStringList entries;
    for (const QString& e : list.trimmed().split(u',', Qt::SkipEmptyParts))
        if (!e.trimmed().isEmpty())
            entries << e.trimmed();
    return entries;
}

// fromNum is widened to qint64 before adding 1, so a value at the int maximum cannot overflow; a
// stored 41 previews number 42.
QString PreviewVidNaNumber(const TVidNaAutoNum& s) {
    // The same composition as the number drawn for a new contract.
    return ComposeVidNaNumber(s.serial.trimmed(), qint64(s.fromNum) + 1, s.fill.trimmed(), s.length);
}

// Restarts `own` so the grid shows rows that others committed since the last load.
void TVidNaRules::LoadList(fb::Transaction& own, grid::RowModel& rows) {
    own.commitIfActive();
    own.start();
    fb::Query q(own, QStringLiteral("Select * from ViewVidNa order by RCODE"));
    q.exec();
    rows.load(q);
}

// ensureStarted reuses an open read_ transaction rather than restarting it. The account fields
// come from ReadKindAccounts and the rest are read here. Returns nullopt when no row has this
// code.
std::optional<TVidNaInput> TVidNaRules::Read(int code) {
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select * from VidNa where code=:code"));
    q.bind(QStringLiteral("code"), code);
    q.exec();
    if (!q.next())
        return std::nullopt;
    TVidNaInput k;
    ReadKindAccounts(q, k);
    k.kindInterest = q.value(QStringLiteral("KINDINTEREST")).toInt();
    k.interestPerYear = q.value(QStringLiteral("INTERESTPERYEAR")).toDouble();
    k.kindRent = q.value(QStringLiteral("KINDRENT")).toInt();
    k.nDef = q.value(QStringLiteral("NDEF")).toString().trimmed();
    k.aDef = q.value(QStringLiteral("ADEF")).toString().trimmed();
    return k;
}

// Returns the first refusal text, or an empty string when the input may be saved; a code of 0 or
// less means a new kind. The order is: the yearly rate when kindInterest is 1 (it must be at least
// 0.01), then the accounts, then both template names.
QString TVidNaRules::Check(int code, const TVidNaInput& in, const QString& programFolder) {
    const bool isNew = code <= 0;
    if (in.kindInterest == 1 && in.interestPerYear < 0.01)
        return QStringLiteral(
            "При модел с договорна лихва е необходимо да въведете съответната стойност на годишния процент "
            "договорна лихва");
    const QString accounts = CheckKindAccounts(in, isNew, kAccountRules);
    if (!accounts.isEmpty())
        return accounts;
    // Called here only to test the length; Save calls it again to get the stored text.
    if (!VidNaTemplateName(in.nDef, programFolder) || !VidNaTemplateName(in.aDef, programFolder))
        return kTemplateTooLong.arg(kVidNaTemplateLength);
    return QString();
}

// Returns the saved code, or 0 when Check refuses, the user cancels, or the database state forbids
// the write.
int TVidNaRules::Save(int code, const TVidNaInput& input, const QString& programFolder) {
    const QString refusal = Check(code, input, programFolder);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return 0;
    }
    const bool isNew = code <= 0;
    if (isNew && !ConfirmYesNo(QStringLiteral(
                     "Сигурни ли сте, че желаете да разкриете нов вид договор с така въведените от Вас "
                     "характеристики! Счетоводната с-ка няма да можете да промените в последствие")))
        return 0;
    TVidNaInput in = input;
    // The rate is kept only for the contractual-interest model 1; any other model stores 0.
    if (in.kindInterest != 1)
        in.interestPerYear = 0;
    // Check has already rejected any name for which VidNaTemplateName returns nullopt, so both
    // optionals hold a value here.
    const QString nDef = *VidNaTemplateName(in.nDef, programFolder);
    const QString aDef = *VidNaTemplateName(in.aDef, programFolder);

    fb::TransactionGuard guard(write_);
    if (isNew) {
        // The accounts are checked again where they are written: another desk may have changed them.
        const QString gone = WithdrawnKindAccount(write_, in, kAccountRules);
        if (!gone.isEmpty()) {
            guard.rollback();
            ShowWarning(gone);
            return 0;
        }
        // The maximum is read inside write_, just before the insert; for example, a maximum of 7
        // gives the new kind code 8.
        fb::Query max(write_, QStringLiteral("Select Max(Code) nMax from VidNa"));
        code = max.scalar().toInt() + 1;  // null (an empty table) gives 1
        fb::Query ins(
            write_,
            QStringLiteral("Insert into VidNa (CODE, NAME, NDEF, ADEF, NR, AR, PR, AL, PL, AR7, AL7, HASL, "
                           "KINDRENT, KINDINTEREST, INTERESTPERYEAR) values (:code, :name, :ndef, "
                           ":adef, 0, :ar, :pr, :al, :pl, :ar7, :al7, :hasl, :kindrent, "
                           ":kindinterest, :interest)"));
        BindKindAccounts(ins, in);
        ins.bind(QStringLiteral("code"), code)
            .bind(QStringLiteral("name"), in.name)
            .bind(QStringLiteral("ndef"), nDef)
            .bind(QStringLiteral("adef"), aDef)
            .bind(QStringLiteral("kindrent"), in.kindRent)
            .bind(QStringLiteral("kindinterest"), in.kindInterest)
            .bind(QStringLiteral("interest"), in.interestPerYear);
        ins.exec();
    } else {
        // The account columns are written only by the insert, so an edit never changes them, in
        // line with the warning shown to new kinds. NR is set to 0 on both paths.
        fb::Query upd(write_, QStringLiteral("Update VidNa set NAME=:name, NDEF=:ndef, ADEF=:adef, NR=0, "
                                             "KINDRENT=:kindrent, KINDINTEREST=:kindinterest, "
                                             "INTERESTPERYEAR=:interest where CODE=:code"));
        upd.bind(QStringLiteral("code"), code)
            .bind(QStringLiteral("name"), in.name)
            .bind(QStringLiteral("ndef"), nDef)
            .bind(QStringLiteral("adef"), aDef)
            .bind(QStringLiteral("kindrent"), in.kindRent)
            .bind(QStringLiteral("kindinterest"), in.kindInterest)
            .bind(QStringLiteral("interest"), in.interestPerYear);
        upd.exec();
        // No row matched, so the kind was removed after the form read it.
        if (upd.rowsAffected() == 0) {
            guard.rollback();
            ShowWarning(kKindGone);
            return 0;
        }
    }
    guard.commit();
    return code;
}

// Returns true only when the delete is committed. Code 0 is never removed. The usage test runs
// once in read_ before the dialog and again in write_ after it.
bool TVidNaRules::Remove(int code, const QString& name) {
    if (code == 0)
        return false;  // the service row stays
    if (EmplRights.CanDelete == 0) {
        ShowWarning(kNoDelete);
        return false;
    }
    read_.commitIfActive();
    read_.start();
    const bool used = kindHasContracts(read_, code);
    // Committed before the confirmation dialog, so no read snapshot stays open while the user
    // decides.
    read_.commit();
    if (used) {
        ShowWarning(kKindUsed);
        return false;
    }
    if (!ConfirmYesNo(QStringLiteral("Потвърдете премахването на вида договор за наеми: ") + name.trimmed()))
        return false;
    fb::TransactionGuard guard(write_);
    if (kindHasContracts(write_, code)) {  // concluded meanwhile at another desk
        guard.rollback();
        ShowWarning(kKindUsed);
        return false;
    }
    fb::Query del(write_, QStringLiteral("Delete from Vidna where code=:code"));
    del.bind(QStringLiteral("code"), code);
    del.exec();
    guard.commit();
    return true;
}

// Only SetBank and SetApplyOsn in this file call it; it warns and returns false when the employee
// may not modify.
bool TVidNaRules::MayModify() {
    if (EmplRights.CanModify != 0)
        return true;
    ShowWarning(kNoModify);
    return false;
}

// Returns false only when MayModify refuses. The update is committed even when no row has this
// code.
bool TVidNaRules::SetBank(int code, int bankId) {
    if (!MayModify())
        return false;
    fb::TransactionGuard guard(write_);
    fb::Query q(write_, QStringLiteral("Update Vidna set Bank_id=:Bank_id where code=:code"));
    q.bind(QStringLiteral("Bank_id"), bankId).bind(QStringLiteral("code"), code);
    q.exec();
    guard.commit();
    return true;
}

bool TVidNaRules::SetApplyOsn(int code, const QString& basis) {
    if (!MayModify())
        return false;
    fb::TransactionGuard guard(write_);
    fb::Query q(write_, QStringLiteral("Update Vidna set Applyosn=:ApplyOsn where code=:code"));
    q.bind(QStringLiteral("ApplyOsn"), basis.trimmed()).bind(QStringLiteral("code"), code);
    q.exec();
    guard.commit();
    return true;
}

// Writes kindrent in its own committed transaction; if no row has the code, the table is
// unchanged.
void TVidNaRules::SetKindRent(int code, int kindRent) {
    fb::TransactionGuard guard(write_);
    fb::Query q(write_, QStringLiteral("Update Vidna set kindrent=:kindrent where code=:code"));
    q.bind(QStringLiteral("kindrent"), kindRent).bind(QStringLiteral("code"), code);
    q.exec();
    guard.commit();
}

// Restarts read_ so the values reflect the latest commits. use is true only when USEAUTONUM is
// exactly 1, and the transaction is committed before the settings are returned.
std::optional<TVidNaAutoNum> TVidNaRules::ReadAutoNum(int code) {
    read_.commitIfActive();
    read_.start();
    fb::Query q(read_, QStringLiteral("Select * from vidna where code=:code"));
    q.bind(QStringLiteral("code"), code);
    q.exec();
    if (!q.next())
        return std::nullopt;
    TVidNaAutoNum s;
    s.use = q.value(QStringLiteral("USEAUTONUM")).toInt() == 1;
    s.serial = q.value(QStringLiteral("SERIALNUM")).toString().trimmed();
    s.fromNum = q.value(QStringLiteral("FROMNUM")).toInt();
    s.toNum = q.value(QStringLiteral("TONUM")).toInt();
    s.fill = q.value(QStringLiteral("BLANKZERO")).toString().trimmed();
    s.length = q.value(QStringLiteral("LENGTHNUM")).toInt();
    q.close();
    read_.commit();
    return s;
}

// Refuses to move FromNum below the stored value and refuses a range where fromNum exceeds toNum.
// Any fb::Error raised inside the guarded block is shown as a generic write error, and the method
// returns false.
bool TVidNaRules::SaveAutoNum(int code, const TVidNaAutoNum& s) {
    const QString backwards = QStringLiteral("Не можете да връщате номера назад");
    try {
        fb::TransactionGuard guard(write_);
        fb::Query stored(write_, QStringLiteral("Select FROMNUM from Vidna where code=:code"));
        stored.bind(QStringLiteral("code"), code);
        const int drawn = stored.scalar().toInt();
        stored.close();
        // For example, with 50 stored, a new fromNum of 40 is refused, while 60 with toNum 55
        // reaches the next test and is refused there.
        if (s.fromNum < drawn) {
            guard.rollback();
            ShowWarning(backwards);
            return false;
        }
        if (s.fromNum > s.toNum) {
            guard.rollback();
            ShowWarning(QStringLiteral("Невъзможен диапазон от номера сте задали"));
            return false;
        }
        // Written only while the stored number is not above the new one: a number drawn after
        // the check above would otherwise be issued again.
        fb::Query q(write_,
                    QStringLiteral("Update Vidna set UseAutoNum=:use, SerialNum=:serial, FromNum=:fromnum, "
                                   "ToNum=:tonum, BlankZero=:fill, LengthNum=:length where code=:code and "
                                   "FromNum<=:fromnum"));
        q.bind(QStringLiteral("use"), s.use ? 1 : 0)
            .bind(QStringLiteral("serial"), s.serial.trimmed())
            .bind(QStringLiteral("fromnum"), s.fromNum)
            .bind(QStringLiteral("tonum"), s.toNum)
            .bind(QStringLiteral("fill"), s.fill.trimmed())
            .bind(QStringLiteral("length"), s.length)
            .bind(QStringLiteral("code"), code);
        q.exec();
        // No row matched: either another desk drew a number past s.fromNum after the read above,
        // or the kind is gone.
        if (q.rowsAffected() == 0) {
            guard.rollback();
            ShowWarning(backwards);
            return false;
        }
        guard.commit();
    } catch (const fb::Error&) {
        // The window speaks for the database here; the guard has rolled back.
        ShowError(QStringLiteral("Грешка при запис на данни "));
        return false;
    }
    return true;
}

// Toggles between HasUserRights null or 0, which becomes 1, and 1, which becomes 0 with
// EnabledUsers reset to '0'. Any other stored value is left as it is. Returns false for a missing
// row, an unexpected value or a cancelled dialog.
bool TVidNaRules::ToggleUserRights(int code) {
    read_.commitIfActive();
    read_.start();
    fb::Query q(read_, QStringLiteral("Select HasUserRights from Vidna where code=:code"));
    q.bind(QStringLiteral("code"), code);
    q.exec();
    if (!q.next()) {
        read_.commit();
        return false;
    }
    const fb::Value v = q.value(0);
    q.close();
    read_.commit();
    // A null value counts as unrestricted, like 0.
    const bool restricted = !v.isNull() && v.toInt() == 1;
    if (!v.isNull() && v.toInt() != 0 && !restricted)
        return false;
    if (!ConfirmDlg(restricted ? QStringLiteral("Потвърдете достъпа до селектираното наемно отношение без "
                                                "допълнителни ограничения за потребителите")
                               : QStringLiteral("Потвърдете достъпа до селектираното наемно отношение само "
                                                "за определени от Вас Лица")))
        return false;
    fb::TransactionGuard guard(write_);
    fb::Query upd(write_, restricted ? QStringLiteral("Update Vidna set HasUserRights=0, EnabledUsers='0' "
                                                      "where code=:code")
                                     : QStringLiteral("Update Vidna set HasUserRights=1 where code=:code"));
    upd.bind(QStringLiteral("code"), code);
    upd.exec();
    guard.commit();
    return true;
}

// Rows whose HasUserRights is null fail the SQL equality and keep their list.
void TVidNaRules::ResetOpenKindsLists() {
    fb::TransactionGuard guard(write_);
    fb::Query q(write_, QStringLiteral("Update Vidna set enabledUsers='0' where hasuserrights=0"));
    q.exec();
    guard.commit();
}

// Lists every employee by name, marked enabled when their trimmed ID text appears in the kind's
// EnabledUsers. The match is exact text, so padded IDs in the list would not match. A null ID or
// name is shown with fixed filler text.
std::vector<TVidNaUser> TVidNaRules::ReadUsers(int code) {
    read_.commitIfActive();
    read_.start();
    QStringList enabled;
    {
        fb::Query k(read_, QStringLiteral("Select EnabledUsers from Vidna where code=:code"));
        k.bind(QStringLiteral("code"), code);
        enabled = VidNaEnabledUsers(k.scalar().toString());
    }
    std::vector<TVidNaUser> users;
    fb::Query q(read_, QStringLiteral("Select ID, NAME from Empl order by NAME"));
    q.exec();
    while (q.next()) {
        TVidNaUser u;
        u.idText = q.value(0).isNull() ? QStringLiteral("?") : q.value(0).toString().trimmed();
        u.name = q.value(1).isNull() ? QStringLiteral("?????????????") : q.value(1).toString();
        u.enabled = enabled.contains(u.idText);
        users.push_back(u);
    }
    q.close();
    read_.commit();
    return users;
}

// Stores the enabled IDs joined by commas, which is the format VidNaEnabledUsers reads back; with
// none enabled the stored text is empty. HasUserRights is not touched.
void TVidNaRules::SaveUsers(int code, const std::vector<TVidNaUser>& users) {
    QStringList checked;
    for (const TVidNaUser& u : users)
        if (u.enabled)
            checked << u.idText;
    fb::TransactionGuard guard(write_);
    fb::Query q(write_, QStringLiteral("Update Vidna set EnabledUsers=:users where code=:code"));
    q.bind(QStringLiteral("users"), checked.join(u',')).bind(QStringLiteral("code"), code);
    q.exec();
    guard.commit();
}
