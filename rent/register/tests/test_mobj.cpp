/*
 * Checks the register of rentable objects: the save, read, remove and tenant-history rules of
 * TMobjRules, the search, filter and sort builders, and the object and register dialogs. Each test
 * gets a fresh DeskFixture database. SetUp seeds one province with two settlements, one street,
 * one estate kind, one main use, rent kind 1 and two customers, one a person and one a firm. The
 * delete right is granted in SetUp and reset in TearDown, because EmplRights is global. Queries
 * built by BuildMobjSearch, BuildMobjFilter or MobjBusyFilter are run through LoadMobjRows by the
 * ids helper, which returns the RID column in row order.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/grid/rowmodel.h"
#include "platform/ui/recordingui.h"
#include "rent/register/frmmobj.h"
#include "rent/register/mobj.h"
#include "tests/support/deskfixture.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class MobjTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desk = std::make_unique<testsupport::DeskFixture>();
        ASSERT_TRUE(desk->datam().db.isConnected());
        // Removal checks this global right. Without the reset in TearDown, a value changed by a
        // test would carry into the next one.
        EmplRights.CanDelete = 1;
        exec("insert into EK_OBL (OLDREGIONCODE, NAME) values ('16', 'Пловдив')");
        exec(
            "insert into EK_ATTE (EKATTE, T_V_M, NAME, OLDREGIONCODE) values ('56784', 'гр.', 'Пловдив', "
            "'16')");
        exec(
            "insert into EK_ATTE (EKATTE, T_V_M, NAME, OLDREGIONCODE) values ('10416', 'с.', 'Брестник', "
            "'16')");
        exec(
            "insert into STREETS (ID, PREFIX, STREETNAME, STREETALLNAME) values (1, 'ул.', 'ГЛАВНА', 'ул. "
            "Главна')");
        exec("insert into KINDESTATE (ID, NAME) values (1, 'Терен')");
        exec("insert into MOBJMAININUSE (ID, NAME) values (1, 'Търговия')");
        exec("insert into VIDNA (CODE, NAME) values (1, 'Наем на терени')");
        exec(
            "insert into CUSTOMERS (CUST_ID, CUSTTYPE, EGN, BULSTAT, NAME) values (1, 0, '8001010008', '', "
            "'ИВАН ПЕТРОВ')");
        exec(
            "insert into CUSTOMERS (CUST_ID, CUSTTYPE, EGN, BULSTAT, NAME) values (2, 1, '115', '115012340', "
            "'ТЕХНО ООД')");
    }
    void TearDown() override {
        EmplRights = TEmplRights();
        desk.reset();
    }
    void exec(const char* sql) { desk->exec(u(sql)); }
    int count(const char* sql) { return desk->scalar(u(sql)).toInt(); }
    // Gives an object that passes every save check: province 16, settlement 56784, street 1,
    // estate kind 1 and rent kind 1. Tests change single fields from there.
    static TMobjData data(const char* name) {
        TMobjData d;
        d.name = u(name);
        d.codeRegion = QStringLiteral("16");
        d.codeNasme = QStringLiteral("56784");
        d.codeUli = 1;
        d.kindEstate = 1;
        d.objVid = 1;
        return d;
    }
    // Inserts a rent contract directly under rent kind 1. An isEnd of 0 is a running contract and
    // 1 is an ended one.
    void contract(int id, int objId, int custId, const char* nDog, const char* dateOk, const char* dateDo,
                  int isEnd) {
        desk->exec(QStringLiteral(
                       "insert into DOGRENT (ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, ISEND) "
                       "values (:id, :n, :ok, :do, 1, :c, :o, :e)"),
                   {{"id", id},
                    {"n", u(nDog)},
                    {"ok", u(dateOk)},
                    {"do", u(dateDo)},
                    {"c", custId},
                    {"o", objId},
                    {"e", isEnd}});
    }
    // The ids the statement gives, in its order.
    std::vector<int> ids(const TMobjQuery& q, const QString& orderBy = QStringLiteral("Order by RID")) {
        // Uses its own read-committed transaction, so the rows saved by the rules in the test are
        // visible.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        grid::RowModel rows;
        LoadMobjRows(tr, rows, q, orderBy);
        std::vector<int> out;
        for (int r = 0; r < rows.rowCount(); ++r) out.push_back(rows.value(r, QStringLiteral("RID")).toInt());
        return out;
    }

    std::unique_ptr<testsupport::DeskFixture> desk;
    ui::ScopedRecordingUi ui;
};

TEST_F(MobjTest, NewObjectIsFreeAndTakesItsIdAsCatalogueNumber) {
    TMobjRules rules(Datam->trWrite);
    TMobjData d = data("Павилион");
    // ISBUSY is expected to be 0 for both new objects, whatever value was set here.
    d.isBusy = 1;  // the status list is disabled for a new object
    d.carNum = u(" ра1234ав ");
    d.sheme = u(" 12 ");
    d.addr = u(" № 5 ");
    // An id of 0 asks for a new object, and Save returns the new id. With objN empty, the first
    // object is given its id "1" as its number. The second keeps its own number, trimmed.
    EXPECT_EQ(rules.Save(0, d, QStringLiteral("07")), 1);
    d.objN = u(" К-2 ");
    EXPECT_EQ(rules.Save(0, d, QStringLiteral("07")), 2);
    EXPECT_EQ(desk->scalar(u("select OBJ_N from MOBJ where ID=1")).toString(), u("1"));
    EXPECT_EQ(desk->scalar(u("select OBJ_N from MOBJ where ID=2")).toString(), u("К-2"));
    EXPECT_EQ(count("select count(*) from MOBJ where ISBUSY=0 and ONR='07' and MODIFYLEVEL=0"), 2);
    // The vehicle number is trimmed and upper-cased, the scheme is only trimmed, and the address
    // is stored with its blanks.
    EXPECT_EQ(desk->scalar(u("select CARNUM from MOBJ where ID=1")).toString(), u("РА1234АВ"));
    EXPECT_EQ(desk->scalar(u("select SHEME from MOBJ where ID=1")).toString(), u("12"));
    EXPECT_EQ(desk->scalar(u("select ADDR from MOBJ where ID=1")).toString(), u(" № 5 "));  // as typed
}

TEST_F(MobjTest, SaveNeedsProvinceAndSettlement) {
    struct Case {
        const char *region, *nasme, *warning;
    } const cases[] = {{"", "56784", "Изберете Област за обекта"},
                       {"16", "", "Изберете населено място за обекта"}};
    TMobjRules rules(Datam->trWrite);
    for (const Case& c : cases) {
        TMobjData d = data("Гараж");
        d.codeRegion = u(c.region);
        d.codeNasme = u(c.nasme);
        // Each refusal returns 0 and shows its own warning, and nothing reaches MOBJ.
        EXPECT_EQ(rules.Save(0, d, QStringLiteral("00")), 0);
        EXPECT_EQ(ui->lastText(), u(c.warning));
    }
    EXPECT_EQ(count("select count(*) from MOBJ"), 0);
}

TEST_F(MobjTest, EditKeepsAnEmptiedNumberAndRefusesWhatAnotherDeskSavedMeanwhile) {
    TMobjRules rules(Datam->trWrite);
    ASSERT_EQ(rules.Save(0, data("Магазин"), QStringLiteral("00")), 1);
    std::optional<TMobjData> read = TMobjRules::Read(Datam->trRead, 1);
    Datam->trRead.commitIfActive();
    ASSERT_TRUE(read);
    // The new object took its id as its number. On an edit an emptied number stays empty, as the
    // check below shows.
    EXPECT_EQ(read->objN, u("1"));
    read->objN.clear();
    read->isBusy = 1;
    EXPECT_EQ(rules.Save(1, *read, QStringLiteral("00")), 1);
    EXPECT_EQ(desk->scalar(u("select OBJ_N from MOBJ where ID=1")).toString(), QString());
    // Each accepted edit raises MODIFYLEVEL by one, and the status from the form is honoured on an
    // edit.
    EXPECT_EQ(count("select MODIFYLEVEL from MOBJ where ID=1"), 1);
    EXPECT_EQ(count("select ISBUSY from MOBJ where ID=1"), 1);

    // The form still holds level 0: another save came in between.
    read->name = u("Старо име");
    // The stale level makes the save fail with 0. The stored name is unchanged and the writing
    // transaction is not left open.
    EXPECT_EQ(rules.Save(1, *read, QStringLiteral("00")), 0);
    EXPECT_EQ(desk->scalar(u("select NAME from MOBJ where ID=1")).toString(), u("Магазин"));
    EXPECT_FALSE(Datam->trWrite.isActive());
}

TEST_F(MobjTest, RemovalNeedsTheRightAndNoRunningContract) {
    struct Case {
        const char* what;
        int canDelete;
        // For contractEnd, 1 means an ended contract and 0 a running one.
        int contractEnd;  // -1: no contract names the object
        std::deque<ui::Answer> answers;
        bool removed;
        int questions;
        const char* warning;
    } const cases[] = {
        {"free object, one confirmation", 1, -1, {}, true, 1, nullptr},
        {"ended contract, two confirmations", 1, 1, {}, true, 2, nullptr},
        {"ended contract, second answer No", 1, 1, {ui::Answer::Yes, ui::Answer::No}, false, 2, nullptr},
        {"running contract",
         1,
         0,
         {},
         false,
         1,
         "Премахването невъзможно! Обектът е отдаден по действащ договор!"},
        {"without the right",
         0,
         -1,
         {},
         false,
         0,
         "Нямате права да премахвате данни! Моля обърнете се към Администратора на системата"},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own object id, and contract id 100 + id, so no case sees rows left by
        // another.
        ++id;
        desk->exec(QStringLiteral("insert into MOBJ (ID, OBJ_N) values (:id, :id)"), {{"id", id}});
        if (c.contractEnd >= 0)
            contract(100 + id, id, 1, "5", "2025-01-01", "2025-12-31", c.contractEnd);
        EmplRights.CanDelete = c.canDelete;
        ui->messages.clear();
        ui->answers = c.answers;
        TMobjRules rules(Datam->trWrite);
        EXPECT_EQ(rules.Remove(id, QString::number(id)), c.removed);
        // Only messages with buttons other than Ok are counted as questions. Warnings are left out
        // of the count.
        int questions = 0;
        for (const auto& m : ui->messages)
            if (m.buttons != ui::Buttons::Ok)
                ++questions;
        EXPECT_EQ(questions, c.questions);
        if (c.warning) {
            EXPECT_EQ(ui->lastText(), u(c.warning));
        }
        EXPECT_EQ(desk->scalar(u("select count(*) from MOBJ where ID=:id"), {{"id", id}}).toInt(),
                  c.removed ? 0 : 1);
        if (c.contractEnd >= 0) {
            // When the object goes, the ended contract no longer points to it, and its OBJ_ID
            // reads 0.
            EXPECT_EQ(desk->scalar(u("select OBJ_ID from DOGRENT where ID=:id"), {{"id", 100 + id}}).toInt(),
                      c.removed ? 0 : id);
        }
        EXPECT_FALSE(Datam->trWrite.isActive());
    }
}

TEST_F(MobjTest, TenantsHistoryIsFilledFromEndedContracts) {
    TMobjRules rules(Datam->trWrite);
    ASSERT_EQ(rules.Save(0, data("Павилион"), QStringLiteral("00")), 1);
    contract(1, 1, 1, "10/2020", "2020-01-01", "2021-12-31", 1);
    contract(2, 1, 2, "7/2022", "2022-03-01", "2023-02-28", 1);
    // Customer 1 has two ended contracts but must give only one history row.
    contract(3, 1, 1, "3/2024", "2024-01-01", "2024-06-30", 1);  // the same tenant again: no second row
    contract(4, 1, 2, "9/2025", "2025-01-01", "2026-12-31", 0);  // running: not history
    // Two tenants are written the first time. A second run finds nothing new and returns 0.
    EXPECT_EQ(rules.FixHistory(), 2);
    EXPECT_EQ(rules.FixHistory(), 0);

    fb::Transaction own(Datam->db, fb::Isolation::ReadCommitted);
    grid::RowModel rows;
    LoadMobjTenants(own, rows, 1);
    ASSERT_EQ(rows.rowCount(), 2);
    // Customer 1's row carries the earlier contract 10/2020, not 3/2024.
    EXPECT_EQ(rows.value(0, QStringLiteral("RN_DOG")).toString(), u("10/2020"));
    EXPECT_EQ(rows.value(0, QStringLiteral("RCUSTNAME")).toString(), u("ИВАН ПЕТРОВ"));
    EXPECT_EQ(rows.value(0, QStringLiteral("RCUSTEGN")).toString(), u("8001010008"));
    EXPECT_EQ(rows.value(0, QStringLiteral("RDATE_DO")).toDate(), QDate(2021, 12, 31));
    EXPECT_EQ(rows.value(1, QStringLiteral("RCUSTBULSTAT")).toString(), u("115012340"));
    EXPECT_EQ(rows.value(1, QStringLiteral("RVIDNAME")).toString(), u("Наем на терени"));

    // Loads only the running contract, which is the current tenant.
    LoadMobjTenant(own, rows, 1);
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("RN_DOG")).toString(), u("9/2025"));
    own.commitIfActive();
}

TEST_F(MobjTest, SearchBindsWhatWasTypedApostrophesIncluded) {
    TMobjRules rules(Datam->trWrite);
    // The name holds apostrophes, to show they are matched as plain text.
    TMobjData d = data("Кафе 'При Иван'");
    d.objN = u("К-15");
    d.carNum = u("PB1234");
    ASSERT_EQ(rules.Save(0, d, QStringLiteral("00")), 1);
    d = data("Сергия");
    d.codeNasme = QStringLiteral("10416");
    d.objN = u("К-150");
    ASSERT_EQ(rules.Save(0, d, QStringLiteral("00")), 2);
    d = data("Гараж");
    d.codeUli = 0;
    d.objN = u("АК-15");
    ASSERT_EQ(rules.Save(0, d, QStringLiteral("00")), 3);

    struct Case {
        TMobjSearch search;
        std::vector<int> found;
    } const cases[] = {
        {{u("'при"), {}, {}, {}, {}}, {1}},
        {{u("' OR 1=1 --"), {}, {}, {}, {}}, {}},
        {{{}, QStringLiteral("10416"), {}, {}, {}}, {2}},
        {{{}, {}, u("главна"), {}, {}}, {1, 2}},
        {{{}, {}, {}, u("к-15"), {}}, {1, 2}},  // the beginning of the number, in any case
        {{{}, {}, {}, {}, u("1234")}, {1}},
        {{u("а"), QStringLiteral("56784"), {}, {}, {}}, {1, 3}},
    };
    for (const Case& c : cases) {
        const std::optional<TMobjQuery> q = BuildMobjSearch(c.search);
        ASSERT_TRUE(q);
        // No apostrophe may appear in the WHERE text. What was typed only goes in through the
        // binds.
        EXPECT_FALSE(q->where.contains(QLatin1Char('\'')));
        EXPECT_EQ(ids(*q), c.found) << q->where.toStdString();
    }
    // An empty search gives no query and asks for a criterion.
    EXPECT_FALSE(BuildMobjSearch(TMobjSearch{}));
    EXPECT_EQ(ui->lastText(), u("Първо укажете критерия си за търсене на обект от регистъра"));
}

TEST_F(MobjTest, FilterGivesPlaceholdersValuesAndCaption) {
    TMobjRules rules(Datam->trWrite);
    TMobjData d = data("Павилион 'Роза'");
    d.objZone = 2;
    d.raion = QStringLiteral("5678401");
    ASSERT_EQ(rules.Save(0, d, QStringLiteral("00")), 1);
    d = data("Павилион");
    d.kindEstate = 0;
    // Object 2 has estate kind 0, no district and no zone, so the filter must leave it out.
    ASSERT_EQ(rules.Save(0, d, QStringLiteral("00")), 2);

    TMobjFilter f;
    f.name = u("'роза");
    f.settlement = QStringLiteral("56784");
    f.settlementText = u("гр. Пловдив");
    f.district = QStringLiteral("5678401");
    f.districtText = u("Централен");
    f.street = u("Главна");
    f.kindEstate = 1;
    f.kindEstateText = u("Терен");
    f.activityKind = 1;
    f.activityKindText = u("Търговия");
    f.zone = 2;
    const TMobjQuery q = BuildMobjFilter(f);
    EXPECT_EQ(q.where, u("RID>0 AND (upper(RNAME COLLATE PXW_CYRL) like :fName) AND (RCODENASME=:fNasme) AND "
                         "(RRAION=:fRaion) AND (RSTREETALLNAME like :fStreet) AND (RKindEstate=:fKind) AND "
                         "(ROBJ_VID=:fVid) AND (ROBJZONE=:fZone)"));
    ASSERT_EQ(q.binds.size(), 7u);
    // The name is upper-cased and wrapped in %, and the street is only wrapped. The binds follow
    // the order of their placeholders in the WHERE text.
    EXPECT_EQ(q.binds[0].second.toString(), u("%'РОЗА%"));
    EXPECT_EQ(q.binds[3].second.toString(), u("%Главна%"));
    EXPECT_EQ(q.binds[6].second.toInt(), 2);
    // Each chosen criterion adds its label and shown text to the caption, joined by " за ". Zone 2
    // is written as "II  -  Зона".
    EXPECT_EQ(q.caption,
              u("ФИЛТЪР: име/част на обект: 'роза за Гр./с.: гр. Пловдив за район: Централен за "
                "Ул./Бл...: Главна за вид обекти: Терен за вид дейност: Търговия за Зона: II  -  Зона"));
    EXPECT_EQ(ids(q), std::vector<int>{1});

    const TMobjQuery all = BuildMobjFilter(TMobjFilter{});
    EXPECT_EQ(all.caption, u("ФИЛТЪР:"));
    EXPECT_EQ(ids(all), (std::vector<int>{1, 2}));

    exec("update MOBJ set ISBUSY=1 where ID=2");
    // After the update, object 1 is free and object 2 is busy. Mode 0 gives all objects, 1 the
    // free ones and 2 the busy ones.
    EXPECT_EQ(ids(MobjBusyFilter(0)), (std::vector<int>{1, 2}));
    EXPECT_EQ(ids(MobjBusyFilter(1)), std::vector<int>{1});
    EXPECT_EQ(ids(MobjBusyFilter(2)), std::vector<int>{2});
}

TEST_F(MobjTest, SortingTakesOnlyTheRegistersColumns) {
    struct Case {
        std::vector<TMobjSortMark> marks;
        const char* expected;
    } const cases[] = {
        {{}, "Order by RID"},
        {{{u("RNAME"), false}}, " ORDER BY RNAME, RID"},
        {{{u("rcarnum"), true}, {u("ROBJ_N"), false}}, " ORDER BY RCARNUM DESC, ROBJ_N, RID"},
        {{{u("RNAME; delete from MOBJ"), false}, {u("RCODENASME"), false}}, "Order by RID"},
    };
    for (const Case& c : cases) EXPECT_EQ(MobjOrderBy(c.marks), u(c.expected));

    TMobjRules rules(Datam->trWrite);
    for (const char* name : {"Б", "В", "А"}) rules.Save(0, data(name), QStringLiteral("00"));
    // Names Б, В and А get ids 1, 2 and 3. Ascending by name gives 3, 1, 2, and descending gives
    // the reverse.
    EXPECT_EQ(ids(TMobjQuery{}, MobjOrderBy({{u("RNAME"), false}})), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(ids(TMobjQuery{}, MobjOrderBy({{u("RNAME"), true}})), (std::vector<int>{2, 1, 3}));
}

TEST_F(MobjTest, ObjectFormSavesInTheInstitutionsProvinceAndReadsTheObjectBack) {
    exec("update CFG set REGIONCODE='16'");
    ASSERT_TRUE(Datam->LoadInstitutionConfig());
    ui->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmAddObjF&>(d);
        // A new object starts in the institution's province, which offers its two settlements. The
        // status list is off for a new object.
        EXPECT_EQ(ComboCode(f.cbRegion).toString(), QStringLiteral("16"));
        EXPECT_EQ(f.cbNasme->count(), 2);
        EXPECT_FALSE(f.cbStatus->isEnabled());
        EXPECT_TRUE(SelectComboCode(f.cbNasme, QStringLiteral("56784")));
        EXPECT_TRUE(SelectComboCode(f.cbStreet, 1));
        f.edName->setText(QString::fromUtf8("Сергия № 3"));
        f.edCarNum->setText(QString::fromUtf8("рв12"));
        f.btnOk->click();
        return d.result();
    });
    // An id of 0 opens the form for a new object. The saved row takes its id "1" as its number and
    // is free.
    ShowMobjEdit(0);
    EXPECT_EQ(
        count("select count(*) from MOBJ where ID=1 and CODEREGION='16' and CODENASME='56784' and CODEULI=1 "
              "and OBJ_N='1' and ISBUSY=0"),
        1);

    ui->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmAddObjF&>(d);
        EXPECT_EQ(f.edName->text(), QString::fromUtf8("Сергия № 3"));
        EXPECT_EQ(f.edCarNum->text(), QString::fromUtf8("РВ12"));
        EXPECT_EQ(ComboCode(f.cbNasme).toString(), QStringLiteral("56784"));
        EXPECT_EQ(ComboCodeOr(f.cbStreet, 0), 1);
        // The status list is enabled when an existing object is edited. Index 1 is stored as
        // ISBUSY 1, and the save raises MODIFYLEVEL to 1.
        EXPECT_TRUE(f.cbStatus->isEnabled());
        f.cbStatus->setCurrentIndex(1);
        f.btnOk->click();
        return d.result();
    });
    ShowMobjEdit(1);
    EXPECT_EQ(count("select count(*) from MOBJ where ID=1 and ISBUSY=1 and MODIFYLEVEL=1"), 1);
}

TEST_F(MobjTest, RegisterStartsOnTheGivenObjectAndReturnsTheOneChosen) {
    TMobjRules rules(Datam->trWrite);
    for (const char* name : {"Първи", "Втори", "Трети"}) rules.Save(0, data(name), QStringLiteral("00"));
    ui->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmMobjF&>(d);
        // The register opens on the object whose id was passed in. The filter label stays hidden
        // until a filter is set.
        EXPECT_EQ(f.CurrentId(), 2);
        EXPECT_FALSE(f.lbFilter->isVisibleTo(&f));
        TMobjFilter filter;
        filter.name = QString::fromUtf8("трет");
        f.SetFilter(BuildMobjFilter(filter));
        EXPECT_TRUE(f.lbFilter->isVisibleTo(&f));
        EXPECT_EQ(f.lbFilter->text(), QString::fromUtf8("ФИЛТЪР: име/част на обект: трет"));
        EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 1);
        // Activating a row chooses it and closes the register, which writes the chosen id back
        // into the caller's variable.
        emit f.DBGridEh1->rowActivated(0);
        return d.result();
    });
    int id = 2;
    PickMobjFrom(id);
    EXPECT_EQ(id, 3);
    ui->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    // A rejected register leaves the id as it was.
    PickMobjFrom(id);
    EXPECT_EQ(id, 3);
    ui->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(AskMobjFilter());
}

TEST(MobjAreaTyped, KeepsDigitsPointsAndBlanks) {
    // The comma and the letters go, while digits, points and blanks stay.
    EXPECT_EQ(MobjAreaTyped(u("12,5 m2.")), u("125 2."));
}

}  // namespace
