#pragma once
// Posting a document with the user: the closed-month test, the confirmation, the
// progress window, one write transaction committed whole or rolled back whole, and
// the success or failure message.

#include <optional>

#include "ledger/posting.h"

namespace ledger {

struct PostingDialogue {
    enum class Progress { Gauge, Recording };
    Progress progress = Progress::Gauge;  // the manual entry's bar, or "Осчетоводявам"
    QString failureText = QStringLiteral(
        "Грешка при осчетоводяване на документ! Данните не са записани! Можете да натиснете бутона за "
        "осчетоводяване отново!");
    // The failure text is followed at once, without a separator, by the error's own text.
    bool withErrorText = false;
    bool passErrorOn = false;  // the fee invoice passes the error on to its caller
    // A refusal of the rules (RuleError) met inside the transaction is shown alone as a warning,
    // in place of the failure text: the reversals re-check there what another desk may have done.
    bool refusalsAlone = false;
    // The question asked before anything is written.
    QString confirmText = QStringLiteral("Потвърдете осчетоводяването");
    // The success text, shown with ShowWarning; none when empty.
    std::function<QString(const PostedDocument&, const DocumentHeader&)> successText;
};

extern const QString kClosedMonthText;
extern const QString kNoArticlesText;

// True when the posting may go on: the current calendar month and the posting month of
// the financial year are open (a window opened before a month end and used after it
// must not post into the closed month). Shows the warning otherwise.
bool PostingMonthsOpen(int postingMonth);

// Posts in the data module's write transaction. Returns the document, or nothing when
// the user declined, a check refused, or the posting failed (then rolled back whole).
std::optional<PostedDocument> PostDocumentInteractive(
    DocumentHeader& header, const std::vector<Article>& articles, int month, const PostingProfile& profile,
    const PostingDialogue& dialogue, const std::function<void(Poster&, DocumentHeader&)>& numbering = {},
    const std::function<void(Poster&, const PostedDocument&)>& afterArticles = {});

}  // namespace ledger
