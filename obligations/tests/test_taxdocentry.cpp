// Documents entered on an obligation on a real database: each kind with its document, articles
// and invoice row on the obligation's partida; the refusals, which write nothing; the overpaid
// mode; and the window driven through a posting.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "obligations/frmadddoctotaxf.h"
#include "obligations/taxdocentry.h"
#include "obligations/tests/taxaccfixture.h"
#include "platform/sys/clock.h"

namespace {

using obligationstest::TaxAccTest;

// Builds an input dated three days back, so the future-date refusal never fires unless a test
// resets the date; the default number "1234" is what the posting tests expect back in INVOICE_NUM
// and, for the kinds that are not invoices, in PKO_NUM.
rentdoc::Input Input(int obligation, int kind, double net, const QString& number = QStringLiteral("1234")) {
    rentdoc::Input in;
    in.holderId = obligation;
    in.kind = kind;
    in.number = number;
    in.date = sys::today().addDays(-3);
    in.osn = QStringLiteral("Такса за минал период");
    in.net = net;
    in.notes = QStringLiteral("бележка");
    // The basis of applying is set for every kind, yet only the invoice row of the obligation
    // without VAT carries it back in APPLYOSN; every other case expects that column empty.
    in.applyOsn = QStringLiteral("чл.45 ЗДДС");
    return in;
}

// Runs the entry in two ways: check only asks for the refusal, inside a short transaction of its
// own, while post writes through datam->trWrite and commits only once Post has returned.
class TaxDocEntryTest : public TaxAccTest {
  protected:
    rentdoc::Refusal check(const rentdoc::Input& in) {
        rentdoc::TRentDocEntry e(in, taxdoc::ObligationHolder);
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        const rentdoc::Refusal r = e.Check(tr);
        tr.commit();
        return r;
    }
    // A RuleError thrown by Post leaves the function before guard.commit(), which
    // RefusalsWriteNothing relies on when it compares written rows.
    ledger::PostedDocument post(const rentdoc::Input& in) {
        rentdoc::TRentDocEntry e(in, taxdoc::ObligationHolder);
        fb::TransactionGuard guard(datam->trWrite);
        ledger::Poster poster(datam->trWrite, ledger::PostingContext::Current());
        const ledger::PostedDocument doc = e.Post(poster);
        guard.commit();
        return doc;
    }
    // coalesce turns a null column into an empty string and trimmed drops the column's padding, so
    // an unset PKO_NUM compares equal to an empty QString.
    QString docText(const char* column, int orderId) {
        return text(QStringLiteral("select coalesce(%1, '') from NORDERS where ORDER_ID = :id")
                        .arg(QLatin1String(column)),
                    {{QStringLiteral("id"), orderId}})
            .trimmed();
    }
    // Reads one column of the invoice row tied to the document through ORDER_ID_M; it is asked
    // only for kinds that write such a row.
    double invPro(const char* column, int orderId) {
        return num(QStringLiteral("select %1 from INVPRO where ORDER_ID_M = :id").arg(QLatin1String(column)),
                   orderId);
    }
};

TEST_F(TaxDocEntryTest, EachKindPostsOnTheObligationsPartida) {
    // One row per document kind: the expected number of articles, the document's VAT and PKO_NUM
    // and, where an invoice row is written, that row's VAT, total, VAT base and APPLYOSN.
    struct Case {
        const char* name;
        bool taxableObligation;
        int kind;
        double net;
        int articles;
        double docVat;
        const char* pkoNum;
        bool invoiceRow;
        double rowVat, rowTotal, rowBase;
        const char* rowApplyOsn;
    } cases[] = {
        {"taxable invoice", true, rentdoc::kTaxableInvoice, 100, 2, 20, "", true, 20, 120, 100, ""},
        {"cash receipt order", true, rentdoc::kCashOrder, 15, 1, 0, "1234", false, 0, 0, 0, ""},
        {"other document", false, rentdoc::kOtherDocument, 5, 1, 0, "1234", false, 0, 0, 0, ""},
        {"non-taxable invoice of a taxable obligation", true, rentdoc::kFreeInvoice, 50, 1, 0, "", true, 0,
         50, 50, ""},
        {"invoice of an obligation without VAT", false, rentdoc::kFreeInvoice, 30, 1, 0, "", true, 0, 30, 0,
         "чл.45 ЗДДС"},
    };
    // Running expected NDEBIT of the two partidas, index 0 for the taxable obligation and 1 for
    // the one without VAT; the cases post in turn onto the same partidas, so the debit
    // accumulates: 100, 115, 165 on the first and 5, 35 on the second.
    double debit[2] = {0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int obligation = c.taxableObligation ? taxable : free;
        const int part = partida(obligation);
        // Counted before the posting, so the difference at the end is the number of invoice rows
        // this one document added.
        const int rowsBefore = count(QStringLiteral("select count(*) from INVPRO"));
        const ledger::PostedDocument doc = post(Input(obligation, c.kind, c.net));
        ASSERT_GT(doc.orderId, 0);
        const auto docNum = [&](const char* column) {
            return num(
                QStringLiteral("select %1 from NORDERS where ORDER_ID = :id").arg(QLatin1String(column)),
                doc.orderId);
        };
        EXPECT_EQ(docNum("TYPE_O"), 10);
        EXPECT_EQ(docText("REF", doc.orderId),
                  ledger::BuildReference(QStringLiteral("T"), doc.refNum, WorkYear));
        EXPECT_EQ(docText("INVOICE_NUM", doc.orderId), QStringLiteral("1234"));
        EXPECT_EQ(docText("PKO_NUM", doc.orderId), QString::fromUtf8(c.pkoNum));
        EXPECT_EQ(docText("VATN", doc.orderId), QString());
        EXPECT_EQ(docNum("REGTYPE"), 1);
        EXPECT_EQ(docNum("REGID"), kContract);
        EXPECT_EQ(docNum("CUST_ID"), kPerson);
        // NM follows today's month, not the document date, which Input puts three days earlier and
        // so may fall in the previous month.
        EXPECT_EQ(docNum("NM"), sys::today().month());
        // Only the taxable invoice carries VAT: a net of 100 gives 20 VAT and a total of 120; for
        // every other kind the total equals the net.
        EXPECT_DOUBLE_EQ(docNum("AMAUNT_DDS"), c.docVat);
        EXPECT_DOUBLE_EQ(docNum("AMAUNT_TOTAL"), c.net + c.docVat);
        EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where ORDER_ID = :id"),
                        {{QStringLiteral("id"), doc.orderId}}),
                  c.articles);
        // The article debits the obligation's receivable partida against its revenue.
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from OPER where ORDER_ID = :id and DTCODEANS = :ar and "
                                 "KTCODEANS = :ar7 and DTPARTY_ID = :p and NVALUE = :v and KINDOPER = 10"),
                  {{QStringLiteral("id"), doc.orderId},
                   {QStringLiteral("ar"), ar},
                   {QStringLiteral("ar7"), ar7},
                   {QStringLiteral("p"), part},
                   {QStringLiteral("v"), c.net}}),
            1);
        // Only the taxable invoice has a second article, the VAT one (KINDOPER 5) from vatDebit to
        // vatSales, whose basis is the document's basis with "Начислен ДДС по " put before it.
        if (c.articles == 2) {
            EXPECT_EQ(text(QStringLiteral("select OSN from OPER where ORDER_ID = :id and KINDOPER = 5 and "
                                          "DTCODEANS = :d and KTCODEANS = :k"),
                           {{QStringLiteral("id"), doc.orderId},
                            {QStringLiteral("d"), vatDebit},
                            {QStringLiteral("k"), vatSales}})
                          .trimmed(),
                      QStringLiteral("Начислен ДДС по Такса за минал период"));
        }
        // The partida's debit grows by the net only; the VAT goes to its own accounts and not onto
        // the partida.
        debit[c.taxableObligation ? 0 : 1] += c.net;
        EXPECT_DOUBLE_EQ(num(QStringLiteral("select NDEBIT from PARTY where PART_ID = :id"), part),
                         debit[c.taxableObligation ? 0 : 1]);
        // Only invoices write an invoice row; the cash receipt order and the other document add
        // none.
        EXPECT_EQ(count(QStringLiteral("select count(*) from INVPRO")) - rowsBefore, c.invoiceRow ? 1 : 0);
        if (c.invoiceRow) {
            EXPECT_EQ(invPro("ISFREETAX", doc.orderId), 1);
            // VIDTAX and MASTERDEAL split on whether the obligation is taxable: 3 and 1 for the
            // taxable one, 4 and 0 for the one without VAT.
            EXPECT_EQ(invPro("VIDTAX", doc.orderId), c.taxableObligation ? 3 : 4);
            EXPECT_EQ(invPro("DOGRENT_ID", doc.orderId), kContract);
            EXPECT_EQ(invPro("NOMEND", doc.orderId), 1);
            EXPECT_EQ(invPro("MASTERDEAL", doc.orderId), c.taxableObligation ? 1 : 0);
            EXPECT_DOUBLE_EQ(invPro("AMAUNT_ITEMS", doc.orderId), c.net);
            EXPECT_DOUBLE_EQ(invPro("AMAUNT_DDS", doc.orderId), c.rowVat);
            EXPECT_DOUBLE_EQ(invPro("AMAUNT_TOTAL", doc.orderId), c.rowTotal);
            // The VAT base is the net for a taxable obligation, even on its non-taxable invoice
            // (50), and 0 for the obligation without VAT.
            EXPECT_DOUBLE_EQ(invPro("AMOUNT_DDS_BASE", doc.orderId), c.rowBase);
            EXPECT_EQ(text(QStringLiteral("select coalesce(APPLYOSN, '') from INVPRO where ORDER_ID_M = :id"),
                           {{QStringLiteral("id"), doc.orderId}}),
                      QString::fromUtf8(c.rowApplyOsn));
        }
    }
    EXPECT_EQ(faults(), QStringList());
}

// With DOG_ID 0 and REGTYPE 4 there is no contract to point at, so the document's REGID and the
// invoice row's DOGRENT_ID both take the obligation's own id, and the document carries REGTYPE 4.
TEST_F(TaxDocEntryTest, ObligationWithoutContractIsItsOwnRegisterLink) {
    exec(QStringLiteral("update Taxes set DOG_ID = 0, REGTYPE = 4 where ID = :id"),
         {{QStringLiteral("id"), free}});
    const ledger::PostedDocument doc = post(Input(free, rentdoc::kFreeInvoice, 10));
    EXPECT_EQ(num(QStringLiteral("select REGID from NORDERS where ORDER_ID = :id"), doc.orderId), free);
    EXPECT_EQ(num(QStringLiteral("select REGTYPE from NORDERS where ORDER_ID = :id"), doc.orderId), 4);
    EXPECT_EQ(invPro("DOGRENT_ID", doc.orderId), free);
}

// Each refusal is checked twice: Check must return its exact text, and Post must throw RuleError
// with no row written, measured by written() against the count taken before all the cases.
TEST_F(TaxDocEntryTest, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        bool taxableObligation;
        int kind;
        // A zero net gets the same text as a negative one, since the lower bound is 0.001.
        double net;
        int daysAhead;
        const char* text;
    } cases[] = {
        {"zero net", true, rentdoc::kFreeInvoice, 0, 0,
         "Не се разрешават отрицателни суми или суми по-малки от 0.001 лв."},
        {"negative other document", true, rentdoc::kOtherDocument, -5, 0,
         "Не се разрешават отрицателни суми или суми по-малки от 0.001 лв."},
        {"future date", true, rentdoc::kFreeInvoice, 10, 1, "Датата на документа не може да е бъдеща"},
        {"taxable invoice on an obligation without VAT", false, rentdoc::kTaxableInvoice, 10, 0,
         "Наемното отношение е маркирано като необлагаема сделка!"},
    };
    const int before = written();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rentdoc::Input in = Input(c.taxableObligation ? taxable : free, c.kind, c.net);
        // daysAhead is 0 except in the future-date case, where tomorrow is refused.
        in.date = sys::today().addDays(c.daysAhead);
        EXPECT_EQ(check(in).text, QString::fromUtf8(c.text));
        EXPECT_THROW(post(in), RuleError);
        EXPECT_EQ(written(), before);
    }
    // Dated today is accepted.
    rentdoc::Input today = Input(taxable, rentdoc::kFreeInvoice, 10);
    today.date = sys::today();
    // Today itself is accepted, so only dates after today count as future.
    EXPECT_FALSE(check(today).refused);
}

TEST_F(TaxDocEntryTest, MissingVatAccountsAndPartidaAreRefused) {
    const int before = written();
    // Each of the two VAT accounts is cleared in turn and restored afterwards; either one missing
    // refuses a taxable invoice, while a non-taxable invoice, which writes no VAT article, still
    // passes.
    for (int* account : {&InstitutionConfig.rddsKTMendansCode, &InstitutionConfig.rDDSinMendAnsCode}) {
        const int kept = *account;
        *account = 0;
        EXPECT_EQ(check(Input(taxable, rentdoc::kTaxableInvoice, 10)).text,
                  QStringLiteral("Сделката е облагаема! Не е посочена с-ка за ДДС на продажбите и сметка за "
                                 "начислен но невнесен ДДС!"));
        EXPECT_FALSE(check(Input(taxable, rentdoc::kFreeInvoice, 10)).refused);
        *account = kept;
    }
    // A zero PARTIDR leaves no receivable partida; the refusal comes from Check and again from
    // SaveTaxDocument, which returns false and shows the same text instead of throwing.
    exec(QStringLiteral("update Taxes set PARTIDR = 0 where ID = :id"), {{QStringLiteral("id"), taxable}});
    EXPECT_EQ(check(Input(taxable, rentdoc::kFreeInvoice, 10)).text,
              QStringLiteral("Няма такава партида ДТ"));
    EXPECT_FALSE(taxdoc::SaveTaxDocument(taxdoc::kDues, Input(taxable, rentdoc::kFreeInvoice, 10)));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Няма такава партида ДТ"));
    EXPECT_EQ(written(), before);
}

TEST_F(TaxDocEntryTest, DocumentWithoutItsNumberIsRolledBack) {
    // The counter hands out a document id of 0.
    exec(
        QStringLiteral("update or insert into COUNTERS (NAME, NUM) values ('ORDER_ID', -1) matching (NAME)"));
    const int before = written();
    // Yes to the confirmation, so the save goes as far as asking the counter for a number.
    rec->answers = {ui::Answer::Yes};
    EXPECT_FALSE(taxdoc::SaveTaxDocument(taxdoc::kDues, Input(taxable, rentdoc::kFreeInvoice, 10)));
    // After the number fails, the counter's step and the partida's debit are undone with
    // everything else: NUM stays -1 and NDEBIT stays 0.
    EXPECT_EQ(rec->lastText(), rentdoc::kNumbersFailed);
    EXPECT_EQ(written(), before);
    EXPECT_EQ(count(QStringLiteral("select NUM from COUNTERS where NAME = 'ORDER_ID'")), -1);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NDEBIT from PARTY where PART_ID = :id"), partida(taxable)),
                     0);
}

TEST_F(TaxDocEntryTest, OverpaidModeOnlyWarns) {
    struct Case {
        int mode;
        double dts, kts;
        int next;
    } cases[] = {{0, 0, 0, 0}, {0, 10, 20, 1}, {0, 20, 10, 0}, {1, 0, 0, 1}, {1, 20, 10, 0}, {1, 10, 20, 1}};
    // NextMode by this table: from mode 0 it turns to 1 only when the credit kts is above the
    // debit dts (10 against 20); from mode 1 it goes back to 0 only when the debit is above the
    // credit, and stays 1 when both are 0.
    for (const Case& c : cases)
        EXPECT_EQ(taxdoc::NextMode(c.mode, c.dts, c.kts), c.next) << c.mode << c.dts << c.kts;

    // An opening credit above the debit: the window opens in the overpaid mode, and "Запис" warns.
    exec(QStringLiteral("update Party set KTS = 40 where PART_ID = :p"),
         {{QStringLiteral("p"), partida(taxable)}});
    TfrmAddDocToTaxF f(taxable, 0, 0);
    f.Load();
    EXPECT_EQ(f.mode(), taxdoc::kOverpaid);
    EXPECT_EQ(f.edtPurpose->text(), QStringLiteral("Въвеждане на надплатени суми към момента"));
    const int before = written();
    f.edtInvNum->setText(QStringLiteral("5"));
    f.vAmaunt_items->setValue(10);
    QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    // In this mode the press only warns with kOverpaidOnly: no question is asked and no row is
    // written.
    EXPECT_EQ(rec->texts(), QStringList{taxdoc::kOverpaidOnly});
    EXPECT_EQ(written(), before);
}

TEST_F(TaxDocEntryTest, WindowPostsATaxableInvoice) {
    TfrmAddDocToTaxF f(taxable, 0, 0);
    f.Load();
    EXPECT_EQ(f.edtNDog->text(), QStringLiteral("77/2026"));
    EXPECT_EQ(f.edtDateOk->text(), QStringLiteral("15.01.2026"));
    EXPECT_EQ(f.edtKind->text(), QStringLiteral("Такса смет"));
    // The purpose line names the mode, dues here, against "Въвеждане на надплатени суми към
    // момента" in the overpaid mode.
    EXPECT_EQ(f.edtPurpose->text(), QStringLiteral("Въвеждане на задължения към момента"));
    EXPECT_EQ(f.edtSubject->text(), QStringLiteral("По договора"));
    f.cbVidDoc->setCurrentIndex(rentdoc::kTaxableInvoice);
    f.edtInvNum->setFocus();
    QTest::keyClicks(f.edtInvNum, QStringLiteral("12a 3"));  // letters are not taken
    // Only the letter is dropped; the digits and the space stay, and the number comes back as "12
    // 3" in the final message and in INVOICE_NUM.
    EXPECT_EQ(f.edtInvNum->text(), QStringLiteral("12 3"));
    f.edtOsn->setText(QStringLiteral("Такса за 2026"));
    f.vAmaunt_items->setValue(100);
    // VAT and total are recalculated as soon as the net is set: 100 gives 20 and 120.
    EXPECT_EQ(f.vAmaunt_DDS->text(), FormatSum(20));
    EXPECT_EQ(f.vAmaunt_total->text(), FormatSum(120));
    // The kind changed after the net: VAT and total follow at once.
    f.cbVidDoc->setCurrentIndex(rentdoc::kFreeInvoice);
    EXPECT_EQ(f.vAmaunt_DDS->text(), FormatSum(0));
    f.cbVidDoc->setCurrentIndex(rentdoc::kTaxableInvoice);

    rec->answers = {ui::Answer::Yes};
    QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    // Two messages: the confirmation answered Yes, then the posting's notice, whose end names the
    // document number with its space.
    ASSERT_EQ(rec->messages.size(), 2) << rec->texts().join(u'\n').toStdString();
    EXPECT_EQ(rec->messages[0].text, rentdoc::kConfirm);
    EXPECT_TRUE(rec->messages[1].text.startsWith(QStringLiteral("Осчетоводена е операция ")));
    EXPECT_TRUE(rec->messages[1].text.endsWith(QStringLiteral("[документ N: 12 3 ]")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS where TYPE_O = 10")), 1);
    // The num helper binds its second argument to :id, so the always-true "1 = :id" is there only
    // to give it that parameter.
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("select AMAUNT_DDS from NORDERS where INVOICE_NUM = '12 3' and 1 = :id"), 1), 20);
    // Ready for the next document, with the balance shown.
    EXPECT_EQ(f.edtInvNum->text(), QString());
    EXPECT_EQ(f.vAmaunt_items->value(), 0);
    EXPECT_EQ(f.cbVidDoc->currentIndex(), rentdoc::kFreeInvoice);
    // The first balance field shows 100.00, the net just posted, not the 120 total, because the
    // VAT does not go onto the partida.
    EXPECT_EQ(f.rentFields[0]->text(), QStringLiteral("100.00"));
    EXPECT_EQ(faults(), QStringList());
}

}  // namespace
