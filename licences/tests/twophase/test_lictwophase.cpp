// Licence payments and their annulments commit the desk's database and the licences database
// together. Killed at random moments, on local paths and through a server, or with the link to
// one database cut at each step of the commit, each document is whole or absent in both after the
// next start's recovery, nothing is left in limbo, every table reads and the next payment posts.
#include <gtest/gtest.h>

#include <QDate>

#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/fb/transaction.h"
#include "platform/fb/twophase.h"
#include "platform/sys/clock.h"
#include "tests/support/fbserver.h"
#include "tests/support/tcprelay.h"
#include "tests/support/testsupport.h"
#include "tests/support/twophaseadmin.h"
#include "tests/support/twophasecut.h"
#include "tests/support/twophasekill.h"
#include "tests/support/twophasestart.h"

namespace {

namespace tp = testsupport::twophase;

// The kills of each family and transport when ZV_TWOPHASE_KILLS does not say.
constexpr int kDefaultKills = 4;

void Exec(const QString& connection, const QStringList& statements) {
    fb::Database db;
    db.open(tp::Params(connection));
    fb::Transaction tr(db);
    tr.start();
    for (const QString& sql : statements) fb::Query(tr, sql).exec();
    tr.commit();
}

// The desk's database and the licences database of one run, on local paths or through a server.
struct LicDatabases {
    QString main, lic;
    int year = sys::today().year();

    // A person with one fee of far more than the runs pay, and the fee account of the settings
    // (which tells an annulled line a fee line).
    void fill() {
        Exec(main,
             {QStringLiteral("insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '5011', "
                             "'', '5011', 'Каса', 1)"),
              QStringLiteral("insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '7048', "
                             "'', '7048', 'Приходи от такси', 0)"),
              QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME) values (1, '', '', "
                             "'Платец')"),
              QStringLiteral("insert into LICREG (ID, DOCID, NY, KINDDOC, CUST_ID, SUMATOPAY, NS) values "
                             "(1, 7, %1, 1, 1, 10000000, -10000000)")
                  .arg(year),
              QStringLiteral("update CFGLIC set ACCBYLIC = (select CODE from Ans where ANS = '7048'), "
                             "MULTIPLE_LIC_ACC = 0")});
        tp::WriteConfigurationRow(main, year);
    }
    QString code(const char* ans) const {
        return QString::number(tp::ReadScalar(main, QStringLiteral("select CODE from Ans where ANS = :ANS"),
                                              {{QStringLiteral("ANS"), fb::Value(QString::fromLatin1(ans))}})
                                   .toInt());
    }
    // The arguments of a payment; `mainVia`/`licVia` are how the desk reaches them.
    QStringList payment(const QString& mainVia, const QString& licVia) const {
        return {mainVia, licVia, QStringLiteral("1"), code("5011"), code("7048"), QString::number(year)};
    }

    int documents() const { return int(tp::Number(main, QStringLiteral("select count(*) from NORDERS"))); }

    // Every document in both or in neither: each cash order has its report, the fee's paid
    // amount and the reports' sum are 25.00 for each order not annulled, annulments come in
    // pairs (the order and its annulling document both starred).
    void expectWhole() const {
        const double orders = tp::Number(main, QStringLiteral("select count(*) from NORDERS"));
        const double starred =
            tp::Number(main, QStringLiteral("select count(*) from NORDERS where PKO_NUM starting with '*'"));
        const double reports = tp::Number(lic, QStringLiteral("select count(*) from PAIMENTS"));
        const double reported =
            tp::Number(lic, QStringLiteral("select coalesce(sum(PAIDSUMA), 0) from PAIMENTS"));
        const double paid = tp::Number(main, QStringLiteral("select NK from LICREG where ID = 1"));
        const double live = orders - starred;
        EXPECT_EQ(reports, orders) << "cash orders " << orders << ", reports " << reports;
        EXPECT_EQ(paid, 25 * live) << "orders not annulled " << live << ", the fee's paid amount " << paid;
        EXPECT_EQ(reported, 25 * live) << "orders not annulled " << live << ", reported " << reported;
        EXPECT_EQ(int(starred) % 2, 0) << "starred orders " << starred;
        const QStringList unreadable =
            tp::Unreadable(main, {QStringLiteral("NORDERS"), QStringLiteral("OPER"), QStringLiteral("OPERM"),
                                  QStringLiteral("INVOICES"), QStringLiteral("LICREG"),
                                  QStringLiteral("TPC_INTENT"), QStringLiteral("TPC_DONE")}) +
            tp::Unreadable(
                lic, {QStringLiteral("PAIMENTS"), QStringLiteral("TPC_INTENT"), QStringLiteral("TPC_DONE")});
        EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(QLatin1Char('\n')).toStdString();
    }
};

struct KillCase {
    const char* name;
    const char* loop;  // the desk's loop mode
    bool server;
};

class LicTwoPhaseKill : public ::testing::TestWithParam<KillCase> {
  protected:
    void SetUp() override {
        if (GetParam().server) {
            QString why;
            if (!server.start(&why))
                GTEST_SKIP() << why.toStdString();
            dbs.main = server.connectionString(server.freshDatabase(QStringLiteral("lickillmain")));
            dbs.lic = server.connectionString(testsupport::freshExternalDatabase(QStringLiteral("licences")));
        } else {
            dbs.main = testsupport::freshDatabase(QStringLiteral("lickillmain"));
            dbs.lic = testsupport::freshExternalDatabase(QStringLiteral("licences"));
        }
        dbs.fill();
    }
    testsupport::FirebirdServer server;
    LicDatabases dbs;
};

TEST_P(LicTwoPhaseKill, EveryDocumentIsWholeOrAbsentAfterEachKillAndTheNextStart) {
    const QStringList payment = dbs.payment(dbs.main, dbs.lic);
    tp::KillRun run;
    run.program = QStringLiteral(ZV_LICPAYDESK);
    run.loopArgs = payment + QStringList{QString::fromLatin1(GetParam().loop)};
    run.recoverArgs = {dbs.main, dbs.lic, QStringLiteral("recover")};
    run.payArgs = payment + QStringList{QStringLiteral("pay")};
    run.databases = 2;
    run.connections = {dbs.main, dbs.lic};
    run.check = [&] { dbs.expectWhole(); };
    run.deskStart = [&] { return tp::StartOfficePrograms(dbs.main); };
    const int before = dbs.documents();
    const tp::KillFigures figures = tp::RunKills(run, tp::KillsPerRun(kDefaultKills), tp::KillSeed());
    std::printf("%s: %s\n", GetParam().name, figures.text().c_str());
    EXPECT_GT(dbs.documents(), before);
}

INSTANTIATE_TEST_SUITE_P(Families, LicTwoPhaseKill,
                         ::testing::Values(KillCase{"PaymentLocal", "loop", false},
                                           KillCase{"PaymentServer", "loop", true},
                                           KillCase{"AnnulmentLocal", "loop-annul", false},
                                           KillCase{"AnnulmentServer", "loop-annul", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A desk killed while it made the journal of the licences database left some of its objects:
// whichever it left, the next payment completes the journal and posts.
TEST(LicTwoPhaseJournal, APaymentIntoADatabaseWhoseJournalWasLeftHalfMadePosts) {
    const auto& objects = fb::TwoPhaseJournalObjects();
    for (size_t made = 0; made <= objects.size(); ++made) {
        SCOPED_TRACE(testing::Message() << made << " objects of the journal made");
        LicDatabases dbs;
        dbs.main = testsupport::freshDatabase(QStringLiteral("halfjournalmain"));
        dbs.lic = testsupport::freshExternalDatabase(QStringLiteral("licences"));
        dbs.fill();
        {
            fb::Database lic;
            lic.open(tp::Params(dbs.lic));
            for (size_t i = 0; i < made; ++i)
                fb::ScriptRunner(lic).run(QStringLiteral("SET TERM ^ ;\n%1^\nSET TERM ; ^\n")
                                              .arg(QString::fromLatin1(objects[i].sql)));
        }
        const tp::DeskExit paid =
            tp::RunDesk(QStringLiteral(ZV_LICPAYDESK),
                        dbs.payment(dbs.main, dbs.lic) + QStringList{QStringLiteral("pay")});
        EXPECT_TRUE(paid.ok()) << paid.text();
        tp::ReadSession reads;
        EXPECT_EQ(dbs.documents(), 1);
        dbs.expectWhole();
        EXPECT_EQ(tp::Number(dbs.lic, QStringLiteral("select count(*) from RDB$PROCEDURES where "
                                                     "RDB$PROCEDURE_NAME = 'TPC_MARK'")),
                  1);
    }
}

// The link to one database (0 the desk's, 1 the licences) cut at each step of the commit, through
// a relay between the desk and the server. Cut before that database prepared, the payment is
// absent; cut later, every database has prepared and the payment is decided: the recovery
// commits it where the cut left it prepared.
TEST(LicTwoPhaseCut, APaymentWhoseLinkIsCutAtEachStepIsWholeOrAbsentAfterTheRecovery) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::TcpRelay relay(server.port());
    const struct {
        const char* step;
        int database;
        bool posted;
    } cases[] = {
        {"before-prepare", 0, false}, {"after-prepare", 0, true},   {"before-commit", 0, true},
        {"after-commit", 0, true},    {"before-prepare", 1, false}, {"after-prepare", 1, true},
        {"before-commit", 1, true},   {"after-commit", 1, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("cut at %1 of database %2")
                         .arg(QLatin1String(c.step))
                         .arg(c.database)
                         .toStdString());
        LicDatabases dbs;
        const QString mainPath = server.freshDatabase(QStringLiteral("cutmain%1").arg(++n));
        const QString licPath = testsupport::freshExternalDatabase(QStringLiteral("licences"));
        dbs.main = server.connectionString(mainPath);
        dbs.lic = server.connectionString(licPath);
        dbs.fill();
        const QString viaRelay =
            QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(c.database == 0 ? mainPath : licPath);
        const QString mainVia = c.database == 0 ? viaRelay : dbs.main;
        const QString licVia = c.database == 1 ? viaRelay : dbs.lic;
        const QStringList payment = dbs.payment(mainVia, licVia);

        int cuts = 0;
        const tp::DeskExit cut =
            tp::RunWithCut(QStringLiteral(ZV_LICPAYDESK),
                           payment + QStringList{QStringLiteral("cut"), QString::fromLatin1(c.step),
                                                 QString::number(c.database)},
                           relay, &cuts);
        std::printf("cut at %s of database %d: %d connection(s) cut; the desk: exit %d, %s\n", c.step,
                    c.database, cuts, cut.code,
                    qPrintable(cut.err.trimmed().isEmpty() ? cut.out.trimmed().split(QLatin1Char('\n')).last()
                                                           : cut.err.trimmed()));
        EXPECT_GE(cuts, 1) << cut.text();
        EXPECT_TRUE(cut.finished && cut.status == QProcess::NormalExit) << cut.text();

        const tp::DeskExit recovered =
            tp::RecoverAtStart(QStringLiteral(ZV_LICPAYDESK), {mainVia, licVia, QStringLiteral("recover")});
        EXPECT_TRUE(recovered.ok()) << "the start-up's recovery: " << recovered.text();
        const QStringList limbo = tp::Limbo({dbs.main, dbs.lic});
        EXPECT_TRUE(limbo.isEmpty()) << limbo.join(QLatin1Char('\n')).toStdString();
        {
            tp::ReadSession reads;
            dbs.expectWhole();
            EXPECT_EQ(dbs.documents(), c.posted ? 1 : 0);
        }

        const tp::DeskExit next =
            tp::RunDesk(QStringLiteral(ZV_LICPAYDESK), payment + QStringList{QStringLiteral("pay")});
        EXPECT_TRUE(next.ok()) << "the next payment: " << next.text();
        tp::ReadSession reads;
        EXPECT_EQ(dbs.documents(), c.posted ? 2 : 1);
        dbs.expectWhole();
    }
}

// The link to one database cut at each step of the commit while the desk goes on, as a desk does
// (its attachments recover at every connection): within its next payment, made through the same
// attachments, nothing is left in limbo in either database, every table reads from another
// program, the payment cut is whole or absent as its outcome said and the next one is whole.
TEST(LicTwoPhaseCutGoingOn, WithinTheDesksNextPaymentNothingIsInLimboAndEveryTableReads) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::TcpRelay relay(server.port());
    const char* const steps[] = {"before-prepare", "after-prepare", "before-commit", "after-commit"};
    struct Case {
        tp::LinkCut how;
        int database;
        const char* step;
    };
    std::vector<Case> cases;
    // The licences database first, then the desk's own; cut at both ends, then at the desk's.
    for (const tp::LinkCut how : {tp::LinkCut::BothEnds, tp::LinkCut::DeskEnd})
        for (const int database : {1, 0})
            for (const char* step : steps) cases.push_back({how, database, step});
    int n = 0;
    for (const Case& c : cases) {
        const bool posted = QByteArray(c.step) != "before-prepare";
        SCOPED_TRACE(QStringLiteral("cut at %1 of database %2 (%3)")
                         .arg(QLatin1String(c.step))
                         .arg(c.database)
                         .arg(QLatin1String(tp::LinkCutName(c.how)))
                         .toStdString());
        LicDatabases dbs;
        const QString mainPath = server.freshDatabase(QStringLiteral("cutgoonmain%1").arg(++n));
        const QString licPath = testsupport::freshExternalDatabase(QStringLiteral("licences"));
        dbs.main = server.connectionString(mainPath);
        dbs.lic = server.connectionString(licPath);
        dbs.fill();
        const QString viaRelay =
            QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(c.database == 0 ? mainPath : licPath);
        const QStringList payment =
            dbs.payment(c.database == 0 ? viaRelay : dbs.main, c.database == 1 ? viaRelay : dbs.lic);

        tp::GoingOnDesk desk;
        ASSERT_TRUE(desk.start(QStringLiteral(ZV_LICPAYDESK),
                               payment + QStringList{QStringLiteral("cut-go-on"), QString::fromLatin1(c.step),
                                                     QString::number(c.database)},
                               relay, c.how))
            << desk.said().toStdString();
        EXPECT_GE(desk.cuts(), 1);
        ASSERT_TRUE(desk.next()) << desk.said().toStdString();
        EXPECT_TRUE(desk.nextOutcome().startsWith(QStringLiteral("posted "))) << desk.said().toStdString();
        // From the test's own attachments while the desk holds its own (a lost attachment the
        // server kept would hold the listing and the reads).
        const QStringList kept = desk.attachmentsBeyondItsOwn({dbs.main, dbs.lic});
        ASSERT_TRUE(kept.isEmpty()) << kept.join(QLatin1Char('\n')).toStdString();
        const QStringList limbo = tp::Limbo({dbs.main, dbs.lic});
        EXPECT_TRUE(limbo.isEmpty()) << limbo.join(QLatin1Char('\n')).toStdString();
        {
            tp::ReadSession reads;
            dbs.expectWhole();
            const QStringList cfg = tp::Unreadable(dbs.main, {QStringLiteral("CFG")});
            EXPECT_TRUE(cfg.isEmpty()) << cfg.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(dbs.documents(), posted ? 2 : 1) << desk.said().toStdString();
            // What the desk said of the payment cut is true.
            if (desk.cutOutcome().startsWith(QStringLiteral("posted "))) {
                EXPECT_EQ(dbs.documents(), 2);
            }
            if (desk.cutOutcome() == QStringLiteral("failed ") + fb::kConnectionLostText) {
                EXPECT_EQ(dbs.documents(), 1);
            }
        }
        const tp::DeskExit quit = desk.quit();
        EXPECT_TRUE(quit.ok()) << quit.text();
        std::printf("cut at %s of database %d (%s): %d connection(s) cut; %s; recovered: %s; next: %s\n",
                    c.step, c.database, tp::LinkCutName(c.how), desk.cuts(), qPrintable(desk.cutOutcome()),
                    qPrintable(desk.recoveries().join(QStringLiteral("; "))), qPrintable(desk.nextOutcome()));
    }
}

// A desk killed after each statement that makes an object of a journal (the desk's database's,
// then the licences database's): the office programs then start with no message and, with no
// other help, the next payment posts, every journal is whole, nothing is in limbo and the books
// are whole.
TEST(LicTwoPhaseJournalKill, APaymentAfterADeskKilledAfterEachJournalStatementPostsAndTheJournalIsWhole) {
    int k = 1;
    for (;; ++k) {
        SCOPED_TRACE(testing::Message() << "killed after journal statement " << k);
        ASSERT_LE(k, 20) << "the desk was never left alive";
        LicDatabases dbs;
        dbs.main = testsupport::freshDatabase(QStringLiteral("journalkillmain"));
        dbs.lic = testsupport::freshExternalDatabase(QStringLiteral("licences"));
        dbs.fill();
        bool died = false;
        const QStringList made = tp::JournalStatementsBeforeDeath(
            QStringLiteral(ZV_LICPAYDESK),
            dbs.payment(dbs.main, dbs.lic) + QStringList{QStringLiteral("die-journal"), QString::number(k)},
            &died);
        const QString said = tp::StartOfficePrograms(dbs.main);
        EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        const tp::DeskExit paid =
            tp::RunDesk(QStringLiteral(ZV_LICPAYDESK),
                        dbs.payment(dbs.main, dbs.lic) + QStringList{QStringLiteral("pay")});
        EXPECT_TRUE(paid.ok()) << "the next payment: " << paid.text();
        const QStringList limbo = tp::Limbo({dbs.main, dbs.lic});
        EXPECT_TRUE(limbo.isEmpty()) << limbo.join(QLatin1Char('\n')).toStdString();
        tp::ReadSession reads;
        const QStringList missing = tp::JournalMissing(dbs.main) + tp::JournalMissing(dbs.lic);
        EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
        dbs.expectWhole();
        if (!died) {
            // Past the journal's last statement: the desk made both journals and posted.
            EXPECT_EQ(made.size(), 2 * fb::TwoPhaseJournalObjects().size());
            EXPECT_EQ(dbs.documents(), 2);
            break;
        }
        EXPECT_EQ(made.size(), k);
        EXPECT_EQ(dbs.documents(), 1);
        if (::testing::Test::HasFailure())
            break;
    }
    std::printf("killed after each of %d journal statements\n", k - 1);
}

}  // namespace
