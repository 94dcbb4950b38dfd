// The reversals of licence-fee documents: an invoice annulled, an invoice credited, a cash order
// annulled, each with the fees' paid amounts lowered and the negative reports in the licences
// database in the same two-phase commit; refusals, two desks and failures write nothing.
#include <gtest/gtest.h>

#include "cashdesk/printdata.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/postingrun.h"
#include "licences/licreversal.h"
#include "licences/tests/licfixture.h"
#include "platform/fb/script.h"
#include "platform/sys/clock.h"

namespace {

using Action = TReversalChoice::Action;
using lictest::kShop;
using lictest::kTaxi;

class LicReversalTest : public lictest::LicDeskTest {
  protected:
    // The first day of today's month in the work year; a payment with this date is the case
    // ChooseReversal answers with Annul in the first test.
    QDate thisMonth() const { return QDate(WorkYear, sys::today().month(), 1); }
    QDate earlierMonth() const {
        const int m = sys::today().month();
        // The day is the 10th. In July this gives June 10; in January there is no earlier month,
        // so February 10 is taken.
        return QDate(WorkYear, m == 1 ? 2 : m - 1, 10);  // another month of the financial year
    }
    // Accounts per kind of licence document: the shop's fees are taxable.
    void settingsPerKind() {
        // This switches the accounts from one pair for all licences to a pair per kind of
        // document. Kind 1 (the shop) gets fees/lixAcc and is taxable; kind 2 (the taxi) gets
        // taxiFees/taxiLix and has no VAT.
        exec(QStringLiteral("update CFGLIC set MULTIPLE_LIC_ACC = 1"));
        exec(QStringLiteral("insert into CFGLICEX (ID, KINDDOC, NAME, ACCBYLIC, ACCBYLIX, HASLICDDS) values "
                            "(1, 1, 'Търговия', :f, :x, 1)"),
             {{QStringLiteral("f"), fees}, {QStringLiteral("x"), lixAcc}});
        exec(QStringLiteral("insert into CFGLICEX (ID, KINDDOC, NAME, ACCBYLIC, ACCBYLIX) values (2, 2, "
                            "'Такси', :f, :x)"),
             {{QStringLiteral("f"), taxiFees}, {QStringLiteral("x"), taxiLix}});
    }
    // A payment of 40.00 of the shop fee (taxable when asked), 4.00 of its interest and, when
    // asked, 5.00 of the taxi fee; its Invoices row (0 for a cash order alone).
    int payFees(QDate date, int kindDoc, bool taxable = false, bool taxi = false) {
        lic::TLicRows rows;
        addRow(rows, shopFee, lictest::LicPart::Fee, 40, QString(), taxable);
        addRow(rows, shopFee, lictest::LicPart::Interest, 4);
        if (taxi)
            addRow(rows, taxiFee, lictest::LicPart::Fee, 5);
        // The payment uses the cash method, dated `date`; kindDoc chooses between an invoice with
        // its cash order and a cash order alone.
        const auto doc = pay(rows, kindDoc, kPayCash, date);
        EXPECT_TRUE(doc.has_value()) << rec->lastText().toStdString();
        // The order id stays 0 when the payment failed, so later lookups by `paid` find nothing.
        paid = doc ? doc->orderId : 0;
        // Cleared so that rec->messages.first() and lastText() in the tests read only the
        // reversal's messages.
        rec->messages.clear();
        // coalesce turns "no Invoices row for this order" into 0, which is the answer for
        // kDocPkoOnly.
        return count(QStringLiteral("select coalesce(max(ID), 0) from INVOICES where ORDER_ID = :o"),
                     {{QStringLiteral("o"), paid}});
    }
    TReversedDocument loadInvoice(int id, int kind) {
        // The document is read in its own no-wait transaction and committed before it returns. The
        // posting later works from this loaded copy, not from a transaction it shares.
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        TReversedDocument d = LoadInvoiceForReversal(tr, id, kind);
        tr.commit();
        return d;
    }
    TReversedDocument loadOrder(int orderId) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        // A cash order carries no VAT row of its own, so the institution's VAT rate is handed to
        // the loader.
        TReversedDocument d = LoadCashOrderForReversal(tr, orderId, InstitutionConfig.RDDSRATE);
        tr.commit();
        return d;
    }
    TReversalPosting prepared(TReversedDocument d, TReversalFamily f) {
        TReversalPosting p(std::move(d), std::move(f));
        // Both dates are set to today before Prepare, which may check them. Prepare runs and
        // commits in its own transaction; the writes happen later, in PostReversalInteractive.
        p.documentDate = p.serverDate = sys::today();
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        p.Prepare(tr);
        tr.commit();
        return p;
    }
    // Returns the RuleError text Prepare threw, or an empty string when Prepare accepted the
    // document. The prepared posting is dropped either way.
    QString prepareRefusal(TReversedDocument d, TReversalFamily f) {
        try {
            prepared(std::move(d), std::move(f));
        } catch (const RuleError& e) {
            return e.message();
        }
        return QString();
    }
    // The table, column and key names are spliced into the SQL text, and only the id is bound.
    // Callers pass literal names only.
    fb::Value col(const char* table, const char* column, const char* key, int id) {
        return desk->scalar(QStringLiteral("select %1 from %2 where %3 = :id")
                                .arg(QLatin1String(column), QLatin1String(table), QLatin1String(key)),
                            {{QStringLiteral("id"), id}});
    }
    // What both databases hold, to compare before and after a reversal that must write nothing.
    QString state() {
        // The string joins, separated by '/': the counts of orders, lines and invoices, how many
        // invoices are valid, each fee's NK/NLK, the cash-order numbers, and from the licences
        // side the report count and the paid sum. A write to any of these in either database
        // changes it.
        return desk
                   ->scalar(QStringLiteral(
                       "select (select count(*) from NORDERS) || '/' || (select count(*) from OPER) || '/' "
                       "|| (select count(*) from INVOICES) || '/' || (select sum(ISVALID) from INVOICES) || "
                       "'/' || (select list(ID || ':' || NK || ':' || NLK, ',') from LICREG) || '/' || "
                       "(select list(PKO_NUM, ',') from NORDERS) from RDB$DATABASE"))
                   .toString() +
               QStringLiteral("/%1/%2").arg(paiments()).arg(paidInLic());
    }
    // Each family writes its reports through datam's licences connection. The two-desks test
    // builds its own family on another connection instead.
    TReversalFamily annulment() { return lic::LicInvoiceAnnulment(&datam->IBDatabaselic); }
    TReversalFamily creditNote() { return lic::LicCreditNote(&datam->IBDatabaselic); }
    TReversalFamily cashOrder() { return lic::LicCashOrderAnnulment(&datam->IBDatabaselic); }

    int paid = 0;  // the payment's document
};

// A taxable invoice of this month paying a fee and interest of one kind and a fee of another.
TEST_F(LicReversalTest, AnInvoiceOfThisMonthIsAnnulledWithItsFeesTakenBack) {
    // Without the per-kind settings the taxi fee would have no account of its own, and the
    // taxiFees line checked below would not exist.
    settingsPerKind();
    const int inv = payFees(thisMonth(), kDocInvoiceAndPko, true, true);
    ASSERT_GT(inv, 0);
    const QString invNum = col("INVOICES", "INVNUM", "ID", inv).toString();
    const double total = col("NORDERS", "AMAUNT_TOTAL", "ORDER_ID", paid).toDouble();
    const double vatSum = col("NORDERS", "AMAUNT_DDS", "ORDER_ID", paid).toDouble();
    // The paid amounts are 40 + 4 + 5 = 49. Only the shop fee is taxable, and its VAT of 8 brings
    // the total to 57.
    ASSERT_EQ(total, 57.0);
    ASSERT_EQ(vatSum, 8.0);
    // A document of this month is annulled, not credited.
    EXPECT_EQ(ChooseReversal(true, kViddocInvoice, thisMonth(), WorkYear, sys::today()).action,
              Action::Annul);

    TReversalPosting p = prepared(loadInvoice(inv, kViddocInvoice), annulment());
    const auto doc = PostReversalInteractive(p);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    // The confirmation is asked first; the last message names the reversing document as
    // number/date, then the month, then the annulled invoice's number.
    EXPECT_EQ(rec->messages.first().text, reversaltexts::kConfirmAnnul);
    EXPECT_EQ(rec->lastText(),
              reversaltexts::kPosted.arg(QString::number(doc->refNum) + QStringLiteral("/") +
                                             thisMonth().toString(QStringLiteral("dd.MM.yyyy")),
                                         QString::number(thisMonth().month()), invNum));
    const int o = doc->orderId;
    const int m = thisMonth().month();
    // The reversing document: the licence register with the person as its id, the letter F.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from NORDERS where ORDER_ID = :o and TYPE_O = 5 and "
                             "VIDDOCID = 20 and ARTICLEID = 3 and REGTYPE = 2 and REGID = :p and NM = :m "
                             "and AMAUNT_TOTAL = -57 and AMAUNT_DDS = -8 and INVOICE_NUM = :n"),
              {{"o", o}, {"p", person}, {"m", m}, {"n", invNum}}),
        1);
    EXPECT_TRUE(doc->ref.startsWith(QLatin1Char('F'))) << doc->ref.toStdString();
    // The lines negated with the fees they paid, and the VAT line.
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where ORDER_ID = :o"), {{"o", o}}), 4);
    EXPECT_EQ(num(QStringLiteral("select sum(NVALUE) from OPER where ORDER_ID = :o"), {{"o", o}}), -57.0);
    EXPECT_EQ(num(QStringLiteral("select NVALUE from OPER where ORDER_ID = :o and KTCODEANS = :v"),
                  {{"o", o}, {"v", vat}}),
              -8.0);
    // The shop fee is the party of two lines, its fee and its interest.
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where ORDER_ID = :o and KTPARTY_ID = :f"),
                    {{"o", o}, {"f", shopFee}}),
              2);
    // The taxi fee's line is posted on its own kind's account, taken from CFGLICEX.
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where ORDER_ID = :o and KTPARTY_ID = :f and "
                                   "KTCODEANS = :a and NVALUE = -5"),
                    {{"o", o}, {"f", taxiFee}, {"a", taxiFees}}),
              1);
    // The month's turnovers of the revenue and of the pair are back where they were.
    EXPECT_EQ(
        num(QStringLiteral("select %1 from ANSY where CODEANS = :a").arg(MonthColumn("K", m)), {{"a", fees}}),
        0.0);
    // MonthColumn builds the column name for month m, once with the prefix "K" and once with "M".
    EXPECT_EQ(num(QStringLiteral("select %1 from OPERM where DTCODEANS = :c and KTCODEANS = :a")
                      .arg(MonthColumn("M", m)),
                  {{"c", cash}, {"a", taxiFees}}),
              0.0);
    // The invoice row emptied and invalid.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from INVOICES where ID = :i and ISVALID = 0 and ORDER_ID = "
                             ":o and AMOUNT_TOTAL = 0 and AMOUNT_DDS = 0 and AMOUNT_ITEMS = 0 and OSN = "
                             "'Анулирана фактура' and trim(REGNUM) = :r"),
              {{"i", inv}, {"o", o}, {"r", doc->ref}}),
        1);
    // The fees as before the payment, and the negative reports of the two fee lines.
    EXPECT_EQ(fee(shopFee, "NK"), 0.0);
    EXPECT_EQ(fee(shopFee, "NS"), -100.0);
    EXPECT_EQ(fee(shopFee, "NLK"), 0.0);
    EXPECT_EQ(fee(shopFee, "NLS"), -10.0);
    EXPECT_EQ(fee(taxiFee, "NK"), 0.0);
    EXPECT_EQ(fee(taxiFee, "NS"), -60.0);
    // Of the four report rows in the licences database, two are the negative reports checked next.
    // They carry the reversing document's ref as PAIDDOC.
    EXPECT_EQ(paiments(), 4);
    EXPECT_EQ(paidInLic(), 0.0);
    EXPECT_EQ(paiments(QStringLiteral("DOCID = 11 and PAIDSUMA = -40 and MY = %1 and PAIDDOC = '%2'")
                           .arg(WorkYear)
                           .arg(doc->ref)),
              1);
    EXPECT_EQ(paiments(QStringLiteral("DOCID = 12 and PAIDSUMA = -5 and PAIDDOC = '%1'").arg(doc->ref)), 1);
    expectLedgerWhole();

    // A second press of the same posting is refused inside it and writes nothing.
    const QString before = state();
    // The same posting object is pressed again. It is refused inside the posting, with the number
    // it claimed.
    EXPECT_FALSE(PostReversalInteractive(p).has_value());
    EXPECT_EQ(rec->lastText(), reversaltexts::ReversedMeanwhile(p.claimedNumber()));
    EXPECT_EQ(state(), before);
}

TEST_F(LicReversalTest, AnInvoiceOfAnEarlierMonthGetsACreditNoteWithItsProtocolAndPrint) {
    // The payment is not taxable and has no taxi fee, so its total is 40 + 4 = 44.
    const int inv = payFees(earlierMonth(), kDocInvoiceAndPko);
    const QString invNum = col("INVOICES", "INVNUM", "ID", inv).toString();
    EXPECT_EQ(ChooseReversal(true, kViddocInvoice, earlierMonth(), WorkYear, sys::today()).action,
              Action::CreditNote);
    // The invoice is loaded as a credit note, which is the kind the credit-note family posts.
    TReversalPosting p = prepared(loadInvoice(inv, kViddocCreditNote), creditNote());
    const auto doc = PostReversalInteractive(p);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    // The credit note takes the next invoice number, and the protocol takes the one after it,
    // 0000000125.
    EXPECT_EQ(p.number, QStringLiteral("0000000124"));
    const int o = doc->orderId;
    const QDate today = sys::today();
    // The reversing order keeps the invoice's month in NM but is dated today.
    EXPECT_EQ(col("NORDERS", "NM", "ORDER_ID", o).toInt(), earlierMonth().month());
    EXPECT_EQ(col("NORDERS", "DATE_O", "ORDER_ID", o).toDate(), today);
    EXPECT_EQ(col("NORDERS", "VIDDOCID", "ORDER_ID", o).toInt(), kViddocCreditNote);
    EXPECT_EQ(col("NORDERS", "REGID", "ORDER_ID", o).toInt(), person);
    EXPECT_EQ(col("NORDERS", "OSN", "ORDER_ID", o).toString(), QStringLiteral("Анулирана Кредитно известие"));
    // The credit note negated, the protocol with the next number, the invoice linked.
    const int cn = p.creditNoteRowId, pr = p.protocolRowId;
    // The credit note is a new, valid, negative row linked back through OLDINV_ID. The protocol
    // below is positive and links both documents.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from INVOICES where ID = :c and VIDDOCID = 22 and DANTYPE = "
                             "'03' and MASTERDEAL = 3 and INVNUM = :n and ORDER_ID = :o and AMOUNT_TOTAL "
                             "= -44 and OLDINV_ID = :i and ISVALID = 1"),
              {{"c", cn}, {"n", p.number}, {"o", o}, {"i", inv}}),
        1);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from INVOICES where ID = :p and VIDDOCID = 23 and DANTYPE = "
                             "'09' and MASTERDEAL = 3 and INVNUM = '0000000125' and AMOUNT_TOTAL = 44 and "
                             "OLDINV_ID = :i and NEWINV_ID = :c"),
              {{"p", pr}, {"i", inv}, {"c", cn}}),
        1);
    // Unlike the annulment, the credited invoice keeps its amount of 44. It is only marked invalid
    // and pointed at the credit note.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from INVOICES where ID = :i and ISVALID = 0 and NEWINV_ID = "
                             ":c and NEWINVNUM = :n and AMOUNT_TOTAL = 44 and INVNUM = :old"),
              {{"i", inv}, {"c", cn}, {"n", p.number}, {"old", invNum}}),
        1);
    // What the credit note's print reads.
    const PrintDocument print = ReadInvoiceDocument(datam->db, o);
    EXPECT_EQ(print.invoiceNum.trimmed(), p.number);
    EXPECT_EQ(print.total, -44.0);
    // The print has two lines, the fee and the interest; the fee comes first at -40.
    ASSERT_EQ(print.lines.size(), 2u);
    EXPECT_EQ(print.lines[0].value, -40.0);
    EXPECT_EQ(fee(shopFee, "NK"), 0.0);
    EXPECT_EQ(fee(shopFee, "NLK"), 0.0);
    EXPECT_EQ(paiments(QStringLiteral("PAIDSUMA = -40 and PAIDDOC = '%1'").arg(doc->ref)), 1);
    EXPECT_EQ(paidInLic(), 0.0);
    expectLedgerWhole();

    // The credit note is not offered, and chosen all the same it is refused with nothing written.
    {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        // With empty criteria the licence invoice search lists only the credited invoice. Neither
        // the credit note nor the protocol is offered.
        const TDocSearch s = lic::BuildLicInvoiceSearch(TDocSearchCriteria());
        fb::Query q(tr, s.sql);
        for (const auto& [name, value] : s.params) q.bind(name, value);
        q.exec();
        int rows = 0;
        while (q.next()) {
            ++rows;
            EXPECT_EQ(q.value(QStringLiteral("ID")).toInt(), inv);
        }
        EXPECT_EQ(rows, 1);
    }
    const QString before = state();
    // The credit note, loaded as an invoice, passes Prepare. It is refused only when posted, with
    // kOnlyInvoices.
    TReversalPosting again = prepared(loadInvoice(cn, kViddocInvoice), annulment());
    EXPECT_FALSE(PostReversalInteractive(again).has_value());
    EXPECT_EQ(rec->lastText(), lic::revtexts::kOnlyInvoices);
    EXPECT_EQ(state(), before);
}

TEST_F(LicReversalTest, ACashOrderIsAnnulledWithItsStarAndItsFeesTakenBack) {
    // A cash order alone has no invoice row, so the return value is 0 and the order comes from
    // `paid`.
    payFees(thisMonth(), kDocPkoOnly);
    const int order = paid;
    const QString number = col("NORDERS", "INVOICE_NUM", "ORDER_ID", order).toString().trimmed();
    TReversedDocument d = loadOrder(order);
    // A cash order dated this month gets AnnulCashOrder.
    ASSERT_EQ(ChoosePkoReversal(d.pkoNum, d.dateO, WorkYear).action, Action::AnnulCashOrder);
    TReversalPosting p = prepared(d, cashOrder());
    const auto doc = PostReversalInteractive(p);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    EXPECT_EQ(rec->messages.first().text, reversaltexts::kConfirmAnnul);
    EXPECT_TRUE(rec->lastText().endsWith(QStringLiteral("[ПКО N: S%1 ]").arg(number)))
        << rec->lastText().toStdString();
    const int o = doc->orderId;
    EXPECT_EQ(col("NORDERS", "INVOICE_NUM", "ORDER_ID", o).toString().trimmed(),
              QStringLiteral("S") + number);
    // The annulment's own number is "S" + number, and its PKO_NUM has a star in front. The
    // original order's PKO_NUM gets the star below.
    EXPECT_EQ(col("NORDERS", "PKO_NUM", "ORDER_ID", o).toString().trimmed(), QStringLiteral("*S") + number);
    EXPECT_TRUE(doc->ref.startsWith(QLatin1Char('F'))) << doc->ref.toStdString();
    // For a cash order REGID holds the shop fee itself, where the invoice's reversal holds the
    // person.
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS where ORDER_ID = :o and TYPE_O = 1 and "
                                   "ARTICLEID = 3 and REGTYPE = 2 and REGID = :f and AMAUNT_TOTAL = -44"),
                    {{"o", o}, {"f", shopFee}}),
              1);
    EXPECT_EQ(col("NORDERS", "OSN", "ORDER_ID", o).toString(),
              QStringLiteral("Анулиране на ПКО(Л) %1/%2")
                  .arg(number, thisMonth().toString(QStringLiteral("dd.MM.yyyy"))));
    // There are two lines, for the fee and the interest; this payment had no VAT.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from OPER where ORDER_ID = :o and KINDOPER = 1"), {{"o", o}}),
        2);
    EXPECT_EQ(col("NORDERS", "PKO_NUM", "ORDER_ID", order).toString().trimmed(),
              QStringLiteral("*") + number);
    EXPECT_EQ(fee(shopFee, "NK"), 0.0);
    EXPECT_EQ(fee(shopFee, "NS"), -100.0);
    EXPECT_EQ(fee(shopFee, "NLK"), 0.0);
    EXPECT_EQ(fee(shopFee, "NLS"), -10.0);
    // The payment's report and the one negative report of the fee line.
    EXPECT_EQ(paiments(), 2);
    EXPECT_EQ(paiments(QStringLiteral("PAIDSUMA = -40 and PAIDDOC = '%1'").arg(doc->ref)), 1);
    expectLedgerWhole();
    // The annulled order and its annulment are refused at the choice.
    EXPECT_EQ(ChoosePkoReversal(loadOrder(order).pkoNum, d.dateO, WorkYear).refusal,
              reversaltexts::kAnnulled);
    EXPECT_EQ(ChoosePkoReversal(loadOrder(o).pkoNum, d.dateO, WorkYear).refusal, reversaltexts::kAnnulled);
}

// A fee removed since the payment: its line is reversed in the ledger only and told; a line on an
// account the settings do not name lowers nothing and is told too.
TEST_F(LicReversalTest, LinesWhoseFeeIsGoneAreReversedInTheLedgerOnlyAndTold) {
    // The taxi fee is paid, then its fee row is deleted.
    const int inv = payFees(thisMonth(), kDocInvoiceAndPko, false, true);
    exec(QStringLiteral("delete from LICREG where ID = :id"), {{QStringLiteral("id"), taxiFee}});
    // ACCBYLIX now names the taxi interest account, so the shop interest line, posted on the
    // earlier account, is named by no setting.
    exec(QStringLiteral("update CFGLIC set ACCBYLIX = :x"), {{QStringLiteral("x"), taxiLix}});
    TReversalPosting p = prepared(loadInvoice(inv, kViddocInvoice), annulment());
    ASSERT_TRUE(PostReversalInteractive(p).has_value()) << rec->lastText().toStdString();
    // The two notices are one for the interest line and one for the taxi line. They are shown as
    // the last message, one per line.
    ASSERT_EQ(p.notices.size(), 2);
    EXPECT_EQ(rec->lastText(), p.notices.join(QLatin1Char('\n')));
    EXPECT_TRUE(p.notices.join(QString()).contains(QStringLiteral("Лихва за")));
    EXPECT_TRUE(p.notices.join(QString()).contains(QStringLiteral("Таксиметров превоз")));
    EXPECT_EQ(fee(shopFee, "NK"), 0.0);
    // The interest line lowered nothing, so NLK stays at 4; only the shop fee's 40 was taken back
    // and reported.
    EXPECT_EQ(fee(shopFee, "NLK"), 4.0);
    EXPECT_EQ(paiments(QStringLiteral("PAIDSUMA < 0")), 1);
    expectLedgerWhole();
}

// Refusals before anything is written and inside the posting, for each family.
TEST_F(LicReversalTest, RefusalsWriteNothingInEitherDatabase) {
    const int inv = payFees(thisMonth(), kDocInvoiceAndPko);
    payFees(thisMonth(), kDocPkoOnly);
    const int order = paid;
    const QString before = state();
    struct Case {
        const char* what;
        TReversalFamily family;
    } cases[] = {{"annulment", annulment()}, {"credit note", creditNote()}, {"cash order", cashOrder()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cash-order family loads the cash order; the other two families load the same
        // invoice.
        auto load = [&] {
            return c.family.kind == TReversalFamily::Kind::CashOrderAnnulment
                       ? loadOrder(order)
                       : loadInvoice(inv, kViddocInvoice);
        };
        // The cash account would be left with a credit balance.
        exec(QStringLiteral("update Ans set NSALDO = -10 where CODE = :c"), {{"c", cash}});
        EXPECT_EQ(prepareRefusal(load(), c.family),
                  QStringLiteral("Не мога да изпълня операцията! С/ка 5011 която е активна в резултат на "
                                 "операцията ще остане с кредитно салдо!Текущо салдо:-10.00 Необходимост на "
                                 "операцията: 44.00"));
        // With this balance Prepare passes, so the case reaches the closed-month check inside the
        // posting.
        exec(QStringLiteral("update Ans set NSALDO = -88 where CODE = :c"), {{"c", cash}});
        // Today's month closed after the press: refused inside the posting.
        TReversalPosting p = prepared(load(), c.family);
        // The month is closed after Prepare, so only the posting itself can notice it.
        closeMonth(sys::today().month());
        EXPECT_FALSE(PostReversalInteractive(p).has_value());
        EXPECT_EQ(rec->lastText(), ledger::kClosedMonthText);
        // Deleting every MEND row reopens the month for the next family.
        exec(QStringLiteral("delete from MEND"));
        // The NSALDO changes are not part of state(), so the string is the same only if no family
        // wrote.
        EXPECT_EQ(state(), before);
    }
}

// Two desks opened the same invoice; the second to press is refused inside its posting and
// writes nothing in either database.
TEST_F(LicReversalTest, TwoDesksReversingOneInvoiceOneWins) {
    const int inv = payFees(thisMonth(), kDocInvoiceAndPko);
    TReversalPosting mine = prepared(loadInvoice(inv, kViddocInvoice), annulment());

    // Separate connections to both databases stand in for a second desk.
    fb::Database other, otherLic;
    other.open(testsupport::connectParams(dbPath));
    otherLic.open(testsupport::connectParams(licPath));
    {
        fb::Transaction tr(other, fb::Isolation::ReadCommitted);
        // A single transaction spans both databases, so the other desk's reversal and its reports
        // commit together.
        tr.join(otherLic);
        tr.start();
        TReversalPosting theirs(LoadInvoiceForReversal(tr, inv, kViddocInvoice),
                                lic::LicInvoiceAnnulment(&otherLic));
        theirs.documentDate = theirs.serverDate = sys::today();
        theirs.Prepare(tr);
        ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), WorkYear, 2, sys::today()});
        theirs.Post(poster);
        tr.commit();
    }
    // Taken after the other desk committed; `mine` was prepared before that commit.
    const QString after = state();
    EXPECT_FALSE(PostReversalInteractive(mine).has_value());
    EXPECT_EQ(rec->lastText(), reversaltexts::ReversedMeanwhile(mine.claimedNumber()));
    EXPECT_EQ(state(), after);
    // The fee was lowered once, and only one negative report exists.
    EXPECT_EQ(fee(shopFee, "NK"), 0.0);
    EXPECT_EQ(paiments(QStringLiteral("PAIDSUMA < 0")), 1);
    expectLedgerWhole();
}

// A report the licences database refuses rolls the local reversal back with it; a licences
// database out of reach refuses the reversal before anything is written.
TEST_F(LicReversalTest, TheLicencesSideFailingOrOutOfReachLeavesBothAsTheyWere) {
    const int inv = payFees(thisMonth(), kDocInvoiceAndPko);
    const QString before = state();
    // The trigger raises E_NO_PAY on every insert into PAIMENTS, so the first negative report
    // fails.
    fb::ScriptRunner(datam->IBDatabaselic)
        .run(QStringLiteral("CREATE EXCEPTION E_NO_PAY 'refused';\n"
                            "SET TERM ^ ;\n"
                            "CREATE TRIGGER BI_PAY_REFUSE FOR PAIMENTS ACTIVE BEFORE INSERT POSITION 5 AS\n"
                            "BEGIN EXCEPTION E_NO_PAY; END^\n"
                            "SET TERM ; ^\n"));
    TReversalPosting p = prepared(loadInvoice(inv, kViddocInvoice), annulment());
    EXPECT_FALSE(PostReversalInteractive(p).has_value());
    EXPECT_TRUE(rec->lastText().startsWith(lic::revtexts::kFailed)) << rec->lastText().toStdString();
    // The failure leaves no write transaction open on the local side.
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_EQ(state(), before);

    // With the licences connection closed, the same prepared posting is pressed again.
    datam->IBDatabaselic.close();
    rec->messages.clear();
    EXPECT_FALSE(PostReversalInteractive(p).has_value());
    EXPECT_TRUE(rec->lastText().startsWith(lic::revtexts::kFailed)) << rec->lastText().toStdString();
    // The licences connection is reopened before state(), which also reads the licences side.
    datam->IBDatabaselic.open(testsupport::connectParams(licPath));
    EXPECT_EQ(state(), before);
}

}  // namespace
