// The objects let under rent contracts: by street and kinds of rent relation, and by kind of
// object, activity and use with the turnovers of each contract's rent partida; the conditions,
// the per-record texts and totals on a real database, and the dialogs.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTreeWidget>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "platform/fb/transaction.h"
#include "rent/reports/objectreports.h"
#include "rent/reports/objectreportsdlg.h"
#include "rent/reports/tests/maildesk.h"
#include "tests/support/keyboard.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowcheck.h"

using mailtest::Plain;
using mailtest::u;

namespace {

// Object 7 on street 1 (a shop of activity 1, use 11, zone 2) holds contracts 1 and 3 (kind 5)
// and 4 (kind 6); object 8 on street 2 holds contract 2. Partida 101 of contract 1: debit 120,
// credit 150; partida 201 of contract 2: debit 150, credit 120.
struct ObjectsDesk : mailtest::MailDesk {
    // Kinds 5 and 6 give the street report one ticked and one unticked kind, and contract 4 takes
    // kind 6 below, so ticking both kinds adds a third row.
    ObjectsDesk() {
        exec("insert into VIDNA (CODE, NAME) values (5, 'Търговски обекти')");
        exec("insert into VIDNA (CODE, NAME) values (6, 'Гаражи')");
        exec(
            "insert into STREETS (ID, PREFIX, STREETNAME, STREETALLNAME) values (1, 'ул.', 'Рила', 'ул. "
            "Рила')");
        exec(
            "insert into STREETS (ID, PREFIX, STREETNAME, STREETALLNAME) values (2, 'бул.', 'Витоша', 'бул. "
            "Витоша')");
        exec("insert into KINDESTATE (ID, NAME) values (3, 'Магазин')");
        exec("insert into MOBJMAININUSE (ID, NAME) values (1, 'Търговия')");
        exec("insert into MOBJINUSE (ID, MAINID, NAME) values (11, 1, 'Хранителни стоки')");
        // No object is given use 12, so a query on that use finds no rows, and activity 1 offers
        // only use 11.
        exec("insert into MOBJINUSE (ID, MAINID, NAME) values (12, 2, 'Друго')");
        // Only object 7 gets a kind, activity, use, zone and areas; OBJ_M2 and OBJ_TM2 supply the
        // total and trading areas that ObjectText writes.
        exec(
            "update MOBJ set CODEULI = 1, KINDESTATE = 3, OBJ_VID = 1, KINDOBJINUSE = 11, OBJZONE = 2, "
            "OBJ_M2 = '40', OBJ_TM2 = '30', ADDR = 'N 5' where ID = 7");
        exec("update MOBJ set CODEULI = 2 where ID = 8");
        contract(4, "15/2026", 903, 7);
        // Contract 4 is marked ended, yet the unfiltered activity query still lists it, so ISEND
        // does not exclude a contract.
        exec("update DOGRENT set CODENAEM = 6, ISEND = 1 where ID = 4");
        exec("update DOGRENT set PARTIDR = 101 where ID = 1");
        exec("update DOGRENT set PARTIDR = 201 where ID = 2");
        // One turnover row per partida: partida 101 gives 150 - 120 and partida 201 gives 120 -
        // 150, both a balance of 30.
        exec("insert into PARTY (ID, PART_ID, NDEBIT, NKREDIT) values (1, 101, 120, 150)");
        exec("insert into PARTY (ID, PART_ID, NDEBIT, NKREDIT) values (2, 201, 150, 120)");
    }
    // Reads the rows in a read-committed transaction of its own and commits before returning, so
    // every call sees the fixture as it stands then.
    rentmail::TRows rows(const objrep::TObjectsQuery& q) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        auto r = objrep::ObjectRows(tr, q);
        guard.commit();
        return r;
    }
    // Reads a written document from the desk folder and reduces it with Plain, so the checks can
    // match field values by contains.
    QString doc(const char* name) { return Plain(read(QDir(desk.folder).filePath(u(name)))); }
};

// Ticks only kind 5, the shops, which leaves out contract 4 of kind 6.
const std::vector<finrep::TKindLine> kShops{{u("5"), u("Търговски обекти")}};

}  // namespace

TEST(ObjectReports, TheConditionsAndTheirRefusals) {
    // Returns the RuleError message, or an empty string if StreetQuery accepts the conditions.
    const auto refusal = [](int street, const std::vector<finrep::TKindLine>& ticked) {
        try {
            objrep::StreetQuery(street, u("Рила"), ticked);
        } catch (const RuleError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(refusal(1, {}), objrep::kNoKindTicked);
    // The kinds are checked before the street, so street 0 with nothing ticked still reports
    // kNoKindTicked.
    EXPECT_EQ(refusal(0, {}), objrep::kNoKindTicked);
    EXPECT_EQ(refusal(0, kShops), objrep::kNoStreet);
    const objrep::TObjectsQuery street =
        objrep::StreetQuery(1, u("Рила"), {{u("5"), u("Търговски обекти")}, {u("6"), u("Гаражи")}});
    // The values are the street id followed by the ticked kind codes in order, and the caption
    // joins the kind names with ", ".
    EXPECT_EQ(street.values, QVariantList({1, 5, 6}));
    EXPECT_EQ(street.caption, u("Обекти на улица: Рила    За: Търговски обекти, Гаражи"));

    // With nothing chosen there is no filter: no values, and a caption of just the prefix.
    EXPECT_EQ(objrep::ActivityQuery({}, {}, {}).caption, u("Обекти "));
    EXPECT_TRUE(objrep::ActivityQuery({}, {}, {}).values.isEmpty());
    // The empty middle argument leaves activity out, so only kind 3 and use 11 go into values and
    // the caption.
    const objrep::TObjectsQuery activity = objrep::ActivityQuery({3, u("Магазин")}, {}, {11, u("Храни")});
    EXPECT_EQ(activity.values, QVariantList({3, 11}));
    EXPECT_EQ(activity.caption, u("Обекти   за вид обекти: Магазин  за начин на ползване: Храни"));
}

TEST(ObjectReports, TheStreetReportListsEachContractWithItsTexts) {
    ObjectsDesk d;
    // Gives customer 901 a BULSTAT, which then shows at the end of that row's c4 text.
    d.exec("update CUSTOMERS set BULSTAT = '121212121' where CUST_ID = 901");
    // The text between scan and endscan repeats once per row, so each contract gives one bracketed
    // line.
    d.writeTemplate(
        u("STREETSPR.RTF"),
        "<<cOwner>>|<<cfilter>>|<<scan QryM>>[<<c1>>|<<c2>>|<<c4>>|<<c5>>|<<c9>>|<<c3>>]<<endscan>>");
    const objrep::TObjectsQuery q = objrep::StreetQuery(1, u("Рила"), kShops);
    const rentmail::TRows rows = d.rows(q);
    ASSERT_EQ(rows.count(), 2);  // object 7 once per contract of the kind
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    ASSERT_TRUE(objrep::PrintStreetObjects(tr, rows, q.caption, QString(), false));
    guard.commit();
    // The template is STREETSPR.RTF, while the document is written as StreetSpr.Doc.
    const QString doc = d.doc("StreetSpr.Doc");
    EXPECT_TRUE(doc.contains(u("|Обекти на улица: Рила    За: Търговски обекти|"))) << doc.toStdString();
    EXPECT_TRUE(
        doc.contains(u("[1|12/2026|ИВАН ПЕТРОВ, гр. София, ул. Шипка 5, Дан.N:[Егн] 8001010008, Булстат "
                       "121212121|Вид обект: Магазин\\line , за вид дейност Търговия\\line , начин на "
                       "ползване Хранителни стоки\\line , Зона 2|30|]")))
        << doc.toStdString();
    EXPECT_TRUE(doc.contains(u("[2|14/2026|МАРИЯ ГЕОРГИЕВА")));
    // With both kinds the object comes a third time.
    EXPECT_EQ(d.rows(objrep::StreetQuery(1, u("Рила"), {{u("5"), u("")}, {u("6"), u("")}})).count(), 3);
    // A missing template: the plain box with its full path.
    QFile::remove(QDir(d.desk.folder).filePath(u("STREETSPR.RTF")));
    // This transaction has no guard, since the print fails, and it is abandoned at the end.
    fb::Transaction tr2(Datam->db, fb::Isolation::ReadCommitted);
    EXPECT_FALSE(objrep::PrintStreetObjects(tr2, rows, q.caption, QString(), false));
    EXPECT_EQ(d.ui->lastText(), objrep::MissingTemplateText(objrep::kStreetTemplate));
    // The message names the template by kStreetTemplate's own spelling, streetSpr.rtf, not the
    // file name removed above.
    EXPECT_TRUE(d.ui->lastText().endsWith(u("streetSpr.rtf за изготвяне на справка")));
    tr2.abandon();
}

TEST(ObjectReports, TheActivityReportWithBalancesAndTotals) {
    ObjectsDesk d;
    d.writeTemplate(u("mobjspr.rtf"),
                    "<<scan QryM>>[<<c1>>|<<c2>>|<<c4>>|<<c5>>|<<c6>>|<<c7>>|<<c8>>]<<endscan>>"
                    "{<<n6>>|<<n7>>|<<n8>>|<<c13>>}");
    // No box ticked: every object under any contract.
    const objrep::TObjectsQuery all = objrep::ActivityQuery({}, {}, {});
    const rentmail::TRows rows = d.rows(all);
    // Four rows: contracts 1, 3 and 4 on object 7 and contract 2 on object 8.
    ASSERT_EQ(rows.count(), 4);
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    ASSERT_TRUE(objrep::PrintActivityObjects(tr, rows, all.caption, QString(), false));
    // Debit 120 against credit 150, and 150 against 120: a balance of 30 either way.
    const objrep::TPartidaSums a = objrep::PartidaSums(tr, 101), b = objrep::PartidaSums(tr, 201),
                               none = objrep::PartidaSums(tr, 999);
    EXPECT_DOUBLE_EQ(a.balance, 30);
    EXPECT_DOUBLE_EQ(b.balance, 30);
    EXPECT_DOUBLE_EQ(none.debit + none.credit + none.balance, 0);
    EXPECT_EQ(objrep::ObjectText(tr, 7),
              u(" Павилион ул. Рила N 5 с обща площ 40 кв.м. от която търговска 30 кв.м."));
    guard.commit();
    const QString doc = d.doc("mobjspr.Doc");
    EXPECT_TRUE(doc.contains(u("|Търговия|40| Павилион"))) << doc.toStdString();
    EXPECT_TRUE(doc.contains(u("|120.00|150.00|30.00]"))) << doc.toStdString();
    EXPECT_TRUE(doc.contains(u("|150.00|120.00|30.00]")));
    // The totals sum each row's figures: debit 120 + 150 = 270, credit 150 + 120 = 270, balance 30
    // + 30 = 60.
    EXPECT_TRUE(doc.contains(u("]270.00|270.00|60.00|"))) << doc.toStdString();
    // Numbered in sequence.
    EXPECT_TRUE(doc.contains(u("[4|")));
    // The kind of object and the use narrow it; a ticked box without a choice adds nothing.
    EXPECT_EQ(d.rows(objrep::ActivityQuery({3, u("Магазин")}, {}, {11, u("")})).count(), 3);
    // A ticked use box without a choice adds nothing to the filter, but use 12 itself matches no
    // object.
    EXPECT_EQ(d.rows(objrep::ActivityQuery({}, {}, {12, u("")})).count(), 0);
}

TEST(ObjectReportsWindow, TheTwoDialogs) {
    ObjectsDesk d;
    d.writeTemplate(u("streetSpr.rtf"), "<<scan QryM>>[<<c2>>]<<endscan>>");
    d.writeTemplate(u("mobjspr.rtf"), "<<scan QryM>>[<<c1>>]<<endscan>>");
    {
        TfrmMobjStreetsSprF dlg;
        dlg.openDocument = false;
        // CheckWindow checks the dialog against the "street_objects" entry; an empty joined result
        // means it found nothing.
        EXPECT_EQ(testsupport::CheckWindow(dlg, u("street_objects")).join(u("\n")).toStdString(), "");
        EXPECT_EQ(dlg.windowTitle(), u("Обекти разположени на улица"));
        // No street is selected at first, so OK refuses on the kinds first and then on the street.
        EXPECT_EQ(dlg.cbStreet->currentIndex(), -1);
        ASSERT_EQ(dlg.cbStreet->count(), 2);
        // The streets are sorted by name, so Витоша comes before Рила.
        EXPECT_EQ(dlg.cbStreet->itemText(0), u("Витоша"));  // by name
        dlg.OkClick();
        EXPECT_EQ(d.ui->lastText(), objrep::kNoKindTicked);
        // Ticking chkAll ticks every kind and relabels the box as an unticking action.
        dlg.chkAll->setChecked(true);
        EXPECT_EQ(dlg.chkAll->text(), u("Отмаркирай всички"));
        dlg.OkClick();
        EXPECT_EQ(d.ui->lastText(), objrep::kNoStreet);
        // Selecting Рила fills the prefix field from that street's PREFIX.
        dlg.cbStreet->setCurrentIndex(1);
        EXPECT_EQ(dlg.edPrefix->text(), u("ул."));
        testsupport::typeIntoFields(dlg, {QString()});  // Enter presses "Добре"
        // With every kind ticked, all three contracts on object 7 appear in order.
        EXPECT_TRUE(d.doc("StreetSpr.Doc").contains(u("[12/2026][14/2026][15/2026]")));
    }
    {
        TfrmMobjNaSprF dlg;
        dlg.openDocument = false;
        EXPECT_EQ(testsupport::CheckWindow(dlg, u("activity_objects")).join(u("\n")).toStdString(), "");
        EXPECT_EQ(dlg.windowTitle(), u("Обекти по вид дейност"));
        // Each combo stays disabled until its own box is ticked.
        EXPECT_FALSE(dlg.cbKind->isEnabled());
        dlg.chkActivity->setChecked(true);
        dlg.chkUse->setChecked(true);
        EXPECT_TRUE(dlg.cbUse->isEnabled());
        // The uses list is filled only from a chosen activity.
        EXPECT_EQ(dlg.cbUse->count(), 0);  // no kind of activity chosen yet
        dlg.cbActivity->setCurrentIndex(dlg.cbActivity->findData(1));
        // Only use 11 has MAINID 1; use 12 belongs to main use 2.
        ASSERT_EQ(dlg.cbUse->count(), 1);  // the uses of that activity only
        dlg.cbUse->setCurrentIndex(0);
        dlg.OkClick();
        // The rows are numbered 1 to 3: the three contracts of object 7, the only object with
        // activity 1 and use 11.
        EXPECT_TRUE(d.doc("mobjspr.Doc").contains(u("[1][2][3]")));
        dlg.chkUse->setChecked(false);
        // Unticking the use box disables its combo again.
        EXPECT_FALSE(dlg.cbUse->isEnabled());
    }
}
