// The register of rent relations' own writes on a concluded contract: removal with its balance
// test, service deletion with its documents taken out of the books, notes, signed receipts and
// the overhead rows.
#include <gtest/gtest.h>

#include <QDate>
#include <iterator>
#include <optional>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "ledger/posting.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/relations/dogrentregactions.h"
#include "rent/contract/tests/rentfixture.h"
#include "tests/support/testsupport.h"

namespace {

using renttest::RentFixture;

// Every document the fixture posts goes through this one posting context, dated the same day as
// the headers post() writes, so all of them land together in the books the checks read.
ledger::PostingContext context() {
    return {QStringLiteral("00"), 2026, 5, QDate(2026, 3, 5)};
}

// Each test starts from one concluded contract on object 7 with its rent partida, plus a cash
// account 501 that is inserted before concluding so that cash() names an existing account row.
class DogRentRegActions : public ::testing::Test {
  protected:
    void SetUp() override {
        f.exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) values (501, '00', '501', '5011', "
            "'01', "
            "'Каса', 1)");
        // Conclude returns the new contract's ID. The partida is read back from its PARTIDR
        // because rentPartida() needs it as the party of every rent posting.
        contract = f.Conclude();
        ASSERT_GT(contract, 0);
        partida = f.desk
                      ->scalar(QStringLiteral("select PARTIDR from DogRent where ID = :id"),
                               {{QStringLiteral("id"), contract}})
                      .toInt();
        ASSERT_GT(partida, 0);
    }

    // Mirrors the ANS row inserted in SetUp field for field (code 501, account 5011, HAR 1), so
    // postings against this side hit that row.
    ledger::ArticleSide cash() const {
        ledger::ArticleSide s;
        s.ans = QStringLiteral("5011");
        s.sins = QStringLiteral("501");
        s.subAns = QStringLiteral("01");
        s.codeAns = 501;
        s.har = 1;
        return s;
    }
    // Reads partida, so it only means something after SetUp has set it; before that the party
    // would be 0.
    ledger::ArticleSide rentPartida() const {
        ledger::ArticleSide s;
        s.ans = QStringLiteral("4111");
        s.sins = QStringLiteral("411");
        s.subAns = QStringLiteral("01");
        s.codeAns = 101;
        s.kindPart = 11;
        s.partyId = partida;
        s.part = QStringLiteral("партида");
        return s;
    }
    // Unlike rentPartida(), this side has no party, so postings to it move only account totals.
    ledger::ArticleSide revenue() const {
        ledger::ArticleSide s;
        s.ans = QStringLiteral("7042");
        s.sins = QStringLiteral("704");
        s.subAns = QStringLiteral("42");
        s.codeAns = 701;
        return s;
    }

    // A document of the contract (or of nobody with regId 0), as its family posts it.
    struct Doc {
        ledger::ArticleSide dt, kt;
        double value = 0;
        int typeO = 7;
        bool operM = false;
        // Only a positive regId ties the header to the register (regType 1, regId, articleId 1). A
        // value of 0 leaves the document belonging to nobody.
        int regId = 0;
        std::optional<QString> pkoNum;
        std::optional<int> viddocId;
        QString refLetters = QStringLiteral("I");
    };
    // Runs inside the given transaction under a guard and commits only after postDocument has
    // returned, so each call leaves one committed document and returns its orderId. Both header
    // amounts take the article value, so a negative value gives a negative total.
    int post(fb::Transaction& tr, const Doc& d) {
        fb::TransactionGuard guard(tr);
        ledger::Poster poster(tr, context());
        ledger::DocumentHeader h;
        h.dateO = QDate(2026, 3, 5);
        h.typeO = d.typeO;
        h.refLetters = d.refLetters;
        h.amountItems = h.amountTotal = d.value;
        if (d.regId > 0) {
            h.regType = 1;
            h.regId = d.regId;
            h.articleId = 1;
        }
        h.pkoNum = d.pkoNum;
        h.viddocId = d.viddocId;
        ledger::Article a;
        a.dt = d.dt;
        a.kt = d.kt;
        a.value = d.value;
        a.osn = QStringLiteral("статия");
        ledger::PostingProfile profile = ledger::PostingProfile::ContractDocument();
        profile.raiseOperM = d.operM;
        const int id = poster.postDocument(h, {a}, 3, profile).orderId;
        guard.commit();
        return id;
    }
    // Uses the application's shared write transaction. The test of another desk passes a
    // transaction on a second connection instead.
    int post(const Doc& d) { return post(Datam->trWrite, d); }

    // The families that post on a contract, each as it raises the account pairs' turnovers,
    // and a document of nobody on the same accounts.
    int postDocuments() {
        // The aggregate order is dt, kt, value, typeO, operM, regId, pkoNum, viddocId, refLetters.
        // The negative values are the annulment, the credit note and the reversal.
        const Doc docs[] = {
            // a desk payment, its cash order annulled since, and the annulment
            {cash(),
             rentPartida(),
             120.46,
             1,
             false,
             contract,
             QStringLiteral("*0000001"),
             {},
             QStringLiteral("P")},
            {cash(),
             rentPartida(),
             -50,
             1,
             true,
             contract,
             QStringLiteral("*S0000001"),
             {},
             QStringLiteral("P")},
            // a monthly close and a booking of interest
            {rentPartida(), revenue(), 120.46, 7, false, contract, {}, {}, QStringLiteral("N")},
            {rentPartida(), revenue(), 5, 7, true, contract, {}, {}, QStringLiteral("L")},
            // a duty invoice and a credit note of a register invoice
            {rentPartida(), revenue(), 20, 5, false, contract, {}, 20, QStringLiteral("N")},
            {cash(), rentPartida(), -10, 5, true, contract, {}, 22, QStringLiteral("F")},
            // a monthly invoice reversed without the register
            {cash(), rentPartida(), -7, 5, false, contract, {}, {}, QStringLiteral("F")},
        };
        for (const Doc& d : docs) post(d);
        // regId 0 keeps this document out of the register, so a service deletion must leave it,
        // and only it, in the books.
        post({cash(), revenue(), 30, 7, true, 0});
        return int(std::size(docs));
    }

    // Folds the books into one string: account turnovers and saldos, partida saldos, ANSY and
    // OPERM rows, document and operation counts, the contract count and object 7's ISBUSY. Any
    // write that a failed deletion leaves behind then shows up as a difference.
    QString books() {
        return f.desk
            ->scalar(QStringLiteral(
                "select (select list(t, ' ') from (select CODE || ':' || NDEBIT || '/' || NKREDIT || '/' || "
                "NSALDO "
                "as t from ANS order by CODE)) || ' | ' "
                "|| (select list(t, ' ') from (select PART_ID || ':' || NSALDO as t from PARTY order by "
                "PART_ID)) "
                "|| ' | ' || (select list(t, ' ') from (select CODEANS || ':' || D3 || '/' || K3 as t from "
                "ANSY "
                "order by CODEANS)) || ' | ' "
                "|| (select list(t, ' ') from (select DTCODEANS || '-' || KTCODEANS || ':' || M3 as t from "
                "OPERM "
                "order by DTCODEANS, KTCODEANS)) || ' | ' "
                "|| (select count(*) from NORDERS) || '/' || (select count(*) from OPER) "
                "|| ' | ' || (select count(*) from DOGRENT) || '/' || (select ISBUSY from MOBJ where ID = 7) "
                "from RDB$DATABASE"))
            .toString();
    }

    // A separate read-committed transaction sees only what was committed. An empty result means no
    // check found a fault.
    QStringList ledgerFaults() {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        ledgertest::LedgerCheck check;
        check.series.clear();  // deleted documents leave their numbers unused
        return ledgertest::LedgerFaults(tr, check);
    }

    int count(const char* sql) { return f.count(sql); }
    // Writes the partida's saldo directly, without postings, so the removal test can put the
    // balance on either side of one cent.
    void setBalance(double saldo) {
        f.desk->exec(QStringLiteral("update PARTY set NSALDO = :s where PART_ID = :p"),
                     {{QStringLiteral("s"), saldo}, {QStringLiteral("p"), partida}});
    }
    bool contractThere() {
        return f.desk
                   ->scalar(QStringLiteral("select count(*) from DogRent where ID = :id"),
                            {{QStringLiteral("id"), contract}})
                   .toInt() == 1;
    }

    ui::ScopedRecordingUi rec;
    RentFixture f;
    int contract = 0;
    int partida = 0;
};

// ---------------------------------------------------------------- removal

TEST_F(DogRentRegActions, RemovalTestsTheRentBalanceToTheCent) {
    struct Case {
        double saldo;
        bool refused;
    };
    // Amounts under a cent in either direction count as no balance; a full cent in either
    // direction refuses. Only the refused cases attempt removal here, because a successful removal
    // would leave no contract for the next case. The allowed removal runs once after the loop.
    for (const Case c : {Case{0.004, false}, Case{-0.004, false}, Case{0.01, true}, Case{-0.01, true}}) {
        SCOPED_TRACE(c.saldo);
        setBalance(c.saldo);
        EXPECT_EQ(DogRentRemovalRefusal(contract), c.refused ? kDogRentHasTurnovers : QString());
        if (!c.refused)
            continue;
        // The removal repeats the balance test itself and throws a RuleError with the same text,
        // rather than relying on the earlier question.
        try {
            RemoveDogRent(contract);
            ADD_FAILURE() << "removed";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), kDogRentHasTurnovers);
        }
        EXPECT_TRUE(contractThere());
        // A refused removal leaves object 7 busy. count() returns the selected value, here the
        // ISBUSY flag.
        EXPECT_EQ(count("select ISBUSY from MOBJ where ID = 7"), 1);
    }
    setBalance(0.004);
    RemoveDogRent(contract);
    EXPECT_FALSE(contractThere());
    EXPECT_EQ(count("select ISBUSY from MOBJ where ID = 7"), 0);
}

// The contract gets two register documents, notes, the overhead rows, a plan row and an annex.
// Removal must empty the contract's own tables while the posted documents and the partidas stay.
TEST_F(DogRentRegActions, RemovalTakesTheContractsRowsAndLeavesPartidasAndDocuments) {
    post({cash(), rentPartida(), 20, 5, false, contract});
    post({rentPartida(), cash(), 20, 7, false, contract});
    f.desk->exec(QStringLiteral("insert into DOGNOTES (DOGRENT_ID, NOTES) values (:id, 'бележка')"),
                 {{QStringLiteral("id"), contract}});
    PrepareRejCosts(contract);
    f.desk->exec(QStringLiteral("insert into DEPT (DOGRENT_ID, NY) values (:id, 2026)"),
                 {{QStringLiteral("id"), contract}});
    f.desk->exec(QStringLiteral("insert into ANEKSI (ID, DOGRENT_ID, RID) values (1, :id, 0)"),
                 {{QStringLiteral("id"), contract}});
    const int partidas = count("select count(*) from PARTY");
    ASSERT_GE(partidas, 1);
    RemoveDogRent(contract);
    // INSRENT gets no row in this test, but it is still checked to be empty after removal.
    for (const char* table : {"DEPT", "ANEKSI", "DOGNOTES", "EL", "HEAT", "WATER", "INSRENT"})
        EXPECT_EQ(f.desk->scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(),
                  0)
            << table;
    // Both documents posted above survive a plain removal, unlike in a service deletion.
    EXPECT_EQ(count("select count(*) from NORDERS"), 2);
    EXPECT_EQ(count("select count(*) from PARTY"), partidas);
}

// The balance test is made again inside the removal: a payment another desk committed after
// the question stops it.
TEST_F(DogRentRegActions, APaymentOfAnotherDeskAfterTheQuestionStopsTheRemoval) {
    ASSERT_EQ(DogRentRemovalRefusal(contract), QString());
    // A second connection to the same database file plays the other desk. post() commits there
    // through its own guard, so the 120.46 payment is committed before RemoveDogRent runs.
    fb::Database other;
    other.open(testsupport::connectParams(f.desk->dbPath));
    fb::Transaction tr(other);
    post(tr, {cash(), rentPartida(), 120.46, 1, false, contract});
    try {
        RemoveDogRent(contract);
        ADD_FAILURE() << "removed";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), kDogRentHasTurnovers);
    }
    EXPECT_TRUE(contractThere());
    EXPECT_EQ(count("select ISBUSY from MOBJ where ID = 7"), 1);
}

// Each case builds its own RentFixture, so every removal starts from fresh data. The other
// contract gets ID 900 to stay out of the ID < 900 count. A running one (ISEND 0) keeps object 7
// busy; an ended one (ISEND 1) does not.
TEST(DogRentRemoval, TheObjectIsFreedOnlyWhenNoOtherRunningContractNamesIt) {
    struct Case {
        const char* other;  // another contract on the object, or none
        int busyAfter;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"insert into DOGRENT (ID, N_DOG, OBJ_ID, ISEND) values (900, 'Б-1', 7, 0)", 1},
        {"insert into DOGRENT (ID, N_DOG, OBJ_ID, ISEND) values (900, 'Б-1', 7, 1)", 0},
    };
    // There is no test fixture here, so the recording UI is set up once for all cases.
    ui::ScopedRecordingUi rec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other ? c.other : "alone");
        RentFixture g;
        const int id = g.Conclude();
        ASSERT_GT(id, 0);
        if (c.other)
            g.exec(c.other);
        RemoveDogRent(id);
        EXPECT_EQ(g.count("select count(*) from DOGRENT where ID < 900"), 0);
        EXPECT_EQ(g.count("select ISBUSY from MOBJ where ID = 7"), c.busyAfter);
    }
}

// ---------------------------------------------------------------- service deletion

TEST(ServiceDeletion, OnlyTheServicePasswordAllowsIt) {
    // Blanks around the word are trimmed, letter case is not ignored, and an empty string is
    // refused.
    EXPECT_TRUE(ServiceDeletionAllowed(QStringLiteral("brevoklat")));
    EXPECT_TRUE(ServiceDeletionAllowed(QStringLiteral(" brevoklat  ")));
    EXPECT_FALSE(ServiceDeletionAllowed(QStringLiteral("Brevoklat")));
    EXPECT_FALSE(ServiceDeletionAllowed(QString()));
}

// Seven register documents plus the one of nobody make eight before the deletion. Afterwards only
// the 30 between cash and revenue remains, so cash ends at -30 while the partida, account 101 and
// its OPERM credit turnover return to 0.
TEST_F(DogRentRegActions, ServiceDeletionTakesTheDocumentsOutOfTheBooks) {
    const int documents = postDocuments();
    ASSERT_EQ(count("select count(*) from NORDERS"), documents + 1);
    ServiceDeleteDogRent(contract);
    EXPECT_FALSE(contractThere());
    EXPECT_EQ(count("select ISBUSY from MOBJ where ID = 7"), 0);
    EXPECT_EQ(count("select count(*) from NORDERS"), 1);
    EXPECT_EQ(count("select count(*) from NORDERS where REGTYPE = 1"), 0);
    EXPECT_EQ(count("select count(*) from OPER"), 1);
    // The joined fault list is an empty string only when no check failed; otherwise every fault is
    // printed.
    EXPECT_EQ(ledgerFaults().join(QLatin1Char('\n')).toStdString(), "");
    // What is left is the document of nobody.
    const auto value = [this](const QString& sql) { return f.desk->scalar(sql).toDouble(); };
    EXPECT_NEAR(value(QStringLiteral("select NSALDO from PARTY where PART_ID = %1").arg(partida)), 0, 0.001);
    EXPECT_NEAR(value(QStringLiteral("select NSALDO from ANS where CODE = 501")), -30, 0.001);
    EXPECT_NEAR(value(QStringLiteral("select NSALDO from ANS where CODE = 101")), 0, 0.001);
    EXPECT_NEAR(value(QStringLiteral("select coalesce(sum(M3), 0) from OPERM where KTCODEANS = 101")), 0,
                0.001);
}

TEST_F(DogRentRegActions, AServiceDeletionThatFailsMidwayLeavesEverythingAsBefore) {
    postDocuments();
    // count() returns the selected value, here the lowest ORDER_ID among the register documents
    // with a negative total, which is one of the annulment, the credit note or the reversal.
    const int second = count("select min(ORDER_ID) from NORDERS where REGTYPE = 1 and AMAUNT_TOTAL < 0");
    // The trigger makes deleting that one document fail, so ServiceDeleteDogRent fails on it
    // whatever it had already done before reaching it.
    f.desk->exec(QStringLiteral("create exception E_KEPT 'kept'"));
    f.desk->exec(QStringLiteral("create trigger BD_NORDERS_KEPT for NORDERS before delete as begin "
                                "if (old.ORDER_ID = %1) then exception E_KEPT; end")
                     .arg(second));
    // The snapshot is taken after the trigger exists, so the comparison covers only what the
    // deletion changes.
    const QString before = books();
    try {
        ServiceDeleteDogRent(contract);
        ADD_FAILURE() << "deleted";
    } catch (const RuleError& e) {
        EXPECT_TRUE(e.message().startsWith(kDogRentRemovalFailed)) << e.message().toStdString();
    }
    // Equal books mean every earlier step of the deletion was undone together with the failing
    // one.
    EXPECT_EQ(books(), before);
    EXPECT_TRUE(contractThere());
}

// ---------------------------------------------------------------- notes, receipts, overheads

TEST_F(DogRentRegActions, NotesAreCreatedWithTheirFirstTextAndThenReplaced) {
    // A contract without a notes row reads as an empty string. The second save replaces the text
    // in the same row instead of adding another.
    EXPECT_EQ(DogRentNotes(contract), QString());
    SaveDogRentNotes(contract, QStringLiteral("Първа бележка\n"));
    EXPECT_EQ(DogRentNotes(contract), QStringLiteral("Първа бележка\n"));
    SaveDogRentNotes(contract, QStringLiteral("Втора\nбележка\n"));
    EXPECT_EQ(DogRentNotes(contract), QStringLiteral("Втора\nбележка\n"));
    EXPECT_EQ(count("select count(*) from DOGNOTES"), 1);
}

// MAIL_NUM is written by SQL because only its reader is tested here. An ID without a contract
// reads as 0.
TEST_F(DogRentRegActions, SignedReceiptsAndLettersAreStoredCounts) {
    EXPECT_EQ(DogRentNumRazp(contract), 0);
    SetDogRentNumRazp(contract, 3);
    EXPECT_EQ(DogRentNumRazp(contract), 3);
    EXPECT_EQ(DogRentMailNum(contract), 0);
    f.desk->exec(QStringLiteral("update DOGRENT set MAIL_NUM = 4 where ID = :id"),
                 {{QStringLiteral("id"), contract}});
    EXPECT_EQ(DogRentMailNum(contract), 4);
    EXPECT_EQ(DogRentMailNum(contract + 1), 0);
}

// An EL row with a value already exists, so PrepareRejCosts must add only the missing HEAT and
// WATER rows and keep M01 at 12.5. The second call must add nothing, and so must the call for an
// ID without a contract.
TEST_F(DogRentRegActions, OverheadRowsAreMadeOnceAndKeepWhatTheyHold) {
    f.desk->exec(QStringLiteral("insert into EL (DOGRENT_ID, M01) values (:id, 12.5)"),
                 {{QStringLiteral("id"), contract}});
    PrepareRejCosts(contract);
    PrepareRejCosts(contract);
    PrepareRejCosts(contract + 1);  // no contract: nothing
    EXPECT_EQ(count("select count(*) from EL"), 1);
    EXPECT_EQ(count("select count(*) from HEAT"), 1);
    EXPECT_EQ(count("select count(*) from WATER"), 1);
    EXPECT_DOUBLE_EQ(f.desk->scalar(QStringLiteral("select M01 from EL")).toDouble(), 12.5);
}

}  // namespace
