// Penalty payments commit the desk's database with the penalty database (models 0 and 1), and
// the remote model with the remote accounting database too. Killed at random moments, on local
// paths and through a server, or with the link to one database cut at each step of the commit,
// each payment is whole or absent in every database after the next start's recovery, nothing is
// left in limbo, every table reads and the next payment posts.
#include <gtest/gtest.h>

#include <QDate>

#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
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

enum class Model { Zero, One, Remote };

void Exec(const QString& connection, const QStringList& statements) {
    fb::Database db;
    db.open(tp::Params(connection));
    fb::Transaction tr(db);
    tr.start();
    for (const QString& sql : statements) fb::Query(tr, sql).exec();
    tr.commit();
}

const QStringList kJournal{QStringLiteral("TPC_INTENT"), QStringLiteral("TPC_DONE")};

// The databases of one run of a model, on local paths or through a server: the desk's, the
// penalty database and (the remote model) the remote accounting database.
struct PenaltyDatabases {
    Model model = Model::Zero;
    QString main, pen, remote;
    int year = sys::today().year();

    static QString penaltyKind(Model m) {
        return m == Model::Zero ? QStringLiteral("penalty") : QStringLiteral("penalty1");
    }
    int decree() const { return model == Model::One ? 20 : 10; }

    // A person with one decree of far more than the runs pay.
    void fill() {
        Exec(main,
             {QStringLiteral("insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '5011', "
                             "'', '5011', 'Каса', 1)"),
              QStringLiteral("insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '7041', "
                             "'', '7041', 'Приходи от глоби', 0)"),
              QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME) values (1, '', '', "
                             "'Платец')")});
        tp::WriteConfigurationRow(main, year);
        switch (model) {
            case Model::Zero:
                Exec(main, {QStringLiteral(
                               "insert into PENALTYKIND (ID, NAME, ISENABLED) values (20, 'Глоби', 1)")});
                Exec(pen, {QStringLiteral("insert into CUSTOMERS (CUST_ID, NAME) values (1, 'Платец')"),
                           QStringLiteral(
                               "insert into NP (ID, NPNUM, CUST_ID, SUMATOPAY, PAIDSUMA) values (10, '1', "
                               "1, 10000000, 0)")});
                break;
            case Model::One:
                Exec(main, {QStringLiteral("insert into PENALTYKIND (ID, NAME, ISENABLED) values (22, "
                                           "'Наказателни постановления', 1)")});
                Exec(pen,
                     {QStringLiteral("insert into CUSTOMERS (CUST_ID, NAME, CUSTTYPE, RVID) values (1, "
                                     "'Платец', 1, 0)"),
                      QStringLiteral("insert into MASTERENT (ID, SHORTNAME, NAME) values (1, 'КАТ', "
                                     "'Пътна полиция')"),
                      QStringLiteral("insert into NP (ID, NPNUM, NPDATE, ACTNUM, CUST_ID, MASTERENT_ID, "
                                     "SUMATOPAY, PAIDSUMA) values (20, 15, '2026-02-03', 7, 1, 1, 10000000, "
                                     "0)")});
                break;
            case Model::Remote:
                Exec(main, {QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (5, %1, '00', "
                                           "'Глоби')")
                                .arg(code("7041"))});
                Exec(pen, {QStringLiteral("insert into CUSTOMERS (CUST_ID, NAME) values (1, 'Платец')"),
                           QStringLiteral(
                               "insert into NP (ID, NPNUM, CUST_ID, SUMATOPAY, PAIDSUMA) values (10, 1, 1, "
                               "10000000, 0)")});
                Exec(remote,
                     {QStringLiteral(
                          "insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values "
                          "(7, '00', '7000', '', '7000', 'Глоби', 1, 1)"),
                      QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR) values "
                                     "(8, '00', '7001', '', '7001', 'Приходи', 0)"),
                      QStringLiteral(
                          "insert into PARTB (ID, CODEANS, ONR, NAME) values (3, 7, '00', 'Глоби')")});
                break;
        }
    }
    QString code(const char* ans) const {
        return QString::number(tp::ReadScalar(main, QStringLiteral("select CODE from Ans where ANS = :ANS"),
                                              {{QStringLiteral("ANS"), fb::Value(QString::fromLatin1(ans))}})
                                   .toInt());
    }
    // The databases as the desk is given them, then the payment's arguments; `via` are how the
    // desk reaches each database (empty: as the test does).
    QStringList databases(const QStringList& via = {}) const {
        QStringList d{main, pen};
        if (model == Model::Remote)
            d << remote;
        for (int i = 0; i < via.size(); ++i)
            if (!via[i].isEmpty())
                d[i] = via[i];
        if (model == Model::Remote)
            return QStringList{QStringLiteral("remote")} + d;
        if (model == Model::One)
            return QStringList{QStringLiteral("model1")} + d;
        return d;
    }
    QStringList payment(const QStringList& via = {}) const {
        QStringList p = databases(via) + QStringList{QString::number(decree()), QStringLiteral("1"),
                                                     code("5011"), code("7041"), QString::number(year)};
        if (model == Model::Remote)
            p << QStringLiteral("5") << QStringLiteral("3") << QStringLiteral("8");
        return p;
    }
    QStringList connections() const {
        return model == Model::Remote ? QStringList{main, pen, remote} : QStringList{main, pen};
    }

    int documents() const { return int(tp::Number(main, QStringLiteral("select count(*) from NORDERS"))); }

    // Every payment in each database or in none: a decree's payment for each cash order, 25.00
    // each, on the decree (model 0), in the remote database's documents and on both budget
    // partidas (the remote model).
    void expectWhole() const {
        const double orders = tp::Number(main, QStringLiteral("select count(*) from NORDERS"));
        const double payments = tp::Number(pen, QStringLiteral("select count(*) from NPPAID"));
        const double paid = tp::Number(pen, QStringLiteral("select coalesce(sum(PAIDSUMA), 0) from NPPAID"));
        EXPECT_EQ(payments, orders) << "cash orders " << orders << ", decree payments " << payments;
        EXPECT_EQ(paid, 25 * orders) << "cash orders " << orders << ", paid " << paid;
        const double onDecree = tp::Number(pen, QStringLiteral("select PAIDSUMA from NP where ID = :ID"),
                                           {{QStringLiteral("ID"), decree()}});
        QStringList unreadable =
            tp::Unreadable(
                main, QStringList{QStringLiteral("NORDERS"), QStringLiteral("OPER"), QStringLiteral("OPERM"),
                                  QStringLiteral("INVOICES"), QStringLiteral("PARTB")} +
                          kJournal) +
            tp::Unreadable(pen, QStringList{QStringLiteral("NP"), QStringLiteral("NPPAID")} + kJournal);
        switch (model) {
            case Model::Zero:
                EXPECT_EQ(onDecree, 25 * orders)
                    << "cash orders " << orders << ", the decree's paid sum " << onDecree;
                break;
            case Model::One:
                // Model 1 keeps the payments only in their own rows.
                EXPECT_EQ(onDecree, 0);
                break;
            case Model::Remote: {
                const double remoteOrders =
                    tp::Number(remote, QStringLiteral("select count(*) from NORDERS"));
                const double local =
                    tp::Number(main, QStringLiteral("select coalesce(NKREDIT, 0) from PARTB where ID = 5"));
                const double far =
                    tp::Number(remote, QStringLiteral("select coalesce(NDEBIT, 0) from PARTB where ID = 3"));
                EXPECT_EQ(remoteOrders, orders)
                    << "cash orders " << orders << ", remote documents " << remoteOrders;
                EXPECT_EQ(local, 25 * orders) << "cash orders " << orders << ", the local partida " << local;
                EXPECT_EQ(far, 25 * orders) << "cash orders " << orders << ", the remote partida " << far;
                unreadable += tp::Unreadable(
                    remote,
                    QStringList{QStringLiteral("NORDERS"), QStringLiteral("OPER"), QStringLiteral("PARTB")} +
                        kJournal);
                break;
            }
        }
        EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(QLatin1Char('\n')).toStdString();
    }
};

struct KillCase {
    const char* name;
    Model model;
    bool server;
};

class PenaltyTwoPhaseKill : public ::testing::TestWithParam<KillCase> {
  protected:
    void SetUp() override {
        dbs.model = GetParam().model;
        const QString penPath = testsupport::freshExternalDatabase(PenaltyDatabases::penaltyKind(dbs.model));
        const QString remotePath = dbs.model == Model::Remote
                                       ? testsupport::freshExternalDatabase(QStringLiteral("remote"))
                                       : QString();
        if (GetParam().server) {
            QString why;
            if (!server.start(&why))
                GTEST_SKIP() << why.toStdString();
            dbs.main = server.connectionString(server.freshDatabase(QStringLiteral("penkillmain")));
            dbs.pen = server.connectionString(penPath);
            if (!remotePath.isEmpty())
                dbs.remote = server.connectionString(remotePath);
        } else {
            dbs.main = testsupport::freshDatabase(QStringLiteral("penkillmain"));
            dbs.pen = penPath;
            dbs.remote = remotePath;
        }
        dbs.fill();
    }
    testsupport::FirebirdServer server;
    PenaltyDatabases dbs;
};

TEST_P(PenaltyTwoPhaseKill, EveryPaymentIsWholeOrAbsentAfterEachKillAndTheNextStart) {
    const QStringList payment = dbs.payment();
    tp::KillRun run;
    run.program = QStringLiteral(ZV_PENALTYPAYDESK);
    run.loopArgs = payment + QStringList{QStringLiteral("loop")};
    run.recoverArgs = dbs.databases() + QStringList{QStringLiteral("recover")};
    run.payArgs = payment + QStringList{QStringLiteral("pay")};
    run.connections = dbs.connections();
    run.databases = int(run.connections.size());
    run.check = [&] { dbs.expectWhole(); };
    run.deskStart = [&] { return tp::StartOfficePrograms(dbs.main); };
    const int before = dbs.documents();
    const tp::KillFigures figures = tp::RunKills(run, tp::KillsPerRun(kDefaultKills), tp::KillSeed());
    std::printf("%s: %s\n", GetParam().name, figures.text().c_str());
    EXPECT_GT(dbs.documents(), before);
}

INSTANTIATE_TEST_SUITE_P(Families, PenaltyTwoPhaseKill,
                         ::testing::Values(KillCase{"Model0Local", Model::Zero, false},
                                           KillCase{"Model0Server", Model::Zero, true},
                                           KillCase{"Model1Local", Model::One, false},
                                           KillCase{"Model1Server", Model::One, true},
                                           KillCase{"RemoteLocal", Model::Remote, false},
                                           KillCase{"RemoteServer", Model::Remote, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The link to one database of the remote model's payment (0 the desk's, 1 the penalty database,
// 2 the remote accounting database) cut at each step of the commit, through a relay between the
// desk and the server. Cut before that database prepared, the payment is absent; cut later, every
// database has prepared and the payment is decided: the recovery commits it where the cut left
// it prepared.
TEST(PenaltyTwoPhaseCut, ARemotePaymentWhoseLinkIsCutAtEachStepIsWholeOrAbsentAfterTheRecovery) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::TcpRelay relay(server.port());
    const char* const steps[] = {"before-prepare", "after-prepare", "before-commit", "after-commit"};
    struct Case {
        const char* step;
        int database;
        bool posted;
    };
    std::vector<Case> cases;
    for (int database = 0; database < 3; ++database)
        for (const char* step : steps)
            cases.push_back({step, database, QByteArray(step) != "before-prepare"});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("cut at %1 of database %2")
                         .arg(QLatin1String(c.step))
                         .arg(c.database)
                         .toStdString());
        PenaltyDatabases dbs;
        dbs.model = Model::Remote;
        const QStringList paths{server.freshDatabase(QStringLiteral("cutmain%1").arg(++n)),
                                testsupport::freshExternalDatabase(QStringLiteral("penalty1")),
                                testsupport::freshExternalDatabase(QStringLiteral("remote"))};
        dbs.main = server.connectionString(paths[0]);
        dbs.pen = server.connectionString(paths[1]);
        dbs.remote = server.connectionString(paths[2]);
        dbs.fill();
        QStringList via{QString(), QString(), QString()};
        via[c.database] = QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(paths[c.database]);
        const QStringList payment = dbs.payment(via);

        int cuts = 0;
        const tp::DeskExit cut =
            tp::RunWithCut(QStringLiteral(ZV_PENALTYPAYDESK),
                           payment + QStringList{QStringLiteral("cut"), QString::fromLatin1(c.step),
                                                 QString::number(c.database)},
                           relay, &cuts);
        std::printf("cut at %s of database %d: %d connection(s) cut; the desk: exit %d, %s\n", c.step,
                    c.database, cuts, cut.code,
                    qPrintable(cut.err.trimmed().isEmpty() ? cut.out.trimmed().split(QLatin1Char('\n')).last()
                                                           : cut.err.trimmed()));
        EXPECT_GE(cuts, 1) << cut.text();
        EXPECT_TRUE(cut.finished && cut.status == QProcess::NormalExit) << cut.text();

        const tp::DeskExit recovered = tp::RecoverAtStart(
            QStringLiteral(ZV_PENALTYPAYDESK), dbs.databases(via) + QStringList{QStringLiteral("recover")});
        EXPECT_TRUE(recovered.ok()) << "the start-up's recovery: " << recovered.text();
        const QStringList limbo = tp::Limbo(dbs.connections());
        EXPECT_TRUE(limbo.isEmpty()) << limbo.join(QLatin1Char('\n')).toStdString();
        {
            tp::ReadSession reads;
            dbs.expectWhole();
            EXPECT_EQ(dbs.documents(), c.posted ? 1 : 0);
        }

        const tp::DeskExit next =
            tp::RunDesk(QStringLiteral(ZV_PENALTYPAYDESK), payment + QStringList{QStringLiteral("pay")});
        EXPECT_TRUE(next.ok()) << "the next payment: " << next.text();
        tp::ReadSession reads;
        EXPECT_EQ(dbs.documents(), c.posted ? 2 : 1);
        dbs.expectWhole();
    }
}

// The link to one outside database cut at each step of the commit while the desk goes on, as a
// desk does (its attachments recover at every connection): the penalty database of model 0, and
// the remote model's remote accounting database and its penalty database. Within the desk's next
// payment, made through the same attachments, nothing is left in limbo in any database, every
// table reads from another program, the payment cut is whole or absent as its outcome said and
// the next one is whole.
TEST(PenaltyTwoPhaseCutGoingOn, WithinTheDesksNextPaymentNothingIsInLimboAndEveryTableReads) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::TcpRelay relay(server.port());
    const char* const steps[] = {"before-prepare", "after-prepare", "before-commit", "after-commit"};
    struct Case {
        tp::LinkCut how;
        Model model;
        int database;
        const char* step;
    };
    std::vector<Case> cases;
    // Cut at both ends, then at the desk's only.
    for (const tp::LinkCut how : {tp::LinkCut::BothEnds, tp::LinkCut::DeskEnd})
        for (const auto& [model, database] :
             {std::pair{Model::Zero, 1}, std::pair{Model::Remote, 2}, std::pair{Model::Remote, 1}})
            for (const char* step : steps) cases.push_back({how, model, database, step});
    int n = 0;
    for (const Case& c : cases) {
        const bool posted = QByteArray(c.step) != "before-prepare";
        const char* model = c.model == Model::Remote ? "remote" : "model 0";
        SCOPED_TRACE(QStringLiteral("%1, cut at %2 of database %3 (%4)")
                         .arg(QLatin1String(model), QLatin1String(c.step))
                         .arg(c.database)
                         .arg(QLatin1String(tp::LinkCutName(c.how)))
                         .toStdString());
        PenaltyDatabases dbs;
        dbs.model = c.model;
        QStringList paths{server.freshDatabase(QStringLiteral("cutgoonmain%1").arg(++n)),
                          testsupport::freshExternalDatabase(PenaltyDatabases::penaltyKind(c.model))};
        if (c.model == Model::Remote)
            paths << testsupport::freshExternalDatabase(QStringLiteral("remote"));
        dbs.main = server.connectionString(paths[0]);
        dbs.pen = server.connectionString(paths[1]);
        if (c.model == Model::Remote)
            dbs.remote = server.connectionString(paths[2]);
        dbs.fill();
        QStringList via;
        for (int i = 0; i < paths.size(); ++i) via << QString();
        via[c.database] = QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(paths[c.database]);

        tp::GoingOnDesk desk;
        ASSERT_TRUE(desk.start(
            QStringLiteral(ZV_PENALTYPAYDESK),
            dbs.payment(via) + QStringList{QStringLiteral("cut-go-on"), QString::fromLatin1(c.step),
                                           QString::number(c.database)},
            relay, c.how))
            << desk.said().toStdString();
        EXPECT_GE(desk.cuts(), 1);
        ASSERT_TRUE(desk.next()) << desk.said().toStdString();
        EXPECT_TRUE(desk.nextOutcome().startsWith(QStringLiteral("posted "))) << desk.said().toStdString();
        // From the test's own attachments while the desk holds its own (a lost attachment the
        // server kept would hold the listing and the reads).
        const QStringList kept = desk.attachmentsBeyondItsOwn(dbs.connections());
        ASSERT_TRUE(kept.isEmpty()) << kept.join(QLatin1Char('\n')).toStdString();
        const QStringList limbo = tp::Limbo(dbs.connections());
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
        std::printf("%s, cut at %s of database %d (%s): %d connection(s) cut; %s; recovered: %s; next: %s\n",
                    model, c.step, c.database, tp::LinkCutName(c.how), desk.cuts(),
                    qPrintable(desk.cutOutcome()), qPrintable(desk.recoveries().join(QStringLiteral("; "))),
                    qPrintable(desk.nextOutcome()));
    }
}

// The remote model's desk killed after each statement that makes an object of a journal (the
// desk's database's, the penalty database's, then the remote accounting database's): the office
// programs then start with no message and, with no other help, the next payment posts, every
// journal is whole, nothing is in limbo and the books are whole in the three databases.
TEST(PenaltyTwoPhaseJournalKill, APaymentAfterADeskKilledAfterEachJournalStatementPostsAndTheJournalIsWhole) {
    int k = 1;
    for (;; ++k) {
        SCOPED_TRACE(testing::Message() << "killed after journal statement " << k);
        ASSERT_LE(k, 30) << "the desk was never left alive";
        PenaltyDatabases dbs;
        dbs.model = Model::Remote;
        dbs.main = testsupport::freshDatabase(QStringLiteral("journalkillmain"));
        dbs.pen = testsupport::freshExternalDatabase(PenaltyDatabases::penaltyKind(Model::Remote));
        dbs.remote = testsupport::freshExternalDatabase(QStringLiteral("remote"));
        dbs.fill();
        bool died = false;
        const QStringList made = tp::JournalStatementsBeforeDeath(
            QStringLiteral(ZV_PENALTYPAYDESK),
            dbs.payment() + QStringList{QStringLiteral("die-journal"), QString::number(k)}, &died);
        const QString said = tp::StartOfficePrograms(dbs.main);
        EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        const tp::DeskExit paid = tp::RunDesk(QStringLiteral(ZV_PENALTYPAYDESK),
                                              dbs.payment() + QStringList{QStringLiteral("pay")});
        EXPECT_TRUE(paid.ok()) << "the next payment: " << paid.text();
        const QStringList limbo = tp::Limbo(dbs.connections());
        EXPECT_TRUE(limbo.isEmpty()) << limbo.join(QLatin1Char('\n')).toStdString();
        tp::ReadSession reads;
        QStringList missing;
        for (const QString& c : dbs.connections()) missing += tp::JournalMissing(c);
        EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
        dbs.expectWhole();
        if (!died) {
            // Past the journal's last statement: the desk made the three journals and posted.
            EXPECT_EQ(made.size(), 3 * fb::TwoPhaseJournalObjects().size());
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
