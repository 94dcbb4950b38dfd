// The invoice of an accrued duty on a contract, posted as the window posts it.

#include <gtest/gtest.h>

#include <functional>

#include "foundation/data/numbering.h"
#include "ledger/postingrun.h"
#include "ledger/postingtoken.h"
#include "platform/sys/clock.h"
#include "rent/contractacc/dutyinvoice.h"
#include "rent/invoice/tests/invdesk.h"

namespace {

using contractacc::DutyKind;
using invtest::u;

// Gives today's date in the dd.MM.yyyy form that dateText takes; the refusal cases use the same
// form.
QString Today() {
    return sys::today().toString(QStringLiteral("dd.MM.yyyy"));
}

class DutyInvoiceTest : public ::testing::Test {
  protected:
    void SetUp() override { d = std::make_unique<invtest::InvDesk>(); }
    // InstitutionConfig is a global that outlives the desk, so rIsDdsInMend is put back to 0
    // before the next test.
    void TearDown() override {
        InstitutionConfig.rIsDdsInMend = 0;
        d.reset();
    }

    // Builds a valid input: quantity 2 at price 60 gives a net of 120. With VAT at 20 the invoice
    // row then carries 24 of VAT and a total of 144, the figures in the case table.
    contractacc::DutyInvoiceInput Input(int contract, DutyKind kind, bool vat, const QString& applyOsn) {
        contractacc::DutyInvoiceInput in;
        in.contractId = contract;
        in.kind = kind;
        in.dateText = Today();
        in.osn = u("Наем за ноември");
        in.quantity = 2;
        in.price = 60;
        in.chargeVat = vat;
        in.applyOsn = applyOsn;
        in.notes = u("по искане");
        in.month = sys::today().month();
        return in;
    }
    // Counts every document row; each refusal must leave it at 0.
    int Documents() { return d->count(u("select count(*) from NORDERS")); }
    fb::Value Col(const char* sql, int orderId) {
        return d->scalar(u(sql), {{QStringLiteral("id"), orderId}});
    }

    std::unique_ptr<invtest::InvDesk> d;
};

TEST_F(DutyInvoiceTest, PostsTheDutyWithItsInvProRow) {
    struct Case {
        const char* name;
        DutyKind kind;
        bool contractVat, chargeVat;
        const char* letter;
        int debitAccount, creditAccount;
        const char* partidaColumn;
        // The InvPro row: VAT, total, rate, base.
        double vat, total, rate, base;
    };
    // Rent goes with REF letter N, accounts 101/701 and PARTIDR; Interest goes with L, 102/702 and
    // PARTIDL. The invoice row's VAT follows chargeVat, not the contract's VAT flag, as the second
    // and third cases show.
    const Case cases[] = {
        {"rent with VAT", DutyKind::Rent, true, true, "N", 101, 701, "PARTIDR", 24, 144, 20, 120},
        {"interest of a VAT contract without VAT", DutyKind::Interest, true, false, "L", 102, 702, "PARTIDL",
         0, 120, 0, 0},
        // The ledger holds the VAT, so the invoice row carries it too.
        {"rent of a contract without VAT, VAT charged", DutyKind::Rent, false, true, "N", 101, 701, "PARTIDR",
         24, 144, 20, 120},
        {"interest without VAT", DutyKind::Interest, false, false, "L", 102, 702, "PARTIDL", 0, 120, 0, 0},
    };
    // nr gives each case its own new contract, numbered 1 to 4, so the NDEBIT of 120 checked below
    // belongs to that case alone.
    int nr = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = d->Contract(++nr, 5, c.contractVat);
        const int partida = d->Partida(contract, c.partidaColumn);
        const auto posted =
            contractacc::PostDutyInvoice(Input(contract, c.kind, c.chargeVat, u("чл.45 ЗДДС")));
        // On failure the messages shown are printed, since PostDutyInvoice reports its refusals
        // through the desk's UI.
        ASSERT_TRUE(posted.has_value()) << d->ui->texts().join(u("\n")).toStdString();
        const int id = posted->doc.orderId;
        EXPECT_EQ(posted->taxable, c.vat > 0);
        EXPECT_TRUE(
            Col("select REF from NORDERS where ORDER_ID = :id", id).toString().startsWith(u(c.letter)));
        // Two columns are packed into one number: 504 means TYPE_O 5 and KINDPAIMENT 4.
        EXPECT_EQ(Col("select TYPE_O * 100 + KINDPAIMENT from NORDERS where ORDER_ID = :id", id).toInt(),
                  504);
        EXPECT_DOUBLE_EQ(Col("select AMAUNT_DDS from NORDERS where ORDER_ID = :id", id).toDouble(), c.vat);
        EXPECT_EQ(Col("select INVOICE_NUM from NORDERS where ORDER_ID = :id", id).toString(),
                  posted->invoiceNumber);
        // One article for the duty, plus a second for the VAT when it is charged: 2 or 1.
        EXPECT_EQ(Col("select count(*) from OPER where ORDER_ID = :id", id).toInt(), c.vat > 0 ? 2 : 1);
        // DTPARTY_ID > 0 picks the duty article out from the VAT one, and debit * 1000 + credit
        // packs both accounts, e.g. 101701 for rent.
        EXPECT_EQ(Col("select DTCODEANS * 1000 + KTCODEANS from OPER where ORDER_ID = :id and KINDOPER = 5 "
                      "and DTPARTY_ID > 0",
                      id)
                      .toInt(),
                  c.debitAccount * 1000 + c.creditAccount);
        // The VAT article carries 24, which is 20% of 120, from 419 to 453, and exists only when
        // VAT is charged.
        EXPECT_EQ(d->count(u("select count(*) from OPER where ORDER_ID = :id and DTCODEANS = 419 and "
                             "KTCODEANS = 453 and NVALUE = 24"),
                           {{QStringLiteral("id"), id}}),
                  c.vat > 0 ? 1 : 0);
        // The partida's debit turnover is the net 120 without VAT in all four cases.
        EXPECT_DOUBLE_EQ(
            d->scalar(u("select NDEBIT from PARTY where PART_ID = :p"), {{QStringLiteral("p"), partida}})
                .toDouble(),
            120);
        EXPECT_EQ(d->count(u("select count(*) from OPERM")), 0);
        // The invoice row.
        const QString row = u("select %1 from INVPRO where ORDER_ID_M = :id");
        // inv reads one column or expression from the single INVPRO row linked to the document
        // through ORDER_ID_M.
        auto inv = [&](const char* col) { return d->scalar(row.arg(u(col)), {{QStringLiteral("id"), id}}); };
        EXPECT_EQ(inv("count(*)").toInt(), 1);
        EXPECT_EQ(inv("MASTERDEAL").toInt(), c.contractVat ? 1 : 0);
        EXPECT_EQ(inv("ISLIXINV").toInt(), c.kind == DutyKind::Interest ? 1 : 0);
        // 10 means CREATEBYHAND 1 and NOMEND 0.
        EXPECT_EQ(inv("CREATEBYHAND * 10 + NOMEND").toInt(), 10);
        EXPECT_EQ(inv("INVNUM").toString(), posted->invoiceNumber);
        EXPECT_EQ(inv("DOGRENT_ID").toInt(), contract);
        EXPECT_DOUBLE_EQ(inv("AMAUNT_ITEMS").toDouble(), 120);
        EXPECT_DOUBLE_EQ(inv("AMAUNT_DDS").toDouble(), c.vat);
        EXPECT_DOUBLE_EQ(inv("AMAUNT_TOTAL").toDouble(), c.total);
        EXPECT_DOUBLE_EQ(inv("DDSRATE").toDouble(), c.rate);
        EXPECT_DOUBLE_EQ(inv("AMOUNT_DDS_BASE").toDouble(), c.base);
        // DOCOSN holds the input's notes, not its osn.
        EXPECT_EQ(inv("DOCOSN").toString(), u("по искане"));
    }
    EXPECT_TRUE(d->Faults().isEmpty()) << d->Faults().join(u("\n")).toStdString();
}

TEST_F(DutyInvoiceTest, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        // setUp changes either the valid input or a global, so that one check fails; text is the
        // message expected last.
        std::function<void(contractacc::DutyInvoiceInput&)> setUp;
        QString text;
    };
    // The path comes from RentVatSettingsPath, so the expected texts name the same settings path
    // as the refusal.
    const QString path = contractacc::RentVatSettingsPath();
    const Case cases[] = {
        {"no interest partida",
         [this](contractacc::DutyInvoiceInput& in) {
             // The contract made here is expected to have no interest partida, which is what
             // refuses an Interest invoice on it.
             in.contractId = d->Contract(50, 7, true);
             in.kind = DutyKind::Interest;
         },
         u("Липсва партида за сметката лихви(неустойки) по наема")},
        {"no legal basis without VAT", [](contractacc::DutyInvoiceInput& in) { in.chargeVat = false; },
         u("За необлагаеми сделки задължително посочете основание за неначисляване на ДДС")},
        {"VAT accounts unset",
         [](contractacc::DutyInvoiceInput&) { InstitutionConfig.rddsKTMendansCode = 0; },
         u("За облагаеми сделки не сте настроили ДДС сметките в ") + path +
             u("\nПрекратявам осчетоводяването!")},
        {"equal VAT accounts",
         [](contractacc::DutyInvoiceInput&) { InstitutionConfig.rddsKTMendansCode = invtest::kVatDebit; },
         u("За облагаеми сделки не сте настроили коректно(сметките са еднакви) ДДС сметки в ") + path +
             u("\nПрекратявам осчетоводяването!")},
        {"closed month",
         [this](contractacc::DutyInvoiceInput&) {
             // Marks today's month closed for the work year through the M<month> column of MEND;
             // the loop empties MEND after each case.
             d->exec(u("update or insert into MEND (NY, M%1) values (:ny, 1) matching (NY)")
                         .arg(sys::today().month()),
                     {{QStringLiteral("ny"), WorkYear}});
         },
         ledger::kClosedMonthText},
        {"nothing to invoice", [](contractacc::DutyInvoiceInput& in) { in.price = 0; },
         u("Въведете размера на задължението!")},
        {"date before the financial year",
         [](contractacc::DutyInvoiceInput& in) { in.dateText = u("31.12.2025"); },
         u("Датите на документите не могат да предхождат датата 01.01.2026")},
        {"not a date", [](contractacc::DutyInvoiceInput& in) { in.dateText = u("13.12"); },
         u("Датата на документа не е валидна")},
        {"a date of the right shape that does not exist",
         [](contractacc::DutyInvoiceInput& in) { in.dateText = u("32.13.2026"); },
         u("Невалидна дата на документа-32.13.2026")},
    };
    // All cases share one VAT contract; it stays unchanged because every case must write nothing.
    const int contract = d->Contract(1, 5, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // applyOsn is empty, which is enough to refuse once a case sets chargeVat to false.
        contractacc::DutyInvoiceInput in = Input(contract, DutyKind::Rent, true, QString());
        c.setUp(in);
        d->ui->messages.clear();
        EXPECT_FALSE(contractacc::PostDutyInvoice(in).has_value());
        EXPECT_EQ(d->ui->lastText(), c.text);
        EXPECT_EQ(Documents(), 0);
        EXPECT_EQ(d->count(u("select count(*) from INVPRO")), 0);
        // Two cases change the VAT credit account or MEND, so both are restored after every case
        // before the next one runs.
        InstitutionConfig.rddsKTMendansCode = invtest::kVatSales;
        d->exec(u("delete from MEND"));
    }
}

// An invoice number the numbering cannot give shows the numbering's message and the window's,
// not the general failure, and writes nothing.
TEST_F(DutyInvoiceTest, AnInvoiceNumberThatCannotBeDrawnShowsItsOwnMessages) {
    const int contract = d->Contract(1, 5, true);
    for (const char* change :
         {"update CFG set INVFROMNUM = 0", "update CFG set INVFROMNUM = 10, INVTONUM = 9"}) {
        SCOPED_TRACE(change);
        d->exec(QString::fromLatin1(change));
        d->ui->messages.clear();
        EXPECT_FALSE(
            contractacc::PostDutyInvoice(Input(contract, DutyKind::Rent, true, QString())).has_value());
        // The order matters: the confirmation question, then the numbering's message, then the
        // window's own message, captioned as a warning.
        EXPECT_EQ(d->ui->texts(), (QStringList{u("Потвърдете осчетоводяването"), kBadInvoiceNumberText,
                                               u("Номера на фактурата не е валиден!")}));
        EXPECT_EQ(d->ui->messages.last().caption, u("Внимание"));
        EXPECT_EQ(Documents(), 0);
        EXPECT_EQ(d->count(u("select count(*) from INVPRO")), 0);
    }
}

// A second press of the invoice on the screen (the same token) posts nothing and shows the
// invoice as it was posted.
TEST_F(DutyInvoiceTest, ASecondPressOfTheSameInvoicePostsNothing) {
    const int contract = d->Contract(1, 5, true);
    contractacc::DutyInvoiceInput in = Input(contract, DutyKind::Rent, true, QString());
    // With a token set, the second call with the same input finds the first document by that token
    // instead of writing another.
    in.token = ledger::NewPostingToken();
    const auto first = contractacc::PostDutyInvoice(in);
    ASSERT_TRUE(first.has_value()) << d->ui->lastText().toStdString();
    const QString shown = d->ui->lastText();
    const auto second = contractacc::PostDutyInvoice(in);
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->doc.foundByToken);
    EXPECT_EQ(second->doc.orderId, first->doc.orderId);
    EXPECT_EQ(second->invoiceNumber, first->invoiceNumber);
    // The last text and the counts are unchanged, so the second call neither wrote nor reported
    // anything new.
    EXPECT_EQ(d->ui->lastText(), shown);
    EXPECT_EQ(Documents(), 1);
    EXPECT_EQ(d->count(u("select count(*) from INVPRO")), 1);
}

TEST_F(DutyInvoiceTest, FutureDateAndDeclinedConfirmationWriteNothing) {
    const int contract = d->Contract(1, 5, true);
    contractacc::DutyInvoiceInput in = Input(contract, DutyKind::Rent, true, QString());
    const QDate tomorrow = sys::today().addDays(1);
    // The future-date refusal is only checked while tomorrow still falls in the work year; on the
    // last day of the year another refusal could apply first.
    if (tomorrow.year() == WorkYear) {
        in.dateText = tomorrow.toString(QStringLiteral("dd.MM.yyyy"));
        EXPECT_FALSE(contractacc::PostDutyInvoice(in).has_value());
        EXPECT_EQ(d->ui->lastText(), u("Датата на документа не може да е бъдеща"));
    }
    in.dateText = Today();
    // The queued No answers the confirmation question, which is then the last text shown, and
    // nothing is written.
    d->ui->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(contractacc::PostDutyInvoice(in).has_value());
    EXPECT_EQ(d->ui->lastText(), u("Потвърдете осчетоводяването"));
    EXPECT_EQ(Documents(), 0);
}

TEST_F(DutyInvoiceTest, RecalculationNormalisesNegativeInput) {
    double q = -3, p = -1;
    // Quantity and price are passed by reference and corrected in place: −3 becomes 1 and −1
    // becomes 0.
    contractacc::ComputeDuty(q, p, true, 20);
    EXPECT_EQ(q, 1);
    EXPECT_EQ(p, 0);
    q = 2;
    p = 10.125;
    // 2 × 10.125 = 20.25 net, 20% of that is 4.05 VAT, and the total is 24.3.
    const contractacc::DutyAmounts a = contractacc::ComputeDuty(q, p, true, 20);
    EXPECT_DOUBLE_EQ(a.value, 20.25);
    EXPECT_DOUBLE_EQ(a.vat, 4.05);
    EXPECT_DOUBLE_EQ(a.total, 24.3);
    // Without VAT the base is 0 and the total is the net, 20.25.
    const contractacc::DutyAmounts none = contractacc::ComputeDuty(q, p, false, 20);
    EXPECT_DOUBLE_EQ(none.base, 0);
    EXPECT_DOUBLE_EQ(none.total, 20.25);
}

}  // namespace
