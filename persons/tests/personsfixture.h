/*
 * Prepares each persons-register test on the shared desk. SetUp fills the region, municipality,
 * settlement and legal-form tables with fixed rows, grants the global employee rights to modify
 * and delete, and clears the current person; TearDown resets those globals before the desk goes
 * down. The helpers write persons and representatives with plain SQL rather than through
 * TPersonRules, so the rules meet rows written the way another module would write them. The
 * citizen and firm builders place their person in region 16, settlement 56784, which are the rows
 * SetUp inserts.
 */
#pragma once
// A desk with the reference rows the persons register needs (a region with two
// settlements, legal forms; the kinds of representative come with the schema) and an
// employee with every right.

#include <QDir>
#include <QImage>

#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/tests/desktest.h"
#include "persons/persons.h"
#include "platform/fb/query.h"

namespace personstest {

// Valid identifiers.
inline const QString kEgn1 = QStringLiteral("8001010008");
inline const QString kEgn2 = QStringLiteral("7503151233");
inline const QString kEgn3 = QStringLiteral("6805120035");
inline const QString kBul1 = QStringLiteral("115012340");
inline const QString kBul2 = QStringLiteral("203123451");
inline const QString kBul3 = QStringLiteral("123456786");

// Derived fixtures must call PersonsTest::SetUp first, because it both seeds the reference tables
// and sets EmplRights, which later setup and the tests rely on.
class PersonsTest : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        // Region 16 holds both Plovdiv-region settlements below; region 22 holds only the Sofia
        // settlement, whose insert leaves OBSTINA out, so it has no municipality row.
        exec(QStringLiteral("insert into EK_OBL (OLDREGIONCODE, NAME) values ('16', 'Пловдив')"));
        exec(QStringLiteral("insert into EK_OBL (OLDREGIONCODE, NAME) values ('22', 'София')"));
        exec(QStringLiteral("insert into EK_OBST (OBSTINA, NAME) values ('PDV22', 'Община Пловдив')"));
        exec(
            QStringLiteral("insert into EK_ATTE (EKATTE, T_V_M, NAME, PKOD, OLDREGIONCODE, OBSTINA) "
                           "values ('56784', 'гр.', 'Пловдив', '4000', '16', 'PDV22')"));
        exec(
            QStringLiteral("insert into EK_ATTE (EKATTE, T_V_M, NAME, PKOD, OLDREGIONCODE, OBSTINA) "
                           "values ('10416', 'с.', 'Брестник', '4152', '16', 'PDV22')"));
        exec(
            QStringLiteral("insert into EK_ATTE (EKATTE, T_V_M, NAME, PKOD, OLDREGIONCODE) "
                           "values ('68134', 'гр.', 'София', '1000', '22')"));
        // The legal forms get explicit ids 1 and 2, which tests pass as rvid; adding a new kind of
        // business entity is therefore expected to take id 3.
        exec(
            QStringLiteral("insert into T_RVID (ID, F_INI, NAME) values (1, 'ЕООД', 'Еднолично дружество')"));
        exec(QStringLiteral(
            "insert into T_RVID (ID, F_INI, NAME) values (2, 'ООД', 'Дружество с ограничена отг.')"));
        // EmplRights is global: it is reset to a default before both rights are granted, and reset
        // again in TearDown, so a test that withdraws a right does not carry it into the next
        // test.
        EmplRights = TEmplRights{};
        EmplRights.CanModify = 1;
        EmplRights.CanDelete = 1;
        // Called in SetUp and in TearDown, so each test starts and ends with the current person
        // cleared.
        ClearCust();
    }
    void TearDown() override {
        EmplRights = TEmplRights{};
        ClearCust();
        DeskTest::TearDown();
    }

    // A person as another module would insert it; its id.
    int addPerson(const QString& name, const QString& egn, const QString& bulstat,
                  int custType = kCustCitizen, int rvid = 0, const QString& nasme = QStringLiteral("56784")) {
        // A separate connection is opened and its transaction committed, so the row is already
        // committed when the desk's own transactions start; the returning clause hands back the
        // generated CUST_ID.
        fb::Database db;
        db.open(testsupport::connectParams(dbPath));
        fb::Transaction tr(db);
        tr.start();
        fb::Query q(
            tr,
            QStringLiteral("insert into Customers (ONR, CUSTTYPE, EGN, BULSTAT, NAME, REGIONCODE, NASMECODE, "
                           "ADDR, RVID, CUSTNUM) values ('00', :t, :e, :b, :n, '16', :s, 'ул. Главна 1', "
                           ":r, '') returning CUST_ID"));
        q.bind(QStringLiteral("t"), custType)
            .bind(QStringLiteral("e"), egn)
            .bind(QStringLiteral("b"), bulstat)
            .bind(QStringLiteral("n"), name)
            .bind(QStringLiteral("s"), nasme)
            .bind(QStringLiteral("r"), rvid);
        q.exec();
        const int id = q.value(0).toInt();
        q.close();
        tr.commit();
        return id;
    }
    // Inserted through the desk's exec; the new row's id is read back as the largest Oreg ID,
    // which is this row only while inserts happen one after another.
    int addRepresentative(int custId, const QString& name, const QString& egn, int pvid = 1) {
        exec(QStringLiteral("insert into Oreg (CUST_ID, EGN, NAME, NASMENAME, ADDR, PHONE, PVID, ONR) "
                            "values (:c, :e, :n, 'Пловдив', 'ул. Втора 2', '032 111', :p, '00')"),
             {{QStringLiteral("c"), custId},
              {QStringLiteral("e"), egn},
              {QStringLiteral("n"), name},
              {QStringLiteral("p"), pvid}});
        return scalar(QStringLiteral("select max(ID) from Oreg")).toInt();
    }
    // Returns the first value as an int, so besides counts it also reads a single id or level, as
    // the tests do with select CUST_ID or select MODIFYLEVEL.
    int count(const QString& sql, testsupport::Params params = {}) {
        return desk->scalar(sql, params).toInt();
    }
    // Built on the datam read and write transactions; tests then look at datam->trWrite.isActive()
    // to see whether the write transaction was left open.
    TPersonRules rules() { return TPersonRules(datam->trRead, datam->trWrite); }

    // A complete citizen input; the firm builder leaves egn and addr empty, so tests set the
    // firm's tax number in egn themselves.
    static TPersonInput citizen(const QString& egn, const QString& name) {
        TPersonInput in;
        in.custType = kCustCitizen;
        in.egn = egn;
        in.name = name;
        in.regionCode = QStringLiteral("16");
        in.nasmeCode = QStringLiteral("56784");
        in.addr = QStringLiteral("ул. Главна 5");
        return in;
    }
    static TPersonInput firm(const QString& bulstat, const QString& name, int rvid = 1) {
        TPersonInput in;
        in.custType = kCustFirm;
        in.bulstat = bulstat;
        in.name = name;
        in.regionCode = QStringLiteral("16");
        in.nasmeCode = QStringLiteral("56784");
        in.rvid = rvid;
        return in;
    }

    // A picture of a window for a person to look at (the scratch folder of the tests).
    static void grab(QWidget& w, const QString& name) {
        // The window is shown and pending events are processed before the grab, so the picture
        // reflects the laid-out widgets.
        w.show();
        QCoreApplication::processEvents();
        const QString dir = testsupport::scratchDir() + QStringLiteral("/screens");
        QDir().mkpath(dir);
        w.grab().save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
    }
};

}  // namespace personstest
