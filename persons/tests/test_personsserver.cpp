// What a new database brings for the persons register and what its server objects
// return to the modules that read persons and their documents.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/tests/desktest.h"
#include "persons/frmfixcustf.h"
#include "persons/frmoregf.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"

namespace {

class PersonsServerTest : public desktest::DeskTest {
  protected:
    // Inserts one firm with the fixed CUST_ID 7 and returns that id, so SQL that names 7 directly,
    // as the region update in the second test does, reaches the same row.
    int addFirm() {
        exec(QStringLiteral(
            "insert into CUSTOMERS (CUST_ID, ONR, CUSTTYPE, EGN, BULSTAT, VATN, NAME, ADDR, RVID, "
            "CUSTNUM) values (7, '00', 1, '', '115012340', 'BG115012340', 'ТЕХНО ООД', "
            "'ул. Главна 1', 0, '000007')"));
        return 7;
    }
};

// The kinds of representative come with the schema: the form can be filled on a new database.
TEST_F(PersonsServerTest, ARepresentativeCanBeAddedOnANewDatabase) {
    const int firm = addFirm();
    TfrmAddOregF f(firm, 0);
    // The kinds of representative are not inserted by any test, so a non-empty combo shows they
    // come from the schema itself.
    ASSERT_GT(f.cbPvid->count(), 0);
    const int manager = f.cbPvid->findText(QStringLiteral("Управител"));
    ASSERT_GE(manager, 0);
    f.cbPvid->setCurrentIndex(manager);
    f.edEgn->setText(QStringLiteral("8001010008"));
    f.edName->setText(QStringLiteral("ИВАН ПЕТРОВ ИВАНОВ"));
    f.btnOk->click();
    // No text may be recorded in rec while the dialog saves.
    EXPECT_EQ(rec->texts(), QStringList());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // A fresh transaction reads the saved representative back through the server procedure rather
    // than through the form.
    fb::Transaction tr(datam->db);
    tr.start();
    fb::Query q(tr, QStringLiteral("Select * from Oreg_By_Cust(:nCust_Id)"));
    q.bind(QStringLiteral("nCust_Id"), firm);
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("RNAME")).toString(), QStringLiteral("ИВАН ПЕТРОВ ИВАНОВ"));
    EXPECT_EQ(q.value(QStringLiteral("RPVIDNAME")).toString(), QStringLiteral("Управител"));
    // The firm must end up with exactly one representative.
    EXPECT_FALSE(q.next());
    q.close();
    tr.commit();
}

TEST_F(PersonsServerTest, PersonProceduresReturnEveryColumnTheReadersName) {
    // The region and settlement give the procedures names to join: T_V_M 'гр.' and NAME 'Пловдив'
    // combine into the RNASMENAME 'гр. Пловдив' checked below.
    exec(QStringLiteral("insert into EK_OBL (OLDREGIONCODE, NAME) values ('16', 'Пловдив')"));
    exec(
        QStringLiteral("insert into EK_ATTE (EKATTE, T_V_M, NAME, OLDREGIONCODE) values ('56784', 'гр.', "
                       "'Пловдив', '16')"));
    const int firm = addFirm();
    exec(QStringLiteral("update CUSTOMERS set REGIONCODE = '16', NASMECODE = '56784' where CUST_ID = 7"));
    const QStringList columns =
        QStringLiteral(
            "RCUST_ID RONR REGN RBULSTAT RNAME RREGIONCODE RNASMECODE RNASMENAME RSTREETNAME RADDR "
            "RCUSTTYPE RMOL RPASP RUEGN RUNAME RPHONE RRVID RFDELO RCOURTNAME RCUSTNUM RREGIONNAME "
            "RVIDNAME RVIDNAMEINI RCUSTTYPENAME RVATN")
            .split(u' ');
    // Pairs each procedure call with its key, which may be an integer or a string, bound to the
    // same parameter :k.
    struct Case {
        const char* sql;
        fb::Value key;
    };
    // Three cases find the same firm, by its id, its BULSTAT and its VAT number.
    const Case cases[] = {
        {"select * from Cust_By_Id(:k)", firm},
        {"select * from Cust_By_Egn(:k)", QStringLiteral("")},  // nobody: one row of nulls
        {"select * from Cust_by_bul(:k)", QStringLiteral("115012340")},
        {"select * from FindCust(:k)", QStringLiteral("BG115012340")},
    };
    fb::Transaction tr(datam->db);
    tr.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        fb::Query q(tr, QString::fromLatin1(c.sql));
        q.bind(QStringLiteral("k"), c.key);
        q.exec();
        // Columns are checked before next(), so the empty-key case must declare the full column
        // set too.
        for (const QString& column : columns) EXPECT_TRUE(q.hasColumn(column)) << column.toStdString();
        ASSERT_TRUE(q.next());
        // A null RCUST_ID marks the row of nulls that comes back when no person matches.
        if (q.value(QStringLiteral("RCUST_ID")).isNull()) {
            EXPECT_TRUE(q.value(QStringLiteral("RSTREETNAME")).isNull());
        } else {
            EXPECT_EQ(q.value(QStringLiteral("RCUST_ID")).toInt(), firm);
            EXPECT_EQ(q.value(QStringLiteral("RNAME")).toString(), QStringLiteral("ТЕХНО ООД"));
            EXPECT_EQ(q.value(QStringLiteral("RNASMENAME")).toString(), QStringLiteral("гр. Пловдив"));
            EXPECT_EQ(q.value(QStringLiteral("RREGIONNAME")).toString(), QStringLiteral("Пловдив"));
            // A person's address has no street of the streets register.
            EXPECT_FALSE(q.value(QStringLiteral("RSTREETNAME")).isNull());
            EXPECT_EQ(q.value(QStringLiteral("RSTREETNAME")).toString(), QString());
        }
        // Each procedure returns a single row for its key.
        EXPECT_FALSE(q.next());
        q.close();
    }
    tr.commit();
}

TEST_F(PersonsServerTest, PayerDocumentsShowTheLinesOfTheCurrentDocument) {
    const int firm = addFirm();
    exec(QStringLiteral("insert into EMPL (ID, NAME) values (1, 'Мария Иванова')"));
    // Order 1 belongs to the firm; the OPER rows below hang off it through ORDER_ID.
    exec(QStringLiteral(
             "insert into NORDERS (ORDER_ID, CUST_ID, AMAUNT_TOTAL, OSN) values (1, :c, 12, 'Такса')"),
         {{QStringLiteral("c"), firm}});
    // IDs 2 and 1 are inserted in reverse order, and the row with ORDER_ID 2 belongs to another
    // document and must not appear.
    for (const char* line : {"insert into OPER (ID, ORDER_ID, DTANS, KTANS, NVALUE, OSN, UCODE) "
                             "values (2, 1, '5010', '7020', 10, 'Такса', 1)",
                             "insert into OPER (ID, ORDER_ID, DTANS, KTANS, NVALUE, OSN, UCODE) "
                             "values (1, 1, '5010', '4532', 2, 'ДДС', 1)",
                             "insert into OPER (ID, ORDER_ID, DTANS, KTANS, NVALUE, OSN, UCODE) "
                             "values (3, 2, '5010', '7020', 99, 'Друг', 1)"})
        exec(QString::fromUtf8(line));
    TfrmCustOperationF f(QStringLiteral("Select * from Norders where Cust_Id=:id"), QStringLiteral("ТЕХНО"),
                         {{QStringLiteral("id"), firm}});
    // Checking cbLines makes the second grid show the lines of the current document.
    f.cbLines->setChecked(true);
    const grid::RowModel& lines = f.DBGridEh2->rows();
    // Only the two lines of order 1 count; the 99 line of order 2 is left out.
    ASSERT_EQ(lines.rowCount(), 2);
    // Row 0 holds ID 1 although it was inserted second, so the lines come ordered by ID.
    EXPECT_EQ(lines.value(0, QStringLiteral("RID")).toInt(), 1);
    EXPECT_EQ(lines.value(0, QStringLiteral("ROSN")).toString(), QStringLiteral("ДДС"));
    EXPECT_EQ(lines.value(1, QStringLiteral("RKTANS")).toString().trimmed(), QStringLiteral("7020"));
    EXPECT_DOUBLE_EQ(lines.value(1, QStringLiteral("RNVALUE")).toDouble(), 10);
    // UCODE 1 resolves to the name of EMPL row 1.
    EXPECT_EQ(lines.value(1, QStringLiteral("RUSERNAME")).toString(), QStringLiteral("Мария Иванова"));
}

}  // namespace
