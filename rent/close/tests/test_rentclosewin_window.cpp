/*
 * Tests the close result window itself on six Mtest rows written in SetUp, with the amounts used
 * by the view tests and one EGN shared by all rows. The window opens empty and fills from Mtest
 * only through Reload, which the tests call directly or from an onTestRun they set. The tests set
 * the window's hooks askFilter, askSearch and pickContract to supply the user's choices, and the
 * recording UI answers the dialogs. Each action can then be triggered, and its grid rows, current
 * row, labels, messages and opened documents read back.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QToolButton>

#include "foundation/data/datam.h"
#include "foundation/widgets/locatenext.h"
#include "platform/grid/gridview.h"
#include "platform/ui/recordingui.h"
#include "rent/close/frmrentmf.h"
#include "rent/contract/tests/rentfixture.h"
#include "tests/support/windowcheck.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class RentCloseWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fx = std::make_unique<renttest::RentFixture>();
        const char* names[] = {"ИВАН ПЕТРОВ", "ИВАНКА ИВАНОВА", "АЛФА ООД",
                               "БЕТА ЕООД",   "ИВАН ИВАНОВ",    "ГАМА АД"};
        const char* numbers[] = {"12/2026", "120/2026", "7/2025", "125/2026", "13/2024", "12/2024"};
        const double due[] = {100, 50, 200, 0, 80, -10};
        // By id, ALLDUTY runs 150, 0, 100, 100, 99.99 and 120; rows 3 and 5 get invalid accounts,
        // and row 5 is ended.
        const double all[] = {150, 0, 100, 100, 99.99, 120};
        for (int i = 0; i < 6; ++i)
            fx->desk->exec(
                u("insert into Mtest (DOGRENT_ID, N_DOG, DATE_OK, DATE_DO, MDATE, CUST_ID, CUSTNAME, "
                  "CUSTEGN, DEPTSUMA, PAIDSUMA, LSALDO, ALLDUTY, ISACCVALID, ISEND, OBJ_N) values (:id, "
                  ":n, '2026-01-01', '2026-12-31', '2026-05-31', 3, :name, '8001010008', :due, 0, 0, "
                  ":all, :acc, :end, '7')"),
                {{u("id"), i + 1},
                 {u("n"), u(numbers[i])},
                 {u("name"), u(names[i])},
                 {u("due"), due[i]},
                 {u("all"), all[i]},
                 {u("acc"), i == 2 || i == 4 ? 0 : 1},
                 {u("end"), i == 4 ? 1 : 0}});
        // Kinds 5 and 7, closed at the end of May 2026.
        w = std::make_unique<TfrmRentMF>(u("5,7"), u("Месечно приключване на наеми за м.05"),
                                         QDate(2026, 5, 31));
    }
    void TearDown() override {
        w.reset();
        fx.reset();
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (int r = 0; r < w->grid->rows().rowCount(); ++r)
            out.push_back(w->grid->rows().value(r, u("DOGRENT_ID")).toInt());
        return out;
    }
    // Grid column index of a field, as SortByTitle takes it.
    int column(const char* field) const { return w->grid->rows().columnOf(u(field)); }

    ui::ScopedRecordingUi rec;
    std::unique_ptr<renttest::RentFixture> fx;
    std::unique_ptr<TfrmRentMF> w;
};

TEST_F(RentCloseWindowTest, OpensEmptyAndShowsTheRunsRowsOnlyAfterARun) {
    EXPECT_EQ(w->grid->rows().rowCount(), 0);
    EXPECT_EQ(w->lblPeriod->text(), u("Приключване на м.Май 2026 г. на дата 31.05.2026"));
    // Without rows the print and the detail buttons do nothing but say so.
    w->PrintGrid();
    EXPECT_EQ(rec->texts(), QStringList{u("Няма записи за печат")});
    rec->messages.clear();
    // Without rows the financial plan button stays silent.
    w->btnFinPlan->click();
    EXPECT_TRUE(rec->messages.isEmpty());

    int runs = 0;
    // A run that only reloads is enough to fill the grid from the rows already in Mtest.
    w->onTestRun = [&](TfrmRentMF& f) {
        ++runs;
        f.Reload();
    };
    w->actTestRun->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // The letters and the labels want their templates; the receipts go to the print preview.
    rec->messages.clear();
    EXPECT_EQ(w->letterTemplate, u("Wmail.rtf"));
    w->actLetters->trigger();
    w->actEnvelopes->trigger();
    // The letters name the missing default template and the choice to make; the labels name their
    // own missing file.
    EXPECT_EQ(rec->texts(),
              (QStringList{u("Не намирам файл Wmail.rtf  Първо изберете шаблона за писма под MSWORD"),
                           u("Липсва etiket.rtf ")}));
    rec->shownDialogs.clear();
    w->actReceipts->trigger();
    // Receipts open one preview dialog and show no message.
    EXPECT_EQ(rec->shownDialogs.size(), 1);
}

TEST_F(RentCloseWindowTest, FilterDialogNarrowsTheGridAndCancelBringsEveryRowBack) {
    w->Reload();
    w->askFilter = AskRentCloseFilter;
    // The bounds stay disabled until item 1, the amount filter, is picked.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& f = dynamic_cast<TfrmMFilterF&>(d);
        EXPECT_FALSE(f.edFrom->isEnabled());
        f.cbItem->setCurrentIndex(1);
        EXPECT_TRUE(f.edFrom->isEnabled());
        f.edFrom->setValue(100);
        f.edTo->setValue(200);
        return int(QDialog::Accepted);
    });
    w->actFilter->trigger();
    // 100 to 200 on ALLDUTY, both ends included.
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 4, 6}));
    EXPECT_EQ(w->lblFilter->text(),
              u("Наематели със задължения по големи от 100 лева и по малки от 200 лева"));

    w->actFilter->trigger();  // no handler left: cancelled
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(w->lblFilter->text(), QString());
}

TEST_F(RentCloseWindowTest, SearchMovesToEachMatchUntilNoneIsLeft) {
    w->Reload();
    // Supplies the search dialog's answer: criterion 0, the contract number, with text 12.
    w->askSearch = [](int& criterion, QString& text) {
        criterion = 0;
        text = u("12");
    };
    std::vector<int> visited;
    // One handler per find-next dialog; each records the row the grid is on when the dialog opens
    // and accepts it to go on.
    for (int i = 0; i < 4; ++i)
        rec->dialogHandlers.push_back([&](QDialog& d) {
            EXPECT_NE(dynamic_cast<TfrmLocateNextF*>(&d), nullptr);
            visited.push_back(w->grid->rows().value(w->grid->currentRow(), u("DOGRENT_ID")).toInt());
            return int(QDialog::Accepted);
        });
    w->actFind->trigger();
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 4, 6}));
    // After the fourth match no match is left, so the search ends with this message.
    EXPECT_EQ(rec->texts(), QStringList{u("Не намирам повече: 12")});

    rec->messages.clear();
    // pickContract supplies a contract id; id 5 is the fifth grid row, index 4.
    w->pickContract = [](int& id) { id = 5; };
    w->actExtFind->trigger();
    EXPECT_EQ(w->grid->currentRow(), 4);
    // An id the grid lacks is reported, and the current row does not move.
    w->pickContract = [](int& id) { id = 99; };
    w->actExtFind->trigger();
    EXPECT_EQ(rec->texts(), QStringList{u("Не намирам договор за лицето в регистъра")});
}

TEST_F(RentCloseWindowTest, TwoMarkedTitlesSortTheGridAndTheWindowLooksWhole) {
    w->Reload();
    // A plain click on ALLDUTY, then Ctrl twice on DEPTSUMA, gives ALLDUTY ascending and DEPTSUMA
    // descending.
    w->SortByTitle(column("ALLDUTY"), false);
    w->SortByTitle(column("DEPTSUMA"), true);
    w->SortByTitle(column("DEPTSUMA"), true);  // the second click turns it downwards
    // 0: 2; 99.99: 5; 100: 3 (due 200), 4 (due 0); 120: 6; 150: 1
    EXPECT_EQ(ids(), (std::vector<int>{2, 5, 3, 4, 6, 1}));
    w->SortByTitle(column("CUSTNAME"), false);  // not a sort button
    EXPECT_EQ(ids(), (std::vector<int>{2, 5, 3, 4, 6, 1}));

    w->btnSums->setChecked(true);
    w->grid->setCurrentRow(2);
    // The window is checked with its sums on and a row current.
    const QStringList faults = testsupport::CheckWindow(*w, u("rent_close_window"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

}  // namespace

TEST_F(RentCloseWindowTest, LettersAndLabelsOfTheGridsRowsAndTheTemplateChoice) {
    // Copied fresh each time, because QFile::copy does not overwrite an existing file.
    for (const char* name : {"Wmail.rtf", "etiket.rtf"}) {
        QFile::remove(fx->desk->folder + u("/") + u(name));
        ASSERT_TRUE(
            QFile::copy(u(ZV_SOURCE_DIR "/templates/") + u(name), fx->desk->folder + u("/") + u(name)));
    }
    w->Reload();
    w->actLetters->trigger();
    w->actEnvelopes->trigger();
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    ASSERT_EQ(rec->openedDocuments.size(), 2);
    // Letters go to OutMail.Doc and labels to etiket.Doc.
    EXPECT_TRUE(rec->openedDocuments[0].endsWith(u("/OutMail.Doc")));
    EXPECT_TRUE(rec->openedDocuments[1].endsWith(u("/etiket.Doc")));
    QFile letters(rec->openedDocuments[0]);
    ASSERT_TRUE(letters.open(QIODevice::ReadOnly));
    // One letter to a page for each of the six rows.
    EXPECT_EQ(letters.readAll().count("\\page"), 6);

    // A cancelled choice leaves no template.
    w->actLetterTemplate->trigger();
    EXPECT_TRUE(w->letterTemplate.isEmpty());
    w->actLetters->trigger();
    // Only the request to choose a template remains, with no file name, since none is set.
    EXPECT_EQ(rec->texts(), QStringList{u("Първо изберете шаблона за писма под MSWORD")});
}
