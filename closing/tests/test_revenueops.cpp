/*
 * Tests the revenue reports built by revops on the seeded ledger for March 2026. Each report and
 * rent condition is compared line by line with its expected text. The tests also cover empty or
 * reversed periods, the TfrmDetailnoF dialog run by mouse calls and by Enter, and the width and
 * grouping of amounts. The fixture's report() fills a RevenueChoice and builds the lines inside
 * one snapshot transaction.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

#include "closing/frmrevenueops.h"
#include "closing/revenueops.h"
#include "closing/tests/revenueexpected.h"
#include "closing/tests/revenuefixture.h"
#include "foundation/tests/desktest.h"
#include "platform/fb/transaction.h"
#include "tests/support/keyboard.h"

namespace {

// The period that every report case uses unless a test passes its own.
const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 31);

void ExpectLines(const QStringList& got, const char* expected, const std::string& what) {
    const QStringList want = QString::fromUtf8(expected).split(QLatin1Char('\n'));
    for (int i = 0; i < std::max(got.size(), want.size()); ++i) {
        const QString g = i < got.size() ? got[i] : QStringLiteral("<none>");
        const QString w = i < want.size() ? want[i] : QStringLiteral("<none>");
        EXPECT_EQ(g.toStdString(), w.toStdString()) << what << ", line " << i + 1;
        if (g != w)
            return;
    }
}

class RevenueOps : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        closingtest::AddRevenueLedger(*desk);
    }
    // The defaults give the fixture's period, every fee, and paid rent only; which is the report's
    // index, as the revops enum values are passed for it.
    QStringList report(int which, QDate from = kFrom, QDate to = kTo, bool nonZero = false,
                       revops::RentCondition cond = revops::PaidOnly) {
        revops::RevenueChoice c;
        c.report = which;
        c.from = from;
        c.to = to;
        c.nonZeroFeesOnly = nonZero;
        c.rentCondition = cond;
        fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
        QStringList lines = revops::BuildRevenueReport(tr, c, closingtest::kInstitution, closingtest::kNow);
        tr.commitIfActive();
        return lines;
    }
};

// Every report on one ledger: every item of the catalogue (also one never used), the fee filter
// (an item whose operations cancel out), each rent condition, a document of a missing
// contract, a fee written late on the period's last day and one after the period.
TEST_F(RevenueOps, EachReportLineByLine) {
    // One row per report run: the report index, the non-zero fee filter, the rent condition and
    // the expected text.
    struct Case {
        const char* name;
        int report;
        bool nonZero;
        revops::RentCondition condition;
        const char* expected;
    };
    const Case cases[] = {
        {"fees in detail", revops::FeesDetail, false, revops::PaidOnly, closingtest::kFeesDetail},
        {"rent documents", revops::RentDocuments, false, revops::PaidOnly, closingtest::kRentDocuments},
        {"fees in summary", revops::FeesSummary, false, revops::PaidOnly, closingtest::kFeesSummary},
        {"fees in summary, not zero", revops::FeesSummary, true, revops::PaidOnly,
         closingtest::kFeesSummaryNonZero},
        {"licence payments", revops::LicencePayments, false, revops::PaidOnly, closingtest::kLicencePayments},
        {"rent documents by kind", revops::RentDocumentsByKind, false, revops::PaidOnly,
         closingtest::kRentDocumentsByKind},
        {"revenue by account", revops::RevenueByAccount, false, revops::PaidOnly,
         closingtest::kRevenueByAccount},
        {"rent operations, paid", revops::RentOperationsDetail, false, revops::PaidOnly,
         closingtest::kRentOperationsPaid},
        {"rent operations, withheld", revops::RentOperationsDetail, false, revops::WithheldOnly,
         closingtest::kRentOperationsWithheld},
        {"rent operations, both", revops::RentOperationsDetail, false, revops::PaidAndWithheld,
         closingtest::kRentOperationsBoth},
        {"rent operations in summary", revops::RentOperationsSummary, false, revops::PaidOnly,
         closingtest::kRentOperationsSummary},
    };
    // The case name is passed to ExpectLines so each failure says which report it came from.
    for (const Case& c : cases)
        ExpectLines(report(c.report, kFrom, kTo, c.nonZero, c.condition), c.expected, c.name);
}

// A period without operations, or one whose first day is after its last, has nothing to show;
// only the revenue by account prints its frame with zero totals.
TEST_F(RevenueOps, EmptyPeriodShowsNothingButTheAccountFrame) {
    // Two empty periods: one whose first day is after its last, and January 2025, which has no
    // operations.
    for (const auto& [from, to] : {std::pair{QDate(2026, 3, 31), QDate(2026, 3, 1)},
                                   std::pair{QDate(2025, 1, 1), QDate(2025, 1, 31)}}) {
        // Report indexes 0 to 7 all run on each empty period. Only RevenueByAccount must return
        // lines, and its total line must show zeros.
        for (int r = 0; r < 8; ++r) {
            const QStringList lines = report(r, from, to);
            if (r == revops::RevenueByAccount) {
                ASSERT_FALSE(lines.isEmpty());
                // The whole total line is matched, spaces included, and the report is printed on
                // failure so the layout can be seen.
                EXPECT_TRUE(
                    lines.contains(QStringLiteral("                                 ОБЩО            0.00 "
                                                  "        0.00         0.00 ")))
                    << lines.join(QLatin1Char('\n')).toStdString();
            } else {
                EXPECT_TRUE(lines.isEmpty()) << "report " << r;
            }
        }
    }
}

// The dialog: the rent condition only for report 6, the warning when nothing is found, the
// report in the viewer otherwise.
TEST_F(RevenueOps, DialogWarnsOrShowsTheReport) {
    TfrmDetailnoF dlg;
    EXPECT_EQ(dlg.cbReport->currentIndex(), 0);
    EXPECT_FALSE(dlg.cbRentCondition->isEnabled());
    // Only the detailed rent operations report enables the rent condition box; choosing fees again
    // disables it.
    dlg.cbReport->setCurrentIndex(revops::RentOperationsDetail);
    EXPECT_TRUE(dlg.cbRentCondition->isEnabled());
    dlg.cbReport->setCurrentIndex(revops::FeesDetail);
    EXPECT_FALSE(dlg.cbRentCondition->isEnabled());

    dlg.deFrom->setDate(QDate(2025, 1, 1));
    dlg.deTo->setDate(QDate(2025, 1, 31));
    // With nothing in January 2025, the run shows kNoDataText instead of a report.
    dlg.RunClick();
    EXPECT_EQ(rec->lastText(), revops::kNoDataText);

    dlg.deFrom->setDate(kFrom);
    dlg.deTo->setDate(kTo);
    const QStringList lines = dlg.MakeReport();
    ASSERT_GT(lines.size(), 3);
    EXPECT_EQ(lines[2], QStringLiteral("Справка за такси и услуги от 01.03.2026 до 31.03.2026"));
}

// Worked from the keyboard: Enter goes through the fields to "Направи справка" and presses it.
TEST_F(RevenueOps, EnterRunsTheReport) {
    TfrmDetailnoF dlg;
    dlg.deFrom->setDate(QDate(2025, 1, 1));
    dlg.deTo->setDate(QDate(2025, 1, 31));
    // Four empty fields are typed through, after which the keyboard focus must be on the report
    // button.
    testsupport::typeIntoFields(dlg, {QString(), QString(), QString(), QString()});
    ASSERT_NE(testsupport::keyboardFocus(), nullptr);
    // On a mismatch, the focused widget's class and object name are printed to show where the
    // focus stopped.
    EXPECT_EQ(testsupport::focusedButtonText(), QStringLiteral("Направи справка"))
        << testsupport::keyboardFocus()->metaObject()->className() << " "
        << testsupport::keyboardFocus()->objectName().toStdString();
    testsupport::pressEnter();
    EXPECT_EQ(rec->lastText(), revops::kNoDataText);
}

// Amounts wider than their column are never cut; the grouped amounts group thousands.
TEST(RevenueLines, AmountsAreNeverCut) {
    // Amount right-aligns to twelve characters with two decimals; 123456789012.25 needs fifteen
    // and is returned whole instead of being cut.
    EXPECT_EQ(revops::Amount(0), QStringLiteral("        0.00"));
    EXPECT_EQ(revops::Amount(-1234.5), QStringLiteral("    -1234.50"));
    EXPECT_EQ(revops::Amount(123456789012.25), QStringLiteral("123456789012.25"));
    const revops::ReportContext c{QStringLiteral("X"), kFrom, kTo, closingtest::kNow};
    const QStringList lines = revops::FeesSummaryLines(c, {{7, QStringLiteral("Голяма")}},
                                                       {{7, 0, 0, kFrom, 1, {}, 1234567.891}}, false);
    ASSERT_GT(lines.size(), 5);
    EXPECT_EQ(lines[5], QStringLiteral("[7]       Голяма                                  1 234 567.89 лв."));
}

}  // namespace
