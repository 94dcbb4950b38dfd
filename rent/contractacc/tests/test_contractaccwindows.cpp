// The windows of a contract's accounting worked as a new user does: documents entered one
// after another from the keyboard, and the opening balances loaded, noted and corrected.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "rent/contractacc/frmadddoctorentf.h"
#include "rent/contractacc/frmfirstsaldof.h"
#include "rent/contractacc/rentdocentry.h"
#include "rent/contractacc/rentfirstsaldo.h"
#include "rent/invoice/tests/invdesk.h"
#include "tests/support/keyboard.h"

using invtest::u;

// Failures show the texts themselves.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}

namespace {

class ContractAccWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        d = std::make_unique<invtest::InvDesk>();
        contract = d->Contract(1);
        // Emptying the messages here means counts and lastText() later in each test see only what
        // that test itself caused.
        d->ui->messages.clear();  // the conclusion's questions
    }
    void TearDown() override { d.reset(); }

    std::unique_ptr<invtest::InvDesk> d;
    int contract = 0;
};

TEST_F(ContractAccWindowTest, NewUserEntersTwoDocumentsOneAfterTheOther) {
    // rentFields[2] is the panel's debt figure for the contract, as the checks below show: 0.00
    // before any document, 100.00 after the first and 115.00 after the second.
    TfrmAddDocToRentF f(contract, 1, 0);
    f.Load();
    EXPECT_EQ(f.edtPurpose->text(), u("Въвеждане на задължения към момента"));
    EXPECT_EQ(f.edtSubject->text(), u("По договора"));
    EXPECT_EQ(f.lblContract->text(), u("Договор N: НД-1 от 01.03.2026"));
    EXPECT_EQ(f.cbVidDoc->currentText(), u("Фактура по необлагаема сделка"));
    EXPECT_EQ(f.rentFields[2]->text(), u("0.00"));

    // A number with a stray letter, the basis and the net amount, typed key by key.
    f.show();
    // typeText sends key presses one at a time, so the field's own filtering runs: "12а3" ends up
    // as 123, with the letter dropped and the digits kept.
    testsupport::typeText(f.edtInvNum, u("12а3"));
    EXPECT_EQ(f.edtInvNum->text(), u("123"));
    testsupport::typeText(f.edtOsn, u("Наем за май"));
    // selectAll first, so the typed "100" replaces the value already in the spin box instead of
    // adding to it.
    f.vAmaunt_items->selectAll();
    testsupport::typeText(f.vAmaunt_items, u("100"));
    // With the default non-taxable kind the VAT stays 0.00 and the total equals the net.
    EXPECT_EQ(f.vAmaunt_DDS->text(), u("0.00"));
    EXPECT_EQ(f.vAmaunt_total->text(), u("100.00"));
    // Only now the user sees it was a taxable invoice: the VAT follows the kind at once.
    f.cbVidDoc->setFocus();
    // One Down key is enough to reach kTaxableInvoice, so it must sit right after the default kind
    // in the list. VAT then becomes 20% of 100 = 20.00 and the total 120.00, with no amount field
    // touched.
    QTest::keyClick(f.cbVidDoc, Qt::Key_Down);
    EXPECT_EQ(f.cbVidDoc->currentIndex(), rentdoc::kTaxableInvoice);
    EXPECT_EQ(f.vAmaunt_DDS->text(), u("20.00"));
    EXPECT_EQ(f.vAmaunt_total->text(), u("120.00"));
    f.edtNotes->setText(u("от стария регистър"));

    // Emptied again so exactly two messages are expected: the kConfirm question first, then the
    // posting report.
    d->ui->messages.clear();
    QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    ASSERT_EQ(d->ui->messages.size(), 2);
    EXPECT_EQ(d->ui->messages[0].text, rentdoc::kConfirm);
    EXPECT_TRUE(d->ui->lastText().startsWith(u("Осчетоводена е операция ")))
        << d->ui->lastText().toStdString();
    EXPECT_TRUE(d->ui->lastText().endsWith(u("[документ N: 123 ]"))) << d->ui->lastText().toStdString();
    // The 20 of VAT must reach account 419, and exactly one INVPRO row with NOMEND = 1 must carry
    // number 123.
    EXPECT_DOUBLE_EQ(d->scalar("select sum(NVALUE) from OPER where DTCODEANS = 419").toDouble(), 20);
    EXPECT_EQ(d->count(u("select count(*) from INVPRO where INVNUM = '123' and NOMEND = 1")), 1);

    // Ready for the next document; the notes stay, the panel shows the new debt.
    EXPECT_TRUE(f.isVisible());
    // After the save the kind returns to kFreeInvoice and the number and net are emptied, but
    // edtNotes keeps its text; the panel shows the 100 net just posted.
    EXPECT_EQ(f.cbVidDoc->currentIndex(), rentdoc::kFreeInvoice);
    EXPECT_EQ(f.edtInvNum->text(), QString());
    EXPECT_DOUBLE_EQ(f.vAmaunt_items->value(), 0);
    EXPECT_EQ(f.edtNotes->text(), u("от стария регистър"));
    EXPECT_EQ(f.rentFields[2]->text(), u("100.00"));

    // The second document forgets its number: refused, nothing written, the values stay.
    f.cbVidDoc->setCurrentIndex(rentdoc::kCashOrder);
    f.vAmaunt_items->setValue(15);
    QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(d->ui->lastText(), u("Не е въведен номер на документ"));
    EXPECT_EQ(d->count(u("select count(*) from NORDERS")), 1);
    EXPECT_DOUBLE_EQ(f.vAmaunt_items->value(), 15);
    f.edtInvNum->setText(u("55"));
    QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    // The same values post once the number is given, and the panel debt goes from 100.00 to
    // 115.00.
    EXPECT_EQ(d->count(u("select count(*) from NORDERS where PKO_NUM = '55'")), 1);
    EXPECT_EQ(f.rentFields[2]->text(), u("115.00"));
    EXPECT_EQ(d->Faults(), QStringList());
    // BitBtn1 closes the form, whereas BitBtn2 left it open for the next document.
    QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(ContractAccWindowTest, OpeningBalanceLoadedOnceThenNoted) {
    TfrmAddFirstSaldoByRentF f(contract);
    f.Load();
    // Before any balance is loaded the note is hidden, the entry group is open and the side
    // defaults to the tenant owing.
    EXPECT_FALSE(f.Memo->isVisibleTo(&f));
    EXPECT_TRUE(f.grpEntry->isEnabled());
    EXPECT_EQ(f.cbSide->currentText(), u("Наемателят Дължи"));
    // A balance paid ahead must land as a credit: KTS of the contract's partida becomes 250.
    f.cbSide->setCurrentIndex(firstsaldo::kTenantPaidAhead);
    f.nr->setValue(250);
    f.SpeedButton3->click();
    EXPECT_DOUBLE_EQ(
        d->scalar(u("select KTS from PARTY where PART_ID = :p"), {{u("p"), d->Partida(contract)}}).toDouble(),
        250);
    // Read again: the balance is noted and the entry closed, so it cannot be loaded twice.
    EXPECT_TRUE(f.Memo->isVisibleTo(&f));
    EXPECT_FALSE(f.grpEntry->isEnabled());
    EXPECT_TRUE(f.Memo->toPlainText().startsWith(u("Заредени са начални салда по договора!")));
    EXPECT_TRUE(f.Memo->toPlainText().contains(u("Нач.салдо КТ=250.00")));
}

TEST_F(ContractAccWindowTest, DocumentsButtonNeedsTheRight) {
    int opened = 0, side = -1;
    // The hook only records the contract id and side it receives, so the test learns whether the
    // documents window would open without opening it.
    modules::ShowRentDocEntry = [&](int id, int s, int) {
        opened = id;
        side = s;
    };
    TfrmEdFirstSaldoByRentF f(contract);
    f.Load(true);
    // With CanDoDtDoc at 0 the click only shows the no-right message and the hook is never called,
    // so opened stays 0.
    EmplRights.CanDoDtDoc = 0;
    f.SpeedButton1->click();
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(d->ui->lastText().startsWith(u("Нямате правo да използвайте тази функция")));
    EmplRights.CanDoDtDoc = 1;
    f.SpeedButton1->click();
    // The right and the hook are both put back before any EXPECT, so a failing check cannot leave
    // them set for later tests.
    EmplRights.CanDoDtDoc = 0;
    modules::ShowRentDocEntry.reset();
    EXPECT_EQ(opened, contract);
    EXPECT_EQ(side, firstsaldo::kTenantOwes);
}

TEST_F(ContractAccWindowTest, CorrectionShowsTheOldBalanceAndReplacesIt) {
    // The old balance is stored directly through LoadRent on trWrite, which must be started first
    // and committed after, so the window finds 300 paid ahead.
    Datam->trWrite.ensureStarted();
    firstsaldo::LoadRent(Datam->trWrite, contract, 300, firstsaldo::kTenantPaidAhead);
    Datam->trWrite.commit();
    TfrmEdFirstSaldoByRentF f(contract);
    f.Load(true);
    EXPECT_TRUE(d->ui->messages.isEmpty());
    // grpOld only displays the stored side and amount; it cannot be edited.
    EXPECT_FALSE(f.grpOld->isEnabled());
    EXPECT_EQ(f.cbSideOld->currentIndex(), firstsaldo::kTenantPaidAhead);
    EXPECT_DOUBLE_EQ(f.nr->value(), 300);
    f.nr_n->setValue(120);
    // After the confirmation the old fields show the replacement: 120 instead of 300, and the side
    // kTenantOwes, even though only the amount was typed.
    f.SpeedButton2->click();
    EXPECT_EQ(d->ui->lastText(), firstsaldo::kConfirmRentCorrection);
    EXPECT_EQ(f.cbSideOld->currentIndex(), firstsaldo::kTenantOwes);
    EXPECT_DOUBLE_EQ(f.nr->value(), 120);
}

}  // namespace
