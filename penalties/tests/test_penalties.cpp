// Fines and sanctions of penalty models 0 and 1: the person search in a penalty database, the link
// to a local person, and the payment posted in the main database with its record in the penalty
// database in one two-phase commit.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <atomic>
#include <map>
#include <thread>

#include "cashdesk/tests/feefixture.h"
#include "foundation/base/inifile.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/settings.h"
#include "foundation/shell/modules.h"
#include "ledger/tests/ledgercheck.h"
#include "penalties/frminvpenaltyf.h"
#include "penalties/frmpenaltyreversal.h"
#include "penalties/frmsrchf.h"
#include "penalties/penaltymodules.h"
#include "penalties/penaltypayment.h"
#include "penalties/penaltyreversal.h"
#include "penalties/penaltysearch.h"
#include "platform/fb/codec.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/service.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "tests/support/keyboard.h"

namespace {

using penalty::SearchType;
using penalty::TPenaltyModel;

constexpr int kKind0 = 20;   // model 0, penalty.sql
constexpr int kKind21 = 21;  // model 0, penalty21.sql
constexpr int kKind1 = 22;   // model 1, penalty1.sql

// A penalty database of the test with its own statements.
struct PenaltyDb {
    QString path;
    fb::Database db;
    explicit PenaltyDb(const QString& kind) : path(testsupport::freshExternalDatabase(kind)) {
        db.open(testsupport::connectParams(path));
    }
    void exec(const QString& sql, const std::vector<std::pair<QString, fb::Value>>& params = {}) {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, sql);
        for (const auto& [n, v] : params) q.bind(n, v);
        q.exec();
        q.close();
        tr.commit();
    }
    fb::Value scalar(const QString& sql) {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, sql);
        const fb::Value v = q.scalar();
        q.close();
        tr.commit();
        return v;
    }
};

class PenaltyTest : public feetest::FeeDeskTest {
  protected:
    void SetUp() override {
        FeeDeskTest::SetUp();
        p0 = std::make_unique<PenaltyDb>(QStringLiteral("penalty"));
        p21 = std::make_unique<PenaltyDb>(QStringLiteral("penalty21"));
        p1 = std::make_unique<PenaltyDb>(QStringLiteral("penalty1"));
        addKind(kKind0, QStringLiteral("Глоби по НП"), p0->path);
        addKind(kKind21, QStringLiteral("Глоби с фиш"), p21->path);
        addKind(kKind1, QStringLiteral("Наказателни постановления"), p1->path);

        // Model 0: persons, decrees numbered by text, where one was sent.
        p0->exec(QStringLiteral("insert into STREETS (ID, STREETALLNAME) values (1, 'ул. Шипка')"));
        p0->exec(QStringLiteral(
            "insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME, REGIONCODE, NASMECODE, ADDR, CUSTTYPE, "
            "RVID, "
            "STREETS) values (1, '8001010008', '', 'Иван Петров', '17', '56784', 'бл. 5', 1, 0, 1)"));
        p0->exec(
            QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME, REGIONCODE, NASMECODE, ADDR, "
                           "CUSTTYPE, RVID, "
                           "STREETS) values (2, '', '131234567', 'Иванов и син ООД', '17', '56784', 'ул. "
                           "Роза 1', 2, 3, 1)"));
        p0->exec(QStringLiteral(
            "insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME, CUSTTYPE, RVID) values (3, '', '', "
            "'O''Hara Петрова', 1, 0)"));
        p0->exec(QStringLiteral("insert into KINDSANCTION (ID, NAME) values (1, 'Глоба')"));
        p0->exec(QStringLiteral("insert into KINDSENDEDTO (ID, NAME) values (1, 'НАП')"));
        p0->exec(
            QStringLiteral("insert into NP (ID, NPNUM, NPDATE, ACTNUM, CUST_ID, KINDSANCTION_ID, SUMATOPAY, "
                           "PAIDSUMA) values "
                           "(10, 'НП-15', '2026-02-03', 'А-7', 1, 1, 100, 20)"));
        p0->exec(
            QStringLiteral("insert into NP (ID, NPNUM, NPDATE, ACTNUM, CUST_ID, KINDSANCTION_ID, SUMATOPAY, "
                           "PAIDSUMA) values "
                           "(11, 'НП-16', '2026-02-04', 'А-8', 1, 1, 50, 50)"));
        p0->exec(
            QStringLiteral("insert into NPSENT (ID, NP_ID, SENTDATE, KINDSENDEDTO_ID) values (1, 11, "
                           "'2026-03-01', 1)"));

        // Kind 21: persons of their own shape and duties.
        p21->exec(
            QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME, TYP, ADDR, ADDR_NUM) values "
                           "(1, '7501011234', "
                           "'', 'Мария Иванова', 2, 'ул. Вит ', '12')"));
        p21->exec(
            QStringLiteral("insert into DUTIES (ID, CUST_ID, NPNUM, NPDATE, SANCTIONNAME, SUMATOPAY, "
                           "PAIDSUMA) values (30, 1, 'Ф-1', '2026-01-10', 'Фиш', 40, 0)"));

        // Model 1: persons with streets, integer numbers, payments with the document's id.
        p1->exec(QStringLiteral("insert into STREETS (ID, STREETALLNAME) values (1, 'ул. Шипка')"));
        p1->exec(QStringLiteral("insert into STREETS (ID, STREETALLNAME) values (2, null)"));
        p1->exec(QStringLiteral(
            "insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME, ADDR, CUSTTYPE, RVID, STREETS) values (1, "
            "'8001010008', '', 'Иван Петров', '5', 1, 0, 1)"));
        p1->exec(
            QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME, ADDR, CUSTTYPE, RVID, "
                           "STREETS) values (2, '7001011111', '', 'Петър Без Улица', '9', 1, 0, 99)"));
        p1->exec(
            QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME, ADDR, CUSTTYPE, RVID, "
                           "STREETS) values (3, '7001012222', '', 'Стоян Без Име', 'бл. 1', 1, 0, 2)"));
        p1->exec(
            QStringLiteral("insert into MASTERENT (ID, SHORTNAME, NAME) values (1, 'КАТ', 'Пътна полиция')"));
        p1->exec(
            QStringLiteral("insert into NP (ID, NPNUM, NPDATE, ACTNUM, CUST_ID, MASTERENT_ID, SUMATOPAY, "
                           "PAIDSUMA, VIOLATION) "
                           "values (20, 15, '2026-02-03', 7, 1, 1, 60, 0, 'Превишена скорост')"));
    }
    void TearDown() override {
        p0.reset();
        p21.reset();
        p1.reset();
        FeeDeskTest::TearDown();
    }
    void addKind(int id, const QString& name, const QString& path) {
        exec(QStringLiteral("insert into PENALTYKIND (ID, NAME, ISENABLED, ACC_R7, DBPATH, DBUSERNAME, "
                            "DBUSERPASS) values (:id, :n, 1, :acc, :p, 'SYSDBA', 'masterkey')"),
             {{QStringLiteral("id"), id},
              {QStringLiteral("n"), name},
              {QStringLiteral("acc"), fees},
              {QStringLiteral("p"), path}});
    }
    TPenaltyKind kind(int id) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        return LoadPenaltyKind(tr, id).value_or(TPenaltyKind{});
    }
    // Model 1 keeps no month turnovers of account pairs.
    QStringList faults() {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        ledgertest::LedgerCheck check;
        check.operMDocuments = QStringLiteral("n.REGTYPE <> %1").arg(kKind1);
        return ledgertest::LedgerFaults(tr, check);
    }

    // The rows a search finds, through the search thread.
    std::vector<penalty::TSrchCust> search(const TPenaltyModel& model, int kindId, SearchType type,
                                           const QString& text, bool anywhere, QString* refusal) {
        std::vector<penalty::TSrchCust> found;
        const auto statement = penalty::SearchStatement(model, kindId, type, text, anywhere, refusal);
        if (!statement)
            return found;
        penalty::TChildThread thread(PenaltyDatabaseParams(kind(kindId)), model, *statement);
        QMutex lock;
        QObject::connect(
            &thread, &penalty::TChildThread::rowFound, &thread,
            [&](const penalty::TSrchCust& c) {
                QMutexLocker l(&lock);
                found.push_back(c);
            },
            Qt::DirectConnection);
        QObject::connect(
            &thread, &penalty::TChildThread::searchFailed, &thread, [&](const QString& t) { *refusal = t; },
            Qt::DirectConnection);
        thread.start();
        EXPECT_TRUE(thread.wait(60000));
        return found;
    }

    // The payment of the rows, as the window posts it after the accounts dialog.
    std::optional<ledger::PostedDocument> pay(const TPenaltyModel& model, int kindId,
                                              const penalty::TPenaltyRows& rows, int kindDoc,
                                              int penaltyPerson, fb::Database* penaltyDb) {
        penalty::TPenaltyPaymentInput in;
        in.penaltyPersonId = penaltyPerson;
        in.custId = person;
        in.egn = feetest::kEgn;
        in.name = QStringLiteral("Иван Петров");
        in.dateText = QDate(WorkYear, sys::today().month(), 1).toString(QStringLiteral("dd.MM.yyyy"));
        in.month = sys::today().month();
        in.serverDate = sys::today();
        in.danCode = QStringLiteral("01");
        in.lastDecree = rows.rows().empty() ? 0 : rows.rows().back().decreeId;
        EXPECT_EQ(penalty::PenaltyPaymentRefusal(in, rows), QString());
        penalty::TPenaltyPosting posting(model, kind(kindId), in, rows.rows(), accounts(kindDoc),
                                         InstitutionConfig.RDDSRATE, penaltyDb);
        EXPECT_EQ(posting.Refusal(), QString());
        {
            fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
            tr.start();
            posting.Prepare(tr);
            tr.commit();
        }
        auto doc = penalty::PostPenaltyPaymentInteractive(posting);
        number = posting.number();
        return doc;
    }
    void addRow(penalty::TPenaltyRows& rows, int kindId, int decree, double amount) {
        rows.AddFromTemp(penalty::PenaltyRowTemp(kind(kindId), QStringLiteral("Платена сума по НП"),
                                                 QString(), 1, amount, false, 0),
                         decree);
    }
    void expectNothingPosted() {
        EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS")), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from OPER")), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from INVOICES")), 0);
        for (PenaltyDb* db : {p0.get(), p21.get(), p1.get()})
            EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from NPPAID")).toInt(), 0);
    }

    std::unique_ptr<PenaltyDb> p0, p21, p1;
    QString number;
};

// ---------------------------------------------------------------- search

TEST_F(PenaltyTest, EachSearchTypeFindsByItsBoundText) {
    const struct {
        const char* name;
        const TPenaltyModel& model;
        int kind;
        SearchType type;
        QString text;
        bool anywhere;
        QStringList names;  // found, in order
        QString refusal;
    } cases[] = {
        {"model 0 by EGN",
         TPenaltyModel::Model0(),
         kKind0,
         SearchType::Egn,
         QStringLiteral(" 8001010008 "),
         false,
         {QStringLiteral("Иван Петров")},
         QString()},
        {"model 0 by BULSTAT",
         TPenaltyModel::Model0(),
         kKind0,
         SearchType::Bulstat,
         QStringLiteral("131234567"),
         false,
         {QStringLiteral("Иванов и син ООД")},
         QString()},
        {"model 0 by the beginning of the name, in any case",
         TPenaltyModel::Model0(),
         kKind0,
         SearchType::Name,
         QStringLiteral("иван"),
         false,
         {QStringLiteral("Иван Петров"), QStringLiteral("Иванов и син ООД")},
         QString()},
        {"model 0 by a part of the name anywhere",
         TPenaltyModel::Model0(),
         kKind0,
         SearchType::Name,
         QStringLiteral("петров"),
         true,
         {QStringLiteral("O'Hara Петрова"), QStringLiteral("Иван Петров")},
         QString()},
        {"a quote in the text is only a letter",
         TPenaltyModel::Model0(),
         kKind0,
         SearchType::Name,
         QStringLiteral("o'hara"),
         false,
         {QStringLiteral("O'Hara Петрова")},
         QString()},
        {"model 0 by decree number",
         TPenaltyModel::Model0(),
         kKind0,
         SearchType::Decree,
         QStringLiteral("НП-15"),
         false,
         {QStringLiteral("Иван Петров")},
         QString()},
        {"model 0 by statement number",
         TPenaltyModel::Model0(),
         kKind0,
         SearchType::Act,
         QStringLiteral("А-8"),
         false,
         {QStringLiteral("Иван Петров")},
         QString()},
        {"model 0 nothing found",
         TPenaltyModel::Model0(),
         kKind0,
         SearchType::Egn,
         QStringLiteral("' or 1=1 --"),
         false,
         {},
         QString()},
        {"kind 21 by EGN in its own shape",
         TPenaltyModel::Model0(),
         kKind21,
         SearchType::Egn,
         QStringLiteral("7501011234"),
         false,
         {QStringLiteral("Мария Иванова")},
         QString()},
        {"kind 21 has no number search",
         TPenaltyModel::Model0(),
         kKind21,
         SearchType::Decree,
         QStringLiteral("Ф-1"),
         false,
         {},
         penalty::texts::kNoNumbersOf21},
        {"model 1 by name: upper-cased, with its street",
         TPenaltyModel::Model1(),
         kKind1,
         SearchType::Name,
         QStringLiteral("иван"),
         false,
         {QStringLiteral("ИВАН ПЕТРОВ")},
         QString()},
        {"model 1 never finds a person without his street",
         TPenaltyModel::Model1(),
         kKind1,
         SearchType::Egn,
         QStringLiteral("7001011111"),
         false,
         {},
         QString()},
        {"model 1 by decree number",
         TPenaltyModel::Model1(),
         kKind1,
         SearchType::Decree,
         QStringLiteral("15"),
         false,
         {QStringLiteral("ИВАН ПЕТРОВ")},
         QString()},
        {"model 1 by statement number",
         TPenaltyModel::Model1(),
         kKind1,
         SearchType::Act,
         QStringLiteral(" 7"),
         false,
         {QStringLiteral("ИВАН ПЕТРОВ")},
         QString()},
        {"model 1 refuses a number that is no number",
         TPenaltyModel::Model1(),
         kKind1,
         SearchType::Decree,
         QStringLiteral("15 or 1=1"),
         false,
         {},
         penalty::texts::kDigitsOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString refusal;
        const auto found = search(c.model, c.kind, c.type, c.text, c.anywhere, &refusal);
        EXPECT_EQ(refusal, c.refusal);
        QStringList names;
        for (const auto& f : found) names << f.Name;
        EXPECT_EQ(names, c.names);
    }
    // What a found person carries.
    QString refusal;
    const auto firm = search(TPenaltyModel::Model0(), kKind0, SearchType::Bulstat,
                             QStringLiteral("131234567"), false, &refusal);
    ASSERT_EQ(firm.size(), 1u);
    EXPECT_EQ(firm[0].Id, 2);
    EXPECT_EQ(firm[0].CustType, 3);  // a foreign person is kept as 3
    EXPECT_EQ(firm[0].RVid, 3);
    EXPECT_EQ(firm[0].Addr, QStringLiteral("ул. Роза 1"));
    const auto fish = search(TPenaltyModel::Model0(), kKind21, SearchType::Egn, QStringLiteral("7501011234"),
                             false, &refusal);
    ASSERT_EQ(fish.size(), 1u);
    EXPECT_EQ(fish[0].Addr, QStringLiteral("ул. Вит 12"));
    EXPECT_EQ(fish[0].CustType, 3);
    const auto street = search(TPenaltyModel::Model1(), kKind1, SearchType::Egn, QStringLiteral("8001010008"),
                               false, &refusal);
    ASSERT_EQ(street.size(), 1u);
    EXPECT_EQ(street[0].Addr, QStringLiteral("ул. Шипка 5"));
    const auto noName = search(TPenaltyModel::Model1(), kKind1, SearchType::Egn, QStringLiteral("7001012222"),
                               false, &refusal);
    ASSERT_EQ(noName.size(), 1u);
    EXPECT_EQ(noName[0].Addr, QStringLiteral(" бл. 1"));
}

// The address a person of a database with streets is taken with: its street once.
TEST(PenaltyStreetAddress, TheStreetIsWrittenOnceBeforeTheAddress) {
    const struct {
        const char *street, *address, *shown;
    } cases[] = {
        {"ул. Шипка", "5", "ул. Шипка 5"},
        {"ул. \"Марица\"", "ул. \"Марица\" 3", "ул. \"Марица\" 3"},
        {"ул. \"Марица\"", "гр. Пловдив, ул. \"Марица\" 3", "гр. Пловдив, ул. \"Марица\" 3"},
        {"ул. Шипка", "УЛ. ШИПКА 5", "УЛ. ШИПКА 5"},
        {"ул. Вит", "ул. Витоша 3", "ул. Вит ул. Витоша 3"},
        {"ул. \"Марица\"", "бул. \"Марица\" 3", "ул. \"Марица\" бул. \"Марица\" 3"},
        {"", "бл. 1", " бл. 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(penalty::StreetAddress(QString::fromUtf8(c.street), QString::fromUtf8(c.address)),
                  QString::fromUtf8(c.shown));
    }
}

TEST_F(PenaltyTest, TheSearchWindowStopsMidwayAndSearchesAgain) {
    constexpr int kMany = 400;
    {
        fb::Transaction tr(p0->db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(
            tr, QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME, CUSTTYPE) values (:id, "
                               "'', '', :n, 1)"));
        for (int i = 0; i < kMany; ++i)
            q.bind(QStringLiteral("id"), 100 + i)
                .bind(QStringLiteral("n"), QStringLiteral("Стоянов %1").arg(i))
                .exec();
        tr.commit();
    }
    penalty::TfrmSrchF f;
    f.show();
    // No kind chosen: no search.
    f.cbText->setEditText(QStringLiteral("Стоянов"));
    f.StartClick();
    EXPECT_EQ(rec->lastText(), penalty::texts::kNoDatabase);
    EXPECT_FALSE(f.searching());

    f.cbKind->setCurrentIndex(f.cbKind->findData(kKind0));
    EXPECT_EQ(f.kindId, kKind0);
    f.cbType->setCurrentIndex(int(SearchType::Name));
    f.cbText->setEditText(QStringLiteral("Стоянов"));
    f.StartClick();
    EXPECT_TRUE(f.searching());
    EXPECT_FALSE(f.actStart->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(f.rowCount() >= 3, 60000);
    f.StopClick();
    EXPECT_FALSE(f.searching());
    EXPECT_TRUE(f.actStart->isEnabled());
    EXPECT_FALSE(f.actStop->isEnabled());
    const int stoppedAt = f.rowCount();
    EXPECT_LT(stoppedAt, kMany);
    // The stop has waited for the thread: whatever it had sent is already queued.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.rowCount(), stoppedAt);  // nothing arrives after the stop

    f.StartClick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.searching(), 120000);
    EXPECT_EQ(f.rowCount(), kMany);
    EXPECT_EQ(f.lbStatus->text(), QStringLiteral("%1  намерени").arg(kMany));
    ASSERT_NE(f.recordOfRow(0), nullptr);

    // A database that does not open leaves the window idle with the server's error.
    exec(QStringLiteral("update PENALTYKIND set DBPATH = '/nowhere/np.fdb' where ID = :id"),
         {{QStringLiteral("id"), kKind0}});
    f.KindChanged();
    f.StartClick();
    EXPECT_FALSE(f.searching());
    EXPECT_EQ(rec->messages.last().icon, ui::Icon::Error);
    f.reject();
}

TEST_F(PenaltyTest, TheSearchWindowIsWorkedFromTheKeyboardAndReturnsTheThree) {
    penalty::TfrmSrchF f;
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.cbKind->setCurrentIndex(f.cbKind->findData(kKind0));
    f.cbType->setCurrentIndex(int(SearchType::Egn));
    f.cbText->setFocus();
    testsupport::typeText(f.cbText->lineEdit(), QStringLiteral("8001010008"));
    testsupport::pressEnter();  // Enter in the search text starts the search
    QTRY_VERIFY_WITH_TIMEOUT(!f.searching() && f.rowCount() == 1, 60000);
    f.lv->setFocus();
    f.lv->setCurrentCell(0, 0);
    testsupport::pressEnter();  // Enter in the list chooses
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.penaltyPersonId, 1);
    EXPECT_EQ(f.kindId, kKind0);
    // The fixture's person has the same EGN but a BULSTAT the penalty person has not: a new one.
    EXPECT_EQ(f.localCustId, count(QStringLiteral("select CUST_ID from CUSTOMERS where C20 = 1")));
    EXPECT_NE(f.localCustId, person);
}

TEST_F(PenaltyTest, TheRowDialogIsConfirmedWithEnter) {
    const penalty::TPenaltyRow row{
        10, QStringLiteral("Глоба"), QStringLiteral("НП-15"), QStringLiteral("03.02.2026"), 100, 20, 80};
    penalty::TfrmInvRowPenaltyF f(TPenaltyModel::Model0(), kind(kKind0), row, 30);
    EXPECT_EQ(f.edDue->text(), QStringLiteral("сума по НП N:НП-15/03.02.2026"));
    EXPECT_EQ(f.edPrice->value(), 50.0);  // what the document's rows leave of the decree
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    for (int i = 0; i < 10 && f.isVisible(); ++i) testsupport::pressEnter();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Ttemp.Value, 50.0);
    EXPECT_EQ(Ttemp.CodeAns, fees);
    EXPECT_EQ(Ttemp.Article_id, kKind0);

    penalty::TfrmInvRowPenaltyPlvF m(kind(kKind1), row, 0);
    EXPECT_EQ(m.edDue->text(), QStringLiteral("сума по N:НП-15/03.02.2026 по Глоба"));
    EXPECT_EQ(m.edText->text(), QStringLiteral("Платена сума по док.N: НП-15/03.02.2026 по Глоба "));
}

TEST_F(PenaltyTest, TheRecentTextsKeepTenAndTheListIsSavedAndAppended) {
    const QString mru = QStringLiteral("\\Software\\Tamrel\\BasesFind\\FindResourceBasesMRU");
    sys::writeUserValue(mru, QStringLiteral("MRUList"), QString());
    {
        penalty::TfrmSrchF f;
        f.cbKind->setCurrentIndex(f.cbKind->findData(kKind0));
        f.cbType->setCurrentIndex(int(SearchType::Egn));
        const auto searchFor = [&](const QString& text) {
            f.cbText->setEditText(text);
            f.StartClick();
            QTRY_VERIFY_WITH_TIMEOUT(!f.searching(), 60000);
        };
        for (int i = 0; i < 10; ++i) searchFor(QStringLiteral("текст %1").arg(i));
        EXPECT_EQ(sys::readUserValue(mru, QStringLiteral("MRUList"), QString()).toString(),
                  QStringLiteral("jihgfedcba"));
        searchFor(QStringLiteral("ТЕКСТ 3"));  // the same text in other letter case
        EXPECT_EQ(sys::readUserValue(mru, QStringLiteral("MRUList"), QString()).toString(),
                  QStringLiteral("djihgfecba"));
        searchFor(QStringLiteral("8001010008"));  // an eleventh text takes the least recently used letter
        EXPECT_EQ(sys::readUserValue(mru, QStringLiteral("MRUList"), QString()).toString(),
                  QStringLiteral("adjihgfecb"));
        EXPECT_EQ(sys::readUserValue(mru, QStringLiteral("a"), QString()).toString(),
                  QStringLiteral("8001010008"));
        ASSERT_EQ(f.rowCount(), 1);

        // "Запази като..." writes the list anew as a text file; "Запази" appends to it.
        const QString path = testsupport::scratchDir() + QStringLiteral("/found.lst");
        rec->fileNames.push_back(path);
        f.SaveAsClick();
        const QString txt = testsupport::scratchDir() + QStringLiteral("/found.txt");
        QFile file(txt);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString once = fb::fromWin1251(file.readAll());
        file.close();
        EXPECT_TRUE(once.contains(QStringLiteral("8001010008                     ")));
        EXPECT_TRUE(once.contains(QStringLiteral("Иван Петров")));
        // Headed by the moment it was written, as the system writes moments.
        const QRegularExpressionMatch heading =
            QRegularExpression(
                QStringLiteral("\r\n\\*\\*\\* Егн \\[дан\\.N:\\] \\(([0-9]{2}\\.[0-9]{2}\\.[0-9]{4}) "
                               "([0-9]{2}:[0-9]{2}:[0-9]{2})\\) \\*\\*\\*\r\n"))
                .match(once);
        ASSERT_TRUE(heading.hasMatch()) << once.left(80).toStdString();
        EXPECT_TRUE(QDate::fromString(heading.captured(1), QStringLiteral("dd.MM.yyyy")).isValid());
        EXPECT_TRUE(QTime::fromString(heading.captured(2), QStringLiteral("hh:mm:ss")).isValid());
        f.SaveClick();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(fb::fromWin1251(file.readAll()).count(QStringLiteral("Иван Петров")), 2);
        f.reject();
    }
    // The next window offers the ten texts as they were read.
    penalty::TfrmSrchF g;
    EXPECT_EQ(g.cbText->count(), 10);
    EXPECT_EQ(g.cbText->itemText(0), QStringLiteral("8001010008"));
}

// ---------------------------------------------------------------- the local person

// Two desks choosing the same found person at once make one local person of it: the second desk
// waits for the first under the kind's row and then finds the first desk's link.
TEST_F(PenaltyTest, AFoundPersonChosenAtTwoDesksAtOnceBecomesOneLocalPerson) {
    penalty::TSrchCust found;
    found.Id = 9;
    found.Name = QStringLiteral("НОВО ЛИЦЕ");
    found.CustType = 1;
    const int persons = count(QStringLiteral("select count(*) from CUSTOMERS"));
    fb::Transaction first(datam->db, fb::Isolation::ReadCommitted);
    first.start();
    const int made = penalty::LinkFoundPerson(first, kKind0, found, QStringLiteral("00"));
    std::atomic<int> other{0};
    QString failure;
    std::thread desk([&] {
        try {
            fb::Database db;
            db.open(testsupport::connectParams(dbPath));
            fb::Transaction tr(db, fb::Isolation::ReadCommitted);
            fb::RunWriteTransaction(
                tr, [&](int) { other = penalty::LinkFoundPerson(tr, kKind0, found, QStringLiteral("00")); });
        } catch (const fb::Error& e) {
            failure = e.message();
        } catch (const RuleError& e) {
            failure = e.message();
        }
    });
    // The other desk is let in once it waits for the kind's row.
    const bool waited = testsupport::waitForRunningStatement(testsupport::connectParams(dbPath), 20000);
    first.commit();
    desk.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(other.load(), made);
    EXPECT_EQ(count(QStringLiteral("select count(*) from CUSTOMERS")), persons + 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from CUSTOMERS where C20 = 9")), 1);
}

TEST_F(PenaltyTest, AFoundPersonIsLinkedToTheRightLocalPerson) {
    const auto link = [&](int kindId, const penalty::TSrchCust& c) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        const int id = penalty::LinkFoundPerson(tr, kindId, c, QStringLiteral("00"));
        guard.commit();
        return id;
    };
    const int persons = count(QStringLiteral("select count(*) from CUSTOMERS"));
    penalty::TSrchCust firm;
    firm.Id = 7;
    firm.Egn = feetest::kEgn;
    firm.Bulstat = QStringLiteral("115012340");
    firm.Name = QStringLiteral("Дунав");
    // Same EGN and BULSTAT: the existing person, now linked.
    EXPECT_EQ(link(kKind0, firm), person);
    EXPECT_EQ(count(QStringLiteral("select C20 from CUSTOMERS where CUST_ID = :id"),
                    {{QStringLiteral("id"), person}}),
              7);
    // Linked already: found by the link, whatever the identifiers say now.
    firm.Egn = QStringLiteral("1111111110");
    EXPECT_EQ(link(kKind0, firm), person);
    EXPECT_EQ(count(QStringLiteral("select count(*) from CUSTOMERS")), persons);

    // Blank identifiers never match a local person: a new one with its link.
    exec(QStringLiteral(
        "insert into CUSTOMERS (ONR, EGN, BULSTAT, NAME) values ('00', '', '', 'Без идентификатори')"));
    penalty::TSrchCust blank;
    blank.Id = 8;
    blank.Name = QStringLiteral("ИВАН БЕЗ ЕГН");
    blank.CustType = 3;
    blank.Addr = QString(120, QLatin1Char('x'));
    const int created = link(24, blank);
    EXPECT_EQ(count(QStringLiteral("select count(*) from CUSTOMERS")), persons + 2);
    EXPECT_EQ(count(QStringLiteral("select C24 from CUSTOMERS where CUST_ID = :id"),
                    {{QStringLiteral("id"), created}}),
              8);
    EXPECT_EQ(count(QStringLiteral("select C20 + C21 + C22 + C23 from CUSTOMERS where CUST_ID = :id"),
                    {{QStringLiteral("id"), created}}),
              0);
    EXPECT_EQ(text(QStringLiteral("select MOL from CUSTOMERS where CUST_ID = :id"),
                   {{QStringLiteral("id"), created}}),
              QStringLiteral("ИВАН БЕЗ ЕГН"));
    EXPECT_EQ(count(QStringLiteral("select char_length(ADDR) from CUSTOMERS where CUST_ID = :id"),
                    {{QStringLiteral("id"), created}}),
              100);
    // The second choice finds it by its link.
    EXPECT_EQ(link(24, blank), created);
    {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        EXPECT_EQ(penalty::FindCustByPenaltyId(tr, 24, 8), created);
        tr.commit();
    }

    // A kind above 24 has no column of links: refused, nothing written.
    EXPECT_THROW(link(25, blank), RuleError);
    EXPECT_EQ(count(QStringLiteral("select count(*) from CUSTOMERS")), persons + 2);
}

// ---------------------------------------------------------------- payment

TEST_F(PenaltyTest, AnInvoiceOfModel0IsPostedWithItsPenaltyRowsInOneCommit) {
    penalty::TPenaltyRows rows;
    addRow(rows, kKind0, 10, 30);
    addRow(rows, kKind0, 10, 20);
    const auto doc = pay(TPenaltyModel::Model0(), kKind0, rows, kDocInvoiceAndPko, 1, &p0->db);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from NORDERS where ARTICLEID = 20 and REGTYPE = 20 and REGID = "
                             "10 and TYPE_O = 5 and AMAUNT_TOTAL = 50")),
        1);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from OPER where PKIND = 20 and KTPARTY_ID = 10 and KTCODEANS = "
                             ":a"),
              {{QStringLiteral("a"), fees}}),
        2);
    EXPECT_GT(count(QStringLiteral("select count(*) from OPERM")), 0);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from INVOICES where MASTERDEAL = 20 and AMOUNT_TOTAL = 50")),
        1);
    EXPECT_EQ(
        p0->scalar(QStringLiteral("select count(*) from NPPAID where NP_ID = 10 and ORDER_ID is null and "
                                  "PAIDDOC = '%1'")
                       .arg(number))
            .toInt(),
        2);
    EXPECT_EQ(p0->scalar(QStringLiteral("select PAIDSUMA from NP where ID = 10")).toDouble(), 70.0);
    EXPECT_EQ(p0->scalar(QStringLiteral("select PAIDDOC from NP where ID = 10")).toString(), number);
    EXPECT_TRUE(faults().empty()) << faults().join(QStringLiteral("\n")).toStdString();
}

TEST_F(PenaltyTest, ACashOrderAloneOfModel1AndOfKind21) {
    penalty::TPenaltyRows rows;
    addRow(rows, kKind1, 20, 60);
    const auto doc = pay(TPenaltyModel::Model1(), kKind1, rows, kDocPkoOnly, 1, &p1->db);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from NORDERS where ARTICLEID = 22 and REGTYPE = 22 and TYPE_O = "
                  "1 and PKO_NUM = INVOICE_NUM")),
              1);
    EXPECT_TRUE(text(QStringLiteral("select REF from NORDERS")).startsWith(QStringLiteral("P")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where PKIND = 22 and KTPARTY_ID = 20")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPERM")), 0);  // model 1 keeps no pair turnovers
    EXPECT_EQ(count(QStringLiteral("select count(*) from INVOICES")), 0);
    EXPECT_EQ(p1->scalar(QStringLiteral(
                             "select count(*) from NPPAID where NP_ID = 20 and PAIDSUMA = 60 and ORDER_ID "
                             "= %1 and PAIDDOC = '%2'")
                             .arg(doc->orderId)
                             .arg(number))
                  .toInt(),
              1);
    EXPECT_EQ(p1->scalar(QStringLiteral("select PAIDSUMA from NP where ID = 20")).toDouble(), 0.0);

    // Kind 21 of model 0 raises its duty.
    penalty::TPenaltyRows fish;
    addRow(fish, kKind21, 30, 15);
    ASSERT_TRUE(pay(TPenaltyModel::Model0(), kKind21, fish, kDocPkoOnly, 1, &p21->db).has_value())
        << rec->lastText().toStdString();
    EXPECT_EQ(p21->scalar(QStringLiteral("select PAIDSUMA from DUTIES where ID = 30")).toDouble(), 15.0);
    EXPECT_EQ(p21->scalar(QStringLiteral("select count(*) from NPPAID where NP_ID = 30")).toInt(), 1);
    EXPECT_TRUE(faults().empty()) << faults().join(QStringLiteral("\n")).toStdString();
}

TEST_F(PenaltyTest, EachModelPostsBothKindsOfDocument) {
    const struct {
        const char* name;
        const TPenaltyModel& model;
        int kind, decree, kindDoc;
    } cases[] = {
        {"model 0 cash order alone", TPenaltyModel::Model0(), kKind0, 10, kDocPkoOnly},
        {"model 1 invoice with cash order", TPenaltyModel::Model1(), kKind1, 20, kDocInvoiceAndPko},
        {"kind 21 invoice with cash order", TPenaltyModel::Model0(), kKind21, 30, kDocInvoiceAndPko},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        penalty::TPenaltyRows rows;
        addRow(rows, c.kind, c.decree, 5);
        PenaltyDb& db = c.kind == kKind0 ? *p0 : c.kind == kKind21 ? *p21 : *p1;
        const auto doc = pay(c.model, c.kind, rows, c.kindDoc, 1, &db.db);
        ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
        const testsupport::Params id{{QStringLiteral("id"), doc->orderId}};
        EXPECT_EQ(count(QStringLiteral("select TYPE_O from NORDERS where ORDER_ID = :id"), id),
                  c.kindDoc == kDocPkoOnly ? 1 : 5);
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from INVOICES where ORDER_ID = :id and MASTERDEAL = %1")
                      .arg(c.kind),
                  id),
            c.kindDoc == kDocPkoOnly ? 0 : 1);
        EXPECT_EQ(count(QStringLiteral(
                            "select count(*) from OPER where ORDER_ID = :id and PKIND = %1 and KTPARTY_ID "
                            "= %2")
                            .arg(c.kind)
                            .arg(c.decree),
                        id),
                  1);
        EXPECT_EQ(
            db.scalar(QStringLiteral("select count(*) from NPPAID where NP_ID = %1 and PAIDDOC = '%2' and "
                                     "ORDER_ID %3")
                          .arg(c.decree)
                          .arg(number, c.model.writeOrderId ? QStringLiteral("= %1").arg(doc->orderId)
                                                            : QStringLiteral("is null")))
                .toInt(),
            1);
    }
    EXPECT_TRUE(faults().empty()) << faults().join(QStringLiteral("\n")).toStdString();
}

TEST_F(PenaltyTest, TheCeilingOfADecreeHoldsPerRowPerSumAndInsideTheTransaction) {
    // Decree 10: 100 imposed, 20 paid.
    EXPECT_EQ(penalty::PenaltyRowRefusal(QStringLiteral("т"), 1, 80, 80, 0), QString());
    EXPECT_EQ(penalty::PenaltyRowRefusal(QStringLiteral("т"), 1, 80.01, 80, 0), penalty::texts::kAboveDue);
    EXPECT_EQ(penalty::PenaltyRowRefusal(QStringLiteral("т"), 1, 31, 80, 50), penalty::texts::kAboveDue);
    EXPECT_EQ(penalty::PenaltyRowRefusal(QStringLiteral(" "), 1, 1, 80, 0), penalty::texts::kNoRowText);
    EXPECT_EQ(penalty::PenaltyRowRefusal(QStringLiteral("т"), 0, 1, 80, 0), penalty::texts::kNoQuantity);
    EXPECT_EQ(penalty::PenaltyRowRefusal(QStringLiteral("т"), 1, 0, 80, 0), penalty::texts::kNoPrice);
    // Paid in full: not taken, with its sums.
    fb::Transaction tr(p0->db, fb::Isolation::ReadCommitted);
    tr.start();
    const auto decrees = penalty::LoadDecrees(tr, TPenaltyModel::Model0(), 1);
    ASSERT_EQ(decrees.size(), 2u);
    const penalty::TPenaltyRow paid = penalty::PenaltyRowOf(decrees[1]);
    EXPECT_EQ(penalty::NothingLeftRefusal(TPenaltyModel::Model0(), paid),
              QStringLiteral(
                  "Глоба по НП-16/04.02.2026 - наложена санкция 50.00 - платена санкция 50.00 остатък=0.00"));
    EXPECT_FALSE(penalty::WhereSentQuestion(tr, TPenaltyModel::Model0(), kKind0, 11).isEmpty());
    EXPECT_TRUE(penalty::WhereSentQuestion(tr, TPenaltyModel::Model0(), kKind21, 11).isEmpty());
    tr.commit();

    // Rows that fit one by one, but not together after another desk took 40 meanwhile.
    penalty::TPenaltyRows rows;
    addRow(rows, kKind0, 10, 30);
    addRow(rows, kKind0, 10, 30);
    p0->exec(QStringLiteral("update NP set PAIDSUMA = 60 where ID = 10"));
    EXPECT_FALSE(pay(TPenaltyModel::Model0(), kKind0, rows, kDocInvoiceAndPko, 1, &p0->db).has_value());
    // The refusal names the decree and what remains of it as read under the lock.
    EXPECT_EQ(rec->lastText(),
              penalty::texts::kPaidMeanwhile.arg(QStringLiteral("НП-15"), QStringLiteral("03.02.2026"),
                                                 QStringLiteral("40.00")));
    expectNothingPosted();
    EXPECT_EQ(p0->scalar(QStringLiteral("select PAIDSUMA from NP where ID = 10")).toDouble(), 60.0);

    // Model 1 keeps the desk's payments in their rows alone: a decree paid in full there is not paid
    // again, though its own paid sum still says 0; the office's sum, when larger, counts instead.
    penalty::TPenaltyRows full;
    addRow(full, kKind1, 20, 60);
    ASSERT_TRUE(pay(TPenaltyModel::Model1(), kKind1, full, kDocPkoOnly, 1, &p1->db).has_value())
        << rec->lastText().toStdString();
    EXPECT_FALSE(pay(TPenaltyModel::Model1(), kKind1, full, kDocPkoOnly, 1, &p1->db).has_value());
    EXPECT_EQ(rec->lastText(),
              penalty::texts::kPaidMeanwhile.arg(QStringLiteral("15"), QStringLiteral("03.02.2026"),
                                                 QStringLiteral("0.00")));
    EXPECT_EQ(p1->scalar(QStringLiteral("select count(*) from NPPAID where NP_ID = 20")).toInt(), 1);
    EXPECT_EQ(p1->scalar(QStringLiteral("select PAIDSUMA from NP where ID = 20")).toDouble(), 0.0);
    p1->exec(QStringLiteral("delete from NPPAID"));
    p1->exec(QStringLiteral("update NP set PAIDSUMA = 60 where ID = 20"));
    EXPECT_FALSE(pay(TPenaltyModel::Model1(), kKind1, full, kDocPkoOnly, 1, &p1->db).has_value());
    EXPECT_EQ(rec->lastText(),
              penalty::texts::kPaidMeanwhile.arg(QStringLiteral("15"), QStringLiteral("03.02.2026"),
                                                 QStringLiteral("0.00")));
    EXPECT_EQ(p1->scalar(QStringLiteral("select count(*) from NPPAID")).toInt(), 0);
}

TEST_F(PenaltyTest, AFailureInThePenaltyDatabaseLeavesNeitherSideWritten) {
    p0->exec(QStringLiteral("alter table NPPAID add constraint CK_TEST check (PAIDSUMA < 20)"));
    penalty::TPenaltyRows rows;
    addRow(rows, kKind0, 10, 25);
    EXPECT_FALSE(pay(TPenaltyModel::Model0(), kKind0, rows, kDocInvoiceAndPko, 1, &p0->db).has_value());
    EXPECT_TRUE(rec->lastText().startsWith(penalty::texts::kPostingFailed)) << rec->lastText().toStdString();
    expectNothingPosted();
    EXPECT_EQ(p0->scalar(QStringLiteral("select PAIDSUMA from NP where ID = 10")).toDouble(), 20.0);

    // A kind disabled meanwhile is refused inside the transaction.
    p0->exec(QStringLiteral("alter table NPPAID drop constraint CK_TEST"));
    exec(QStringLiteral("update PENALTYKIND set ISENABLED = 0 where ID = :id"),
         {{QStringLiteral("id"), kKind0}});
    EXPECT_FALSE(pay(TPenaltyModel::Model0(), kKind0, rows, kDocInvoiceAndPko, 1, &p0->db).has_value());
    EXPECT_EQ(rec->lastText(), penalty::texts::kKindGone);
    expectNothingPosted();

    // A penalty database out of reach refuses before anything is written.
    fb::Database closed;
    EXPECT_FALSE(pay(TPenaltyModel::Model0(), kKind0, rows, kDocInvoiceAndPko, 1, &closed).has_value());
    EXPECT_EQ(rec->lastText(), penalty::texts::kDbUnreachable);
    expectNothingPosted();
    EXPECT_TRUE(faults().empty()) << faults().join(QStringLiteral("\n")).toStdString();
}

// ---------------------------------------------------------------- the payment window

TEST_F(PenaltyTest, ThePaymentWindowTakesDecreesPostsAndEmptiesItsRows) {
    const int local = count(QStringLiteral("select min(CUST_ID) from CUSTOMERS"));
    {
        penalty::TfrmInvPenaltyF f(TPenaltyModel::Model0(), 1, kKind0, local);
        ASSERT_TRUE(f.Open()) << rec->lastText().toStdString();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Глоби по НП"));
        ASSERT_EQ(f.decrees().size(), 2u);
        f.askRow = [&](const penalty::TPenaltyRow& row, double taken, int& vat) {
            vat = 0;
            Ttemp = penalty::PenaltyRowTemp(kind(kKind0), penalty::RowText(TPenaltyModel::Model0(), row),
                                            QStringLiteral("Бр."), 1, row.remaining - taken, false, 0);
            return true;
        };
        f.gridDecrees->setCurrentRow(0);
        f.TakeDecreeClick();
        ASSERT_EQ(f.rows().rows().size(), 1u);
        EXPECT_EQ(f.rows().rows()[0].value, 80.0);
        EXPECT_EQ(f.rows().rows()[0].name, QStringLiteral("Платена сума по НП N: НП-15/03.02.2026"));
        // The second decree is paid: refused with its sums.
        f.gridDecrees->setCurrentRow(1);
        f.TakeDecreeClick();
        EXPECT_EQ(f.rows().rows().size(), 1u);
        EXPECT_EQ(rec->messages.last().icon, ui::Icon::Warning);

        rec->dialogHandlers.push_back([&](QDialog& d) {
            // The posting accounts: cash, an invoice with cash order.
            TDT = accounts(kDocInvoiceAndPko);
            d.reject();
            return int(QDialog::Accepted);
        });
        f.PostClick();
        EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS")), 1) << rec->lastText().toStdString();
        EXPECT_TRUE(f.rows().rows().empty());
        EXPECT_EQ(f.decrees()[0].paid, 100.0);  // listed again with its new paid sum
        f.reject();
    }
    // A kind disabled after it was chosen closes the window with its message, not the program.
    exec(QStringLiteral("update PENALTYKIND set ISENABLED = 0 where ID = :id"),
         {{QStringLiteral("id"), kKind0}});
    penalty::TfrmInvPenaltyF g(TPenaltyModel::Model0(), 1, kKind0, local);
    EXPECT_FALSE(g.Open());
    EXPECT_EQ(rec->lastText(), penalty::texts::kKindGone);
}

// Model 1's decree-details button is a picture without caption, named by its hint; it shows the
// current decree's details. Model 0 has none.
TEST_F(PenaltyTest, TheDecreeDetailsButtonIsAPictureThatShowsTheDecree) {
    const int local = count(QStringLiteral("select min(CUST_ID) from CUSTOMERS"));
    {
        penalty::TfrmInvPenaltyF f0(TPenaltyModel::Model0(), 1, kKind0, local);
        EXPECT_EQ(f0.btnDetails, nullptr);
    }
    penalty::TfrmInvPenaltyPlvF f(1, kKind1, local);
    ASSERT_TRUE(f.Open()) << rec->lastText().toStdString();
    ASSERT_NE(f.btnDetails, nullptr);
    EXPECT_TRUE(f.btnDetails->text().isEmpty());
    EXPECT_FALSE(f.btnDetails->icon().isNull());
    EXPECT_EQ(f.btnDetails->toolTip(), QStringLiteral("Информация за НП"));
    QStringList shown;
    rec->dialogHandlers.push_back([&](QDialog& d) {
        shown << d.windowTitle();
        return int(QDialog::Rejected);
    });
    f.gridDecrees->setCurrentRow(0);
    f.btnDetails->click();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Информация за НП")});
    f.reject();
}

// ---------------------------------------------------------------- killed between the phases

int count(const QString& path, const QString& sql) {
    fb::Database db;
    db.open(testsupport::connectParams(path));
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    return fb::Query(tr, sql).scalar().toInt();
}

std::pair<QProcess::ExitStatus, int> runDesk(const QStringList& args, QString* output) {
    QProcess desk;
    desk.start(QStringLiteral(ZV_PENALTYPAYDESK), args);
    EXPECT_TRUE(desk.waitForFinished(180000));
    *output = QString::fromLocal8Bit(desk.readAllStandardOutput() + desk.readAllStandardError());
    return {desk.exitStatus(), desk.exitCode()};
}

TEST(PenaltyPaymentKill, KilledBetweenThePhasesIsWholeOrAbsentAfterTheNextStart) {
    const QString mainPath = testsupport::freshDatabase(QStringLiteral("penkillmain"));
    const QString penPath = testsupport::freshExternalDatabase(QStringLiteral("penalty"));
    const int year = sys::today().year();
    {
        fb::Database main;
        main.open(testsupport::connectParams(mainPath));
        fb::Transaction tr(main);
        tr.start();
        fb::Query(tr, QStringLiteral(
                          "insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '5011', '', "
                          "'5011', 'Каса', 1)"))
            .exec();
        fb::Query(tr, QStringLiteral(
                          "insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '7041', '', "
                          "'7041', 'Приходи от глоби', 0)"))
            .exec();
        fb::Query(tr, QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME) values (1, '', '', "
                                     "'Платец')"))
            .exec();
        fb::Query(tr, QStringLiteral("insert into PENALTYKIND (ID, NAME, ISENABLED) values (20, 'Глоби', 1)"))
            .exec();
        tr.commit();
        fb::Database pen;
        pen.open(testsupport::connectParams(penPath));
        fb::Transaction pt(pen);
        pt.start();
        fb::Query(pt, QStringLiteral("insert into CUSTOMERS (CUST_ID, NAME) values (1, 'Платец')")).exec();
        fb::Query(
            pt, QStringLiteral("insert into NP (ID, NPNUM, CUST_ID, SUMATOPAY, PAIDSUMA) values (10, '1', 1, "
                               "100, 0)"))
            .exec();
        pt.commit();
    }
    const auto code = [&](const char* ans) {
        return QString::number(
            count(mainPath, QStringLiteral("select CODE from Ans where ANS = '%1'").arg(QLatin1String(ans))));
    };
    const QStringList payment{mainPath,     penPath,      QStringLiteral("10"), QStringLiteral("1"),
                              code("5011"), code("7041"), QString::number(year)};
    QString output;
    EXPECT_EQ(runDesk(payment + QStringList{QStringLiteral("die-between")}, &output).first,
              QProcess::CrashExit)
        << output.toStdString();
    // The desk's database committed it, and is never left in limbo: the penalty database waits.
    EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(mainPath)).empty());
    EXPECT_EQ(fb::ListLimbo(testsupport::connectParams(penPath)).size(), 1u);

    const auto [status, exit] = runDesk({mainPath, penPath, QStringLiteral("recover")}, &output);
    EXPECT_EQ(status, QProcess::NormalExit);
    EXPECT_EQ(exit, 0) << output.toStdString();
    for (const QString& path : {mainPath, penPath})
        EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty());
    const int documents = count(mainPath, QStringLiteral("select count(*) from NORDERS"));
    EXPECT_EQ(count(penPath, QStringLiteral("select count(*) from NPPAID")), documents);
    EXPECT_EQ(count(penPath, QStringLiteral("select cast(PAIDSUMA as integer) from NP where ID = 10")),
              25 * documents);

    // A payment that runs to its end afterwards is kept in both.
    EXPECT_EQ(runDesk(payment + QStringList{QStringLiteral("pay")}, &output).second, 0)
        << output.toStdString();
    EXPECT_EQ(count(mainPath, QStringLiteral("select count(*) from NORDERS")), documents + 1);
    EXPECT_EQ(count(penPath, QStringLiteral("select count(*) from NPPAID")), documents + 1);

    // An annulment killed between the phases: after the next start the order, its reversing
    // document and the decree's negative payment are all there or none is.
    EXPECT_EQ(runDesk(payment + QStringList{QStringLiteral("annul-die-between")}, &output).first,
              QProcess::CrashExit)
        << output.toStdString();
    EXPECT_EQ(runDesk({mainPath, penPath, QStringLiteral("recover")}, &output).second, 0)
        << output.toStdString();
    const int annulled =
        count(mainPath, QStringLiteral("select count(*) from NORDERS where INVOICE_NUM starting with 'S'"));
    EXPECT_LE(annulled, 1);
    // The reversing document and the order it annuls both carry the mark.
    EXPECT_EQ(count(mainPath, QStringLiteral("select count(*) from NORDERS where PKO_NUM starting with '*'")),
              2 * annulled);
    EXPECT_EQ(count(mainPath, QStringLiteral("select count(*) from NORDERS")), documents + 1 + annulled);
    EXPECT_EQ(count(penPath, QStringLiteral("select count(*) from NPPAID where PAIDSUMA < 0")), annulled);
    EXPECT_EQ(count(penPath, QStringLiteral("select cast(PAIDSUMA as integer) from NP where ID = 10")),
              25 * (documents + 1 - annulled));
    // The annulment run to its end afterwards takes back the next order.
    EXPECT_EQ(runDesk(payment + QStringList{QStringLiteral("annul")}, &output).second, 0)
        << output.toStdString();
    EXPECT_EQ(count(penPath, QStringLiteral("select count(*) from NPPAID where PAIDSUMA < 0")), annulled + 1);
    EXPECT_EQ(count(penPath, QStringLiteral("select cast(PAIDSUMA as integer) from NP where ID = 10")),
              25 * (documents - annulled));
}

// ---------------------------------------------------------------- reversal

class PenaltyReversalTest : public PenaltyTest {
  protected:
    QDate today() const { return sys::today(); }
    // A payment of `amount` of the decree; its document and its Invoices row (0 without one).
    std::pair<int, int> payOne(const TPenaltyModel& model, int kindId, int decree, double amount, int kindDoc,
                               PenaltyDb& db) {
        penalty::TPenaltyRows rows;
        addRow(rows, kindId, decree, amount);
        const auto doc = pay(model, kindId, rows, kindDoc, 1, &db.db);
        EXPECT_TRUE(doc.has_value()) << rec->lastText().toStdString();
        rec->messages.clear();
        const int order = doc ? doc->orderId : 0;
        return {order, count(QStringLiteral("select coalesce(max(ID), 0) from INVOICES where ORDER_ID = :o"),
                             {{QStringLiteral("o"), order}})};
    }
    // A reversal of a document prepared as its window prepares it.
    TReversalPosting prepared(TReversalFamily family, int id) {
        const bool cashOrder = family.kind == TReversalFamily::Kind::CashOrderAnnulment;
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        TReversalPosting p(cashOrder ? LoadCashOrderForReversal(tr, id, InstitutionConfig.RDDSRATE)
                                     : LoadInvoiceForReversal(tr, id, kViddocInvoice),
                           std::move(family));
        p.documentDate = p.serverDate = today();
        p.Prepare(tr);
        tr.commit();
        return p;
    }
    // The reversal posted as its window posts it after a Yes.
    std::optional<ledger::PostedDocument> reverse(TReversalFamily family, int id,
                                                  QString* newNumber = nullptr) {
        TReversalPosting p = prepared(std::move(family), id);
        auto doc = PostReversalInteractive(p);
        if (newNumber)
            *newNumber = p.number;
        return doc;
    }
    // What the main and the penalty databases hold, to compare before and after a refusal.
    QString state() {
        QString s = text(QStringLiteral(
            "select (select count(*) from NORDERS) || '/' || (select count(*) from OPER) || '/' || (select "
            "count(*) from INVOICES) || '/' || (select sum(ISVALID) from INVOICES) || '/' || (select "
            "list(PKO_NUM, ',') from NORDERS) from RDB$DATABASE"));
        for (PenaltyDb* db : {p0.get(), p21.get(), p1.get()})
            s += QStringLiteral("/") + db->scalar(QStringLiteral("select count(*) from NPPAID")).toString();
        s += QStringLiteral("/") + p0->scalar(QStringLiteral("select sum(PAIDSUMA) from NP")).toString();
        return s;
    }
    penalty::TPenaltyReversalTarget target(const TPenaltyModel& model, PenaltyDb& db) {
        penalty::TPenaltyReversalTarget t;
        t.model = &model;
        t.penaltyDb = &db.db;
        return t;
    }
};

// An invoice of this month annulled, of kind 20 and of kind 21, and one credited: the reversing
// document keeps the kind as its register, the decree gets a negative payment and its paid sum back.
TEST_F(PenaltyReversalTest, AModel0InvoiceIsAnnulledOrCreditedWithItsDecreeTakenBack) {
    const struct {
        const char* name;
        int kind, decree;
        PenaltyDb* db;
        const char* table;
        double paidBefore;
    } cases[] = {{"kind 20", kKind0, 10, p0.get(), "NP", 20},
                 {"kind 21", kKind21, 30, p21.get(), "DUTIES", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [order, inv] =
            payOne(TPenaltyModel::Model0(), c.kind, c.decree, 30, kDocInvoiceAndPko, *c.db);
        ASSERT_GT(inv, 0);
        const QString invNum =
            text(QStringLiteral("select INVNUM from INVOICES where ID = :i"), {{"i", inv}});
        const QString pkoNum =
            text(QStringLiteral("select trim(PKO_NUM) from NORDERS where ORDER_ID = :o"), {{"o", order}});
        const penalty::TPenaltyReversalTarget t = target(TPenaltyModel::Model0(), *c.db);
        const auto doc = reverse(penalty::PenaltyInvoiceAnnulment(&t), inv);
        ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from NORDERS where ORDER_ID = :o and ARTICLEID = :k and "
                                 "REGTYPE = :k and REGID = :d and trim(PKO_NUM) = :p and AMAUNT_TOTAL = -30 "
                                 "and TYPE_O = 5"),
                  {{"o", doc->orderId}, {"k", c.kind}, {"d", c.decree}, {"p", pkoNum}}),
            1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where ORDER_ID = :o and PKIND = :k and "
                                       "KTPARTY_ID = :d and NVALUE = -30"),
                        {{"o", doc->orderId}, {"k", c.kind}, {"d", c.decree}}),
                  1);
        EXPECT_EQ(count(QStringLiteral("select ISVALID from INVOICES where ID = :i"), {{"i", inv}}), 0);
        EXPECT_EQ(
            c.db->scalar(QStringLiteral("select count(*) from NPPAID where NP_ID = %1 and PAIDSUMA = -30 "
                                        "and PAIDDOC = '%2'")
                             .arg(c.decree)
                             .arg(invNum.trimmed()))
                .toInt(),
            1);
        EXPECT_EQ(c.db->scalar(QStringLiteral("select PAIDSUMA from %1 where ID = %2")
                                   .arg(QLatin1String(c.table))
                                   .arg(c.decree))
                      .toDouble(),
                  c.paidBefore);
    }

    // Another invoice of the decree credited: the payment row names the credit note.
    const auto [order, inv] = payOne(TPenaltyModel::Model0(), kKind0, 10, 25, kDocInvoiceAndPko, *p0);
    const penalty::TPenaltyReversalTarget t = target(TPenaltyModel::Model0(), *p0);
    QString creditNote;
    const auto doc = reverse(penalty::PenaltyCreditNote(&t), inv, &creditNote);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from INVOICES where VIDDOCID = 22 and MASTERDEAL = 20 and "
                             "OLDINV_ID = :i"),
              {{"i", inv}}),
        1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from INVOICES where VIDDOCID = 23 and MASTERDEAL = 20")),
              1);
    EXPECT_EQ(p0->scalar(QStringLiteral("select count(*) from NPPAID where NP_ID = 10 and PAIDSUMA = -25 and "
                                        "PAIDDOC = '%1'")
                             .arg(creditNote.trimmed()))
                  .toInt(),
              1);
    EXPECT_EQ(p0->scalar(QStringLiteral("select PAIDSUMA from NP where ID = 10")).toDouble(), 20.0);

    // A model-1 invoice: the payment row alone, naming the reversing document, and no pair turnovers.
    const auto [order1, inv1] = payOne(TPenaltyModel::Model1(), kKind1, 20, 60, kDocInvoiceAndPko, *p1);
    const penalty::TPenaltyReversalTarget t1 = target(TPenaltyModel::Model1(), *p1);
    const auto doc1 = reverse(penalty::PenaltyInvoiceAnnulment(&t1), inv1);
    ASSERT_TRUE(doc1.has_value()) << rec->lastText().toStdString();
    EXPECT_EQ(p1->scalar(QStringLiteral("select count(*) from NPPAID where NP_ID = 20 and PAIDSUMA = -60 and "
                                        "ORDER_ID = %1")
                             .arg(doc1->orderId))
                  .toInt(),
              1);
    EXPECT_EQ(p1->scalar(QStringLiteral("select PAIDSUMA from NP where ID = 20")).toDouble(), 0.0);
    EXPECT_TRUE(faults().empty()) << faults().join(QStringLiteral("\n")).toStdString();

    // The search lists the penalty invoices only: no credit note, protocol or other subject.
    TDocSearch s = penalty::BuildPenaltyInvoiceSearch(TDocSearchCriteria{});
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, s.sql);
    for (const auto& [n, v] : s.params) q.bind(n, v);
    q.exec();
    int listed = 0;
    while (q.next()) {
        ++listed;
        EXPECT_EQ(q.value(QStringLiteral("VIDDOCID")).toInt(), kViddocInvoice);
    }
    EXPECT_EQ(listed, 4);
}

// The invoice windows of every model, annulment and credit note: each takes back the decree in the
// penalty database its payment wrote to, in the same commit as the reversing document. The remote
// model's base is found from what its payment stored (its kind and the budget partida it credited),
// not from the kind's PenaltyKind row, which names another database for the same kind here; the
// remote accounting database stays as it was.
TEST_F(PenaltyReversalTest, EachModelsInvoiceIsAnnulledOrCreditedIntoItsOwnPenaltyDatabase) {
    // The remote model's base "nar" (kind 22): a penalty database with a decree of the same id as
    // the model-1 kind's, and the remote accounting database.
    PenaltyDb base(QStringLiteral("penalty1"));
    PenaltyDb remote(QStringLiteral("remote"));
    base.exec(
        QStringLiteral("insert into CUSTOMERS (CUST_ID, NAME, CUSTTYPE, RVID) values (1, 'Иван Петров', 1, "
                       "0)"));
    base.exec(
        QStringLiteral("insert into NP (ID, NPNUM, CUST_ID, SUMATOPAY, PAIDSUMA) values (20, 15, 1, 60, 0)"));
    remote.exec(
        QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values (7, "
                       "'00', '7000', '', '7000', 'Глоби', 1, 1)"));
    remote.exec(
        QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR) values (8, '00', "
                       "'7001', '', '7001', 'Приходи', 0)"));
    remote.exec(QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (3, 7, '00', 'Глоби')"));
    exec(QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (5, :a, '00', 'Глоби')"),
         {{QStringLiteral("a"), fees}});
    fb::Database remoteDb;
    remoteDb.open(testsupport::connectParams(remote.path));
    IniFile ini;
    ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Remote_nar_db"), base.path);
    ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Remote_main_db"), remote.path);
    ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Password"), QStringLiteral("masterkey"));
    ini.writeInteger(QStringLiteral("LocalPenalty"), QStringLiteral("nar_id"), 5);
    ini.writeInteger(QStringLiteral("Rpenalty"), QStringLiteral("rnar_id"), 3);
    ini.writeInteger(QStringLiteral("Rpenalty"), QStringLiteral("rnar_7_id"), 8);
    const QString savedIni = RemotePenaltyIniPath;
    RemotePenaltyIniPath = folder + QStringLiteral("/RemotePenalty.ini");
    ASSERT_TRUE(ini.save(RemotePenaltyIniPath));

    // A remote payment of the base, as its window posts it: the invoice and its document here, the
    // remote document there, the payment row in the base.
    const auto payRemote = [&](double amount) {
        TPenaltyKind k;
        k.id = kKind1;
        k.isEnabled = 1;
        k.accR7 = fees;
        penalty::TPenaltyRows rows;
        rows.AddFromTemp(penalty::PenaltyRowTemp(k, QStringLiteral("Платена сума по док.N: 15"), QString(), 1,
                                                 amount, false, 0, QStringLiteral("5")),
                         20);
        penalty::TPenaltyPaymentInput in;
        in.penaltyPersonId = 1;
        in.custId = person;
        in.name = QStringLiteral("Иван Петров");
        in.dateText = QDate(WorkYear, today().month(), 1).toString(QStringLiteral("dd.MM.yyyy"));
        in.month = today().month();
        in.serverDate = today();
        in.danCode = QStringLiteral("01");
        in.lastDecree = 20;
        EXPECT_EQ(penalty::PenaltyPaymentRefusal(in, rows, TPenaltyModel::Remote()), QString());
        penalty::TPenaltyPosting posting(TPenaltyModel::Remote(), k, in, rows.rows(),
                                         accounts(kDocInvoiceAndPko), InstitutionConfig.RDDSRATE, &base.db,
                                         penalty::TRemotePenaltyTarget{5, 3, 8, &remoteDb});
        {
            fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
            tr.start();
            posting.Prepare(tr);
            tr.commit();
        }
        const auto doc = penalty::PostPenaltyPaymentInteractive(posting);
        EXPECT_TRUE(doc.has_value()) << rec->lastText().toStdString();
        rec->messages.clear();
        const int order = doc ? doc->orderId : 0;
        return std::pair<int, int>{
            order, count(QStringLiteral("select coalesce(max(ID), 0) from INVOICES where ORDER_ID = :o"),
                         {{QStringLiteral("o"), order}})};
    };

    enum Model { M0, M1, Remote };
    const struct {
        const char* name;
        Model model;
        bool creditNote;
        int kind, decree;
        PenaltyDb* db;
        double amount;
    } cases[] = {
        {"model 0, annulment", M0, false, kKind0, 10, p0.get(), 30},
        {"model 0, credit note", M0, true, kKind0, 10, p0.get(), 25},
        {"model 1, annulment", M1, false, kKind1, 20, p1.get(), 40},
        {"model 1, credit note", M1, true, kKind1, 20, p1.get(), 15},
        {"remote, annulment", Remote, false, kKind1, 20, &base, 35},
        {"remote, credit note", Remote, true, kKind1, 20, &base, 10},
    };
    PenaltyDb* const all[] = {p0.get(), p21.get(), p1.get(), &base};
    const auto payments = [&](PenaltyDb* db) {
        return db->scalar(QStringLiteral("select count(*) from NPPAID")).toInt();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model in force: the remote invoice is reversed into its base whatever it is.
        datam->settings.penaltyModel = c.model == M1 ? 1 : 0;
        datam->settings.hasRemotePenalty = c.model == Remote ? 1 : 0;
        const auto [order, inv] =
            c.model == Remote ? payRemote(c.amount)
                              : payOne(c.model == M1 ? TPenaltyModel::Model1() : TPenaltyModel::Model0(),
                                       c.kind, c.decree, c.amount, kDocInvoiceAndPko, *c.db);
        ASSERT_GT(inv, 0);
        const QString invNum =
            text(QStringLiteral("select trim(INVNUM) from INVOICES where ID = :i"), {{"i", inv}});
        const double decreePaid =
            c.db->scalar(QStringLiteral("select PAIDSUMA from NP where ID = %1").arg(c.decree)).toDouble();
        std::map<PenaltyDb*, int> before;
        for (PenaltyDb* db : all) before[db] = payments(db);
        const int remoteDocuments = remote.scalar(QStringLiteral("select count(*) from NORDERS")).toInt();
        const double remoteDebit =
            remote.scalar(QStringLiteral("select NDEBIT from PARTB where ID = 3")).toDouble();

        std::unique_ptr<TfrmInvAnPenaltyF> w;
        if (c.creditNote)
            w = std::make_unique<TfrmInvAnPenaltyIzvF>(inv, kViddocCreditNote);
        else
            w = std::make_unique<TfrmInvAnPenaltyF>(inv, kViddocInvoice);
        EXPECT_EQ(w->target().remote.has_value(), c.model == Remote);
        w->btnReverse->click();
        ASSERT_TRUE(w->posted.has_value()) << rec->lastText().toStdString();
        const int reversal = w->posted->orderId;
        const QString paidDoc =
            c.creditNote ? text(QStringLiteral("select trim(INVNUM) from INVOICES where VIDDOCID = 22 and "
                                               "OLDINV_ID = :i"),
                                {{"i", inv}})
                         : invNum;
        ASSERT_FALSE(paidDoc.isEmpty());

        // The reversing document keeps the kind; the remote one takes back the base's budget partida.
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from NORDERS where ORDER_ID = :o and REGTYPE = :k and "
                                 "ARTICLEID = :k and KLI_ID = :l and AMAUNT_TOTAL = :t"),
                  {{"o", reversal}, {"k", c.kind}, {"l", c.model == Remote ? 5 : 0}, {"t", -c.amount}}),
            1);
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from OPER where ORDER_ID = :o and KTPARTY_ID = :d and "
                                 "PKIND = :k and NVALUE = :v"),
                  {{"o", reversal}, {"d", c.decree}, {"k", c.kind}, {"v", -c.amount}}),
            1);
        if (c.model == Remote)
            EXPECT_EQ(num(QStringLiteral("select NSALDO from PARTB where ID = 5")), 0.0);

        // One negative payment row, in the database the payment wrote to and in no other.
        for (PenaltyDb* db : all)
            EXPECT_EQ(payments(db), before[db] + (db == c.db ? 1 : 0)) << db->path.toStdString();
        const QString orderColumn = c.model == M1 ? QStringLiteral("ORDER_ID = %1").arg(reversal)
                                                  : QStringLiteral("ORDER_ID is null");
        EXPECT_EQ(
            c.db->scalar(QStringLiteral("select count(*) from NPPAID where NP_ID = %1 and PAIDSUMA = %2 and "
                                        "trim(PAIDDOC) = '%3' and %4")
                             .arg(c.decree)
                             .arg(-c.amount)
                             .arg(paidDoc, orderColumn))
                .toInt(),
            1);
        // Model 0 keeps the decree's paid sum: lowered back; the others keep it in the rows alone.
        EXPECT_EQ(
            c.db->scalar(QStringLiteral("select PAIDSUMA from NP where ID = %1").arg(c.decree)).toDouble(),
            decreePaid - (c.model == M0 ? c.amount : 0));
        EXPECT_EQ(remote.scalar(QStringLiteral("select count(*) from NORDERS")).toInt(), remoteDocuments);
        EXPECT_EQ(remote.scalar(QStringLiteral("select NDEBIT from PARTB where ID = 3")).toDouble(),
                  remoteDebit);
    }
    datam->settings.penaltyModel = 0;
    datam->settings.hasRemotePenalty = 0;

    fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    ledgertest::LedgerCheck check;
    check.operMDocuments = QStringLiteral("n.REGTYPE <> %1").arg(kKind1);
    check.budgetPartidaDocuments = QStringLiteral("n.KLI_ID > 0");
    const QStringList found = ledgertest::LedgerFaults(tr, check);
    EXPECT_TRUE(found.empty()) << found.join(QStringLiteral("\n")).toStdString();
    tr.commit();

    // The base that cannot be reached refuses the press, naming it, before anything is written.
    const auto [order, inv] = payRemote(5);
    ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Remote_nar_db"),
                    folder + QStringLiteral("/gone.fdb"));
    ASSERT_TRUE(ini.save(RemotePenaltyIniPath));
    const QString stateBefore = state() + QString::number(payments(&base));
    TfrmInvAnPenaltyF w(inv, kViddocInvoice);
    w.btnReverse->click();
    EXPECT_FALSE(w.posted.has_value());
    EXPECT_TRUE(rec->lastText().contains(QStringLiteral("gone.fdb"))) << rec->lastText().toStdString();
    EXPECT_EQ(state() + QString::number(payments(&base)), stateBefore);
    // So does an invoice whose partida is not its base's any more.
    exec(QStringLiteral("update NORDERS set KLI_ID = 6 where ORDER_ID = :o"), {{QStringLiteral("o"), order}});
    TfrmInvAnPenaltyF other(inv, kViddocInvoice);
    other.btnReverse->click();
    EXPECT_FALSE(other.posted.has_value());
    EXPECT_EQ(rec->lastText(), penalty::revtexts::kInvoiceNotOfItsBase.arg(kKind1).arg(6));
    RemotePenaltyIniPath = savedIni;
    Tremote_penalty = TRemotePenalty{};
    remoteDb.close();
}

// A model-1 cash order annulled in a closed month: the letter P, the decree's payment row with the
// new document's id and number, and no pair turnover.
TEST_F(PenaltyReversalTest, AModel1CashOrderIsAnnulledAlsoInAClosedMonth) {
    const auto [order, inv] = payOne(TPenaltyModel::Model1(), kKind1, 20, 60, kDocPkoOnly, *p1);
    ASSERT_EQ(inv, 0);
    closeMonth(today().month());
    const penalty::TPenaltyReversalTarget t = target(TPenaltyModel::Model1(), *p1);
    // A second desk reads the order before the first annuls it.
    TReversalPosting second = prepared(penalty::PenaltyCashOrderAnnulment(&t), order);
    QString number;
    const auto doc = reverse(penalty::PenaltyCashOrderAnnulment(&t), order, &number);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    EXPECT_TRUE(rec->lastText().startsWith(QStringLiteral("Документът е анулиран! Осчетоводена е операция")))
        << rec->lastText().toStdString();
    EXPECT_TRUE(doc->ref.startsWith(QLatin1Char('P'))) << doc->ref.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS where ORDER_ID = :o and TYPE_O = 1 and "
                                   "ARTICLEID = 22 and REGTYPE = 22 and KLI_ID = 0 and DATE_R = :d"),
                    {{"o", doc->orderId}, {"d", today()}}),
              1);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from OPER where ORDER_ID = :o and PKIND = 22 and KINDOPER = 1 "
                             "and coalesce(DDS_RATE, 0) = 0 and KTPARTY_ID = 20"),
              {{"o", doc->orderId}}),
        1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPERM")), 0);
    EXPECT_TRUE(text(QStringLiteral("select PKO_NUM from NORDERS where ORDER_ID = :o"), {{"o", order}})
                    .startsWith(QLatin1Char('*')));
    EXPECT_EQ(p1->scalar(QStringLiteral("select count(*) from NPPAID where NP_ID = 20 and PAIDSUMA = -60 and "
                                        "ORDER_ID = %1 and PAIDDOC = '%2'")
                             .arg(doc->orderId)
                             .arg(number.trimmed()))
                  .toInt(),
              1);
    EXPECT_EQ(p1->scalar(QStringLiteral("select PAIDSUMA from NP where ID = 20")).toDouble(), 0.0);
    EXPECT_TRUE(faults().empty()) << faults().join(QStringLiteral("\n")).toStdString();

    // The second desk is refused: the order is claimed again inside its posting.
    const QString before = state();
    EXPECT_FALSE(PostReversalInteractive(second).has_value());
    EXPECT_EQ(rec->lastText(), reversaltexts::ReversedMeanwhile(second.claimedNumber()));
    EXPECT_EQ(state(), before);
}

// A failure in the penalty database, met after the reversing document was written, leaves every
// database as it was; so does a penalty database that cannot be reached.
TEST_F(PenaltyReversalTest, AFailureInThePenaltyDatabaseLeavesEveryDatabaseAsItWas) {
    const auto [order, inv] = payOne(TPenaltyModel::Model0(), kKind0, 10, 30, kDocInvoiceAndPko, *p0);
    p0->exec(QStringLiteral("create exception NO_REVERSAL 'refused'"));
    p0->exec(
        QStringLiteral("create trigger NPPAID_NO for NPPAID before insert as begin if (new.PAIDSUMA < 0) "
                       "then exception NO_REVERSAL; end"));
    const QString before = state();
    const penalty::TPenaltyReversalTarget t = target(TPenaltyModel::Model0(), *p0);
    EXPECT_FALSE(reverse(penalty::PenaltyInvoiceAnnulment(&t), inv).has_value());
    EXPECT_TRUE(rec->lastText().startsWith(penalty::revtexts::kFailed)) << rec->lastText().toStdString();
    EXPECT_EQ(state(), before);

    fb::Database closed;
    penalty::TPenaltyReversalTarget none = target(TPenaltyModel::Model0(), *p0);
    none.penaltyDb = &closed;
    EXPECT_FALSE(reverse(penalty::PenaltyCashOrderAnnulment(&none), order).has_value());
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(faults().empty()) << faults().join(QStringLiteral("\n")).toStdString();
}

// The penalty families' own guard, behind the claim of the document: a payment taken back a second
// time in the penalty database (the decree left with less than nothing paid) is refused, naming the
// document and the decree, whatever the main database's claim said.
TEST_F(PenaltyReversalTest, APaymentTakenBackTwiceInThePenaltyDatabaseIsRefused) {
    const struct {
        const char* name;
        const TPenaltyModel& model;
        int kind, decree;
        PenaltyDb* db;
        double amount;  // model 0's decree 10 had 20 paid before: more than that is taken back twice
        QString decreeNumber;
    } cases[] = {{"model 0", TPenaltyModel::Model0(), kKind0, 10, p0.get(), 30, QStringLiteral("НП-15")},
                 {"model 1", TPenaltyModel::Model1(), kKind1, 20, p1.get(), 60, QStringLiteral("15")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [order, inv] = payOne(c.model, c.kind, c.decree, c.amount, kDocInvoiceAndPko, *c.db);
        ASSERT_GT(inv, 0);
        const penalty::TPenaltyReversalTarget t = target(c.model, *c.db);
        const TReversalPosting p = prepared(penalty::PenaltyInvoiceAnnulment(&t), inv);
        const QString before = state();
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.join(c.db->db);
        tr.start();
        ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), WorkYear, 1, sys::today()});
        const ledger::PostedDocument doc{order, 0, QString(), sys::today().month(), false};
        EXPECT_TRUE(penalty::TakeBackPenaltyPayments(poster, p, doc, t).isEmpty());
        try {
            penalty::TakeBackPenaltyPayments(poster, p, doc, t);
            ADD_FAILURE() << "taken back twice";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(),
                      penalty::revtexts::kTakenBack.arg(p.document().invNum.trimmed(), c.decreeNumber));
        }
        tr.rollback();
        EXPECT_EQ(state(), before);
    }
}

// The windows: the cash-order search opens the annulment of the model in force, Enter annuls, the
// model-0 window lowers the decree, and a kind whose database cannot be reached is refused first.
TEST_F(PenaltyReversalTest, TheCashOrderWindowOfTheModelInForceAnnulsWithEnter) {
    const auto [order, inv] = payOne(TPenaltyModel::Model0(), kKind0, 10, 30, kDocPkoOnly, *p0);
    const QString number =
        text(QStringLiteral("select trim(INVOICE_NUM) from NORDERS where ORDER_ID = :o"), {{"o", order}});
    QStringList opened;
    const auto work = [&](QDialog& dlg) {
        opened << dlg.objectName();
        if (auto* w = dynamic_cast<TfrmPkoAnPenaltyF*>(&dlg)) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Анулиране на ПКО"));
            if (dlg.objectName() == QStringLiteral("TfrmPkoAnPenaltyF")) {
                testsupport::typeIntoFields(*w, {QString()});
                EXPECT_TRUE(w->posted.has_value()) << rec->lastText().toStdString();
            }
        }
        return int(QDialog::Rejected);
    };
    for (int i = 0; i < 3; ++i) rec->dialogHandlers.push_back(work);

    // Model 1 in force: its window, whatever model the order was paid in; closed without annulling.
    datam->settings.penaltyModel = 1;
    {
        TfrmGetDocPkoPenaltyF search;
        EXPECT_EQ(search.lbTop->text(), penalty::revtexts::kPkoPickerTitle);
        search.OpenAnnulment(order);
    }
    // The remote model without its settings file: the message, and nothing opens.
    datam->settings.hasRemotePenalty = 1;
    const QString saved = RemotePenaltyIniPath;
    RemotePenaltyIniPath = folder + QStringLiteral("/none/RemotePenalty.ini");
    {
        TfrmGetDocPkoPenaltyF search;
        search.OpenAnnulment(order);
        EXPECT_EQ(rec->lastText(), penalty::revtexts::kMissingFile.arg(RemotePenaltyIniPath));
    }
    RemotePenaltyIniPath = saved;
    datam->settings.hasRemotePenalty = 0;
    datam->settings.penaltyModel = 0;
    TfrmGetDocPkoPenaltyF search;
    testsupport::typeIntoFields(search, {number});
    ASSERT_EQ(search.Grid->rows().rowCount(), 1);
    testsupport::pressEnter();
    EXPECT_EQ(opened,
              (QStringList{QStringLiteral("TfrmPkoAnPenaltyPlvF"), QStringLiteral("TfrmPkoAnPenaltyF")}));
    EXPECT_EQ(p0->scalar(QStringLiteral("select PAIDSUMA from NP where ID = 10")).toDouble(), 20.0);
    EXPECT_EQ(p0->scalar(QStringLiteral("select count(*) from NPPAID where PAIDSUMA = -30")).toInt(), 1);

    // A kind whose database is gone refuses the press, naming it, before anything is written.
    const auto [order2, inv2] = payOne(TPenaltyModel::Model0(), kKind0, 10, 5, kDocPkoOnly, *p0);
    exec(QStringLiteral("update PENALTYKIND set DBPATH = :p where ID = 20"),
         {{QStringLiteral("p"), folder + QStringLiteral("/missing.fdb")}});
    const QString before = state();
    TfrmPkoAnPenaltyF w(order2);
    w.btnReverse->click();
    EXPECT_TRUE(rec->lastText().contains(QStringLiteral("missing.fdb"))) << rec->lastText().toStdString();
    EXPECT_FALSE(w.posted.has_value());
    EXPECT_EQ(state(), before);
}

// The invoice search and its windows: a credit note's window shows the invoice's note.
TEST_F(PenaltyReversalTest, TheInvoiceSearchOpensTheAnnulmentWithEnter) {
    const auto [order, inv] = payOne(TPenaltyModel::Model0(), kKind21, 30, 15, kDocInvoiceAndPko, *p21);
    const QString number = text(QStringLiteral("select INVNUM from INVOICES where ID = :i"), {{"i", inv}});
    TfrmGetDocPenaltyF search;
    EXPECT_EQ(search.windowTitle(), QStringLiteral("Сторниране на документ"));
    EXPECT_EQ(search.lbTop->text(), penalty::revtexts::kPickerTitle);
    bool shown = false;
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto* w = dynamic_cast<TfrmInvAnPenaltyF*>(&dlg);
        EXPECT_EQ(dlg.objectName(), QStringLiteral("TfrmInvAnPenaltyF"));
        if (w) {
            shown = true;
            testsupport::typeIntoFields(*w, {QString()});
            EXPECT_TRUE(w->posted.has_value()) << rec->lastText().toStdString();
        }
        return int(QDialog::Rejected);
    });
    testsupport::typeIntoFields(search, {number});
    ASSERT_EQ(search.Grid->rows().rowCount(), 1);
    EXPECT_TRUE(search.lbCurrent->text().startsWith(QStringLiteral("Платец ")))
        << search.lbCurrent->text().toStdString();
    testsupport::pressEnter();
    EXPECT_TRUE(shown);
    EXPECT_EQ(p21->scalar(QStringLiteral("select PAIDSUMA from DUTIES where ID = 30")).toDouble(), 0.0);

    const auto [order2, inv2] = payOne(TPenaltyModel::Model0(), kKind0, 10, 5, kDocInvoiceAndPko, *p0);
    exec(QStringLiteral("update NORDERS set NOTES = ' Бележка ' where ORDER_ID = :o"),
         {{QStringLiteral("o"), order2}});
    TfrmInvAnPenaltyIzvF w(inv2, kViddocCreditNote);
    EXPECT_EQ(w.edNotes->text(), QStringLiteral("Бележка"));
    EXPECT_EQ(w.btnReverse->text(), QStringLiteral("Издай КТ известие"));
}

// The menu's entry points open the two searches once the module is installed.
TEST_F(PenaltyReversalTest, TheEntryPointsOpenTheSearches) {
    InstallPenaltyModules();
    QStringList opened;
    for (int i = 0; i < 2; ++i)
        rec->dialogHandlers.push_back([&](QDialog& dlg) {
            opened << dlg.objectName();
            return int(QDialog::Rejected);
        });
    modules::ShowPenaltyInvoiceStorno();
    modules::ShowPenaltyPkoAnnulment();
    EXPECT_EQ(opened,
              (QStringList{QStringLiteral("TfrmGetDocPenaltyF"), QStringLiteral("TfrmGetDocPkoPenaltyF")}));
    modules::ShowPenaltyInvoiceStorno.reset();
    modules::ShowPenaltyPkoAnnulment.reset();
    modules::PickPenaltyPayer.reset();
    modules::PickPenaltyPayerModel1.reset();
    modules::PickRemotePenaltyPayer.reset();
    modules::ShowPenaltyPayment.reset();
    modules::ShowPenaltyPaymentModel1.reset();
    modules::ShowRemotePenaltyPayment.reset();
}

}  // namespace
