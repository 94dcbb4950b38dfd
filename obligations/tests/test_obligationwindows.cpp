// The windows of a contract's obligations and of an obligation invoiced ahead, worked as an
// employee would: from the keyboard, Enter confirming.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "cashdesk/frminvprnf.h"
#include "foundation/data/datam.h"
#include "obligations/frminvdutytaxf.h"
#include "obligations/frmrenttaxf.h"
#include "obligations/renttaxes.h"
#include "obligations/tests/taxaccfixture.h"
#include "platform/grid/gridview.h"
#include "tests/support/keyboard.h"
#include "tests/support/previewcheck.h"
#include "tests/support/windowcheck.h"

namespace {

using obligationstest::TaxAccTest;

// Runs the obligation windows on the TaxAccTest fixture with InstitutionConfig.RIsDDS set to 1.
class ObligationWindowsTest : public TaxAccTest {
  protected:
    // RIsDDS is a global setting, so TearDown puts it back to 0 for the tests that follow.
    void SetUp() override {
        TaxAccTest::SetUp();
        InstitutionConfig.RIsDDS = 1;
    }
    void TearDown() override {
        InstitutionConfig.RIsDDS = 0;
        TaxAccTest::TearDown();
    }
    // Keyboard input goes to the active window, so the dialog is shown and made active before keys
    // are sent; the assertion ends only this helper on failure, not the calling test.
    void activate(QDialog& f) {
        f.show();
        QApplication::setActiveWindow(&f);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }
};

TEST_F(ObligationWindowsTest, DuesAreSavedFromTheWindowAgainstTheDueDates) {
    TfrmRentTaxF f(kContract);
    f.Reload();
    // CheckWindow returns the problems it finds against the named window; an empty list passes.
    EXPECT_EQ(testsupport::CheckWindow(f, QStringLiteral("renttaxes")), QStringList());
    ASSERT_EQ(f.gridTaxes->rows().rowCount(), 2);
    EXPECT_EQ(f.edNDog->text(), QStringLiteral("77/2026"));
    EXPECT_EQ(f.edYear->text(), QStringLiteral("%1 г.").arg(WorkYear));
    EXPECT_EQ(f.currentId(), taxable);
    EXPECT_FALSE(f.lbAnsR->text().isEmpty());
    EXPECT_EQ(f.gridPartL->rows().rowCount(), 1);
    activate(f);

    // A due in March without a due date is refused with March's text.
    f.edD[2]->setFocus();
    // edD and edDate are indexed from 0, so index 2 is March.
    f.edD[2]->selectAll();
    testsupport::typeText(f.edD[2], QStringLiteral("12.5"));
    // The total follows the typed due at once and is formatted with two decimals.
    EXPECT_EQ(f.edTotal->text(), QStringLiteral("12.50"));
    f.btnSave->setFocus();
    testsupport::pressEnter();
    // Kind 3 has no March due date yet, so the save is refused with NoDueDateText(3) and nothing
    // is written; coalesce reads a NULL D3 as 0.
    EXPECT_EQ(rec->lastText(), renttax::NoDueDateText(3));
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select coalesce(D3, 0) from Taxes where ID = :id"), taxable), 0);

    // With the kind's due date it is saved and shown again for the same obligation.
    exec(QStringLiteral("update VidTax set M3 = '2026-03-31' where CODE = 3"));
    // RowChanged reloads the selected obligation, which picks up the kind's new March date.
    f.RowChanged(f.gridTaxes->currentRow());
    EXPECT_EQ(f.edDate[2]->text(), QStringLiteral("31.03.2026"));
    f.edD[2]->setFocus();
    f.edD[2]->selectAll();
    testsupport::typeText(f.edD[2], QStringLiteral("12.5"));
    // Enter in the due presses "Запис".
    testsupport::pressEnter();
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select D3 from Taxes where ID = :id"), taxable), 12.5);
    EXPECT_EQ(f.currentId(), taxable);
    // After the save, the window keeps the same obligation and re-reads 12.5 into March's field.
    EXPECT_DOUBLE_EQ(f.edD[2]->value(), 12.5);

    // The second obligation, without balance, is removed.
    f.gridTaxes->setCurrentRow(1);
    ASSERT_EQ(f.currentId(), free);
    // Messages are cleared so that lastText is the delete's own message.
    rec->messages.clear();
    f.actDelete->trigger();
    EXPECT_EQ(rec->lastText(), renttax::kRemoved);
    EXPECT_EQ(f.gridTaxes->rows().rowCount(), 1);
}

TEST_F(ObligationWindowsTest, TheSummaryShowsBothBalancesWithTotals) {
    // Puts a balance of 5 on the taxable obligation's receivable partida; an RRL_SD total of
    // exactly 5 means the other rows add nothing.
    exec(QStringLiteral("update PARTY set NSALDO = 5 where PART_ID = :p"),
         {{QStringLiteral("p"), partida(taxable)}});
    TfrmTaxbyDogRentF f(kContract);
    EXPECT_EQ(testsupport::CheckWindow(f, QStringLiteral("renttaxsummary")), QStringList());
    ASSERT_EQ(f.grid->rows().rowCount(), 2);
    // The totals footer stays hidden until btnTotals is pressed.
    EXPECT_FALSE(f.grid->footerVisible());
    f.btnTotals->click();
    EXPECT_TRUE(f.grid->footerVisible());
    EXPECT_DOUBLE_EQ(f.grid->rows().sum(f.grid->rows().columnOf(QStringLiteral("RRL_SD"))), 5);
    // PreviewOf captures the page that printing opens, if any, so its caption and its margins in
    // millimetres can be checked.
    const auto page = testsupport::PreviewOf(*rec, [&] { f.btnPrint->click(); });
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->caption, QStringLiteral("Допълнителни финансови задължения по договор"));
    EXPECT_EQ(page->marginsMm, QMarginsF(2, 2, 2, 2));
}

TEST_F(ObligationWindowsTest, AnInvoiceAheadFromTheKeyboard) {
    TfrmInvDutyTaxF f(taxable);
    f.ShowData();
    EXPECT_EQ(testsupport::CheckWindow(f, QStringLiteral("invdutytax")), QStringList());
    // tblFacts holds label and value pairs, and row 0 holds the obligation's kind.
    EXPECT_EQ(f.tblFacts->item(0, 0)->text(), QStringLiteral("Вид:"));
    EXPECT_EQ(f.tblFacts->item(0, 1)->text(), QStringLiteral("Такса смет"));
    EXPECT_TRUE(f.cbNoCashe->isChecked());

    // The row dialog: the text, the amount, the VAT mark, then "Добре", each by Enter.
    const QString longText = QString(80, QChar(u'т'));
    // Handlers answer the dialogs in turn; this one fills the row dialog. Returning the dialog's
    // own result reports how the last Enter closed it.
    rec->dialogHandlers.push_back([&](QDialog& dialog) {
        auto& row = static_cast<TfrmAddRowInvDutyF&>(dialog);
        EXPECT_TRUE(row.cbDds->isEnabled());
        EXPECT_TRUE(row.cbDds->isChecked());
        testsupport::typeIntoFields(dialog, {longText, QStringLiteral("30"), QString(), QString()});
        EXPECT_EQ(row.lbPos->text(), QStringLiteral("Ред 2 Символ 5"));
        return dialog.result();
    });
    f.btnAddRow->click();
    // One add gives two rows here. The amounts are 30.00, VAT 6.00 (20% of 30) and 36.00 in total.
    ASSERT_EQ(f.rows().rows().size(), 2u);
    EXPECT_EQ(f.nAmount_Items->text(), QStringLiteral("30.00"));
    EXPECT_EQ(f.nAmount_DDS->text(), QStringLiteral("6.00"));
    EXPECT_EQ(f.nAmount_Total->text(), QStringLiteral("36.00"));

    bool cashOrderEnabled = true;
    // The print dialog that posting opens is rejected after recording whether its cash-order
    // button was enabled; with cbNoCashe checked, the button is expected to be disabled.
    rec->dialogHandlers.push_back([&](QDialog& dialog) {
        cashOrderEnabled = static_cast<TfrmInvPrnF&>(dialog).btnPko->isEnabled();
        return int(QDialog::Rejected);
    });
    activate(f);
    f.btnPost->setFocus();
    testsupport::pressEnter();
    EXPECT_FALSE(cashOrderEnabled);
    // Exactly one invoice with the free-tax mark, kind 3 and the amounts above was written.
    EXPECT_EQ(count(QStringLiteral("select count(*) from INVPRO where ISFREETAX = 1 and VIDTAX = 3 and "
                                   "AMAUNT_DDS = 6 and AMAUNT_TOTAL = 36 and AMOUNT_DDS_BASE = 30")),
              1);
    // The rows went with the invoice: another press issues nothing.
    EXPECT_TRUE(f.rows().rows().empty());
    EXPECT_EQ(f.nAmount_Items->text(), QStringLiteral("0.00"));
    // A second post with no rows is refused with the amount message, and NORDERS still holds a
    // single row.
    rec->messages.clear();
    f.btnPost->click();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Въведете размера на задължението!"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS")), 1);
    // Row 4 of the facts now shows the 30.00 due.
    EXPECT_TRUE(f.tblFacts->item(4, 1)->text().startsWith(QStringLiteral("Дължими: 30.00")))
        << f.tblFacts->item(4, 1)->text().toStdString();
    // faults() collects errors recorded during the test, and none may remain.
    EXPECT_TRUE(faults().isEmpty()) << faults().join(u'\n').toStdString();
}

}  // namespace
