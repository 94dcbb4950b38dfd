/*
 * These tests drive the monthly close of additional financial relations for kind 3 through its
 * window and dialogs, against a fixture with two kind-3 obligations of 50 and 70. Each test builds
 * a TfrmTaxMF, a choice, search or filter dialog, or goes through the module entry points, then
 * fires actions or calls click handlers. It checks the recorded messages, shown dialogs, grid rows
 * and the database counts of documents and locks. Queued dialog handlers in rec answer modal
 * dialogs in the order they open, so their order must match the order the code shows them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "foundation/shell/modules.h"
#include "foundation/widgets/locatenext.h"
#include "platform/fb/database.h"
#include "platform/grid/gridview.h"
#include "rent/close/closelock.h"
#include "rent/close/frmrenttaxdlgf.h"
#include "rent/close/frmtaxmf.h"
#include "rent/close/rentclosemodules.h"
#include "rent/close/taxclose.h"
#include "rent/close/taxcloserealrun.h"
#include "rent/close/taxcloseview.h"
#include "rent/close/tests/taxclosefixture.h"
#include "tests/support/testsupport.h"

namespace {

using namespace taxclosetest;

const QString kPeriod = QStringLiteral("Приключване на м.Април 2026 г. на дата 30.04.2026");

class TaxCloseWindowTest : public TaxCloseTest {
  protected:
    // Each test starts with kind 3 and two obligations; the second gets CODE_GR 0, and the
    // messages from setup are cleared so each test sees only its own.
    void SetUp() override {
        TaxCloseTest::SetUp();
        kind(3, u("Такса смет"));
        obligation(contract(1), 3, 50);
        const int bad = obligation(contract(2), 3, 70);
        exec(u("update Taxes set CODE_GR = 0 where ID = :id"), {{u("id"), bad}});
        rec->messages.clear();
    }
};

TEST_F(TaxCloseWindowTest, TestRunThenRealRunThroughTheWindow) {
    TfrmTaxMF w(u("3"), u("Дата на приключване:30.04.2026    За: Такса смет"), kCloseDate);
    w.SetRealCloseAllowed(true);
    EXPECT_EQ(w.windowTitle(),
              u("Приключване на допълнителни финансови отношения за м.Април 2026 г. на дата 30.04.2026"));
    EXPECT_EQ(w.lblPeriod->text(), kPeriod);
    EXPECT_EQ(w.letterTemplate, u("Wmail.rtf"));
    // The grid stays empty until a run fills it, though the window already counts the two
    // obligations.
    EXPECT_EQ(w.grid->rows().rowCount(), 0);  // closed until a run fills the result
    EXPECT_EQ(w.ObligationCount(), 2);

    // The report before any run does nothing.
    w.actResult->trigger();
    EXPECT_TRUE(rec->messages.isEmpty());

    // A test run asks for one confirmation and fills the grid, but it writes no documents and
    // takes no lock.
    w.actTestRun->trigger();
    ASSERT_EQ(rec->texts(), QStringList{u("Моля потвърдете тестовото ") + kPeriod});
    EXPECT_EQ(w.grid->rows().rowCount(), 2);
    EXPECT_FALSE(w.realRun);
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(locks(), 0);

    // Filter, then the real run posts every row of the run, whatever the grid shows.
    w.askFilter = [](rentclose::CloseFilter& f) { f = taxclose::BuildTaxCloseFilter(1, 60, 100); };
    w.FilterClick();
    EXPECT_EQ(w.grid->rows().rowCount(), 1);
    EXPECT_EQ(w.lblFilter->text(), u("Лица със задължения по големи от 60 лева и по малки от 100 лева"));

    rec->messages.clear();
    // The real run works on the run's rows, not the filtered view. With two rows in the run, the
    // expected outcome is exactly one document.
    w.actRealRun->trigger();
    const QStringList texts = rec->texts();
    ASSERT_EQ(texts.size(), 2) << texts.join(u("\n")).toStdString();
    EXPECT_EQ(texts[0], taxclose::ConfirmRealStartText(kPeriod));
    EXPECT_EQ(texts[1], realclose::kDoneText);
    EXPECT_EQ(documents(), 1);
    EXPECT_TRUE(w.realRun);
    // After a real run, a second real run is disabled, while a test run stays enabled.
    EXPECT_FALSE(w.actRealRun->isEnabled());
    EXPECT_TRUE(w.actTestRun->isEnabled());
    EXPECT_EQ(w.grid->rows().rowCount(), 1);  // the filter stays
    // The kind's mark for April is written as set, with the close date.
    EXPECT_TRUE(mark(3).startsWith(u("1|30.04.2026|")));
    // The lock is released once the run finishes, and the ledger must show no faults.
    EXPECT_EQ(locks(), 0);
    EXPECT_EQ(ledgerFaults(), QStringList());

    // A test run stays possible; the grid still shows no contract without one chosen.
    rec->messages.clear();
    // A new test run clears realRun and adds no document.
    w.actTestRun->trigger();
    EXPECT_EQ(rec->texts().size(), 1);
    EXPECT_FALSE(w.realRun);
    EXPECT_EQ(documents(), 1);
}

TEST_F(TaxCloseWindowTest, RealRunRefusedForAClosedChoiceAndUnderAnotherDesksLock) {
    TfrmTaxMF w(u("3"), u("Дата на приключване:30.04.2026"), kCloseDate);
    w.SetRealCloseAllowed(false);
    w.actRealRun->trigger();
    EXPECT_EQ(rec->texts(), QStringList{realclose::kNotAllowedText});
    // When the choice has no real close allowed, the real run stops with a single warning and asks
    // for no confirmation.
    EXPECT_EQ(rec->messages.last().icon, ui::Icon::Warning);

    TfrmTaxMF w2(u("3"), u("Дата на приключване:30.04.2026"), kCloseDate);
    w2.SetRealCloseAllowed(true);
    {
        // Another desk in the middle of its close: it holds the lock it took.
        fb::Database other;
        other.open(testsupport::connectParams(dbPath));
        TCloseLock running(other, TCloseLock::Table::Tax, 9);
        running.take();
        rec->messages.clear();
        // The real run is refused with the busy text after the user confirms, and the action stays
        // enabled so that it can be tried again.
        w2.actRealRun->trigger();
        EXPECT_EQ(rec->texts(), (QStringList{taxclose::ConfirmRealStartText(kPeriod), realclose::kBusyText}));
        EXPECT_TRUE(w2.actRealRun->isEnabled());
        rec->messages.clear();
        // A test run is refused too, with TCloseLock's own busy text.
        w2.actTestRun->trigger();
        EXPECT_EQ(rec->texts(),
                  (QStringList{u("Моля потвърдете тестовото ") + kPeriod, TCloseLock::busyText()}));
        EXPECT_EQ(documents(), 0);
        EXPECT_EQ(locks(), 1);
    }
    // Leaving the block ends the other desk's lock, so the count falls back to 0.
    EXPECT_EQ(locks(), 0);
    // A close broken off left its lock: the truth, and where the lock is released.
    exec(u("insert into LockTax (ID) values (9)"));
    const QString left = TCloseLock::leftText(TCloseLock::Table::Tax);
    EXPECT_TRUE(left.contains(u("Kelmit")));
    EXPECT_TRUE(left.contains(u("Отблокиране на месечно приключване на други финансови отношения")));
    rec->messages.clear();
    w2.actRealRun->trigger();
    EXPECT_EQ(rec->texts(), (QStringList{taxclose::ConfirmRealStartText(kPeriod), left}));
    EXPECT_EQ(rec->messages.last().icon, ui::Icon::Warning);
    EXPECT_TRUE(w2.actRealRun->isEnabled());
    rec->messages.clear();
    w2.actTestRun->trigger();
    EXPECT_EQ(rec->texts(), (QStringList{u("Моля потвърдете тестовото ") + kPeriod, left}));
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(locks(), 1);
}

TEST_F(TaxCloseWindowTest, SearchFindsThenFindsNextUntilNoneIsLeft) {
    // A third obligation gives three rows, so the search can step past each one.
    obligation(contract(3), 3, 10);
    TfrmTaxMF w(u("3"), u("Дата на приключване:30.04.2026"), kCloseDate);
    w.actTestRun->trigger();
    ASSERT_EQ(w.grid->rows().rowCount(), 3);
    rec->messages.clear();
    w.askSearch = [](int& criterion, QString& text) {
        criterion = 0;
        text = u("наемател");
    };
    int nexts = 0;
    // Three matches open three locate-next dialogs. Each one accepted moves on, and after the last
    // the search reports that nothing more is found.
    for (int i = 0; i < 3; ++i)
        rec->dialogHandlers.push_back([&](QDialog& d) {
            EXPECT_NE(dynamic_cast<TfrmLocateNextF*>(&d), nullptr);
            ++nexts;
            return int(QDialog::Accepted);
        });
    w.FindClick();
    EXPECT_EQ(nexts, 3);
    // The cursor stays on the last match, row 2.
    EXPECT_EQ(w.grid->currentRow(), 2);
    EXPECT_EQ(rec->texts(), QStringList{u("Не намирам повече: наемател")});

    rec->messages.clear();
    w.askSearch = [](int& criterion, QString& text) {
        // Criterion 2 searches by Bulstat. With no match, the text names both the criterion and
        // the value.
        criterion = 2;
        text = u("123");
    };
    w.FindClick();
    EXPECT_EQ(rec->texts(), QStringList{u("Не намирам търсения от Вас договор за Булстат: 123")});
}

TEST_F(TaxCloseWindowTest, ChoiceDialogAndSearchDialogFromTheKeyboard) {
    // Marks April as already closed for kind 3, so that confirming the choice warns.
    exec(u("update VidTaxDone set M4 = 1, D4 = '2026-04-30', U4 = 'Петър' where VIDTAXCODE = 3"));
    TfrmRentTaxDlgF dlg;
    ASSERT_EQ(dlg.lvKinds->topLevelItemCount(), 1);
    dlg.edDate->setDate(kCloseDate);
    // Nothing ticked: the refusal, and the dialog stays.
    dlg.OkClick();
    EXPECT_EQ(rec->texts(), QStringList{taxclose::kNoKindText});
    EXPECT_EQ(dlg.result(), 0);
    // Ticking "all" checks every kind and turns the box's text into its opposite.
    dlg.cbAll->setChecked(true);
    EXPECT_EQ(dlg.cbAll->text(), u("Отмаркирай всички"));
    rec->messages.clear();
    QString warned;
    rec->dialogHandlers.push_back([&](QDialog& d) {
        warned = d.windowTitle();
        return int(QDialog::Accepted);
    });
    // The closed month brings up the "Внимание!" dialog. Accepting it still accepts the choice,
    // but with real close not allowed.
    dlg.OkClick();
    EXPECT_EQ(warned, u("Внимание!"));
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_FALSE(dlg.choice.realCloseAllowed);
    EXPECT_EQ(dlg.choice.kinds, u("3"));

    TFrmFinMTaxF find;
    find.show();
    // Find stays disabled until there is some text. Return then accepts with the chosen row as the
    // criterion.
    EXPECT_FALSE(find.btnFind->isEnabled());
    find.lbCriteria->setCurrentRow(1);
    QTest::keyClicks(find.edText, u("7501"));
    EXPECT_TRUE(find.btnFind->isEnabled());
    QTest::keyClick(find.edText, Qt::Key_Return);
    EXPECT_EQ(find.result(), int(QDialog::Accepted));
    EXPECT_EQ(find.criterion, 1);
    EXPECT_EQ(find.text, u("7501"));

    TfrmMTaxFilterF filter;
    // The amount bounds are enabled only for filter item 1.
    EXPECT_FALSE(filter.edFrom->isEnabled());
    filter.cbItem->setCurrentIndex(1);
    EXPECT_TRUE(filter.edFrom->isEnabled());
    EXPECT_TRUE(filter.edTo->isEnabled());
}

TEST_F(TaxCloseWindowTest, MenuItemOpensTheChoiceThenTheWindowWithItsAnswer) {
    // InstallRentCloseModules fills the modules hooks; they are reset at the end so that later
    // tests don't see them.
    InstallRentCloseModules();
    struct Case {
        const char* name;
        bool closed;
    } cases[] = {{"open month", false}, {"month closed for the kind", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.closed)
            exec(u("update VidTaxDone set M4 = 1, D4 = '2026-04-30', U4 = 'Петър' where VIDTAXCODE = 3"));
        rec->shownDialogs.clear();
        // The handlers answer in opening order: the choice dialog, then the warning only for a
        // closed month, then the window. The window reports whether real close is allowed and is
        // rejected so that the test goes on.
        rec->dialogHandlers.push_back([](QDialog& d) {
            auto& dlg = dynamic_cast<TfrmRentTaxDlgF&>(d);
            dlg.edDate->setDate(kCloseDate);
            dlg.lvKinds->topLevelItem(0)->setCheckState(0, Qt::Checked);
            dlg.OkClick();
            return dlg.result();
        });
        if (c.closed)
            rec->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Accepted); });
        bool allowed = !c.closed;
        rec->dialogHandlers.push_back([&](QDialog& d) {
            allowed = dynamic_cast<TfrmTaxMF&>(d).realCloseAllowed();
            return int(QDialog::Rejected);
        });
        QString kinds, title;
        QDate date;
        modules::AskTaxCloseKinds(kinds, title, date);
        ASSERT_EQ(kinds, u("3"));
        modules::ShowTaxClose(kinds, title, date);
        // shownDialogs holds the window titles in the order they were shown.
        QStringList shown{u("Избор на видове договори за месечно приключване")};
        if (c.closed)
            shown << u("Внимание!");
        shown << u("Приключване на допълнителни финансови отношения за м.Април 2026 г. на дата 30.04.2026");
        EXPECT_EQ(rec->shownDialogs, shown);
        EXPECT_EQ(allowed, !c.closed);
    }
    modules::ShowRentModule.reset();
    modules::AskRentCloseKinds.reset();
    modules::ShowRentClose.reset();
    modules::AskTaxCloseKinds.reset();
    modules::ShowTaxClose.reset();
}

}  // namespace

TEST_F(TaxCloseWindowTest, LettersToTheRowsTenantsCountedOnTheirContractsAndTheirReceipts) {
    TfrmTaxMF w(u("3"), u("Дата на приключване:30.04.2026    За: Такса смет"), kCloseDate);
    w.actTestRun->trigger();
    ASSERT_EQ(w.grid->rows().rowCount(), 2);
    // The letter template is copied fresh into the desk folder, replacing any earlier copy.
    QFile::remove(desk->folder + u("/Wmail.rtf"));
    ASSERT_TRUE(QFile::copy(u(ZV_SOURCE_DIR "/templates/Wmail.rtf"), desk->folder + u("/Wmail.rtf")));
    rec->messages.clear();
    // RIsmail_num is on only for the letters and is put back at once.
    InstitutionConfig.RIsmail_num = 1;
    w.actLetters->trigger();
    InstitutionConfig.RIsmail_num = 0;
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    // Each row's contract gets a MAIL_NUM, and the one document holds one page break per row, two
    // in all.
    EXPECT_EQ(count(u("select MAIL_NUM from DOGRENT where ID = 701")), 1);
    EXPECT_EQ(count(u("select MAIL_NUM from DOGRENT where ID = 702")), 1);
    ASSERT_EQ(rec->openedDocuments.size(), 1);
    QFile doc(rec->openedDocuments[0]);
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    EXPECT_EQ(doc.readAll().count("\\page"), 2);
    // The labels want their template; the receipts are previewed.
    w.actEnvelopes->trigger();
    // The envelopes need etiket.rtf, and that template is missing from the folder.
    EXPECT_EQ(rec->texts(), QStringList{u("Липсва etiket.rtf ")});
    rec->shownDialogs.clear();
    // The receipts open a single preview dialog.
    w.actReceipts->trigger();
    EXPECT_EQ(rec->shownDialogs.size(), 1);
}
