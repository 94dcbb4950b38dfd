// The opening balances of an obligation on a real database: what the window shows and enables,
// the loads onto both partidas, and a partida loaded once, also when a second desk tries.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "foundation/base/rulerror.h"
#include "obligations/frmaddfirstsaldobytaxf.h"
#include "obligations/taxfirstsaldo.h"
#include "obligations/tests/taxaccfixture.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "tests/support/testsupport.h"

namespace {

using obligationstest::TaxAccTest;

// Reads the loading state in a transaction of its own, and PARTY and ANS columns by key, so each
// check sees what the loads committed.
class TaxFirstSaldoTest : public TaxAccTest {
  protected:
    taxsaldo::State state(int obligation) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        taxsaldo::State s = taxsaldo::ReadState(tr, obligation);
        tr.commit();
        return s;
    }
    double party(const char* column, int part) {
        return num(QStringLiteral("select %1 from PARTY where PART_ID = :id").arg(QLatin1String(column)),
                   part);
    }
    double account(const char* column, int code) {
        return num(QStringLiteral("select %1 from ANS where CODE = :id").arg(QLatin1String(column)), code);
    }
};

TEST_F(TaxFirstSaldoTest, WhatTheStateEnables) {
    struct Case {
        const char* name;
        int obligation;  // 0 the taxable one with interest, 1 the one without interest
        const char* change;
        // Expected enabling of the principal, of the interest and of the input as a whole; a
        // stopped obligation keeps both sides enabled yet closes the input, and a missing
        // receivable partida keeps the principal enabled but closes the input too.
        bool principal, interest, input;
        QStringList lines;
    } cases[] = {
        {"new obligation with interest", 0, nullptr, true, true, true, {}},
        {"new obligation without interest", 1, nullptr, true, false, true, {}},
        {"stopped",
         0,
         "update Taxes set ISSTOPED = 1",
         true,
         true,
         false,
         {QStringLiteral("Спряно е начисляване на задължения по вземането")}},
        {"not valid",
         0,
         "update Taxes set ISVALID = 0",
         false,
         false,
         false,
         {QStringLiteral("Това вземане все още не е валидно за системата")}},
        {"receivable partida gone",
         1,
         "update Taxes set PARTIDR = 999999",
         true,
         false,
         false,
         {QStringLiteral("Невъведена персонална партида на вземането")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int obligation = c.obligation == 0 ? taxable : free;
        const int kept = partida(obligation);
        if (c.change)
            exec(QString::fromUtf8(c.change) + QStringLiteral(" where ID = :id"),
                 {{QStringLiteral("id"), obligation}});
        const taxsaldo::State s = state(obligation);
        EXPECT_EQ(s.principalEnabled, c.principal);
        EXPECT_EQ(s.interestEnabled, c.interest);
        EXPECT_EQ(s.inputEnabled(), c.input);
        EXPECT_EQ(s.lines, c.lines);
        // The window shows the lines and closes the input with them.
        TfrmAddFirstSaldoByTaxF f(obligation);
        f.Load();
        // The lines are joined one per row, and the memo is shown only when there is at least one
        // line.
        EXPECT_EQ(f.Memo->toPlainText(), c.lines.join(QLatin1Char('\n')));
        EXPECT_EQ(f.Memo->isVisibleTo(&f), !c.lines.isEmpty());
        EXPECT_EQ(f.grpEntry->isEnabled(), c.input);
        // isEnabledTo relative to grpEntry ignores the group's own disabled state, so the side and
        // interest fields are checked as the state set them even while the input is closed.
        EXPECT_EQ(f.nl->isEnabledTo(f.grpEntry), c.interest);
        EXPECT_EQ(f.cbSide->isEnabledTo(f.grpEntry), c.principal);
        exec(QStringLiteral("update Taxes set ISSTOPED = 0, ISVALID = 1, PARTIDR = :p where ID = :id"),
             {{QStringLiteral("p"), kept}, {QStringLiteral("id"), obligation}});
    }
}

TEST_F(TaxFirstSaldoTest, LoadedOnceOnBothPartidas) {
    // r is the receivable partida from PARTIDR, l the interest partida from PARTIDL.
    const int r = partida(taxable), l = partida(taxable, "PARTIDL");
    rec->answers = {ui::Answer::Yes};
    // Side 0 is the debit; kConfirmPrincipal is the only message shown before the load.
    EXPECT_TRUE(taxsaldo::LoadPrincipalInteractive(taxable, 100, 0));
    EXPECT_EQ(rec->texts(), QStringList{taxsaldo::kConfirmPrincipal});
    rec->messages.clear();
    rec->answers = {ui::Answer::Yes};
    EXPECT_TRUE(taxsaldo::LoadInterestInteractive(taxable, 7.5));
    EXPECT_DOUBLE_EQ(party("DTS", r), 100);
    EXPECT_DOUBLE_EQ(party("NDEBIT", r), 100);
    // The saldo is kept as the debit taken negative: a debit of 100 gives NSALDO -100.
    EXPECT_DOUBLE_EQ(party("NSALDO", r), -100);
    EXPECT_DOUBLE_EQ(party("DTS", l), 7.5);
    // The loads also reach the accounts: ar's debit rises by 100 and al's opening debit by 7.5.
    EXPECT_DOUBLE_EQ(account("NDEBIT", ar), 100);
    EXPECT_DOUBLE_EQ(account("DTS", al), 7.5);

    const taxsaldo::State s = state(taxable);
    EXPECT_FALSE(s.inputEnabled());
    // After loading, the first six lines report the principal's opening debit and credit, the
    // turnovers and the saldo, and the seventh line reports the interest.
    EXPECT_EQ(s.lines.mid(0, 6),
              (QStringList{QStringLiteral("Заредени са начални салда по вземането!"),
                           QStringLiteral("Нач.салдо ДТ=100.00"), QStringLiteral("Нач.салдо КТ=0.00"),
                           QStringLiteral("  Обороти ДТ=100.00"), QStringLiteral("  Обороти КТ=0.00"),
                           QStringLiteral("      Салдо =-100.00")}));
    EXPECT_EQ(s.lines.value(6), QStringLiteral("Заредени са начални салда за лихви по вземането!"));

    // A second load (the window is not evaluated again) is refused before the question, in the
    // system's words, and changes nothing; the interest's too.
    rec->messages.clear();
    rec->answers = {ui::Answer::Yes};
    EXPECT_FALSE(taxsaldo::LoadPrincipalInteractive(taxable, 50, 1));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Заредени са начални салда по вземането!")});
    rec->messages.clear();
    EXPECT_FALSE(taxsaldo::LoadInterestInteractive(taxable, 3));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Заредени са начални салда за лихви по вземането!")});
    EXPECT_DOUBLE_EQ(party("DTS", l), 7.5);
    // The refused second load asked for a credit of 50, and KTS still reads 0.
    EXPECT_DOUBLE_EQ(party("KTS", r), 0);
    EXPECT_DOUBLE_EQ(party("NDEBIT", r), 100);
    EXPECT_EQ(faults(), QStringList());
}

TEST_F(TaxFirstSaldoTest, CreditSideIsAnOverpayment) {
    rec->answers = {ui::Answer::Yes};
    // Side 1 posts on the credit: the 30 lands in both KTS and NKREDIT of the partida.
    EXPECT_TRUE(taxsaldo::LoadPrincipalInteractive(free, 30, 1));
    EXPECT_DOUBLE_EQ(party("KTS", partida(free)), 30);
    EXPECT_DOUBLE_EQ(party("NKREDIT", partida(free)), 30);
    EXPECT_EQ(faults(), QStringList());
}

TEST_F(TaxFirstSaldoTest, SecondDeskIsRefused) {
    // The second desk has read the obligation as loadable before the first desk's load commits.
    fb::Database other;
    // A separate connection to the same database, whose transaction is started and whose state is
    // read before the first desk loads.
    other.open(testsupport::connectParams(dbPath));
    fb::Transaction tr(other, fb::Isolation::ReadCommitted);
    tr.start();
    EXPECT_TRUE(taxsaldo::ReadState(tr, free).inputEnabled());
    rec->answers = {ui::Answer::Yes};
    EXPECT_TRUE(taxsaldo::LoadPrincipalInteractive(free, 40, 0));
    // Refused inside its transaction, in the system's words, not by the procedure's exception.
    try {
        // The stale transaction still calls the load; it must throw RuleError with the state's own
        // line rather than load 40 a second time.
        taxsaldo::LoadPrincipal(tr, free, 40, 0);
        ADD_FAILURE() << "loaded twice";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Заредени са начални салда по вземането!"));
    }
    tr.rollback();
    // With the second desk rolled back, the partida keeps only the first load's 40.
    EXPECT_DOUBLE_EQ(party("NDEBIT", partida(free)), 40);
    EXPECT_EQ(faults(), QStringList());
}

TEST_F(TaxFirstSaldoTest, StoppedObligationIsRefusedInsideTheTransaction) {
    exec(QStringLiteral("update Taxes set ISSTOPED = 1 where ID = :id"), {{QStringLiteral("id"), free}});
    rec->answers = {ui::Answer::Yes};
    // The load itself checks the stop flag, refusing with the state's line and leaving NDEBIT at
    // 0.
    EXPECT_FALSE(taxsaldo::LoadPrincipalInteractive(free, 40, 0));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Спряно е начисляване на задължения по вземането"));
    EXPECT_DOUBLE_EQ(party("NDEBIT", partida(free)), 0);
}

TEST_F(TaxFirstSaldoTest, WindowLoadsAndClosesItsInput) {
    TfrmAddFirstSaldoByTaxF f(free);
    f.Load();
    EXPECT_TRUE(f.grpEntry->isEnabled());
    EXPECT_FALSE(f.Memo->isVisibleTo(&f));
    f.nr->setValue(25);
    rec->answers = {ui::Answer::Yes};
    // SpeedButton3 loads the principal typed into nr, 25, once Yes is given.
    QTest::mouseClick(f.SpeedButton3, Qt::LeftButton);
    // Evaluated again at once: the load shows and no second one is offered.
    EXPECT_FALSE(f.grpEntry->isEnabled());
    EXPECT_TRUE(f.Memo->toPlainText().startsWith(QStringLiteral("Заредени са начални салда по вземането!")));
}

}  // namespace
