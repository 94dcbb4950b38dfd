/*
 * Drives the real monthly close from the close window through the recording UI and checks what it
 * asks, what it posts and what it leaves behind. SetUp concludes two contracts, each with an April
 * plan, sets CODE_GR to 0 on the second and builds a TfrmRentMF wired to RentRealRunClick. Each
 * test triggers actRealRun and then reads four things: the recorded messages, the count of Norders
 * rows of type 7, the LockRent table and the M4 date of VidNa code 5. The cases are a full run
 * answered Yes, a No at each confirmation, a lock left behind and a posting the database rejects.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>

#include "foundation/data/datam.h"
#include "platform/grid/gridview.h"
#include "platform/ui/recordingui.h"
#include "rent/close/closelock.h"
#include "rent/close/frmrentmf.h"
#include "rent/close/rentclosereal.h"
#include "rent/close/rentcloserealrun.h"
#include "rent/contract/tests/rentfixture.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class RealCloseWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rent = std::make_unique<renttest::RentFixture>();
        // One contract to post and one whose revenue account is missing, so both lists ask.
        for (int n : {1, 2}) {
            // Object ids 101 and 102, one per pass, give each contract an object of its own.
            rent->desk->exec(u("insert into MOBJ (ID, OBJ_N, NAME, ISBUSY) values (:id, :id, 'Обект', 0)"),
                             {{u("id"), 100 + n}});
            TDogRentInput in = renttest::RentFixture::Input();
            in.objId = 100 + n;
            in.number = u("нд-%1/2026").arg(n);
            ids.push_back(rent->Conclude(in));
            // A plan of 100 for April 2026 gives each contract an amount due in the closed month;
            // update or insert keeps one Dept row per contract.
            rent->desk->exec(u("update or insert into Dept (DOGRENT_ID, NY, M04) values (:id, 2026, 100) "
                               "matching (DOGRENT_ID)"),
                             {{u("id"), ids.back()}});
        }
        // ids[1] is the second contract, the one meant to land in the invalid-account list.
        rent->desk->exec(u("update DogRent set CODE_GR = 0 where ID = :id"), {{u("id"), ids[1]}});
        w = std::make_unique<TfrmRentMF>(u("5"), u("Дата на месечно приключване:30.04.2026"),
                                         QDate(2026, 4, 30));
        // The window calls this hook when actRealRun fires; here it is the production
        // RentRealRunClick.
        w->onRealRun = RentRealRunClick;
        rec->messages.clear();  // the conclusion's questions
    }
    void TearDown() override {
        w.reset();
        rent.reset();
    }
    // The real close posts its documents as Norders rows of TYPE_O 7, so this count tells whether
    // anything was posted.
    int documents() { return rent->desk->scalar(u("select count(*) from Norders where TYPE_O = 7")).toInt(); }

    // Declared first, so it is destroyed last and outlives the window and the fixture.
    ui::ScopedRecordingUi rec;
    std::unique_ptr<renttest::RentFixture> rent;
    std::unique_ptr<TfrmRentMF> w;
    std::vector<int> ids;
};

TEST_F(RealCloseWindowTest, AnsweredYesPostsMarksAndOffersNoSecondRealRun) {
    QString listed;
    // The one list dialog is closed with Rejected, yet the posting still follows, so closing it
    // does not stop the run.
    rec->dialogHandlers.push_back([&](QDialog& d) {
        listed = d.windowTitle();
        return int(QDialog::Rejected);
    });
    // No answers are queued, and the posted document shows that each confirmation went ahead.
    w->actRealRun->trigger();

    const QStringList texts = rec->texts();
    // The four messages are the start confirmation, one contract with a bad account, one contract
    // not posted and the closing notice.
    ASSERT_EQ(texts.size(), 4) << texts.join(u("\n")).toStdString();
    EXPECT_EQ(texts[0], realclose::ConfirmStartText(u("Приключване на м.Април 2026 г. на дата 30.04.2026")));
    EXPECT_EQ(texts[1], realclose::InvalidCountText(1));
    EXPECT_EQ(texts[2], realclose::NotPostedCountText(1));
    EXPECT_EQ(texts[3], realclose::kDoneText);
    EXPECT_EQ(listed, u("Договори, които няма да бъдат осчетоводени при месечното приключване"));
    // Only the first contract is posted; the one with CODE_GR 0 yields no document.
    EXPECT_EQ(documents(), 1);
    EXPECT_EQ(w->grid->rows().rowCount(), 2);  // the rebuilt result
    // realRun marks the window as closed for real, and the action is disabled with it.
    EXPECT_TRUE(w->realRun);
    EXPECT_FALSE(w->actRealRun->isEnabled());
    // The close records its date in M4 of the VidNa row for kind 5.
    EXPECT_EQ(rent->desk->scalar(u("select M4 from VidNa where CODE = 5")).toString().trimmed(),
              u("30.04.2026"));

    // Offered no more: the command does nothing.
    rec->messages.clear();
    w->actRealRun->trigger();
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_EQ(documents(), 1);
}

TEST_F(RealCloseWindowTest, NoToAConfirmationPostsNothing) {
    // Each case queues answers up to the No, the number of questions asked by then, and whether
    // the run had taken its lock.
    struct Case {
        const char* name;
        std::deque<ui::Answer> answers;
        int asked;
        bool lockTaken;
    } cases[] = {
        {"no to the real close", {ui::Answer::No}, 1, false},
        {"no to the contracts with bad accounts", {ui::Answer::Yes, ui::Answer::No}, 2, true},
        {"no after the list of contracts not posted",
         {ui::Answer::Yes, ui::Answer::Yes, ui::Answer::No},
         3,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window per case, so the state of actRealRun cannot carry over from one case to
        // the next.
        TfrmRentMF f(u("5"), u("Дата на месечно приключване:30.04.2026"), QDate(2026, 4, 30));
        f.onRealRun = RentRealRunClick;
        rec->messages.clear();
        rec->answers = c.answers;
        f.actRealRun->trigger();
        EXPECT_EQ(rec->messages.size(), c.asked);
        EXPECT_EQ(documents(), 0);
        // Once the first Yes has taken the lock, the action stays disabled even after a later No,
        // although the lock row itself is removed.
        EXPECT_EQ(f.actRealRun->isEnabled(), !c.lockTaken);
        EXPECT_FALSE(f.realRun);
        EXPECT_EQ(rent->desk->scalar(u("select count(*) from LockRent")).toInt(), 0);
        // A declined run writes no close date.
        EXPECT_TRUE(rent->desk->scalar(u("select M4 from VidNa where CODE = 5")).isNull());
    }
}

TEST_F(RealCloseWindowTest, RefusalIsAWarningAndAPostingFailureAnError) {
    rent->desk->exec(u("insert into LockRent (ID) values (9)"));  // left by a close broken off
    w->actRealRun->trigger();
    // The confirmation comes first, then the refusal as a warning; the action stays enabled so the
    // close can be tried again.
    ASSERT_EQ(rec->messages.size(), 2);
    EXPECT_EQ(rec->messages[1].icon, ui::Icon::Warning);
    EXPECT_EQ(rec->messages[1].text, TCloseLock::leftText(TCloseLock::Table::Rent));
    EXPECT_TRUE(w->actRealRun->isEnabled());
    rent->desk->exec(u("delete from LockRent"));

    // An exception raised by a trigger before each Norders insert makes the posting itself fail.
    rent->desk->exec(u("create exception E_CLOSE_FAULT 'posting fault'"));
    rent->desk->exec(
        u("create trigger TR_CLOSE_FAULT for NORDERS before insert as begin exception E_CLOSE_FAULT; end"));
    rec->messages.clear();
    w->actRealRun->trigger();
    EXPECT_EQ(rec->messages.last().icon, ui::Icon::Error);
    // The error text is kPostingFailedText, a newline, then the database's own message.
    EXPECT_TRUE(rec->lastText().startsWith(realclose::kPostingFailedText + u("\n")))
        << rec->lastText().toStdString();
    EXPECT_TRUE(rec->lastText().contains(u("posting fault")));
    // After a failed posting the action is disabled, but the lock is released.
    EXPECT_FALSE(w->actRealRun->isEnabled());
    EXPECT_EQ(rent->desk->scalar(u("select count(*) from LockRent")).toInt(), 0);
}

}  // namespace
