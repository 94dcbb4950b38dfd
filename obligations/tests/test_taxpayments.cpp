// The dues and payments of a contract obligation in a period on a real database: operations on
// both partidas under every form of their text, the edge days, the window with its documents, and
// the rent payment's obligation pickers reaching the obligations' windows.

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "foundation/shell/modules.h"
#include "ledger/posting.h"
#include "obligations/frmtpayf.h"
#include "obligations/obligationsmodules.h"
#include "obligations/taxpayments.h"
#include "obligations/tests/taxaccfixture.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "rent/payment/frmtaxktf.h"

namespace {

using obligationstest::TaxAccTest;

// Posts six one-article documents on a contract's obligations around February 2026, then checks
// taxpay::OperationsQuery, the TfrmTpayF window, the period dialog and the rent payment windows'
// pickers against them. SetUp reads the receivable and interest partida texts of the taxable
// obligation and those of the free one, then posts through post, which commits each document under
// its own guard. values runs the operations query for kFrom to kTo and returns the NVALUE amounts
// sorted, so expectations are written as sorted lists.
const QDate kFrom{2026, 2, 1};
const QDate kTo{2026, 2, 28};

class TaxPaymentsTest : public TaxAccTest {
  protected:
    // Of the six posts only 100 (on kFrom) and 5 (on kTo) are dues in the period, and 40 is its
    // payment; 1000 falls the day before, 2000 the day after, and 7 belongs to the free
    // obligation.
    void SetUp() override {
        TaxAccTest::SetUp();
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        r = rentviews::ReadPartRl(tr, partida(taxable));
        l = rentviews::ReadPartRl(tr, partida(taxable, "PARTIDL"));
        other = rentviews::ReadPartRl(tr, partida(free));
        tr.commit();
        cash = plain;
        // Dues on the first and the last day, one on either side of the period, a payment, and a
        // due of the contract's other obligation; each partida named in another of its forms.
        post(kFrom, debit(partida(taxable), ar, r.separated), revenue(ar7), 100);
        post(kTo, debit(partida(taxable, "PARTIDL"), al, l.joined), revenue(al7), 5);
        post(kFrom.addDays(-1), debit(partida(taxable), ar, r.separated), revenue(ar7), 1000);
        post(kTo.addDays(1), debit(partida(taxable), ar, r.terminated), revenue(ar7), 2000);
        // Cash is the debit side and the partida the credit side, which makes this the period's
        // payment.
        post(kFrom.addDays(9), revenue(cash), debit(partida(taxable), ar, r.terminated), 40);
        post(kFrom.addDays(3), debit(partida(free), ar, other.separated), revenue(ar7), 7);
    }
    // Starts from the account's side built by revenue and adds the party, kindPart 1 and the
    // partida text.
    ledger::ArticleSide debit(int party, int account, const QString& text) {
        ledger::ArticleSide s = revenue(account);
        s.partyId = party;
        s.kindPart = 1;
        s.part = text;
        return s;
    }
    // Reads the account's ANS, SINS and SUBANS from Ans, trimmed, with a missing SUBANS read as
    // empty through coalesce.
    ledger::ArticleSide revenue(int account) {
        ledger::ArticleSide s;
        s.codeAns = account;
        const auto column = [&](const char* name) {
            return text(QStringLiteral("select %1 from Ans where CODE = :c").arg(QLatin1String(name)),
                        {{QStringLiteral("c"), account}})
                .trimmed();
        };
        s.ans = column("ANS");
        s.sins = column("SINS");
        s.subAns = column("coalesce(SUBANS, '')");
        return s;
    }
    // The context's today and both document dates are set to day, so the operation lands on that
    // day. invoiceNum carries the value as text, 100 giving "100", which lets the window test
    // match a document to its grid row by amount.
    void post(const QDate& day, const ledger::ArticleSide& dt, const ledger::ArticleSide& kt, double value) {
        ledger::PostingContext ctx = ledger::PostingContext::Current();
        ctx.today = day;
        ledger::DocumentHeader h;
        h.dateO = day;
        h.dateR = day;
        h.refLetters = QStringLiteral("T");
        h.typeO = 10;
        h.invoiceNum = QString::number(value);
        h.osn = QStringLiteral("Операция %1").arg(value);
        h.amountItems = h.amountTotal = value;
        ledger::Article a;
        a.dt = dt;
        a.kt = kt;
        a.value = value;
        a.osn = h.osn;
        a.kindOper = 10;
        fb::TransactionGuard guard(datam->trWrite);
        ledger::Poster poster(datam->trWrite, ctx);
        poster.postDocument(h, {a}, day.month(), ledger::PostingProfile::ContractDocument());
        guard.commit();
    }
    QList<double> values(int condition, const rentviews::PartidaTexts& interest) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        grid::RowModel rows;
        ledger::LoadReportQuery(tr, taxpay::OperationsQuery(condition, kFrom, kTo, r, interest), rows);
        tr.commit();
        QList<double> out;
        for (int i = 0; i < rows.rowCount(); ++i) out << rows.value(i, QStringLiteral("NVALUE")).toDouble();
        std::sort(out.begin(), out.end());
        return out;
    }

    rentviews::PartidaTexts r, l, other;
    int cash = 0;
};

TEST_F(TaxPaymentsTest, DuesAndPaymentsOfThePeriod) {
    // Dues debit the obligation's partidas, payments credit them; both edge days count.
    EXPECT_EQ(values(taxpay::kDue, l), (QList<double>{5, 100}));
    EXPECT_EQ(values(taxpay::kPaid, l), (QList<double>{40}));
    // Without an interest partida only the receivable one is asked for.
    EXPECT_EQ(values(taxpay::kDue, rentviews::PartidaTexts{}), (QList<double>{100}));
    // The texts are bound, never written into the statement.
    const ledger::ReportQuery q = taxpay::OperationsQuery(taxpay::kDue, kFrom, kTo, r, l);
    EXPECT_FALSE(q.sql.contains(r.separated));
    EXPECT_FALSE(q.sql.contains(QLatin1Char('"')));
    // Eight bound parameters are expected when both partidas are given.
    EXPECT_EQ(q.params.size(), 8);
}

TEST_F(TaxPaymentsTest, WindowListsTheOperationsWithTheirDocuments) {
    // The statement file is removed first so the check below reads what this showing wrote.
    QFile::remove(sys::programFile(rentviews::kStatementFile));
    TfrmTpayF f(taxable, taxpay::kDue, kFrom, kTo);
    ASSERT_TRUE(f.FormShow());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Плащания "));
    // Two rows: the dues of 100 and 5.
    EXPECT_EQ(f.grid->rows().rowCount(), 2);
    EXPECT_EQ(
        f.lblHeading->text(),
        QStringLiteral("Плащания на допълнителни финансови задължения по договор 77/2026/15.01.2026 от дата "
                       "01.02.2026 до дата 28.02.2026"));
    // The current row's document is the one whose INVOICE_NUM is that row's amount as text.
    ASSERT_EQ(f.gridDoc->rows().rowCount(), 1);
    const int row = f.grid->currentRow();
    EXPECT_EQ(f.gridDoc->rows().value(0, QStringLiteral("INVOICE_NUM")).toString().trimmed(),
              QString::number(f.grid->rows().value(row, QStringLiteral("NVALUE")).toDouble()));
    // The statement and its values are kept for the log.
    QFile file(sys::programFile(rentviews::kStatementFile));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("DTPART in(:PART1"));
    // The contract's partida texts are the obligation's now.
    EXPECT_EQ(rentviews::RentPartidaTexts().separated, r.separated);
}

TEST_F(TaxPaymentsTest, ObligationOrContractMissing) {
    for (const char* change :
         {"delete from Taxes where ID = :id", "update Taxes set DOG_ID = 0 where ID = :id"}) {
        SCOPED_TRACE(change);
        // Messages are cleared on each pass so each change is judged on its own message.
        rec->messages.clear();
        exec(QString::fromLatin1(change), {{QStringLiteral("id"), free}});
        TfrmTpayF f(free, taxpay::kDue, kFrom, kTo);
        EXPECT_FALSE(f.FormShow());
        EXPECT_EQ(rec->texts(), QStringList{rentviews::kContractLoadFailedText});
    }
}

// Defaults are 1 January of WorkYear to today, with dues chosen.
TEST_F(TaxPaymentsTest, PeriodDialogDefaults) {
    TfrmGetDatesF f;
    EXPECT_EQ(f.dFrom->date(), QDate(WorkYear, 1, 1));
    EXPECT_EQ(f.dTo->date(), sys::today());
    EXPECT_TRUE(f.rbDue->isChecked());
    // The handler moves the start to kFrom, picks payments and accepts; the end stays today.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& dates = static_cast<TfrmGetDatesF&>(d);
        dates.dFrom->setDate(kFrom);
        dates.rbPaid->setChecked(true);
        return int(QDialog::Accepted);
    });
    QDate from, to;
    int condition = -1;
    EXPECT_TRUE(PickDueOrPaidPeriod(from, to, condition));
    EXPECT_EQ(from, kFrom);
    EXPECT_EQ(to, sys::today());
    EXPECT_EQ(condition, taxpay::kPaid);
    // A second call, with no handler queued for it, is expected to return false.
    EXPECT_FALSE(PickDueOrPaidPeriod(from, to, condition));
}

TEST_F(TaxPaymentsTest, RentPaymentPickersReachTheWindows) {
    InstallObligationModules();
    for (int picker = 0; picker < 2; ++picker) {
        SCOPED_TRACE(picker);
        std::unique_ptr<TfrmTaxKTBase> f;
        if (picker == 0)
            f = std::make_unique<TfrmTaxKTF>(kContract);
        else
            f = std::make_unique<TfrmTaxKTLiF>(kContract);
        // Both picker windows must show the period dialog, the payments window and the opening
        // balances, in that order.
        rec->shownDialogs.clear();
        // The period, accepted as offered, then the payments.
        rec->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Accepted); });
        f->BitBtn3->click();
        // The opening balances from the obligations' context menu.
        for (QAction* a : f->gridTaxes->actions())
            if (a->text().startsWith(QStringLiteral("Начално салдо")))
                a->trigger();
        EXPECT_EQ(rec->shownDialogs,
                  (QStringList{QStringLiteral("Хронологичен период"), QStringLiteral("Плащания "),
                               QStringLiteral("Начални салда ")}));
    }
    // The module hooks used by these windows are reset here at the end of the test.
    modules::ShowTaxOpeningBalances.reset();
    modules::PickDueOrPaidPeriod.reset();
    modules::ShowTaxPayments.reset();
    modules::ShowRentTaxKinds.reset();
}

}  // namespace
