#include "ledger/postingrun.h"

#include <QApplication>
#include <QProgressBar>
#include <QSet>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/data/monthcolumn.h"
#include "foundation/viewers/frmrecording.h"
#include "foundation/viewers/waitwindows.h"
#include "ledger/postingtoken.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"

namespace ledger {

const QString kClosedMonthText = QStringLiteral(
    "Не мога да осчетоводя операцията в текущия календарен ден, защото намирам информация, че сте приключили "
    "счетоводно този период?");
const QString kNoArticlesText = QStringLiteral("Няма въведени операции за осчетоводяване");

namespace {
const QString kNotWrittenText = QStringLiteral("Документът не е записан.");
}  // namespace
const QString kOutcomeUnknownText = QStringLiteral(
    "Връзката със сървъра прекъсна и не е известно дали документът е записан! Когато сървърът е отново "
    "достъпен, натиснете бутона за осчетоводяване в същия прозорец: ще бъде установено дали документът е "
    "записан, и той няма да бъде записан втори път.");

const QString kRowsHeldText = QStringLiteral(
    "Документът не е записан. Данните, които той променя, се ползват в момента от друго работно място. "
    "Опитайте отново, когато то завърши работата си.");

const QString kServerUnreachableText = QStringLiteral(
    "Няма връзка със сървъра на базата данни! Документът не е записан. Когато сървърът е отново "
    "достъпен, натиснете бутона за осчетоводяване отново.");

const QString kLeftWrittenText = QStringLiteral(
    "Документът в този прозорец е записан, въпреки че връзката със сървъра прекъсна при записа му. "
    "Натиснете бутона за осчетоводяване: ще бъдат показани номерата му и той няма да бъде записан втори "
    "път.");
const QString kCloseUndecidedText = QStringLiteral(
    "Не е известно дали документът в този прозорец е записан: връзката със сървъра прекъсна при записа му "
    "и сървърът още не е достъпен. Ако затворите прозореца, проверете в регистъра на документите дали "
    "документът е записан, преди да приемете плащането или да въведете документа отново. Да затворя ли "
    "прозореца?");
const QString kClearUndecidedText = QStringLiteral(
    "Не е известно дали документът в този прозорец е записан: връзката със сървъра прекъсна при записа му "
    "и сървърът още не е достъпен. Ако се откажете от него, проверете в регистъра на документите дали "
    "документът е записан, преди да приемете плащането или да въведете документа отново. Да се откажа ли "
    "от документа?");

bool PostingMonthsOpen(int postingMonth) {
    const int current = sys::today().month();
    try {
        // The first statement after the server came back connects again by itself (the data
        // layer); one that finds no server ends the press before anything is written.
        if (!Datam->IsMonthOpen(current, WorkYear) ||
            (postingMonth != current && !Datam->IsMonthOpen(postingMonth, WorkYear))) {
            ShowWarning(kClosedMonthText);
            return false;
        }
    } catch (const fb::Error& e) {
        if (!ShowServerUnreachableRefusal(e))
            throw;
        return false;
    }
    return true;
}

namespace {

// Shows the family's progress window for the life of the posting.
class ProgressWindow {
  public:
    ProgressWindow(PostingDialogue::Progress kind, int articles) : kind_(kind) {
        if (kind_ == PostingDialogue::Progress::Recording) {
            ShowRecording();
            return;
        }
        if (!FGauge)
            return;
        FGauge->Bar->setMaximum(articles);
        FGauge->Bar->setValue(0);
        FGauge->Step = 1;
        FGauge->show();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~ProgressWindow() {
        if (kind_ == PostingDialogue::Progress::Recording)
            HideRecording();
        else if (FGauge)
            FGauge->hide();
    }
    // A repeated posting starts its bar again in the same window.
    void restart() {
        if (kind_ == PostingDialogue::Progress::Gauge && FGauge)
            FGauge->Bar->setValue(0);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void step() {
        if (kind_ == PostingDialogue::Progress::Gauge && FGauge)
            FGauge->StepIt();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

  private:
    PostingDialogue::Progress kind_;
};

// The text an error carries in the system's words (the server's, for a database error).
QString ErrorText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const fb::Error& e) {
        return e.message();
    } catch (const RuleError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QString();
}

// A month closed while the user confirmed: refused as before the confirmation.
struct ClosedMeanwhile {};

// The closed-month test again inside the posting's own transaction, which sees the
// other desks' commits: what decided to post must still hold when the rows are written.
// The outside databases of one posting, joined to the desk's write transaction for it alone.
class JoinedForPosting {
  public:
    JoinedForPosting(fb::Transaction& tr, const std::vector<fb::Database*>& databases)
        : tr_(tr), any_(!databases.empty()) {
        for (fb::Database* db : databases) tr_.join(*db);
    }
    ~JoinedForPosting() {
        if (!any_)
            return;
        tr_.abandon();
        tr_.leaveJoined();
    }
    JoinedForPosting(const JoinedForPosting&) = delete;
    JoinedForPosting& operator=(const JoinedForPosting&) = delete;

  private:
    fb::Transaction& tr_;
    bool any_;
};

bool MonthsStillOpen(fb::Transaction& tr, int postingMonth) {
    const int current = sys::today().month();
    fb::Query& q = tr.prepared(QStringLiteral("select %1, %2 from Mend where ny = :ny")
                                   .arg(MonthColumn("M", current), MonthColumn("M", postingMonth)));
    q.bind(QStringLiteral("ny"), WorkYear).exec();
    bool open = true;
    if (q.next()) {
        for (int i = 0; i < 2; ++i) open = open && (q.value(i).isNull() || q.value(i).toInt() == 0);
    }
    q.close();
    return open;
}

}  // namespace

namespace {

// How long a look-up after a lost connection waits for the lost attachment's transaction,
// which the server ends once it notices the connection is gone.
constexpr int kOutcomeWaitSeconds = 10;

// Tokens whose posting lost its connection with no answer: the next press of the same
// document first finds out what became of it.
QSet<QString>& Undecided() {
    static QSet<QString> tokens;
    return tokens;
}

// How many postings this desk has begun: a press knows whether an error that escaped it came
// before its posting (RunPress).
int& PostingsBegun() {
    static int begun = 0;
    return begun;
}

// The token of the press under way (PressScope).
QString& PressToken() {
    static QString token;
    return token;
}

bool ConnectionAnswers() {
    // A lost attachment is connected again by the start below.
    if (!Datam->db.isConnected() && !Datam->db.isLost())
        return false;
    try {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::Query(tr, QStringLiteral("select 1 from RDB$DATABASE")).scalar();
        tr.commit();
        return true;
    } catch (const fb::Error&) {
        return false;
    }
}

// What became of the posting under the token, connecting again when the connection is gone.
PostingOutcome Resolve(const QString& token, bool connectionLost, std::optional<StoredDocument>* stored) {
    PostingOutcome outcome = (connectionLost || !ConnectionAnswers()) && !Datam->Reconnect()
                                 ? PostingOutcome::Unknown
                                 : LookUpPostingOutcome(Datam->db, token, kOutcomeWaitSeconds, stored);
    // A caller that shows the document needs it: a token without one is no answer to give.
    if (outcome == PostingOutcome::Written && stored && !stored->has_value())
        outcome = PostingOutcome::Unknown;
    if (outcome == PostingOutcome::Unknown)
        Undecided().insert(token);
    else
        Undecided().remove(token);
    return outcome;
}

bool IsConnectionLost(const std::exception_ptr& failure, bool* atCommit = nullptr) {
    try {
        std::rethrow_exception(failure);
    } catch (const fb::Error& e) {
        if (atCommit)
            *atCommit = e.isAtCommit();
        return e.isConnectionLost();
    } catch (...) {
    }
    return false;
}

std::optional<PostedDocument> Reported(const PostedDocument& posted, const DocumentHeader& header,
                                       const PostingDialogue& dialogue) {
    if (dialogue.successText) {
        const QString text = dialogue.successText(posted, header);
        if (!text.isEmpty())
            ShowWarning(text);
    }
    return posted;
}

// The body below reads the token and the closed months before the Poster reaches the rows
// every desk raises: a desk that queues takes its turn there.
fb::RetryPolicy TurnAtPostingRows() {
    fb::RetryPolicy policy = fb::CurrentRetryPolicy();
    policy.turnAtContendedRows = true;
    return policy;
}

}  // namespace

PostingOutcome ResolveLostPosting(const QString& token, std::optional<StoredDocument>* stored) {
    return Resolve(token, true, stored);
}

void ShowRefusal(const RuleError& refusal) {
    for (const QString& text : refusal.messages()) ShowWarning(text);
}

QString JoinSentences(const QString& first, const QString& second) {
    const QString head = first.trimmed();
    const QString tail = second.trimmed();
    if (head.isEmpty() || tail.isEmpty())
        return head.isEmpty() ? tail : head;
    const QChar last = head.back();
    const bool ended = last == u'.' || last == u'!' || last == u'?';
    return head + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + tail;
}

std::optional<QString> InLimboRefusalText(const fb::Error& e) {
    if (!e.isInLimbo())
        return std::nullopt;
    return JoinSentences(kNotWrittenText, e.message());
}

std::optional<QString> RowsHeldRefusalText(const fb::Error& e) {
    if (!fb::IsTransientConflict(e))
        return std::nullopt;
    // The engine's lines (the deadlock, the other transaction's number, the procedure) are for
    // the log.
    WriteLog(QStringLiteral("Posting refused, rows held by another desk: ") + e.engineText());
    return kRowsHeldText;
}

bool ShowInLimboRefusal(const fb::Error& e) {
    const std::optional<QString> text = InLimboRefusalText(e);
    if (text)
        ShowWarning(*text);
    return text.has_value();
}

bool ShowServerUnreachableRefusal(const fb::Error& e) {
    if (!e.isConnectionLost())
        return false;
    ShowError(ServerUnreachableRefusalText());
    return true;
}

bool OutcomeUndecided(const QString& token) {
    return !token.isEmpty() && Undecided().contains(token);
}

PressScope::PressScope(const QString& token) : saved_(PressToken()) {
    PressToken() = token;
}

PressScope::~PressScope() {
    PressToken() = saved_;
}

const QString& ServerUnreachableRefusalText() {
    return OutcomeUndecided(PressToken()) ? kOutcomeUnknownText : kServerUnreachableText;
}

bool RunBeforePosting(const std::function<bool()>& steps) {
    try {
        return steps();
    } catch (const fb::Error& e) {
        if (!ShowInLimboRefusal(e) && !ShowServerUnreachableRefusal(e))
            throw;
        return false;
    }
}

void RunPress(const QString& token, const std::function<void()>& press) {
    const PressScope scope(token);
    const int postings = PostingsBegun();
    try {
        press();
    } catch (const fb::Error& e) {
        if (PostingsBegun() != postings || (!ShowInLimboRefusal(e) && !ShowServerUnreachableRefusal(e)))
            throw;
    }
}

bool MayLeaveDocument(const QString& token, LeaveDocument how) {
    if (!OutcomeUndecided(token))
        return true;
    // A run that makes no document (a mass change) has its token stored alone: found, it is written.
    switch (Resolve(token, false, nullptr)) {
        case PostingOutcome::NotWritten:
            return true;
        case PostingOutcome::Written:
            ShowWarning(kLeftWrittenText);
            return false;
        case PostingOutcome::Unknown:
            break;
    }
    return ConfirmYesNo(how == LeaveDocument::Close ? kCloseUndecidedText : kClearUndecidedText);
}

bool MayLeaveDocument(const QString& token, LeaveDocument how, const std::function<bool()>& usualQuestion) {
    const bool undecided = OutcomeUndecided(token);
    if (!MayLeaveDocument(token, how))
        return false;
    return (undecided && OutcomeUndecided(token)) || !usualQuestion || usualQuestion();
}

std::optional<PostedDocument> PostDocumentInteractive(
    DocumentHeader& header, const std::vector<Article>& articles, int month, const PostingProfile& profile,
    const PostingDialogue& dialogue, const std::function<void(Poster&, DocumentHeader&)>& numbering,
    const std::function<void(Poster&, const PostedDocument&)>& afterArticles) {
    const PressScope press(header.token);
    ++PostingsBegun();
    if (articles.empty()) {
        ShowWarning(kNoArticlesText);
        return std::nullopt;
    }
    // A press after an attempt whose answer was lost first finds out what became of it.
    if (!header.token.isEmpty() && Undecided().contains(header.token)) {
        std::optional<StoredDocument> stored;
        switch (Resolve(header.token, false, &stored)) {
            case PostingOutcome::Unknown:
                ShowError(kOutcomeUnknownText);
                return std::nullopt;
            case PostingOutcome::Written:
                TakeStoredNumbers(*stored, header);
                return Reported(stored->doc, header, dialogue);
            case PostingOutcome::NotWritten:
                break;
        }
    } else if (!Datam->db.isConnected()) {
        // An earlier failure left the desk without its connection.
        Datam->Reconnect();
    }
    if (profile.testMonthOpen && !PostingMonthsOpen(month))
        return std::nullopt;
    if (dialogue.confirm && !ConfirmYesNo(dialogue.confirmText))
        return std::nullopt;

    std::optional<PostedDocument> posted;
    std::exception_ptr failure;
    bool closed = false;
    QString token;
    {
        ProgressWindow progress(dialogue.progress, static_cast<int>(articles.size()));
        // Another desk's posting on the same rows is waited out; one that still collides is
        // repeated whole, drawing its numbers again, behind the same progress window. Each
        // attempt starts from the header as the caller gave it, so that what the family's
        // callbacks filled in is filled in anew.
        DocumentHeader given = header;
        // A family whose window keeps no token of its own (it is kept safe otherwise, as a
        // reversal by its claim on the reversed document) still learns what a lost
        // connection left: the token of this press.
        if (given.token.isEmpty())
            given.token = NewPostingToken();
        token = given.token;
        DocumentHeader attemptHeader = given;
        try {
            JoinedForPosting joined(Datam->trWrite, dialogue.joined);
            Poster poster(Datam->trWrite, PostingContext::Current());
            poster.onArticlePosted = [&progress] { progress.step(); };
            fb::RunWriteTransaction(
                Datam->trWrite,
                [&](int) {
                    attemptHeader = given;
                    // Posted by an earlier press, or by an attempt whose answer did not come back.
                    if (std::optional<StoredDocument> stored =
                            FindPostedByToken(Datam->trWrite, given.token)) {
                        TakeStoredNumbers(*stored, attemptHeader);
                        posted = stored->doc;
                        return;
                    }
                    if (profile.testMonthOpen && !MonthsStillOpen(Datam->trWrite, month))
                        throw ClosedMeanwhile{};
                    posted = poster.postDocument(attemptHeader, articles, month, profile, numbering,
                                                 afterArticles);
                },
                [&](int) {
                    posted.reset();
                    progress.restart();
                },
                TurnAtPostingRows());
            attemptHeader.token = header.token;
            header = attemptHeader;
        } catch (const ClosedMeanwhile&) {
            closed = true;
        } catch (...) {
            // Nothing of the document stays; the entered articles stay with the caller.
            failure = std::current_exception();
            posted.reset();
        }
    }
    if (closed) {
        ShowWarning(kClosedMonthText);
        return std::nullopt;
    }
    // An outside database that went away is let go, so that the next press connects it again,
    // and named if nothing was written.
    fb::Database* lostOutside = nullptr;
    if (failure && IsConnectionLost(failure)) {
        for (fb::Database* db : dialogue.joined) {
            if (db && !lostOutside && !DatabaseAnswers(db)) {
                lostOutside = db;
                try {
                    db->close();
                } catch (const fb::Error&) {
                }
            }
        }
    }
    bool atCommit = false;
    if (failure && IsConnectionLost(failure, &atCommit) && !atCommit) {
        // The connection broke before the commit: the server drops the lost attachment's work,
        // so nothing of the document was written. With the server back the failure stands as it
        // is (the next press posts); without it, the user is told so.
        if (lostOutside && dialogue.unreachableText) {
            ShowWarning(dialogue.unreachableText(*lostOutside));
            return std::nullopt;
        }
        if (!ConnectionAnswers()) {
            ShowError(kServerUnreachableText);
            return std::nullopt;
        }
    } else if (failure && IsConnectionLost(failure)) {
        // The answer did not come back: the document may have been written all the same.
        std::optional<StoredDocument> stored;
        switch (Resolve(token, true, &stored)) {
            case PostingOutcome::Written:
                TakeStoredNumbers(*stored, header);
                return Reported(stored->doc, header, dialogue);
            case PostingOutcome::Unknown:
                ShowError(kOutcomeUnknownText);
                return std::nullopt;
            case PostingOutcome::NotWritten:
                // Nothing was written; the engine's words about the broken link tell the user
                // nothing more.
                if (lostOutside && dialogue.unreachableText)
                    ShowWarning(dialogue.unreachableText(*lostOutside));
                else
                    ShowError(dialogue.failureText);
                if (dialogue.passErrorOn)
                    std::rethrow_exception(failure);
                return std::nullopt;
        }
    }
    if (failure) {
        // A row in limbo is refused in its own words, as a refusal of the rules is.
        try {
            std::rethrow_exception(failure);
        } catch (const fb::Error& e) {
            if (const std::optional<QString> text = InLimboRefusalText(e)) {
                ShowWarning(*text);
                if (dialogue.passErrorOn)
                    throw RuleError(*text);
                return std::nullopt;
            }
            // Another desk held the rows past every repeat: said in the system's words alone.
            if (const std::optional<QString> text = RowsHeldRefusalText(e)) {
                ShowError(*text);
                if (dialogue.passErrorOn)
                    throw RuleError(*text);
                return std::nullopt;
            }
        } catch (...) {
        }
        if (dialogue.refusalsAlone) {
            try {
                std::rethrow_exception(failure);
            } catch (const RuleError& e) {
                ShowRefusal(e);
                if (dialogue.passErrorOn)
                    throw;
                return std::nullopt;
            } catch (...) {
            }
        }
        // A lost connection's own text would say once more that nothing was written, and
        // would send the user to wait for a server that is back: the failure text says it all.
        ShowError(dialogue.withErrorText && !IsConnectionLost(failure)
                      ? JoinSentences(dialogue.failureText, ErrorText(failure))
                      : dialogue.failureText);
        if (dialogue.passErrorOn)
            std::rethrow_exception(failure);
        return std::nullopt;
    }
    return Reported(*posted, header, dialogue);
}

}  // namespace ledger
