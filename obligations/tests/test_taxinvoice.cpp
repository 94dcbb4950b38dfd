// An obligation invoiced ahead of its payment, posted as the window posts it.

#include <gtest/gtest.h>

#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "ledger/postingrun.h"
#include "obligations/taxinvoice.h"
#include "obligations/tests/taxaccfixture.h"
#include "platform/sys/clock.h"

namespace {

using obligationstest::TaxAccTest;

QString Today() {
    return sys::today().toString(QStringLiteral("dd.MM.yyyy"));
}

class TaxInvoiceTest : public TaxAccTest {
  protected:
    // Turns on the institution's global VAT registration flag after the base setup. TearDown
    // clears it before the base teardown so that later tests start unregistered again.
    void SetUp() override {
        TaxAccTest::SetUp();
        InstitutionConfig.RIsDDS = 1;
    }
    void TearDown() override {
        InstitutionConfig.RIsDDS = 0;
        TaxAccTest::TearDown();
    }
    // The rows of the row dialog, each with its text, amount and VAT mark.
    static std::vector<TFeeRow> Rows(std::initializer_list<std::tuple<QString, double, bool>> rows) {
        // Each triple must pass FillRow with no refusal text. AddFromTemp may then split it into
        // several rows, so the returned vector can be longer than the list given.
        TFeeRows r;
        for (const auto& [text, amount, vat] : rows) {
            TTempRec t;
            EXPECT_FALSE(taxinv::FillRow(text, amount, vat, t).has_value());
            r.AddFromTemp(t);
        }
        return r.rows();
    }
    taxinv::Input Input(int obligation, std::vector<TFeeRow> rows, const QString& applyOsn = QString()) {
        // The date and month are today's, so the document falls in the current month, which is
        // open. The applyOsn field stays empty unless a legal basis for untaxed rows is passed in.
        taxinv::Input in;
        in.obligationId = obligation;
        in.rows = std::move(rows);
        in.dateText = Today();
        in.notes = QStringLiteral("по искане");
        in.applyOsn = applyOsn;
        in.month = sys::today().month();
        return in;
    }
    // Runs a query that returns one value, with :id bound to the given order id.
    fb::Value col(const QString& sql, int orderId) {
        return desk->scalar(sql, {{QStringLiteral("id"), orderId}});
    }
};

TEST_F(TaxInvoiceTest, TwoRowsOneTaxable) {
    // One taxable row of 100 and one untaxed row of 50. At the VAT rate of 20 this gives items
    // 150, VAT 20 and total 170.
    const auto posted = taxinv::PostTaxInvoice(Input(
        taxable,
        Rows({{QStringLiteral("Такса за март"), 100, true}, {QStringLiteral("Такса за април"), 50, false}})));
    ASSERT_TRUE(posted.has_value()) << rec->texts().join(u'\n').toStdString();
    const int id = posted->doc.orderId;
    // The posting counts as taxable here because at least one row carries VAT.
    EXPECT_TRUE(posted->taxable);
    auto n = [&](const char* sql) { return col(QString::fromUtf8(sql), id); };
    EXPECT_TRUE(n("select REF from NORDERS where ORDER_ID = :id").toString().startsWith(QLatin1Char('T')));
    // Three columns are packed into one number so that a single query checks all three. Here
    // 5*1000 + 4*100 + 20 = 5420 reads as TYPE_O 5, KINDPAIMENT 4 and VIDDOCID 20.
    EXPECT_EQ(
        n("select TYPE_O * 1000 + KINDPAIMENT * 100 + VIDDOCID from NORDERS where ORDER_ID = :id").toInt(),
        5420);
    // 1*1000 + 1 = 1001, so REGTYPE is 1 and ARTICLEID is 1.
    EXPECT_EQ(n("select REGTYPE * 1000 + ARTICLEID from NORDERS where ORDER_ID = :id").toInt(), 1001);
    EXPECT_EQ(n("select REGID from NORDERS where ORDER_ID = :id").toInt(), taxable);
    // The basis text carries the trimmed invoice number and today's date, formatted as Today
    // formats it.
    EXPECT_EQ(n("select OSN from NORDERS where ORDER_ID = :id").toString(),
              QStringLiteral("Дължима сума по док.N:%1/%2").arg(posted->invoiceNumber.trimmed(), Today()));
    EXPECT_DOUBLE_EQ(n("select AMAUNT_ITEMS from NORDERS where ORDER_ID = :id").toDouble(), 150);
    // The VAT of 20 comes only from the taxable row's base of 100. The untaxed 50 adds to the
    // items but not to the VAT.
    EXPECT_DOUBLE_EQ(n("select AMAUNT_DDS from NORDERS where ORDER_ID = :id").toDouble(), 20);
    EXPECT_DOUBLE_EQ(n("select AMAUNT_DDS_BASE from NORDERS where ORDER_ID = :id").toDouble(), 100);
    // Two rows of kind 5 on the receivable partida and the VAT article.
    EXPECT_EQ(
        desk->scalar(QStringLiteral("select count(*) from OPER where ORDER_ID = :id and KINDOPER = 5 and "
                                    "DTCODEANS = :dt and KTCODEANS = :kt"),
                     {{QStringLiteral("id"), id}, {QStringLiteral("dt"), ar}, {QStringLiteral("kt"), ar7}})
            .toInt(),
        2);
    // Exactly one VAT row of 20 is posted, from vatDebit to vatSales.
    EXPECT_EQ(
        desk->scalar(QStringLiteral("select count(*) from OPER where ORDER_ID = :id and DTCODEANS = :dt and "
                                    "KTCODEANS = :kt and NVALUE = 20"),
                     {{QStringLiteral("id"), id},
                      {QStringLiteral("dt"), vatDebit},
                      {QStringLiteral("kt"), vatSales}})
            .toInt(),
        1);
    // The obligation's receivable partida is debited with the items without VAT, 150.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NDEBIT from PARTY where PART_ID = :id"), partida(taxable)),
                     150);
    // Nothing goes to OPERM or INVOICES. The invoice issued ahead is kept only in INVPRO.
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPERM")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from INVOICES")), 0);
    auto inv = [&](const char* c) {
        return col(QStringLiteral("select %1 from INVPRO where ORDER_ID_M = :id").arg(QLatin1String(c)), id);
    };
    EXPECT_EQ(inv("count(*)").toInt(), 1);
    // 1031 = 1*1000 + 3*10 + 1, with each column taken as a single digit.
    EXPECT_EQ(inv("ISFREETAX * 1000 + VIDTAX * 10 + CREATEBYHAND").toInt(), 1031);
    // 10 means MASTERDEAL is 1 and ISLIXINV is 0, which marks an ordinary invoice rather than an
    // interest one.
    EXPECT_EQ(inv("MASTERDEAL * 10 + ISLIXINV").toInt(), 10);
    EXPECT_EQ(inv("DOGRENT_ID").toInt(), kContract);
    EXPECT_EQ(inv("INVNUM").toString(), posted->invoiceNumber);
    EXPECT_DOUBLE_EQ(inv("AMAUNT_ITEMS").toDouble(), 150);
    EXPECT_DOUBLE_EQ(inv("AMAUNT_DDS").toDouble(), 20);
    // The total is 170, that is items 150 plus VAT 20.
    EXPECT_DOUBLE_EQ(inv("AMAUNT_TOTAL").toDouble(), 170);
    EXPECT_DOUBLE_EQ(inv("DDSRATE").toDouble(), 20);
    // The sales journal needs the base, not the sum of all rows.
    EXPECT_DOUBLE_EQ(inv("AMOUNT_DDS_BASE").toDouble(), 100);
    // The test fails if the fixture recorded any fault, with every fault text shown.
    EXPECT_TRUE(faults().isEmpty()) << faults().join(u'\n').toStdString();
}

TEST_F(TaxInvoiceTest, ALongTextMakesTwoRowsTheFirstOfZero) {
    // Seventy-six characters, one more than a row's text can hold.
    const QString text = QString(76, QChar(u'а'));
    const std::vector<TFeeRow> rows = Rows({{text, 30, true}});
    // The text is split into two rows. The first holds 75 characters with value 0, and the second
    // holds the last character.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name.size(), 75);
    EXPECT_DOUBLE_EQ(rows[0].value, 0);
    EXPECT_EQ(rows[1].name, QStringLiteral("а"));
    // A text of exactly 75 characters stays one row, so 75 is the limit.
    EXPECT_EQ(Rows({{QString(75, QChar(u'а')), 30, true}}).size(), 1u);
    const auto posted = taxinv::PostTaxInvoice(Input(taxable, rows));
    ASSERT_TRUE(posted.has_value()) << rec->texts().join(u'\n').toStdString();
    // The zero-valued first row still posts its own OPER row of kind 5 with NVALUE 0.
    EXPECT_EQ(
        desk->scalar(QStringLiteral("select count(*) from OPER where ORDER_ID = :id and KINDOPER = 5 and "
                                    "NVALUE = 0"),
                     {{QStringLiteral("id"), posted->doc.orderId}})
            .toInt(),
        1);
    EXPECT_TRUE(faults().isEmpty()) << faults().join(u'\n').toStdString();
}

TEST_F(TaxInvoiceTest, UntaxedRowsOfATaxableObligationNeedTheLegalBasis) {
    const auto rows = Rows({{QStringLiteral("Такса"), 40, false}});
    // An obligation that is only untaxed, posted without a legal basis, is refused with the basis
    // message. Nothing is written.
    EXPECT_FALSE(taxinv::PostTaxInvoice(Input(taxable, rows)).has_value());
    EXPECT_EQ(
        rec->lastText(),
        QStringLiteral("За необлагаеми сделки задължително посочете основание за неначисляване на ДДС"));
    EXPECT_EQ(written(), 0);
    // The same rows with a basis are accepted. There is no VAT, so the total equals the items (40)
    // and only one OPER row is posted, with no VAT row.
    const auto posted = taxinv::PostTaxInvoice(Input(taxable, rows, QStringLiteral("чл.45 ЗДДС")));
    ASSERT_TRUE(posted.has_value()) << rec->texts().join(u'\n').toStdString();
    EXPECT_FALSE(posted->taxable);
    const int id = posted->doc.orderId;
    EXPECT_DOUBLE_EQ(
        col(QStringLiteral("select AMAUNT_DDS from INVPRO where ORDER_ID_M = :id"), id).toDouble(), 0);
    EXPECT_DOUBLE_EQ(
        col(QStringLiteral("select AMAUNT_TOTAL from INVPRO where ORDER_ID_M = :id"), id).toDouble(), 40);
    EXPECT_EQ(col(QStringLiteral("select count(*) from OPER where ORDER_ID = :id"), id).toInt(), 1);
}

TEST_F(TaxInvoiceTest, TheInterestKindUsesTheInterestPartidaAndL) {
    // An interest row is untaxed, so it needs the legal basis as well.
    taxinv::Input in = Input(taxable, Rows({{QStringLiteral("Лихва"), 12, false}}), QStringLiteral("чл.45"));
    in.kind = taxinv::Kind::Interest;
    const auto posted = taxinv::PostTaxInvoice(in);
    ASSERT_TRUE(posted.has_value()) << rec->texts().join(u'\n').toStdString();
    const int id = posted->doc.orderId;
    EXPECT_TRUE(col(QStringLiteral("select REF from NORDERS where ORDER_ID = :id"), id)
                    .toString()
                    .startsWith(QLatin1Char('L')));
    EXPECT_EQ(col(QStringLiteral("select ISLIXINV from INVPRO where ORDER_ID_M = :id"), id).toInt(), 1);
    // The interest is credited to al7, in place of ar7, which the obligation kind uses.
    EXPECT_EQ(col(QStringLiteral("select KTCODEANS from OPER where ORDER_ID = :id"), id).toInt(), al7);
    // The debit goes to the obligation's PARTIDL partida, not to its receivable partida.
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("select NDEBIT from PARTY where PART_ID = :id"), partida(taxable, "PARTIDL")), 12);
    // An obligation without an interest partida.
    in.obligationId = free;
    EXPECT_FALSE(taxinv::PostTaxInvoice(in).has_value());
    EXPECT_EQ(rec->lastText(), QStringLiteral("Липсва партида за сметката лихви(неустойки) по наема"));
    EXPECT_TRUE(faults().isEmpty()) << faults().join(u'\n').toStdString();
}

TEST_F(TaxInvoiceTest, DateAndMonthRefusalsWriteNothing) {
    struct Case {
        const char* name;
        QString date;
        bool closeMonth;
        QString text;
    };
    // Dates outside the working year are refused by whichever bound they cross. A closed current
    // month is refused with the ledger's own text.
    std::vector<Case> cases = {
        {"before the year", QStringLiteral("31.12.2025"), false,
         QStringLiteral("Датите на документите не могат да предхождат датата 01.01.2026")},
        {"after the year", QStringLiteral("01.01.2027"), false,
         QStringLiteral("Датите на документите не могат да следват датата 31.12.2026")},
        {"closed current month", Today(), true, ledger::kClosedMonthText},
    };
    const QDate tomorrow = sys::today().addDays(1);
    // The future case is added only when tomorrow is still in the working year. Otherwise the date
    // would hit the after-the-year refusal instead.
    if (tomorrow.year() == WorkYear)
        cases.push_back({"future", tomorrow.toString(QStringLiteral("dd.MM.yyyy")), false,
                         QStringLiteral("Датата на документа не може да е бъдеща")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This closes the month by setting column M<month> for the working year in MEND. The
        // matching on NY keeps one row per year.
        if (c.closeMonth)
            exec(QStringLiteral("update or insert into MEND (NY, M%1) values (:ny, 1) matching (NY)")
                     .arg(sys::today().month()),
                 {{QStringLiteral("ny"), WorkYear}});
        taxinv::Input in = Input(taxable, Rows({{QStringLiteral("Такса"), 10, true}}));
        in.dateText = c.date;
        // Cleared so that lastText belongs to this case alone.
        rec->messages.clear();
        EXPECT_FALSE(taxinv::PostTaxInvoice(in).has_value());
        EXPECT_EQ(rec->lastText(), c.text);
        EXPECT_EQ(written(), 0);
        // MEND is emptied so that a closed month does not carry over into the next case.
        exec(QStringLiteral("delete from MEND"));
    }
}

TEST_F(TaxInvoiceTest, TheRowDialogsRefusals) {
    TTempRec t;
    // Empty text is refused, here with an amount present.
    EXPECT_EQ(taxinv::FillRow(QString(), 5, false, t), QStringLiteral("Не сте въвели текст за задължението"));
    // Amounts are rounded to hundredths, so 0.004 becomes 0 and is refused as not entered. In the
    // same way 10.504 becomes 10.5 below.
    EXPECT_EQ(taxinv::FillRow(QStringLiteral("x"), 0.004, false, t),
              QStringLiteral("Невъведен размер на задължението"));
    // Surrounding spaces are trimmed from the text. The unit is set with a leading space.
    ASSERT_FALSE(taxinv::FillRow(QStringLiteral("  Такса  "), 10.504, true, t).has_value());
    EXPECT_EQ(t.RowText, QStringLiteral("Такса"));
    EXPECT_EQ(t.Unit, QStringLiteral(" Бр."));
    EXPECT_DOUBLE_EQ(t.Value, 10.5);
    // For a taxable row, the VAT base equals its rounded value.
    EXPECT_DOUBLE_EQ(t.DdsBase, 10.5);
    EXPECT_EQ(t.HasDds, 1);
}

}  // namespace
