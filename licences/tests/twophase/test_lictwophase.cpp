// Licence payments and their reversals commit the desk's database and the licences database
// together. Every kind of document (a payment with an invoice or by cash order, a credit note with
// its protocol, an invoice annulled, a cash order annulled) killed at random moments and between
// the two phases, on local paths and through a server, or with the link to one database cut at
// each step of the commit, is whole or absent in both after the next start's recovery, its numbers
// drawn once each, nothing is left in limbo, every table reads and the next payment posts.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <iterator>

#include "ledger/tests/ledgercheck.h"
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
#include "tests/support/twophasedesk.h"
#include "tests/support/twophasekill.h"
#include "tests/support/twophasestart.h"

namespace {

namespace tp = testsupport::twophase;

// The kills of each transport when ZV_TWOPHASE_KILLS does not say: the first cycle, which
// measures the desk, and five cycles starting at each kind of document, so that the kills meet
// each kind a few times.
constexpr int kDefaultKills = 26;
// A run this long meets every kind of document by its kills.
constexpr int kLongRunKills = 100;

// The first numbers of the configuration row's invoice and protocol ranges.
constexpr int kFirstInvoice = 1001;
constexpr int kFirstProtocol = 501;

// The kinds of document the desk posts, by its numbers ("loop-kinds START", "die-between KIND").
const char* const kKinds[] = {"invoice", "invoiceannul", "cashorder", "cashorderannul", "creditnote"};
constexpr int kKindCount = int(std::size(kKinds));

// The rows of a plain read, each row's columns joined by "|"; in the thread's ReadSession when
// one lives.
QStringList Rows(const QString& connection, const QString& sql) {
    const auto read = [&](fb::Database& db) {
        QStringList rows;
        fb::Transaction tr(db);
        fb::TransactionGuard guard(tr);
        fb::Query q(tr, sql);
        q.exec();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.columnCount(); ++i) row << q.value(i).toString().trimmed();
            rows << row.join(QLatin1Char('|'));
        }
        q.close();
        guard.commit();
        return rows;
    };
    try {
        if (tp::ReadSession* session = tp::ReadSession::current())
            return read(session->database(connection));
        fb::Database db;
        db.open(tp::Params(connection));
        return read(db);
    } catch (const fb::Error& e) {
        if (tp::ReadSession* session = tp::ReadSession::current())
            session->forget(connection);
        ADD_FAILURE() << connection.toStdString() << ": " << sql.toStdString() << ": "
                      << e.message().toStdString();
        return {};
    }
}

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
        // The ranges the invoice, credit note and protocol numbers are drawn from.
        fb::Database db;
        db.open(tp::Params(main));
        fb::Transaction tr(db);
        fb::TransactionGuard guard(tr);
        fb::Query(tr,
                  QStringLiteral("update CFG set INVFROMNUM = :inv, INVTONUM = :invTo, PROTFROMNUM = :prot, "
                                 "PROTTONUM = :protTo where ID = 1"))
            .bind(QStringLiteral("inv"), kFirstInvoice)
            .bind(QStringLiteral("invTo"), kFirstInvoice + 999999)
            .bind(QStringLiteral("prot"), kFirstProtocol)
            .bind(QStringLiteral("protTo"), kFirstProtocol + 999999)
            .exec();
        guard.commit();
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
    // The documents of the desk's database by kind, as the figures print them.
    QString documentsByKind() const {
        const auto n = [this](const char* where) {
            return int(tp::Number(
                main, QStringLiteral("select count(*) from NORDERS where ") + QLatin1String(where)));
        };
        return QStringLiteral(
                   "invoice %1, invoiceannul %2, cashorder %3, cashorderannul %4, creditnote %5 (with %6 "
                   "protocols)")
            .arg(n("TYPE_O = 5 and AMAUNT_TOTAL > 0"))
            .arg(n("TYPE_O = 5 and AMAUNT_TOTAL < 0 and VIDDOCID = 20"))
            .arg(n("TYPE_O = 1 and AMAUNT_TOTAL > 0"))
            .arg(n("TYPE_O = 1 and AMAUNT_TOTAL < 0"))
            .arg(n("TYPE_O = 5 and AMAUNT_TOTAL < 0 and VIDDOCID = 22"))
            .arg(int(tp::Number(main, QStringLiteral("select count(*) from INVOICES where VIDDOCID = 23"))));
    }
    double count(const QString& sql) const { return tp::Number(main, sql); }

    // Every document in both databases or in neither, each kind whole, each number drawn once:
    // what is expected is read from the desk's database as it is, never from what a killed desk
    // said.
    void expectWhole() const {
        const auto n = [this](const char* sql) { return tp::Number(main, QString::fromLatin1(sql)); };
        // The documents by kind: payments with an invoice (TYPE_O 5) or by cash order (TYPE_O 1),
        // annulments of an invoice (its kind 20, negative), credit notes (22), annulments of a cash
        // order (TYPE_O 1, negative). Each pays or takes back the 25.00 of one fee line.
        const double orders = n("select count(*) from NORDERS");
        const double invoicePayments =
            n("select count(*) from NORDERS where TYPE_O = 5 and AMAUNT_TOTAL > 0");
        const double orderPayments = n("select count(*) from NORDERS where TYPE_O = 1 and AMAUNT_TOTAL > 0");
        const double annulments =
            n("select count(*) from NORDERS where TYPE_O = 5 and AMAUNT_TOTAL < 0 and VIDDOCID = 20");
        const double creditNotes =
            n("select count(*) from NORDERS where TYPE_O = 5 and AMAUNT_TOTAL < 0 and VIDDOCID = 22");
        const double orderAnnulments =
            n("select count(*) from NORDERS where TYPE_O = 1 and AMAUNT_TOTAL < 0");
        EXPECT_EQ(invoicePayments + orderPayments + annulments + creditNotes + orderAnnulments, orders)
            << "documents of no kind among " << orders;
        EXPECT_EQ(
            n("select count(*) from NORDERS where abs(AMAUNT_TOTAL) <> 25 or (select count(*) from OPER o "
              "where o.ORDER_ID = NORDERS.ORDER_ID) <> 1"),
            0)
            << "documents not of one fee line of 25.00";

        // Invoices: one row of kind 20 for each payment with an invoice, valid with its payment,
        // annulled with its annulling document, or credited with its credit note and protocol.
        const double invoices = n("select count(*) from INVOICES where VIDDOCID = 20");
        const double valid = n("select count(*) from INVOICES where VIDDOCID = 20 and ISVALID = 1");
        const double annulled =
            n("select count(*) from INVOICES where VIDDOCID = 20 and ISVALID = 0 and coalesce(NEWINV_ID, 0) "
              "= 0");
        const double credited =
            n("select count(*) from INVOICES where VIDDOCID = 20 and ISVALID = 0 and NEWINV_ID > 0");
        const double noteRows = n("select count(*) from INVOICES where VIDDOCID = 22");
        const double protocols = n("select count(*) from INVOICES where VIDDOCID = 23");
        EXPECT_EQ(invoices, invoicePayments)
            << "invoice rows " << invoices << ", payments with an invoice " << invoicePayments;
        EXPECT_EQ(n("select count(*) from INVOICES where VIDDOCID not in (20, 22, 23)"), 0);
        EXPECT_EQ(
            n("select count(*) from INVOICES i where VIDDOCID = 20 and ISVALID = 1 and exists (select 1 "
              "from NORDERS o where o.ORDER_ID = i.ORDER_ID and o.TYPE_O = 5 and o.AMAUNT_TOTAL > 0 and "
              "o.INVOICE_NUM = i.INVNUM)"),
            valid)
            << "valid invoices without their payment";
        EXPECT_EQ(annulled, annulments)
            << "annulled invoices " << annulled << ", annulling documents " << annulments;
        EXPECT_EQ(
            n("select count(*) from INVOICES i where VIDDOCID = 20 and ISVALID = 0 and "
              "coalesce(NEWINV_ID, 0) = 0 and exists (select 1 from NORDERS o where o.ORDER_ID = "
              "i.ORDER_ID and o.TYPE_O = 5 and o.AMAUNT_TOTAL < 0 and o.VIDDOCID = 20 and o.INVOICE_NUM "
              "= i.INVNUM)"),
            annulled)
            << "annulled invoices without their annulling document";
        EXPECT_EQ(credited, creditNotes)
            << "credited invoices " << credited << ", credit notes " << creditNotes;
        EXPECT_EQ(noteRows, creditNotes)
            << "credit note rows " << noteRows << ", credit notes " << creditNotes;
        EXPECT_EQ(protocols, creditNotes) << "protocols " << protocols << ", credit notes " << creditNotes;
        EXPECT_EQ(
            n("select count(*) from INVOICES c where VIDDOCID = 22 and exists (select 1 from INVOICES i "
              "where i.ID = c.OLDINV_ID and i.VIDDOCID = 20 and i.ISVALID = 0 and i.NEWINV_ID = c.ID) and "
              "exists (select 1 from NORDERS o where o.ORDER_ID = c.ORDER_ID and o.VIDDOCID = 22 and "
              "o.AMAUNT_TOTAL < 0 and o.INVOICE_NUM = c.INVNUM) and (select count(*) from INVOICES p "
              "where p.VIDDOCID = 23 and p.NEWINV_ID = c.ID and p.ORDER_ID = c.ORDER_ID) = 1"),
            noteRows)
            << "credit notes without their invoice marked, their document or their one protocol";

        // Cash orders: each annulled one starred with its annulling document ("S" and its number).
        EXPECT_EQ(
            n("select count(*) from NORDERS o where TYPE_O = 1 and AMAUNT_TOTAL > 0 and PKO_NUM starting "
              "with '*' and exists (select 1 from NORDERS a where a.TYPE_O = 1 and a.AMAUNT_TOTAL < 0 and "
              "trim(a.INVOICE_NUM) = 'S' || trim(o.INVOICE_NUM))"),
            orderAnnulments)
            << "annulled cash orders without their annulling document";
        EXPECT_EQ(n("select count(*) from NORDERS where TYPE_O = 1 and AMAUNT_TOTAL > 0 and PKO_NUM starting "
                    "with '*'"),
                  orderAnnulments);

        // The fee's paid amount is what the live payments paid, and what all documents add up to.
        const double live =
            valid + n("select count(*) from NORDERS where TYPE_O = 1 and AMAUNT_TOTAL > 0 and "
                      "PKO_NUM not starting with '*'");
        const double paid = n("select NK from LICREG where ID = 1");
        EXPECT_EQ(paid, 25 * live) << "live payments " << live << ", the fee's paid amount " << paid;
        EXPECT_EQ(paid, n("select coalesce(sum(AMAUNT_TOTAL), 0) from NORDERS"));
        EXPECT_EQ(n("select NS - NK + SUMATOPAY from LICREG where ID = 1"), 0) << "the fee's balance";

        // The licences database's reports: one for each document, its reference and its amount.
        QStringList documents =
            Rows(main, QStringLiteral("select REF, cast(AMAUNT_TOTAL as numeric(15, 2)) from NORDERS"));
        QStringList reports = Rows(
            lic,
            QStringLiteral("select PAIDDOC, cast(PAIDSUMA as numeric(15, 2)) from PAIMENTS where DOCID = 7"));
        std::sort(documents.begin(), documents.end());
        std::sort(reports.begin(), reports.end());
        EXPECT_EQ(reports, documents) << "the reports of the licences database against the documents";
        EXPECT_EQ(tp::Number(lic, QStringLiteral("select count(*) from PAIMENTS")), orders);

        // Each number drawn once, none lost: the invoice range's counter stands right after the
        // numbers of the invoice, credit note and protocol rows, the cash orders' after theirs, and
        // the ledger's own counters, turnovers and documents agree with its lines.
        ledgertest::LedgerCheck check;
        check.partidaDocuments = QStringLiteral("1 = 0");  // the fee a line names is not a partida
        check.series.push_back({QStringLiteral("invoice, credit note and protocol number"),
                                QStringLiteral("select cast(INVNUM as integer) from INVOICES"),
                                QStringLiteral("select INVFROMNUM - 1 from CFG where ID = 1"),
                                kFirstInvoice});
        check.series.push_back({QStringLiteral("protocol range number"),
                                QStringLiteral("select 0 from RDB$DATABASE where 1 = 0"),
                                QStringLiteral("select PROTFROMNUM - 1 from CFG where ID = 1"),
                                kFirstProtocol});
        check.series.push_back(
            {QStringLiteral("cash receipt order number"),
             QStringLiteral("select cast(INVOICE_NUM as integer) from NORDERS where TYPE_O = 1 "
                            "and AMAUNT_TOTAL > 0"),
             QStringLiteral("select NUM from VIDORDER where CODE = 1")});
        QStringList faults;
        try {
            tp::ReadSession* session = tp::ReadSession::current();
            fb::Database own;
            if (!session)
                own.open(tp::Params(main));
            fb::Transaction tr(session ? session->database(main) : own);
            fb::TransactionGuard guard(tr);
            faults = ledgertest::LedgerFaults(tr, check);
            guard.commit();
        } catch (const fb::Error& e) {
            if (tp::ReadSession* session = tp::ReadSession::current())
                session->forget(main);
            faults << QStringLiteral("the ledger's check: ") + e.message();
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

        // Every table and view of both databases reads, the configuration with it.
        const QString tables = QStringLiteral(
            "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0");
        const QStringList mainTables = Rows(main, tables), licTables = Rows(lic, tables);
        EXPECT_TRUE(mainTables.contains(QStringLiteral("CFG")) &&
                    mainTables.contains(QStringLiteral("VIEWCFG")))
            << mainTables.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(licTables.contains(QStringLiteral("PAIMENTS")));
        const QStringList unreadable = tp::Unreadable(main, mainTables) + tp::Unreadable(lic, licTables);
        EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(QLatin1Char('\n')).toStdString();
    }
};

struct KillCase {
    const char* name;
    bool server;
};

// The desk's database and the licences database on local paths, or through the test's own
// server.
void OpenDatabases(bool server, testsupport::FirebirdServer& fbServer, LicDatabases& dbs,
                   const QString& name) {
    if (server) {
        dbs.main = fbServer.connectionString(fbServer.freshDatabase(name));
        dbs.lic = fbServer.connectionString(testsupport::freshExternalDatabase(QStringLiteral("licences")));
    } else {
        dbs.main = testsupport::freshDatabase(name);
        dbs.lic = testsupport::freshExternalDatabase(QStringLiteral("licences"));
    }
    dbs.fill();
}

// The kill run of the desk over both databases, its checks and the office programs' start.
tp::KillRun LicKillRun(const LicDatabases& dbs) {
    tp::KillRun run;
    run.program = QStringLiteral(ZV_LICPAYDESK);
    run.recoverArgs = {dbs.main, dbs.lic, QStringLiteral("recover")};
    run.payArgs = dbs.payment(dbs.main, dbs.lic) + QStringList{QStringLiteral("pay")};
    run.databases = 2;
    run.connections = {dbs.main, dbs.lic};
    run.check = [&dbs] { dbs.expectWhole(); };
    run.deskStart = [main = dbs.main] { return tp::StartOfficePrograms(main); };
    return run;
}

class LicTwoPhaseKill : public ::testing::TestWithParam<KillCase> {
  protected:
    void SetUp() override {
        if (GetParam().server) {
            QString why;
            if (!server.start(&why))
                GTEST_SKIP() << why.toStdString();
        }
        OpenDatabases(GetParam().server, server, dbs, QStringLiteral("lickillmain"));
    }
    testsupport::FirebirdServer server;
    LicDatabases dbs;
};

// Every kind of document in turn, each cycle of kills starting at the next kind. (It holds the
// runs of cash-order payments and of their annulments killed alone, which it folds in.)
TEST_P(LicTwoPhaseKill, EveryDocumentIsWholeOrAbsentAfterEachKillAndTheNextStart) {
    const QStringList payment = dbs.payment(dbs.main, dbs.lic);
    tp::KillRun run = LicKillRun(dbs);
    run.loopArgsOf = [payment](int cycle) {
        return payment + QStringList{QStringLiteral("loop-kinds"), QString::number(cycle)};
    };
    const int before = dbs.documents();
    const tp::KillFigures figures = tp::RunKills(run, tp::KillsPerRun(kDefaultKills), tp::KillSeed());
    std::printf("%s: %s\n", GetParam().name, figures.text().c_str());
    std::printf("%s: the documents kept: %s\n", GetParam().name, qPrintable(dbs.documentsByKind()));
    EXPECT_GT(dbs.documents(), before);
    // Where a kill lands is random: the default run meets each kind a few times (the test of the
    // kills between the phases below kills each for certain), and a long run must meet every kind.
    QStringList missed;
    for (const char* kind : kKinds)
        if (!figures.kinds.count(QString::fromLatin1(kind)))
            missed << QString::fromLatin1(kind);
    if (!missed.isEmpty())
        std::printf("%s: no kill met %s\n", GetParam().name, qPrintable(missed.join(QStringLiteral(", "))));
    if (figures.kills >= kLongRunKills) {
        EXPECT_TRUE(missed.isEmpty()) << "no kill met " << missed.join(QStringLiteral(", ")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Families, LicTwoPhaseKill,
                         ::testing::Values(KillCase{"EveryKindLocal", false},
                                           KillCase{"EveryKindServer", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each kind of document killed between the two phases of its commit, once every database has
// prepared, on local paths and through a server: the recovery commits it, so after the next start
// it is there whole (with what it reverses, posted before it) and the next payment posts.
TEST(LicTwoPhaseBetween, EveryKindKilledBetweenThePhasesIsCommittedWholeByTheRecovery) {
    testsupport::FirebirdServer server;
    QString why;
    const bool haveServer = server.start(&why);
    if (!haveServer)
        std::printf("no server of the test's own (%s): local paths only\n", qPrintable(why));
    // What the kind's document leaves, counted after the next payment (a cash order).
    const struct {
        const char* kind;
        int documents;      // with what it reverses and the next payment
        const char* count;  // a statement over the desk's database
        int expected;
    } cases[] = {
        {"invoice", 2, "select count(*) from INVOICES where VIDDOCID = 20 and ISVALID = 1", 1},
        {"cashorder", 2, "select count(*) from NORDERS where TYPE_O = 1 and AMAUNT_TOTAL > 0", 2},
        {"creditnote", 3,
         "select count(*) from INVOICES c where VIDDOCID = 22 and exists (select 1 from INVOICES p where "
         "p.VIDDOCID = 23 and p.NEWINV_ID = c.ID)",
         1},
        {"invoiceannul", 3,
         "select count(*) from INVOICES i where VIDDOCID = 20 and ISVALID = 0 and exists (select 1 from "
         "NORDERS "
         "o where o.ORDER_ID = i.ORDER_ID and o.AMAUNT_TOTAL < 0)",
         1},
        {"cashorderannul", 3, "select count(*) from NORDERS where TYPE_O = 1 and PKO_NUM starting with '*'",
         2},
    };
    static_assert(std::size(cases) == kKindCount);
    int n = 0;
    for (const bool viaServer : {false, true}) {
        if (viaServer && !haveServer)
            continue;
        for (const auto& c : cases) {
            const char* transport = viaServer ? "server" : "local";
            SCOPED_TRACE(testing::Message() << c.kind << " through " << transport);
            QElapsedTimer t;
            t.start();
            LicDatabases dbs;
            OpenDatabases(viaServer, server, dbs, QStringLiteral("betweenmain%1").arg(++n));
            const tp::KillRun run = LicKillRun(dbs);
            const tp::DeskExit died = tp::KillBetweenThePhases(
                run, dbs.payment(dbs.main, dbs.lic) +
                         QStringList{QStringLiteral("die-between"), QString::fromLatin1(c.kind)});
            // It died in the commit of that kind's document.
            EXPECT_EQ(tp::KindAt(died.out), QString::fromLatin1(c.kind)) << died.text();
            EXPECT_TRUE(died.out.trimmed().endsWith(QStringLiteral("commit"))) << died.text();
            tp::ReadSession reads;
            const int documents = dbs.documents();
            const double kept = dbs.count(QString::fromLatin1(c.count));
            EXPECT_EQ(documents, c.documents);
            EXPECT_EQ(kept, c.expected) << c.count;
            std::printf(
                "die-between %s (%s): the document committed by the recovery %s, %d documents in the "
                "end, %lld ms\n",
                c.kind, transport, kept == c.expected ? "whole" : "NOT whole", documents,
                static_cast<long long>(t.elapsed()));
        }
    }
}

// The check after each kill catches a document split between the databases or doubled, of every
// kind: every kind posted once by the desk passes it, and each fault written afterwards into one
// database fails it.
TEST(LicTwoPhaseCheck, TheCheckCatchesASplitOrDoubledDocumentOfEveryKind) {
    const struct {
        const char* fault;
        bool inLic;  // written into the licences database, else into the desk's
        const char* sql;
    } cases[] = {
        {"a document's report lost", true, "delete from PAIMENTS where ID = (select min(ID) from PAIMENTS)"},
        {"a reversal's report doubled", true,
         "insert into PAIMENTS (ID, DOCID, NY, MY, PAIDSUMA, PAIDDATE, PAIDDOC) select first 1 ID + 1000, "
         "DOCID, NY, MY, PAIDSUMA, PAIDDATE, PAIDDOC from PAIMENTS where PAIDSUMA < 0"},
        {"a payment's invoice row lost", false, "delete from INVOICES where VIDDOCID = 20 and ISVALID = 1"},
        {"an invoice number used twice", false,
         "update INVOICES set INVNUM = (select min(INVNUM) from INVOICES) where ID = (select max(ID) from "
         "INVOICES)"},
        {"an invoice number lost", false, "update CFG set INVFROMNUM = INVFROMNUM + 1 where ID = 1"},
        {"a protocol number lost", false, "update CFG set PROTFROMNUM = PROTFROMNUM + 1 where ID = 1"},
        {"a credit note without its protocol", false, "delete from INVOICES where VIDDOCID = 23"},
        {"a credited invoice left valid", false,
         "update INVOICES set ISVALID = 1 where VIDDOCID = 20 and NEWINV_ID > 0"},
        {"an annulled invoice left valid", false,
         "update INVOICES set ISVALID = 1 where VIDDOCID = 20 and ISVALID = 0 and coalesce(NEWINV_ID, 0) = "
         "0"},
        {"an annulled cash order without its star", false,
         "update NORDERS set PKO_NUM = trim(leading '*' from PKO_NUM) where TYPE_O = 1 and PKO_NUM starting "
         "with '*'"},
        {"the fee's paid amount not taken back", false,
         "update LICREG set NK = NK + 25, NS = NS + 25 where ID = 1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        LicDatabases dbs;
        dbs.main = testsupport::freshDatabase(QStringLiteral("checkmain%1").arg(++n));
        dbs.lic = testsupport::freshExternalDatabase(QStringLiteral("licences"));
        dbs.fill();
        const tp::DeskExit posted =
            tp::RunDesk(QStringLiteral(ZV_LICPAYDESK),
                        dbs.payment(dbs.main, dbs.lic) + QStringList{QStringLiteral("each-kind")});
        ASSERT_TRUE(posted.ok()) << posted.text();
        for (const char* kind : kKinds)
            EXPECT_TRUE(posted.out.contains(QStringLiteral("kind ") + QString::fromLatin1(kind))) << kind;
        {
            tp::ReadSession reads;
            dbs.expectWhole();
        }
        ASSERT_FALSE(HasFailure()) << "every kind posted whole must pass the check";
        Exec(c.inLic ? dbs.lic : dbs.main, {QString::fromLatin1(c.sql)});
        testing::TestPartResultArray failures;
        {
            testing::ScopedFakeTestPartResultReporter intercept(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            tp::ReadSession reads;
            dbs.expectWhole();
        }
        EXPECT_GT(failures.size(), 0) << "the check passed " << c.fault;
    }
}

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
// a relay between the desk and the server. The desk's database decides: cut before it committed
// (the licences database cut before its prepare), the payment is absent; cut later, it is kept and
// the recovery commits it where the cut left it prepared.
TEST(LicTwoPhaseCut, APaymentWhoseLinkIsCutAtEachStepIsWholeOrAbsentAfterTheRecovery) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::TcpRelay relay(server.port());
    struct Case {
        const char* step;
        int database;
        bool posted;
    };
    std::vector<Case> cases;
    for (const testdesk::NamedStep& at : testdesk::StepsOfACommit(2))
        cases.push_back({at.step, at.database, testdesk::KeptWhenBrokenOffAt(at.step, at.database)});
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
    struct Case {
        tp::LinkCut how;
        int database;
        const char* step;
    };
    std::vector<Case> cases;
    // The licences database first, then the desk's own; cut at both ends, then at the desk's.
    for (const tp::LinkCut how : {tp::LinkCut::BothEnds, tp::LinkCut::DeskEnd})
        for (const int database : {1, 0})
            for (const testdesk::NamedStep& at : testdesk::StepsOfACommit(2))
                if (at.database == database)
                    cases.push_back({how, database, at.step});
    int n = 0;
    for (const Case& c : cases) {
        const bool posted = testdesk::KeptWhenBrokenOffAt(c.step, c.database);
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
        tp::ExpectSettledWhileTheDeskLives(
            desk, {dbs.main, dbs.lic}, dbs.main, posted, [&] { dbs.expectWhole(); },
            [&] { return dbs.documents(); });
        const tp::DeskExit quit = desk.quit();
        EXPECT_TRUE(quit.ok()) << quit.text();
        std::printf("cut at %s of database %d (%s): %d connection(s) cut; %s; recovered: %s; next: %s\n",
                    c.step, c.database, tp::LinkCutName(c.how), desk.cuts(), qPrintable(desk.cutOutcome()),
                    qPrintable(desk.recoveries().join(QStringLiteral("; "))), qPrintable(desk.nextOutcome()));
    }
}

// The desk's link to its own database cut (at the desk's end) while the server holds the desk's
// own commit, the decision, and the commit let go before the cut, at once, tens of milliseconds or
// seconds after it; for a payment and for the annulment of a cash order. The licences database's
// share, prepared, is never rolled back by the desk: the desk's database alone decides it. The
// desk tells what its database holds once connected again, both databases hold the document or
// neither, never twice, and nothing is in limbo while the desk goes on or after the next start.
// ZV_HELD_COMMIT_ROUNDS sets the rounds of each moment.
TEST(LicTwoPhaseHeldCommit, TheDesksCommitHeldWhileItsLinkIsCutIsNeverSplitAndToldTruly) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::TcpRelay relay(server.port());
    const int rounds = tp::HeldRounds(1);
    tp::HeldFigures figures;
    int n = 0;
    for (const bool annul : {false, true}) {
        for (const tp::HeldMoment& moment : tp::HeldMoments()) {
            for (int round = 1; round <= rounds; ++round) {
                SCOPED_TRACE(QStringLiteral("%1, %2, round %3")
                                 .arg(annul ? QStringLiteral("an annulment") : QStringLiteral("a payment"),
                                      QLatin1String(moment.name))
                                 .arg(round)
                                 .toStdString());
                LicDatabases dbs;
                const QString mainPath = server.freshDatabase(QStringLiteral("heldmain%1").arg(++n));
                dbs.main = server.connectionString(mainPath);
                dbs.lic =
                    server.connectionString(testsupport::freshExternalDatabase(QStringLiteral("licences")));
                dbs.fill();
                tp::CommitGate gate(dbs.main);
                gate.close();
                const QString mainVia = QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(mainPath);
                QStringList args = dbs.payment(mainVia, dbs.lic) + QStringList{QStringLiteral("held")};
                if (annul)
                    args << QStringLiteral("annul");
                tp::GoingOnDesk desk;
                ASSERT_TRUE(desk.startHeld(QStringLiteral(ZV_LICPAYDESK), args, [&] {
                    return tp::CutWhileHeld(gate, relay, moment);
                })) << desk.said().toStdString();
                ++figures.rounds;
                figures.cuts += std::max(desk.cuts(), 0);
                EXPECT_GE(desk.cuts(), 1) << "the commit never waited at the gate\n"
                                          << desk.said().toStdString();
                ASSERT_TRUE(desk.next()) << desk.said().toStdString();
                EXPECT_TRUE(desk.nextOutcome().startsWith(QStringLiteral("posted ")))
                    << desk.said().toStdString();
                tp::CountHeldOutcome(
                    desk, {dbs.main, dbs.lic}, annul ? 1 : 0, [&] { dbs.expectWhole(); },
                    [&] { return dbs.documents(); },
                    [&] { return int(tp::Number(dbs.lic, QStringLiteral("select count(*) from PAIMENTS"))); },
                    figures);
                const tp::DeskExit quit = desk.quit();
                EXPECT_TRUE(quit.ok()) << quit.text();
                const tp::DeskExit started = tp::RecoverAtStart(
                    QStringLiteral(ZV_LICPAYDESK), {dbs.main, dbs.lic, QStringLiteral("recover")});
                EXPECT_TRUE(started.ok()) << "the next start: " << started.text();
                const QStringList limbo = tp::Limbo({dbs.main, dbs.lic});
                figures.limbo += limbo.isEmpty() ? 0 : 1;
                EXPECT_TRUE(limbo.isEmpty()) << limbo.join(QLatin1Char('\n')).toStdString();
                std::printf("%s, %s: %s; recovered: %s\n", annul ? "annulment" : "payment", moment.name,
                            qPrintable(desk.cutOutcome()),
                            qPrintable(desk.recoveries().join(QStringLiteral("; "))));
            }
        }
    }
    std::printf("licences, the desk's commit held: %s\n", qPrintable(figures.text()));
    EXPECT_EQ(figures.split + figures.doubled + figures.untrue + figures.limbo, 0)
        << figures.text().toStdString();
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
