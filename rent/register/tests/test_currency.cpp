/*
 * Checks the currency rate rules and the currency rate window against a test database. Each test
 * starts from DeskTest, whose SetUp here also sets the currency coefficient for USD to 100, so the
 * tests can see that value copied onto each new rate. The rule tests call
 * TCurrencyRateRules::AddRate directly. They read the warning the recording UI kept and count the
 * rows in CurrencyRate. The window test first installs the rent register's entry points, because
 * ShowCurrencyRates is reached through them. It then drives the dialog from inside a handler that
 * runs while the dialog is open.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QPushButton>

#include "foundation/shell/modules.h"
#include "foundation/tests/desktest.h"
#include "platform/grid/gridview.h"
#include "rent/register/currencyrates.h"
#include "rent/register/rentregistermodules.h"

namespace {

const QString kDuplicate =
    QStringLiteral("Въвели сте вече официален курс на БНБ за тази валута за избраната дата");

class CurrencyRateTest : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        // The coefficient set here is the value OneRatePerCurrencyAndDay expects to find in
        // RATE_FOR after a USD rate is added.
        exec(QStringLiteral("update Currency set F_OR = 100 where CODEVAL = 'USD'"));
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }
    // Builds a fresh rules object on the desk's reading and writing transactions for every call,
    // so no state is carried from one call to the next.
    bool add(const QString& code, const QDate& date, double rate) {
        TCurrencyRateRules rules(datam->trRead, datam->trWrite);
        return rules.AddRate(code, date, rate);
    }
    const QDate day{2026, 3, 2};
};

TEST_F(CurrencyRateTest, BadInputIsRefusedWithAWarningAndWritesNothing) {
    struct Case {
        const char* code;
        QDate date;
        double rate;
        const char* warning;
    } const cases[] = {
        {"", {2026, 3, 2}, 1.95, "Изберете валута"},
        {"BGL", {2026, 3, 2}, 1, "Изберете валута"},
        {"XYZ", {2026, 3, 2}, 1, "Изберете валута"},
        {"EUR", {}, 1.95, "Изберете дата"},
        {"EUR", {2026, 3, 2}, 0, "Курсът на БНБ трябва да бъде по-голям от нула"},
        {"EUR", {2026, 3, 2}, -1.5, "Курсът на БНБ трябва да бъде по-голям от нула"},
    };
    for (const Case& c : cases) {
        // The kept messages are cleared for each case, so lastText belongs to that case alone.
        rec->messages.clear();
        EXPECT_FALSE(add(QString::fromLatin1(c.code), c.date, c.rate)) << c.code << c.rate;
        EXPECT_EQ(rec->lastText(), QString::fromUtf8(c.warning)) << c.code << c.rate;
    }
    // None of the refused inputs may leave a row behind or an open writing transaction.
    EXPECT_EQ(count(QStringLiteral("select count(*) from CurrencyRate")), 0);
    EXPECT_FALSE(datam->trWrite.isActive());
}

TEST_F(CurrencyRateTest, OneRatePerCurrencyAndDay) {
    ASSERT_TRUE(add(QStringLiteral("USD"), day, 1.7321));
    EXPECT_EQ(scalar(QStringLiteral("select RATE_FOR from CurrencyRate")).toInt(), 100);  // the coefficient
    // A second USD rate for the same day is refused. The next day and another currency on the same
    // day are both accepted, which gives the three rows counted below.
    EXPECT_FALSE(add(QStringLiteral("USD"), day, 1.75));
    EXPECT_EQ(rec->lastText(), kDuplicate);
    EXPECT_TRUE(add(QStringLiteral("USD"), day.addDays(1), 1.75));
    EXPECT_TRUE(add(QStringLiteral("EUR"), day, 1.95583));
    EXPECT_EQ(count(QStringLiteral("select count(*) from CurrencyRate")), 3);
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select RATE from CurrencyRate where CODEVAL = 'USD' and RATE_DATE = "
                              "'2026-03-02'"))
            .toDouble(),
        1.7321);
}

TEST_F(CurrencyRateTest, RateEnteredMeanwhileAtAnotherDeskIsCaughtByTheKey) {
    // The writing transaction was taken before the other desk committed its rate: the look-up
    // does not see it, the unique key does.
    datam->trWrite.start();
    exec(
        QStringLiteral("insert into CurrencyRate (CODEVAL, RATE_DATE, RATE_FOR, RATE) values ('EUR', "
                       "'2026-03-02', 1, 1.9558)"));
    // The refusal must come from the unique key, since the look-up cannot see the other desk's
    // row. The same duplicate warning is shown and the writing transaction is ended.
    EXPECT_FALSE(add(QStringLiteral("EUR"), day, 1.96));
    EXPECT_EQ(rec->lastText(), kDuplicate);
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_EQ(count(QStringLiteral("select count(*) from CurrencyRate")), 1);
}

TEST_F(CurrencyRateTest, WindowListsTheDayRemovesOneRowAndNeverOffersTheHomeCurrency) {
    // Two rates fall on the day and one on the day before. Only the two on the day are expected in
    // the window's grid.
    ASSERT_TRUE(add(QStringLiteral("USD"), day, 1.7));
    ASSERT_TRUE(add(QStringLiteral("EUR"), day, 1.95583));
    ASSERT_TRUE(add(QStringLiteral("EUR"), day.addDays(-1), 1.95583));
    InstallRentRegisterModules();
    // The current default locale is saved so that it can be put back after the dialog, and the C
    // locale does not leak into later tests.
    const QLocale locale;
    QLocale::setDefault(QLocale::c());  // as the desk's start-up sets it
    // The handler runs while the dialog is shown. Its return value becomes the dialog's result.
    rec->dialogHandlers.push_back([this](QDialog& d) {
        auto& f = static_cast<TfrmCurrencyF&>(d);
        QStringList offered;
        for (int i = 0; i < f.cbCurrency->count(); ++i)
            offered << f.cbCurrency->itemData(i).toString().trimmed();
        EXPECT_EQ(offered, (QStringList{QStringLiteral("EUR"), QStringLiteral("USD")}));
        // No currency is chosen when the window opens.
        EXPECT_EQ(f.cbCurrency->currentIndex(), -1);
        f.dtDate->setDate(day);
        // The day reads long in Bulgarian, as in the other windows, under the C locale too.
        EXPECT_EQ(f.dtDate->text(), QStringLiteral("понеделник, 2 март 2026 г."));
        EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 2);
        f.DBGridEh1->setCurrentRow(1);  // USD
        // The first delete is answered No, so the row count stays at 2. The second click has no
        // queued answer, and the test expects the row to go.
        rec->answers.push_back(ui::Answer::No);
        f.btnDelete->click();
        EXPECT_EQ(rec->lastText(), QStringLiteral("Пътвърдете премахването на валутен курс за USD "));
        EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 2);
        f.btnDelete->click();
        EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 1);
        // Another rate for the same day and currency from the window: refused, the list unchanged.
        f.cbCurrency->setCurrentIndex(0);
        f.edRate->setValue(2);
        f.btnOk->click();
        EXPECT_EQ(rec->lastText(), kDuplicate);
        EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 1);
        return int(QDialog::Rejected);
    });
    modules::ShowCurrencyRates();
    // Resets the entry point that InstallRentRegisterModules set above.
    modules::ShowCurrencyRates.reset();
    QLocale::setDefault(locale);
    // Only the USD rate was deleted. Both EUR rates, one of them from the day before, are still
    // there.
    EXPECT_EQ(count(QStringLiteral("select count(*) from CurrencyRate where CODEVAL = 'USD'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from CurrencyRate where CODEVAL = 'EUR'")), 2);
}

}  // namespace
