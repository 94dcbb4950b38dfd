// The creation of the monthly invoices of rent on a real database: which contracts are
// collected and billed, the invoice rows, their VAT documents, the marks of the kinds, and
// that no close document is ever billed twice.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "foundation/base/rulerror.h"
#include "platform/fb/database.h"
#include "rent/close/closelock.h"
#include "rent/invoice/rentinvoicecreation.h"
#include "rent/invoice/tests/invdesk.h"
#include "tests/support/testsupport.h"

using invtest::u;

namespace {

class InvoiceCreationTest : public ::testing::Test {
  protected:
    void SetUp() override { d = std::make_unique<invtest::InvDesk>(); }
    void TearDown() override { d.reset(); }

    // Collect and create over the kinds, as the window's button does.
    rentinv::TRentInvoiceResult Run(const QString& kinds, QDate date, int* listed = nullptr) {
        rentinv::TRentInvoiceCreation run(kinds, date);
        fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
        read.start();
        run.Collect(read, run.LoadContracts(read));
        read.commit();
        if (listed)
            *listed = static_cast<int>(run.rows().size());
        const rentinv::TRentInvoiceResult result = run.Create(sys::today(), sys::today().month());
        EXPECT_TRUE(run.rows().empty());
        return result;
    }
    int Invoices(int contract) {
        return d->count(u("select count(*) from INVPRO where DOGRENT_ID = :c"), {{u("c"), contract}});
    }
    double InvoiceValue(int contract, const char* column) {
        return d
            ->scalar(u("select %1 from INVPRO where DOGRENT_ID = :c").arg(QLatin1String(column)),
                     {{u("c"), contract}})
            .toDouble();
    }

    std::unique_ptr<invtest::InvDesk> d;
};

TEST(InvoiceRulesTest, AmountIsTheLesserOfAccrualAndDebt) {
    struct Case {
        double accrual, saldo, amount;
    } cases[] = {
        {100, -30, 30}, {100, -250, 100}, {100, 0, 0},        {100, 40, 0},
        {-50, -200, 0}, {100, -100, 100}, {100, -30.004, 30}, {0, -10, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(rentinv::RentInvoiceAmount(c.accrual, c.saldo), c.amount)
            << c.accrual << " " << c.saldo;
}

TEST(InvoiceRulesTest, BasisTakesTheCloseDocumentsPeriod) {
    EXPECT_EQ(rentinv::PeriodText(u("Мес.приключване за месец 12/2026 г. ")), u("12/2026"));
    EXPECT_EQ(rentinv::RentInvoiceBasis(u("12/2026"), u(" нд-1 "), QDate(2026, 3, 1)),
              u("Дължима сума за месец 12/2026г. по нд-1/01.03.2026"));
    // No digit and no "/" in the close document's basis: nothing between the two texts.
    EXPECT_EQ(rentinv::RentInvoiceBasis(rentinv::PeriodText(u("Приключване")), u("А"), QDate(2026, 3, 1)),
              u("Дължима сума за месец г. по А/01.03.2026"));
    EXPECT_EQ(
        rentinv::RentInvoiceBasis(u("12/2026"), QString(90, QLatin1Char('x')), QDate(2026, 3, 1)).size(), 80);
}

TEST(InvoiceRulesTest, InvoiceDateAndKindsText) {
    const QDate server(2026, 12, 12);
    EXPECT_EQ(rentinv::RentInvoiceDate(server, 12, 2026), server);
    EXPECT_EQ(rentinv::RentInvoiceDate(server, 11, 2026), QDate(2026, 11, 30));
    EXPECT_EQ(rentinv::RentInvoiceDate(QDate(2026, 3, 5), 2, 2026), QDate(2026, 2, 28));
    // A later month than the server date: the server date.
    EXPECT_EQ(rentinv::RentInvoiceDate(QDate(2026, 5, 5), 9, 2026), QDate(2026, 5, 5));
    EXPECT_EQ(rentinv::KindsText({1, 3}), u("1,3"));
    std::vector<int> codes;
    EXPECT_TRUE(rentinv::ParseKindsText(u("5,7"), &codes));
    EXPECT_EQ(codes, (std::vector<int>{5, 7}));
    for (const char* bad : {"", "5,x", "5) or (1=1", "5.5"}) {
        EXPECT_FALSE(rentinv::ParseKindsText(u(bad), &codes)) << bad;
        EXPECT_THROW(rentinv::TRentInvoiceCreation(u(bad), QDate(2026, 12, 12)), RuleError) << bad;
    }
}

TEST_F(InvoiceCreationTest, BillsEachDebtorOnceWithItsVat) {
    const QDate today = sys::today();
    const int m = today.month(), y = today.year();
    struct Case {
        const char* name;
        int kind;
        bool dds;
        double older;    // debit before the month's close (not a close document)
        double accrual;  // the close document; 0: none
        double paid;     // paid after the close
        bool blocked, noPartida;
        bool listed;
        double amount;  // invoiced; 0: no invoice
        int id = 0;
        int close = 0;
    } cases[] = {
        {"debt below the accrual", 5, true, 0, 100, 70, false, false, true, 30},
        {"debt above the accrual", 5, true, 150, 100, 0, false, false, true, 100},
        {"in credit", 5, true, 0, 100, 130, false, false, true, 0},
        {"negative accrual", 5, true, 200, -50, 0, false, false, true, 0},
        {"no close document", 5, true, 100, 0, 0, false, false, false, 0},
        {"blocked", 5, true, 0, 100, 0, true, false, false, 0},
        {"without VAT", 7, false, 0, 80, 0, false, false, true, 80},
        {"no partida", 5, true, 0, 100, 0, false, true, true, 0},
        {"kind not chosen", 8, true, 0, 100, 0, false, false, false, 0},
    };
    // Kind 8 is open to this employee here, so that its contract can be made; it is not chosen.
    d->exec("update VIDNA set HASUSERRIGHTS = 0");
    int nr = 0;
    for (Case& c : cases) {
        c.id = d->Contract(++nr, c.kind, c.dds);
        if (c.older != 0)
            d->PostOnPartida(c.id, c.older, today.addDays(-today.day()));
        if (c.noPartida)
            d->exec(u("update DOGRENT set PARTIDR = 0 where ID = :id"), {{u("id"), c.id}});
        if (c.accrual != 0)
            c.close = d->PostCloseDocument(c.id, c.accrual, today, m, y);
        if (c.paid != 0)
            d->PostOnPartida(c.id, -c.paid);
        if (c.blocked)
            d->exec(u("update DOGRENT set ISBLOCKED = 1 where ID = :id"), {{u("id"), c.id}});
    }
    int listed = 0;
    const rentinv::TRentInvoiceResult result = Run(u("5,7"), today, &listed);
    int expectListed = 0, expectCreated = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectListed += c.listed ? 1 : 0;
        expectCreated += c.amount > 0 ? 1 : 0;
        if (c.amount <= 0) {
            EXPECT_EQ(Invoices(c.id), 0);
            continue;
        }
        ASSERT_EQ(Invoices(c.id), 1);
        const double vat = c.dds ? Round2(c.amount * 0.2) : 0;
        EXPECT_DOUBLE_EQ(InvoiceValue(c.id, "AMAUNT_ITEMS"), c.amount);
        EXPECT_DOUBLE_EQ(InvoiceValue(c.id, "AMAUNT_DDS"), vat);
        EXPECT_DOUBLE_EQ(InvoiceValue(c.id, "AMAUNT_TOTAL"), c.amount + vat);
        EXPECT_DOUBLE_EQ(InvoiceValue(c.id, "DDSRATE"), c.dds ? 20 : 0);
        EXPECT_DOUBLE_EQ(InvoiceValue(c.id, "AMOUNT_DDS_BASE"), c.dds ? c.amount : 0);
        EXPECT_EQ(InvoiceValue(c.id, "MASTERDEAL"), c.dds ? 1 : 0);
        EXPECT_EQ(InvoiceValue(c.id, "ORDER_ID_M"), c.close);
        EXPECT_EQ(InvoiceValue(c.id, "VIDDOCID"), 20);
        EXPECT_EQ(InvoiceValue(c.id, "ISPAID"), 0);
        EXPECT_EQ(InvoiceValue(c.id, "ISVALID"), 1);
        EXPECT_EQ(InvoiceValue(c.id, "CUST_ID"), 3);
        EXPECT_EQ(InvoiceValue(c.id, "NM"), m);
        EXPECT_EQ(InvoiceValue(c.id, "BANK_ID"), c.kind == 7 ? 4 : 0);
        const fb::Value osn =
            d->scalar(u("select OSN || '|' || coalesce(APPLYOSN, '') || '|' || CUSTNAME || '|' || "
                        "DANTYPE || '|' || EGN from INVPRO where DOGRENT_ID = :c"),
                      {{u("c"), c.id}});
        EXPECT_EQ(osn.toString().toStdString(),
                  u("Дължима сума за месец %1/%2г. по НД-%3/01.03.2026|%4|ИВАН ПЕТРОВ|01|8001010008")
                      .arg(m)
                      .arg(y)
                      .arg(&c - cases + 1)
                      .arg(c.kind == 7 ? u("чл.45 ЗДДС") : QString())
                      .toStdString());
        // The VAT document of the invoice: internal, its VAT from the VAT debit account to sales VAT.
        const QString invnum =
            d->scalar(u("select INVNUM from INVPRO where DOGRENT_ID = :c"), {{u("c"), c.id}}).toString();
        EXPECT_EQ(invnum.size(), 10);
        const int vatDocs = d->count(u("select count(*) from NORDERS where CUSTNAME = :n"),
                                     {{u("n"), u("Начислено ДДС по ") + invnum}});
        EXPECT_EQ(vatDocs, c.dds ? 1 : 0);
        if (c.dds) {
            EXPECT_EQ(
                d->count(u("select count(*) from NORDERS n join OPER o on o.ORDER_ID = n.ORDER_ID "
                           "where n.CUSTNAME = :n and n.TYPE_O = 7 and n.REF starting with 'I' "
                           "and n.INVOICE_NUM = n.REF and n.EGN = '6666666666' and n.AMAUNT_TOTAL = :v "
                           "and o.DTCODEANS = 419 and o.KTCODEANS = 453 and o.NVALUE = :v and o.KINDOPER = 7 "
                           "and o.KTPARTY_ID = 0 and o.DTPARTY_ID = 0"),
                         {{u("n"), u("Начислено ДДС по ") + invnum}, {u("v"), vat}}),
                1);
        }
    }
    EXPECT_EQ(listed, expectListed);
    EXPECT_EQ(result.created, expectCreated);
    EXPECT_EQ(result.vatDocuments, 2);
    EXPECT_EQ(d->count(u("select count(distinct INVNUM) from INVPRO where ORDER_ID_M > 0")), expectCreated);
    // Both chosen kinds are marked for the month with the invoice date; the other is not.
    const QString mark = today.toString(u("dd.MM.yyyy"));
    const QString column = u("I%1").arg(m);
    EXPECT_EQ(d->count(u("select count(*) from VIDNA where %1 = :d").arg(column), {{u("d"), mark}}), 2);
    EXPECT_EQ(d->count(u("select count(*) from VIDNA where CODE = 8 and %1 is null").arg(column)), 1);

    // A second run (a second press, another desk, a rerun) bills nothing twice.
    const int before = d->count(u("select count(*) from NORDERS"));
    const rentinv::TRentInvoiceResult again = Run(u("5,7"), today);
    EXPECT_EQ(again.created, 0);
    EXPECT_EQ(d->count(u("select count(*) from INVPRO where ORDER_ID_M > 0")), expectCreated);
    EXPECT_EQ(d->count(u("select count(*) from NORDERS")), before);
    EXPECT_TRUE(d->Faults().isEmpty()) << d->Faults().join(u("\n")).toStdString();
}

TEST_F(InvoiceCreationTest, WithoutSimpleInvoicesOnlyVatContractsAreBilled) {
    const QDate today = sys::today();
    InstitutionConfig.RISSIMPLEINVINMEND = 0;
    const int plain = d->Contract(1, 7, false);
    const int vat = d->Contract(2, 5, true);
    d->PostCloseDocument(plain, 80, today, today.month(), today.year());
    d->PostCloseDocument(vat, 80, today, today.month(), today.year());
    int listed = 0;
    const rentinv::TRentInvoiceResult result = Run(u("5,7"), today, &listed);
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(result.created, 1);
    EXPECT_EQ(Invoices(plain), 0);
    EXPECT_EQ(Invoices(vat), 1);
    // Kind 7 billed nothing and is marked all the same.
    EXPECT_EQ(d->count(u("select count(*) from VIDNA where I%1 is not null").arg(today.month())), 2);
    // A rate of 0: the invoice of a VAT contract without VAT and without a VAT document.
    InstitutionConfig.RDDSRATE = 0;
    const int third = d->Contract(3, 5, true);
    d->PostCloseDocument(third, 50, today, today.month(), today.year());
    d->exec(u("update VIDNA set I%1 = null").arg(today.month()));
    const int docs = d->count(u("select count(*) from NORDERS"));
    Run(u("5"), today);
    EXPECT_EQ(Invoices(third), 1);
    EXPECT_DOUBLE_EQ(InvoiceValue(third, "AMAUNT_DDS"), 0);
    EXPECT_DOUBLE_EQ(InvoiceValue(third, "DDSRATE"), 0);
    EXPECT_EQ(d->count(u("select count(*) from NORDERS")), docs);
}

TEST_F(InvoiceCreationTest, AnAnnulledInvoiceLetsTheMonthBeBilledAgain) {
    // Only a valid invoice of the close document keeps it from being billed: after an
    // annulment the next run bills the month anew.
    const QDate today = sys::today();
    const int c = d->Contract(1);
    d->PostCloseDocument(c, 100, today, today.month(), today.year());
    Run(u("5"), today);
    d->exec("update INVPRO set ISVALID = 0");
    Run(u("5"), today);
    EXPECT_EQ(Invoices(c), 2);
    EXPECT_EQ(d->count(u("select count(*) from INVPRO where ISVALID = 1")), 1);
}

TEST_F(InvoiceCreationTest, ARunStoppedMidwayIsRunAgainWithoutTwins) {
    const QDate today = sys::today();
    int ids[3];
    for (int i = 0; i < 3; ++i) {
        ids[i] = d->Contract(i + 1);
        d->PostCloseDocument(ids[i], 100, today, today.month(), today.year());
    }
    // One invoice number left: the run stops at the second contract, the kind stays unmarked.
    d->exec("update CFG set INVTONUM = 123");
    rentinv::TRentInvoiceCreation first(u("5"), today);
    {
        fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
        read.start();
        first.Collect(read, first.LoadContracts(read));
        read.commit();
    }
    EXPECT_THROW(first.Create(today, today.month()), rentinv::TNumberingStopped);
    EXPECT_EQ(d->count(u("select count(*) from INVPRO")), 1);
    EXPECT_EQ(d->count(u("select count(*) from NORDERS where REF starting with 'I'")), 1);
    EXPECT_EQ(d->count(u("select count(*) from VIDNA where I%1 is not null").arg(today.month())), 0);
    // The range widened, the run again: every contract has exactly one invoice with its VAT.
    d->exec("update CFG set INVTONUM = 999999");
    Run(u("5"), today);
    for (int id : ids) EXPECT_EQ(Invoices(id), 1);
    EXPECT_EQ(d->count(u("select count(distinct INVNUM) from INVPRO")), 3);
    EXPECT_EQ(d->count(u("select count(*) from NORDERS where REF starting with 'I'")), 3);
    EXPECT_EQ(d->count(u("select count(*) from VIDNA where I%1 is not null").arg(today.month())), 1);
    EXPECT_TRUE(d->Faults().isEmpty()) << d->Faults().join(u("\n")).toStdString();
}

// The working set takes the month's first close document of each contract by its id, and
// none of another month, whatever the order in which the documents were written.
TEST_F(InvoiceCreationTest, CollectsTheFirstCloseDocumentOfTheMonth) {
    const QDate today = sys::today();
    const int m = today.month(), y = today.year();
    const QDate lastMonth = today.addDays(-today.day());
    const int a = d->Contract(1), b = d->Contract(2), c = d->Contract(3);
    d->PostCloseDocument(a, 70, lastMonth, lastMonth.month(), lastMonth.year());
    const int firstA = d->PostCloseDocument(a, 100, today, m, y);
    d->PostCloseDocument(a, 40, today, m, y);
    d->PostOnPartida(b, 50);
    const int firstB = d->PostCloseDocument(b, 60, today, m, y);
    d->PostCloseDocument(c, 80, lastMonth, lastMonth.month(), lastMonth.year());
    rentinv::TRentInvoiceCreation run(u("5"), today);
    fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
    read.start();
    run.Collect(read, run.LoadContracts(read));
    read.commit();
    std::map<int, std::pair<int, double>> rows;
    for (const rentinv::TRentInvoiceRow& r : run.rows()) rows[r.dogrentId] = {r.orderId, r.amountItems};
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[a], std::make_pair(firstA, 100.0));
    EXPECT_EQ(rows[b], std::make_pair(firstB, 60.0));
    EXPECT_EQ(rows.count(c), 0u);
}

TEST_F(InvoiceCreationTest, KindsDialogRefusals) {
    const QDate server(2026, 12, 12);
    d->exec("update VIDNA set I11 = '30.11.2026' where CODE = 7");
    d->exec("update VIDNA set M11 = '30.11.2026', M12 = '11.12.2026' where CODE in (5, 7)");
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    using K = rentinv::TKindsAnswer::Kind;
    struct Case {
        std::vector<int> ticked;
        int month;
        K kind;
        QString text;
    } cases[] = {
        {{5}, 0, K::Nothing, QString()},
        {{}, 12, K::Warning, rentinv::kNoKindTicked},
        {{5, 8}, 12, K::Warning, rentinv::kNoKindRights},
        {{99}, 12, K::Warning, rentinv::kNoKindsFound},
        {{5, 7},
         11,
         K::Already,
         u("Фактури са създадени за месец 11  за вид договор Без лихви на дата 30.11.2026! ")},
        {{5, 7}, 12, K::Ok, QString()},
    };
    for (const Case& c : cases) {
        const rentinv::TKindsAnswer a =
            rentinv::CheckRentInvoiceKinds(tr, c.ticked, c.month, 2026, server, 5);
        EXPECT_EQ(a.kind, c.kind) << c.month;
        EXPECT_EQ(a.text, c.text);
    }
    const rentinv::TKindsAnswer ok =
        rentinv::CheckRentInvoiceKinds(tr, {5, 7}, 11, 2026, QDate(2026, 11, 3), 5);
    EXPECT_EQ(ok.kind, K::Already);
    const rentinv::TKindsAnswer dec = rentinv::CheckRentInvoiceKinds(tr, {5, 7}, 12, 2026, server, 5);
    EXPECT_EQ(dec.kinds, u("5,7"));
    EXPECT_EQ(dec.date, server);
    // A month later than the server date bills the server date's month: that mark is tested.
    const rentinv::TKindsAnswer later =
        rentinv::CheckRentInvoiceKinds(tr, {7}, 12, 2026, QDate(2026, 11, 20), 5);
    EXPECT_EQ(later.kind, K::Already);

    tr.commit();

    // The close of the billed month not complete for a kind: refused, naming those kinds only,
    // each with its own reason. A kind with close documents of the month in the close's journal
    // is being closed now (another desk holds the close's lock), or was broken off (its lock left
    // behind, to be released in Kelmit, or released since); a kind without any was not closed
    // and needs a close of its own, whatever close runs now. A kind whose month is closed is
    // billed whatever the lock.
    const QString notComplete =
        u("Месечното приключване за месец 12 не е завършено за видовете договори: %1! "
          "Първо приключете реално месеца за тях, след това създайте фактурите.");
    const QString running =
        u("В момента друг потребител извършва месечно приключване на наемните отношения! "
          "Фактури за месец 12 могат да се създадат, след като то завърши за видовете договори: %1");
    const QString notBegunWhileRunning =
        u("Месечното приключване за месец 12 не е завършено за видовете договори: %1! В момента друг "
          "потребител извършва месечно приключване на наемните отношения; ако то не е за тези видове "
          "договори, приключете реално месеца за тях, след като то завърши, и тогава създайте фактурите.");
    const QString left =
        u("Месечното приключване за месец 12 не е завършено за видовете договори: %1! "
          "Последното месечно приключване на наемните отношения е прекъснато, преди да завърши "
          "(програмата, която го извършваше, е спряла или е загубила връзката си с базата данни), и "
          "заключването му е останало; в момента "
          "никой не извършва приключване. Администраторът на системата освобождава заключването от "
          "програмата Kelmit, Сервиз → „Отблокиране на месечно приключване на наеми“. След това "
          "приключете реално месеца за тези видове договори и създайте фактурите.");
    const QString notBegunWhileLeft =
        u("Месечното приключване за месец 12 не е завършено за видовете договори: %1! Заключването на "
          "прекъснато месечно приключване на наемните отношения е останало: администраторът на системата "
          "го освобождава от програмата Kelmit, Сервиз → „Отблокиране на месечно приключване на наеми“. "
          "След това приключете реално месеца за тези видове договори и създайте фактурите.");
    const QString brokenOff =
        u("Месечното приключване за месец 12 е прекъснато, преди да завърши, за видовете договори: %1! "
          "Приключете реално месеца отново за тях, след това създайте фактурите.");
    // A contract of kind 7 and its close document of December, journaled when "journal" comes.
    const int contract = d->Contract(1, 7);
    const int document = d->PostCloseDocument(contract, 10, server, 12, 2026);
    // Another desk in the middle of its close: it holds the lock it took.
    fb::Database other;
    std::unique_ptr<TCloseLock> close;
    const struct {
        const char* setup;  // "take" / "end": the other desk's close begins / ends
        std::vector<int> ticked;
        K kind;
        QString text;
    } closes[] = {
        {"update VIDNA set M12 = null where CODE = 5", {5, 7}, K::Warning, notComplete.arg(u("5 Наем"))},
        {"update VIDNA set M12 = null where CODE = 5", {7}, K::Ok, QString()},
        {"update VIDNA set M12 = null", {5, 7}, K::Warning, notComplete.arg(u("5 Наем, 7 Без лихви"))},
        {"update VIDNA set M12 = '11.12.2026' where CODE in (5, 7)", {5, 7}, K::Ok, QString()},
        {"insert into LockRent (ID) values (3)", {5, 7}, K::Ok, QString()},
        {"update VIDNA set M12 = null where CODE = 7",
         {5, 7},
         K::Warning,
         notBegunWhileLeft.arg(u("7 Без лихви"))},
        {"journal", {5, 7}, K::Warning, left.arg(u("7 Без лихви"))},
        {"delete from LockRent", {5, 7}, K::Warning, brokenOff.arg(u("7 Без лихви"))},
        {"take", {5, 7}, K::Warning, running.arg(u("7 Без лихви"))},
        // Kind 7's close runs; kind 5 was never closed: it is not said to be in that close.
        {"update VIDNA set M12 = null where CODE = 5",
         {5, 7},
         K::Warning,
         running.arg(u("7 Без лихви")) + u("\n") + notBegunWhileRunning.arg(u("5 Наем"))},
        {"update VIDNA set M12 = '11.12.2026' where CODE = 5", {5}, K::Ok, QString()},
        {"end", {5, 7}, K::Warning, brokenOff.arg(u("7 Без лихви"))},
        {"update VIDNA set M12 = '11.12.2026' where CODE = 7", {5, 7}, K::Ok, QString()},
    };
    for (const auto& c : closes) {
        if (QLatin1String(c.setup) == QLatin1String("take")) {
            if (!close) {
                other.open(testsupport::connectParams(d->rent->desk->dbPath));
                close = std::make_unique<TCloseLock>(other, TCloseLock::Table::Rent, 3);
                close->take();
            }
        } else if (QLatin1String(c.setup) == QLatin1String("end")) {
            close.reset();
        } else if (QLatin1String(c.setup) == QLatin1String("journal")) {
            d->exec(u("insert into MCLOSEDONE (CLOSEKIND, NY, NM, REC_ID, ORDER_ID) values ('R', :y, 12, :c, "
                      ":o)"),
                    {{u("y"), WorkYear}, {u("c"), contract}, {u("o"), document}});
        } else {
            d->exec(u(c.setup));
        }
        tr.start();
        const rentinv::TKindsAnswer a = rentinv::CheckRentInvoiceKinds(tr, c.ticked, 12, 2026, server, 5);
        tr.commit();
        EXPECT_EQ(a.kind, c.kind) << c.setup;
        EXPECT_EQ(a.text, c.text) << c.setup;
    }
    EXPECT_EQ(d->count(u("select count(*) from LockRent")), 0);

    tr.start();
    const QString info = rentinv::RentInvoiceInfoText(tr, 11, 2026);
    EXPECT_TRUE(info.startsWith(u("Информация за създадени фактури по договори за месец 11/2026 год. \n\n")));
    EXPECT_TRUE(info.contains(u("За месец 11 не са създавани фактури за вид договор: 'Наем' ")));
    EXPECT_TRUE(
        info.contains(u("За месец 11 са създадени фактури за договор: 'Без лихви' на дата 30.11.2026!")));
    EXPECT_TRUE(rentinv::RentInvoiceInfoText(tr, 0, 2026).isEmpty());
    tr.commit();
}

}  // namespace
