// The mass change windows worked as a user works them: the rent form's test run, its print
// and "Добре"; the plan form over a table of periods; the refusals when the calendar year is
// not the financial year; and the recalculation of plans against the plan window's proposal
// for every contract of a varied table.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <memory>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/deed/finplan.h"
#include "rent/contract/deed/finplancalc.h"
#include "rent/contract/mass/frmrentupdf.h"
#include "rent/contract/mass/rentmass.h"
#include "tests/support/deskfixture.h"
#include "tests/support/windowcheck.h"

namespace {

using Months = std::array<double, 12>;

// The windows compute for today's calendar year, so the desk's financial year follows it.
// Read when a test runs: the test's day is set only then, never while the program starts.
int thisYear() {
    return sys::today().year();
}

// The default year is read at each call, so the days follow the desk's calendar year.
QString day(int d, int m, int y = thisYear()) {
    return QDate(y, m, d).toString(QStringLiteral("dd.MM.yyyy"));
}

// Text as the document holds it (without the group a whole value is put in).
QByteArray encoded(const QString& s) {
    QByteArray e = rtf::encodeText(s);
    if (e.startsWith("{\\uc1 ") && e.endsWith('}'))
        e = e.mid(6, e.size() - 7);
    return e;
}

// The closing message of a change that went through. A plan-form case that changes nothing still
// ends with it.
const QString kDone = QStringLiteral("Актуализацията е извършена");

class RentMassWindowTest : public ::testing::Test {
  protected:
    // The desk's financial year is set to the current calendar year, so the windows accept plan
    // changes.
    void SetUp() override { open(thisYear()); }
    void TearDown() override {
        CurUserId = 0;
        EmplRights = TEmplRights{};
        desk.reset();
    }
    void open(int workYear) {
        // The desk is reset first, so a test can reopen it with another financial year. Only kinds
        // 5 and 7 exist here.
        desk.reset();
        testsupport::DeskFixture::Options o;
        o.year = workYear;
        desk = std::make_unique<testsupport::DeskFixture>(o);
        desk->exec(QStringLiteral(
            "insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY) values (5, 'Мария Иванова', 'МИ', 1)"));
        desk->exec(QStringLiteral(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) values (3, 0, '8001010008', 'ИВАН "
            "ПЕТРОВ', 'ул. Главна 5')"));
        desk->exec(QStringLiteral("insert into VIDNA (CODE, NAME) values (5, 'Наем')"));
        desk->exec(QStringLiteral("insert into VIDNA (CODE, NAME) values (7, 'Без лихви')"));
        CurUserId = 5;
        LoadEmplRights(CurUserId);
    }
    struct Contract {
        int id;
        int kind;
        double rent;
        int isEnd = 0;
        int isBlocked = 0;
    };
    // Running from the 1st of January to the end of next year, with a plan of its rent in
    // every month.
    void add(const Contract& c) {
        // Each contract runs from 1 January of this year to 31 December of next year, in BGL, at
        // MODIFYLEVEL 4.
        desk->exec(
            QStringLiteral("insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, RENT, MONTHPAY, CUST_ID, "
                           "CODENAEM, ISVALID, ISEND, ISBLOCKED, VAL, MODIFYLEVEL) values (:id, :n, "
                           ":ok, :do, :rent, 1, 3, :kind, 1, :isend, :blocked, 'BGL', 4)"),
            {{QStringLiteral("id"), c.id},
             {QStringLiteral("n"), QStringLiteral("%1/%2").arg(c.id).arg(thisYear())},
             {QStringLiteral("ok"), QDate(thisYear(), 1, 1)},
             {QStringLiteral("do"), QDate(thisYear() + 1, 12, 31)},
             {QStringLiteral("rent"), c.rent},
             {QStringLiteral("kind"), c.kind},
             {QStringLiteral("isend"), c.isEnd},
             {QStringLiteral("blocked"), c.isBlocked}});
        // The plan row for this year is made empty and then filled by setPlan.
        desk->exec(QStringLiteral("insert into Dept (DOGRENT_ID, NY, MODIFYLEVEL) values (:id, :y, 0)"),
                   {{QStringLiteral("id"), c.id}, {QStringLiteral("y"), thisYear()}});
        setPlan(c.id, c.rent);
    }
    // Puts the same amount in every month, twelve times that amount in Y_DUTY and sets MODIFYLEVEL
    // back to 0, so a case can start from a known plan.
    void setPlan(int id, double monthly) {
        desk->exec(QStringLiteral("update Dept set M01=:v, M02=:v, M03=:v, M04=:v, M05=:v, M06=:v, M07=:v, "
                                  "M08=:v, M09=:v, M10=:v, M11=:v, M12=:v, Y_DUTY=:y, MODIFYLEVEL=0 where "
                                  "DOGRENT_ID=:id"),
                   {{QStringLiteral("v"), monthly},
                    {QStringLiteral("y"), monthly * 12},
                    {QStringLiteral("id"), id}});
    }
    void addTable() {
        add({11, 5, 250});
        add({12, 5, 99.99, 0, 1});  // blocked: changed all the same
        add({13, 7, 100});
        add({14, 5, 100, 1});  // ended
    }
    double rentOf(int id) {
        return desk
            ->scalar(QStringLiteral("select RENT from DogRent where ID=:id"), {{QStringLiteral("id"), id}})
            .toDouble();
    }
    Months planOf(int id) {
        Months m{};
        for (int i = 1; i <= 12; ++i)
            m[i - 1] = desk->scalar(QStringLiteral("select M%1 from Dept where DOGRENT_ID=:id")
                                        .arg(i, 2, 10, QLatin1Char('0')),
                                    {{QStringLiteral("id"), id}})
                           .toDouble();
        return m;
    }
    // Every rent, level and plan, to see that nothing was written.
    QString everything() {
        QString all;
        for (int id : {11, 12, 13, 14}) {
            all +=
                QStringLiteral("%1:%2/%3 ")
                    .arg(id)
                    .arg(rentOf(id))
                    .arg(desk->scalar(QStringLiteral("select MODIFYLEVEL from DogRent where ID=%1").arg(id))
                             .toInt());
            for (double v : planOf(id)) all += QString::number(v) + QLatin1Char(',');
            all +=
                desk->scalar(QStringLiteral("select Y_DUTY||'/'||MODIFYLEVEL from Dept where DOGRENT_ID=%1")
                                 .arg(id))
                    .toString() +
                QLatin1Char(' ');
        }
        return all + desk->scalar(QStringLiteral("select count(*) from DogRentCh")).toString();
    }
    // Ticks the rows whose column 0 holds one of the codes and unticks all the rest.
    static void tickOnly(QTreeWidget* lv, QList<int> codes) {
        for (int i = 0; i < lv->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = lv->topLevelItem(i);
            item->setCheckState(0, codes.contains(item->text(0).toInt()) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Joins the cells with '|' and uses an empty cell for an item that is not set, so an empty
    // last column shows as a trailing '|'.
    static std::string gridRow(const QTableWidget* grid, int row) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
        return cells.join(QLatin1Char('|')).toStdString();
    }
    static void expectMonths(const Months& expected, const Months& actual, const std::string& what) {
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(expected[i], actual[i], 0.0001) << what << ", month " << i + 1;
    }
    static Months runs(std::initializer_list<std::pair<int, double>> list) {
        Months m{};
        for (const auto& [from, amount] : list)
            for (int i = from; i <= 12; ++i) m[i - 1] = amount;
        return m;
    }

    // Records the messages shown, the answers to give and the documents opened, in place of real
    // dialogs.
    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
};

TEST_F(RentMassWindowTest, TestRunShowsTheRowsThenOkWritesRentsHistoryAndPlans) {
    addTable();
    const QString before = everything();
    TfrmRentUpdF w(false);

    // As shown: today, every kind ticked, a raise, plans not asked for, nothing to print.
    EXPECT_EQ(w.dUpdate->text(), sys::today().toString(QStringLiteral("dd.MM.yyyy")));
    // Only the two kinds made in open() are listed.
    ASSERT_EQ(w.lv->topLevelItemCount(), 2);
    EXPECT_EQ(w.lv->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(w.lv->topLevelItem(1)->text(1), QStringLiteral("Без лихви"));
    EXPECT_EQ(w.lv->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("Увеличава"));
    EXPECT_FALSE(w.cb1->isChecked());
    // A print before any test run has nothing to print and shows no message.
    w.btnPrint->click();
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_TRUE(rec->openedDocuments.isEmpty());

    // The first try without a percentage is refused.
    w.btnTest->click();
    // lastText is the most recent message shown.
    EXPECT_EQ(rec->lastText(), QStringLiteral("Избери процент! "));
    EXPECT_EQ(w.grid->rowCount(), 0);

    // 10 % more from the 15th of April for the rents of kind 5, plans included.
    w.dUpdate->setText(day(15, 4));
    w.NewPr->setValue(10);
    tickOnly(w.lv, {5});
    w.cb1->setChecked(true);
    rec->messages.clear();
    // No answer is queued for the confirmation, yet the test run goes on to fill the grid.
    w.btnTest->click();
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(rec->messages[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(rec->messages[0].text,
              QStringLiteral("Потвърдете тест на актуализацията \nПо избраните договори "
                             "за наем от дата: %1г.  мес. наем се увеличава с 10.00 %")
                  .arg(day(15, 4)));
    ASSERT_EQ(w.grid->rowCount(), 2);
    // The columns are number, date, old rent, sign, percentage, new rent, name, EGN and an empty
    // last one. 99.99 * 1.1 = 109.989 is shown as 109.99. Contract 13 is of an unticked kind and
    // 14 is ended, so there are two rows.
    EXPECT_EQ(gridRow(w.grid, 0), QStringLiteral("11/%1|%2|250.00|+|10.00 %|275.00|ИВАН ПЕТРОВ|8001010008|")
                                      .arg(thisYear())
                                      .arg(day(15, 4))
                                      .toStdString());
    EXPECT_EQ(gridRow(w.grid, 1), QStringLiteral("12/%1|%2|99.99|+|10.00 %|109.99|ИВАН ПЕТРОВ|8001010008|")
                                      .arg(thisYear())
                                      .arg(day(15, 4))
                                      .toStdString());
    // The old rent, the percentage and the new rent are right-aligned.
    for (int c : {2, 4, 5}) EXPECT_TRUE(w.grid->item(0, c)->textAlignment() & Qt::AlignRight) << c;
    EXPECT_EQ(everything(), before);  // a test run writes nothing, plans ticked or not
    // CheckWindow returns the problems it finds with the window in this state, and an empty list
    // means none.
    EXPECT_EQ(testsupport::CheckWindow(w, QStringLiteral("rent_mass_test_run")), QStringList());

    // The test run prints: first without the template, then with the shipped one.
    const QString folder = sys::programFolder();
    // Without the template, printing is refused with a message.
    QFile::remove(folder + QStringLiteral("/RentUpd.Rtf"));
    w.btnPrint->click();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Липсва RentUpd.Rtf! Не мога да изготвя справка"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/RentUpd.Rtf"),
                            folder + QStringLiteral("/RentUpd.Rtf")));
    w.btnPrint->click();
    ASSERT_EQ(rec->openedDocuments.size(), 1);
    {
        QFile doc(rec->openedDocuments.first());
        ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
        const QByteArray text = doc.readAll();
        // No placeholder marked with "<<" may be left unfilled in the printed document.
        EXPECT_FALSE(text.contains("<<")) << text.mid(text.indexOf("<<"), 40).toStdString();
        for (const QString& s :
             {QStringLiteral("11/%1").arg(thisYear()), QStringLiteral("109.99"),
              QStringLiteral("ИВАН ПЕТРОВ"), QStringLiteral("10.00 %"),
              QStringLiteral("Договори за актуализация от %1 Увеличава с процент 10.00 %").arg(day(15, 4)),
              QStringLiteral("За: Наем")})
            EXPECT_TRUE(text.contains(encoded(s))) << s.toStdString();
        // The report names only the ticked kind.
        EXPECT_FALSE(text.contains(encoded(QStringLiteral("Без лихви"))));
    }
    EXPECT_EQ(everything(), before);

    // "Добре" answered "No" at its confirmation writes nothing either.
    rec->answers.push_back(ui::Answer::No);
    w.btnOk->click();
    EXPECT_TRUE(
        rec->lastText().startsWith(QStringLiteral("Потвърдете актуализацията \nПо избраните договори за "
                                                  "наем от дата: %1г. месечният наем се увеличава с "
                                                  "10.00 %")
                                       .arg(day(15, 4))));
    EXPECT_EQ(everything(), before);

    // "Добре": the rents, one history row each, the plans from the 15th of April.
    w.btnOk->click();
    EXPECT_EQ(rec->lastText(), kDone);
    ASSERT_EQ(w.grid->rowCount(), 2);
    EXPECT_EQ(w.grid->item(1, 5)->text(), QStringLiteral("109.99"));
    EXPECT_DOUBLE_EQ(rentOf(11), 275);
    EXPECT_DOUBLE_EQ(rentOf(12), 109.99);
    expectMonths(runs({{1, 250}, {4, 146.67 + 116.67}, {5, 275}}), planOf(11), "11");
    // Contract 12's April is 99.99 * 14 / 30 = 46.662 and 109.99 * 16 / 30 = 58.661, expected as
    // 46.66 and 58.66.
    expectMonths(runs({{1, 99.99}, {4, 58.66 + 46.66}, {5, 109.99}}), planOf(12), "12");
    expectMonths(runs({{1, 100}}), planOf(13), "kind not ticked");
    expectMonths(runs({{1, 100}}), planOf(14), "ended");
    EXPECT_DOUBLE_EQ(rentOf(13), 100);
    EXPECT_DOUBLE_EQ(rentOf(14), 100);
    EXPECT_EQ(desk->scalar(QStringLiteral("select count(*) from DogRentCh")).toInt(), 2);
    EXPECT_EQ(desk->scalar(QStringLiteral("select count(*) from DogRentCh where DOGRENT_ID=12 and RENT=99.99 "
                                          "and RENTNEW=109.99 and SIGN='+' and PR=10 and DATE_PR=:d"),
                           {{QStringLiteral("d"), QDate(thisYear(), 4, 15)}})
                  .toInt(),
              1);
    // The contract's level rises from 4 to 5.
    EXPECT_EQ(desk->scalar(QStringLiteral("select MODIFYLEVEL from DogRent where ID=11")).toInt(), 5);
    // The write transaction is closed once the change is done.
    EXPECT_FALSE(desk->datam().trWrite.isActive());
    EXPECT_EQ(testsupport::CheckWindow(w, QStringLiteral("rent_mass_done")), QStringList());
}

TEST_F(RentMassWindowTest, PlanFormOverATableOfPeriods) {
    addTable();
    struct Case {
        const char* what;
        QString from, to;
        double percent;
        int direction;  // 0 "Увеличава", 1 "Намалява"
        QString message;
        Months plan11;  // the plan of 11, from 250 in every month
    };
    const QString noStart = QStringLiteral("Невалидна начална дата");
    // From the last day of January, a 31 % raise gives January 30 days at 250 and 1 day at 327.50:
    // 7827.50 / 31 = 252.50; February is whole at 327.50. Up to the 10th, June has 10 days at 325
    // and 20 at 250: 8250 / 30 = 275. The dates 31.02 and 32.01 do not exist, so they are refused.
    const Case cases[] = {
        {"cut from the 16th of a 30-day month", day(16, 4), day(31, 12), 5, 1, kDone,
         runs({{1, 250}, {4, 243.75}, {5, 237.50}})},
        {"raise of two whole months", day(1, 3), day(30, 4), 10, 0, kDone,
         runs({{1, 250}, {3, 275}, {5, 250}})},
        {"up to the 10th", day(1, 6), day(10, 6), 30, 0, kDone, runs({{1, 250}, {6, 275}, {7, 250}})},
        {"from the last day of a month", day(31, 1), day(28, 2), 31, 0, kDone,
         runs({{1, 252.50}, {2, 327.50}, {3, 250}})},
        {"a negative percentage changes nothing", day(1, 1), day(31, 12), -5, 0, kDone, runs({{1, 250}})},
        {"a cut over 100 % stops at 0", day(1, 12), day(31, 12), 150, 1, kDone, runs({{1, 250}, {12, 0}})},
        {"a whole year past the financial one", day(1, 1, thisYear() + 1), day(31, 12, thisYear() + 1), 10, 0,
         kDone, runs({{1, 250}})},
        {"no start", QStringLiteral("31.02.%1").arg(thisYear()), day(31, 12), 10, 0, noStart,
         runs({{1, 250}})},
        {"no end", day(1, 1), QStringLiteral("32.01.%1").arg(thisYear()), 10, 0,
         QStringLiteral("Невалидна крайна дата"), runs({{1, 250}})},
        {"end before start", day(2, 5), day(1, 5), 10, 0,
         QStringLiteral("Виж оправи началната и крайна дати за актуализация на финансови планове"),
         runs({{1, 250}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Plans are reset to 250 for contract 11 and 100 for the others, and a new plan-form
        // window is opened for each case.
        for (int id : {11, 12, 13, 14}) setPlan(id, id == 11 ? 250 : 100);
        TfrmRentUpdF w(true);
        tickOnly(w.lv, {5});
        w.dUpdate->setText(c.from);
        w.dToDate->setText(c.to);
        w.NewPr->setValue(c.percent);
        w.ComboBox1->setCurrentIndex(c.direction);
        rec->messages.clear();
        w.btnOk->click();
        EXPECT_EQ(rec->lastText(), c.message);
        expectMonths(c.plan11, planOf(11), c.what);
        double total = 0;
        for (double v : c.plan11) total += v;
        // Y_DUTY must stay the sum of contract 11's months in every case, refused ones included.
        EXPECT_NEAR(desk->scalar(QStringLiteral("select Y_DUTY from Dept where DOGRENT_ID=11")).toDouble(),
                    total, 0.001);
        expectMonths(runs({{1, 100}}), planOf(13), "kind not ticked");
        EXPECT_DOUBLE_EQ(rentOf(11), 250);
        EXPECT_FALSE(desk->datam().trWrite.isActive());
    }
    // The plan form never writes rent history.
    EXPECT_EQ(desk->scalar(QStringLiteral("select count(*) from DogRentCh")).toInt(), 0);
}

TEST_F(RentMassWindowTest, PlansOfAnotherCalendarYearAreRefusedAndNothingIsWritten) {
    // The desk is reopened with its financial year one year behind the calendar year.
    open(thisYear() - 1);
    addTable();
    const QString before = everything();
    const QString refusal =
        QStringLiteral(
            "Каландарна година=%1 г. ! Счетоводна година=%2 г. Не мога да променя финансовия "
            "план в този случай")
            .arg(thisYear())
            .arg(thisYear() - 1);
    {
        // On the rent form with plans ticked, the change is refused before any confirmation, so
        // the refusal is the only message.
        TfrmRentUpdF w(false);
        w.NewPr->setValue(10);
        w.dUpdate->setText(day(15, 4));
        w.cb1->setChecked(true);
        w.btnOk->click();
        EXPECT_EQ(rec->texts(), QStringList({refusal}));
    }
    {
        // The plan form is refused the same way for a period within the calendar year.
        TfrmRentUpdF w(true);
        w.NewPr->setValue(10);
        w.dUpdate->setText(day(1, 1));
        w.dToDate->setText(day(31, 12));
        rec->messages.clear();
        w.btnOk->click();
        EXPECT_EQ(rec->texts(), QStringList({refusal}));
    }
    rec->messages.clear();
    // The recalculation of all plans gives the same refusal.
    ShowFinPlansRecalc();
    EXPECT_EQ(rec->texts(), QStringList({refusal}));
    EXPECT_EQ(everything(), before);
}

// The recalculation writes for every running, valid contract exactly what the plan window
// proposes for it, whatever its terms; a contract without a proposal keeps its plan.
TEST_F(RentMassWindowTest, RecalculationEqualsThePlanWindowsProposalForEveryContract) {
    const QDate today(thisYear(), 5, 20);
    struct Terms {
        int id;
        QDate ok, to, aneks;
        double rent;
        int monthPay;  // 0: none
        int isEnd, isValid, isBlocked;
        bool hasPlan;
    };
    const QDate none;
    // Contract 24 is blocked and has no plan row, yet it is recalculated, so a row is made for it.
    // Contract 26 starts next year and is still recalculated. Contracts 27 to 30 keep their plans.
    const Terms table[] = {
        {21, {thisYear() - 1, 3, 1}, {thisYear() + 2, 2, 28}, none, 250, 1, 0, 1, 0, true},
        {22, {thisYear(), 4, 16}, {thisYear(), 9, 10}, none, 300, 1, 0, 1, 0, true},
        {23, {thisYear() - 1, 1, 1}, {thisYear() + 1, 1, 1}, {thisYear(), 7, 1}, 600, 3, 0, 1, 0, true},
        {24, {thisYear(), 1, 1}, {thisYear(), 12, 31}, none, 1200, 12, 0, 1, 1, false},
        {25, {thisYear(), 2, 28}, {thisYear(), 3, 1}, none, 99.99, 1, 0, 1, 0, true},
        {26, {thisYear() + 1, 1, 1}, {thisYear() + 2, 1, 1}, none, 100, 1, 0, 1, 0, true},
        {27, {thisYear(), 1, 1}, none, none, 100, 1, 0, 1, 0, true},                  // no end: no proposal
        {28, {thisYear(), 1, 1}, {thisYear(), 12, 31}, none, 100, 0, 0, 1, 0, true},  // no months: none
        {29, {thisYear(), 1, 1}, {thisYear(), 12, 31}, none, 100, 1, 1, 1, 0, true},  // terminated
        {30, {thisYear(), 1, 1}, {thisYear(), 12, 31}, none, 100, 1, 0, 0, 0, true},  // not valid
    };
    for (const Terms& t : table) {
        desk->exec(
            QStringLiteral("insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, DATE_ANEKS, RENT, MONTHPAY, "
                           "CUST_ID, CODENAEM, ISVALID, ISEND, ISBLOCKED, VAL, MODIFYLEVEL) values (:id, "
                           ":n, :ok, :do, :aneks, :rent, :mp, 3, 5, :valid, :isend, :blocked, 'BGL', 1)"),
            {{QStringLiteral("id"), t.id},
             {QStringLiteral("n"), QString::number(t.id)},
             {QStringLiteral("ok"), t.ok},
             {QStringLiteral("do"), t.to.isValid() ? fb::Value(t.to) : fb::Value()},
             {QStringLiteral("aneks"), t.aneks.isValid() ? fb::Value(t.aneks) : fb::Value()},
             {QStringLiteral("rent"), t.rent},
             {QStringLiteral("mp"), t.monthPay ? fb::Value(t.monthPay) : fb::Value()},
             {QStringLiteral("valid"), t.isValid},
             {QStringLiteral("isend"), t.isEnd},
             {QStringLiteral("blocked"), t.isBlocked}});
        if (t.hasPlan) {
            desk->exec(QStringLiteral("insert into Dept (DOGRENT_ID, NY, MODIFYLEVEL) values (:id, :y, 0)"),
                       {{QStringLiteral("id"), t.id}, {QStringLiteral("y"), thisYear()}});
            // Every plan starts at 7 a month with level 0, so a contract left alone can be
            // recognised.
            setPlan(t.id, 7);
        }
    }
    // Six contracts, 21 to 26, are recalculated.
    EXPECT_EQ(RecalcFinPlans(desk->datam().trWrite, today, thisYear()), 6);
    fb::Transaction& tr = desk->datam().trRead;
    for (const Terms& t : table) {
        SCOPED_TRACE(t.id);
        const std::optional<FinPlanContract> c = ReadFinPlanContract(tr, t.id);
        ASSERT_TRUE(c.has_value());
        const ProposalResult p = ProposeFinPlan(c->terms, today, thisYear());
        const StoredFinPlan stored = ReadStoredFinPlan(tr, t.id);
        // The read transaction is committed after each contract's reads.
        tr.commit();
        // A contract counts as recalculated when it is running, valid and has a proposal. The
        // table is built so that this holds exactly for ids 21 to 26.
        const bool recalculated = t.isEnd == 0 && t.isValid == 1 && p.proposal.has_value();
        EXPECT_EQ(recalculated, t.id <= 26);
        if (recalculated) {
            ASSERT_TRUE(stored.found);
            expectMonths(p.proposal->months, stored.months, std::to_string(t.id));
            EXPECT_NEAR(stored.yDuty, p.proposal->yDuty, 0.001);
        } else {
            // Contracts left out keep 7 in every month and plan level 0.
            expectMonths(runs({{1, 7}}), stored.months, std::to_string(t.id));
            EXPECT_EQ(stored.modifyLevel, 0);
        }
    }
}

}  // namespace
