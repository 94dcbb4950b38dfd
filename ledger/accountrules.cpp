/*
 * Checks and writes chart-of-accounts entries: text and field-state helpers for the account
 * dialogs, the filter of the chart view, and TAccountRules, which validates input, asks the user
 * to confirm and only then writes. Lookups run in read_, started on demand; each write runs in
 * write_ under a TransactionGuard that commits on success and, in SaveNew, SaveEdit and Remove,
 * rolls back on a database error and rethrows it. A refusal shows one warning and returns false
 * before anything is written. Remove refuses an account still named by turnovers, accounting
 * lines, rent contracts, partidas or fee postings.
 */
#include "ledger/accountrules.h"

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

// The two chart statements differ only in their ordering column.
const QString kChartFirstSql = QStringLiteral("Select * from Smp Order by rans");
const QString kChartAllSql = QStringLiteral("Select * from Smp Order by rsins");

// Maps each character constant to its short letter; any other value gives an empty string.
QString HarShortText(int har) {
    switch (har) {
        case kHarPassive:
            return QStringLiteral("П");
        case kHarActive:
            return QStringLiteral("А");
        case kHarActivePassive:
            return QStringLiteral("А/П");
    }
    return QString();
}

// Example: a synthetic active account enables the debit only, an active/passive one both balances;
// an analytic account enables the partida kind and neither balance, and enables automatic creation
// only once a kind is chosen.
TAccountFieldState AccountFieldState(int level, int har, bool kindChosen) {
    TAccountFieldState s;
    s.kindEnabled = level == kLevelAnalytic;
    // Opening balances of analytic accounts live in their partidas.
    if (level == kLevelSynthetic) {
        s.debitEnabled = har == kHarActive || har == kHarActivePassive;
        s.creditEnabled = har == kHarPassive || har == kHarActivePassive;
    }
    s.autoGenEnabled = s.kindEnabled && kindChosen;
    return s;
}

// The caption of the automatic-creation check box, stating the ticked or unticked meaning.
QString AutoGenCaption(bool ticked) {
    return ticked
               ? QStringLiteral("Аналитичните сметки по партидата се създават автоматично от програмата")
               : QStringLiteral("Аналитичните сметки по партидата не се създават автоматично от програмата");
}

std::optional<QString> AccountBinParagraphOnKey(const QString& fieldText) {
    // Example: "123456789" is longer than eight characters and gives "56", its fifth and sixth
    // characters; a text of eight or fewer gives no value.
    if (fieldText.size() > 8)
        return fieldText.mid(4, 2);
    return std::nullopt;
}

TChartFilter BuildChartFilter(int har, const QString& harName, BalanceFilter balances) {
    TChartFilter f;
    // Rcode>0 is always the first condition, so every later one can start with AND.
    f.sql = QStringLiteral("Select * from smp Where Rcode>0");
    f.caption = QStringLiteral("Сметкоплан");
    const QString AND = QStringLiteral("AND");
    const QString comma = QStringLiteral(",");
    // A negative character means no character filter; f.har then keeps its default and the
    // statement has no :RHAR.
    if (har >= 0) {
        // The character is bound, never written into the statement.
        f.sql = QStringLiteral("%1 %2 (RHAR=:RHAR)").arg(f.sql, AND);
        f.har = har;
        f.caption = QStringLiteral("%1 %2 Характер на с-ки: %3").arg(f.caption, comma, harName);
    }
    if (balances == BalanceFilter::NonZero) {
        // Example: har 1 with NonZero gives "Select * from smp Where Rcode>0 AND (RHAR=:RHAR) AND
        // (RNDTS<>0 OR RNKTS<>0)", the two arg calls after the first filling %3 and %4 with 0.
        f.sql = QStringLiteral("%1 %2 (RNDTS<>%3 OR RNKTS<>%4)").arg(f.sql, AND).arg(0).arg(0);
        f.caption = QStringLiteral("%1 %2 с ненулеви салда").arg(f.caption, comma);
    } else if (balances == BalanceFilter::Zero) {
        f.sql = QStringLiteral("%1 %2 (RNDTS=%3 AND RNKTS=%4)").arg(f.sql, AND).arg(0).arg(0);
        f.caption = QStringLiteral("%1 %2 с нулеви салда").arg(f.caption, comma);
    }
    return f;
}

namespace {

QString Office() {
    // The institution's location id is written as Onr of new accounts.
    return InstitutionConfig.RRemoteLocationId;
}

// Checks 1 to 3 of both account dialogs.
bool CheckHead(const TAccountInput& in) {
    // The checks run in order and stop at the first failure, each with its own warning.
    if (in.sins.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Въведете сметка"));
        return false;
    }
    if (in.har < 0) {
        ShowWarning(QStringLiteral("Не сте избрали характер на сметката"));
        return false;
    }
    // An analytic account must name a partida kind, stored as a positive partId.
    if (in.level == kLevelAnalytic && in.partId <= 0) {
        ShowWarning(
            QStringLiteral("Избрали сте аналитично отчитане по сметката, но не сте определили вида на "
                           "партидата за аналитичното отчитане по сметката"));
        return false;
    }
    return true;
}

}  // namespace

// One matching row is enough; the statement's rows are not counted.
bool TAccountRules::BinExists(const QString& bin) {
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select Bin from Bines where Bin=:Bin"));
    q.bind(QStringLiteral("Bin"), bin);
    q.exec();
    return q.next();
}

// CheckHead plus the BIN check; an empty BIN is allowed and not looked up.
bool TAccountRules::CheckCommon(const TAccountInput& in) {
    if (!CheckHead(in))
        return false;
    const QString bin = in.bin.trimmed();
    if (!bin.isEmpty() && !BinExists(bin)) {
        ShowWarning(QStringLiteral("Въведеният от Вас БИН: %1 не е разкрит в регистър - БИН").arg(bin));
        return false;
    }
    return true;
}

// The order is: head checks, duplicate account, balances, BIN, confirmation, then the write; every
// refusal returns false before the write transaction opens.
bool TAccountRules::SaveNew(const TAccountInput& in) {
    if (!CheckHead(in))
        return false;
    const QString sins = in.sins.trimmed();
    const QString subAns = in.subAns.trimmed();
    const QString onr = Office();

    read_.ensureStarted();
    {
        // accExists looks up the office, account and sub-account; any nonzero nBr means the
        // account is already open.
        fb::Query q(read_, QStringLiteral("Select nBr from accExists(:cOnr, :cSins, :cSubAns)"));
        q.bind(QStringLiteral("cOnr"), onr)
            .bind(QStringLiteral("cSins"), sins)
            .bind(QStringLiteral("cSubAns"), subAns);
        if (q.scalar().toInt() != 0) {
            ShowWarning(QStringLiteral("Сметка ") + sins + QStringLiteral("/") + subAns +
                        QStringLiteral(" вече съществува! Моля проверете откритите от Вас сметки"));
            return false;
        }
    }

    // Only the balances the level and character allow are taken: a passive account never
    // opens with a debit balance, an analytic one with none at all.
    const TAccountFieldState st = AccountFieldState(in.level, in.har, in.partId > 0);
    // Balances are rounded to two decimals before the checks and the write; a disabled one is
    // forced to 0 whatever was typed.
    const double debit = st.debitEnabled ? Round2(in.debit) : 0.0;
    const double credit = st.creditEnabled ? Round2(in.credit) : 0.0;
    if (debit < 0 || credit < 0) {
        ShowWarning(QStringLiteral("Не е възможно да въвеждате като начални салда отрицателни суми"));
        return false;
    }
    // Only an active/passive account can reach this with both balances above zero, since the
    // others have one forced to 0; example: debit 100 and credit 50 is refused.
    if (debit > 0 && credit > 0) {
        ShowWarning(QStringLiteral("При активно/пасивни с-ки началното салдо може да е само компенсирано"));
        return false;
    }
    const QString bin = in.bin.trimmed();
    if (!bin.isEmpty() && !BinExists(bin)) {
        ShowWarning(QStringLiteral("Въведеният от Вас БИН: %1 не е разкрит в регистър - БИН").arg(bin));
        return false;
    }
    if (!ConfirmYesNo(
            QStringLiteral("Потвърдете разкриването на сметката с така въведените от Вас характеристики")))
        return false;

    // The partida kind is stored only for an analytic account; any other gets -1.
    const bool analyticKind = in.level == kLevelAnalytic && in.partId > 0;
    fb::TransactionGuard guard(write_);
    try {
        fb::Query ins(
            write_, QStringLiteral(
                        "Insert into Ans(Sins,Onr,SubAns,Ans,Bin,BinPar,Name,Har,PartId,NDebit,NKredit,"
                        "NSaldo,AccState,IsAutoGen,AnsExternal) values(:Sins,:Onr,:SubAns,:Ans,:Bin,:BinPar,"
                        ":Name,:Har,:PartId,:NDebit,:NKredit,:NSaldo,:AccState,:IsAutoGen,:AnsExternal)"));
        // Ans joins account and sub-account; NSaldo is credit minus debit, so debit 150.25 and
        // credit 0 store -150.25.
        ins.bind(QStringLiteral("Sins"), sins)
            .bind(QStringLiteral("Onr"), onr)
            .bind(QStringLiteral("SubAns"), subAns)
            .bind(QStringLiteral("Ans"), sins + subAns)
            .bind(QStringLiteral("Bin"), bin)
            .bind(QStringLiteral("BinPar"), in.binPar.trimmed())
            .bind(QStringLiteral("Name"), in.name.trimmed())
            .bind(QStringLiteral("Har"), in.har)
            .bind(QStringLiteral("PartId"), analyticKind ? in.partId : -1)
            .bind(QStringLiteral("NDebit"), debit)
            .bind(QStringLiteral("NKredit"), credit)
            .bind(QStringLiteral("NSaldo"), Round2(credit - debit))
            .bind(QStringLiteral("AccState"), in.level)
            .bind(QStringLiteral("IsAutoGen"), st.autoGenEnabled && in.autoGen ? 1 : 0)
            .bind(QStringLiteral("AnsExternal"), in.ansExternal.trimmed());
        ins.exec();
        // ADDANSY runs in the same transaction, so the account and its working-year row are
        // committed together or not at all.
        fb::Query year(write_, QStringLiteral("Execute procedure ADDANSY(:cOnr, :cSins, :cSubAns, :nYear)"));
        year.bind(QStringLiteral("cOnr"), onr)
            .bind(QStringLiteral("cSins"), sins)
            .bind(QStringLiteral("cSubAns"), subAns)
            .bind(QStringLiteral("nYear"), WorkYear);
        year.exec();
        guard.commit();
    } catch (const fb::Error& e) {
        guard.rollback();
        const QString text = QStringLiteral("Грешка при добавяне на нова сметка ") + e.message();
        ShowError(text);
        WriteLog(text);
        // After rollback, message and log the error is rethrown, so the caller sees the failure
        // instead of a false.
        throw;
    }
    return true;
}

// No row for the code gives no value.
std::optional<TAccountInput> TAccountRules::Read(int code) {
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select * from Ans where Code=:code"));
    q.bind(QStringLiteral("code"), code);
    q.exec();
    if (!q.next())
        return std::nullopt;
    TAccountInput a;
    a.sins = q.value(QStringLiteral("SINS")).toString().trimmed();
    a.subAns = q.value(QStringLiteral("SUBANS")).toString().trimmed();
    a.name = q.value(QStringLiteral("NAME")).toString().trimmed();
    // A null HAR or PARTID reads as -1, the value CheckHead treats as not chosen.
    a.har = q.value(QStringLiteral("HAR")).isNull() ? -1 : q.value(QStringLiteral("HAR")).toInt();
    a.level = q.value(QStringLiteral("ACCSTATE")).toInt();
    a.partId = q.value(QStringLiteral("PARTID")).isNull() ? -1 : q.value(QStringLiteral("PARTID")).toInt();
    a.debit = q.value(QStringLiteral("NDEBIT")).toDouble();
    a.credit = q.value(QStringLiteral("NKREDIT")).toDouble();
    a.bin = q.value(QStringLiteral("BIN")).toString().trimmed();
    a.binPar = q.value(QStringLiteral("BINPAR")).toString().trimmed();
    a.autoGen = q.value(QStringLiteral("ISAUTOGEN")).toInt() == 1;
    a.ansExternal = q.value(QStringLiteral("ANSEXTERNAL")).toString().trimmed();
    return a;
}

// Only BIN, BinPar, Name, IsAutoGen and AnsExternal change; the account number, character, level
// and balances are left as they are.
bool TAccountRules::SaveEdit(int code, const TAccountInput& in) {
    if (!CheckCommon(in))
        return false;
    if (!ConfirmYesNo(
            QStringLiteral("Потвърдете редакцията на сметката с така въведените от Вас характеристики")))
        return false;
    fb::TransactionGuard guard(write_);
    try {
        fb::Query upd(write_,
                      QStringLiteral("Update Ans set Bin=:Bin,BinPar=:BinPar,Name=:Name,IsAutoGen=:IsAutoGen,"
                                     "AnsExternal=:AnsExternal where Code=:Code"));
        upd.bind(QStringLiteral("Bin"), in.bin.trimmed())
            .bind(QStringLiteral("BinPar"), in.binPar.trimmed())
            .bind(QStringLiteral("Name"), in.name.trimmed())
            .bind(QStringLiteral("IsAutoGen"), in.partId > 0 && in.autoGen ? 1 : 0)
            .bind(QStringLiteral("AnsExternal"), in.ansExternal.trimmed())
            .bind(QStringLiteral("Code"), code);
        upd.exec();
        // Removed meanwhile at another desk: nothing was saved, and the user must know.
        if (upd.rowsAffected() == 0) {
            // Rolling back first leaves no open work behind the warning.
            guard.rollback();
            ShowWarning(QStringLiteral("Сметката вече не съществува в сметкоплана"));
            return false;
        }
        guard.commit();
    } catch (const fb::Error& e) {
        guard.rollback();
        ShowError(QStringLiteral("Грешка при редакция на сметка ") + e.message());
        WriteLog(QStringLiteral("Грешка при редакция на  сметка ") + e.message());
        throw;
    }
    return true;
}

// Every named parameter is bound to the same code, so one statement may test several columns under
// different names. True when the first row's first column is above zero, as the constant 1 of
// "Select First 1 1" is.
bool TAccountRules::Exists(const QString& sql, int code) {
    read_.ensureStarted();
    fb::Query q(read_, sql);
    for (const QString& p : q.paramNames()) q.bind(p, code);
    q.exec();
    return q.next() && q.value(0).toInt() > 0;
}

// The cheapest checks run first; confirmation comes only after every check has passed.
bool TAccountRules::Remove(const TSmpRow& row) {
    // Turnovers that net to zero still leave accounting lines naming the account.
    if (Round2(row.nKredit) != 0 || Round2(row.nDebit) != 0 ||
        Exists(
            QStringLiteral("Select First 1 1 from Oper where DtCodeAns=:DtCodeAns or KtCodeAns=:KtCodeAns"),
            row.code)) {
        ShowWarning(
            QStringLiteral("Сметката е с ненулеви обороти и не се разрешава премахването и!") +
            QStringLiteral("\n") +
            QStringLiteral("Можете да премахнете ненужни сметки с натрупани обороти едва след годишното "
                           "приключване"));
        return false;
    }
    // The account may be named as any of the four accounts of a rent contract.
    if (Exists(QStringLiteral("Select Id from DogRent where CodeAnsR=:CodeAnsR or CodeAnsL=:CodeAnsL or "
                              "Code_gr=:Code_GR or Code_Gl=:Code_GL;"),
               row.code)) {
        ShowWarning(
            QStringLiteral("Сметката е включена към договор за наем и не се разрешава премахването и!"));
        return false;
    }
    // Partidas and catalogue items would be left pointing at an account that is gone.
    if (Exists(QStringLiteral("Select First 1 1 from Part where CodeAns=:CodeAns"), row.code)) {
        ShowWarning(QStringLiteral("По сметката има открити партиди и не се разрешава премахването и!"));
        return false;
    }
    if (Exists(QStringLiteral("Select First 1 1 from DefCont where CodeAns=:CodeAns"), row.code)) {
        ShowWarning(
            QStringLiteral("Сметката е включена в контировка за такси и услуги и не се разрешава "
                           "премахването и!"));
        return false;
    }
    if (!ConfirmYesNo(QStringLiteral("Потвърдете премахването на сметка: ") + row.ans))
        return false;
    fb::TransactionGuard guard(write_);
    try {
        // DELANS gets the row's own office and the working year.
        fb::Query del(write_, QStringLiteral("Execute procedure DELANS(:cOnr, :nCode, :nYear)"));
        del.bind(QStringLiteral("cOnr"), row.onr)
            .bind(QStringLiteral("nCode"), row.code)
            .bind(QStringLiteral("nYear"), WorkYear);
        del.exec();
        guard.commit();
    } catch (const fb::Error&) {
        // The rollback is rethrown after the message, as in SaveNew.
        guard.rollback();
        ShowError(QStringLiteral("Грешка при премахване на сметка"));
        throw;
    }
    return true;
}

bool TAccountRules::ToggleSellReport(const TSmpRow& row) {
    // Example: 0 marks the account (stored as 1); any other value, 1 or 2, unmarks it (stored as
    // 0).
    const bool mark = row.sellReportEx == 0;
    const QString ask = mark ? QStringLiteral(
                                   "Потвърдете маркирането на сметката за учатие при създаване на "
                                   "Дневник на продажбите?")
                             : QStringLiteral(
                                   "Потвърдете отказа на сметката за учатие при създаване на Дневник на "
                                   "продажбите?");
    // A refusal writes nothing and returns false.
    if (!ConfirmDlg(ask))
        return false;
    fb::TransactionGuard guard(write_);
    fb::Query upd(write_, QStringLiteral("Update Ans set SellReportEx=:SellReportEx where code=:code"));
    upd.bind(QStringLiteral("SellReportEx"), mark ? 1 : 0).bind(QStringLiteral("code"), row.code);
    upd.exec();
    guard.commit();
    return true;
}
