// The common reports on rent relations: the contracts of each group's selection, their captions,
// the two documents, and the date of the detailed report against the last closed day.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "rent/reports/commonreports.h"
#include "rent/reports/frmcommonreports.h"
#include "rent/reports/tests/maildesk.h"
#include "tests/support/keyboard.h"

using mailtest::u;

namespace {

using mailtest::Plain;

// Formats a date as two-digit day, two-digit month and four-digit year, separated by dots, the
// form the expected captions and messages embed; 5 March 2026 gives "05.03.2026".
QString Day(const QDate& d) {
    return d.toString(u("dd.MM.yyyy"));
}

// Contracts around today: 1 ends today, 2 tomorrow, 3 in two days (kind 6), 4 yesterday, 5 ended
// a year ahead (terminated), all active but 5.
struct CommonDesk : mailtest::MailDesk {
    // Every end date is set relative to sys::today, so the groups select the same contracts on any
    // run date. Contract 3 moves to kind 6. Contract 5 is marked ended and also moves to kind 6.
    // The contracts left in kind 5 are therefore 1, 2 and 4.
    CommonDesk() {
        exec("insert into VIDNA (CODE, NAME) values (5, 'Търговски обекти')");
        // The name keeps its two trailing spaces, and kGarages repeats them so the two match
        // exactly. The captions expected below show how the report treats them: "за договори
        // Гаражи" has no trailing space, while the garages period caption has a double space
        // before "за".
        exec("insert into VIDNA (CODE, NAME) values (6, 'Гаражи  ')");
        contract(4, "15/2026", 903, 8);
        contract(5, "16/2026", 901, 8);
        // Today is read once, so all five end dates are measured from the same day even if the
        // clock passes midnight during setup.
        const QDate today = sys::today();
        end(1, today);
        end(2, today.addDays(1));
        end(3, today.addDays(2));
        end(4, today.addDays(-1));
        // Contract 5 ends a year ahead, so no date window reaches it. It can only appear through
        // its ended flag, in the terminated group.
        end(5, today.addDays(365));
        exec("update DOGRENT set CODENAEM = 6 where ID = 3");
        exec("update DOGRENT set ISEND = 1, CODENAEM = 6 where ID = 5");
    }
    // The date and the id are bound as parameters, which keeps the QDate typed instead of
    // formatted into the statement text.
    void end(int id, const QDate& d) {
        desk.exec(u("update DOGRENT set DATE_DO = :d where ID = :id"), {{u("d"), d}, {u("id"), id}});
    }
    // Runs a selection through prevent::LoadContracts in its own read-committed transaction and
    // returns the RID column. The "order by rid" clause makes the result comparable with the
    // sorted id lists the cases expect.
    QList<int> ids(const prevent::TSelection& s) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        grid::RowModel rows;
        prevent::LoadContracts(tr, rows, s, u("order by rid"));
        guard.commit();
        QList<int> out;
        for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, u("RID")).toInt();
        return out;
    }
};

// These are the kinds as the dialog would pass them: a code with its name. A wrong name here would
// change the caption but not the ids.
const commonrep::TKind kShops{5, u("Търговски обекти")};
const commonrep::TKind kGarages{6, u("Гаражи  ")};

}  // namespace

TEST(CommonReports, EachGroupsContractsAndCaption) {
    CommonDesk d;
    const QDate today = sys::today();
    // The period runs from a fixed 1 January 2026 up to two days ahead. It therefore covers
    // contract 4, which ended yesterday, as well as 1, 2 and 3, and leaves out 5.
    const QDate from(2026, 1, 1), to = today.addDays(2);
    const struct {
        const char* name;
        prevent::TSelection selection;
        QList<int> ids;
        QString caption;
    } cases[] = {
        // A contract ending today has expired in the first group ...
        {"expired, all kinds", commonrep::ExpiredSelection(today, std::nullopt), {1, 4}, QString()},
        {"expired, garages", commonrep::ExpiredSelection(today, kGarages), {}, QString()},
        {"expired, shops", commonrep::ExpiredSelection(today, kShops), {1, 4}, QString()},
        // ... the terminated ones whatever their kind and dates ...
        {"terminated", commonrep::EndedSelection(), {5}, QString()},
        // ... and expires in the default period of the preventive control (today and tomorrow).
        {"preventive, 1 day",
         commonrep::PreventSelection(today, today.addDays(1), false, 1, std::nullopt),
         {1, 2},
         u("Справка за договори за наем изтичащи след 1 дни за всички видове договори")},
        {"preventive, garages",
         commonrep::PreventSelection(today, today.addDays(2), false, 2, kGarages),
         {3},
         u("Справка за договори за наем изтичащи след 2 дни за договори Гаражи")},
        {"preventive, a period",
         commonrep::PreventSelection(from, to, true, 30, std::nullopt),
         {1, 2, 3, 4},
         u("Справка за договори за наем изтичащи от 01.01.2026 до %1 за всички видове договори")
             .arg(Day(to))},
        {"preventive, a period of garages",
         commonrep::PreventSelection(from, to, true, 30, kGarages),
         {3},
         u("Справка за договори за наем изтичащи от 01.01.2026 до %1  за договори Гаражи").arg(Day(to))},
        {"detailed",
         commonrep::DetailedSelection(today.addDays(1), std::nullopt),
         {1, 2, 4},
         u("Справка за договори за наем изтичащи към %1 за всички видове договори")
             .arg(Day(today.addDays(1)))},
        {"detailed, shops",
         commonrep::DetailedSelection(today, kShops),
         {1, 4},
         u("Справка за договори за наем изтичащи към %1 за вид договори Търговски обекти").arg(Day(today))},
    };
    // Each case checks three things in turn: the ids the selection loads, its caption (empty for
    // the expired and terminated groups), and that no literal is quoted into the SQL.
    for (const auto& c : cases) {
        EXPECT_EQ(d.ids(c.selection), c.ids) << c.name;
        EXPECT_EQ(c.selection.caption, c.caption) << c.name;
        // Dates and kinds are bound, never written into the statement.
        EXPECT_FALSE(c.selection.statement.contains(u("'"))) << c.name;
    }
}

TEST(CommonReports, TheDocumentsOfTheFirstTwoGroups) {
    CommonDesk d;
    const QDate today = sys::today();
    // These minimal templates print the title, the filter and each scanned contract number in
    // brackets. The plain text of the output then shows the rows in scan order.
    d.writeTemplate(u("RentAfterDate_Do.rtf"),
                    "<<cTitle>>|<<cFilter>>#<<scan QryR>>[<<QryR.RN_DOG>>]<<endscan>>");
    d.writeTemplate(u("RentEnded.rtf"), "<<cTitle>>#<<scan QryR>>[<<QryR.RN_DOG>>]<<endscan>>");
    fb::Transaction tr(Datam->db);
    // Reads the document opened last. value() on an empty list gives an empty path instead of
    // failing.
    const auto lastDocument = [&] {
        return Plain(d.read(d.ui->openedDocuments.value(d.ui->openedDocuments.size() - 1)));
    };
    // All kinds yields contracts 1 and 4, whose numbers are 12/2026 and 15/2026. The output file
    // name is written with a different case than the template's.
    ASSERT_TRUE(commonrep::PrintExpired(tr, today, std::nullopt));
    EXPECT_EQ(QFileInfo(d.ui->openedDocuments.value(0)).fileName(), u("RentafterDate_do.Doc"));
    EXPECT_TRUE(lastDocument().contains(
        u("Справка за действащи договори с изтекли срокове на валидност|#[12/2026][15/2026]")));
    // No garages contract has expired. The call returns false, shows the information message with
    // the date, and opens no document.
    EXPECT_FALSE(commonrep::PrintExpired(tr, today, kGarages));
    EXPECT_EQ(d.ui->texts(), QStringList{u("Няма договори с изтекли срокове към :") + Day(today)});
    // The shops selection yields the same two contracts, and the title gains the kind's name.
    ASSERT_TRUE(commonrep::PrintExpired(tr, today, kShops));
    EXPECT_TRUE(
        lastDocument().contains(u("Справка за действащи договори с изтекли срокове на валидност за  вид "
                                  "Търговски обекти|#[12/2026][15/2026]")));
    // The terminated report lists only contract 5, number 16/2026. Its dates and kind play no
    // part.
    ASSERT_TRUE(commonrep::PrintEnded(tr, today));
    tr.commitIfActive();
    // The garages call opened no document, so only three were opened: two expired reports and then
    // the terminated one.
    ASSERT_EQ(d.ui->openedDocuments.size(), 3);
    EXPECT_EQ(QFileInfo(d.ui->openedDocuments[2]).fileName(), u("RentEnded.Doc"));
    EXPECT_TRUE(lastDocument().contains(u("Справка за прекратени договори#[16/2026]")));

    // No terminated contract: the information, nothing written; a missing template: the warning.
    d.exec("update DOGRENT set ISEND = 0");
    d.ui->messages.clear();
    EXPECT_FALSE(commonrep::PrintEnded(tr, today));
    EXPECT_EQ(d.ui->texts(), QStringList{u("Няма прекратени договори към :") + Day(today)});
    // With the template deleted, the warning names the file in yet another case, and nothing is
    // written.
    QFile::remove(QDir(d.desk.folder).filePath(u("RentAfterDate_Do.rtf")));
    d.ui->messages.clear();
    EXPECT_FALSE(commonrep::PrintExpired(tr, today, std::nullopt));
    EXPECT_EQ(d.ui->texts(), QStringList{u("Липсва файл RentAfterDate_do.Rtf за изготвяне на справка")});
    tr.commitIfActive();
}

TEST(CommonReportsDialog, TheDetailedReportAcceptsTheLastClosedDayAndRefusesTheDayBefore) {
    CommonDesk d;
    // The last closed day is yesterday. A date before it must be refused, and the day itself must
    // be accepted.
    const QDate closed = sys::today().addDays(-1);
    d.desk.exec(u("update or insert into DAYWORKING (ID, LWD) values (1, :d) matching (ID)"),
                {{u("d"), closed}});
    TfrmRentCommonSprF f;
    std::vector<prevent::TSelection> shown;
    // The callback records each selection instead of opening a window. shown.empty() below proves
    // the refusal stopped before any selection was built.
    f.showPrevent = [&](const prevent::TSelection& s) { shown.push_back(s); };
    f.edDate->setDate(closed.addDays(-1));
    f.btnDetailed->click();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(
        d.ui->texts(),
        QStringList{u("Не се разрешава избор на дата предшестваща последно приключен счетоводен ден!")});
    // At yesterday only contract 4 has expired; contracts 1 and 2 end today and tomorrow.
    f.edDate->setDate(closed);
    f.btnDetailed->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(d.ids(shown[0]), QList<int>{4});
    // Without a kept day today is the last one.
    d.exec("update DAYWORKING set LWD = null");
    f.btnDetailed->click();
    EXPECT_EQ(shown.size(), 1u);
    f.edDate->setDate(sys::today());
    f.btnDetailed->click();
    EXPECT_EQ(shown.size(), 2u);
}

TEST(CommonReportsDialog, TheKindBoxesAndTheDefaultsOfThePreventiveControl) {
    CommonDesk d;
    TfrmRentCommonSprF f;
    EXPECT_EQ(f.windowTitle(), u("Общи справки по договорни отношения"));
    // The kind box holds one entry per kind that LoadKinds returns. It stays disabled until the
    // kind check box is ticked.
    EXPECT_EQ(f.cbKindPrevent->count(), int(commonrep::LoadKinds(Datam->trRead).size()));
    EXPECT_FALSE(f.cbKindPrevent->isEnabled());
    EXPECT_EQ(f.edDays->value(), 1);
    EXPECT_FALSE(f.chkPeriod->isChecked());
    std::vector<std::pair<prevent::TSelection, int>> shown;
    f.showPreventDays = [&](const prevent::TSelection& s, int days) { shown.emplace_back(s, days); };
    // The defaults: active contracts ending today or tomorrow.
    f.btnPrevent->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(d.ids(shown[0].first), (QList<int>{1, 2}));
    EXPECT_EQ(shown[0].second, 1);
    // Ticked without a kind chosen: nothing is selected.
    f.chkKindPrevent->setChecked(true);
    EXPECT_EQ(f.chkKindPrevent->text(), u("За избран вид договори за наем"));
    EXPECT_TRUE(f.cbKindPrevent->isEnabled());
    f.btnPrevent->click();
    EXPECT_EQ(shown.size(), 1u);
    // findData(6) picks garages by their item data. With 5 days ahead, contract 3 is the only
    // active garage ending in the window.
    f.cbKindPrevent->setCurrentIndex(f.cbKindPrevent->findData(6));
    f.edDays->setValue(5);
    f.btnPrevent->click();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(d.ids(shown[1].first), QList<int>{3});
    EXPECT_EQ(shown[1].first.caption,
              u("Справка за договори за наем изтичащи след 5 дни за договори Гаражи"));
    f.chkKindPrevent->setChecked(false);
    EXPECT_EQ(f.chkKindPrevent->text(), u("За всички видове договори"));
    EXPECT_FALSE(f.cbKindPrevent->isEnabled());
    // The first group ticked without a kind produces nothing and says nothing.
    f.chkKindExpired->setChecked(true);
    f.btnExpired->click();
    EXPECT_TRUE(d.ui->messages.isEmpty());
    EXPECT_TRUE(d.ui->openedDocuments.isEmpty());
}

TEST(CommonReportsDialog, EnterWalksAGroupAndPressesItsPrint) {
    CommonDesk d;
    TfrmRentCommonSprF f;
    std::vector<int> days;
    f.showPreventDays = [&](const prevent::TSelection&, int n) { days.push_back(n); };
    f.show();
    // Key events only reach a widget in the active window, so the form is shown, activated, and
    // waited on before typing.
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.edDays->setFocus();
    f.edDays->selectAll();
    // The days, the period box, its two dates, then "Печат".
    testsupport::typeIntoFields(f, {u("2"), u(""), u(""), u(""), u("")});
    EXPECT_EQ(days, std::vector<int>{2});
}
