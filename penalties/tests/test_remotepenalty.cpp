// Fines of the remote penalty model: the search by base, and the payment booked in the main
// database, again in the remote accounting database and as payments in the base's penalty
// database, all three in one two-phase commit.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <QThread>

#include "cashdesk/deskdocument.h"
#include "cashdesk/tests/feefixture.h"
#include "foundation/base/inifile.h"
#include "foundation/shell/mainmenu.h"
#include "ledger/postingrun.h"
#include "ledger/tests/ledgercheck.h"
#include "penalties/frminvpenaltyf.h"
#include "penalties/frmpenaltyreversal.h"
#include "penalties/frmsrchf.h"
#include "penalties/penaltypayment.h"
#include "penalties/penaltyreversal.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/service.h"
#include "platform/fb/transaction.h"
#include "platform/fb/twophase.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "tests/support/deskfixture.h"
#include "tests/support/fbserver.h"
#include "tests/support/keyboard.h"
#include "tests/support/tcprelay.h"

namespace {

using penalty::TPenaltyModel;

// Checked as ARTICLEID, REGTYPE and PKIND of both the local and the remote documents. With
// kLocalPartida, it is the pair RemoteBaseOfOrder accepts as this base's order.
constexpr int kKind = 21;          // base 1, "ЗДП"
// Becomes KLI_ID of the local order and the text '5' in KTPART of its lines. NKREDIT of this PARTB
// row adds up the paid rows, for example 25 + 30 + 15 = 70.
constexpr int kLocalPartida = 5;   // PartB of the main database
// Becomes KLI_ID of the remote order and DTPART '3' of its lines. The payments raise NDEBIT of
// this remote PARTB row.
constexpr int kRemotePartida = 3;  // PartB of the remote database
constexpr int kRemoteDebit = 7;    // its account
// Remote lines credit this account (KTCODEANS = 8), and its NKREDIT takes the payment total.
constexpr int kRemoteAccount = 8;  // the remote account credited

// An outside database of the test.
struct OutsideDb {
    QString path;
    fb::Database db;
    // Creates a fresh database of the given kind at construction and attaches to it, so every
    // count in the checks starts from that kind's empty content. The helpers below run on this
    // attachment. The killed-desk test closes db itself before a desk process works on the same
    // file.
    explicit OutsideDb(const QString& kind) : path(testsupport::freshExternalDatabase(kind)) {
        db.open(testsupport::connectParams(path));
    }
    // Runs the statement in its own transaction and commits it at once, so attachments held by the
    // code under test see it on their next read.
    void exec(const QString& sql) {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query(tr, sql).exec();
        tr.commit();
    }
    // Returns the first column of the first row. The cursor is closed before the commit so the
    // transaction ends with no open statement.
    fb::Value scalar(const QString& sql) {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, sql);
        const fb::Value v = q.scalar();
        q.close();
        tr.commit();
        return v;
    }
    // Runs the shared ledger consistency checks on this database. budgetDocuments is the SQL
    // condition that picks the documents counted against budget partidas, and "1 = 1" takes all of
    // them.
    QStringList faults(const QString& budgetDocuments) {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        ledgertest::LedgerCheck check;
        check.budgetPartidaDocuments = budgetDocuments;
        return ledgertest::LedgerFaults(tr, check);
    }
};

// Adds to the fee desk fixture (main database, desk, recording UI) two outside databases: the
// base's penalty database and the remote accounting database. It also fills the settings global as
// if read from the file.
class RemotePenaltyTest : public feetest::FeeDeskTest {
  protected:
    void SetUp() override {
        FeeDeskTest::SetUp();
        // Both outside databases are created anew for each test, so the absolute counts in
        // expectNothingWritten and state() hold only for that test's writes.
        pen = std::make_unique<OutsideDb>(QStringLiteral("penalty1"));
        remote = std::make_unique<OutsideDb>(QStringLiteral("remote"));
        // The settings file as read: the base's database with blanks around, the test's login.
        Tremote_penalty = TRemotePenalty{};
        // The blanks around the path are kept on purpose: the search test expects databaseName()
        // to return pen->path without them.
        Tremote_penalty.Remote_zdp_db = QStringLiteral("  ") + pen->path + QStringLiteral(" ");
        Tremote_penalty.Remote_main_db = remote->path;
        Tremote_penalty.user_name = QStringLiteral("SYSDBA");
        Tremote_penalty.Password = QStringLiteral("masterkey");
        Tremote_penalty.zdp_id = kLocalPartida;
        Tremote_penalty.rzdp_id = kRemotePartida;
        Tremote_penalty.rzdp_7_id = kRemoteAccount;

        // The local budget partida the payment credits, under the fees account the fixture
        // provides. Its turnover starts untouched, so NKREDIT equals the sum of what the test
        // paid.
        exec(QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (:id, :a, '00', 'Глоби ЗДП')"),
             {{QStringLiteral("id"), kLocalPartida}, {QStringLiteral("a"), fees}});
        // Remote account 7 carries partidas and holds partida 3, the side the payment debits.
        // Account 8 is the one credited.
        remote->exec(
            QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values "
                           "(7, '00', '7000', '', '7000', 'Глоби по бюджета', 1, 1)"));
        remote->exec(
            QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values "
                           "(8, '00', '7001', '', '7001', 'Приходи от глоби', 0, -1)"));
        remote->exec(
            QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (3, 7, '00', 'Глоби ЗДП')"));

        // The base holds one person at street 1, one issuer, and two decrees. Decree 20 has 60 due
        // and nothing paid. Decree 21 has 40 due and 10 paid, so 30 is left, which the row dialog
        // test expects to be proposed.
        pen->exec(QStringLiteral("insert into STREETS (ID, STREETALLNAME) values (1, 'ул. Шипка')"));
        pen->exec(QStringLiteral(
            "insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME, ADDR, CUSTTYPE, RVID, STREETS) values (1, "
            "'7105051234', '', 'Георги Илиев', '5', 1, 0, 1)"));
        pen->exec(
            QStringLiteral("insert into MASTERENT (ID, SHORTNAME, NAME) values (1, 'КАТ', 'Пътна полиция')"));
        pen->exec(
            QStringLiteral("insert into NP (ID, NPNUM, NPDATE, ACTNUM, CUST_ID, MASTERENT_ID, SUMATOPAY, "
                           "PAIDSUMA) values (20, 15, '2026-02-03', 7, 1, 1, 60, 0)"));
        pen->exec(
            QStringLiteral("insert into NP (ID, NPNUM, NPDATE, ACTNUM, CUST_ID, MASTERENT_ID, SUMATOPAY, "
                           "PAIDSUMA) values (21, 16, '2026-02-05', 8, 1, 1, 40, 10)"));
        // A separate attachment to the remote database, handed to the posting by pointer through
        // target(). It must stay open for as long as a posting uses it.
        remoteDb.open(testsupport::connectParams(remote->path));
    }
    void TearDown() override {
        // The remote attachment is closed before the OutsideDb objects go. The settings global is
        // cleared so the next test starts without this test's paths.
        remoteDb.close();
        pen.reset();
        remote.reset();
        Tremote_penalty = TRemotePenalty{};
        FeeDeskTest::TearDown();
    }

    // The remote kind as the payment window builds it: id 21 with the fees account as its credit
    // account. The rows take their kind from it.
    TPenaltyKind kind() const {
        TPenaltyKind k;
        k.id = kKind;
        k.name = penalty::texts::kRemoteCaption;
        k.isEnabled = 1;
        k.accR7 = fees;
        return k;
    }
    // One row of quantity 1 and the given amount without VAT, crediting local partida "5". The
    // decree id goes as the second argument of AddFromTemp, and the same row may be added more
    // than once for one decree.
    void addRow(penalty::TPenaltyRows& rows, int decree, double amount) {
        rows.AddFromTemp(
            penalty::PenaltyRowTemp(kind(), QStringLiteral("Платена сума по док.N: %1").arg(decree),
                                    QString(), 1, amount, false, 0, QString::number(kLocalPartida)),
            decree);
    }
    // Defaults to the remote partida and account the remote database holds. The refusal cases pass
    // 98 or 99 to name ones that do not exist there.
    penalty::TRemotePenaltyTarget target(int remotePartida = kRemotePartida,
                                         int remoteAccount = kRemoteAccount) {
        return {kLocalPartida, remotePartida, remoteAccount, &remoteDb};
    }
    // The payment as the window posts it after the accounts dialog.
    std::optional<ledger::PostedDocument> pay(const penalty::TPenaltyRows& rows,
                                              const penalty::TRemotePenaltyTarget& to,
                                              fb::Database* penaltyDb = nullptr) {
        // Filled as the window fills it. The date is the first day of the current month in the
        // work year, and the name keeps its trailing blank, which shows up again in the remote OSN
        // text.
        penalty::TPenaltyPaymentInput in;
        in.penaltyPersonId = 1;
        in.custId = person;
        in.egn = QStringLiteral("7105051234");
        in.bulstat = QStringLiteral("");
        in.name = QStringLiteral("Георги Илиев ");
        in.dateText = QDate(WorkYear, sys::today().month(), 1).toString(QStringLiteral("dd.MM.yyyy"));
        in.month = sys::today().month();
        in.serverDate = sys::today();
        // The decree of the last row, here 20 in the three-row payment.
        in.lastDecree = rows.rows().back().decreeId;
        // The pre-check must pass for every case here: each refusal the tests expect comes from
        // the posting itself, not from this check.
        EXPECT_EQ(penalty::PenaltyPaymentRefusal(in, rows, TPenaltyModel::Remote()), QString());
        penalty::TPenaltyPosting posting(TPenaltyModel::Remote(), kind(), in, rows.rows(),
                                         accounts(kDocPkoOnly), InstitutionConfig.RDDSRATE,
                                         penaltyDb ? penaltyDb : &pen->db, to);
        {
            // Prepare runs in its own main-database transaction, committed before the interactive
            // posting opens the two-phase commit over the three databases.
            fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
            tr.start();
            posting.Prepare(tr);
            tr.commit();
        }
        // Empty when refused or failed, with the reason left as the last recorded message.
        auto doc = penalty::PostPenaltyPaymentInteractive(posting);
        // Number and remote document are taken even when the posting is refused, so the assertions
        // on the remote document and on OSN can read them.
        number = posting.number();
        remoteDoc = posting.remoteDocument();
        return doc;
    }
    // Every count is absolute, which relies on the fresh databases of SetUp. It covers the local
    // order and lines, both partidas' turnovers, and the base's payment rows.
    void expectNothingWritten() {
        EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS")), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from OPER")), 0);
        EXPECT_EQ(num(QStringLiteral("select NKREDIT from PARTB where ID = 5")), 0.0);
        EXPECT_EQ(remote->scalar(QStringLiteral("select count(*) from NORDERS")).toInt(), 0);
        EXPECT_EQ(remote->scalar(QStringLiteral("select count(*) from OPER")).toInt(), 0);
        EXPECT_EQ(remote->scalar(QStringLiteral("select NDEBIT from PARTB where ID = 3")).toDouble(), 0.0);
        EXPECT_EQ(pen->scalar(QStringLiteral("select count(*) from NPPAID")).toInt(), 0);
    }
    // Kinds 20 to 23 are left out of the OPERM check because these penalty documents write no
    // OPERM rows, as the payment test asserts. Every document counts for the budget partida check.
    QStringList localFaults() {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        ledgertest::LedgerCheck check;
        check.operMDocuments = QStringLiteral("n.REGTYPE not between 20 and 23");
        check.budgetPartidaDocuments = QStringLiteral("1 = 1");
        return ledgertest::LedgerFaults(tr, check);
    }

    std::unique_ptr<OutsideDb> pen, remote;
    fb::Database remoteDb;
    // The local number the last pay() call drew, used in the expected OSN text.
    QString number;
    // The remote document of the last pay() call, whose id and reference the payment rows must
    // carry.
    ledger::PostedDocument remoteDoc;
};

// ---------------------------------------------------------------- settings

TEST_F(RemotePenaltyTest, TheLoginIsTheSettingsFilesOrTheFixedOne) {
    // The file names only the remote main database, so user and password must come from the fixed
    // fallback.
    const QString path = folder + QStringLiteral("/RemotePenalty.ini");
    IniFile ini;
    ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Remote_main_db"),
                    QStringLiteral("srv:/main.fdb"));
    ASSERT_TRUE(ini.save(path));
    // After loading, RemotePenaltyParams gives the fixed login and the WIN1251 charset whatever
    // database path it is given.
    LoadRemotePenaltySettings(path);
    fb::ConnectParams p = penalty::RemotePenaltyParams(QStringLiteral("srv:/np.fdb"));
    EXPECT_EQ(p.user, QStringLiteral("ADMIN"));
    EXPECT_EQ(p.password, QStringLiteral("vrzp"));
    EXPECT_EQ(p.charset, QStringLiteral("WIN1251"));

    // Section and key are written in another case and the user is padded with blanks. The loader
    // still finds both and returns the user trimmed.
    ini.writeString(QStringLiteral("remotedb"), QStringLiteral("USER_NAME"), QStringLiteral(" Kasa2 "));
    ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Password"), QStringLiteral("TajNa"));
    ASSERT_TRUE(ini.save(path));
    // Loading again picks up the changed file, because nothing of the first load is kept.
    LoadRemotePenaltySettings(path);  // read again at every use
    p = penalty::RemotePenaltyParams(QStringLiteral("srv:/np.fdb"));
    EXPECT_EQ(p.user, QStringLiteral("Kasa2"));
    EXPECT_EQ(p.password, QStringLiteral("TajNa"));  // as written: a password keeps its case
    // The database is the argument passed in, not the file's Remote_main_db.
    EXPECT_EQ(p.database, QStringLiteral("srv:/np.fdb"));
}

// ---------------------------------------------------------------- the payment

TEST_F(RemotePenaltyTest, APaymentOfSeveralDecreesIsBookedInTheThreeDatabases) {
    penalty::TPenaltyRows rows;
    addRow(rows, 20, 25);
    // Decree 20 gets 25 + 15 = 40 over two rows and decree 21 gets 30, for a total of 70.
    addRow(rows, 21, 30);
    addRow(rows, 20, 15);
    const auto doc = pay(rows, target());
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    // The two-digit work year, for example 2026 gives "26", so the first remote reference reads
    // "I1/26".
    const QString yy = QString::number(WorkYear % 100).rightJustified(2, QLatin1Char('0'));

    // The local document: the base's kind, crediting the local budget partida, no pair turnovers.
    const testsupport::Params id{{QStringLiteral("id"), doc->orderId}};
    // One local order on partida 5 with kind 21 as article and register type.
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS where ORDER_ID = :id and KLI_ID = 5 and "
                                   "ARTICLEID = 21 and REGTYPE = 21 and REGID = 20 and TYPE_O = 1"),
                    id),
              1);
    // One local line per row, each crediting partida '5' on the fees account with no VAT.
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where ORDER_ID = :id and KTPART = '5' and "
                                   "KTCODEANS = :a and PKIND = 21 and DDS_RATE = 0"),
                    {{QStringLiteral("id"), doc->orderId}, {QStringLiteral("a"), fees}}),
              3);
    // Only the row of decree 21 carries 21 as its credit party, so the local lines carry the
    // decree id on the credit side.
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where KTPARTY_ID = 21")), 1);
    // Credit turnover and balance both reach 25 + 30 + 15 = 70 because the partida started
    // untouched.
    EXPECT_EQ(num(QStringLiteral("select NKREDIT from PARTB where ID = 5")), 70.0);
    EXPECT_EQ(num(QStringLiteral("select NSALDO from PARTB where ID = 5")), 70.0);
    // The payment writes no OPERM rows and does not touch the local counter of document type 7.
    // Only the remote database numbers it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPERM")), 0);
    EXPECT_EQ(count(QStringLiteral("select NUM from VIDORDER where CODE = 7")), 0);

    // The remote document: numbered by the remote database, its fixed texts, one line a decree row.
    EXPECT_EQ(remoteDoc.orderId,
              remote->scalar(QStringLiteral("select NUM from COUNTERS where NAME = 'ORDER_ID'")).toInt());
    // The reference number is the remote VIDORDER counter for type 7, and the first one gives
    // "I1/yy".
    EXPECT_EQ(remoteDoc.refNum,
              remote->scalar(QStringLiteral("select NUM from VIDORDER where CODE = 7")).toInt());
    EXPECT_EQ(remoteDoc.ref, QStringLiteral("I1/") + yy);
    // The remote header uses fixed identity values rather than the payer's, with no customer, the
    // remote partida, kind 21, and the full total of 70.
    const QString header = QStringLiteral(
        "select count(*) from NORDERS where ONR = '00' and TYPE_O = 7 and REF = '%1' and INVOICE_NUM = '%1' "
        "and EGN = '6666666666' and DNOM = '6666666666' and BULSTAT = '6666666666' and CUST_ID = 0 and UCODE "
        "= 0 "
        "and KLI_ID = 3 and ARTICLEID = 21 and REGTYPE = 21 and REGID = 20 and AMAUNT_TOTAL = 70 and "
        "CUSTNAME = 'Такси по заявление'");
    EXPECT_EQ(remote->scalar(header.arg(remoteDoc.ref)).toInt(), 1);
    // The basis text is the local number and the payment date, then the payer's EGN, an empty EIK
    // and the name with its trailing blank.
    EXPECT_EQ(
        remote->scalar(QStringLiteral("select OSN from NORDERS")).toString(),
        QStringLiteral("%1/%2 за Егн: 7105051234,ЕИК: , Георги Илиев  ")
            .arg(number, QDate(WorkYear, sys::today().month(), 1).toString(QStringLiteral("dd.MM.yyyy"))));
    // Three remote lines, one per row, each debiting account 7 on partida '3' and crediting
    // account 8 with no partida.
    EXPECT_EQ(remote
                  ->scalar(QStringLiteral("select count(*) from OPER where ONR = '00' and DTCODEANS = 7 and "
                                          "KTCODEANS = 8 and DTPART = '3' and KTPART = '' and KINDOPER = 7 "
                                          "and PKIND = 21 and UCODE = 0 and KTPARTY_ID = 0"))
                  .toInt(),
              3);
    // Remotely the decree id sits on the debit side. The two rows of decree 20 give two lines.
    EXPECT_EQ(remote->scalar(QStringLiteral("select count(*) from OPER where DTPARTY_ID = 20")).toInt(), 2);
    // Both remote sides take the full 70: the partida's and account 7's debit and account 8's
    // credit.
    EXPECT_EQ(remote->scalar(QStringLiteral("select NDEBIT from PARTB where ID = 3")).toDouble(), 70.0);
    EXPECT_EQ(remote->scalar(QStringLiteral("select NKREDIT from ANS where CODE = 8")).toDouble(), 70.0);
    EXPECT_EQ(remote->scalar(QStringLiteral("select NDEBIT from ANS where CODE = 7")).toDouble(), 70.0);

    // The payments name the remote document.
    EXPECT_EQ(pen->scalar(QStringLiteral("select count(*) from NPPAID where ORDER_ID = %1 and PAIDDOC = '%2'")
                              .arg(remoteDoc.orderId)
                              .arg(remoteDoc.ref))
                  .toInt(),
              3);
    // 25 + 15 for decree 20 over its two rows.
    EXPECT_EQ(pen->scalar(QStringLiteral("select sum(PAIDSUMA) from NPPAID where NP_ID = 20")).toDouble(),
              40.0);

    // Told in an information box.
    EXPECT_EQ(rec->messages.last().icon, ui::Icon::Information);
    // The success text opens with the fixed announcement of the posted operation.
    EXPECT_TRUE(rec->lastText().startsWith(QStringLiteral("Осчетоводена е операция ")))
        << rec->lastText().toStdString();

    // The ledgers of both the main and the remote database must pass their consistency checks
    // after the payment.
    EXPECT_TRUE(localFaults().empty()) << localFaults().join(QStringLiteral("\n")).toStdString();
    const QStringList remoteFaults = remote->faults(QStringLiteral("1 = 1"));
    EXPECT_TRUE(remoteFaults.empty()) << remoteFaults.join(QStringLiteral("\n")).toStdString();
}

TEST_F(RemotePenaltyTest, TheVatOfATaxablePaymentIsBookedOnlyInTheMainDatabase) {
    // Without a positive VAT rate the taxable row would book no VAT and the test would prove
    // nothing.
    ASSERT_GT(InstitutionConfig.RDDSRATE, 0);
    penalty::TPenaltyRows rows;
    // One taxable row of 30 on decree 20 at the configured rate.
    rows.AddFromTemp(penalty::PenaltyRowTemp(kind(), QStringLiteral("Платена сума"), QString(), 1, 30, true,
                                             InstitutionConfig.RDDSRATE, QString::number(kLocalPartida)),
                     20);
    const auto doc = pay(rows, target());
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    const double vat = num(QStringLiteral("select AMAUNT_DDS from NORDERS"));
    EXPECT_GT(vat, 0);
    // Locally the row and its VAT give two lines. Remotely there is one line only, but its header
    // repeats the local VAT amount.
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPER")), 2);  // the row and its VAT
    EXPECT_EQ(remote->scalar(QStringLiteral("select count(*) from OPER")).toInt(), 1);
    EXPECT_EQ(remote->scalar(QStringLiteral("select AMAUNT_DDS from NORDERS")).toDouble(), vat);
    // The remote credit and the local partida credit both take the row's full 30.
    EXPECT_EQ(remote->scalar(QStringLiteral("select NKREDIT from ANS where CODE = 8")).toDouble(), 30.0);
    EXPECT_EQ(num(QStringLiteral("select NKREDIT from PARTB where ID = 5")), 30.0);
}

TEST_F(RemotePenaltyTest, WhatCannotBeBookedInAllThreeIsRefusedAndNothingIsWritten) {
    penalty::TPenaltyRows rows;
    addRow(rows, 20, 25);
    addRow(rows, 21, 30);
    // Never opened. Passed as either database, it must give the connection refusal with an empty
    // name.
    fb::Database closed;
    // Each case's before sets up the fault and after undoes it, so every case meets the same data
    // and expectNothingWritten runs on the restored state.
    const struct {
        const char* name;
        std::function<void()> before, after;
        penalty::TRemotePenaltyTarget to;
        fb::Database* penaltyDb;
        QString refusal;  // the text the payment ends with, at its start
    } cases[] = {
        {"the current month closed", [&] { closeMonth(sys::today().month()); }, [&] { closeMonth(0); },
         target(), nullptr, ledger::kClosedMonthText},
        {"a remote account missing",
         {},
         {},
         target(kRemotePartida, 99),
         nullptr,
         penalty::texts::kNoRemoteAccount.arg(99)},
        {"a remote partida missing",
         {},
         {},
         target(98, kRemoteAccount),
         nullptr,
         penalty::texts::kNoRemotePartida.arg(98)},
        {"the remote database out of reach",
         {},
         {},
         {kLocalPartida, kRemotePartida, kRemoteAccount, &closed},
         nullptr,
         penalty::texts::kNoConnection.arg(QString())},
        {"the penalty database out of reach",
         {},
         {},
         target(),
         &closed,
         penalty::texts::kNoConnection.arg(QString())},
        {"a decree paid meanwhile at another desk",
         [&] { pen->exec(QStringLiteral("update NP set PAIDSUMA = 40 where ID = 21")); },
         [&] { pen->exec(QStringLiteral("update NP set PAIDSUMA = 10 where ID = 21")); }, target(), nullptr,
         penalty::texts::kPaidMeanwhile.arg(QStringLiteral("16"), QStringLiteral("05.02.2026"),
                                            QStringLiteral("0.00"))},
        {"a remote account removed once the checks passed",
         [&] {
             // Removed between the checks before the posting and its transaction.
             rec->onMessage = [&](const ui::RecordingUi::Shown&) {
                 if (remote->scalar(QStringLiteral("select count(*) from ANS where CODE = 8")).toInt() == 1)
                     remote->exec(QStringLiteral("delete from ANS where CODE = 8"));
             };
         },
         [&] { rec->onMessage = nullptr; }, target(), nullptr,
         penalty::texts::kNoRemoteAccount.arg(kRemoteAccount)},
    };
    // Messages are cleared per case so lastText() is this case's refusal. An empty message list
    // stops the test, since lastText() would have nothing to read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec->messages.clear();
        if (c.before)
            c.before();
        // Rows of 25 and 30 on decrees 20 and 21 are used for every case.
        EXPECT_FALSE(pay(rows, c.to, c.penaltyDb).has_value());
        ASSERT_FALSE(rec->messages.isEmpty());
        EXPECT_TRUE(rec->lastText().startsWith(c.refusal)) << rec->lastText().toStdString();
        if (c.after)
            c.after();
        expectNothingWritten();
    }
}

// Fails the commit part-way through, in the remote database or in the penalty database, and checks
// that no database keeps anything.
TEST_F(RemotePenaltyTest, AFailureInTheRemoteOrThePenaltyDatabaseLeavesAllThreeAsTheyWere) {
    penalty::TPenaltyRows rows;
    addRow(rows, 20, 25);
    addRow(rows, 21, 30);
    for (OutsideDb* db : {remote.get(), pen.get()}) {
        SCOPED_TRACE(db == remote.get() ? "remote" : "penalty");
        const char* table = db == remote.get() ? "OPER" : "NPPAID";
        const char* column = db == remote.get() ? "NVALUE" : "PAIDSUMA";
        // The check lets the row of 25 through and rejects the row of 30. The posting therefore
        // fails inside that database after some writes, and the whole two-phase commit must roll
        // back.
        db->exec(QStringLiteral("alter table %1 add constraint CK_TEST check (%2 < 26)")
                     .arg(QLatin1String(table), QLatin1String(column)));
        EXPECT_FALSE(pay(rows, target()).has_value());
        EXPECT_TRUE(rec->lastText().startsWith(penalty::texts::kPostingFailed))
            << rec->lastText().toStdString();
        expectNothingWritten();
        // Dropped again so the next loop turn faults only its own database.
        db->exec(QStringLiteral("alter table %1 drop constraint CK_TEST").arg(QLatin1String(table)));
    }
    // The local ledger must still pass its checks after both failed postings.
    EXPECT_TRUE(localFaults().empty()) << localFaults().join(QStringLiteral("\n")).toStdString();
}

// ---------------------------------------------------------------- the windows

TEST_F(RemotePenaltyTest, TheSearchChoosesABaseAndReturnsItsTrimmedDatabase) {
    {
        // The search window opens on base 0 with kind 20 and the kind combo hidden.
        penalty::TfrmSrchRemotePlvF f;
        f.show();
        QApplication::setActiveWindow(&f);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        EXPECT_FALSE(f.cbKind->isVisible());
        EXPECT_TRUE(f.bases->button(0)->isChecked());
        EXPECT_EQ(f.kindId, 20);
        // "Фиш" names no database: it is searched all the same and the server says why it fails.
        f.cbText->setEditText(QStringLiteral("7105051234"));
        // With base 0 the search still runs and ends at once with an error message from the
        // server.
        f.StartClick();
        EXPECT_FALSE(f.searching());
        EXPECT_EQ(rec->messages.last().icon, ui::Icon::Error);
        f.cbText->setEditText(QString());
        // Choosing base 1 switches to kind 21 and to the base's database, returned without the
        // blanks the settings padded it with.
        f.bases->button(1)->click();  // "ЗДП"
        EXPECT_EQ(f.kindId, kKind);
        EXPECT_EQ(f.baseIndex(), 1);
        EXPECT_EQ(f.databaseName(), pen->path);
        f.cbText->setFocus();
        testsupport::typeText(f.cbText->lineEdit(), QStringLiteral("7105051234"));
        testsupport::pressEnter();
        // The search runs in the background, so the test waits up to a minute for it to finish
        // with one row.
        QTRY_VERIFY_WITH_TIMEOUT(!f.searching() && f.rowCount() == 1, 60000);
        // The person comes back with the name in upper case.
        EXPECT_EQ(f.recordOfRow(0)->Name, QStringLiteral("ГЕОРГИ ИЛИЕВ"));
        f.lv->setFocus();
        f.lv->setCurrentCell(0, 0);
        // Enter on the chosen row accepts the dialog and fills the base's person id and the
        // matching local customer.
        testsupport::pressEnter();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(f.penaltyPersonId, 1);
        // count() here reads the single CUST_ID value, not a count.
        EXPECT_EQ(f.localCustId, count(QStringLiteral("select CUST_ID from CUSTOMERS where C21 = 1")));
    }
    // Cancelled: the ids 0, the name empty, the base as it was.
    rec->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    // Preset to non-zero values and a non-empty path so the test sees a cancel zero the ids and
    // clear the path while the base index stays as given.
    int p = 9, k = 9, l = 9, base = 7;
    QString path = QStringLiteral("x");
    EXPECT_FALSE(penalty::PickRemotePenaltyPayer(p, k, l, path, base));
    EXPECT_EQ(p + k + l, 0);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(base, 7);
}

TEST_F(RemotePenaltyTest, ThePaymentWindowTakesDecreesAndPostsIntoTheThree) {
    // count() reads the smallest customer id, used as the window's local customer.
    const int local = count(QStringLiteral("select min(CUST_ID) from CUSTOMERS"));
    penalty::TfrmInvPenaltyRemotePlvF f(1, kKind, local, pen->path, kLocalPartida, kRemotePartida,
                                        kRemoteAccount, 1);
    // Open attaches to the remote database named by the settings and loads the decrees of person
    // 1.
    ASSERT_TRUE(f.Open()) << rec->lastText().toStdString();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Плащания на глоби и санкции"));
    EXPECT_EQ(f.localCreditAccount(), fees);
    ASSERT_EQ(f.decrees().size(), 2u);
    // The row dialog proposes what is left and credits the local budget partida, confirmed with Enter.
    f.askRow = [&](const penalty::TPenaltyRow& row, double taken, int& vat) {
        penalty::TfrmInvRowPenaltyRemotePlvF d(kKind, kLocalPartida, fees, row, taken);
        // The due text names decree 16 of 05.02.2026 and its issuer's short name.
        EXPECT_EQ(d.edDue->text(), QStringLiteral("сума по N:16/05.02.2026 по КАТ"));
        d.show();
        QApplication::setActiveWindow(&d);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        for (int i = 0; i < 10 && d.isVisible(); ++i) testsupport::pressEnter();
        vat = d.vat() ? 1 : 0;
        return d.result() == QDialog::Accepted;
    };
    // Row 1 is decree 21, so the taken row is the 30 left of 40 due with 10 paid.
    f.gridDecrees->setCurrentRow(1);
    f.TakeDecreeClick();
    ASSERT_EQ(f.rows().rows().size(), 1u);
    EXPECT_EQ(f.rows().rows()[0].value, 30.0);
    EXPECT_EQ(f.rows().rows()[0].part, QStringLiteral("5"));
    EXPECT_EQ(f.rows().rows()[0].codeAns, fees);
    EXPECT_EQ(f.rows().rows()[0].articleId, kKind);

    // The accounts dialog is answered by filling the TDT global with cash-order-only accounts and
    // closing it. The returned Accepted is what the window acts on.
    rec->dialogHandlers.push_back([&](QDialog& d) {
        TDT = accounts(kDocPkoOnly);
        d.reject();
        return int(QDialog::Accepted);
    });
    f.PostClick();
    // One document is posted in each of the three databases, and the window's rows are emptied
    // afterwards.
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS where KLI_ID = 5")), 1)
        << rec->lastText().toStdString();
    EXPECT_EQ(remote->scalar(QStringLiteral("select count(*) from NORDERS where TYPE_O = 7")).toInt(), 1);
    EXPECT_EQ(pen->scalar(QStringLiteral("select count(*) from NPPAID where NP_ID = 21")).toInt(), 1);
    EXPECT_TRUE(f.rows().rows().empty());
    f.reject();

    // A remote database that cannot be opened ends the opening with its message.
    Tremote_penalty.Remote_main_db = QStringLiteral("/nowhere/main.fdb");
    penalty::TfrmInvPenaltyRemotePlvF g(1, kKind, local, pen->path, kLocalPartida, kRemotePartida,
                                        kRemoteAccount, 1);
    EXPECT_FALSE(g.Open());
    EXPECT_TRUE(
        rec->lastText().startsWith(penalty::texts::kNoConnection.arg(QStringLiteral("/nowhere/main.fdb"))));
}

// ---------------------------------------------------------------- killed between the phases

int countIn(const QString& path, const QString& sql) {
    // Each call opens its own attachment, so it reads only what other attachments have committed.
    fb::Database db;
    db.open(testsupport::connectParams(path));
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    return fb::Query(tr, sql).scalar().toInt();
}

// All statements run in one transaction committed at the end, so a failing statement commits none
// of them.
void execIn(const QString& path, const QStringList& statements) {
    fb::Database db;
    db.open(testsupport::connectParams(path));
    fb::Transaction tr(db);
    tr.start();
    for (const QString& sql : statements) fb::Query(tr, sql).exec();
    tr.commit();
}

// Runs the helper desk program in its remote mode and waits up to three minutes. Standard output
// and error are joined into *output for failure messages.
std::pair<QProcess::ExitStatus, int> runRemoteDesk(const QStringList& args, QString* output) {
    QProcess desk;
    desk.start(QStringLiteral(ZV_PENALTYPAYDESK), QStringList{QStringLiteral("remote")} + args);
    EXPECT_TRUE(desk.waitForFinished(180000));
    *output = QString::fromLocal8Bit(desk.readAllStandardOutput() + desk.readAllStandardError());
    return {desk.exitStatus(), desk.exitCode()};
}

TEST(RemotePenaltyPaymentKill, KilledBetweenThePhasesIsWholeOrAbsentInTheThreeAfterTheNextStart) {
    // The main database and both outside ones are created fresh, so the counts below hold only
    // this test's documents.
    const QString mainPath = testsupport::freshDatabase(QStringLiteral("remkillmain"));
    const QString penPath = testsupport::freshExternalDatabase(QStringLiteral("penalty1"));
    const QString remotePath = testsupport::freshExternalDatabase(QStringLiteral("remote"));
    const int year = sys::today().year();
    execIn(mainPath,
           {QStringLiteral("insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '5011', '', "
                           "'5011', 'Каса', 1)"),
            QStringLiteral("insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '7041', '', "
                           "'7041', 'Приходи от глоби', 0)"),
            QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME) values (1, '', '', "
                           "'Платец')")});
    // Account codes are generated by the main database, so they are read back by the account
    // number.
    const auto code = [&](const char* ans) {
        return countIn(mainPath,
                       QStringLiteral("select CODE from Ans where ANS = '%1'").arg(QLatin1String(ans)));
    };
    // Local budget partida 5 under the fees account found above.
    execIn(mainPath,
           {QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (5, %1, '00', 'Глоби')")
                .arg(code("7041"))});
    // Decree 10 with 100 due and nothing paid, in the base's penalty database.
    execIn(penPath,
           {QStringLiteral("insert into CUSTOMERS (CUST_ID, NAME) values (1, 'Платец')"),
            QStringLiteral(
                "insert into NP (ID, NPNUM, CUST_ID, SUMATOPAY, PAIDSUMA) values (10, 1, 1, 100, 0)")});
    // The same remote accounts 7 and 8 and partida 3 as the fixture builds.
    execIn(remotePath,
           {QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values "
                           "(7, '00', '7000', '', '7000', 'Глоби', 1, 1)"),
            QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR) values "
                           "(8, '00', '7001', '', '7001', 'Приходи', 0)"),
            QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (3, 7, '00', 'Глоби')")});
    const QStringList databases{mainPath, penPath, remotePath};
    // The three database paths, then decree 10, customer 1, the cash and fees codes, the year,
    // local partida 5, remote partida 3 and remote account 8.
    const QStringList payment =
        databases + QStringList{QStringLiteral("10"),          QStringLiteral("1"),
                                QString::number(code("5011")), QString::number(code("7041")),
                                QString::number(year),         QStringLiteral("5"),
                                QStringLiteral("3"),           QStringLiteral("8")};
    QString output;
    // die-between makes the helper crash once the three databases are prepared and the main one
    // has committed.
    EXPECT_EQ(runRemoteDesk(payment + QStringList{QStringLiteral("die-between")}, &output).first,
              QProcess::CrashExit)
        << output.toStdString();
    // The desk's database committed it, and is never left in limbo: the other two wait.
    for (const QString& path : databases)
        EXPECT_EQ(fb::ListLimbo(testsupport::connectParams(path)).size(), path == mainPath ? 0u : 1u);

    // recover runs the helper's start-up recovery, which must decide every prepared transaction.
    const auto [status, exit] = runRemoteDesk(databases + QStringList{QStringLiteral("recover")}, &output);
    EXPECT_EQ(status, QProcess::NormalExit);
    EXPECT_EQ(exit, 0) << output.toStdString();
    for (const QString& path : databases)
        EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty());
    // Whether the killed payment survived or not, the three databases must agree. Each helper
    // payment is 25, so the local credit is 25 times the number of documents.
    const int documents = countIn(mainPath, QStringLiteral("select count(*) from NORDERS"));
    EXPECT_EQ(countIn(remotePath, QStringLiteral("select count(*) from NORDERS")), documents);
    EXPECT_EQ(countIn(penPath, QStringLiteral("select count(*) from NPPAID")), documents);
    EXPECT_EQ(countIn(mainPath, QStringLiteral("select cast(NKREDIT as integer) from PARTB where ID = 5")),
              25 * documents);

    // A payment that runs to its end afterwards is kept in the three.
    EXPECT_EQ(runRemoteDesk(payment + QStringList{QStringLiteral("pay")}, &output).second, 0)
        << output.toStdString();
    EXPECT_EQ(countIn(mainPath, QStringLiteral("select count(*) from NORDERS")), documents + 1);
    EXPECT_EQ(countIn(remotePath, QStringLiteral("select count(*) from NORDERS")), documents + 1);
    // The newest payment row set belongs to one document, paying decree 10 once.
    EXPECT_EQ(
        countIn(penPath, QStringLiteral("select count(*) from NPPAID where ORDER_ID = (select max(ORDER_ID) "
                                        "from NPPAID)")),
        1);
    // The remote partida's debit grows by 25 per document, the killed one included if it was kept.
    EXPECT_EQ(countIn(remotePath, QStringLiteral("select cast(NDEBIT as integer) from PARTB where ID = 3")),
              25 * (documents + 1));
}

// A remote invoice payment killed between the phases of its commit, its desk database committed
// and the other two left prepared, with the remote accounting database away: nothing of the desk's
// database waits for it, so the desk's next invoice payment, which needs only the desk's database,
// posts at once with the next numbers and no message of the killed payment; once the remote
// database is back, its attachment decides the killed payment there, and it is whole in the three.
TEST_F(RemotePenaltyTest,
       WhileTheRemoteDatabaseIsAwayTheDesksNextPaymentPostsAndTheKilledOneIsWholeOnceItIsBack) {
    // The test keeps no attachment of the databases the desk dies in (the embedded engine).
    desk->disconnect();
    datam = nullptr;
    remoteDb.close();
    pen->db.close();
    remote->db.close();
    QString output;
    // The killed payment here is an invoice payment ("invoice"), with decree 20 and the fixture's
    // own codes and partidas.
    const auto [status, exit] = runRemoteDesk(
        {dbPath, pen->path, remote->path, QStringLiteral("20"), QStringLiteral("1"), QString::number(cash),
         QString::number(fees), QString::number(WorkYear), QString::number(kLocalPartida),
         QString::number(kRemotePartida), QString::number(kRemoteAccount), QStringLiteral("die-between"),
         QStringLiteral("invoice")},
        &output);
    ASSERT_EQ(status, QProcess::CrashExit) << exit << ": " << output.toStdString();
    const QString away = remote->path + QStringLiteral(".away");
    // The remote database file is renamed away so no attachment can reach it. The guard renames it
    // back if the test stops early.
    ASSERT_TRUE(QFile::rename(remote->path, away));
    auto back = qScopeGuard([&] { QFile::rename(away, remote->path); });
    // Reconnecting the desk must succeed with only the main and penalty databases reachable.
    desk->connect();
    datam = &desk->datam();
    ASSERT_TRUE(datam->db.isConnected()) << rec->lastText().toStdString();
    pen->db.open(testsupport::connectParams(pen->path));
    // The main database committed its share before the crash, so nothing in it waits for the
    // absent remote database.
    EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(dbPath)).empty());
    // The killed payment's document id was drawn and kept: the next document takes the next one.
    const int lastOrder = count(QStringLiteral("select max(ORDER_ID) from NORDERS"));

    // An ordinary taxable fee payment of 2 that touches only the main database.
    TFeeRows rows;
    rows.AddFromTemp(rowOf(feetest::kTaxable, 2));
    TFeePosting posting(document(rows), accounts(kDocInvoiceAndPko), InstitutionConfig.RDDSRATE);
    // PreparePosting shows the refusal or runs Prepare, and the posting must go through without
    // the remote database.
    ASSERT_TRUE(desk::PreparePosting(posting.Refusal(), [&](fb::Transaction& tr) { posting.Prepare(tr); }))
        << rec->lastText().toStdString();
    EXPECT_TRUE(PostFeeDocumentInteractive(posting).has_value()) << rec->lastText().toStdString();
    // No message may name the absent remote database.
    for (const QString& text : rec->texts()) EXPECT_FALSE(text.contains(remote->path)) << text.toStdString();
    // The next document takes the id right after the killed payment's.
    EXPECT_EQ(count(QStringLiteral("select max(ORDER_ID) from NORDERS")), lastOrder + 1);
    // The write transaction is ended and nothing new waits in limbo in the main database.
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(dbPath)).empty());

    // Back: the remote database's next attachment decides its share as the desk's database did.
    back.dismiss();
    ASSERT_TRUE(QFile::rename(away, remote->path));
    // Opening an attachment to the returned remote database lets it settle its prepared share, as
    // the main database decided it.
    remote->db.open(testsupport::connectParams(remote->path));
    for (const QString& path : {dbPath, pen->path, remote->path})
        EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty()) << path.toStdString();
    // The main database holds the killed payment's document and the fee document, and the remote
    // one holds the payment's.
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS where REGTYPE = 0")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS")), 2);
    EXPECT_EQ(remote->scalar(QStringLiteral("select count(*) from NORDERS")).toInt(), 1);
}

// The annulment of a remote model's invoice writes the main database and the base's penalty
// database in one two-phase commit, and the remote accounting database not at all: killed between
// the phases, after the next start the reversing document, the invoice's annulment, the budget
// partida taken back and the negative payment row are all there or none is.
TEST(RemotePenaltyInvoiceReversalKill, KilledBetweenThePhasesIsWholeOrAbsentInBothAfterTheNextStart) {
    const QString mainPath = testsupport::freshDatabase(QStringLiteral("reminvkillmain"));
    const QString penPath = testsupport::freshExternalDatabase(QStringLiteral("penalty1"));
    const QString remotePath = testsupport::freshExternalDatabase(QStringLiteral("remote"));
    const int year = sys::today().year();
    execIn(
        mainPath,
        {QStringLiteral("insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '5011', '', "
                        "'5011', 'Каса', 1)"),
         QStringLiteral("insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '7041', '', "
                        "'7041', 'Приходи от глоби', 0)"),
         QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME) values (1, '', '', "
                        "'Платец')"),
         QStringLiteral("update or insert into CFG (ID, INVFROMNUM, INVTONUM) values (1, 1, 999999) matching "
                        "(ID)")});
    const auto code = [&](const char* ans) {
        return countIn(mainPath,
                       QStringLiteral("select CODE from Ans where ANS = '%1'").arg(QLatin1String(ans)));
    };
    execIn(mainPath,
           {QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (5, %1, '00', 'Глоби')")
                .arg(code("7041"))});
    execIn(penPath,
           {QStringLiteral("insert into CUSTOMERS (CUST_ID, NAME) values (1, 'Платец')"),
            QStringLiteral(
                "insert into NP (ID, NPNUM, CUST_ID, SUMATOPAY, PAIDSUMA) values (10, 1, 1, 100, 0)")});
    execIn(remotePath,
           {QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values "
                           "(7, '00', '7000', '', '7000', 'Глоби', 1, 1)"),
            QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR) values "
                           "(8, '00', '7001', '', '7001', 'Приходи', 0)"),
            QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (3, 7, '00', 'Глоби')")});
    const QStringList databases{mainPath, penPath, remotePath};
    const QStringList desk =
        databases + QStringList{QStringLiteral("10"),          QStringLiteral("1"),
                                QString::number(code("5011")), QString::number(code("7041")),
                                QString::number(year),         QStringLiteral("5"),
                                QStringLiteral("3"),           QStringLiteral("8")};
    QString output;
    // A full invoice payment first: one valid invoice and one remote document to annul.
    ASSERT_EQ(runRemoteDesk(desk + QStringList{QStringLiteral("pay-invoice")}, &output).second, 0)
        << output.toStdString();
    ASSERT_EQ(countIn(mainPath, QStringLiteral("select count(*) from INVOICES where ISVALID = 1")), 1);
    const int remoteDocuments = countIn(remotePath, QStringLiteral("select count(*) from NORDERS"));
    ASSERT_EQ(remoteDocuments, 1);

    // The annulment crashes after the main database committed. Only the penalty database was a
    // second party, so only it holds a prepared transaction and the remote database holds none.
    EXPECT_EQ(runRemoteDesk(desk + QStringList{QStringLiteral("annul-invoice-die-between")}, &output).first,
              QProcess::CrashExit)
        << output.toStdString();
    EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(mainPath)).empty());
    EXPECT_EQ(fb::ListLimbo(testsupport::connectParams(penPath)).size(), 1u);
    EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(remotePath)).empty());

    const auto [status, exit] = runRemoteDesk(databases + QStringList{QStringLiteral("recover")}, &output);
    EXPECT_EQ(status, QProcess::NormalExit);
    EXPECT_EQ(exit, 0) << output.toStdString();
    for (const QString& path : databases)
        EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty());
    // Checks that the reversing document, the void invoice and the negative payment row with no
    // order id are all present, annulled times each. The local partida's balance must be 25 for
    // each invoice still valid, and remote documents must match positive payment rows.
    const auto expectWhole = [&](int annulled) {
        EXPECT_EQ(
            countIn(mainPath,
                    QStringLiteral("select count(*) from NORDERS where AMAUNT_TOTAL < 0 and KLI_ID = 5")),
            annulled);
        EXPECT_EQ(countIn(mainPath, QStringLiteral("select count(*) from INVOICES where ISVALID = 0")),
                  annulled);
        EXPECT_EQ(
            countIn(penPath, QStringLiteral("select count(*) from NPPAID where PAIDSUMA < 0 and ORDER_ID is "
                                            "null")),
            annulled);
        EXPECT_EQ(countIn(mainPath, QStringLiteral("select cast(NSALDO as integer) from PARTB where ID = 5")),
                  25 * countIn(mainPath, QStringLiteral("select count(*) from INVOICES where ISVALID = 1")));
        // The remote accounting database has the payments' documents only.
        EXPECT_EQ(countIn(remotePath, QStringLiteral("select count(*) from NORDERS")),
                  countIn(penPath, QStringLiteral("select count(*) from NPPAID where PAIDSUMA > 0")));
    };
    // The recovery either kept the annulment (1) or dropped it (0), and the checks must hold for
    // whichever it was.
    const int annulled =
        countIn(mainPath, QStringLiteral("select count(*) from NORDERS where AMAUNT_TOTAL < 0"));
    EXPECT_LE(annulled, 1);
    expectWhole(annulled);

    // A payment and an annulment run to their end afterwards are kept in both.
    EXPECT_EQ(runRemoteDesk(desk + QStringList{QStringLiteral("pay-invoice")}, &output).second, 0)
        << output.toStdString();
    EXPECT_EQ(runRemoteDesk(desk + QStringList{QStringLiteral("annul-invoice")}, &output).second, 0)
        << output.toStdString();
    expectWhole(annulled + 1);
    EXPECT_EQ(countIn(remotePath, QStringLiteral("select count(*) from NORDERS")), remoteDocuments + 1);
}

// ---------------------------------------------------------------- the annulment

class RemotePenaltyReversalTest : public RemotePenaltyTest {
  protected:
    // A cash order paying 60.00 of decree 20 and 10.00 of decree 21; its document.
    int payOrder() {
        // Decree 20 takes its full 60 due and decree 21 takes 10 of the 30 left, for a total of
        // 70.
        penalty::TPenaltyRows rows;
        addRow(rows, 20, 60);
        addRow(rows, 21, 10);
        const auto doc = pay(rows, target());
        EXPECT_TRUE(doc.has_value()) << rec->lastText().toStdString();
        // The payment's messages are cleared so the test reads only the annulment's. A failed
        // payment gives order 0.
        rec->messages.clear();
        return doc ? doc->orderId : 0;
    }
    penalty::TPenaltyReversalTarget reversalTarget(int remoteAccount = kRemoteAccount) {
        // The annulment works on the remote model with the fixture's penalty database and the
        // remote target with the given account.
        penalty::TPenaltyReversalTarget t;
        t.model = &TPenaltyModel::Remote();
        t.penaltyDb = &pen->db;
        t.remote = target(kRemotePartida, remoteAccount);
        return t;
    }
    std::optional<ledger::PostedDocument> annul(const penalty::TPenaltyReversalTarget& t, int order,
                                                QString* newNumber = nullptr) {
        // The cash order is loaded, and the reversal prepared, in a main-database transaction
        // committed before the interactive posting.
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        // The annulment keeps the address of t, so t must outlive the posting.
        TReversalPosting p(LoadCashOrderForReversal(tr, order, InstitutionConfig.RDDSRATE),
                           penalty::PenaltyCashOrderAnnulment(&t));
        // Both dates are set to today before Prepare, and the remote OSN text expects today's
        // date.
        p.documentDate = p.serverDate = sys::today();
        p.Prepare(tr);
        tr.commit();
        auto doc = PostReversalInteractive(p);
        if (newNumber)
            *newNumber = p.number;
        return doc;
    }
    // What the three databases hold.
    QString state() {
        // One string of local document and line counts, local document numbers, the local
        // partida's credit, the remote document count, the remote partida's debit and the count of
        // payment rows. Equal before and after means no database changed.
        return text(QStringLiteral(
                   "select (select count(*) from NORDERS) || '/' || (select count(*) from OPER) "
                   "|| '/' || (select list(PKO_NUM, ',') from NORDERS) || '/' || (select "
                   "NKREDIT from PARTB where ID = 5) from RDB$DATABASE")) +
               QStringLiteral("/%1/%2/%3")
                   .arg(remote->scalar(QStringLiteral("select count(*) from NORDERS")).toInt())
                   .arg(remote->scalar(QStringLiteral("select NDEBIT from PARTB where ID = 3")).toDouble())
                   .arg(pen->scalar(QStringLiteral("select count(*) from NPPAID")).toInt());
    }
    // Writes the settings file the annulment window reads and points the RemotePenaltyIniPath
    // global at it. The caller restores that global.
    void writeSettings() {
        IniFile ini;
        ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Remote_zdp_db"), pen->path);
        ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Remote_main_db"), remote->path);
        ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
        ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Password"), QStringLiteral("masterkey"));
        ini.writeInteger(QStringLiteral("LocalPenalty"), QStringLiteral("zdp_id"), kLocalPartida);
        ini.writeInteger(QStringLiteral("Rpenalty"), QStringLiteral("rzdp_id"), kRemotePartida);
        ini.writeInteger(QStringLiteral("Rpenalty"), QStringLiteral("rzdp_7_id"), kRemoteAccount);
        RemotePenaltyIniPath = folder + QStringLiteral("/RemotePenalty.ini");
        ASSERT_TRUE(ini.save(RemotePenaltyIniPath));
    }
};

TEST_F(RemotePenaltyReversalTest, ACashOrderIsAnnulledInTheThreeDatabasesAtOnce) {
    const int order = payOrder();
    const penalty::TPenaltyReversalTarget t = reversalTarget();
    QString number;
    const auto doc = annul(t, order, &number);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    // The success text opens with the annulment notice followed by the posted operation, and
    // carries the document's number.
    EXPECT_TRUE(rec->lastText().startsWith(QStringLiteral("Документът е анулиран! Осчетоводена е операция")));
    EXPECT_TRUE(rec->lastText().contains(QStringLiteral("[Документ N: ")));
    const QString yy = QString::number(WorkYear % 100).rightJustified(2, QLatin1Char('0'));

    // The local document takes back the base's budget partida.
    const testsupport::Params id{{QStringLiteral("id"), doc->orderId}};
    // The local reversing reference starts with P and ends with the two-digit year.
    EXPECT_TRUE(doc->ref.startsWith(QLatin1Char('P')) && doc->ref.endsWith(QStringLiteral("/") + yy))
        << doc->ref.toStdString();
    // The reversal is a single local order on partida 5 for -70, with kind 21 kept.
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS where ORDER_ID = :id and KLI_ID = 5 and "
                                   "ARTICLEID = 21 and REGTYPE = 21 and TYPE_O = 1 and AMAUNT_TOTAL = -70"),
                    id),
              1);
    // Two lines of the reversal kind 5, one for each paid decree line, both on partida '5'.
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where ORDER_ID = :id and KINDOPER = 5 and "
                                   "PKIND = 21 and KTPART = '5'"),
                    id),
              2);
    // 70 paid and 70 taken back leave the local partida's balance at 0.
    EXPECT_EQ(num(QStringLiteral("select NSALDO from PARTB where ID = 5")), 0.0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPERM")), 0);

    // The remote reversing document: its own number, the texts the annulment keeps.
    const QString remoteRef =
        remote->scalar(QStringLiteral("select REF from NORDERS where TYPE_O = 5")).toString().trimmed();
    // The remote reversal is the remote counter's second number, after the payment's I1.
    EXPECT_EQ(remoteRef, QStringLiteral("I2/") + yy);
    // The remote reversing header has its reference as invoice number, the remote partida, -70,
    // kind 21 and no cash-order number.
    EXPECT_EQ(
        remote
            ->scalar(QStringLiteral("select count(*) from NORDERS where TYPE_O = 5 and INVOICE_NUM = REF "
                                    "and KLI_ID = 3 and AMAUNT_TOTAL = -70 and ARTICLEID = 21 and "
                                    "coalesce(PKO_NUM, '') = ''"))
            .toInt(),
        1);
    // The person of the local order, as the annulment window shows it.
    const auto personText = [&](const char* column) {
        return text(
            QStringLiteral("select trim(%1) from CUSTOMERS where CUST_ID = :p").arg(QLatin1String(column)),
            {{QStringLiteral("p"), person}});
    };
    // The basis text is the new local number, today's date, EGN, Bulstat and name, cut to 80
    // characters.
    EXPECT_EQ(remote->scalar(QStringLiteral("select OSN from NORDERS where TYPE_O = 5")).toString(),
              QStringLiteral("%1/%2 за Егн: %3,Булстат: %4, %5  ")
                  .arg(number.trimmed(), sys::today().toString(QStringLiteral("dd.MM.yyyy")),
                       personText("EGN"), personText("BULSTAT"), personText("NAME"))
                  .left(80));
    // Two negative remote lines of kind 5, one per decree, carrying decree ids 20 and 21.
    EXPECT_EQ(
        remote
            ->scalar(QStringLiteral("select count(*) from OPER o join NORDERS n on n.ORDER_ID = o.ORDER_ID "
                                    "where n.TYPE_O = 5 and o.KINDOPER = 5 and o.NVALUE < 0 and "
                                    "o.DTPARTY_ID in (20, 21)"))
            .toInt(),
        2);
    // 70 debited and 70 taken back leave the remote partida's balance at 0.
    EXPECT_EQ(remote->scalar(QStringLiteral("select NSALDO from PARTB where ID = 3")).toDouble(), 0.0);

    // The payment rows name the remote reversing document.
    const int remoteId =
        remote->scalar(QStringLiteral("select ORDER_ID from NORDERS where TYPE_O = 5")).toInt();
    // Two negative payment rows, one per decree, name the remote reversing document.
    EXPECT_EQ(
        pen->scalar(QStringLiteral("select count(*) from NPPAID where PAIDSUMA < 0 and ORDER_ID = %1 and "
                                   "PAIDDOC = '%2'")
                        .arg(remoteId)
                        .arg(remoteRef))
            .toInt(),
        2);
    // 60 + 10 paid and 60 + 10 taken back sum to 0.
    EXPECT_EQ(pen->scalar(QStringLiteral("select sum(PAIDSUMA) from NPPAID")).toDouble(), 0.0);
    EXPECT_TRUE(localFaults().empty()) << localFaults().join(QStringLiteral("\n")).toStdString();
    const QStringList remoteFaults = remote->faults(QStringLiteral("1 = 1"));
    EXPECT_TRUE(remoteFaults.empty()) << remoteFaults.join(QStringLiteral("\n")).toStdString();
}

// A remote account missing in the remote database refuses the annulment inside the posting, and
// nothing is written anywhere.
TEST_F(RemotePenaltyReversalTest, AFailureInTheRemoteDatabaseLeavesEveryDatabaseAsItWas) {
    const int order = payOrder();
    const QString before = state();
    // Account 99 does not exist remotely. The refusal text must match exactly, and state() must be
    // unchanged.
    const penalty::TPenaltyReversalTarget t = reversalTarget(99);
    EXPECT_FALSE(annul(t, order).has_value());
    EXPECT_EQ(rec->lastText(), penalty::texts::kNoRemoteAccount.arg(99));
    EXPECT_EQ(state(), before);
}

// The base of an order is found from the order: its kind and the local partida it credited.
TEST_F(RemotePenaltyReversalTest, TheBaseOfAnOrderIsItsKindAndItsPartida) {
    // A copy of the settings global with two more bases filled in, a blank Remote_nar_db with
    // nar_id 6 and a named Remote_sales_db with sales_id 7, so the global is left untouched.
    TRemotePenalty r = Tremote_penalty;
    r.Remote_nar_db = QStringLiteral(" ");
    r.nar_id = 6;
    r.Remote_sales_db = QStringLiteral("sales.fdb");
    r.sales_id = 7;
    // Kind and partida together must match a base: kind 21 goes only with partida 5. The last two
    // cases match their bases and are refused for that base's missing settings, a blank database
    // name or no remote partida.
    const struct {
        int kind, kliId;
        QString refusal;
    } cases[] = {
        {21, kLocalPartida, QString()},
        {21, 6, penalty::revtexts::kNotOfItsBase.arg(21).arg(6)},
        {24, kLocalPartida, penalty::revtexts::kNotOfItsBase.arg(24).arg(kLocalPartida)},
        {20, 0, penalty::revtexts::kNotOfItsBase.arg(20).arg(0)},
        {22, 6, penalty::revtexts::kNoRemoteDbName},
        {23, 7, penalty::revtexts::kNoRemotePartida},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const penalty::TRemoteBase b = penalty::RemoteBaseOfOrder(c.kind, c.kliId, r);
        EXPECT_EQ(b.refusal, c.refusal);
    }
    // The accepted base returns the penalty database path without the blanks around it in the
    // settings, and the fixture's remote partida and account.
    const penalty::TRemoteBase b = penalty::RemoteBaseOfOrder(21, kLocalPartida, r);
    EXPECT_EQ(b.penaltyDatabase, pen->path);
    EXPECT_EQ(b.target.remotePartida, kRemotePartida);
    EXPECT_EQ(b.target.remoteAccount, kRemoteAccount);
}

// The window reads the settings file, connects both databases and annuls with Enter; a second
// press finds no lines.
TEST_F(RemotePenaltyReversalTest, TheWindowAnnulsWithEnterFromTheSettingsFile) {
    const int order = payOrder();
    // The path global is saved here and restored at the end of the test.
    const QString saved = RemotePenaltyIniPath;
    writeSettings();
    // Cleared so the window must read the settings from the file just written.
    Tremote_penalty = TRemotePenalty{};  // read again by the window
    {
        TfrmPkoAnPenaltyRemotePlvF w(order);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Анулиране на ПКО"));
        // One empty field and Enter, which posts the annulment.
        testsupport::typeIntoFields(w, {QString()});
        ASSERT_TRUE(w.posted.has_value()) << rec->lastText().toStdString();
        // A second press on the same window finds no lines left to annul.
        w.btnReverse->click();
        EXPECT_EQ(rec->lastText(), reversaltexts::kNoLines);
    }
    // Exactly one remote reversal, and the base's payments sum back to 0.
    EXPECT_EQ(remote->scalar(QStringLiteral("select count(*) from NORDERS where TYPE_O = 5")).toInt(), 1);
    EXPECT_EQ(pen->scalar(QStringLiteral("select sum(PAIDSUMA) from NPPAID")).toDouble(), 0.0);

    // An order whose partida is not its base's is refused before anything is written.
    const int other = payOrder();
    // The second order is moved to partida 6, which does not belong to kind 21's base.
    exec(QStringLiteral("update NORDERS set KLI_ID = 6 where ORDER_ID = :o"), {{QStringLiteral("o"), other}});
    const QString before = state();
    {
        // The refusal comes before any write, so state() is unchanged.
        TfrmPkoAnPenaltyRemotePlvF w(other);
        w.btnReverse->click();
        EXPECT_FALSE(w.posted.has_value());
        EXPECT_EQ(rec->lastText(), penalty::revtexts::kNotOfItsBase.arg(21).arg(6));
    }
    EXPECT_EQ(state(), before);
    RemotePenaltyIniPath = saved;
}

// ---------------------------------------------------------------- another desk's commit in limbo

// Two desks on the tests' server. The first reached the desk's database through a relay of its
// own computer (a connection string of its own) and was killed between the phases of a remote
// payment: the desk's database committed it, the penalty and the remote accounting databases hold
// their shares prepared, and the relay is gone, so that nobody reaches the desk's database by the
// name the commit's journal gives it. This desk reaches every database by its own names.
class RemotePenaltyLimboTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Needs a running database server. Without one the test is skipped with the reason given.
        QString why;
        if (!server.start(&why))
            GTEST_SKIP() << why.toStdString();
        // The main database is reached by its connection string on the server, like the two
        // outside databases.
        mainPath = server.freshDatabase(QStringLiteral("limbomain"));
        main = server.connectionString(mainPath);
        pen = server.connectionString(testsupport::freshExternalDatabase(QStringLiteral("penalty1")));
        remote = server.connectionString(testsupport::freshExternalDatabase(QStringLiteral("remote")));
        // The desk is built without connecting so the data below is in place before its start-up
        // recovery runs.
        desk = std::make_unique<testsupport::DeskFixture>(
            testsupport::DeskFixture::Options{.connect = false, .database = main});
        for (const char* sql :
             {"insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '5011', '', '5011', 'Каса', "
              "1)",
              "insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '7041', '', '7041', "
              "'Приходи', 0)",
              "insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME) values (1, '', '', 'Платец')"})
            desk->exec(QString::fromUtf8(sql));
        // The generated codes of the cash and fees accounts, used as the debit and credit of the
        // payments.
        cash = desk->scalar(QStringLiteral("select CODE from Ans where ANS = '5011'")).toInt();
        fees = desk->scalar(QStringLiteral("select CODE from Ans where ANS = '7041'")).toInt();
        desk->exec(QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (5, :a, '00', 'Глоби')"),
                   {{QStringLiteral("a"), fees}});
        // Decree 10 is the one the first desk pays, and decree 11 the one this desk pays, each
        // with 100 due.
        execIn(pen, {QStringLiteral("insert into CUSTOMERS (CUST_ID, NAME) values (1, 'Платец')"),
                     QStringLiteral("insert into NP (ID, NPNUM, CUST_ID, SUMATOPAY, PAIDSUMA) values "
                                    "(10, 1, 1, 100, 0)"),
                     QStringLiteral("insert into NP (ID, NPNUM, CUST_ID, SUMATOPAY, PAIDSUMA) values "
                                    "(11, 2, 1, 100, 0)")});
        execIn(remote, {QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) "
                                       "values (7, '00', '7000', '', '7000', 'Глоби', 1, 1)"),
                        QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR) values "
                                       "(8, '00', '7001', '', '7001', 'Приходи', 0)"),
                        QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (3, 7, '00', "
                                       "'Глоби')")});
        // This desk is at work before the first desk's payment: its start found nothing to decide.
        desk->connect();
        // This desk connects before the first desk's payment, so its start has nothing to decide.
        ASSERT_TRUE(Datam->db.isConnected()) << rec->lastText().toStdString();
        CurUserId = 1;
        penDb.open(testsupport::connectParams(pen));
        remoteDb.open(testsupport::connectParams(remote));
        // The annulment window reads the base and the remote database from the settings file.
        savedIniPath = RemotePenaltyIniPath;
        IniFile ini;
        ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Remote_zdp_db"), pen);
        ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Remote_main_db"), remote);
        ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
        ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Password"), QStringLiteral("masterkey"));
        ini.writeInteger(QStringLiteral("LocalPenalty"), QStringLiteral("zdp_id"), kLocalPartida);
        ini.writeInteger(QStringLiteral("Rpenalty"), QStringLiteral("rzdp_id"), kRemotePartida);
        ini.writeInteger(QStringLiteral("Rpenalty"), QStringLiteral("rzdp_7_id"), kRemoteAccount);
        RemotePenaltyIniPath = desk->folder + QStringLiteral("/RemotePenalty.ini");
        ASSERT_TRUE(ini.save(RemotePenaltyIniPath));
    }
    void TearDown() override {
        // Resets the user, the settings path and global, and the outside attachments before the
        // desk goes.
        CurUserId = 0;
        if (!savedIniPath.isNull())
            RemotePenaltyIniPath = savedIniPath;
        Tremote_penalty = TRemotePenalty{};
        penDb.close();
        remoteDb.close();
        desk.reset();
    }

    // Static versions of the file-level helpers that take connection strings on the test server.
    static void execIn(const QString& connection, const QStringList& statements) {
        fb::Database db;
        db.open(testsupport::connectParams(connection));
        fb::Transaction tr(db);
        tr.start();
        for (const QString& sql : statements) fb::Query(tr, sql).exec();
        tr.commit();
    }
    static int countIn(const QString& connection, const QString& sql) {
        fb::Database db;
        db.open(testsupport::connectParams(connection));
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        return fb::Query(tr, sql).scalar().toInt();
    }

    // The first desk's payment of decree 10 through the relay, killed between the phases; false
    // when it was not.
    bool killFirstDeskBetweenThePhases() {
        // The relay gives the main database a second name through another port. The first desk's
        // journal records that name, which disappears when the relay object ends.
        testsupport::TcpRelay relay(server.port());
        viaRelay = QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(mainPath);
        QProcess first;
        first.start(
            QStringLiteral(ZV_PENALTYPAYDESK),
            {QStringLiteral("remote"), viaRelay, pen, remote, QStringLiteral("10"), QStringLiteral("1"),
             QString::number(cash), QString::number(fees), QString::number(WorkYear), QStringLiteral("5"),
             QStringLiteral("3"), QStringLiteral("8"), QStringLiteral("die-between")});
        // A desk that does not start in a minute reports false rather than waiting for a crash
        // that cannot come.
        if (!first.waitForStarted(60000))
            return false;
        const qint64 pid = first.processId();
        const bool finished = first.waitForFinished(180000);
        const QString said =
            QString::fromLocal8Bit(first.readAllStandardOutput() + first.readAllStandardError());
        // Recorded as a failure here, and also returned as false, so the caller stops.
        EXPECT_TRUE(finished && first.exitStatus() == QProcess::CrashExit) << said.toStdString();
        // The server lets go of the dead desk's attachments: their shares wait in limbo, run by no
        // program.
        QDeadlineTimer deadline(60000);
        // The dead process's attachments are looked up in each database's own monitoring table by
        // its process id.
        for (fb::Database* db : {&penDb, &remoteDb}) {
            for (;;) {
                fb::Transaction tr(*db, fb::Isolation::ReadCommitted);
                tr.start();
                const int left =
                    fb::Query(
                        tr, QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$REMOTE_PID = :p"))
                        .bind(QStringLiteral("p"), static_cast<int>(pid))
                        .scalar()
                        .toInt();
                tr.commit();
                if (left == 0)
                    break;
                if (deadline.hasExpired())
                    return false;
                QThread::msleep(20);
            }
        }
        // The relay is destroyed on return, so nobody can reach the main database by the name the
        // first desk used.
        return finished && first.exitStatus() == QProcess::CrashExit;
    }

    // A press of the payment window paying 20.00 of decree 11 of the same base.
    std::optional<ledger::PostedDocument> pay() {
        // The same kind as the fixture's payments, built by hand since this fixture is not the fee
        // desk.
        TPenaltyKind kind;
        kind.id = kKind;
        kind.name = penalty::texts::kRemoteCaption;
        kind.isEnabled = 1;
        kind.accR7 = fees;
        penalty::TPenaltyRows rows;
        // One row of 20 for decree 11, without VAT, crediting local partida 5.
        rows.AddFromTemp(penalty::PenaltyRowTemp(kind, QStringLiteral("Платена сума по док.N: 2"), QString(),
                                                 1, 20, false, 0, QString::number(kLocalPartida)),
                         11);
        penalty::TPenaltyPaymentInput in;
        in.penaltyPersonId = 1;
        in.custId = 1;
        in.name = QStringLiteral("Платец");
        in.date = QDate(WorkYear, sys::today().month(), 1);
        in.dateText = in.date.toString(QStringLiteral("dd.MM.yyyy"));
        in.month = in.date.month();
        in.serverDate = sys::today();
        in.lastDecree = 11;
        in.paymentKind = kPayCash;
        // The debit side is the cash account 5011, for a cash order only.
        TDTRec dt;
        dt.KindDoc = kDocPkoOnly;
        dt.KindPaiment = kPayCash;
        dt.DtCode = cash;
        dt.DtAns = dt.DtSins = QStringLiteral("5011");
        // VAT rate 0 and the fixture's own attachments to the penalty and remote databases.
        penalty::TPenaltyPosting posting(
            TPenaltyModel::Remote(), kind, in, rows.rows(), dt, 0, &penDb,
            penalty::TRemotePenaltyTarget{kLocalPartida, kRemotePartida, kRemoteAccount, &remoteDb});
        // A refusal must reach the user as a message. Anything thrown out of the press fails the
        // test instead.
        try {
            {
                fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
                tr.start();
                posting.Prepare(tr);
                tr.commit();
            }
            return penalty::PostPenaltyPaymentInteractive(posting);
        } catch (const std::exception& e) {
            // A database error or a refusal the press did not show itself.
            ADD_FAILURE() << "escaped the press: " << e.what();
        }
        return std::nullopt;
    }
    // A press of the annulment window of the cash order `order` (what escapes a window's press
    // reaches the application's last handler, which shows it as a message of its own).
    bool annul(int order) {
        // One empty field and Enter, as in the reversal window test. posted is set only when the
        // annulment went through.
        TfrmPkoAnPenaltyRemotePlvF w(order);
        testsupport::typeIntoFields(w, {QString()});
        return w.posted.has_value();
    }
    // The documents of the desk's database, read on the desk's own attachment: a new one would
    // run the recovery first.
    int deskDocuments() {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        const int n = fb::Query(tr, QStringLiteral("select count(*) from NORDERS")).scalar().toInt();
        tr.commit();
        return n;
    }
    size_t limboIn(const QString& connection) {
        // Prepared transactions the database reports, read on a fresh attachment.
        return fb::ListLimbo(testsupport::connectParams(connection)).size();
    }

    testsupport::FirebirdServer server;
    // Records every message the code under test shows, instead of showing it.
    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
    // main, pen and remote are connection strings on the test server. viaRelay is the name the
    // first desk used.
    QString mainPath, main, pen, remote, viaRelay, savedIniPath;
    int cash = 0, fees = 0;
    fb::Database penDb, remoteDb;
};

// The remote reads before the posting of a payment and of a cash order's annulment meet the share
// the first desk left in limbo: each press is refused as the posting refuses a row in limbo, in a
// warning, naming the desk's database as this desk names it (never by the first desk's relay),
// and writes nothing; once the next start's recovery has decided the share by the desk's
// database, the next press of each posts in the three.
TEST_F(RemotePenaltyLimboTest,
       AShareInLimboMetByTheRemoteReadsRefusesThePressNamingTheDesksDatabaseAsThisDeskDoes) {
    // This desk pays decree 11 before the crash, giving an order for the annulment press.
    const std::optional<ledger::PostedDocument> paid = pay();
    ASSERT_TRUE(paid.has_value()) << rec->lastText().toStdString();
    ASSERT_TRUE(killFirstDeskBetweenThePhases());
    // The first desk's main share is committed while its penalty and remote shares wait. The main
    // database holds this desk's payment and the first desk's.
    ASSERT_EQ(limboIn(main), 0u);
    ASSERT_EQ(limboIn(pen), 1u);
    ASSERT_EQ(limboIn(remote), 1u);
    const int documents = deskDocuments();
    ASSERT_EQ(documents, 2);  // this desk's payment and the first desk's

    const struct {
        const char* name;
        std::function<bool()> press;
    } presses[] = {
        {"a payment", [&] { return pay().has_value(); }},
        {"a cash order's annulment", [&] { return annul(paid->orderId); }},
    };
    // The refusal text names the main database by this desk's own connection string. The 3 is
    // passed to InLimboText as it stands.
    const QString refusal =
        ledger::JoinSentences(QStringLiteral("Документът не е записан."), fb::InLimboText({main}, 3));
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        rec->messages.clear();
        // Each press must fail with a warning whose text is exactly the limbo refusal.
        EXPECT_FALSE(p.press());
        ASSERT_FALSE(rec->messages.isEmpty());
        EXPECT_EQ(rec->messages.last().icon, ui::Icon::Warning);
        EXPECT_EQ(rec->lastText().toStdString(), refusal.toStdString());
        // No message may name the first desk's relay.
        for (const QString& text : rec->texts()) EXPECT_FALSE(text.contains(viaRelay)) << text.toStdString();
        // After the refusal nothing is written, the write transaction is ended, and the prepared
        // shares still wait.
        EXPECT_FALSE(Datam->trWrite.isActive());
        EXPECT_EQ(deskDocuments(), documents);
        EXPECT_EQ(limboIn(pen), 1u);
        EXPECT_EQ(limboIn(remote), 1u);
    }

    // The desk program's next start decides the share by the desk's database: the first desk's
    // payment is whole in the three, and nothing of the refused presses is anywhere.
    desk->disconnect();
    desk->connect();
    ASSERT_TRUE(Datam->db.isConnected()) << rec->lastText().toStdString();
    for (const QString& c : {main, pen, remote}) EXPECT_EQ(limboIn(c), 0u) << c.toStdString();
    // The first desk's payment is whole in all three and nothing of the refused presses remains.
    EXPECT_EQ(desk->scalar(QStringLiteral("select count(*) from NORDERS")).toInt(), 2);
    EXPECT_EQ(countIn(pen, QStringLiteral("select count(*) from NPPAID where NP_ID = 10")), 1);
    EXPECT_EQ(countIn(pen, QStringLiteral("select count(*) from NPPAID where NP_ID = 11")), 1);
    EXPECT_EQ(countIn(remote, QStringLiteral("select count(*) from NORDERS")), 2);

    // With the limbo cleared both presses post, each writing into the main, penalty and remote
    // databases.
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        rec->messages.clear();
        EXPECT_TRUE(p.press()) << rec->lastText().toStdString();
    }
    // Two more local documents: the payment and the annulment.
    EXPECT_EQ(desk->scalar(QStringLiteral("select count(*) from NORDERS")).toInt(), 4);
    // Decree 11 has three rows, 20 paid earlier, 20 paid now and -20 annulled, so the sum stays
    // 20.
    EXPECT_EQ(countIn(pen, QStringLiteral("select count(*) from NPPAID where NP_ID = 11")), 3);
    EXPECT_EQ(
        countIn(pen, QStringLiteral("select cast(sum(PAIDSUMA) as integer) from NPPAID where NP_ID = 11")),
        20);
    // Two more remote documents: the payment and the annulment's remote reversal.
    EXPECT_EQ(countIn(remote, QStringLiteral("select count(*) from NORDERS")), 4);
}
}  // namespace
