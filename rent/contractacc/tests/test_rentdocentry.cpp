// Documents added to a rent contract on a real database: each kind with its articles, its
// partida and its monthly-invoice row; the refusals, which write nothing; the VAT that follows
// the kind at the save; and the checks made again inside the posting's transaction.

#include <gtest/gtest.h>

#include "foundation/base/rulerror.h"
#include "platform/sys/clock.h"
#include "rent/contractacc/rentdocentry.h"
#include "rent/invoice/tests/invdesk.h"
#include "tests/support/testsupport.h"

using invtest::u;

// Failures show the texts themselves.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}

namespace {

// Two contracts: vatContract is made with VAT and freeContract without, through Contract's third
// argument.
class RentDocEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        d = std::make_unique<invtest::InvDesk>();
        vatContract = d->Contract(1, 5, true);
        freeContract = d->Contract(2, 5, false);
        d->ui->messages.clear();  // the conclusion's questions
    }
    void TearDown() override { d.reset(); }

    // The date is three days back so the future-date check passes. The default number 1234 is why
    // cash orders and other documents show PKO_NUM 1234.
    static rentdoc::Input Input(int contract, int kind, double net, const char* number = "1234") {
        rentdoc::Input in;
        in.holderId = contract;
        in.kind = kind;
        in.number = u(number);
        in.date = sys::today().addDays(-3);
        in.osn = u("Наем за минал период");
        in.net = net;
        in.notes = u("бележка");
        in.applyOsn = u("чл.45 ЗДДС");
        return in;
    }
    // Only the entry's checks run, in a transaction of their own that is committed without writing
    // anything; the refusal is returned.
    rentdoc::Refusal Check(const rentdoc::Input& in) {
        rentdoc::TRentDocEntry e(in);
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        const rentdoc::Refusal r = e.Check(tr);
        tr.commit();
        return r;
    }
    // commit is reached only if Post returns, so a RuleError thrown by Post skips it.
    ledger::PostedDocument Post(const rentdoc::Input& in) {
        rentdoc::TRentDocEntry e(in);
        fb::Transaction& tr = Datam->trWrite;
        fb::TransactionGuard guard(tr);
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        const ledger::PostedDocument doc = e.Post(poster);
        guard.commit();
        return doc;
    }
    double Num(const char* sql, int id) { return d->scalar(u(sql), {{u("id"), id}}).toDouble(); }
    // Adds the NORDERS, OPER and INVPRO rows in one query, so a write to any of them raises the
    // total.
    int Written() {
        return d->count(
            u("select (select count(*) from NORDERS) + (select count(*) from OPER) + "
              "(select count(*) from INVPRO) from RDB$DATABASE"));
    }

    std::unique_ptr<invtest::InvDesk> d;
    int vatContract = 0, freeContract = 0;
};

TEST(RentDocAmounts, OnlyATaxableInvoiceCarriesVat) {
    struct Case {
        int kind;
        double net, vat, total, rate;
    } cases[] = {
        {rentdoc::kFreeInvoice, 100, 0, 100, 0},
        {rentdoc::kTaxableInvoice, 100, 20, 120, 20},
        {rentdoc::kTaxableInvoice, 10.05, 2.01, 12.06, 20},
        {rentdoc::kCashOrder, 100, 0, 100, 0},
        {rentdoc::kOtherDocument, -40, 0, -40, 0},
        {rentdoc::kTaxableInvoice, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Only kTaxableInvoice takes VAT: 10.05 × 20% = 2.01 and the total is 12.06. A taxable net
        // of 0 gives rate 0, and another document keeps its −40 as it is.
        const rentdoc::Amounts a = rentdoc::ComputeAmounts(c.kind, c.net, 20);
        EXPECT_DOUBLE_EQ(a.vat, c.vat) << c.kind << " " << c.net;
        EXPECT_DOUBLE_EQ(a.total, c.total) << c.kind << " " << c.net;
        EXPECT_DOUBLE_EQ(a.rate, c.rate) << c.kind << " " << c.net;
    }
}

TEST_F(RentDocEntryTest, EachKindPostsItsArticlesAndInvoiceRow) {
    // An older debt of 80 on the free contract's partida, for the reversing documents.
    d->PostOnPartida(freeContract, 80);
    // The cases run in order on shared contracts, so partidaDebit adds up: 100, +50 = 150, +15 =
    // 165, +5 = 170 on the VAT contract, and 80, +30 = 110, −60 = 50 on the free one. Only the
    // taxable invoice writes a VAT article.
    struct Case {
        const char* name;
        bool vat;
        int kind;
        double net;
        int typeO, articles, invoiceRows;
        double docVat, rowVat, rowRate, rowBase, rowTotal;
        const char* pkoNum;
        const char* rowApplyOsn;
        double partidaDebit;  // the rent partida's debit turnover afterwards
    } cases[] = {
        {"taxable invoice", true, rentdoc::kTaxableInvoice, 100, 5, 2, 1, 20, 20, 20, 100, 120, "", "", 100},
        {"non-taxable invoice on a VAT contract", true, rentdoc::kFreeInvoice, 50, 5, 1, 1, 0, 0, 0, 50, 50,
         "", "", 150},
        {"invoice without VAT", false, rentdoc::kFreeInvoice, 30, 5, 1, 1, 0, 0, 0, 0, 30, "", "чл.45 ЗДДС",
         110},
        {"cash receipt order", true, rentdoc::kCashOrder, 15, 1, 1, 0, 0, 0, 0, 0, 0, "1234", "", 165},
        {"other document", true, rentdoc::kOtherDocument, 5, 1, 1, 0, 0, 0, 0, 0, 0, "1234", "", 170},
        {"other document reversing part of the debit", false, rentdoc::kOtherDocument, -60, 1, 1, 0, 0, 0, 0,
         0, 0, "1234", "", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = c.vat ? vatContract : freeContract;
        const int partida = d->Partida(contract);
        // INVPRO grows from case to case, so each case's rows are counted from this starting
        // point.
        const int rowsBefore = d->count(u("select count(*) from INVPRO"));
        const ledger::PostedDocument doc = Post(Input(contract, c.kind, c.net));
        ASSERT_GT(doc.orderId, 0);
        EXPECT_EQ(d->count(u("select TYPE_O from NORDERS where ORDER_ID = :id"), {{u("id"), doc.orderId}}),
                  c.typeO);
        EXPECT_DOUBLE_EQ(Num("select AMAUNT_DDS from NORDERS where ORDER_ID = :id", doc.orderId), c.docVat);
        // The document's AMAUNT_DDS_BASE is the net in every case, even where the invoice row's
        // base is 0.
        EXPECT_DOUBLE_EQ(Num("select AMAUNT_DDS_BASE from NORDERS where ORDER_ID = :id", doc.orderId), c.net);
        EXPECT_EQ(d->scalar(u("select coalesce(PKO_NUM, '') from NORDERS where ORDER_ID = :id"),
                            {{u("id"), doc.orderId}})
                      .toString(),
                  u(c.pkoNum));
        EXPECT_EQ(d->count(u("select REGID from NORDERS where ORDER_ID = :id"), {{u("id"), doc.orderId}}),
                  contract);
        EXPECT_EQ(d->count(u("select count(*) from OPER where ORDER_ID = :id"), {{u("id"), doc.orderId}}),
                  c.articles);
        // The main article debits the rent partida against the rent revenue.
        EXPECT_EQ(d->count(u("select count(*) from OPER where ORDER_ID = :id and DTCODEANS = 101 and "
                             "KTCODEANS = 701 and DTPARTY_ID = :p and NVALUE = :v"),
                           {{u("id"), doc.orderId}, {u("p"), partida}, {u("v"), c.net}}),
                  1);
        if (c.articles == 2) {
            EXPECT_DOUBLE_EQ(Num("select NVALUE from OPER where ORDER_ID = :id and DTCODEANS = 419 and "
                                 "KTCODEANS = 453",
                                 doc.orderId),
                             c.docVat);
        }
        EXPECT_DOUBLE_EQ(Num("select NDEBIT from PARTY where PART_ID = :id", partida), c.partidaDebit);
        EXPECT_EQ(d->count(u("select count(*) from INVPRO")) - rowsBefore, c.invoiceRows);
        // Only invoices write a row, and APPLYOSN is filled only for the contract without VAT.
        if (c.invoiceRows == 1) {
            const auto col = [&](const char* column) {
                return d
                    ->scalar(u("select %1 from INVPRO where ORDER_ID_M = :id").arg(QLatin1String(column)),
                             {{u("id"), doc.orderId}})
                    .toDouble();
            };
            EXPECT_DOUBLE_EQ(col("NOMEND"), 1);
            EXPECT_DOUBLE_EQ(col("ISPAID"), 0);
            EXPECT_DOUBLE_EQ(col("DOGRENT_ID"), contract);
            EXPECT_DOUBLE_EQ(col("MASTERDEAL"), c.vat ? 1 : 0);
            EXPECT_DOUBLE_EQ(col("AMAUNT_ITEMS"), c.net);
            EXPECT_DOUBLE_EQ(col("AMAUNT_DDS"), c.rowVat);
            EXPECT_DOUBLE_EQ(col("DDSRATE"), c.rowRate);
            EXPECT_DOUBLE_EQ(col("AMOUNT_DDS_BASE"), c.rowBase);
            EXPECT_DOUBLE_EQ(col("AMAUNT_TOTAL"), c.rowTotal);
            EXPECT_EQ(d->scalar(u("select coalesce(APPLYOSN, '') from INVPRO where ORDER_ID_M = :id"),
                                {{u("id"), doc.orderId}})
                          .toString(),
                      u(c.rowApplyOsn));
        }
    }
    EXPECT_EQ(d->Faults(), QStringList());
}

TEST_F(RentDocEntryTest, RefusalsWriteNothing) {
    // The 80 of debit on the free contract sets the reversal limit to 80.00, which −80.01 exceeds.
    d->PostOnPartida(freeContract, 80);
    const int written = Written();
    struct Case {
        const char* name;
        const char* before;  // a change of the data first, or nothing
        int contract;        // 0: the VAT contract, 1: the free one
        int kind;
        double net;
        const char* number;
        int daysAhead;
        const char* text;
    } cases[] = {
        {"future date", nullptr, 0, rentdoc::kFreeInvoice, 10, "1", 1,
         "Датата на документа не може да е бъдеща"},
        {"no number", nullptr, 0, rentdoc::kFreeInvoice, 10, "  ", 0, "Не е въведен номер на документ"},
        {"net amount rounding to nothing", nullptr, 0, rentdoc::kCashOrder, 0.004, "1", 0,
         "Не се разрешават отрицателни суми или суми по-малки от 0.001 лв."},
        {"negative invoice", nullptr, 0, rentdoc::kFreeInvoice, -5, "1", 0,
         "Не се разрешават отрицателни суми или суми по-малки от 0.001 лв."},
        {"other document of nothing", nullptr, 0, rentdoc::kOtherDocument, 0, "1", 0,
         "Не се разрешават отрицателни суми или суми по-малки от 0.001 лв."},
        {"reversal beyond the debit", nullptr, 1, rentdoc::kOtherDocument, -80.01, "1", 0,
         "Максимален размер на сумата за сторниране=80.00"},
        {"taxable kind on a contract without VAT", nullptr, 1, rentdoc::kTaxableInvoice, 10, "1", 0,
         "Наемното отношение е маркирано като необлагаема сделка!"},
        {"missing partida", "update DOGRENT set PARTIDR = 0", 0, rentdoc::kFreeInvoice, 10, "1", 0,
         "Няма такава партида ДТ"},
        {"no tenant", "update DOGRENT set CUST_ID = 0", 0, rentdoc::kFreeInvoice, 10, "1", 0,
         "Не мога да идентифицирам лицето по документа"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = c.contract == 0 ? vatContract : freeContract;
        // The change applies only to this case's contract; because it would spoil the later cases,
        // the desk is rebuilt afterwards and the 80 of debit posted again.
        if (c.before)
            d->exec(u(c.before) + u(" where ID = :id"), {{u("id"), contract}});
        rentdoc::Input in = Input(contract, c.kind, c.net, c.number);
        in.date = sys::today().addDays(c.daysAhead);
        // Both paths must refuse: Check returns the text, and Post throws RuleError.
        const rentdoc::Refusal r = Check(in);
        EXPECT_TRUE(r.refused);
        EXPECT_EQ(r.text, u(c.text));
        EXPECT_THROW(Post(in), RuleError);
        if (c.before) {
            d.reset();
            SetUp();
            d->PostOnPartida(freeContract, 80);
        }
        // Written() is compared with the count taken before the loop, which the rebuilt desk is
        // expected to reach again.
        EXPECT_EQ(Written(), written);
    }
}

TEST_F(RentDocEntryTest, UnsetVatAccountsRefuseATaxableInvoice) {
    // 0 before the configuration was ever saved, -1 as it stores an account not chosen.
    for (int* account : {&InstitutionConfig.rddsKTMendansCode, &InstitutionConfig.rDDSinMendAnsCode})
        for (int unset : {0, -1}) {
            // kept restores each account after its two unset values, because InstitutionConfig is
            // global.
            const int kept = *account;
            *account = unset;
            const rentdoc::Refusal r = Check(Input(vatContract, rentdoc::kTaxableInvoice, 10));
            EXPECT_EQ(r.text, u("Сделката е облагаема! Не е посочена с-ка за ДДС на продажбите и сметка за "
                                "начислен но невнесен ДДС!"));
            // A non-taxable invoice needs none.
            EXPECT_FALSE(Check(Input(vatContract, rentdoc::kFreeInvoice, 10)).refused);
            *account = kept;
        }
}

TEST_F(RentDocEntryTest, RemovedBalanceRowIsNamedInFourBoxes) {
    const int partida = d->Partida(vatContract);
    // The contract still names the partida, but its PARTY row is gone. The save fails with the
    // main message and four detail messages: the partida id, account 101 and two more.
    d->exec(u("delete from PARTY where PART_ID = :p"), {{u("p"), partida}});
    const int written = Written();
    EXPECT_FALSE(rentdoc::SaveRentDocument(Input(vatContract, rentdoc::kFreeInvoice, 10)));
    EXPECT_EQ(d->ui->texts(), (QStringList{u("Няма такава партида DT или е премахната или не е въведена"),
                                           u("fdt_part_id=") + QString::number(partida), u("fdtcodeans=101"),
                                           u("onr=00"), u("par=")}));
    EXPECT_EQ(Written(), written);
}

TEST_F(RentDocEntryTest, SaveConfirmsPostsAndReports) {
    // A No to kConfirm stops the save before anything is written, and kConfirm is the only text
    // shown.
    d->ui->answers = {ui::Answer::No};
    EXPECT_FALSE(rentdoc::SaveRentDocument(Input(vatContract, rentdoc::kTaxableInvoice, 10)));
    EXPECT_EQ(d->ui->texts(), QStringList{rentdoc::kConfirm});
    EXPECT_EQ(d->count(u("select count(*) from NORDERS")), 0);

    d->ui->messages.clear();
    bool reset = false;
    // The second argument is called after a successful save; reset turning true shows that it ran.
    const auto doc = rentdoc::SaveRentDocument(Input(vatContract, rentdoc::kTaxableInvoice, 10, "77"),
                                               [&reset] { reset = true; });
    ASSERT_TRUE(doc);
    EXPECT_TRUE(reset);
    // The report carries refNum, today's date, the month and the number 77. REF is compared
    // trimmed with BuildReference of N, refNum and WorkYear, and the VAT of 2 is 20% of 10.
    EXPECT_EQ(d->ui->lastText(), u("Осчетоводена е операция %1/%2 за месец %3 [документ N: 77 ]")
                                     .arg(doc->refNum)
                                     .arg(sys::today().toString(u("dd.MM.yyyy")))
                                     .arg(sys::today().month()));
    EXPECT_EQ(d->scalar(u("select REF from NORDERS where ORDER_ID = :id"), {{u("id"), doc->orderId}})
                  .toString()
                  .trimmed(),
              ledger::BuildReference(u("N"), doc->refNum, WorkYear));
    EXPECT_DOUBLE_EQ(Num("select AMAUNT_DDS from NORDERS where ORDER_ID = :id", doc->orderId), 2);
    EXPECT_EQ(d->Faults(), QStringList());
}

TEST_F(RentDocEntryTest, ChecksAgainInsideThePosting) {
    // Another desk reverses part of the debit while the user confirms: the reversal asked
    // for is now larger than what is left.
    d->PostOnPartida(freeContract, 80);
    // The hook acts only while no TYPE_O 1 document exists, so it posts the other desk's −50
    // reversal once, leaving 30 of the 80.
    d->ui->onMessage = [this](const ui::RecordingUi::Shown& shown) {
        if (shown.text == rentdoc::kConfirm &&
            d->count(u("select count(*) from NORDERS where TYPE_O = 1")) == 0)
            Post(Input(freeContract, rentdoc::kOtherDocument, -50, "9"));
    };
    // The −60 passes the first check against 80, but the check made again inside the posting sees
    // only 30 left and refuses.
    EXPECT_FALSE(rentdoc::SaveRentDocument(Input(freeContract, rentdoc::kOtherDocument, -60)));
    // The hook is removed so that messages shown later cannot trigger it.
    d->ui->onMessage = nullptr;
    EXPECT_EQ(d->ui->lastText(), u("Максимален размер на сумата за сторниране=30.00"));
    // Only the other desk's reversal was written.
    EXPECT_EQ(d->count(u("select count(*) from NORDERS where TYPE_O = 1")), 1);
    EXPECT_DOUBLE_EQ(Num("select NDEBIT from PARTY where PART_ID = :id", d->Partida(freeContract)), 30);
    EXPECT_EQ(d->Faults(), QStringList());
}

}  // namespace
