/*
 * Runs the real rent close from the TfrmRentMF window by wiring RunRentRealClose's hooks to the
 * window's confirmations, its real-run action and the FGauge progress bar. PostingProgress shows
 * the bar only when FGauge exists, and it hides the bar from its destructor, from the failure
 * callback and after the run. A completed run sets the window's realRun and reports the rows
 * posted by an earlier broken-off run. The grid is reloaded only if the lock was taken, because
 * only then can the result have been rebuilt.
 */
#include "rent/close/rentclosereal.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/viewers/waitwindows.h"
#include "rent/close/closewindow.h"
#include "rent/close/frmrentmf.h"
#include "rent/close/rentcloserealrun.h"
#include "rent/close/rentcloserun.h"

namespace {

// The bar over all rows of the run, shown from the first row to the end of the posting.
class PostingProgress {
  public:
    ~PostingProgress() { close(); }
    void start(int rows) {
        if (FGauge) {
            FGauge->Bar->setMaximum(rows);
            FGauge->Bar->setValue(0);
            FGauge->Step = 1;
            FGauge->show();
            shown_ = true;
        }
        // Events are processed without user input, so the bar repaints but clicks do not reach the
        // window while posting.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void step() {
        if (shown_)
            FGauge->StepIt();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void close() {
        if (shown_ && FGauge)
            FGauge->hide();
        shown_ = false;
    }

  private:
    bool shown_ = false;
};

}  // namespace

void RentRealRunClick(TfrmRentMF& w) {
    QList<int> kinds;
    try {
        // A bad kinds text ends here with a warning, before any hook or bar is set up.
        kinds = ParseCloseKinds(w.kinds);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    PostingProgress progress;
    bool locked = false;
    TRentRealCloseHooks hooks;
    hooks.confirmStart = [&w] { return ConfirmDlg(realclose::ConfirmStartText(w.lblPeriod->text())); };
    // locked decides the reload below. It is set only after the lock and the recheck of the kinds,
    // just before Mtest is rebuilt.
    hooks.lockTaken = [&] {
        locked = true;
        w.actRealRun->setEnabled(false);  // one real run per window
    };
    hooks.confirmInvalid = [](int n) { return ConfirmYesNo(realclose::InvalidCountText(n)); };
    hooks.confirmNotPosted = [](int n) {
        ShowRentCloseErrors();
        return ConfirmDlg(realclose::NotPostedCountText(n));
    };
    hooks.progressStart = [&progress](int rows) { progress.start(rows); };
    hooks.step = [&progress] { progress.step(); };

    // The choice dialog's answer; the run reads the kinds' marks again under the lock.
    const bool allowed = w.realCloseAllowed();
    const TRentRealCloseOutcome out =
        closewin::RunRealClose([&] { return RunRentRealClose(kinds, w.closeDate, allowed, hooks); },
                               [&progress] { progress.close(); });
    progress.close();
    if (out.completed) {
        w.realRun = true;
        closewin::ShowRealCloseDone(
            out.alreadyPosted,
            QStringLiteral("Договори, осчетоводени при предишно прекъснато приключване: %1"));
    }
    if (locked)
        w.Reload();
}
