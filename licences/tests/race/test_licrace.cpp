// Two desks on one server press at the same instant on the same licence fee, document or source
// row (tests/support/race.h): the payment of a fee in full, the annulment of an invoice, its
// credit note, the annulment of a cash order and the transfer of a fee from the licences
// database. Round after round, with the desks' write turn free and held, exactly one desk wins,
// the other is told why in the system's words and writes nothing, the money moves once in both
// databases and the books stay whole.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cstring>
#include <iostream>
#include <map>

#include "foundation/base/application.h"
#include "foundation/base/inifile.h"
#include "foundation/base/ulog.h"
#include "licences/licreversal.h"
#include "licences/lictransfer.h"
#include "licences/tests/licfixture.h"
#include "platform/fb/twophase.h"
#include "platform/sys/system.h"
#include "tests/support/fbserver.h"
#include "tests/support/race.h"

namespace {

constexpr int kRounds = 20;  // of each action, with the turn free and again with it held

// The licences database's settings file of a desk's folder.
void WriteLicSettings(const QString& folder, const QString& connection) {
    IniFile ini;
    const QString s = QStringLiteral("Vorlesk");
    ini.writeString(s, QStringLiteral("database_name"), connection);
    ini.writeInteger(s, QStringLiteral("KindProtocol"), -1);
    ini.writeString(s, QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    ini.writeString(s, QStringLiteral("Password"), QStringLiteral("masterkey"));
    ini.save(folder + QStringLiteral("/Vorlesk.ini"));
}

// The figures of one action's rounds.
struct Tally {
    int rounds = 0, winnersA = 0, winnersB = 0;
    std::map<QString, int> losers;  // the loser's text, how often
    void add(const testsupport::TRaceRound& r) {
        ++rounds;
        (r.answers[0].startsWith(QLatin1String("won")) ? winnersA : winnersB) += 1;
        // Told alike whatever the number of the document.
        ++losers[r.loserText().replace(QRegularExpression(QStringLiteral("[0-9]+")), QStringLiteral("N"))];
    }
    void print(const char* action) const {
        std::cout << "[          ] " << action << ": " << rounds << " rounds, desk A won " << winnersA
                  << ", desk B won " << winnersB << "\n";
        for (const auto& [text, n] : losers)
            std::cout << "[          ]   loser told (" << n << "x): " << text.toStdString() << "\n";
    }
};

class LicRaceTest : public lictest::LicDeskTest {
  protected:
    void SetUp() override {
        LicDeskTest::SetUp();
        if (HasFatalFailure())
            return;
        // The fixture's data module lets go of both files before the server opens them.
        datam->IBDatabaselic.close();
        desk.reset();
        datam = nullptr;
        QString why;
        if (!server.start(&why))
            GTEST_SKIP() << why.toStdString();
        mainConn = server.connectionString(dbPath);
        licConn = server.connectionString(licPath);
        // The test's own desk, which makes the rows raced on, goes through the server too.
        testsupport::WriteRaceDeskSettings(folder, mainConn);
        WriteLicSettings(folder, licConn);
        sys::setProgramFolder(folder);
        ResetAppTerminated();
        own = std::make_unique<TDatam>();
        datam = own.get();
        ASSERT_TRUE(datam->db.isConnected()) << rec->lastText().toStdString();
        datam->OpenLicDatabase();
        // The office's databases have had their journal of commits over both databases since
        // the first payment; two desks making it at the same first moment is not raced here.
        fb::EnsureTwoPhaseJournal(datam->db);
        fb::EnsureTwoPhaseJournal(datam->IBDatabaselic);
        rec->messages.clear();
    }
    void TearDown() override {
        if (datam)
            LicDeskTest::TearDown();
        else
            feetest::FeeDeskTest::TearDown();
        own.reset();
        sys::setProgramFolder(QString());
        SetLogFileName(QString());
    }

    fb::Value value(fb::Database& db, const QString& sql, testsupport::Params params = {}) {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, sql);
        for (const auto& p : params) q.bind(p.first, p.second);
        const fb::Value v = q.scalar();
        tr.commit();
        return v;
    }
    void run(fb::Database& db, const QString& sql, testsupport::Params params = {}) {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, sql);
        for (const auto& p : params) q.bind(p.first, p.second);
        q.exec();
        tr.commit();
    }
    int mainCount(const QString& sql, testsupport::Params params = {}) {
        return value(datam->db, sql, params).toInt();
    }
    double mainNum(const QString& sql, testsupport::Params params = {}) {
        return value(datam->db, sql, params).toDouble();
    }
    int licCount(const QString& sql, testsupport::Params params = {}) {
        return value(datam->IBDatabaselic, sql, params).toInt();
    }

    // A fresh fee of the person (100.00 unless told), of a document of its own; its id.
    int newFee(double toPay = 100) {
        const int doc = ++docs;
        run(datam->db,
            QStringLiteral(
                "insert into LICREG (DOCID, NY, KINDDOC, KINDDOCNAME, CUSTLIC_ID, CUST_ID, SUMATOPAY, "
                "SUMALIX, DOCNUM, DOCDATE, NK, NS, NLK, NLS) values (:d, :ny, 1, 'Разрешение за "
                "търговия', 1, :c, :p, 0, 'Р-' || :d, '01.02.2025', 0, -:p, 0, 0)"),
            {{QStringLiteral("d"), doc},
             {QStringLiteral("ny"), WorkYear},
             {QStringLiteral("c"), person},
             {QStringLiteral("p"), toPay}});
        return mainCount(QStringLiteral("select ID from LICREG where DOCID = :d"),
                         {{QStringLiteral("d"), doc}});
    }
    int docOf(int fee) {
        return mainCount(QStringLiteral("select DOCID from LICREG where ID = :id"),
                         {{QStringLiteral("id"), fee}});
    }
    // The fee's payments reported to the licences database: how many, of what sign.
    int reports(int fee, const char* sign) {
        return licCount(
            QLatin1String(sign) == QLatin1String(">")
                ? QStringLiteral("select count(*) from PAIMENTS where DOCID = :d and PAIDSUMA > 0")
                : QStringLiteral("select count(*) from PAIMENTS where DOCID = :d and PAIDSUMA < 0"),
            {{QStringLiteral("d"), docOf(fee)}});
    }

    std::unique_ptr<testsupport::TRaceDesks> startDesks(const QString& name) {
        return std::make_unique<testsupport::TRaceDesks>(
            QStringLiteral(ZV_LICRACEDESK), mainConn, folder + QStringLiteral("/") + name,
            [this](const QString& deskFolder) { WriteLicSettings(deskFolder, licConn); });
    }

    void expectBooksWhole() {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        ledgertest::LedgerCheck check;
        check.partidaDocuments = QStringLiteral("1 = 0");
        const QStringList faults = ledgertest::LedgerFaults(tr, check);
        tr.commit();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }

    testsupport::FirebirdServer server;
    std::unique_ptr<TDatam> own;
    QString mainConn, licConn;
    int docs = 1000;
};

// Both desks pay the whole of one fee: one document, one raise of the fee, one report.
TEST_F(LicRaceTest, TwoDesksPayingOneFeeInFullOnePays) {
    auto desks = startDesks(QStringLiteral("pay"));
    Tally tally;
    for (const bool held : {false, true}) {
        for (int i = 0; i < kRounds; ++i) {
            const int fee = newFee();
            const QStringList args = {QStringLiteral("pay"), QString::number(fee), QStringLiteral("100")};
            const testsupport::TRaceRound r = desks->race(args, args, held);
            ASSERT_TRUE(r.oneWinnerOneLoser()) << r.describe();
            tally.add(r);
            EXPECT_EQ(r.loserText(), lic::texts::kFeePaidElsewhere.arg(
                                         QString::number(WorkYear),
                                         QStringLiteral("Р-%1/01.02.2025").arg(docOf(fee)), FormatSum(0)))
                << r.describe();
            EXPECT_EQ(
                mainCount(QStringLiteral("select count(*) from NORDERS where ARTICLEID = 3 and REGID = :f"),
                          {{QStringLiteral("f"), fee}}),
                1)
                << r.describe();
            EXPECT_EQ(mainCount(QStringLiteral("select count(*) from OPER where KTPARTY_ID = :f"),
                                {{QStringLiteral("f"), fee}}),
                      1);
            EXPECT_EQ(
                mainNum(QStringLiteral("select NK from LICREG where ID = :f"), {{QStringLiteral("f"), fee}}),
                100.0);
            EXPECT_EQ(
                mainNum(QStringLiteral("select NS from LICREG where ID = :f"), {{QStringLiteral("f"), fee}}),
                0.0);
            EXPECT_EQ(reports(fee, ">"), 1);
        }
    }
    tally.print("payment of one fee in full");
    expectBooksWhole();
}

struct ReversalCase {
    const char* name;
    const char* press;  // the desks' "prep" word
    int kindDoc;        // the document paid: an invoice with its cash order, or a cash order alone
    bool earlierMonth;  // a credit note is issued for an invoice of an earlier month
};

class LicReversalRaceTest : public LicRaceTest, public ::testing::WithParamInterface<ReversalCase> {};

// Both desks reverse one document: one reversing document, the fee's payment taken back once and
// reported negated once.
TEST_P(LicReversalRaceTest, TwoDesksReversingOneDocumentOneReverses) {
    const ReversalCase& c = GetParam();
    // The cash desk holds far more than any round takes back: the cash account's balance never
    // refuses a second reversal in place of the guards raced here.
    {
        const int big = newFee(1000000);
        lic::TLicRows rows;
        addRow(rows, big, lic::LicPart::Fee, 1000000);
        ASSERT_TRUE(pay(rows, kDocPkoOnly).has_value()) << rec->lastText().toStdString();
        rec->messages.clear();
    }
    auto desks = startDesks(QString::fromLatin1(c.press));
    Tally tally;
    const int m = sys::today().month();
    const QDate date = c.earlierMonth ? QDate(WorkYear, m == 1 ? 2 : m - 1, 10) : QDate(WorkYear, m, 1);
    for (const bool held : {false, true}) {
        for (int i = 0; i < kRounds; ++i) {
            const int fee = newFee();
            lic::TLicRows rows;
            addRow(rows, fee, lic::LicPart::Fee, 40);
            const auto paid = pay(rows, c.kindDoc, kPayCash, date);
            ASSERT_TRUE(paid.has_value()) << rec->lastText().toStdString();
            rec->messages.clear();
            const int target = c.kindDoc == kDocPkoOnly
                                   ? paid->orderId
                                   : mainCount(QStringLiteral("select ID from INVOICES where ORDER_ID = :o"),
                                               {{"o", paid->orderId}});
            ASSERT_GT(target, 0);
            const int reversingBefore =
                mainCount(QStringLiteral("select count(*) from NORDERS where AMAUNT_TOTAL < 0"));
            const QStringList args = {QString::fromLatin1(c.press), QString::number(target)};
            const testsupport::TRaceRound r = desks->race(args, args, held);
            ASSERT_TRUE(r.oneWinnerOneLoser()) << r.describe();
            tally.add(r);
            // The engine's refusal of a document no longer valid.
            EXPECT_TRUE(r.loserText().contains(QStringLiteral("анулиран"))) << r.describe();
            EXPECT_EQ(mainCount(QStringLiteral("select count(*) from NORDERS where AMAUNT_TOTAL < 0")),
                      reversingBefore + 1)
                << r.describe();
            EXPECT_EQ(
                mainNum(QStringLiteral("select NK from LICREG where ID = :f"), {{QStringLiteral("f"), fee}}),
                0.0);
            EXPECT_EQ(reports(fee, ">"), 1);
            EXPECT_EQ(reports(fee, "<"), 1) << r.describe();
            if (c.kindDoc == kDocPkoOnly)
                EXPECT_EQ(
                    mainCount(QStringLiteral("select count(*) from NORDERS where PKO_NUM starting with '*' "
                                             "and ORDER_ID = :o"),
                              {{"o", target}}),
                    1);
            else
                EXPECT_EQ(mainCount(QStringLiteral("select count(*) from INVOICES where OLDINV_ID = :i and "
                                                   "VIDDOCID = 22"),
                                    {{"i", target}}),
                          std::strcmp(c.press, "credit") == 0 ? 1 : 0);
        }
    }
    tally.print(c.name);
    expectBooksWhole();
}

INSTANTIATE_TEST_SUITE_P(
    Families, LicReversalRaceTest,
    ::testing::Values(ReversalCase{"annulment of an invoice", "annul", kDocInvoiceAndPko, false},
                      ReversalCase{"credit note of an invoice", "credit", kDocInvoiceAndPko, true},
                      ReversalCase{"annulment of a cash order", "pko", kDocPkoOnly, false}),
    [](const ::testing::TestParamInfo<ReversalCase>& info) { return std::string(info.param.press); });

struct TransferCase {
    const char* name;
    const char* press;
};

class LicTransferRaceTest : public LicRaceTest, public ::testing::WithParamInterface<TransferCase> {
  protected:
    // A fresh fee offered by the licences database, of a document and a holder of its own.
    int offerFee() {
        const int n = ++docs;
        run(datam->IBDatabaselic,
            QStringLiteral(
                "insert into MANAGER (OMANAGERS_ID, NAME, ONAME, DNOM, BULSTAT, INI, KINDCUST) values "
                "(:n, 'Търговец ' || :n, 'Управител', '', '2' || :n, 'ЕООД', 1)"),
            {{QStringLiteral("n"), n}});
        run(datam->IBDatabaselic,
            QStringLiteral(
                "insert into DOCS (ID, KINDDOC, DOCNUM, DOCDATE, OMANAGERS_ID) values (:n, 1, 'Л-' || :n, "
                "'01.02.2025', :n)"),
            {{QStringLiteral("n"), n}});
        run(datam->IBDatabaselic,
            QStringLiteral(
                "insert into DUTIES (DOCID, NY, SUMATOPAY, SUMAREMAINING, PAYABLETODATE, SUMALIX) values "
                "(:n, :ny, 120, 120, :d, 0)"),
            {{QStringLiteral("n"), n},
             {QStringLiteral("ny"), WorkYear},
             {QStringLiteral("d"), sys::today()}});
        return n;
    }
};

// Both desks take over the fees on offer: each fee once in LicReg, its source row marked once.
TEST_P(LicTransferRaceTest, TwoDesksTransferringTakeEachFeeOverOnce) {
    const TransferCase& c = GetParam();
    auto desks = startDesks(QString::fromLatin1(c.press));
    Tally tally;
    const QStringList told = {
        lic::kTransferRunsText, lic::kTakenElsewhereText.arg(1),
        QStringLiteral("Липсват данни за трансфер по годишни такси за издадени документи! "
                       "Можете да проверите данните чрез бутон \"Проверка на данни\"")};
    for (const bool held : {false, true}) {
        for (int i = 0; i < kRounds; ++i) {
            const int doc = offerFee();
            const QStringList args = {QString::fromLatin1(c.press)};
            const testsupport::TRaceRound r = desks->race(args, args, held);
            ASSERT_TRUE(r.oneWinnerOneLoser()) << r.describe();
            tally.add(r);
            EXPECT_TRUE(told.contains(r.loserText())) << r.describe();
            EXPECT_EQ(mainCount(QStringLiteral("select count(*) from LICREG where DOCID = :d"), {{"d", doc}}),
                      1)
                << r.describe();
            EXPECT_EQ(
                licCount(QStringLiteral("select count(*) from DUTIES where DOCID = :d and CRC = MODIFYLEVEL"),
                         {{"d", doc}}),
                1);
        }
    }
    EXPECT_EQ(mainCount(QStringLiteral("select count(*) from CUSTOMERS where BULSTAT starting with '2'")),
              2 * kRounds);
    tally.print(c.name);
    expectBooksWhole();
}

INSTANTIATE_TEST_SUITE_P(Presses, LicTransferRaceTest,
                         ::testing::Values(TransferCase{"transfer from its window", "transfer"},
                                           TransferCase{"transfer of rows read before", "transfer-read"}),
                         [](const ::testing::TestParamInfo<TransferCase>& info) {
                             return info.param.press == std::string("transfer")
                                        ? std::string("Window")
                                        : std::string("RowsReadBefore");
                         });

}  // namespace
