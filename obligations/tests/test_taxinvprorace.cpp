// Two desk processes on one server certify the payment of the same invoice issued ahead for an
// obliged person's obligation at the same instant, round after round, with the desks' write
// turn free and held: one payment per invoice, the other desk told that the invoice was paid
// meanwhile, and the books whole.

#include <gtest/gtest.h>

#include <iostream>

#include "obligations/taxinvoice.h"
#include "obligations/taxinvprocert.h"
#include "obligations/tests/taxaccfixture.h"
#include "platform/sys/clock.h"
#include "tests/support/fbserver.h"
#include "tests/support/race.h"
#include "tests/support/testsupport.h"

namespace obligationstest {

namespace {

// Races two desk processes, run against a database served by a Firebird server started for the
// test, on certifying payment of one new invoice per round: kRounds rounds with the write turn
// free, then kRounds with it held. SetUp posts one unpaid invoice for an obligation of kind kKind
// and keeps its ID as source. Each round copies that invoice under a fresh number, gives both
// desks the same arguments, and checks through the watcher connection that the round ends with one
// winner and one loser, that the loser got the taken text for that number, and that one paid row
// exists. After the last round the ledger is checked against openings captured before the race.
constexpr int kRounds = 20;
constexpr int kKind = 5;

// Runs in its own read-committed transaction, committed before returning, so a read made after a
// round sees what the desks committed in it.
int Scalar(fb::Database& db, const QString& sql, int id) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, sql);
    q.bind(QStringLiteral("id"), id);
    const int n = q.scalar().toInt();
    q.close();
    guard.commit();
    return n;
}

// A copy of the invoice `from`, unpaid, under the number `num`: a new invoice to race on.
int CopyInvoice(fb::Database& db, int from, const QString& num) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    // The copy takes a new ID from GEN_INVPRO_ID, the given number, ISPAID 0 and ORDER_ID_P 0, and
    // copies every other column from the source row; RETURNING hands back the new ID.
    fb::Query copy(
        tr,
        QStringLiteral(
            "insert into INVPRO (ID, INVNUM, ISPAID, ORDER_ID_P, NY, NM, MASTERDEAL, INVDATE, DATE_R, "
            "CUST_ID, "
            "DNOM, EGN, BULSTAT, VATN, CUSTNAME, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, AMOUNT_DDS_BASE, "
            "DDSRATE, "
            "VIDDOCID, DANTYPE, OSN, DOCOSN, DOGRENT_ID, N_DOG, DATE_OK, CODENAEM, ONR, ORDER_ID_M, ISVALID, "
            "ISSENT, KINDPAYMENT, BANK_ID, APPLYOSN, NOMEND, CREATEBYHAND, ISLIXINV, ISFREETAX, VIDTAX) "
            "select gen_id(GEN_INVPRO_ID, 1), :n, 0, 0, NY, NM, MASTERDEAL, INVDATE, DATE_R, CUST_ID, DNOM, "
            "EGN, "
            "BULSTAT, VATN, CUSTNAME, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, AMOUNT_DDS_BASE, DDSRATE, "
            "VIDDOCID, "
            "DANTYPE, OSN, DOCOSN, DOGRENT_ID, N_DOG, DATE_OK, CODENAEM, ONR, ORDER_ID_M, ISVALID, ISSENT, "
            "KINDPAYMENT, BANK_ID, APPLYOSN, NOMEND, CREATEBYHAND, ISLIXINV, ISFREETAX, VIDTAX from INVPRO "
            "where ID = :id returning ID"));
    copy.bind(QStringLiteral("n"), num).bind(QStringLiteral("id"), from).exec();
    const int id = copy.value(0).toInt();
    copy.close();
    guard.commit();
    return id;
}

class TaxInvProRaceTest : public TaxAccTest {
  protected:
    // Turns VAT on, registers kind kKind with REGTYPE 4, creates a rent obligation for kPerson
    // with Yes then No queued as answers to its prompts, and posts a single row of 100 for it
    // dated today.
    void SetUp() override {
        TaxAccTest::SetUp();
        InstitutionConfig.RIsDDS = 1;
        addKind(kKind, QStringLiteral("Наем на терен"), true);
        exec(QStringLiteral("update VidTax set REGTYPE = 4 where CODE = :k"), {{QStringLiteral("k"), kKind}});
        rec->answers = {ui::Answer::Yes, ui::Answer::No};
        TRentTaxRules rules(datam->trWrite);
        const int obligation = rules.Create(0, 4, kPerson, kKind, 0);
        ASSERT_GT(obligation, 0) << rec->texts().join(u'\n').toStdString();
        TFeeRows r;
        TTempRec t;
        ASSERT_FALSE(taxinv::FillRow(QStringLiteral("Наем"), 100, true, t));
        r.AddFromTemp(t);
        taxinv::Input in;
        in.obligationId = obligation;
        in.kind = taxinv::Kind::Obligation;
        in.rows = r.rows();
        in.dateText = sys::today().toString(QStringLiteral("dd.MM.yyyy"));
        in.applyOsn = QStringLiteral("чл.45");
        in.month = sys::today().month();
        ASSERT_TRUE(taxinv::PostTaxInvoice(in).has_value()) << rec->texts().join(u'\n').toStdString();
        // The highest INVPRO ID is read as the invoice just posted; every round copies it.
        source = count(QStringLiteral("select max(ID) from INVPRO"));
    }
    void TearDown() override {
        // RIsDDS is set back to 0 before the fixture's own teardown, undoing the change made in
        // SetUp.
        InstitutionConfig.RIsDDS = 0;
        TaxAccTest::TearDown();
    }
    int source = 0;
};

TEST_F(TaxInvProRaceTest, TwoDesksCertifyingOneInvoiceAtOnceOneOfThemPays) {
    // What the books held before the race: the openings of the check.
    ledgertest::Opening opening;
    {
        // The openings are read before the fixture's connection is dropped and the desks start.
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        opening = ledgertest::CaptureOpening(tr);
        guard.commit();
    }
    desk->disconnect();
    testsupport::FirebirdServer server;
    QString why;
    // Without a running server the test is skipped with the reason it reported.
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::TRaceDesks desks(QStringLiteral(ZV_TAXCERTRACEDESK), server.connectionString(dbPath),
                                  testsupport::scratchDir() + QStringLiteral("/taxcertrace"));
    fb::Database& db = desks.watcher();

    int rounds = 0, payments = 0;
    for (const bool held : {false, true}) {
        for (int r = 0; r < kRounds; ++r, ++rounds) {
            // Numbers are ten digits, zero-padded, from 8000 plus the running round count, so
            // round 0 gives "0000008000" and the first held round, the 21st, gives "0000008020";
            // no number repeats across the two passes.
            const QString num = QStringLiteral("%1").arg(8000 + rounds, 10, 10, QLatin1Char('0'));
            const int invoice = CopyInvoice(db, source, num);
            const QStringList args{QString::number(kPerson),  QString::number(kKind),
                                   QString::number(invoice),  QString::number(plain),
                                   QString::number(vatDebit), QString::number(vatSales)};
            // Both desks get identical arguments, so they contend for the same invoice.
            const testsupport::TRaceRound round = desks.race(args, args, held);
            SCOPED_TRACE((held ? "turn held, round " : "turn free, round ") + std::to_string(r));
            EXPECT_TRUE(round.oneWinnerOneLoser()) << round.describe();
            EXPECT_EQ(round.loserText().toStdString(), invpro::kTaken.arg(num).toStdString())
                << round.describe();
            payments += round.winners();
            // The invoice must be paid exactly once, joined to an order of type 5.
            EXPECT_EQ(
                Scalar(db,
                       QStringLiteral("select count(*) from INVPRO i join NORDERS n on n.ORDER_ID = "
                                      "i.ORDER_ID_P where i.ID = :id and i.ISPAID = 1 and n.TYPE_O = 5"),
                       invoice),
                1);
        }
    }
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    ledgertest::LedgerCheck check;
    // "1 = 0" is a condition no row meets.
    check.operMDocuments = QStringLiteral("1 = 0");
    check.opening = opening;
    EXPECT_EQ(ledgertest::LedgerFaults(tr, check), QStringList());
    guard.commit();
    // One source row other than SOURCE_ID -1 is expected per round, rounds in all.
    EXPECT_EQ(Scalar(db, QStringLiteral("select count(*) from DOCUMENT_SOURCE where SOURCE_ID <> :id"), -1),
              rounds);
    std::cout << "[          ] " << rounds << " rounds (" << kRounds << " with the write turn free, "
              << kRounds << " held): " << payments << " payments\n";
}

}  // namespace

}  // namespace obligationstest
