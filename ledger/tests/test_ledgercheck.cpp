// The consistency check of the ledger finds each kind of damage a lost or half-done
// posting could leave, and nothing in a ledger that the posting sequence wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "foundation/data/datam.h"
#include "ledger/posting.h"
#include "ledger/tests/deskdocuments.h"
#include "ledger/tests/ledgercheck.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

using ledgertest::DeskDocument;

class LedgerCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Builds the chart that every document below posts against, so it has to run before the
        // opening-balance updates and the postings.
        chart.create(desk);
        // An opening balance the lines do not explain, known to the check.
        desk.exec(QStringLiteral("update ANS set NDEBIT = 250, NSALDO = -250 where CODE = 2"));
        desk.exec(QStringLiteral("update ANS set NKREDIT = 250, NSALDO = 250 where CODE = 3"));
        // A fixed seed makes MakeDeskDocument build the same five documents on every run, so the
        // fault lists and the order ids the damage cases name stay reproducible.
        std::mt19937 rng(7);
        TDatam& d = desk.datam();
        const DeskDocument::Kind kinds[] = {DeskDocument::Kind::ManualEntry, DeskDocument::Kind::FeeInvoice,
                                            DeskDocument::Kind::CashOrder, DeskDocument::Kind::ManualEntry,
                                            DeskDocument::Kind::FeeInvoice};
        for (DeskDocument::Kind kind : kinds) {
            DeskDocument doc =
                ledgertest::MakeDeskDocument(kind, rng, chart, {chart.partyId}, QDate(2026, 3, 5));
            // The partida is always on the manual entries, so its check has lines to add up.
            if (kind == DeskDocument::Kind::ManualEntry) {
                // The extra 12.5 line debits the receivable under the party's partida and credits
                // cash; the header amounts are then reset to the new total, because a header left
                // at the old total is the kind of damage reported as "document not adding up".
                doc.articles.push_back(
                    ledgertest::MakeArticle(chart.receivable.side(chart.partyId), chart.cash.side(), 12.5));
                doc.header.amountItems = doc.header.amountTotal = doc.total();
            }
            // Each document is posted and committed in its own transaction, and commit is reached
            // only after postDocument returns, so a refused posting commits nothing.
            fb::TransactionGuard guard(d.trWrite);
            ledger::Poster poster(d.trWrite, ledger::PostingContext::Current());
            const ledger::PostedDocument posted =
                poster.postDocument(doc.header, doc.articles, 3, doc.profile(), doc.numbering());
            guard.commit();
            // Records what each posting produced (order id, reference number and text, trimmed
            // invoice number, line count and total), so the check can report a committed posting
            // that later differs or is lost.
            seen.push_back({posted.orderId, posted.refNum, posted.ref, doc.header.invoiceNum.trimmed(),
                            static_cast<int>(doc.articles.size()), doc.total()});
        }
        // The number series the check walks for gaps and duplicates: cash order numbers and
        // invoice numbers.
        check.series.push_back(ledgertest::CashOrderNumbers());
        check.series.push_back(ledgertest::InvoiceNumbers(1));
        // Matches the balances written at the start of SetUp: account 2 opens with 250 debit and
        // account 3 with 250 credit.
        check.opening.accounts[2] = {250, 0};
        check.opening.accounts[3] = {0, 250};
        check.seen = seen;
    }
    // Opens a separate connection to the desk's database file and reads in a fresh transaction, so
    // only committed data is checked, not anything pending on the desk's own transactions.
    QStringList faults() {
        fb::Database db;
        db.open(testsupport::connectParams(desk.dbPath));
        fb::Transaction tr(db);
        tr.start();
        const QStringList f = ledgertest::LedgerFaults(tr, check);
        tr.commit();
        return f;
    }

    testsupport::DeskFixture desk;
    ledgertest::Chart chart;
    std::vector<ledgertest::SeenPosting> seen;
    ledgertest::LedgerCheck check;
};

TEST_F(LedgerCheckTest, APostedLedgerHasNoFaultAndItsOpeningIsRead) {
    const QStringList f = faults();
    EXPECT_TRUE(f.isEmpty()) << f.join(QLatin1Char('\n')).toStdString();
    fb::Database db;
    db.open(testsupport::connectParams(desk.dbPath));
    fb::Transaction tr(db);
    tr.start();
    const ledgertest::Opening o = ledgertest::CaptureOpening(tr);
    tr.commit();
    struct Want {
        int id;
        double debit, credit;
    };
    // The captured opening holds only the amounts written in SetUp (zero for account 1, 250 debit
    // for 2, 250 credit for 3), not the turnovers the five postings added; the party's partida
    // likewise opens at zero.
    for (const Want& w : {Want{1, 0, 0}, Want{2, 250, 0}, Want{3, 0, 250}}) {
        EXPECT_NEAR(o.accounts.at(w.id).first, w.debit, 1e-6) << w.id;
        EXPECT_NEAR(o.accounts.at(w.id).second, w.credit, 1e-6) << w.id;
    }
    EXPECT_NEAR(o.partidas.at(chart.partyId).first, 0, 1e-6);
    EXPECT_NEAR(o.partidas.at(chart.partyId).second, 0, 1e-6);
}

TEST_F(LedgerCheckTest, EachDamageIsFound) {
    struct Case {
        const char* damage;
        const char* fault;  // the start of the fault it must give
    };
    // Several damages share one expected prefix, and a damage may appear twice (ORDER_ID moved to
    // 77) so that both faults it causes are asserted: the document left without lines and the
    // lines left without their document.
    const Case cases[] = {
        {"update ANS set NDEBIT = NDEBIT + 1, NSALDO = NSALDO - 1 where CODE = 1", "account debit turnover"},
        {"update ANS set NKREDIT = NKREDIT + 1, NSALDO = NSALDO + 1 where CODE = 3",
         "account credit turnover"},
        {"update ANS set NSALDO = NSALDO + 1 where CODE = 4", "account balance"},
        {"update PARTY set NDEBIT = NDEBIT + 2, NSALDO = NSALDO - 2 where PART_ID = 1",
         "partida debit turnover"},
        {"update PARTY set NKREDIT = NKREDIT - 2, NSALDO = NSALDO - 2 where PART_ID = 1",
         "partida credit turnover"},
        {"update PARTY set NSALDO = NSALDO + 3 where PART_ID = 1", "partida balance"},
        {"update ANSY set K3 = K3 + 1 where CODEANS = 3", "Ansy month column"},
        {"update ANSY set D3 = D3 - 1, D4 = D4 + 1 where CODEANS = 1", "Ansy month column"},
        {"update OPERM set M3 = M3 + 1 where ID = (select min(ID) from OPERM)", "OperM row"},
        {"delete from OPERM where ID = (select max(ID) from OPERM)", "OperM row"},
        {"update COUNTERS set NUM = NUM + 1 where NAME = 'ORDER_ID'", "document id missing"},
        {"update COUNTERS set NUM = NUM - 1 where NAME = 'ORDERS_NUM'", "orders number outside its counter"},
        {"update VIDORDER set NUM = NUM + 1 where CODE = 7", "internal document number missing"},
        {"update VIDORDER set NUM = NUM + 1 where CODE = 1", "cash receipt order number missing"},
        {"update CFG set INVFROMNUM = INVFROMNUM + 1", "invoice number missing"},
        {"update OPER set OMN = 1 where ID = (select max(ID) from OPER)",
         "operation number of month 3 used twice"},
        {"update COUNTERS set NUM = NUM + 1 where NAME = 'OMN3'", "operation number of month 3 missing"},
        {"update NORDERS set REF = (select REF from NORDERS where ORDER_ID = 2) where ORDER_ID = 5",
         "reference twice"},
        {"update NORDERS set REF = 'F99/26' where ORDER_ID = 2", "reference not of its number"},
        {"update NORDERS set AMAUNT_TOTAL = AMAUNT_TOTAL + 1, AMAUNT_ITEMS = AMAUNT_ITEMS + 1 where ORDER_ID "
         "= 2",
         "document not adding up"},
        {"update NORDERS set AMAUNT_DDS = AMAUNT_DDS + 1 where ORDER_ID = 2", "document not adding up"},
        {"update OPER set ORDER_ID = 77 where ORDER_ID = 4", "document without lines"},
        {"update OPER set ORDER_ID = 77 where ORDER_ID = 4", "line without its document"},
        {"update OPER set NVALUE = NVALUE + 1 where ID = (select min(ID) from OPER where ORDER_ID = 3)",
         "committed posting differs"},
        {"delete from NORDERS where ORDER_ID = 5", "committed posting lost"},
        // An invoice certified by two documents; one given back between is no fault.
        {"insert into DOCUMENT_SOURCE (ORDER_ID, SOURCE_TABLE, SOURCE_ID, TAKE) select ORDER_ID, 'INVPRO', "
         "7, 1 "
         "from NORDERS where ORDER_ID in (2, 3)",
         "row taken by more than one live document: INVPRO 7"},
        {"insert into DOCUMENT_SOURCE (ORDER_ID, SOURCE_TABLE, SOURCE_ID, TAKE) select ORDER_ID, 'NORDERS', "
         "1, 1 "
         "from NORDERS where ORDER_ID in (2, 4)",
         "row taken by more than one live document: NORDERS 1"},
        // A payment taken back twice.
        {"insert into DOCUMENT_SOURCE (ORDER_ID, SOURCE_TABLE, SOURCE_ID, TAKE) select ORDER_ID, 'INVPRO', "
         "9, "
         "iif(ORDER_ID = 2, 1, -1) from NORDERS where ORDER_ID in (2, 3, 4)",
         "row taken by more than one live document: INVPRO 9"},
    };
    // Every case gets its own connection and transaction, and the damage is never committed, so
    // each case starts from the ledger SetUp wrote.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        fb::Database db;
        db.open(testsupport::connectParams(desk.dbPath));
        fb::Transaction tr(db);
        tr.start();
        fb::Query(tr, QString::fromUtf8(c.damage)).exec();
        const QStringList f = ledgertest::LedgerFaults(tr, check);
        tr.rollback();  // each case damages the intact ledger
        // Only the start of a fault is compared, since the check appends details such as ids after
        // the kind of fault; any one matching entry passes the case.
        EXPECT_TRUE(std::any_of(f.begin(), f.end(), [&c](const QString& x) {
            return x.startsWith(QString::fromUtf8(c.fault));
        })) << f.join(QLatin1Char('\n')).toStdString();
    }
    // Taken, given back and taken again: one live document.
    desk.exec(QStringLiteral(
        "insert into DOCUMENT_SOURCE (ORDER_ID, SOURCE_TABLE, SOURCE_ID, TAKE) select ORDER_ID, "
        "'INVPRO', 8, iif(ORDER_ID = 3, -1, 1) from NORDERS where ORDER_ID in (2, 3, 4)"));
    const QStringList f = faults();
    EXPECT_TRUE(f.isEmpty()) << f.join(QLatin1Char('\n')).toStdString();
}

// Raising the ORDER_ID counter by 20 leaves twenty ids with no document; the list names the first
// five and then one "... more" line, so six entries carry the prefix.
TEST_F(LedgerCheckTest, ALongListNamesTheFirstFaultsOfAKind) {
    fb::Database db;
    db.open(testsupport::connectParams(desk.dbPath));
    fb::Transaction tr(db);
    tr.start();
    fb::Query(tr, QStringLiteral("update COUNTERS set NUM = NUM + 20 where NAME = 'ORDER_ID'")).exec();
    const QStringList f = ledgertest::LedgerFaults(tr, check);
    tr.rollback();
    EXPECT_EQ(f.filter(QStringLiteral("document id missing")).size(), 6)
        << f.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(f.contains(QStringLiteral("document id missing: ... more")));
}

}  // namespace
