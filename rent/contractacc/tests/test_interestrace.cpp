// Two desks on one server posting the interest accrued on one contract at the same moment,
// round after round, with the desks' write turn free and held: the interest is booked once,
// the other desk is told that it has changed, and the books add up at the end.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rent/contractacc/accruedinterest.h"
#include "rent/invoice/tests/invdesk.h"
#include "rent/invoice/tests/racerounds.h"
#include "tests/support/fbserver.h"
#include "tests/support/race.h"

namespace {

using invtest::u;

TEST(InterestRace, TheInterestOfOneContractIsBookedOnce) {
    auto d = std::make_unique<invtest::InvDesk>();
    std::vector<int> contracts, partidas;
    for (int i = 0; i < 2 * invtest::kRounds; ++i) {
        contracts.push_back(d->Contract(1 + i, 5, true));
        partidas.push_back(d->Partida(contracts.back(), "PARTIDR"));
        d->exec(u("insert into LDOGRENT (PART_ID, LIXVA, LASTOLIX) values (:p, :v, :d)"),
                {{u("p"), partidas.back()}, {u("v"), 10.25 + i}, {u("d"), QDate(2026, 11, 1)}});
    }
    const QString path = d->rent->desk->dbPath, folder = d->rent->desk->folder + u("/race");
    d.reset();
    testsupport::FirebirdServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    testsupport::TRaceDesks desks(QStringLiteral(ZV_INTERESTRACEDESK), server.connectionString(path), folder);
    fb::Database& db = desks.watcher();
    const int documents = invtest::RaceCount(db, u("select count(*) from NORDERS"));
    invtest::RaceRounds(
        desks, "interest of one contract", 0,
        [&](int round) {
            return QStringList{u("interest"), QString::number(contracts[size_t(round)])};
        },
        [&](int round, const testsupport::TRaceRound& r) {
            EXPECT_EQ(r.loserText(), contractacc::kInterestChangedText);
            EXPECT_EQ(invtest::RaceCount(db, u("select count(*) from NORDERS")), documents + round + 1);
            EXPECT_EQ(
                invtest::RaceCount(db, u("select count(*) from LDOGRENT where PART_ID = :p and LIXVA = 0"),
                                   {{u("p"), partidas[size_t(round)]}}),
                1);
        });
    invtest::ExpectRaceBooksSound(db, u("n.TYPE_O = 7 and n.REF starting with 'L'"));
}

}  // namespace
