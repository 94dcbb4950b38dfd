// The sales journal's windows worked as a clerk works them: the dialog from the keyboard, the
// view's refusals without rights, the export's questions and the copy into a chosen folder.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "closing/frmdnevnf.h"
#include "closing/frmviewddsf.h"
#include "foundation/data/employee.h"
#include "foundation/tests/desktest.h"
#include "platform/grid/gridview.h"
#include "platform/sys/system.h"
#include "tests/support/keyboard.h"

using namespace salesjournal;

namespace {

// Fixture that sets the institution config fields, resets employee rights and seeds one customer
// with one valid invoice, so dialog tests have exactly one source row to build a journal from.
class SalesJournalWindowsTest : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        InstitutionConfig.RIsDDS = 1;
        InstitutionConfig.RDnom = QStringLiteral("BG000111222");
        InstitutionConfig.RDDSRATE = 20;
        // A value-initialized TEmplRights starts every test without delete or modify rights, which
        // CorrectionsRefusedWithoutRights relies on before it grants CanDelete and CanModify.
        EmplRights = TEmplRights{};
        exec(
            QStringLiteral("insert into Customers (CUST_ID, VATN, NAME) values (1, 'BG175074752', 'Фирма')"));
        // The single invoice dated 10.03.2026, with base 100 and VAT 20, is the one row the dialog
        // test expects in its journal.
        exec(
            QStringLiteral("insert into Invoices (ORDER_ID, VIDDOCID, DANTYPE, INVNUM, INVDATE, CUST_ID, "
                           "AMOUNT_ITEMS, AMOUNT_DDS, "
                           "AMOUNT_TOTAL, AMOUNT_DDS_BASE, DDSRATE, OSN, ISVALID) values (1, 20, '01', "
                           "'0000000001', '10.03.2026', "
                           "1, 100, 20, 120, 100, 20, 'Наем', 1)"));
    }
    void TearDown() override {
        // Rights are cleared again so a test that grants them cannot carry them into the next
        // test.
        EmplRights = TEmplRights{};
        DeskTest::TearDown();
    }
    // Puts the same base into ss10 and ss11 and the same VAT into ss20 and ss21, so a caller gets
    // a mismatch by passing a VAT other than 20% of the base, e.g. row(100, 10).
    static TJournalRow row(double base, double vat) {
        TJournalRow r;
        r.docno = QStringLiteral("0000000001");
        r.knum = QStringLiteral("BG175074752");
        r.at("ss10") = r.at("ss11") = base;
        r.at("ss20") = r.at("ss21") = vat;
        return r;
    }
};

}  // namespace

TEST_F(SalesJournalWindowsTest, DialogBuildsFromTheKeyboardAndOpensTheView) {
    TfrmDnevnF f;
    // SalesJournalForm points at the dialog only while it builds and is set back to null
    // afterwards, as DialogRefusesWithoutAKind also does.
    SalesJournalForm = &f;
    // Index 3 of M1 together with year 2026 gives the 01.03.2026 to 31.03.2026 period in the
    // expected title.
    f.M1->setCurrentIndex(3);
    f.y1->setValue(2026);
    f.lv->topLevelItem(0)->setCheckState(0, Qt::Checked);  // "Фактура"
    int viewRows = -1;
    QString viewTitle;
    // When the view is shown, the handler records its row count and title, then returns Rejected
    // so the view closes at once and the test can go on.
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& view = dynamic_cast<TfrmViewDDSF&>(d);
        viewRows = view.grid->rows().rowCount();
        viewTitle = view.lbTitle->text();
        return int(QDialog::Rejected);
    });
    f.ComboBox1->setFocus();
    testsupport::typeIntoFields(f, {QString(), QString()});  // Enter to "Добре", Enter presses it
    SalesJournalForm = nullptr;
    // The recorded message texts are printed on failure, so an unexpected refusal explains a row
    // count of 0 or -1.
    EXPECT_EQ(viewRows, 1) << rec->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(viewTitle,
              QStringLiteral("ДНЕВНИК НА ПРОДАЖБИТЕ от дата 01.03.2026 до дата 31.03.2026   За: Фактура"));
    // The dialog keeps the journal it built in f.journal, and its one row matches the one seeded
    // invoice.
    EXPECT_EQ(f.journal.rows.size(), 1u);
}

TEST_F(SalesJournalWindowsTest, DialogRefusesWithoutAKind) {
    TfrmDnevnF f;
    SalesJournalForm = &f;
    f.M1->setCurrentIndex(3);
    // With no entry in lv checked, Build returns false, shows kNoKindChecked and opens no view.
    EXPECT_FALSE(f.Build());
    SalesJournalForm = nullptr;
    EXPECT_EQ(rec->lastText(), kNoKindChecked);
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
}

TEST_F(SalesJournalWindowsTest, AccountSwitchCaption) {
    TfrmDnevnF f;
    EXPECT_EQ(f.cb1->text(), QStringLiteral("Без значение на счетоводните сметки"));
    f.cb1->setChecked(true);
    EXPECT_EQ(f.cb1->text(), QStringLiteral("Само за определени счетоводните сметки"));
}

// Row 0 (100, 5) is off by the rate of 20, while row 1 (50, 10) is already correct, so only row 0
// should change once CorrectVat is allowed.
TEST_F(SalesJournalWindowsTest, CorrectionsRefusedWithoutRights) {
    TSalesJournal j;
    j.rows = {row(100, 5), row(50, 10)};
    TfrmViewDDSF view(j, QStringLiteral("Дневник"));
    view.RemoveRow();
    EXPECT_EQ(rec->lastText(), kNoDeleteRights);
    view.CorrectVat();
    EXPECT_EQ(rec->lastText(), kNoModifyRights);
    view.CorrectInvoices();
    EXPECT_EQ(rec->lastText(), kNoModifyRights);
    // All three refused calls must leave both rows in place and row 0's VAT at 5.
    EXPECT_EQ(j.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(j.rows[0].at("ss21"), 5);

    EmplRights.CanDelete = 1;
    EmplRights.CanModify = 1;
    view.CorrectVat();
    // With CanModify set, ss21 of row 0 becomes 20, which is 20% of its base of 100.
    EXPECT_DOUBLE_EQ(j.rows[0].at("ss21"), 20);
    EXPECT_EQ(rec->lastText(), QStringLiteral("Автоматичните корекции приключиха"));
    // The queued No answers the delete question, so the row count stays at 2.
    rec->answers = {ui::Answer::No};
    view.RemoveRow();
    EXPECT_EQ(j.rows.size(), 2u);
    view.grid->setCurrentRow(1);
    // Row 1 (base 50) is deleted, which leaves the row with base 100 at index 0.
    view.RemoveRow();
    ASSERT_EQ(j.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(j.rows[0].at("ss11"), 100);
}

TEST_F(SalesJournalWindowsTest, GridEditsChangeTheJournal) {
    TSalesJournal j;
    j.rows = {row(100, 20)};
    TfrmViewDDSF view(j, QStringLiteral("Дневник"));
    // Edits made through the grid's RowModel are expected to appear in j itself, so the view works
    // on the caller's journal and not on a copy.
    grid::RowModel& m = view.grid->rows();
    ASSERT_TRUE(m.setData(m.index(0, m.columnOf(QStringLiteral("ss21"))), 19.5));
    ASSERT_TRUE(m.setData(m.index(0, m.columnOf(QStringLiteral("kname"))), QStringLiteral("Друго име")));
    EXPECT_DOUBLE_EQ(j.rows[0].at("ss21"), 19.5);
    EXPECT_EQ(j.rows[0].kname, QStringLiteral("Друго име"));
}

TEST_F(SalesJournalWindowsTest, ExportAsksOnVatMismatchAndWritesNothingOnNo) {
    TSalesJournal j;
    j.rows = {row(100, 10)};  // 20% of 100 is 20, not 10
    TfrmViewDDSF view(j, QStringLiteral("Дневник"));
    rec->answers = {ui::Answer::No};
    // The question shows the journal VAT of 10 against the computed 20, and answering No makes
    // Export return false before Prodagbi.txt exists.
    EXPECT_FALSE(view.Export());
    EXPECT_TRUE(rec->lastText().contains(QStringLiteral("ДДС по дневника=10.00,Изчислено ДДС=20.00")));
    EXPECT_FALSE(QFile::exists(sys::programFolder() + QStringLiteral("/Prodagbi.txt")));

    // Yes: the files are written and the copy declined.
    rec->answers = {ui::Answer::Yes, ui::Answer::Ok, ui::Answer::No};
    EXPECT_TRUE(view.Export());
    // Prodagbi.txt is 424 bytes, the same size the copy test expects, and the declaration takes
    // snumber 1 and the journal VAT of 10 in dr50.
    EXPECT_EQ(QFileInfo(sys::programFolder() + QStringLiteral("/Prodagbi.txt")).size(), 424);
    EXPECT_EQ(j.declaration.snumber, 1);
    EXPECT_DOUBLE_EQ(j.declaration.at("dr50"), 10);
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
}

TEST_F(SalesJournalWindowsTest, ExportRefusesAnOverwideAmount) {
    TSalesJournal j;
    // The test expects a base of 1e14 to be too wide for the text file, so Export fails with the
    // file-creation error and leaves Prodagbi.txt unwritten.
    j.rows = {row(1e14, 2e13)};
    TfrmViewDDSF view(j, QStringLiteral("Дневник"));
    EXPECT_FALSE(view.Export());
    EXPECT_TRUE(rec->lastText().startsWith(QStringLiteral("Грешка при създаване на текстов файл ")));
    EXPECT_FALSE(QFile::exists(sys::programFolder() + QStringLiteral("/Prodagbi.txt")));
}

TEST_F(SalesJournalWindowsTest, CopyIntoAChosenFolder) {
    QTemporaryDir medium;
    // WriteLedgerFiles writes into the program folder, and TfrmToDiskF copies from there into
    // whatever folder is chosen.
    const TLedgerFiles files = WriteLedgerFiles(sys::programFolder(), {row(100, 20)}, TDeclaration{});
    TfrmToDiskF f(files);
    f.btnOk->click();  // no folder chosen: the chooser is cancelled, nothing copied
    EXPECT_FALSE(QFile::exists(medium.filePath(QStringLiteral("Prodagbi.txt"))));
    rec->folderNames = {medium.path()};
    f.btnOk->click();
    // Once medium.path() is queued as the folder, all three files are copied, and the sizes of
    // Prodagbi.txt (424) and Deklar.txt (592) are checked against the files as written.
    EXPECT_EQ(QFileInfo(medium.filePath(QStringLiteral("Prodagbi.txt"))).size(), 424);
    EXPECT_EQ(QFileInfo(medium.filePath(QStringLiteral("Deklar.txt"))).size(), 592);
    EXPECT_TRUE(QFile::exists(medium.filePath(QStringLiteral("Pokupki.txt"))));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Данните са записани на: ") + medium.path());
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
}

TEST_F(SalesJournalWindowsTest, MissingChkDriveSaysSo) {
    TSalesJournal j;
    TfrmViewDDSF view(j, QStringLiteral("Дневник"));
    // No ChkDrive.exe exists in the current directory, so the call reports the missing file with
    // its own caption instead of running anything.
    view.RunChkDrive();
    ASSERT_FALSE(rec->messages.isEmpty());
    EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Липсващ файл за процеса"));
    EXPECT_EQ(rec->lastText(),
              QStringLiteral("Не намирам в текущата директория изпълним файл: ChkDrive.exe"));
}

TEST_F(SalesJournalWindowsTest, PersonFormSavesAndShowsTheProxy) {
    TfrmDDSOnrF f;
    // Saving an empty form is refused, and the first check it reports is the missing Bulstat.
    f.btnSave->click();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Не сте въвели Булстат на регистрираното лице"));
    f.edBulstat->setText(QStringLiteral("175074752"));
    f.edVin->setText(QStringLiteral("BG175074752"));
    f.edName->setText(QStringLiteral("Община"));
    f.edAddress->setText(QStringLiteral("ул. Първа 1"));
    f.edBPost->setText(QStringLiteral("Кмет"));
    f.edBName->setText(QStringLiteral("Иван Иванов"));
    f.edFaceEgn->setText(QStringLiteral("7501010010"));
    f.edFace->setText(QStringLiteral("Иван"));
    f.edFace1->setText(QStringLiteral("Иван"));
    f.edFace2->setText(QStringLiteral("Петров"));
    f.edFace3->setText(QStringLiteral("Иванов"));
    f.edFacePk->setText(QStringLiteral("1000"));
    f.edFaceGrad->setText(QStringLiteral("София"));
    f.edFaceAddr1->setText(QStringLiteral("ул. Втора 2"));
    // Choosing rbProxy is stored as "A" in Onr.FL_PREDS.
    f.rbProxy->setChecked(true);
    f.btnSave->click();
    EXPECT_EQ(f.result(), int(QDialog::Accepted)) << rec->lastText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select FL_PREDS from Onr")).toString(), QStringLiteral("A"));
    // A new form reloads the saved row, which shows that the proxy choice and edFace2 round-trip
    // through the database.
    TfrmDDSOnrF again;
    EXPECT_TRUE(again.rbProxy->isChecked());
    EXPECT_EQ(again.edFace2->text(), QStringLiteral("Петров"));
}
