/*
 * Checks the accounting side of rent: the contract and obligation account checks, the loading of
 * per-kind account settings into the globals AccRent, AccTax and AccProv, the provision settings,
 * and the obligation id generator. SetUp seeds two partida kinds and four accounts: 101 and 102
 * for rent and interest receivables, and 701 and 702 for the matching revenues. It also seeds rent
 * kind 5 with every account, kind 6 with none, and partidas 501 and 502. TearDown clears the three
 * globals, because the loaders fill them and a later test must not see an earlier load.
 * CheckDogRentAcc reports through a message list and the global DogRentSaldo. The tests reset both
 * before each call.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "platform/fb/query.h"
#include "rent/register/rentacc.h"
#include "tests/support/deskfixture.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class RentAccTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desk = std::make_unique<testsupport::DeskFixture>();
        ASSERT_TRUE(desk->datam().db.isConnected());
        exec("insert into KINDPART (ID, NUM, NAME) values (11, '11', 'Наематели')");
        exec("insert into KINDPART (ID, NUM, NAME) values (12, '12', 'Лихви')");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, PARTID) "
            "values (101, '00', '411', '4111', '01', 'Вземания от наеми', '1000', '01', 11)");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, PARTID) "
            "values (102, '00', '411', '4112', '02', 'Вземания за лихви', 12)");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) values (701, '00', '704', '7042', '42', "
            "'Приходи от "
            "наеми')");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) values (702, '00', '704', '7043', '43', "
            "'Приходи от "
            "лихви')");
        // Kind 5 with every account, kind 6 without accounts.
        exec(
            "insert into VIDNA (CODE, NAME, AR, PR, HASL, AL, PL, AR7, AL7, NDEF, HASSTATICTRASH) "
            "values (5, 'Наем', 101, 11, 1, 102, 12, 701, 702, 'dog.rtf', 1)");
        exec("insert into VIDNA (CODE, NAME) values (6, 'Без сметки')");
        // Partidas 501 (rent, balance 120.50) and 502 (interest, balance 7.25).
        exec("insert into PARTY (ID, PART_ID, CODEANS, NSALDO) values (1, 501, 101, 120.5)");
        exec("insert into PARTY (ID, PART_ID, CODEANS, NSALDO) values (2, 502, 102, 7.25)");
    }
    void TearDown() override {
        ClearAccRent();
        ClearAccTax();
        ClearAccProv();
        desk.reset();
    }
    void exec(const char* sql) { desk->exec(u(sql)); }
    // A contract with the accounting columns given.
    void contract(int id, int isValid, int codeAnsR, int codeGR, int partidR, int isOlix, int codeAnsL,
                  int partidL, int codeGL) {
        desk->exec(
            QStringLiteral("insert into DOGRENT (ID, N_DOG, DATE_OK, CODENAEM, ISVALID, CODEANSR, CODE_GR, "
                           "PARTIDR, ISOLIX, CODEANSL, PARTIDL, CODE_GL) values (:id, ' 12/26 ', "
                           "'2026-02-01', 5, :v, :ar, :gr, :pr, :ol, :al, :pl, :gl)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("v"), isValid},
             {QStringLiteral("ar"), codeAnsR},
             {QStringLiteral("gr"), codeGR},
             {QStringLiteral("pr"), partidR},
             {QStringLiteral("ol"), isOlix},
             {QStringLiteral("al"), codeAnsL},
             {QStringLiteral("pl"), partidL},
             {QStringLiteral("gl"), codeGL}});
    }

    std::unique_ptr<testsupport::DeskFixture> desk;
};

TEST_F(RentAccTest, ContractCheckListsEveryMissingAccountOnce) {
    // The trailer ends every list of errors and names the contract by trimmed number and date.
    const QString trailer = u("***Счетоводните грешки са за договор 12/26/01.02.2026");
    const QString deletedRent = u("Изтрита счетоводна партида за договора! Уведомете Администратора!");
    const QString deletedLix =
        u("Изтрита счетоводна партида за лихви по договора! Уведомете Администратора!");
    struct Case {
        const char* what;
        int isValid, ar, gr, pr, olix, al, pl, gl;
        QStringList expected;
        // A value of -1 means the check did not touch that balance.
        double rentSaldo, lixSaldo;  // -1: left as it was
    } const cases[] = {
        {"valid with interest", 1, 101, 701, 501, 1, 102, 502, 702, {}, 120.5, 7.25},
        {"interest off needs no interest accounts", 1, 101, 701, 501, 0, 0, 0, 0, {}, 120.5, -1},
        {"rent partida gone", 1, 101, 701, 777, 0, 0, 0, 0, {deletedRent, trailer}, 0, -1},
        {"interest partida gone", 1, 101, 701, 501, 1, 102, 778, 702, {deletedLix, trailer}, 120.5, 0},
        {"invalid, interest on, nothing chosen",
         0,
         0,
         0,
         0,
         1,
         0,
         0,
         0,
         {u("Договорът е със статус невалиден!"), u("Неизбрана счетоводна сметка за отчитане на договора"),
          u("Неизбрана счетоводна сметка за приходи от наеми по договора"),
          u("Неизбрана счетоводна партида за аналитично отчитане на договора"),
          u("Неизбрана счетоводна сметка за начислени лихви по договора"),
          u("Неизбрана счетоводна партида за начислени лихви по договора"),
          u("Неизбрана счетоводна сметка за приходи от начислени лихви по договора"), trailer},
         -1,
         -1},
        {"no revenue accounts",
         1,
         101,
         0,
         501,
         1,
         102,
         502,
         0,
         {u("Неизбрана счетоводна сметка за приходи от наеми по договора"),
          u("Неизбрана счетоводна сметка за приходи от начислени лихви по договора"), trailer},
         120.5,
         7.25},
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        contract(++id, c.isValid, c.ar, c.gr, c.pr, c.olix, c.al, c.pl, c.gl);
        // Both balances start at -1, so the expectations can tell a set value from one that was
        // left alone.
        DogRentSaldo.RentSaldo = -1;
        DogRentSaldo.LixSaldo = -1;
        // The stale line must be gone after the check, so the list is replaced and not added to.
        QStringList messages{u("от предишна проверка")};
        // The check returns true only when it reported nothing. IsDogRentAccValid must give the
        // same answer.
        EXPECT_EQ(CheckDogRentAcc(id, messages), c.expected.isEmpty());
        EXPECT_EQ(messages, c.expected);
        EXPECT_DOUBLE_EQ(DogRentSaldo.RentSaldo, c.rentSaldo);
        EXPECT_DOUBLE_EQ(DogRentSaldo.LixSaldo, c.lixSaldo);
        EXPECT_EQ(IsDogRentAccValid(id), c.expected.isEmpty());
    }
}

TEST_F(RentAccTest, UnknownContractGivesTheNotFoundLineAndAnEmptyTrailer) {
    QStringList messages;
    EXPECT_FALSE(CheckDogRentAcc(999, messages));
    // With no contract the trailer has no number and its date reads 30.12.1899.
    EXPECT_EQ(messages, (QStringList{u("Не намирам счетоводни данни за този договор"),
                                     u("***Счетоводните грешки са за договор /30.12.1899")}));
    EXPECT_FALSE(IsDogRentAccValid(999));
}

TEST_F(RentAccTest, CheckSeesWhatAnotherDeskCommittedAfterAnEarlierRead) {
    contract(201, 0, 101, 701, 501, 0, 0, 0, 0);
    QStringList messages;
    // The contract is still invalid at this point, so the first check fails.
    EXPECT_FALSE(CheckDogRentAcc(201, messages));
    // A reading transaction of the desk stays open with its snapshot ...
    Datam->trRead.ensureStarted();
    {
        fb::Query q(Datam->trRead, QStringLiteral("Select count(*) from Dogrent"));
        q.scalar();
    }
    // ... while another desk validates the contract and books to its partida.
    exec("update DOGRENT set ISVALID=1 where ID=201");
    exec("update PARTY set NSALDO=300 where PART_ID=501");
    // The check must see the committed changes, not the older snapshot of trRead, and must read
    // the new balance of 300.
    EXPECT_TRUE(CheckDogRentAcc(201, messages)) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_DOUBLE_EQ(DogRentSaldo.RentSaldo, 300);
    EXPECT_TRUE(IsDogRentAccValid(201));
    Datam->trRead.commitIfActive();
}

TEST_F(RentAccTest, ObligationCheckFollowsTheSameRules) {
    exec(
        "insert into TAXES (ID, ISVALID, CODEANSR, CODE_GR, PARTIDR, ISOLIX) values (1, 1, 101, 701, 501, "
        "0)");
    exec(
        "insert into TAXES (ID, ISVALID, CODEANSR, CODE_GR, PARTIDR, ISOLIX, CODEANSL, PARTIDL, CODE_GL) "
        "values (2, 1, 101, 701, 501, 1, 102, 779, 702)");
    exec("insert into TAXES (ID, ISVALID, CODEANSR, CODE_GR, PARTIDR) values (3, 0, 101, 701, 501)");
    EXPECT_TRUE(IsTaxAccValid(1));
    // A missing interest partida counts only because ISOLIX is 1 for this obligation.
    EXPECT_FALSE(IsTaxAccValid(2));  // its interest partida is gone
    EXPECT_FALSE(IsTaxAccValid(3));  // not valid
    EXPECT_FALSE(IsTaxAccValid(4));  // no such obligation
}

TEST_F(RentAccTest, KindSettingsLoadOrStayCleared) {
    LoadAccRent(5);
    EXPECT_EQ(AccRent.AR, 101);
    EXPECT_EQ(AccRent.PR, 11);
    EXPECT_EQ(AccRent.AL, 102);
    EXPECT_EQ(AccRent.PL, 12);
    EXPECT_EQ(AccRent.AR7, 701);
    EXPECT_EQ(AccRent.AL7, 702);
    EXPECT_EQ(AccRent.HASL, 1);
    EXPECT_EQ(AccRent.AR_ANS.trimmed(), u("4111"));
    EXPECT_EQ(AccRent.AR_ANSNAME, u("Вземания от наеми"));
    EXPECT_EQ(AccRent.PR_NUM, u("11"));
    EXPECT_EQ(AccRent.PL_NAME, u("Лихви"));
    EXPECT_EQ(AccRent.AR_BIN.trimmed(), u("1000"));
    EXPECT_EQ(AccRent.AR7_ANSNAME, u("Приходи от наеми"));
    EXPECT_EQ(AccRent.NDEF, u("dog.rtf"));
    EXPECT_EQ(AccRent.HASSTATICTRASH, 1);
    // Account 102 has no BIN, so the field keeps the empty value it was cleared to.
    EXPECT_TRUE(AccRent.AL_BIN.isEmpty());  // a null column keeps the cleared value

    // A kind of 0, a negative kind or an unknown kind clears every field, even right after a full
    // load.
    for (int code : {0, -3, 77}) {
        SCOPED_TRACE(code);
        LoadAccRent(5);
        LoadAccRent(code);
        EXPECT_EQ(AccRent.AR, 0);
        EXPECT_EQ(AccRent.HASL, 0);
        EXPECT_TRUE(AccRent.AR_ANSNAME.isEmpty());
        EXPECT_TRUE(AccRent.NDEF.isEmpty());
    }

    exec(
        "insert into VIDTAX (CODE, NAME, AR, PR, HASDDS, PERMONTH, MONTHDATE) values (3, 'Такса', 101, 11, "
        "1, 3, 10)");
    LoadAccTax(3);
    EXPECT_EQ(AccTax.AR, 101);
    EXPECT_EQ(AccTax.PR_NUM, u("11"));
    EXPECT_EQ(AccTax.HasDds, 1);
    EXPECT_EQ(AccTax.PerMonth, 3);
    EXPECT_EQ(AccTax.MonthDate, 10);
    // Clearing sets PerMonth to 1 and MonthDate to 20, not 0.
    LoadAccTax(0);
    EXPECT_EQ(AccTax.AR, 0);
    EXPECT_EQ(AccTax.HasDds, 0);
    EXPECT_EQ(AccTax.PerMonth, 1);
    EXPECT_EQ(AccTax.MonthDate, 20);
}

TEST_F(RentAccTest, ProvisionSettingsNeedTheProvisionAccount) {
    exec("update CFG set PROV491=null, PROV672=701, PROV671=702");
    LoadAccProv();
    // With no provision account set, nothing is loaded, even though PROV672 is set.
    EXPECT_EQ(AccProv.AR_672, 0);
    EXPECT_TRUE(AccProv.AR672_ANSNAME.isEmpty());

    exec("update CFG set PROV491=101");
    LoadAccProv();
    EXPECT_EQ(AccProv.AR_491, 101);
    EXPECT_EQ(AccProv.PR_491, 11);
    EXPECT_EQ(AccProv.PR491_NUM, u("11"));
    EXPECT_EQ(AccProv.AR_672, 701);
    EXPECT_EQ(AccProv.AR672_ANSNAME, u("Приходи от наеми"));
    // BINPAR comes from account 101, the provision account.
    EXPECT_EQ(AccProv.AR_BINPAR.trimmed(), u("01"));
}

TEST_F(RentAccTest, ObligationIdsAreNeverGivenTwice) {
    const int first = NextTaxesId();
    EXPECT_GT(first, 0);
    // Each call gives the next number, one higher than the last.
    EXPECT_EQ(NextTaxesId(), first + 1);
}

TEST(DateOnly, DropsTheTimeOfDay) {
    EXPECT_EQ(DateOnly(QDateTime(QDate(2008, 12, 31), QTime(23, 59))),
              QDateTime(QDate(2008, 12, 31), QTime(0, 0)));
}

}  // namespace
