/*
 * Handles the test-close button. After the user confirms the period, the kinds are parsed and the
 * progress bar is sized by the window's contract count, then advanced once per contract. The
 * window is reloaded after a success or a database failure, but not after a rule refusal.
 */
#include "rent/close/rentclosetestrun.h"

#include <QLabel>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "platform/fb/error.h"
#include "rent/close/closecount.h"
#include "rent/close/frmrentmf.h"
#include "rent/close/rentcloserun.h"

void RentTestRunClick(TfrmRentMF& w) {
    if (!ConfirmYesNo(QStringLiteral("Моля потвърдете тестовото ") + w.lblPeriod->text()))
        return;
    try {
        const QList<int> kinds = ParseCloseKinds(w.kinds);
        const int total = w.ContractCount();
        TCloseProgress progress(total);
        RunRentTestClose(kinds, w.closeDate, [&progress] { progress.step(); });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    } catch (const fb::Error& e) {
        // The run was rolled back whole and the lock released: the previous result stands.
        ShowError(e.message());
        w.Reload();
        return;
    }
    w.realRun = false;
    w.Reload();
}
