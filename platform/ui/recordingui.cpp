/*
 * Test double for UiService that records each message, file chooser answer, opened document and
 * modal window title, and answers from queues a test fills beforehand. An empty queue gives a
 * default answer instead. ScopedRecordingUi installs one as the process-wide service and restores
 * the previous service when it is destroyed.
 */
#include "platform/ui/recordingui.h"

#include <QDialog>

namespace ui {

Answer RecordingUi::message(const MessageRequest& r) {
    Shown s{r.caption, r.text, r.icon, r.buttons};
    messages.append(s);
    if (onMessage)
        onMessage(s);
    if (!answers.empty()) {
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // With no scripted answer, Ok and OkCancel boxes get Ok and YesNo or YesNoCancel boxes get
    // Yes, so an unscripted question is accepted.
    return r.buttons == Buttons::Ok || r.buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
}

QString RecordingUi::openFileName(const FileRequest&) {
    if (fileNames.empty())
        return QString();
    QString f = fileNames.front();
    fileNames.pop_front();
    return f;
}

QString RecordingUi::saveFileName(const FileRequest& r) {
    // Save choosers take from the same fileNames queue as open choosers, so a test scripts both in
    // call order.
    return openFileName(r);
}

QString RecordingUi::folderName(const FileRequest&) {
    if (folderNames.empty())
        return QString();
    QString f = folderNames.front();
    folderNames.pop_front();
    return f;
}

bool RecordingUi::openDocument(const QString& path) {
    openedDocuments.append(path);
    return documentsOpen;
}

int RecordingUi::execDialog(QDialog& dialog) {
    shownDialogs.append(dialog.windowTitle());
    if (dialogHandlers.empty())
        return QDialog::Rejected;
    auto handler = std::move(dialogHandlers.front());
    dialogHandlers.pop_front();
    return handler(dialog);
}

QStringList RecordingUi::texts() const {
    QStringList out;
    for (const Shown& s : messages) out.append(s.text);
    return out;
}

ScopedRecordingUi::ScopedRecordingUi() {
    auto owned = std::make_unique<RecordingUi>();
    ui_ = owned.get();
    previous_ = UiService::install(std::move(owned));
}

ScopedRecordingUi::~ScopedRecordingUi() {
    UiService::install(std::move(previous_));
}

}  // namespace ui
