// The reversal of a contract obligation's accrual on a real database: the negated mirror of the
// document in today's month, a reversal of a reversal, the refusals, and the window.

#include <gtest/gtest.h>

#include <QPushButton>

#include "ledger/postingtoken.h"
#include "obligations/frmtaxstornof.h"
#include "obligations/taxdocentry.h"
#include "obligations/taxstorno.h"
#include "obligations/tests/taxaccfixture.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"

namespace {

using obligationstest::TaxAccTest;

// Helpers over TaxAccTest that post an accrual document, reverse it with a scripted Yes, list the
// documents the reversal offers, and read single NORDERS columns by ORDER_ID.
class TaxStornoTest : public TaxAccTest {
  protected:
    // Builds a rentdoc input for the obligation, posts it through ledger::Poster on datam->trWrite
    // with the current posting context, and returns the new ORDER_ID; the date defaults to
    // sys::today().
    int entered(int obligation, int kind, double net, const QDate& date = sys::today()) {
        rentdoc::Input in;
        in.holderId = obligation;
        in.kind = kind;
        in.number = QStringLiteral("55");
        in.date = date;
        in.osn = QStringLiteral("Такса");
        in.net = net;
        rentdoc::TRentDocEntry e(in, taxdoc::ObligationHolder);
        fb::TransactionGuard guard(datam->trWrite);
        ledger::Poster poster(datam->trWrite, ledger::PostingContext::Current());
        const int id = e.Post(poster).orderId;
        // The commit comes only after Post has returned the order id, so the document is visible
        // to the separate read transactions used by the checks.
        guard.commit();
        return id;
    }
    std::optional<ledger::PostedDocument> reverse(int obligation, int orderId) {
        // Clearing the recorded messages first makes rec->texts() show only this reversal's
        // messages; the single queued Yes answers its confirmation question.
        rec->messages.clear();
        rec->answers = {ui::Answer::Yes};
        return taxstorno::ReverseInteractive(obligation, orderId);
    }
    // Runs the same documents query the reversal uses, for WorkYear and the obligation as read
    // from Taxes, in its own read-committed transaction, and returns each row's ORDER_ID in query
    // order.
    QList<int> offered(int obligation) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        const taxstorno::Obligation o = taxstorno::ReadObligation(tr, obligation);
        grid::RowModel rows;
        ledger::LoadReportQuery(tr, taxstorno::DocumentsQuery(WorkYear, o), rows);
        tr.commit();
        QList<int> ids;
        for (int i = 0; i < rows.rowCount(); ++i) ids << rows.value(i, QStringLiteral("ORDER_ID")).toInt();
        return ids;
    }
    // The column name is pasted into the SQL text, so only literal column names written in these
    // tests are passed here.
    double doc(const char* column, int orderId) {
        return num(QStringLiteral("select %1 from NORDERS where ORDER_ID = :id").arg(QLatin1String(column)),
                   orderId);
    }
    // Text columns are trimmed before the comparisons below.
    QString docText(const char* column, int orderId) {
        return text(QStringLiteral("select %1 from NORDERS where ORDER_ID = :id").arg(QLatin1String(column)),
                    {{QStringLiteral("id"), orderId}})
            .trimmed();
    }
};

// A free invoice of 120 is reversed: the new document carries -120 in items and total, a fresh T
// reference for WorkYear, the old reference in its basis text, and the original's DATE_O.
TEST_F(TaxStornoTest, ReversesTheDocumentNegatedInTodaysMonth) {
    const int part = partida(taxable);
    // Twenty days back can fall in the previous month, so the NM check below can tell today's
    // month apart from the document's own month, while DATE_O stays the original's.
    const QDate date = sys::today().addDays(-20);
    const int original = entered(taxable, rentdoc::kFreeInvoice, 120, date);
    const auto r = reverse(taxable, original);
    ASSERT_TRUE(r);
    const QString oldRef = docText("REF", original);
    // The confirmation question quotes the reference of the document being reversed; the second
    // message reports success.
    EXPECT_EQ(rec->texts(), (QStringList{taxstorno::kConfirm + oldRef, taxstorno::kDone}));
    EXPECT_EQ(doc("TYPE_O", r->orderId), 10);
    EXPECT_EQ(doc("NM", r->orderId), sys::today().month());
    EXPECT_EQ(doc("REGID", r->orderId), kContract);
    EXPECT_EQ(doc("CUST_ID", r->orderId), kPerson);
    EXPECT_DOUBLE_EQ(doc("AMAUNT_ITEMS", r->orderId), -120);
    EXPECT_DOUBLE_EQ(doc("AMAUNT_TOTAL", r->orderId), -120);
    EXPECT_EQ(docText("REF", r->orderId), ledger::BuildReference(QStringLiteral("T"), r->refNum, WorkYear));
    EXPECT_EQ(docText("INVOICE_NUM", r->orderId), docText("REF", r->orderId));
    EXPECT_EQ(docText("OSN", r->orderId), QStringLiteral("Сторнирано задължение по реф. ") + oldRef);
    EXPECT_EQ(text(QStringLiteral("select DATE_O from NORDERS where ORDER_ID = :id"),
                   {{QStringLiteral("id"), r->orderId}}),
              text(QStringLiteral("select DATE_O from NORDERS where ORDER_ID = :id"),
                   {{QStringLiteral("id"), original}}));
    // Exactly one operation line mirrors the original: the obligation's partida on ar against ar7,
    // with the negated value -120.
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where ORDER_ID = :id and DTPARTY_ID = :p and "
                                   "DTCODEANS = :ar and KTCODEANS = :ar7 and NVALUE = -120"),
                    {{QStringLiteral("id"), r->orderId},
                     {QStringLiteral("p"), part},
                     {QStringLiteral("ar"), ar},
                     {QStringLiteral("ar7"), ar7}}),
              1);
    // After the original's 120 and the mirror's -120, the partida's debit nets to zero.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NDEBIT from PARTY where PART_ID = :id"), part), 0);
    // The reversal writes no OPERM rows.
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPERM")), 0);
    // Reversed again: a new document each time; a reversal of the reversal is positive.
    const auto again = reverse(taxable, original);
    ASSERT_TRUE(again);
    EXPECT_NE(again->orderId, r->orderId);
    // Reversing the reversal negates -120 back to +120, so each reversal mirrors the document it
    // is given.
    const auto back = reverse(taxable, r->orderId);
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(doc("AMAUNT_ITEMS", back->orderId), 120);
    // Worked through: 120 - 120 - 120 + 120 = 0 on the partida after the original, two reversals
    // and the reversal of a reversal.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NDEBIT from PARTY where PART_ID = :id"), part), 0);
    // All four documents stay offered: the original, both reversals and the positive one.
    EXPECT_EQ(offered(taxable).size(), 4);
    EXPECT_EQ(faults(), QStringList());
}

// Two calls with one posting token post once: the second returns the first call's ORDER_ID, and
// only one -50 document exists beside the original.
TEST_F(TaxStornoTest, ASecondPressOfOneReversalPostsNothing) {
    const int original = entered(taxable, rentdoc::kFreeInvoice, 50);
    const QString token = ledger::NewPostingToken();
    rec->answers = {ui::Answer::Yes};
    const auto first = taxstorno::ReverseInteractive(taxable, original, token);
    ASSERT_TRUE(first);
    // Two Yes answers are queued for the second call.
    rec->answers = {ui::Answer::Yes, ui::Answer::Yes};
    const auto second = taxstorno::ReverseInteractive(taxable, original, token);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->orderId, first->orderId);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from NORDERS where ORDER_ID <> :id and AMAUNT_ITEMS = -50"),
              {{QStringLiteral("id"), original}}),
        1);
    EXPECT_EQ(faults(), QStringList());
}

// On a taxable invoice of net 100 the reversal negates the VAT of 20 as well, giving a total of
// -120, with one -20 line from vatDebit to vatSales.
TEST_F(TaxStornoTest, VatIsReversedWithTheNet) {
    const int original = entered(taxable, rentdoc::kTaxableInvoice, 100);
    const auto r = reverse(taxable, original);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(doc("AMAUNT_DDS", r->orderId), -20);
    EXPECT_DOUBLE_EQ(doc("AMAUNT_TOTAL", r->orderId), -120);
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where ORDER_ID = :id and DTCODEANS = :d and "
                                   "KTCODEANS = :k and NVALUE = -20"),
                    {{QStringLiteral("id"), r->orderId},
                     {QStringLiteral("d"), vatDebit},
                     {QStringLiteral("k"), vatSales}}),
              1);
    // The VAT debit account's balance returns to zero once the original and its mirror are both
    // posted.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NDEBIT from ANS where CODE = :id"), vatDebit), 0);
    EXPECT_EQ(faults(), QStringList());
}

// Each refusal leaves the count from written() unchanged, and each one shows its own single
// message.
TEST_F(TaxStornoTest, RefusalsWriteNothing) {
    const int other = entered(free, rentdoc::kCashOrder, 30);
    const int mine = entered(taxable, rentdoc::kCashOrder, 10);
    // The contract's other obligation's document is not offered, nor reversed against this one.
    EXPECT_EQ(offered(taxable), QList<int>{mine});
    // Each obligation is offered only its own document, though both belong to the same contract.
    EXPECT_EQ(offered(free), QList<int>{other});
    const int before = written();
    EXPECT_FALSE(reverse(taxable, other));
    EXPECT_EQ(rec->texts(), QStringList{taxstorno::kNotOffered});

    // A document of the previous year: the year-range warning.
    exec(QStringLiteral("update NORDERS set DATE_O = '2025-12-31' where ORDER_ID = :id"),
         {{QStringLiteral("id"), mine}});
    EXPECT_FALSE(reverse(taxable, mine));
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral("Работите с финансова 2026 г.\rДатите могат да бъдат само в "
                                         "диапазона от 01.01.2026 до 31.12.2026")});
    // The date is put back to the first day of the working year, so that the following refusal is
    // reached through the year check.
    exec(QStringLiteral("update NORDERS set DATE_O = '2026-01-01' where ORDER_ID = :id"),
         {{QStringLiteral("id"), mine}});

    // The obligation's accounting data not valid.
    exec(QStringLiteral("update Taxes set ISVALID = 0 where ID = :id"), {{QStringLiteral("id"), taxable}});
    EXPECT_FALSE(reverse(taxable, mine));
    EXPECT_EQ(rec->texts(), QStringList{taxstorno::kInvalidAcc});
    // Validity is restored so that the last case reaches the confirmation question and is declined
    // there.
    exec(QStringLiteral("update Taxes set ISVALID = 1 where ID = :id"), {{QStringLiteral("id"), taxable}});

    // Declined.
    rec->messages.clear();
    rec->answers = {ui::Answer::No};
    EXPECT_FALSE(taxstorno::ReverseInteractive(taxable, mine));
    EXPECT_EQ(written(), before);
}

// The hook moves the document out of the year while the confirmation is shown, so the year check
// made before the question passes; the posting must repeat the check, refuse, and write nothing.
TEST_F(TaxStornoTest, ChecksAgainInsideThePosting) {
    const int mine = entered(taxable, rentdoc::kCashOrder, 10);
    // Another desk moves the document out of the year while the user confirms.
    rec->onMessage = [&](const ui::RecordingUi::Shown& shown) {
        if (shown.text.startsWith(taxstorno::kConfirm))
            exec(QStringLiteral("update NORDERS set DATE_O = '2025-06-30' where ORDER_ID = :id"),
                 {{QStringLiteral("id"), mine}});
    };
    const int before = written();
    EXPECT_FALSE(reverse(taxable, mine));
    // The hook is cleared so that it cannot fire on later messages.
    rec->onMessage = nullptr;
    EXPECT_TRUE(rec->lastText().startsWith(QStringLiteral("Работите с финансова 2026 г.")));
    EXPECT_EQ(written(), before);
}

// The window loads the obligation's customer fields and one document with two operation rows; the
// button reverses the current row after a Yes and reloads the grid to two documents.
TEST_F(TaxStornoTest, WindowReversesTheCurrentDocument) {
    entered(taxable, rentdoc::kTaxableInvoice, 50);
    TfrmTaxStornoF f(taxable);
    f.Load();
    EXPECT_EQ(f.edCust->text(), QStringLiteral("Иван Петров"));
    EXPECT_EQ(f.edEgn->text(), QStringLiteral("7501010010"));
    ASSERT_EQ(f.gridDocs->rows().rowCount(), 1);
    EXPECT_EQ(f.gridOper->rows().rowCount(), 2);
    rec->answers = {ui::Answer::Yes};
    f.BitBtn1->click();
    EXPECT_EQ(rec->lastText(), taxstorno::kDone);
    EXPECT_EQ(f.gridDocs->rows().rowCount(), 2);
    EXPECT_EQ(faults(), QStringList());
}

}  // namespace
