/*
 * Opens an obligation (a Taxes row) together with its ledger partidas, and edits a contract
 * obligation's yearly fee. Create checks the person and the kind, loads the kind's accounts into
 * AccTax, and reads the next receivable running number in a short transaction. It then asks for
 * confirmation, takes an id and the customer's name, and calls OpenObligation. OpenObligation
 * inserts the row with ISVALID 0, opens the partidas and sets ISVALID 1, all inside one write
 * transaction run by fb::RunWriteTransaction. Edit writes only YearSuma.
 */
#include "obligations/obligation.h"

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/shell/modules.h"
#include "ledger/partidas.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "rent/register/rentbase.h"

const QString kTax99Partidas = QStringLiteral(
    "Лицето не може да притежава повече от 99 партиди от този вид!Обърнете се към разработчика за "
    "съдействие");

namespace {

const QString kNoPerson = QStringLiteral("Не е избрано лице - титуляр по това задължение");
const QString kNoKind = QStringLiteral("Не сте избрали вид на финансовото задължение");
const QString kKindGone = QStringLiteral("Този вид вземане вече не съществува в регистъра");
const QString kTaxGone = QStringLiteral("Това задължение вече не съществува в регистъра");
const QString kNoId = QStringLiteral("Грешка при генериране на нов уникален номер за новото вземане");

// Fills the fields both partidas share: the account, the office, the kind's partida number as PAR
// and its code as PARTID. The person's id is padded to six digits with zeros, so 42 becomes
// 000042.
ledger::PartidaRow partidaRow(const ObligationOpening& o, int account, int kind, const QString& kindNum,
                              const QString& bin, const QString& binPar) {
    ledger::PartidaRow row;
    row.codeAns = account;
    row.onr = o.onr;
    row.par = kindNum;
    row.partId = kind;
    row.custNum = PadNumberLeft(o.personId, 6, QStringLiteral("0"));
    row.custId = o.personId;
    row.name = o.personName.trimmed();
    row.bin = bin;
    row.binPar = binPar;
    return row;
}

}  // namespace

// Only 0, 1 and 4 have captions.
QString RegTypeName(int regType) {
    switch (regType) {
        case 0:
            return QStringLiteral("Обща партида");
        case 1:
            return QStringLiteral("Регистър - Договори за наем");
        case 4:
            return QStringLiteral("Разни финансови задължения");
        default:
            return QString();
    }
}

bool HasInterestPartida(const TaccTax& acc) {
    // HASL must be exactly 1, and AL, PL and AL7 must each be at least 1; if any one is missing,
    // no interest partida is opened.
    return acc.HASL == 1 && acc.AL >= 1 && acc.PL >= 1 && acc.AL7 >= 1;
}

int NextReceivableRid(fb::Transaction& tr, const TaccTax& acc, const QString& onr, int personId) {
    return ledger::NextPartidaRid(tr, acc.AR, onr, acc.PR_NUM, acc.PR, personId);
}

OpenedObligation OpenObligation(fb::Transaction& write, const ObligationOpening& o, const TaccTax& acc) {
    OpenedObligation done;
    // Everything is drawn and written again on a repeat: the running numbers, the partida ids.
    fb::RunWriteTransaction(write, [&](int) {
        done = OpenedObligation{};
        fb::Query kind(write, QStringLiteral("Select count(*) from VidTax where code=:code"));
        kind.bind(QStringLiteral("code"), o.kind);
        if (kind.scalar().toInt() == 0)  // removed meanwhile at another desk
            throw RuleError(kKindGone);
        // A present yearSuma marks a contract obligation; YEARSUMA is then added to both the
        // column list and the value list of the insert.
        const bool contract = o.yearSuma.has_value();
        // Inserted with PARTIDR and PARTIDL at 0 and ISVALID at 0; the partida ids exist only
        // after the partidas below are opened.
        fb::Query ins(
            write, QStringLiteral(
                       "Insert into Taxes (ID, DOG_ID, CUST_ID, ISSTOPED, ISDDS, ISOLIX, CODEANSR, CODEANSL, "
                       "PARTIDR, PARTIDL, CODE_GR, CODE_GL, ISVALID, REGTYPE, VIDTAX, ONR%1) values (:ID, "
                       ":DOG_ID, :CUST_ID, 0, :ISDDS, :ISOLIX, :CODEANSR, :CODEANSL, 0, 0, :CODE_GR, "
                       ":CODE_GL, 0, :REGTYPE, :VIDTAX, :ONR%2)")
                       .arg(contract ? QStringLiteral(", YEARSUMA") : QString(),
                            contract ? QStringLiteral(", :YEARSUMA") : QString()));
        ins.bind(QStringLiteral("ID"), o.id)
            .bind(QStringLiteral("DOG_ID"), o.contractId)
            .bind(QStringLiteral("CUST_ID"), o.personId)
            .bind(QStringLiteral("ISDDS"), o.isDds)
            // Interest cannot accrue without its partida: such an obligation would fail every
            // accounting check.
            .bind(QStringLiteral("ISOLIX"), HasInterestPartida(acc) ? o.isOlix : 0)
            .bind(QStringLiteral("CODEANSR"), acc.AR)
            .bind(QStringLiteral("CODEANSL"), acc.AL)
            .bind(QStringLiteral("CODE_GR"), acc.AR7)
            .bind(QStringLiteral("CODE_GL"), acc.AL7)
            .bind(QStringLiteral("REGTYPE"), o.regType)
            .bind(QStringLiteral("VIDTAX"), o.kind)
            .bind(QStringLiteral("ONR"), o.onr);
        if (contract)
            ins.bind(QStringLiteral("YEARSUMA"), *o.yearSuma);
        ins.exec();

        // Counted again here: another desk may have opened a partida for the person since the check.
        ledger::PartidaRow r = partidaRow(o, acc.AR, acc.PR, acc.PR_NUM, acc.AR_BIN, acc.AR_BINPAR);
        // With Refuse, OpenPartida returns 0 past the 99th partida, and the throw abandons the
        // whole write, Taxes row included.
        done.partidR = ledger::OpenPartida(write, r, ledger::Above99::Refuse);
        if (done.partidR == 0)
            throw RuleError(kTax99Partidas);
        // Read after OpenPartida, which fills in the running number of the row it was given.
        done.ridR = r.rid;
        if (HasInterestPartida(acc)) {
            ledger::PartidaRow l = partidaRow(o, acc.AL, acc.PL, acc.PL_NUM, acc.AL_BIN, acc.AL_BINPAR);
            l.name = o.personName.trimmed() + QStringLiteral("-лихви");
            l.partyName = o.personName.trimmed() + QStringLiteral(" лихви");
            // The interest partida is never refused for the count.
            done.partidL = ledger::OpenPartida(write, l, ledger::Above99::Allow);
            done.ridL = l.rid;
        }
        // The row becomes valid only here, with both partida ids; without an interest partida,
        // PartidL is written as 0.
        fb::Query upd(write, contract ? QStringLiteral("Update Taxes set PartidR=:PartidR, PartidL=:PartidL, "
                                                       "IsValid=1,ModifyLevel=ModifyLevel+1, "
                                                       "YearSuma=:YearSuma where id=:Id;")
                                      : QStringLiteral("Update Taxes set PartidR=:PartidR, PartidL=:PartidL, "
                                                       "IsValid=1 where id=:Id;"));
        upd.bind(QStringLiteral("PartidR"), done.partidR)
            .bind(QStringLiteral("PartidL"), done.partidL)
            .bind(QStringLiteral("Id"), o.id);
        if (contract)
            upd.bind(QStringLiteral("YearSuma"), *o.yearSuma);
        upd.exec();
    });
    return done;
}

int TRentTaxRules::Create(int contractId, int regType, int personId, int kind, double yearSuma) {
    // The checks run in order (person, kind, the kind's accounts, then the partida limit), each
    // ending with a message and 0 before anything is written.
    if (personId == 0) {
        ShowInfo(kNoPerson);
        return 0;
    }
    if (kind <= 0) {
        ShowWarning(kNoKind);
        return 0;
    }
    const QString onr = InstitutionConfig.RRemoteLocationId;
    LoadAccTax(kind);
    if (AccTax.AR <= 0) {
        ShowWarning(kKindGone);
        return 0;
    }
    // Read and committed in its own transaction before the question, so the limit is refused
    // before the user is asked; OpenObligation counts again inside the write.
    int rid = 0;
    {
        fb::TransactionGuard guard(write_);
        rid = NextReceivableRid(write_, AccTax, onr, personId);
        guard.commit();
    }
    if (rid > ledger::kMaxPartidaRid) {
        ShowWarning(kTax99Partidas);
        return 0;
    }
    if (!ConfirmUnlessNo(
            QStringLiteral("Сигурни ли сте, че желаете да запиша така въведените от Вас данни?")))
        return 0;
    // Fills TCust, whose RNAME names the partidas.
    ClearCust();
    LoadCustById(personId);
    ObligationOpening o;
    o.id = NextTaxesId();
    if (o.id == 0) {
        ShowWarning(kNoId);
        return 0;
    }
    o.contractId = contractId;
    o.regType = regType;
    o.personId = personId;
    o.personName = TCust.RNAME;
    o.onr = onr;
    o.kind = kind;
    o.isDds = AccTax.HasDds;
    o.isOlix = AccTax.HASL;
    o.yearSuma = yearSuma;
    // A RuleError, such as the kind removed or a 100th partida, is shown and gives 0; a database
    // error is logged and rethrown to the caller.
    try {
        OpenObligation(write_, o, AccTax);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return 0;
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("Error Updating taxes ") + e.message());
        throw;
    }
    // The opening-balance window is offered only after a successful opening, keyed by the new id.
    if (ConfirmYesNo(QStringLiteral("Счетоводните сметки по финансовото задължение са записани!\n"
                                    "Желаете ли да заредите начални салда по счетоводните сметки отчитащи "
                                    "вземането")))
        modules::ShowTaxOpeningBalances(o.id);
    return o.id;
}

bool TRentTaxRules::Edit(int id, int personId, bool yearSumaEnabled, double yearSuma) {
    if (personId == 0) {
        ShowInfo(kNoPerson);
        return false;
    }
    if (!yearSumaEnabled)
        return true;  // nothing else of an obligation is edited here
    // With the fee field disabled nothing is written.
    try {
        fb::RunWriteTransaction(write_, [&](int) {
            fb::Query q(write_, QStringLiteral("Update Taxes set YearSuma=:YearSuma where id=:id;"));
            q.bind(QStringLiteral("YearSuma"), yearSuma).bind(QStringLiteral("id"), id).exec();
            // No row updated means the obligation is gone; the warning is shown, yet true is still
            // returned so the window may close.
            if (q.rowsAffected() == 0)
                throw RuleError(kTaxGone);
        });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return true;
    }
    ShowInfo(QStringLiteral("Годишната такса е записана!"));
    return true;
}
