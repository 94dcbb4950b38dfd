#pragma once
// A UiService for tests: records every message and answers from a script.

#include <QList>
#include <QString>
#include <deque>
#include <functional>

#include "platform/ui/uiservice.h"

namespace ui {

class RecordingUi : public UiService {
  public:
    struct Shown {
        QString caption;
        QString text;
        Icon icon;
        Buttons buttons;
    };

    QList<Shown> messages;
    std::deque<Answer> answers;       // taken in order; when empty, Ok / Yes
    std::deque<QString> fileNames;    // answers to file choosers; when empty, cancel
    std::deque<QString> folderNames;  // answers to folder choosers; when empty, cancel
    QStringList openedDocuments;
    bool documentsOpen = true;  // false: as on a desktop without an application for the file
    // Called for each message before it is answered (a test may act on the window here).
    std::function<void(const Shown&)> onMessage;
    // Handlers for modal windows, taken in order: each gets the window (not yet shown),
    // may fill and press it, and returns its result. With none left a window is rejected.
    std::deque<std::function<int(QDialog&)>> dialogHandlers;
    QStringList shownDialogs;  // window titles, in order

    Answer message(const MessageRequest& request) override;
    QString openFileName(const FileRequest& request) override;
    QString saveFileName(const FileRequest& request) override;
    QString folderName(const FileRequest& request) override;
    bool openDocument(const QString& path) override;
    int execDialog(QDialog& dialog) override;

    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
    QStringList texts() const;
};

// Installs a RecordingUi for the lifetime of the object.
class ScopedRecordingUi {
  public:
    ScopedRecordingUi();
    ~ScopedRecordingUi();
    RecordingUi* operator->() { return ui_; }
    RecordingUi& operator*() { return *ui_; }

  private:
    RecordingUi* ui_;
    std::unique_ptr<UiService> previous_;
};

}  // namespace ui
