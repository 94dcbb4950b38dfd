// The stored plan of a contract: its row, its save with the checks, and the plan window
// over them (proposal, loading it, saving, printing).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/deed/finplan.h"
#include "rent/contract/deed/frmfinplanf.h"
#include "tests/support/deskfixture.h"
#include "tests/support/windowcheck.h"

namespace {

// Message the recording UI holds last after each successful save, whether SaveFinPlan is called
// directly or through the window's SavePlan.
const QString kSaved = QStringLiteral("Финансовият план е записан");
// Warning expected when the current employee's CanModify right is 0; the save is then refused with
// NoRights.
const QString kNoRights =
    QStringLiteral("Нямате права да коригирате данни! Моля обърнете се към Администратора на системата");
// Fixed day passed as "today" to SaveFinPlan and to the window, so the year checks do not follow
// the real clock. Its year equals the financial year 2026 that the saves are given, so no year
// warning arises. The LASTDATE stamp is instead compared with sys::today().
const QDate kToday(2026, 5, 20);

// Each test gets its own DeskFixture database holding one employee (id 5, allowed to modify) and
// one customer (id 3) that every contract made by addContract points to.
class FinPlanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desk = std::make_unique<testsupport::DeskFixture>();
        // Rows go in before LoadEmplRights runs, since the rights are read for CurUserId from this
        // Empl row. The name is stored with spaces around it so the window's trimming can be
        // checked.
        desk->exec(
            QStringLiteral("insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY) values (5, ' Мария Иванова ', "
                           "'МИ', 1)"));
        desk->exec(QStringLiteral(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) values (3, 0, '8001010008', 'ИВАН "
            "ПЕТРОВ', 'ул. Главна 5')"));
        CurUserId = 5;
        LoadEmplRights(CurUserId);
    }
    void TearDown() override {
        // CurUserId and EmplRights are globals, so they are reset here; otherwise a case that set
        // CanModify to 0 would carry into the next test. The database is dropped last.
        CurUserId = 0;
        EmplRights = TEmplRights{};
        desk.reset();
    }
    // A contract running all 2026 with a rent of 100 a month.
    int addContract(const QString& extraColumns = QString(), const QString& extraValues = QString()) {
        // extraColumns and extraValues each begin with a comma and are spliced in after ISEND and
        // its 0, so a test can add columns such as an annex date or a currency. Ids start at 101
        // because lastId is incremented before use. The number is stored with a leading space.
        desk->exec(QStringLiteral(
                       "insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, RENT, MONTHPAY, CUST_ID, "
                       "ISVALID, ISEND%1) values (:id, ' 15/2026', '2026-01-01', '2027-12-31', 100, 1, 3, "
                       "1, 0%2)")
                       .arg(extraColumns, extraValues),
                   {{QStringLiteral("id"), ++lastId}});
        return lastId;
    }
    fb::Value dept(int id, const char* column) {
        // Reads one column of the contract's Dept row. The column name is spliced into the SQL
        // text, so only fixed names from these tests go here.
        return desk->scalar(
            QStringLiteral("select %1 from Dept where DOGRENT_ID = :id").arg(QString::fromLatin1(column)),
            {{QStringLiteral("id"), id}});
    }
    int deptRows(int id) {
        return desk
            ->scalar(QStringLiteral("select count(*) from Dept where DOGRENT_ID = :id"),
                     {{QStringLiteral("id"), id}})
            .toInt();
    }
    FinPlanToSave plan(int id, double month, int level = 0) {
        // Builds a plan with every month equal and the total twelve times it, e.g. 50 a month
        // gives 600. level is the MODIFYLEVEL the saver claims to have read, which SaveFinPlan
        // compares with the stored one.
        FinPlanToSave p;
        p.contractId = id;
        p.months.fill(month);
        p.total = month * 12;
        p.modifyLevelRead = level;
        return p;
    }

    // Records messages and opened documents instead of showing them; tests clear the messages
    // before each step whose messages they check.
    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
    int lastId = 100;
};

TEST_F(FinPlanTest, ThePlanRowIsMadeOnceAndOnlyForAContract) {
    // Calling EnsureFinPlanRow twice leaves one row, stamped with year 2026 and a zero total. A
    // contract id with no DogRent row gets no row, and no write transaction is left open either
    // way.
    const int id = addContract();
    EnsureFinPlanRow(desk->datam().trWrite, id);
    EnsureFinPlanRow(desk->datam().trWrite, id);
    EXPECT_EQ(deptRows(id), 1);
    EXPECT_EQ(dept(id, "NY").toInt(), 2026);
    EXPECT_DOUBLE_EQ(dept(id, "Y_DUTY").toDouble(), 0);
    EnsureFinPlanRow(desk->datam().trWrite, 999);
    EXPECT_EQ(deptRows(999), 0);
    EXPECT_FALSE(desk->datam().trWrite.isActive());
}

TEST_F(FinPlanTest, SaveWritesTheRoundedPlanWithItsStamp) {
    const int id = addContract();
    EnsureFinPlanRow(desk->datam().trWrite, id);
    desk->exec(QStringLiteral("update Dept set MODIFYLEVEL = 4 where DOGRENT_ID = :id"),
               {{QStringLiteral("id"), id}});
    // Stored and read level are both 4, so the check for a save made elsewhere passes and the save
    // raises the level to 5.
    FinPlanToSave p = plan(id, 33.333, 4);
    // Amounts are rounded to two decimals on save: 33.333 becomes 33.33, 33.338 becomes 33.34, and
    // the total 400.001 becomes 400.
    p.months[11] = 33.338;
    p.total = 400.001;
    EXPECT_EQ(SaveFinPlan(desk->datam().trWrite, p, kToday, 2026), FinPlanSaveOutcome::Saved);
    EXPECT_EQ(rec->lastText(), kSaved);
    EXPECT_DOUBLE_EQ(dept(id, "M01").toDouble(), 33.33);
    EXPECT_DOUBLE_EQ(dept(id, "M12").toDouble(), 33.34);
    EXPECT_DOUBLE_EQ(dept(id, "Y_DUTY").toDouble(), 400);
    EXPECT_EQ(dept(id, "NY").toInt(), 2026);
    EXPECT_EQ(dept(id, "ONR").toString(), QStringLiteral("00"));
    // The save stamps the row with the level one above the read one, LASTUSER from CurUserId (5),
    // and LASTDATE from the real clock rather than the day passed in.
    EXPECT_EQ(dept(id, "MODIFYLEVEL").toInt(), 5);
    EXPECT_EQ(dept(id, "LASTUSER").toInt(), 5);
    EXPECT_EQ(dept(id, "LASTDATE").toDate(), sys::today());
    EXPECT_FALSE(desk->datam().trWrite.isActive());
}

TEST_F(FinPlanTest, SaveIsRefusedAndChangesNothing) {
    // Every case runs against the same row. Because each save must be refused, the row keeps the
    // values EnsureFinPlanRow gave it, so the checks after each case prove that nothing was
    // written, not even the stamp.
    const int id = addContract();
    EnsureFinPlanRow(desk->datam().trWrite, id);
    struct Case {
        const char* name;
        QDate today;
        int canModify;
        int levelRead;
        FinPlanSaveOutcome outcome;
        QString warning;
        int negativeMonth = -1;  // 1..12 a month, 0 the total made negative
    } const cases[] = {
        {"another calendar year", QDate(2027, 1, 2), 1, 0, FinPlanSaveOutcome::OtherYear,
         QStringLiteral(
             "Каландарна година=2027 г. ! Счетоводна година=2026 г. Не мога да променя финансовия план в "
             "този случай")},
        {"without rights", kToday, 0, 0, FinPlanSaveOutcome::NoRights, kNoRights},
        {"saved elsewhere since it was read", kToday, 1, 3, FinPlanSaveOutcome::ChangedElsewhere,
         QStringLiteral(
             "Финансовият план на договора е променен от друг потребител след отварянето му. Затворете "
             "прозореца и го отворете отново")},
        {"a negative month", kToday, 1, 0, FinPlanSaveOutcome::Negative,
         QStringLiteral(
             "Сумите на финансовия план не могат да бъдат отрицателни! За месец 11 е въведено -5.00"),
         11},
        {"a negative first month", kToday, 1, 0, FinPlanSaveOutcome::Negative,
         QStringLiteral(
             "Сумите на финансовия план не могат да бъдат отрицателни! За месец 1 е въведено -5.00"),
         1},
        {"a negative total", kToday, 1, 0, FinPlanSaveOutcome::Negative,
         QStringLiteral(
             "Сумите на финансовия план не могат да бъдат отрицателни! За общата сума е въведено -5.00"),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->messages.clear();
        // The right is set on the global directly rather than reloaded from Empl, so only the
        // without-rights case runs with 0.
        EmplRights.CanModify = qint16(c.canModify);
        // Only the changed-elsewhere case claims level 3 while the row still holds 0; the rest
        // read 0 and match.
        FinPlanToSave p = plan(id, 50, c.levelRead);
        // negativeMonth is 1-based, hence the minus one. A value of 0 makes the total negative,
        // and the default -1 leaves the plan as built.
        if (c.negativeMonth > 0)
            p.months[size_t(c.negativeMonth - 1)] = -5;
        else if (c.negativeMonth == 0)
            p.total = -5;
        // Each case breaks one rule only. For example, the other-year case has rights and a
        // matching level, and only its today falls in 2027 against the financial year 2026. So the
        // outcome shows which check caught it.
        EXPECT_EQ(SaveFinPlan(desk->datam().trWrite, p, c.today, 2026), c.outcome);
        // Exactly one message per refusal, compared as a one-element list.
        EXPECT_EQ(rec->texts(), QStringList{c.warning});
        EXPECT_DOUBLE_EQ(dept(id, "M01").toDouble(), 0);
        EXPECT_EQ(dept(id, "MODIFYLEVEL").toInt(), 0);
        EXPECT_TRUE(dept(id, "LASTUSER").isNull());
        EXPECT_FALSE(desk->datam().trWrite.isActive());
    }
}

TEST_F(FinPlanTest, WindowShowsTheStoredPlanAndLoadsAndSavesTheProposal) {
    // The annex date in April makes the proposal run from the annex rather than from the
    // contract's start.
    const int id = addContract(QStringLiteral(", DATE_ANEKS"), QStringLiteral(", '2026-04-16'"));
    EnsureFinPlanRow(desk->datam().trWrite, id);
    // The stored plan (80 in January and February, total 160) differs from the proposal, so
    // loading the proposal shows in the edits.
    desk->exec(QStringLiteral("update Dept set M01 = 80, M02 = 80, Y_DUTY = 160, LASTUSER = 5, LASTDATE = "
                              "'2026-02-03 10:00:00' where DOGRENT_ID = :id"),
               {{QStringLiteral("id"), id}});
    // Constructing the window reads the contract, the customer and the plan row and computes the
    // proposal; none of it may raise a message.
    TfrmFinPlanF f(id, kToday);
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Финансов план за 2026 г."));
    // The number and the employee name appear trimmed of the spaces stored around them. Dates use
    // dd.MM.yyyy, and only the date part of LASTDATE is shown.
    EXPECT_EQ(f.edNDog->text(), QStringLiteral("15/2026"));
    EXPECT_EQ(f.edDateOk->text(), QStringLiteral("01.01.2026"));
    EXPECT_TRUE(f.mmCust->toPlainText().startsWith(QStringLiteral("ИВАН ПЕТРОВ Егн: 8001010008")));
    EXPECT_EQ(f.edLastDate->text(), QStringLiteral("03.02.2026"));
    EXPECT_EQ(f.edLastUser->text(), QStringLiteral("Мария Иванова"));
    EXPECT_DOUBLE_EQ(f.edMonths[0]->value(), 80);
    EXPECT_DOUBLE_EQ(f.edTotal->value(), 160);
    EXPECT_EQ(f.edRent->text(), QStringLiteral("100.00"));
    // Only the annex panel shows: the contract has an annex date, is not ended, has no currency,
    // and its end lies after today.
    EXPECT_FALSE(f.pnlAnnex->isHidden());
    EXPECT_TRUE(f.pnlEnded->isHidden());
    EXPECT_TRUE(f.pnlCurrency->isHidden());
    EXPECT_TRUE(f.lblExpired->isHidden());

    // The proposal runs from the annex and is shown only on request.
    ASSERT_TRUE(f.proposal());
    // 850 comes from April, with 15 of its 30 days covered (50), plus May to December at 100 each
    // (800).
    EXPECT_DOUBLE_EQ(f.proposal()->yDuty, 850);
    // The proposal panel starts hidden, and the load button stays disabled while it is hidden;
    // ToggleProposal shows the panel and enables the button.
    EXPECT_TRUE(f.pnlProposal->isHidden());
    EXPECT_FALSE(f.btnLoad->isEnabled());
    f.ToggleProposal();
    EXPECT_FALSE(f.pnlProposal->isHidden());
    EXPECT_TRUE(f.btnLoad->isEnabled());
    // edProposed is zero-based, so index 3 is April.
    EXPECT_EQ(f.edProposed[3]->text(), QStringLiteral("50.00"));
    // Loading replaces every month, so January's stored 80 becomes 0 and the total takes the
    // proposal's 850.
    f.btnLoad->click();
    EXPECT_DOUBLE_EQ(f.edMonths[0]->value(), 0);
    EXPECT_DOUBLE_EQ(f.edMonths[3]->value(), 50);
    EXPECT_DOUBLE_EQ(f.edTotal->value(), 850);

    // A month changed by hand: the total follows the months.
    f.edMonths[11]->setValue(120.5);
    EXPECT_DOUBLE_EQ(f.edTotal->value(), 870.5);
    // The stored level is still 0 and the window read 0, so the first save passes.
    EXPECT_EQ(f.SavePlan(), FinPlanSaveOutcome::Saved);
    EXPECT_EQ(rec->lastText(), kSaved);
    EXPECT_DOUBLE_EQ(dept(id, "M04").toDouble(), 50);
    EXPECT_DOUBLE_EQ(dept(id, "M12").toDouble(), 120.5);
    EXPECT_DOUBLE_EQ(dept(id, "Y_DUTY").toDouble(), 870.5);
    // A second save from the same window is no save from elsewhere.
    f.edMonths[0]->setValue(10);
    EXPECT_EQ(f.SavePlan(), FinPlanSaveOutcome::Saved);
    EXPECT_EQ(dept(id, "MODIFYLEVEL").toInt(), 2);
    f.reject();
}

TEST_F(FinPlanTest, WindowRefusesANegativeMonthTypedIn) {
    const int id = addContract();
    EnsureFinPlanRow(desk->datam().trWrite, id);
    TfrmFinPlanF f(id, kToday);
    // The window is shown and made active so the key clicks reach the focused spin box.
    f.show();
    QApplication::setActiveWindow(&f);
    f.edMonths[0]->setValue(30);
    QDoubleSpinBox* november = f.edMonths[10];
    november->setFocus();
    // Selecting all makes the typed text replace the 0 rather than add to it.
    november->selectAll();
    // The spin box takes -5 but not the x, and interpretText commits the value. The total then
    // reads 30 - 5 = 25, so a negative month reaches the plan and is refused only on save.
    QTest::keyClicks(november, QStringLiteral("-5x"));
    november->interpretText();
    EXPECT_DOUBLE_EQ(f.edTotal->value(), 25);
    rec->messages.clear();
    EXPECT_EQ(f.SavePlan(), FinPlanSaveOutcome::Negative);
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral(
                  "Сумите на финансовия план не могат да бъдат отрицателни! За месец 11 е въведено -5.00")});
    // After the refusal, focus returns to the November box or to its inner line edit, putting the
    // user on the wrong amount.
    EXPECT_TRUE(f.focusWidget() == november || november->isAncestorOf(f.focusWidget()));
    // Nothing is written, not even January's valid 30, and the level stays 0.
    EXPECT_DOUBLE_EQ(dept(id, "M01").toDouble(), 0);
    EXPECT_DOUBLE_EQ(dept(id, "M11").toDouble(), 0);
    EXPECT_EQ(dept(id, "MODIFYLEVEL").toInt(), 0);
    // Mended, the plan is saved.
    november->setValue(5);
    EXPECT_EQ(f.SavePlan(), FinPlanSaveOutcome::Saved);
    EXPECT_DOUBLE_EQ(dept(id, "M11").toDouble(), 5);
    EXPECT_DOUBLE_EQ(dept(id, "Y_DUTY").toDouble(), 35);
    f.reject();
}

TEST_F(FinPlanTest, WithoutAProposalTheStoredPlanCannotBeWiped) {
    // Two contracts get no proposal: one ended with a termination date, and one whose rent covers
    // 0 months. Only the second warns when the window opens.
    struct Case {
        const char* name;
        QString columns, values;
        QString warning;
    } const cases[] = {
        {"terminated", QStringLiteral(", DATE_ZAK"), QStringLiteral(", '2026-03-31'"), QString()},
        {"months of the rent 0", QStringLiteral(", DATE_ZAK"), QStringLiteral(", null"),
         QStringLiteral(
             "Липсва броят месеци, за които се отнася наемът по договора. Не мога да изчисля финансов "
             "план")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->messages.clear();
        const int id = addContract(c.columns, c.values);
        // A case without a warning is marked ended; a case with a warning gets MONTHPAY 0 instead.
        if (c.warning.isEmpty())
            desk->exec(QStringLiteral("update DogRent set ISEND = 1 where ID = :id"),
                       {{QStringLiteral("id"), id}});
        else
            desk->exec(QStringLiteral("update DogRent set MONTHPAY = 0 where ID = :id"),
                       {{QStringLiteral("id"), id}});
        EnsureFinPlanRow(desk->datam().trWrite, id);
        // The stored May amount lets the test see whether loading touches the plan.
        desk->exec(QStringLiteral("update Dept set M05 = 70, Y_DUTY = 70 where DOGRENT_ID = :id"),
                   {{QStringLiteral("id"), id}});
        TfrmFinPlanF f(id, kToday);
        EXPECT_EQ(rec->texts(), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        EXPECT_FALSE(f.proposal());
        // The ended panel shows for the terminated contract only.
        EXPECT_EQ(f.pnlEnded->isHidden(), !c.warning.isEmpty());
        f.ToggleProposal();
        EXPECT_FALSE(f.btnLoad->isEnabled());
        // Called directly because the button is disabled; with no proposal it leaves the stored
        // months and total as they are.
        f.LoadProposal();
        EXPECT_DOUBLE_EQ(f.edMonths[4]->value(), 70);
        EXPECT_DOUBLE_EQ(f.edTotal->value(), 70);
        f.reject();
    }
}

TEST_F(FinPlanTest, WindowMarksExpiredAndCurrencyContracts) {
    const int id = addContract(QStringLiteral(", VAL, VALRENT"), QStringLiteral(", 'EUR', 51.13"));
    // The contract ended the day before kToday, so the window marks it expired; its currency and
    // currency rent come from VAL and VALRENT.
    desk->exec(QStringLiteral("update DogRent set DATE_DO = '2026-05-19' where ID = :id"),
               {{QStringLiteral("id"), id}});
    TfrmFinPlanF f(id, kToday);
    EXPECT_FALSE(f.lblExpired->isHidden());
    EXPECT_FALSE(f.pnlCurrency->isHidden());
    EXPECT_EQ(f.lblCurrency->text(), QStringLiteral("EUR"));
    EXPECT_EQ(f.lblCurrencyRent->text(), QStringLiteral("51.13"));
    // Without an annex date the annex panel stays hidden. No plan row was made before this window
    // opened.
    EXPECT_TRUE(f.pnlAnnex->isHidden());
    f.reject();
}

TEST_F(FinPlanTest, WindowWithTheProposalShownShowsItsTextsWhole) {
    const int id = addContract(QStringLiteral(", DATE_ANEKS, VAL, VALRENT"),
                               QStringLiteral(", '2026-04-16', 'EUR', 51.13"));
    TfrmFinPlanF f(id, kToday);
    f.ToggleProposal();
    // With the proposal, currency and annex panels all visible, CheckWindow must return an empty
    // list for the shown window. Anything it returns is joined into the failure message.
    const QStringList faults =
        testsupport::CheckWindow(f, QStringLiteral("contract_financial_plan_proposal"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    f.reject();
}

TEST_F(FinPlanTest, PrintFillsTheTemplateAndOpensIt) {
    const int id = addContract();
    TfrmFinPlanF f(id, kToday);
    // The template is looked for in the desk folder; without it, printing warns and opens nothing.
    f.btnPrint->click();
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral("Липсва файл FinPlan.Rtf за генериране на печат на финансов план")});
    EXPECT_TRUE(rec->openedDocuments.isEmpty());

    // Copying the template from the source tree into the desk folder lets the second print go
    // through.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/FinPlan.rtf"),
                            desk->folder + QStringLiteral("/FinPlan.rtf")));
    rec->messages.clear();
    // February's 1234.5 must appear in the output with two decimals.
    f.edMonths[1]->setValue(1234.5);
    f.btnPrint->click();
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    ASSERT_EQ(rec->openedDocuments.size(), 1);
    QFile doc(rec->openedDocuments.front());
    // The output is written as FinPlan.Doc. The checks that no "<<" remains and that the amount
    // and start date appear show that the template's fields were filled.
    EXPECT_TRUE(doc.fileName().endsWith(QStringLiteral("FinPlan.Doc")));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QByteArray text = doc.readAll();
    EXPECT_FALSE(text.contains("<<"));
    EXPECT_TRUE(text.contains("1234.50"));
    EXPECT_TRUE(text.contains("01.01.2026"));
    f.reject();

    // FinPlanPrintValues is checked on its own. It returns name=value strings: c1 year through c6
    // customer name, then m1 to m12 and mAll, 6 + 12 + 1 = 19 in all.
    FinPlanContract c;
    c.nDog = QStringLiteral("15/2026");
    c.terms.dateOk = QDate(2026, 1, 1);
    c.terms.dateDo = QDate(2027, 12, 31);
    c.terms.rent = 100;
    // Value-initialised to zeros, so only January carries an amount.
    std::array<double, 12> months{};
    months[0] = 7.5;
    const QStringList values = FinPlanPrintValues(c, QStringLiteral("ИВАН"), months, 7.5, 2026);
    EXPECT_EQ(values.mid(0, 7), (QStringList{QStringLiteral("c1=2026"), QStringLiteral("c2=15/2026"),
                                             QStringLiteral("c3=01.01.2026"), QStringLiteral("c4=31.12.2027"),
                                             QStringLiteral("c5=100.00"), QStringLiteral("c6=ИВАН"),
                                             QStringLiteral("m1=7.50")}));
    EXPECT_EQ(values.last(), QStringLiteral("mAll=7.50"));
    EXPECT_EQ(values.size(), 19);
}

}  // namespace
