// The day end's windows as the accountant works them: the day end dialog with its stops, the
// interest dialog, the accrual window and the booking window with its report.
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "closing/dayend.h"
#include "closing/dayinterest.h"
#include "closing/frmdayendf.h"
#include "closing/frmdayolixf.h"
#include "closing/frminterestaccrual.h"
#include "closing/frminterestbooking.h"
#include "closing/tests/dayenddata.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/grid/gridview.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/keyboard.h"
#include "tests/support/testsupport.h"

namespace {

using dayinterest::Relations;

// Turns a UTF-8 literal, Cyrillic texts included, into a QString, so expected messages can be
// compared as written.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// kDay9 is the last worked day that SetUp writes; most tests close kDay10 and open kDay11.
const QDate kDay9(2026, 12, 9), kDay10(2026, 12, 10), kDay11(2026, 12, 11);

// Each test gets a fresh desk database, signed in as user 5, plus a connection of its own that
// writes test data and can take the day end lock as if it were another desk.
class DayEndWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desk = std::make_unique<testsupport::DeskFixture>();
        CurUserId = 5;
        db.open(testsupport::connectParams(desk->dbPath));
        dayenddata::WriteSetup(db, false);
        // With the last worked day at 9 Dec, closing 10 Dec is valid and 8 Dec falls before the
        // last closed day.
        desk->exec(u("update DAYWORKING set LWD = '2026-12-09'"));
    }
    // The connection is closed before the fixture that holds its database goes, and the user id
    // goes back to 0 so no later test inherits it.
    void TearDown() override {
        db.close();
        desk.reset();
        CurUserId = 0;
    }
    // Reads the last worked day straight from the table; whether it moved is how every test tells
    // a closed day from an open one.
    QDate lwd() { return desk->scalar(u("select LWD from DAYWORKING")).toDate(); }
    int count(const char* sql) { return desk->scalar(u(sql)).toInt(); }
    // Leaves the interest dialog at once.
    std::function<int(QDialog&)> leave() {
        // Rejecting at once means the interest dialog runs no action, yet its caption is still
        // recorded in shownDialogs.
        return [](QDialog&) { return int(QDialog::Rejected); };
    }

    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
    fb::Database db;
};

// With no answers queued both questions go through, and the interest dialog shows between them, so
// the day closes and the dialog is accepted.
TEST_F(DayEndWindowsTest, TheDayEndClosesTheDayThroughTheInterestDialog) {
    TfrmDayEndF f;
    EXPECT_EQ(f.dLastEndedDAte->date(), kDay9);
    EXPECT_FALSE(f.dLastEndedDAte->isEnabled());
    f.dWorkingDate->setDate(kDay10);
    f.dNewWorkingDate->setDate(kDay11);
    rec->dialogHandlers.push_back(leave());
    f.accept();
    EXPECT_EQ(rec->shownDialogs, QStringList{u("Начисляване на лихви")});
    EXPECT_EQ(rec->texts(),
              (QStringList{dayend::ConfirmClosingText(kDay10, kDay11), dayend::ConfirmNewDateText(kDay11),
                           u("Дневното приключване завърши! Нова счетоводна дата: 11.12.2026")}));
    EXPECT_EQ(lwd(), kDay10);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // On success the closing and new dates are left in Datam, which is where the interest dialog
    // reads them.
    EXPECT_EQ(Datam->ClosingDate, kDay10);
    EXPECT_EQ(Datam->NewAccountingDate, kDay11);
}

// The licence fees are brought over first; a transfer that fails (its database out of reach)
// does not end the day end.
TEST_F(DayEndWindowsTest, AFailedLicenceTransferDoesNotEndTheDayEnd) {
    // The licence flag and the transfer hook are globals; both are set here and put back right
    // after accept so later tests see them as before.
    const bool hadLic = CfgHasLic;
    CfgHasLic = true;
    int transfers = 0;
    // Stands in for the transfer with a database error like an unreachable host, counting each
    // call.
    modules::ShowLicTransfer = [&] {
        ++transfers;
        throw fb::Error(u("Unable to complete network request to host"));
    };
    TfrmDayEndF f;
    f.dWorkingDate->setDate(kDay10);
    f.dNewWorkingDate->setDate(kDay11);
    rec->dialogHandlers.push_back(leave());
    f.accept();
    modules::ShowLicTransfer.reset();
    CfgHasLic = hadLic;
    EXPECT_EQ(transfers, 1);
    // The failed transfer's message is the second text, right after the first question, and the
    // day end still reaches the interest dialog and closes the day.
    EXPECT_TRUE(rec->texts().at(1).startsWith(u("Годишните такси по лицензии не са прехвърлени:")));
    EXPECT_EQ(rec->shownDialogs, QStringList{u("Начисляване на лихви")});
    EXPECT_EQ(lwd(), kDay10);
}

// Each stop must leave the last worked day at 9 Dec and the dialog not accepted; the expected
// dialogs and last text show where the run stopped.
TEST_F(DayEndWindowsTest, EveryStopLeavesTheDayOpen) {
    struct Case {
        const char* name;
        QDate closing, next;
        std::vector<ui::Answer> answers;
        bool otherDeskRuns;
        QStringList dialogs;
        QString lastText;
    } cases[] = {
        {"a day before the last closed",
         QDate(2026, 12, 8),
         kDay10,
         {},
         false,
         {},
         dayend::kClosingBeforeLastText},
        {"a new date before the day", kDay10, kDay9, {}, false, {}, dayend::kNewBeforeClosingText},
        {"no to the first question",
         kDay10,
         kDay11,
         {ui::Answer::No},
         false,
         {},
         dayend::ConfirmClosingText(kDay10, kDay11)},
        {"no to the second question",
         kDay10,
         kDay11,
         {ui::Answer::Yes, ui::Answer::No},
         false,
         {u("Начисляване на лихви")},
         dayend::ConfirmNewDateText(kDay11)},
        {"another desk runs the day end", kDay10, kDay11, {ui::Answer::Yes}, true, {}, dayend::kBusyText},
    };
    // The recorder is cleared per case so messages, dialogs and queued answers from one case
    // cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->messages.clear();
        rec->shownDialogs.clear();
        rec->answers.assign(c.answers.begin(), c.answers.end());
        rec->dialogHandlers.clear();
        rec->dialogHandlers.push_back(leave());
        // In the busy case the first question is answered yes and no dialog is shown, so the lock
        // is checked after that question and before the interest dialog.
        dayend::TDayEndLock other(db);
        if (c.otherDeskRuns)
            other.take();
        TfrmDayEndF f;
        f.dWorkingDate->setDate(c.closing);
        f.dNewWorkingDate->setDate(c.next);
        f.accept();
        EXPECT_EQ(rec->shownDialogs, c.dialogs);
        EXPECT_EQ(rec->lastText(), c.lastText);
        EXPECT_EQ(lwd(), kDay9);
        EXPECT_NE(f.result(), QDialog::Accepted);
    }
}

// A new date equal to the closing date is accepted: the day 10 Dec closes and 10 Dec stays the
// working date.
TEST_F(DayEndWindowsTest, EnterConfirmsTheDayEnd) {
    TfrmDayEndF f;
    f.dWorkingDate->setDate(kDay10);
    f.dNewWorkingDate->setDate(kDay10);
    rec->dialogHandlers.push_back(leave());
    // Enter leaves each date whole and presses "Добре".
    testsupport::typeIntoFields(f, {QString(), QString(), QString()});
    EXPECT_EQ(lwd(), kDay10);
    EXPECT_EQ(rec->lastText(), u("Дневното приключване завърши! Нова счетоводна дата: 10.12.2026"));
}

// Rate 2 ends on 1 Dec; opening the interest dialog moves its end to 15 Dec in the database even
// though the dialog is then rejected.
TEST_F(DayEndWindowsTest, TheInterestDialogExtendsTheRatesAndRunsItsActions) {
    desk->exec(u("update LHV set DKA = '2026-12-01' where CODE = 2"));
    Datam->ClosingDate = kDay10;
    Datam->NewAccountingDate = kDay11;
    QString shownEnd;
    rec->dialogHandlers.push_back([&](QDialog& d) {
        shownEnd = d.findChild<QLineEdit*>(u("eDka"))->text();
        return int(QDialog::Rejected);
    });
    ShowInterestAccrual();
    EXPECT_EQ(shownEnd, u("15.12.2026"));
    EXPECT_EQ(desk->scalar(u("select DKA from LHV where CODE = 2")).toDate(), QDate(2026, 12, 15));

    // The first two actions are refused with a message, and open no dialog, until the rates have
    // been analysed.
    TfrmDayOlixF f;
    EXPECT_EQ(f.rgAction->checkedId(), 0);
    rec->dialogHandlers.clear();
    rec->shownDialogs.clear();
    for (int item : {0, 1}) {
        f.rgAction->button(item)->setChecked(true);
        f.runSelected();
        EXPECT_TRUE(rec->lastText().startsWith(u("Моля първо натиснете бутон \"Анализ на лихвени %\"!")));
    }
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
    // After analysis actions 0 to 3 open, in order, the rent accrual, the other accrual, the rent
    // booking and the other booking; action 4 only reports that no licence fees are due.
    f.analyseRates();
    ASSERT_TRUE(f.ratesAnalysed());
    rec->messages.clear();
    for (int item : {0, 1, 2, 3}) {
        f.rgAction->button(item)->setChecked(true);
        f.runSelected();
    }
    EXPECT_EQ(rec->shownDialogs,
              (QStringList{dayinterest::AccrualCaption(Relations::Rent, kDay10),
                           dayinterest::AccrualCaption(Relations::Other, kDay10),
                           u("Осчетоводяване на начислени лихви по договорни отношения [Наеми]"),
                           u("Осчетоводяване на начислени лихви по допълнителни финансови отношения")}));
    f.rgAction->button(4)->setChecked(true);
    f.runSelected();
    EXPECT_EQ(rec->lastText(), u("Няма дължими годишни такси по лицензии олихвяеми към 10.12.2026"));
}

// Save stays disabled and silent until compute fills the grid, and compute alone writes nothing.
TEST_F(DayEndWindowsTest, TheAccrualWindowComputesThenSaves) {
    dayenddata::WriteContracts(db, 1, 3, kDay9);
    TfrmInterestAccrualF w(Relations::Rent, kDay10);
    EXPECT_EQ(w.windowTitle(), u("Начисляване на лихви по наемни и приравнени отношения към: 10.12.2026"));
    EXPECT_FALSE(w.actSave->isEnabled());
    w.save();  // nothing computed: nothing happens
    EXPECT_TRUE(rec->messages.isEmpty());
    w.compute();
    EXPECT_EQ(w.grid()->rows().rowCount(), 3);
    EXPECT_TRUE(w.actSave->isEnabled());
    EXPECT_EQ(count("select count(*) from LDOGRENT where LIXVA > 0"), 0);  // shown, not saved
    w.save();
    EXPECT_EQ(rec->lastText(), u("Лихвите са начислени"));
    // Saving writes the interest and dates each contract's accrual 10 Dec, so a second compute for
    // the same day finds no rows and its save reports that nothing was accrued, listing the 3
    // contracts as not accrued.
    EXPECT_EQ(count("select count(*) from LDOGRENT where LIXVA > 0 and LASTOLIX = '2026-12-10'"), 3);
    EXPECT_FALSE(w.actSave->isEnabled());
    w.compute();
    EXPECT_EQ(w.grid()->rows().rowCount(), 0);
    w.save();
    EXPECT_EQ(rec->lastText(), u("Няма начислени лихви"));
    EXPECT_EQ(w.accrual().notAccrued().size(), 3);
}

// The contracts carry 12.5 accrued on 10 Dec; the queued No cancels the first booking, and the
// second goes through with no answer queued.
TEST_F(DayEndWindowsTest, TheBookingWindowBooksAndReportsTheDocuments) {
    dayenddata::WriteContracts(db, 1, 2, kDay10, 12.5);
    const QDate today = sys::today();
    Datam->ClosingDate = today;  // the documents are dated today
    InstitutionHeader = u("ОБЩИНА ТЕСТОВО");
    TfrmInterestBookingF w(Relations::Rent);
    EXPECT_EQ(w.grid()->rows().rowCount(), 2);
    rec->answers.push_back(ui::Answer::No);
    w.book();
    EXPECT_EQ(count("select count(*) from NORDERS"), 0);
    w.book();  // yes
    EXPECT_EQ(rec->lastText(), u("Лихвите са осчетоводени"));
    EXPECT_EQ(count("select count(*) from NORDERS where TYPE_O = 7"), 2);
    // Booked rows leave the grid, so printing the grid afterwards finds nothing.
    EXPECT_EQ(w.grid()->rows().rowCount(), 0);
    EXPECT_FALSE(w.grid()->print());
    EXPECT_EQ(rec->lastText(), u("Няма записи за печат"));

    // The report needs its template in the given folder; without it printBooked fails and names
    // the missing file, so the template is copied from the sources.
    const QString name = BookingTemplate(Relations::Rent);
    EXPECT_FALSE(w.printBooked(desk->folder));
    EXPECT_EQ(rec->lastText(), u("Липсва файл RentOlixSpr.Rtf за изготвяне на справка"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/") + name, desk->folder + u("/") + name));
    ASSERT_TRUE(w.printBooked(desk->folder));
    ASSERT_EQ(rec->openedDocuments.size(), 1);
    EXPECT_TRUE(rec->openedDocuments.front().endsWith(u("RentOlixSpr.Doc")));
    QFile doc(rec->openedDocuments.front());
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QByteArray text = doc.readAll();
    // Leftover "<<" would mean a template field that was not filled; each expected text is
    // compared in its encoded form.
    EXPECT_FALSE(text.contains("<<"));
    for (const QString& s :
         {u("ОБЩИНА ТЕСТОВО"), u("Счетоводна справка за осчетоводени лихви по договорни отношения"),
          u("Осчетоводени лихви по дог. Д-1/05.01.2026"), u("Осчетоводени лихви по дог. Д-2/05.01.2026"),
          u("Условие: осчетоводени на %1 ").arg(today.toString(u("dd.MM.yyyy")))})
        EXPECT_TRUE(text.contains(rtf::encodeText(s))) << s.toStdString();

    // A later closing day finds no documents of its own.
    Datam->ClosingDate = today.addDays(-1);
    // Booked documents are looked up by the closing date, so a closing date of yesterday finds
    // none.
    EXPECT_FALSE(w.printBooked(desk->folder));
    EXPECT_EQ(rec->lastText(), u("Липсват счетоводни данни за осчетоводени лихви за дата %1 ")
                                   .arg(today.addDays(-1).toString(u("dd.MM.yyyy"))));
}

TEST_F(DayEndWindowsTest, TheCountOfTheBookingEndsWithItsAnswerOrItsError) {
    dayenddata::WriteContracts(db, 1, 3, kDay10, 1.5);
    TfrmInterestBookingF w(Relations::Rent);
    EXPECT_EQ(w.count(dayinterest::BookingCountSql(Relations::Rent)), std::optional<qint64>(3));
    // A failing query gives no count and shows the database error instead of ending the window.
    EXPECT_EQ(w.count(u("select count(*) from NO_SUCH_VIEW")), std::nullopt);
    EXPECT_TRUE(rec->lastText().startsWith(u("Грешка при преброяване на записите: ")))
        << rec->lastText().toStdString();
    // A new worker counts the next time.
    EXPECT_EQ(w.count(dayinterest::BookingCountSql(Relations::Rent)), std::optional<qint64>(3));
}

TEST_F(DayEndWindowsTest, TheOtherBookingWindowShowsTheKindAndRefusesADayOutsideTheYear) {
    // One obligation whose kind name the grid shows, with a closing date in 2025 while the work is
    // in financial year 2026.
    dayenddata::WriteObligations(db, 1, 1, kDay10, 3);
    Datam->ClosingDate = QDate(2025, 12, 31);
    TfrmInterestBookingF w(Relations::Other);
    EXPECT_EQ(w.grid()->rows().value(0, u("RVIDNAME")).toString(), u("Такса за ползване на терен"));
    // The booking is refused with a message naming the year, nothing is written and the row stays
    // in the grid.
    w.book();
    EXPECT_TRUE(rec->lastText().startsWith(u("Работите с финансова 2026 г.")))
        << rec->lastText().toStdString();
    EXPECT_EQ(count("select count(*) from NORDERS"), 0);
    EXPECT_EQ(w.grid()->rows().rowCount(), 1);
}

}  // namespace
