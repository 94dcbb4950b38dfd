// The window of a contract's accrued interest, worked as a cashier would.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "foundation/data/employee.h"
#include "platform/sys/clock.h"
#include "rent/contractacc/frmlixpersonalf.h"
#include "rent/invoice/tests/invdesk.h"
#include "tests/support/keyboard.h"
#include "tests/support/windowcheck.h"

namespace {

using invtest::u;

class LixPersonalWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        d = std::make_unique<invtest::InvDesk>();
        // The current user's rights are loaded for the cashier; TearDown empties EmplRights again
        // because it is global.
        LoadEmplRights(CurUserId);
        contract = d->Contract(1, 5, true);
        // rentPartida identifies the LDOGRENT row whose LIXVA the window corrects and posts, read
        // through Lixva().
        rentPartida = d->Partida(contract, "PARTIDR");
    }
    void TearDown() override {
        d.reset();
        EmplRights = {};
    }
    double Lixva() {
        return d
            ->scalar(u("select LIXVA from LDOGRENT where PART_ID = :p"), {{QStringLiteral("p"), rentPartida}})
            .toDouble();
    }

    std::unique_ptr<invtest::InvDesk> d;
    int contract = 0, rentPartida = 0;
};

TEST_F(LixPersonalWindowTest, CorrectThenPostAsACashierWould) {
    TfrmLixPersonalF f(contract);
    // ShowData returns false when the contract cannot be read, as the last test shows.
    ASSERT_TRUE(f.ShowData());
    EXPECT_EQ(testsupport::CheckWindow(f, QStringLiteral("lixpersonal")), QStringList());
    // No interest waits yet: nothing to post.
    EXPECT_FALSE(f.btnPost->isEnabled());
    EXPECT_EQ(f.cbIsOlix->currentText(), u("Да"));
    EXPECT_EQ(f.edNumber->text(), u("НД-1"));

    // A negative correction is refused and changes nothing.
    QTest::mouseClick(f.btnCorrection, Qt::LeftButton);
    ASSERT_TRUE(f.pnlCorrection->isVisible());
    f.edCorrection->selectAll();
    // Typed key by key and confirmed with Return, the negative value is refused, and LDOGRENT
    // stays empty: no row is made for a refused value.
    testsupport::typeText(f.edCorrection, u("-5"));
    QTest::keyClick(f.edCorrection, Qt::Key_Return);
    EXPECT_EQ(d->ui->lastText(), u("Лихвата в случая може да бъде 0 или положително число"));
    EXPECT_EQ(d->count(u("select count(*) from LDOGRENT")), 0);

    // A correction makes the missing row and enables the posting.
    f.edCorrection->clear();
    testsupport::typeText(f.edCorrection, u("12.50"));
    // This time the OK button confirms; it creates the LDOGRENT row with 12.50 and closes the
    // panel.
    QTest::mouseClick(f.btnCorrectionOk, Qt::LeftButton);
    EXPECT_FALSE(f.pnlCorrection->isVisible());
    EXPECT_DOUBLE_EQ(Lixva(), 12.5);
    EXPECT_EQ(f.edInterest->text(), u("12.50"));
    // The correction also sets the last interest date to today.
    EXPECT_EQ(f.edLastOlix->text(), sys::today().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(f.btnPost->isEnabled());
    // A correction alone does not count as a posting, so posted() stays false.
    EXPECT_FALSE(f.posted());

    // Declined, nothing is booked; confirmed, the interest is booked and zeroed.
    d->ui->answers.push_back(ui::Answer::No);
    QTest::mouseClick(f.btnPost, Qt::LeftButton);
    EXPECT_EQ(d->count(u("select count(*) from NORDERS")), 0);
    QTest::mouseClick(f.btnPost, Qt::LeftButton);
    EXPECT_EQ(d->ui->lastText(), u("Лихвата е осчетоводена"));
    EXPECT_TRUE(f.posted());
    // After posting, the window is accepted, LIXVA is back to 0 and one TYPE_O 7 document exists.
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Lixva(), 0);
    EXPECT_EQ(d->count(u("select count(*) from NORDERS where TYPE_O = 7")), 1);
}

TEST_F(LixPersonalWindowTest, EntryPointIsTrueOnlyAfterAPosting) {
    d->exec(u("insert into LDOGRENT (PART_ID, LIXVA) values (:p, 4.2)"),
            {{QStringLiteral("p"), rentPartida}});
    struct Case {
        const char* name;
        bool post;
        bool result;
    };
    // The first case leaves LIXVA at 4.2, so the second case still finds interest to post; only
    // that case zeroes it.
    for (const Case c :
         {Case{"closed with Изход", false, false}, Case{"closed after a posting", true, true}}) {
        SCOPED_TRACE(c.name);
        // Each handler drives the dialog opened by ShowLixPersonal, whose return value must match
        // the dialog's result.
        d->ui->dialogHandlers.push_back([&](QDialog& dialog) {
            auto& f = static_cast<TfrmLixPersonalF&>(dialog);
            EXPECT_TRUE(f.btnPost->isEnabled());
            (c.post ? f.btnPost : f.btnExit)->click();
            return f.result();
        });
        EXPECT_EQ(ShowLixPersonal(contract), c.result);
    }
    EXPECT_EQ(Lixva(), 0);
}

TEST_F(LixPersonalWindowTest, ContractWithoutInterestNeverEnablesThePosting) {
    // On this contract cbIsOlix shows "Не" and posting stays disabled, even with a LIXVA of 3 on
    // its own PARTIDR.
    const int plain = d->Contract(2, 7, true);
    d->exec(u("insert into LDOGRENT (PART_ID, LIXVA) select PARTIDR, 3 from DOGRENT where ID = :id"),
            {{QStringLiteral("id"), plain}});
    TfrmLixPersonalF f(plain);
    ASSERT_TRUE(f.ShowData());
    EXPECT_FALSE(f.btnPost->isEnabled());
    EXPECT_EQ(f.cbIsOlix->currentText(), u("Не"));
    // A contract that cannot be read closes the window at once.
    TfrmLixPersonalF none(999999);
    // No contract exists with id 999999, so ShowData fails and the read error is shown.
    EXPECT_FALSE(none.ShowData());
    EXPECT_EQ(d->ui->lastText(), u("Грешка при извличане на данни за договора"));
}

}  // namespace
