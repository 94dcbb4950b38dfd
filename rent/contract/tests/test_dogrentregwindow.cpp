// The register of rent relations worked as a new user does: open it, filter, sort by two
// titles, find a number with find-next, and meet a refused action's warning.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "foundation/widgets/locatenext.h"
#include "platform/grid/gridview.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/relations/frmdogregf.h"
#include "rent/contract/rentcontractmodules.h"
#include "rent/contract/tests/dogregdata.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowcheck.h"

namespace {

using renttest::RentFixture;

std::vector<int> ids(const grid::GridView& g) {
    std::vector<int> out;
    for (int r = 0; r < g.rows().rowCount(); ++r)
        out.push_back(g.rows().value(r, QStringLiteral("RID")).toInt());
    return out;
}

QAction* menuItem(TfrmDogRegF& w, const char* name) {
    for (QAction* top : w.menuBar->actions())
        if (QMenu* m = top->menu())
            for (QAction* a : m->actions())
                if (a->objectName() == QLatin1String(name))
                    return a;
    return w.findChild<QAction*>(QString::fromLatin1(name));
}

class DogRegWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        renttest::AddRegisterContracts(f);
        EmplRights = TEmplRights{};
        EmplRights.Id = 5;
        EmplRights.CanModify = 1;
        CurUserId = 5;
    }
    void TearDown() override { EmplRights = TEmplRights{}; }
    ui::ScopedRecordingUi rec;
    RentFixture f;
};

TEST_F(DogRegWindowTest, ANewUserFiltersSortsFindsAndMeetsARefusal) {
    TfrmDogRegF w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Регистър - наемни отношения"));
    // Opened: every contract by the tenant's name, no caption, expired contracts marked.
    EXPECT_EQ(w.grid->rows().rowCount(), 5);
    EXPECT_TRUE(w.chkExpired->isChecked());
    EXPECT_TRUE(w.lblCaption->isHidden());
    EXPECT_TRUE(w.OrderText().isEmpty());
    const QStringList shot = testsupport::CheckWindow(w, QStringLiteral("contract_register_open"));
    EXPECT_TRUE(shot.isEmpty()) << shot.join(u'\n').toStdString();

    // The filter: the running contracts of kinds 5 and 8 under their caption.
    w.askFilter = [](RentFilter& filter) {
        filter = {QStringLiteral("(RISEND=?) AND rcodeNaem in(?,?)"),
                  {0, 5, 8},
                  QStringLiteral("Филтър на регистър-Договори за наем  статус - Действащи")};
    };
    menuItem(w, "N11")->trigger();
    EXPECT_EQ(w.grid->rows().rowCount(), 3);
    EXPECT_FALSE(w.lblCaption->isHidden());
    EXPECT_EQ(w.lblCaption->text(),
              QStringLiteral("Филтър на регистър-Договори за наем  статус - Действащи"));

    // Sort by the tenant, then (with Ctrl) add the rent turned downwards by a second click.
    QHeaderView* header = w.grid->horizontalHeader();
    const int tenant = w.grid->rows().columnOf(QStringLiteral("RCUSTNAME"));
    const int rent = w.grid->rows().columnOf(QStringLiteral("RRENT"));
    const QPoint title(header->sectionViewportPosition(tenant) + header->sectionSize(tenant) / 2,
                       header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_EQ(w.OrderText(), QStringLiteral(" ORDER BY RCUSTNAME"));
    w.SortByTitle(rent, true);
    w.SortByTitle(rent, true);
    EXPECT_EQ(w.OrderText(), QStringLiteral(" ORDER BY RCUSTNAME, RRENT DESC"));
    // 101 "  ИВАН ПЕТРОВ ", then АНА ГЕОРГИЕВА 104, then БЕТА ООД 103.
    EXPECT_EQ(ids(*w.grid), (std::vector<int>{101, 104, 103}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    // A third Ctrl-click unmarks the rent; a plain click on a marked single title turns it.
    w.SortByTitle(rent, true);
    w.SortByTitle(tenant, false);
    EXPECT_EQ(w.OrderText(), QStringLiteral(" ORDER BY RCUSTNAME DESC"));
    EXPECT_EQ(ids(*w.grid), (std::vector<int>{103, 104, 101}));

    // Find the number "1": 103 ("15") and 101 ("12/2026"), then nothing more.
    w.askSearch = [](int& criterion, QString& text) {
        criterion = 0;
        text = QStringLiteral("1");
    };
    rec->dialogHandlers.push_back([&](QDialog& d) {
        EXPECT_NE(dynamic_cast<TfrmLocateNextF*>(&d), nullptr);
        EXPECT_EQ(w.CurrentId(), 103);
        return int(QDialog::Accepted);
    });
    rec->dialogHandlers.push_back([&](QDialog&) {
        EXPECT_EQ(w.CurrentId(), 101);
        return int(QDialog::Accepted);
    });
    rec->messages.clear();
    menuItem(w, "N8")->trigger();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Не намирам повече: 1")});
    EXPECT_EQ(w.CurrentId(), 101);

    // Removal without the right to delete is refused and changes nothing.
    rec->messages.clear();
    menuItem(w, "N20")->trigger();
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral(
                  "Нямате права да премахвате данни! Моля обърнете се към Администратора на системата")});
    EXPECT_EQ(w.grid->rows().rowCount(), 3);
    EXPECT_EQ(f.count("select count(*) from DOGRENT"), 5);

    // The edit of the contract goes to its entry point with the current contract, and the
    // list returns to the same row.
    const int row = w.grid->currentRow();
    const int current = w.CurrentId();
    int edited = 0;
    modules::ShowDogRentEdit = [&edited](int contractId) { edited = contractId; };
    rec->messages.clear();
    menuItem(w, "N2")->trigger();
    modules::ShowDogRentEdit.reset();
    EXPECT_EQ(edited, current);
    EXPECT_TRUE(rec->texts().isEmpty()) << rec->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w.grid->currentRow(), row);

    // Cancelling the filter lists every contract again.
    w.askFilter = [](RentFilter& filter) { filter = RentFilter(); };
    menuItem(w, "N11")->trigger();
    EXPECT_EQ(w.grid->rows().rowCount(), 5);
    EXPECT_TRUE(w.lblCaption->isHidden());
}

TEST_F(DogRegWindowTest, TheCurrentRowShowsItsStateCurrencyAndRightsMark) {
    TfrmDogRegF w;
    w.show();
    const auto go = [&](int id) {
        const int row = w.grid->rows().findKey(id);
        ASSERT_GE(row, 0) << id;
        w.grid->setCurrentRow(row);
    };
    go(102);  // terminated on 30.06.2025
    EXPECT_EQ(w.lblStatus->text(), QStringLiteral("Прекратен на: 30.06.2025"));
    EXPECT_TRUE(w.pnlCurrency->isHidden());
    EXPECT_FALSE(w.blinkTimer->isActive());
    go(101);  // running, in euro
    EXPECT_TRUE(w.lblStatus->text().isEmpty());
    EXPECT_FALSE(w.pnlCurrency->isHidden());
    EXPECT_EQ(w.lblVal->text(), QStringLiteral("EUR"));
    EXPECT_EQ(w.lblValRent->text(), QStringLiteral("51.13"));
    go(104);  // its kind lists the employees who may use it: the mark blinks every 500 ms
    EXPECT_TRUE(w.blinkTimer->isActive());
    EXPECT_EQ(w.blinkTimer->interval(), 500);
    const bool shown = w.imgRights->isVisible();
    // The next blink, however late a loaded machine lets the timer fire.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.imgRights->isVisible() != shown; }, 10000));
    go(103);
    EXPECT_FALSE(w.blinkTimer->isActive());
    EXPECT_FALSE(w.imgRights->isVisible());

    // The kind closed to this employee refuses the financial plan.
    go(104);
    rec->messages.clear();
    menuItem(w, "N24")->trigger();
    EXPECT_EQ(
        rec->texts(),
        QStringList{QStringLiteral("Нямате предоставени права да работите с наемни отношения от този вид")});

    // The totals row counts the contracts.
    w.btnTotals->click();
    EXPECT_TRUE(w.grid->footerVisible());
    EXPECT_EQ(w.grid->rows().footerText(w.grid->rows().columnOf(QStringLiteral("RN_DOG"))),
              QStringLiteral("5"));
    w.btnTotals->click();
    EXPECT_FALSE(w.grid->footerVisible());
}

TEST_F(DogRegWindowTest, TheRentMenuOpensTheRegisterThroughItsEntryPoint) {
    InstallRentContractModules();
    EXPECT_TRUE(modules::ShowDogRentRegister.installed());
    rec->dialogHandlers.push_back([](QDialog& d) {
        EXPECT_NE(dynamic_cast<TfrmDogRegF*>(&d), nullptr);
        return int(QDialog::Rejected);
    });
    modules::ShowDogRentRegister();
    EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Регистър - наемни отношения")});
    modules::ShowDogRentRegister.reset();
    modules::ShowNewDogRent.reset();
}

}  // namespace
