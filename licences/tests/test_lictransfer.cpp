// The transfer of licence fees from the licences database: the check, holders and fees over a
// table of cases, each fee with its mark in one transaction, the lock, the repair.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "licences/lictransfer.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/fb/service.h"
#include "tests/support/testsupport.h"

namespace {

// Each test gets fresh main and external licences databases. Main holds legal form 7, customer 501
// with no EGN or BULSTAT, and customer 502 with an EGN equal to holder 3's DNOM. Documents 11 and
// 12 belong to holder 1, 21 to holder 2 and 31 to holder 3.
class LicTransferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mainPath = testsupport::freshDatabase(QStringLiteral("licmain"));
        licPath = testsupport::freshExternalDatabase(QStringLiteral("licences"));
        main.open(testsupport::connectParams(mainPath));
        lic.open(testsupport::connectParams(licPath));
        fb::ScriptRunner(main).run(QStringLiteral(
            "INSERT INTO T_RVID (ID, F_INI, NAME) VALUES (7, 'ЕООД', 'ЕДНОЛИЧНО ДРУЖЕСТВО');\n"
            "INSERT INTO CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME) VALUES (501, '', '', 'ПРАЗЕН');\n"
            "INSERT INTO CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME) VALUES (502, '7001011234', '', "
            "'МЕСТЕН');\n"));
        fb::ScriptRunner(lic).run(QStringLiteral(
            "INSERT INTO KINDDOC VALUES (1, 'Разрешение за търговия');\n"
            "INSERT INTO KINDDOC VALUES (2, 'Категоризация');\n"
            // 1: a firm with a tax number; 2: no identifier at all; 3: a person known locally.
            "INSERT INTO MANAGER (OMANAGERS_ID, NAME, ONAME, DNOM, BULSTAT, INI, KINDCUST, REGIONCODE, "
            "NASMECODE, ADDR) VALUES (1, ' Алфа ЕООД ', 'иван петров', '', '121212121', 'ЕООД', 1, '15', "
            "'00123', 'ул. Първа 1');\n"
            "INSERT INTO MANAGER (OMANAGERS_ID, NAME, DNOM, BULSTAT, REGIONCODE) VALUES (2, 'Без номер', '', "
            "'', '08');\n"
            "INSERT INTO MANAGER (OMANAGERS_ID, NAME, DNOM, BULSTAT) VALUES (3, 'Местен', '7001011234', "
            "'');\n"
            "INSERT INTO DOCS (ID, KINDDOC, DOCNUM, DOCDATE, OMANAGERS_ID) VALUES (11, 1, 'Р-11', "
            "'01.02.2025', 1);\n"
            "INSERT INTO DOCS (ID, KINDDOC, DOCNUM, DOCDATE, OMANAGERS_ID) VALUES (12, 2, 'К-12', "
            "'03.02.2025', 1);\n"
            "INSERT INTO DOCS (ID, KINDDOC, DOCNUM, DOCDATE, OMANAGERS_ID) VALUES (21, 1, 'Р-21', "
            "'04.02.2025', 2);\n"
            "INSERT INTO DOCS (ID, KINDDOC, DOCNUM, DOCDATE, OMANAGERS_ID) VALUES (31, 1, 'Р-31', "
            "'05.02.2025', 3);\n"));
    }
    // Inserts one DUTIES row and commits it at once. A null toPay is bound as SQL null, not 0.
    // lastOlix is stored as raw text, so badly shaped or impossible dates can be offered.
    void addDuty(int id, int doc, int ny, const QVariant& toPay, double remaining, const QDate& payable,
                 const QString& lastOlix, double lix = 0) {
        fb::Transaction tr(lic);
        tr.start();
        fb::Query q(
            tr, QStringLiteral("insert into DUTIES (ID, DOCID, NY, SUMATOPAY, SUMAREMAINING, PAYABLETODATE, "
                               "LASTOLIXDATE, SUMALIX) values (:id, :doc, :ny, :p, :r, :d, :l, :x)"));
        q.bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("doc"), doc)
            .bind(QStringLiteral("ny"), ny)
            .bind(QStringLiteral("p"), toPay.isNull() ? fb::Value() : fb::Value(toPay.toDouble()))
            .bind(QStringLiteral("r"), remaining)
            .bind(QStringLiteral("d"), fb::Value::date(payable))
            .bind(QStringLiteral("l"), lastOlix)
            .bind(QStringLiteral("x"), lix)
            .exec();
        tr.commit();
    }
    fb::Value scalar(fb::Database& db, const QString& sql) {
        // Read committed, so rows committed by the transfer's own transactions are seen without
        // reopening the database.
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        return fb::Query(tr, sql).scalar();
    }
    int count(fb::Database& db, const QString& sql) { return scalar(db, sql).toInt(); }
    // Transfers exactly the rows read and returns them, so a test can count what was offered apart
    // from what was inserted.
    std::vector<lic::SourceRow> transferAll(lic::LicTransfer& t) {
        const auto rows = t.readSource();
        t.transfer(rows);
        return rows;
    }

    QString mainPath, licPath;
    fb::Database main, lic;
};

// Codes 08, 09, 15 and 24 are mapped to other codes. The other listed codes come back unchanged,
// "8" is not padded to two digits, and an empty code stays empty.
TEST(LicRegionCode, ConvertsTheLicencesProgramsCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"08", "24"}, {"09", "08"}, {"15", "14"}, {"24", "23"},
        {"07", "07"}, {"25", "25"}, {"8", "8"},   {"", ""},
    };
    for (const auto& [from, to] : cases)
        EXPECT_EQ(lic::ConvertLicRegionCode(QString::fromLatin1(from)), QString::fromLatin1(to)) << from;
}

TEST_F(LicTransferTest, CheckListsEachProblemOfTheSourceRows) {
    // An empty source yields no list at all, which differs from the one-line list of a clean
    // source below.
    EXPECT_FALSE(lic::CheckSourceRows(lic).has_value());  // nothing offered
    addDuty(1, 11, 2025, 50.0, 50, QDate(2025, 3, 31), QString());
    auto clean = lic::CheckSourceRows(lic);
    ASSERT_TRUE(clean.has_value());
    EXPECT_EQ(*clean, QStringList{QStringLiteral("Няма регистрирани грешки")});

    // Fee 2 has no payable-to date, a zero amount, a holder with no identifier and an impossible
    // last-interest date. One message is expected for each, in this order, each naming the
    // document as number/date, kind name and year.
    addDuty(2, 21, 2025, 0.0, 0, QDate(), QStringLiteral("32.13.2005"));
    const QStringList problems = *lic::CheckSourceRows(lic);
    const QString doc = QStringLiteral("Р-21/04.02.2025 вид Разрешение за търговия за год. 2025");
    EXPECT_EQ(
        problems,
        (QStringList{
            QStringLiteral("Невъведена крайна дата за плащания за документ: ") + doc,
            QStringLiteral("Невъведена сума за плащания за документ: ") + doc,
            QStringLiteral("Невъведен Булстат или Дан.номер или Егн за документ: ") + doc,
            QStringLiteral("Невалидна дата на последно начислена лихва \"32.13.2005\" за документ: ") + doc,
        }));
}

TEST_F(LicTransferTest, HoldersAndFeesOverATableOfCases) {
    // Already in the register: the same document, year, holder and kind.
    fb::ScriptRunner(main).run(QStringLiteral(
        "INSERT INTO LICREG (ID, DUTIES_ID, DOCID, NY, KINDDOC, CUSTLIC_ID, CUST_ID, SUMATOPAY, NS) "
        "VALUES (900, 77, 31, 2024, 1, 3, 502, 10, -10);\n"));
    // Each row holds a DUTIES entry to offer and what the register must hold for it afterwards.
    struct Fee {
        int id, doc, ny;
        QVariant toPay;
        double remaining;
        QDate payable;
        const char* lastOlix;
        double lix;
        // expected
        bool inRegister;  // a new LicReg row
        double fee;
        QDate lastInterest;
    };
    const QDate p(2025, 3, 31);
    // Fee 1: remaining 40.004 gives SUMATOPAY 40.0 and NS -40.0; interest 1.234 gives NLS -1.23,
    // and "15.04.2025" is taken as the last interest date. A malformed or empty last date falls
    // back to the payable-to date p. A null toPay gives a fee of 0 although 20 remains.
    const Fee fees[] = {
        {1, 11, 2025, 50.0, 40.004, p, "15.04.2025", 1.234, true, 40.0, QDate(2025, 4, 15)},
        {2, 12, 2025, 30.0, 30, p, "1.2.2005", 0, true, 30.0, p},    // not shaped like a date
        {3, 11, 2026, QVariant(), 20, p, "", 0, true, 0.0, p},       // nothing to pay given
        {4, 21, 2025, 15.0, 15, p, "32.13.2005", 0, true, 15.0, p},  // shaped like one, no date
        {5, 21, 2026, 15.0, 15, p, "", 0, true, 15.0, p},
        {6, 31, 2025, 12.0, 12, p, "", 0, true, 12.0, p},
        {7, 31, 2024, 11.0, 11, p, "", 0, false, 0, QDate()},      // already present
        {8, 31, 2023, 9.0, 9, QDate(), "", 0, false, 0, QDate()},  // no payable-to date: not offered
    };
    for (const Fee& f : fees)
        addDuty(f.id, f.doc, f.ny, f.toPay, f.remaining, f.payable, QString::fromUtf8(f.lastOlix), f.lix);

    auto first = std::make_unique<lic::LicTransfer>(main, lic, QStringLiteral("05"));
    lic::LicTransfer& t = *first;
    // Fee 8 is not read, and fee 7 matches register row 900, so 7 rows are offered and 6 inserted.
    // Holder 1's three fees share one new customer and holder 2 gets one. Holder 3 is found as 502
    // by EGN.
    EXPECT_EQ(transferAll(t).size(), 7u);
    EXPECT_EQ(t.inserted(), 6);
    EXPECT_EQ(t.newPersons(), 2);  // the firm once for its two fees; the holder without numbers once

    // For each fee: whether a register row exists for its DUTIES_ID, its amounts and dates, and
    // the REPLICATETOACC expectation for its id.
    for (const Fee& f : fees) {
        SCOPED_TRACE(f.id);
        const QString where = QStringLiteral(" from LICREG where DUTIES_ID = %1").arg(f.id);
        ASSERT_EQ(count(main, QStringLiteral("select count(*)") + where), f.inRegister ? 1 : 0);
        if (f.inRegister) {
            EXPECT_DOUBLE_EQ(scalar(main, QStringLiteral("select SUMATOPAY") + where).toDouble(), f.fee);
            EXPECT_DOUBLE_EQ(scalar(main, QStringLiteral("select NS") + where).toDouble(), -f.fee);
            EXPECT_DOUBLE_EQ(scalar(main, QStringLiteral("select NLS") + where).toDouble(), -Round2(f.lix));
            EXPECT_EQ(scalar(main, QStringLiteral("select LASTOLIXDATE") + where).toDate(), f.lastInterest);
        }
        // Every offered row is marked, the one without a payable-to date is not.
        EXPECT_EQ(count(lic, QStringLiteral("select count(*) from REPLICATETOACC where RID = %1").arg(f.id)),
                  f.payable.isValid() ? 0 : 1);
    }
    // The firm: one new person, named and placed as the licences program has it.
    EXPECT_EQ(count(main, QStringLiteral("select count(distinct CUST_ID) from LICREG where CUSTLIC_ID = 1")),
              1);
    // Holder 1's name is trimmed and upper-cased, its owner name goes upper-cased into MOL, and
    // region 15 is converted to 14. Its INI 'ЕООД' is matched to T_RVID row 7, and ONR comes from
    // the constructor.
    EXPECT_EQ(scalar(main, QStringLiteral(
                               "select c.NAME || '|' || c.MOL || '|' || c.REGIONCODE || '|' || c.RVID || "
                               "'|' || c.ONR from CUSTOMERS c where c.BULSTAT = '121212121'"))
                  .toString(),
              QStringLiteral("АЛФА ЕООД|ИВАН ПЕТРОВ|14|7|05"));
    // The holder without numbers is not the local person without numbers; its fees share one person.
    EXPECT_EQ(count(main, QStringLiteral("select count(distinct CUST_ID) from LICREG where CUSTLIC_ID = 2")),
              1);
    // Customer 501 also has no EGN or BULSTAT, yet it must not be reused for holder 2.
    EXPECT_EQ(count(main, QStringLiteral("select count(*) from LICREG where CUST_ID = 501")), 0);
    // The person known by EGN gets the fee; the fee already present stays as it was, and is listed.
    EXPECT_EQ(count(main, QStringLiteral("select CUST_ID from LICREG where DUTIES_ID = 6")), 502);
    // Row 900 is matched by document, year, holder and kind, not by its DUTIES_ID 77. It keeps
    // SUMATOPAY 10, while changed() reports the source fee 7 with customer 502 and NS -11 from the
    // source's 11.
    EXPECT_DOUBLE_EQ(scalar(main, QStringLiteral("select SUMATOPAY from LICREG where ID = 900")).toDouble(),
                     10.0);
    ASSERT_EQ(t.changed().size(), 1u);
    EXPECT_EQ(t.changed()[0].dutiesId, 7);
    EXPECT_EQ(t.changed()[0].custId, 502);
    EXPECT_DOUBLE_EQ(t.changed()[0].ns, -11.0);

    first.reset();  // the lock goes with it

    // Offered again (the licences program changed them): never a twin.
    fb::ScriptRunner(lic).run(QStringLiteral("UPDATE DUTIES SET MODIFYLEVEL = MODIFYLEVEL + 1;\n"));
    // Can take the lock only because the first transfer was destroyed.
    lic::LicTransfer again(main, lic, QStringLiteral("05"));
    transferAll(again);
    EXPECT_EQ(again.inserted(), 0);
    EXPECT_EQ(again.newPersons(), 0);
    // Every offered row now matches an existing register row, so all 7 are listed as changed and
    // LICREG stays at 6 new rows plus row 900.
    EXPECT_EQ(again.changed().size(), 7u);
    EXPECT_EQ(count(main, QStringLiteral("select count(*) from LICREG")), 7);
}

// A fee whose mark fails leaves neither its person nor its row; the fees before it stay.
TEST_F(LicTransferTest, FeeAndItsMarkCommitTogether) {
    // The trigger makes the update of DUTIES row 2 fail. Fee 1 is done first and stays; fee 2's
    // new customer and register row must go with its failed mark.
    fb::ScriptRunner(lic).run(QStringLiteral(
        "CREATE EXCEPTION E_REFUSED 'refused';\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER BU_DUTIES_TEST FOR DUTIES BEFORE UPDATE AS BEGIN IF (NEW.ID = 2) THEN EXCEPTION "
        "E_REFUSED; END^\n"
        "SET TERM ; ^\n"));
    addDuty(1, 31, 2025, 5.0, 5, QDate(2025, 3, 31), QString());
    addDuty(2, 21, 2025, 5.0, 5, QDate(2025, 3, 31), QString());
    lic::LicTransfer t(main, lic, QStringLiteral("05"));
    EXPECT_THROW(transferAll(t), fb::Error);
    EXPECT_EQ(count(main, QStringLiteral("select count(*) from LICREG")), 1);
    // Only 501 and 502 remain: fee 1's holder is the existing 502, and holder 2's new customer was
    // rolled back.
    EXPECT_EQ(count(main, QStringLiteral("select count(*) from CUSTOMERS")), 2);  // no holder of fee 2
    EXPECT_EQ(count(lic, QStringLiteral("select count(*) from REPLICATETOACC")), 1);
    // The failed fee must leave no prepared transaction in limbo in the main database.
    EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(mainPath)).empty());
}

TEST_F(LicTransferTest, SecondTransferAtOnceIsToldOneRuns) {
    fb::Database otherMain;
    otherMain.open(testsupport::connectParams(mainPath));
    {
        // The lock lasts as long as the object, so it is freed when this block ends.
        lic::LicTransfer first(main, lic, QStringLiteral("05"));
        first.lock();
        // Another connection to the same main database, so the refusal comes from the shared lock
        // and not from the connection.
        lic::LicTransfer second(otherMain, lic, QStringLiteral("05"));
        try {
            second.lock();
            FAIL() << "expected the refusal";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), lic::kTransferRunsText);
        }
    }
    // Once the block has destroyed both objects, a new transfer on the other connection may lock.
    lic::LicTransfer later(otherMain, lic, QStringLiteral("05"));
    EXPECT_NO_THROW(later.lock());
}

// Source rows read before another desk took them over are left alone at the transfer, neither
// taken over again nor listed as changed in the licences program: the source row read under its
// lock tells.
TEST_F(LicTransferTest, RowsTakenOverByAnotherDeskSinceTheyWereReadAreLeft) {
    addDuty(1, 31, 2025, 5.0, 5, QDate(2025, 3, 31), QString());
    addDuty(2, 11, 2025, 7.0, 7, QDate(2025, 3, 31), QString());
    fb::Database otherMain, otherLic;
    otherMain.open(testsupport::connectParams(mainPath));
    otherLic.open(testsupport::connectParams(licPath));
    // Reads both rows on its own connections before any transfer, so its rows are stale by the
    // time it transfers them.
    lic::LicTransfer late(otherMain, otherLic, QStringLiteral("05"));
    const std::vector<lic::SourceRow> rows = late.readSource();
    ASSERT_EQ(rows.size(), 2u);
    {
        // Takes over both fees, including a new customer for holder 1 through fee 2, and frees its
        // lock at the end of the block.
        lic::LicTransfer first(main, lic, QStringLiteral("05"));
        transferAll(first);
        EXPECT_EQ(first.inserted(), 2);
    }
    // The source rows, read again under the lock, show both rows taken, so nothing is inserted,
    // listed or created, and both are counted as taken elsewhere.
    late.transfer(rows);
    EXPECT_EQ(late.inserted(), 0);
    EXPECT_EQ(late.takenElsewhere(), 2);
    EXPECT_TRUE(late.changed().empty());
    EXPECT_EQ(late.newPersons(), 0);
    EXPECT_EQ(count(main, QStringLiteral("select count(*) from LICREG")), 2);
    EXPECT_EQ(count(lic, QStringLiteral("select count(*) from REPLICATETOACC")), 0);
}

TEST_F(LicTransferTest, RepairRecomputesBalancesAndUnsetInterestDates) {
    // Row 1 has paid 30 of 50 and no interest paid of 4.5. Row 2 has paid 0 of 10 and 1 of 1
    // interest. Row 3 has no payable-to or last-interest date.
    fb::ScriptRunner(main).run(QStringLiteral(
        "INSERT INTO LICREG (ID, DOCID, NY, KINDDOC, CUSTLIC_ID, NK, SUMATOPAY, NLK, SUMALIX, PAYABLETODATE, "
        "LASTOLIXDATE, NS, NLS) VALUES (1, 1, 2025, 1, 1, 30, 50, 0, 4.5, '2025-03-31', '1990-12-11', 0, "
        "0);\n"
        "INSERT INTO LICREG (ID, DOCID, NY, KINDDOC, CUSTLIC_ID, NK, SUMATOPAY, NLK, SUMALIX, PAYABLETODATE, "
        "LASTOLIXDATE, NS, NLS) VALUES (2, 2, 2025, 1, 1, 0, 10, 1, 1, '2025-03-31', '1990-12-12', 5, 5);\n"
        "INSERT INTO LICREG (ID, DOCID, NY, KINDDOC, CUSTLIC_ID, NK, SUMATOPAY, NLK, SUMALIX, PAYABLETODATE, "
        "LASTOLIXDATE, NS, NLS) VALUES (3, 3, 2025, 1, 1, 0, 10, 0, 0, NULL, NULL, 0, 0);\n"));
    // All three rows are counted, whether or not a value of theirs changes.
    EXPECT_EQ(lic::RepairLicReg(main), 3);
    struct Case {
        int id;
        double ns, nls;
        QDate last;
    } const cases[] = {
        {1, -20.0, -4.5, QDate(2025, 3, 31)},
        {2, -10.0, 0.0, QDate(1990, 12, 12)},
        {3, -10.0, 0.0, QDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString where = QStringLiteral(" from LICREG where ID = %1").arg(c.id);
        EXPECT_DOUBLE_EQ(scalar(main, QStringLiteral("select NS") + where).toDouble(), c.ns);
        EXPECT_DOUBLE_EQ(scalar(main, QStringLiteral("select NLS") + where).toDouble(), c.nls);
        const fb::Value last = scalar(main, QStringLiteral("select LASTOLIXDATE") + where);
        EXPECT_EQ(last.isNull() ? QDate() : last.toDate(), c.last);
    }
}

}  // namespace
