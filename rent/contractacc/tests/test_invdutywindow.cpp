// The window that invoices an accrued duty, worked as an employee would.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "cashdesk/frminvprnf.h"
#include "foundation/data/globalrecords.h"
#include "rent/contractacc/frminvdutyf.h"
#include "rent/invoice/tests/invdesk.h"
#include "tests/support/keyboard.h"
#include "tests/support/windowcheck.h"

namespace {

using invtest::u;

TEST(InvDutyWindowTest, InvoicesTheInterestAndPrintsWithoutACashOrder) {
    invtest::InvDesk d;
    // RIsDDS is a global: it is set for this test and put back to 0 before the end.
    InstitutionConfig.RIsDDS = 1;
    const int contract = d.Contract(1, 5, true);
    TfrmInvDutyF f(contract);
    f.ShowData();
    EXPECT_EQ(testsupport::CheckWindow(f, QStringLiteral("invduty")), QStringList());
    EXPECT_EQ(f.tblContract->item(0, 1)->text(), u("НД-1"));
    EXPECT_TRUE(f.cbHasDds->isChecked());
    EXPECT_TRUE(f.cbNoCashe->isChecked());

    // A negative quantity becomes 1 at once; the sums follow the price.
    f.vQ->setValue(-2);
    EXPECT_EQ(f.vQ->value(), 1);
    // Quantity 1 at price 50: VAT at 20% is 10.00 and the total is 60.00.
    f.vPrice->setValue(50);
    EXPECT_EQ(f.nAmount_DDS->text(), u("10.00"));
    EXPECT_EQ(f.nAmount_Total->text(), u("60.00"));
    // Index 1 is the interest kind, as the INVPRO row with ISLIXINV 1 and the L reference confirm.
    f.cbKindOfduty->setCurrentIndex(1);
    testsupport::typeText(f.edtOsn, u("Лихва за октомври"));
    bool cashOrderEnabled = true;
    // The handler answers the print dialog that opens after posting: it records whether the cash
    // order button is enabled, then rejects the dialog so the test can go on.
    d.ui->dialogHandlers.push_back([&](QDialog& dialog) {
        cashOrderEnabled = static_cast<TfrmInvPrnF&>(dialog).btnPko->isEnabled();
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(f.btnPost, Qt::LeftButton);
    EXPECT_FALSE(cashOrderEnabled);
    EXPECT_EQ(d.count(u("select count(*) from INVPRO where ISLIXINV = 1 and CREATEBYHAND = 1 and "
                        "AMAUNT_DDS = 10 and AMAUNT_TOTAL = 60")),
              1);
    EXPECT_EQ(d.count(u("select count(*) from NORDERS where REF starting with 'L' and TYPE_O = 5")), 1);
    // The window is ready for the next invoice.
    EXPECT_EQ(f.vPrice->value(), 0);
    EXPECT_TRUE(f.edtOsn->text().isEmpty());
    // The refreshed contract table gains an eighth row for invoiced interest, showing the 50.00
    // due.
    ASSERT_EQ(f.tblContract->rowCount(), 8);
    EXPECT_EQ(f.tblContract->item(7, 0)->text(), u("Лихви(неустойки) по док:"));
    EXPECT_TRUE(f.tblContract->item(7, 1)->text().startsWith(u("Дължими: 50.00")))
        << f.tblContract->item(7, 1)->text().toStdString();
    InstitutionConfig.RIsDDS = 0;
    EXPECT_TRUE(d.Faults().isEmpty()) << d.Faults().join(u("\n")).toStdString();
}

// The bank fields are empty after the reset, so no bank chosen in another window may ride on the
// invoice.
TEST(InvDutyWindowTest, PostsNoBankLeftByAnotherWindow) {
    invtest::InvDesk d;
    const int contract = d.Contract(1, 5, true);
    // TBanks is a global record, filled here as another window would leave it and cleared at the
    // end with TBanksRec{}.
    TBanks.Id = 7;
    TBanks.Bank = u("Банка от друг прозорец");
    TfrmInvDutyF f(contract);
    f.ShowData();
    EXPECT_TRUE(f.edtBank->text().isEmpty());
    f.vPrice->setValue(20);
    f.cbKindOfduty->setCurrentIndex(1);
    testsupport::typeText(f.edtOsn, u("Лихва за октомври"));
    d.ui->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    QTest::mouseClick(f.btnPost, Qt::LeftButton);
    EXPECT_EQ(d.count(u("select count(*) from NORDERS where REF starting with 'L'")), 1);
    // BANK_ID 0 shows that the bank left in TBanks did not reach the document.
    EXPECT_EQ(d.count(u("select count(*) from NORDERS where REF starting with 'L' and BANK_ID = 0")), 1);
    TBanks = TBanksRec{};
}

}  // namespace
