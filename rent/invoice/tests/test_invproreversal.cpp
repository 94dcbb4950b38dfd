// Taking back monthly invoices on a real database: removal, the annulments without posting,
// the storno of one invoice of a certified payment, the reversal and the credit with protocol
// of an invoice with its own accounting document, the refusals that write nothing, two desks
// on one invoice, and the certification window's menu.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <algorithm>

#include "foundation/base/rulerror.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "rent/invoice/frmrentinvprof.h"
#include "rent/invoice/invprocert.h"
#include "rent/invoice/invproreversal.h"
#include "rent/invoice/tests/invdesk.h"
#include "tests/support/testsupport.h"

using invtest::u;
using Kind = invprorev::TInvoicePosting::Kind;

namespace {

// Each test gets a desk of its own, created in SetUp and destroyed in TearDown, so rows, documents
// and numbering start afresh. The helpers below all work through committed transactions. That lets
// a test count NORDERS and INVPRO before and after a call to show that a refusal wrote nothing.
class InvProReversalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        d = std::make_unique<invtest::InvDesk>();
        // The contract that every invoice, document and certification in the test belongs to; the
        // partida and its NSALDO are read for it.
        contract = d->Contract(1);
        today = sys::today();
        // Built from WorkYear, not today's year, so invoices dated thisMonth fall in the working
        // year's current month; with WorkYear 2009 and today in May it is 1 May 2009.
        thisMonth = QDate(WorkYear, today.month(), 1);
    }
    void TearDown() override { d.reset(); }

    // Every test fills this by position with brace initialisation, so the field order is part of
    // the tests: num, date, items, dds, paid, valid, nomend, byHand, lix, viddoc, orderM. For
    // example {num, thisMonth, 100, 20, 0, 1, 1, 0, 0, 20, accrual} is an unpaid, valid invoice
    // with NOMEND 1 whose ORDER_ID_M is the accrual document. Reordering the fields silently
    // changes what every test builds.
    struct NewInvoice {
        QString num;
        QDate date;
        double items = 100, dds = 20;
        // orderM goes to ORDER_ID_M and links the invoice to the accounting document it was issued
        // with; 0 links none.
        int paid = 0, valid = 1, nomend = 0, byHand = 0, lix = 0, viddoc = 20, orderM = 0;
    };
    // Inserts one INVPRO row derived from the spec. NY and NM come from the date, AMAUNT_TOTAL is
    // items + dds and AMOUNT_DDS_BASE is items, so the defaults give 100 + 20 = 120 on a base of
    // 100. DDSRATE 20, customer 3 and DANTYPE '01' are fixed.
    int Invoice(const NewInvoice& s) {
        d->exec(
            u("insert into INVPRO (NY, NM, MASTERDEAL, DOGRENT_ID, N_DOG, INVNUM, INVDATE, OSN, "
              "AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, DANTYPE, ISPAID, "
              "ISVALID, ISLIXINV, CUST_ID, EGN, CUSTNAME, NOMEND, CREATEBYHAND, ORDER_ID_M, KINDPAYMENT, "
              "ONR) values (:y, :m, 1, :c, 'нд-1', :n, :d, :o, :i, :v, :t, 20, :i, :k, '01', :p, :valid, "
              ":l, 3, '8001010008', 'ИВАН ПЕТРОВ', :nomend, :hand, :om, 0, '00')"),
            {{u("y"), s.date.year()},
             {u("m"), s.date.month()},
             {u("c"), contract},
             {u("n"), s.num},
             {u("d"), s.date},
             {u("o"), u("Фактура ") + s.num},
             {u("i"), s.items},
             {u("v"), s.dds},
             {u("t"), s.items + s.dds},
             {u("k"), s.viddoc},
             {u("p"), s.paid},
             {u("valid"), s.valid},
             {u("l"), s.lix},
             {u("nomend"), s.nomend},
             {u("hand"), s.byHand},
             {u("om"), s.orderM}});
        // The new ID is looked up again by INVNUM, so each invoice in a test needs a number of its
        // own for this lookup to find the row just inserted.
        return d->scalar(u("select ID from INVPRO where INVNUM = :n"), {{u("n"), s.num}}).toInt();
    }
    // Reads the invoice as the window would before an action, in a transaction committed at once.
    // The record is a snapshot that later updates do not change, and the tests use this to act on
    // stale reads.
    invprorev::TInvoiceRecord Record(int id) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        std::optional<invprorev::TInvoiceRecord> r = invprorev::ReadInvoice(tr, id);
        tr.commit();
        // A missing row fails the test, but an empty record is still returned so the caller can go
        // on and report further.
        EXPECT_TRUE(r.has_value());
        return r.value_or(invprorev::TInvoiceRecord{});
    }
    // Runs a rule in a write transaction of its own, committed when it returns.
    template <typename F>
    void Write(F&& f, fb::Database& db = Datam->db) {
        // f runs inside the guard, and commit is reached only when f returns normally. A RuleError
        // thrown by a rule therefore leaves before anything is committed, which is what lets the
        // tests assert that refused calls wrote nothing.
        fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        f(tr);
        guard.commit();
    }
    // Turns a rule's refusal into its message: empty when f succeeded and committed, otherwise the
    // RuleError text. Any other exception, such as a database error, is not caught here and
    // reaches the test.
    QString Refusal(const std::function<void(fb::Transaction&)>& f) {
        try {
            Write(f);
        } catch (const RuleError& e) {
            return e.message();
        }
        return QString();
    }

    // The accounting document an invoice was issued with: its amount on the rent partida
    // against the revenue, and its VAT against the sales-VAT account.
    int OwnDocument(double items, double vat, int partida) {
        // A hand-built contract document of type 7, registered on the contract. Its order id
        // becomes the invoice's ORDER_ID_M, and the reversal and credit postings take their
        // accounts from its lines.
        ledger::DocumentHeader h;
        h.dateO = today;
        h.dateR = today;
        h.refLetters = u("D");
        h.typeO = 7;
        h.osn = u("Документ към договор");
        h.custId = 3;
        h.amountItems = items;
        h.amountDds = vat;
        h.amountTotal = items + vat;
        h.regType = 1;
        h.regId = contract;
        ledger::ArticleSide rentSide{u("4111"), u("411"), u("01"), invtest::kRentAccount};
        // The rent side carries the contract's partida only when one is given, so OwnDocument(0,
        // 20, 0) in the removal test posts a document that touches no partida.
        rentSide.kindPart = partida > 0 ? 11 : 0;
        rentSide.partyId = partida;
        ledger::Article a;
        a.dt = rentSide;
        a.kt = ledger::ArticleSide{u("7042"), u("704"), u("42"), invtest::kRevenue};
        a.value = items;
        a.osn = u("Наем");
        a.kindOper = 7;
        std::vector<ledger::Article> articles{a};
        // The VAT line is posted only for a positive VAT. OwnDocument(100, 0, partida) therefore
        // yields a one-line document, used to provoke the refusal for a taxable invoice whose
        // document has no VAT line.
        if (vat > 0) {
            ledger::Article v;
            v.dt = ledger::ArticleSide{u("4111"), u("411"), u("01"), invtest::kRentAccount};
            v.kt = ledger::ArticleSide{u("4532"), u("453"), u("2"), invtest::kVatSales};
            v.value = vat;
            v.osn = u("ДДС");
            v.kindOper = 7;
            articles.push_back(v);
        }
        int orderId = 0;
        // Posted and committed on its own, so the document already exists in NORDERS before the
        // invoice that points to it is inserted.
        Write([&](fb::Transaction& tr) {
            ledger::Poster poster(tr, ledger::PostingContext::Current());
            orderId =
                poster.postDocument(h, articles, today.month(), ledger::PostingProfile::ContractDocument())
                    .orderId;
        });
        return orderId;
    }
    // Certifies the invoices as paid in cash with one payment document.
    int Certify(const std::vector<int>& ids) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        // The list is loaded and its transaction committed before posting, as the window does; {}
        // passes no filter.
        std::vector<invpro::TInvProRow> rows = invpro::LoadCertificationList(tr, contract, {});
        tr.commit();
        invpro::TCertification c;
        c.contractId = contract;
        c.documentDate = today;
        c.serverDate = today;
        c.month = today.month();
        c.accounts.DtCode = invtest::kCash;
        c.accounts.DtSins = u("501");
        c.accounts.DtAns = u("5011");
        c.accounts.DtSubAns = u("1");
        c.accounts.DdsCode = invtest::kVatSales;
        c.accounts.Osn = u("Платена сума");
        // Only list rows whose id is in ids are ticked and marked sel. An id missing from the
        // loaded list is skipped, and nothing is posted for it.
        for (const auto& r : rows)
            if (std::find(ids.begin(), ids.end(), r.id) != ids.end()) {
                c.ticked.push_back(r);
                c.ticked.back().sel = true;
            }
        int orderId = 0;
        // One payment document covers all ticked rows; for example, invoices with items of 100, 50
        // and 30 certified together put 180 on the partida under one order id.
        Write([&](fb::Transaction& t) {
            ledger::Poster poster(t, ledger::PostingContext::Current());
            orderId = invpro::PostCertification(poster, c).orderId;
        });
        return orderId;
    }
    // Reads the invoice afresh, sets today, the document date and the month, and runs Prepare in a
    // read transaction committed before any posting. Prepare either throws a RuleError or records
    // a refusal readable through Refusal(). Posting happens later in another transaction, so
    // whatever changes in between can only be seen by Post.
    invprorev::TInvoicePosting Prepared(Kind kind, int id) {
        invprorev::TInvoicePosting p(kind, Record(id));
        p.today = today;
        p.documentDate = today;
        p.month = today.month();
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        // Prepare builds the header and lines from the database as it stands now. Tests change the
        // database after this call to show that Post checks again.
        p.Prepare(tr);
        tr.commit();
        return p;
    }
    // Posts a prepared reversal in a write transaction of its own on db; the two-desk test passes
    // a second connection to the same database here.
    ledger::PostedDocument Post(invprorev::TInvoicePosting& p, fb::Database& db = Datam->db) {
        ledger::PostedDocument doc;
        Write(
            [&](fb::Transaction& tr) {
                ledger::Poster poster(tr, ledger::PostingContext::Current());
                doc = p.Post(poster);
            },
            db);
        return doc;
    }
    // Number of accounting documents; tests take it before a refused call and compare it
    // afterwards.
    int Documents() { return d->count(u("select count(*) from NORDERS")); }
    // NSALDO of the partida. A document posted on the partida's debit side shows as a negative
    // saldo, for example -100 after OwnDocument(100, 20, partida).
    double Saldo(int partida) {
        return d->scalar(u("select NSALDO from PARTY where PART_ID = :p"), {{u("p"), partida}}).toDouble();
    }
    // Posting tests end here: the desk's consistency checks must report no faults, and OPERM must
    // have no rows left.
    void ExpectBooksSound() {
        const QStringList faults = d->Faults();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u("\n")).toStdString();
        EXPECT_EQ(d->count(u("select count(*) from OPERM")), 0);
    }

    std::unique_ptr<invtest::InvDesk> d;
    int contract = 0;
    QDate today, thisMonth;
};

// Each case is checked twice. RemovalRefusal judges the record read before, and RemoveInvoice, in
// a transaction, must refuse with the same text or else delete exactly that row.
TEST_F(InvProReversalTest, RemovalDeletesOnlyAnUnpaidInvoiceNotIssuedByHand) {
    TEmplRights rights;
    rights.CanDelete = 1;
    // A VAT-only document with no partida, linked to the unpaid invoice through ORDER_ID_M, to
    // show that removing the invoice leaves the document in place.
    const int vatDoc = OwnDocument(0, 20, 0);
    const int unpaid = Invoice({u("0000000201"), thisMonth, 100, 20, 0, 1, 0, 0, 0, 20, vatDoc});
    // valid 0 with zero amounts: an invoice already annulled, which may still be removed while
    // unpaid.
    const int annulled = Invoice({u("0000000202"), thisMonth, 0, 0, 0, 0});
    const int paid = Invoice({u("0000000203"), thisMonth, 100, 20, 1});
    // The eighth position is byHand, so this invoice is unpaid, valid and has CREATEBYHAND 1.
    const int byHand = Invoice({u("0000000204"), thisMonth, 100, 20, 0, 1, 0, 1});
    struct Case {
        const char* name;
        int id;
        TEmplRights rights;
        QString refusal;
    } cases[] = {
        {"no right to delete", unpaid, TEmplRights{}, invprorev::kNoDeleteRights},
        {"paid", paid, rights, invprorev::kPaidNotRemovable},
        {"issued by hand", byHand, rights, invprorev::kByHand},
        {"unpaid", unpaid, rights, QString()},
        {"annulled and unpaid", annulled, rights, QString()},
    };
    // Taken before the loop and compared after the removals: removing an invoice does not delete
    // its VAT document.
    const int documents = Documents();
    // Read before the loop removes the row; it is later handed to RemoveInvoice as a stale record
    // of an invoice that no longer exists.
    const invprorev::TInvoiceRecord unpaidAsRead = Record(unpaid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const invprorev::TInvoiceRecord read = Record(c.id);
        EXPECT_EQ(invprorev::RemovalRefusal(read, c.rights), c.refusal);
        // RemoveInvoice is given no rights, so the case without the delete right is checked only
        // through RemovalRefusal. Running the write would delete the unpaid invoice before its own
        // case.
        if (c.rights.CanDelete == 0)
            continue;
        EXPECT_EQ(Refusal([&](fb::Transaction& tr) { invprorev::RemoveInvoice(tr, read); }), c.refusal);
        // The row count is 0 after an accepted removal and 1 when the removal is refused.
        EXPECT_EQ(d->count(u("select count(*) from INVPRO where ID = :id"), {{u("id"), c.id}}),
                  c.refusal.isEmpty() ? 0 : 1);
    }
    // The VAT document of the removed invoice stays.
    EXPECT_EQ(Documents(), documents);
    // Gone meanwhile, or paid meanwhile since the row was read: refused inside the transaction,
    // the latter as another desk's payment, by the invoice's number.
    EXPECT_EQ(Refusal([&](fb::Transaction& tr) { invprorev::RemoveInvoice(tr, unpaidAsRead); }),
              invpro::kGone);
    // A new unpaid invoice is read and then marked paid behind the record's back. RemovalRefusal
    // still accepts the stale record, while RemoveInvoice rereads the row and refuses with the
    // paid-meanwhile text carrying the invoice number.
    const int later = Invoice({u("0000000205"), thisMonth});
    const invprorev::TInvoiceRecord read = Record(later);
    d->exec(u("update INVPRO set ISPAID = 1 where ID = :id"), {{u("id"), later}});
    EXPECT_TRUE(invprorev::RemovalRefusal(read, rights).isEmpty());
    EXPECT_EQ(Refusal([&](fb::Transaction& tr) { invprorev::RemoveInvoice(tr, read); }),
              invpro::kPaidMeanwhile.arg(u("0000000205")));
    EXPECT_EQ(d->count(u("select count(*) from INVPRO where ID = :id"), {{u("id"), later}}), 1);
}

// ChooseAnnulment is tested without the database. Each record holds only INVDATE, ISVALID, NOMEND
// and CREATEBYHAND, plus ISPAID in the paid case. The date of the action is fixed at 15 March
// 2009, so no case depends on the clock.
TEST_F(InvProReversalTest, AnnulmentTreatmentByDateAndOrigin) {
    TEmplRights rights;
    rights.CanModify = 1;
    // Builds a record with just the four columns these cases need.
    auto record = [](QDate date, int valid, int nomend, int byHand) {
        invprorev::TInvoiceRecord r;
        r.values[u("INVDATE")] = date;
        r.values[u("ISVALID")] = valid;
        r.values[u("NOMEND")] = nomend;
        r.values[u("CREATEBYHAND")] = byHand;
        return r;
    };
    using T = invprorev::TTreatment;
    // Passed as the date of the action: with working year 2009, an invoice of March 2009 is in the
    // current month and one of February is earlier.
    const QDate march(2009, 3, 15);
    // In these cases a current-month invoice is zeroed in place (AnnulRow) and an earlier one gets
    // a credit-note row (CreditRow). With NOMEND 1 in the current month its document is reversed
    // (ReverseAccrual), and with CREATEBYHAND 1 in an earlier month its accrual is credited
    // (CreditAccrual). Dates before 2007, annulled or paid invoices and missing rights are refused
    // with their texts.
    struct Case {
        const char* name;
        invprorev::TInvoiceRecord r;
        TEmplRights rights;
        int workYear;
        T treatment;
        QString refusal;
    } cases[] = {
        {"no right to modify", record(QDate(2009, 3, 10), 1, 0, 0), TEmplRights{}, 2009, T::Refused,
         invprorev::kNoModifyRights},
        {"annulled", record(QDate(2009, 3, 10), 0, 0, 0), rights, 2009, T::Refused, invpro::kAnnulled},
        {"before 2007", record(QDate(2006, 12, 31), 1, 0, 0), rights, 2006, T::Refused,
         invprorev::kBefore2007},
        {"first day of 2007", record(QDate(2007, 1, 1), 1, 0, 0), rights, 2007, T::CreditRow, QString()},
        // Today's year is not compared: the working year stands for it.
        {"month of the working year", record(QDate(2008, 3, 10), 1, 0, 0), rights, 2008, T::AnnulRow,
         QString()},
        {"earlier month", record(QDate(2009, 2, 10), 1, 0, 0), rights, 2009, T::CreditRow, QString()},
        {"own document this month", record(QDate(2009, 3, 1), 1, 1, 0), rights, 2009, T::ReverseAccrual,
         QString()},
        {"duty invoice earlier", record(QDate(2009, 1, 31), 1, 0, 1), rights, 2009, T::CreditAccrual,
         QString()},
        // Its payment stays booked: voiding it would leave the books disagreeing with the register.
        {"paid",
         [&] {
             invprorev::TInvoiceRecord r = record(QDate(2009, 3, 10), 1, 0, 0);
             r.values[u("ISPAID")] = 1;
             return r;
         }(),
         rights, 2009, T::Refused, invprorev::kPaidNotAnnullable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the record, the rights, the working year and the date of the action are passed in,
        // so the choice is computed from these values alone.
        const invprorev::TAnnulChoice choice = invprorev::ChooseAnnulment(c.r, c.rights, c.workYear, march);
        EXPECT_EQ(choice.treatment, c.treatment);
        EXPECT_EQ(choice.refusal, c.refusal);
    }
    // The before-2007 text contains exactly two carriage returns.
    EXPECT_EQ(invprorev::kBefore2007.count(u("\r")), 2);
}

// Both annulments that post nothing are checked through the rows they leave: a zeroing in place
// for this month, and a negative credit-note row for an earlier month. Neither may create an
// accounting document.
TEST_F(InvProReversalTest, ZeroingAndCreditNoteRowPostNothing) {
    const int zeroed = Invoice({u("0000000201"), thisMonth, 100, 20, 1});
    const int credited = Invoice({u("0000000202"), thisMonth.addMonths(-1), 100, 20, 1});
    // By position: unpaid, valid, items 30 and VAT 6, with VIDDOCID 23; its credit-note row comes
    // out differently from an ordinary invoice's.
    const int protocolKind = Invoice({u("0000000203"), thisMonth.addMonths(-1), 30, 6, 0, 1, 0, 0, 0, 23});
    const int documents = Documents();

    // Zeroes the certified invoice of this month in its own committed transaction before the row
    // is read back.
    Write([&](fb::Transaction& tr) { invprorev::AnnulInvoiceRow(tr, zeroed); });
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Query z(tr,
                u("select AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, ISVALID, VIDDOCID, DANTYPE, ISPAID from "
                  "INVPRO where ID = :id"));
    z.bind(u("id"), zeroed).exec();
    ASSERT_TRUE(z.next());
    // Columns 0 to 3 are AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL and ISVALID, all expected to be
    // zero after zeroing.
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(z.value(i).toDouble(), 0) << i;
    EXPECT_EQ(z.value(4).toInt(), 20);
    EXPECT_EQ(z.value(5).toString(), u("01"));
    EXPECT_EQ(z.value(6).toInt(), 1);  // a certified invoice keeps its payment
    z.close();
    tr.commit();

    // One day before today: the credit-note row takes this date as INVDATE, while its NY and NM
    // come from today.
    const QDate documentDate = today.addDays(-1);
    int noteId = 0;
    Write(
        [&](fb::Transaction& t) { noteId = invprorev::AddCreditNoteRow(t, credited, today, documentDate); });
    Write([&](fb::Transaction& t) { invprorev::AddCreditNoteRow(t, protocolKind, today, documentDate); });
    // Rows are listed in the order the query returns them, sorted by INVNUM as text: the two new
    // notes, '0000000123' and '0000000124' (numbered in call order), come before '0000000202'. The
    // paid invoice's note negates 100/20/120, takes VIDDOCID 22 and DANTYPE '03', and keeps ISPAID
    // 1. The VIDDOCID 23 invoice's note gets VIDDOCID -1, no DANTYPE and ISPAID 0. The credited
    // invoice keeps its amounts but has ISVALID 0.
    struct Row {
        int ny, nm;
        QString num;
        QDate date;
        double items, dds, total, base;
        int valid, viddoc;
        QString dantype;
        int paid;
    } rows[] = {
        {today.year(), today.month(), u("0000000123"), documentDate, -100, -20, -120, -100, 0, 22, u("03"),
         1},
        {today.year(), today.month(), u("0000000124"), documentDate, -30, -6, -36, -30, 0, -1, QString(), 0},
        {thisMonth.addMonths(-1).year(), thisMonth.addMonths(-1).month(), u("0000000202"),
         thisMonth.addMonths(-1), 100, 20, 120, 100, 0, 20, u("01"), 1},
    };
    tr.start();
    // DANTYPE is coalesced to an empty string so that a note without one compares equal to the
    // null QString in the table.
    fb::Query q(
        tr, u("select NY, NM, INVNUM, INVDATE, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, AMOUNT_DDS_BASE, "
              "ISVALID, VIDDOCID, coalesce(DANTYPE, ''), ISPAID, DOGRENT_ID, CUSTNAME, DATE_R from INVPRO "
              "where ID = :a or INVNUM in ('0000000123', '0000000124') order by INVNUM"));
    // One query returns the credited invoice, bound by id to 'a', and both new notes by number.
    q.bind(u("a"), credited).exec();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.num.toStdString());
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), r.ny);
        EXPECT_EQ(q.value(1).toInt(), r.nm);
        EXPECT_EQ(q.value(2).toString(), r.num);
        EXPECT_EQ(q.value(3).toDate(), r.date);
        EXPECT_DOUBLE_EQ(q.value(4).toDouble(), r.items);
        EXPECT_DOUBLE_EQ(q.value(5).toDouble(), r.dds);
        EXPECT_DOUBLE_EQ(q.value(6).toDouble(), r.total);
        EXPECT_DOUBLE_EQ(q.value(7).toDouble(), r.base);
        EXPECT_EQ(q.value(8).toInt(), r.valid);
        EXPECT_EQ(q.value(9).toInt(), r.viddoc);
        EXPECT_EQ(q.value(10).toString().trimmed(), r.dantype);
        EXPECT_EQ(q.value(11).toInt(), r.paid);
        // Each new row keeps the contract and the customer name of the invoice it notes.
        EXPECT_EQ(q.value(12).toInt(), contract);
        EXPECT_EQ(q.value(13).toString(), u("ИВАН ПЕТРОВ"));
    }
    q.close();
    tr.commit();
    EXPECT_GT(noteId, credited);
    // Neither annulment added an accounting document.
    EXPECT_EQ(Documents(), documents);
    // An invoice annulled or credited since it was read is refused by both, by its number, and
    // nothing is drawn or written.
    for (const auto& [id, number] :
         {std::pair{zeroed, u("0000000201")}, std::pair{credited, u("0000000202")}}) {
        // Both invoices are now annulled or credited. Zeroing or crediting either again is refused
        // by both calls with the same text, naming the invoice.
        const QString told = reversaltexts::ReversedMeanwhile(number);
        EXPECT_EQ(Refusal([&](fb::Transaction& t) { invprorev::AnnulInvoiceRow(t, id); }), told);
        EXPECT_EQ(Refusal([&](fb::Transaction& t) { invprorev::AddCreditNoteRow(t, id, today, today); }),
                  told);
    }
    // The three invoices plus the two notes: the refused calls added no row.
    EXPECT_EQ(d->count(u("select count(*) from INVPRO")), 5);
}

// Three invoices are certified by one payment, and a storno takes back one of them. It must
// reverse only that invoice's share and leave the other two paid under the original payment.
TEST_F(InvProReversalTest, StornoOfOneOfThreeInvoicesCertifiedTogether) {
    const int a = Invoice({u("0000000201"), thisMonth, 100, 20});
    const int b = Invoice({u("0000000202"), thisMonth, 50, 10});
    const int c = Invoice({u("0000000203"), thisMonth, 30, 6});
    const int payment = Certify({a, b, c});
    const int partida = d->Partida(contract);
    // The partida holds only the items of the three invoices: 100 + 50 + 30 = 180.
    EXPECT_DOUBLE_EQ(Saldo(partida), 180);

    // Prepared from invoice b alone: 50 in items and 10 in VAT.
    invprorev::TInvoicePosting p = Prepared(Kind::Storno, b);
    EXPECT_TRUE(p.Refusal().isEmpty()) << p.Refusal().toStdString();
    EXPECT_EQ(p.header.osn,
              u("Сторнирана сума за документ 0000000202/") + thisMonth.toString(u("dd.MM.yyyy")));
    const ledger::PostedDocument doc = Post(p);
    // The success text names the storno as number/date with today's date, then gives the month and
    // the number again.
    EXPECT_EQ(p.SuccessText(doc),
              invprorev::kStornoDone.arg(u("%1/%2").arg(doc.refNum).arg(today.toString(u("dd.MM.yyyy"))),
                                         QString::number(today.month()), QString::number(doc.refNum)));

    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    // The storno document itself: type 5, with b's amounts negated (-50, -10, -60), registered on
    // the contract and dated today; its INVOICE_NUM holds the document's own reference number.
    fb::Query h(tr, u("select TYPE_O, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, REGID, DATE_O, INVOICE_NUM, "
                      "PKO_NUM from NORDERS where ORDER_ID = :id"));
    h.bind(u("id"), doc.orderId).exec();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 5);
    EXPECT_DOUBLE_EQ(h.value(1).toDouble(), -50);
    EXPECT_DOUBLE_EQ(h.value(2).toDouble(), -10);
    EXPECT_DOUBLE_EQ(h.value(3).toDouble(), -60);
    EXPECT_EQ(h.value(4).toInt(), contract);
    EXPECT_EQ(h.value(5).toDate(), today);
    EXPECT_EQ(h.value(6).toString().trimmed(), QString::number(doc.refNum));
    h.close();
    // Only this invoice's share and its VAT, taken back from the cash and the rent partida.
    fb::Query q(
        tr, u("select DTCODEANS, KTCODEANS, KTPARTY_ID, NVALUE, PRICE, DDS_RATE from OPER where ORDER_ID = "
              ":id order by OMN"));
    // In OMN order, the first line is cash against the rent account on the partida: -50, with
    // PRICE -50 and DDS_RATE -20. The second is cash against sales VAT for -10, and there is no
    // third line.
    q.bind(u("id"), doc.orderId).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), invtest::kCash);
    EXPECT_EQ(q.value(1).toInt(), invtest::kRentAccount);
    EXPECT_EQ(q.value(2).toInt(), partida);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), -50);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), -50);
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), -20);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), invtest::kCash);
    EXPECT_EQ(q.value(1).toInt(), invtest::kVatSales);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), -10);
    EXPECT_FALSE(q.next());
    q.close();
    tr.commit();
    // 180 - 50 = 130: only b's share left the partida.
    EXPECT_DOUBLE_EQ(Saldo(partida), 130);
    // a and c stay paid under the original payment.
    EXPECT_EQ(
        d->count(u("select count(*) from INVPRO where ISPAID = 1 and ORDER_ID_P = :p"), {{u("p"), payment}}),
        2);
    // b is unpaid now, and its ORDER_ID_P points to the storno document instead of the payment.
    EXPECT_EQ(d->count(u("select count(*) from INVPRO where ID = :id and ISPAID = 0 and ORDER_ID_P = :p"),
                       {{u("id"), b}, {u("p"), doc.orderId}}),
              1);
    ExpectBooksSound();

    // The same storno again from the list as it was read: the invoice's payment is taken back.
    const int documents = Documents();
    // Posting the same prepared storno again is refused at posting time, because Prepare's checks
    // were made before the first post. The refusal names the invoice as already stornoed, and no
    // document is added.
    try {
        Post(p);
        ADD_FAILURE() << "posted twice";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), invprorev::kStornoedElsewhere.arg(u("0000000202")));
    }
    EXPECT_EQ(Documents(), documents);
    // Certified again meanwhile with another payment: the old payment is not taken back.
    const int again = Certify({b});
    // After b is certified again, Post finds it paid under a payment other than the one p was
    // prepared for and refuses it as paid elsewhere. ORDER_ID_P stays on the new payment.
    try {
        Post(p);
        ADD_FAILURE() << "posted against another payment";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), invprorev::kPaidElsewhere.arg(u("0000000202")));
    }
    // Here count() returns the single value selected, ORDER_ID_P, which must equal the new
    // payment.
    EXPECT_EQ(d->count(u("select ORDER_ID_P from INVPRO where ID = :id"), {{u("id"), b}}), again);
    ExpectBooksSound();
}

// Every check here fails in Prepare or before the first write, so the document count taken after
// setup must still hold at the end.
TEST_F(InvProReversalTest, RefusalsBeforeAnythingIsWritten) {
    const int unpaid = Invoice({u("0000000201"), thisMonth, 100, 20});
    const int paid = Invoice({u("0000000202"), thisMonth, 100, 20});
    const int payment = Certify({paid});
    // A contract document on the partida with no VAT line, backing the own-document invoice on the
    // next line.
    const int noVatLine = OwnDocument(100, 0, d->Partida(contract));
    const int own = Invoice({u("0000000203"), thisMonth, 100, 20, 0, 1, 1, 0, 0, 20, noVatLine});
    const int documents = Documents();
    // A storno of an unpaid invoice is refused by a RuleError thrown from Prepare itself, not by a
    // recorded refusal.
    try {
        Prepared(Kind::Storno, unpaid);
        ADD_FAILURE() << "prepared";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), invprorev::kNotPaid);
    }
    // A taxable invoice whose document has no VAT line.
    EXPECT_EQ(Prepared(Kind::ReverseAccrual, own).Refusal(), invpro::kNoVat);
    // The contract's credit account, or the document's, no longer in the chart.
    d->exec("update DOGRENT set CODEANSR = 999");
    // With the contract's credit account set to the unknown code 999, the storno is refused with
    // the bad-credit text. The code is set back to 101 before the next case, so only one cause is
    // in play at a time.
    EXPECT_EQ(Prepared(Kind::Storno, paid).Refusal(), invpro::kBadCredit);
    d->exec("update DOGRENT set CODEANSR = 101");
    // The payment's credit line on a 453 account is moved to an unknown code, and the storno is
    // refused the same way.
    d->exec(u("update OPER set KTCODEANS = 997 where ORDER_ID = :o and KTSINS like '453%'"),
            {{u("o"), payment}});
    EXPECT_EQ(Prepared(Kind::Storno, paid).Refusal(), invpro::kBadCredit);
    // VAT is set to 0 so the missing-VAT refusal cannot come first; then the accrual document's
    // credit code is broken for the credit case.
    d->exec(u("update INVPRO set AMAUNT_DDS = 0 where ID = :id"), {{u("id"), own}});
    d->exec(u("update OPER set KTCODEANS = 998 where ORDER_ID = :o"), {{u("o"), noVatLine}});
    EXPECT_EQ(Prepared(Kind::CreditAccrual, own).Refusal(), invpro::kBadCredit);
    // A debit account whose code is below 1.
    d->exec(
        "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) values (0, '00', '502', '5021', '1', "
        "'Празна')");
    // A chart entry with code 0 is inserted so that the debit points at an existing account whose
    // code is below 1. Prepare then throws instead of recording a refusal.
    d->exec(u("update OPER set DTCODEANS = 0 where ORDER_ID = :o"), {{u("o"), noVatLine}});
    try {
        Prepared(Kind::ReverseAccrual, own);
        ADD_FAILURE() << "prepared";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), invprorev::kDebitInit);
    }
    // None of the refusals posted a document.
    EXPECT_EQ(Documents(), documents);
}

// Reversing a current-month invoice with NOMEND 1 posts its own document's lines with the values
// negated and zeroes the invoice row.
TEST_F(InvProReversalTest, ReversalOfAnInvoiceWithItsOwnDocument) {
    const int partida = d->Partida(contract);
    const int accrual = OwnDocument(100, 20, partida);
    const int id = Invoice({u("0000000201"), thisMonth, 100, 20, 0, 1, 1, 0, 0, 20, accrual});
    // OwnDocument put 100 on the partida's debit side, which NSALDO shows as -100.
    EXPECT_DOUBLE_EQ(Saldo(partida), -100);  // a debit
    invprorev::TInvoicePosting p = Prepared(Kind::ReverseAccrual, id);
    ASSERT_TRUE(p.Refusal().isEmpty()) << p.Refusal().toStdString();
    EXPECT_EQ(p.header.osn, u("Анулиране на документ 0000000201/") + thisMonth.toString(u("dd.MM.yyyy")));
    const ledger::PostedDocument doc = Post(p);
    EXPECT_TRUE(p.SuccessText(doc).startsWith(u("Анулирането извършено! Осчетоводена е операция ")));

    // The reversal document's total is -120: the original items and VAT together, negated.
    EXPECT_DOUBLE_EQ(
        d->scalar(u("select AMAUNT_TOTAL from NORDERS where ORDER_ID = :o"), {{u("o"), doc.orderId}})
            .toDouble(),
        -120);
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Query q(tr, u("select DTCODEANS, DTPARTY_ID, KTCODEANS, NVALUE, PRICE, OSN, KINDOPER from OPER where "
                      "ORDER_ID = :id order by OMN"));
    q.bind(u("id"), doc.orderId).exec();
    // The first line mirrors the document's rent line: the rent account with the partida against
    // revenue, -100.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), invtest::kRentAccount);
    EXPECT_EQ(q.value(1).toInt(), partida);  // the partida on the debit side
    EXPECT_EQ(q.value(2).toInt(), invtest::kRevenue);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), -100);
    ASSERT_TRUE(q.next());
    // The second line is the rent account without a partida against sales VAT, -20, with the VAT
    // text as OSN, as in OwnDocument's VAT line.
    EXPECT_EQ(q.value(0).toInt(), invtest::kRentAccount);
    EXPECT_EQ(q.value(1).toInt(), 0);
    EXPECT_EQ(q.value(2).toInt(), invtest::kVatSales);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), -20);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), -20);
    EXPECT_EQ(q.value(5).toString(), u("Начислен ДДС на прод."));
    EXPECT_FALSE(q.next());
    q.close();
    tr.commit();
    // The reversal brings the partida from -100 back to 0.
    EXPECT_DOUBLE_EQ(Saldo(partida), 0);
    // The invoice row is zeroed and annulled but keeps VIDDOCID 20 and DANTYPE '01'.
    EXPECT_EQ(
        d->count(u("select count(*) from INVPRO where ID = :id and ISVALID = 0 and AMAUNT_TOTAL = 0 and "
                   "VIDDOCID = 20 and DANTYPE = '01'"),
                 {{u("id"), id}}),
        1);
    ExpectBooksSound();
}

// Crediting an earlier-month invoice that has its own document writes a credit note, a protocol
// and an accounting document in one transaction. If any step fails, none of them may remain.
TEST_F(InvProReversalTest, CreditWithProtocolIsOneTransaction) {
    const int partida = d->Partida(contract);
    const int accrual = OwnDocument(100, 20, partida);
    const QDate earlier = thisMonth.addMonths(-1);
    // By position: unpaid, valid, NOMEND 0 and CREATEBYHAND 1, dated last month and linked to the
    // accrual.
    const int id = Invoice({u("0000000201"), earlier, 100, 20, 0, 1, 0, 1, 0, 20, accrual});
    const QString about = u("0000000201/") + earlier.toString(u("dd.MM.yyyy"));

    // One invoice number left: the protocol cannot be numbered, and nothing stays written.
    d->exec("update CFG set INVTONUM = 123");
    // With the numbering limit at 123, the credit note can take 0000000123 but the protocol finds
    // no number left, so Post throws a RuleError.
    invprorev::TInvoicePosting failing = Prepared(Kind::CreditAccrual, id);
    const int documents = Documents();
    EXPECT_THROW(Post(failing), RuleError);
    // Afterwards the document count is unchanged, INVPRO has one row and the invoice is still
    // valid: what was written before the failure went back with the transaction.
    EXPECT_EQ(Documents(), documents);
    EXPECT_EQ(d->count(u("select count(*) from INVPRO")), 1);
    // Here count() returns the selected ISVALID, which is 1 for a still valid invoice.
    EXPECT_EQ(d->count(u("select ISVALID from INVPRO where ID = :id"), {{u("id"), id}}), 1);
    // The limit is raised so both rows can be numbered. Since the first attempt committed nothing,
    // the note gets 0000000123 again.
    d->exec("update CFG set INVTONUM = 999999");

    invprorev::TInvoicePosting p = Prepared(Kind::CreditAccrual, id);
    // Two days back, to show that the credit note's INVDATE follows documentDate.
    p.documentDate = today.addDays(-2);
    const ledger::PostedDocument doc = Post(p);
    // Post records the ids of both rows it wrote on the posting; they are compared below with the
    // rows read back.
    ASSERT_GT(p.creditNoteRowId, 0);
    ASSERT_GT(p.protocolRowId, 0);
    EXPECT_DOUBLE_EQ(Saldo(partida), 0);
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Query q(tr, u("select ID, NY, NM, INVNUM, INVDATE, AMAUNT_TOTAL, ISVALID, VIDDOCID, DANTYPE, DOCOSN, "
                      "OLDINV_ID, NEWINVNUM, NEWINV_ID, ORDER_ID_M from INVPRO order by ID"));
    q.exec();
    // In ID order the rows are the credited invoice, the note and the protocol.
    ASSERT_TRUE(q.next());  // the invoice keeps its amounts
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 120);
    EXPECT_EQ(q.value(6).toInt(), 0);
    ASSERT_TRUE(q.next());  // the credit note
    EXPECT_EQ(q.value(0).toInt(), p.creditNoteRowId);
    // The note's year is the working year and its month is today's month, whatever the invoice's
    // period.
    EXPECT_EQ(q.value(1).toInt(), WorkYear);
    EXPECT_EQ(q.value(2).toInt(), today.month());
    EXPECT_EQ(q.value(3).toString(), u("0000000123"));
    EXPECT_EQ(q.value(4).toDate(), p.documentDate);
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), -120);
    EXPECT_EQ(q.value(6).toInt(), 0);
    EXPECT_EQ(q.value(7).toInt(), 22);
    EXPECT_EQ(q.value(8).toString(), u("03"));
    EXPECT_EQ(q.value(9).toString(), u("КТ известие към ") + about);
    // The note's ORDER_ID_M points to the credited invoice's accrual document.
    EXPECT_EQ(q.value(13).toInt(), accrual);
    ASSERT_TRUE(q.next());  // the protocol, linking both
    // The protocol carries the full positive total, stays valid, has VIDDOCID 23 and DANTYPE '09',
    // and links the old invoice through OLDINV_ID to the note, both by number and by id.
    EXPECT_EQ(q.value(0).toInt(), p.protocolRowId);
    EXPECT_EQ(q.value(3).toString(), u("0000000124"));
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 120);
    EXPECT_EQ(q.value(6).toInt(), 1);
    EXPECT_EQ(q.value(7).toInt(), 23);
    EXPECT_EQ(q.value(8).toString(), u("09"));
    EXPECT_EQ(q.value(9).toString(), u("Протокол към ") + about);
    EXPECT_EQ(q.value(10).toInt(), id);
    EXPECT_EQ(q.value(11).toString(), u("0000000123"));
    EXPECT_EQ(q.value(12).toInt(), p.creditNoteRowId);
    EXPECT_FALSE(q.next());
    q.close();
    tr.commit();
    EXPECT_GT(doc.orderId, 0);
    ExpectBooksSound();
}

// Two desks prepare the same storno from the same read, and only one may post. The second desk
// uses a separate connection to the same database, so the two transactions really contend.
TEST_F(InvProReversalTest, TwoDesksReversingOneCertifiedInvoiceOneSucceeds) {
    const int id = Invoice({u("0000000201"), thisMonth, 100, 20});
    Certify({id});
    invprorev::TInvoicePosting first = Prepared(Kind::Storno, id);
    invprorev::TInvoicePosting second = Prepared(Kind::Storno, id);
    // A second connection opened on the desk's own database path; it is closed at the end of the
    // test.
    fb::Database other;
    other.open(testsupport::connectParams(d->rent->desk->dbPath));
    // The first desk holds the invoice in its open posting: the second cannot take it.
    fb::Transaction held(Datam->db, fb::Isolation::ReadCommittedNoWait);
    // The first posting runs in a transaction that is left open, outside the Post helper, so its
    // writes stay uncommitted while the second desk tries.
    held.start();
    ledger::Poster poster(held, ledger::PostingContext::Current());
    first.Post(poster);
    // While the first desk holds the invoice, the second post fails with a database error rather
    // than a rule refusal. Once the first commits, the second rereads the invoice as unpaid and
    // gets a RuleError.
    EXPECT_THROW(Post(second, other), fb::Error);
    held.commit();
    // Once the first has committed, the second finds the invoice unpaid.
    EXPECT_THROW(Post(second, other), RuleError);
    other.close();
    // Exactly one negative document exists: the first desk's storno.
    EXPECT_EQ(d->count(u("select count(*) from NORDERS where AMAUNT_TOTAL < 0")), 1);
    ExpectBooksSound();
}

// The annulments are chosen for an invoice read unpaid; when another desk certifies it before
// the press, each one reads the invoice paid under its lock and refuses, writing nothing.
TEST_F(InvProReversalTest, AnInvoicePaidAtAnotherDeskSinceItWasReadIsNotAnnulled) {
    // For each way of annulling, the invoice is read unpaid, and prepared for the posting kinds,
    // before it is marked paid. Every path must then refuse with the paid-elsewhere text and leave
    // documents, rows and the invoice unchanged.
    const int partida = d->Partida(contract);
    const QDate lastMonth = thisMonth.addMonths(-1);
    struct Case {
        const char* name;
        QDate date;
        bool own;
        std::optional<Kind> posting;  // the reversal that posts; none: the row written alone
    };
    // Current month without a document gives a zeroed row; last month gives a credit-note row.
    // With a document, it is reversed this month and credited last month.
    const std::vector<Case> cases = {
        {"zeroed", thisMonth, false, std::nullopt},
        {"credit-note row", lastMonth, false, std::nullopt},
        {"own document reversed", thisMonth, true, Kind::ReverseAccrual},
        {"own document credited", lastMonth, true, Kind::CreditAccrual},
    };
    int nr = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A two-digit counter after a fixed prefix: the first case gets 0000000301 and the fourth
        // 0000000304, so each number is unique within the test.
        const QString num = u("00000003%1").arg(++nr, 2, 10, QLatin1Char('0'));
        // Only the cases with their own document get an accrual; the others link none.
        const int accrual = c.own ? OwnDocument(100, 20, partida) : 0;
        const int id = c.own ? Invoice({num, c.date, 100, 20, 0, 1, 1, 0, 0, 20, accrual})
                             : Invoice({num, c.date, 100, 20});
        std::optional<invprorev::TInvoicePosting> p;
        // Prepared before the payment flag is set, so Prepare sees an unpaid invoice and only Post
        // can notice the payment.
        if (c.posting)
            p.emplace(Prepared(*c.posting, id));
        // Another desk's certification commits.
        d->exec(u("update INVPRO set ISPAID = 1 where ID = :id"), {{u("id"), id}});
        // Counted after the invoice was marked paid and before the attempt.
        const int documents = Documents(), rows = d->count(u("select count(*) from INVPRO"));
        QString refusal;
        try {
            // The row-only annulments get refusePaid true, which makes them refuse a paid invoice;
            // without it, zeroing a paid invoice goes through, as the earlier test shows. The
            // posting kinds make this check in Post.
            if (p)
                Post(*p);
            else if (c.date == thisMonth)
                Write([&](fb::Transaction& t) { invprorev::AnnulInvoiceRow(t, id, /*refusePaid=*/true); });
            else
                Write([&](fb::Transaction& t) {
                    invprorev::AddCreditNoteRow(t, id, today, today, /*refusePaid=*/true);
                });
        } catch (const RuleError& e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, invprorev::kPaidElsewhere.arg(num));
        EXPECT_EQ(Documents(), documents);
        EXPECT_EQ(d->count(u("select count(*) from INVPRO")), rows);
        // The invoice stays valid with its full 120.
        EXPECT_EQ(
            d->count(u("select count(*) from INVPRO where ID = :id and ISVALID = 1 and AMAUNT_TOTAL = 120"),
                     {{u("id"), id}}),
            1);
    }
    ExpectBooksSound();
}

// Drives the certification window through a dialog handler: a removal, a storno refusal, a
// zeroing, a repeated annulment, and a storno first declined and then confirmed. It checks what
// each menu action tells the user and what it leaves in the database.
TEST_F(InvProReversalTest, CertificationWindowMenu) {
    // EmplRights is global state read by the window. It is saved here and restored after the
    // window closes, so later tests see the rights they started with.
    const TEmplRights saved = EmplRights;
    EmplRights.CanDelete = 1;
    EmplRights.CanModify = 1;
    const int removed = Invoice({u("0000000201"), thisMonth, 100, 20});
    const int annulled = Invoice({u("0000000202"), thisMonth, 50, 10});
    const int paid = Invoice({u("0000000203"), thisMonth, 30, 6});
    Certify({paid});
    ui::RecordingUi& rec = *d->ui;
    // Moves the grid's current row to the invoice with the given id; an id not in the list leaves
    // the current row where it was.
    auto select = [](TfrmRentInvProF& f, int id) {
        for (size_t i = 0; i < f.rows().size(); ++i)
            if (f.rows()[i].id == id)
                f.DBGridEh1->setCurrentRow(int(i));
    };
    // Registered before the window opens; the recording UI calls it with the dialog, and the whole
    // scenario runs inside it.
    rec.dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmRentInvProF&>(dlg);
        // Index 2 lists both paid and unpaid invoices, so all three are shown.
        f.ComboBox1->setCurrentIndex(2);  // paid and unpaid
        // Removal asks, then the row leaves the list.
        select(f, removed);
        // N1 removes: the recorded confirmation is the removal question, and afterwards two rows
        // remain in the list.
        f.N1->trigger();
        EXPECT_EQ(rec.messages.last().text, invprorev::kConfirmRemoval);
        EXPECT_EQ(f.rows().size(), 2u);
        // A paid invoice cannot be removed, nor an unpaid one reversed by a storno.
        select(f, paid);
        f.N1->trigger();
        EXPECT_EQ(rec.lastText(), invprorev::kPaidNotRemovable);
        select(f, annulled);
        // N2 is the storno; on the unpaid invoice it is refused as not paid.
        f.N2->trigger();
        EXPECT_EQ(rec.lastText(), invprorev::kNotPaid);
        // Annulment in this month: zeroed; then refused as annulled.
        f.N4->trigger();
        EXPECT_EQ(rec.lastText(), invprorev::kConfirmAnnulRow);
        select(f, annulled);
        f.N4->trigger();
        EXPECT_EQ(rec.lastText(), invpro::kAnnulled);
        // The storno of the paid one, declined and then confirmed.
        select(f, paid);
        // One No is queued, so the first storno confirmation is declined and no negative document
        // appears. The second press has no answer queued and is reported as posted.
        rec.answers.push_back(ui::Answer::No);
        f.N2->trigger();
        EXPECT_EQ(rec.lastText(), invprorev::kConfirmStorno);
        EXPECT_EQ(d->count(u("select count(*) from NORDERS where AMAUNT_TOTAL < 0")), 0);
        f.N2->trigger();
        EXPECT_TRUE(rec.lastText().startsWith(u("Сторнирането извършено! Осчетоводена е операция ")))
            << rec.lastText().toStdString();
        EXPECT_TRUE(f.cbCashe->isChecked());
        return 0;
    });
    // The checks below run once the window has returned.
    ShowRentInvProCertificationWindow(contract);
    EmplRights = saved;
    // Final state: the removed invoice is gone, the annulled one is zeroed and invalid, and the
    // paid one is unpaid again after its storno.
    EXPECT_EQ(d->count(u("select count(*) from INVPRO where ID = :id"), {{u("id"), removed}}), 0);
    EXPECT_EQ(d->count(u("select count(*) from INVPRO where ID = :id and ISVALID = 0 and AMAUNT_TOTAL = 0"),
                       {{u("id"), annulled}}),
              1);
    EXPECT_EQ(d->count(u("select count(*) from INVPRO where ID = :id and ISPAID = 0"), {{u("id"), paid}}), 1);
    ExpectBooksSound();
}

// The storno from the window is posted under an identity of its own, so that a press whose answer
// was lost finds the storno written instead of telling that nothing was written.
TEST_F(InvProReversalTest, TheWindowsStornoIsFoundByItsIdentity) {
    // A single certified invoice is stornoed from the window. Afterwards exactly one negative
    // document must have a POSTING_TOKEN row.
    const int paid = Invoice({u("0000000203"), thisMonth, 30, 6});
    Certify({paid});
    ui::RecordingUi& rec = *d->ui;
    rec.dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmRentInvProF&>(dlg);
        f.ComboBox1->setCurrentIndex(2);  // paid and unpaid
        for (size_t i = 0; i < f.rows().size(); ++i)
            if (f.rows()[i].id == paid)
                f.DBGridEh1->setCurrentRow(int(i));
        f.N2->trigger();
        EXPECT_TRUE(rec.lastText().startsWith(u("Сторнирането извършено! Осчетоводена е операция ")))
            << rec.lastText().toStdString();
        return 0;
    });
    ShowRentInvProCertificationWindow(contract);
    // NORDERS is matched to POSTING_TOKEN by ORDER_ID, so the token row carries the storno's order
    // id.
    EXPECT_EQ(d->count(u("select count(*) from NORDERS n where n.AMAUNT_TOTAL < 0 and exists "
                         "(select 1 from POSTING_TOKEN t where t.ORDER_ID = n.ORDER_ID)")),
              1);
    ExpectBooksSound();
}

}  // namespace
