// The certification of monthly invoices on a real database: the list and its filters, the
// tick rule and totals, the one payment document with its articles, the refusals that write
// nothing, and two desks certifying one invoice.

#include <gtest/gtest.h>

#include "foundation/base/rulerror.h"
#include "ledger/postingtoken.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/sys/clock.h"
#include "rent/invoice/invprocert.h"
#include "rent/invoice/tests/invdesk.h"
#include "tests/support/testsupport.h"

using invtest::u;

namespace {

class InvProCertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        d = std::make_unique<invtest::InvDesk>();
        contract = d->Contract(1);
        // Two rent invoices and one of interest, in this order, and one already paid.
        rent1 = Invoice(u("0000000201"), QDate(2026, 10, 31), 100, 20, 0);
        lix = Invoice(u("0000000202"), QDate(2026, 11, 30), 10, 2, 1);
        rent2 = Invoice(u("0000000203"), QDate(2026, 11, 30), 50, 10, 0);
        paid = Invoice(u("0000000204"), QDate(2026, 9, 30), 70, 14, 0, 1);
    }
    void TearDown() override { d.reset(); }

    int Invoice(const QString& num, QDate date, double items, double dds, int lixInv, int isPaid = 0) {
        d->exec(
            u("insert into INVPRO (ID, NY, NM, DOGRENT_ID, INVNUM, INVDATE, OSN, AMAUNT_ITEMS, AMAUNT_DDS, "
              "AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, ISPAID, ISVALID, ISLIXINV, CUST_ID) values "
              "(gen_id(GEN_INVPRO_ID, 1), 2026, :m, :c, :n, :d, :o, :i, :v, :t, 20, :i, 20, :p, 1, :l, 3)"),
            {{u("m"), date.month()},
             {u("c"), contract},
             {u("n"), num},
             {u("d"), date},
             {u("o"), u("Фактура ") + num},
             {u("i"), items},
             {u("v"), dds},
             {u("t"), items + dds},
             {u("p"), isPaid},
             {u("l"), lixInv}});
        return d->scalar(u("select ID from INVPRO where INVNUM = :n"), {{u("n"), num}}).toInt();
    }
    std::vector<invpro::TInvProRow> List(const invpro::TFilter& f = {}) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        std::vector<invpro::TInvProRow> rows = invpro::LoadCertificationList(tr, contract, f);
        tr.commit();
        return rows;
    }
    invpro::TCertification Certification(std::vector<invpro::TInvProRow> rows, int paymentKind = 0) {
        invpro::TCertification c;
        c.contractId = contract;
        c.paymentKind = paymentKind;
        c.documentDate = sys::today();
        c.serverDate = sys::today();
        c.month = sys::today().month();
        c.accounts.KindPaiment = paymentKind;
        c.accounts.DtCode = invtest::kCash;
        c.accounts.DtSins = u("501");
        c.accounts.DtAns = u("5011");
        c.accounts.DtSubAns = u("1");
        c.accounts.DdsCode = invtest::kVatSales;
        c.accounts.DdsSins = u("453");
        c.accounts.DdsAns = u("4532");
        c.accounts.DdsSubAns = u("2");
        c.accounts.Osn = u("Платена сума");
        for (const auto& r : rows)
            if (r.sel)
                c.ticked.push_back(r);
        return c;
    }
    // Posts in a transaction of the given database; the document, or the error passes on.
    ledger::PostedDocument Post(const invpro::TCertification& c, fb::Database& db) {
        fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        const ledger::PostedDocument doc = invpro::PostCertification(poster, c);
        guard.commit();
        return doc;
    }
    int Documents() { return d->count(u("select count(*) from NORDERS")); }

    std::unique_ptr<invtest::InvDesk> d;
    int contract = 0, rent1 = 0, lix = 0, rent2 = 0, paid = 0;
};

TEST_F(InvProCertTest, ListFiltersTickRuleAndTotals) {
    struct Case {
        invpro::TState state;
        bool period;
        std::vector<int> ids;
    } cases[] = {
        {invpro::TState::Unpaid, false, {rent1, lix, rent2}},
        {invpro::TState::Paid, false, {paid}},
        {invpro::TState::All, false, {rent1, lix, rent2, paid}},
        {invpro::TState::All, true, {lix, rent2}},
    };
    for (const Case& c : cases) {
        invpro::TFilter f;
        f.state = c.state;
        f.period = c.period;
        f.from = QDate(2026, 11, 1);
        f.to = QDate(2026, 11, 30);  // both ends included
        std::vector<int> ids;
        for (const auto& r : List(f)) {
            ids.push_back(r.id);
            EXPECT_FALSE(r.sel);
        }
        EXPECT_EQ(ids, c.ids);
    }
    std::vector<invpro::TInvProRow> rows = List({invpro::TState::All});
    // A paid invoice never takes the tick; an unpaid one turns it on and off.
    EXPECT_FALSE(invpro::ToggleTick(rows[3]));
    EXPECT_TRUE(invpro::ToggleTick(rows[0]));
    EXPECT_TRUE(invpro::ToggleTick(rows[2]));
    EXPECT_TRUE(invpro::ToggleTick(rows[1]));
    EXPECT_FALSE(invpro::ToggleTick(rows[1]));
    const invpro::TTotals t = invpro::SumTickedInvoices(rows);
    EXPECT_DOUBLE_EQ(t.items, 150);
    EXPECT_DOUBLE_EQ(t.dds, 30);
    EXPECT_DOUBLE_EQ(t.total, 180);
    EXPECT_EQ(invpro::CertificationBasis(rows[2]), u("Платена сума по док. 0000000203/30.11.2026 г."));
    EXPECT_FALSE(invpro::Taxable({1, 0.01, 1.01}));
    EXPECT_TRUE(invpro::Taxable({1, 0.02, 1.02}));
}

TEST_F(InvProCertTest, AccountsRefusals) {
    TDTRec dt;
    EXPECT_EQ(invpro::AccountsRefusal(dt, false), invpro::kNoDebit);
    dt.DtCode = invtest::kCash;
    EXPECT_EQ(invpro::AccountsRefusal(dt, true), invpro::kNoVat);
    EXPECT_TRUE(invpro::AccountsRefusal(dt, false).isEmpty());
    dt.DdsCode = invtest::kVatSales;
    EXPECT_TRUE(invpro::AccountsRefusal(dt, true).isEmpty());
}

TEST_F(InvProCertTest, OneDocumentPaysTheTickedInvoicesInListOrder) {
    std::vector<invpro::TInvProRow> rows = List();
    for (auto& r : rows) invpro::ToggleTick(r);
    const int rentPartida = d->Partida(contract), lixPartida = d->Partida(contract, "PARTIDL");
    const ledger::PostedDocument doc = Post(Certification(rows, 1), Datam->db);
    ASSERT_GT(doc.orderId, 0);
    const QString yy = QString::number(WorkYear % 100).rightJustified(2, QLatin1Char('0'));
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Query h(
        tr,
        u("select TYPE_O, REF, INVOICE_NUM, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, DDSRATE, KINDPAIMENT, "
          "ARTICLEID, REGTYPE, REGID, AMAUNT_DDS_BASE, EGN, CUST_ID, OSN from NORDERS where ORDER_ID = :id"));
    h.bind(u("id"), doc.orderId).exec();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 5);
    EXPECT_EQ(h.value(1).toString().trimmed(), u("F%1/%2").arg(doc.refNum).arg(yy));
    EXPECT_EQ(h.value(2).toString().trimmed(), QString::number(doc.refNum));
    const double amounts[] = {160, 32, 192, 20, 1, 1, 1, double(contract), 160};
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(h.value(3 + i).toDouble(), amounts[i]) << i;
    EXPECT_EQ(h.value(12).toString().trimmed(), u("8001010008"));
    EXPECT_EQ(h.value(13).toInt(), 3);
    EXPECT_EQ(h.value(14).toString(), u("Платена сума"));
    h.close();
    // One article per invoice in list order on its account and partida, then the VAT.
    fb::Query q(
        tr, u("select KTCODEANS, KTPARTY_ID, NVALUE, DTCODEANS, DTKINDPART, KTKINDPART, KINDOPER, MEASURE, "
              "AMOUNT, OSN, DDS_RATE from OPER where ORDER_ID = :id order by OMN"));
    q.bind(u("id"), doc.orderId).exec();
    struct Line {
        int kt, party;
        double value;
        QString measure;
        double amount;
        QString osn;
        double rate;
    } lines[] = {
        {invtest::kRentAccount, rentPartida, 100, u("бр."), 1, u("Фактура 0000000201"), 20},
        {invtest::kLixAccount, lixPartida, 10, u("бр."), 1, u("Фактура 0000000202"), 20},
        {invtest::kRentAccount, rentPartida, 50, u("бр."), 1, u("Фактура 0000000203"), 20},
        {invtest::kVatSales, 0, 32, QString(), 0, u("Начислен ДДС на прод."), 0},
    };
    for (const Line& l : lines) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), l.kt);
        EXPECT_EQ(q.value(1).toInt(), l.party);
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), l.value);
        EXPECT_EQ(q.value(3).toInt(), invtest::kCash);
        EXPECT_EQ(q.value(4).toInt(), 1);
        EXPECT_EQ(q.value(5).toInt(), 0);
        EXPECT_EQ(q.value(6).toInt(), 5);
        EXPECT_EQ(q.value(7).toString().trimmed(), l.measure);
        EXPECT_DOUBLE_EQ(q.value(8).toDouble(), l.amount);
        EXPECT_EQ(q.value(9).toString(), l.osn);
        EXPECT_DOUBLE_EQ(q.value(10).toDouble(), l.rate);
    }
    EXPECT_FALSE(q.next());
    q.close();
    tr.commit();
    EXPECT_EQ(d->count(u("select count(*) from INVPRO where ISPAID = 1 and ORDER_ID_P = :p"),
                       {{u("p"), doc.orderId}}),
              3);
    // The partidas are credited with their invoices.
    EXPECT_DOUBLE_EQ(
        d->scalar(u("select NSALDO from PARTY where PART_ID = :p"), {{u("p"), rentPartida}}).toDouble(), 150);
    EXPECT_DOUBLE_EQ(
        d->scalar(u("select NSALDO from PARTY where PART_ID = :p"), {{u("p"), lixPartida}}).toDouble(), 10);
    EXPECT_EQ(d->count(u("select count(*) from OPERM")), 0);
    EXPECT_TRUE(d->Faults().isEmpty()) << d->Faults().join(u("\n")).toStdString();
}

TEST_F(InvProCertTest, RefusalsInsideThePostingWriteNothing) {
    std::vector<invpro::TInvProRow> rows = List();
    invpro::ToggleTick(rows[0]);
    invpro::ToggleTick(rows[2]);
    const int before = Documents();
    struct Case {
        const char* name;
        const char* change;
        const char* undo;
        QString text;
    } cases[] = {
        {"paid meanwhile", "update INVPRO set ISPAID = 1 where INVNUM = '0000000203'",
         "update INVPRO set ISPAID = 0 where INVNUM = '0000000203'", invpro::kTaken.arg(u("0000000203"))},
        {"annulled meanwhile", "update INVPRO set ISVALID = 0 where INVNUM = '0000000201'",
         "update INVPRO set ISVALID = 1 where INVNUM = '0000000201'", invpro::kTaken.arg(u("0000000201"))},
        {"no credit account", "update DOGRENT set CODEANSR = 999", "update DOGRENT set CODEANSR = 101",
         invpro::kBadCredit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d->exec(c.change);
        try {
            Post(Certification(rows), Datam->db);
            ADD_FAILURE() << "posted";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), c.text);
        }
        d->exec(c.undo);
        EXPECT_EQ(Documents(), before);
        EXPECT_EQ(d->count(u("select count(*) from INVPRO where ORDER_ID_P is not null")), 0);
    }
    EXPECT_TRUE(d->Faults().isEmpty()) << d->Faults().join(u("\n")).toStdString();
}

// A second press of the same certification: with its token it is found and nothing is posted;
// without (the user ticked anew) the invoices, paid already, refuse it. Either way once.
TEST_F(InvProCertTest, ASecondPressOfACertificationPostsNothing) {
    std::vector<invpro::TInvProRow> rows = List();
    invpro::ToggleTick(rows[0]);
    invpro::TCertification c = Certification(rows);
    c.token = ledger::NewPostingToken();
    const ledger::PostedDocument first = Post(c, Datam->db);
    const int documents = Documents();
    const ledger::PostedDocument again = Post(c, Datam->db);
    EXPECT_TRUE(again.foundByToken);
    EXPECT_EQ(again.orderId, first.orderId);
    EXPECT_EQ(again.refNum, first.refNum);
    c.token = ledger::NewPostingToken();
    EXPECT_THROW(Post(c, Datam->db), RuleError);
    EXPECT_EQ(Documents(), documents);
    EXPECT_EQ(d->count(u("select count(*) from INVPRO where ISPAID = 1 and ORDER_ID_P = :id"),
                       {{QStringLiteral("id"), first.orderId}}),
              1);
    EXPECT_TRUE(d->Faults().isEmpty()) << d->Faults().join(u("\n")).toStdString();
}

TEST_F(InvProCertTest, TwoDesksCertifyingOneInvoiceOneSucceeds) {
    std::vector<invpro::TInvProRow> rows = List();
    invpro::ToggleTick(rows[0]);
    const invpro::TCertification c = Certification(rows);
    fb::Database other;
    other.open(testsupport::connectParams(d->rent->desk->dbPath));
    // The first desk holds the invoice in its open posting: the second cannot take it.
    fb::Transaction first(Datam->db, fb::Isolation::ReadCommittedNoWait);
    first.start();
    ledger::Poster poster(first, ledger::PostingContext::Current());
    invpro::PostCertification(poster, c);
    EXPECT_THROW(Post(c, other), fb::Error);
    first.commit();
    // Once the first has committed, the second finds the invoice paid.
    EXPECT_THROW(Post(c, other), RuleError);
    EXPECT_EQ(d->count(u("select count(*) from NORDERS where TYPE_O = 5")), 1);
    EXPECT_EQ(d->count(u("select count(*) from INVPRO where ISPAID = 1 and ORDER_ID_P > 0")), 1);
    other.close();
    EXPECT_TRUE(d->Faults().isEmpty()) << d->Faults().join(u("\n")).toStdString();
}

}  // namespace

// The header adds up the rows posted even when a caller hands over rows without their mark.
TEST_F(InvProCertTest, HeaderAddsUpEveryRowPostedWhateverItsMark) {
    std::vector<invpro::TInvProRow> rows = List();
    invpro::TCertification c = Certification(rows, 0);
    for (const auto& r : rows)
        if (r.isPaid == 0)
            c.ticked.push_back(r);  // unmarked
    ASSERT_FALSE(c.ticked.empty());
    const ledger::PostedDocument doc = Post(c, Datam->db);
    double lines = 0;
    for (const auto& r : c.ticked) lines += r.total;
    EXPECT_DOUBLE_EQ(
        d->scalar(u("select AMAUNT_TOTAL from NORDERS where ORDER_ID = :id"), {{u("id"), doc.orderId}})
            .toDouble(),
        lines);
    EXPECT_TRUE(d->Faults().isEmpty()) << d->Faults().join(u("\n")).toStdString();
}
