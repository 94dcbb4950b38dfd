#pragma once
// Posting a document with the user: the closed-month test, the confirmation, the
// progress window, one write transaction committed whole or rolled back whole, and
// the success or failure message.

#include <functional>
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
// A window left while a press of its document lost its answer: the document found written (the
// window stays), or not known (the question whether to close it, or to drop the document).
extern const QString kLeftWrittenText;
extern const QString kCloseUndecidedText;
extern const QString kClearUndecidedText;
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
// and could not be reached again): shown as the posting's refusal, as an error
// (ServerUnreachableRefusalText: kServerUnreachableText, or kOutcomeUnknownText while an earlier
// press of the same document is undecided); false for another error.
bool ShowServerUnreachableRefusal(const fb::Error& e);

// What became of a posting under `token` whose connection broke: connects the data module
// again and looks the token up (for the writes that run their own transaction).
PostingOutcome ResolveLostPosting(const QString& token, std::optional<StoredDocument>* stored);

// Whether a posting under `token` lost the answer to its commit and the desk has not yet found
// out whether it was written (the next press of the same document asks first).
bool OutcomeUndecided(const QString& token);

// One press of a posting button, for its length, under the token of the document the window
// holds: a refusal of the press for a server out of reach (ShowServerUnreachableRefusal) says
// that nothing was written only when no earlier press of the same document is undecided;
// otherwise it says that it is not known (kOutcomeUnknownText), since that press may have
// written it. Presses nest: the innermost names the document.
class PressScope {
  public:
    explicit PressScope(const QString& token);
    ~PressScope();
    PressScope(const PressScope&) = delete;
    PressScope& operator=(const PressScope&) = delete;

  private:
    QString saved_;
};

// The refusal of the current press for a server out of reach: kOutcomeUnknownText while an
// earlier press of its document is undecided, kServerUnreachableText otherwise.
const QString& ServerUnreachableRefusalText();

// Runs a press's reads and checks before its posting (`steps`: false when they refused, having
// told the user); a lost connection or a row in limbo that escapes them is told as the posting's
// refusal (ShowServerUnreachableRefusal, ShowInLimboRefusal), and the press ends: false.
bool RunBeforePosting(const std::function<bool()>& steps);

// Runs a whole press of a posting button under the window's token (`token`, as the window holds it
// before the press: empty at the first): PressScope for its length, and a lost connection or a row
// in limbo that escapes it before its posting began is told as RunBeforePosting tells it. One
// that escapes later goes on to the caller as before: the document is the posting's to tell.
void RunPress(const QString& token, const std::function<void()>& press);
// The same for a press that gives what it posted: nothing when an escape was told.
template <class Posted>
std::optional<Posted> RunPressFor(const QString& token, const std::function<std::optional<Posted>()>& press) {
    std::optional<Posted> posted;
    RunPress(token, [&] { posted = press(); });
    return posted;
}

// Whether a window may drop the document under `token` (closed, or cleared for another): always,
// unless a press of it lost its answer. Then the desk finds out first: not written, it may; written,
// it may not, and the user is told to press the posting button, which shows the document (its
// printout too) without writing it again; still not known, the user is told that the document
// may be written and must be looked up before the payment is taken again, and decides.
enum class LeaveDocument { Close, Clear };
bool MayLeaveDocument(const QString& token, LeaveDocument how = LeaveDocument::Close);
// The same, then the window's usual question (of rows not posted), which is not asked of a
// document that may be written once the user has been asked about that.
bool MayLeaveDocument(const QString& token, LeaveDocument how, const std::function<bool()>& usualQuestion);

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
