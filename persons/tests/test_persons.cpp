/*
 * Covers the persons register from its checks up to its windows. CheckPersonInput and
 * PlaceIdentifier run without a database. TPersonRules saving, deleting, representatives and
 * search run against the fixture's database, and so do the lookup procedures and the TfrmKlif,
 * TfrmAddKliF, TfrmOregF and TfrmFindKliF windows, which are driven through their widgets.
 * Messages and answers pass through the fixture's rec recorder: an answer is queued before the
 * call that asks, and each dialog handler receives the opened dialog and returns its result.
 * Several tests end by checking that datam->trWrite is no longer active, on success and on failure
 * alike.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "persons/frmklif.h"
#include "persons/frmoregf.h"
#include "persons/tests/personsfixture.h"
#include "platform/fb/error.h"
#include "platform/grid/gridview.h"

using namespace personstest;

namespace {

// ---------------------------------------------------------------- checks without a database

TEST(PersonChecks, FirstFailedRuleInTheFormsOrder) {
    // A valid citizen. Each case changes a copy of it and expects the first message
    // CheckPersonInput gives, or an empty string when the input passes.
    auto base = [] {
        TPersonInput in;
        in.custType = kCustCitizen;
        in.egn = kEgn1;
        in.name = QStringLiteral("ИВАН ПЕТРОВ");
        in.regionCode = QStringLiteral("16");
        in.nasmeCode = QStringLiteral("56784");
        return in;
    };
    struct Case {
        const char* what;
        std::function<void(TPersonInput&)> change;
        QString expected;
    };
    // Several cases break two rules at once, so the expected message shows which rule is checked
    // first: kind before EGN, a missing EGN before a missing region, and a missing region before a
    // wrong EGN check digit.
    const Case cases[] = {
        {"valid citizen", [](TPersonInput&) {}, QString()},
        {"no kind",
         [](TPersonInput& in) {
             // No kind and no EGN: only the kind message appears.
             in.custType = -1;
             in.egn.clear();
         },
         QStringLiteral("Изберете вид на лицето")},
        {"citizen without EGN",
         [](TPersonInput& in) {
             // Both the EGN and the region are missing; the EGN message wins.
             in.egn.clear();
             in.regionCode.clear();
         },
         QStringLiteral("Въведете Егн на физическото лице")},
        {"foreigner with blanks",
         [](TPersonInput& in) {
             in.custType = kCustForeigner;
             // Blanks alone count as empty, so the foreigner's number message appears.
             in.egn = QStringLiteral("   ");
         },
         QStringLiteral("Въведете ЛНЧ на  чуждестранното физическо лице")},
        {"foreigner's number is not checked",
         [](TPersonInput& in) {
             in.custType = kCustForeigner;
             // A foreigner's number passes without the EGN check, even with only two characters.
             in.egn = QStringLiteral("12");
         },
         QString()},
        {"no region before a wrong EGN",
         [](TPersonInput& in) {
             in.regionCode.clear();
             // A wrong check digit and no region: the region message comes first.
             in.egn = QStringLiteral("8001010009");
         },
         QStringLiteral("Изберете Област за лицето")},
        {"no settlement", [](TPersonInput& in) { in.nasmeCode.clear(); },
         QStringLiteral("Изберете населено място за лицето")},
        {"firm without legal form",
         [](TPersonInput& in) {
             in.custType = kCustFirm;
             // rvid -1 stands for no legal form chosen; a firm without one is refused before its
             // BULSTAT is looked at.
             in.rvid = -1;
         },
         QStringLiteral("За стопански субекти е необходимо да изберете вид на фирмата")},
        {"wrong check digit", [](TPersonInput& in) { in.egn = QStringLiteral("8001010009"); },
         QStringLiteral("Въведеното от Вас ЕГН е невалидно! Моля проверете")},
        {"EGN with blanks around", [](TPersonInput& in) { in.egn = QStringLiteral(" ") + kEgn1; }, QString()},
        {"unknown EGN", [](TPersonInput& in) { in.egn = kUnknownEgn; }, QString()},
        {"firm without BULSTAT",
         [](TPersonInput& in) {
             // A firm with a legal form but without a BULSTAT (base has none) and without a tax
             // number.
             in.custType = kCustFirm;
             in.rvid = 1;
             in.egn.clear();
         },
         QStringLiteral("за стопански субекти въведете данни за Булстат [идент.N:ДДС] ")},
        {"wrong BULSTAT", [](TPersonInput& in) { in.bulstat = QStringLiteral("115012341"); },
         QStringLiteral("Въведеният от Вас Булстат:115012341 е невалиден")},
        {"valid firm",
         [](TPersonInput& in) {
             // BULSTAT kBul1 with legal form 1 passes, even though the firm has no tax number.
             in.custType = kCustFirm;
             in.rvid = 1;
             in.egn.clear();
             in.bulstat = kBul1;
         },
         QString()},
        {"name of blanks", [](TPersonInput& in) { in.name = QStringLiteral("   "); },
         QStringLiteral("Невъведено име на лицето или фирма")},
    };
    // Each case starts from a fresh base, so the changes of one case do not carry into the next.
    for (const Case& c : cases) {
        TPersonInput in = base();
        c.change(in);
        EXPECT_EQ(CheckPersonInput(in), c.expected) << c.what;
    }
}

// A valid EGN, trimmed of surrounding blanks, goes into egn with the citizen kind, and a valid
// BULSTAT goes into bulstat with the firm kind. A BG-prefixed number and an EGN with a wrong check
// digit give nothing.
TEST(PersonChecks, IdentifierGoesIntoTheBoxOfTheCheckItPasses) {
    const auto egn = PlaceIdentifier(QStringLiteral(" ") + kEgn1 + QStringLiteral(" "));
    ASSERT_TRUE(egn);
    EXPECT_EQ(egn->egn, kEgn1);
    EXPECT_TRUE(egn->bulstat.isEmpty());
    EXPECT_EQ(egn->custType, kCustCitizen);
    const auto bul = PlaceIdentifier(kBul1);
    ASSERT_TRUE(bul);
    EXPECT_EQ(bul->bulstat, kBul1);
    EXPECT_TRUE(bul->egn.isEmpty());
    EXPECT_EQ(bul->custType, kCustFirm);
    EXPECT_FALSE(PlaceIdentifier(QStringLiteral("BG115012340")));
    EXPECT_FALSE(PlaceIdentifier(QStringLiteral("8001010009")));
}

// ---------------------------------------------------------------- saving

TEST_F(PersonsTest, NewPersonTakesItsKeyFromItsOwnInsert) {
    // Another desk added persons before: the key must still be this person's.
    const int other = addPerson(QStringLiteral("ДРУГ"), kEgn2, QString());
    // The extra fields carry blanks around them; a new person's row holds them trimmed.
    TCustRec extra;
    extra.RPASP = QStringLiteral(" 123456 ");
    extra.RPHONE = QStringLiteral(" 0888 ");
    extra.RUNAME = QStringLiteral("ПЕТЪР ");
    TPersonRules r = rules();
    TPersonInput in = citizen(QStringLiteral(" ") + kEgn1, QStringLiteral(" ИВАН ПЕТРОВ "));
    // Id 0 means a new person. The id returned must be this insert's CUST_ID: it is above the
    // earlier person's id, and looking up the EGN gives the same id.
    const int id = r.SavePerson(0, in, extra);
    ASSERT_GT(id, other);
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_EQ(
        count(QStringLiteral("select CUST_ID from Customers where EGN = :e"), {{QStringLiteral("e"), kEgn1}}),
        id);
    // A transaction started after the save, so the committed row is what is read.
    fb::Transaction tr(datam->db);
    tr.start();
    fb::Query q(tr, QStringLiteral("select * from Customers where CUST_ID = :id"));
    q.bind(QStringLiteral("id"), id).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("NAME")).toString(), QStringLiteral("ИВАН ПЕТРОВ"));
    EXPECT_EQ(q.value(QStringLiteral("ONR")).toString(), QStringLiteral("00"));
    EXPECT_EQ(q.value(QStringLiteral("PASP")).toString(), QStringLiteral("123456"));
    EXPECT_EQ(q.value(QStringLiteral("PHONE")).toString(), QStringLiteral("0888"));
    EXPECT_EQ(q.value(QStringLiteral("UNAME")).toString(), QStringLiteral("ПЕТЪР"));
    EXPECT_EQ(q.value(QStringLiteral("RVID")).toInt(), 0);
    // A new citizen gets MODIFYLEVEL 0, RVID 0 and an empty, not null, CUSTNUM.
    EXPECT_EQ(q.value(QStringLiteral("MODIFYLEVEL")).toInt(), 0);
    EXPECT_FALSE(q.value(QStringLiteral("CUSTNUM")).isNull());
    EXPECT_EQ(q.value(QStringLiteral("CUSTNUM")).toString(), QString());
}

// The edit loads the person into the global TCust; then the row is deleted outside the rules.
// SavePerson returns 0 and shows kPersonGoneText instead of inserting the person again, as the
// count of 0 shows.
TEST_F(PersonsTest, EditOfAPersonDeletedElsewhereIsNotReportedAsSaved) {
    const int id = addPerson(QStringLiteral("ИВАН"), kEgn1, QString());
    TPersonRules r = rules();
    LoadCustById(id);
    const TCustRec extra = TCust;
    exec(QStringLiteral("delete from Customers where CUST_ID = :id"), {{QStringLiteral("id"), id}});
    EXPECT_EQ(r.SavePerson(id, citizen(kEgn1, QStringLiteral("ИВАН ПЕТРОВ")), extra), 0);
    EXPECT_EQ(rec->texts(), QStringList{kPersonGoneText});
    EXPECT_EQ(count(QStringLiteral("select count(*) from Customers")), 0);
    EXPECT_FALSE(datam->trWrite.isActive());
}

// Both existing citizens, including the one inserted without any BULSTAT, make a new person with
// the same EGN refused with one message; a missing BULSTAT does not let a duplicate EGN through.
TEST_F(PersonsTest, DuplicateIdentifiersAreRefused) {
    addPerson(QStringLiteral("ИВАН"), kEgn1, QString());
    // A person another module inserted without a BULSTAT at all.
    exec(QStringLiteral("insert into Customers (CUSTTYPE, EGN, NAME, NASMECODE, RVID) values (0, :e, 'БЕЗ "
                        "БУЛСТАТ', '56784', 0)"),
         {{QStringLiteral("e"), kEgn2}});
    TPersonRules r = rules();
    for (const QString& egn : {kEgn1, kEgn2}) {
        rec->messages.clear();
        EXPECT_EQ(r.SavePerson(0, citizen(egn, QStringLiteral("ДУБЛИКАТ")), TCustRec{}), 0);
        EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Лице с въведения Егн/Дан.номер съществува вече в "
                                                           "клиентската картотека! Моля проверете!")});
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from Customers")), 2);
    EXPECT_FALSE(datam->trWrite.isActive());

    // Two firms with one BULSTAT and different tax numbers are two persons.
    rec->messages.clear();
    // Firms are compared by the pair of BULSTAT and tax number, kept in egn: one BULSTAT with tax
    // numbers 111 and 222 saves two persons.
    TPersonInput a = firm(kBul1, QStringLiteral("ФИРМА А"));
    a.egn = QStringLiteral("111");
    TPersonInput b = firm(kBul1, QStringLiteral("ФИРМА Б"));
    b.egn = QStringLiteral("222");
    EXPECT_GT(r.SavePerson(0, a, TCustRec{}), 0);
    EXPECT_GT(r.SavePerson(0, b, TCustRec{}), 0);
    EXPECT_TRUE(rec->messages.isEmpty());
}

TEST_F(PersonsTest, EditKeepsItsOwnIdentifiersButMayNotTakeAnothers) {
    const int first = addPerson(QStringLiteral("ПЪРВА ФИРМА"), QStringLiteral("1"), kBul1, kCustFirm, 1);
    const int second = addPerson(QStringLiteral("ВТОРА ФИРМА"), QStringLiteral("2"), kBul2, kCustFirm, 1);
    TPersonRules r = rules();
    LoadCustById(second);
    TCustRec extra = TCust;
    extra.RPHONE = QStringLiteral(" 032 ");  // written as held, untrimmed

    // Its own tax number 2 with the first firm's BULSTAT is refused with the BULSTAT message.
    TPersonInput in = firm(kBul1, QStringLiteral("ВТОРА ФИРМА"));
    in.egn = QStringLiteral("2");
    EXPECT_EQ(r.SavePerson(second, in, extra), 0);
    EXPECT_EQ(
        rec->texts(),
        QStringList{QStringLiteral("Лице с въведения Булстат съществува вече в клиентската картотека")});

    rec->messages.clear();
    in.egn = QStringLiteral("1");  // the first firm's pair
    in.bulstat = kBul1;
    EXPECT_EQ(r.SavePerson(second, in, extra), 0);
    EXPECT_EQ(
        rec->texts(),
        QStringList{QStringLiteral("Лице с въведения Егн/Булстат съществува вече в клиентската картотека")});

    rec->messages.clear();
    in = firm(kBul2, QStringLiteral("ВТОРА ФИРМА ЕООД"), 2);
    in.egn = QStringLiteral("2");
    // Back to its own pair with a new name and legal form 2: saved, and the same id is returned.
    EXPECT_EQ(r.SavePerson(second, in, extra), second);
    EXPECT_TRUE(rec->messages.isEmpty());
    // One edit brings MODIFYLEVEL to 1.
    EXPECT_EQ(count(QStringLiteral("select MODIFYLEVEL from Customers where CUST_ID = :id"),
                    {{QStringLiteral("id"), second}}),
              1);
    // On an edit the phone keeps its blanks, unlike the extra fields of a new person, which are
    // trimmed.
    EXPECT_EQ(
        desk->scalar(QStringLiteral(
                         "select PHONE || '|' || NAME || '|' || RVID from Customers where CUST_ID = :id"),
                     {{QStringLiteral("id"), second}})
            .toString(),
        QStringLiteral(" 032 |ВТОРА ФИРМА ЕООД|2"));
    // The refused attempts left the first firm unchanged.
    EXPECT_EQ(desk->scalar(QStringLiteral("select NAME from Customers where CUST_ID = :id"),
                           {{QStringLiteral("id"), first}})
                  .toString(),
              QStringLiteral("ПЪРВА ФИРМА"));
}

// The insert fails in the database. SavePerson shows one message that starts with the adding
// error's prefix, rolls back and rethrows fb::Error, and no row is left.
TEST_F(PersonsTest, FailedSaveRollsBackShowsTheErrorAndPassesItOn) {
    TPersonRules r = rules();
    TPersonInput in = citizen(kEgn1, QString(101, u'Я'));  // longer than the column
    EXPECT_THROW(r.SavePerson(0, in, TCustRec{}), fb::Error);
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_TRUE(rec->messages[0].text.startsWith(QStringLiteral("Грешка при добавяне на нов клиент ")));
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_EQ(count(QStringLiteral("select count(*) from Customers")), 0);
}

// ---------------------------------------------------------------- removing

TEST_F(PersonsTest, PersonNamedByAnyRegisterCannotBeDeleted) {
    // Each statement inserts one row that names the person. The table is the third word of the
    // statement ("insert into DogRent" gives DogRent) and is emptied after its case, so each case
    // tries one table alone.
    const char* const references[] = {
        "insert into DogRent (ID, CUST_ID) values (1, :c)",
        "insert into Invoices (ID, SUPPID, CUST_ID) values (1, :c, 0)",
        "insert into InvPro (ID, CUST_ID) values (1, :c)",
        "insert into LicReg (ID, CUST_ID) values (1, :c)",
        "insert into Norders (ORDER_ID, CUST_ID) values (1, :c)",
        "insert into Party (PART_ID, CUST_ID) values (1, :c)",
        "insert into Taxes (ID, CUST_ID) values (1, :c)",
    };
    const int id = addPerson(QStringLiteral("ИВАН"), kEgn1, QString());
    const int free = addPerson(QStringLiteral("ПЕТЪР"), kEgn2, QString());
    for (const char* sql : references) {
        const QString insert = QString::fromLatin1(sql);
        const QString table = insert.section(u' ', 2, 2);
        exec(insert, {{QStringLiteral("c"), id}});
        EXPECT_FALSE(IsPersonDeletable(id)) << sql;
        // The person without references stays deletable in every case, so the check looks at the
        // given person only.
        EXPECT_TRUE(IsPersonDeletable(free)) << sql;
        exec(QStringLiteral("delete from ") + table);
    }
    // Once every table has been emptied again, the person is deletable.
    EXPECT_TRUE(IsPersonDeletable(id));
}

// DeletePerson removes the person's Oreg rows along with it and leaves the other firm's
// representative.
TEST_F(PersonsTest, DeletingAPersonTakesItsRepresentativesAlong) {
    const int id = addPerson(QStringLiteral("ФИРМА"), QString(), kBul1, kCustFirm, 1);
    const int other = addPerson(QStringLiteral("ДРУГА"), QString(), kBul2, kCustFirm, 1);
    addRepresentative(id, QStringLiteral("ИВАН"), kEgn1);
    addRepresentative(other, QStringLiteral("ПЕТЪР"), kEgn2);
    rules().DeletePerson(id);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Customers")), 1);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from Oreg where CUST_ID = :c"), {{QStringLiteral("c"), id}}),
        0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oreg")), 1);
    EXPECT_FALSE(datam->trWrite.isActive());
}

// ---------------------------------------------------------------- representatives

TEST_F(PersonsTest, RepresentativeChecksAndTheQuestionForAWrongEgn) {
    const int firmId = addPerson(QStringLiteral("ФИРМА"), QString(), kBul1, kCustFirm, 1);
    TPersonRules r = rules();
    // The checks run in order and each failure returns false with a single message: kind (pvid),
    // then EGN, then name. The fields are filled one at a time, so each next message shows in
    // turn.
    TRepresentative rep;
    rep.custId = firmId;
    EXPECT_FALSE(r.SaveRepresentative(rep));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Избери вид на лицето към търговеца"));
    rep.pvid = 1;
    EXPECT_FALSE(r.SaveRepresentative(rep));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Въведи ЕГН на лицето"));
    // This EGN fails the check, which does not refuse the save outright but makes the rules ask.
    rep.egn = QStringLiteral("1234567890");
    EXPECT_FALSE(r.SaveRepresentative(rep));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Въведи трите имена на лицето"));
    // The apostrophe in the name must reach the database unchanged, as the read-back shows.
    rep.name = QStringLiteral("ИВАН О'НИЛ");
    // The answer No stores nothing.
    rec->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(r.SaveRepresentative(rep));
    EXPECT_EQ(rec->lastText(),
              QStringLiteral("Въведеното от Вас ЕГН е невалидно! Да го приема ли въпреки това?"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oreg")), 0);
    // The answer Yes stores the representative despite the wrong EGN, with MODIFYLEVEL 0.
    rec->answers.push_back(ui::Answer::Yes);
    EXPECT_TRUE(r.SaveRepresentative(rep));
    const int repId = count(QStringLiteral("select ID from Oreg"));
    auto stored = r.ReadRepresentative(repId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, QStringLiteral("ИВАН О'НИЛ"));
    EXPECT_EQ(stored->modifyLevel, 0);
    stored->phone = QStringLiteral("0888");
    stored->egn = kEgn1;
    // Saving what was read back updates the existing row: MODIFYLEVEL becomes 1, and after one
    // delete the count is 0, so no second row was added.
    EXPECT_TRUE(r.SaveRepresentative(*stored));
    EXPECT_EQ(count(QStringLiteral("select MODIFYLEVEL from Oreg")), 1);
    EXPECT_TRUE(r.DeleteRepresentative(repId));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oreg")), 0);
}

TEST_F(PersonsTest, ARepresentativeTheDatabaseKeepsStaysAndTheErrorIsShown) {
    const int firmId = addPerson(QStringLiteral("ФИРМА"), QString(), kBul1, kCustFirm, 1);
    const int repId = addRepresentative(firmId, QStringLiteral("ГЕОРГИ ПЕТРОВ"), kEgn3);
    // The fault stays armed while its row is there (a dropped trigger would live on in the
    // desk's attachment).
    exec(QStringLiteral("create table OREG_FAULT (ID integer)"));
    exec(QStringLiteral("create exception E_OREG_KEPT 'the representative is kept'"));
    exec(
        QStringLiteral("create trigger BD_OREG_KEPT for OREG before delete as begin "
                       "if (exists(select 1 from OREG_FAULT)) then exception E_OREG_KEPT; end"));
    exec(QStringLiteral("insert into OREG_FAULT (ID) values (1)"));
    // Prefix of the error shown when the database refuses a representative's deletion; the
    // database's own text follows it.
    const QString failure = QStringLiteral("Грешка при Изтриване на лице към търговеца ");

    // The rule: false, the error with its text, the row still there and no transaction left open.
    TPersonRules r = rules();
    // The refusal comes from the trigger, so its exception text must appear in the message shown.
    EXPECT_FALSE(r.DeleteRepresentative(repId));
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(rec->messages[0].icon, ui::Icon::Error);
    EXPECT_TRUE(rec->lastText().startsWith(failure)) << rec->lastText().toStdString();
    EXPECT_TRUE(rec->lastText().contains(QStringLiteral("the representative is kept")))
        << rec->lastText().toStdString();
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oreg")), 1);

    // The window: the confirmation, then the error; the representative stays in the list.
    rec->messages.clear();
    // The window loads the firm's representatives itself. Delete asks with the name, then shows
    // the same error, and the grid keeps its row because the database kept it.
    TfrmOregF f(firmId, QStringLiteral("Фирма: ФИРМА"));
    ASSERT_EQ(f.DBGridEh1->rows().rowCount(), 1);
    f.DBGridEh1->setCurrentRow(0);
    rec->answers.push_back(ui::Answer::Yes);
    f.actDelete->trigger();
    ASSERT_EQ(rec->messages.size(), 2);
    EXPECT_EQ(rec->messages[0].text, QStringLiteral("Потвърдете премахването на: ГЕОРГИ ПЕТРОВ"));
    EXPECT_TRUE(rec->lastText().startsWith(failure)) << rec->lastText().toStdString();
    EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oreg")), 1);

    // Without the fault the same click removes it.
    exec(QStringLiteral("delete from OREG_FAULT"));
    rec->messages.clear();
    rec->answers.push_back(ui::Answer::Yes);
    f.actDelete->trigger();
    // Only the confirmation is shown this time, and the row leaves both the grid and the table.
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Потвърдете премахването на: ГЕОРГИ ПЕТРОВ")});
    EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oreg")), 0);
}

// ---------------------------------------------------------------- search

TEST_F(PersonsTest, SearchByEachIdentifierByPartOfTheNameAndByARepresentative) {
    // A name with an apostrophe, to check that quotes in the search text arrive as data.
    const int ivan = addPerson(QStringLiteral("ИВАН О'БРАЙЪН"), kEgn1, QString());
    const int firmId = addPerson(QStringLiteral("ТЕХНО ЕООД"), QStringLiteral("115"), kBul1, kCustFirm, 1);
    const int other = addPerson(QStringLiteral("МАРИЯ ИВАНОВА"), kEgn2, QString());
    addRepresentative(firmId, QStringLiteral("ГЕОРГИ ПЕТРОВ"), kEgn3);
    grid::RowModel rows;
    // The ids are sorted, so the expected lists do not depend on the order Search returns.
    auto found = [&](const TPersonSearch& c) {
        TPersonRules::Search(datam->trRead, c, rows);
        QList<int> ids;
        for (int r = 0; r < rows.rowCount(); ++r) ids << rows.value(r, QStringLiteral("CUST_ID")).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    struct Case {
        const char* what;
        TPersonSearch criteria;
        QList<int> expected;
    };
    // Criteria are positional, in the order the case names show: EGN, BULSTAT, part of a name,
    // representative's EGN, part of a representative's name. Given criteria are combined, so a
    // name and an EGN of different persons find nobody. The name part ignores case: иван finds
    // both ИВАН О'БРАЙЪН and МАРИЯ ИВАНОВА. A text that would close the quote finds nobody instead
    // of everybody.
    const Case cases[] = {
        {"nothing given: everybody", {}, {ivan, firmId, other}},
        {"EGN", {kEgn2, {}, {}, {}, {}}, {other}},
        {"BULSTAT", {{}, kBul1, {}, {}, {}}, {firmId}},
        {"part of a name in small letters", {{}, {}, QStringLiteral("иван"), {}, {}}, {ivan, other}},
        {"a name with an apostrophe", {{}, {}, QStringLiteral("о'брай"), {}, {}}, {ivan}},
        {"an apostrophe alone", {{}, {}, QStringLiteral("'"), {}, {}}, {ivan}},
        {"name and EGN together", {kEgn1, {}, QStringLiteral("МАРИЯ"), {}, {}}, {}},
        {"a representative's EGN", {{}, {}, {}, kEgn3, {}}, {firmId}},
        {"part of a representative's name", {{}, {}, {}, {}, QStringLiteral("петр")}, {firmId}},
        {"a representative nobody has", {{}, {}, {}, kEgn1, {}}, {}},
        {"a quote does not reach the statement", {{}, {}, QStringLiteral("') or (1=1"), {}, {}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.criteria), c.expected) << c.what;
}

// Each procedure returns one row; when nothing matches, that row carries a null RCUST_ID.
// Cust_by_bul trims its argument. FindCust accepts the VAT number, the BULSTAT or the EGN, and for
// an empty text it returns the null row.
TEST_F(PersonsTest, LookupProceduresFindByIdentifierAndGiveANullRowWhenNone) {
    const int ivan = addPerson(QStringLiteral("ИВАН"), kEgn1, QString());
    const int firmId = addPerson(QStringLiteral("ФИРМА"), QStringLiteral("115"), kBul1, kCustFirm, 1);
    // The VAT number is set so that FindCust can find the firm by its BG number.
    exec(QStringLiteral("update Customers set VATN = 'BG115012340' where CUST_ID = :c"),
         {{QStringLiteral("c"), firmId}});
    struct Case {
        const char* sql;
        QString text;
        QList<QVariant> ids;  // a null id: the row that says "none"
    };
    const Case cases[] = {
        {"select RCUST_ID from Cust_By_Egn(:t)", kEgn1, {ivan}},
        {"select RCUST_ID from Cust_By_Egn(:t)", kEgn2, {QVariant()}},
        {"select RCUST_ID from Cust_by_bul(:t)", kBul1, {firmId}},
        {"select RCUST_ID from Cust_by_bul(:t)", QStringLiteral(" ") + kBul1 + QStringLiteral(" "), {firmId}},
        {"select RCUST_ID from Cust_by_bul(:t)", kBul2, {QVariant()}},
        {"select RCUST_ID from FindCust(:t)", QStringLiteral("BG115012340"), {firmId}},
        {"select RCUST_ID from FindCust(:t)", kBul1, {firmId}},
        {"select RCUST_ID from FindCust(:t)", kEgn1, {ivan}},
        {"select RCUST_ID from FindCust(:t)", QString(), {QVariant()}},
    };
    fb::Transaction tr(datam->db);
    tr.start();
    for (const Case& c : cases) {
        fb::Query q(tr, QString::fromLatin1(c.sql));
        q.bind(QStringLiteral("t"), c.text).exec();
        QList<QVariant> ids;
        while (q.next()) ids << (q.value(0).isNull() ? QVariant() : QVariant(q.value(0).toInt()));
        EXPECT_EQ(ids, c.ids) << c.sql << " " << c.text.toStdString();
    }
    // Cust_By_Id gives the settlement as its T_V_M and NAME, 'гр.' and 'Пловдив' making 'гр.
    // Пловдив', and legal form 1 as its abbreviation ЕООД.
    fb::Query q(tr, QStringLiteral("select RNASMENAME, RVIDNAMEINI from Cust_By_Id(:id)"));
    q.bind(QStringLiteral("id"), firmId).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("гр. Пловдив"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("ЕООД"));
}

// Contract 1 links partida 11 (debit 120, credit 100) and partida 12 (debit 7.5, credit 0). The
// procedure gives RR_SD = 120 − 100 = 20, RL_SD = 7.5 − 0 = 7.5 and RRL_SD = 27.5 for both.
// Contract 2 has ONR 01, so it is not returned for office 00.
TEST_F(PersonsTest, AccountsOfAPersonShowDuePaidAndLeft) {
    const int id = addPerson(QStringLiteral("ИВАН"), kEgn1, QString());
    exec(QStringLiteral("insert into Vidna (CODE, NAME) values (5, 'Наем на терени')"));
    exec(QStringLiteral("insert into Party (PART_ID, NDEBIT, NKREDIT) values (11, 120, 100)"));
    exec(QStringLiteral("insert into Party (PART_ID, NDEBIT, NKREDIT) values (12, 7.5, 0)"));
    exec(QStringLiteral("insert into DogRent (ID, N_DOG, DATE_OK, CODENAEM, CUST_ID, PARTIDR, PARTIDL, ONR) "
                        "values (1, '12/2026', '2026-01-15', 5, :c, 11, 12, '00')"),
         {{QStringLiteral("c"), id}});
    exec(QStringLiteral(
             "insert into DogRent (ID, N_DOG, CODENAEM, CUST_ID, ONR) values (2, 'Ч-1', 5, :c, '01')"),
         {{QStringLiteral("c"), id}});
    fb::Transaction tr(datam->db);
    tr.start();
    fb::Query q(tr, QStringLiteral("select * from VIEWALLACCBYCUST_ID(:c, '00')"));
    q.bind(QStringLiteral("c"), id).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("RVIDNAME")).toString(), QStringLiteral("Наем на терени"));
    EXPECT_EQ(q.value(QStringLiteral("RN_DOG")).toString(), QStringLiteral("12/2026"));
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("RR_SD")).toDouble(), 20);
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("RL_SD")).toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("RRL_SD")).toDouble(), 27.5);
    EXPECT_FALSE(q.next()) << "the other office's contract";
}

// ---------------------------------------------------------------- windows

TEST_F(PersonsTest, RegisterListsPersonsByNameAndPicksOnlyThoseWithAClientNumber) {
    // Three persons, one of them in settlement 99999, which has no EK_ATTE row; the register is
    // expected to list only two rows, so that person is not shown.
    const int b = addPerson(QStringLiteral("БОРИС"), kEgn1, QString());
    const int a = addPerson(QStringLiteral("АНА ФИРМА"), QString(), kBul1, kCustFirm, 1);
    addPerson(QStringLiteral("БЕЗ МЯСТО"), kEgn2, QString(), kCustCitizen, 0, QStringLiteral("99999"));
    // With CUSTNUM null the firm cannot be picked: activating its row leaves the dialog open with
    // result 0.
    exec(QStringLiteral("update Customers set CUSTNUM = null where CUST_ID = :c"),
         {{QStringLiteral("c"), a}});
    exec(QStringLiteral(
             "update Customers set PHONE = '032 123', MOL = 'МОЛ', FDELO = '12/2020' where CUST_ID = :c"),
         {{QStringLiteral("c"), b}});
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& f = static_cast<TfrmKlif&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Регистър - клиенти"));
        const grid::RowModel& m = f.DBGridEh1->rows();
        EXPECT_EQ(m.rowCount(), 2);
        EXPECT_EQ(m.value(0, QStringLiteral("NAME")).toString(), QStringLiteral("АНА ФИРМА"));
        // Column 1 shows the legal form's abbreviation, and rows come by name, so АНА ФИРМА is
        // first.
        EXPECT_EQ(m.text(0, 1), QStringLiteral("ЕООД"));
        EXPECT_EQ(m.value(1, QStringLiteral("NASMENAME")).toString(), QStringLiteral("гр. Пловдив"));
        grab(f, QStringLiteral("persons-register"));
        emit f.DBGridEh1->rowActivated(0);  // no client number: stays open
        EXPECT_EQ(d.result(), 0);
        f.DBGridEh1->setCurrentRow(1);
        // The current row's phone is shown in lbPhone.
        EXPECT_EQ(f.lbPhone->text(), QStringLiteral("032 123"));
        emit f.DBGridEh1->rowActivated(1);
        return d.result();
    });
    // PickPerson returns the CUST_ID of the row that was activated.
    EXPECT_EQ(PickPerson(), b);
}

// Without the delete right the action only shows kNoDeleteRight. With the right, the confirmation
// comes first and then the refusal, because an Norders row names the person. Once that row is
// gone, the same action deletes the person and the row leaves the grid.
TEST_F(PersonsTest, RegisterRefusesDeletingAPersonWithDocuments) {
    const int id = addPerson(QStringLiteral("ИВАН"), kEgn1, QString());
    exec(QStringLiteral("insert into Norders (ORDER_ID, CUST_ID) values (1, :c)"),
         {{QStringLiteral("c"), id}});
    TfrmKlif f;
    ASSERT_EQ(f.DBGridEh1->rows().rowCount(), 1);
    ASSERT_EQ(f.DBGridEh1->currentRow(), 0);
    EmplRights.CanDelete = 0;
    f.actDelete->trigger();
    EXPECT_EQ(rec->lastText(), persontexts::kNoDeleteRight);
    EmplRights.CanDelete = 1;
    rec->messages.clear();
    f.actDelete->trigger();
    ASSERT_EQ(rec->messages.size(), 2);
    EXPECT_EQ(rec->messages[0].text, QStringLiteral("Потвърдете премахването на лице ИВАН"));
    EXPECT_EQ(rec->messages[1].text,
              QStringLiteral("Намирам данни за лицето в подържаните регистри! Изтриването не е "
                             "позволено в този случай"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Customers")), 1);
    exec(QStringLiteral("delete from Norders"));
    f.actDelete->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from Customers")), 0);
    EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 0);
}

// actNew opens TfrmAddKliF, which starts as a citizen; switching to firm relabels the name,
// disables the EGN and enables the legal form. After saving, the representatives question is
// answered Yes and TfrmOregF opens with the firm's heading. The register then selects the new row:
// by name МММ ЕООД falls between АААА and ЯЯЯЯ, at index 1.
TEST_F(PersonsTest, NewFirmFromTheRegisterIsSelectedAndOffersItsRepresentatives) {
    addPerson(QStringLiteral("АААА"), kEgn1, QString());
    addPerson(QStringLiteral("ЯЯЯЯ"), kEgn2, QString());
    TfrmKlif f;
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& p = static_cast<TfrmAddKliF&>(d);
        EXPECT_EQ(p.cbKind->currentData().toInt(), kCustCitizen);
        p.cbKind->setCurrentIndex(p.cbKind->findData(kCustFirm));
        EXPECT_EQ(p.lbName->text(), QStringLiteral("Фирма"));
        EXPECT_FALSE(p.edEgn->isEnabled());
        EXPECT_TRUE(p.cbRvid->isEnabled());
        p.edBulstat->setText(kBul1);
        p.edName->setText(QStringLiteral("МММ ЕООД"));
        p.SelectRegion(QStringLiteral("16"));
        p.SelectSettlement(QStringLiteral("10416"));
        p.cbRvid->setCurrentIndex(p.cbRvid->findData(1));
        grab(p, QStringLiteral("person-form-firm"));
        p.btnOk->click();
        return d.result();
    });
    // The question about representatives, then their window.
    rec->answers.push_back(ui::Answer::Yes);
    rec->dialogHandlers.push_back([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Търговско представителство - Лица към търговеца"));
        EXPECT_EQ(static_cast<TfrmOregF&>(d).lbHeading->text(), QStringLiteral("Фирма: МММ ЕООД"));
        return int(QDialog::Rejected);
    });
    f.actNew->trigger();
    EXPECT_EQ(rec->texts(), QStringList{persontexts::kRepresentativesQuestion});
    const int row = f.DBGridEh1->currentRow();
    ASSERT_EQ(row, 1);
    EXPECT_EQ(f.DBGridEh1->rows().value(row, QStringLiteral("NAME")).toString(), QStringLiteral("МММ ЕООД"));
    EXPECT_EQ(f.DBGridEh1->rows().value(row, QStringLiteral("NASMECODE")).toString(),
              QStringLiteral("10416"));
}

// Switching the kind to citizen clears and disables the legal form, so the saved row reads 0/0/AB
// 123/1: CUSTTYPE 0, RVID 0, PASP kept from the row, MODIFYLEVEL raised to 1.
TEST_F(PersonsTest, ChangingAFirmToACitizenWritesNoLegalForm) {
    const int id = addPerson(QStringLiteral("ФИРМА"), kEgn1, kBul1, kCustFirm, 1);
    exec(QStringLiteral("update Customers set PASP = 'AB 123' where CUST_ID = :c"),
         {{QStringLiteral("c"), id}});
    TfrmAddKliF p(id, QString());
    EXPECT_EQ(p.edBulstat->text(), kBul1);
    EXPECT_EQ(p.cbRvid->currentData().toInt(), 1);
    EXPECT_EQ(p.cbNasme->currentData().toString(), QStringLiteral("56784"));
    p.cbKind->setCurrentIndex(p.cbKind->findData(kCustCitizen));
    // Index -1 means no legal form is selected.
    EXPECT_EQ(p.cbRvid->currentIndex(), -1);
    EXPECT_FALSE(p.cbRvid->isEnabled());
    EXPECT_EQ(p.lbEgn->text(), QStringLiteral("ЕГН[ЛНЧ]:"));
    grab(p, QStringLiteral("person-form-citizen"));
    p.btnOk->click();
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    EXPECT_EQ(p.result(), QDialog::Accepted);
    EXPECT_EQ(
        desk->scalar(QStringLiteral("select CUSTTYPE || '/' || RVID || '/' || PASP || '/' || MODIFYLEVEL "
                                    "from Customers where CUST_ID = :c"),
                     {{QStringLiteral("c"), id}})
            .toString(),
        QStringLiteral("0/0/AB 123/1"));
}

TEST_F(PersonsTest, PersonFormPlacesTheIdentifierADocumentDidNotFind) {
    // The callers search again when the form answers 0.
    rec->dialogHandlers.push_back([](QDialog& d) {
        // Given kBul2, which no person has, the form puts it into the BULSTAT box, leaves the EGN
        // empty and picks the firm kind.
        auto& p = static_cast<TfrmAddKliF&>(d);
        EXPECT_EQ(p.edBulstat->text(), kBul2);
        EXPECT_TRUE(p.edEgn->text().isEmpty());
        EXPECT_EQ(p.cbKind->currentData().toInt(), kCustFirm);
        EXPECT_EQ(p.cbRegion->currentIndex(), -1) << "the institution has no region";
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ShowAddPerson(0, kBul2), 1);
}

// A search by part of the name shows the current row's representative in lbRepName. AgainClick
// empties both the grid and the criteria. A search by the representative's EGN finds the firm, and
// activating its row closes the dialog, so PickPersonBySearch returns the firm's CUST_ID.
TEST_F(PersonsTest, SearchDialogReturnsTheDoubleClickedPersonAndClearsOnAgain) {
    const int firmId = addPerson(QStringLiteral("ТЕХНО ЕООД"), QString(), kBul1, kCustFirm, 1);
    addRepresentative(firmId, QStringLiteral("ГЕОРГИ ПЕТРОВ"), kEgn3);
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& f = static_cast<TfrmFindKliF&>(d);
        f.edName->setText(QStringLiteral("техно"));
        f.FindClick();
        EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 1);
        EXPECT_EQ(f.lbRepName->text(), QStringLiteral("ГЕОРГИ ПЕТРОВ"));
        f.AgainClick();
        EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 0);
        EXPECT_TRUE(f.edName->text().isEmpty());
        f.edRepEgn->setText(kEgn3);
        f.FindClick();
        emit f.DBGridEh1->rowActivated(0);
        return d.result();
    });
    EXPECT_EQ(PickPersonBySearch(), firmId);
}

}  // namespace
