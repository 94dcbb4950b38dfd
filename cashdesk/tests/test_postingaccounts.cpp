/*
 * Tests TfrmInvDTF, the dialog that picks the accounts a fee document is posted to, and
 * PickPostingAccounts, which runs that dialog and copies the choice into TDT. The fixture adds
 * accounts to FeeDeskTest so the debit and VAT lists have several entries. It also clears the
 * cashier's default accounts and the taxable-cash-order setting, so every test starts from the
 * same state. Tests either build the dialog directly or queue a handler on rec->dialogHandlers,
 * which acts on the dialog PickPostingAccounts opens. rec collects the messages shown and supplies
 * queued answers to confirmation questions.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <vector>

#include "cashdesk/tests/feefixture.h"

namespace {

class PostingAccountsTest : public feetest::FeeDeskTest {
  protected:
    // The last argument of addAccount decides whether an account is listed: 5019 is added with 0
    // and never appears in the expected debit lists. The number and letters are joined into the
    // ANS the dialog shows, so "5013" with "K" is listed as "5013K".
    void SetUp() override {
        FeeDeskTest::SetUp();
        cashForeign = addAccount(QStringLiteral("5012"), QString(), QStringLiteral("Каса във валута"), 1);
        // The letter suffix lets the default-match cases check that "5013k" still selects "5013K",
        // so the prefix match ignores case.
        cashLetters = addAccount(QStringLiteral("5013"), QStringLiteral("K"), QStringLiteral("Каса клон"), 1);
        addAccount(QStringLiteral("5019"), QString(), QStringLiteral("Пасивна сметка"), 0);
        // "4511" with "4" gives ANS "45114", the VAT account that confirming refuses. In ANS order
        // it comes before 4532, so it is the first of the two VAT accounts and the one a taxable
        // dialog opens on.
        vatNotForSales =
            addAccount(QStringLiteral("4511"), QStringLiteral("4"), QStringLiteral("ДДС за внасяне"), 0);
        // With no cashier defaults, a dialog opens on the first listed debit account unless a case
        // sets a default.
        datam->settings.selectedKasaAcc.clear();
        datam->settings.selectedBankAcc.clear();
        // 0 makes a taxable document refused as a cash order alone, unless a case turns the
        // setting on.
        datam->settings.noInvRentEnabled = 0;
    }
    void TearDown() override {
        // Resets the posting record that PickPostingAccounts fills, so values written in one test
        // cannot satisfy the checks of the next.
        ClearDT();
        FeeDeskTest::TearDown();
    }
    // Maps the combo box index back into debitAccounts(). An index of -1 means nothing was chosen
    // and gives an empty string, which the cases use for "no default matched".
    static QString ansOf(const TfrmInvDTF& f) {
        const int i = f.cbDt->currentIndex();
        return i < 0 ? QString() : f.debitAccounts()[size_t(i)].ans.trimmed();
    }
    // Selects the VAT entry whose trimmed ANS equals ans. If none matches, the current selection
    // stays as it is, so the dialog keeps its first account.
    static void chooseVat(TfrmInvDTF& f, const QString& ans) {
        for (size_t i = 0; i < f.vatAccounts().size(); ++i)
            if (f.vatAccounts()[i].ans.trimmed() == ans)
                f.cbDds->setCurrentIndex(int(i));
    }

    int cashForeign = 0, cashLetters = 0, vatNotForSales = 0;
};

// The debit list holds the active accounts of the payment kind in ANS order and opens on the
// first account that begins with the cashier's default, whatever its case.
TEST_F(PostingAccountsTest, DefaultDebitAccountOfThePaymentKind) {
    // Each case gives the cashier's cash and bank defaults and the expected list and selection.
    // For example, " 5012 " is trimmed and matches 5012. "501" is a prefix of 5011, the first
    // match in ANS order. "9" matches nothing, so nothing is chosen. A bank payment lists 5031 as
    // well and uses only the bank default: with cash default "5012" it still opens on 5011.
    struct Case {
        int payKind;
        QString kasa, bank;
        QStringList list;
        QString chosen;
    } cases[] = {
        {kPayCash, {}, {}, {"5011", "5012", "5013K"}, "5011"},
        {kPayCash, " 5012 ", {}, {"5011", "5012", "5013K"}, "5012"},
        {kPayCash, "5013k", {}, {"5011", "5012", "5013K"}, "5013K"},
        {kPayCash, "501", "5013", {"5011", "5012", "5013K"}, "5011"},
        {kPayCash, "9", {}, {"5011", "5012", "5013K"}, {}},
        {kPayBank, "5012", {}, {"5011", "5012", "5013K", "5031"}, "5011"},
        {kPayBank, {}, "503", {"5011", "5012", "5013K", "5031"}, "5031"},
    };
    for (const Case& c : cases) {
        // Names the failing case by its two defaults, since the loop body is shared.
        SCOPED_TRACE(c.kasa.toStdString() + "/" + c.bank.toStdString());
        datam->settings.selectedKasaAcc = c.kasa;
        datam->settings.selectedBankAcc = c.bank;
        // Arguments as used in these tests: payment kind, taxable flag (0 here, so no VAT list),
        // subject and proposed basis text.
        TfrmInvDTF f(c.payKind, 0, 0, QStringLiteral("основание"));
        QStringList list;
        for (const auto& a : f.debitAccounts()) list << a.ans.trimmed();
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(ansOf(f), c.chosen);
        // The label beside the list shows the chosen ANS and stays empty when nothing is chosen.
        EXPECT_EQ(f.lbDtAns->text(), c.chosen);
        EXPECT_EQ(f.lbPayKind->text(), c.payKind == kPayCash
                                           ? QStringLiteral("Плащане в брой")
                                           : QStringLiteral("Плащане чрез разплащателна сметка"));
    }
    // No debit account chosen: "Добре" refuses.
    datam->settings.selectedKasaAcc = QStringLiteral("9");
    // Default "9" matches no account, so the dialog opens with no debit account selected.
    TfrmInvDTF f(kPayCash, 0, 0, QStringLiteral("основание"));
    // Calling OkClick directly runs the same checks as the button. The refusal adds exactly one
    // message and does not accept the dialog.
    f.OkClick();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Избери сметка за дебитиране")});
    EXPECT_NE(f.result(), QDialog::Accepted);
}

TEST_F(PostingAccountsTest, BasisTextProposal) {
    // Subject 9 exists but has a null name, so an empty basis gets no proposal from it.
    exec(QStringLiteral("insert into Article (ID, NAME) values (9, null)"));
    // Ninety characters, ten more than the 80 the basis field keeps.
    const QString long90(90, QChar(u'о'));
    struct Case {
        int subject;
        QString basis;
        QString shown;
    } cases[] = {
        {0, QStringLiteral("Скица"), QStringLiteral("Скица")},
        {0, long90, long90.left(80)},
        {0, QStringLiteral("   "), QStringLiteral("Такси и услуги")},  // the subject's name
        {9, QString(), QString()},                                     // a subject without a name
        {99, QString(), QString()},                                    // no such subject
    };
    for (const Case& c : cases) {
        // The third argument is the subject whose name is proposed when the basis is blank. "   "
        // counts as blank and is replaced by subject 0's name.
        TfrmInvDTF f(kPayCash, 0, c.subject, c.basis);
        EXPECT_EQ(f.edOsn->text(), c.shown) << c.subject;
    }
}

// "Добре" in the order of its checks; every refusal leaves the dialog open and the caller gets
// "cancelled" when the user then leaves.
TEST_F(PostingAccountsTest, ConfirmingTheChoice) {
    struct Case {
        const char* what;
        int taxable;
        int kind;
        int noInvRent;
        // The VAT account to select. Left empty, the dialog keeps the one it opened on.
        QString vatAns;  // empty: the list's first account
        QString basis;
        // Answers queued for the confirmation question. Only the empty-basis cases ask one.
        std::vector<ui::Answer> answers;
        bool cancelled;
        QStringList texts;
    } cases[] = {
        {"exempt cash order", 0, kDocPkoOnly, 0, {}, QStringLiteral("Скица"), {}, false, {}},
        {"taxable cash order refused",
         1,
         kDocPkoOnly,
         0,
         QStringLiteral("4532"),
         QStringLiteral("Зала"),
         {},
         true,
         {QStringLiteral("При облагаеми сделки задължително изберете \"вид издаван документ\"=Фактура+ПКО")}},
        {"taxable cash order allowed by the setting",
         1,
         kDocPkoOnly,
         1,
         QStringLiteral("4532"),
         QStringLiteral("Зала"),
         {},
         false,
         {}},
        {"taxable invoice",
         1,
         kDocInvoiceAndPko,
         0,
         QStringLiteral("4532"),
         QStringLiteral("Зала"),
         {},
         false,
         {}},
        {"VAT account 45114 refused",
         1,
         kDocInvoiceAndPko,
         0,
         QStringLiteral("45114"),
         QStringLiteral("Зала"),
         {},
         true,
         {QStringLiteral("Сметка 45114 не е предназначена за отчитане на ДДС на продажбите")}},
        {"no basis, not confirmed",
         0,
         kDocPkoOnly,
         0,
         {},
         QString(),
         {ui::Answer::No},
         true,
         {QStringLiteral(
             "Липсата на текст, като основание за осчетоводяване ще доведе до липсата на текст по "
             "фактурата в Дневника на продажбите! Потвърдете!")}},
        {"no basis, confirmed",
         0,
         kDocPkoOnly,
         0,
         {},
         QString(),
         {ui::Answer::Yes},
         false,
         {QStringLiteral(
             "Липсата на текст, като основание за осчетоводяване ще доведе до липсата на текст по "
             "фактурата в Дневника на продажбите! Потвърдете!")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Per-case reset: the message log, the queued answers, the setting and the posting record.
        // Without ClearDT, a refused case could pass the field checks on values left by the case
        // before it.
        rec->messages.clear();
        rec->answers.assign(c.answers.begin(), c.answers.end());
        datam->settings.noInvRentEnabled = c.noInvRent;
        ClearDT();
        // Runs while the dialog PickPostingAccounts opens is shown. It first checks the dialog's
        // starting state: cash order only, and a VAT list only for a taxable document. It then
        // applies the case's choices and presses OK, and returns the result so the caller can see
        // whether it was accepted. Capturing c by reference holds only because the handler runs
        // during this iteration's call.
        rec->dialogHandlers.push_back([&](QDialog& d) {
            auto& f = static_cast<TfrmInvDTF&>(d);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Сметки за осчетоводяване на документа"));
            EXPECT_TRUE(f.rbPkoOnly->isChecked());
            EXPECT_EQ(f.vatListOpen(), c.taxable == 1);
            if (c.kind == kDocInvoiceAndPko)
                f.rbInvoice->setChecked(true);
            if (!c.vatAns.isEmpty())
                chooseVat(f, c.vatAns);
            f.edOsn->setText(c.basis);
            // The button goes through its checks in order: taxable cash order without the setting,
            // then VAT account 45114, then the empty-basis question. The first refusal stops it.
            f.btnOk->click();
            return f.result();
        });
        // Subject 99 has no name, so an empty basis stays empty.
        EXPECT_EQ(PickPostingAccounts(kPayCash, c.taxable, 99, QString()), c.cancelled);
        // A refusal leaves exactly one message and an accepted case none. A confirmed empty basis
        // still logs its question.
        EXPECT_EQ(rec->texts(), c.texts);
        // A cancelled pick leaves the posting record cleared, so the remaining checks apply only
        // to accepted cases.
        if (c.cancelled)
            continue;
        EXPECT_EQ(TDT.KindPaiment, kPayCash);
        EXPECT_EQ(TDT.KindDoc, c.kind);
        EXPECT_EQ(TDT.Osn, c.basis);
        // cash is the fixture's 5011 account, the first in the debit list because no default is
        // set.
        EXPECT_EQ(TDT.DtCode, cash);
        EXPECT_EQ(TDT.DtAns.trimmed(), QStringLiteral("5011"));
        EXPECT_EQ(TDT.DtSins.trimmed(), QStringLiteral("5011"));
        EXPECT_EQ(TDT.DtName, QStringLiteral("Каса в левове"));
        EXPECT_TRUE(TDT.DtPart.isEmpty());
        // The VAT fields are filled only for a taxable document. An exempt one keeps code 0 and
        // empty ANS fields.
        if (c.taxable == 1) {
            EXPECT_EQ(TDT.DdsCode, vat);
            EXPECT_EQ(TDT.DdsAns.trimmed(), QStringLiteral("4532"));
            EXPECT_EQ(TDT.DdsName, QStringLiteral("Начислен ДДС за продажбите"));
        } else {
            EXPECT_EQ(TDT.DdsCode, 0);
            EXPECT_TRUE(TDT.DdsAns.isEmpty());
            EXPECT_TRUE(TDT.DdsSins.isEmpty());
        }
    }
}

TEST_F(PostingAccountsTest, ExitLeavesThePostingRecordUntouched) {
    // Values set before the pick, to show that leaving with Exit writes nothing into the posting
    // record.
    TDT.DtCode = 77;
    TDT.Osn = QStringLiteral("преди");
    rec->dialogHandlers.push_back([](QDialog& d) {
        static_cast<TfrmInvDTF&>(d).btnExit->click();
        return d.result();
    });
    // True means the pick was cancelled, as with a refusal.
    EXPECT_TRUE(PickPostingAccounts(kPayCash, 1, 0, QStringLiteral("Зала")));
    EXPECT_EQ(TDT.DtCode, 77);
    EXPECT_EQ(TDT.Osn, QStringLiteral("преди"));
    // The VAT list of a taxable document opens on its first account in ANS order.
    TfrmInvDTF f(kPayCash, 1, 0, QString());
    // The two VAT accounts in ANS order: 45114 from the fixture and 4532.
    ASSERT_EQ(f.vatAccounts().size(), 2u);
    EXPECT_EQ(f.cbDds->currentIndex(), 0);
    EXPECT_EQ(f.lbDdsAns->text(), QStringLiteral("45114"));
}

// The label blinking under the kind of document keeps its place: the choices of the kind and
// the buttons stay where the user aims whether it is shown or hidden.
TEST_F(PostingAccountsTest, ControlsHoldStillWhileTheLabelBlinks) {
    // Taxable, so the VAT list and the kind-of-document choices are present. The dialog must be
    // shown on screen for the label to blink and for the layout to place its widgets.
    TfrmInvDTF f(kPayCash, 1, 0, QStringLiteral("Зала"));
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const std::vector<QWidget*> controls{f.rbInvoice, f.rbPkoOnly, f.btnOk, f.btnExit,
                                         f.cbDt,      f.cbDds,     f.edOsn};
    // Each control's place in the dialog, "text x,y wxh".
    const auto places = [&] {
        // One string per control: its "text" property (empty for widgets without one), its
        // position mapped into the dialog and its size. A shift in any of these shows as a changed
        // string.
        QStringList out;
        for (QWidget* w : controls) {
            // Mapping to the dialog rather than the parent catches a move of any enclosing layout.
            const QPoint at = w->mapTo(&f, QPoint(0, 0));
            out << QStringLiteral("%1 %2,%3 %4x%5")
                       .arg(w->property("text").toString(), QString::number(at.x()), QString::number(at.y()),
                            QString::number(w->width()), QString::number(w->height()));
        }
        return out;
    };
    // Runs pending layout requests so the baseline is taken after the first layout.
    QCoreApplication::sendPostedEvents();
    const QStringList before = places();
    // The blink phase at this point is not fixed, so the sequence starts from the current state:
    // opposite, same, opposite gives three observed changes.
    const bool shownFirst = f.lbKindBlink->isVisible();
    for (const bool shown : {!shownFirst, shownFirst, !shownFirst}) {
        SCOPED_TRACE(shown ? "label shown" : "label hidden");
        // Waits up to ten seconds for each state. It fails if the label stops blinking.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.lbKindBlink->isVisible() == shown; }, 10000));
        // The layout moves its widgets on a posted request.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(places(), before);
    }
}

}  // namespace
