// The conclusion of a rent contract on a real database: what one conclusion writes, each refusal
// writing nothing, a failure in the middle of the save, and two desks saving for one tenant.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/deed/dogrent.h"
#include "rent/contract/tests/rentfixture.h"
#include "rent/register/rentacc.h"
#include "tests/support/deskfixture.h"

namespace {

// Tests concluding a rent contract through RentFixture and TDogRentRules on a real database,
// checking what is stored by reading it back. Each table case starts a new fixture by calling
// TearDown and SetUp, so every case sees the same seeded tenant 3, kinds and object. The scoped
// recording UI keeps the messages shown and supplies queued answers to questions. written() sums
// every row a conclusion can add, so an unchanged sum shows that a refusal wrote nothing. Hooks on
// onStep inject a failing statement, or a second desk's save, between the steps of one save.
QString u(const char* s) {
    return QString::fromUtf8(s);
}
// Converts to std::string so that mismatches print as readable text in gtest output.
std::string str(const fb::Value& v) {
    return v.toString().toStdString();
}

// The confirmation asked just before a save. A conclusion that succeeded leaves it as the last
// text, and a No to it refuses.
const QString kSureSave = u("Сигурни ли сте, че желаете да запиша така въведените от Вас данни?");

// Owns the RentFixture. desk is a non-owning pointer to the fixture's desk and is valid only
// between SetUp and TearDown.
class DogRentTest : public ::testing::Test {
  public:
    void SetUp() override {
        rent = std::make_unique<renttest::RentFixture>();
        desk = rent->desk.get();
    }
    // desk is cleared before the fixture is destroyed, so no pointer to a freed desk remains. The
    // tests call TearDown and SetUp as a pair to get a new database.
    void TearDown() override {
        desk = nullptr;
        rent.reset();
    }
    void exec(const char* sql) { desk->exec(u(sql)); }
    int count(const char* sql) { return desk->scalar(u(sql)).toInt(); }
    fb::Value value(const QString& sql, int id) { return desk->scalar(sql, {{QStringLiteral("id"), id}}); }
    // Counts contracts, partidas, balance rows and busy objects together; any write a conclusion
    // makes raises the total.
    int written() {
        return count("select count(*) from DogRent") + count("select count(*) from Part") +
               count("select count(*) from Party") + count("select count(*) from Mobj where ISBUSY = 1");
    }
    // A person's partidas of one account and kind numbered 1 .. last.
    void seedPartidas(int account, const char* par, int kind, int last) {
        // Ids are 10000 + account × 100 + rid, for example 20101 for account 101's first partida
        // and 20299 for account 102's 99th. Both accounts therefore fit side by side, and every
        // partida belongs to customer 3.
        for (int rid = 1; rid <= last; ++rid)
            desk->exec(QStringLiteral("insert into Part (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, "
                                      "CUST_ID) values (:id, :a, '00', :par, :k, '000003', :rid, '99', 3)"),
                       {{QStringLiteral("id"), 10000 + account * 100 + rid},
                        {QStringLiteral("a"), account},
                        {QStringLiteral("par"), QString::fromLatin1(par)},
                        {QStringLiteral("k"), kind},
                        {QStringLiteral("rid"), rid}});
    }
    // The fixture's valid input: concluding it unchanged succeeds, which the save-not-confirmed
    // case relies on.
    static TDogRentInput input() { return renttest::RentFixture::Input(); }
    int conclude(const TDogRentInput& in) { return rent->Conclude(in); }

    ui::ScopedRecordingUi rec;
    std::unique_ptr<renttest::RentFixture> rent;
    testsupport::DeskFixture* desk = nullptr;
};

// The three cases vary the kind, the interest box and the object. Kind 5 always gets CODE_GL 702
// and gets an interest partida only when the box is ticked. Kind 7 gets CODE_GL 0 and no interest
// partida even when the box is ticked.
TEST_F(DogRentTest, OneConclusionWritesContractPartidasAndObject) {
    struct Case {
        const char* name;
        int kind;
        bool isOlix;
        int objId;
        bool interestPartida;
    };
    const Case cases[] = {
        {"interest kind, interest ticked, object", 5, true, 7, true},
        {"interest not ticked, no object", 5, false, 0, false},
        {"kind without interest settings", 7, true, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TDogRentInput in = input();
        in.kind = c.kind;
        in.isOlix = c.isOlix;
        in.objId = c.objId;
        const int id = conclude(in);
        ASSERT_GT(id, 0);
        EXPECT_EQ(rec->lastText(), kSureSave);

        // Reads back over a second connection opened with the same parameters, so the check does
        // not go through the connection that wrote.
        fb::Database other;
        other.open(desk->datam().db.params());
        fb::Transaction tr(other);
        const std::optional<Dogrent> d = ReadDogrent(tr, id);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->nDog, u("НД-15/2026"));
        EXPECT_EQ(d->dateOk, QDate(2026, 3, 1));
        EXPECT_EQ(d->dateDo, QDate(2027, 2, 28));
        EXPECT_EQ(d->dateAneks, QDate(2026, 3, 1));
        EXPECT_EQ(d->codeNaem, c.kind);
        EXPECT_EQ(d->custId, 3);
        EXPECT_EQ(d->objId, c.objId);
        EXPECT_DOUBLE_EQ(d->rent, 120.46);
        EXPECT_EQ(d->monthPay, 1);
        EXPECT_EQ(d->isOlix, c.isOlix ? 1 : 0);
        EXPECT_EQ(d->codeAnsR, 101);
        EXPECT_EQ(d->codeAnsL, 102);
        EXPECT_EQ(d->codeGR, 701);
        EXPECT_EQ(d->codeGL, c.kind == 5 ? 702 : 0);
        EXPECT_EQ(d->isValid, 1);
        EXPECT_EQ(d->isEnd, 0);
        EXPECT_EQ(d->reqIn, QStringLiteral("94-00-12"));
        EXPECT_EQ(d->reqDate, QStringLiteral("20.02.2026"));
        EXPECT_EQ(d->reqYear, WorkYear);
        EXPECT_EQ(d->isVal, 0);
        EXPECT_EQ(d->val, QStringLiteral("BGL"));
        EXPECT_EQ(d->onr, QStringLiteral("00"));
        EXPECT_EQ(d->firstUser, 5);
        EXPECT_EQ(d->lastUser, 5);

        // The rent partida is PAR 11 on account 101, with RID 1 and NUM 01, named from the tenant
        // and the contract number. Its balance row in Party carries BIN 1000 and BINPAR 01; the
        // interest partida's row carries 2000 and 02.
        ASSERT_GT(d->partidR, 0);
        const QString part = QStringLiteral(
            "select CODEANS || '|' || ONR || '|' || PAR || '|' || PARTID || '|' || CUSTNUM || '|' || RID || "
            "'|' "
            "|| NUM || '|' || NAME || '|' || CUST_ID from Part where ID = :id");
        const QString party = QStringLiteral(
            "select CODEANS || '|' || PAR || '|' || RID || '|' || NUM || '|' || NAME || '|' || trim(BIN) || "
            "'|' || "
            "trim(BINPAR) from Party where PART_ID = :id");
        EXPECT_EQ(value(part, d->partidR).toString(),
                  u("101|00|11|11|000003|1|01|ИВАН ПЕТРОВ дог.НД-15/2026|3"));
        EXPECT_EQ(str(value(party, d->partidR)),
                  std::string("101|11|1|01|ИВАН ПЕТРОВ дог.НД-15/2026|1000|01"));
        if (c.interestPartida) {
            ASSERT_GT(d->partidL, 0);
            EXPECT_EQ(str(value(part, d->partidL)),
                      std::string("102|00|12|12|000003|1|01|ИВАН ПЕТРОВ лихви по дог.НД-15/2026|3"));
            EXPECT_EQ(str(value(party, d->partidL)),
                      std::string("102|12|1|01|ИВАН ПЕТРОВ лихви по дог.НД-15/2026|2000|02"));
        } else {
            EXPECT_EQ(d->partidL, 0);
        }
        // Without an interest partida only the rent partida exists. The object is marked busy only
        // when one was chosen.
        EXPECT_EQ(count("select count(*) from Part"), c.interestPartida ? 2 : 1);
        EXPECT_EQ(count("select count(*) from Mobj where ISBUSY = 1"), c.objId ? 1 : 0);
        // The contract reads back whole through the server's view of one contract.
        EXPECT_EQ(value(QStringLiteral("select RISVALID || '|' || RVIDNAME || '|' || RCUSTEGN from "
                                       "ViewDogRent_By_Id(:id)"),
                        id)
                      .toString(),
                  (c.kind == 5 ? u("1|Наем|") : u("1|Без лихви|")) + QStringLiteral("8001010008"));
    }
}

// Each case fails at a different check and must show exactly its own message and write nothing.
// prepare runs before the written() snapshot, so seeded rows such as contract 900 or the 99
// partidas are not counted as writes. A number of three spaces counts as missing, and a stored
// number with spaces around it still counts as a duplicate.
TEST_F(DogRentTest, RefusalsShowTheirMessageAndWriteNothing) {
    using ui::Answer;
    struct Case {
        const char* name;
        std::function<void(TDogRentInput&)> change;
        std::vector<Answer> answers;
        QString message;
        // Most cases need no setting or seeded rows, so prepare defaults to none.
        std::function<void(DogRentTest&)> prepare = nullptr;
    };
    const std::vector<Case> cases = {
        {"no identifier",
         [](TDogRentInput& in) { in.egn.clear(); },
         {},
         u("Моля изберете лицето по договора")},
        {"person not found", [](TDogRentInput& in) { in.custFound = false; }, {}, u("Първо изберете лицето")},
        {"no kind",
         [](TDogRentInput& in) { in.kind = 0; },
         {},
         u("Изберете вид на договор/разрешително за наем")},
        {"kind closed to the employee",
         [](TDogRentInput& in) { in.kind = 8; },
         {},
         u("Нямате предоставени права да създавате наемни отношения от този вид")},
        {"negative rent",
         [](TDogRentInput& in) { in.rent = -0.01; },
         {},
         u("Въведете размера на месечния наем")},
        {"person id 0",
         [](TDogRentInput& in) { in.custId = 0; },
         {},
         u("Не сте въвели данни за лицето - наемател по договора")},
        {"start after end",
         [](TDogRentInput& in) { in.dateFrom = QStringLiteral("01.03.2028"); },
         {},
         kDogRentBadDates},
        {"end invalid",
         [](TDogRentInput& in) { in.dateTo = QStringLiteral("31.02.2027"); },
         {},
         kDogRentBadDates},
        {"both dates empty",
         [](TDogRentInput& in) {
             in.dateFrom.clear();
             in.dateTo.clear();
         },
         {},
         kDogRentBadDates},
        {"no object declined",
         [](TDogRentInput& in) { in.objId = 0; },
         {Answer::No},
         u("Не сте избрали/въвели обект по този договор! Да приема данните без посочен обект?")},
        {"busy object declined",
         [](TDogRentInput& in) { in.objBusy = 1; },
         {Answer::No},
         u("Избраният от Вас обект е зает от друг сключен договор! Желаете ли да го включите и към настоящия "
           "договор?")},
        {"number required",
         [](TDogRentInput& in) { in.number = QStringLiteral("   "); },
         {},
         u("Настроили сте системата така,че не се приемат договори без номер"),
         [](DogRentTest&) { InstitutionConfig.RIsDogNum = 1; }},
        {"duplicate forbidden",
         [](TDogRentInput&) {},
         {},
         u("Договор с въведения от Вас номер съществува в регистъра! Забранили сте в регистъра на договорите "
           "да "
           "се дублират номерата!"),
         [](DogRentTest& t) { t.exec("insert into DogRent (ID, N_DOG) values (900, ' НД-15/2026 ')"); }},
        {"duplicate allowed but declined",
         [](TDogRentInput&) {},
         {Answer::No},
         u("Договор с въведения от Вас номер съществува в регистъра! Да приема ли дублирания от Вас номер на "
           "договор?"),
         [](DogRentTest& t) {
             // With duplicates allowed, a duplicate number becomes a question, and No refuses the
             // save.
             InstitutionConfig.RIsDognumrepeat = 1;
             t.exec("insert into DogRent (ID, N_DOG) values (900, 'НД-15/2026')");
         }},
        {"99 rent partidas",
         [](TDogRentInput&) {},
         {},
         kDogRent99Partidas,
         [](DogRentTest& t) { t.seedPartidas(101, "11", 11, 99); }},
        {"99 interest partidas",
         [](TDogRentInput&) {},
         {},
         kDogRent99Partidas,
         [](DogRentTest& t) { t.seedPartidas(102, "12", 12, 99); }},
        {"save not confirmed", [](TDogRentInput&) {}, {Answer::No}, kSureSave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.prepare)
            c.prepare(*this);
        const int before = written();
        TDogRentInput in = input();
        c.change(in);
        // The answers are replaced rather than appended, so a case never gets an answer left over
        // from another case.
        rec->answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(conclude(in), 0);
        EXPECT_EQ(rec->lastText(), c.message);
        EXPECT_EQ(written(), before);
        // Besides the unchanged sum, no contract may exist other than the seeded 900.
        EXPECT_EQ(count("select count(*) from DogRent where ID <> 900"), 0);
    }
}

TEST_F(DogRentTest, EdgesOfTheSavedValues) {
    // A duplicate typed in lower case, allowed and confirmed; rent 0; a partida name cut to 70; the
    // person's tenth partida numbered "10".
    InstitutionConfig.RIsDognumrepeat = 1;
    exec("insert into DogRent (ID, N_DOG) values (900, 'НД-15/2026')");
    exec(
        "update Customers set NAME = 'ЕДНО ДЪЛГО ИМЕ НА ЕДНА ФИРМА ЗА ОБЩИНСКИ ПАЗАРИ И ТЪРГОВИЯ ООД ' where "
        "CUST_ID = 3");
    // Nine partidas already exist on account 101, so the new rent partida is the tenth: RID 10 and
    // NUM "10", where the first would be "01".
    seedPartidas(101, "11", 11, 9);
    TDogRentInput in = input();
    in.rent = 0;
    in.isOlix = false;
    // A foreign currency sets ISVAL to 1 and keeps VALRENT next to a home rent of 0.
    in.val = QStringLiteral("EUR");
    in.valRent = 100;
    in.docNum1 = u("Протокол 5");
    const int id = conclude(in);
    ASSERT_GT(id, 0);
    const QStringList texts = rec->texts();
    EXPECT_TRUE(
        texts.contains(u("Договор с въведения от Вас номер съществува в регистъра! Да приема ли "
                         "дублирания от Вас номер на договор?")));
    // A new transaction on the desk's database, committed once the row is read so that it does not
    // stay open.
    fb::Transaction tr(desk->datam().db);
    const std::optional<Dogrent> d = ReadDogrent(tr, id);
    tr.commitIfActive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rent, 0);
    EXPECT_EQ(d->isVal, 1);
    EXPECT_EQ(d->val, QStringLiteral("EUR"));
    EXPECT_EQ(d->valRent, 100);
    EXPECT_EQ(d->docNum1, u("Протокол 5"));
    EXPECT_EQ(
        value(QStringLiteral("select NUM || '|' || RID from Part where ID = :id"), d->partidR).toString(),
        QStringLiteral("10|10"));
    const QString name = value(QStringLiteral("select NAME from Part where ID = :id"), d->partidR).toString();
    // The partida name built from the long customer name is cut to 70 characters, keeping its
    // start.
    EXPECT_EQ(name.size(), 70);
    EXPECT_TRUE(name.startsWith(u("ЕДНО ДЪЛГО ИМЕ")));
}

TEST_F(DogRentTest, FailureAfterTheRentPartidaLeavesNothing) {
    TDogRentRules rules(desk->datam().trWrite);
    // onStep is called with the number of each step of the save. At step 1 a statement on a
    // missing table fails inside trWrite. Afterwards there are no rows, the PART_ID counter in
    // Uniq_id is unchanged, the save-failed message is shown, and trWrite is no longer active.
    rules.onStep = [this](int step) {
        if (step == 1)
            fb::Query(desk->datam().trWrite, QStringLiteral("insert into NO_SUCH_TABLE values (1)")).exec();
    };
    const int counter = count("select PART_ID from Uniq_id");
    EXPECT_EQ(rules.Conclude(input()), 0);
    EXPECT_EQ(rec->lastText(), kDogRentSaveFailed);
    EXPECT_EQ(written(), 0);
    EXPECT_EQ(count("select PART_ID from Uniq_id"), counter);
    EXPECT_FALSE(desk->datam().trWrite.isActive());
}

// A second desk, on its own connection, concludes for the same tenant while our save is at step 0.
// Our save then fails with the save-failed message and leaves only their contract and partida. The
// retry succeeds and takes RID 2, so RID 1 belongs to exactly one partida of customer 3.
TEST_F(DogRentTest, TwoDesksForOneTenantNeverShareARunningNumber) {
    fb::Database otherDb;
    otherDb.open(desk->datam().db.params());
    fb::Transaction otherWrite(otherDb);
    TDogRentRules other(otherWrite);
    TDogRentInput theirs = input();
    // Their contract has its own number, no object and no interest, so their save makes one
    // contract and one rent partida.
    theirs.number = QStringLiteral("A-1");
    theirs.objId = 0;
    theirs.isOlix = false;

    TDogRentInput ours = input();
    ours.isOlix = false;
    TDogRentRules rules(desk->datam().trWrite);
    int theirId = 0;
    // The other desk saves while ours is between the contract and its partida.
    rules.onStep = [&](int step) {
        // The theirId check lets the other desk save only once, during our first attempt and not
        // during the retry.
        if (step == 0 && theirId == 0)
            theirId = other.Save(theirs);
    };
    EXPECT_EQ(rules.Save(ours), 0);
    ASSERT_GT(theirId, 0);
    EXPECT_EQ(rec->lastText(), kDogRentSaveFailed);
    EXPECT_EQ(count("select count(*) from DogRent"), 1);
    EXPECT_EQ(count("select count(*) from Part"), 1);

    const int id = rules.Save(ours);
    ASSERT_GT(id, 0);
    EXPECT_EQ(count("select count(*) from Part where CUST_ID = 3 and RID = 1"), 1);
    EXPECT_EQ(
        value(QStringLiteral("select P.RID from Part P join DogRent D on D.PARTIDR = P.ID where D.ID = :id"),
              id)
            .toInt(),
        2);
}

// Covers LookupDogRentPerson: a firm found by a BULSTAT with spaces around it, a citizen found by
// EGN, two customers sharing one EGN, and an unknown EGN.
TEST_F(DogRentTest, PersonFoundByEgnOrBulstat) {
    exec("insert into T_RVID (ID, F_INI, NAME) values (1, 'ЕООД', 'Еднолично дружество')");
    exec(
        "insert into Customers (CUST_ID, CUSTTYPE, EGN, BULSTAT, NAME, ADDR, RVID, MOL) "
        "values (4, 1, '115', '115012340', 'ТЕХНО', 'бул. Руски 1', 1, 'ПЕТЪР')");
    exec(
        "insert into Oreg (CUST_ID, EGN, NAME, NASMENAME, ADDR, PHONE, PVID) "
        "values (4, '6805120035', 'ГЕОРГИ ИВАНОВ', 'Пловдив', 'ул. Втора 2', '0888', 1)");
    fb::Transaction& tr = desk->datam().trRead;

    // A firm by its BULSTAT, with its representative and its materially responsible person.
    TDogRentPerson p = LookupDogRentPerson(tr, QString(), QStringLiteral(" 115012340 "));
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.custId, 4);
    EXPECT_EQ(
        p.text.toStdString(),
        u("ТЕХНО Дан.N: 115 Булстат 115012340 Вид стопански субект ЕООД Седалище  Адрес на управление бул. "
          "Руски 1 Търговско представителство ГЕОРГИ ИВАНОВ 6805120035 Управител от: Пловдив Ул.ул. Втора 2 "
          "МОЛ: ПЕТЪР ")
            .toStdString());

    // A citizen by the EGN alone.
    p = LookupDogRentPerson(tr, QStringLiteral("8001010008"), QString());
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.custId, 3);

    // Two persons with one EGN: the warning, nobody found.
    exec("insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME) values (5, 0, '8001010008', 'ДРУГ')");
    p = LookupDogRentPerson(tr, QStringLiteral("8001010008"), QString());
    EXPECT_FALSE(p.found);
    EXPECT_EQ(rec->lastText(),
              u("С въведеното ЕГН/Булстат намирам повече от един стопански субекти! Въведете "
                "данни само за БУЛСТАТ за лицето без да въвеждате нищо за данъчен номер"));

    // An unknown EGN opens the person form; closed without a save, nobody is found.
    p = LookupDogRentPerson(tr, QStringLiteral("7501010010"), QString());
    EXPECT_FALSE(p.found);
    EXPECT_EQ(rec->shownDialogs.size(), 1);
    EXPECT_FALSE(tr.isActive());
}

}  // namespace
