/*
 * Tests the helpers behind the close result window against rows written straight into Mtest, with
 * no run involved. Each test builds a CloseFilter, an order text or a Search. It then loads a
 * grid::RowModel through LoadGrid or LoadErrors on one shared reading transaction and compares the
 * DOGRENT_ID values in row order. Further tests cover the title sort marks, the parsing of
 * contract kinds, the account check over concluded contracts, and two reports filled from RTF
 * templates copied into the desk's folder.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/ui/recordingui.h"
#include "rent/close/rentcloseview.h"
#include "rent/contract/tests/rentfixture.h"

namespace {

using rentclose::SortMark;

// Reads each literal as UTF-8 so the Cyrillic captions compare as written.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A desk whose Mtest holds the result of a close; the rows are written here as a run would.
class RentCloseViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fx = std::make_unique<renttest::RentFixture>();
        // id, number, tenant, EGN, BULSTAT, due, paid, interest, all due, account valid, ended
        addRow(1, "12/2026", "ИВАН ПЕТРОВ", "8001010008", "", 100, 0, 5, 150, 1, 0);
        // Row 2 is the only one with ALLDUTY 0, so it alone meets the no-debts filter.
        addRow(2, "120/2026", "ИВАНКА ИВАНОВА", "7512120010", "", 50, 50, 0, 0, 1, 0);
        // Rows 3 and 5 have invalid accounts; row 5 is also the only ended contract.
        addRow(3, "7/2025", "АЛФА ООД", "", "121212121", 200, 10, 20, 200, 0, 0);
        // Row 4 has nothing due and row 6 a negative due; both are rows a real close skips.
        addRow(4, "125/2026", "БЕТА ЕООД", "", "131313131", 0, 0, 0, 100, 1, 0);
        addRow(5, "13/2024", "ИВАН ИВАНОВ", "6001010001", "", 80, 0, 0, 99.99, 0, 1);
        addRow(6, "12/2024", "ГАМА АД", "", "141414141", -10, 0, 0, 120, 1, 0);
    }
    void TearDown() override {
        // The reading transaction is dropped before the fixture, the reverse of the order they are
        // made in.
        tr.reset();
        fx.reset();
    }

    void addRow(int id, const char* number, const char* name, const char* egn, const char* bulstat,
                double due, double paid, double interest, double allDuty, int accValid, int isEnd) {
        // Every varying value goes in as a bound parameter; the dates, the customer id and the
        // object are the same for all rows.
        fx->desk->exec(
            u("insert into Mtest (DOGRENT_ID, N_DOG, DATE_OK, DATE_DO, MDATE, CUST_ID, CUSTNAME, CUSTEGN, "
              "CUSTBULSTAT, DEPTSUMA, PAIDSUMA, LSALDO, ALLDUTY, ISACCVALID, ISEND, OBJ_N) values (:id, :n, "
              "'2026-01-01', '2026-12-31', '2026-05-31', 3, :name, :egn, :bul, :due, :paid, :l, :all, :acc, "
              ":end, '7')"),
            {{u("id"), id},
             {u("n"), u(number)},
             {u("name"), u(name)},
             {u("egn"), u(egn)},
             {u("bul"), u(bulstat)},
             {u("due"), due},
             {u("paid"), paid},
             {u("l"), interest},
             {u("all"), allDuty},
             {u("acc"), accValid},
             {u("end"), isEnd}});
    }

    // Opens the transaction on first use and reuses it, so all loads in a test share it; the
    // errors test ends it with commitIfActive before reading its own updates.
    fb::Transaction& read() {
        if (!tr)
            tr = std::make_unique<fb::Transaction>(Datam->db);
        return *tr;
    }
    // The model keeps the grid's row order, so the returned ids show both the filter and the sort.
    std::vector<int> ids(const grid::RowModel& rows) {
        std::vector<int> out;
        for (int r = 0; r < rows.rowCount(); ++r) out.push_back(rows.value(r, u("DOGRENT_ID")).toInt());
        return out;
    }
    // A fresh model on each call, so no rows remain from an earlier load.
    std::vector<int> load(const rentclose::CloseFilter& filter, const QString& order) {
        grid::RowModel rows;
        rentclose::LoadGrid(read(), rows, filter, order);
        return ids(rows);
    }

    ui::ScopedRecordingUi rec;
    std::unique_ptr<renttest::RentFixture> fx;
    std::unique_ptr<fb::Transaction> tr;
};

TEST_F(RentCloseViewTest, EachFilterShowsItsRowsWithItsCaption) {
    struct Case {
        int item;
        double from, to;
        std::vector<int> ids;
        const char* caption;
    };
    // Item 1 bounds ALLDUTY with both ends included: 100 to 200 keeps 150, 200, 100 and 120, and
    // 99.99 to 100 keeps exactly rows 4 and 5. Item 3 drops only the ended row 5 and item 4 keeps
    // only it.
    const Case cases[] = {
        {0, 0, 0, {1, 2, 3, 4, 5, 6}, "Всички наематели "},
        {1, 100, 200, {1, 3, 4, 6}, "Наематели със задължения по големи от 100 лева и по малки от 200 лева"},
        {1, 99.99, 100, {4, 5}, "Наематели със задължения по големи от 99.99 лева и по малки от 100 лева"},
        {2, 0, 0, {2}, "Наематели без задължения "},
        {3, 0, 0, {1, 2, 3, 4, 6}, "Действащи договори"},
        {4, 0, 0, {5}, "Прекратени договори"},
    };
    for (const Case& c : cases) {
        const rentclose::CloseFilter f = rentclose::BuildRentCloseFilter(c.item, c.from, c.to);
        EXPECT_EQ(f.caption, u(c.caption)) << c.item;
        // Only item 0, all tenants, has no statement to add.
        EXPECT_EQ(f.statement.isEmpty(), c.item == 0) << c.item;
        EXPECT_EQ(load(f, rentclose::DefaultOrderLine()), c.ids) << c.item << " " << c.from;
    }
    // The amounts are bound: a text that would break a composed statement is just a value.
    EXPECT_FALSE(rentclose::BuildRentCloseFilter(1, 12345, 67890).statement.contains(u("12345")));
    // Items outside 0 to 4 are refused with RuleError.
    EXPECT_THROW(rentclose::BuildRentCloseFilter(5, 0, 0), RuleError);
    EXPECT_THROW(rentclose::BuildRentCloseFilter(-1, 0, 0), RuleError);
}

TEST_F(RentCloseViewTest, TwoMarkedTitlesOrderByTheFirstThenTheSecondDescending) {
    // Three rows share an ALLDUTY, so the second column decides among them.
    fx->desk->exec(u("update Mtest set ALLDUTY = 100 where DOGRENT_ID in (1, 3)"));
    // Field names are matched without regard to case and written in upper case; true marks a
    // descending column.
    const QString order = rentclose::OrderText({{u("allduty"), false}, {u("DEPTSUMA"), true}});
    EXPECT_EQ(order, u(" ORDER BY ALLDUTY, DEPTSUMA DESC"));
    // 0: 2; 99.99: 5; 100: 3 (200), 1 (100), 4 (0); 120: 6
    EXPECT_EQ(load(rentclose::CloseFilter{}, order), (std::vector<int>{2, 5, 3, 1, 4, 6}));
    // The same order over a filter and in the errors window.
    EXPECT_EQ(load(rentclose::BuildRentCloseFilter(3, 0, 0), order), (std::vector<int>{2, 3, 1, 4, 6}));
    grid::RowModel errors;
    rentclose::LoadErrors(read(), errors, order);
    // The errors keep the same order: 3 and 4 tie at 100 and 3 leads by its larger DEPTSUMA, then
    // 6 follows at 120.
    EXPECT_EQ(ids(errors), (std::vector<int>{3, 4, 6}));

    // With no marks there is no ORDER BY at all.
    EXPECT_EQ(rentclose::OrderText({}), QString());
    // Only sortable columns are taken: CUSTNAME is refused, and so is any text that carries more
    // than a column name.
    EXPECT_THROW(rentclose::OrderText({{u("CUSTNAME"), false}}), RuleError);
    EXPECT_THROW(rentclose::OrderText({{u("ALLDUTY; delete from Mtest"), false}}), RuleError);
}

// The marks after each click on a title, as both close windows keep them: a plain click sorts
// by that title alone and a second one turns it round; Ctrl adds a title, turns it down, then
// takes it off.
TEST(CloseSortMarks, ClicksOnTitlesMarkAddTurnAndTakeOff) {
    struct Click {
        const char* field;
        bool ctrl;
        const char* marks;
    };
    const Click clicks[] = {
        {"ALLDUTY", false, "ALLDUTY"},
        {"ALLDUTY", false, "ALLDUTY DESC"},
        {"DEPTSUMA", true, "ALLDUTY DESC, DEPTSUMA"},
        {"DEPTSUMA", true, "ALLDUTY DESC, DEPTSUMA DESC"},
        {"DEPTSUMA", true, "ALLDUTY DESC"},
        {"DEPTSUMA", false, "DEPTSUMA"},
        {"LSALDO", true, "DEPTSUMA, LSALDO"},
        {"DEPTSUMA", false, "DEPTSUMA"},  // among others: that title alone, upwards
    };
    // One vector across all clicks, as a window keeps its marks between clicks.
    std::vector<SortMark> marks;
    for (const Click& c : clicks) {
        // A plain click on the only mark turns it round, but among other marks it resets the sort
        // to that title ascending, as the last two clicks show.
        rentclose::ToggleSortMark(marks, u(c.field), c.ctrl);
        QStringList shown;
        for (const SortMark& m : marks) shown << (m.descending ? m.field + u(" DESC") : m.field);
        EXPECT_EQ(shown.join(u(", ")), u(c.marks)) << c.field << (c.ctrl ? " with Ctrl" : "");
    }
}

TEST_F(RentCloseViewTest, ErrorsListExactlyTheRowsARealCloseSkips) {
    // Skipped: running and (invalid account or nothing due). 5 is ended, 2 is valid with a due.
    grid::RowModel rows;
    rentclose::LoadErrors(read(), rows, rentclose::ErrorsDefaultOrderLine());
    EXPECT_EQ(ids(rows), (std::vector<int>{3, 4, 6}));
    // A due of 0.01 is enough to take row 4 off the list.
    fx->desk->exec(u("update Mtest set DEPTSUMA = 0.01 where DOGRENT_ID = 4"));
    // A valid account was the only thing keeping row 2 off.
    fx->desk->exec(u("update Mtest set ISACCVALID = 0 where DOGRENT_ID = 2"));
    // Ends the reading transaction so the next load sees the two updates made on the desk.
    read().commitIfActive();
    rentclose::LoadErrors(read(), rows, rentclose::ErrorsDefaultOrderLine());
    EXPECT_EQ(ids(rows), (std::vector<int>{2, 3, 6}));
}

TEST_F(RentCloseViewTest, SearchFindsTheFirstMatchThenTheNextUntilNoneIsLeft) {
    grid::RowModel rows;
    rentclose::LoadGrid(read(), rows, rentclose::CloseFilter{}, rentclose::DefaultOrderLine());
    // Criterion 0 searches the contract number, 1 the tenant, 2 the EGN and 3 the BULSTAT, as the
    // notFound texts name them.
    struct Case {
        int criterion;
        const char* text;
        std::vector<int> found;  // the first, then each find-next; empty: not found
        const char* notFound;
    };
    // The text is trimmed, so " 12" finds the four numbers with 12 and reports plain 12. The
    // tenant search ignores case, so lower-case text finds upper-case names.
    const Case cases[] = {
        {0, " 12", {1, 2, 4, 6}, "Не намирам търсения от Вас договор: 12"},
        {0, "99", {}, "Не намирам търсения от Вас договор: 99"},
        {1, "иван", {1, 2, 5}, "Не намирам търсения от Вас договор за Наемател: иван"},
        {1, "ЖОРО", {}, "Не намирам търсения от Вас договор за Наемател: ЖОРО"},
        // The first search wants the whole number; the next ones its beginning.
        {2, "800101", {}, "Не намирам търсения от Вас договор за ЕГН/Дан.N: 800101"},
        {2, "7512120010", {2}, ""},
        {3, "131313131", {4}, ""},
        {3, "1313", {}, "Не намирам търсения от Вас договор за Булстат: 1313"},
    };
    for (const Case& c : cases) {
        const rentclose::Search s = rentclose::MakeSearch(c.criterion, u(c.text));
        // Any non-blank text yields a search.
        ASSERT_FALSE(s.empty()) << c.text;
        std::vector<int> found;
        int row = rentclose::LocateFirst(rows, s);
        // notFound is only checked when even the first locate fails.
        if (row < 0) {
            EXPECT_EQ(s.notFound, u(c.notFound)) << c.text;
        }
        // LocateNext starts after the row found and returns a negative row once no match is left.
        while (row >= 0) {
            found.push_back(rows.value(row, u("DOGRENT_ID")).toInt());
            row = rentclose::LocateNext(rows, s, row);
        }
        EXPECT_EQ(found, c.found) << c.criterion << " " << c.text;
        // nextText is the message for a find-next that runs out, built from the trimmed text.
        EXPECT_EQ(s.nextText, u("Не намирам повече: ") + u(c.text).trimmed());
    }
    EXPECT_TRUE(rentclose::MakeSearch(0, u("  ")).empty());
    // RowOfContract gives the 0-based grid row of a DOGRENT_ID, or -1 when the contract is not
    // shown.
    EXPECT_EQ(rentclose::RowOfContract(rows, 4), 3);
    EXPECT_EQ(rentclose::RowOfContract(rows, 77), -1);
}

TEST_F(RentCloseViewTest, KindsAreWholeNumbersOnly) {
    // Spaces around the commas are allowed.
    EXPECT_EQ(rentclose::ParseKinds(u("5, 7,8")), (std::vector<int>{5, 7, 8}));
    // An empty list, a non-number, text that would widen a query and a fraction are each refused.
    for (const char* bad : {"", "5,x", "5) or (1=1", "5.5"})
        EXPECT_THROW(rentclose::ParseKinds(u(bad)), RuleError) << bad;
}

TEST_F(RentCloseViewTest, AccountCheckKeepsTheMessagesOfEveryContract) {
    // The default input and a second one on object 8 with its own number give two concluded
    // contracts.
    const int first = fx->Conclude();
    fx->desk->exec(u("insert into MOBJ (ID, OBJ_N, NAME, ISBUSY) values (8, '8', 'Склад', 0)"));
    TDogRentInput in = renttest::RentFixture::Input();
    in.objId = 8;
    in.number = u("нд-16/2026");
    const int second = fx->Conclude(in);
    const std::vector<int> kinds = rentclose::ParseKinds(u("5,7"));
    // Both contracts fall under kinds 5 and 7 and come back first, then second.
    EXPECT_EQ(rentclose::ContractsOfKinds(read(), kinds), (std::vector<int>{first, second}));
    EXPECT_EQ(rentclose::CountContractsOfKinds(read(), kinds), 2);
    // With both accounts in place the check reports nothing.
    EXPECT_TRUE(rentclose::CheckContractsAccounts({first, second}).isEmpty());

    // Both partidas of rent gone: each contract reports its own lines.
    fx->desk->exec(u("update DogRent set PARTIDR = 0"));
    int steps = 0;
    // The callback fires once per contract checked.
    const QStringList all = rentclose::CheckContractsAccounts({first, second}, [&] { ++steps; });
    EXPECT_EQ(steps, 2);
    // Each contract adds its own heading line, so the errors of one contract do not hide those of
    // the other.
    EXPECT_EQ(all.filter(u("***Счетоводните грешки са за договор")).size(), 2)
        << all.join(u'\n').toStdString();
}

// The template beside the program, as the build copies it.
void installTemplate(const QString& folder, const QString& name) {
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(folder + u("/") + name);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/") + name, folder + u("/") + name));
}

// Reads the last document the recording UI was asked to open; an empty result makes the content
// checks fail instead of crashing the test.
QByteArray openedText(ui::ScopedRecordingUi& rec) {
    if (rec->openedDocuments.isEmpty())
        return {};
    QFile doc(rec->openedDocuments.back());
    if (!doc.open(QIODevice::ReadOnly))
        return {};
    return doc.readAll();
}

TEST_F(RentCloseViewTest, CloseResultReportListsTheGridRows) {
    // A global header, cleared at the end of the test so later tests do not see it.
    InstitutionHeader = u("ОБЩИНА ТЕСТОВО");
    grid::RowModel rows;
    // Filter 4 leaves only the ended contract, row 5.
    rentclose::LoadGrid(read(), rows, rentclose::BuildRentCloseFilter(4, 0, 0),
                        rentclose::DefaultOrderLine());
    // Without RentM.Rtf in the folder the report is refused with one message and nothing is
    // opened.
    EXPECT_FALSE(rentclose::PrintCloseResult(rows, u("Приключване"), u("Прекратени договори"), false));
    EXPECT_EQ(rec->texts(), QStringList{u("Липсва файл RentM.Rtf за изготвяне на справка")});
    EXPECT_TRUE(rec->openedDocuments.isEmpty());

    installTemplate(fx->desk->folder, u("RentM.Rtf"));
    rec->messages.clear();
    ASSERT_TRUE(rentclose::PrintCloseResult(rows, u("Приключване"), u("Прекратени договори"), true));
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    ASSERT_EQ(rec->openedDocuments.size(), 1);
    // The filled template is written out as RentM.Doc and opened.
    EXPECT_TRUE(rec->openedDocuments.front().endsWith(u("RentM.Doc")));
    const QByteArray text = openedText(rec);
    // No << placeholder is left unfilled.
    EXPECT_FALSE(text.contains("<<"));
    EXPECT_TRUE(text.contains(rtf::encodeText(u("ОБЩИНА ТЕСТОВО"))));
    EXPECT_TRUE(text.contains(rtf::encodeText(u("Справка за реално месечно приключване на наеми"))));
    // The two captions passed in are joined with a space.
    EXPECT_TRUE(text.contains(rtf::encodeText(u("Приключване Прекратени договори"))));
    EXPECT_TRUE(text.contains("13/2024"));
    EXPECT_TRUE(text.contains("99.99"));
    EXPECT_FALSE(text.contains("12/2026"));  // filtered out
    InstitutionHeader.clear();
}

TEST_F(RentCloseViewTest, CloseReportListsEachDocumentWithItsOperations) {
    // The documents use the desk's work year, so the report's year matches them.
    const int year = WorkYear;
    // Adds a Norders document of 12.5 dated in May, with the given REF and month.
    auto addDoc = [&](int id, const char* ref, int month, const char* osn) {
        fx->desk->exec(
            u("insert into Norders (ORDER_ID, ONR, NY, NM, DATE_O, REF, REF_NUM, OSN, AMAUNT_TOTAL) "
              "values (:id, '00', :y, :m, '2026-05-31', :ref, :id, :osn, 12.5)"),
            {{u("id"), id}, {u("y"), year}, {u("m"), month}, {u("ref"), u(ref)}, {u("osn"), u(osn)}});
    };
    // Only 901 should be listed: 902 has another REF and 903 another month.
    addDoc(901, "N", 5, "Месечно приключване май");
    addDoc(902, "K", 5, "Каса");
    addDoc(903, "N", 6, "Юни");

    struct Case {
        int month;
        const char* message;
    };
    // Month 0 is refused outright, April has no close documents, and May fails only for the
    // missing template; each message gets the year through arg.
    const Case refusals[] = {
        {0, "Изберете валиден месец"},
        {4, "Липсват счетоводни данни за месечни приключвания осчетоводени през месец: Април/%1 г."},
        {5, "Липсва файл RentMSpr.Rtf за изготвяне на справка"},
    };
    for (const Case& c : refusals) {
        rec->messages.clear();
        EXPECT_FALSE(rentclose::PrintCloseReport(read(), c.month, year));
        EXPECT_EQ(rec->texts(), QStringList{u(c.message).arg(year)}) << c.month;
    }
    EXPECT_TRUE(rec->openedDocuments.isEmpty());

    installTemplate(fx->desk->folder, u("RentMSpr.Rtf"));
    rec->messages.clear();
    ASSERT_TRUE(rentclose::PrintCloseReport(read(), 5, year));
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    const QByteArray text = openedText(rec);
    EXPECT_FALSE(text.contains("<<"));
    EXPECT_TRUE(text.contains(rtf::encodeText(u("Месечно приключване май"))));
    // The cash document of the same month is left out.
    EXPECT_FALSE(text.contains(rtf::encodeText(u("Каса"))));
    EXPECT_FALSE(text.contains(rtf::encodeText(u("Юни"))));
    // The condition line names the chosen month and year.
    EXPECT_TRUE(text.contains(rtf::encodeText(
        u("Условие:Месечни приключвания осчетоводени през месец: Май/") + QString::number(year) + u(" г."))));
}

}  // namespace
