#pragma once
// The stop of an obligation's accrual and its restart: the mark, the date and the reason kept in
// the obligation's row. Nothing of the postings looks at the mark; the register shows it. No right
// is needed. The form is frmtaxstopedf.h.

#include <QDate>
#include <QString>

namespace fb {
class Transaction;
}

namespace taxfreestop {

inline constexpr int kReasonLength = 40;

extern const QString kChanged;  // the mark was changed at another desk meanwhile

// The mark as the form shows it.
struct StopState {
    bool found = false;
    bool stopped = false;  // ISSTOPED 1; 0 or null is running
    QDate date;            // STOPEDDATE; null while running
    QString reason;        // STOPEDOSN
};
StopState ReadStop(fb::Transaction& tr, int obligationId);

// Each in one write transaction of its own, which finds the obligation as the form showed it (an
// obligation removed meanwhile, or stopped or restarted at another desk, is refused by RuleError
// and nothing is written). The stop keeps the date without time and the reason as typed (an empty
// reason too).
void Stop(fb::Transaction& write, int obligationId, const QDate& date, const QString& reason);
void Restart(fb::Transaction& write, int obligationId);

}  // namespace taxfreestop
