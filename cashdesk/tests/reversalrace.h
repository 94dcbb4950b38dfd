#pragma once
// Two desk processes reversing one document at once, round after round, through a server of the
// test's own (tests/support/race.h); the desks are cashdesk/tests/desk/reversalracedesk.h. The
// fixture's data is made in its database file first; then the test's data module is moved onto
// the server, so that each round's document is made through the same server the desks use.

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <iostream>

#include "cashdesk/reversal.h"
#include "foundation/data/datam.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/deskfixture.h"
#include "tests/support/fbserver.h"
#include "tests/support/race.h"

namespace reversalrace {

// Closes the data module's attachment to the database file (the test process's embedded engine
// lets the file go), starts `server` and opens the data module again on the same file through
// it. The connection string of the file, or empty (with `why`) when no server could be started.
inline QString ServeThroughServer(TDatam& datam, testsupport::FirebirdServer& server, QString* why) {
    for (fb::Transaction* t : {&datam.Transaction, &datam.trRead, &datam.trWrite, &datam.trCounter,
                               &datam.trToPrn, &datam.trCustById, &datam.trVidna, &datam.trCfgLicEx,
                               &datam.trMend, &datam.trVidNaAutoNum, &datam.trGetDate})
        t->commitIfActive();
    fb::ConnectParams params = datam.db.params();
    const QString path = params.database;
    datam.db.close();
    if (!server.start(why))
        return QString();
    params.database = server.connectionString(path);
    datam.db.open(params);
    return params.database;
}

inline fb::Value Scalar(fb::Database& db, const QString& sql, testsupport::Params params = {}) {
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Query q(tr, sql);
    for (const auto& p : params) q.bind(p.first, p.second);
    const fb::Value v = q.scalar();
    q.close();
    tr.commit();
    return v;
}

// One round's row: the desks' "prep" arguments, its number as the desk names it, and the count
// of its reversing documents. A row raced otherwise gives desk B arguments of its own, the
// loser's text, and what the winner alone must have left.
struct TRaceRow {
    QStringList args;
    QString number;
    std::function<int()> reversals;
    QStringList argsB;  // empty: the same as desk A's
    QString loserText;  // empty: the document reversed meanwhile, by its number
    std::function<bool(const testsupport::TRaceRound&)> kept;
};

struct TRaceFigures {
    int rounds = 0;
    int winsA = 0, winsB = 0;
    int heldRounds = 0;
    int losersTold = 0;  // losers told the document was reversed meanwhile, naming it
    QString firstLoserText;
};

// `rounds` rounds with the desks' write turn free and as many with it held, each on a fresh
// row made by `make`: exactly one desk posts, the other is told the document was reversed
// meanwhile (naming it), and the document has exactly one reversing document.
inline TRaceFigures RaceReversals(testsupport::TRaceDesks& desks, const char* what, int rounds,
                                  const std::function<TRaceRow()>& make) {
    TRaceFigures figures;
    for (int i = 0; i < 2 * rounds; ++i) {
        const bool held = i >= rounds;
        const TRaceRow row = make();
        if (row.args.isEmpty()) {
            ADD_FAILURE() << what << ": round " << i << ": no document made";
            break;
        }
        const testsupport::TRaceRound r =
            desks.race(row.args, row.argsB.isEmpty() ? row.args : row.argsB, held);
        const QString told =
            row.loserText.isEmpty() ? reversaltexts::ReversedMeanwhile(row.number) : row.loserText;
        SCOPED_TRACE(std::string(what) + (held ? " (turn held)" : " (turn free)") + " round " +
                     std::to_string(i) + ": " + r.describe());
        EXPECT_TRUE(r.oneWinnerOneLoser());
        EXPECT_EQ(r.loserText().toStdString(), told.toStdString());
        if (row.reversals) {
            EXPECT_EQ(row.reversals(), 1);
        }
        if (row.kept) {
            EXPECT_TRUE(row.kept(r));
        }
        ++figures.rounds;
        figures.heldRounds += held ? 1 : 0;
        figures.winsA += r.answers[0].startsWith(QLatin1String("won")) ? 1 : 0;
        figures.winsB += r.answers[1].startsWith(QLatin1String("won")) ? 1 : 0;
        figures.losersTold += r.loserText() == told ? 1 : 0;
        if (figures.firstLoserText.isEmpty())
            figures.firstLoserText = r.loserText();
        if (::testing::Test::HasFailure())
            break;
    }
    std::cout << "[          ] " << what << ": " << figures.rounds << " rounds (" << figures.heldRounds
              << " with the turn held), won by desk A " << figures.winsA << ", by desk B " << figures.winsB
              << "; losers told so: " << figures.losersTold << " (first: \""
              << figures.firstLoserText.toStdString() << "\")" << std::endl;
    return figures;
}

// The ledger's faults in the data module's view.
inline QStringList Faults(fb::Database& db, const ledgertest::LedgerCheck& check = {}) {
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    const QStringList faults = ledgertest::LedgerFaults(tr, check);
    tr.commit();
    return faults;
}

}  // namespace reversalrace
