/*
 * Checks the text and print-record builders of the rent register against a seeded desk database.
 * PadNumberLeft is checked on its own. The RentTextsTest fixture seeds a region, a settlement, one
 * kind of firm and four customers. Each case then adds the representatives, objects or contracts
 * it needs and compares the one-line texts, the sheet lines and the Base* records filled by
 * LoadDogRentBase. TearDown clears the global PersonLineTextRoutine hook, because the installer
 * case sets it and it would otherwise outlive the fixture.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/data/datam.h"
#include "persons/persons.h"
#include "platform/fb/query.h"
#include "platform/ui/recordingui.h"
#include "rent/register/rentbase.h"
#include "rent/register/rentregistermodules.h"
#include "tests/support/deskfixture.h"

namespace {

// The fill string is repeated in whole from the left until the width is reached, so "ab" at width
// 5 before "7" gives "abab7". The minus sign counts as a digit, so -5 at width 4 gets two fills in
// front of the sign ("00-5"). A number as long as the width or longer, or a width of 0, comes back
// unchanged and is never cut.
TEST(PadNumberLeft, FillsInFrontAndNeverCuts) {
    struct Case {
        int number, width;
        const char* fill;
        const char* expected;
    } const cases[] = {
        {42, 6, "0", "000042"}, {0, 6, "0", "000000"}, {1234567, 6, "0", "1234567"},
        {-5, 4, "0", "00-5"},   {7, 5, "ab", "abab7"}, {7, 0, "0", "7"},
    };
    // The streamed number and width name the failing case, because one loop runs every row.
    for (const Case& c : cases)
        EXPECT_EQ(PadNumberLeft(c.number, c.width, QString::fromUtf8(c.fill)), QString::fromUtf8(c.expected))
            << c.number << " " << c.width;
}

// Every case gets a fresh DeskFixture, so the fixed row ids seeded here and in addObject cannot
// clash between cases.
class RentTextsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desk = std::make_unique<testsupport::DeskFixture>();
        // An ASSERT in SetUp ends the case before any insert runs against a database that is not
        // connected.
        ASSERT_TRUE(desk->datam().db.isConnected());
        // OLDREGIONCODE '16' ties the settlement to its region. The customers' NASMECODE '56784'
        // points at that settlement, which is where the "гр. Пловдив" in the expected texts comes
        // from.
        exec("insert into EK_OBL (OLDREGIONCODE, NAME) values ('16', 'Пловдив')");
        exec(
            "insert into EK_ATTE (EKATTE, T_V_M, NAME, OLDREGIONCODE) values ('56784', 'гр.', 'Пловдив', "
            "'16')");
        // The F_INI of kind 1 is the short form that appears after the firm's name and as "Вид
        // стопански субект ЕООД" in the firm's texts.
        exec("insert into T_RVID (ID, F_INI, NAME) values (1, 'ЕООД', 'Еднолично дружество')");
        // A citizen with the form's empty texts, a firm, and a firm without a name.
        exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, BULSTAT, NAME, NASMECODE, ADDR, RVID, MOL, "
            "PHONE, "
            "UNAME, UEGN, CUSTNUM) values (1, 0, '8001010008', '', 'ИВАН ПЕТРОВ', '56784', 'ул. Главна 5', "
            "0, "
            "'', '', '', '', '')");
        // FDELO is stored with blanks around it. The sheet prints it trimmed, while
        // BaseCust->Fdelo keeps the blanks.
        exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, BULSTAT, NAME, NASMECODE, ADDR, RVID, FDELO, "
            "COURTNAME, "
            "PHONE, CUSTNUM) values (2, 1, '115', '115012340', 'ТЕХНО', '56784', 'бул. Руски 1', 1, ' "
            "12/2020 ', "
            "'ПОС', '032 100', '')");
        // Customer 3 has no name, no settlement and no address, so the firm texts are built with
        // these parts empty.
        exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, BULSTAT, RVID) values (3, 1, '116', '203123451', "
            "1)");
        // UNAME is stored with blanks around it, yet the texts show "ПЕТЪР", so the authorised
        // person's name is trimmed when printed.
        exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, NASMECODE, ADDR, MOL, UNAME, UEGN) "
            "values (4, 0, '7503151233', 'МАРИЯ', '56784', 'ул. Б 2', 'МОЛ ИМЕ', ' ПЕТЪР ', '6805120035')");
    }
    // The hook is cleared before the desk is destroyed, so no later case sees a routine installed
    // here.
    void TearDown() override {
        PersonLineTextRoutine = nullptr;
        desk.reset();
    }
    void exec(const char* sql) { desk->exec(QString::fromUtf8(sql)); }
    // PVID selects the representative's role. In the expected sheets, 1 prints as "Управител" and
    // 2 as "Пълномощник".
    void addRepresentative(int custId, const char* name, const char* egn, int pvid) {
        desk->exec(QStringLiteral("insert into Oreg (CUST_ID, EGN, NAME, NASMENAME, ADDR, PHONE, PVID) "
                                  "values (:c, :e, :n, 'Пловдив', 'ул. Втора 2', '0888', :p)"),
                   {{QStringLiteral("c"), custId},
                    {QStringLiteral("e"), QString::fromUtf8(egn)},
                    {QStringLiteral("n"), QString::fromUtf8(name)},
                    {QStringLiteral("p"), pvid}});
    }
    // Seeds a street, a kind of estate, an activity and a subject with id 1 each, then object 7
    // that refers to them. extraColumns and extraValues are spliced in after OBJ_TM2, so each must
    // be empty or begin with a comma.
    void addObject(const char* extraColumns, const char* extraValues) {
        exec("insert into Streets (ID, STREETALLNAME) values (1, 'ул. \"Гладстон\"')");
        exec("insert into KindEstate (ID, NAME) values (1, 'Терен')");
        exec("insert into MobjMainInUse (ID, NAME) values (1, 'Търговия')");
        exec("insert into MobjInUse (ID, MAINID, NAME) values (1, 1, 'Павилион')");
        desk->exec(QStringLiteral(
                       "insert into Mobj (ID, OBJ_N, NAME, CODENASME, CODEULI, ADDR, KINDESTATE, OBJ_VID, "
                       "KINDOBJINUSE, OBJZONE, OBJ_M2, OBJ_TM2%1) values (7, 'К-15', 'Павилион', '56784', 1, "
                       "'12', 1, 1, 1, 2, '20', '15'%2)")
                       .arg(QString::fromUtf8(extraColumns), QString::fromUtf8(extraValues)));
    }

    // rec is declared before desk, so it is constructed first and destroyed after the desk; the
    // recording UI stays in place for the whole life of the desk.
    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
};

// The citizen text always carries "МОЛ:" even when MOL is empty. The authorised person's part is
// added only for customer 4, whose UNAME is filled.
TEST_F(RentTextsTest, OneLineTextOfACitizenAndOfAFirm) {
    EXPECT_EQ(CustLineText(1),
              QStringLiteral("ИВАН ПЕТРОВ Егн: 8001010008  Живущ в гр. Пловдив Адрес ул. Главна 5 МОЛ:  "));
    EXPECT_EQ(CustLineText(4),
              QStringLiteral("МАРИЯ Егн: 7503151233  Живущ в гр. Пловдив Адрес ул. Б 2 МОЛ: МОЛ ИМЕ  "
                             "Упълн. лице: ПЕТЪР  Егн: 6805120035 "));
    EXPECT_EQ(CustLineText(2),
              QStringLiteral("ТЕХНО Дан.N: 115 Булстат 115012340 Вид стопански субект ЕООД Седалище "
                             "гр. Пловдив Адрес на управление бул. Руски 1"));
    // No name and no settlement: the text begins with a blank and keeps the empty parts.
    EXPECT_EQ(CustLineText(3),
              QStringLiteral(" Дан.N: 116 Булстат 203123451 Вид стопански субект ЕООД Седалище  "
                             "Адрес на управление "));
    // An id with no Customers row yields a null string rather than a partial text.
    EXPECT_EQ(CustLineText(99), QString());
}

TEST_F(RentTextsTest, SheetOfAFirmWithAndWithoutRepresentatives) {
    const QString dash(60, u'-');
    // The list starts with a stray entry, so the expectation shows that CustSheetLines replaces
    // the list rather than appending to it.
    QStringList lines{QStringLiteral("left over")};
    CustSheetLines(2, lines);
    // A firm with no representatives still gets its header, with a 60-dash rule above and below
    // the title of the representatives' section.
    const QStringList firmLines{QStringLiteral("Фирма: ТЕХНО ЕООД"),
                                QStringLiteral("Данъчен номер: 115 Булстат: 115012340"),
                                QStringLiteral("Седалище гр. Пловдив , адрес на управление бул. Руски 1"),
                                QStringLiteral("Фирмено дело 12/2020 , Регистрирано от окр. съд ПОС"),
                                QStringLiteral("Тел за връзка 032 100 ,Клиентски номер в регистъра "),
                                dash,
                                QStringLiteral("Представляващи търговеца"),
                                dash};
    EXPECT_EQ(lines, firmLines);

    // Each representative adds five lines: name with role, Egn, address, phone and an empty
    // separator. The closing dash rule follows the last one.
    addRepresentative(2, "ГЕОРГИ ИВАНОВ", "6805120035", 1);
    addRepresentative(2, "ЕЛЕНА", "7503151233", 2);
    CustSheetLines(2, lines);
    QStringList withReps = firmLines;
    withReps << QStringLiteral("ГЕОРГИ ИВАНОВ Управител") << QStringLiteral("Егн: 6805120035 ")
             << QStringLiteral("Живущ Пловдив , Ул.N: ул. Втора 2") << QStringLiteral("Телефон: 0888 ")
             << QString() << QStringLiteral("ЕЛЕНА Пълномощник") << QStringLiteral("Егн: 7503151233 ")
             << QStringLiteral("Живущ Пловдив , Ул.N: ул. Втора 2") << QStringLiteral("Телефон: 0888 ")
             << QString() << dash;
    EXPECT_EQ(lines, withReps);

    // CustSheetBlock puts the indent in front of every non-empty line and leaves empty separators
    // empty, so the line count stays the same.
    CustSheetBlock(2, lines, QStringLiteral("    "));
    ASSERT_EQ(lines.size(), withReps.size());
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], withReps[i].isEmpty() ? QString() : QStringLiteral("    ") + withReps[i]) << i;
}

TEST_F(RentTextsTest, SheetOfACitizen) {
    QStringList lines;
    // A citizen's sheet has six lines and no dash rules; the representatives' section belongs to
    // firms only.
    CustSheetLines(4, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("МАРИЯ"), QStringLiteral("Егн: 7503151233 "),
                                  QStringLiteral("Живущ гр. Пловдив , Ул.N: ул. Б 2"),
                                  QStringLiteral("МОЛ: МОЛ ИМЕ "), QStringLiteral("Упълн. лице: ПЕТЪР "),
                                  QStringLiteral("Егн на упълн. лице: 6805120035 ")}));
    // An unknown id empties the list that still held customer 4's six lines.
    CustSheetLines(99, lines);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(RentTextsTest, ObjectTextsStopAfterTheNoteWhileTheObjectHasNoState) {
    // NOTE is two blanks and ISBUSY is null. The sheet therefore stops at the note line, and
    // neither the busy line nor the areas follow.
    addObject(", NOTE, ISBUSY, SHEME, CARNUM", ", '  ', null, 'С-1', 'РВ1234'");
    // The vehicle's part puts its blank in front of the whole text.
    EXPECT_EQ(ObjLineText(7),
              QStringLiteral(" Каталожен номер на обекта: К-15 Обект: Павилион Гр./с. Пловдив Ул.N: ул. "
                             "\"Гладстон\" 12 Вид обект: Терен Вид Дейност: Търговия Начин на ползване: "
                             "Павилион Зона: 2 Обща площ: 20 кв.м. Търговска площ: 15 кв.м. МПС Рег.N: "
                             "РВ1234"));
    // The note is returned exactly as stored, blanks included.
    EXPECT_EQ(ObjNoteText(7), QStringLiteral("  "));
    QStringList lines;
    ObjSheetLines(7, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Каталожен номер на обекта: К-15"),
                                  QStringLiteral("Обект: Павилион"), QStringLiteral("Находящ се в Пловдив"),
                                  QStringLiteral("Ул.N: ул. \"Гладстон\" 12"),
                                  QStringLiteral("Вид обект: Терен"), QStringLiteral("Вид дeйност: Търговия"),
                                  QStringLiteral("Начин на ползване: Павилион"), QStringLiteral("Зона: 2"),
                                  QStringLiteral("Бележки:   ")}));
    // Object 8 does not exist, so the line text is a null string.
    EXPECT_EQ(ObjLineText(8), QString());
}

TEST_F(RentTextsTest, ObjectSheetOfALetObjectWithAVehicle) {
    // With ISBUSY 1 the sheet goes on after the note: the let line, both areas on one line, and
    // the vehicle model.
    addObject(", ISBUSY, CARMODEL", ", 1, 'Форд'");
    QStringList lines;
    ObjSheetLines(7, lines);
    // Guards the mid() below, which needs at least three lines to take the last three.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{QStringLiteral("Обектът е отдаден под наем"),
                           QStringLiteral("Обща площ: 20 кв.м., Търговска площ: 15 кв.м."),
                           QStringLiteral("МПС Модел: Форд")}));
    ObjSheetBlock(7, lines, QStringLiteral("  "));
    // The indented block words the vehicle line differently from the plain sheet ("Модел,Марка"
    // with two blanks before the value).
    EXPECT_EQ(lines.last(), QStringLiteral("  МПС Модел,Марка  Форд"));
    EXPECT_EQ(lines.first(), QStringLiteral("  Каталожен номер на обекта: К-15"));
}

// Contract 5 links customer 2 and object 7. Contract 6 has null links, so both the filled and the
// empty shapes of the records can be checked.
TEST_F(RentTextsTest, PrintRecordsOfAContract) {
    addObject("", "");
    addRepresentative(2, "ГЕОРГИ ИВАНОВ", "6805120035", 1);
    exec(
        "insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT, DOCNUM1) "
        "values (5, '12/2026', '2026-01-15', '2026-12-31', 3, 2, 7, 150.5, ' A1 ')");
    exec("insert into DogRent (ID, N_DOG, CUST_ID, OBJ_ID, RENT) values (6, 'Б', null, null, null)");
    LoadDogRentBase(5);
    EXPECT_EQ(BaseDogRent->N_Dog, QStringLiteral("12/2026"));
    // DATE_OK '2026-01-15' comes back as dd.MM.yyyy. The contract has no closing date, so Date_zak
    // is empty.
    EXPECT_EQ(BaseDogRent->Date_ok, QStringLiteral("15.01.2026"));
    EXPECT_EQ(BaseDogRent->Date_zak, QString());
    EXPECT_EQ(BaseDogRent->DocNum1, QStringLiteral(" A1 "));
    EXPECT_DOUBLE_EQ(BaseDogRent->Rent, 150.5);
    EXPECT_EQ(BaseCust->Cust_Id, 2);
    EXPECT_EQ(BaseCust->Fdelo, QStringLiteral(" 12/2020 "));
    // The record carries the firm's short kind from T_RVID, found through RVID 1.
    EXPECT_EQ(BaseCust->VidNameIni, QStringLiteral("ЕООД"));
    // BaseOreg is filled from the firm's representative, with the role name resolved from PVID 1.
    EXPECT_EQ(BaseOreg->Name, QStringLiteral("ГЕОРГИ ИВАНОВ"));
    EXPECT_EQ(BaseOreg->PVidName, QStringLiteral("Управител"));
    EXPECT_EQ(BaseObj->Id, 7);
    EXPECT_EQ(BaseObj->StreetAllName, QStringLiteral("ул. \"Гладстон\""));
    // The print transaction is no longer active after the load, so loading leaves no transaction
    // open behind it.
    EXPECT_FALSE(desk->datam().trToPrn.isActive());

    // A second load replaces all four records; nothing from contract 5 remains.
    LoadDogRentBase(6);
    // Null ids become -1 in the contract and customer records, while the object record's Id falls
    // to 0. The two sentinels differ.
    EXPECT_EQ(BaseDogRent->Cust_Id, -1);
    EXPECT_EQ(BaseDogRent->Obj_Id, -1);
    EXPECT_DOUBLE_EQ(BaseDogRent->Rent, 0);
    EXPECT_EQ(BaseCust->Cust_Id, -1);
    EXPECT_TRUE(BaseCust->Name.isEmpty());
    EXPECT_TRUE(BaseOreg->Name.isEmpty());
    EXPECT_EQ(BaseObj->Id, 0);
    EXPECT_TRUE(BaseObj->Name.isEmpty());
}

// The hook is cleared first, so a non-null routine afterwards can only come from the installer.
TEST_F(RentTextsTest, InstallerGivesTheAccountsViewItsHeading) {
    PersonLineTextRoutine = nullptr;
    InstallRentRegisterModules();
    ASSERT_TRUE(PersonLineTextRoutine);
    // The installed routine gives the same text as CustLineText for the same customer id.
    EXPECT_EQ(PersonLineTextRoutine(2), CustLineText(2));
}

}  // namespace
