#pragma once
// A small chart of accounts on a desk fixture: accounts with and without partidas.

#include <QString>
#include <functional>

#include "ledger/posting.h"
#include "tests/support/deskfixture.h"

namespace ledgertest {

struct Account {
    int code;
    QString sins, subAns;
    int har;
    int kindPart;  // -1: no partidas
    ledger::ArticleSide side(int partyId = 0) const;
};

// Cash 501, bank 503, revenue 702, VAT 4532 without partidas; receivable 411 with partidas
// (kind 1) and its partida 1 of person 5.
struct Chart {
    Account cash{1, QStringLiteral("501"), QStringLiteral("0"), 1, -1};
    Account bank{2, QStringLiteral("503"), QStringLiteral("0"), 1, -1};
    Account revenue{3, QStringLiteral("702"), QStringLiteral("0"), 0, -1};
    Account vat{4, QStringLiteral("4532"), QStringLiteral("0"), 2, -1};
    Account receivable{5, QStringLiteral("411"), QStringLiteral("1"), 2, 1};
    int partyId = 1;
    QString partDescr = QStringLiteral("00;01;000005;01");

    void create(testsupport::DeskFixture& desk) const;
    // The same through any statement runner (a desk process on a server).
    void create(const std::function<void(const QString&, testsupport::Params)>& exec) const;
};

ledger::Article MakeArticle(const ledger::ArticleSide& dt, const ledger::ArticleSide& kt, double value,
                            const QString& osn = QStringLiteral("статия"));

}  // namespace ledgertest
