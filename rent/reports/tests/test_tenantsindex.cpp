// The alphabetical index of tenants: who is listed for each status and kind, in what order, with
// which representative, and the two documents.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>

#include "foundation/data/datam.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "rent/reports/commonreports.h"
#include "rent/reports/frmtenantsindex.h"
#include "rent/reports/prevent.h"
#include "rent/reports/tenantsindex.h"
#include "rent/reports/tests/maildesk.h"

using mailtest::u;

namespace {

using mailtest::Plain;

// The mail desk's persons as tenants: 901 and 903 citizens (901 with an active and a terminated
// contract, 903 with an active one), 902 a business entity (kind 1) with two representatives,
// 904 an entity without representatives holding a terminated contract, 905 of kind 2 (neither
// list), and a contract whose person row is missing.
struct IndexDesk : mailtest::MailDesk {
    IndexDesk() {
        exec("update CUSTOMERS set CUSTTYPE = 1 where CUST_ID = 902");
        exec("update CUSTOMERS set CUSTTYPE = 3 where CUST_ID = 903");
        exec("insert into Customers (CUST_ID, CUSTTYPE, NAME) values (904, 1, 'БЕТА ЕООД')");
        exec("insert into Customers (CUST_ID, CUSTTYPE, NAME) values (905, 2, 'ДРУГ')");
        exec("insert into OREG (ID, CUST_ID, NAME) values (1, 902, 'Първи Представител')");
        exec("insert into OREG (ID, CUST_ID, NAME) values (2, 902, 'Втори Представител')");
        contract(4, "15/2026", 901, 8);
        contract(5, "16/2026", 904, 8);
        contract(6, "17/2026", 905, 8);
        contract(7, "18/2026", 901, 8);
        exec("update DOGRENT set ISEND = 1 where ID in (4, 5)");
        // A person removed after the contract was made.
        exec("update DOGRENT set CUST_ID = 999 where ID = 7");
    }
    abcidx::TIndex load(int kind, int status) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        const std::vector<int> persons = abcidx::TenantsOfStatus(tr, status);
        abcidx::TIndex index =
            kind == 1 ? abcidx::LoadEntities(tr, persons) : abcidx::LoadCitizens(tr, persons);
        guard.commit();
        return index;
    }
    static QStringList names(const rentmail::TRows& rows) {
        QStringList out;
        for (int r = 0; r < rows.count(); ++r) out << rows.value(r, u("RNAME")).toString();
        return out;
    }
};

}  // namespace

TEST(TenantsIndex, WhoIsListedForEachKindAndStatus) {
    IndexDesk d;
    const struct {
        int kind, status;
        QStringList tenants, representatives;
    } cases[] = {
        // Sorted by name; a person with contracts of both statuses is in every status list.
        {0, 0, {u("ИВАН ПЕТРОВ"), u("МАРИЯ ГЕОРГИЕВА")}, {}},
        {0, 1, {u("ИВАН ПЕТРОВ"), u("МАРИЯ ГЕОРГИЕВА")}, {}},
        {0, 2, {u("ИВАН ПЕТРОВ")}, {}},
        // One representative per entity, the first; an entity without one is still listed.
        {1, 0, {u("АЛФА ООД"), u("БЕТА ЕООД")}, {u("Първи Представител")}},
        {1, 1, {u("АЛФА ООД")}, {u("Първи Представител")}},
        {1, 2, {u("БЕТА ЕООД")}, {}},
    };
    for (const auto& c : cases) {
        const abcidx::TIndex index = d.load(c.kind, c.status);
        EXPECT_EQ(IndexDesk::names(index.tenants), c.tenants) << c.kind << "/" << c.status;
        EXPECT_EQ(IndexDesk::names(index.representatives), c.representatives) << c.kind << "/" << c.status;
        // The rows are copies of the procedure's rows, column by column.
        EXPECT_TRUE(index.tenants.fields.contains(u("RCUSTTYPE")));
        if (c.kind == 1) {
            EXPECT_TRUE(index.representatives.fields.contains(u("RPVIDNAME")));
        }
    }
}

TEST(TenantsIndex, TheDialogMakesEachDocument) {
    IndexDesk d;
    d.writeTemplate(u("ABC_0.rtf"), "<<cFilter>>#<<scan mtF>>[<<mtF.RNAME>>]<<endscan>>");
    d.writeTemplate(
        u("abc_1.RTF"),
        "<<cFilter>>#<<scan mtF>>[<<mtF.RNAME>>:<<scan mtO>><<mtO.RNAME>><<endscan>>]<<endscan>>");
    TfrmABCf f;
    EXPECT_EQ(f.windowTitle(), u("Азбучник - Наематели"));
    EXPECT_EQ(f.cbKind->currentText(), u("Физически лица"));
    EXPECT_EQ(f.cbStatus->currentText(), u("За всички договори"));
    f.btnShow->click();
    f.cbKind->setCurrentIndex(1);
    f.btnShow->click();
    ASSERT_EQ(d.ui->openedDocuments.size(), 2);
    EXPECT_EQ(QFileInfo(d.ui->openedDocuments[0]).fileName(), u("ABC_0.Doc"));
    EXPECT_TRUE(Plain(d.read(d.ui->openedDocuments[0]))
                    .contains(u("За всички договори#[ИВАН ПЕТРОВ][МАРИЯ ГЕОРГИЕВА]")));
    EXPECT_EQ(QFileInfo(d.ui->openedDocuments[1]).fileName(), u("ABC_1.Doc"));
    // Each entity with its own representative only.
    EXPECT_TRUE(
        Plain(d.read(d.ui->openedDocuments[1])).contains(u("#[АЛФА ООД:Първи Представител][БЕТА ЕООД:]")))
        << d.read(d.ui->openedDocuments[1]).toStdString();
    // No entity of the status: the document still comes, without rows.
    d.exec("update DOGRENT set ISEND = 0 where ID = 5");
    d.exec("update CUSTOMERS set CUSTTYPE = 0 where CUST_ID = 904");
    f.cbStatus->setCurrentIndex(2);
    f.btnShow->click();
    ASSERT_EQ(d.ui->openedDocuments.size(), 3);
    EXPECT_TRUE(Plain(d.read(d.ui->openedDocuments[2])).endsWith(u("Само прекратени договори#")));
    EXPECT_TRUE(d.ui->messages.isEmpty());
    // No contract of the status at all: the warning.
    d.exec("update DOGRENT set ISEND = 0");
    f.btnShow->click();
    EXPECT_EQ(d.ui->texts(), QStringList{u("Няма данни по избраните от Вас критерии")});
    // A missing template: the warning.
    d.ui->messages.clear();
    f.cbStatus->setCurrentIndex(0);
    QFile::remove(QDir(d.desk.folder).filePath(u("abc_1.RTF")));
    f.btnShow->click();
    EXPECT_EQ(d.ui->texts(), QStringList{u("Липсва файл ABC_1.Rtf за изготвяне на справка")});
}

TEST(TenantsIndex, TheShippedTemplatesFill) {
    IndexDesk d;
    for (const char* name :
         {"ABC_0.Rtf", "ABC_1.Rtf", "RentAfterDate_Do.rtf", "RentAfterDate_DoEx.rtf", "RentEnded.rtf"})
        ASSERT_TRUE(
            QFile::copy(u(ZV_SOURCE_DIR "/templates/") + u(name), QDir(d.desk.folder).filePath(u(name))));
    for (int kind : {0, 1}) {
        d.ui->openedDocuments.clear();
        ASSERT_TRUE(abcidx::PrintIndex(kind, d.load(kind, 0), u("За всички договори")));
        const QByteArray doc = d.read(d.ui->openedDocuments.value(0));
        EXPECT_TRUE(Plain(doc).contains(kind == 0 ? u("МАРИЯ ГЕОРГИЕВА") : u("Първи Представител")));
        EXPECT_FALSE(doc.contains("<<"));
    }
    // The contracts' reports of the common reports and the preventive control.
    d.ui->openedDocuments.clear();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    const prevent::TSelection all{
        u("Select * from ViewDogRent where rid<:n"), {{u("n"), fb::Value(4)}}, u("Всички")};
    grid::RowModel model;
    prevent::LoadContracts(tr, model, all, prevent::DefaultOrderLine(prevent::Window::Days));
    const rentmail::TRows rows = rentmail::RowsOf(model);
    ASSERT_TRUE(prevent::PrintReport(tr, prevent::Window::Days, rows, all.caption));
    ASSERT_TRUE(prevent::PrintReport(tr, prevent::Window::Detailed, rows, all.caption));
    ASSERT_TRUE(commonrep::PrintEnded(tr, sys::today()));
    guard.commit();
    ASSERT_EQ(d.ui->openedDocuments.size(), 3);
    for (const QString& path : d.ui->openedDocuments) {
        const QByteArray doc = d.read(path);
        EXPECT_TRUE(doc.contains("12/2026") || doc.contains("15/2026")) << path.toStdString();
        EXPECT_FALSE(doc.contains("<<")) << path.toStdString();
    }
    EXPECT_TRUE(Plain(d.read(d.ui->openedDocuments[0])).contains(u("ИВАН ПЕТРОВ")));
    if (!qEnvironmentVariableIsEmpty("ZV_SHOTS_DIR"))
        for (const char* doc : {"ABC_0.Doc", "ABC_1.Doc", "RentafterDate_do.Doc", "RentEnded.Doc"})
            QFile::copy(QDir(d.desk.folder).filePath(u(doc)),
                        qEnvironmentVariable("ZV_SHOTS_DIR") + u("/") + u(doc));
}
