/*
 * Tests the month-close kind-choice dialog TfrmRentMDlgF, the AskRentCloseKinds call that wraps
 * it, and the menu entry that leads on to the close window. It uses a RentFixture database and a
 * recording UI that records messages and the titles of shown dialogs. The recording UI answers
 * modal windows from a queue of handlers, taken in the order the windows open, so each test pushes
 * its handlers before the call that opens them. Several tests mark April closed for kind 7 through
 * VidNa.M4 and then expect an extra warning window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "rent/close/frmmainrentf.h"
#include "rent/close/frmrentmdlgf.h"
#include "rent/close/frmrentmf.h"
#include "rent/close/rentclosemodules.h"
#include "rent/contract/tests/rentfixture.h"

namespace {

// Turns UTF-8 literals into QString so the Cyrillic texts compare equal to the dialog's strings.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

class RentCloseDialogTest : public ::testing::Test {
  protected:
    renttest::RentFixture rent;
    ui::ScopedRecordingUi rec;

    // Replaces the whole selection: each row is checked only if its code in column 0 is listed, so
    // an empty list unticks every row.
    void tick(TfrmRentMDlgF& dlg, std::initializer_list<int> codes) {
        for (int i = 0; i < dlg.lvKinds->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = dlg.lvKinds->topLevelItem(i);
            const bool on = std::find(codes.begin(), codes.end(), item->text(0).toInt()) != codes.end();
            item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Answers the next modal window (a text viewer) by keeping its text.
    void keepViewerText(QString& text) {
        // The handler holds text by reference, so the caller's QString must outlive the modal
        // call; if the window has no QPlainTextEdit, text is left as it was.
        rec->dialogHandlers.push_back([&text](QDialog& d) {
            if (auto* edit = d.findChild<QPlainTextEdit*>())
                text = edit->toPlainText();
            return int(QDialog::Rejected);
        });
    }
};

// The dialog opens on today's date and lists kinds 5, 7 and 8 in code order, all unticked; cbAll
// ticks or unticks every row and swaps its own label.
TEST_F(RentCloseDialogTest, ListsEveryKindUntickedAndMarksThemAll) {
    TfrmRentMDlgF dlg;
    EXPECT_EQ(dlg.windowTitle(), u("Избор на видове договори за месечно приключване"));
    EXPECT_EQ(dlg.edDate->date(), sys::today());
    ASSERT_EQ(dlg.lvKinds->topLevelItemCount(), 3);  // the kind without rights too
    const QStringList codes{u("5"), u("7"), u("8")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dlg.lvKinds->topLevelItem(i)->text(0), codes[i]);
        EXPECT_EQ(dlg.lvKinds->topLevelItem(i)->checkState(0), Qt::Unchecked);
    }
    // Only the second row's name is checked here.
    EXPECT_EQ(dlg.lvKinds->topLevelItem(1)->text(1), u("Без лихви"));
    dlg.cbAll->setChecked(true);
    EXPECT_EQ(dlg.cbAll->text(), u("Отмаркирай всички"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.lvKinds->topLevelItem(i)->checkState(0), Qt::Checked);
    dlg.cbAll->setChecked(false);
    EXPECT_EQ(dlg.cbAll->text(), u("Маркирай всички"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.lvKinds->topLevelItem(i)->checkState(0), Qt::Unchecked);
}

// In each case the warning is the only message, the dialog's result stays 0 and no further window
// opens.
TEST_F(RentCloseDialogTest, RefusalsKeepTheDialogOpen) {
    struct Case {
        const char* name;
        std::initializer_list<int> kinds;
        const char* warning;
    } cases[] = {
        {"nothing ticked", {}, "Не сте маркирали нито един вид договор за приключване"},
        {"a kind without rights",
         {5, 8},
         "Изберете само наемни отношения за които имате дефинирани права за достъп"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmRentMDlgF dlg;
        tick(dlg, c.kinds);
        // Cleared so that only the warning raised by OkClick is compared.
        rec->messages.clear();
        dlg.OkClick();
        EXPECT_EQ(rec->texts(), QStringList{u(c.warning)});
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_TRUE(rec->shownDialogs.isEmpty());
    }
}

// Kind 7 is marked closed on 30.04.2026, so choosing 5 and 7 for April brings a warning and
// switches the real close off, while May leaves it on.
TEST_F(RentCloseDialogTest, AClosedMonthIsListedAndTurnsTheRealCloseOff) {
    rent.desk->exec(u("update VidNa set M4='30.04.2026' where CODE=7"));
    struct Case {
        const char* name;
        QDate date;
        bool real;
    } cases[] = {
        {"the closed month", QDate(2026, 4, 30), false},
        {"another month", QDate(2026, 5, 31), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->shownDialogs.clear();
        QString warning;
        // The first queued handler answers the choice dialog; a viewer handler pushed after it
        // answers the warning that follows.
        rec->dialogHandlers.push_back([&](QDialog& d) {
            auto& dlg = dynamic_cast<TfrmRentMDlgF&>(d);
            dlg.edDate->setDate(c.date);
            tick(dlg, {5, 7});
            dlg.OkClick();
            return dlg.result();
        });
        // Only the closed month shows the warning viewer, so only then is its handler queued.
        if (!c.real)
            keepViewerText(warning);
        QString kinds, title;
        QDate date;
        // Starts opposite to the expected value, so the assertion proves the call wrote it.
        bool realClose = !c.real;
        AskRentCloseKinds(kinds, title, date, realClose);
        EXPECT_EQ(kinds, u("5, 7"));
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(realClose, c.real);
        // The title is the date in dd.MM.yyyy followed by the names of the ticked kinds, here 5
        // and 7.
        EXPECT_EQ(title, u("Дата на месечно приключване:") + c.date.toString(u("dd.MM.yyyy")) +
                             u("    За: Наем, Без лихви"));
        if (c.real) {
            EXPECT_EQ(rec->shownDialogs, QStringList{u("Избор на видове договори за месечно приключване")});
        } else {
            EXPECT_EQ(rec->shownDialogs,
                      (QStringList{u("Избор на видове договори за месечно приключване"), u("Внимание!")}));
            EXPECT_EQ(warning.trimmed(),
                      u("Месец 4 е приключен за вид договор Без лихви на дата 30.04.2026!"));
        }
    }
    // Cancelled: nothing chosen, no real close.
    QString kinds = u("x"), title = u("y");
    // No handler is queued for this call, and the preset values show that every output is cleared
    // when the dialog is cancelled.
    QDate date(2026, 1, 1);
    bool realClose = true;
    AskRentCloseKinds(kinds, title, date, realClose);
    EXPECT_TRUE(kinds.isEmpty());
    EXPECT_TRUE(title.isEmpty());
    EXPECT_FALSE(date.isValid());
    EXPECT_FALSE(realClose);
}

// The date 15 April still selects month 4, so kind 7 (marked on 30.04) is reported as closed;
// there is one line per kind in code order, after a heading and a blank line.
TEST_F(RentCloseDialogTest, InformationSaysForEachKindWhetherTheMonthIsClosed) {
    rent.desk->exec(u("update VidNa set M4='30.04.2026' where CODE=7"));
    TfrmRentMDlgF dlg;
    dlg.edDate->setDate(QDate(2026, 4, 15));
    QString text;
    keepViewerText(text);
    dlg.InfoClick();
    EXPECT_EQ(rec->shownDialogs,
              QStringList{u("Информация за извършено месечно приключване за видове договори!")});
    EXPECT_EQ(text.split(u'\n'),
              (QStringList{u("Информация за приключени договори за месец 4/2026 год. "), QString(),
                           u("Месец 4 не е приключен за вид договор: 'Наем' "),
                           u("Месец 4 е приключен за вид договор: 'Без лихви' на дата 30.04.2026!"),
                           u("Месец 4 не е приключен за вид договор: 'Затворен' ")}));
}

// The handlers queued in order are: the choice dialog, then the warning viewer (closed month only,
// rejected), then the close window, whose state is captured. The real run is enabled only when no
// chosen kind has the month closed.
TEST_F(RentCloseDialogTest, MenuItemOpensTheDialogThenTheWindowWithBothRuns) {
    InstallRentCloseModules();
    // Rights are reset first so that only CanModify is set.
    EmplRights = TEmplRights{};
    EmplRights.CanModify = 1;
    rent.desk->exec(u("update VidNa set M4='30.04.2026' where CODE=7"));
    struct Case {
        const char* name;
        std::initializer_list<int> kinds;
        bool real;
    } cases[] = {{"open month", {5}, true}, {"a kind with the month closed", {5, 7}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmMainRentF menu;
        rec->shownDialogs.clear();
        rec->dialogHandlers.push_back([&](QDialog& d) {
            auto& dlg = dynamic_cast<TfrmRentMDlgF&>(d);
            dlg.edDate->setDate(QDate(2026, 4, 30));
            tick(dlg, c.kinds);
            dlg.OkClick();
            return dlg.result();
        });
        if (!c.real)
            rec->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
        // realEnabled starts opposite to the expectation, so the captured value is what proves it.
        bool realEnabled = !c.real, bothRuns = false;
        QString kinds;
        rec->dialogHandlers.push_back([&](QDialog& d) {
            auto& w = dynamic_cast<TfrmRentMF&>(d);
            realEnabled = w.actRealRun->isEnabled();
            bothRuns = w.onTestRun && w.onRealRun;
            kinds = w.kinds;
            return int(QDialog::Rejected);
        });
        menu.menuItem(u("N19"))->trigger();
        QStringList shown{u("Избор на видове договори за месечно приключване")};
        if (!c.real)
            shown << u("Внимание!");
        // The window title names the month in words and the close date.
        shown << u("Приключване на договори за м.Април 2026 г. на дата 30.04.2026");
        EXPECT_EQ(rec->shownDialogs, shown);
        EXPECT_EQ(realEnabled, c.real);
        EXPECT_TRUE(bothRuns);
        EXPECT_EQ(kinds, c.real ? u("5") : u("5, 7"));
    }
    // The module hooks and EmplRights are globals, so they are reset here to keep them out of
    // later tests.
    modules::AskRentCloseKinds.reset();
    modules::ShowRentClose.reset();
    modules::AskTaxCloseKinds.reset();
    modules::ShowTaxClose.reset();
    modules::ShowRentModule.reset();
    EmplRights = TEmplRights{};
}

}  // namespace
