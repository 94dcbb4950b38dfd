// Reversals of rent invoices and cash orders posted at the desk: the annulment, the credit note
// with its protocol, the annulment of a cash order, their refusals and two desks at once.
#include <gtest/gtest.h>

#include "cashdesk/postingaccounts.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/postingrun.h"
#include "platform/sys/clock.h"
#include "rent/payment/tests/rentpaydesk.h"
#include "rent/reversal/rentreversal.h"
#include "tests/support/testsupport.h"

namespace {

using rentpaytest::RentPayDesk;
using Action = TReversalChoice::Action;

// Each test posts a rent payment through RentPayDesk, loads the document the way the reversal
// windows do, and prepares and posts a rent reversal. It then reads NORDERS, OPER, OPERM, INVOICES
// and PARTY back directly.
class RentReversalTest : public ::testing::Test {
  protected:
    // A payment of rent 100.00 with VAT 20.00 on the rent partida and interest 5.50 on the interest
    // partida, dated `date`: the invoice row's id (0 for a cash order alone); lastOrder is its document.
    int post(QDate date, int kindDoc = kDocInvoiceAndPko) {
        // The reversal total of -125.5 checked below is 100 + 5.50 + 20.00 VAT; the VAT line is
        // taken on the rent only, the interest row carries 0 in that place.
        TRentRows rows;
        rows.AddFromTemp(RentPayDesk::Row(101, QStringLiteral("Наем"), 100, 100, QStringLiteral("00;11;1")),
                         d.rentPartida);
        rows.AddFromTemp(RentPayDesk::Row(102, QStringLiteral("Лихва"), 5.5, 0, QStringLiteral("00;12;1")),
                         d.lixPartida);
        TRentPaymentInput in = d.Input();
        // The date, its text, the server date and the month all follow `date`, so the payment is
        // posted into that date's month.
        in.date = date;
        in.dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
        in.serverDate = date;
        in.month = date.month();
        TRentPosting posting(in, rows.rows(), RentPayDesk::Accounts(kindDoc), InstitutionConfig.RDDSRATE);
        // Prepare and Post run in one transaction committed here, so the payment is in the books
        // before any reversal loads it.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        posting.Prepare(tr);
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        lastOrder = posting.Post(poster).orderId;
        tr.commit();
        // coalesce turns "no invoice row for this order" into 0, which is what a kDocPkoOnly
        // payment returns.
        return d
            .scalar(QStringLiteral("select coalesce(max(ID), 0) from INVOICES where ORDER_ID = :o"),
                    {{QStringLiteral("o"), lastOrder}})
            .toInt();
    }
    // Dated the first day of today's month, so ChooseReversal sees an invoice of the current month
    // and picks Annul.
    QDate thisMonth() const { return QDate(WorkYear, sys::today().month(), 1); }
    // The 10th of the previous month, or 10 February when today is in January; either way a month
    // other than today's.
    QDate earlierMonth() const {
        const int m = sys::today().month();
        return QDate(WorkYear, m == 1 ? 2 : m - 1, 10);  // another month of the working year
    }
    // Loads in its own committed transaction, as a window does when it opens, so the later Prepare
    // and Post run on a snapshot taken earlier.
    TReversedDocument loadInvoice(int id, int kind) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        TReversedDocument doc = LoadInvoiceForReversal(tr, id, kind);
        tr.commit();
        return doc;
    }
    TReversedDocument loadOrder(int orderId) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        TReversedDocument doc = LoadCashOrderForReversal(tr, orderId, InstitutionConfig.RDDSRATE);
        tr.commit();
        return doc;
    }
    // Both dates are today, like a press at the desk; Prepare runs the checks that raise RuleError
    // and is committed here.
    TReversalPosting prepared(TReversedDocument doc, TReversalFamily f) {
        TReversalPosting p(std::move(doc), std::move(f));
        p.documentDate = sys::today();
        p.serverDate = sys::today();
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        p.Prepare(tr);
        tr.commit();
        return p;
    }
    // Returns the RuleError text, or an empty string when Prepare accepts the document.
    QString prepareRefusal(TReversedDocument doc, TReversalFamily f) {
        try {
            prepared(std::move(doc), std::move(f));
        } catch (const RuleError& e) {
            return e.message();
        }
        return QString();
    }
    // Table, column and key are spliced into the SQL text; only the id is bound.
    fb::Value col(const char* table, const char* column, const char* key, int id) {
        return d.scalar(QStringLiteral("select %1 from %2 where %3 = :id")
                            .arg(QLatin1String(column), QLatin1String(table), QLatin1String(key)),
                        {{QStringLiteral("id"), id}});
    }
    // Sums the month's column of OPERM for one debit/credit pair in the working year; MonthColumn
    // picks the column name for `month`.
    double operM(int dt, int kt, int month) {
        return d
            .scalar(
                QStringLiteral("select coalesce(sum(%1), 0) from OPERM where DTCODEANS = :dt and "
                               "KTCODEANS = :kt and NY = :ny")
                    .arg(MonthColumn("M", month)),
                {{QStringLiteral("dt"), dt}, {QStringLiteral("kt"), kt}, {QStringLiteral("ny"), WorkYear}})
            .toDouble();
    }
    // NKREDIT of the partida; after an annulment it should be back to its value before the
    // payment.
    double credited(int partida) {
        return d
            .scalar(QStringLiteral("select NKREDIT from PARTY where PART_ID = :p"),
                    {{QStringLiteral("p"), partida}})
            .toDouble();
    }
    // The books whole; the reversals (negative totals) alone raised the account pairs.
    void expectLedgerWhole() {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        ledgertest::LedgerCheck check;
        // Only documents with a negative total are expected to appear in OPERM, per the comment
        // above.
        check.operMDocuments = QStringLiteral("n.AMAUNT_TOTAL < 0");
        const QStringList faults = ledgertest::LedgerFaults(tr, check);
        tr.commit();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
    // The articles of a document: credit account, partida, amount, text, kind of operation.
    QStringList articles(int orderId) {
        QStringList out;
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::Query q(tr,
                    QStringLiteral("select DTCODEANS, KTCODEANS, KTPARTY_ID, NVALUE, OSN, KINDOPER, NM from "
                                   "OPER where ORDER_ID = :o order by ID"));
        q.bind(QStringLiteral("o"), orderId).exec();
        // Each article as "dt>kt pPartida amount text kKind mMonth", e.g. "501>101 p7 -100.00 Наем
        // k5 m3", in posting order by ID.
        while (q.next())
            out << QStringLiteral("%1>%2 p%3 %4 %5 k%6 m%7")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toInt())
                       .arg(FormatSum(q.value(3).toDouble()), q.value(4).toString().trimmed())
                       .arg(q.value(5).toInt())
                       .arg(q.value(6).toInt());
        q.close();
        tr.commit();
        return out;
    }
    // The three articles of the payment, negated. kindOper is 5 for the invoice families and 1 for
    // the cash order in these tests. The VAT line carries partida 0.
    QStringList expectedArticles(int kindOper, int month) {
        const QString tail = QStringLiteral(" k%1 m%2").arg(kindOper).arg(month);
        return {QStringLiteral("501>101 p%1 -100.00 Наем").arg(d.rentPartida) + tail,
                QStringLiteral("501>102 p%1 -5.50 Лихва").arg(d.lixPartida) + tail,
                QStringLiteral("501>453 p0 -20.00 Начислен ДДС на прод.") + tail};
    }

    // The desk with its contract, partidas, recorder of messages and database helpers; lastOrder
    // is set by each post().
    RentPayDesk d;
    int lastOrder = 0;
};

TEST_F(RentReversalTest, InvoiceOfThisMonthIsAnnulledOnce) {
    const double rentBefore = credited(d.rentPartida);
    const int inv = post(thisMonth());
    const int m = thisMonth().month();
    TReversedDocument doc = loadInvoice(inv, kViddocInvoice);
    // A valid invoice dated in today's month of the working year is chosen for annulment, not a
    // credit note.
    ASSERT_EQ(ChooseReversal(doc.valid, doc.viddocId, doc.invDate, WorkYear, sys::today()).action,
              Action::Annul);
    TReversalPosting p = prepared(doc, RentInvoiceAnnulment());
    // Cleared so the first message is the confirmation PostReversalInteractive asks for, and the
    // last one is the result.
    d.rec->messages.clear();
    const auto posted = PostReversalInteractive(p);
    ASSERT_TRUE(posted.has_value()) << d.rec->lastText().toStdString();
    const int o = posted->orderId;
    const QString number = col("INVOICES", "INVNUM", "ID", inv).toString();
    EXPECT_EQ(d.rec->messages.first().text, reversaltexts::kConfirmAnnul);
    EXPECT_EQ(d.rec->lastText(), QStringLiteral("Осчетоводена е операция %1/%2 за месец %3 [Документ N: %4 ]")
                                     .arg(posted->refNum)
                                     .arg(thisMonth().toString(QStringLiteral("dd.MM.yyyy")))
                                     .arg(m)
                                     .arg(number));

    EXPECT_EQ(col("NORDERS", "TYPE_O", "ORDER_ID", o).toInt(), 5);
    EXPECT_EQ(col("NORDERS", "VIDDOCID", "ORDER_ID", o).toInt(), 20);
    EXPECT_EQ(col("NORDERS", "REGTYPE", "ORDER_ID", o).toInt(), 1);
    EXPECT_EQ(col("NORDERS", "REGID", "ORDER_ID", o).toInt(), d.contract);
    EXPECT_EQ(col("NORDERS", "ARTICLEID", "ORDER_ID", o).toInt(), 1);
    EXPECT_EQ(col("NORDERS", "NM", "ORDER_ID", o).toInt(), m);
    EXPECT_EQ(col("NORDERS", "INVOICE_NUM", "ORDER_ID", o).toString(), number);
    EXPECT_EQ(col("NORDERS", "OSN", "ORDER_ID", o).toString(), QStringLiteral("Анулирана Фактура"));
    // -125.5 is the payment's 100.00 + 5.50 + 20.00, taken back whole.
    EXPECT_DOUBLE_EQ(col("NORDERS", "AMAUNT_TOTAL", "ORDER_ID", o).toDouble(), -125.5);
    EXPECT_EQ(articles(o), expectedArticles(5, m));
    // The account pairs are lowered in the invoice's month; the partidas get back what was paid.
    EXPECT_DOUBLE_EQ(operM(501, 101, m), -100);
    EXPECT_DOUBLE_EQ(operM(501, 102, m), -5.5);
    EXPECT_DOUBLE_EQ(operM(501, 453, m), -20);
    // Round2 on both sides keeps floating-point noise in NKREDIT from failing the comparison.
    EXPECT_DOUBLE_EQ(Round2(credited(d.rentPartida)), Round2(rentBefore));

    // An annulment rewrites the original row in place: invalid, its totals zeroed, and linked to
    // the reversal's order and reference.
    EXPECT_EQ(col("INVOICES", "ISVALID", "ID", inv).toInt(), 0);
    EXPECT_EQ(col("INVOICES", "ORDER_ID", "ID", inv).toInt(), o);
    EXPECT_EQ(col("INVOICES", "REGNUM", "ID", inv).toString(), posted->ref);
    EXPECT_EQ(col("INVOICES", "OSN", "ID", inv).toString(), QStringLiteral("Анулирана фактура"));
    EXPECT_DOUBLE_EQ(col("INVOICES", "AMOUNT_TOTAL", "ID", inv).toDouble(), 0);
    EXPECT_DOUBLE_EQ(col("INVOICES", "AMOUNT_DDS_BASE", "ID", inv).toDouble(), 0);
    // No new invoice row is written for an annulment, unlike the credit note.
    EXPECT_EQ(d.count("select count(*) from INVOICES"), 1);
    expectLedgerWhole();

    // Pressed again, and chosen again: refused, nothing written.
    EXPECT_FALSE(PostReversalInteractive(p).has_value());
    EXPECT_EQ(d.rec->lastText(), reversaltexts::ReversedMeanwhile(p.claimedNumber()));
    const TReversedDocument again = loadInvoice(inv, kViddocInvoice);
    EXPECT_EQ(ChooseReversal(again.valid, again.viddocId, again.invDate, WorkYear, sys::today()).refusal,
              reversaltexts::kAnnulled);
    // A freshly loaded copy is refused both by the choice and by Prepare itself.
    EXPECT_EQ(prepareRefusal(again, RentInvoiceAnnulment()), reversaltexts::kAnnulled);
    // Two orders: the payment and the one annulment.
    EXPECT_EQ(d.count("select count(*) from NORDERS"), 2);
}

// Credited in a later month while the invoice's month is closed: the document goes into the
// invoice's month, the credit note, its link and the protocol with it.
TEST_F(RentReversalTest, CreditNoteForAnInvoiceOfAnEarlierMonth) {
    // The invoice is posted into the other month, which is then closed; the credit note still
    // posts into that month, dated today.
    const int inv = post(earlierMonth());
    const int m = earlierMonth().month();
    d.CloseMonth(m);
    // Loaded as a credit note; the earlier month makes ChooseReversal pick CreditNote.
    TReversedDocument doc = loadInvoice(inv, kViddocCreditNote);
    ASSERT_EQ(ChooseReversal(doc.valid, doc.viddocId, doc.invDate, WorkYear, sys::today()).action,
              Action::CreditNote);
    TReversalPosting p = prepared(doc, RentCreditNote());
    const auto posted = PostReversalInteractive(p);
    ASSERT_TRUE(posted.has_value()) << d.rec->lastText().toStdString();
    const int o = posted->orderId;
    const QString invNum = col("INVOICES", "INVNUM", "ID", inv).toString();
    // The invoice, its credit note and the protocol take consecutive numbers: 123, 124 and 125.
    EXPECT_EQ(invNum, QStringLiteral("0000000123"));
    EXPECT_EQ(p.number, QStringLiteral("0000000124"));
    EXPECT_EQ(col("NORDERS", "VIDDOCID", "ORDER_ID", o).toInt(), 22);
    EXPECT_EQ(col("NORDERS", "NM", "ORDER_ID", o).toInt(), m);
    EXPECT_EQ(col("NORDERS", "DATE_O", "ORDER_ID", o).toDate(), sys::today());
    EXPECT_EQ(col("NORDERS", "INVOICE_NUM", "ORDER_ID", o).toString(), p.number);
    EXPECT_EQ(col("NORDERS", "OSN", "ORDER_ID", o).toString(), QStringLiteral("Кредитно известие"));
    EXPECT_EQ(col("NORDERS", "REGID", "ORDER_ID", o).toInt(), d.contract);
    EXPECT_EQ(articles(o), expectedArticles(5, m));
    EXPECT_DOUBLE_EQ(operM(501, 101, m), -100);

    const int cn = p.creditNoteRowId;
    const int pr = p.protocolRowId;
    ASSERT_GT(cn, 0);
    ASSERT_GT(pr, 0);
    struct Row {
        int id, viddoc;
        const char* dantype;
        QString number;
        double total;
        int newId;
    } rows[] = {{cn, 22, "03", p.number, -125.5, 0}, {pr, 23, "09", QStringLiteral("0000000125"), 125.5, cn}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.viddoc);
        EXPECT_EQ(col("INVOICES", "VIDDOCID", "ID", r.id).toInt(), r.viddoc);
        EXPECT_EQ(col("INVOICES", "DANTYPE", "ID", r.id).toString(), QLatin1String(r.dantype));
        EXPECT_EQ(col("INVOICES", "INVNUM", "ID", r.id).toString(), r.number);
        EXPECT_EQ(col("INVOICES", "ORDER_ID", "ID", r.id).toInt(), o);
        EXPECT_EQ(col("INVOICES", "MASTERDEAL", "ID", r.id).toInt(), 1);
        EXPECT_EQ(col("INVOICES", "NM", "ID", r.id).toInt(), m);
        EXPECT_EQ(col("INVOICES", "ISVALID", "ID", r.id).toInt(), 1);
        EXPECT_DOUBLE_EQ(col("INVOICES", "AMOUNT_TOTAL", "ID", r.id).toDouble(), r.total);
        EXPECT_EQ(col("INVOICES", "OLDINV_ID", "ID", r.id).toInt(), inv);
        EXPECT_EQ(col("INVOICES", "OLDINVNUM", "ID", r.id).toString(), invNum);
        EXPECT_EQ(col("INVOICES", "NEWINV_ID", "ID", r.id).toInt(), r.newId);
    }
    EXPECT_EQ(col("INVOICES", "OSN", "ID", cn).toString(),
              QStringLiteral("КТ изв. към фак. 0000000123/") +
                  earlierMonth().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(col("INVOICES", "OSN", "ID", pr).toString(), QStringLiteral("Кредитно известие"));
    // The invoice is marked invalid and linked forward to the credit note, but keeps its total of
    // 125.5, unlike an annulment.
    EXPECT_EQ(col("INVOICES", "ISVALID", "ID", inv).toInt(), 0);
    EXPECT_EQ(col("INVOICES", "NEWINV_ID", "ID", inv).toInt(), cn);
    EXPECT_EQ(col("INVOICES", "NEWINVNUM", "ID", inv).toString(), p.number);
    EXPECT_DOUBLE_EQ(col("INVOICES", "AMOUNT_TOTAL", "ID", inv).toDouble(), 125.5);
    expectLedgerWhole();
}

// The credit note, its link and its protocol are one transaction: no number left for the
// protocol leaves the invoice valid and nothing written.
TEST_F(RentReversalTest, CreditNoteThatCannotNumberItsProtocolWritesNothing) {
    const int inv = post(earlierMonth());
    // Caps the invoice numbers one past the first, leaving a number for the credit note but none
    // for the protocol.
    d.exec(QStringLiteral("update CFG set INVTONUM = :n"),
           {{QStringLiteral("n"), rentpaytest::kFirstInvoice + 1}});
    // A snapshot of everything written, compared after the failed press to show the rollback was
    // whole.
    const QString before = d.Written();
    TReversalPosting p = prepared(loadInvoice(inv, kViddocCreditNote), RentCreditNote());
    EXPECT_FALSE(PostReversalInteractive(p).has_value());
    EXPECT_EQ(d.Written(), before);
    EXPECT_EQ(col("INVOICES", "ISVALID", "ID", inv).toInt(), 1);
    EXPECT_EQ(col("INVOICES", "NEWINV_ID", "ID", inv).toInt(), 0);
    // The failure must not leave the shared write transaction open.
    EXPECT_FALSE(Datam->trWrite.isActive());
    expectLedgerWhole();
}

TEST_F(RentReversalTest, CashOrderIsAnnulledOnce) {
    // A cash order alone; post() returns 0 and the order comes from lastOrder.
    post(earlierMonth(), kDocPkoOnly);
    const int order = lastOrder;
    const int m = earlierMonth().month();
    // A nine-digit number: the new cash-order number keeps its first ten characters.
    d.exec(QStringLiteral("update NORDERS set INVOICE_NUM = '123456789' where ORDER_ID = :o"),
           {{QStringLiteral("o"), order}});
    // The original PKO number, used below to check the '*' mark put before it.
    const QString pko = col("NORDERS", "PKO_NUM", "ORDER_ID", order).toString().trimmed();
    TReversedDocument doc = loadOrder(order);
    // Accepted by ChoosePkoReversal because the order is dated in the working year and carries no
    // annulled mark.
    ASSERT_EQ(ChoosePkoReversal(doc.pkoNum, doc.dateO, WorkYear).action, Action::AnnulCashOrder);
    TReversalPosting p = prepared(doc, RentCashOrderAnnulment());
    d.rec->messages.clear();
    const auto posted = PostReversalInteractive(p);
    ASSERT_TRUE(posted.has_value()) << d.rec->lastText().toStdString();
    const int o = posted->orderId;
    EXPECT_EQ(d.rec->messages.first().text, reversaltexts::kConfirmAnnul);
    EXPECT_EQ(d.rec->lastText(),
              QStringLiteral("Осчетоводена е операция %1/%2 за месец %3 [ПКО N: S123456789 ]")
                  .arg(posted->refNum)
                  .arg(sys::today().toString(QStringLiteral("dd.MM.yyyy")))
                  .arg(m));
    // The annulment's number is 'S' before the stored nine digits, "S123456789". Its PKO_NUM is
    // '*' before the first nine of those ten characters, "*S12345678".
    EXPECT_EQ(col("NORDERS", "INVOICE_NUM", "ORDER_ID", o).toString().trimmed(),
              QStringLiteral("S123456789"));
    EXPECT_EQ(col("NORDERS", "PKO_NUM", "ORDER_ID", o).toString().trimmed(), QStringLiteral("*S12345678"));
    EXPECT_EQ(col("NORDERS", "TYPE_O", "ORDER_ID", o).toInt(), 1);
    EXPECT_EQ(col("NORDERS", "REGTYPE", "ORDER_ID", o).toInt(), 1);
    EXPECT_EQ(col("NORDERS", "ARTICLEID", "ORDER_ID", o).toInt(), 1);
    EXPECT_EQ(col("NORDERS", "REGID", "ORDER_ID", o).toInt(), d.contract);
    EXPECT_EQ(col("NORDERS", "NM", "ORDER_ID", o).toInt(), m);
    EXPECT_TRUE(posted->ref.startsWith(QLatin1Char('P')));
    EXPECT_EQ(articles(o), expectedArticles(1, m));
    EXPECT_DOUBLE_EQ(operM(501, 453, m), -20);
    // The original order is marked annulled by a '*' before its trimmed PKO number; no row is
    // deleted.
    EXPECT_EQ(col("NORDERS", "PKO_NUM", "ORDER_ID", order).toString().trimmed(), QStringLiteral("*") + pko);
    expectLedgerWhole();

    // A second press of the same posting is refused by its claimed number, as with the invoice.
    EXPECT_FALSE(PostReversalInteractive(p).has_value());
    EXPECT_EQ(d.rec->lastText(), reversaltexts::ReversedMeanwhile(p.claimedNumber()));
    const TReversedDocument again = loadOrder(order);
    EXPECT_EQ(ChoosePkoReversal(again.pkoNum, again.dateO, WorkYear).refusal, reversaltexts::kAnnulled);
    // The annulment itself is listed but refused by its mark.
    EXPECT_EQ(ChoosePkoReversal(loadOrder(o).pkoNum, sys::today(), WorkYear).refusal,
              reversaltexts::kAnnulled);
    // Two orders: the payment and one annulment.
    EXPECT_EQ(d.count("select count(*) from NORDERS"), 2);
}

// Refusals before anything is written, for each rent family, with their texts.
TEST_F(RentReversalTest, RefusalsWriteNothing) {
    // An invoice payment and a cash-order-only payment, both this month, so every family has
    // something it would accept.
    const int inv = post(thisMonth());
    post(thisMonth(), kDocPkoOnly);
    const int order = lastOrder;
    const TReversalFamily families[] = {RentInvoiceAnnulment(), RentCreditNote(), RentCashOrderAnnulment()};
    // A snapshot before any case; all the refusals together must leave it unchanged.
    const QString written = d.Written();
    for (const TReversalFamily& f : families) {
        SCOPED_TRACE(int(f.kind));
        const bool cashOrder = f.kind == TReversalFamily::Kind::CashOrderAnnulment;
        // Reloaded for each case so the arrangement just made is seen by the loaded document.
        auto load = [&] { return cashOrder ? loadOrder(order) : loadInvoice(inv, kViddocInvoice); };
        struct Case {
            const char* what;
            std::function<void()> arrange, undo;
            QString refusal;
        } cases[] = {
            {"today's month closed", [&] { d.CloseMonth(sys::today().month()); },
             [&] { d.exec(QStringLiteral("delete from MEND")); }, ledger::kClosedMonthText},
            {"the active cash account left with a credit balance",
             [&] { d.exec(QStringLiteral("update ANS set NSALDO = -100 where CODE = 501")); },
             [&] { d.exec(QStringLiteral("update ANS set NSALDO = -125.5 where CODE = 501")); },
             QStringLiteral(
                 "Не мога да изпълня операцията! С/ка 5011 която е активна в резултат на операцията ще "
                 "остане с кредитно салдо!Текущо салдо:-100.00 Необходимост на операцията: 125.50")},
            {"a line's account gone from the chart",
             [&] { d.exec(QStringLiteral("update OPER set KTCODEANS = 9999 where KTCODEANS = 102")); },
             [&] { d.exec(QStringLiteral("update OPER set KTCODEANS = 102 where KTCODEANS = 9999")); },
             reversaltexts::kBadCreditAccount},
            {"the document annulled",
             [&] {
                 // A cash order counts as annulled by the '*' before its PKO number, an invoice by
                 // ISVALID = 0; the undo strips the '*' or sets ISVALID back to 1.
                 d.exec(cashOrder
                            ? QStringLiteral(
                                  "update NORDERS set PKO_NUM = '*' || trim(PKO_NUM) where ORDER_ID = :i")
                            : QStringLiteral("update INVOICES set ISVALID = 0 where ID = :i"),
                        {{QStringLiteral("i"), cashOrder ? order : inv}});
             },
             [&] {
                 d.exec(cashOrder
                            ? QStringLiteral("update NORDERS set PKO_NUM = substring(PKO_NUM from 2) where "
                                             "ORDER_ID = :i")
                            : QStringLiteral("update INVOICES set ISVALID = 1 where ID = :i"),
                        {{QStringLiteral("i"), cashOrder ? order : inv}});
             },
             reversaltexts::kAnnulled},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.arrange();
            // Each case is arranged, checked and undone before the next, so only one cause of
            // refusal is present at a time.
            EXPECT_EQ(prepareRefusal(load(), f), c.refusal);
            c.undo();
        }
        // Exactly what the cash account holds may be taken back.
        EXPECT_EQ(prepareRefusal(load(), f), QString());
    }
    // No refusal wrote anything.
    EXPECT_EQ(d.Written(), written);

    // A cash order of an earlier year is not chosen.
    d.exec(QStringLiteral("update NORDERS set DATE_O = :d where ORDER_ID = :o"),
           {{QStringLiteral("d"), QDate(WorkYear - 1, 12, 31)}, {QStringLiteral("o"), order}});
    // The cash order's date is moved to 31 December of the year before, outside the working year.
    const TReversedDocument old = loadOrder(order);
    // ChoosePkoReversal refuses it on the year before Prepare is ever reached.
    EXPECT_EQ(ChoosePkoReversal(old.pkoNum, old.dateO, WorkYear).refusal, reversaltexts::kEarlierYear);
}

// Today's month closed between the press and the posting: refused inside the transaction.
TEST_F(RentReversalTest, MonthClosedAfterThePressIsRefusedInside) {
    const int inv = post(thisMonth());
    // Prepared while the month is still open, so the check at the press passes.
    TReversalPosting p = prepared(loadInvoice(inv, kViddocInvoice), RentInvoiceAnnulment());
    const QString written = d.Written();
    d.CloseMonth(sys::today().month());
    // The closed month is checked again inside the posting transaction; the invoice stays valid
    // and nothing is written.
    EXPECT_FALSE(PostReversalInteractive(p).has_value());
    EXPECT_EQ(d.rec->lastText(), ledger::kClosedMonthText);
    EXPECT_EQ(d.Written(), written);
    EXPECT_EQ(col("INVOICES", "ISVALID", "ID", inv).toInt(), 1);
}

// Two desks opened the same invoice or cash order; the second to press is refused inside its
// posting and writes nothing.
TEST_F(RentReversalTest, TwoDesksReversingOneDocumentOneWins) {
    // One case per family; each posts its own document, so the cases do not share state.
    struct Case {
        const char* what;
        QDate date;
        int kindDoc;
        TReversalFamily family;
    } cases[] = {
        {"annulment", thisMonth(), kDocInvoiceAndPko, RentInvoiceAnnulment()},
        {"credit note", earlierMonth(), kDocInvoiceAndPko, RentCreditNote()},
        {"cash order", thisMonth(), kDocPkoOnly, RentCashOrderAnnulment()},
    };
    // A second connection to the same database file acts as the other desk.
    fb::Database other;
    other.open(testsupport::connectParams(d.rent->desk->dbPath));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int inv = post(c.date, c.kindDoc);
        const int order = lastOrder;
        // Loads through the given transaction; the credit-note case loads the invoice as
        // kViddocCreditNote, and the cash-order case falls through to the order.
        auto load = [&](fb::Transaction& tr) {
            switch (c.family.kind) {
                case TReversalFamily::Kind::InvoiceAnnulment:
                    return LoadInvoiceForReversal(tr, inv, kViddocInvoice);
                case TReversalFamily::Kind::CreditNote:
                    return LoadInvoiceForReversal(tr, inv, kViddocCreditNote);
                case TReversalFamily::Kind::CashOrderAnnulment:
                    break;
            }
            return LoadCashOrderForReversal(tr, order, InstitutionConfig.RDDSRATE);
        };
        fb::Transaction mineTr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        mineTr.start();
        // prepared() opens its own transaction for Prepare; mineTr only carries the load.
        TReversalPosting mine = prepared(load(mineTr), c.family);
        mineTr.commit();

        // The other desk loads, prepares, posts and commits first, while this desk holds its
        // prepared posting.
        fb::Transaction tr(other, fb::Isolation::ReadCommitted);
        tr.start();
        TReversalPosting theirs(load(tr), c.family);
        theirs.documentDate = theirs.serverDate = sys::today();
        theirs.Prepare(tr);
        // The other desk's posting context; its values are passed as they stand.
        ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), WorkYear, 2, sys::today()});
        theirs.Post(poster);
        tr.commit();

        const QString written = d.Written();
        // This desk's press finds the document already reversed and is refused by its claimed
        // number, with nothing written.
        EXPECT_FALSE(PostReversalInteractive(mine).has_value());
        EXPECT_EQ(d.rec->lastText(), reversaltexts::ReversedMeanwhile(mine.claimedNumber()));
        EXPECT_EQ(d.Written(), written);
    }
    // The second connection is closed before the ledger check runs on the main one.
    other.close();
    expectLedgerWhole();
}

}  // namespace
