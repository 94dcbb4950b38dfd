/*
 * Tests the rent-and-taxes menu window TfrmMainRentF on the desk fixture. It checks the window's
 * menu layout and captions, how the employee's modify right and access level gate its items, and
 * how each pair of ask and show entry points is chained when an item is triggered. Every test
 * triggers items through run, which clears the desk recorder first and returns the first message
 * or dialog title the item produced. Entry points are replaced for a single test by Fake objects
 * that reset them when the test ends. SetUp and TearDown set and clear the process-wide rights and
 * the contract entry points, so no state carries into the next test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "foundation/tests/desktest.h"
#include "rent/close/frmmainrentf.h"
#include "rent/close/rentclosemodules.h"
#include "rent/contract/rentcontractmodules.h"

namespace {

// These are the exact refusal texts the menu shows. Tests compare whole strings, so a change of
// wording in the menu must be matched here.
const QString kNoModuleRight =
    QStringLiteral("Нямате права за този модул! Моля обърнете се към Администратора на системата");
const QString kNoModifyRight =
    QStringLiteral("Нямате права да модифицирате данни! Моля обърнете се към Администратора на системата");
const QString kNoCorrectRight =
    QStringLiteral("Нямате права да коригирате данни! Моля обърнете се към Администратора на системата");
const QString kAdministratorOnly = QStringLiteral(
    "Право да изпълни тази функция притежава само Администратора на системата! Моля потърсете съдействие.");

// This is the text an item shows when its entry point holds no routine. The module name is read
// from the entry point itself rather than written out.
QString missing(const QString& module) {
    return QStringLiteral("Модулът „%1“ не е наличен в тази версия на програмата.").arg(module);
}

// The menu on a desk (the kinds register needs one), with an employee of every right.
class RentMenuTest : public desktest::DeskTest {
  protected:
    // The base SetUp runs first so the desk and its recorder exist. Granting CanModify and level 1
    // gives the full set of rights that individual tests then take back one at a time.
    void SetUp() override {
        DeskTest::SetUp();
        EmplRights = TEmplRights{};
        EmplRights.CanModify = 1;
        CurUserAccessLv = 1;
        // The contract windows are in the program with the menu.
        InstallRentContractModules();
    }
    // These entry points and globals are process-wide, so they are reset before the base TearDown;
    // otherwise they would carry into the next test.
    void TearDown() override {
        modules::ShowNewDogRent.reset();
        modules::ShowDogRentRegister.reset();
        EmplRights = TEmplRights{};
        CurUserAccessLv = 0;
        DeskTest::TearDown();
    }
    // Triggers the item and gives what it showed: the first message, or the first window's title.
    QString run(const char* code) {
        // Clearing both lists first ties the result to this trigger alone. Messages are checked
        // before dialogs, so a refusal outranks any window the item might also have shown.
        rec->messages.clear();
        rec->shownDialogs.clear();
        QAction* item = menu.menuItem(QString::fromLatin1(code));
        // A missing item is recorded as a failure, but run returns an empty string so the
        // remaining cases still run.
        EXPECT_NE(item, nullptr) << code;
        if (!item)
            return QString();
        item->trigger();
        if (!rec->messages.isEmpty())
            return rec->messages.first().text;
        return rec->shownDialogs.isEmpty() ? QString() : rec->shownDialogs.first();
    }
    // One menu window per test; run looks its items up by object name.
    TfrmMainRentF menu;
};

TEST_F(RentMenuTest, ItemsHaveTheirCaptionsAndSeparatorsInOrder) {
    // Top entries are written in brackets, submenu items by object name and separators as a dash,
    // so one string fixes both the order and the grouping.
    QStringList layout;
    for (QAction* top : menu.MainMenu1->actions()) {
        layout << QStringLiteral("[") + top->text() + QStringLiteral("]");
        if (QMenu* m = top->menu())
            for (QAction* a : m->actions())
                layout << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    }
    EXPECT_EQ(layout.join(u' '),
              QStringLiteral(
                  "[Договори] N16 N17 N18 N3 [Финансови] N19 - N31031 N27 N26 [Справки] N11 N12 - N5 - N8 "
                  "- N20 N21 - N23 N24 - N29 [Настройки] N15 N4 [Изход]"));
    EXPECT_EQ(menu.windowTitle(), QStringLiteral("Договори за отдадени ДА под наем, Такси, ..."));
    EXPECT_EQ(menu.ToolButton1->toolTip(), QStringLiteral("Изход от модул \"Договори за наеми\""));
    EXPECT_EQ(menu.ToolButton5->toolTip(),
              QStringLiteral("Регистър - Обекти общинска собственост по договори за наем"));
    // ToolButton6 carries no tooltip at all.
    EXPECT_TRUE(menu.ToolButton6->toolTip().isEmpty());
}

// With CanModify cleared, the settings item, the three financial items and the two corrective
// items answer with their refusal. Every other item still opens: the contract windows installed in
// SetUp show their titles, and items whose entry points are empty show the missing-module text.
TEST_F(RentMenuTest, WithoutTheRightToModifyTheGatedItemsAreRefusedAndTheOthersOpen) {
    EmplRights.CanModify = 0;
    struct Case {
        const char* code;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"N15", kNoModuleRight},
        {"N19", kNoModifyRight},
        {"N26", kNoModifyRight},
        {"N31031", kNoModifyRight},
        {"N4", kNoCorrectRight},
        {"N20", kNoCorrectRight},
        {"N16", QStringLiteral("Сключване на договор за наем")},
        {"N17", QStringLiteral("Регистър - наемни отношения")},
        {"N18", missing(modules::ShowMobjRegister.moduleName())},
        {"N3", missing(modules::ShowPersonsRegister.moduleName())},
        {"N27", missing(modules::ShowTrashDutyLetters.moduleName())},
        {"N11", missing(modules::ShowRentCommonReports.moduleName())},
        {"N12", missing(modules::AskRentReportConditions.moduleName())},
        {"N5", missing(modules::ShowTenantsIndex.moduleName())},
        {"N8", missing(modules::ShowRentSums.moduleName())},
        {"N21", missing(modules::AskInvProKinds.moduleName())},
        {"N23", missing(modules::ShowStreetObjects.moduleName())},
        {"N24", missing(modules::ShowActivityObjects.moduleName())},
        {"N29", missing(modules::AskRentAnalysisConditions.moduleName())},
    };
    // All cases share one menu; run clears the recorder between them.
    for (const Case& c : cases) EXPECT_EQ(run(c.code), c.shown) << c.code;
}

// With the modify right kept, the gated items pass the check. N15 opens its window and the rest
// reach their empty entry points.
TEST_F(RentMenuTest, WithTheRightToModifyTheGatedItemsOpen) {
    struct Case {
        const char* code;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"N15", QStringLiteral("Видове договори за наем, разрешителни, такси и др. ")},
        {"N19", missing(modules::AskRentCloseKinds.moduleName())},
        {"N26", missing(modules::AskTaxCloseKinds.moduleName())},
        {"N31031", missing(modules::ShowTrashRecalculation.moduleName())},
        {"N4", missing(modules::ShowRentTaxKinds.moduleName())},
        {"N20", missing(modules::AskRentInvoiceKinds.moduleName())},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.code), c.shown) << c.code;
    // Only the administrator's level runs the household-waste recalculation.
    for (int level : {0, 2}) {
        CurUserAccessLv = level;
        EXPECT_EQ(run("N31031"), kAdministratorOnly) << level;
    }
}

// Puts a routine into an entry point for the life of the object.
template <class EP>
class Fake {
  public:
    // The constructor assigns the callable to the entry point and the destructor resets it, so a
    // routine installed for one test cannot outlive that test. ep_ is a reference, so the entry
    // point must outlive the Fake.
    template <class F>
    Fake(EP& ep, F f) : ep_(ep) {
        ep_ = std::move(f);
    }
    ~Fake() { ep_.reset(); }

  private:
    EP& ep_;
};
// This deduction guide lets Fake x(entry, lambda) deduce the entry point type, while the
// callable's type stays a parameter of the constructor only.
template <class EP, class F>
Fake(EP&, F) -> Fake<EP>;

// Each ask records "ask" and fills its out-parameters only when choose is true, and each show
// records what it received. The menu must call a show only after an ask that chose something, and
// must pass on exactly what that ask chose.
TEST_F(RentMenuTest, ShowRunsOnlyAfterAnAskThatChoseSomethingAndGetsWhatItChose) {
    QStringList calls;
    bool choose = false;
    const QDate date(2026, 4, 30);
    // Leaving every out-parameter untouched is how "nothing chosen" looks to the menu.
    auto ask3 = [&](QString& kinds, QString& caption, QDate& d) {
        calls << QStringLiteral("ask");
        if (!choose)
            return;
        kinds = QStringLiteral("1, 3");
        caption = QStringLiteral("За: Наеми");
        d = date;
    };
    auto show3 = [&](const QString& kinds, const QString& caption, const QDate& d) {
        calls << kinds + QStringLiteral("|") + caption + QStringLiteral("|") + d.toString(Qt::ISODate);
    };
    // The rent close hands on the real-close flag of its choice as well.
    Fake a1(modules::AskRentCloseKinds, [&](QString& kinds, QString& caption, QDate& d, bool& realClose) {
        ask3(kinds, caption, d);
        realClose = choose;
    });
    Fake s1(modules::ShowRentClose,
            [&](const QString& kinds, const QString& caption, const QDate& d, bool real) {
                show3(kinds, caption, d);
                calls.last() += real ? QStringLiteral("|real") : QStringLiteral("|test only");
            });
    Fake a2(modules::AskTaxCloseKinds, ask3);
    Fake s2(modules::ShowTaxClose, show3);
    // This adapts ask3 to the two-value signature by dropping the caption into a local.
    Fake a3(modules::AskRentInvoiceKinds, [&](QString& kinds, QDate& d) {
        QString caption;
        ask3(kinds, caption, d);
    });
    Fake s3(modules::ShowRentInvoiceCreation, [&](const QString& kinds, const QDate& d) {
        calls << kinds + QStringLiteral("|") + d.toString(Qt::ISODate);
    });
    // Year and month are set even when nothing is chosen, yet the unchosen case below expects only
    // the ask. The menu must therefore not take these two values as a choice.
    Fake a4(modules::AskInvProKinds, [&](QString& kinds, QString& description, int& year, int& month) {
        QDate d;
        ask3(kinds, description, d);
        year = 2026;
        month = 4;
    });
    Fake s4(modules::ShowInvProRegister, [&](const QString& kinds, const QString& description, int year,
                                             int month) {
        calls << kinds + QStringLiteral("|") + description + QStringLiteral("|%1/%2").arg(year).arg(month);
    });
    // The report conditions come back by value, and an empty selectSql is what an unchosen ask
    // returns.
    Fake a5(modules::AskRentReportConditions, [&] {
        calls << QStringLiteral("ask");
        modules::TRentReportConditions c;
        if (choose) {
            c.selectSql = QStringLiteral("select 1");
            c.description = QStringLiteral("Всички");
        }
        return c;
    });
    Fake s5(modules::ShowRentReport, [&](const modules::TRentReportConditions& c) {
        calls << c.selectSql + QStringLiteral("|") + c.description;
    });
    Fake a6(modules::AskRentAnalysisConditions, [&] {
        calls << QStringLiteral("ask");
        modules::TRentReportConditions c;
        if (choose) {
            c.selectSql = QStringLiteral("s");
            c.description = QStringLiteral("c");
            c.countSql = QStringLiteral("n");
        }
        return c;
    });
    Fake s6(modules::ShowRentAnalysis, [&](const modules::TRentReportConditions& c) {
        calls << c.selectSql + c.description + c.countSql;
    });

    // These items match the entries of shown below index by index.
    const char* items[] = {"N19", "N26", "N20", "N21", "N12", "N29"};
    for (const char* code : items) {
        calls.clear();
        choose = false;
        run(code);
        // With nothing chosen only the ask ran, and no message was shown either.
        EXPECT_EQ(calls, QStringList{QStringLiteral("ask")}) << code;
        EXPECT_TRUE(rec->messages.isEmpty()) << code;
    }
    const QString chosen = QStringLiteral("1, 3|За: Наеми|2026-04-30");
    // The rent close adds "|real". The tax close records its three values unchanged. The invoice
    // ask drops the caption. The InvPro show writes year/month unpadded. The analysis concatenates
    // s, c and n into "scn".
    const QStringList shown = {chosen + QStringLiteral("|real"),  chosen,
                               QStringLiteral("1, 3|2026-04-30"), QStringLiteral("1, 3|За: Наеми|2026/4"),
                               QStringLiteral("select 1|Всички"), QStringLiteral("scn")};
    choose = true;
    for (int i = 0; i < 6; ++i) {
        calls.clear();
        run(items[i]);
        EXPECT_EQ(calls, (QStringList{QStringLiteral("ask"), shown[i]})) << items[i];
    }
}

// Tool buttons 5 and 6 run the objects register and the persons register once each. Installing the
// close modules then registers ShowRentModule, which opens this menu as a dialog, along with the
// four close entry points.
TEST_F(RentMenuTest, ToolButtonsRunTheirItemsAndTheModuleIsInstalled) {
    int objects = 0, persons = 0;
    Fake f1(modules::ShowMobjRegister, [&] { ++objects; });
    Fake f2(modules::ShowPersonsRegister, [&] { ++persons; });
    menu.ToolButton5->trigger();
    menu.ToolButton6->trigger();
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(persons, 1);

    InstallRentCloseModules();
    EXPECT_TRUE(modules::ShowRentModule.installed());
    // The handler checks that the shown dialog is this menu type and rejects it, so the modal call
    // returns.
    rec->dialogHandlers.push_back([](QDialog& d) {
        EXPECT_NE(dynamic_cast<TfrmMainRentF*>(&d), nullptr);
        return int(QDialog::Rejected);
    });
    modules::ShowRentModule();
    EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Договори за отдадени ДА под наем, Такси, ...")});
    EXPECT_TRUE(modules::AskRentCloseKinds.installed());
    EXPECT_TRUE(modules::ShowRentClose.installed());
    EXPECT_TRUE(modules::AskTaxCloseKinds.installed());
    EXPECT_TRUE(modules::ShowTaxClose.installed());
    // TearDown does not clear these entry points, so the test resets them itself.
    modules::ShowRentModule.reset();
    modules::AskRentCloseKinds.reset();
    modules::ShowRentClose.reset();
    modules::AskTaxCloseKinds.reset();
    modules::ShowTaxClose.reset();
}

}  // namespace
