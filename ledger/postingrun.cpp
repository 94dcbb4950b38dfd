#include "ledger/postingrun.h"

#include <QApplication>
#include <QProgressBar>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/frmrecording.h"
#include "foundation/viewers/waitwindows.h"
#include "platform/fb/error.h"

namespace ledger {

const QString kClosedMonthText = QStringLiteral(
    "Не мога да осчетоводя операцията в текущия календарен ден, защото намирам информация, че сте приключили "
    "счетоводно този период?");
const QString kNoArticlesText = QStringLiteral("Няма въведени операции за осчетоводяване");

bool PostingMonthsOpen(int postingMonth) {
    const int current = QDate::currentDate().month();
    if (!Datam->IsMonthOpen(current, WorkYear) ||
        (postingMonth != current && !Datam->IsMonthOpen(postingMonth, WorkYear))) {
        ShowWarning(kClosedMonthText);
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

}  // namespace

std::optional<PostedDocument> PostDocumentInteractive(
    DocumentHeader& header, const std::vector<Article>& articles, int month, const PostingProfile& profile,
    const PostingDialogue& dialogue, const std::function<void(Poster&, DocumentHeader&)>& numbering,
    const std::function<void(Poster&, const PostedDocument&)>& afterArticles) {
    if (articles.empty()) {
        ShowWarning(kNoArticlesText);
        return std::nullopt;
    }
    if (profile.testMonthOpen && !PostingMonthsOpen(month))
        return std::nullopt;
    if (!ConfirmYesNo(QStringLiteral("Потвърдете осчетоводяването")))
        return std::nullopt;

    std::optional<PostedDocument> posted;
    std::exception_ptr failure;
    {
        ProgressWindow progress(dialogue.progress, static_cast<int>(articles.size()));
        fb::TransactionGuard guard(Datam->trWrite);
        try {
            Poster poster(Datam->trWrite, PostingContext::Current());
            poster.onArticlePosted = [&progress] { progress.step(); };
            posted = poster.postDocument(header, articles, month, profile, numbering, afterArticles);
            guard.commit();
        } catch (...) {
            // Nothing of the document stays; the entered articles stay with the caller.
            failure = std::current_exception();
            posted.reset();
        }
    }
    if (failure) {
        ShowError(dialogue.withErrorText ? dialogue.failureText + ErrorText(failure) : dialogue.failureText);
        if (dialogue.passErrorOn)
            std::rethrow_exception(failure);
        return std::nullopt;
    }
    if (dialogue.successText) {
        const QString text = dialogue.successText(*posted, header);
        if (!text.isEmpty())
            ShowWarning(text);
    }
    return posted;
}

}  // namespace ledger
