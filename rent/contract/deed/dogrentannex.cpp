/*
 * Records annexes of a rent contract and lists and removes its history of terms. The rules object
 * keeps the contract as last read in kept_. Load must run before Save, because Save takes the
 * start date and the previous annex date from kept_. After its checks and questions, Save runs one
 * write transaction. It locks and rereads the contract, may create an interest partida, rewrites
 * the terms in DogRent and appends rows to Aneksi. ReadAneksi reads that history in a transaction
 * of its own. Remove deletes one of its rows and leaves DogRent as it is.
 */
#include "rent/contract/deed/dogrentannex.h"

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
#include "rent/register/rentacc.h"

const QString kDogRentAnnexBadRent = QStringLiteral("Въведете размера на месечния наем");
const QString kDogRentAnnexConfirm = QStringLiteral("Потвърдете Анекса на договора?");
const QString kDogRentAnnexDone = QStringLiteral(
    "Анекса по договора е извършен! Моля проверете и при необходимост актуализирайте финансовия план "
    "на договора");
const QString kDogRentAnnexEarlier =
    QStringLiteral("Въведената дата за анекс трябва да е по голяма от дата! Да приема ли все пак датата ");
const QString kDogRentAnnexAfterEnd =
    QStringLiteral("Въведената дата за анекс трябва да е по-малка от датата на валидност на договора ");
const QString kDogRentAnnexRemove = QStringLiteral("Потвърдете премахването на анекса");
const QString kDogRentAnnexNoDelete =
    QStringLiteral("Нямате предоставени права да изтривате данни от информационната система!");

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kGone = QStringLiteral("Договорът не е намерен в регистъра");

// A null integer column reads as 0.
int intOrZero(const fb::Value& v) {
    return v.isNull() ? 0 : v.toInt();
}

// Appends one history row in the caller's transaction. The number is cut to 15 characters, the
// request number is trimmed and cut to 20, and the request date text is trimmed and cut to 10.
void insertTerms(fb::Transaction& tr, int contractId, int rid, const QString& number, const QDate& dateOk,
                 const QDate& dateDo, const QDate& dateAneks, double rent, int isDds, int isRej, int isOlix,
                 const QString& reqIn, const QString& reqDate) {
    fb::Query q(
        tr, QStringLiteral("Insert into Aneksi(DOGRENT_ID,RID,N_DOG,DATE_OK,DATE_DO,DATE_ANEKS,RENT,"
                           "ISDDS,ISREJ,ISOLIX,REQ_IN,REQ_DATE) values(:DOGRENT_ID,:RID,:N_DOG,"
                           ":DATE_OK,:DATE_DO,:DATE_ANEKS,:RENT,:ISDDS,:ISREJ,:ISOLIX,:REQ_IN,:REQ_DATE)"));
    q.bind(QStringLiteral("DOGRENT_ID"), contractId)
        .bind(QStringLiteral("RID"), rid)
        .bind(QStringLiteral("N_DOG"), number.left(15))
        .bind(QStringLiteral("DATE_OK"), dateOk)
        .bind(QStringLiteral("DATE_DO"), dateDo)
        .bind(QStringLiteral("DATE_ANEKS"), dateAneks)
        .bind(QStringLiteral("RENT"), rent)
        .bind(QStringLiteral("ISDDS"), isDds)
        .bind(QStringLiteral("ISREJ"), isRej)
        .bind(QStringLiteral("ISOLIX"), isOlix)
        .bind(QStringLiteral("REQ_IN"), reqIn.trimmed().left(20))
        .bind(QStringLiteral("REQ_DATE"), reqDate.trimmed().left(10))
        .exec();
}

}  // namespace

// The guard commits the read transaction only after every row has been copied. Null numbers become
// 0, and N_DOG is trimmed.
std::vector<AneksiRow> ReadAneksi(int contractId) {
    std::vector<AneksiRow> rows;
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from Aneksi where dogRent_id=:nId order by RID, ID"));
    q.bind(QStringLiteral("nId"), contractId).exec();
    while (q.next()) {
        AneksiRow r;
        // A null date column becomes an invalid QDate rather than a default date.
        const auto date = [&q](const char* c) {
            const fb::Value v = q.value(QString::fromLatin1(c));
            return v.isNull() ? QDate() : v.toDate();
        };
        r.id = intOrZero(q.value(QStringLiteral("ID")));
        r.rid = intOrZero(q.value(QStringLiteral("RID")));
        r.nDog = q.value(QStringLiteral("N_DOG")).toString().trimmed();
        r.dateOk = date("DATE_OK");
        r.dateDo = date("DATE_DO");
        r.dateAneks = date("DATE_ANEKS");
        const fb::Value rent = q.value(QStringLiteral("RENT"));
        r.rent = rent.isNull() ? 0 : rent.toDouble();
        r.isDds = intOrZero(q.value(QStringLiteral("ISDDS")));
        r.isOlix = intOrZero(q.value(QStringLiteral("ISOLIX")));
        r.isRej = intOrZero(q.value(QStringLiteral("ISREJ")));
        r.reqIn = q.value(QStringLiteral("REQ_IN")).toString();
        r.reqDate = q.value(QStringLiteral("REQ_DATE")).toString();
        rows.push_back(r);
    }
    q.close();
    guard.commit();
    return rows;
}

// AccRent is loaded for the contract's kind, so InterestAllowed and the CODE_GL fallback see that
// kind's accounts.
bool TDogRentAnnexRules::Load() {
    std::optional<DogRentTerms> t = ReadDogRentTerms(id_);
    if (!t)
        return false;
    kept_ = *t;
    LoadAccRent(kept_.row.codeNaem);
    return true;
}

// AccRent is shared state that EnsureInterestPartida and other callers reload for their own kind,
// so it is loaded again here before HASL is read.
bool TDogRentAnnexRules::InterestAllowed() const {
    LoadAccRent(kept_.row.codeNaem);
    return AccRent.HASL == 1;
}

bool TDogRentAnnexRules::Save(const TDogRentAnnexInput& in) {
    // Any rent under 0.01, zero included, is refused. The edit rules accept a rent of 0.
    if (in.rent < 0.01) {
        ShowWarning(kDogRentAnnexBadRent);
        return false;
    }
    // The start stays the contract's conclusion date from kept_; only the end date is typed. Text
    // that is no calendar day gives an invalid date and is refused here.
    const QDate from = kept_.row.dateOk;
    const QDate to = DogRentDate(in.dateTo);
    if (!from.isValid() || !to.isValid() || from > to) {
        ShowWarning(kDogRentBadDates);
        return false;
    }
    if (!in.annexDate.isValid()) {
        ShowWarning(QStringLiteral("Невалидна дата на анекс"));
        return false;
    }
    // An annex dated before the previous one goes ahead only if the user agrees. The question ends
    // with the previous date in dd.MM.yyyy.
    if (in.annexDate < kept_.row.dateAneks &&
        !ConfirmDlg(kDogRentAnnexEarlier + kept_.row.dateAneks.toString(kDateFormat)))
        return false;
    // An annex dated after the new end date is refused; an annex on the end date itself passes.
    if (in.annexDate > to) {
        ShowWarning(kDogRentAnnexAfterEnd + to.toString(kDateFormat));
        return false;
    }
    if (!ConfirmYesNo(kDogRentAnnexConfirm))
        return false;
    // A ticked box is stored only while the institution is registered for VAT or the kind allows
    // interest; otherwise 0 is saved.
    const bool isDds = in.isDds && TDogRentEditRules::VatAllowed();
    const bool isOlix = in.isOlix && InterestAllowed();
    try {
        // A RuleError or fb::Error thrown inside the lambda leaves it before the later steps run.
        // It is handled by the catches below: a RuleError becomes a warning, and an fb::Error is
        // logged and shown.
        fb::RunWriteTransaction(Datam->trWrite, [&](int) {
            fb::Transaction& tr = Datam->trWrite;
            // The terms before this annex are those stored now, not those the form read.
            const std::optional<DogRentTerms> now = LockDogRentTerms(tr, id_);
            if (!now)
                throw RuleError(kGone);
            const Dogrent& d = now->row;
            // The partida decision uses the locked row. A PARTIDL another desk stored in the
            // meantime is kept and not created twice.
            const int partidL = EnsureInterestPartida(tr, d, isOlix, in.number);
            fb::Query upd(
                tr, QStringLiteral("Update DogRent set N_DOG=:N_DOG, DATE_OK=:DATE_OK, DATE_DO=:DATE_DO, "
                                   "DATE_ANEKS=:DATE_ANEKS, RENT=:RENT, ISDDS=:ISDDS, ISREJ=:ISREJ, "
                                   "ISOLIX=:ISOLIX, PARTIDL=:PARTIDL, CODE_GL=:CODE_GL, "
                                   "MODIFYLEVEL=MODIFYLEVEL+1 where ID=:ID"));
            // DATE_OK is written back with its stored value. CODE_GL keeps a stored nonzero code
            // and otherwise takes AL7 of the AccRent that EnsureInterestPartida just loaded.
            upd.bind(QStringLiteral("N_DOG"), UpperCyr(in.number))
                .bind(QStringLiteral("DATE_OK"), d.dateOk)
                .bind(QStringLiteral("DATE_DO"), to)
                .bind(QStringLiteral("DATE_ANEKS"), in.annexDate)
                .bind(QStringLiteral("RENT"), Round2(in.rent))
                .bind(QStringLiteral("ISDDS"), isDds ? 1 : 0)
                .bind(QStringLiteral("ISREJ"), in.isRej ? 1 : 0)
                .bind(QStringLiteral("ISOLIX"), isOlix ? 1 : 0)
                .bind(QStringLiteral("PARTIDL"), partidL)
                .bind(QStringLiteral("CODE_GL"), d.codeGL != 0 ? d.codeGL : AccRent.AL7)
                .bind(QStringLiteral("ID"), id_)
                .exec();
            // With no history rows, Max returns null, and null reads as 0.
            fb::Query max(tr, QStringLiteral("Select Max(Rid) nMax from Aneksi where DogRent_id=:Id;"));
            max.bind(QStringLiteral("Id"), id_).exec();
            const int highest = max.next() ? intOrZero(max.value(0)) : 0;
            max.close();
            // On the first annex the terms in force until now go in first as RID 0 and the annex
            // as RID 1. On the second annex highest is 1, so only RID 2 is added. The RID 0 row
            // takes the request fields typed now.
            if (highest == 0)
                insertTerms(tr, id_, 0, d.nDog, d.dateOk, d.dateDo, d.dateAneks, d.rent, d.isDds, d.isRej,
                            d.isOlix, in.reqIn, in.reqDate);
            insertTerms(tr, id_, highest + 1, in.number, d.dateOk, to, in.annexDate, Round2(in.rent),
                        isDds ? 1 : 0, in.isRej ? 1 : 0, isOlix ? 1 : 0, in.reqIn, in.reqDate);
            // Because this runs before the commit, an exception from the hook stops the save
            // before its commit.
            if (onSaving)
                onSaving();
        });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return false;
    } catch (const fb::Error& e) {
        WriteLog(kDogRentEditFailedLog + e.message());
        ShowError(kDogRentEditFailedLog + e.message());
        return false;
    }
    // If the contract vanished after the commit, Load fails. kept_ then keeps the previous terms,
    // and true is still returned.
    Load();
    ShowInfo(kDogRentAnnexDone);
    return true;
}

// A non-positive id returns false without any question. The rights are read fresh for CurUserId
// after the confirmation, and CanDelete 0 stops the removal.
bool TDogRentAnnexRules::Remove(int aneksiId) {
    if (aneksiId <= 0)
        return false;
    if (!ConfirmYesNo(kDogRentAnnexRemove))
        return false;
    LoadEmplRights(CurUserId);
    if (EmplRights.CanDelete == 0) {
        ShowInfo(kDogRentAnnexNoDelete);
        return false;
    }
    try {
        fb::RunWriteTransaction(Datam->trWrite, [&](int) {
            fb::Query q(Datam->trWrite, QStringLiteral("Delete from Aneksi where id=:id;"));
            q.bind(QStringLiteral("id"), aneksiId).exec();
        });
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return false;
    }
    return true;
}
