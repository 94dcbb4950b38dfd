/*
 * Holds the rules of the client register: checking a person's input, saving, finding and deleting
 * persons, the same for the representatives kept in Oreg, and the register search. TPersonRules
 * works with two transactions of its own, read_ for checks and lookups and write_ for every
 * change, each write inside a TransactionGuard. The loaders take the grid's own transaction,
 * commit it if it is active and start it again, so each load sees what was committed since.
 * SavePerson runs CheckPersonInput before touching the database, and messages reach the user
 * through ShowWarning and ShowError.
 */
#include "persons/persons.h"

#include <QApplication>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "platform/ui/uiservice.h"

// Empty until some other code assigns it; calling an empty std::function throws
// std::bad_function_call, so a caller must test it first.
std::function<QString(int personId)> PersonLineTextRoutine;

std::optional<TIdentifierPlace> PlaceIdentifier(const QString& identifier) {
    const QString text = identifier.trimmed();
    // Stays nullopt when the trimmed text passes neither check; a valid Bulstat fills the second
    // field and marks the person as a firm.
    std::optional<TIdentifierPlace> place;
    if (CheckBulstat(text))
        place = TIdentifierPlace{QString(), text, kCustFirm};
    // A text that passes both checks ends as an EGN.
    if (CheckEGN(text))
        place = TIdentifierPlace{text, QString(), kCustCitizen};
    return place;
}

QString CheckPersonInput(const TPersonInput& in) {
    // Returns the first failed rule as a message, or an empty string when all pass, so the order
    // of the checks decides which message the user sees: e.g. a firm with no Bulstat and no name
    // is told about the Bulstat.
    const QString egn = in.egn.trimmed();
    const QString bulstat = in.bulstat.trimmed();
    if (in.custType < 0)
        return QStringLiteral("Изберете вид на лицето");
    if (in.custType == kCustCitizen && in.egn.isEmpty())
        return QStringLiteral("Въведете Егн на физическото лице");
    if (in.custType == kCustForeigner && egn.isEmpty())
        return QStringLiteral("Въведете ЛНЧ на  чуждестранното физическо лице");
    if (in.regionCode.isEmpty())
        return QStringLiteral("Изберете Област за лицето");
    if (in.nasmeCode.isEmpty())
        return QStringLiteral("Изберете населено място за лицето");
    if (in.custType == kCustFirm && in.rvid < 0)
        return QStringLiteral("За стопански субекти е необходимо да изберете вид на фирмата");
    // kUnknownEgn is accepted without CheckEGN.
    if (in.custType == kCustCitizen && egn != kUnknownEgn && !CheckEGN(egn))
        return QStringLiteral("Въведеното от Вас ЕГН е невалидно! Моля проверете");
    if (in.custType == kCustFirm && bulstat.isEmpty())
        return QStringLiteral("за стопански субекти въведете данни за Булстат [идент.N:ДДС] ");
    // A person of any kind may carry a Bulstat, and when one is given it must pass CheckBulstat;
    // the message shows the text as typed, untrimmed.
    if (!bulstat.isEmpty() && !CheckBulstat(bulstat))
        return QStringLiteral("Въведеният от Вас Булстат:") + in.bulstat + QStringLiteral(" е невалиден");
    // A name of blanks would be saved empty.
    if (in.name.trimmed().isEmpty())
        return QStringLiteral("Невъведено име на лицето или фирма");
    return QString();
}

// ---------------------------------------------------------------- persons

void TPersonRules::LoadRegister(fb::Transaction& own, grid::RowModel& rows) {
    // Ends the grid's previous reading and starts a new one, so the list shows what other desks
    // committed since.
    own.commitIfActive();
    own.start();
    // Inner joins: a person whose settlement code has no Ek_atte row or whose kind has no T_rvid
    // row is not listed. Ordering by CUST_ID after the name keeps persons of the same name in a
    // fixed order.
    fb::Query q(
        own, QStringLiteral("Select C.*, TRIM(COALESCE(A.T_V_M, '') || ' ' || A.NAME) as NASMENAME, V.F_INI, "
                            "V.NAME as VIDNAME "
                            "from Customers C "
                            "join Ek_atte A on A.EKATTE = C.NASMECODE "
                            "join T_rvid V on V.ID = C.RVID "
                            "order by C.NAME, C.CUST_ID"));
    q.exec();
    rows.load(q);
}

int TPersonRules::FindByIdentifiers(const QString& egn, const QString& bulstat) {
    read_.commitIfActive();
    read_.start();
    fb::Query q(read_, QStringLiteral("Select Cust_id from Customers where egn=:egn and bulstat=:bulstat"));
    q.bind(QStringLiteral("egn"), egn.trimmed()).bind(QStringLiteral("bulstat"), bulstat.trimmed());
    q.exec();
    // 0 when no person has exactly this pair of trimmed identifiers; with several matches, the
    // first row the server returns.
    const int id = q.next() ? q.value(0).toInt() : 0;
    q.close();
    // Committed at once, so each lookup reads fresh data.
    read_.commit();
    return id;
}

// Runs in write_, so inside SavePerson it sees the same transaction as the save.
bool TPersonRules::duplicateExists(const QString& egn, const QString& bulstat) {
    // Persons that other modules inserted may hold null identifiers; they count as empty.
    fb::Query q(write_, QStringLiteral("Select Egn from Customers where coalesce(egn, '')=:Egn and "
                                       "coalesce(bulstat, '')=:bulstat"));
    q.bind(QStringLiteral("Egn"), egn).bind(QStringLiteral("bulstat"), bulstat);
    q.exec();
    const bool found = q.next();
    q.close();
    return found;
}

const QString kPersonGoneText = QStringLiteral(
    "Лицето вече не съществува в клиентската картотека (изтрито е от друго работно място). "
    "Данните не са записани.");

int TPersonRules::SavePerson(int personId, const TPersonInput& in, const TCustRec& extra) {
    // Returns the id saved, or 0 when a check refuses the input, a duplicate is found or the
    // person was deleted meanwhile; a database error is shown and rethrown.
    const QString problem = CheckPersonInput(in);
    if (!problem.isEmpty()) {
        ShowWarning(problem);
        return 0;
    }
    const QString egn = in.egn.trimmed();
    const QString bulstat = in.bulstat.trimmed();
    // An id of 0 or below means a new person.
    const bool isNew = personId <= 0;
    fb::TransactionGuard guard(write_);
    try {
        if (isNew) {
            // A new person is refused when a stored person has the same EGN and the Bulstat padded
            // by PadRight to 15 characters.
            if (duplicateExists(egn, PadRight(in.bulstat, 15))) {
                guard.rollback();
                ShowWarning(
                    QStringLiteral("Лице с въведения Егн/Дан.номер съществува вече в клиентската картотека! "
                                   "Моля проверете!"));
                return 0;
            }
        } else {
            fb::Query stored(write_, QStringLiteral("Select Egn, Bulstat from Customers where cust_id=:id"));
            stored.bind(QStringLiteral("id"), personId);
            stored.exec();
            QString storedEgn, storedBulstat;
            // When the row is not found, both stored values stay empty, so any EGN typed counts as
            // changed.
            if (stored.next()) {
                storedEgn = stored.value(0).toString().trimmed();
                storedBulstat = stored.value(1).toString().trimmed();
            }
            stored.close();
            // On edit the pair is checked only when the EGN changed, so a person keeping its own
            // EGN is not reported as its own duplicate.
            if (egn != storedEgn && duplicateExists(egn, PadRight(in.bulstat, 15))) {
                guard.rollback();
                ShowWarning(
                    QStringLiteral("Лице с въведения Егн/Булстат съществува вече в клиентската картотека"));
                return 0;
            }
            // A changed, non-empty Bulstat must not belong to any other person, whatever the EGN.
            if (!bulstat.isEmpty() && bulstat != storedBulstat) {
                fb::Query q(write_, QStringLiteral("Select bulstat from Customers where bulstat=:Bulstat"));
                q.bind(QStringLiteral("Bulstat"), bulstat);
                q.exec();
                const bool taken = q.next();
                q.close();
                if (taken) {
                    guard.rollback();
                    ShowWarning(
                        QStringLiteral("Лице с въведения Булстат съществува вече в клиентската картотека"));
                    return 0;
                }
            }
        }

        // The key comes back from the insert itself: reading the last key given afterwards
        // could hand this person's documents to a person another desk has just added.
        fb::Query q(
            write_,
            isNew
                ? QStringLiteral(
                      "Insert into Customers(ONR, EGN, BULSTAT, NAME, REGIONCODE, NASMECODE, ADDR, CUSTTYPE, "
                      "MOL, PASP, UEGN, UNAME, PHONE, RVID, FDELO, COURTNAME, MODIFYLEVEL, CUSTNUM, VATN) "
                      "values (:ONR, :EGN, :BULSTAT, :NAME, :REGIONCODE, :NASMECODE, :ADDR, :CUSTTYPE, "
                      ":MOL, :PASP, :UEGN, :UNAME, :PHONE, :RVID, :FDELO, :COURTNAME, :MODIFYLEVEL, "
                      ":CUSTNUM, :VATN) returning CUST_ID")
                : QStringLiteral(
                      "Update Customers set ONR=:ONR, EGN=:EGN, BULSTAT=:BULSTAT, NAME=:NAME, "
                      "REGIONCODE=:REGIONCODE, NASMECODE=:NASMECODE, ADDR=:ADDR, CUSTTYPE=:CUSTTYPE, "
                      "MOL=:MOL, PASP=:PASP, UEGN=:UEGN, UNAME=:UNAME, PHONE=:PHONE, RVID=:RVID, "
                      "FDELO=:FDELO, COURTNAME=:COURTNAME, MODIFYLEVEL=:MODIFYLEVEL, CUSTNUM=:CUSTNUM, "
                      "VATN=:VATN where CUST_ID=:CUST_ID"));
        // Insert and update share these parameters; only the extra fields and the key differ. A
        // negative RVID, meaning no kind chosen, is stored as 0.
        q.bind(QStringLiteral("ONR"), InstitutionConfig.RRemoteLocationId)
            .bind(QStringLiteral("EGN"), egn)
            .bind(QStringLiteral("BULSTAT"), bulstat)
            .bind(QStringLiteral("NAME"), in.name.trimmed())
            .bind(QStringLiteral("REGIONCODE"), in.regionCode)
            .bind(QStringLiteral("NASMECODE"), in.nasmeCode)
            .bind(QStringLiteral("ADDR"), in.addr.trimmed())
            .bind(QStringLiteral("CUSTTYPE"), in.custType)
            .bind(QStringLiteral("MOL"), in.mol.trimmed())
            .bind(QStringLiteral("RVID"), in.rvid >= 0 ? in.rvid : 0)
            .bind(QStringLiteral("VATN"), in.vatn.trimmed());
        if (isNew) {
            // A new person starts at MODIFYLEVEL 0 with an empty CUSTNUM, and its extra texts are
            // trimmed.
            q.bind(QStringLiteral("PASP"), extra.RPASP.trimmed())
                .bind(QStringLiteral("UEGN"), extra.RUEGN.trimmed())
                .bind(QStringLiteral("UNAME"), extra.RUNAME.trimmed())
                .bind(QStringLiteral("PHONE"), extra.RPHONE.trimmed())
                .bind(QStringLiteral("FDELO"), extra.RFDELO.trimmed())
                .bind(QStringLiteral("COURTNAME"), extra.RCOURTNAME.trimmed())
                .bind(QStringLiteral("MODIFYLEVEL"), 0)
                .bind(QStringLiteral("CUSTNUM"), QString());
        } else {
            // An edit raises MODIFYLEVEL by one from the level read with the record, e.g. 3 is
            // stored as 4; apart from COURTNAME and CUSTNUM these extra texts are written as
            // given.
            q.bind(QStringLiteral("PASP"), extra.RPASP)
                .bind(QStringLiteral("UEGN"), extra.RUEGN)
                .bind(QStringLiteral("UNAME"), extra.RUNAME)
                .bind(QStringLiteral("PHONE"), extra.RPHONE)
                .bind(QStringLiteral("FDELO"), extra.RFDELO)
                .bind(QStringLiteral("COURTNAME"), extra.RCOURTNAME.trimmed())
                .bind(QStringLiteral("MODIFYLEVEL"), extra.RModifyLevel + 1)
                .bind(QStringLiteral("CUSTNUM"), extra.RCUSTNUM.trimmed())
                .bind(QStringLiteral("CUST_ID"), personId);
        }
        q.exec();
        if (!isNew && q.rowsAffected() == 0) {
            // Deleted at another desk while this one edited it: saving must not report success.
            q.close();
            guard.rollback();
            ShowWarning(kPersonGoneText);
            return 0;
        }
        // For a new person the id comes from the RETURNING column of the executed insert.
        const int id = isNew ? q.value(QStringLiteral("CUST_ID")).toInt() : personId;
        q.close();
        guard.commit();
        return id;
    } catch (const fb::Error& e) {
        guard.rollback();
        ShowError((isNew ? QStringLiteral("Грешка при добавяне на нов клиент ")
                         : QStringLiteral("Грешка при Редактиране на партида на клиент ")) +
                  e.message());
        // Rethrown after the rollback and the message, so the caller also learns that the save
        // failed.
        throw;
    }
}

bool TPersonRules::IsPersonDeletable(int personId) {
    // True only when none of the eight tables names the person; the first hit returns false. Oreg
    // is not checked because DeletePerson removes those rows itself.
    static const char* const kReferences[] = {
        "Select first 1 Cust_Id from dogRent where Cust_Id=:id",
        "Select first 1 suppid from invoices where suppid=:id",
        "Select first 1 Cust_Id from invoices where Cust_Id=:id",
        "Select first 1 Cust_Id from InvPro where Cust_Id=:id",
        "Select first 1 Cust_Id from LicReg where Cust_Id=:id",
        "Select first 1 Cust_Id from Norders where Cust_Id=:id",
        "Select first 1 Cust_Id from Party where Cust_Id=:id",
        "Select first 1 Cust_Id from Taxes where Cust_Id=:id",
    };
    // Fresh: a reference added since the transaction started must count.
    read_.commitIfActive();
    read_.start();
    for (const char* sql : kReferences) {
        fb::Query q(read_, QString::fromLatin1(sql));
        q.bind(QStringLiteral("id"), personId);
        q.exec();
        if (q.next())
            return false;
    }
    return true;
}

void TPersonRules::DeletePerson(int personId) {
    fb::TransactionGuard guard(write_);
    // Representatives go first, in the same transaction, so no Oreg row is left naming a deleted
    // person; on an error the commit is skipped and the exception propagates.
    fb::Query reps(write_, QStringLiteral("Delete from Oreg where cust_id=:Cust_id"));
    reps.bind(QStringLiteral("Cust_id"), personId).exec();
    fb::Query del(write_, QStringLiteral("Delete from Customers where cust_id=:Cust_id"));
    del.bind(QStringLiteral("Cust_id"), personId).exec();
    guard.commit();
}

// ---------------------------------------------------------------- representatives

void TPersonRules::LoadRepresentatives(fb::Transaction& own, int personId, grid::RowModel& rows) {
    own.commitIfActive();
    own.start();
    // Oreg_By_Cust is selected from with the person id as its argument, and the rows come in RID
    // order.
    fb::Query q(own, QStringLiteral("Select * from Oreg_By_Cust(:nCust_Id) order by RID"));
    q.bind(QStringLiteral("nCust_Id"), personId);
    q.exec();
    rows.load(q);
}

std::optional<TRepresentative> TPersonRules::ReadRepresentative(int id) {
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select * from Oreg where id=:id"));
    q.bind(QStringLiteral("id"), id);
    q.exec();
    // nullopt when no Oreg row has this id.
    if (!q.next())
        return std::nullopt;
    TRepresentative r;
    r.id = id;
    r.custId = q.value(QStringLiteral("CUST_ID")).toInt();
    r.egn = q.value(QStringLiteral("EGN")).toString();
    r.name = q.value(QStringLiteral("NAME")).toString();
    r.nasmeName = q.value(QStringLiteral("NASMENAME")).toString();
    r.addr = q.value(QStringLiteral("ADDR")).toString();
    r.phone = q.value(QStringLiteral("PHONE")).toString();
    const fb::Value pvid = q.value(QStringLiteral("PVID"));
    // A null PVID becomes -1, which SaveRepresentative refuses as no kind chosen.
    r.pvid = pvid.isNull() ? -1 : pvid.toInt();
    r.modifyLevel = q.value(QStringLiteral("MODIFYLEVEL")).toInt();
    return r;
}

bool TPersonRules::SaveRepresentative(const TRepresentative& r) {
    // The checks run in this order and each refusal shows its own warning; an EGN that fails
    // CheckEGN can still be saved once the user confirms it.
    if (r.pvid < 0) {
        ShowWarning(QStringLiteral("Избери вид на лицето към търговеца"));
        return false;
    }
    if (r.egn.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Въведи ЕГН на лицето"));
        return false;
    }
    if (r.name.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Въведи трите имена на лицето"));
        return false;
    }
    if (!CheckEGN(r.egn) &&
        !ConfirmYesNo(QStringLiteral("Въведеното от Вас ЕГН е невалидно! Да го приема ли въпреки това?")))
        return false;
    // A new representative is inserted with MODIFYLEVEL 0; an edit stores modifyLevel + 1 and is
    // matched by ID.
    const bool isNew = r.id <= 0;
    fb::TransactionGuard guard(write_);
    try {
        fb::Query q(write_,
                    isNew
                        ? QStringLiteral("Insert into Oreg(CUST_ID, NAME, EGN, NASMENAME, ADDR, PHONE, PVID, "
                                         "MODIFYLEVEL, ONR) values (:CUST_ID, :NAME, :EGN, :NASMENAME, "
                                         ":ADDR, :PHONE, :PVID, 0, :ONR)")
                        : QStringLiteral("Update Oreg set CUST_ID=:CUST_ID, NAME=:NAME, EGN=:EGN, "
                                         "NASMENAME=:NASMENAME, ADDR=:ADDR, PHONE=:PHONE, PVID=:PVID, "
                                         "MODIFYLEVEL=:MODIFYLEVEL, ONR=:ONR where ID=:ID"));
        q.bind(QStringLiteral("CUST_ID"), r.custId)
            .bind(QStringLiteral("NAME"), r.name)
            .bind(QStringLiteral("EGN"), r.egn)
            .bind(QStringLiteral("NASMENAME"), r.nasmeName)
            .bind(QStringLiteral("ADDR"), r.addr)
            .bind(QStringLiteral("PHONE"), r.phone)
            .bind(QStringLiteral("PVID"), r.pvid)
            .bind(QStringLiteral("ONR"), InstitutionConfig.RRemoteLocationId);
        if (!isNew)
            q.bind(QStringLiteral("MODIFYLEVEL"), r.modifyLevel + 1).bind(QStringLiteral("ID"), r.id);
        q.exec();
        guard.commit();
        return true;
    } catch (const fb::Error& e) {
        guard.rollback();
        ShowError((isNew ? QStringLiteral("Грешка при Добавяне на  ново лице към търговеца ")
                         : QStringLiteral("Грешка при Редактиране на лице към търговеца ")) +
                  e.message());
        // Unlike SavePerson, the error is not rethrown: the caller gets false.
        return false;
    }
}

bool TPersonRules::DeleteRepresentative(int id) {
    fb::TransactionGuard guard(write_);
    try {
        fb::Query q(write_, QStringLiteral("Delete from Oreg where id=:Id"));
        q.bind(QStringLiteral("Id"), id).exec();
        guard.commit();
        return true;
    } catch (const fb::Error& e) {
        // Rolled back before the message, so that no lock waits on the user; the
        // representative stays and the user is told why.
        guard.rollback();
        ShowError(QStringLiteral("Грешка при Изтриване на лице към търговеца ") + e.message());
        return false;
    }
}

// ---------------------------------------------------------------- search

namespace {

// The pattern of a part of a name: anywhere in the name, without regard to case. Cut so
// that it fits the column it is compared with (the server refuses a longer parameter).
QString namePattern(const QString& part, int columnWidth) {
    // Example: part "  ab " with width 100 gives "%" + UpperCyr("ab") + "%". The two percent signs
    // take two places, so the pattern never exceeds the width.
    return QStringLiteral("%") + UpperCyr(part.trimmed()).left(columnWidth - 2) + QStringLiteral("%");
}

}  // namespace

void TPersonRules::Search(fb::Transaction& own, const TPersonSearch& c, grid::RowModel& rows) {
    own.commitIfActive();
    own.start();
    // Every criterion is a parameter: the typed texts never become part of the statement.
    if (c.repEgn.trimmed().isEmpty() && c.repName.trimmed().isEmpty()) {
        // With no representative criterion, lists the persons matching every filled criterion;
        // when none is filled, every person with CUST_ID above 0.
        QString sql = QStringLiteral("Select * from CUSTOMERS Where CUST_ID>0");
        if (!c.name.trimmed().isEmpty())
            sql += QStringLiteral(" AND (upper(NAME COLLATE PXW_CYRL) like :pName)");
        if (!c.egn.trimmed().isEmpty())
            sql += QStringLiteral(" AND (Egn=:pEgn)");
        if (!c.bulstat.trimmed().isEmpty())
            sql += QStringLiteral(" AND (Bulstat=:pBulstat)");
        fb::Query q(own, sql);
        // The bind conditions repeat the ones that added each clause, so every placeholder in the
        // text gets a value.
        if (!c.name.trimmed().isEmpty())
            q.bind(QStringLiteral("pName"), namePattern(c.name, 100));
        // EGN is cut to 10 and Bulstat to 15 characters before the exact comparison.
        if (!c.egn.trimmed().isEmpty())
            q.bind(QStringLiteral("pEgn"), c.egn.trimmed().left(10));
        if (!c.bulstat.trimmed().isEmpty())
            q.bind(QStringLiteral("pBulstat"), c.bulstat.trimmed().left(15));
        q.exec();
        rows.load(q);
        return;
    }
    // With a representative criterion, the person criteria are ignored and the person comes from
    // Oreg instead.
    QString sql = QStringLiteral("Select Distinct Cust_Id from Oreg Where ID>0");
    if (!c.repEgn.trimmed().isEmpty())
        sql += QStringLiteral(" AND (EGN=:pEgn)");
    if (!c.repName.trimmed().isEmpty())
        sql += QStringLiteral(" AND (upper(NAME COLLATE PXW_CYRL) like :pName)");
    int custId = 0;
    {
        fb::Query q(own, sql);
        if (!c.repEgn.trimmed().isEmpty())
            q.bind(QStringLiteral("pEgn"), UpperCyr(c.repEgn.trimmed()).left(10));
        if (!c.repName.trimmed().isEmpty())
            q.bind(QStringLiteral("pName"), namePattern(c.repName, 40));
        q.exec();
        // Only the first person id found is used, so at most one person is listed; with no match
        // custId stays 0 and the query below asks for CUST_ID 0.
        if (q.next())
            custId = q.value(0).toInt();
    }
    fb::Query q(own, QStringLiteral("Select * from CUSTOMERS Where CUST_ID=:id"));
    q.bind(QStringLiteral("id"), custId);
    q.exec();
    rows.load(q);
}
