// Penalty payments commit the desk's database with the penalty database (models 0 and 1), and
// the remote model with the remote accounting database too; so do their reversals (an invoice's
// without the remote accounting database). Every kind of document (a payment with an invoice or by
// a cash order, a credit note with its protocol, an invoice's or a cash order's annulment) killed
// at random moments or between the phases of its commit, on local paths and through a server, or
// a payment with the link to one database cut at each step of the commit, is whole or absent in
// every database after the next start's recovery, nothing is left in limbo, every table reads and
// the next payment posts.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDate>
#include <QElapsedTimer>
#include <map>
#include <utility>
#include <vector>

#include "ledger/tests/ledgercheck.h"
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
#include "tests/support/twophasedesk.h"
#include "tests/support/twophasekill.h"
#include "tests/support/twophasestart.h"

namespace {

namespace tp = testsupport::twophase;

// The kills of each family and transport when ZV_TWOPHASE_KILLS does not say: enough that each
// kind of document is met in a run (each cycle's loop starts at the next kind).
constexpr int kDefaultKills = 30;

// The kinds of document of the desk's loop, in its order (zv_penaltypaydesk "loop-kinds").
constexpr const char* kKindNames[] = {"invoice", "cashorder", "creditnote", "invoiceannul", "cashorderannul"};

// The first number of the configuration row's invoice range.
constexpr int kFirstInvoice = 7000001;

enum class Model { Zero, One, Remote };

void Exec(const QString& connection, const QStringList& statements) {
    fb::Database db;
    db.open(tp::Params(connection));
    fb::Transaction tr(db);
    tr.start();
    for (const QString& sql : statements) fb::Query(tr, sql).exec();
    tr.commit();
}

void ExecBound(const QString& connection, const QString& sql,
               const std::vector<std::pair<QString, fb::Value>>& values) {
    fb::Database db;
    db.open(tp::Params(connection));
    fb::Transaction tr(db);
    tr.start();
    fb::Query q(tr, sql);
    for (const auto& [name, value] : values) q.bind(name, value);
    q.exec();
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
        // The invoices, credit notes and protocols draw their numbers from its range.
        ExecBound(main, QStringLiteral("update CFG set INVFROMNUM = :f, INVTONUM = :t where ID = 1"),
                  {{QStringLiteral("f"), kFirstInvoice}, {QStringLiteral("t"), kFirstInvoice + 999999}});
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

    // The documents of a kind in the desk's database, by what they left there: payments by their
    // accounting document (with an invoice or by a cash order alone), a credit note by its invoice
    // row, an invoice annulment by the invoice it annulled, a cash-order annulment by its own
    // document.
    int kindCount(const QString& kind) const {
        static const std::map<QString, QString> counts{
            {QStringLiteral("invoice"),
             QStringLiteral("select count(*) from NORDERS where TYPE_O = 5 and AMAUNT_TOTAL > 0")},
            {QStringLiteral("cashorder"),
             QStringLiteral("select count(*) from NORDERS where TYPE_O = 1 and AMAUNT_TOTAL > 0")},
            {QStringLiteral("creditnote"),
             QStringLiteral("select count(*) from INVOICES where VIDDOCID = 22")},
            {QStringLiteral("invoiceannul"),
             QStringLiteral("select count(*) from INVOICES where VIDDOCID = 20 and ISVALID = 0 and "
                            "coalesce(NEWINV_ID, 0) = 0")},
            {QStringLiteral("cashorderannul"),
             QStringLiteral("select count(*) from NORDERS where TYPE_O = 1 and AMAUNT_TOTAL < 0")}};
        return int(tp::Number(main, counts.at(kind)));
    }
    QString kindCounts() const {
        QString s;
        for (const char* k : kKindNames)
            s += QStringLiteral(" %1 %2").arg(QLatin1String(k)).arg(kindCount(QLatin1String(k)));
        return s;
    }

    // Every document of every kind in each database or in none, once: the invoice rows with their
    // documents, each drawn invoice number used once and the counter after the last, a credit note
    // with its protocol and its invoice marked, each annulment with the document it annulled, and
    // the decree's payments (its paid sum in model 0; its payment rows, which in model 1 name the
    // documents; in the remote model the remote documents and both budget partidas) equal to what
    // the documents paid. Every table and view of every database reads.
    void expectWhole() const {
        const auto n = [this](const QString& sql) { return tp::Number(main, sql); };
        const double orders = n(QStringLiteral("select count(*) from NORDERS"));
        const double paid = n(QStringLiteral("select coalesce(sum(AMAUNT_TOTAL), 0) from NORDERS"));
        EXPECT_EQ(n(QStringLiteral("select count(*) from NORDERS where abs(AMAUNT_TOTAL) <> 25")), 0)
            << "a document of another sum than 25.00";

        // The payments with an invoice: one invoice row each, and the reversals of those invoices.
        const double invoicePayments =
            n(QStringLiteral("select count(*) from NORDERS where TYPE_O = 5 and AMAUNT_TOTAL > 0"));
        const double invoices = n(QStringLiteral("select count(*) from INVOICES where VIDDOCID = 20"));
        EXPECT_EQ(invoices, invoicePayments) << "invoice rows against the documents that issued them";
        EXPECT_EQ(n(QStringLiteral("select count(*) from INVOICES i where VIDDOCID = 20 and (select count(*) "
                                   "from NORDERS o where o.INVOICE_NUM = i.INVNUM and o.TYPE_O = 5 and "
                                   "o.AMAUNT_TOTAL > 0) <> 1")),
                  0)
            << "an invoice without its paying document, or with two";
        // An invoice annulled: its row invalid, naming the annulment's document, which repeats its number.
        const double annulledInvoices =
            n(QStringLiteral("select count(*) from INVOICES where VIDDOCID = 20 and ISVALID = 0 and "
                             "coalesce(NEWINV_ID, 0) = 0"));
        EXPECT_EQ(n(QStringLiteral(
                      "select count(*) from INVOICES i where VIDDOCID = 20 and ISVALID = 0 and "
                      "coalesce(NEWINV_ID, 0) = 0 and (select count(*) from NORDERS o where o.ORDER_ID = "
                      "i.ORDER_ID and o.INVOICE_NUM = i.INVNUM and o.TYPE_O = 5 and o.AMAUNT_TOTAL < "
                      "0) <> 1")),
                  0)
            << "an annulled invoice without its annulment";
        // A credit note: its row names its invoice, which is invalid and names it back, and its
        // protocol row; both rows name the credit note's document.
        const double creditNotes = n(QStringLiteral("select count(*) from INVOICES where VIDDOCID = 22"));
        const double protocols = n(QStringLiteral("select count(*) from INVOICES where VIDDOCID = 23"));
        const double credited =
            n(QStringLiteral("select count(*) from INVOICES where VIDDOCID = 20 and ISVALID = 0 and "
                             "coalesce(NEWINV_ID, 0) <> 0"));
        EXPECT_EQ(creditNotes, credited) << "credit notes against the invoices marked credited";
        EXPECT_EQ(protocols, creditNotes) << "protocols against credit notes";
        EXPECT_EQ(
            n(QStringLiteral(
                "select count(*) from INVOICES c where VIDDOCID = 22 and not (ISVALID = 1 and "
                "(select count(*) from INVOICES i where i.ID = c.OLDINV_ID and i.VIDDOCID = 20 and "
                "i.ISVALID = 0 and i.NEWINV_ID = c.ID and i.NEWINVNUM = c.INVNUM) = 1 and (select "
                "count(*) from INVOICES p where p.VIDDOCID = 23 and p.NEWINV_ID = c.ID and p.ORDER_ID = "
                "c.ORDER_ID and p.OLDINV_ID = c.OLDINV_ID) = 1 and (select count(*) from NORDERS o "
                "where o.ORDER_ID = c.ORDER_ID and o.INVOICE_NUM = c.INVNUM and o.TYPE_O = 5 and "
                "o.AMAUNT_TOTAL < 0) = 1)")),
            0)
            << "a credit note without its invoice marked, its protocol or its document";
        EXPECT_EQ(n(QStringLiteral("select count(*) from NORDERS where TYPE_O = 5 and AMAUNT_TOTAL < 0")),
                  annulledInvoices + credited)
            << "invoice reversals against the invoices annulled and credited";
        // A cash order annulled: its number marked, and one annulment document naming it.
        const double annulledOrders = n(QStringLiteral(
            "select count(*) from NORDERS where TYPE_O = 1 and AMAUNT_TOTAL > 0 and PKO_NUM containing '*'"));
        EXPECT_EQ(n(QStringLiteral("select count(*) from NORDERS where TYPE_O = 1 and AMAUNT_TOTAL < 0")),
                  annulledOrders)
            << "cash-order annulments against the cash orders marked annulled";
        EXPECT_EQ(
            n(QStringLiteral("select count(*) from NORDERS c where TYPE_O = 1 and AMAUNT_TOTAL > 0 and "
                             "(select count(*) from NORDERS a where a.TYPE_O = 1 and a.AMAUNT_TOTAL < 0 "
                             "and a.INVOICE_NUM = substring('S' || trim(c.INVOICE_NUM) from 1 for 10)) <> "
                             "iif(c.PKO_NUM containing '*', 1, 0)")),
            0)
            << "a cash order annulled without its annulment, or twice";
        // What the documents paid is what the live ones pay.
        const double liveOrders =
            n(QStringLiteral("select count(*) from NORDERS where TYPE_O = 1 and "
                             "AMAUNT_TOTAL > 0 and PKO_NUM not containing '*'"));
        const double liveInvoices =
            n(QStringLiteral("select count(*) from INVOICES where VIDDOCID = 20 and ISVALID = 1"));
        EXPECT_EQ(paid, 25 * (liveOrders + liveInvoices)) << "paid by the documents against the live ones";

        // Each drawn invoice number is used once, none lost: the numbers run from the range's first
        // to the one before the counter.
        const double numbered =
            n(QStringLiteral("select count(*) from INVOICES where VIDDOCID in (20, 22, 23)"));
        EXPECT_EQ(
            n(QStringLiteral("select count(distinct INVNUM) from INVOICES where VIDDOCID in (20, 22, 23)")),
            numbered)
            << "an invoice number used twice";
        EXPECT_EQ(n(QStringLiteral("select INVFROMNUM from CFG where ID = 1")), kFirstInvoice + numbered)
            << "the counter against the numbers used";
        if (numbered > 0) {
            EXPECT_EQ(n(QStringLiteral("select min(cast(INVNUM as integer)) from INVOICES where VIDDOCID in "
                                       "(20, 22, 23)")),
                      kFirstInvoice);
            EXPECT_EQ(n(QStringLiteral("select max(cast(INVNUM as integer)) from INVOICES where VIDDOCID in "
                                       "(20, 22, 23)")),
                      kFirstInvoice + numbered - 1);
        }

        // The penalty database: one payment row for each document, of its sum.
        const double payments = tp::Number(pen, QStringLiteral("select count(*) from NPPAID"));
        const double paidRows =
            tp::Number(pen, QStringLiteral("select coalesce(sum(PAIDSUMA), 0) from NPPAID"));
        EXPECT_EQ(payments, orders) << "documents " << orders << ", decree payments " << payments;
        EXPECT_EQ(paidRows, paid) << "paid by the documents " << paid << ", by the payment rows " << paidRows;
        const double onDecree = tp::Number(pen, QStringLiteral("select PAIDSUMA from NP where ID = :ID"),
                                           {{QStringLiteral("ID"), decree()}});
        QStringList faults = unreadable(main) + unreadable(pen);
        switch (model) {
            case Model::Zero:
                EXPECT_EQ(onDecree, paid)
                    << "the documents paid " << paid << ", the decree's paid sum " << onDecree;
                // Each payment row names its document's number.
                EXPECT_EQ(
                    Rows(pen, QStringLiteral("select list(trim(PAIDDOC) || ':' || cast(PAIDSUMA * 100 as "
                                             "integer), ',') from NPPAID")),
                    Rows(main, QStringLiteral("select list(trim(INVOICE_NUM) || ':' || cast(AMAUNT_TOTAL * "
                                              "100 as integer), ',') from NORDERS")));
                break;
            case Model::One:
                // Model 1 keeps the payments only in their own rows, each naming its document.
                EXPECT_EQ(onDecree, 0);
                EXPECT_EQ(
                    Rows(pen, QStringLiteral("select list(ORDER_ID || ':' || trim(PAIDDOC) || ':' || "
                                             "cast(PAIDSUMA * 100 as integer), ',') from NPPAID")),
                    Rows(main, QStringLiteral("select list(ORDER_ID || ':' || trim(INVOICE_NUM) || ':' || "
                                              "cast(AMAUNT_TOTAL * 100 as integer), ',') from NORDERS")));
                break;
            case Model::Remote: {
                // Payments and cash-order annulments are booked in the remote database too, and their
                // payment rows name the remote document; an invoice's reversal stays out of it and
                // its payment row names the local document's number.
                EXPECT_EQ(onDecree, 0) << "the remote model keeps the payments only in their own rows";
                const double remoteOrders =
                    tp::Number(remote, QStringLiteral("select count(*) from NORDERS"));
                const double remotePaid =
                    tp::Number(remote, QStringLiteral("select coalesce(sum(AMAUNT_TOTAL), 0) from NORDERS"));
                const double invoiceReversals = annulledInvoices + credited;
                EXPECT_EQ(remoteOrders, orders - invoiceReversals)
                    << "documents " << orders << ", of them reversing invoices " << invoiceReversals
                    << ", remote documents " << remoteOrders;
                EXPECT_EQ(
                    Rows(pen, QStringLiteral(
                                  "select list(ORDER_ID || ':' || trim(PAIDDOC) || ':' || cast(PAIDSUMA * "
                                  "100 as integer), ',') from NPPAID where ORDER_ID is not null")),
                    Rows(remote, QStringLiteral("select list(ORDER_ID || ':' || trim(REF) || ':' || "
                                                "cast(AMAUNT_TOTAL * 100 as integer), ',') from NORDERS")));
                EXPECT_EQ(
                    Rows(pen, QStringLiteral("select list(trim(PAIDDOC) || ':' || cast(PAIDSUMA * 100 as "
                                             "integer), ',') from NPPAID where ORDER_ID is null")),
                    Rows(main, QStringLiteral(
                                   "select list(trim(INVOICE_NUM) || ':' || cast(AMAUNT_TOTAL * 100 as "
                                   "integer), ',') from NORDERS where TYPE_O = 5 and AMAUNT_TOTAL < 0")));
                const double local = n(QStringLiteral(
                    "select coalesce(NKREDIT, 0) - coalesce(NDEBIT, 0) from PARTB where ID = 5"));
                const double far = tp::Number(
                    remote, QStringLiteral(
                                "select coalesce(NDEBIT, 0) - coalesce(NKREDIT, 0) from PARTB where ID = 3"));
                EXPECT_EQ(local, paid) << "the documents paid " << paid << ", the local partida " << local;
                EXPECT_EQ(far, remotePaid)
                    << "the remote documents paid " << remotePaid << ", the remote partida " << far;
                faults += unreadable(remote);
                break;
            }
        }
        // The books of the desk's database (and of the remote one) against their own lines: every
        // turnover and balance, every counter's numbers used once without a gap.
        ledgertest::LedgerCheck books;
        books.series.push_back(
            {QStringLiteral("cash receipt order number"),
             QStringLiteral("select cast(INVOICE_NUM as integer) from NORDERS where TYPE_O = 1 and "
                            "INVOICE_NUM not starting with 'S'"),
             QStringLiteral("select NUM from VIDORDER where CODE = 1")});
        books.operMDocuments = model == Model::Zero ? QStringLiteral("1 = 1") : QStringLiteral("1 = 0");
        if (model == Model::Remote)
            books.budgetPartidaDocuments = QStringLiteral("n.KLI_ID > 0");
        faults += LedgerFaultsOf(main, books);
        if (model == Model::Remote) {
            ledgertest::LedgerCheck remoteBooks;
            remoteBooks.budgetPartidaDocuments = QStringLiteral("1 = 1");
            faults += LedgerFaultsOf(remote, remoteBooks);
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }

    // The ledger's faults in a database, read through the read session's attachment when there is one.
    static QStringList LedgerFaultsOf(const QString& connection, const ledgertest::LedgerCheck& check) {
        try {
            fb::Database own;
            fb::Database* db = &own;
            if (tp::ReadSession* session = tp::ReadSession::current())
                db = &session->database(connection);
            else
                own.open(tp::Params(connection));
            fb::Transaction tr(*db);
            fb::TransactionGuard guard(tr);
            QStringList found = ledgertest::LedgerFaults(tr, check);
            guard.commit();
            for (QString& f : found) f = connection + QStringLiteral(": ") + f;
            return found;
        } catch (const fb::Error& e) {
            if (tp::ReadSession* session = tp::ReadSession::current())
                session->forget(connection);
            return {connection + QStringLiteral(": ") + e.message()};
        }
    }

    // The tables and views of a database that a plain read cannot read through, with the engine's
    // words: every one its schema lists, with the commit journal's. One statement reads them all;
    // only when it fails is each read alone, to name it.
    QStringList unreadable(const QString& connection) const {
        QStringList& tables = tables_[connection];
        if (tables.isEmpty()) {
            tables =
                tp::ReadScalar(connection,
                               QStringLiteral("select list(trim(RDB$RELATION_NAME), ',') from RDB$RELATIONS "
                                              "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"))
                    .toString()
                    .split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString& j : kJournal)
                if (!tables.contains(j))
                    tables << j;
        }
        QStringList counts;
        for (const QString& t : tables) {
            if (!tp::PlainName(t))
                return tp::Unreadable(connection, tables);
            counts << QStringLiteral("(select count(*) from ") + t + QStringLiteral(")");
        }
        try {
            tp::ReadScalar(connection, QStringLiteral("select ") + counts.join(QStringLiteral(" + ")) +
                                           QStringLiteral(" from RDB$DATABASE"));
            return {};
        } catch (const fb::Error&) {
            return tp::Unreadable(connection, tables);
        }
    }
    mutable std::map<QString, QStringList> tables_;
    // The values a statement `select list(..., ',') from ...` lists, sorted and joined.
    static std::string Rows(const QString& connection, const QString& sql) {
        QStringList r;
        try {
            r = tp::ReadScalar(connection, sql).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        } catch (const fb::Error& e) {
            ADD_FAILURE() << connection.toStdString() << ": " << e.message().toStdString();
        }
        r.sort();
        return r.join(QLatin1Char(' ')).toStdString();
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

// The family's kill run: the desk's loop over every kind of document, each cycle starting at the
// next kind, so that the kills meet each kind.
tp::KillRun KindsRun(const PenaltyDatabases& dbs) {
    const QStringList payment = dbs.payment();
    tp::KillRun run;
    run.program = QStringLiteral(ZV_PENALTYPAYDESK);
    run.loopArgsOf = [payment](int cycle) {
        return payment + QStringList{QStringLiteral("loop-kinds"), QString::number(cycle)};
    };
    run.recoverArgs = dbs.databases() + QStringList{QStringLiteral("recover")};
    run.payArgs = payment + QStringList{QStringLiteral("pay")};
    run.connections = dbs.connections();
    run.databases = int(run.connections.size());
    run.check = [&dbs] { dbs.expectWhole(); };
    run.deskStart = [&dbs] { return tp::StartOfficePrograms(dbs.main); };
    return run;
}

TEST_P(PenaltyTwoPhaseKill, EveryDocumentOfEveryKindIsWholeOrAbsentAfterEachKillAndTheNextStart) {
    const tp::KillRun run = KindsRun(dbs);
    const int before = dbs.documents();
    const tp::KillFigures figures = tp::RunKills(run, tp::KillsPerRun(kDefaultKills), tp::KillSeed());
    tp::ReadSession reads;
    // The kills are at random moments: a kind no kill met is told with the figures (the kinds
    // killed between the phases are the next test's).
    QStringList unmet;
    for (const char* kind : kKindNames)
        if (!figures.kinds.count(QLatin1String(kind)))
            unmet << QLatin1String(kind);
    std::printf("%s: %s; documents by kind:%s; kinds no kill met: %s\n", GetParam().name,
                figures.text().c_str(), qPrintable(dbs.kindCounts()),
                unmet.isEmpty() ? "none" : qPrintable(unmet.join(QLatin1Char(' '))));
    EXPECT_GT(dbs.documents(), before);
}

// Each kind of document killed between the phases of its commit, on the family's databases one
// after the other: after the next start's recovery the document is there whole, the documents of
// the other kinds still whole, and the next payment posts.
TEST_P(PenaltyTwoPhaseKill, EachKindKilledBetweenThePhasesIsWholeAfterTheNextStart) {
    for (const char* name : kKindNames) {
        const QString kind = QLatin1String(name);
        SCOPED_TRACE(name);
        QElapsedTimer t;
        t.start();
        const int before = dbs.kindCount(kind);
        // The documents of the kind as the first check after the recovery finds them.
        int recovered = -1;
        tp::KillRun run = KindsRun(dbs);
        run.check = [&] {
            dbs.expectWhole();
            if (recovered < 0)
                recovered = dbs.kindCount(kind);
        };
        // The databases left in limbo by the kill, before anything recovers them: each that the
        // document's commit joined to the desk's (an invoice's reversal leaves the remote accounting
        // database out); never the desk's own, which committed it before the others.
        QStringList limbo;
        bool listed = false;
        run.deskStart = [&, start = run.deskStart] {
            if (!listed)
                limbo = tp::Limbo(dbs.connections());
            listed = true;
            return start();
        };
        const tp::DeskExit died =
            tp::KillBetweenThePhases(run, dbs.payment() + QStringList{QStringLiteral("die-between"), kind});
        EXPECT_EQ(tp::KindAt(died.out), kind) << died.text();
        EXPECT_EQ(recovered - before, 1) << "the document killed between the phases, after the recovery";
        const bool invoiceReversal =
            kind == QStringLiteral("creditnote") || kind == QStringLiteral("invoiceannul");
        EXPECT_EQ(limbo.size(), dbs.model == Model::Remote && !invoiceReversal ? 2 : 1)
            << limbo.join(QLatin1Char('\n')).toStdString();
        for (const QString& left : limbo)
            EXPECT_FALSE(left.startsWith(dbs.main + QStringLiteral(": "))) << left.toStdString();
        std::printf(
            "%s %s killed between the phases: %d document(s) of the kind after the recovery, %lld ms\n",
            GetParam().name, name, recovered - before, static_cast<long long>(t.elapsed()));
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, PenaltyTwoPhaseKill,
                         ::testing::Values(KillCase{"Model0Local", Model::Zero, false},
                                           KillCase{"Model0Server", Model::Zero, true},
                                           KillCase{"Model1Local", Model::One, false},
                                           KillCase{"Model1Server", Model::One, true},
                                           KillCase{"RemoteLocal", Model::Remote, false},
                                           KillCase{"RemoteServer", Model::Remote, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The check itself: each kind's document posted whole passes it, and the same document split
// between the databases, doubled or numbered twice fails it, naming what it found.
TEST(PenaltyTwoPhaseCheck, ADocumentSplitOrDoubledInAnyDatabaseFailsTheCheck) {
    enum class Db { Main, Pen, Remote };
    struct Case {
        Model model;
        const char* kind;  // posted first by the desk, whole
        Db db;
        const char* fault;  // then written into that database
        const char* found;  // in what the check says
    };
    // The checks of the desk's database are the same in every model: each of its faults is made in
    // one model, the models taking turns; the penalty and remote databases' in each.
    const std::vector<Case> cases{
        {Model::Zero, "invoice", Db::Pen, "delete from NPPAID", "decree payments"},
        {Model::One, "invoice", Db::Main, "update CFG set INVFROMNUM = INVFROMNUM + 1 where ID = 1",
         "the counter against the numbers used"},
        {Model::Remote, "cashorder", Db::Pen, "update NPPAID set PAIDSUMA = 50", "by the payment rows"},
        {Model::Zero, "cashorder", Db::Main, "update VIDORDER set NUM = NUM + 1 where CODE = 1",
         "cash receipt order number"},
        {Model::Zero, "creditnote", Db::Main, "delete from INVOICES where VIDDOCID = 23",
         "protocols against credit notes"},
        {Model::One, "creditnote", Db::Main, "update INVOICES set NEWINV_ID = 0 where VIDDOCID = 20",
         "credit notes against the invoices marked credited"},
        {Model::Remote, "creditnote", Db::Main,
         "update INVOICES set INVNUM = (select min(INVNUM) from INVOICES) where VIDDOCID = 23",
         "an invoice number used twice"},
        {Model::One, "invoiceannul", Db::Main, "update INVOICES set ISVALID = 1 where VIDDOCID = 20",
         "invoice reversals against the invoices annulled and credited"},
        {Model::Remote, "cashorderannul", Db::Main,
         "update NORDERS set PKO_NUM = substring(PKO_NUM from 2) where TYPE_O = 1 and AMAUNT_TOTAL > 0",
         "cash-order annulments against the cash orders marked annulled"},
        {Model::Zero, "invoiceannul", Db::Pen, "update NP set PAIDSUMA = PAIDSUMA + 25",
         "the decree's paid sum"},
        {Model::One, "cashorderannul", Db::Pen, "update NPPAID set ORDER_ID = ORDER_ID + 1000", "Rows(pen"},
        {Model::Remote, "cashorderannul", Db::Remote, "update NORDERS set AMAUNT_TOTAL = 0", "Rows(remote"},
        {Model::Remote, "invoice", Db::Remote, "update PARTB set NDEBIT = NDEBIT + 25 where ID = 3",
         "the remote partida"},
        {Model::Remote, "creditnote", Db::Main, "update PARTB set NKREDIT = NKREDIT + 25 where ID = 5",
         "the local partida"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("model %1, %2: %3")
                         .arg(int(c.model))
                         .arg(QLatin1String(c.kind), QLatin1String(c.fault))
                         .toStdString());
        PenaltyDatabases dbs;
        dbs.model = c.model;
        dbs.main = testsupport::freshDatabase(QStringLiteral("penkillcheck"));
        dbs.pen = testsupport::freshExternalDatabase(PenaltyDatabases::penaltyKind(c.model));
        if (c.model == Model::Remote)
            dbs.remote = testsupport::freshExternalDatabase(QStringLiteral("remote"));
        dbs.fill();
        const tp::DeskExit posted =
            tp::RunDesk(QStringLiteral(ZV_PENALTYPAYDESK),
                        dbs.payment() + QStringList{QStringLiteral("post"), QLatin1String(c.kind)});
        ASSERT_TRUE(posted.ok()) << posted.text();
        {
            tp::ReadSession reads;
            EXPECT_EQ(dbs.kindCount(QLatin1String(c.kind)), 1);
            dbs.expectWhole();
        }
        if (::testing::Test::HasFailure())
            break;
        Exec(c.db == Db::Main ? dbs.main : c.db == Db::Pen ? dbs.pen : dbs.remote, {QLatin1String(c.fault)});
        ::testing::TestPartResultArray said;
        {
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &said);
            tp::ReadSession reads;
            dbs.expectWhole();
        }
        QStringList messages;
        bool found = false;
        for (int i = 0; i < said.size(); ++i) {
            messages << QString::fromUtf8(said.GetTestPartResult(i).message());
            found = found || messages.last().contains(QLatin1String(c.found));
        }
        EXPECT_TRUE(found) << "the check said: " << messages.join(QLatin1Char('\n')).toStdString();
    }
}

// The link to one database of the remote model's payment (0 the desk's, 1 the penalty database,
// 2 the remote accounting database) cut at each step of the commit, through a relay between the
// desk and the server. The desk's database decides: cut before it committed (an outside database
// cut before its prepare), the payment is absent; cut later, it is kept and the recovery commits it
// where the cut left it prepared.
TEST(PenaltyTwoPhaseCut, ARemotePaymentWhoseLinkIsCutAtEachStepIsWholeOrAbsentAfterTheRecovery) {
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
    for (const testdesk::NamedStep& at : testdesk::StepsOfACommit(3))
        cases.push_back({at.step, at.database, testdesk::KeptWhenBrokenOffAt(at.step, at.database)});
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
        const bool posted = testdesk::KeptWhenBrokenOffAt(c.step, c.database);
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
        tp::ExpectSettledWhileTheDeskLives(
            desk, dbs.connections(), dbs.main, posted, [&] { dbs.expectWhole(); },
            [&] { return dbs.documents(); });
        const tp::DeskExit quit = desk.quit();
        EXPECT_TRUE(quit.ok()) << quit.text();
        std::printf("%s, cut at %s of database %d (%s): %d connection(s) cut; %s; recovered: %s; next: %s\n",
                    model, c.step, c.database, tp::LinkCutName(c.how), desk.cuts(),
                    qPrintable(desk.cutOutcome()), qPrintable(desk.recoveries().join(QStringLiteral("; "))),
                    qPrintable(desk.nextOutcome()));
    }
}

// The remote model's payment, and the annulment of a cash order it paid, with the desk's link to
// its own database cut (at the desk's end) while the server holds the desk's own commit, the
// decision, and the commit let go before the cut, at once, tens of milliseconds or seconds after
// it. The penalty and remote databases' shares, prepared, are never rolled back by the desk: the
// desk's database alone decides them. The desk tells what its database holds once connected again,
// all three databases hold the document or none, never twice, and nothing is in limbo while the
// desk goes on or after the next start. ZV_HELD_COMMIT_ROUNDS sets the rounds of each moment.
TEST(PenaltyTwoPhaseHeldCommit, TheDesksCommitHeldWhileItsLinkIsCutIsNeverSplitAndToldTruly) {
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
                SCOPED_TRACE(QStringLiteral("remote, %1, %2, round %3")
                                 .arg(annul ? QStringLiteral("an annulment") : QStringLiteral("a payment"),
                                      QLatin1String(moment.name))
                                 .arg(round)
                                 .toStdString());
                PenaltyDatabases dbs;
                dbs.model = Model::Remote;
                const QStringList paths{
                    server.freshDatabase(QStringLiteral("heldmain%1").arg(++n)),
                    testsupport::freshExternalDatabase(PenaltyDatabases::penaltyKind(dbs.model)),
                    testsupport::freshExternalDatabase(QStringLiteral("remote"))};
                dbs.main = server.connectionString(paths[0]);
                dbs.pen = server.connectionString(paths[1]);
                dbs.remote = server.connectionString(paths[2]);
                dbs.fill();
                tp::CommitGate gate(dbs.main);
                gate.close();
                const QStringList via{QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(paths[0]),
                                      QString(), QString()};
                QStringList args = dbs.payment(via) + QStringList{QStringLiteral("held")};
                if (annul)
                    args << QStringLiteral("annul");
                tp::GoingOnDesk desk;
                ASSERT_TRUE(desk.startHeld(QStringLiteral(ZV_PENALTYPAYDESK), args, [&] {
                    return tp::CutWhileHeld(gate, relay, moment);
                })) << desk.said().toStdString();
                ++figures.rounds;
                figures.cuts += std::max(desk.cuts(), 0);
                EXPECT_GE(desk.cuts(), 1) << "the commit never waited at the gate\n"
                                          << desk.said().toStdString();
                ASSERT_TRUE(desk.next()) << desk.said().toStdString();
                EXPECT_TRUE(desk.nextOutcome().startsWith(QStringLiteral("posted ")))
                    << desk.said().toStdString();
                // Payments and cash-order annulments are booked in the remote accounting database too.
                tp::CountHeldOutcome(
                    desk, dbs.connections(), annul ? 1 : 0, [&] { dbs.expectWhole(); },
                    [&] { return dbs.documents(); },
                    [&] {
                        return int(tp::Number(dbs.remote, QStringLiteral("select count(*) from NORDERS")));
                    },
                    figures);
                const tp::DeskExit quit = desk.quit();
                EXPECT_TRUE(quit.ok()) << quit.text();
                const tp::DeskExit started =
                    tp::RecoverAtStart(QStringLiteral(ZV_PENALTYPAYDESK),
                                       dbs.databases() + QStringList{QStringLiteral("recover")});
                EXPECT_TRUE(started.ok()) << "the next start: " << started.text();
                const QStringList limbo = tp::Limbo(dbs.connections());
                figures.limbo += limbo.isEmpty() ? 0 : 1;
                EXPECT_TRUE(limbo.isEmpty()) << limbo.join(QLatin1Char('\n')).toStdString();
                std::printf("remote %s, %s: %s; recovered: %s\n", annul ? "annulment" : "payment",
                            moment.name, qPrintable(desk.cutOutcome()),
                            qPrintable(desk.recoveries().join(QStringLiteral("; "))));
            }
        }
    }
    std::printf("remote model, the desk's commit held: %s\n", qPrintable(figures.text()));
    EXPECT_EQ(figures.split + figures.doubled + figures.untrue + figures.limbo, 0)
        << figures.text().toStdString();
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
