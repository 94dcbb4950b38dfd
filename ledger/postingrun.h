#pragma once
// Posting a document with the user: the closed-month test, the confirmation, the
// progress window, one write transaction committed whole or rolled back whole, and
// the success or failure message.

#include <optional>
#include <vector>

#include "ledger/posting.h"
#include "ledger/postingtoken.h"

class RuleError;

namespace fb {
class Error;
}

namespace ledger {

struct PostingDialogue {
    enum class Progress { Gauge, Recording };
    Progress progress = Progress::Gauge;  // the manual entry's bar, or "Осчетоводявам"
    QString failureText = QStringLiteral(
        "Грешка при осчетоводяване на документ! Данните не са записани! Можете да натиснете бутона за "
        "осчетоводяване отново!");
    // The failure text is followed by the error's own text, as a sentence of its own (not that
    // of a lost connection, which would say again that nothing was written).
    bool withErrorText = false;
    bool passErrorOn = false;  // the fee invoice passes the error on to its caller
    // A refusal of the rules (RuleError) met inside the transaction (an invoice number range
    // used up, a stock sold meanwhile, a partida of another account) is shown alone as a
    // warning, in place of the failure text, which would invite a retry that cannot help (and
    // then passed on to a family that passes errors on).
    bool refusalsAlone = true;
    // The question asked before anything is written.
    QString confirmText = QStringLiteral("Потвърдете осчетоводяването");
    // false: the family asked its own question before its checks, and none is asked here.
    bool confirm = true;
    // The success text, shown with ShowWarning; none when empty.
    std::function<QString(const PostedDocument&, const DocumentHeader&)> successText;
    // Outside databases (licences, penalties) the posting writes too: joined to its one
    // transaction, which then commits in two phases, so that the document and its outside
    // rows are kept or lost together. The family writes them in `afterArticles` through
    // `poster.transaction().on(db)`.
    std::vector<fb::Database*> joined;
    // The message that names a joined database found out of reach after a lost connection,
    // when nothing was written (the failure text otherwise).
    std::function<QString(const fb::Database&)> unreachableText;
};

extern const QString kClosedMonthText;
extern const QString kNoArticlesText;
// The connection broke at the commit and the server cannot tell whether the document was written.
extern const QString kOutcomeUnknownText;
// The server cannot be reached and the connection broke before any commit: nothing was written.
extern const QString kServerUnreachableText;
// Another desk held the rows the document changes past every repeat of its write (a lock time-out,
// a deadlock or an update conflict at the end): nothing was written.
extern const QString kRowsHeldText;

// Shows a refusal in its own words, each of its messages in a warning box.
void ShowRefusal(const RuleError& refusal);

// Two texts told as one: the second a sentence of its own after the first.
QString JoinSentences(const QString& first, const QString& second);

// A document refused for a row met in limbo (fb::Error::isInLimbo, which the data layer words
// with the databases the row waits for): the text that says so, or nothing for another error. It
// stands alone, without a failure text that invites a new press: that helps only once the
// database waited for is back, which it says.
std::optional<QString> InLimboRefusalText(const fb::Error& e);
// The same refusal shown as a warning; false for another error.
bool ShowInLimboRefusal(const fb::Error& e);
// A document refused because another desk held its rows past every repeat
// (fb::IsTransientConflict): kRowsHeldText, the engine's text going to the log; nothing for
// another error.
std::optional<QString> RowsHeldRefusalText(const fb::Error& e);
// A lost connection met by the reads before a posting's write transaction (the server went away
// and could not be reached again): shown as the posting's refusal, kServerUnreachableText, as an
// error; false for another error.
bool ShowServerUnreachableRefusal(const fb::Error& e);

// What became of a posting under `token` whose connection broke: connects the data module
// again and looks the token up (for the writes that run their own transaction).
PostingOutcome ResolveLostPosting(const QString& token, std::optional<StoredDocument>* stored);

// True when the posting may go on: the current calendar month and the posting month of
// the financial year are open (a window opened before a month end and used after it
// must not post into the closed month). Shows the warning otherwise, or the posting's refusal
// when the server cannot be reached (ShowServerUnreachableRefusal).
bool PostingMonthsOpen(int postingMonth);

// Posts in the data module's write transaction. Returns the document, or nothing when
// the user declined, a check refused, or the posting failed (then rolled back whole).
// A header with a token (postingtoken.h) is posted once: a press that finds its token
// stored reports that document with its stored numbers instead of posting it again, and a
// posting whose connection broke connects again and looks the token up to tell the user
// whether it was written.
std::optional<PostedDocument> PostDocumentInteractive(
    DocumentHeader& header, const std::vector<Article>& articles, int month, const PostingProfile& profile,
    const PostingDialogue& dialogue, const std::function<void(Poster&, DocumentHeader&)>& numbering = {},
    const std::function<void(Poster&, const PostedDocument&)>& afterArticles = {});

}  // namespace ledger
