// The configuration modules reached through the administration program's entry points, on its
// own data module.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "administration/adminmodules.h"
#include "administration/frmaddkonff.h"
#include "administration/frmpenaltyf.h"
#include "administration/frmrmlf.h"
#include "administration/inputquery.h"
#include "administration/tests/adminfixture.h"
#include "foundation/base/inifile.h"
#include "foundation/options/frmdbreg.h"
#include "platform/ui/recordingui.h"

namespace {

class ConfigModulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Installs the entry points that TearDown resets again.
        InstallConfigModules();
        // A configuration that passes every check, so a save from the registration window goes
        // through.
        f.exec(QStringLiteral(
            "update Cfg set REGIONCODE = '16', NASMECODE = '56784', BOSS = 'Иван Петров', MOL = 'Мария', "
            "BULSTAT = '000471504', HASDDSBYLIX = 0"));
        // A region and a settlement matching the codes 16 and 56784 stored in the configuration
        // row.
        f.exec(QStringLiteral("insert into EK_OBL (OLDREGIONCODE, NAME) values ('16', 'Пловдив')"));
        f.exec(
            QStringLiteral("insert into EK_ATTE (EKATTE, T_V_M, NAME, OLDREGIONCODE) values ('56784', 'гр.', "
                           "'Пловдив', '16')"));
    }
    void TearDown() override {
        namespace m = admin::modules;
        // Resetting every routine leaves the next test to install them afresh.
        for (m::Routine* r : {&m::ShowEnterpriseRegistration, &m::PkoSet, &m::ShowLicenceSettings,
                              &m::ShowRemoteOffices, &m::ShowPenaltyKinds, &m::ShowProvisionSettings})
            r->reset();
    }

    // Declared before f, so the recording UI exists before the fixture is built and is destroyed
    // after it.
    ui::ScopedRecordingUi rec;
    admintest::AdminFixture f;
};

TEST_F(ConfigModulesTest, EveryEntryPointIsAssigned) {
    namespace m = admin::modules;
    // moduleName in the failure message says which entry point was not installed.
    for (const m::Routine* r : {&m::ShowEnterpriseRegistration, &m::PkoSet, &m::ShowLicenceSettings,
                                &m::ShowRemoteOffices, &m::ShowPenaltyKinds, &m::ShowProvisionSettings})
        EXPECT_TRUE(r->installed()) << r->moduleName().toStdString();
}

TEST_F(ConfigModulesTest, SavedConfigurationIsReloadedIntoTheProgram) {
    // The handlers are used in order: the configuration window first, then the offices list opened
    // from its button while that window is still open.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& w = dynamic_cast<admin::TfrmAddKonfF&>(d);
        w.edInstitution->setText(QStringLiteral("Община Нова"));
        // "Отдалечени центрове" opens the offices' list from here.
        w.btnOffices->click();
        w.btnSave->click();
        return w.result();
    });
    rec->dialogHandlers.push_back([](QDialog& d) {
        EXPECT_NE(dynamic_cast<admin::TFrmRmlF*>(&d), nullptr);
        return int(QDialog::Rejected);
    });
    admin::modules::ShowEnterpriseRegistration();
    // Both queued dialogs were shown.
    EXPECT_TRUE(rec->dialogHandlers.empty());
    // The saved institution was read back into the program's own configuration.
    EXPECT_EQ(f.datam().InstitutionConfig.RInstitution, QStringLiteral("Община Нова"));
    // The save left no write transaction open on the program's data module.
    EXPECT_FALSE(f.datam().trWrite.isActive());
}

TEST_F(ConfigModulesTest, PkoSetAndLicenceSettingsFromTheMenu) {
    f.exec(QStringLiteral("update Vidorder set NUM = 3 where CODE = 1"));
    rec->dialogHandlers.push_back([](QDialog& d) {
        // 12 raises the counter from 3, so it is written.
        dynamic_cast<admin::TInputQueryF&>(d).edValue->setText(QStringLiteral("12"));
        return int(QDialog::Accepted);
    });
    admin::modules::PkoSet();
    EXPECT_EQ(f.scalar(QStringLiteral("select NUM from Vidorder where CODE = 1")).toInt(), 12);

    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmDBLicRegF&>(d);
        dlg.edDatabase->setText(QStringLiteral("/data/lic.fdb"));
        dlg.edUser->setText(QStringLiteral("LIC"));
        dlg.btnOk->click();
        return dlg.result();
    });
    admin::modules::ShowLicenceSettings();
    // The settings reach both the ini file in the fixture's folder and the program's licence
    // settings.
    EXPECT_EQ(IniFile(f.folder() + QStringLiteral("/Vorlesk.ini"))
                  .readString(QStringLiteral("Vorlesk"), QStringLiteral("database_name")),
              QStringLiteral("/data/lic.fdb"));
    EXPECT_EQ(f.datam().licSettings.databaseName, QStringLiteral("/data/lic.fdb"));
}

// The configuration window's buttons open the program's entry points: the cash-order counter,
// the licences' settings (read again into the program as soon as their window closes, while the
// configuration window is still open) and the offices.
TEST_F(ConfigModulesTest, TheConfigurationWindowsButtonsGoThroughTheEntryPoints) {
    f.exec(QStringLiteral("update Vidorder set NUM = 7 where CODE = 1"));
    // The handlers below are used in the order the buttons open dialogs: two cash-order boxes, the
    // licence dialog, then the offices.
    rec->dialogHandlers.push_back([this](QDialog& d) {
        auto& w = dynamic_cast<admin::TfrmAddKonfF&>(d);
        w.btnPko->click();
        // The first cash-order box answered 30, raised from 7, so 30 is written.
        EXPECT_EQ(f.scalar(QStringLiteral("select NUM from Vidorder where CODE = 1")).toInt(), 30);
        w.btnPko->click();  // left with "Изход": nothing
        EXPECT_EQ(f.scalar(QStringLiteral("select NUM from Vidorder where CODE = 1")).toInt(), 30);

        // The licence choice is set before its settings button is clicked.
        w.cbHasLic->setCurrentIndex(1);
        w.btnLicSettings->click();
        // The licence settings are already in the program while the configuration window is still
        // open.
        EXPECT_EQ(f.datam().licSettings.databaseName, QStringLiteral("/data/lic.fdb"));
        EXPECT_EQ(f.datam().licSettings.userName, QStringLiteral("LIC"));

        w.btnOffices->click();
        w.btnExit->click();
        return w.result();
    });
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& box = dynamic_cast<admin::TInputQueryF&>(d);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("ПКО"));
        EXPECT_EQ(box.lbPrompt->text(), QStringLiteral("Начален номер за ПКО [само цифри]"));
        EXPECT_EQ(box.edValue->text(), QStringLiteral("7"));
        box.edValue->setText(QStringLiteral("30"));
        return int(QDialog::Accepted);
    });
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& box = dynamic_cast<admin::TInputQueryF&>(d);
        EXPECT_EQ(box.edValue->text(), QStringLiteral("30"));
        box.edValue->setText(QStringLiteral("45"));
        // The box is rejected, so the 45 typed into it is not used.
        return int(QDialog::Rejected);
    });
    rec->dialogHandlers.push_back([this](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmDBLicRegF&>(d);
        // Not yet in the program while the window is open.
        EXPECT_NE(f.datam().licSettings.databaseName, QStringLiteral("/data/lic.fdb"));
        dlg.edDatabase->setText(QStringLiteral("/data/lic.fdb"));
        dlg.edUser->setText(QStringLiteral("LIC"));
        dlg.btnOk->click();
        return dlg.result();
    });
    rec->dialogHandlers.push_back([](QDialog& d) {
        EXPECT_NE(dynamic_cast<admin::TFrmRmlF*>(&d), nullptr);
        return int(QDialog::Rejected);
    });
    admin::modules::ShowEnterpriseRegistration();
    EXPECT_TRUE(rec->dialogHandlers.empty());
    // Five dialogs: the configuration window, two cash-order boxes, the licence dialog and the
    // offices list.
    EXPECT_EQ(rec->shownDialogs.size(), 5) << rec->shownDialogs.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(IniFile(f.folder() + QStringLiteral("/Vorlesk.ini"))
                  .readString(QStringLiteral("Vorlesk"), QStringLiteral("database_name")),
              QStringLiteral("/data/lic.fdb"));
    // The connection dialog's own notice, and nothing else.
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral("Промените стават валидни след рестартиране на програмата")});
}

TEST_F(ConfigModulesTest, ProvisionsReachTheProgramOnlyOnceSaved) {
    // A 1309 account, code 911, for the provision window's combo to offer.
    f.exec(QStringLiteral(
        "insert into Ans (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR) values (911, '00', '1309', '', "
        "'1309', 'Изменения', 2)"));
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& w = dynamic_cast<admin::TfrmSetProvisionF&>(d);
        w.chkHasProvision->setChecked(true);
        w.cb1309->setCurrentIndex(0);
        w.btnOk->click();  // refused: no 491 account
        // Rejected after the refused OK, so nothing is saved.
        return int(QDialog::Rejected);
    });
    admin::modules::ShowProvisionSettings();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Избери сметка 491Х"));
    // The refused save changed nothing in the program's configuration.
    EXPECT_EQ(f.datam().InstitutionConfig.RHasProvision, 0);
    EXPECT_EQ(f.datam().InstitutionConfig.rProv1309, 0);

    f.exec(QStringLiteral(
        "update Cfg set HASPROVISION = 1, PROV1309 = 911, PROV491 = 5, PROV671 = 6, PROV672 = 7"));
    // The row is set directly and reloaded, so the window opens ticked with account 911 selected.
    f.datam().LoadAdminConfig();
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& w = dynamic_cast<admin::TfrmSetProvisionF&>(d);
        EXPECT_TRUE(w.chkHasProvision->isChecked());
        // The combo shows the account's number, spaces, then its name.
        EXPECT_EQ(w.cb1309->currentText(), QStringLiteral("1309   Изменения"));
        w.chkHasProvision->setChecked(false);
        w.btnOk->click();
        return w.result();
    });
    admin::modules::ShowProvisionSettings();
    EXPECT_EQ(f.datam().InstitutionConfig.RHasProvision, 0);
    EXPECT_EQ(f.datam().InstitutionConfig.rProv491, 0);
    // HASPROVISION, PROV1309 and PROV491 are joined as text; "000" means all three were written as
    // 0.
    EXPECT_EQ(f.scalar(QStringLiteral("select HASPROVISION || PROV1309 || PROV491 from Cfg")).toString(),
              QStringLiteral("000"));
}

TEST_F(ConfigModulesTest, PenaltyKindsAndOfficesOpenOnTheProgramsDatabase) {
    rec->dialogHandlers.push_back([](QDialog& d) {
        // Only the window's type is checked before rejecting it.
        EXPECT_NE(dynamic_cast<admin::TfrmPenaltyF*>(&d), nullptr);
        return int(QDialog::Rejected);
    });
    admin::modules::ShowPenaltyKinds();
    rec->dialogHandlers.push_back([](QDialog& d) {
        EXPECT_NE(dynamic_cast<admin::TFrmRmlF*>(&d), nullptr);
        return int(QDialog::Rejected);
    });
    admin::modules::ShowRemoteOffices();
    EXPECT_TRUE(rec->dialogHandlers.empty());
    // Opening either window must raise no message.
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->texts().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
