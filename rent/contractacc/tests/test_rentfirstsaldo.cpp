// Opening balances of a rent contract on a real database: what the forms note and enable,
// the load on either side and of interest, the correction as one transaction with its
// turnover test made inside it, and the books that still balance over the opening balances.

#include <gtest/gtest.h>

#include "foundation/base/rulerror.h"
#include "platform/fb/error.h"
#include "rent/contractacc/rentfirstsaldo.h"
#include "rent/invoice/tests/invdesk.h"
#include "tests/support/testsupport.h"

using invtest::u;

// Failures show the texts themselves.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}

namespace {

// Each test starts from a new desk holding contract 1 and its two partidas: the rent one, and the
// one the contract names in PARTIDL. The helpers read and write in transactions of their own, so
// every check sees only committed rows.
class FirstSaldoTest : public ::testing::Test {
  protected:
    // The table-driven tests call SetUp again after d.reset(), so each case starts from a new desk
    // and the stored ids are read afresh.
    void SetUp() override {
        d = std::make_unique<invtest::InvDesk>();
        contract = d->Contract(1);
        rentPartida = d->Partida(contract);
        lixPartida = d->Partida(contract, "PARTIDL");
        // After this, texts() and lastText() hold only what the calls under test showed.
        d->ui->messages.clear();  // the conclusion's questions
    }
    void TearDown() override { d.reset(); }

    firstsaldo::State State() {
        // The read transaction is committed at once, so no snapshot stays open while the next
        // Write runs.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        firstsaldo::State s = firstsaldo::ReadState(tr, contract);
        tr.commit();
        return s;
    }
    // Runs one of the writes in the data module's write transaction, committed when it passes.
    void Write(const std::function<void(fb::Transaction&)>& write) {
        // When write throws, the commit is skipped and the exception reaches the caller; the guard
        // is left to end the transaction.
        fb::Transaction& tr = Datam->trWrite;
        fb::TransactionGuard guard(tr);
        write(tr);
        guard.commit();
    }
    // This returns the RuleError's message, or an empty string when the write commits. Other
    // exceptions, such as fb::Error, pass through to the caller.
    QString Refusal(const std::function<void(fb::Transaction&)>& write) {
        try {
            Write(write);
        } catch (const RuleError& e) {
            return e.message();
        }
        return QString();
    }
    // The values follow the expected rows in the tests: nSaldo is nKredit minus nDebit. For
    // example, 150.5 owed gives {150.5, 0, 150.5, 0, -150.5}.
    struct Row {
        double dts, kts, nDebit, nKredit, nSaldo;
    };
    Row Party(int partida) {
        // Each column is read by a query of its own, using the column name pasted into the SQL.
        const auto v = [&](const char* c) {
            return d
                ->scalar(u("select %1 from PARTY where PART_ID = :p").arg(QLatin1String(c)),
                         {{u("p"), partida}})
                .toDouble();
        };
        return {v("DTS"), v("KTS"), v("NDEBIT"), v("NKREDIT"), v("NSALDO")};
    }
    void ExpectParty(int partida, Row e) {
        const Row r = Party(partida);
        // EXPECT_DOUBLE_EQ allows only a few units in the last place, so loaded amounts such as
        // 150.5 must come back exactly.
        EXPECT_DOUBLE_EQ(r.dts, e.dts);
        EXPECT_DOUBLE_EQ(r.kts, e.kts);
        EXPECT_DOUBLE_EQ(r.nDebit, e.nDebit);
        EXPECT_DOUBLE_EQ(r.nKredit, e.nKredit);
        EXPECT_DOUBLE_EQ(r.nSaldo, e.nSaldo);
    }
    // The books checked with the opening balances of accounts and partidas as their openings:
    // every turnover over its opening equals what the ledger's lines add up to.
    QStringList Faults() {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        ledgertest::LedgerCheck check;
        // The condition 1 = 0 is false for every row.
        check.operMDocuments = QStringLiteral("1 = 0");
        // Each row maps its first column to the pair of the next two. A later row with the same
        // key overwrites an earlier one.
        const auto openings = [&tr](const char* sql, std::map<int, std::pair<double, double>>& into) {
            fb::Query q(tr, u(sql));
            q.exec();
            while (q.next()) into[q.value(0).toInt()] = {q.value(1).toDouble(), q.value(2).toDouble()};
        };
        // Because DTS and KTS count as openings, a loaded opening balance needs no ledger line to
        // balance. Only the turnover over it does.
        openings("select CODE, DTS, KTS from ANS", check.opening.accounts);
        openings("select PART_ID, DTS, KTS from PARTY", check.opening.partidas);
        const QStringList faults = ledgertest::LedgerFaults(tr, check);
        tr.commit();
        return faults;
    }

    std::unique_ptr<invtest::InvDesk> d;
    int contract = 0, rentPartida = 0, lixPartida = 0;
};

TEST_F(FirstSaldoTest, ANewContractMayBeLoaded) {
    const firstsaldo::State s = State();
    EXPECT_TRUE(s.entryEnabled());
    EXPECT_TRUE(s.rentEnabled);
    EXPECT_TRUE(s.lixEnabled);
    // A new contract has no notes and both sides enabled.
    EXPECT_EQ(s.notes, QStringList());
}

TEST_F(FirstSaldoTest, NotesDisableTheEntry) {
    struct Case {
        const char* name;
        const char* change;
        QStringList notes;
    } cases[] = {
        {"not valid",
         "update DOGRENT set ISVALID = 0",
         {u("Този договор все още не е валиден за системата")}},
        {"terminated", "update DOGRENT set ISEND = 1", {u("Този договор е прекратен")}},
        {"rent partida without its balance row",
         "delete from PARTY where PART_ID = (select PARTIDR from DOGRENT)",
         {u("Невъведена персонална партида на договора")}},
        {"rent partida with a turnover",
         "update PARTY set NDEBIT = 12.5, NKREDIT = 2, NSALDO = -10.5 where PART_ID = (select PARTIDR from "
         "DOGRENT)",
         {u("Заредени са начални салда по договора!"), u("Нач.салдо ДТ=0.00"), u("Нач.салдо КТ=0.00"),
          u("  Обороти ДТ=12.50"), u("  Обороти КТ=2.00"), u("      Салдо =-10.50")}},
        {"interest partida with a turnover",
         "update PARTY set DTS = 1500, NDEBIT = 1500, NSALDO = -1500 where PART_ID = (select PARTIDL from "
         "DOGRENT)",
         {u("Заредени са начални салда за лихви по договора!"), u("Нач.салдо ДТ=1 500.00"),
          u("Нач.салдо КТ=0.00"), u("  Обороти ДТ=1 500.00"), u("  Обороти КТ=0.00"),
          u("      Салдо =-1 500.00")}},
    };
    // Amounts in the notes have two decimals and spaced thousands: 12.5 gives "12.50" and 1500
    // gives "1 500.00".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d->exec(u(c.change));
        const firstsaldo::State s = State();
        EXPECT_EQ(s.notes, c.notes);
        EXPECT_FALSE(s.entryEnabled());
        // The load is refused inside its transaction too, with the notes, and changes nothing.
        const Row before = Party(rentPartida);
        // Side 0 with amount 100 is refused with every note, joined by newlines.
        EXPECT_EQ(Refusal([&](fb::Transaction& tr) { firstsaldo::LoadRent(tr, contract, 100, 0); }),
                  c.notes.join(u("\n")));
        EXPECT_DOUBLE_EQ(Party(rentPartida).dts, before.dts);
        // The old desk is destroyed before SetUp builds the next one.
        d.reset();
        SetUp();
    }
}

TEST_F(FirstSaldoTest, LoadsMoveOpeningBalanceTurnoverAndBalanceTogether) {
    struct Case {
        const char* name;
        bool lix;
        int side;
        Row partida;
    } cases[] = {
        {"rent owed", false, firstsaldo::kTenantOwes, {150.5, 0, 150.5, 0, -150.5}},
        {"rent paid ahead", false, firstsaldo::kTenantPaidAhead, {0, 150.5, 0, 150.5, 150.5}},
        {"interest", true, firstsaldo::kTenantOwes, {150.5, 0, 150.5, 0, -150.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write([&](fb::Transaction& tr) {
            if (c.lix)
                firstsaldo::LoadLix(tr, contract, 150.5);
            else
                firstsaldo::LoadRent(tr, contract, 150.5, c.side);
        });
        ExpectParty(c.lix ? lixPartida : rentPartida, c.partida);
        const int account = c.lix ? invtest::kLixAccount : invtest::kRentAccount;
        // The account's NSALDO is expected to equal the partida's, for example -150.5 for rent
        // owed.
        EXPECT_DOUBLE_EQ(
            d->scalar(u("select NSALDO from ANS where CODE = :c"), {{u("c"), account}}).toDouble(),
            c.partida.nSaldo);
        // Loaded once: the form now notes the balance, and a second load is refused.
        EXPECT_FALSE(State().entryEnabled());
        // An interest load is tried after every case, so a loaded rent balance must block the
        // interest load too.
        EXPECT_FALSE(Refusal([&](fb::Transaction& tr) { firstsaldo::LoadLix(tr, contract, 1); }).isEmpty());
        EXPECT_EQ(Faults(), QStringList());
        d.reset();
        SetUp();
    }
}

TEST_F(FirstSaldoTest, CorrectionReplacesTheBalance) {
    Write([&](fb::Transaction& tr) { firstsaldo::LoadRent(tr, contract, 150, firstsaldo::kTenantOwes); });
    Write([&](fb::Transaction& tr) {
        firstsaldo::CorrectRent(tr, contract, 80, firstsaldo::kTenantPaidAhead);
    });
    // Loading 150 owed and then correcting to 80 paid ahead removes the debit of 150 and leaves
    // only the credit of 80.
    ExpectParty(rentPartida, {0, 80, 0, 80, 80});
    // The credit balance larger than the debit one is the old one, taken away on its side.
    Write([&](fb::Transaction& tr) { firstsaldo::CorrectRent(tr, contract, 0, firstsaldo::kTenantOwes); });
    // A correction to zero leaves the row as bare as a new partida.
    ExpectParty(rentPartida, {0, 0, 0, 0, 0});

    Write([&](fb::Transaction& tr) { firstsaldo::LoadLix(tr, contract, 30); });
    Write([&](fb::Transaction& tr) { firstsaldo::CorrectLix(tr, contract, 45); });
    // The interest load of 30 corrected to 45 gives 45, not 75: the balance is replaced, not added
    // to.
    ExpectParty(lixPartida, {45, 0, 45, 0, -45});
    EXPECT_EQ(Faults(), QStringList());
}

TEST_F(FirstSaldoTest, CorrectionRefusedOnceTheContractHasAnOperation) {
    Write([&](fb::Transaction& tr) { firstsaldo::LoadRent(tr, contract, 150, firstsaldo::kTenantOwes); });
    // Posting 20 raises NDEBIT to 170 and NSALDO to -170, while DTS stays 150. That turnover is
    // what blocks the correction.
    d->PostOnPartida(contract, 20);
    EXPECT_EQ(Refusal([&](fb::Transaction& tr) { firstsaldo::CorrectRent(tr, contract, 80, 0); }),
              firstsaldo::kHasOperations);
    ExpectParty(rentPartida, {150, 0, 170, 0, -170});
    // Through the window's path the same warning comes before the question.
    EXPECT_FALSE(firstsaldo::CorrectRentInteractive(contract, 80, 0));
    // Only the warning is shown, so the confirmation question is never asked.
    EXPECT_EQ(d->ui->texts(), QStringList{firstsaldo::kHasOperations});
    EXPECT_EQ(Faults(), QStringList());
}

TEST_F(FirstSaldoTest, OperationPostedWhileConfirmingRefusesTheCorrection) {
    Write([&](fb::Transaction& tr) { firstsaldo::LoadRent(tr, contract, 150, firstsaldo::kTenantOwes); });
    // The operation is posted while the question is open. The refusal that follows shows that the
    // turnover test runs after the answer, inside the write.
    d->ui->onMessage = [this](const ui::RecordingUi::Shown& shown) {
        if (shown.text == firstsaldo::kConfirmRentCorrection)
            d->PostOnPartida(contract, 20);
    };
    EXPECT_FALSE(firstsaldo::CorrectRentInteractive(contract, 80, 0));
    // The hook is cleared so that later messages post nothing.
    d->ui->onMessage = nullptr;
    EXPECT_EQ(d->ui->lastText(), firstsaldo::kHasOperations);
    ExpectParty(rentPartida, {150, 0, 170, 0, -170});
}

TEST_F(FirstSaldoTest, FailureBetweenTheTwoStepsChangesNothing) {
    // The server refuses the new balance after the old one was taken away (made before the
    // desk's connection first runs the procedure, which keeps the triggers it found).
    d->exec(u("create exception E_TEST_REFUSED 'refused by the test'"));
    // The trigger refuses any update that sets KTS above 900. Correcting to 999.99 paid ahead
    // therefore fails after the old debit was taken away.
    d->exec(
        u("create trigger TEST_PARTY_REFUSE for PARTY before update as begin if (new.KTS > 900) then "
          "exception E_TEST_REFUSED; end"));
    // This load leaves KTS at 0, so the trigger lets it through.
    Write([&](fb::Transaction& tr) { firstsaldo::LoadRent(tr, contract, 150, firstsaldo::kTenantOwes); });
    // A server refusal surfaces as fb::Error, not RuleError. The partida is still expected to hold
    // 150 owed afterwards.
    EXPECT_THROW(Write([&](fb::Transaction& tr) {
                     firstsaldo::CorrectRent(tr, contract, 999.99, firstsaldo::kTenantPaidAhead);
                 }),
                 fb::Error);
    ExpectParty(rentPartida, {150, 0, 150, 0, -150});

    EXPECT_FALSE(firstsaldo::CorrectRentInteractive(contract, 999.99, firstsaldo::kTenantPaidAhead));
    // The interactive path reports the failure as kFailed followed by the server's own exception
    // text.
    EXPECT_TRUE(d->ui->lastText().startsWith(firstsaldo::kFailed)) << d->ui->lastText().toStdString();
    EXPECT_TRUE(d->ui->lastText().contains(u("refused by the test"))) << d->ui->lastText().toStdString();
    ExpectParty(rentPartida, {150, 0, 150, 0, -150});
    EXPECT_EQ(Faults(), QStringList());
}

TEST_F(FirstSaldoTest, DeclinedQuestionWritesNothing) {
    // The two answers are used in order, one by each question.
    d->ui->answers = {ui::Answer::No, ui::Answer::No};
    EXPECT_FALSE(firstsaldo::LoadRentInteractive(contract, 150, 0));
    EXPECT_FALSE(firstsaldo::LoadLixInteractive(contract, 15));
    EXPECT_EQ(d->ui->texts(), (QStringList{firstsaldo::kConfirmRent, firstsaldo::kConfirmLix}));
    ExpectParty(rentPartida, {0, 0, 0, 0, 0});
    ExpectParty(lixPartida, {0, 0, 0, 0, 0});
    // With both answers used, this call is expected to go through. Side 0 loads on the debit side,
    // like kTenantOwes.
    EXPECT_TRUE(firstsaldo::LoadRentInteractive(contract, 150, 0));
    ExpectParty(rentPartida, {150, 0, 150, 0, -150});
}

}  // namespace
