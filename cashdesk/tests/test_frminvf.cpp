/*
 * Drives the fee invoice window through its public slots and widgets against a test desk database.
 * Each modal dialog is scripted by pushing a handler onto the recorder's dialogHandlers queue
 * before the click that opens it, and handlers run in the order the window shows dialogs. form()
 * swaps the window's row prompt for a queue of prepared rows, while answerRow and answerAccounts
 * script the real row and accounts dialogs instead. Each test checks what the window shows, which
 * messages the recorder captured and how many Norders rows exist, so a refusal is proven both by
 * its text and by an unchanged document count.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <deque>
#include <memory>

#include "cashdesk/frminvf.h"
#include "cashdesk/frminvprnf.h"
#include "cashdesk/invoicerow.h"
#include "cashdesk/tests/feefixture.h"
#include "ledger/postingrun.h"
#include "platform/fb/service.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "tests/support/lostconnection.h"

namespace {

// Fixture over FeeDeskTest, whose rec, person, count and rowOf the helpers below rely on; each
// helper queues its expectations on the recorder so a test reads as the cashier's clicks in order.
class InvoiceFormTest : public feetest::FeeDeskTest {
  protected:
    // The form of fees with a row dialog that composes the given rows one after the other.
    std::unique_ptr<TfrmInvF> form(std::vector<TTempRec> rows = {}) {
        // Subject 0 and kind 20 are the pair the entry dialog test expects when it opens the
        // invoice of fees.
        auto f = std::make_unique<TfrmInvF>(0, 20);
        // The deque is shared into the lambda, so the copy held by askRow keeps the rows alive
        // after form() returns and every call pops from the same queue.
        auto queue = std::make_shared<std::deque<TTempRec>>(rows.begin(), rows.end());
        // A composed row reaches the window through the global Ttemp, so Ttemp is set before false
        // is returned; once the queue is empty, true is returned and Ttemp is left untouched.
        f->askRow = [queue](int, int subject) {
            // Every window here is opened on subject 0, so any other subject means the window
            // passed the wrong one to its row prompt.
            EXPECT_EQ(subject, 0);
            if (queue->empty())
                return true;
            Ttemp = queue->front();
            queue->pop_front();
            return false;
        };
        return f;
    }
    void choosePerson(TfrmInvF& f) {
        // kEgn is the fixture person's identifier, so the search is expected to find exactly that
        // person.
        f.edFind->setText(feetest::kEgn);
        f.FindPerson();
        // On failure the recorder's last message is printed, because a refused search reports its
        // reason there.
        ASSERT_TRUE(f.personChosen()) << rec->lastText().toStdString();
    }
    // The posting-accounts dialog answered with the kind of document.
    void answerAccounts(int kind) {
        // The handler does not run now: it runs when the window next shows a modal dialog, and the
        // static_cast relies on that dialog being the accounts one.
        rec->dialogHandlers.push_back([kind](QDialog& d) {
            auto& f = static_cast<TfrmInvDTF&>(d);
            (kind == kDocInvoiceAndPko ? f.rbInvoice : f.rbPkoOnly)->setChecked(true);
            f.btnOk->click();
            // Returning the dialog's own result lets the OK button decide acceptance, as exec
            // would.
            return f.result();
        });
    }
    // The row dialog answered with an item of the catalogue and a quantity.
    void answerRow(int item, int quantity) {
        rec->dialogHandlers.push_back([item, quantity](QDialog& d) {
            auto& f = static_cast<TfrmInvRowF&>(d);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Ред от фактурата"));
            // ChooseId must find the item in the catalogue, or the quantity set next belongs to no
            // item.
            EXPECT_TRUE(f.ChooseId(item));
            f.spQuantity->setValue(quantity);
            f.btnOk->click();
            return f.result();
        });
    }
    // Each posting that succeeds in these tests adds one Norders row, so this count tells a
    // posting from a refusal.
    int documents() { return count(QStringLiteral("select count(*) from Norders")); }
};

TEST_F(InvoiceFormTest, PickAPersonAddARowAndPost) {
    auto f = std::make_unique<TfrmInvF>(0, 20);  // with the row dialog itself
    // Before any person is chosen the header shows the kind and institution, cash is ticked and
    // "Нова" is disabled.
    EXPECT_EQ(f->lbKindName->text(), QStringLiteral("Фактура"));
    EXPECT_EQ(f->lbInstitution->text(), QStringLiteral("Община Тестово"));
    EXPECT_TRUE(f->chkCash->isChecked());
    EXPECT_FALSE(f->btnNew->isEnabled());
    EXPECT_EQ(f->postingMonth(), sys::today().month());
    const QString today = sys::today().toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(f->edDate->text(), today);
    EXPECT_EQ(f->edReceiptDate->text(), today);

    choosePerson(*f);
    EXPECT_EQ(f->personId(), person);
    // Choosing the person fills the recipient labels and copies the same contact into both edMol
    // and edReceiver.
    EXPECT_EQ(f->lbRName->text(), QStringLiteral("Дунав"));
    EXPECT_EQ(f->lbRVidIni->text(), QStringLiteral("ЕООД"));
    EXPECT_EQ(f->edMol->text(), QStringLiteral("Петър Петров"));
    EXPECT_EQ(f->edReceiver->text(), QStringLiteral("Петър Петров"));

    answerRow(feetest::kTaxable, 1);
    f->AddRowClick();
    ASSERT_EQ(f->rows().rows().size(), 1u);
    EXPECT_EQ(f->rows().rows()[0].name, QStringLiteral("Ползване на зала"));
    // One taxable item at quantity 1: base 10.00, VAT 2.00 (20% of the base), total 12.00.
    EXPECT_EQ(f->edSum->text(), QStringLiteral("10.00"));
    EXPECT_EQ(f->edBase->text(), QStringLiteral("10.00"));
    EXPECT_EQ(f->edVat->text(), QStringLiteral("2.00"));
    EXPECT_EQ(f->edTotal->text(), QStringLiteral("12.00"));
    // Sum and total are computed from the rows, so the cashier cannot type them.
    EXPECT_TRUE(f->edSum->isReadOnly());
    EXPECT_TRUE(f->edTotal->isReadOnly());

    // The accounts handler is queued before the print handler because the window shows the
    // accounts dialog first and the print dialog only after the document is written.
    answerAccounts(kDocInvoiceAndPko);
    // After the posting the print dialog opens, with the parties filled for the printouts.
    bool printShown = false;
    // This handler runs while the print dialog is open, so TCust and TIO are checked as the window
    // filled them for the printouts; rejecting closes it without printing.
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto* print = dynamic_cast<TfrmInvPrnF*>(&d);
        printShown = print != nullptr;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Печат"));
        EXPECT_TRUE(print && print->btnPko->isEnabled());
        EXPECT_EQ(TCust.RNAME, QStringLiteral("Дунав ЕООД"));
        EXPECT_EQ(TIO.RInstitution, QStringLiteral("Община Тестово"));
        return int(QDialog::Rejected);
    });
    f->btnPost->click();
    // Exactly one document proves the write; on failure the last message shows what stopped it.
    ASSERT_EQ(documents(), 1) << rec->lastText().toStdString();
    EXPECT_TRUE(printShown);
    // count() reads a single integer, here the document's REF_NUM that the success message quotes.
    const int refNum = count(QStringLiteral("select REF_NUM from Norders"));
    // The success message carries the reference number, the date, the posting month and the
    // document number that edNumber then shows.
    EXPECT_EQ(rec->texts(),
              (QStringList{QStringLiteral("Потвърдете осчетоводяването"),
                           QStringLiteral("Осчетоводена е операция %1/%2 за месец %3 [док. N: 0000000123 ]")
                               .arg(refNum)
                               .arg(today)
                               .arg(sys::today().month())}));
    EXPECT_EQ(f->edNumber->text(), QStringLiteral("0000000123"));
    // After posting, the rows, their counter and the sum are reset for the next document, while
    // the header keeps its person.
    EXPECT_TRUE(f->rows().rows().empty());
    EXPECT_EQ(f->rows().counter(), 0);
    EXPECT_EQ(f->edSum->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(f->btnNew->isEnabled());
    EXPECT_TRUE(f->personChosen());  // the header stays until "Нова"
    // The document's person and institution, for the printouts.
    EXPECT_EQ(TCust.Rcust_Id, person);
    EXPECT_EQ(TCust.RNAME, QStringLiteral("Дунав ЕООД"));
    EXPECT_EQ(TCust.Receiver[2], QStringLiteral("Петър Петров"));
    EXPECT_EQ(TIO.CurUserName, QStringLiteral("Касиер Първи"));
    EXPECT_EQ(text(QStringLiteral("select CUSTNAME from Norders")), QStringLiteral("Дунав ЕООД"));
    // One invoice-and-cash-order document gives one Invoices row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Invoices")), 1);

    // "Нова" empties the header for the next document; closing asks nothing.
    f->btnNew->click();
    EXPECT_FALSE(f->personChosen());
    EXPECT_TRUE(f->edNumber->text().isEmpty());
    EXPECT_FALSE(f->btnNew->isEnabled());
    // Cleared so the check below sees only what reject() shows; with no rows left, closing asks
    // nothing.
    rec->messages.clear();
    f->reject();
    EXPECT_TRUE(rec->messages.isEmpty());
}

// What "Осчетоводи" refuses before anything is written, in the order of its checks.
TEST_F(InvoiceFormTest, PostingRefusals) {
    const QString y = QString::number(WorkYear);
    // Each case arranges just enough to pass every earlier check, so its refusal is the first one
    // the button meets.
    struct Case {
        const char* what;
        std::function<void(TfrmInvF&)> arrange;
        QString refusal;
    } cases[] = {
        {"no person", [](TfrmInvF&) {}, QStringLiteral("Първо изберете лицето")},
        {"no payment kind",
         [this](TfrmInvF& f) {
             choosePerson(f);
             // With cash unticked no payment kind is chosen.
             f.chkCash->setChecked(false);
         },
         QStringLiteral("Избери начин на плащане")},
        {"no rows", [this](TfrmInvF& f) { choosePerson(f); },
         QStringLiteral("Няма въведени операции за осчетоводяване")},
        {"every row removed",
         [this](TfrmInvF& f) {
             choosePerson(f);
             // Removing the only row leaves the counter at 1, and the window then refuses with the
             // negative-sum text, not the no-rows one.
             f.AddRowClick();
             f.grid->setCurrentRow(0);
             f.RemoveRowClick();
             ASSERT_EQ(f.rows().counter(), 1);
         },
         QStringLiteral("Не се разрешават отрицателни суми!")},
        {"a date of another year",
         [this, y](TfrmInvF& f) {
             choosePerson(f);
             f.AddRowClick();
             // Any date after the last day of WorkYear is refused, and the text names that last
             // day.
             f.edDate->setText(QStringLiteral("02.01.") + QString::number(WorkYear + 1));
         },
         QStringLiteral("Датите на документите не могат да следват датата 31.12.") + y},
        {"a date that is no date",
         [this](TfrmInvF& f) {
             choosePerson(f);
             f.AddRowClick();
             // Day 32 is no valid date, which gives the invalid-date text rather than the year
             // check.
             f.edDate->setText(QStringLiteral("32.01.2026"));
         },
         QStringLiteral("Датата на документа не е валидна")},
        {"the current month closed",
         [this](TfrmInvF& f) {
             choosePerson(f);
             f.AddRowClick();
             // Closing the current month here is what reaches the last check in the list.
             closeMonth(sys::today().month());
         },
         ledger::kClosedMonthText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopens any month the previous case closed, so cases don't leak into each other.
        closeMonth(0);
        // One taxable row is queued so that AddRowClick in arrange has a row to add.
        auto f = form({rowOf(feetest::kTaxable, 1)});
        c.arrange(*f);
        rec->messages.clear();
        f->btnPost->click();
        EXPECT_EQ(rec->texts(), QStringList{c.refusal});
        // No dialog at all opens before a refusal, so the accounts dialog is never reached.
        EXPECT_TRUE(rec->shownDialogs.isEmpty());
        EXPECT_EQ(documents(), 0);
        f.reset();
    }
}

// The server gone in the reads before the posting's write transaction (the closed-month test, or
// the reads of the posting once its accounts were chosen): the window's own refusal, which says so
// and that nothing was written, never an escape to the application's last handler; once the
// server is back the same document posts once.
TEST_F(InvoiceFormTest, AServerGoneBeforeThePostingIsThePressesRefusal) {
    fb::Service service(QStringLiteral("service_mgr"), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    // Both steps are needed: the attachment is cut so the window's open connection fails, and the
    // shutdown keeps it from attaching again.
    const auto serverGone = [&] {
        testsupport::DropAttachment(datam->db);
        service.shutDown(dbPath, 0);  // and no connection is let in again
    };
    struct Case {
        const char* where;
        bool atMonthTest;
    } cases[] = {{"the closed-month test", true}, {"the reads of the posting", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const int before = documents();
        rec->dialogHandlers.clear();
        // A row free of VAT: a cash order alone may post it.
        auto f = form({rowOf(feetest::kExempt, 1)});
        choosePerson(*f);
        f->AddRowClick();
        rec->messages.clear();
        rec->shownDialogs.clear();
        if (c.atMonthTest) {
            serverGone();
        } else {
            rec->dialogHandlers.push_back([&](QDialog& d) {
                auto& a = static_cast<TfrmInvDTF&>(d);
                a.rbPkoOnly->setChecked(true);
                a.btnOk->click();
                serverGone();
                return a.result();
            });
        }
        // A std::exception leaving click() is recorded as a failure and the checks below still
        // run.
        try {
            f->btnPost->click();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "escaped: " << e.what();
        }
        // Exactly one message, the unreachable-server text, captioned "Грешка".
        ASSERT_EQ(rec->texts(), QStringList{ledger::kServerUnreachableText});
        EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Грешка"));
        // The count of one in the second case is the accounts dialog shown before the server went.
        EXPECT_EQ(rec->shownDialogs.size(), c.atMonthTest ? 0 : 1);

        // With the server back nothing was written, and the same form, which still holds its row,
        // posts once with fresh accounts and print handlers.
        service.bringOnline(dbPath);
        EXPECT_EQ(documents(), before);
        answerAccounts(kDocPkoOnly);
        rec->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });  // the print
        f->btnPost->click();
        EXPECT_EQ(documents(), before + 1) << rec->lastText().toStdString();
    }
}

TEST_F(InvoiceFormTest, RowsNeedAPersonAndCancellingAsksFirst) {
    // Two rows queued, taxable then exempt; their totals 12.00 and 5.00 make the 17.00 checked
    // below.
    auto f = form({rowOf(feetest::kTaxable, 1), rowOf(feetest::kExempt, 1)});
    f->AddRowClick();
    // Without a person the row prompt is not asked, so both queued rows are still there for the
    // two later AddRowClick calls.
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Първо изберете лицето")});
    EXPECT_TRUE(f->rows().rows().empty());

    rec->messages.clear();
    f->CancelRowsClick();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Няма въведени операции за отказ от осчетоводяване")});

    choosePerson(*f);
    f->AddRowClick();
    f->AddRowClick();
    EXPECT_EQ(f->rows().counter(), 2);
    EXPECT_EQ(f->edTotal->text(), QStringLiteral("17.00"));
    rec->messages.clear();
    // The single scripted No is consumed by the first question; the second question finds no
    // answer left and is taken as Yes.
    rec->answers = {ui::Answer::No};
    f->CancelRowsClick();
    EXPECT_EQ(f->rows().counter(), 2);
    f->CancelRowsClick();  // Yes
    EXPECT_EQ(rec->texts(), (QStringList{QStringLiteral("Потвърдете отказа от осчетоводяване"),
                                         QStringLiteral("Потвърдете отказа от осчетоводяване")}));
    EXPECT_EQ(f->rows().counter(), 0);
    EXPECT_EQ(f->edSum->text(), QStringLiteral("0.00"));
    // Removing the person keeps nothing of the recipient.
    f->RemovePersonClick();
    EXPECT_FALSE(f->personChosen());
    EXPECT_TRUE(f->edMol->text().isEmpty());
    EXPECT_TRUE(f->lbRName->text().isEmpty());
}

// The row dialog counts the rows of a limited item already in the document against its stock.
TEST_F(InvoiceFormTest, RowsOfALimitedItemTakeFromOneStock) {
    // The real row dialog is used here because its stock check is under test.
    TfrmInvF f(0, 20);
    choosePerson(f);
    answerRow(feetest::kLimited, 2);
    f.AddRowClick();
    ASSERT_EQ(f.rows().rows().size(), 1u);
    rec->messages.clear();
    // A second quantity of 2 against a stock of 3 would take 4, so the dialog refuses and states
    // the stock; a quantity of 1 fits exactly.
    answerRow(feetest::kLimited, 2);
    f.AddRowClick();
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral(
                  "Нямате наличното количество за продажбата. Налично количество в базата=3.00")});
    EXPECT_EQ(f.rows().rows().size(), 1u);
    answerRow(feetest::kLimited, 1);
    f.AddRowClick();
    EXPECT_EQ(f.rows().rows().size(), 2u);
    // Yes to the closing question, since two rows are still unposted.
    rec->answers.push_back(ui::Answer::Yes);
    f.reject();
}

TEST_F(InvoiceFormTest, ClosingWithUnpostedRowsAsksBeforeDroppingThem) {
    auto f = form({rowOf(feetest::kTaxable, 1)});
    choosePerson(*f);
    f->AddRowClick();
    rec->messages.clear();
    rec->answers = {ui::Answer::No};
    // Shown first so isVisible() can tell a refused close from an accepted one.
    f->show();
    // No keeps the window open with its one row; the question quotes the number of unposted rows.
    f->reject();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral(
                                "Имате въведени неосчетоводени 1 операции! Желаете ли да ги премахна и да "
                                "продължа с нова счетоводна статия?")});
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->rows().counter(), 1);
    f->reject();  // Yes
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->rows().counter(), 0);
}

TEST_F(InvoiceFormTest, RecipientSearch) {
    auto f = form();
    // A text nobody has opens the person form for a new person.
    f->edFind->setText(QStringLiteral("999999999"));
    // An unknown identifier opens the person form titled "Лице", recorded in shownDialogs, and no
    // person is chosen.
    f->FindPerson();
    EXPECT_FALSE(f->personChosen());
    EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Лице")});
    // A text two persons share is refused.
    addPerson(QStringLiteral("Втори"), QStringLiteral("7503151233"), QStringLiteral("115012340"), 0);
    f->edFind->setText(QStringLiteral("115012340"));
    f->FindPerson();
    EXPECT_FALSE(f->personChosen());
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral(
                  "С така въведеният Идент.N:ДДС/ЕИК/ЕГН намирам повече от едно лице от регистъра! "
                  "Моля потърсете лицето по друг критерий.")});
    // A typed identifier is searched anew, not the person found before.
    f->edFind->setText(feetest::kEgn);
    f->FindPerson();
    EXPECT_EQ(f->personId(), person);
    f->edFind->clear();
    // The second search must find Втори by its own identifier, so a person chosen earlier must not
    // survive a new search text.
    f->edFind->insert(QStringLiteral("7503151233"));  // as the cashier types it
    f->FindPerson();
    EXPECT_TRUE(f->personChosen());
    EXPECT_EQ(f->lbRName->text(), QStringLiteral("Втори"));
}

// The entry dialog opens the invoice window only for the first subject with kind 20, refuses
// another subject with a message, and opens nothing for another kind.
TEST_F(InvoiceFormTest, EntryDialogOpensTheInvoiceOfFeesOnly) {
    // Kind 30 gives the kind combo a second choice for the third case.
    exec(QStringLiteral(
        "insert into Viddoc (ID, NAME, TYPE_ID, DANCODE) values (30, 'Друг документ', 7, '05')"));
    struct Case {
        const char* what;
        int subjectIndex;
        int kind;
        QStringList texts;
        QStringList opened;
    } cases[] = {
        {"fees and an invoice", 0, 20, {}, {QStringLiteral("Предмет: Такси и услуги")}},
        {"another subject",
         1,
         20,
         {QStringLiteral("Плащания по избрания от Вас предмет не се осъществяват от тази точка!")},
         {}},
        {"another kind of document", 0, 30, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec->messages.clear();
        TfrmBefDealF f;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Условие "));
        EXPECT_EQ(f.cbArticle->currentData().toInt(), 0);  // the lowest id first
        QStringList opened;
        // openInvoice replaces the window launch; it records the caption and checks the subject
        // and kind it is asked for.
        f.openInvoice = [&opened](int subject, int kind, const QString& caption) {
            EXPECT_EQ(subject, 0);
            EXPECT_EQ(kind, 20);
            opened << caption;
        };
        f.cbArticle->setCurrentIndex(c.subjectIndex);
        f.cbViddoc->setCurrentIndex(f.cbViddoc->findData(c.kind));
        f.btnOk->click();
        EXPECT_EQ(rec->texts(), c.texts);
        EXPECT_EQ(opened, c.opened);
    }
}

}  // namespace
