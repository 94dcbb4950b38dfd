/*
 * Checks how fee-desk documents are reversed. The rule functions are checked first, from tables of
 * cases and with no database. On a desk, a document is loaded in a read transaction into a
 * TReversedDocument, and a TReversalPosting is built from it and its family. Prepare either
 * accepts the document or throws a RuleError refusal, and PostReversalInteractive then writes the
 * reversing order, its ledger articles and the register changes. Each posting test reads those
 * rows back, posts the same prepared object again to see it refused, and checks the ledger with
 * LedgerFaults. The last tests cover protocols of a pair, the search window and the search's bound
 * parameters.
 */
#include <gtest/gtest.h>

#include "cashdesk/annulprotocol.h"
#include "cashdesk/frmreversal.h"
#include "cashdesk/reversal.h"
#include "cashdesk/tests/feefixture.h"
#include "foundation/base/rulerror.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/database.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"

namespace {

using feetest::FeeDeskTest;
using feetest::kExempt;
using feetest::kTaxable;
using Action = TReversalChoice::Action;

// ---------------------------------------------------------------- the rules

TEST(ReversalRule, InvoicesAreAnnulledInTheirOwnCalendarMonthOnly) {
    // Today is fixed mid-month. A date is annulled only when it lies in today's calendar month and
    // year, so the 30th of that month still annuls although it is after today. The 31st of the
    // month before, or the same month a year back, gets a credit note. Passing the working year
    // does not make its month count as this month.
    const QDate today(2026, 6, 14);
    struct Case {
        const char* what;
        bool valid;
        int viddoc;
        QDate date;
        int workYear;
        Action action;
        QString refusal;
    } cases[] = {
        {"this month", true, 20, QDate(2026, 6, 1), 2026, Action::Annul, {}},
        {"a credit note of this month", true, 22, QDate(2026, 6, 30), 2026, Action::Annul, {}},
        {"an earlier month", true, 20, QDate(2026, 5, 31), 2026, Action::CreditNote, {}},
        {"another year", true, 20, QDate(2025, 6, 14), 2026, Action::CreditNote, {}},
        // The working year lags behind the calendar: the same month number is not this month.
        {"working year behind today", true, 20, QDate(2025, 6, 14), 2025, Action::CreditNote, {}},
        {"annulled or credit-noted", false, 20, QDate(2026, 6, 1), 2026, Action::Refused,
         reversaltexts::kAnnulled},
        {"a protocol", true, 23, QDate(2026, 6, 1), 2026, Action::Refused,
         reversaltexts::kProtocolNotReversible},
        {"no date", true, 20, QDate(), 2026, Action::Refused, reversaltexts::kBadDocumentDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ChooseReversal works from flags and dates alone, with no database.
        const TReversalChoice r = ChooseReversal(c.valid, c.viddoc, c.date, c.workYear, today);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.refusal, c.refusal);
    }
}

// A star anywhere in the order number marks the order annulled. An order from a year before the
// working year is refused, while one from a later year is still annulled.
TEST(ReversalRule, CashOrders) {
    struct Case {
        const char* what;
        QString pko;
        QDate date;
        Action action;
        QString refusal;
    } cases[] = {
        {"valid", QStringLiteral("125"), QDate(2026, 5, 14), Action::AnnulCashOrder, {}},
        {"a later year", QStringLiteral("125"), QDate(2027, 1, 2), Action::AnnulCashOrder, {}},
        {"marked in front", QStringLiteral("*125"), QDate(2026, 5, 14), Action::Refused,
         reversaltexts::kAnnulled},
        {"marked inside", QStringLiteral("12*5"), QDate(2026, 5, 14), Action::Refused,
         reversaltexts::kAnnulled},
        {"an earlier year", QStringLiteral("125"), QDate(2025, 12, 31), Action::Refused,
         reversaltexts::kEarlierYear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The working year is 2026 for every case.
        const TReversalChoice r = ChoosePkoReversal(c.pko, c.date, 2026);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.refusal, c.refusal);
    }
}

// The line is empty for a valid document, and also when neither number is set. Otherwise it names
// the document's own number, trimmed, with its date. When that number is blank or only spaces, it
// names the number of the document it was reversed with instead.
TEST(ReversalRule, StatusLine) {
    const QDate d(2026, 3, 5);
    EXPECT_EQ(ReversalStatusLine(true, QStringLiteral("1"), d, QString(), QDate()), QString());
    EXPECT_EQ(ReversalStatusLine(false, QStringLiteral("0000000001 "), d, QStringLiteral("  "), QDate()),
              QStringLiteral("Сторниран документ 0000000001/05.03.2026"));
    EXPECT_EQ(ReversalStatusLine(false, QString(), QDate(), QStringLiteral("0000000002"), d),
              QStringLiteral("Сторниран с документ 0000000002/05.03.2026"));
    EXPECT_EQ(ReversalStatusLine(false, QString(), QDate(), QString(), QDate()), QString());  // annulled
}

// ---------------------------------------------------------------- reversals on a desk

class ReversalTest : public FeeDeskTest {
  protected:
    // A fee invoice (a taxable 10.00 and an exempt 5.00 row) dated `date`; its Invoices row.
    int postInvoice(QDate date, int kindDoc = kDocInvoiceAndPko) {
        // A taxable row and an exempt row give items 15.00, VAT 2.00 and total 17.00, as the
        // reversal tests expect. The document takes its date, text date and month from date.
        TFeeRows rows;
        rows.AddFromTemp(rowOf(kTaxable, 1));
        rows.AddFromTemp(rowOf(kExempt, 1));
        TFeeDocument d = document(rows);
        d.date = date;
        d.dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
        d.month = date.month();
        TFeePosting posting(d, accounts(kindDoc), 20);
        const auto doc = post(posting);
        EXPECT_TRUE(doc.has_value()) << rec->lastText().toStdString();
        // lastOrder is 0 when posting failed. Messages are cleared so that later checks see only
        // the reversal's.
        lastOrder = doc ? doc->orderId : 0;
        rec->messages.clear();
        // coalesce gives 0 while Invoices is empty, as after a kDocPkoOnly posting, which writes
        // no register row.
        return count(QStringLiteral("select coalesce(max(ID), 0) from Invoices"));
    }
    // The first day of today's month, taken in the working year.
    QDate thisMonth() const { return QDate(WorkYear, sys::today().month(), 1); }
    QDate earlierMonth() const {
        const int m = sys::today().month();
        return QDate(WorkYear, m == 1 ? 2 : m - 1, 10);  // another month of the working year
    }
    // The document and server dates are set to today before Prepare, which runs in its own
    // committed read transaction. A refusal leaves Prepare as RuleError, which prepareRefusal
    // catches.
    TReversalPosting prepared(TReversedDocument d, TReversalFamily f) {
        TReversalPosting p(std::move(d), std::move(f));
        p.documentDate = sys::today();
        p.serverDate = sys::today();
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        p.Prepare(tr);
        tr.commit();
        return p;
    }
    // Tests pass 22 with the credit-note family and keep 20 otherwise.
    TReversedDocument loadInvoice(int id, int kind = 20) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        TReversedDocument d = LoadInvoiceForReversal(tr, id, kind);
        tr.commit();
        return d;
    }
    TReversedDocument loadOrder(int orderId) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        TReversedDocument d = LoadCashOrderForReversal(tr, orderId, 20);
        tr.commit();
        return d;
    }
    // Returns the refusal's message, or an empty string when Prepare accepts the document.
    QString prepareRefusal(TReversedDocument d, TReversalFamily f) {
        try {
            prepared(std::move(d), std::move(f));
        } catch (const RuleError& e) {
            return e.message();
        }
        return QString();
    }
    // Every fault found is printed, one per line.
    void expectLedgerWhole() {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        const QStringList faults = ledgertest::LedgerFaults(tr);
        tr.commit();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
    // Table, column and key are spliced into the SQL text; only the id is bound.
    fb::Value col(const char* table, const char* column, const char* key, int id) {
        return desk->scalar(QStringLiteral("select %1 from %2 where %3 = :id")
                                .arg(QLatin1String(column), QLatin1String(table), QLatin1String(key)),
                            {{QStringLiteral("id"), id}});
    }
    int lastOrder = 0;
};

TEST_F(ReversalTest, InvoiceOfThisMonthIsAnnulledOnce) {
    const int inv = postInvoice(thisMonth());
    const QString invNum = text(QStringLiteral("select INVNUM from Invoices where ID = :id"), {{"id", inv}});
    // The invoice loads with both of its lines and is marked taxable.
    TReversedDocument d = loadInvoice(inv);
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_TRUE(d.taxable);
    TReversalPosting p = prepared(d, TReversalFamily::FeeInvoiceAnnulment());
    // The first message is the confirmation. The last one names the reference number with the
    // date, the month and the invoice number.
    const auto doc = PostReversalInteractive(p);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    EXPECT_EQ(rec->messages.first().text, reversaltexts::kConfirmAnnul);
    EXPECT_EQ(rec->lastText(),
              reversaltexts::kPosted.arg(QString::number(doc->refNum) + QStringLiteral("/") +
                                             thisMonth().toString(QStringLiteral("dd.MM.yyyy")),
                                         QString::number(thisMonth().month()), invNum));

    // The annulment order is of type 5 and carries the invoice's kind, month and number. It is
    // dated as the invoice, not today, although documentDate was today. It holds the invoice's
    // amounts negated: items −15, VAT −2, total −17.
    const int o = doc->orderId;
    EXPECT_EQ(col("Norders", "TYPE_O", "ORDER_ID", o).toInt(), 5);
    EXPECT_EQ(col("Norders", "VIDDOCID", "ORDER_ID", o).toInt(), 20);
    EXPECT_EQ(col("Norders", "NM", "ORDER_ID", o).toInt(), thisMonth().month());
    EXPECT_EQ(col("Norders", "INVOICE_NUM", "ORDER_ID", o).toString(), invNum);
    EXPECT_EQ(col("Norders", "DATE_O", "ORDER_ID", o).toDate(), thisMonth());
    EXPECT_EQ(col("Norders", "OSN", "ORDER_ID", o).toString(), QStringLiteral("Анулирана Фактура"));
    EXPECT_DOUBLE_EQ(col("Norders", "AMAUNT_ITEMS", "ORDER_ID", o).toDouble(), -15);
    EXPECT_DOUBLE_EQ(col("Norders", "AMAUNT_DDS", "ORDER_ID", o).toDouble(), -2);
    EXPECT_DOUBLE_EQ(col("Norders", "AMAUNT_TOTAL", "ORDER_ID", o).toDouble(), -17);
    EXPECT_DOUBLE_EQ(col("Norders", "DDSRATE", "ORDER_ID", o).toDouble(), 20);
    // The articles with the opposite sign, the VAT article among them.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oper where ORDER_ID = :o"), {{"o", o}}), 3);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select sum(NVALUE) from Oper where ORDER_ID = :o"), {{"o", o}}),
                     -17);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NVALUE from Oper where ORDER_ID = :o and KTCODEANS = :v"),
                         {{"o", o}, {"v", vat}}),
                     -2);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from Oper where KINDOPER = 5 and ORDER_ID = :o"), {{"o", o}}),
        3);
    // The register row emptied and pointing at the reversing document.
    EXPECT_EQ(col("Invoices", "ISVALID", "ID", inv).toInt(), 0);
    EXPECT_EQ(col("Invoices", "ORDER_ID", "ID", inv).toInt(), o);
    EXPECT_EQ(col("Invoices", "REGNUM", "ID", inv).toString().trimmed(), doc->ref);
    EXPECT_EQ(col("Invoices", "OSN", "ID", inv).toString(), QStringLiteral("Анулирана фактура"));
    for (const char* c : {"AMOUNT_ITEMS", "AMOUNT_DDS", "AMOUNT_TOTAL", "AMOUNT_DDS_BASE"})
        EXPECT_DOUBLE_EQ(col("Invoices", c, "ID", inv).toDouble(), 0) << c;
    EXPECT_EQ(count(QStringLiteral("select count(*) from Invoices")), 1);
    // The cash account back where it was.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NSALDO from Ans where CODE = :c"), {{"c", cash}}), 0);
    expectLedgerWhole();

    // The same window pressed again, or another that read the invoice before: refused.
    const auto again = PostReversalInteractive(p);
    EXPECT_FALSE(again.has_value());
    EXPECT_EQ(rec->lastText(), reversaltexts::ReversedMeanwhile(p.claimedNumber()));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders")), 2);
    EXPECT_EQ(prepareRefusal(loadInvoice(inv), TReversalFamily::FeeInvoiceAnnulment()),
              reversaltexts::kAnnulled);
    expectLedgerWhole();
}

TEST_F(ReversalTest, CreditNoteForAnInvoiceOfAnEarlierMonth) {
    const QDate invDate = earlierMonth();
    const int inv = postInvoice(invDate);
    const QString invNum = text(QStringLiteral("select INVNUM from Invoices where ID = :id"), {{"id", inv}});
    // Loaded with kind 22 for the credit-note family.
    TReversalPosting p = prepared(loadInvoice(inv, 22), TReversalFamily::FeeCreditNote());
    const auto doc = PostReversalInteractive(p);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    const QDate today = sys::today();
    // The credit note takes the next invoice number, 0000000124. The protocol written with it
    // takes the one after, 0000000125, from the same invoice range.
    EXPECT_EQ(p.number, QStringLiteral("0000000124"));

    const int o = doc->orderId;
    // The order and its three articles are booked in the invoice's month, but the order is dated
    // today.
    EXPECT_EQ(col("Norders", "NM", "ORDER_ID", o).toInt(), invDate.month());
    EXPECT_EQ(col("Norders", "DATE_O", "ORDER_ID", o).toDate(), today);
    EXPECT_EQ(col("Norders", "VIDDOCID", "ORDER_ID", o).toInt(), 22);
    EXPECT_EQ(col("Norders", "INVOICE_NUM", "ORDER_ID", o).toString(), p.number);
    EXPECT_EQ(col("Norders", "OSN", "ORDER_ID", o).toString(),
              QStringLiteral("Анулирана фактура с Кредитно известие"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oper where ORDER_ID = :o and NM = :m"),
                    {{"o", o}, {"m", invDate.month()}}),
              3);

    // The credit note, negated and naming the invoice.
    const int cn = p.creditNoteRowId;
    ASSERT_GT(cn, 0);
    EXPECT_EQ(col("Invoices", "VIDDOCID", "ID", cn).toInt(), 22);
    EXPECT_EQ(col("Invoices", "DANTYPE", "ID", cn).toString(), QStringLiteral("03"));
    EXPECT_EQ(col("Invoices", "INVNUM", "ID", cn).toString(), p.number);
    EXPECT_EQ(col("Invoices", "ORDER_ID", "ID", cn).toInt(), o);
    EXPECT_EQ(col("Invoices", "ISVALID", "ID", cn).toInt(), 1);
    EXPECT_DOUBLE_EQ(col("Invoices", "AMOUNT_TOTAL", "ID", cn).toDouble(), -17);
    EXPECT_EQ(col("Invoices", "OLDINV_ID", "ID", cn).toInt(), inv);
    EXPECT_EQ(col("Invoices", "OLDINVNUM", "ID", cn).toString(), invNum);
    EXPECT_EQ(
        col("Invoices", "DOCOSN", "ID", cn).toString(),
        QStringLiteral("КТ изв. към фак. %1/%2").arg(invNum, invDate.toString(QStringLiteral("dd.MM.yyyy"))));
    // The invoice keeps its amounts, linked to the credit note.
    EXPECT_EQ(col("Invoices", "ISVALID", "ID", inv).toInt(), 0);
    EXPECT_DOUBLE_EQ(col("Invoices", "AMOUNT_TOTAL", "ID", inv).toDouble(), 17);
    EXPECT_EQ(col("Invoices", "NEWINV_ID", "ID", inv).toInt(), cn);
    EXPECT_EQ(col("Invoices", "NEWINVNUM", "ID", inv).toString(), p.number);
    EXPECT_EQ(col("Invoices", "NEWINVDATE", "ID", inv).toDate(), today);
    EXPECT_EQ(col("Invoices", "ORDER_ID", "ID", inv).toInt(), lastOrder);
    // The protocol with the next invoice number, the invoice's subject and both links.
    const int pr = p.protocolRowId;
    ASSERT_GT(pr, 0);
    EXPECT_EQ(col("Invoices", "VIDDOCID", "ID", pr).toInt(), 23);
    EXPECT_EQ(col("Invoices", "DANTYPE", "ID", pr).toString(), QStringLiteral("09"));
    EXPECT_EQ(col("Invoices", "INVNUM", "ID", pr).toString(), QStringLiteral("0000000125"));
    EXPECT_EQ(col("Invoices", "MASTERDEAL", "ID", pr).toInt(), 0);
    EXPECT_DOUBLE_EQ(col("Invoices", "AMOUNT_TOTAL", "ID", pr).toDouble(), 17);
    EXPECT_EQ(col("Invoices", "OLDINV_ID", "ID", pr).toInt(), inv);
    EXPECT_EQ(col("Invoices", "NEWINV_ID", "ID", pr).toInt(), cn);
    EXPECT_EQ(col("Invoices", "OSN", "ID", pr).toString(),
              QStringLiteral("Анулирана фактура с Кредитно известие"));
    expectLedgerWhole();

    // Neither the invoice nor the protocol can be reversed from now on.
    EXPECT_EQ(prepareRefusal(loadInvoice(inv, 22), TReversalFamily::FeeCreditNote()),
              reversaltexts::kAnnulled);
    EXPECT_EQ(prepareRefusal(loadInvoice(pr, 20), TReversalFamily::FeeInvoiceAnnulment()),
              reversaltexts::kProtocolNotReversible);
}

// The credit note, its link and its protocol are one transaction: no number left for the
// protocol leaves the invoice as it was and no credit note beside it.
TEST_F(ReversalTest, CreditNoteThatCannotWriteItsProtocolWritesNothing) {
    const int inv = postInvoice(earlierMonth());
    // The invoice range is cut so that the credit note can still draw a number and the protocol
    // cannot. The whole posting then fails, and every row stays as before.
    exec(QStringLiteral("update CFG set INVTONUM = :n"), {{"n", feetest::kFirstInvoice + 1}});
    TReversalPosting p = prepared(loadInvoice(inv, 22), TReversalFamily::FeeCreditNote());
    EXPECT_FALSE(PostReversalInteractive(p).has_value());
    EXPECT_EQ(count(QStringLiteral("select count(*) from Invoices")), 1);
    EXPECT_EQ(col("Invoices", "ISVALID", "ID", inv).toInt(), 1);
    EXPECT_EQ(col("Invoices", "NEWINV_ID", "ID", inv).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders")), 1);
    expectLedgerWhole();
}

TEST_F(ReversalTest, CashOrderAloneIsAnnulledWithAStar) {
    // A kDocPkoOnly posting writes a cash order and no register row; lastOrder is that order.
    postInvoice(thisMonth(), kDocPkoOnly);
    const int order = lastOrder;
    const QString number = col("Norders", "INVOICE_NUM", "ORDER_ID", order).toString().trimmed();
    TReversedDocument d = loadOrder(order);
    // The rule allows annulling the order before anything is prepared.
    ASSERT_EQ(ChoosePkoReversal(d.pkoNum, d.dateO, WorkYear).action, Action::AnnulCashOrder);
    TReversalPosting p = prepared(d, TReversalFamily::FeeCashOrderAnnulment());
    const auto doc = PostReversalInteractive(p);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    EXPECT_EQ(rec->messages.first().text, reversaltexts::kConfirmPkoAnnul);
    const int o = doc->orderId;
    // The reversing order is of type 1. Its number is the original's with S in front, and its
    // PKO_NUM is that number starred, so it is itself marked annulled. Its reference starts with
    // P.
    EXPECT_EQ(col("Norders", "TYPE_O", "ORDER_ID", o).toInt(), 1);
    EXPECT_EQ(col("Norders", "INVOICE_NUM", "ORDER_ID", o).toString().trimmed(),
              QStringLiteral("S") + number);
    EXPECT_EQ(col("Norders", "PKO_NUM", "ORDER_ID", o).toString(), QStringLiteral("*S") + number);
    EXPECT_TRUE(doc->ref.startsWith(QLatin1Char('P')));
    EXPECT_EQ(col("Norders", "NM", "ORDER_ID", o).toInt(), thisMonth().month());
    EXPECT_DOUBLE_EQ(col("Norders", "AMAUNT_TOTAL", "ORDER_ID", o).toDouble(), -17);
    // Three articles of operation kind 1 total −17, the reverse of the order's 17.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from Oper where KINDOPER = 1 and ORDER_ID = :o"), {{"o", o}}),
        3);
    // The original order's number gets the star that ChoosePkoReversal reads as annulled.
    EXPECT_EQ(col("Norders", "PKO_NUM", "ORDER_ID", order).toString(), QStringLiteral("*") + number);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Invoices")), 0);
    expectLedgerWhole();

    // A second posting is refused with the claimed number, the reloaded order is refused by the
    // rule, and there are still only two orders.
    EXPECT_FALSE(PostReversalInteractive(p).has_value());
    EXPECT_EQ(rec->lastText(), reversaltexts::ReversedMeanwhile(p.claimedNumber()));
    EXPECT_EQ(ChoosePkoReversal(loadOrder(order).pkoNum, d.dateO, WorkYear).refusal,
              reversaltexts::kAnnulled);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders")), 2);
}

// Refusals before anything is written, for each family.
TEST_F(ReversalTest, RefusalsWriteNothing) {
    // One invoice and one cash order of this month, so every family has something to load.
    const int inv = postInvoice(thisMonth());
    postInvoice(thisMonth(), kDocPkoOnly);
    const int order = lastOrder;
    const TReversalFamily families[] = {TReversalFamily::FeeInvoiceAnnulment(),
                                        TReversalFamily::FeeCreditNote(),
                                        TReversalFamily::FeeCashOrderAnnulment()};
    for (const TReversalFamily& f : families) {
        SCOPED_TRACE(int(f.kind));
        // The cash-order family loads the order; the two invoice families load the invoice.
        auto load = [&] {
            return f.kind == TReversalFamily::Kind::CashOrderAnnulment ? loadOrder(order) : loadInvoice(inv);
        };
        // The cash account would be left with a credit balance.
        exec(QStringLiteral("update Ans set NSALDO = -10 where CODE = :c"), {{"c", cash}});
        // With the cash balance at −10 and the reversal needing 17.00, the refusal names the
        // account, the balance and the amount needed; the text is compared exactly.
        EXPECT_EQ(prepareRefusal(load(), f),
                  QStringLiteral("Не мога да изпълня операцията! С/ка 5011 която е активна в резултат на "
                                 "операцията ще остане с кредитно салдо!Текущо салдо:-10.00 Необходимост на "
                                 "операцията: 17.00"));
        exec(QStringLiteral("update Ans set NSALDO = -34 where CODE = :c"), {{"c", cash}});
        // A line's account removed from the chart: never a line without its account.
        exec(QStringLiteral("update Ans set CODE = 9999 where CODE = :c"), {{"c", services}});
        EXPECT_EQ(prepareRefusal(load(), f), reversaltexts::kBadCreditAccount);
        // The account's code is put back for the next family.
        exec(QStringLiteral("update Ans set CODE = :c where CODE = 9999"), {{"c", services}});
        // No person.
        TReversedDocument noPerson = load();
        // Only the person flag is cleared, on a document that otherwise loads.
        noPerson.personFound = false;
        EXPECT_EQ(prepareRefusal(noPerson, f), reversaltexts::kChoosePerson);
    }
    // After nine refusals, three per family, there are still only the two original orders and the
    // invoice is still valid.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders")), 2);
    EXPECT_EQ(col("Invoices", "ISVALID", "ID", inv).toInt(), 1);
    expectLedgerWhole();
}

// Two desks opened the same invoice; the second to press is refused inside its posting.
TEST_F(ReversalTest, TwoDesksReversingOneInvoiceOneWins) {
    const int inv = postInvoice(thisMonth());
    // Mine is prepared first, while the invoice is still valid.
    TReversalPosting mine = prepared(loadInvoice(inv), TReversalFamily::FeeInvoiceAnnulment());

    // A second connection to the same database file plays the other desk.
    fb::Database other;
    other.open(testsupport::connectParams(dbPath));
    fb::Transaction tr(other, fb::Isolation::ReadCommitted);
    tr.start();
    // The other desk loads, prepares and posts in one read-committed transaction, and commits
    // before mine posts.
    TReversalPosting theirs(LoadInvoiceForReversal(tr, inv, 20), TReversalFamily::FeeInvoiceAnnulment());
    theirs.serverDate = sys::today();
    theirs.Prepare(tr);
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), WorkYear, 2, sys::today()});
    theirs.Post(poster);
    tr.commit();

    // Mine fails inside the posting rather than at Prepare, with the number it claimed; only the
    // other reversal is written.
    EXPECT_FALSE(PostReversalInteractive(mine).has_value());
    EXPECT_EQ(rec->lastText(), reversaltexts::ReversedMeanwhile(mine.claimedNumber()));
    // Two orders of type 5: the invoice's own and the other desk's annulment.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders where TYPE_O = 5")), 2);
    // Six articles: three for the invoice and three for the one reversal.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oper")), 6);
    expectLedgerWhole();
}

// The protocol window writes one more row with the next protocol number at every press.
TEST_F(ReversalTest, ProtocolRowsOfAPair) {
    const int inv = postInvoice(earlierMonth());
    TReversalPosting p = prepared(loadInvoice(inv, 22), TReversalFamily::FeeCreditNote());
    ASSERT_TRUE(PostReversalInteractive(p).has_value()) << rec->lastText().toStdString();
    const int cn = p.creditNoteRowId;
    // The protocol range 7..8 leaves room for two protocols. The credit note's own protocol took
    // its number from the invoice range, not this one.
    exec(QStringLiteral("update CFG set PROTFROMNUM = 7, PROTTONUM = 8"));
    const QDate day(WorkYear, 2, 3);
    // The basis is stored trimmed.
    const TProtocolWritten first = IssueAnnulProtocol(inv, cn, day, QStringLiteral("  грешен получател  "));
    const TProtocolWritten second = IssueAnnulProtocol(inv, cn, day, QStringLiteral("повторно"));
    EXPECT_EQ(first.number, QStringLiteral("0000000007"));
    EXPECT_EQ(second.number, QStringLiteral("0000000008"));
    const int id = first.id;
    EXPECT_EQ(col("Invoices", "VIDDOCID", "ID", id).toInt(), 23);
    // A protocol issued this way has MASTERDEAL 3, no order, and is unpaid. It is dated on the
    // given day, holds the invoice's total and the credit note's number, and takes the earlier
    // month as its NM.
    EXPECT_EQ(col("Invoices", "MASTERDEAL", "ID", id).toInt(), 3);
    EXPECT_EQ(col("Invoices", "ORDER_ID", "ID", id).toInt(), 0);
    EXPECT_EQ(col("Invoices", "ISPAID", "ID", id).toInt(), 0);
    EXPECT_EQ(col("Invoices", "INVDATE", "ID", id).toDate(), day);
    EXPECT_EQ(col("Invoices", "OSN", "ID", id).toString(), QStringLiteral("грешен получател"));
    EXPECT_DOUBLE_EQ(col("Invoices", "AMOUNT_TOTAL", "ID", id).toDouble(), 17);
    EXPECT_EQ(col("Invoices", "OLDINV_ID", "ID", id).toInt(), inv);
    EXPECT_EQ(col("Invoices", "NEWINV_ID", "ID", id).toInt(), cn);
    EXPECT_EQ(col("Invoices", "NEWINVNUM", "ID", id).toString(), p.number);
    EXPECT_EQ(col("Invoices", "NM", "ID", id).toInt(), earlierMonth().month());
    {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        // The pair is ordered: invoice then credit note finds a protocol, while the reverse order
        // gives 0.
        EXPECT_GT(FindProtocol(tr, inv, cn), 0);
        EXPECT_EQ(FindProtocol(tr, cn, inv), 0);
        tr.commit();
    }
    // The range used up: refused, nothing written.
    try {
        // The third issue finds the range 7..8 used up and throws a RuleError whose message starts
        // with the number refusal.
        IssueAnnulProtocol(inv, cn, day, QStringLiteral("трети"));
        FAIL() << "expected the number refusal";
    } catch (const RuleError& e) {
        EXPECT_TRUE(e.message().startsWith(protocoltexts::kBadProtocolNumber));
    }
    // Three kind-23 rows: the credit note's protocol and the two issued here. The write
    // transaction is closed.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Invoices where VIDDOCID = 23")), 3);
    EXPECT_FALSE(datam->trWrite.isActive());
}

// The search chooses by the rule and opens the window, which annuls once per showing.
TEST_F(ReversalTest, SearchWindowAndAnnulmentWindow) {
    const int inv = postInvoice(thisMonth());
    // The search window for invoices, kind 20. openAnnul and openCreditNote replace what opening a
    // document does, so the test sees which window the rule chose.
    TfrmGetDocF search(false, 20);
    EXPECT_EQ(search.lbTop->text(), QStringLiteral("За: Фактура"));
    int opened = 0, openedKind = 0;
    search.openAnnul = [&](int id, int kind) {
        opened = id;
        openedKind = kind;
        TfrmInvAnF w(TReversalFamily::FeeInvoiceAnnulment(), id, kind);
        EXPECT_EQ(w.edNumber->text(),
                  text(QStringLiteral("select INVNUM from Invoices where ID = :id"), {{"id", id}}));
        // The first ReverseDocument annuls. The second, in the same window, finds no lines left
        // and says so.
        w.ReverseDocument();
        EXPECT_TRUE(w.posted.has_value()) << rec->lastText().toStdString();
        w.ReverseDocument();
        EXPECT_EQ(rec->lastText(), reversaltexts::kNoLines);
    };
    search.openCreditNote = [&](int, int) { ADD_FAILURE() << "a credit note for an invoice of this month"; };
    search.SearchClick();
    ASSERT_EQ(search.Grid->rows().rowCount(), 1);
    // Choosing opens the annulment for the found invoice and empties the grid.
    search.ChooseClick();
    EXPECT_EQ(opened, inv);
    EXPECT_EQ(openedKind, 20);
    EXPECT_EQ(search.Grid->rows().rowCount(), 0);
    EXPECT_EQ(col("Invoices", "ISVALID", "ID", inv).toInt(), 0);
    // Found again, it is refused.
    search.SearchClick();
    search.ChooseClick();
    EXPECT_EQ(rec->lastText(), reversaltexts::kAnnulled);
    expectLedgerWhole();
}

TEST_F(ReversalTest, SearchBindsWhatWasTyped) {
    postInvoice(thisMonth());
    postInvoice(thisMonth(), kDocPkoOnly);
    struct Case {
        const char* what;
        // The criteria are positional: the date is second, the personal number third, the register
        // number fourth, the name fifth, and the flag for matching inside the name sixth.
        TDocSearchCriteria c;
        int invoices;
        int orders;
    } cases[] = {
        {"nothing: all", {}, 1, 1},
        {"start of the name", {{}, {}, {}, {}, QStringLiteral("дун"), false}, 1, 1},
        {"inside the name, not ticked", {{}, {}, {}, {}, QStringLiteral("нав"), false}, 0, 0},
        {"inside the name, ticked", {{}, {}, {}, {}, QStringLiteral("нав"), true}, 1, 1},
        {"an apostrophe", {{}, {}, {}, {}, QStringLiteral("д'"), true}, 0, 0},
        {"the date", {{}, thisMonth(), {}, {}, {}, false}, 1, 1},
        {"another date", {{}, thisMonth().addDays(1), {}, {}, {}, false}, 0, 0},
        {"the personal number", {{}, {}, feetest::kEgn, {}, {}, false}, 1, 1},
        {"the register number", {{}, {}, {}, QStringLiteral("115012340"), {}, false}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same criteria build both the invoice search and the cash-order search. Each search
        // should find the one document of its sort, or none.
        const std::pair<TDocSearch, int> searches[] = {{BuildInvoiceSearch(c.c), c.invoices},
                                                       {BuildPkoSearch(c.c), c.orders}};
        for (const auto& [s, expected] : searches) {
            // Each query runs in its own transaction, binds every parameter the search produced
            // and counts the rows; on a mismatch, the SQL is printed.
            fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
            tr.start();
            fb::Query q(tr, s.sql);
            for (const auto& [name, value] : s.params) q.bind(name, value);
            q.exec();
            int n = 0;
            while (q.next()) ++n;
            q.close();
            tr.commit();
            EXPECT_EQ(n, expected) << s.sql.toStdString();
        }
    }
}

}  // namespace
