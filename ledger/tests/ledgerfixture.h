#pragma once
// The ledger's rows on the shared desk fixture: kinds of partida and accounts written
// straight into the tables, a small chart of accounts with a partida, articles, and a
// test base for the ledger's rules and windows.

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>

#include "ledger/posting.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"

class TDatam;

namespace ledgertest {

// A kind of partida; its id.
int AddKind(testsupport::DeskFixture& desk, const QString& num, const QString& name);

// An account of office "00" as another desk would have opened it.
struct NewAccount {
    QString sins, subAns;
    int har = 1;
    int partId = -1;  // kind of partida; an account with one is analytic
    double nDebit = 0, nKredit = 0;
    int isAutoGen = 0;
    QString name;  // "Сметка " with the account when empty
    QString ansInternal;
};
// Its code.
int AddAccount(testsupport::DeskFixture& desk, const NewAccount& account);
int AccountCode(testsupport::DeskFixture& desk, const QString& sins, const QString& subAns);

// A desk with the message recorder installed before the data module, and an employee
// who may edit and delete.
class LedgerDeskTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    int count(const QString& sql);

    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
    TDatam* datam = nullptr;
};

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
