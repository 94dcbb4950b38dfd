/*
 * Drives the personal-options, cashier-settings and general-settings windows and their save calls
 * inside a desktop test fixture. The tests then check the ini file, the per-user stored values,
 * the in-memory settings and the Cfg table row. A dialog is answered by a handler pushed on the
 * recorder before the Show call; the handler works the window's controls and returns its result.
 * Message boxes take their answers from the recorder's answer list, and their texts are logged in
 * its messages. Before each test the fixture sets and writes both colour options, so every window
 * opens from a known state.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>
#include <cstring>

#include "foundation/base/inifile.h"
#include "foundation/options/frmcfgmoref.h"
#include "foundation/options/frmmycolorf.h"
#include "foundation/options/frmselkasaf.h"
#include "foundation/tests/desktest.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"

namespace {

// Per-user key for the colour options; userBool reads a value under it, with an empty QVariant as
// the fallback, which converts to false.
const QString kPropKey = QStringLiteral("\\D7\\Selvaro\\Prop");

// Reads the ini as Latin-1 so that whole-file comparisons and section scans see the exact bytes
// written; it returns empty if the file cannot be opened.
QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

class UserSettingsTest : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        // Each test starts with dichromatic rows on and old-year colouring off, both in memory and
        // in the per-user store.
        HasDichromatic = true;
        HasOldYearColored = false;
        datam->WriteColourOptions();
    }
    bool userBool(const QString& name) { return sys::readUserValue(kPropKey, name, QVariant()).toBool(); }
};

// ---- personal options -----------------------------------------------------------------

TEST_F(UserSettingsTest, PersonalOptionsOkWritesColoursAndDayCount) {
    // The handler runs when the options window is shown and acts like a user: it checks the
    // starting state, changes options and presses OK, then returns the dialog's result as the exec
    // result.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmMyColorF&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Опции..."));
        EXPECT_TRUE(f.chkDichromatic->isChecked());
        // With dichromatic rows on, the sample grid alternates light grey and white; unticking the
        // box must repaint the first row white at once.
        EXPECT_EQ(f.SampleGrid->item(0, 0)->background().color(), QColor(231, 231, 231));
        EXPECT_EQ(f.SampleGrid->item(1, 0)->background().color(), QColor(Qt::white));
        f.chkDichromatic->setChecked(false);
        EXPECT_EQ(f.SampleGrid->item(0, 0)->background().color(), QColor(Qt::white));
        f.chkOldYearColored->setChecked(true);
        // Index 1 of the day-count list becomes DiffDays 1, both in memory and in the ini checked
        // below.
        f.cbDiffDays->setCurrentIndex(1);
        f.btnOk->click();
        return f.result();
    });
    ShowPersonalOptions();
    EXPECT_FALSE(HasDichromatic);
    EXPECT_TRUE(HasOldYearColored);
    EXPECT_FALSE(userBool(QStringLiteral("Database/HasDichromatic")));
    EXPECT_TRUE(userBool(QStringLiteral("Database/HasOldYearColored")));
    EXPECT_EQ(datam->settings.diffDays, 1);
    // A default of -1 shows that the key was really written and was not read back as a default.
    EXPECT_EQ(IniFile(iniPath).readInteger(QStringLiteral("SELVARO"), QStringLiteral("DiffDays"), -1), 1);
}

TEST_F(UserSettingsTest, PersonalOptionsExitErasesAnUntickedFontButWritesNothingElse) {
    // Seeds an editor font and a print font and reloads the settings, so both font boxes start
    // ticked when the window opens.
    IniFile ini(iniPath);
    ini.writeString(QStringLiteral("EditorsFont"), QStringLiteral("Name"), QStringLiteral("Courier New"));
    ini.writeInteger(QStringLiteral("EditorsFont"), QStringLiteral("Size"), 10);
    ini.writeString(QStringLiteral("WinPrintFont"), QStringLiteral("Name"), QStringLiteral("Arial"));
    ASSERT_TRUE(ini.save(iniPath));
    datam->ReadIniSettings();
    ASSERT_TRUE(datam->settings.editorsFont.has_value());
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmMyColorF&>(d);
        EXPECT_TRUE(f.chkEditorsFont->isChecked());
        EXPECT_TRUE(f.chkWinPrintFont->isChecked());
        f.chkEditorsFont->setChecked(false);
        f.chkDichromatic->setChecked(false);
        f.cbDiffDays->setCurrentIndex(1);
        // Exit instead of OK: the colour and day-count changes above must be dropped, while
        // unticking the editor font still takes effect.
        f.btnExit->click();
        return f.result();
    });
    ShowPersonalOptions();
    const IniFile after(iniPath);
    // The unticked editor font loses its whole section in the file and its value in memory.
    EXPECT_FALSE(after.hasSection(QStringLiteral("EditorsFont")));
    EXPECT_FALSE(datam->settings.editorsFont.has_value());
    // The ticked print font is written whole.
    EXPECT_EQ(after.readString(QStringLiteral("WinPrintFont"), QStringLiteral("Name")),
              QStringLiteral("Arial"));
    // The ticked print font is written with every font key, including the ones the seeded ini
    // lacked.
    for (const char* key : {"CharSet", "Color", "Size", "Style"})
        EXPECT_TRUE(after.hasKey(QStringLiteral("WinPrintFont"), QString::fromLatin1(key))) << key;
    // Neither the dichromatic change nor the day count was stored: the flag stays on and no
    // DiffDays key exists.
    EXPECT_TRUE(HasDichromatic);
    EXPECT_TRUE(userBool(QStringLiteral("Database/HasDichromatic")));
    EXPECT_EQ(datam->settings.diffDays, 0);
    EXPECT_FALSE(after.hasKey(QStringLiteral("SELVARO"), QStringLiteral("DiffDays")));
}

TEST_F(UserSettingsTest, ChosenEditorFontIsStoredWithStyleBits) {
    // Captures this so that a nested handler can be queued while the options window is open; the
    // font dialog opened by the button takes that handler.
    rec->dialogHandlers.push_back([this](QDialog& d) {
        auto& f = static_cast<TfrmMyColorF&>(d);
        EXPECT_FALSE(f.chkEditorsFont->isChecked());
        // Answers the font dialog with an 11 pt bold underlined font and accepts it.
        rec->dialogHandlers.push_back([](QDialog& fd) {
            auto& dlg = static_cast<QFontDialog&>(fd);
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPointSize(11);
            font.setBold(true);
            font.setUnderline(true);
            dlg.setCurrentFont(font);
            return int(QDialog::Accepted);
        });
        f.btnEditorsFont->click();
        // The box is ticked after the font is chosen, so the font is written even though the
        // window is left with Exit.
        f.chkEditorsFont->setChecked(true);
        f.btnExit->click();
        return f.result();
    });
    ShowPersonalOptions();
    const IniFile ini(iniPath);
    const QString s = QStringLiteral("EditorsFont");
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("Size")), 11);
    // Bold and underline together are stored as the bits 1 | 4, so Style reads 5.
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("Style")), 1 | 4);
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("CharSet")), 1);
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("Color"), -1), 0);
    EXPECT_FALSE(ini.readString(s, QStringLiteral("Name")).isEmpty());
    // Only the chosen editor font is written, because the print font box was never ticked.
    EXPECT_FALSE(ini.hasSection(QStringLiteral("WinPrintFont")));
}

// ---- cashier settings -----------------------------------------------------------------

TEST_F(UserSettingsTest, CashierSettingsWriteExactlyTheirKeys) {
    TCashierChoice c;
    c.kasaOption = 1;
    // The cash account has spaces on both sides, and the stored value must come out trimmed.
    c.kasaAns = QStringLiteral(" 501101 ");
    c.bankOption = 1;
    c.bankAns = QStringLiteral("501302");
    ASSERT_TRUE(SaveCashierSettings(c));
    EXPECT_TRUE(rec->messages.isEmpty());
    const IniFile ini(iniPath);
    EXPECT_EQ(ini.readString(QStringLiteral("SELKASA"), QStringLiteral("selectedkasaacc")),
              QStringLiteral("501101"));
    EXPECT_EQ(ini.readString(QStringLiteral("SELKASA"), QStringLiteral("selectedBankacc")),
              QStringLiteral("501302"));
    // The rent option, left unset in the choice, is still written, as 0.
    EXPECT_EQ(ini.readInteger(QStringLiteral("SELKASA"), QStringLiteral("NoInvRentEnabled"), -1), 0);
    // Only the sections the settings writer keeps; no fonts.
    QStringList sections;
    // Splits on CR LF and keeps the section headers in file order, so any extra section, such as a
    // font, fails the list compare.
    for (const QString& line : fileText(iniPath).split(QStringLiteral("\r\n")))
        if (line.startsWith(QLatin1Char('[')))
            sections << line;
    EXPECT_EQ(sections, (QStringList{"[SELVARO]", "[SELKASA]", "[RemotePenalty]"}));

    // The first item empties the stored account.
    c.kasaOption = 0;
    // With option 0 the stored cash account becomes empty; the default "x" shows that the key
    // exists and holds an empty string.
    ASSERT_TRUE(SaveCashierSettings(c));
    EXPECT_EQ(IniFile(iniPath).readString(QStringLiteral("SELKASA"), QStringLiteral("selectedkasaacc"), "x"),
              QString());
}

TEST_F(UserSettingsTest, CashierSettingsMissingAccountWarnsAndChangesNothing) {
    // Stores a known cash account first, so the file text and the in-memory value can be compared
    // after each refused save.
    datam->settings.selectedKasaAcc = QStringLiteral("501101");
    ASSERT_TRUE(datam->WriteIniSettings());
    const QString before = fileText(iniPath);
    struct Case {
        TCashierChoice choice;
        QString warning;
    };
    TCashierChoice noKasa;
    // Option 1 with no account chosen is what brings the warning; noBank does the same for the
    // bank side.
    noKasa.kasaOption = 1;
    TCashierChoice noBank;
    noBank.bankOption = 1;
    const Case cases[] = {
        {noKasa,
         QStringLiteral("Изберете сметка каса, която желаете автоматично да бъде заредена при осчетоводяване "
                        "на касови операции")},
        {noBank,
         QStringLiteral("Изберете разплащателна сметка, която желаете автоматично да бъде заредена при "
                        "осчетоводяване на безкасови операции")}};
    for (const Case& c : cases) {
        // Clears the log for each case, so each refused save must show exactly its own warning.
        rec->messages.clear();
        EXPECT_FALSE(SaveCashierSettings(c.choice));
        EXPECT_EQ(rec->texts(), QStringList{c.warning});
        EXPECT_EQ(fileText(iniPath), before);
        EXPECT_EQ(datam->settings.selectedKasaAcc, QStringLiteral("501101"));
    }
}

TEST_F(UserSettingsTest, CashierRentOptionNeedsTheConfirmation) {
    TCashierChoice c;
    c.kasaOption = 1;
    c.kasaAns = QStringLiteral("501101");
    c.noInvRentEnabled = 1;
    // The confirmation is answered No: the save fails, the rent flag stays 0 and no SELKASA
    // section is written, though the cash account is already set in memory.
    rec->answers = {ui::Answer::No};
    EXPECT_FALSE(SaveCashierSettings(c));
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_TRUE(
        rec->messages[0].text.endsWith(QStringLiteral("на потребителя\r\nПотвърдете отново Вашия избор?")));
    EXPECT_EQ(datam->settings.noInvRentEnabled, 0);
    EXPECT_EQ(datam->settings.selectedKasaAcc, QStringLiteral("501101"));  // kept in memory for this run
    EXPECT_FALSE(IniFile(iniPath).hasSection(QStringLiteral("SELKASA")));
    // Answered Yes, the same choice saves, now with the rent flag stored as 1.
    rec->answers = {ui::Answer::Yes};
    EXPECT_TRUE(SaveCashierSettings(c));
    EXPECT_EQ(IniFile(iniPath).readInteger(QStringLiteral("SELKASA"), QStringLiteral("NoInvRentEnabled")), 1);
}

TEST_F(UserSettingsTest, CashierWindowPreselectsTheStoredAccountByPrefix) {
    // The last argument marks an account as active; the closed account with 0 is left out, so the
    // cash list has two entries.
    addAccount(QStringLiteral("5011"), QStringLiteral("01"), QStringLiteral("Каса в левове"), 1);
    addAccount(QStringLiteral("5011"), QStringLiteral("02"), QStringLiteral("Каса 2"), 1);
    addAccount(QStringLiteral("5011"), QStringLiteral("03"), QStringLiteral("Закрита каса"), 0);
    addAccount(QStringLiteral("5013"), QStringLiteral("01"), QStringLiteral("Разплащателна"), 1);
    // 501102 is prefix 5011 plus sub-account 02, so the window must preselect that entry.
    datam->settings.selectedKasaAcc = QStringLiteral("501102");
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmSelKasaF&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Допълнителни настройки за касиер"));
        EXPECT_EQ(f.lkKasa->count(), 2);  // active cash accounts only
        EXPECT_EQ(f.cbKasaOption->currentIndex(), 1);
        EXPECT_FALSE(f.pnlKasa->isHidden());
        EXPECT_EQ(f.lkKasa->ans(), QStringLiteral("501102"));
        EXPECT_EQ(f.cbBankOption->currentIndex(), 0);
        EXPECT_TRUE(f.pnlBank->isHidden());
        // Switching the bank option to 1 shows the bank panel; index 0 picks the only bank
        // account, which is stored below as 501301.
        f.cbBankOption->setCurrentIndex(1);
        EXPECT_FALSE(f.pnlBank->isHidden());
        f.lkBank->setCurrentIndex(0);
        f.btnSave->click();
        // Save writes the settings, but the window stays open, so the handler closes it with
        // Rejected itself.
        EXPECT_FALSE(f.result() == QDialog::Accepted);  // the window stays open
        return int(QDialog::Rejected);
    });
    ShowCashierSettings();
    const IniFile ini(iniPath);
    EXPECT_EQ(ini.readString(QStringLiteral("SELKASA"), QStringLiteral("selectedkasaacc")),
              QStringLiteral("501102"));
    EXPECT_EQ(ini.readString(QStringLiteral("SELKASA"), QStringLiteral("selectedbankacc")),
              QStringLiteral("501301"));
}

// ---- general settings -----------------------------------------------------------------

class GeneralSettingsTest : public UserSettingsTest {
  public:
    // Holds the eight Cfg columns the tests compare, all ints, in the order row() reads them.
    struct Row {
        int dogNum, dogNumRepeat, bulOnlyDigit, mailNum, ddsInMend, ddsCode, ktCode, simpleInv;
    };

  protected:
    // Reads the Cfg row in its own transaction, started and committed here, so no read stays open
    // between checks.
    Row row() {
        fb::Transaction tr(datam->db);
        tr.start();
        fb::Query q(tr, QStringLiteral("select * from Cfg"));
        q.exec();
        // The table is expected to hold a row, and only the first one is read.
        EXPECT_TRUE(q.next());
        Row r{q.value("IsDogNum").toInt(),         q.value("IsDognumrepeat").toInt(),
              q.value("Isbulonlydigit").toInt(),   q.value("isMail_num").toInt(),
              q.value("IsDdsInMend").toInt(),      q.value("DDSinMendAnsCode").toInt(),
              q.value("ddsKTMendansCode").toInt(), q.value("ISSIMPLEINVINMEND").toInt()};
        q.close();
        tr.commit();
        return r;
    }
};

// Compares byte by byte, which works because Row holds eight ints and nothing else.
bool operator==(const GeneralSettingsTest::Row& a, const GeneralSettingsTest::Row& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
// Lets gtest print a Row as its eight values in failure messages.
void PrintTo(const GeneralSettingsTest::Row& r, std::ostream* os) {
    *os << r.dogNum << ',' << r.dogNumRepeat << ',' << r.bulOnlyDigit << ',' << r.mailNum << ','
        << r.ddsInMend << ',' << r.ddsCode << ',' << r.ktCode << ',' << r.simpleInv;
}

TEST_F(GeneralSettingsTest, SavedRowsFollowTheVatOption) {
    struct Case {
        const char* name;
        TGeneralSettings in;
        Row stored;
    };
    // An unchosen account (nullopt) is stored as -1 in the row.
    TGeneralSettings firstOnly{1, 0, 1, 0, 1, 77, std::nullopt, 1};
    TGeneralSettings vatOff{0, 1, 0, 1, 0, std::nullopt, std::nullopt, 1};
    TGeneralSettings both{1, 1, 1, 1, 1, 5, 6, 0};
    // With VAT off, both accounts are stored as -1, and simplified invoices are forced to 0 even
    // when they are asked for.
    const Case cases[] = {{"VAT on, first account only", firstOnly, {1, 0, 1, 0, 1, 77, -1, 1}},
                          {"VAT off, simplified invoices on", vatOff, {0, 1, 0, 1, 0, -1, -1, 0}},
                          {"VAT on, both accounts", both, {1, 1, 1, 1, 1, 5, 6, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh transaction, which the save must leave ended.
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        ASSERT_TRUE(SaveGeneralSettings(tr, c.in));
        EXPECT_FALSE(tr.isActive());
        EXPECT_EQ(row(), c.stored);
        const TOnr& m = InstitutionConfig;
        // The in-memory institution config must match the stored row after every save.
        EXPECT_EQ((Row{m.RIsDogNum, m.RIsDognumrepeat, m.RIsbulonlydigit, m.RIsmail_num, m.rIsDdsInMend,
                       m.rDDSinMendAnsCode, m.rddsKTMendansCode, m.RISSIMPLEINVINMEND}),
                  c.stored);
    }
    EXPECT_TRUE(rec->messages.isEmpty());
}

TEST_F(GeneralSettingsTest, VatOnWithoutAccountsWarnsAndWritesNothing) {
    const Row before = row();
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
    // VAT is on but neither account is chosen, so the save must warn and leave both the table and
    // memory as they were.
    TGeneralSettings s{1, 1, 1, 1, 1, std::nullopt, std::nullopt, 1};
    EXPECT_FALSE(SaveGeneralSettings(tr, s));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Не сте избрали сметка за начислен но невнесен ДДС")});
    EXPECT_EQ(row(), before);
    EXPECT_EQ(InstitutionConfig.RIsDogNum, 0);
    EXPECT_EQ(InstitutionConfig.rIsDdsInMend, 0);
}

TEST_F(GeneralSettingsTest, DatabaseErrorRollsBackAndGoesOn) {
    const Row before = row();
    // Another desk holds the row: the update meets a lock conflict.
    fb::Transaction other(datam->db);
    // This transaction updates the Cfg row and stays uncommitted, so it holds the row lock.
    other.start();
    fb::Query(other, QStringLiteral("update Cfg set IsDogNum = 0")).exec();
    // NoWait makes the conflicting update fail at once with fb::Error instead of waiting for the
    // other transaction.
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
    TGeneralSettings s{1, 1, 1, 1, 0, std::nullopt, std::nullopt, 0};
    EXPECT_THROW(SaveGeneralSettings(tr, s), fb::Error);
    // After the throw, the save's transaction must already be ended, and memory keeps its old
    // values.
    EXPECT_FALSE(tr.isActive());
    other.rollback();
    EXPECT_EQ(row(), before);
    EXPECT_EQ(InstitutionConfig.RIsDogNum, 0);
}

TEST_F(GeneralSettingsTest, WindowListsAccountsOnlyWhileVatIsOnAndSaves) {
    // Only two of these four accounts end up in the VAT lists.
    const int a1 =
        addAccount(QStringLiteral("4532"), QStringLiteral("01"), QStringLiteral("ДДС за внасяне"), 1);
    const int a2 =
        addAccount(QStringLiteral("4532"), QStringLiteral("02"), QStringLiteral("ДДС на продажбите"), 2);
    addAccount(QStringLiteral("4539"), QStringLiteral("01"), QStringLiteral("Пасивна"), 0);
    addAccount(QStringLiteral("5011"), QStringLiteral("01"), QStringLiteral("Каса"), 1);
    // Seeds VAT on, with a1 as the first account and 9999, which matches no account, as the
    // second.
    exec(QStringLiteral("update Cfg set IsDdsInMend = 1, DDSinMendAnsCode = :a, ddsKTMendansCode = 9999, "
                        "ISSIMPLEINVINMEND = 1"),
         {{QStringLiteral("a"), a1}});
    ASSERT_TRUE(datam->LoadInstitutionConfig());
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& f = static_cast<TfrmCfgMoreF&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Общи настройки"));
        EXPECT_EQ(f.cbIsDdsInMend->currentIndex(), 1);
        EXPECT_TRUE(f.lkDDSinMendAns->isEnabled());
        EXPECT_EQ(f.lkDDSinMendAns->count(), 2);
        EXPECT_EQ(f.lkDDSinMendAns->keyValue(), a1);
        EXPECT_EQ(f.lkDdsKTMendAns->keyValue(), std::nullopt);  // 9999 is no account
        // Shows the window at a fixed size and saves a picture of it in the scratch folder; the
        // save must succeed.
        d.resize(720, 420);
        d.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(d.grab().save(testsupport::scratchDir() + QStringLiteral("/general-settings.png")));

        // VAT off: the lists empty and disabled, no simplified invoices.
        f.cbIsDdsInMend->setCurrentIndex(0);
        // setCurrentIndex alone does not emit activated, so the test emits it to run the window's
        // reaction as a user pick would.
        emit f.cbIsDdsInMend->activated(0);
        EXPECT_FALSE(f.lkDDSinMendAns->isEnabled());
        EXPECT_EQ(f.lkDDSinMendAns->count(), 0);
        EXPECT_EQ(f.cbIsSimpleInvInMend->currentIndex(), 0);
        f.cbIsSimpleInvInMend->setCurrentIndex(1);
        emit f.cbIsSimpleInvInMend->activated(1);
        // The window resets a pick of simplified invoices to index 0 while VAT is off.
        EXPECT_EQ(f.cbIsSimpleInvInMend->currentIndex(), 0);

        // VAT on again: listed, nothing chosen; OK warns until an account is chosen.
        f.cbIsDdsInMend->setCurrentIndex(1);
        emit f.cbIsDdsInMend->activated(1);
        EXPECT_TRUE(f.lkDDSinMendAns->isEnabled());
        EXPECT_EQ(f.lkDdsKTMendAns->count(), 2);
        // Turning VAT off and on cleared both accounts, so OK warns and the window stays open.
        f.btnOk->click();
        EXPECT_NE(f.result(), int(QDialog::Accepted));
        // Choosing only the second account is enough to save; the first account is stored as -1 in
        // the row checked below.
        f.lkDdsKTMendAns->setKeyValue(a2);
        f.cbIsDogNum->setCurrentIndex(1);
        f.btnOk->click();
        return f.result();
    });
    ShowGeneralSettings();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Не сте избрали сметка за начислен но невнесен ДДС")});
    // Only the warning from the first OK is logged, and the row holds the window's choices:
    // IsDogNum on, VAT on and only the second account set.
    EXPECT_EQ(row(), (Row{1, 0, 0, 0, 1, -1, a2, 0}));
}

}  // namespace
