/*
 * Holds the rules for editing a concluded contract. Load reads the terms into kept_ and loads
 * AccRent for the contract's kind. Save checks the form against kept_ and asks for confirmation.
 * In one write transaction it then locks and rereads the row, may create an interest partida and
 * rewrites the terms. ChangeObject and CheckInterestPartida each make one small update. Every
 * successful write reloads kept_ so later checks see the stored row. The annex rules reuse
 * ReadDogRentTerms, LockDogRentTerms and EnsureInterestPartida.
 */
#include "rent/contract/deed/dogrentedit.h"

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "rent/register/currencyrates.h"
#include "rent/register/rentacc.h"
#include "rent/register/rentbase.h"

const QString kDogRentEditBadRent = QStringLiteral("Въведете размера на месечния наем");
const QString kDogRentEditConfirm = QStringLiteral("Потвърдете записа?");
const QString kDogRentEditDone = QStringLiteral(
    "Редакцията е извършена! Моля проверете и при необходимост актуализирайте финансовия план на "
    "договора");
const QString kDogRentEditFailedLog = QStringLiteral("Error Updating DogRent ");

namespace {

const QString kGone = QStringLiteral("Договорът не е намерен в регистъра");

// The row comes from ReadDogrent, then MODIFYLEVEL from a second query in the same transaction. A
// null level, or no row found by that query, leaves modifyLevel at 0.
std::optional<DogRentTerms> readTerms(fb::Transaction& tr, int contractId) {
    std::optional<Dogrent> row = ReadDogrent(tr, contractId);
    if (!row)
        return std::nullopt;
    DogRentTerms t;
    t.row = *row;
    fb::Query q(tr, QStringLiteral("Select MODIFYLEVEL from DogRent where ID=:id"));
    q.bind(QStringLiteral("id"), contractId).exec();
    if (q.next())
        t.modifyLevel = q.value(0).isNull() ? 0 : q.value(0).toInt();
    return t;
}

// The error of a failed save: logged, then shown in the same words.
void reportSaveFailure(const QString& text) {
    WriteLog(kDogRentEditFailedLog + text);
    ShowError(kDogRentEditFailedLog + text);
}

}  // namespace

// Uses a read-committed transaction of its own, committed before returning, so the caller gets a
// snapshot rather than a held lock.
std::optional<DogRentTerms> ReadDogRentTerms(int contractId) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    std::optional<DogRentTerms> t = readTerms(tr, contractId);
    guard.commit();
    return t;
}

// The WITH LOCK select takes the row lock in tr before anything is read. A second writer then
// waits on this row until tr ends. The full read follows in the same transaction.
std::optional<DogRentTerms> LockDogRentTerms(fb::Transaction& tr, int contractId) {
    fb::Query lock(tr, QStringLiteral("Select ID from DogRent where ID=:id with lock"));
    lock.bind(QStringLiteral("id"), contractId).exec();
    if (!lock.next())
        return std::nullopt;
    lock.close();
    return readTerms(tr, contractId);
}

// AccRent is loaded before any early return, so callers can use AccRent.AL7 afterwards even when
// no partida is made. A stored partida, or interest not wanted, returns PARTIDL unchanged. A kind
// lacking a positive AL, PL or AL7, or with HASL not 1, returns 0.
int EnsureInterestPartida(fb::Transaction& tr, const Dogrent& locked, bool interestWanted,
                          const QString& number) {
    LoadAccRent(locked.codeNaem);
    if (locked.partidL != 0 || !interestWanted)
        return locked.partidL;
    if (!(AccRent.AL > 0 && AccRent.PL > 0 && AccRent.AL7 > 0 && AccRent.HASL == 1))
        return 0;
    fb::Query name(tr, QStringLiteral("Select RNAME from Cust_By_Id(:id)"));
    name.bind(QStringLiteral("id"), locked.custId).exec();
    // A customer with no row from Cust_By_Id gives an empty name.
    const QString personName = name.next() ? name.value(0).toString() : QString();
    name.close();
    RentPartidaInput p;
    p.account = AccRent.AL;
    p.kind = AccRent.PL;
    p.kindNum = AccRent.PL_NUM;
    p.custId = locked.custId;
    // The customer id is left-padded with zeros to six digits: 42 becomes 000042.
    p.custNum = PadNumberLeft(locked.custId, 6, QStringLiteral("0"));
    p.personName = personName;
    p.suffix = QStringLiteral(" лихви по дог.");
    p.number = number;
    p.bin = AccRent.AL_BIN;
    p.binPar = AccRent.AL_BINPAR;
    p.onr = InstitutionConfig.RRemoteLocationId;
    const int id = CreateRentPartida(tr, p);
    // The exception leaves the caller's transaction before the contract update runs, so no row
    // points to a missing partida.
    if (id == 0)
        throw RuleError(kDogRent99Partidas);
    return id;
}

bool TDogRentEditRules::Load() {
    std::optional<DogRentTerms> t = ReadDogRentTerms(id_);
    if (!t)
        return false;
    kept_ = *t;
    LoadAccRent(kept_.row.codeNaem);
    return true;
}

// A static check that reads only the institution configuration, so the annex rules call it without
// an edit object.
bool TDogRentEditRules::VatAllowed() {
    return InstitutionConfig.RIsDDS == 1;
}

bool TDogRentEditRules::InterestAllowed() const {
    LoadAccRent(kept_.row.codeNaem);
    return AccRent.HASL == 1;
}

bool TDogRentEditRules::Save(const TDogRentEditInput& in) {
    // A negative rent is refused; 0 passes.
    if (in.rent < 0) {
        ShowWarning(kDogRentEditBadRent);
        return false;
    }
    // A date that is no calendar day counts as empty, so it is refused and never stored.
    const QDate from = StartDateEditable() ? DogRentDate(in.dateFrom) : kept_.row.dateOk;
    const QDate to = DogRentDate(in.dateTo);
    // A start after the end is refused; equal start and end dates pass.
    if (!from.isValid() || !to.isValid() || from > to) {
        ShowWarning(kDogRentBadDates);
        return false;
    }
    if (!ConfirmYesNo(kDogRentEditConfirm))
        return false;
    // A box the form keeps disabled saves 0, whatever the stored row said.
    const bool isDds = in.isDds && VatAllowed();
    const bool isOlix = in.isOlix && InterestAllowed();
    // A blank currency means kHomeCurrency. ISVAL becomes 1 only for a different currency.
    const QString val = in.val.trimmed().isEmpty() ? kHomeCurrency : in.val.trimmed();
    try {
        fb::RunWriteTransaction(Datam->trWrite, [&](int) {
            fb::Transaction& tr = Datam->trWrite;
            // Read again under the lock: another desk may have made the interest partida or
            // recorded an annex since the form was opened.
            const std::optional<DogRentTerms> now = LockDogRentTerms(tr, id_);
            if (!now)
                throw RuleError(kGone);
            const Dogrent& d = now->row;
            const int partidL = EnsureInterestPartida(tr, d, isOlix, in.number);
            if (onSaving)
                onSaving();
            // Whether the contract is annexed is judged from the locked row, not kept_. If another
            // desk recorded an annex after the form opened, the typed start is dropped and the
            // stored DATE_OK and DATE_ANEKS stay. Without an annex both columns take from, so they
            // stay equal and the start remains editable.
            const bool annexed = d.dateAneks != d.dateOk;
            fb::Query upd(
                tr, QStringLiteral(
                        "Update DogRent set N_DOG=:N_DOG, DATE_OK=:DATE_OK, DATE_DO=:DATE_DO, "
                        "DATE_ANEKS=:DATE_ANEKS, RENT=:RENT, ISDDS=:ISDDS, ISREJ=:ISREJ, ISOLIX=:ISOLIX, "
                        "REQ_IN=:REQ_IN, REQ_DATE=:REQ_DATE, REQ_YEAR=:REQ_YEAR, PARTIDL=:PARTIDL, "
                        "CODE_GL=:CODE_GL, ISVAL=:ISVAL, VAL=:VAL, VALRENT=:VALRENT, "
                        "MODIFYLEVEL=MODIFYLEVEL+1, DOCNUM1=:DOCNUM1, DOCNUM2=:DOCNUM2, "
                        "STATICTRASH=:STATICTRASH, LASTUSER=:LASTUSER, LASTDATE=CURRENT_TIMESTAMP "
                        "where ID=:ID"));
            // REQ_YEAR takes WorkYear, LASTDATE takes the server's timestamp, and MODIFYLEVEL
            // rises by one.
            upd.bind(QStringLiteral("N_DOG"), UpperCyr(in.number))
                .bind(QStringLiteral("DATE_OK"), annexed ? d.dateOk : from)
                .bind(QStringLiteral("DATE_DO"), to)
                .bind(QStringLiteral("DATE_ANEKS"), annexed ? d.dateAneks : from)
                .bind(QStringLiteral("RENT"), Round2(in.rent))
                .bind(QStringLiteral("ISDDS"), isDds ? 1 : 0)
                .bind(QStringLiteral("ISREJ"), in.isRej ? 1 : 0)
                .bind(QStringLiteral("ISOLIX"), isOlix ? 1 : 0)
                .bind(QStringLiteral("REQ_IN"), in.reqIn)
                .bind(QStringLiteral("REQ_DATE"), in.reqDate)
                .bind(QStringLiteral("REQ_YEAR"), WorkYear)
                .bind(QStringLiteral("PARTIDL"), partidL)
                .bind(QStringLiteral("CODE_GL"), d.codeGL != 0 ? d.codeGL : AccRent.AL7)
                .bind(QStringLiteral("ISVAL"), val != kHomeCurrency ? 1 : 0)
                .bind(QStringLiteral("VAL"), val)
                .bind(QStringLiteral("VALRENT"), in.valRent)
                .bind(QStringLiteral("DOCNUM1"), in.docNum1)
                .bind(QStringLiteral("DOCNUM2"), in.docNum2)
                .bind(QStringLiteral("STATICTRASH"), in.staticTrash)
                .bind(QStringLiteral("LASTUSER"), CurUserId)
                .bind(QStringLiteral("ID"), id_)
                .exec();
        });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return false;
    } catch (const fb::Error& e) {
        reportSaveFailure(e.message());
        return false;
    }
    // The form goes on with the row as saved, so a second "Добре" finds the new partida.
    Load();
    ShowInfo(kDogRentEditDone);
    return true;
}

// A non-positive id, or the object already stored in kept_, returns false without writing. Only
// Obj_Id changes; neither object's busy flag is touched.
bool TDogRentEditRules::ChangeObject(int objectId) {
    if (objectId <= 0 || objectId == kept_.row.objId)
        return false;
    try {
        fb::RunWriteTransaction(Datam->trWrite, [&](int) {
            fb::Query q(Datam->trWrite, QStringLiteral("Update DogRent set Obj_Id=:Obj_Id where Id=:Id;"));
            q.bind(QStringLiteral("Obj_Id"), objectId).bind(QStringLiteral("Id"), id_).exec();
        });
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return false;
    }
    Load();
    return true;
}

// The checks run in order: an unticked box gives information, a PARTIDL of 0 asks for a save, and
// otherwise the partida's Party row is looked up. The PARTIDL comes from kept_, as of the last
// Load.
void TDogRentEditRules::CheckInterestPartida(bool interestTicked) {
    if (!interestTicked) {
        ShowInfo(QStringLiteral(
            "По този договор не сте маркирали да се начисляват лихви за просрочени вземания!"));
        return;
    }
    const int partidL = kept_.row.partidL;
    if (partidL == 0) {
        ShowWarning(
            QStringLiteral("Натиснете бутон \"Добре\" за да образувате лихвена сметка! Ако сте "
                           "извършили това действие затворете тази форма!"));
        return;
    }
    bool valid = false;
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        fb::Query q(tr, QStringLiteral("Select id from Party where part_id=:part_id;"));
        q.bind(QStringLiteral("part_id"), partidL).exec();
        valid = q.next();
        q.close();
        guard.commit();
    }
    if (valid) {
        ShowInfo(QStringLiteral("Лихвената сметка по договора е валидна!"));
        return;
    }
    try {
        // Conditional reset: suppose kept_ holds 57 and another desk has since stored 60. Then no
        // row matches, and 60 stays.
        fb::RunWriteTransaction(Datam->trWrite, [&](int) {
            // Only the partida found missing: one another desk has made since stays.
            fb::Query q(Datam->trWrite,
                        QStringLiteral("Update Dogrent set partidL=0 where id=:id and partidL=:partidL;"));
            q.bind(QStringLiteral("id"), id_).bind(QStringLiteral("partidL"), partidL).exec();
        });
    } catch (const fb::Error& e) {
        WriteLog(e.message());
        ShowError(QStringLiteral("Грешка при корекция на лихвена сметка по договора"));
        return;
    }
    // The reload makes kept_.row.partidL 0, so the next Save can create a new partida.
    Load();
    ShowInfo(
        QStringLiteral("Лихвената сметка по договора е занулена! Натиснете бутон \"Добре\" за образуване на "
                       "нова лихвена сметка"));
}
