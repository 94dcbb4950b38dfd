// One working month of rent contracts on a real database: the real monthly close posts the
// accruals, the monthly invoices are made from its documents, and the tenant's payment
// certifies the invoice; the books agree at each step.

#include <gtest/gtest.h>

#include "platform/sys/clock.h"
#include "rent/close/rentcloserealrun.h"
#include "rent/invoice/invprocert.h"
#include "rent/invoice/rentinvoicecreation.h"
#include "rent/invoice/tests/invdesk.h"

using invtest::u;

namespace {

// The working day of both tests: a month of the fixture's year in which its contracts run.
const QDate kDay(2026, 6, 17);

TEST(RentMonthTest, CloseThenInvoicesThenCertification) {
    invtest::InvDesk d;
    // A day in a month of the fixture's contracts (from March of its year): the close, the
    // invoices and the payment all fall in it.
    const sys::ScopedToday day(kDay);
    const QDate today = sys::today();
    const int month = today.month();
    const QString planColumn = QStringLiteral("M%1").arg(month, 2, 10, QLatin1Char('0'));

    const int withVat = d.Contract(1, 5, true);
    const int withoutVat = d.Contract(2, 5, false);
    const int inCredit = d.Contract(3, 5, true);
    for (const auto& [id, due] : {std::pair{withVat, 100.0}, {withoutVat, 80.0}, {inCredit, 60.0}})
        d.exec(u("update or insert into Dept (DOGRENT_ID, NY, %1) values (:id, 2026, :m) matching "
                 "(DOGRENT_ID, NY)")
                   .arg(planColumn),
               {{u("id"), id}, {u("m"), due}});
    // The third tenant paid ahead: the close's accrual leaves the partida in credit.
    d.PostOnPartida(inCredit, -200);

    // The real close of the month.
    const TRentRealCloseOutcome closed =
        RunRentRealClose({5}, QDate(today.year(), month, today.daysInMonth()), true);
    ASSERT_TRUE(closed.completed);
    EXPECT_EQ(closed.posted, 3);
    EXPECT_EQ(d.count(u("select count(*) from Norders where TYPE_O = 7 and ARTICLEID = 1 and REGTYPE = 1")),
              3);
    EXPECT_TRUE(d.Faults().isEmpty()) << d.Faults().join(u("\n")).toStdString();

    // The monthly invoices are made from the close's documents: the debtors only, once.
    auto createInvoices = [&] {
        rentinv::TRentInvoiceCreation run(u("5"), today);
        fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
        read.start();
        run.Collect(read, run.LoadContracts(read));
        read.commit();
        return run.Create(today, month);
    };
    const rentinv::TRentInvoiceResult created = createInvoices();
    EXPECT_EQ(created.created, 2);
    auto invoiceValue = [&](int contract, const char* column) {
        return d
            .scalar(
                u("select %1 from INVPRO where DOGRENT_ID = :c and ISVALID = 1").arg(QLatin1String(column)),
                {{u("c"), contract}})
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(invoiceValue(withVat, "AMAUNT_ITEMS"), 100);
    EXPECT_DOUBLE_EQ(invoiceValue(withVat, "AMAUNT_DDS"), 20);
    EXPECT_DOUBLE_EQ(invoiceValue(withoutVat, "AMAUNT_ITEMS"), 80);
    EXPECT_DOUBLE_EQ(invoiceValue(withoutVat, "AMAUNT_DDS"), 0);
    EXPECT_EQ(d.count(u("select count(*) from INVPRO where DOGRENT_ID = :c"), {{u("c"), inCredit}}), 0);
    // Each invoice names the close document it bills.
    EXPECT_EQ(d.count(u("select count(*) from INVPRO i join Norders n on n.ORDER_ID = i.ORDER_ID_M "
                        "where n.TYPE_O = 7 and n.ARTICLEID = 1 and n.REGID = i.DOGRENT_ID")),
              2);
    // A second press bills nothing again.
    EXPECT_EQ(createInvoices().created, 0);
    EXPECT_EQ(d.count(u("select count(*) from INVPRO")), 2);
    EXPECT_TRUE(d.Faults().isEmpty()) << d.Faults().join(u("\n")).toStdString();

    // The tenant pays: the certification settles the invoice with one document.
    fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
    read.start();
    std::vector<invpro::TInvProRow> rows = invpro::LoadCertificationList(read, withVat, {});
    read.commit();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(invpro::ToggleTick(rows[0]));
    invpro::TCertification c;
    c.contractId = withVat;
    c.documentDate = today;
    c.serverDate = today;
    c.month = month;
    c.accounts.DtCode = invtest::kCash;
    c.accounts.DtSins = u("501");
    c.accounts.DtAns = u("5011");
    c.accounts.DtSubAns = u("1");
    c.accounts.DdsCode = invtest::kVatSales;
    c.accounts.DdsSins = u("453");
    c.accounts.DdsAns = u("4532");
    c.accounts.DdsSubAns = u("2");
    c.accounts.Osn = u("Платена сума");
    c.ticked = rows;
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        invpro::PostCertification(poster, c);
        guard.commit();
    }
    EXPECT_EQ(
        d.count(u("select count(*) from INVPRO where DOGRENT_ID = :c and ISPAID = 1"), {{u("c"), withVat}}),
        1);
    // The rent partida is settled: the accrual in, the payment of the invoice's net out.
    EXPECT_NEAR(d.scalar(u("select sum(NDEBIT - NKREDIT) from Party where PART_ID = :p"),
                         {{u("p"), d.Partida(withVat)}})
                    .toDouble(),
                0, 0.005);
    EXPECT_TRUE(d.Faults().isEmpty()) << d.Faults().join(u("\n")).toStdString();
}

TEST(RentMonthTest, AHalfClosedMonthIsInvoicedOnlyOnceItsCloseIsComplete) {
    invtest::InvDesk d;
    const sys::ScopedToday day(kDay);
    const QDate today = sys::today();
    const int month = today.month();
    const QString planColumn = QStringLiteral("M%1").arg(month, 2, 10, QLatin1Char('0'));
    int ids[3];
    for (int i = 0; i < 3; ++i) {
        ids[i] = d.Contract(i + 1, 5, true);
        d.exec(u("update or insert into Dept (DOGRENT_ID, NY, %1) values (:id, 2026, 100) matching "
                 "(DOGRENT_ID, NY)")
                   .arg(planColumn),
               {{u("id"), ids[i]}});
    }
    // The close breaks off at the second contract: the first is accrued, the kind unmarked.
    d.exec(u("create table CLOSE_FAULT (REGID integer)"));
    d.exec(u("create exception E_CLOSE_FAULT 'posting fault'"));
    d.exec(
        u("create trigger TR_CLOSE_FAULT for NORDERS before insert as begin "
          "if (exists(select 1 from CLOSE_FAULT f where f.REGID = new.REGID)) then exception E_CLOSE_FAULT; "
          "end"));
    d.exec(u("insert into CLOSE_FAULT (REGID) values (:id)"), {{u("id"), ids[1]}});
    const QDate closeDate(today.year(), month, today.daysInMonth());
    EXPECT_THROW(RunRentRealClose({5}, closeDate, true), TRentRealCloseFailure);
    ASSERT_EQ(d.count(u("select count(*) from MCLOSEDONE")), 1);

    auto dialog = [&] {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        const rentinv::TKindsAnswer a = rentinv::CheckRentInvoiceKinds(tr, {5}, month, 2026, today, 5);
        tr.commit();
        return a;
    };
    auto createInvoices = [&] {
        rentinv::TRentInvoiceCreation run(u("5"), today);
        fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
        read.start();
        run.Collect(read, run.LoadContracts(read));
        read.commit();
        return run.Create(today, month);
    };
    // The kind's close began (a document of it is in the journal) and was broken off.
    const QString refusal =
        u("Месечното приключване за месец %1 е прекъснато, преди да завърши, за видовете договори: 5 Наем! "
          "Приключете реално месеца отново за тях, след това създайте фактурите.")
            .arg(month);
    // The dialog refuses the month, and so does the run (a desk past the dialog): nothing billed,
    // nothing marked.
    const rentinv::TKindsAnswer half = dialog();
    EXPECT_EQ(half.kind, rentinv::TKindsAnswer::Kind::Warning);
    EXPECT_EQ(half.text, refusal);
    try {
        createInvoices();
        ADD_FAILURE() << "the half-closed month was billed";
    } catch (const rentinv::TCloseIncomplete& e) {
        EXPECT_EQ(e.text, refusal);
    }
    EXPECT_EQ(d.count(u("select count(*) from INVPRO")), 0);
    EXPECT_EQ(d.count(u("select count(*) from VIDNA where I%1 is not null").arg(month)), 0);
    const int documents = d.count(u("select count(*) from NORDERS"));

    // With a close's lock left behind, the month is still refused, now saying where the lock
    // is released.
    d.exec(u("delete from CLOSE_FAULT"));
    d.exec(u("insert into LockRent (ID) values (9)"));
    EXPECT_EQ(dialog().kind, rentinv::TKindsAnswer::Kind::Warning);
    EXPECT_TRUE(dialog().text.contains(u("Kelmit")));
    EXPECT_THROW(createInvoices(), rentinv::TCloseIncomplete);
    d.exec(u("delete from LockRent"));
    EXPECT_EQ(d.count(u("select count(*) from NORDERS")), documents);

    // The close run again to its end: the month is accepted and every contract billed once.
    ASSERT_TRUE(RunRentRealClose({5}, closeDate, true).completed);
    EXPECT_EQ(dialog().kind, rentinv::TKindsAnswer::Kind::Ok);
    EXPECT_EQ(createInvoices().created, 3);
    for (int id : ids)
        EXPECT_EQ(d.count(u("select count(*) from INVPRO where DOGRENT_ID = :c"), {{u("c"), id}}), 1) << id;
    EXPECT_EQ(d.count(u("select count(*) from VIDNA where I%1 is not null").arg(month)), 1);
    EXPECT_TRUE(d.Faults().isEmpty()) << d.Faults().join(u("\n")).toStdString();
}

}  // namespace
