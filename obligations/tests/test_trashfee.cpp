/*
 * These tests cover the yearly trash-fee recalculation, its launch window and its settings window,
 * on a database seeded by ObligationsTest. The fixture inserts Taxes rows with a due of 10 in each
 * month plus dated credit lines in Oper. It then calls RunTrashCalculation on the write
 * transaction and reads back the twelve dues and the TRASHCALCULATEDATE stamp as one string. With
 * the 5 percent discount, an obligation whose net credits from February to the end of March reach
 * 114 of a yearly 120 gets 114 in March and zero afterwards; others get the yearly sum as four
 * instalments. TfrmTrashCalculateF gates the run by date and asks for confirmation. TfrmTrashAutoF
 * writes its settings to Cfg and to InstitutionConfig together.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "obligations/frmtrash.h"
#include "obligations/tests/obligationsfixture.h"
#include "obligations/trashfee.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "rent/payment/rentposting.h"
#include "tests/support/keyboard.h"
#include "tests/support/testsupport.h"

namespace {

using obligationstest::ObligationsTest;

// Kind ids registered in SetUp; only obligations of kTrashKind are recalculated in the cases
// below, and the kWaterKind case stays untouched.
constexpr int kTrashKind = 1;
constexpr int kWaterKind = 2;

class TrashFeeTest : public ObligationsTest {
  protected:
    // Fixes the working year and sets the discount percent on every VidTax row; 5 percent of a
    // yearly 120 gives the discounted sum 114 used throughout.
    void SetUp() override {
        ObligationsTest::SetUp();
        exec(QStringLiteral("update Cfg set NYEAR = 2026"));
        addKind(kTrashKind, QStringLiteral("Такса битови отпадъци"), false, true);
        addKind(kWaterKind, QStringLiteral("Вода"), false, false);
        exec(QStringLiteral("update VidTax set TRASHDISCOUNTPERC = 5"));
    }

    // An obligation with its receivable partida (the id given) and dues of 10 in every month.
    int addObligation(int partid, double yearSuma, int kind = kTrashKind, int regType = 1, int valid = 1,
                      const QString& stamp = QString()) {
        // Ids count up from 1 in each test, so the second obligation added gets ID 2, which the
        // trigger in the failure test relies on.
        const int id = ++lastId_;
        // A regType of 4 is stored with DOG_ID 0 and any other with 77; an empty stamp is stored
        // as NULL.
        exec(QStringLiteral(
                 "insert into Taxes (ID, DOG_ID, CUST_ID, VIDTAX, REGTYPE, ISVALID, CODEANSR, PARTIDR, "
                 "YEARSUMA, D1, D2, D3, D4, D5, D6, D7, D8, D9, D10, D11, D12, TRASHCALCULATEDATE) "
                 "values (:id, :dog, 5, :kind, :rt, :valid, :ar, :p, :ys, 10, 10, 10, 10, 10, 10, "
                 "10, 10, 10, 10, 10, 10, :stamp)"),
             {{QStringLiteral("id"), id},
              {QStringLiteral("dog"), regType == 4 ? 0 : 77},
              {QStringLiteral("kind"), kind},
              {QStringLiteral("rt"), regType},
              {QStringLiteral("valid"), valid},
              {QStringLiteral("ar"), ar},
              {QStringLiteral("p"), partid},
              {QStringLiteral("ys"), yearSuma},
              {QStringLiteral("stamp"),
               stamp.isEmpty() ? fb::Value() : fb::Value(QDate::fromString(stamp, Qt::ISODate))}});
        return id;
    }
    // A credit line on a partida of an account, dated.
    void credit(int partid, const QString& date, double value, int account = 0) {
        // Every credit is written with NY 2026 and NM 1, whatever its DATE_R, so the January and
        // March cases differ only in DATE_R; their different outcomes show the recalculation goes
        // by that date. Account 0 means ar.
        exec(QStringLiteral("insert into Oper (ID, NY, NM, KTCODEANS, KTPARTY_ID, DATE_R, NVALUE) values "
                            "(gen_id(GEN_OPER_ID, 1), 2026, 1, :a, :p, :d, :v)"),
             {{QStringLiteral("a"), account ? account : ar},
              {QStringLiteral("p"), partid},
              {QStringLiteral("d"), QDate::fromString(date, Qt::ISODate)},
              {QStringLiteral("v"), value}});
    }
    // The twelve dues joined by "|" (two decimals), then the stamp.
    QString dues(int id) {
        // A separate read-committed transaction sees what the procedure committed; a missing row
        // reads as "none", and a NULL stamp as "-".
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, QStringLiteral("select * from Taxes where ID = :id"));
        q.bind(QStringLiteral("id"), id).exec();
        if (!q.next())
            return QStringLiteral("none");
        QStringList out;
        for (int m = 1; m <= 12; ++m)
            out << QString::number(q.value(QStringLiteral("D%1").arg(m)).toDouble(), 'f', 2);
        const fb::Value stamp = q.value(QStringLiteral("TRASHCALCULATEDATE"));
        out << (stamp.isNull() ? QStringLiteral("-") : stamp.toDate().toString(Qt::ISODate));
        tr.commit();
        return out.join(QLatin1Char('|'));
    }
    // Runs the procedure on datam->trWrite, the transaction the windows use as well.
    void run() { RunTrashCalculation(datam->trWrite); }

    int lastId_ = 0;
};

// The shared progress window of the run, as start-up creates it.
struct SharedGauge {
    // Creates FGauge for the scope, so the window tests can check that each run leaves it hidden.
    SharedGauge() { CreateFGauge(); }
    ~SharedGauge() { FreeFGauge(); }
};

// The day of the run: the test's day, on which the procedure stamps the obligations.
const QDate kRunDay(2026, 4, 7);
// The stamp expected on every obligation recalculated under kRunDay.
QString today() {
    return kRunDay.toString(Qt::ISODate);
}

// The seeded dues with none changed.
const QString kUntouched =
    QStringLiteral("10.00|10.00|10.00|10.00|10.00|10.00|10.00|10.00|10.00|10.00|10.00|10.00");
// Discounted: January and February keep 10, March holds the whole 114, and the remaining months
// are zero.
const QString kDiscounted = QStringLiteral("10.00|10.00|114.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00");
// Quarters: the yearly 120 split as 30 into months 3, 6, 9 and 11, with January and February kept
// at 10.
const QString kQuarters = QStringLiteral("10.00|10.00|30.00|0.00|0.00|30.00|0.00|0.00|30.00|0.00|30.00|0.00");

TEST_F(TrashFeeTest, RecalculationGivesTheDiscountToWhoPaidByTheEndOfMarchAndQuartersToTheOthers) {
    // Fixing today makes the stamp written by the procedure predictable.
    const sys::ScopedToday day(kRunDay);
    struct Case {
        const char* what;
        double yearSuma;
        std::vector<std::pair<const char*, double>> credits;  // on the obligation's partida
        int kind = kTrashKind;
        int regType = 1;
        int valid = 1;
        QString stamp;
        QString expected;  // the dues; the stamp is checked apart
        // False means the row must keep its seeded dues and its own stamp, or "-" when it had
        // none.
        bool recalculated = true;
    };
    // Worked numbers: 60 + 54 = 114 reaches the discount, while 113.99 falls a cent short; a
    // payment of 114 followed by its -114 storno nets to 0; 100.01 / 4 gives 25.00 three times and
    // 100.01 - 75.00 = 25.01 last.
    const std::vector<Case> cases = {
        {"paid the discounted sum in February",
         120,
         {{"2026-02-15", 114}},
         kTrashKind,
         1,
         1,
         {},
         kDiscounted},
        {"paid it in two parts, the last on 31 March",
         120,
         {{"2026-02-01", 60}, {"2026-03-31", 54}},
         kTrashKind,
         1,
         1,
         {},
         kDiscounted},
        {"paid the whole year's fee", 120, {{"2026-03-10", 120}}, kTrashKind, 1, 1, {}, kDiscounted},
        {"paid a cent less", 120, {{"2026-03-10", 113.99}}, kTrashKind, 1, 1, {}, kQuarters},
        {"paid after 31 March", 120, {{"2026-04-01", 114}}, kTrashKind, 1, 1, {}, kQuarters},
        {"paid in January", 120, {{"2026-01-31", 114}}, kTrashKind, 1, 1, {}, kQuarters},
        {"a payment taken back by its storno",
         120,
         {{"2026-02-10", 114}, {"2026-03-01", -114}},
         kTrashKind,
         1,
         1,
         {},
         kQuarters},
        {"no payment", 120, {}, kTrashKind, 1, 1, {}, kQuarters},
        {"the cents left over go to the last instalment",
         100.01,
         {},
         kTrashKind,
         1,
         1,
         {},
         QStringLiteral("10.00|10.00|25.00|0.00|0.00|25.00|0.00|0.00|25.00|0.00|25.01|0.00")},
        {"an obliged person's obligation", 120, {{"2026-03-20", 114}}, kTrashKind, 4, 1, {}, kDiscounted},
        {"recalculated in an earlier year",
         120,
         {},
         kTrashKind,
         1,
         1,
         QStringLiteral("2025-03-31"),
         kQuarters},
        {"no yearly fee", 0, {{"2026-02-15", 114}}, kTrashKind, 1, 1, {}, kUntouched, false},
        {"an obligation of another kind",
         120,
         {{"2026-02-15", 114}},
         kWaterKind,
         1,
         1,
         {},
         kUntouched,
         false},
        {"an obligation not yet valid", 120, {}, kTrashKind, 1, 0, {}, kUntouched, false},
        {"recalculated already this year",
         120,
         {},
         kTrashKind,
         1,
         1,
         QStringLiteral("2026-03-28"),
         kUntouched,
         false},
    };
    std::vector<int> ids;
    int partid = 500;
    // Each case gets its own partida, from 501 upwards, so credits never cross between cases.
    for (const Case& c : cases) {
        ++partid;
        ids.push_back(addObligation(partid, c.yearSuma, c.kind, c.regType, c.valid, c.stamp));
        for (const auto& [date, value] : c.credits) credit(partid, QString::fromLatin1(date), value);
    }
    // A credit of another account on a partida id of the same number is no payment of the fee.
    const int other = addObligation(++partid, 120);
    credit(partid, QStringLiteral("2026-02-15"), 114, plain);

    run();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The expected stamp is the run day when recalculated, otherwise whatever the case seeded.
        const QString stamp = c.recalculated ? today() : (c.stamp.isEmpty() ? QStringLiteral("-") : c.stamp);
        EXPECT_EQ(dues(ids[i]), c.expected + QLatin1Char('|') + stamp) << c.what;
    }
    EXPECT_EQ(dues(other), kQuarters + QLatin1Char('|') + today());

    // A second run in the same year changes nothing, although a payment came meanwhile.
    credit(510, QStringLiteral("2026-03-30"), 114);
    // A snapshot of ID, MODIFYLEVEL, D3 and D11 for every row, which the second run must leave
    // identical.
    const QString before =
        text(QStringLiteral("select list(ID || ':' || MODIFYLEVEL || ':' || D3 || ':' || D11, "
                            "',') from (select * from Taxes order by ID)"));
    run();
    EXPECT_EQ(
        text(QStringLiteral("select list(ID || ':' || MODIFYLEVEL || ':' || D3 || ':' || D11, ',') from "
                            "(select * from Taxes order by ID)")),
        before);
}

// A year's books still open in the next calendar year: the stamp is the year's last day, so
// that the run still counts as this year's.
TEST_F(TrashFeeTest, ARunAfterTheYearStampsItsLastDay) {
    const int id = addObligation(701, 120);
    // Today lies in the next calendar year while the working year is still open; the stamp is the
    // working year's last day, and the second run leaves the obligation as it was.
    const sys::ScopedToday day(QDate(2027, 1, 15));
    run();
    EXPECT_EQ(dues(id), kQuarters + QStringLiteral("|2026-12-31"));
    run();
    EXPECT_EQ(dues(id), kQuarters + QStringLiteral("|2026-12-31"));
}

TEST_F(TrashFeeTest, TheRecalculationRunsFromThe25thOfMarchToTheEndOfTheYear) {
    // Days before March get the wrong-month refusal; 1 and 24 March and 24 December get the
    // wrong-date refusal; 25 March through the end of April, and 25 and 31 December, return an
    // empty string, meaning the run may go ahead.
    const std::vector<std::pair<QDate, QString>> cases = {
        {QDate(2026, 1, 1), kTrashWrongMonth},  {QDate(2026, 1, 31), kTrashWrongMonth},
        {QDate(2026, 2, 25), kTrashWrongMonth}, {QDate(2026, 2, 28), kTrashWrongMonth},
        {QDate(2026, 3, 24), kTrashWrongDate},  {QDate(2026, 3, 1), kTrashWrongDate},
        {QDate(2026, 12, 24), kTrashWrongDate}, {QDate(2026, 3, 25), QString()},
        {QDate(2026, 3, 31), QString()},        {QDate(2026, 4, 30), QString()},
        {QDate(2026, 12, 25), QString()},       {QDate(2026, 12, 31), QString()},
    };
    for (const auto& [day, refusal] : cases)
        EXPECT_EQ(TrashRecalculationRefusal(day), refusal) << day.toString(Qt::ISODate).toStdString();
}

TEST_F(TrashFeeTest, RecalculationWindowGatesConfirmsRunsAndTellsTheOutcome) {
    // One paid and one unpaid obligation; only the unpaid one is checked, because kQuarters shows
    // whether a run happened.
    addObligation(601, 120);
    credit(601, QStringLiteral("2026-02-15"), 114);
    const int unpaid = addObligation(602, 120);
    const SharedGauge gauge;
    struct Case {
        const char* what;
        QDate day;
        std::optional<ui::Answer> answer;  // to the confirmation, when it is asked
        QString lastMessage;
        bool runs;
    };
    // The cases share the database in order, with the only run last, so every earlier case sees
    // the unpaid obligation untouched.
    const std::vector<Case> cases = {
        {"in February", QDate(2026, 2, 26), std::nullopt, kTrashWrongMonth, false},
        {"on 24 March", QDate(2026, 3, 24), std::nullopt, kTrashWrongDate, false},
        {"not confirmed", QDate(2026, 3, 25), ui::Answer::No, kTrashConfirm, false},
        {"cancelled", QDate(2026, 3, 25), ui::Answer::Cancel, kTrashConfirm, false},
        {"confirmed", QDate(2026, 3, 31), ui::Answer::Yes, kTrashRecalculated, true},
    };
    for (const Case& c : cases) {
        TfrmTrashCalculateF f;
        // The window asks workstationDay for the day to gate on, so each case injects its own.
        f.workstationDay = [&c] { return c.day; };
        rec->messages.clear();
        // An answer is queued only when the confirmation is expected to be asked.
        if (c.answer)
            rec->answers.push_back(*c.answer);
        f.show();
        QApplication::setActiveWindow(&f);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        // The run button has the focus when the window opens, so Enter triggers it.
        EXPECT_EQ(testsupport::focusedButtonText(), QStringLiteral("Изпълни преизчисленията на такса смет"));
        testsupport::pressEnter();  // Enter runs it
        EXPECT_EQ(rec->lastText(), c.lastMessage) << c.what;
        // A refusal shows one message; an answered confirmation shows one more only when the run
        // goes through and reports its outcome.
        EXPECT_EQ(rec->messages.size(), c.answer ? 1 + (c.runs ? 1 : 0) : 1) << c.what;
        EXPECT_EQ(dues(unpaid).startsWith(kQuarters), c.runs) << c.what;
        // After every outcome the window stays open, no write transaction is left active and the
        // gauge is hidden.
        EXPECT_TRUE(f.isVisible()) << c.what;
        EXPECT_FALSE(datam->trWrite.isActive()) << c.what;
        EXPECT_FALSE(FGauge->isVisible()) << c.what;
    }
}

TEST_F(TrashFeeTest, AFailedRecalculationWritesNothingAndClosesTheProgressWindow) {
    const int first = addObligation(701, 120);
    addObligation(702, 120);
    // The second obligation's update fails inside the procedure, after the first was recalculated.
    exec(QStringLiteral("create exception E_TEST_TRASH 'отказ'"));
    // The trigger raises only for ID 2, the second obligation added, so the failure comes after
    // the first row was already updated.
    exec(
        QStringLiteral("create trigger T_TEST_TRASH for Taxes before update as begin if (new.ID = 2) then "
                       "exception E_TEST_TRASH; end"));
    const SharedGauge gauge;
    TfrmTrashCalculateF f;
    f.workstationDay = [] { return QDate(2026, 3, 31); };
    f.show();
    f.Run();
    // Two messages: the confirmation, then an error carrying the exception's text.
    ASSERT_EQ(rec->messages.size(), 2);
    EXPECT_EQ(rec->messages.at(0).text, kTrashConfirm);
    EXPECT_TRUE(rec->lastText().contains(QStringLiteral("отказ"))) << rec->lastText().toStdString();
    // The first obligation keeps its seeded dues and has no stamp, so its update did not survive
    // the failure.
    EXPECT_EQ(dues(first), kUntouched + QStringLiteral("|-"));
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_FALSE(FGauge->isVisible());
}

TEST_F(TrashFeeTest, SettingsAreWrittenByTheChoiceAndTakenByTheNextRentPayment) {
    // Seeds the settings as switched on, with promille 12.5, account ar7 and the DDS flag, and
    // loads them into InstitutionConfig so that the window opens with them.
    exec(QStringLiteral("update Cfg set HasTrashAuto = 1, TrashAutoPromil = 12.5, CodeAnsTrashAcc = :a, "
                        "HasTrashDds = 1"),
         {{QStringLiteral("a"), ar7}});
    ASSERT_TRUE(datam->LoadInstitutionConfig());
    // Casting to numeric(9,2) formats the promille with two decimals, as in "7.50".
    const auto stored = [this] {
        return text(
            QStringLiteral("select HasTrashAuto || '|' || cast(TrashAutoPromil as numeric(9,2)) || '|' "
                           "|| CodeAnsTrashAcc || '|' || HasTrashDds from Cfg"));
    };
    {
        // The window opens with what is stored; "НЕ" empties and closes the fields.
        TfrmTrashAutoF f;
        EXPECT_EQ(f.cbCharged->currentText(), QStringLiteral("ДА"));
        EXPECT_DOUBLE_EQ(f.edPromil->value(), 12.5);
        EXPECT_EQ(ComboCodeOr(f.cbAccount, 0), ar7);
        EXPECT_EQ(f.cbDds->currentText(), QStringLiteral("Облагаеми сделки"));
        // Index 0 is "НЕ": it disables the promille and account fields and clears the account and
        // DDS selections.
        f.cbCharged->setCurrentIndex(0);
        EXPECT_FALSE(f.edPromil->isEnabled());
        EXPECT_FALSE(f.cbAccount->isEnabled());
        EXPECT_EQ(f.cbAccount->currentIndex(), -1);
        EXPECT_EQ(f.cbDds->currentIndex(), -1);
        // Enter saves.
        f.show();
        QApplication::setActiveWindow(&f);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.cbCharged->setFocus();
        testsupport::pressEnter();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    // Saving "НЕ" zeroes all four Cfg fields, and InstitutionConfig follows at once.
    EXPECT_EQ(stored(), QStringLiteral("0|0.00|0|0"));
    EXPECT_EQ(InstitutionConfig.RHasTrashAuto, 0);
    EXPECT_EQ(InstitutionConfig.RTrashAutoPromil, 0);
    EXPECT_EQ(InstitutionConfig.RCodeAnsTrashAcc, 0);

    {
        // "ДА" brings the stored values back (none now) and may be saved with promille 0 and no account.
        TfrmTrashAutoF f;
        // Index 1 is "ДА"; with nothing stored, the account stays unselected, the DDS choice falls
        // back to its first entry, and saving with promille 0 is accepted.
        f.cbCharged->setCurrentIndex(1);
        EXPECT_TRUE(f.edPromil->isEnabled());
        EXPECT_EQ(f.cbAccount->currentIndex(), -1);
        EXPECT_EQ(f.cbDds->currentText(), QStringLiteral("Освободени сделки"));
        f.Save();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_EQ(stored(), QStringLiteral("1|0.00|0|0"));
    {
        TfrmTrashAutoF f;
        f.cbCharged->setCurrentIndex(1);
        f.edPromil->setValue(7.5);
        ASSERT_TRUE(SelectComboCode(f.cbAccount, ar7));
        f.cbDds->setCurrentIndex(1);
        f.Save();
    }
    // A save with index 1 on the DDS combo stores the DDS flag as 1.
    EXPECT_EQ(stored(), QStringLiteral("1|7.50|%1|1").arg(ar7));
    // Without a restart: the next rent payment's fee is by the new promille.
    EXPECT_EQ(InstitutionConfig.RHasTrashAuto, 1);
    EXPECT_EQ(InstitutionConfig.RCodeAnsTrashAcc, ar7);
    EXPECT_EQ(InstitutionConfig.RHasTrashDDS, 1);
    // The fee is 200 × 7.5 / 1000 = 1.5, taken from InstitutionConfig without a reload.
    EXPECT_DOUBLE_EQ(TrashFeeOfValue(200), 1.5);
}

// The Cfg trigger makes every save fail. The dialog must not be accepted, the error text must be
// shown, InstitutionConfig must keep the zeros loaded from Cfg, and no write transaction may be
// left open.
TEST_F(TrashFeeTest, ADatabaseErrorKeepsTheSettingsWindowOpenAndTheConfigurationAsItWas) {
    // Loading first makes InstitutionConfig match the stored Cfg, so the checks below show that
    // the failed save changed nothing.
    ASSERT_TRUE(datam->LoadInstitutionConfig());
    exec(QStringLiteral("create exception E_TEST_CFG 'отказ на записа'"));
    exec(
        QStringLiteral("create trigger T_TEST_CFG for Cfg before update as begin exception E_TEST_CFG; end"));
    TfrmTrashAutoF f;
    f.cbCharged->setCurrentIndex(1);
    f.edPromil->setValue(9);
    rec->messages.clear();
    f.Save();
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_TRUE(rec->lastText().contains(QStringLiteral("отказ на записа"))) << rec->lastText().toStdString();
    EXPECT_EQ(InstitutionConfig.RTrashAutoPromil, 0);
    EXPECT_EQ(InstitutionConfig.RHasTrashAuto, 0);
    EXPECT_FALSE(datam->trWrite.isActive());
}

TEST_F(TrashFeeTest, SettingsWindowOffersAccountsWithoutPartidasOfCharacterZeroOrTwo) {
    // A new account of character 2 without partidas is created; it must be offered together with
    // ar7, while plain (character 1) and ar (with partidas) are left out.
    const int two = addAccount(QStringLiteral("4981"), QString(), QStringLiteral("Разчети"), 2);
    TfrmTrashAutoF f;
    QList<int> offered;
    for (int i = 0; i < f.cbAccount->count(); ++i) offered << f.cbAccount->itemData(i).toInt();
    EXPECT_TRUE(offered.contains(ar7));
    EXPECT_TRUE(offered.contains(two));
    EXPECT_FALSE(offered.contains(plain));  // character 1
    EXPECT_FALSE(offered.contains(ar));     // with partidas
}

}  // namespace
