/*
 * Tests the common ending of the real close in the close windows. closewin::RunRealClose runs a
 * given close together with a callback that closes the progress. It turns the way the run ended
 * into at most one message. ShowRealCloseDone builds the done message with an optional note about
 * a re-run.
 */
#include <gtest/gtest.h>

#include "foundation/base/rulerror.h"
#include "platform/ui/recordingui.h"
#include "rent/close/closewindow.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Both close windows end their real run through these: each way out gives its one message, shown
// once the progress is closed, and the note of a re-run counts what the broken-off run posted.
TEST(CloseWindowRealRun, EachWayOutGivesItsMessageAfterTheProgressCloses) {
    // Each case pairs a run with the text and icon it should show. A completed run is expected to
    // show nothing.
    struct Case {
        const char* name;
        std::function<TRentRealCloseOutcome()> run;
        QString text;  // empty: no message
        ui::Icon icon;
    };
    const std::vector<Case> cases = {
        {"completed",
         [] {
             TRentRealCloseOutcome out;
             out.completed = true;
             return out;
         },
         QString(), ui::Icon::Information},
        {"refused", []() -> TRentRealCloseOutcome { throw RuleError(u("Месецът е приключен")); },
         u("Месецът е приключен"), ui::Icon::Warning},
        {"posting failed",
         []() -> TRentRealCloseOutcome { throw TRentRealCloseFailure(7, u("заключен ред")); },
         realclose::kPostingFailedText + u("\nзаключен ред"), ui::Icon::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScopedRecordingUi rec;
        // Holds the number of progress closes counted when the message appears. It stays -1 if no
        // message is shown.
        int closedBeforeMessage = -1;
        int closes = 0;
        rec->onMessage = [&](const ui::RecordingUi::Shown&) { closedBeforeMessage = closes; };
        // A refusal or a posting failure does not escape RunRealClose: it comes back as an outcome
        // with completed false.
        const TRentRealCloseOutcome out = closewin::RunRealClose(c.run, [&] { ++closes; });
        if (c.text.isEmpty()) {
            EXPECT_TRUE(out.completed);
            EXPECT_TRUE(rec->messages.isEmpty());
            // When the run completes, the progress callback is not called at all.
            EXPECT_EQ(closes, 0);
            continue;
        }
        EXPECT_FALSE(out.completed);
        ASSERT_EQ(rec->messages.size(), 1);
        EXPECT_EQ(rec->lastText(), c.text);
        EXPECT_EQ(rec->messages.last().icon, c.icon);
        // Exactly one close came before the message, so the message is shown only after the
        // progress is gone.
        EXPECT_EQ(closedBeforeMessage, 1);
    }
}

TEST(CloseWindowRealRun, TheNoteOfARerunCountsWhatTheBrokenOffRunPosted) {
    ui::ScopedRecordingUi rec;
    // With a count of 0 the note is left out. With 3 the note, its %1 filled in, is added after
    // the done text on a new line.
    closewin::ShowRealCloseDone(0, u("Договори, осчетоводени при предишно прекъснато приключване: %1"));
    closewin::ShowRealCloseDone(3, u("Задължения, осчетоводени при предишно прекъснато приключване: %1"));
    ASSERT_EQ(rec->messages.size(), 2);
    EXPECT_EQ(rec->messages[0].text, realclose::kDoneText);
    EXPECT_EQ(rec->messages[1].text,
              realclose::kDoneText + u("\nЗадължения, осчетоводени при предишно прекъснато приключване: 3"));
}

}  // namespace
