// The accounting settings of licence fees: the refusals, what is saved, the set of a fee, and
// the windows that edit a copy of the settings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>

#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "licences/frmlicregf.h"
#include "licences/licsettings.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/keyboard.h"

namespace {

const QString kNotVat =
    QStringLiteral("Не сте регистрирани по ЗДДС! Изберете освободени сделки в този случай");

// Each case builds its own TLicSettings and checks only whether LicSettingsRefusal gives a
// non-empty message, never its text. A VAT flag without registration is refused. The same non-zero
// code for fees and interest is refused even when registered. Two zero accounts pass, so an
// unchosen pair does not count as one shared account.
TEST(LicSettingsRules, RefusalsAndWhatIsSaved) {
    struct Case {
        const char* name;
        int accLic, accLix, licDds, lixDds;
        bool vat;
        bool refused;
    };
    const Case cases[] = {
        {"exempt, not registered", 1, 2, 0, 0, false, false},
        {"taxable fees, not registered", 1, 2, 1, 0, false, true},
        {"taxable interest, not registered", 1, 2, 0, 1, false, true},
        {"taxable, registered", 1, 2, 1, 1, true, false},
        {"one account for both", 3, 3, 0, 0, true, true},
        {"neither account chosen", 0, 0, 0, 0, true, false},
    };
    // A fresh TLicSettings per case keeps the fields of the previous case from leaking into the
    // next one.
    for (const Case& c : cases) {
        TLicSettings s;
        s.AccByLic = c.accLic;
        s.AccByLix = c.accLix;
        s.HasLicDds = c.licDds;
        s.HasLixDds = c.lixDds;
        // The case name is streamed into the failure message so a broken row of the table can be
        // told apart.
        EXPECT_EQ(!lic::LicSettingsRefusal(s, c.vat).isEmpty(), c.refused) << c.name;
    }
    TLicSettings s;
    s.LixUsrPr = 7.5;
    EXPECT_EQ(lic::Saved(s).LixUsrPr, 0.0);  // the statutory interest takes no percent of the user
    // LixMethod 1 keeps the user's percent, so the same 7.5 that was dropped under the default
    // method is saved as 7.5.
    s.LixMethod = 1;
    EXPECT_EQ(lic::Saved(s).LixUsrPr, 7.5);
}

// SetUp gives three accounts: 801 and 803 with HAR 2, 802 with HAR 0, and only 803 with ACCSTATE
// 1. Per-kind rows are ID 1 for kind 10 (801/802) and ID 2 with no kind. Fee 1 is of kind 10; fee
// 2 is of kind 99, which has no per-kind row.
class LicSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desk.exec(
            QStringLiteral("insert into ANS (CODE, ANS, NAME, HAR, ACCSTATE) values (801, '702', "
                           "'Приходи от такси', 2, 0)"));
        desk.exec(
            QStringLiteral("insert into ANS (CODE, ANS, NAME, HAR, ACCSTATE) values (802, '703', "
                           "'Приходи от лихви', 0, 0)"));
        desk.exec(
            QStringLiteral("insert into ANS (CODE, ANS, NAME, HAR, ACCSTATE) values (803, '704', "
                           "'Закрита сметка', 2, 1)"));
        desk.exec(
            QStringLiteral("insert into CFGLICEX (ID, KINDDOC, NAME, ACCBYLIC, ACCBYLIX) values "
                           "(1, 10, 'Разрешение за търговия', 801, 802)"));
        desk.exec(
            QStringLiteral("insert into CFGLICEX (ID, KINDDOC, NAME) values (2, null, 'Категоризация')"));
        desk.exec(QStringLiteral(
            "insert into LICREG (ID, DOCID, NY, KINDDOC, CUSTLIC_ID) values (1, 1, 2026, 10, 1)"));
        desk.exec(QStringLiteral(
            "insert into LICREG (ID, DOCID, NY, KINDDOC, CUSTLIC_ID) values (2, 2, 2026, 99, 1)"));
    }
    // Opens a transaction of its own on the fixture's database for each read, so updates made
    // through desk.exec just before are seen.
    TLicSettings ofFee(int id) {
        fb::Transaction tr(desk.datam().db);
        tr.start();
        return lic::LicSettingsOfFee(tr, id);
    }
    testsupport::DeskFixture desk;
};

// With MULTIPLE_LIC_ACC 0 the general CFGLIC accounts win, even the closed 803. With 1 the kind's
// CFGLICEX row gives 801 and kind 10. Fee 2's kind 99 has no row, so both fields stay at their
// empty values, 0 and -1.
TEST_F(LicSettingsTest, SetOfAFeeFollowsTheModel) {
    desk.exec(QStringLiteral("update CFGLIC set ACCBYLIC = 803, ACCBYLIX = 802, MULTIPLE_LIC_ACC = 0"));
    EXPECT_EQ(ofFee(1).AccByLic, 803);
    desk.exec(QStringLiteral("update CFGLIC set MULTIPLE_LIC_ACC = 1"));
    const TLicSettings kind = ofFee(1);
    EXPECT_EQ(kind.AccByLic, 801);
    EXPECT_EQ(kind.KindDoc, 10);
    const TLicSettings none = ofFee(2);  // a kind without its row
    EXPECT_EQ(none.AccByLic, 0);
    EXPECT_EQ(none.KindDoc, -1);
}

TEST_F(LicSettingsTest, OneSetWindowRefusesThenSavesACopy) {
    // Not registered for VAT, so any taxable choice below must be refused.
    InstitutionConfig.RIsDDS = 0;
    desk.exec(QStringLiteral("update CFGLIC set ACCBYLIC = 803, ACCBYLIX = 802, MULTIPLE_LIC_ACC = 0"));
    ui::ScopedRecordingUi rec;
    TfrmLicRegF f;
    auto* accLic = f.findChild<QComboBox*>(QStringLiteral("cbAccLic"));
    EXPECT_EQ(accLic->currentIndex(), -1);  // a closed account shows as no choice
    f.findChild<QComboBox*>(QStringLiteral("cbLicDds"))->setCurrentIndex(1);
    EXPECT_FALSE(f.save());
    EXPECT_EQ(rec->lastText(), kNotVat);
    EXPECT_EQ(desk.scalar(QStringLiteral("select HASLICDDS from CFGLIC")).toInt(), 0);
    f.findChild<QComboBox*>(QStringLiteral("cbLicDds"))->setCurrentIndex(0);
    // 802 is already the interest account, so fees and interest now share one account, which is
    // refused as in the rules table.
    SelectComboCode(accLic, 802);
    EXPECT_FALSE(f.save());  // the interest's account too
    EXPECT_EQ(LicSettings.AccByLix, 802);
    // A distinct fee account, interest method 1 with 6.5 percent, and model 1 pass the rules; the
    // percent survives the save because the method is 1.
    SelectComboCode(accLic, 801);
    f.findChild<QComboBox*>(QStringLiteral("cbMethod"))->setCurrentIndex(1);
    f.findChild<QDoubleSpinBox*>(QStringLiteral("sePercent"))->setValue(6.5);
    f.findChild<QComboBox*>(QStringLiteral("cbModel"))->setCurrentIndex(1);
    ASSERT_TRUE(f.save());
    EXPECT_EQ(
        desk.scalar(QStringLiteral("select ACCBYLIC || '|' || ACCBYLIX || '|' || LIXMETHOD || '|' || "
                                   "cast(LIXUSRPR as numeric(9,2)) || '|' || MULTIPLE_LIC_ACC from CFGLIC"))
            .toString(),
        QStringLiteral("801|802|1|6.50|1"));
    EXPECT_EQ(LicSettings.multiple_lic_acc, 1);  // loaded again after the save
}

TEST_F(LicSettingsTest, PerKindListEditsARowAndSavesTheModelOnClosing) {
    // Registered for VAT, so the taxable interest choice in the dialog is accepted.
    InstitutionConfig.RIsDDS = 1;
    desk.exec(QStringLiteral("update CFGLIC set MULTIPLE_LIC_ACC = 1"));
    // CFGLIC was changed in SQL, so the global settings are reloaded before the window reads the
    // model.
    desk.datam().LoadLicSettings();
    ui::ScopedRecordingUi rec;
    TfrmLicRegMF f;
    ASSERT_EQ(f.grid()->rows().rowCount(), 2);
    f.grid()->setCurrentRow(1);
    // Runs when editCurrent opens the per-kind dialog. It picks 801, makes the interest taxable,
    // saves, and returns Accepted so the list goes on as after an OK.
    rec->dialogHandlers.push_back([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Настройка"));
        SelectComboCode(d.findChild<QComboBox*>(QStringLiteral("cbAccLic")), 801);
        d.findChild<QComboBox*>(QStringLiteral("cbLixDds"))->setCurrentIndex(1);
        EXPECT_TRUE(static_cast<TfrmAddLicRegMF&>(d).save());
        return int(QDialog::Accepted);
    });
    f.editCurrent();
    // The row without a kind gets 0 as it is saved.
    EXPECT_EQ(
        desk.scalar(QStringLiteral("select KINDDOC || '|' || ACCBYLIC || '|' || HASLIXDDS from CFGLICEX "
                                   "where ID = 2"))
            .toString(),
        QStringLiteral("0|801|1"));
    // The grid is expected to stay on the edited row after the saved row is shown again.
    EXPECT_EQ(f.grid()->currentRow(), 1);
    // Setting the model combo to 0 and then rejecting the list still writes MULTIPLE_LIC_ACC,
    // since the list saves the model as it closes.
    f.findChild<QComboBox*>(QStringLiteral("cbModel"))->setCurrentIndex(0);
    f.reject();
    EXPECT_EQ(desk.scalar(QStringLiteral("select MULTIPLE_LIC_ACC from CFGLIC")).toInt(), 0);
}

// A clerk without a mouse: Enter passes every field of a kind's set and its last press saves.
TEST_F(LicSettingsTest, EnterThroughAKindsSetSavesIt) {
    InstitutionConfig.RIsDDS = 1;
    ui::ScopedRecordingUi rec;
    // Edits per-kind row 1, which SetUp gave accounts 801 and 802; the Enter presses change no
    // field, so those values must come back saved.
    TfrmAddLicRegMF f(1);
    // The two accounts, the two kinds of supplies, the interest model (the percent is off), "Добре".
    testsupport::typeIntoFields(f, {QString(), QString(), QString(), QString(), QString(), QString()});
    // The final Enter lands on the OK button and accepts the dialog.
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_EQ(desk.scalar(QStringLiteral("select ACCBYLIC || '|' || ACCBYLIX from CFGLICEX where ID = 1"))
                  .toString(),
              QStringLiteral("801|802"));
}

}  // namespace
