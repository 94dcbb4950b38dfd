/*
 * Tests the fee invoice code on two levels. The first level needs no database: it checks how
 * TFeeRows splits long texts, numbers its rows and counts the stock it takes, and how
 * ComputeFeeTotals works out the totals. The second level, on FeeDeskTest, runs the checks made
 * before posting (date, payer, accounts), then a full invoice posting followed row by row, with
 * its balances and its register entry, a bank cash order, month closing, and refusals about stock
 * and invoice numbering that must leave nothing written. The posting tests go through the
 * fixture's post (Prepare, then PostFeeDocumentInteractive) and read the results back with scalar
 * queries or through a second connection.
 */
#include <gtest/gtest.h>

#include "cashdesk/tests/feefixture.h"
#include "foundation/base/rulerror.h"
#include "ledger/postingrun.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/sys/clock.h"

namespace {

using feetest::FeeDeskTest;
using feetest::kExempt;
using feetest::kLimited;
using feetest::kTaxable;

// Two digits of the work year, padded with a zero, e.g. WorkYear 2005 gives "05"; this is the
// suffix of Norders.REF.
QString YearDigits() {
    return QString::number(WorkYear % 100).rightJustified(2, QLatin1Char('0'));
}

// ---------------------------------------------------------------- rows and totals

TEST(FeeRows, LongTextSplitsIntoATextOnlyRowAndTheRowWithTheMoney) {
    // Every money field is non-zero, so the test can show that only the last row of a split
    // carries the money. The same t is reused by every case.
    TTempRec t;
    t.ItemId = 7;
    t.CodeAns = 3;
    t.IsStock = 1;
    t.Unit = QStringLiteral("Бр");
    t.PartText = QStringLiteral("бележка");
    t.Price = 2;
    t.Quantity = 3;
    t.Value = 6;
    t.DdsRate = 20;
    t.DdsBase = 6;
    const QString a75(75, QChar(u'а')), b75(75, QChar(u'б'));
    struct Case {
        const char* what;
        QString text;
        std::vector<QString> names;
    } cases[] = {
        {"75 characters make one row", a75, {a75}},
        {"blanks around the text do not count",
         QStringLiteral("  ") + a75 + QStringLiteral("  "),
         {QStringLiteral("  ") + a75 + QStringLiteral("  ")}},
        {"76 characters make two rows", a75 + QStringLiteral("б"), {a75, QStringLiteral("б")}},
        {"the second row takes at most 75 characters", a75 + b75 + QStringLiteral("в"), {a75, b75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFeeRows rows;
        // At this point t has an empty RowText, because it is cleared at the end of each case, so
        // this first row never splits.
        rows.AddFromTemp(t);  // a first row before, so the numbering runs on
        t.RowText = c.text;
        rows.AddFromTemp(t);
        // Counts one more row than the names because of the first row. The counter follows the
        // number of rows, e.g. 76 characters give rows 2 and 3 and a counter of 3.
        ASSERT_EQ(rows.rows().size(), c.names.size() + 1);
        EXPECT_EQ(rows.counter(), int(c.names.size()) + 1);
        EXPECT_EQ(rows.lastDefCont(), 7);
        for (size_t i = 0; i < c.names.size(); ++i) {
            const TFeeRow& r = rows.rows()[i + 1];
            EXPECT_EQ(r.id, int(i) + 2);
            EXPECT_EQ(r.name, c.names[i]);
            EXPECT_EQ(r.part, QStringLiteral("бележка"));
            EXPECT_EQ(r.codeAns, 3);
            // Text-only rows carry zeros, and the last row carries price 2, quantity 3, value 6
            // and the VAT fields. For example, 76 characters give a75 with 0.00, then "б" with
            // 6.00.
            const bool last = i + 1 == c.names.size();
            EXPECT_EQ(r.value, last ? 6.0 : 0.0);
            EXPECT_EQ(r.amount, last ? 3.0 : 0.0);
            EXPECT_EQ(r.price, last ? 2.0 : 0.0);
            EXPECT_EQ(r.ddsBase, last ? 6.0 : 0.0);
            EXPECT_EQ(r.ddsRate, last ? 20.0 : 0.0);
            EXPECT_EQ(r.hasAmount, last ? 1 : 0);
        }
        t.RowText.clear();
    }
}

TEST(FeeRows, RemovingARowKeepsTheCounterAndCancellingResetsIt) {
    TTempRec t;
    t.RowText = QStringLiteral("ред");
    TFeeRows rows;
    rows.AddFromTemp(t);
    rows.AddFromTemp(t);
    // Remove(0) takes the first row out and Remove(5) finds nothing to remove. The surviving row
    // keeps id 2, and the counter does not go back, so the next row gets id 3.
    rows.Remove(0);
    rows.Remove(5);  // no such row
    ASSERT_EQ(rows.rows().size(), 1u);
    EXPECT_EQ(rows.rows()[0].id, 2);
    EXPECT_EQ(rows.counter(), 2);
    rows.AddFromTemp(t);
    EXPECT_EQ(rows.rows().back().id, 3);
    rows.Clear();
    EXPECT_TRUE(rows.rows().empty());
    EXPECT_EQ(rows.counter(), 0);
}

TEST(FeeRows, TakenCountsTheRowsThatLowerAStock) {
    TTempRec limited;
    limited.ItemId = 3;
    limited.IsStock = 1;
    limited.Quantity = 2;
    // 80 characters split into a text-only row and the row with the quantity. Adding 2 here and 1
    // below gives the 3 that Taken reports for item 3. Item 4 is not a stock item, so it is not in
    // the map.
    limited.RowText = QString(80, QChar(u'д'));  // two rows; only the second takes from the stock
    TTempRec other;
    other.ItemId = 4;
    other.Quantity = 5;
    TFeeRows rows;
    rows.AddFromTemp(limited);
    rows.AddFromTemp(other);
    limited.Quantity = 1;
    rows.AddFromTemp(limited);
    const InvoiceRowTaken taken = rows.Taken();
    EXPECT_EQ(taken.size(), 1);
    EXPECT_DOUBLE_EQ(taken.value(3), 3);
}

TEST(FeeTotals, VatOnceOnTheTaxableRowsRoundedHalfUp) {
    auto row = [](double value, double base) {
        TFeeRow r;
        r.value = value;
        r.ddsBase = base;
        return r;
    };
    struct Case {
        const char* what;
        std::vector<TFeeRow> rows;
        double rate;
        TFeeTotals expected;
    } cases[] = {
        {"taxable and exempt", {row(10, 10), row(5, 0)}, 20, {15, 10, 20, 2, 17}},
        {"VAT of 2.476 rounds up",
         {row(10, 10), row(2.38, 2.38), row(5, 0)},
         20,
         {17.38, 12.38, 20, 2.48, 19.86}},
        {"VAT on the sum, not per row", {row(0.03, 0.03), row(0.03, 0.03)}, 20, {0.06, 0.06, 20, 0.01, 0.07}},
        {"no taxable row", {row(5, 0)}, 20, {5, 0, 0, 0, 5}},
        {"an installation without a rate", {row(10, 10)}, 0, {10, 0, 0, 0, 10}},
        {"no rows", {}, 20, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TFeeTotals t = ComputeFeeTotals(c.rows, c.rate);
        EXPECT_DOUBLE_EQ(t.items, c.expected.items);
        EXPECT_DOUBLE_EQ(t.base, c.expected.base);
        EXPECT_DOUBLE_EQ(t.rate, c.expected.rate);
        EXPECT_DOUBLE_EQ(t.vat, c.expected.vat);
        EXPECT_DOUBLE_EQ(t.total, c.expected.total);
        // In these cases taxable() is true exactly when the VAT is above zero; a rate of 0 reports
        // no rate and no base even for taxable rows.
        EXPECT_EQ(t.taxable(), c.expected.vat > 0);
    }
}

// ---------------------------------------------------------------- checks

TEST_F(FeeDeskTest, DocumentDatesOutsideTheFinancialYearAreRefused) {
    // An unreadable date, an impossible date and an empty text all get the same generic refusal. A
    // date far from the work year is refused with its own text. A date one day outside the year
    // names the boundary it crosses. The date out-parameter is valid only when nothing is refused.
    const QString y = QString::number(WorkYear);
    struct Case {
        QString text;
        QString refusal;
    } cases[] = {
        {QStringLiteral("1.2.") + y, QStringLiteral("Датата на документа не е валидна")},
        {QStringLiteral("31.02.") + y, QStringLiteral("Датата на документа не е валидна")},
        {QString(), QStringLiteral("Датата на документа не е валидна")},
        {QStringLiteral("15.06.1999"), QStringLiteral("Невалидна дата на документа-15.06.1999")},
        {QStringLiteral("31.12.") + QString::number(WorkYear - 1),
         QStringLiteral("Датите на документите не могат да предхождат датата 01.01.") + y},
        {QStringLiteral("01.01.") + QString::number(WorkYear + 1),
         QStringLiteral("Датите на документите не могат да следват датата 31.12.") + y},
        {QStringLiteral("15.06.") + y, QString()},
    };
    for (const Case& c : cases) {
        QDate d;
        EXPECT_EQ(FeeDateRefusal(c.text, &d), c.refusal) << c.text.toStdString();
        EXPECT_EQ(d.isValid(), c.refusal.isEmpty()) << c.text.toStdString();
    }
}

TEST_F(FeeDeskTest, MissingPayerOrAccountsAreRefusedBeforeAnythingIsWritten) {
    TFeeRows rows;
    rows.AddFromTemp(rowOf(kTaxable, 1));
    struct Case {
        const char* what;
        int custId;
        int dtCode;
        int ddsCode;
        QString refusal;
    } cases[] = {
        {"no person", 0, 1, 1, QStringLiteral("Неинициализиран указател(0) към платеца")},
        {"no debit account", 1, 0, 1, QStringLiteral("Не сте избрали сметка ДТ за сделката")},
        {"taxable without a VAT account", 1, 1, 0,
         QStringLiteral("Сделката е облагаема! Не е посочена с-ка за ДДС на продажбите")},
        {"all there", 1, 1, 1, QString()},
    };
    for (const Case& c : cases) {
        TFeeDocument d = document(rows);
        d.custId = c.custId;
        TDTRec dt = accounts(kDocInvoiceAndPko);
        dt.DtCode = c.dtCode;
        dt.DdsCode = c.ddsCode;
        EXPECT_EQ(TFeePosting(d, dt, 20).Refusal(), c.refusal) << c.what;
    }
}

TEST_F(FeeDeskTest, AnUnreadableRowAccountStopsBeforeThePosting) {
    TFeeRows rows;
    TTempRec t = rowOf(kTaxable, 1);
    // No account has code 999, so the row's credit account cannot be read. The RuleError comes out
    // of post, and Norders stays empty.
    t.CodeAns = 999;
    rows.AddFromTemp(t);
    TFeePosting posting(document(rows), accounts(kDocInvoiceAndPko), 20);
    try {
        post(posting);
        FAIL() << "expected a refusal";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Критична грешка при инициализиране на КТ сметка"));
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders")), 0);
}

// ---------------------------------------------------------------- posting

// Two taxable rows and an exempt one with notes: the amounts, the VAT split, every row, the
// numbers and the register row.
TEST_F(FeeDeskTest, InvoiceWithTaxableAndExemptRows) {
    TFeeRows rows;
    // A base of 10 + 2.38 = 12.38, plus the exempt 5, makes 17.38 in items. The VAT of 2.48 then
    // gives 19.86, the figures the Norders checks below expect.
    rows.AddFromTemp(rowOf(kTaxable, 1));                                      // 10.00, taxable
    TTempRec second = rowOf(kTaxable, 2, QStringLiteral("Зала - втори час"));  // 2 x 1.19, taxable
    // rowOf priced the second row at 10 × 2 = 20, so the price, value and base are overwritten to
    // make it 2 × 1.19.
    second.Price = 1.19;
    second.Value = second.DdsBase = 2.38;
    rows.AddFromTemp(second);
    rows.AddFromTemp(rowOf(kExempt, 1));  // 5.00, exempt, with notes
    TFeePosting posting(document(rows), accounts(kDocInvoiceAndPko), InstitutionConfig.RDDSRATE);
    const auto doc = post(posting);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    // kFirstInvoice (123), padded to ten digits.
    const QString number = QStringLiteral("0000000123");
    EXPECT_EQ(posting.number, number);

    // The document.
    const testsupport::Params id = {{QStringLiteral("id"), doc->orderId}};
    auto col = [&](const char* c) {
        return desk->scalar(
            QStringLiteral("select %1 from Norders where ORDER_ID = :id").arg(QLatin1String(c)), id);
    };
    EXPECT_EQ(col("TYPE_O").toInt(), 5);
    EXPECT_DOUBLE_EQ(col("AMAUNT_ITEMS").toDouble(), 17.38);
    EXPECT_DOUBLE_EQ(col("AMAUNT_DDS_BASE").toDouble(), 12.38);
    EXPECT_DOUBLE_EQ(col("AMAUNT_DDS").toDouble(), 2.48);
    EXPECT_DOUBLE_EQ(col("AMAUNT_TOTAL").toDouble(), 19.86);
    EXPECT_DOUBLE_EQ(col("DDSRATE").toDouble(), 20);
    EXPECT_DOUBLE_EQ(col("TAXRATE").toDouble(), 0);
    EXPECT_EQ(col("INVOICE_NUM").toString(), number);
    EXPECT_EQ(col("PKO_NUM").toString(), QString());
    EXPECT_GE(doc->refNum, 1);
    EXPECT_EQ(col("REF_NUM").toInt(), doc->refNum);
    // REF is "F", the posting's reference number, "/" and the two-digit year.
    EXPECT_EQ(col("REF").toString().trimmed(), QStringLiteral("F%1/%2").arg(doc->refNum).arg(YearDigits()));
    EXPECT_EQ(col("EGN").toString(), feetest::kEgn);
    EXPECT_EQ(col("DNOM").toString(), feetest::kEgn);
    EXPECT_EQ(col("BULSTAT").toString(), QStringLiteral("115012340"));
    EXPECT_EQ(col("CUSTNAME").toString(), QStringLiteral("Дунав ЕООД"));
    EXPECT_EQ(col("CUST_ID").toInt(), person);
    EXPECT_EQ(col("UCODE").toInt(), 1);
    EXPECT_EQ(col("OSN").toString(), QStringLiteral("Такси по заявление"));
    // The document's notes were " бележка "; the stored text is trimmed.
    EXPECT_EQ(col("NOTES").toString(), QStringLiteral("бележка"));
    EXPECT_EQ(col("APPLYOSN").toString(), QStringLiteral("чл. 45 от ЗДДС"));
    // DEFKONT holds the document's lastDefCont, which is the item of the last row added, here the
    // exempt one.
    EXPECT_EQ(col("DEFKONT").toInt(), kExempt);
    EXPECT_EQ(col("VIDDOCID").toInt(), 20);
    EXPECT_EQ(col("KINDPAIMENT").toInt(), 0);
    EXPECT_EQ(col("NM").toInt(), sys::today().month());
    EXPECT_EQ(col("NY").toInt(), WorkYear);
    EXPECT_EQ(col("DATE_O").toDate(), posting.document().date);

    // The rows in order, then the VAT row, each with its month operation number.
    fb::Database db;
    // A connection of its own, which reads the Oper rows in the order of their month operation
    // numbers (OMN).
    db.open(testsupport::connectParams(dbPath));
    fb::Transaction tr(db);
    tr.start();
    fb::Query q(tr, QStringLiteral("select * from Oper where ORDER_ID = :id order by OMN"));
    q.bind(QStringLiteral("id"), doc->orderId).exec();
    struct Line {
        double value;
        int credit;
        QString osn, ktPart, measure;
        double amount, price, ddsRate, ddsBase;
        int defKont;
    };
    // The three item rows come in the order they were added, then the VAT row. Every row is
    // debited to cash. The VAT row has no measure and quantity 0, and its price equals its value.
    const Line expected[] = {
        {10, fees, QStringLiteral("Ползване на зала"), QString(), QStringLiteral("Бр"), 1, 10, 20, 10,
         kTaxable},
        {2.38, fees, QStringLiteral("Зала - втори час"), QString(), QStringLiteral("Бр"), 2, 1.19, 20, 2.38,
         kTaxable},
        {5, services, QStringLiteral("Скица"), QStringLiteral("по заявление 12"), QStringLiteral("Бр"), 1, 5,
         0, 0, kExempt},
        {2.48, vat, QStringLiteral("Начислен ДДС на прод."), QString(), QString(), 0, 2.48, 0, 0, 0},
    };
    int omn = 0;
    for (const Line& e : expected) {
        ASSERT_TRUE(q.next());
        SCOPED_TRACE(e.osn.toStdString());
        EXPECT_DOUBLE_EQ(q.value(QStringLiteral("NVALUE")).toDouble(), e.value);
        EXPECT_EQ(q.value(QStringLiteral("DTCODEANS")).toInt(), cash);
        EXPECT_EQ(q.value(QStringLiteral("KTCODEANS")).toInt(), e.credit);
        EXPECT_EQ(q.value(QStringLiteral("OSN")).toString(), e.osn);
        EXPECT_EQ(q.value(QStringLiteral("KTPART")).toString(), e.ktPart);
        EXPECT_EQ(q.value(QStringLiteral("MEASURE")).toString().trimmed(), e.measure);
        EXPECT_DOUBLE_EQ(q.value(QStringLiteral("AMOUNT")).toDouble(), e.amount);
        EXPECT_DOUBLE_EQ(q.value(QStringLiteral("PRICE")).toDouble(), e.price);
        EXPECT_DOUBLE_EQ(q.value(QStringLiteral("DDS_RATE")).toDouble(), e.ddsRate);
        EXPECT_DOUBLE_EQ(q.value(QStringLiteral("DDS_BASE")).toDouble(), e.ddsBase);
        EXPECT_EQ(q.value(QStringLiteral("DEFKONT")).toInt(), e.defKont);
        EXPECT_EQ(q.value(QStringLiteral("KINDOPER")).toInt(), 5);
        EXPECT_EQ(q.value(QStringLiteral("DTKINDPART")).toInt(), 0);
        EXPECT_EQ(q.value(QStringLiteral("KTKINDPART")).toInt(), 0);
        EXPECT_EQ(q.value(QStringLiteral("DATE_R")).toDate(), posting.document().date);
        // The OMN of each row must be strictly greater than that of the row before it.
        EXPECT_GT(q.value(QStringLiteral("OMN")).toInt(), omn);
        omn = q.value(QStringLiteral("OMN")).toInt();
    }
    EXPECT_FALSE(q.next());
    q.close();
    tr.commit();

    // The balances: the cash account takes the total, the VAT account the VAT.
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("select NDEBIT from Ans where CODE = :c"), {{QStringLiteral("c"), cash}}), 19.86);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("select NKREDIT from Ans where CODE = :c"), {{QStringLiteral("c"), vat}}), 2.48);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("select NKREDIT from Ans where CODE = :c"), {{QStringLiteral("c"), fees}}), 12.38);

    // The register row.
    auto inv = [&](const char* c) {
        return desk->scalar(
            QStringLiteral("select %1 from Invoices where ORDER_ID = :id").arg(QLatin1String(c)), id);
    };
    EXPECT_EQ(count(QStringLiteral("select count(*) from Invoices")), 1);
    EXPECT_EQ(inv("INVNUM").toString(), number);
    // The register's REGNUM repeats the document's REF.
    EXPECT_EQ(inv("REGNUM").toString(), col("REF").toString().trimmed());
    EXPECT_EQ(inv("INVDATE").toDate(), posting.document().date);
    EXPECT_EQ(inv("MASTERDEAL").toInt(), 0);
    EXPECT_EQ(inv("VIDDOCID").toInt(), 20);
    EXPECT_EQ(inv("DANTYPE").toString(), QStringLiteral("01"));
    EXPECT_EQ(inv("SUPPNAME").toString(), QStringLiteral("Дунав ЕООД"));
    EXPECT_EQ(inv("CUST_ID").toInt(), person);
    EXPECT_DOUBLE_EQ(inv("AMOUNT_ITEMS").toDouble(), 17.38);
    EXPECT_DOUBLE_EQ(inv("AMOUNT_DDS").toDouble(), 2.48);
    EXPECT_DOUBLE_EQ(inv("AMOUNT_TOTAL").toDouble(), 19.86);
    EXPECT_DOUBLE_EQ(inv("AMOUNT_DDS_BASE").toDouble(), 12.38);
    EXPECT_EQ(inv("ISVALID").toInt(), 1);
    EXPECT_EQ(inv("ISPAID").toInt(), 1);
    EXPECT_EQ(inv("ISSENT").toInt(), 0);

    // The user saw the confirmation and the success message.
    EXPECT_EQ(rec->texts(),
              (QStringList{QStringLiteral("Потвърдете осчетоводяването"),
                           QStringLiteral("Осчетоводена е операция %1/%2 за месец %3 [док. N: %4 ]")
                               .arg(doc->refNum)
                               .arg(posting.document().dateText)
                               .arg(sys::today().month())
                               .arg(number)}));
}

TEST_F(FeeDeskTest, CashOrderAloneByBankTransfer) {
    TFeeRows rows;
    // Two exempt rows at 5 make 10 with no VAT. A cash order alone gets the "P" prefix, stores the
    // posting's number as both its invoice and cash order number, and makes no register row.
    rows.AddFromTemp(rowOf(kExempt, 2));
    TFeePosting posting(document(rows, kPayBank), accounts(kDocPkoOnly, kPayBank), 20);
    const auto doc = post(posting);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    const testsupport::Params id = {{QStringLiteral("id"), doc->orderId}};
    auto col = [&](const char* c) {
        return desk->scalar(
            QStringLiteral("select %1 from Norders where ORDER_ID = :id").arg(QLatin1String(c)), id);
    };
    EXPECT_EQ(col("TYPE_O").toInt(), 1);
    EXPECT_EQ(col("REF").toString().trimmed(), QStringLiteral("P%1/%2").arg(doc->refNum).arg(YearDigits()));
    EXPECT_FALSE(posting.number.isEmpty());
    EXPECT_EQ(col("INVOICE_NUM").toString().trimmed(), posting.number);
    EXPECT_EQ(col("PKO_NUM").toString(), posting.number);
    EXPECT_EQ(col("KINDPAIMENT").toInt(), 1);
    EXPECT_DOUBLE_EQ(col("AMAUNT_TOTAL").toDouble(), 10);
    EXPECT_DOUBLE_EQ(col("AMAUNT_DDS").toDouble(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oper")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oper where KINDOPER = 1 and DTKINDPART = 1 and "
                                   "DTCODEANS = :b"),
                    {{QStringLiteral("b"), bank}}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Invoices")), 0);
    // No invoice number was taken.
    EXPECT_EQ(count(QStringLiteral("select INVFROMNUM from CFG")), feetest::kFirstInvoice);
}

TEST_F(FeeDeskTest, ClosedCurrentMonthRefusesWhateverTheDocumentDate) {
    const int month = sys::today().month();
    // The month before the current one, or February when the current month is January.
    const int other = month == 1 ? 2 : month - 1;
    struct Case {
        const char* what;
        int closed;
        int documentMonth;
        bool posts;
    } cases[] = {
        {"a document of a closed month while the current month is open", other, other, true},
        {"a document of an open month while the current month is closed", month, other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closeMonth(c.closed);
        rec->messages.clear();
        TFeeRows rows;
        rows.AddFromTemp(rowOf(kExempt, 1));
        TFeeDocument d = document(rows);
        d.date = QDate(WorkYear, c.documentMonth, 1);
        TFeePosting posting(d, accounts(kDocPkoOnly), 20);
        const int before = count(QStringLiteral("select count(*) from Norders"));
        EXPECT_EQ(post(posting).has_value(), c.posts);
        EXPECT_EQ(count(QStringLiteral("select count(*) from Norders")), before + (c.posts ? 1 : 0));
        if (!c.posts) {
            EXPECT_EQ(rec->texts(), QStringList{ledger::kClosedMonthText});
        }
    }
}

// A long row of a limited item: the text-only first row posts an article of 0.00, and only
// the second lowers the stock.
TEST_F(FeeDeskTest, LongRowOfALimitedItemLowersTheStockOnce) {
    TFeeRows rows;
    // 80 characters split into a text-only row of 0.00 on item 3 and a row of 2 × 4 = 8.00; only
    // the second takes the stock from 3 down to 1.
    rows.AddFromTemp(rowOf(kLimited, 2, QString(80, QChar(u'м'))));
    TFeePosting posting(document(rows), accounts(kDocPkoOnly), 20);
    ASSERT_TRUE(post(posting).has_value()) << rec->lastText().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oper where NVALUE = 0 and DEFKONT = 3")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oper where NVALUE = 8 and AMOUNT = 2")), 1);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMOUNT from DefCont where ID = 3")), 1);
}

// Rows of a limited item are lowered only while enough remains, also when the document holds
// several rows of it; otherwise nothing of the document stays.
TEST_F(FeeDeskTest, StockThatDoesNotCoverTheRowsRollsTheDocumentBack) {
    TFeeRows rows;
    // Each row would fit the stock of 3 alone, but together they need 4. The second row finds 1
    // left, which is the quantity the refusal names.
    rows.AddFromTemp(rowOf(kLimited, 2));
    rows.AddFromTemp(rowOf(kLimited, 2));
    TFeePosting posting(document(rows), accounts(kDocInvoiceAndPko), 20);
    try {
        post(posting);
        FAIL() << "expected the stock refusal";
    } catch (const RuleError& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Нямате наличното количество за продажбата. Налично количество в базата=1.00"));
    }
    // The stock speaks for itself; the failure text would invite a retry that cannot help.
    EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Внимание"));
    EXPECT_EQ(rec->lastText(),
              QStringLiteral("Нямате наличното количество за продажбата. Налично количество в базата=1.00"));
    EXPECT_FALSE(rec->texts().contains(feetexts::kPostingFailed));
    // Nothing stays: no document, rows, register entry or OperM row. The stock is back at 3, the
    // invoice number was not used, and the write transaction is not left open.
    for (const char* table : {"Norders", "Oper", "Invoices", "OperM"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 0) << table;
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMOUNT from DefCont where ID = 3")), 3);
    EXPECT_EQ(count(QStringLiteral("select INVFROMNUM from CFG")), feetest::kFirstInvoice);
    EXPECT_FALSE(datam->trWrite.isActive());
}

// Two desks composed a row of the last 3 pieces each while the stock allowed it; the first
// posts, and the second is refused inside its posting with the stock left.
TEST_F(FeeDeskTest, StockRunningOutBetweenTwoDesks) {
    TFeeRows rowsA, rowsB;
    rowsA.AddFromTemp(rowOf(kLimited, 2));
    rowsB.AddFromTemp(rowOf(kLimited, 2));

    TFeePosting first(document(rowsA), accounts(kDocPkoOnly), 20);
    ASSERT_TRUE(post(first).has_value()) << rec->lastText().toStdString();
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMOUNT from DefCont where ID = 3")), 1);

    // Desk B is a second connection with a poster of its own. Its row was composed while 3 pieces
    // remained, but desk A's post left 1, so the refusal comes from Post, not from composing the
    // row.
    fb::Database other;
    other.open(testsupport::connectParams(dbPath));
    fb::Transaction tr(other);
    tr.start();
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), WorkYear, 2, sys::today()});
    TFeePosting second(document(rowsB), accounts(kDocPkoOnly), 20);
    second.Prepare(tr);
    try {
        second.Post(poster);
        FAIL() << "expected the stock refusal";
    } catch (const RuleError& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Нямате наличното количество за продажбата. Налично количество в базата=1.00"));
    }
    // After the rollback only desk A's document and its one operation remain, and the stock is
    // still 1.
    tr.rollback();
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oper")), 1);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMOUNT from DefCont where ID = 3")), 1);
}

// A refusal inside the posting that the user can act on shows its own words, not the failure
// text that invites a retry, and writes nothing: the invoice counter at 0 or its range used up
// (the numbering's message, then the invoice's with the number it got), and the stock of a
// limited item sold by another desk between the row and the posting.
TEST_F(FeeDeskTest, RefusalsInsideThePostingShowTheirOwnReasonAndWriteNothing) {
    const QString counter = QStringLiteral(
        "Номера на фактурата не е валиден! Проверете в настройка обхвата на номера за фактури");
    const QString invalid = QStringLiteral("Номера на фактурата не е валиден!=");
    const QString stock =
        QStringLiteral("Нямате наличното количество за продажбата. Налично количество в базата=1.00");
    struct Case {
        const char* what;
        QString setup;  // what the configuration or another desk did meanwhile
        int item;
        QStringList shown;
    } cases[] = {
        {"invoice counter at 0",
         QStringLiteral("update CFG set INVFROMNUM = 0, INVTONUM = null"),
         kTaxable,
         {counter, invalid}},
        {"invoice range used up",
         QStringLiteral("update CFG set INVFROMNUM = 124, INVTONUM = 123"),
         kTaxable,
         {counter, invalid}},
        {"stock sold by another desk",
         QStringLiteral("update DefCont set AMOUNT = 1 where ID = 3"),
         kLimited,
         {stock}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case first restores the counter and the stock, because the case before it changed
        // one of them.
        desk->exec(QStringLiteral("update CFG set INVFROMNUM = :n, INVTONUM = null"),
                   {{QStringLiteral("n"), feetest::kFirstInvoice}});
        desk->exec(QStringLiteral("update DefCont set AMOUNT = 3 where ID = 3"));
        TFeeRows rows;
        rows.AddFromTemp(rowOf(c.item, 2));
        TFeePosting posting(document(rows), accounts(kDocInvoiceAndPko), 20);
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        posting.Prepare(tr);
        tr.commit();
        // The change comes after Prepare has committed, which stands for the configuration or
        // another desk acting between composing the document and posting it. INVFROMNUM is read
        // after that change, so the check below shows the post did not move it.
        desk->exec(c.setup);
        const int invFrom = count(QStringLiteral("select INVFROMNUM from CFG"));
        rec->messages.clear();
        // The interactive post shows the reason and still throws RuleError.
        EXPECT_THROW(PostFeeDocumentInteractive(posting), RuleError);
        const QStringList texts = rec->texts();
        ASSERT_GE(texts.size(), c.shown.size());
        EXPECT_EQ(texts.mid(texts.size() - c.shown.size()), c.shown);
        EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Внимание"));
        EXPECT_FALSE(texts.contains(feetexts::kPostingFailed));
        // Even POSTING_TOKEN stays empty, so the refused posting left nothing behind.
        for (const char* table : {"Norders", "Oper", "Invoices", "POSTING_TOKEN"})
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 0) << table;
        EXPECT_EQ(count(QStringLiteral("select INVFROMNUM from CFG")), invFrom);
        EXPECT_FALSE(datam->trWrite.isActive());
    }
}

}  // namespace
