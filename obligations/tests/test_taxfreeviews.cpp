// The reversal of an obliged person's accrual, the stop and restart of an obligation, and the views
// of obliged persons' obligations, on a real database, with their windows driven offscreen.

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/monthcolumn.h"
#include "obligations/frmtaxfreeviews.h"
#include "obligations/frmtaxstopedf.h"
#include "obligations/frmtaxstornofreef.h"
#include "obligations/obligationsmodules.h"
#include "obligations/taxfreemodules.h"
#include "obligations/taxfreestop.h"
#include "obligations/taxfreestorno.h"
#include "obligations/taxfreeviews.h"
#include "obligations/taxstorno.h"
#include "obligations/tests/taxfreefixture.h"
#include "platform/fb/error.h"
#include "platform/grid/gridview.h"
#include "platform/report/report.h"
#include "platform/sys/clock.h"
#include "rent/register/rentbase.h"
#include "tests/support/keyboard.h"

namespace {

using taxfreetest::kPerson;

// The last message of a successful reversal, after the confirmation question; the tests expect
// exactly these two texts in that order.
const QString kDone = QStringLiteral("Сторнирането извършено");
// Prefix of the confirmation question: the chosen document's REF is appended, so the expected text
// is always kConfirm + ref(orderId).
const QString kConfirm = QStringLiteral("Моля потвърдете сторнирането на документ с референция: ");

// Adds reversal helpers to the accrual fixture: posting dated accruals, driving the interactive
// reversal with a queued answer, and reading NORDERS through the fixture's count, text and num
// helpers.
class TaxFreeStornoTest : public taxfreetest::TaxFreeAccrualTest {
  protected:
    // An accrual dated `date` for `month`; its document id.
    int accrueOn(int obligationId, int month, double amount, const QDate& date) {
        // Queues a Yes for any question the interactive post asks, so the accrual goes through
        // without a window.
        rec->answers = {ui::Answer::Yes};
        taxfreeacc::Accrual a;
        a.obligationId = obligationId;
        a.month = month;
        a.amount = amount;
        a.date = date;
        a.osn = QStringLiteral("Такса за месец");
        const auto posted = taxfreeacc::PostAccrualInteractive(a);
        EXPECT_TRUE(posted) << rec->texts().join(u'\n').toStdString();
        // Cleared so that later checks of rec->texts() see only the messages of the step under
        // test, not those of the accrual.
        rec->messages.clear();
        // Zero on failure; callers guard with ASSERT_GT, and the EXPECT above has already printed
        // the recorded texts.
        return posted ? posted->orderId : 0;
    }
    // Clears earlier messages and queues one answer for the confirmation question; an empty result
    // means nothing was posted, whether declined or refused.
    std::optional<ledger::PostedDocument> reverse(int orderId, ui::Answer answer = ui::Answer::Yes) {
        rec->messages.clear();
        rec->answers = {answer};
        return taxfreestorno::ReverseInteractive(obligation, orderId);
    }
    // Trimmed before it is compared with message texts or used as a prefix check.
    QString ref(int orderId) {
        return text(QStringLiteral("select REF from NORDERS where ORDER_ID = :id"),
                    {{QStringLiteral("id"), orderId}})
            .trimmed();
    }
    // Counts every NORDERS row, accruals and reversals alike, so an unchanged count proves a
    // refused reversal wrote no document.
    int documents() { return count(QStringLiteral("select count(*) from NORDERS")); }
    // A day of the financial year before today (today itself on the first of January).
    static QDate earlierDay() { return std::min(sys::today(), WorkYearFirstDay.addDays(14)); }
    // The month before today's, clamped at 1: in March it gives 2, in January it gives 1, so the
    // accrual's month may differ from the posting month.
    static int earlierMonth() { return std::max(1, sys::today().month() - 1); }
};

// ---------------------------------------------------------------- reversal

TEST_F(TaxFreeStornoTest, AReversalPostsTheNegatedAccrualAndItsReversalBringsItBack) {
    const int today = sys::today().month();
    const int month = earlierMonth();
    const QDate dated = earlierDay();
    const int accrual = accrueOn(obligation, month, 12.5, dated);
    ASSERT_GT(accrual, 0);

    // The reversal of an accrual for an earlier month dated an earlier day, so month, posting
    // month and date can be told apart.
    const auto back = reverse(accrual);
    ASSERT_TRUE(back) << rec->texts().join(u'\n').toStdString();
    EXPECT_EQ(rec->texts(), (QStringList{kConfirm + ref(accrual), kDone}));
    const testsupport::Params id = {{QStringLiteral("id"), back->orderId}};
    // Both amounts are the accrual's 12.5 negated.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMAUNT_ITEMS from NORDERS where ORDER_ID = :id"), id), -12.5);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMAUNT_TOTAL from NORDERS where ORDER_ID = :id"), id), -12.5);
    // MD keeps the accrued month, while NM is the month the reversal is posted in (today's);
    // DATE_O copies the accrual's date, not today.
    EXPECT_EQ(count(QStringLiteral("select MD from NORDERS where ORDER_ID = :id"), id), month);
    EXPECT_EQ(count(QStringLiteral("select NM from NORDERS where ORDER_ID = :id"), id), today);
    EXPECT_EQ(desk->scalar(QStringLiteral("select DATE_O from NORDERS where ORDER_ID = :id"), id).toDate(),
              dated);
    EXPECT_EQ(count(QStringLiteral("select TYPE_O from NORDERS where ORDER_ID = :id"), id), 10);
    EXPECT_EQ(count(QStringLiteral("select REGTYPE from NORDERS where ORDER_ID = :id"), id), 4);
    EXPECT_EQ(count(QStringLiteral("select ARTICLEID from NORDERS where ORDER_ID = :id"), id), 3);
    // The reversal gets a REF of its own, starting with "TI", not the accrual's.
    EXPECT_TRUE(ref(back->orderId).startsWith(QStringLiteral("TI")));
    // Both the document and its operation cite the reversed accrual by its REF.
    EXPECT_EQ(text(QStringLiteral("select OSN from NORDERS where ORDER_ID = :id"), id).trimmed(),
              QStringLiteral("Сторнирано задължение по реф. ") + ref(accrual));
    EXPECT_EQ(text(QStringLiteral("select OSN from OPER where ORDER_ID = :id"), id).trimmed(),
              QStringLiteral("Сторнирано задължение по реф. ") + ref(accrual));
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NVALUE from OPER where ORDER_ID = :id"), id), -12.5);
    EXPECT_EQ(count(QStringLiteral("select NM from OPER where ORDER_ID = :id"), id), today);
    // The operation's debit party is the obligation's PARTIDR.
    EXPECT_EQ(count(QStringLiteral("select DTPARTY_ID from OPER where ORDER_ID = :id"), id),
              count(QStringLiteral("select PARTIDR from TAXES where ID = :t"),
                    {{QStringLiteral("t"), obligation}}));
    // The month's total is 12.5 accrued plus -12.5 reversed, so zero.
    EXPECT_DOUBLE_EQ(taxes(month), 0);
    // The accrual and its reversal both in today's posting month: the turnovers net to nothing.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select %1 from OperM where DTCODEANS = :a and KTCODEANS = :k")
                             .arg(MonthColumn("M", today)),
                         {{QStringLiteral("a"), ar}, {QStringLiteral("k"), ar7}}),
                     0);
    // The account's debit column for today's month also nets to zero.
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("select %1 from Ansy where CODEANS = :a").arg(MonthColumn("D", today)),
            {{QStringLiteral("a"), ar}}),
        0);

    // The reversal reversed: the accrual comes back, on the same month.
    const auto again = reverse(back->orderId);
    // Reversing the reversal posts the positive amount again on the same month, restoring the
    // month's 12.5.
    ASSERT_TRUE(again) << rec->texts().join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMAUNT_ITEMS from NORDERS where ORDER_ID = :id"),
                         {{QStringLiteral("id"), again->orderId}}),
                     12.5);
    EXPECT_DOUBLE_EQ(taxes(month), 12.5);
    // And the accrual may be reversed once more: nothing marks it.
    ASSERT_TRUE(reverse(accrual));
    // Four documents: the accrual, its reversal, the reversal of that reversal, and the second
    // reversal of the accrual.
    EXPECT_DOUBLE_EQ(taxes(month), 0);
    EXPECT_EQ(documents(), 4);
    EXPECT_EQ(faults(), QStringList());
}

// Each case must leave documents, the month's total and the write transaction as they were, and
// the question must still be asked first.
TEST_F(TaxFreeStornoTest, ARefusedOrDeclinedReversalWritesNothing) {
    struct Case {
        const char* name;
        // Every change is run with :id bound, so each statement has to use :id, even the one that
        // updates all TAXES rows.
        QString change;  // made to the chosen document or the obligation before the press
        ui::Answer answer;
        QString message;  // the last message; empty: none after the question
    };
    // The refusal text for a document dated the day before the financial year starts, matching the
    // "last year" case.
    const QString yearRefusal = taxstorno::YearRangeRefusal(WorkYearFirstDay.addDays(-1));
    const std::vector<Case> cases = {
        {"declined", QString(), ui::Answer::No, QString()},
        {"no month", QStringLiteral("update NORDERS set MD = null where ORDER_ID = :id"), ui::Answer::Yes,
         taxfreestorno::kNoMonth},
        {"month out of range", QStringLiteral("update NORDERS set MD = 13 where ORDER_ID = :id"),
         ui::Answer::Yes, taxfreestorno::kNoMonth},
        {"last year", QStringLiteral("update NORDERS set DATE_O = :day where ORDER_ID = :id"),
         ui::Answer::Yes, yearRefusal},
        {"invalid accounts", QStringLiteral("update TAXES set ISVALID = 0 where :id > 0"), ui::Answer::Yes,
         taxfreeacc::kInvalidAcc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on each round so the accrual below can post; the "invalid accounts" case sets
        // ISVALID to 0 only after its accrual exists.
        exec(QStringLiteral("update TAXES set ISVALID = 1"));
        // A fresh accrual of 8 for month 2 each round, so month 2 grows across rounds and is
        // compared against a snapshot rather than a fixed sum.
        const int doc = accrueOn(obligation, 2, 8, sys::today());
        ASSERT_GT(doc, 0);
        if (!c.change.isEmpty()) {
            // Only the "last year" change needs the extra :day binding.
            if (c.change.contains(QStringLiteral(":day")))
                exec(c.change,
                     {{QStringLiteral("id"), doc}, {QStringLiteral("day"), WorkYearFirstDay.addDays(-1)}});
            else
                exec(c.change, {{QStringLiteral("id"), doc}});
        }
        const int before = documents();
        const double month2 = taxes(2);
        EXPECT_FALSE(reverse(doc, c.answer));
        // The question comes first, before every check.
        ASSERT_FALSE(rec->texts().isEmpty());
        EXPECT_EQ(rec->texts().first(), kConfirm + ref(doc));
        if (c.message.isEmpty()) {
            // Declined: the question is the only message, nothing after it.
            EXPECT_EQ(rec->texts().size(), 1);
        } else {
            EXPECT_EQ(rec->lastText(), c.message);
        }
        EXPECT_EQ(documents(), before);
        EXPECT_DOUBLE_EQ(taxes(2), month2);
        // No write transaction may be left open after a refusal.
        EXPECT_FALSE(datam->trWrite.isActive());
    }
    EXPECT_EQ(faults(), QStringList());
}

TEST_F(TaxFreeStornoTest, AnObligationRemovedMeanwhileFailsTheWholeReversal) {
    const int doc = accrueOn(obligation, 5, 30, sys::today());
    ASSERT_GT(doc, 0);
    // After any OPER insert the trigger deletes every obligation, so the obligation vanishes
    // during the reversal's own posting; the whole reversal must then roll back with kTaxGone.
    exec(QStringLiteral("create trigger TEST_GONE for OPER after insert as begin delete from TAXES; end"));
    const int before = documents();
    EXPECT_FALSE(reverse(doc));
    EXPECT_EQ(rec->lastText(), taxfreeacc::kTaxGone);
    EXPECT_EQ(documents(), before);
    EXPECT_DOUBLE_EQ(taxes(5), 30);
    EXPECT_FALSE(datam->trWrite.isActive());
    // Dropped so the window test below can insert operations again.
    exec(QStringLiteral("drop trigger TEST_GONE"));

    // A statement that fails: the failure text, everything rolled back, nothing reloaded.
    exec(QStringLiteral("create exception TEST_FAIL 'broken'"));
    // Every OPER insert now raises, so the window's posting fails midway.
    exec(QStringLiteral(
        "create trigger TEST_FAIL_OPER for OPER before insert as begin exception TEST_FAIL; end"));
    TfrmTaxStornoFreeF f(obligation, kPerson);
    f.Load();
    ASSERT_EQ(f.gridDocs->rows().rowCount(), 1);
    rec->messages.clear();
    rec->answers = {ui::Answer::Yes};
    f.StornoClick();
    // The window shows its own failure text instead of passing the database error on.
    EXPECT_EQ(rec->lastText(), QStringLiteral("Грешка при осчетоводяване на сторнировъчна операция"));
    EXPECT_EQ(documents(), before);
    EXPECT_DOUBLE_EQ(taxes(5), 30);
    // The list is not reloaded after the failure: still the one accrual, and the button stays
    // enabled for another try.
    EXPECT_EQ(f.gridDocs->rows().rowCount(), 1);
    EXPECT_TRUE(f.btnStorno->isEnabled());
    EXPECT_FALSE(datam->trWrite.isActive());
    // The form is closed before the trigger is dropped.
    f.reject();
    exec(QStringLiteral("drop trigger TEST_FAIL_OPER"));
    EXPECT_EQ(faults(), QStringList());
}

// The reversal list is limited to the obligation's PARTIDR, and a pressed document outside it is
// refused.
TEST_F(TaxFreeStornoTest, ADocumentOfAnotherObligationOfThePersonIsNotOffered) {
    addFreeKind(6, QStringLiteral("Такса пазарно място"), false);
    const int other = open(6);
    ASSERT_GT(other, 0);
    const int mine = accrueOn(obligation, 3, 10, sys::today());
    const int theirs = accrueOn(other, 3, 20, sys::today());
    ASSERT_GT(theirs, 0);
    // The count helper reads the integer PARTIDR of this obligation.
    const int partida =
        count(QStringLiteral("select PARTIDR from TAXES where ID = :t"), {{QStringLiteral("t"), obligation}});
    grid::RowModel rows;
    {
        // The list query is read in a transaction of its own, committed once the rows are loaded.
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        ledger::LoadReportQuery(tr, taxfreestorno::DocumentsQuery(WorkYear, kPerson, partida), rows);
        tr.commit();
    }
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("ORDER_ID")).toInt(), mine);
    // Pressed on it all the same (a list read before): refused, nothing written.
    const int before = documents();
    EXPECT_FALSE(reverse(theirs));
    // The refusal is the only text: for a document outside the list the confirmation question is
    // never asked.
    EXPECT_EQ(rec->texts(), QStringList{taxstorno::kNotOffered});
    EXPECT_EQ(documents(), before);
    EXPECT_EQ(faults(), QStringList());
}

// Pressing Enter on the focused button reverses the selected accrual, reloads the list and leaves
// the button enabled.
TEST_F(TaxFreeStornoTest, TheWindowReversesAndListsTheReversalWithItsButtonStillEnabled) {
    const int doc = accrueOn(obligation, 4, 15, sys::today());
    ASSERT_GT(doc, 0);
    TfrmTaxStornoFreeF f(obligation, kPerson);
    f.Load();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Заведени задължения"));
    EXPECT_EQ(f.edCust->text(), QStringLiteral("ИВАН ПЕТРОВ"));
    EXPECT_EQ(f.edEgn->text(), QStringLiteral("0541010010"));
    ASSERT_EQ(f.gridDocs->rows().rowCount(), 1);
    // The operations grid shows the one operation of the selected document.
    EXPECT_EQ(f.gridOper->rows().rowCount(), 1);
    rec->messages.clear();
    rec->answers = {ui::Answer::Yes};
    testsupport::typeIntoFields(f, {});
    // Enter on the focused button acts as its click.
    f.btnStorno->setFocus();
    testsupport::pressEnter();
    EXPECT_EQ(rec->texts(), (QStringList{kConfirm + ref(doc), kDone}));
    ASSERT_EQ(f.gridDocs->rows().rowCount(), 2);
    // The reloaded list holds the accrual and, second, its reversal of -15.
    EXPECT_DOUBLE_EQ(f.gridDocs->rows().value(1, QStringLiteral("AMAUNT_ITEMS")).toDouble(), -15);
    EXPECT_TRUE(f.btnStorno->isEnabled());
    EXPECT_DOUBLE_EQ(taxes(4), 0);
    f.reject();
    EXPECT_EQ(faults(), QStringList());
}

// With no documents listed, the press shows no message and posts nothing.
TEST_F(TaxFreeStornoTest, AnEmptyListMakesTheButtonDoNothing) {
    TfrmTaxStornoFreeF f(obligation, kPerson);
    f.Load();
    EXPECT_EQ(f.gridDocs->rows().rowCount(), 0);
    rec->messages.clear();
    f.StornoClick();
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_EQ(documents(), 0);
}

// ---------------------------------------------------------------- stop and restart

TEST_F(TaxFreeStornoTest, StopThenRestartLeavesARunningObligation) {
    const testsupport::Params id = {{QStringLiteral("id"), obligation}};
    {
        TfrmTaxStopedF f(obligation);
        // A running obligation offers "Спри", dates the stop today and takes a reason of at most
        // 40 characters.
        EXPECT_FALSE(f.state().stopped);
        EXPECT_EQ(f.btnAction->text(), QStringLiteral("Спри"));
        EXPECT_EQ(f.dtStop->date(), sys::today());
        EXPECT_FALSE(f.edOsn->isReadOnly());
        EXPECT_EQ(f.edOsn->maxLength(), 40);
        // A day of another year is taken as it is: no check of the financial year.
        f.dtStop->setDate(QDate(WorkYear - 1, 11, 30));
        // The surrounding spaces are kept: the reason is stored as typed.
        f.edOsn->setText(QStringLiteral("  Решение N 12 на общинския съвет  "));
        f.ActionClick();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_EQ(count(QStringLiteral("select ISSTOPED from TAXES where ID = :id"), id), 1);
    EXPECT_EQ(desk->scalar(QStringLiteral("select STOPEDDATE from TAXES where ID = :id"), id).toDate(),
              QDate(WorkYear - 1, 11, 30));
    EXPECT_EQ(text(QStringLiteral("select STOPEDOSN from TAXES where ID = :id"), id),
              QStringLiteral("  Решение N 12 на общинския съвет  "));
    {
        // A stopped obligation shows its stored date and reason read-only and offers to cancel the
        // stop.
        TfrmTaxStopedF f(obligation);
        EXPECT_TRUE(f.state().stopped);
        EXPECT_EQ(f.btnAction->text(), QStringLiteral("Отмени спирането"));
        EXPECT_EQ(f.dtStop->date(), QDate(WorkYear - 1, 11, 30));
        EXPECT_TRUE(f.dtStop->isReadOnly());
        EXPECT_EQ(f.edOsn->text(), QStringLiteral("  Решение N 12 на общинския съвет  "));
        EXPECT_TRUE(f.edOsn->isReadOnly());
        // Restarting clears the stop: ISSTOPED 0, STOPEDDATE null, STOPEDOSN empty.
        f.ActionClick();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_EQ(count(QStringLiteral("select ISSTOPED from TAXES where ID = :id"), id), 0);
    EXPECT_TRUE(desk->scalar(QStringLiteral("select STOPEDDATE from TAXES where ID = :id"), id).isNull());
    EXPECT_EQ(text(QStringLiteral("select STOPEDOSN from TAXES where ID = :id"), id), QString());
    // The accrual posts for a stopped obligation as for any other.
    exec(QStringLiteral("update TAXES set ISSTOPED = 1"));
    // The stop mark does not block accruals.
    EXPECT_GT(accrueOn(obligation, 1, 3, sys::today()), 0);
}

// The form was opened on a running obligation that another desk then stopped; pressing must be
// refused with kChanged and leave the other desk's reason in place.
TEST_F(TaxFreeStornoTest, AStopOverAChangeAtAnotherDeskIsRefusedAndWritesNothing) {
    TfrmTaxStopedF running(obligation);
    exec(
        QStringLiteral("update TAXES set ISSTOPED = 1, STOPEDDATE = '2026-01-05', STOPEDOSN = 'Друго бюро'"));
    rec->messages.clear();
    running.edOsn->setText(QStringLiteral("Мое"));
    running.ActionClick();
    EXPECT_EQ(rec->texts(), QStringList{taxfreestop::kChanged});
    EXPECT_NE(running.result(), QDialog::Accepted);
    EXPECT_EQ(text(QStringLiteral("select STOPEDOSN from TAXES")), QStringLiteral("Друго бюро"));

    // A form opened on the stopped obligation, whose row is then deleted, reports kTaxGone and
    // leaves no write transaction open.
    TfrmTaxStopedF stopped(obligation);
    exec(QStringLiteral("delete from TAXES"));
    rec->messages.clear();
    stopped.ActionClick();
    EXPECT_EQ(rec->texts(), QStringList{taxfreeacc::kTaxGone});
    EXPECT_FALSE(datam->trWrite.isActive());
}

// A failing update propagates as fb::Error rather than a message; the form stays unaccepted and
// nothing is written.
TEST_F(TaxFreeStornoTest, AFailedStopWritesNothingAndTheFormStaysOpen) {
    exec(QStringLiteral("create exception TEST_FAIL 'broken'"));
    exec(QStringLiteral(
        "create trigger TEST_FAIL_TAXES for TAXES before update as begin exception TEST_FAIL; end"));
    TfrmTaxStopedF f(obligation);
    f.edOsn->setText(QStringLiteral("Заповед 7"));
    EXPECT_THROW(f.ActionClick(), fb::Error);
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_FALSE(datam->trWrite.isActive());
    // ISSTOPED may be null on a fresh obligation, so it is read through coalesce.
    EXPECT_EQ(count(QStringLiteral("select coalesce(ISSTOPED, 0) from TAXES")), 0);
}

TEST_F(TaxFreeStornoTest, TheStopFormWorksFromTheKeyboard) {
    TfrmTaxStopedF f(obligation);
    // Enter leaves the date whole, then the reason is typed and Enter presses "Спри".
    testsupport::typeIntoFields(f, {QString(), QStringLiteral("Заповед 7")});
    // After Enter through the date and the typed reason, focus lands on "Спри".
    EXPECT_EQ(testsupport::focusedButtonText(), QStringLiteral("Спри"));
    testsupport::pressEnter();
    EXPECT_EQ(f.result(), QDialog::Accepted) << testsupport::focusedButtonText().toStdString();
    EXPECT_EQ(text(QStringLiteral("select STOPEDOSN from TAXES")), QStringLiteral("Заповед 7"));
    // The date left untouched is today's default.
    EXPECT_EQ(desk->scalar(QStringLiteral("select STOPEDDATE from TAXES")).toDate(), sys::today());
}

// ---------------------------------------------------------------- views

TEST_F(TaxFreeStornoTest, ThePeriodDialogRefusesAnEndBeforeItsStart) {
    // An end before the start is refused; an equal start and end is a valid one-day period, giving
    // an empty text.
    EXPECT_EQ(taxfreeviews::PeriodRefusal(QDate(2026, 3, 2), QDate(2026, 3, 1)),
              QStringLiteral("Крайната дата е по-малка от началната"));
    EXPECT_EQ(taxfreeviews::PeriodRefusal(QDate(2026, 3, 1), QDate(2026, 3, 1)), QString());

    TfrmRDatesF f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Избор на хронологичен период"));
    // The dialog opens on the financial year's first day up to today.
    EXPECT_EQ(f.from(), WorkYearFirstDay);
    EXPECT_EQ(f.to(), sys::today());
    // Enter through both dates onto "Добре".
    testsupport::typeIntoFields(f, {QString(), QString()});
    EXPECT_EQ(testsupport::focusedButtonText(), QStringLiteral("Добре"));
    f.dFrom->setDate(QDate(2026, 3, 2));
    f.dTo->setDate(QDate(2026, 3, 1));
    rec->messages.clear();
    f.btnOk->click();
    // The bad period is refused with its message and the dialog stays open until the end is
    // corrected.
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Крайната дата е по-малка от началната")});
    EXPECT_TRUE(f.isVisible());
    f.dTo->setDate(QDate(2026, 3, 2));
    f.btnOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);

    // "Отказ": false and no dates.
    InstallObligationModules();
    rec->dialogHandlers = {[](QDialog& d) {
        d.reject();
        return int(QDialog::Rejected);
    }};
    QDate from = sys::today(), to = from;
    EXPECT_FALSE(modules::AskTaxFreePeriod(from, to));
    // A rejected dialog answers false and nulls both dates, even though they came in set.
    EXPECT_TRUE(from.isNull() && to.isNull());
}

// The period bounds are whole days: a document on the last day is listed even when its date
// carries a time.
TEST_F(TaxFreeStornoTest, TheDocumentsOfAOneDayPeriodWithTheirOperations) {
    const QDate first = WorkYearFirstDay, second = WorkYearFirstDay.addDays(1);
    const int a = accrueOn(obligation, 1, 11, first);
    const int b = accrueOn(obligation, 1, 22, second);
    ASSERT_GT(b, 0);
    // A document stamped with a time on the period's last day is in it.
    exec(QStringLiteral("update NORDERS set DATE_O = :d where ORDER_ID = :id"),
         {{QStringLiteral("d"), QDateTime(second, QTime(15, 30))}, {QStringLiteral("id"), b}});
    struct Case {
        QDate from, to;
        std::vector<int> docs;
    };
    // First day only, second day only, both days, and a later period with no documents.
    for (const Case& c : {Case{first, first, {a}}, Case{second, second, {b}}, Case{first, second, {a, b}},
                          Case{second.addDays(1), second.addDays(9), {}}}) {
        TfrmTaxFreePayF f(kPerson, c.from, c.to);
        f.Load();
        ASSERT_EQ(f.grid->rows().rowCount(), int(c.docs.size())) << c.from.toString().toStdString();
        for (size_t i = 0; i < c.docs.size(); ++i)
            EXPECT_EQ(f.grid->rows().value(int(i), QStringLiteral("ORDER_ID")).toInt(), c.docs[i]);
        EXPECT_EQ(f.memo->toPlainText(), taxfreeviews::DocumentsHeading(CustLineText(kPerson), c.from, c.to));
        // The operations grid and the reference label follow the first listed document; an empty
        // list leaves no operations.
        EXPECT_EQ(f.gridOper->rows().rowCount(), c.docs.empty() ? 0 : 1);
        if (!c.docs.empty()) {
            EXPECT_EQ(f.lblRef->text(), ref(c.docs.front()));
        }
    }
    EXPECT_TRUE(taxfreeviews::DocumentsHeading(QStringLiteral("ИВАН"), first, second)
                    .startsWith(QStringLiteral("Счетоводни операции за ИВАН от дата ")));
}

TEST_F(TaxFreeStornoTest, TheStatesOfOnePersonAndOfTheOfficeWithTheirPrints) {
    addFreeKind(6, QStringLiteral("Такса пазарно място"), false);
    // A second obligation of kind 6 for the customer 124, opened alongside the person's own.
    const int firm = open(6, 124);
    ASSERT_GT(firm, 0);
    ASSERT_GT(accrueOn(obligation, 1, 40, sys::today()), 0);
    ASSERT_GT(accrueOn(firm, 1, 60, sys::today()), 0);
    // An obligation of another office stays out of both.
    exec(QStringLiteral(
        "insert into TAXES (CUST_ID, VIDTAX, REGTYPE, ONR, ISVALID) values (123, 6, 4, '77', 1)"));

    // The person's view holds only their obligation: 40 accrued and 40 still due.
    TfrmTaxFreeByCustInfoF person(kPerson);
    person.Load();
    EXPECT_EQ(person.windowTitle(), QStringLiteral("Състояние на финансови задължения за лице"));
    EXPECT_EQ(person.memo->toPlainText(), CustLineText(kPerson));
    ASSERT_EQ(person.grid->rows().rowCount(), 1);
    EXPECT_DOUBLE_EQ(person.grid->rows().value(0, QStringLiteral("RR_DT")).toDouble(), 40);
    EXPECT_DOUBLE_EQ(person.grid->rows().value(0, QStringLiteral("RR_SD")).toDouble(), 40);

    // The office view lists both obligations of the office, 40 and 60, and leaves out the one with
    // CUST_ID 123; it has no heading text.
    TfrmTaxFreeInfoF all;
    all.Load();
    EXPECT_EQ(all.windowTitle(), QStringLiteral("Обща справка за финансови задължения"));
    EXPECT_EQ(all.memo->toPlainText(), QString());
    ASSERT_EQ(all.grid->rows().rowCount(), 2);
    EXPECT_DOUBLE_EQ(all.grid->rows().value(0, QStringLiteral("RRL_SD")).toDouble() +
                         all.grid->rows().value(1, QStringLiteral("RRL_SD")).toDouble(),
                     100);

    // The prints: the title, the heading as the filter, the day under the grid, the footer sums when on.
    all.SumClick();
    const auto r = all.Printout();
    ASSERT_TRUE(r);
    // Two empty lines, the title, then the filter, here empty because the office view has no
    // heading.
    EXPECT_EQ(r->headerLines,
              (QStringList{QString(), QString(), QStringLiteral("Състояние на финансови задължения"),
                           QStringLiteral("Филтър: ")}));
    EXPECT_EQ(r->footerLines,
              (QStringList{QString(),
                           QStringLiteral("Дата: ") + sys::today().toString(QStringLiteral("dd.MM.yyyy"))}));
    EXPECT_EQ(r->rows.size(), 2u);
    EXPECT_FALSE(r->totals.isEmpty());
    const auto p = person.Printout();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->headerLines.at(2), QStringLiteral("Състояние на счетоводни сметки за лице"));
    EXPECT_EQ(p->headerLines.at(3), QStringLiteral("Филтър: ") + CustLineText(kPerson));

    // The operations printout has an extra empty line before its filter, which is the view's
    // heading.
    TfrmTaxFreePayF docs(kPerson, WorkYearFirstDay, sys::today());
    docs.Load();
    const auto d = docs.Printout();
    ASSERT_TRUE(d);
    EXPECT_EQ(
        d->headerLines,
        (QStringList{QString(), QString(), QStringLiteral("Счетоводни операции по финансови задължения"),
                     QString(), QStringLiteral("Филтър: ") + docs.memo->toPlainText()}));
    EXPECT_EQ(faults(), QStringList());
}

TEST_F(TaxFreeStornoTest, PrintingAnEmptyViewSaysThereIsNothingToPrint) {
    // Customer 124 has no obligations in this test, and the office view loads only after every
    // obligation is deleted, so all three grids are empty.
    TfrmTaxFreePayF docs(124, WorkYearFirstDay, sys::today());
    docs.Load();
    TfrmTaxFreeByCustInfoF person(124);
    person.Load();
    exec(QStringLiteral("delete from TAXES"));
    TfrmTaxFreeInfoF all;
    all.Load();
    // Each empty view refuses to print with the same single message and returns no report.
    for (TTaxFreeViewF* v : std::initializer_list<TTaxFreeViewF*>{&docs, &person, &all}) {
        rec->messages.clear();
        EXPECT_EQ(v->grid->rows().rowCount(), 0);
        EXPECT_FALSE(v->Printout());
        EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Няма записи за печат")});
    }
}

TEST_F(TaxFreeStornoTest, TheRegisterReachesTheseWindowsThroughItsEntryPoints) {
    // After the reset the entry point is uninstalled, so installing the modules is what makes them
    // reachable.
    modules::ShowTaxFreeStop.reset();
    EXPECT_FALSE(modules::ShowTaxFreeStop.installed());
    InstallObligationModules();
    EXPECT_TRUE(modules::ShowTaxFreeStop.installed());
    EXPECT_TRUE(modules::ShowTaxFreeStorno.installed());
    EXPECT_TRUE(modules::ShowTaxFreeSummary.installed());
    EXPECT_TRUE(modules::AskTaxFreePeriod.installed());
    EXPECT_TRUE(modules::ShowTaxFreeOperations.installed());
    EXPECT_TRUE(modules::ShowTaxFreeByPerson.installed());
    // The handler checks the stop window's title and answers Rejected without closing it.
    rec->dialogHandlers = {[](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Сприране на начисляване на задължения за вид вземане"));
        return int(QDialog::Rejected);
    }};
    modules::ShowTaxFreeStop(obligation);
    // The register's stop entry point shows exactly one dialog.
    EXPECT_EQ(rec->shownDialogs.size(), 1);
}

}  // namespace
