// Two desks on one server doing the same thing at the same moment, round after round, with the
// desks' write turn free and held: the storno of one invoice's payment, the annulment of one
// invoice, the certification of one invoice against its removal, the creation of the monthly
// invoice of one close document, two releases of the lock of a close left behind in Kelmit, and a
// release against a close that is starting. Exactly one desk succeeds each round, the other is
// told why in the system's words and writes nothing, and the books add up at the end.

#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <iostream>
#include <map>

#include "administration/adminservice.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "rent/close/closelock.h"
#include "rent/invoice/invprocert.h"
#include "rent/invoice/invproreversal.h"
#include "rent/invoice/rentinvoicecreation.h"
#include "rent/invoice/tests/invdesk.h"
#include "rent/invoice/tests/racerounds.h"
#include "tests/support/fbserver.h"
#include "tests/support/race.h"
#include "tests/support/testsupport.h"

using invtest::u;

namespace {

using invtest::kRounds;
using invtest::RaceRounds;

int Count(fb::Database& db, const QString& sql, testsupport::Params params = {}) {
    return invtest::RaceCount(db, sql, params);
}

void Exec(fb::Database& db, const QString& sql, testsupport::Params params = {}) {
    invtest::RaceExec(db, sql, params);
}

void ExpectBooksSound(fb::Database& db) {
    // None of these documents raises the turnover of an account pair.
    invtest::ExpectRaceBooksSound(db, u("1 = 0"));
}

// The data of a race, written through the desk fixture into its database file, which the
// fixture leaves closed; then the server of the test and two desks on it.
class InvoiceRace : public ::testing::Test {
  protected:
    void SetUp() override {
        d = std::make_unique<invtest::InvDesk>();
        today = sys::today();
        contract = d->Contract(1);
    }
    // Closes the fixture's data module, starts the server and the desks.
    bool StartDesks() {
        path = d->rent->desk->dbPath;
        folder = d->rent->desk->folder + u("/race");
        d.reset();
        QString why;
        if (!server.start(&why)) {
            ADD_FAILURE() << "no server: " << why.toStdString();
            return false;
        }
        desks = std::make_unique<testsupport::TRaceDesks>(QStringLiteral(ZV_INVOICERACEDESK),
                                                          server.connectionString(path), folder);
        return true;
    }
    void TearDown() override {
        desks.reset();
        d.reset();
    }

    // The accounting document an invoice is issued with: its amount on the rent partida against
    // the revenue, its VAT against the sales-VAT account.
    int OwnDocument(double items, double vat) {
        ledger::DocumentHeader h;
        h.dateO = h.dateR = today;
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
        rentSide.kindPart = 11;
        rentSide.partyId = d->Partida(contract);
        ledger::Article a;
        a.dt = rentSide;
        a.kt = ledger::ArticleSide{u("7042"), u("704"), u("42"), invtest::kRevenue};
        a.value = items;
        a.osn = u("Наем");
        a.kindOper = 7;
        ledger::Article v;
        v.dt = ledger::ArticleSide{u("4111"), u("411"), u("01"), invtest::kRentAccount};
        v.kt = ledger::ArticleSide{u("4532"), u("453"), u("2"), invtest::kVatSales};
        v.value = vat;
        v.osn = u("ДДС");
        v.kindOper = 7;
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        const int orderId =
            poster.postDocument(h, {a, v}, today.month(), ledger::PostingProfile::ContractDocument()).orderId;
        guard.commit();
        return orderId;
    }
    // The number of the invoice made `nr`th.
    static QString Number(int nr) { return QString::number(300 + nr).rightJustified(10, QLatin1Char('0')); }
    // An invoice of the contract dated `date`, unpaid; its basis names it alone. With `own` it
    // was issued with an accounting document of its own.
    int Invoice(int nr, QDate date, bool own = false) {
        const int orderM = own ? OwnDocument(100.0 + nr, 20.0) : 0;
        const QString num = Number(nr);
        d->exec(
            u("insert into INVPRO (NY, NM, MASTERDEAL, DOGRENT_ID, N_DOG, INVNUM, INVDATE, OSN, DOCOSN, "
              "AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, DANTYPE, ISPAID, "
              "ISVALID, ISLIXINV, CUST_ID, EGN, CUSTNAME, NOMEND, CREATEBYHAND, ORDER_ID_M, KINDPAYMENT, "
              "ONR) values (:y, :m, 1, :c, 'нд-1', :n, :d, :o, :o, :i, :v, :t, 20, :i, 20, '01', 0, 1, 0, "
              "3, '8001010008', 'ИВАН ПЕТРОВ', :own, 0, :om, 0, '00')"),
            {{u("y"), date.year()},
             {u("m"), date.month()},
             {u("c"), contract},
             {u("n"), num},
             {u("d"), date},
             {u("o"), u("Фактура ") + num},
             {u("i"), 100.0 + nr},
             {u("v"), 20.0},
             {u("t"), 120.0 + nr},
             {u("own"), own ? 1 : 0},
             {u("om"), orderM}});
        return d->scalar(u("select ID from INVPRO where INVNUM = :n"), {{u("n"), num}}).toInt();
    }
    // Certified as paid in cash, alone, as the certification window posts it.
    void Certify(int id) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        std::vector<invpro::TInvProRow> rows = invpro::LoadCertificationList(tr, contract, {});
        invpro::TCertification c;
        c.contractId = contract;
        c.documentDate = c.serverDate = today;
        c.month = today.month();
        c.accounts.DtCode = invtest::kCash;
        c.accounts.DtSins = u("501");
        c.accounts.DtAns = u("5011");
        c.accounts.DtSubAns = u("1");
        c.accounts.DdsCode = invtest::kVatSales;
        c.accounts.Osn = u("Платена сума");
        for (const auto& r : rows)
            if (r.id == id) {
                c.ticked.push_back(r);
                c.ticked.back().sel = true;
            }
        ASSERT_EQ(c.ticked.size(), 1u);
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        invpro::PostCertification(poster, c);
        guard.commit();
    }
    fb::Database& db() { return desks->watcher(); }
    int Count(const char* sql, testsupport::Params params = {}) { return ::Count(db(), u(sql), params); }

    std::unique_ptr<invtest::InvDesk> d;
    QDate today;
    int contract = 0;
    QString path, folder;
    testsupport::FirebirdServer server;
    std::unique_ptr<testsupport::TRaceDesks> desks;
};

TEST_F(InvoiceRace, StornoOfOneInvoicesPaymentIsPostedOnce) {
    std::vector<int> invoices;
    for (int i = 0; i < 2 * kRounds; ++i) {
        invoices.push_back(Invoice(i, QDate(WorkYear, today.month(), 1)));
        ASSERT_NO_FATAL_FAILURE(Certify(invoices.back()));
    }
    ASSERT_TRUE(StartDesks());
    const int documents = Count("select count(*) from NORDERS");
    RaceRounds(
        *desks, "storno of one invoice's payment", 0,
        [&](int round) {
            return QStringList{u("storno"), QString::number(invoices[size_t(round)])};
        },
        [&](int round, const testsupport::TRaceRound& r) {
            // Told that the other desk has just taken the payment back, by the invoice's number.
            EXPECT_EQ(r.loserText(), invprorev::kStornoedElsewhere.arg(Number(round)));
            // One storno document, and the invoice unpaid with it as its last document.
            EXPECT_EQ(Count("select count(*) from NORDERS"), documents + round + 1);
            EXPECT_EQ(Count("select count(*) from INVPRO i join NORDERS n on n.ORDER_ID = i.ORDER_ID_P where "
                            "i.ID = :id and i.ISPAID = 0 and n.AMAUNT_TOTAL < 0",
                            {{u("id"), invoices[size_t(round)]}}),
                      1);
        });
    EXPECT_EQ(Count("select count(*) from INVPRO where ISPAID <> 0"), 0);
    ExpectBooksSound(db());
}

// The four treatments in turn: this month's invoice zeroed, last month's offset by a credit-note
// row, and an invoice with its own document reversed in its month or credited with a credit
// note and a protocol later.
TEST_F(InvoiceRace, AnnulmentOfOneInvoiceIsMadeOnce) {
    const QDate thisMonth(WorkYear, today.month(), 1);
    const auto lastMonth = [](int round) { return round % 2 == 1; };
    const auto own = [](int round) { return round % 4 >= 2; };
    std::vector<int> invoices;
    for (int i = 0; i < 2 * kRounds; ++i)
        invoices.push_back(Invoice(i, thisMonth.addMonths(lastMonth(i) ? -1 : 0), own(i)));
    ASSERT_TRUE(StartDesks());
    const int documents = Count("select count(*) from NORDERS");
    int posted = 0;
    RaceRounds(
        *desks, "annulment of one invoice", 0,
        [&](int round) {
            return QStringList{u("annul"), QString::number(invoices[size_t(round)])};
        },
        [&](int round, const testsupport::TRaceRound& r) {
            // Told that the other desk has just annulled or credited it, by its number.
            EXPECT_EQ(r.loserText(), reversaltexts::ReversedMeanwhile(Number(round)));
            const int id = invoices[size_t(round)];
            EXPECT_EQ(Count("select count(*) from INVPRO where ID = :id and ISVALID = 0", {{u("id"), id}}),
                      1);
            // One reversal document for an invoice with its own, none for the others.
            posted += own(round) ? 1 : 0;
            EXPECT_EQ(Count("select count(*) from NORDERS"), documents + posted);
            // At most one credit note: a row with the invoice's own basis, or one its protocol names.
            EXPECT_EQ(
                Count("select count(*) from INVPRO n join INVPRO i on i.DOCOSN = n.DOCOSN and i.ID <> n.ID "
                      "where i.ID = :id",
                      {{u("id"), id}}),
                lastMonth(round) && !own(round) ? 1 : 0);
            EXPECT_EQ(Count("select count(*) from INVPRO p join INVPRO n on n.ID = p.NEWINV_ID and "
                            "n.AMAUNT_TOTAL < 0 "
                            "where p.OLDINV_ID = :id",
                            {{u("id"), id}}),
                      lastMonth(round) && own(round) ? 1 : 0);
        });
    EXPECT_EQ(Count("select count(*) from INVPRO where AMAUNT_TOTAL < 0"), kRounds);
    ExpectBooksSound(db());
}

// The removal of one unpaid invoice, from the certification window at desk A and from the
// register of monthly invoices at desk B.
TEST_F(InvoiceRace, RemovalOfOneInvoiceIsMadeOnce) {
    std::vector<int> invoices;
    for (int i = 0; i < 2 * kRounds; ++i) invoices.push_back(Invoice(i, QDate(WorkYear, today.month(), 1)));
    ASSERT_TRUE(StartDesks());
    RaceRounds(
        *desks, "removal of one invoice", 0,
        [&](int round) {
            return QStringList{u("remove"), QString::number(invoices[size_t(round)])};
        },
        [&](int round, const testsupport::TRaceRound& r) {
            // Both windows tell an invoice removed since their list was read in the same words.
            EXPECT_EQ(r.loserText(), invpro::kGone);
            EXPECT_EQ(
                Count("select count(*) from INVPRO where ID = :id", {{u("id"), invoices[size_t(round)]}}), 0);
        },
        [&](int round) {
            return QStringList{u("unregister"), QString::number(invoices[size_t(round)])};
        });
    EXPECT_EQ(Count("select count(*) from INVPRO"), 0);
}

// The certification of one invoice at desk A against its removal at desk B, from the
// certification window in even rounds and from the register of monthly invoices in odd ones: the
// loser is told, by the invoice's number, what the other desk has just done to it.
TEST_F(InvoiceRace, CertificationAgainstRemovalOfOneInvoiceLeavesOneOfThem) {
    std::vector<int> invoices;
    for (int i = 0; i < 2 * kRounds; ++i) invoices.push_back(Invoice(i, QDate(WorkYear, today.month(), 1)));
    ASSERT_TRUE(StartDesks());
    const int documents = Count("select count(*) from NORDERS");
    int certified = 0;
    RaceRounds(
        *desks, "certification against removal of one invoice", 0,
        [&](int round) {
            return QStringList{u("certify"), QString::number(contract),
                               QString::number(invoices[size_t(round)])};
        },
        [&](int round, const testsupport::TRaceRound& r) {
            const int id = invoices[size_t(round)];
            const bool paid = r.answers[0].startsWith(QLatin1String("won"));
            certified += paid ? 1 : 0;
            // Not the window's refusal of a row it read paid, nor of one paid or annulled.
            EXPECT_EQ(r.loserText(), (paid ? u("Документ N: %1 вече е платен от друго работно място")
                                           : u("Документ N: %1 вече е премахнат от друго работно място"))
                                         .arg(Number(round)));
            EXPECT_EQ(Count("select count(*) from INVPRO where ID = :id", {{u("id"), id}}), paid ? 1 : 0);
            EXPECT_EQ(Count("select count(*) from INVPRO i join NORDERS n on n.ORDER_ID = i.ORDER_ID_P where "
                            "i.ID = :id and i.ISPAID = 1",
                            {{u("id"), id}}),
                      paid ? 1 : 0);
            EXPECT_EQ(Count("select count(*) from NORDERS"), documents + certified);
        },
        [&](int round) {
            return QStringList{round % 2 == 0 ? u("remove") : u("unregister"),
                               QString::number(invoices[size_t(round)])};
        });
    std::cout << "[          ] certified " << certified << " of " << 2 * kRounds << " invoices\n";
    ExpectBooksSound(db());
}

TEST_F(InvoiceRace, MonthlyInvoiceOfOneCloseDocumentIsCreatedOnce) {
    std::vector<int> contracts, closes;
    for (int i = 0; i < 2 * kRounds; ++i) {
        contracts.push_back(d->Contract(10 + i, 5, true));
        closes.push_back(d->PostCloseDocument(contracts.back(), 100 + i, today, today.month(), today.year()));
    }
    ASSERT_TRUE(StartDesks());
    const int documents = Count("select count(*) from NORDERS");
    RaceRounds(
        *desks, "creation of the monthly invoice of one close document", 0,
        [&](int round) {
            return QStringList{u("create"), QString::number(contracts[size_t(round)])};
        },
        [&](int round, const testsupport::TRaceRound& r) {
            EXPECT_EQ(r.loserText(), rentinv::kCreated + u(" (0 created, 1 passed over)"));
            EXPECT_EQ(
                Count("select count(*) from INVPRO where ORDER_ID_M = :o", {{u("o"), closes[size_t(round)]}}),
                1);
            // Its VAT document once.
            EXPECT_EQ(Count("select count(*) from NORDERS"), documents + round + 1);
        });
    EXPECT_EQ(Count("select count(distinct INVNUM) from INVPRO"), 2 * kRounds);
    ExpectBooksSound(db());
}

TEST_F(InvoiceRace, TheLockOfACloseIsReleasedOnce) {
    ASSERT_TRUE(StartDesks());
    RaceRounds(
        *desks, "release of one lock left behind", 0,
        [&](int) {
            // The lock of a close broken off, held by nobody.
            Exec(db(), u("insert into LOCKRENT (ID) values (77)"));
            return QStringList{u("release")};
        },
        [&](int, const testsupport::TRaceRound& r) {
            // Counted after the other had released it, or released by the other meanwhile.
            const QString lost = r.loserText();
            EXPECT_TRUE(lost == admin::kNoLocks || lost == admin::kReleasedElsewhere) << lost.toStdString();
            EXPECT_EQ(Count("select count(*) from LOCKRENT"), 0);
        });
}

TEST_F(InvoiceRace, AReleaseAgainstAStartingCloseLeavesOneOfThem) {
    ASSERT_TRUE(StartDesks());
    const QString running = u("В момента се извършва месечно приключване на наеми");
    int released = 0;
    for (const bool held : {false, true}) {
        int taken = 0;
        std::map<QString, int> losers;
        for (int i = 0; i < kRounds; ++i) {
            // Desk A starts a close, desk B releases in Kelmit.
            const testsupport::TRaceRound r = desks->race({u("take")}, {u("release")}, held);
            SCOPED_TRACE(r.describe());
            ASSERT_TRUE(r.oneWinnerOneLoser());
            const bool closeWon = r.answers[0].startsWith(QLatin1String("won"));
            taken += closeWon ? 1 : 0;
            ++losers[r.loserText().left(60)];
            if (closeWon) {
                // The close holds its row; Kelmit found none, or one a close holds.
                EXPECT_TRUE(r.loserText() == admin::kNoLocks || r.loserText().startsWith(running))
                    << r.loserText().toStdString();
                EXPECT_EQ(Count("select count(*) from LOCKRENT"), 1);
            } else {
                // Released before the close held it: the close does not begin.
                EXPECT_EQ(r.loserText(), TCloseLock::releasedText());
                EXPECT_EQ(Count("select count(*) from LOCKRENT"), 0);
                ++released;
            }
        }
        std::cout << "[          ] release against a starting close, "
                  << (held ? "turn held: " : "turn free: ") << kRounds << " rounds, close began " << taken
                  << ", released first " << kRounds - taken << "\n";
        for (const auto& [text, n] : losers)
            std::cout << "[          ]   loser told (" << n << "x): " << text.toStdString() << "...\n";
    }
    QString why;
    desks->prepare({u("end")}, {u("end")}, &why);
    (void)released;
}

}  // namespace
