/*
 * Concludes a rent contract: Check runs the form's checks and questions in a fixed order, Save
 * writes the contract and its partidas in one guarded transaction, and Conclude runs the two in
 * turn. Check and saveInTransaction each call LoadAccRent with the contract kind and then read the
 * shared AccRent accounts. Save calls LoadCustById first, so TCust holds the tenant name used in
 * the partida names. LookupDogRentPerson finds the tenant from the EGN or BULSTAT box and builds a
 * one-line description of them. ReadDogrent loads one stored row through the same null-aware
 * column readers.
 */
#include "rent/contract/deed/dogrent.h"

#include <initializer_list>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "persons/frmklif.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/register/currencyrates.h"
#include "rent/register/rentacc.h"
#include "rent/register/rentbase.h"

const QString kDogRentSaveFailed =
    QStringLiteral("Грешка при запис на данни за договора.Данните не са записани.");
const QString kDogRent99Partidas = QStringLiteral(
    "Лицето не може да притежава повече от 99 партиди от този вид!Обърнете се към разработчика за "
    "съдействие");
const QString kDogRentBadDates = QStringLiteral("Виж оправи датите: от дата.. до дата..");

namespace {

// Thrown by saveInTransaction when the generator gives an id below 1.
const QString kBadId = QStringLiteral("Неправилно генериран номер на договор. Моля опитайте отново");

QString text(const fb::Query& q, const char* column) {
    return q.value(QString::fromLatin1(column)).toString();
}
int integer(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? 0 : v.toInt();
}
double real(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? 0 : v.toDouble();
}
QDate date(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? QDate() : v.toDate();
}

// True only for a contract marked for interest whose loaded AccRent names an interest account, an
// interest partida kind and a group account, with HASL equal to 1. AccRent must already hold the
// kind, so LoadAccRent has to run before this.
bool interestPartidaWanted(const TDogRentInput& in) {
    return in.isOlix && AccRent.AL > 0 && AccRent.PL > 0 && AccRent.AL7 > 0 && AccRent.HASL == 1;
}

// The office from the institution config, used to count partida running numbers and stored as Onr
// on the contract and on each partida it opens.
QString office() {
    return InstitutionConfig.RRemoteLocationId;
}

// Each "%s" of the pattern takes the next value.
QString Fmt(const QString& pattern, std::initializer_list<QString> values) {
    // A %s with no value left is dropped and surplus values are ignored. Values are appended
    // rather than rescanned, so a % inside a name stays as typed. Example: Fmt("%s Егн: %s ",
    // {"A", "12"}) gives "A Егн: 12 ".
    QString out;
    auto it = values.begin();
    for (int i = 0; i < pattern.size(); ++i) {
        // A % not followed by s, or one at the very end, is copied as an ordinary character.
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's') {
            if (it != values.end())
                out += *it++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Builds the tenant line from the Cust_By_Id row c. A firm (RCUSTTYPE 1) gets its tax number,
// BULSTAT, kind, seat and address, followed by its representatives. Anyone else gets EGN, place
// and address. MOL, authorised person and that person's EGN are appended when present.
QString personText(fb::Transaction& tr, const fb::Query& c, int custId) {
    const auto t = [&c](const char* column) { return text(c, column).trimmed(); };
    QString line = t("RNAME");
    if (integer(c, "RCUSTTYPE") == 1) {
        line = Fmt(QStringLiteral(
                       "%s Дан.N: %s Булстат %s Вид стопански субект %s Седалище %s Адрес на управление %s"),
                   {line, t("REGN"), t("RBULSTAT"), t("RVIDNAMEINI"), t("RNASMENAME"), t("RADDR")});
        // Representatives are read in the caller's transaction tr. The heading is written once,
        // before the first of them, so a firm with none gets no heading.
        fb::Query reps(tr, QStringLiteral("Select * from Oreg_By_Cust(:id)"));
        reps.bind(QStringLiteral("id"), custId).exec();
        bool first = true;
        const auto r = [&reps](const char* column) { return text(reps, column).trimmed(); };
        while (reps.next()) {
            if (first)
                line = Fmt(QStringLiteral("%s Търговско представителство"), {line});
            first = false;
            line = Fmt(QStringLiteral("%s %s %s %s от: %s Ул.%s"),
                       {line, r("RNAME"), r("REGN"), r("RPVIDNAME"), r("RNASMENAME"), r("RADDR")});
        }
    } else {
        line = Fmt(QStringLiteral("%s Егн: %s  Живущ в %s Адрес %s"),
                   {line, t("REGN"), t("RNASMENAME"), t("RADDR")});
    }
    // MOL is tested for null, while the authorised person's name and EGN are tested after
    // trimming, so an all-blank value adds nothing.
    if (!c.value(QStringLiteral("RMOL")).isNull())
        line = Fmt(QStringLiteral("%s МОЛ: %s "), {line, t("RMOL")});
    if (!t("RUNAME").isEmpty())
        line = Fmt(QStringLiteral("%s Упълн. лице: %s "), {line, t("RUNAME")});
    if (!t("RUEGN").isEmpty())
        line = Fmt(QStringLiteral("%s Егн: %s "), {line, t("RUEGN")});
    return line;
}

}  // namespace

// Loops until a lookup ends without offering the person form, or until that form returns nonzero.
// Each pass reads in its own guarded transaction on tr, committed before any form or return.
TDogRentPerson LookupDogRentPerson(fb::Transaction& tr, const QString& egn, const QString& bulstat) {
    for (;;) {
        TDogRentPerson person;
        // EGN is searched only when BULSTAT is blank, so with both filled the BULSTAT is used.
        // With both blank the empty person returns without touching the database.
        const bool byEgn = !egn.trimmed().isEmpty() && bulstat.trimmed().isEmpty();
        if (!byEgn && bulstat.trimmed().isEmpty())
            return person;
        bool addNew = false;
        {
            fb::TransactionGuard guard(tr);
            fb::Query q(tr, byEgn ? QStringLiteral("Select * from Cust_By_Egn(:id)")
                                  : QStringLiteral("Select * from Cust_by_bul(:id)"));
            q.bind(QStringLiteral("id"), byEgn ? egn : bulstat.trimmed()).exec();
            // A row whose RCUST_ID is null counts as no match, so the person form is offered.
            const bool any = q.next() && !q.value(QStringLiteral("RCUST_ID")).isNull();
            if (!any) {
                addNew = true;
            } else {
                person.custId = integer(q, "RCUST_ID");
                // Only the EGN search tests for a second row. Several matches commit, warn and
                // return an empty person, with custId back at 0.
                const bool more = byEgn && q.next();
                if (more) {
                    q.close();
                    guard.commit();
                    ShowWarning(
                        QStringLiteral("С въведеното ЕГН/Булстат намирам повече от един стопански субекти! "
                                       "Въведете данни само за "
                                       "БУЛСТАТ за лицето без да въвеждате нищо за данъчен номер"));
                    return TDogRentPerson{};
                }
                fb::Query c(tr, QStringLiteral("Select * from Cust_By_Id(:id)"));
                c.bind(QStringLiteral("id"), person.custId).exec();
                if (c.next())
                    person.text = personText(tr, c, person.custId);
                // found is set even when Cust_By_Id returns no row, in which case text stays
                // empty.
                person.found = true;
            }
            q.close();
            guard.commit();
        }
        if (!addNew)
            return person;
        // A 0 from the person form repeats the lookup with the same boxes. Any other result
        // returns the person as it stands, with found false.
        if (ShowAddPerson(0, egn, bulstat) != 0)
            return person;
    }
}

// IsDateText screens the text first. The trimmed text must then match dd.MM.yyyy with two-digit
// day and month, otherwise the result is an invalid QDate.
QDate DogRentDate(const QString& value) {
    if (!IsDateText(value))
        return QDate();
    return QDate::fromString(value.trimmed(), QStringLiteral("dd.MM.yyyy"));
}

// Starts tr if needed and maps only the first matching row. Null numbers become 0, even monthPay,
// whose struct default is 1. Null dates become invalid QDates.
std::optional<Dogrent> ReadDogrent(fb::Transaction& tr, int id) {
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("select * from DogRent where ID = :id"));
    q.bind(QStringLiteral("id"), id).exec();
    if (!q.next())
        return std::nullopt;
    Dogrent d;
    d.id = integer(q, "ID");
    d.nDog = text(q, "N_DOG");
    d.dateOk = date(q, "DATE_OK");
    d.dateDo = date(q, "DATE_DO");
    d.dateAneks = date(q, "DATE_ANEKS");
    d.dateZak = date(q, "DATE_ZAK");
    d.endOsn = text(q, "ENDOSN");
    d.codeNaem = integer(q, "CODENAEM");
    d.custId = integer(q, "CUST_ID");
    d.objId = integer(q, "OBJ_ID");
    d.rent = real(q, "RENT");
    d.monthPay = integer(q, "MONTHPAY");
    d.isDds = integer(q, "ISDDS");
    d.isOlix = integer(q, "ISOLIX");
    d.isRej = integer(q, "ISREJ");
    d.codeAnsR = integer(q, "CODEANSR");
    d.codeAnsL = integer(q, "CODEANSL");
    d.codeGR = integer(q, "CODE_GR");
    d.codeGL = integer(q, "CODE_GL");
    d.partidR = integer(q, "PARTIDR");
    d.partidL = integer(q, "PARTIDL");
    d.isValid = integer(q, "ISVALID");
    d.isEnd = integer(q, "ISEND");
    d.isBlocked = integer(q, "ISBLOCKED");
    d.reqIn = text(q, "REQ_IN");
    d.reqDate = text(q, "REQ_DATE");
    d.reqYear = integer(q, "REQ_YEAR");
    d.isVal = integer(q, "ISVAL");
    d.val = text(q, "VAL");
    d.valRent = real(q, "VALRENT");
    d.docNum1 = text(q, "DOCNUM1");
    d.docNum2 = text(q, "DOCNUM2");
    d.staticTrash = real(q, "STATICTRASH");
    d.onr = text(q, "ONR");
    d.firstUser = integer(q, "FIRSTUSER");
    d.lastUser = integer(q, "LASTUSER");
    return d;
}

// Example: name "ABC ", suffix " дог." and number " 12" give "ABC дог.12". The whole text is cut
// at 70 characters, so a long name can push out the number.
QString RentPartidaName(const QString& personName, const QString& suffix, const QString& number) {
    return (personName.trimmed() + suffix + number.trimmed()).left(70);
}

// Copies the input into a ledger row and opens it with Above99::Refuse inside tr. When rid is
// given, it receives row.rid as it stands after OpenPartida.
int CreateRentPartida(fb::Transaction& tr, const RentPartidaInput& input, int* rid) {
    ledger::PartidaRow row;
    row.codeAns = input.account;
    row.onr = input.onr;
    row.par = input.kindNum;
    row.partId = input.kind;
    row.custNum = input.custNum;
    row.custId = input.custId;
    row.name = RentPartidaName(input.personName, input.suffix, input.number);
    row.bin = input.bin;
    row.binPar = input.binPar;
    const int id = ledger::OpenPartida(tr, row, ledger::Above99::Refuse);
    if (rid)
        *rid = row.rid;
    return id;
}

// Stops at the first refusal. The questions about no object, a busy object, a duplicate number and
// the final save return false when answered no. The duplicate lookup and the running-number count
// each run in a write_ transaction that is committed straight away and writes nothing.
bool TDogRentRules::Check(const TDogRentInput& in) {
    if (in.egn.trimmed().isEmpty() && in.bulstat.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Моля изберете лицето по договора"));
        return false;
    }
    if (!in.custFound) {
        ShowWarning(QStringLiteral("Първо изберете лицето"));
        return false;
    }
    if (in.kind <= 0) {
        ShowWarning(QStringLiteral("Изберете вид на договор/разрешително за наем"));
        return false;
    }
    if (!Datam->UserMayUseVidNa(in.kind, CurUserId)) {
        ShowWarning(QStringLiteral("Нямате предоставени права да създавате наемни отношения от този вид"));
        return false;
    }
    // Dates are parsed here but tested only after the rent and person checks, so those warnings
    // come first.
    const QDate from = DogRentDate(in.dateFrom);
    const QDate to = DogRentDate(in.dateTo);
    // Only a negative rent is refused; zero passes.
    if (in.rent < 0) {
        ShowWarning(QStringLiteral("Въведете размера на месечния наем"));
        return false;
    }
    if (in.custId == 0) {
        ShowInfo(QStringLiteral("Не сте въвели данни за лицето - наемател по договора"));
        return false;
    }
    // A date that is missing or no calendar day is refused as a wrong order is: stored it would
    // read as the 30th of December 1899.
    if (!from.isValid() || !to.isValid() || from > to) {
        ShowWarning(kDogRentBadDates);
        return false;
    }
    if (in.objId == 0 &&
        !ConfirmYesNo(QStringLiteral(
            "Не сте избрали/въвели обект по този договор! Да приема данните без посочен обект?")))
        return false;
    if (in.objId != 0 && in.objBusy == 1 &&
        !ConfirmYesNo(QStringLiteral("Избраният от Вас обект е зает от друг сключен договор! Желаете ли да "
                                     "го включите и към настоящия договор?")))
        return false;
    // The typed number is trimmed and upper-cased, then compared with trimmed stored numbers.
    const QString number = UpperCyr(in.number.trimmed());
    if (InstitutionConfig.RIsDogNum == 1 && number.isEmpty()) {
        ShowWarning(QStringLiteral("Настроили сте системата така,че не се приемат договори без номер"));
        return false;
    }
    bool duplicate = false;
    {
        fb::TransactionGuard guard(write_);
        fb::Query q(write_, QStringLiteral("Select N_dog from DogRent where trim(N_dog)=:N_dog;"));
        q.bind(QStringLiteral("N_dog"), number).exec();
        duplicate = q.next();
        q.close();
        guard.commit();
    }
    if (duplicate) {
        // An RIsDognumrepeat of 0 forbids a repeated number outright; any other value leaves the
        // choice to the user.
        if (InstitutionConfig.RIsDognumrepeat == 0) {
            ShowWarning(
                QStringLiteral("Договор с въведения от Вас номер съществува в регистъра! Забранили сте "
                               "в регистъра на договорите да се дублират номерата!"));
            return false;
        }
        if (!ConfirmYesNo(
                QStringLiteral("Договор с въведения от Вас номер съществува в регистъра! Да приема ли "
                               "дублирания от Вас номер на договор?")))
            return false;
    }
    const QString custNum = PadNumberLeft(in.custId, 6, QStringLiteral("0"));
    // AccRent is filled for the kind before the running number is counted for its rent account,
    // partida kind and number, the office and this person.
    LoadAccRent(in.kind);
    int rid = 0;
    {
        fb::TransactionGuard guard(write_);
        rid = ledger::NextPartidaRid(write_, AccRent.AR, office(), AccRent.PR_NUM, AccRent.PR, in.custId);
        guard.commit();
    }
    // Above kMaxPartidaRid the person has no free running number for this kind. The same limit is
    // met again at save time, where CreateRentPartida returns 0.
    if (rid > ledger::kMaxPartidaRid) {
        ShowWarning(kDogRent99Partidas);
        return false;
    }
    return ConfirmYesNo(QStringLiteral("Сигурни ли сте, че желаете да запиша така въведените от Вас данни?"));
}

// Loads the tenant into TCust before saving, because saveInTransaction names the partidas from
// TCust.RNAME. A RuleError shows its own message, and a database error is logged and shown as
// kDogRentSaveFailed. Both return 0 with the guard left uncommitted. Other exception types pass to
// the caller.
int TDogRentRules::Save(const TDogRentInput& in) {
    ClearCust();
    LoadCustById(in.custId);
    try {
        return saveInTransaction(in);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("Сключване на договор: ") + QString::fromUtf8(e.what()));
        ShowError(kDogRentSaveFailed);
    }
    return 0;
}

int TDogRentRules::saveInTransaction(const TDogRentInput& in) {
    fb::TransactionGuard guard(write_);
    // The id is taken from the generator first. AccRent is reloaded here so the save does not
    // depend on Check having run.
    const int id = fb::Query(write_, QStringLiteral("Select * from GenDogrent_id;")).scalar().toInt();
    LoadAccRent(in.kind);
    if (id < 1)
        throw RuleError(kBadId);
    const QDate from = DogRentDate(in.dateFrom);
    const QDate to = DogRentDate(in.dateTo);
    // Only validity is tested again; the order of the two dates is left to Check.
    if (!from.isValid() || !to.isValid())
        throw RuleError(kDogRentBadDates);
    const QString number = UpperCyr(in.number);
    // A blank currency means kHomeCurrency. Only a foreign one sets IsVal to 1 and keeps valRent,
    // otherwise ValRent is stored as 0.
    const QString val = in.val.trimmed().isEmpty() ? kHomeCurrency : in.val.trimmed();
    const bool foreign = val != kHomeCurrency;
    // The row starts with PARTIDR and PARTIDL 0, ISVALID 0, ISEND 0 and MONTHPAY 1. DATE_ANEKS
    // takes the start date, and the rent is rounded to two decimals.
    fb::Query ins(
        write_,
        QStringLiteral(
            "Insert into "
            "DogRent(ID,N_DOG,DATE_OK,CODENAEM,CUST_ID,OBJ_ID,DATE_DO,DATE_ANEKS,ISEND,RENT,MONTHPAY,"
            "ISDDS,ISREJ,ISOLIX,CODEANSR,CODEANSL,PARTIDR,PARTIDL,CODE_GR,CODE_GL,ISVALID,REQ_IN,REQ_DATE,"
            "REQ_YEAR,IsVal,Onr,Val,ValRent,DocNum1,docnum2,staticTrash,FirstUser,LastUser) "
            "values(:ID,:N_DOG,:DATE_OK,:CODENAEM,:CUST_ID,:OBJ_ID,:DATE_DO,:DATE_ANEKS,0,:RENT,1,:ISDDS,:"
            "ISREJ,"
            ":ISOLIX,:CODEANSR,:CODEANSL,0,0,:CODE_GR,:CODE_GL,0,:REQ_IN,:REQ_DATE,:REQ_YEAR,:IsVal,:Onr,:"
            "Val,"
            ":ValRent,:DocNum1,:docnum2,:staticTrash,:FirstUser,:LastUser);"));
    ins.bind(QStringLiteral("ID"), id)
        .bind(QStringLiteral("N_DOG"), number)
        .bind(QStringLiteral("DATE_OK"), from)
        .bind(QStringLiteral("CODENAEM"), in.kind)
        .bind(QStringLiteral("CUST_ID"), in.custId)
        .bind(QStringLiteral("OBJ_ID"), in.objId)
        .bind(QStringLiteral("DATE_DO"), to)
        .bind(QStringLiteral("DATE_ANEKS"), from)
        .bind(QStringLiteral("RENT"), Round2(in.rent))
        .bind(QStringLiteral("ISDDS"), in.isDds ? 1 : 0)
        .bind(QStringLiteral("ISREJ"), in.isRej ? 1 : 0)
        .bind(QStringLiteral("ISOLIX"), in.isOlix ? 1 : 0)
        .bind(QStringLiteral("CODEANSR"), AccRent.AR)
        .bind(QStringLiteral("CODEANSL"), AccRent.AL)
        .bind(QStringLiteral("CODE_GR"), AccRent.AR7)
        .bind(QStringLiteral("CODE_GL"), AccRent.AL7)
        .bind(QStringLiteral("REQ_IN"), in.reqIn)
        .bind(QStringLiteral("REQ_DATE"), in.reqDate)
        .bind(QStringLiteral("REQ_YEAR"), WorkYear)
        .bind(QStringLiteral("IsVal"), foreign ? 1 : 0)
        .bind(QStringLiteral("Onr"), office())
        .bind(QStringLiteral("Val"), val)
        .bind(QStringLiteral("ValRent"), foreign ? in.valRent : 0.0)
        .bind(QStringLiteral("DocNum1"), in.docNum1)
        .bind(QStringLiteral("docnum2"), in.docNum2)
        .bind(QStringLiteral("staticTrash"), in.staticTrash)
        .bind(QStringLiteral("FirstUser"), CurUserId)
        .bind(QStringLiteral("LastUser"), CurUserId);
    ins.exec();

    // onStep lets a caller act between the contract insert and the rent partida, inside the still
    // open transaction.
    if (onStep)
        onStep(0);
    RentPartidaInput p;
    p.custId = in.custId;
    p.custNum = PadNumberLeft(in.custId, 6, QStringLiteral("0"));
    p.personName = TCust.RNAME;
    p.number = number;
    p.onr = office();
    p.account = AccRent.AR;
    p.kind = AccRent.PR;
    p.kindNum = AccRent.PR_NUM;
    p.suffix = QStringLiteral(" дог.");
    p.bin = AccRent.AR_BIN;
    p.binPar = AccRent.AR_BINPAR;
    // Counted again here: another desk may have opened a partida for the person since the check.
    const int partidR = CreateRentPartida(write_, p);
    // 0 means the running-number limit was met. Throwing leaves the guard uncommitted, so the
    // inserted contract is not kept either.
    if (partidR == 0)
        throw RuleError(kDogRent99Partidas);
    if (onStep)
        onStep(1);
    int partidL = 0;
    // The interest partida reuses p with the interest account, kind, number and bins, and its name
    // takes the interest suffix.
    if (interestPartidaWanted(in)) {
        p.account = AccRent.AL;
        p.kind = AccRent.PL;
        p.kindNum = AccRent.PL_NUM;
        p.suffix = QStringLiteral(" лихви по дог.");
        p.bin = AccRent.AL_BIN;
        p.binPar = AccRent.AL_BINPAR;
        partidL = CreateRentPartida(write_, p);
        if (partidL == 0)
            throw RuleError(kDogRent99Partidas);
    }
    // The contract becomes valid only here, once its partida ids are known. partidL stays 0 when
    // no interest partida was wanted.
    fb::Query upd(
        write_,
        QStringLiteral("Update DogRent set PartidR=:PartidR, PartidL=:PartidL, IsValid=1 where id=:id;"));
    upd.bind(QStringLiteral("PartidR"), partidR)
        .bind(QStringLiteral("PartidL"), partidL)
        .bind(QStringLiteral("id"), id)
        .exec();
    // The object is marked busy whenever one was chosen, including one the user agreed to share
    // with another contract.
    if (in.objId != 0) {
        fb::Query busy(write_, QStringLiteral("Update Mobj set IsBusy=1 where id=:id;"));
        busy.bind(QStringLiteral("id"), in.objId).exec();
    }
    // Nothing is committed before this point, so any throw above drops the contract, the partidas
    // and the object mark together.
    guard.commit();
    return id;
}

// Save runs only after every check passed and the last question was answered yes. A 0 result means
// either a refusal or a failed save.
int TDogRentRules::Conclude(const TDogRentInput& in) {
    if (!Check(in))
        return 0;
    return Save(in);
}
