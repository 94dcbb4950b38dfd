// Two desk processes on one server certify the payment of the same monthly invoice at the same
// instant, round after round, with the desks' write turn free and held: one payment per invoice,
// the other desk told that the invoice was paid meanwhile, and the books whole.

#include <gtest/gtest.h>

#include <iostream>

#include "ledger/tests/ledgercheck.h"
#include "rent/invoice/invprocert.h"
#include "rent/invoice/tests/invdesk.h"
#include "tests/support/fbserver.h"
#include "tests/support/race.h"
#include "tests/support/testsupport.h"

using invtest::u;

namespace {

constexpr int kRounds = 20;

// A new unpaid invoice of the contract, made through the server.
int NewInvoice(fb::Database& db, int contract, int n) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(
        tr, u("insert into INVPRO (ID, NY, NM, DOGRENT_ID, INVNUM, INVDATE, OSN, AMAUNT_ITEMS, AMAUNT_DDS, "
              "AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, ISPAID, ISVALID, ISLIXINV, CUST_ID) values "
              "(gen_id(GEN_INVPRO_ID, 1), 2026, 11, :c, :n, :d, :o, :i, :v, :t, 20, :i, 20, 0, 1, 0, 3) "
              "returning ID"));
    const QString num = QStringLiteral("%1").arg(7000 + n, 10, 10, QLatin1Char('0'));
    const double items = 100 + n;
    q.bind(u("c"), contract)
        .bind(u("n"), num)
        .bind(u("d"), QDate(2026, 11, 30))
        .bind(u("o"), u("Фактура ") + num)
        .bind(u("i"), items)
        .bind(u("v"), items / 5)
        .bind(u("t"), items * 1.2);
    q.exec();
    const int id = q.value(0).toInt();
    q.close();
    guard.commit();
    return id;
}

int Count(fb::Database& db, const QString& sql, int id) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, sql);
    q.bind(u("id"), id);
    const int n = q.scalar().toInt();
    q.close();
    guard.commit();
    return n;
}

TEST(CertificationRace, TwoDesksCertifyingOneInvoiceAtOnceOneOfThemPays) {
    invtest::InvDesk d;
    const int contract = d.Contract(1);
    const QString path = d.rent->desk->dbPath;
    d.rent->desk->disconnect();
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString connection = server.connectionString(path);
    testsupport::TRaceDesks desks(QStringLiteral(ZV_CERTRACEDESK), connection,
                                  testsupport::scratchDir() + u("/certrace"));
    fb::Database& db = desks.watcher();

    int rounds = 0, payments = 0;
    for (const bool held : {false, true}) {
        for (int r = 0; r < kRounds; ++r, ++rounds) {
            const int invoice = NewInvoice(db, contract, rounds);
            const QString num = QStringLiteral("%1").arg(7000 + rounds, 10, 10, QLatin1Char('0'));
            const QStringList args{QString::number(contract), QString::number(invoice)};
            const testsupport::TRaceRound round = desks.race(args, args, held);
            SCOPED_TRACE((held ? "turn held, round " : "turn free, round ") + std::to_string(r));
            EXPECT_TRUE(round.oneWinnerOneLoser()) << round.describe();
            EXPECT_EQ(round.loserText().toStdString(), invpro::kTaken.arg(num).toStdString())
                << round.describe();
            payments += round.winners();
            // One payment document, and the invoice marked paid by it.
            EXPECT_EQ(Count(db,
                            u("select count(*) from INVPRO i join NORDERS n on n.ORDER_ID = i.ORDER_ID_P "
                              "where i.ID = :id and i.ISPAID = 1 and n.TYPE_O = 5"),
                            invoice),
                      1);
        }
    }
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    EXPECT_EQ(fb::Query(tr, u("select count(*) from NORDERS where TYPE_O = 5")).scalar().toInt(), rounds);
    ledgertest::LedgerCheck check;
    check.operMDocuments = QStringLiteral("1 = 0");
    EXPECT_EQ(ledgertest::LedgerFaults(tr, check), QStringList());
    guard.commit();
    std::cout << "[          ] " << rounds << " rounds (" << kRounds << " with the write turn free, "
              << kRounds << " held): " << payments << " payments\n";
}

}  // namespace
