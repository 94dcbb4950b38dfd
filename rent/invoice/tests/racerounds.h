#pragma once
// The rounds of a race of two desks (tests/support/race.h) over the rows of the rent module:
// each action raced kRounds times with the desks' write turn free and kRounds times with it
// held, one fresh row a round, with the figures printed; and what the test reads on the
// server's database between rounds.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "ledger/tests/ledgercheck.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/race.h"
#include "tests/support/testsupport.h"

namespace invtest {

constexpr int kRounds = 20;  // per action, with the turn free and again with it held

// The rounds of one action: `args(round)` names the row of the round for both desks (rounds
// numbered from `first`, those with the turn held after those with it free), or for desk A
// alone when `argsB` gives desk B's; `check` tests what the round left. Exactly one desk wins
// each round.
inline void RaceRounds(testsupport::TRaceDesks& desks, const char* action, int first,
                       const std::function<QStringList(int)>& args,
                       const std::function<void(int, const testsupport::TRaceRound&)>& check,
                       const std::function<QStringList(int)>& argsB = {}) {
    for (const bool held : {false, true}) {
        int oneWinner = 0, wonA = 0;
        std::map<QString, int> losers;
        for (int i = 0; i < kRounds; ++i) {
            const int round = first + (held ? kRounds : 0) + i;
            const QStringList a = args(round);
            const testsupport::TRaceRound r = desks.race(a, argsB ? argsB(round) : a, held);
            SCOPED_TRACE(std::string(action) + " round " + std::to_string(round) + ": " + r.describe());
            EXPECT_TRUE(r.oneWinnerOneLoser());
            if (r.oneWinnerOneLoser()) {
                ++oneWinner;
                wonA += r.answers[0].startsWith(QLatin1String("won")) ? 1 : 0;
                ++losers[r.loserText()];
            }
            check(round, r);
        }
        std::cout << "[          ] " << action << (held ? ", turn held: " : ", turn free: ") << kRounds
                  << " rounds, " << oneWinner << " with one winner (desk A " << wonA << ", desk B "
                  << oneWinner - wonA << ")\n";
        for (const auto& [text, n] : losers)
            std::cout << "[          ]   loser told (" << n << "x): " << text.toStdString() << "\n";
    }
}

inline int RaceCount(fb::Database& db, const QString& sql, testsupport::Params params = {}) {
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Query q(tr, sql);
    for (const auto& [name, value] : params) q.bind(name, value);
    const int n = q.scalar().toInt();
    q.close();
    tr.commit();
    return n;
}

inline void RaceExec(fb::Database& db, const QString& sql, testsupport::Params params = {}) {
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, sql);
    for (const auto& [name, value] : params) q.bind(name, value);
    q.exec();
    guard.commit();
}

// The ledger check over the server's database; `operMDocuments` as in LedgerCheck.
inline void ExpectRaceBooksSound(fb::Database& db, const QString& operMDocuments) {
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    ledgertest::LedgerCheck check;
    check.operMDocuments = operMDocuments;
    const QStringList faults = ledgertest::LedgerFaults(tr, check);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
    guard.commit();
}

}  // namespace invtest
