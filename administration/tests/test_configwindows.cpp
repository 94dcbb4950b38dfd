/*
 * Drives the configuration, remote-office list, penalty-kind and provision windows as a user
 * would. SetUp extends the fixture database with regions, municipalities, settlements, one remote
 * office and a filled configuration row. The configuration window's entry-point buttons are routed
 * to counting lambdas through admin::modules routines, and TearDown resets those routines. Each
 * window first goes through CheckWindow, whose fault list must be empty. Then its field rules,
 * refusals and saved columns are checked, with direct SQL on the tables.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "administration/adminmodules.h"
#include "administration/frmaddkonff.h"
#include "administration/frmpenaltyf.h"
#include "administration/frmrmlf.h"
#include "administration/inputquery.h"
#include "administration/tests/configfixture.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "tests/support/windowcheck.h"

namespace {

// Joins CheckWindow's faults one per line. An empty string means no faults, and a failing EXPECT
// prints them all together.
QString joined(const QStringList& faults) {
    return faults.join(QStringLiteral("\n"));
}

class ConfigWindowTest : public admintest::ConfigTest {
  protected:
    void SetUp() override {
        ConfigTest::SetUp();
        // Two regions. Region "16" gets two settlements in one municipality; region "22" gets one
        // settlement with no municipality. Switching region therefore visibly changes the
        // settlement list.
        exec(QStringLiteral("insert into EK_OBL (OLDREGIONCODE, NAME) values ('16', 'Пловдив')"));
        exec(QStringLiteral("insert into EK_OBL (OLDREGIONCODE, NAME) values ('22', 'София')"));
        exec(QStringLiteral("insert into EK_OBST (OBSTINA, NAME) values ('PDV22', 'Пловдив')"));
        exec(
            QStringLiteral("insert into EK_ATTE (EKATTE, T_V_M, NAME, OLDREGIONCODE, OBSTINA) values "
                           "('56784', 'гр.', 'Пловдив', '16', 'PDV22')"));
        exec(
            QStringLiteral("insert into EK_ATTE (EKATTE, T_V_M, NAME, OLDREGIONCODE, OBSTINA) values "
                           "('10416', 'с.', 'Брестник', '16', 'PDV22')"));
        exec(
            QStringLiteral("insert into EK_ATTE (EKATTE, T_V_M, NAME, OLDREGIONCODE) values "
                           "('68134', 'гр.', 'София', '22')"));
        // Office "05" plus the central office "00" give the office list two rows.
        exec(QStringLiteral("insert into Rml (ID, NAME) values ('05', 'Офис Юг')"));
        // The row points at region "16" and settlement "10416". It is a remote office (OWNERSTATE
        // 1) at "05", VAT on interest is set, and HASLIC 0 starts the licence button disabled.
        exec(QStringLiteral(
            "update Cfg set REGIONCODE = '16', NASMECODE = '10416', BOSS = 'Иван Петров', MOL = 'Мария', "
            "BULSTAT = '000471504', HASDDSBYLIX = 1, INVFROMNUM = 120, NYEAR = 2026, OWNERSTATE = 1, "
            "REMOTELOCATIONID = '05', HASLIC = 0"));
    }
    void TearDown() override {
        namespace m = admin::modules;
        // The routines hold lambdas that capture this fixture; resetting them keeps any later call
        // from reaching a destroyed object.
        for (m::Routine* r : {&m::PkoSet, &m::ShowLicenceSettings, &m::ShowRemoteOffices}) r->reset();
        ConfigTest::TearDown();
    }
    // The window's buttons open the program's entry points: here they count.
    std::unique_ptr<admin::TfrmAddKonfF> configWindow() {
        namespace m = admin::modules;
        m::PkoSet = [this] { ++pkoShown; };
        m::ShowLicenceSettings = [this] { ++licenceShown; };
        m::ShowRemoteOffices = [this] { ++officesShown; };
        // The third argument counts as a reload. It runs once on an accepted save and not at all
        // on a refused one.
        return std::make_unique<admin::TfrmAddKonfF>(db, *write, [this] { ++reloads; });
    }
    // Counters bumped by the callbacks set in configWindow; each test gets a fresh fixture, so
    // they start at zero.
    int reloads = 0;
    int pkoShown = 0;
    int licenceShown = 0;
    int officesShown = 0;
};

TEST_F(ConfigWindowTest, ConfigurationWindowShowsTheRowAndKeepsItsFieldRules) {
    auto w = configWindow();
    EXPECT_EQ(joined(testsupport::CheckWindow(*w, QStringLiteral("kelmit-config"))), QString());
    EXPECT_EQ(w->cbRegion->currentText(), QStringLiteral("Пловдив"));
    EXPECT_EQ(w->cbNasme->count(), 2);  // the settlements of the region only, by name
    EXPECT_TRUE(w->cbNasme->currentText().startsWith(QStringLiteral("Брестник")));
    EXPECT_EQ(w->edKindNasme->text(), QStringLiteral("с."));
    EXPECT_EQ(w->cbOffice->currentText(), QStringLiteral("Офис Юг"));
    EXPECT_EQ(w->cbOffice->count(), 1);  // not the central office
    // The upper bound is one past the later of the stored year 2026 and today's year; the lower
    // bound is fixed at 2007.
    EXPECT_EQ(w->edYear->maximum(), std::max(2026, sys::today().year()) + 1);
    EXPECT_EQ(w->edYear->minimum(), 2007);
    EXPECT_FALSE(w->btnLicSettings->isEnabled());
    EXPECT_TRUE(w->cbHasDdsByLix->isEnabled());  // the fixture's row is VAT registered

    // Not VAT registered: no VAT on interest, and the choice is closed.
    w->cbIsDds->setCurrentIndex(0);
    // Turning VAT registration off forces the interest-VAT choice back to index 0 as well as
    // disabling it.
    EXPECT_EQ(w->cbHasDdsByLix->currentIndex(), 0);
    EXPECT_FALSE(w->cbHasDdsByLix->isEnabled());
    // The central office: no office, no transfer.
    w->cbTransfer->setCurrentIndex(1);
    // Transfer was set to 1 first, so the check below shows that choosing the central office
    // resets it to 0.
    w->cbOwnerState->setCurrentIndex(0);
    EXPECT_FALSE(w->cbOffice->isEnabled());
    EXPECT_EQ(w->cbTransfer->currentIndex(), 0);
    EXPECT_FALSE(w->cbTransfer->isEnabled());
    // Index 1 of cbHasLic enables the licence button, and its click reaches the counting
    // ShowLicenceSettings.
    w->cbHasLic->setCurrentIndex(1);
    EXPECT_TRUE(w->btnLicSettings->isEnabled());
    w->btnLicSettings->click();
    EXPECT_EQ(licenceShown, 1);
    // Another region: its own settlements, none chosen; clearing it empties the list.
    w->cbRegion->setCurrentIndex(w->cbRegion->findText(QStringLiteral("София")));
    EXPECT_EQ(w->cbNasme->count(), 1);
    // The new region's settlement is listed but not selected, and the settlement-kind text is
    // cleared along with the selection.
    EXPECT_EQ(w->cbNasme->currentIndex(), -1);
    EXPECT_EQ(w->edKindNasme->text(), QString());
    w->cbRegion->setCurrentIndex(0);
    EXPECT_EQ(w->cbNasme->count(), 0);

    // Saved without a region, then without a settlement: refused, the window stays.
    w->btnSave->click();
    // The region is checked before the settlement. Each refusal leaves the dialog open and calls
    // no reload.
    EXPECT_EQ(rec->lastText(), QStringLiteral("Неизбрана област"));
    w->cbRegion->setCurrentIndex(w->cbRegion->findText(QStringLiteral("София")));
    w->btnSave->click();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Неизбрано населено място"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(reloads, 0);

    w->cbNasme->setCurrentIndex(0);
    w->edInstitution->setText(QStringLiteral("Община София"));
    // The offices button only calls its routine; it does not close the window or save.
    w->btnOffices->click();
    EXPECT_EQ(officesShown, 1);
    w->btnSave->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(reloads, 1);
    // Expected row: region 22 and settlement 68134 as chosen. OWNERSTATE is 0 and REMOTELOCATIONID
    // "00" for the central office. ISDDS and HASDDSBYLIX are 0 and HASLIC is 1, all from the
    // changes above.
    EXPECT_EQ(scalar(QStringLiteral(
                         "select INSTITUTION || '|' || REGIONCODE || '|' || NASMECODE || '|' || "
                         "OWNERSTATE || '|' || REMOTELOCATIONID || '|' || ISDDS || '|' || HASDDSBYLIX || "
                         "'|' || HASLIC from Cfg"))
                  .toString(),
              QStringLiteral("Община София|22|68134|0|00|0|0|1"));
}

TEST_F(ConfigWindowTest, InvoicePrefixAndPkoSetThroughTheWindow) {
    auto w = configWindow();
    w->edInvFormChar->setFocus();
    w->edInvFormChar->clear();
    // Keys pass through the field's own filter: letters are dropped and digits and blanks kept, so
    // "1a 2b" becomes "1 2".
    QTest::keyClicks(w->edInvFormChar, QStringLiteral("1a 2b"));
    EXPECT_EQ(w->edInvFormChar->text(), QStringLiteral("1 2"));

    // What the entry point then does is tested with the program's module (test_configmodules).
    w->btnPko->click();
    // Only the PKO routine runs; the licence and office counters stay at zero.
    EXPECT_EQ(pkoShown, 1);
    EXPECT_EQ(licenceShown + officesShown, 0);
}

TEST_F(ConfigWindowTest, OfficesAreAddedAndTheCentralOneIsKept) {
    // The list opens on Rml with the central office and "05", hence two rows.
    admin::TFrmRmlF list(db, *write);
    EXPECT_EQ(joined(testsupport::CheckWindow(list, QStringLiteral("kelmit-offices"))), QString());
    ASSERT_EQ(list.grid->rows().rowCount(), 2);
    // The queued handler plays the office editor that actNew opens. The ID is typed rather than
    // set, so the letter in "x7" is filtered and "7" is stored.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& e = dynamic_cast<admin::TfrmAddRmlf&>(d);
        EXPECT_TRUE(e.edId->isEnabled());
        QTest::keyClicks(e.edId, QStringLiteral("x7"));
        e.edName->setText(QStringLiteral("Офис Изток"));
        e.btnOk->click();
        return e.result();
    });
    list.actNew->trigger();
    EXPECT_EQ(list.grid->rows().rowCount(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select NAME from Rml where ID = '7'")).toString(),
              QStringLiteral("Офис Изток"));

    // Editing "00" is refused with a message before any editor opens.
    list.grid->setCurrentRow(0);  // "00"
    list.actEdit->trigger();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Нямате право да редактирате този запис"));
    list.grid->setCurrentRow(1);  // "05"
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& e = dynamic_cast<admin::TfrmAddRmlf&>(d);
        // An existing office opens with its ID locked and its name preloaded; Rejected closes the
        // editor without saving.
        EXPECT_FALSE(e.edId->isEnabled());
        EXPECT_EQ(e.edName->text(), QStringLiteral("Офис Юг"));
        return int(QDialog::Rejected);
    });
    list.actEdit->trigger();
    // An empty handler queue proves the edit editor was really shown and consumed the handler.
    EXPECT_TRUE(rec->dialogHandlers.empty());
}

TEST_F(ConfigWindowTest, PenaltyKindWindowsMaskThePassword) {
    // Account row 901 gives the penalty kind's ACC_R7 something to reference, so the editor can
    // show its name and number.
    exec(QStringLiteral(
        "insert into Ans (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR) values (901, '00', '7041', '', "
        "'7041', 'Приходи от глоби', 0)"));
    exec(
        QStringLiteral("insert into PenaltyKind (ID, NAME, ISENABLED, ISOLIX, ACC_R7, DBPATH, DBUSERNAME, "
                       "DBUSERPASS) values (20, 'Глоби по НП', 1, 0, 901, 'srv:/np.fdb', 'NP', 'tajna')"));
    // The list shows the current row's database path in an edit field. It masks DBUSERPASS both in
    // its field and as six asterisks in the grid column.
    admin::TfrmPenaltyF list(db, *write);
    EXPECT_EQ(joined(testsupport::CheckWindow(list, QStringLiteral("kelmit-penaltykinds"))), QString());
    EXPECT_EQ(list.edDbPath->text(), QStringLiteral("srv:/np.fdb"));
    EXPECT_EQ(list.edDbPass->echoMode(), QLineEdit::Password);
    const int passColumn = list.grid->rows().columnOf(QStringLiteral("DBUSERPASS"));
    ASSERT_GE(passColumn, 0);
    EXPECT_EQ(list.grid->rows().text(0, passColumn), QStringLiteral("******"));

    // ID 20 opens that row for editing: the code is locked, and the password is loaded but masked.
    // ACC_L7 was never set, so its combo has no selection.
    admin::TfrmAddPenaltyF editor(db, *write, 20);
    EXPECT_EQ(joined(testsupport::CheckWindow(editor, QStringLiteral("kelmit-penaltykind"))), QString());
    EXPECT_FALSE(editor.edCode->isEnabled());
    EXPECT_EQ(editor.edCode->value(), 20);
    EXPECT_EQ(editor.edDbPass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editor.edDbPass->text(), QStringLiteral("tajna"));
    EXPECT_EQ(editor.cbAccR7->currentText(), QStringLiteral("Приходи от глоби"));
    EXPECT_EQ(editor.lbAccR7->text(), QStringLiteral("7041"));
    EXPECT_EQ(editor.cbAccL7->currentIndex(), -1);
    editor.edName->setText(QStringLiteral("Фишове"));
    // Only the name changes, and the stored password must survive the save unchanged.
    editor.btnSave->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(
        scalar(QStringLiteral("select NAME || '|' || DBUSERPASS from PenaltyKind where ID = 20")).toString(),
        QStringLiteral("Фишове|tajna"));

    // ID 0 opens a new entry: the code is editable up to 24, and no account is chosen.
    admin::TfrmAddPenaltyF fresh(db, *write, 0);
    EXPECT_TRUE(fresh.edCode->isEnabled());
    EXPECT_EQ(fresh.edCode->maximum(), 24);
    EXPECT_EQ(fresh.cbAccR7->currentIndex(), -1);
}

TEST_F(ConfigWindowTest, RefusedProvisionsLeaveTheProgramValuesAsStored) {
    exec(QStringLiteral(
        "insert into Ans (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR) values (911, '00', '1309', '', "
        "'1309', 'Изменения', 2)"));
    exec(QStringLiteral(
        "insert into Ans (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR) values (912, '00', '4911', '', "
        "'4911', 'Провизии', 2)"));
    // One settings object is handed to both windows; the refused first window must leave it at its
    // stored zeros.
    admin::TProvisionSettings config;
    {
        admin::TfrmSetProvisionF w(db, config);
        EXPECT_EQ(joined(testsupport::CheckWindow(w, QStringLiteral("kelmit-provisions"))), QString());
        w.chkHasProvision->setChecked(true);
        // Provisions are on but the account combo is left at index 0, so OK is refused with a
        // message asking for an account.
        w.cb1309->setCurrentIndex(0);
        w.btnOk->click();
        EXPECT_EQ(rec->lastText(), QStringLiteral("Избери сметка 491Х"));
        EXPECT_EQ(config.hasProvision, 0);  // nothing unsaved is kept as if stored
        EXPECT_EQ(config.prov1309, 0);
    }
    // Built from the unchanged settings, the second window starts unchecked. OK with provisions
    // off is accepted and stores 0 for both HASPROVISION and PROV1309.
    admin::TfrmSetProvisionF w(db, config);
    EXPECT_FALSE(w.chkHasProvision->isChecked());
    w.chkHasProvision->setChecked(false);
    w.btnOk->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(scalar(QStringLiteral("select HASPROVISION || PROV1309 from Cfg")).toString(),
              QStringLiteral("00"));
}

}  // namespace
