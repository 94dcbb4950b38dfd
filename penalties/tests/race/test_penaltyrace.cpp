// Two desks on one server pay the same decree in full, or reverse the same penalty document, at
// the same moment, round after round, with the desks' write turn free and held: exactly one
// desk posts, the other is told why in the system's words, and the money is taken once.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <functional>
#include <iostream>
#include <memory>

#include "cashdesk/reversal.h"
#include "foundation/base/application.h"
#include "foundation/base/ulog.h"
#include "ledger/postingrun.h"
#include "ledger/tests/ledgercheck.h"
#include "penalties/penaltyreversal.h"
#include "penalties/tests/race/racepenalty.h"
#include "platform/fb/query.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/fbserver.h"
#include "tests/support/race.h"
#include "tests/support/testsupport.h"

namespace {

using penaltyrace::kKind0;
using penaltyrace::kKind1;
using penaltyrace::kRemoteKind;

// Rounds of each action with the write turn free, and as many with it held.
constexpr int kRounds = 20;

// One statement on an attachment of its own.
void Exec(const QString& connection, const QString& sql, testsupport::Params params = {}) {
    fb::Database db;
    db.open({connection, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, sql);
    for (const auto& [n, v] : params) q.bind(n, v);
    q.exec();
    q.close();
    tr.commit();
}

// The desk's database with cash, sales-VAT and revenue accounts, a person and the two kinds; the
// penalty databases of models 0 and 1 with the person; then a server over them, the test's own
// data module on it (to make the documents the desks race over) and the two desks.
class PenaltyRace : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testsupport::DeskFixture::Options o;
        o.connect = false;
        auto fixture = std::make_unique<testsupport::DeskFixture>(o);
        mainPath_ = new QString(fixture->dbPath);
        auto account = [&](const char* ans, const char* name, int har) {
            fixture->exec(QStringLiteral("insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', "
                                         ":a, '', :a, :n, :h)"),
                          {{QStringLiteral("a"), QString::fromLatin1(ans)},
                           {QStringLiteral("n"), QString::fromUtf8(name)},
                           {QStringLiteral("h"), har}});
        };
        account("5011", "Каса в левове", 1);
        account("4532", "Начислен ДДС за продажбите", 0);
        account("7041", "Приходи от глоби", 0);
        fixture->exec(QStringLiteral("update CFG set INVFROMNUM = 123, INVTONUM = 999999"));
        fixture->exec(
            QStringLiteral("insert into Customers (ONR, CUSTTYPE, EGN, BULSTAT, NAME, ADDR, RVID, "
                           "MOL, CUSTNUM) values ('00', 1, '8001010008', '', 'Иван Петров', 'ул. "
                           "Главна 1', 0, '', '')"));
        for (int kind : {kKind0, kKind1})
            fixture->exec(QStringLiteral("insert into PENALTYKIND (ID, NAME, ISENABLED, ACC_R7) values (:id, "
                                         "'Глоби', 1, (select CODE from Ans where ANS = '7041'))"),
                          {{QStringLiteral("id"), kind}});
        fixture->exec(
            QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (:id, (select CODE from "
                           "Ans where ANS = '7041'), '00', 'Глоби ЗДП')"),
            {{QStringLiteral("id"), penaltyrace::kLocalPartida}});
        fixture.reset();
        pen0Path_ = new QString(testsupport::freshExternalDatabase(QStringLiteral("penalty")));
        pen1Path_ = new QString(testsupport::freshExternalDatabase(QStringLiteral("penalty1")));
        for (const QString* path : {pen0Path_, pen1Path_})
            Exec(*path,
                 QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, NAME, CUSTTYPE, RVID) values (1, "
                                "'8001010008', 'Иван Петров', 1, 0)"));
        // The remote accounting database: the base's budget partida and its account, the revenue account.
        remotePath_ = new QString(testsupport::freshExternalDatabase(QStringLiteral("remote")));
        Exec(*remotePath_, QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) "
                                          "values (7, '00', '7000', '', '7000', 'Глоби по бюджета', 1, 1)"));
        Exec(*remotePath_, QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) "
                                          "values (8, '00', '7001', '', '7001', 'Приходи от глоби', 0, -1)"));
        Exec(*remotePath_, QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (3, 7, '00', "
                                          "'Глоби ЗДП')"));
    }
    static void TearDownTestSuite() {
        delete mainPath_;
        delete pen0Path_;
        delete pen1Path_;
        delete remotePath_;
    }

    void SetUp() override {
        QString why;
        if (!server.start(&why))
            GTEST_SKIP() << why.toStdString();
        main = server.connectionString(*mainPath_);
        pen0 = server.connectionString(*pen0Path_);
        pen1 = server.connectionString(*pen1Path_);
        remote = server.connectionString(*remotePath_);
        for (const auto& [kind, pen] : {std::pair{kKind0, pen0}, std::pair{kKind1, pen1}})
            Exec(main,
                 QStringLiteral("update PENALTYKIND set DBPATH = :p, DBUSERNAME = 'SYSDBA', DBUSERPASS = "
                                "'masterkey' where ID = :id"),
                 {{QStringLiteral("p"), pen}, {QStringLiteral("id"), kind}});
        const QString folder = testsupport::scratchDir() + QStringLiteral("/penrace-%1").arg(++runs);
        QDir(folder).removeRecursively();
        testsupport::WriteRaceDeskSettings(folder + QStringLiteral("/test"), main);
        sys::setProgramFolder(folder + QStringLiteral("/test"));
        ResetAppTerminated();
        datam = std::make_unique<TDatam>();
        ASSERT_TRUE(datam->db.isConnected()) << rec->lastText().toStdString();
        kinds[kKind0] = penaltyrace::ConnectRaceKind(kKind0);
        kinds[kKind1] = penaltyrace::ConnectRaceKind(kKind1);
        remoteBase = penaltyrace::ConnectRaceRemote(pen1, remote);
        // The first payment makes the two-phase journal in each database: the desks race over rows,
        // not over making the journal. It is large: a reversal taken twice never meets an empty cash
        // account first, so only the reversal's own guard stands between it and a second reversal.
        for (int kind : {kKind0, kKind1, kRemoteKind}) newPayment(kind, false, 1000000);
        // Each desk's settings file of the remote model: the base "ЗДП" on the model-1 penalty database.
        desks = std::make_unique<testsupport::TRaceDesks>(
            QStringLiteral(ZV_PENALTYRACEDESK), main, folder, [&](const QString& deskFolder) {
                IniFile ini;
                const QString db = QStringLiteral("RemoteDb");
                ini.writeString(db, QStringLiteral("Remote_zdp_db"), pen1);
                ini.writeString(db, QStringLiteral("Remote_main_db"), remote);
                ini.writeString(db, QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
                ini.writeString(db, QStringLiteral("Password"), QStringLiteral("masterkey"));
                ini.writeInteger(QStringLiteral("LocalPenalty"), QStringLiteral("zdp_id"),
                                 penaltyrace::kLocalPartida);
                ini.writeInteger(QStringLiteral("Rpenalty"), QStringLiteral("rzdp_id"),
                                 penaltyrace::kRemotePartida);
                ini.writeInteger(QStringLiteral("Rpenalty"), QStringLiteral("rzdp_7_id"),
                                 penaltyrace::kRemoteAccount);
                ini.save(deskFolder + QStringLiteral("/RemotePenalty.ini"));
            });
    }
    void TearDown() override {
        desks.reset();
        kinds.clear();
        remoteBase.reset();
        Tremote_penalty = TRemotePenalty{};
        datam.reset();
        sys::setProgramFolder(QString());
        ResetAppTerminated();
        SetLogFileName(QString());
    }

    fb::Value scalar(const QString& connection, const QString& sql, testsupport::Params params = {}) {
        fb::Database& db = connection == main     ? datam->db
                           : connection == remote ? remoteBase->remoteDb
                                                  : kinds[connection == pen0 ? kKind0 : kKind1]->db;
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, sql);
        for (const auto& [n, v] : params) q.bind(n, v);
        const fb::Value v = q.scalar();
        q.close();
        tr.commit();
        return v;
    }
    int count(const QString& connection, const QString& sql, testsupport::Params params = {}) {
        return scalar(connection, sql, params).toInt();
    }
    // The remote model's base is a model-1 penalty database: that of kind 22.
    const QString& penOf(int kind) const { return kind == kKind0 ? pen0 : pen1; }

    // A fresh decree of the person (50.00 unless told), nothing paid; its id.
    int newDecree(int kind, double imposed = 50) {
        const int id = ++decrees;
        Exec(penOf(kind),
             kind != kKind0
                 ? QStringLiteral("insert into NP (ID, NPNUM, NPDATE, CUST_ID, SUMATOPAY, PAIDSUMA) "
                                  "values (:id, :id, '2026-02-03', 1, :s, 0)")
                 : QStringLiteral("insert into NP (ID, NPNUM, NPDATE, CUST_ID, SUMATOPAY, PAIDSUMA) "
                                  "values (:id, 'НП-' || :id, '2026-02-03', 1, :s, 0)"),
             {{QStringLiteral("id"), id}, {QStringLiteral("s"), imposed}});
        return id;
    }
    // A fresh decree paid in full by the test's own desk; the cash order and its invoice row (0
    // without one).
    struct Paid {
        int decree = 0, order = 0, invoice = 0;
    };
    Paid newPayment(int kind, bool invoice, double imposed = 50) {
        Paid p;
        p.decree = newDecree(kind, imposed);
        const auto posting =
            kind == kRemoteKind
                ? penaltyrace::PrepareFullPayment(*remoteBase, p.decree, invoice, remoteBase->target())
                : penaltyrace::PrepareFullPayment(*kinds[kind], p.decree, invoice);
        const auto doc = penalty::PostPenaltyPaymentInteractive(*posting);
        EXPECT_TRUE(doc.has_value()) << rec->lastText().toStdString();
        p.order = doc ? doc->orderId : 0;
        p.invoice =
            count(main, QStringLiteral("select coalesce(max(ID), 0) from INVOICES where ORDER_ID = :o"),
                  {{QStringLiteral("o"), p.order}});
        return p;
    }

    // Rounds of one action: `make` makes the row and gives both desks' arguments (desk A's alone when
    // `argsB` gives desk B's, after `make`), `check` checks the round's row once both answered.
    void race(const char* name, const std::function<QStringList()>& make,
              const std::function<void(const testsupport::TRaceRound&)>& check,
              const std::function<QStringList()>& argsB = {}) {
        int rounds = 0, winners = 0, losers = 0;
        QStringList loserTexts;
        for (bool held : {false, true}) {
            for (int i = 0; i < kRounds; ++i) {
                SCOPED_TRACE(QStringLiteral("%1, round %2, turn %3")
                                 .arg(QLatin1String(name))
                                 .arg(i + 1)
                                 .arg(held ? QStringLiteral("held") : QStringLiteral("free"))
                                 .toStdString());
                const QStringList args = make();
                const testsupport::TRaceRound round = desks->race(args, argsB ? argsB() : args, held);
                ++rounds;
                winners += round.winners();
                EXPECT_TRUE(round.oneWinnerOneLoser()) << round.describe();
                if (!round.loserText().isEmpty()) {
                    ++losers;
                    // The loser's text without the numbers of the round's row.
                    QString shape = round.loserText();
                    shape.replace(QRegularExpression(QStringLiteral("[0-9]+")), QStringLiteral("#"));
                    if (!loserTexts.contains(shape))
                        loserTexts << shape;
                }
                check(round);
                if (HasFatalFailure())
                    return;
            }
        }
        std::cout << "[          ] " << name << ": " << rounds << " rounds (" << kRounds
                  << " with the turn free, " << kRounds << " held), " << winners << " winners, " << losers
                  << " losers; the losers were told: "
                  << loserTexts.join(QStringLiteral(" || ")).toStdString() << std::endl;
    }

    void expectLedgerClean() {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        // Models 1 and remote keep no pair turnovers; the remote payments credit the base's budget
        // partida, here and in the remote accounting database.
        ledgertest::LedgerCheck check;
        check.operMDocuments = QStringLiteral("n.REGTYPE not in (%1, %2)").arg(kKind1).arg(kRemoteKind);
        check.budgetPartidaDocuments = QStringLiteral("n.KLI_ID > 0");
        QStringList faults = ledgertest::LedgerFaults(tr, check);
        tr.commit();
        fb::Transaction far(remoteBase->remoteDb, fb::Isolation::ReadCommitted);
        far.start();
        ledgertest::LedgerCheck remoteCheck;
        remoteCheck.budgetPartidaDocuments = QStringLiteral("1 = 1");
        faults += ledgertest::LedgerFaults(far, remoteCheck);
        far.commit();
        EXPECT_TRUE(faults.empty()) << faults.join(QStringLiteral("\n")).toStdString();
    }

    static QString* mainPath_;
    static QString* pen0Path_;
    static QString* pen1Path_;
    static QString* remotePath_;
    static inline int runs = 0;
    static inline int decrees = 100;

    ui::ScopedRecordingUi rec;
    testsupport::FirebirdServer server;
    QString main, pen0, pen1, remote;
    std::unique_ptr<TDatam> datam;
    std::map<int, std::unique_ptr<penaltyrace::TRaceKind>> kinds;
    std::unique_ptr<penaltyrace::TRaceRemote> remoteBase;
    std::unique_ptr<testsupport::TRaceDesks> desks;
};

QString* PenaltyRace::mainPath_ = nullptr;
QString* PenaltyRace::pen0Path_ = nullptr;
QString* PenaltyRace::pen1Path_ = nullptr;
QString* PenaltyRace::remotePath_ = nullptr;

// Both desks pay the whole of the same decree: one cash order, one payment row, the decree paid
// once (in the remote model one remote document too); the other desk is told the decree is paid,
// by its number.
TEST_F(PenaltyRace, TheSameDecreePaidInFullAtTwoDesksIsPaidOnce) {
    for (const auto& [name, kind] :
         {std::pair{"model 0 payment", kKind0}, std::pair{"model 1 payment", kKind1},
          std::pair{"remote model payment", kRemoteKind}}) {
        int decree = 0;
        race(
            name,
            [&, kind = kind] {
                decree = newDecree(kind);
                if (kind == kRemoteKind)
                    return QStringList{QStringLiteral("pay-remote"), QString::number(decree), pen1, remote};
                return QStringList{QStringLiteral("pay"), QString::number(kind), QString::number(decree)};
            },
            [&, kind = kind](const testsupport::TRaceRound& round) {
                const testsupport::Params d{{QStringLiteral("d"), decree}};
                // Asked to confirm, then told that the other desk has just paid it, by its number and
                // what is left of it; not the row dialog's warning of a sum above the due one.
                const QString paidMeanwhile = penalty::texts::kPaidMeanwhile.arg(
                    (kind == kKind0 ? QStringLiteral("НП-") : QString()) + QString::number(decree),
                    QStringLiteral("03.02.2026"), QStringLiteral("0.00"));
                EXPECT_EQ(round.loserText().toStdString(),
                          (ledger::PostingDialogue().confirmText + QStringLiteral(" | ") + paidMeanwhile)
                              .toStdString());
                EXPECT_EQ(
                    count(main,
                          QStringLiteral("select count(*) from NORDERS where REGID = :d and REGTYPE = :k"),
                          {{QStringLiteral("d"), decree}, {QStringLiteral("k"), kind}}),
                    1);
                if (kind == kRemoteKind)
                    EXPECT_EQ(
                        count(remote, QStringLiteral("select count(*) from NORDERS where REGID = :d"), d), 1);
                EXPECT_EQ(
                    count(penOf(kind), QStringLiteral("select count(*) from NPPAID where NP_ID = :d"), d), 1);
                EXPECT_EQ(scalar(penOf(kind),
                                 QStringLiteral("select sum(PAIDSUMA) from NPPAID where NP_ID = :d"), d)
                              .toDouble(),
                          50.0);
                // Model 0 raises the decree's paid sum; the others keep the payment in its row alone.
                EXPECT_EQ(scalar(penOf(kind), QStringLiteral("select PAIDSUMA from NP where ID = :d"), d)
                              .toDouble(),
                          kind == kKind0 ? 50.0 : 0.0);
            });
    }
    expectLedgerClean();
}

// One desk pays 20.00 of a decree of 50.00, the other the whole: one of them posts, and the other
// is told, whole, what is left to pay after the winner's payment (30.00, or nothing).
TEST_F(PenaltyRace, APartOfADecreePaidAtAnotherDeskLeavesTheRestToPay) {
    int partWon = 0, wholeWon = 0;
    for (const auto& [name, kind] :
         {std::pair{"model 0 part against whole", kKind0}, std::pair{"model 1 part against whole", kKind1}}) {
        int decree = 0;
        race(
            name,
            [&, kind = kind] {
                decree = newDecree(kind);
                return QStringList{QStringLiteral("pay-part"), QString::number(kind), QString::number(decree),
                                   QStringLiteral("20")};
            },
            [&, kind = kind](const testsupport::TRaceRound& round) {
                const testsupport::Params d{{QStringLiteral("d"), decree}};
                const bool partFirst = round.answers[0].startsWith(QLatin1String("won"));
                (partFirst ? partWon : wholeWon) += 1;
                const QString number =
                    (kind == kKind0 ? QStringLiteral("НП-") : QString()) + QString::number(decree);
                EXPECT_EQ(
                    round.loserText().toStdString(),
                    (ledger::PostingDialogue().confirmText + QStringLiteral(" | ") +
                     QStringLiteral("Наказателно постановление N: %1/03.02.2026 е платено или променено от "
                                    "друго работно място: остават за плащане %2. Плащането не е "
                                    "осчетоводено.")
                         .arg(number, partFirst ? QStringLiteral("30.00") : QStringLiteral("0.00")))
                        .toStdString());
                // Only the winner's payment.
                EXPECT_EQ(
                    count(penOf(kind), QStringLiteral("select count(*) from NPPAID where NP_ID = :d"), d), 1);
                EXPECT_EQ(scalar(penOf(kind),
                                 QStringLiteral("select sum(PAIDSUMA) from NPPAID where NP_ID = :d"), d)
                              .toDouble(),
                          partFirst ? 20.0 : 50.0);
                EXPECT_EQ(
                    count(main,
                          QStringLiteral("select count(*) from NORDERS where REGID = :d and REGTYPE = :k"),
                          {{QStringLiteral("d"), decree}, {QStringLiteral("k"), kind}}),
                    1);
            },
            [&, kind = kind] {
                return QStringList{QStringLiteral("pay"), QString::number(kind), QString::number(decree)};
            });
    }
    std::cout << "[          ] the part paid first " << partWon << " times, the whole " << wholeWon
              << " times\n";
    expectLedgerClean();
}

// Both desks reverse the same penalty document: one reversing document, one negative payment
// row, the decree's paid sum taken back once; the other desk is told the document is annulled.
TEST_F(PenaltyRace, TheSameDocumentReversedAtTwoDesksIsReversedOnce) {
    const struct {
        const char* name;
        const char* press;
        int kind;
        bool invoice;
    } families[] = {
        {"model 0 invoice annulment", "annul", kKind0, true},
        {"model 0 credit note", "credit", kKind0, true},
        {"model 0 cash order annulment", "annul-pko", kKind0, false},
        {"model 1 invoice annulment", "annul", kKind1, true},
        {"model 1 cash order annulment", "annul-pko", kKind1, false},
        {"remote model invoice annulment", "annul", kRemoteKind, true},
        {"remote model cash order annulment", "annul-pko", kRemoteKind, false},
    };
    for (const auto& f : families) {
        Paid paid;
        QString number;  // the reversed document's, as the desks name it
        race(
            f.name,
            [&] {
                paid = newPayment(f.kind, f.invoice);
                number =
                    f.invoice
                        ? scalar(main, QStringLiteral("select trim(INVNUM) from INVOICES where ID = :i"),
                                 {{QStringLiteral("i"), paid.invoice}})
                              .toString()
                        : scalar(main,
                                 QStringLiteral("select trim(INVOICE_NUM) from NORDERS where ORDER_ID = :o"),
                                 {{QStringLiteral("o"), paid.order}})
                              .toString();
                return QStringList{QString::fromLatin1(f.press),
                                   QString::number(f.kind == kKind0   ? 0
                                                   : f.kind == kKind1 ? 1
                                                                      : 2),
                                   QString::number(f.invoice ? paid.invoice : paid.order)};
            },
            [&](const testsupport::TRaceRound& round) {
                const testsupport::Params d{{QStringLiteral("d"), paid.decree}};
                // Asked to confirm, then told that the other desk has just reversed it, by its number.
                const QString& confirm =
                    f.invoice ? reversaltexts::kConfirmAnnul : reversaltexts::kConfirmPkoAnnul;
                EXPECT_EQ(round.loserText().toStdString(),
                          (confirm + QStringLiteral(" | ") + reversaltexts::ReversedMeanwhile(number))
                              .toStdString());
                // The payment and its one reversal: the decree is as it was before both.
                EXPECT_EQ(count(main,
                                QStringLiteral("select count(*) from NORDERS where REGID = :d and REGTYPE = "
                                               "%1 and AMAUNT_TOTAL < 0")
                                    .arg(f.kind),
                                d),
                          1);
                EXPECT_EQ(
                    count(penOf(f.kind),
                          QStringLiteral("select count(*) from NPPAID where NP_ID = :d and PAIDSUMA < 0"), d),
                    1);
                EXPECT_EQ(scalar(penOf(f.kind),
                                 QStringLiteral("select sum(PAIDSUMA) from NPPAID where NP_ID = :d"), d)
                              .toDouble(),
                          0.0);
                EXPECT_EQ(scalar(penOf(f.kind), QStringLiteral("select PAIDSUMA from NP where ID = :d"), d)
                              .toDouble(),
                          0.0);
                // The remote model books a cash order's reversal again in the remote accounting
                // database; an invoice's reversal leaves that database as it was.
                if (f.kind == kRemoteKind)
                    EXPECT_EQ(count(remote,
                                    QStringLiteral("select count(*) from NORDERS where REGID = :d and "
                                                   "AMAUNT_TOTAL < 0"),
                                    d),
                              f.invoice ? 0 : 1);
                if (std::string(f.press) == "credit")
                    EXPECT_EQ(count(main,
                                    QStringLiteral("select count(*) from INVOICES where VIDDOCID = 22 and "
                                                   "OLDINV_ID = :i"),
                                    {{QStringLiteral("i"), paid.invoice}}),
                              1);
            });
    }
    expectLedgerClean();
}

}  // namespace
