// The month's plan amount of contracts in foreign currency: the amount rule, the computation
// over the contracts with the day's rates, and the write into the plans.

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "foundation/data/datam.h"
#include "platform/grid/gridview.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/mass/currencyplans.h"
#include "rent/contract/mass/frmdogrentvalf.h"
#include "tests/support/deskfixture.h"
#include "tests/support/windowcheck.h"

namespace {

// Tests the amount a foreign-currency rent contract adds to one month's financial plan, and the
// path from stored contracts to stored plans. CurrencyInstallment is first checked alone against a
// table of cases. The fixture then seeds a tenant, five contracts, their plan rows and the day's
// rates. The tests feed ReadCurrencyContracts into ComputeCurrencyInstallments on the read
// transaction and pass the resulting rows to ApplyCurrencyInstallments on the write transaction.
// The scoped recording UI keeps each message shown so the tests can read it back. The last test
// drives the same steps through the buttons of the TfrmDogRentValF window.
const QDate kDay(2026, 4, 16);  // April: 30 days
// The message shown after a write that succeeded; the window test expects the same text after its
// write button.
const QString kUpdated = QStringLiteral("Финансовите планове са актуализирани");

// Each expected amount is rent times rate times rateFor, scaled by the contract's days inside the
// month of day over that month's days, and rounded to cents. For example, an end on 10 April gives
// 90 × 1.95583 × 10 / 30 = 58.6749, so 58.67; leap February from the 15th gives 29 × 2 × 15 / 29 =
// 30. Only the month of day matters: the last leap case passes the 1st and still counts the 29th
// alone.
TEST(CurrencyInstallment, CountsTheMonthsRealDays) {
    struct Case {
        const char* name;
        double valRent;
        double rate;
        int rateFor;
        QDate dateOk, dateDo, day;
        double expected;
    };
    const Case cases[] = {
        {"whole month", 100, 1.95583, 1, {2026, 1, 1}, {2027, 12, 31}, kDay, 195.58},
        {"from the 16th of a 30-day month", 200, 1.8, 1, {2026, 4, 16}, {2027, 4, 15}, kDay, 180.00},
        {"ending on the 10th", 90, 1.95583, 1, {2025, 1, 1}, {2026, 4, 10}, kDay, 58.67},
        {"ended before the month", 90, 1.95583, 1, {2025, 1, 1}, {2026, 3, 31}, kDay, 0},
        {"starting after the month", 90, 1.95583, 1, {2026, 5, 1}, {2027, 3, 31}, kDay, 0},
        {"coefficient multiplies", 10, 1.2, 100, {2026, 1, 1}, {2026, 12, 31}, kDay, 1200.00},
        {"leap February whole", 29, 2, 1, {2028, 1, 1}, {2028, 12, 31}, {2028, 2, 10}, 58.00},
        {"leap February from the 15th", 29, 2, 1, {2028, 2, 15}, {2028, 12, 31}, {2028, 2, 10}, 30.00},
        {"leap February last day only", 29, 2, 1, {2028, 2, 29}, {2028, 12, 31}, {2028, 2, 1}, 2.00},
        {"no end date covers nothing", 100, 2, 1, {2026, 1, 1}, QDate(), kDay, 0},
        {"negative rent gives 0", -100, 2, 1, {2026, 1, 1}, {2026, 12, 31}, kDay, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null end date and a negative rent both give 0, not an error.
        EXPECT_DOUBLE_EQ(CurrencyInstallment(c.valRent, {c.rate, c.rateFor}, c.dateOk, c.dateDo, c.day),
                         c.expected);
    }
}

// Each test gets a new desk database holding tenant 3, five contracts that cover each case of
// April, 2026 plans of 10 a month with Y_DUTY 120 and MODIFYLEVEL 2, and EUR and USD rates on kDay
// only.
class CurrencyPlansTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desk = std::make_unique<testsupport::DeskFixture>();
        desk->exec(QStringLiteral(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) values (3, 0, '8001010008', 'ИВАН "
            "ПЕТРОВ', 'ул. Главна 5')"));
        // Id, currency, rent in currency, start, end, terminated.
        addContract(101, "EUR", 100, "2026-01-01", "2027-12-31", 0);
        // 102 starts mid-April, so it pays 15 of 30 days: 200 × 1.8 × 15 / 30 = 180.
        addContract(102, "USD", 200, "2026-04-16", "2027-04-15", 0);
        // 103 ends on 10 April and is terminated (ISEND 1), yet it still gets its April share.
        addContract(103, "EUR", 90, "2025-01-01", "2026-04-10", 1);
        // 104 is in the home currency: ISVAL is 0, and it is neither listed nor written.
        addContract(104, "BGL", 0, "2026-01-01", "2027-12-31", 0);
        // 105 ended in March, so its April amount is 0. It also has no Dept row, which the write
        // has to create.
        addContract(105, "USD", 50, "2026-01-01", "2026-03-31", 0);
        // Plans of 10 a month, except 105 which has none yet.
        for (int id : {101, 102, 103, 104})
            desk->exec(
                QStringLiteral("insert into Dept (DOGRENT_ID, NY, M01, M02, M03, M04, M05, M06, M07, M08, "
                               "M09, M10, M11, M12, Y_DUTY, MODIFYLEVEL) values (:id, 2026, 10, 10, 10, "
                               "10, 10, 10, 10, 10, 10, 10, 10, 10, 120, 2)"),
                {{QStringLiteral("id"), id}});
        addRate("EUR", kDay, 1.95583);
        addRate("USD", kDay, 1.8);
    }
    // Inserts a contract for tenant 3 with a home rent of 100 paid monthly. ISVAL is derived from
    // the code and is 0 only for BGL. The number is "<id>/2026", which the rows report as nDog.
    void addContract(int id, const char* val, double valRent, const char* from, const char* to, int isEnd) {
        desk->exec(
            QStringLiteral("insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, RENT, MONTHPAY, CUST_ID, "
                           "ISVALID, ISEND, ISVAL, VAL, VALRENT) values (:id, :n, :ok, :do, 100, 1, 3, 1, "
                           ":isend, :isval, :val, :valrent)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("n"), QStringLiteral("%1/2026").arg(id)},
             {QStringLiteral("ok"), QDate::fromString(QString::fromLatin1(from), Qt::ISODate)},
             {QStringLiteral("do"), QDate::fromString(QString::fromLatin1(to), Qt::ISODate)},
             {QStringLiteral("isend"), isEnd},
             {QStringLiteral("isval"), QString::fromLatin1(val) == QStringLiteral("BGL") ? 0 : 1},
             {QStringLiteral("val"), QString::fromLatin1(val)},
             {QStringLiteral("valrent"), valRent}});
    }
    // Stores one rate for a currency and day with RATE_FOR 1. Ids come from the
    // GEN_CURRENCYRATE_ID generator, so a test can add more rates after SetUp.
    void addRate(const char* val, const QDate& day, double rate) {
        desk->exec(QStringLiteral("insert into CurrencyRate (ID, CODEVAL, RATE_DATE, RATE_FOR, RATE) values "
                                  "(gen_id(GEN_CURRENCYRATE_ID, 1), :val, :day, 1, :rate)"),
                   {{QStringLiteral("val"), QString::fromLatin1(val)},
                    {QStringLiteral("day"), day},
                    {QStringLiteral("rate"), rate}});
    }
    // Reads one column of a contract's plan row. The column name is pasted into the SQL, so only
    // the fixed names used in these tests belong there.
    double dept(int id, const char* column) {
        return desk
            ->scalar(
                QStringLiteral("select %1 from Dept where DOGRENT_ID = :id").arg(QString::fromLatin1(column)),
                {{QStringLiteral("id"), id}})
            .toDouble();
    }
    // Every month, total and level of every plan, to see that nothing was written.
    QString plans() {
        QString all;
        for (int id : {101, 102, 103, 104, 105}) {
            all += QString::number(id) + QLatin1Char(':');
            for (const char* c : {"M01", "M03", "M04", "M05", "Y_DUTY", "MODIFYLEVEL"})
                all += QString::number(dept(id, c)) + QLatin1Char(' ');
        }
        // The row count is appended so that a refusal which only inserted 105's plan row would
        // still change the snapshot.
        return all + desk->scalar(QStringLiteral("select count(*) from Dept")).toString();
    }
    // Computes for a day on the read transaction and checks the outcome. It also checks that the
    // missing-rate list is filled exactly when the outcome is MissingRates.
    std::vector<CurrencyInstallmentRow> compute(const QDate& day, CurrencyComputeOutcome expected) {
        fb::Transaction& tr = desk->datam().trRead;
        std::vector<CurrencyInstallmentRow> rows;
        QStringList missing;
        EXPECT_EQ(ComputeCurrencyInstallments(tr, ReadCurrencyContracts(tr), day, rows, missing), expected);
        EXPECT_EQ(missing.isEmpty(), expected != CurrencyComputeOutcome::MissingRates);
        return rows;
    }

    // Records the messages the code shows, which the tests read through lastText.
    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
};

TEST_F(CurrencyPlansTest, ARunWritesTheMonthOfEveryForeignContractAndItsTotal) {
    const std::vector<CurrencyInstallmentRow> rows = compute(kDay, CurrencyComputeOutcome::Computed);
    ASSERT_EQ(rows.size(), 4u);  // the home-currency contract is not listed
    // Rows come in contract order, so index 1 is 102. month is the month of the day, and rateDate
    // is the day whose rate was used.
    EXPECT_EQ(rows[1].nDog, QStringLiteral("102/2026"));
    EXPECT_EQ(rows[1].val, QStringLiteral("USD"));
    EXPECT_EQ(rows[1].month, 4);
    EXPECT_DOUBLE_EQ(rows[1].currRate, 1.8);
    EXPECT_EQ(rows[1].rateDate, kDay);

    // The working year 2026 matches kDay's year. The write must finish with trWrite no longer
    // active.
    EXPECT_EQ(ApplyCurrencyInstallments(desk->datam().trWrite, rows, 2026), CurrencyApplyOutcome::Applied);
    EXPECT_EQ(rec->lastText(), kUpdated);
    EXPECT_FALSE(desk->datam().trWrite.isActive());
    struct Expected {
        int id;
        double m04, m03, yDuty;
        int level;
    };
    // Y_DUTY changes month for month: 120 − 10 + 195.58 = 305.58 for 101. MODIFYLEVEL rises from 2
    // to 3 for each plan written, and 105's new row starts at 1.
    const Expected expected[] = {
        {101, 195.58, 10, 305.58, 3},
        {102, 180.00, 10, 290.00, 3},
        {103, 58.67, 10, 168.67, 3},  // terminated, computed like a running one
        {104, 10, 10, 120, 2},        // home currency: untouched
        {105, 0, 0, 0, 1},            // its plan row made for the write
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        EXPECT_DOUBLE_EQ(dept(e.id, "M04"), e.m04);
        EXPECT_DOUBLE_EQ(dept(e.id, "M03"), e.m03);
        EXPECT_DOUBLE_EQ(dept(e.id, "Y_DUTY"), e.yDuty);
        EXPECT_EQ(int(dept(e.id, "MODIFYLEVEL")), e.level);
    }
}

// The rows of both computations are written in one call, so 101 appears at indexes 0 and 4 and 102
// at 1 and 5. The later April row of 101 (100 × 2 = 200) replaces the 333.336 set on the earlier
// one. 102's 77.004 is stored as 77.00, which gives Y_DUTY 120 − 10 + 77 = 187. MODIFYLEVEL of 101
// goes from 2 to 4, once for each of its rows.
TEST_F(CurrencyPlansTest, CorrectedAmountsAreWrittenRoundedAndTheLastRowOfAMonthWins) {
    addRate("EUR", QDate(2026, 4, 20), 2.0);
    addRate("USD", QDate(2026, 4, 20), 2.0);
    std::vector<CurrencyInstallmentRow> rows = compute(kDay, CurrencyComputeOutcome::Computed);
    std::vector<CurrencyInstallmentRow> later = compute(QDate(2026, 4, 20), CurrencyComputeOutcome::Computed);
    rows.insert(rows.end(), later.begin(), later.end());
    ASSERT_EQ(rows.size(), 8u);
    rows[0].bglRent = 333.336;  // overwritten by the later row of 101
    rows[5].bglRent = 77.004;   // 102 corrected by the user
    EXPECT_EQ(ApplyCurrencyInstallments(desk->datam().trWrite, rows, 2026), CurrencyApplyOutcome::Applied);
    EXPECT_DOUBLE_EQ(dept(101, "M04"), 200.00);
    EXPECT_DOUBLE_EQ(dept(102, "M04"), 77.00);
    EXPECT_DOUBLE_EQ(dept(102, "Y_DUTY"), 187.00);
    EXPECT_EQ(int(dept(101, "MODIFYLEVEL")), 4);
}

// With the USD rates gone, no rows come back even for the EUR contracts. The missing list holds
// one line for each USD contract (102 and 105), with the day written as dd.MM.yyyy.
TEST_F(CurrencyPlansTest, AMissingRateStopsTheWholeComputationWithItsList) {
    desk->exec(QStringLiteral("delete from CurrencyRate where CODEVAL = 'USD'"));
    fb::Transaction& tr = desk->datam().trRead;
    std::vector<CurrencyInstallmentRow> rows;
    QStringList missing;
    EXPECT_EQ(ComputeCurrencyInstallments(tr, ReadCurrencyContracts(tr), kDay, rows, missing),
              CurrencyComputeOutcome::MissingRates);
    EXPECT_TRUE(rows.empty());
    const QString line = QStringLiteral("Не е въведен вал.курс за: USD за дата: 16.04.2026");
    EXPECT_EQ(missing, QStringList({line, line}));  // one line per contract in USD
}

TEST_F(CurrencyPlansTest, RefusalsWriteNothing) {
    const std::vector<CurrencyInstallmentRow> computed = compute(kDay, CurrencyComputeOutcome::Computed);
    // The snapshot is taken after a computation that wrote nothing; every refusal below must leave
    // it equal.
    const QString before = plans();
    struct Case {
        const char* name;
        std::vector<CurrencyInstallmentRow> rows;
        int workYear;
        CurrencyApplyOutcome outcome;
        QString text;
    };
    // Only the currency of 105's row is altered, yet the whole write fails, so rows 101 to 103 are
    // not written either.
    std::vector<CurrencyInstallmentRow> changed = computed;
    changed[3].val = QStringLiteral("GBP");  // the currency changed at another desk since
    // The rows computed for a 2026 day are refused when the working year passed in is 2027.
    const Case cases[] = {
        {"empty list",
         {},
         2026,
         CurrencyApplyOutcome::Empty,
         QStringLiteral("Няма изчислени месечни вноски по финансови планове за актуализация")},
        {"day outside the financial year", computed, 2027, CurrencyApplyOutcome::OtherYear,
         QStringLiteral("Каландарна година=2026 г. ! Счетоводна година=2027 г. Не мога да променя финансовия "
                        "план в този случай")},
        {"contract changed meanwhile", changed, 2026, CurrencyApplyOutcome::Failed,
         QStringLiteral("Грешка при актуализация на финансови планове")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApplyCurrencyInstallments(desk->datam().trWrite, c.rows, c.workYear), c.outcome);
        // Only the start of the text is compared, so a message may carry more after it.
        EXPECT_TRUE(rec->lastText().startsWith(c.text)) << rec->lastText().toStdString();
        EXPECT_EQ(plans(), before);
        EXPECT_FALSE(desk->datam().trWrite.isActive());
    }
}

// With only the home-currency contract left, the computation ends with NoContracts and says so.
// compute() also checks that nothing was listed as missing.
TEST_F(CurrencyPlansTest, NoContractInCurrencyIsSaid) {
    desk->exec(QStringLiteral("delete from DogRent where VAL <> 'BGL'"));
    compute(kDay, CurrencyComputeOutcome::NoContracts);
    EXPECT_EQ(rec->lastText(), QStringLiteral("Нямате сключени договори във валута."));
}

// The window lists the four foreign contracts when it opens and shows the current row's currency
// in lblVal. BitBtn1 computes for d1's date. BitBtn2 and BitBtn3 only answer with a message while
// no amounts exist. BitBtn3 writes the amounts shown.
TEST_F(CurrencyPlansTest, WindowComputesCorrectsAndWritesTheMonth) {
    desk->exec(QStringLiteral("delete from CurrencyRate where CODEVAL = 'USD'"));
    TfrmDogRentValF w;
    EXPECT_EQ(w.gridContracts->rows().rowCount(), 4);
    EXPECT_EQ(w.lblVal->text(), QStringLiteral("EUR"));
    w.gridContracts->setCurrentRow(1);
    EXPECT_EQ(w.lblVal->text(), QStringLiteral("USD"));

    // Nothing computed yet: nothing to print or write.
    w.BitBtn2->click();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Няма изчислени месечни вноски по финансови планове"));
    w.BitBtn3->click();
    EXPECT_EQ(rec->lastText(),
              QStringLiteral("Няма изчислени месечни вноски по финансови планове за актуализация"));

    // Without the dollar's rate the list of what is missing is shown and nothing is computed.
    w.d1->setDate(kDay);
    QString shown;
    // Takes the dialog that lists the missing rates, keeps its title and text, and closes it as
    // rejected.
    rec->dialogHandlers.push_back([&](QDialog& viewer) {
        shown = viewer.windowTitle() + QLatin1Char('|') + viewer.findChild<QPlainTextEdit*>()->toPlainText();
        return int(QDialog::Rejected);
    });
    w.BitBtn1->click();
    EXPECT_EQ(shown, QStringLiteral("Регистрирани грешки за преизчисляване на валутни мес.вноски|"
                                    "Не е въведен вал.курс за: USD за дата: 16.04.2026\n"
                                    "Не е въведен вал.курс за: USD за дата: 16.04.2026"));
    // A computation stopped by a missing rate leaves the amounts grid empty.
    EXPECT_EQ(w.gridAmounts->rows().rowCount(), 0);

    // The rate entered while the window is open counts.
    addRate("USD", kDay, 1.8);
    // The click reads the rates again, so a rate added after the window opened is used.
    w.BitBtn1->click();
    ASSERT_EQ(w.gridAmounts->rows().rowCount(), 4);
    // Column 9 shows the amount with two decimals and the currency suffix.
    EXPECT_EQ(w.gridAmounts->rows().cellText(0, 9), QStringLiteral("195.58 лв."));

    // The user corrects the amount of 102 before the write.
    w.gridAmounts->setCurrentRow(1);
    EXPECT_DOUBLE_EQ(w.edAmount->value(), 180.00);
    w.edAmount->setValue(181.5);
    // setValue alone does not emit editingFinished, so the test emits it to push the corrected
    // value into amounts() and the grid.
    emit w.edAmount->editingFinished();
    EXPECT_DOUBLE_EQ(w.amounts()[1].bglRent, 181.5);
    EXPECT_EQ(w.gridAmounts->rows().cellText(1, 9), QStringLiteral("181.50 лв."));
    // CheckWindow returns the problems found in the named window; an empty list means none.
    EXPECT_EQ(testsupport::CheckWindow(w, QStringLiteral("currency_plans")), QStringList());

    w.BitBtn3->click();
    EXPECT_EQ(rec->lastText(), kUpdated);
    // 101 keeps its computed 195.58, 102 gets the user's correction, and 104 in the home currency
    // keeps its 10.
    EXPECT_DOUBLE_EQ(dept(101, "M04"), 195.58);
    EXPECT_DOUBLE_EQ(dept(102, "M04"), 181.50);
    EXPECT_DOUBLE_EQ(dept(104, "M04"), 10);
}

}  // namespace
