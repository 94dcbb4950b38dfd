// The penalty calculator: the day count and the penalty over a table of dates, and the daily
// coefficient kept for the user from one use to the next.

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <vector>

#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "rent/payment/frmcalcnef.h"
#include "rent/payment/penaltycalc.h"
#include "tests/support/testsupport.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The user key under which the calculator keeps its coefficient as the value "koef".
const QString kKey = QStringLiteral("\\Software\\calc\\calcNe\\");

// Each test starts as a user who never used the calculator, with settings of its own that
// no other test program running at the same time writes.
class PenaltyCalcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The scratch directory is removed before user-scope INI settings are pointed at it, so no
        // coefficient from an earlier test is found. TearDown points the settings back at the
        // standard location.
        QDir(own()).removeRecursively();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, own());
    }
    void TearDown() override {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        QDir(own()).removeRecursively();
    }
    static QString own() { return testsupport::scratchDir() + QStringLiteral("/usersettings"); }
    ui::ScopedRecordingUi rec;
};

TEST(PenaltyCalc, DaysAndPenaltyOverATableOfDates) {
    struct Case {
        const char* what;
        QDate from, to;
        double amount, koef;
        qint64 days;
        double penalty;
    };
    const QDate end(2026, 3, 15);
    // The penalty is amount × coefficient × days, with days counted from start to end. For example
    // 1000 × 0.005 × 30 = 150. A start 10 days after the end gives −10 days and 200 × 0.01 × −10 =
    // −20. The leap-year span counts 29 February.
    const std::vector<Case> cases = {
        {"thirty days", end.addDays(-30), end, 1000.00, 0.005, 30, 150.00},
        {"the same day", end, end, 1000.00, 0.005, 0, 0.0},
        {"start after the end", end.addDays(10), end, 200.00, 0.01, -10, -20.00},
        {"over the end of February in a leap year", QDate(2024, 2, 27), QDate(2024, 3, 2), 100, 0.005, 4,
         2.0},
        {"over a year end", QDate(2025, 12, 30), QDate(2026, 1, 2), 100, 0.005, 3, 1.5},
        {"not rounded", QDate(2026, 1, 1), QDate(2026, 1, 4), 33.33, 0.007, 3, 33.33 * 0.007 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TPenalty p = CalcPenalty(c.from, c.to, c.amount, c.koef);
        EXPECT_EQ(p.days, c.days);
        EXPECT_DOUBLE_EQ(p.amount, c.penalty);
    }
}

TEST_F(PenaltyCalcTest, WindowComputesAtOnceAndOnTheButton) {
    const QDate today = sys::today();
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<TfrmCalcNeF&>(d);
        EXPECT_EQ(w.windowTitle(), u("Изчисляване на неустойка"));
        // The window opens 30 days back with the default 0.005 and computes at once: 1000 × 0.005
        // × 30 = 150.00.
        EXPECT_EQ(w.FromDate->date(), today.addDays(-30));
        EXPECT_EQ(w.Todate->date(), today);
        EXPECT_DOUBLE_EQ(w.vKoef->value(), 0.005);
        EXPECT_DOUBLE_EQ(w.result(), 150.0);
        EXPECT_EQ(w.vResult->text(), u("150.00 лв"));
        EXPECT_EQ(w.Label6->text(), u("Бр. дни 30"));
        // A start 5 days after today gives −5 days. The result is 1234.5 × 0.01 × −5 = −61.725,
        // shown to two places as −61.73.
        w.FromDate->setDate(today.addDays(5));
        w.vSuma->setValue(1234.5);
        w.vKoef->setValue(0.01);
        w.SpeedButton1->click();
        EXPECT_DOUBLE_EQ(w.result(), 1234.5 * 0.01 * -5);
        EXPECT_EQ(w.vResult->text(), u("-61.73 лв"));
        EXPECT_EQ(w.Label6->text(), u("Бр. дни -5"));
        return int(QDialog::Rejected);
    });
    ShowPenaltyCalc(today.addDays(-30), 1000.0);
    EXPECT_EQ(rec->shownDialogs, QStringList{u("Изчисляване на неустойка")});
}

TEST_F(PenaltyCalcTest, CoefficientIsKeptForTheUser) {
    // With no stored value the coefficient read is 0.005.
    EXPECT_DOUBLE_EQ(ReadPenaltyKoef(), 0.005);
    rec->dialogHandlers.push_back([](QDialog& d) {
        // A changed coefficient is stored even though the window is closed with Rejected.
        dynamic_cast<TfrmCalcNeF&>(d).vKoef->setValue(0.012);
        return int(QDialog::Rejected);
    });
    ShowPenaltyCalc(sys::today(), 10);
    EXPECT_DOUBLE_EQ(sys::readUserValue(kKey, QStringLiteral("koef"), QVariant()).toDouble(), 0.012);
    // The next use offers it, and closing without a change keeps it.
    rec->dialogHandlers.push_back([](QDialog& d) {
        EXPECT_DOUBLE_EQ(dynamic_cast<TfrmCalcNeF&>(d).vKoef->value(), 0.012);
        return int(QDialog::Rejected);
    });
    ShowPenaltyCalc(sys::today(), 10);
    EXPECT_DOUBLE_EQ(ReadPenaltyKoef(), 0.012);
}

}  // namespace
