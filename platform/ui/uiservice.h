#pragma once
// Every message box, question and file chooser of the programs goes through this
// service, so that tests can answer them without a screen.

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;
class QDialog;

namespace ui {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct MessageRequest {
    QWidget* owner = nullptr;
    QString caption;
    QString text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

struct FileRequest {
    QWidget* owner = nullptr;
    QString title;
    QString directory;
    QString filter;         // Qt filter text: "Database File (*.gdb *.GDB);;All files (*)"
    QString defaultSuffix;  // without the dot
    QString selectedFile;
};

class UiService {
  public:
    virtual ~UiService() = default;
    virtual Answer message(const MessageRequest& request) = 0;
    // Empty when cancelled.
    virtual QString openFileName(const FileRequest& request) = 0;
    virtual QString saveFileName(const FileRequest& request) = 0;
    // A folder (the destination of a copy); empty when cancelled.
    virtual QString folderName(const FileRequest& request) = 0;
    // Opens a file with the system's default application (the desktop's opener).
    virtual bool openDocument(const QString& path) = 0;
    // Shows a window modally and returns its result (QDialog::Accepted / Rejected).
    // Every modal window of the programs is shown through here.
    virtual int execDialog(QDialog& dialog) = 0;

    static UiService& instance();
    // Installs a replacement (tests); returns the previous one. Null restores the default.
    static std::unique_ptr<UiService> install(std::unique_ptr<UiService> service);
};

// The width a message box keeps so that its title bar shows the caption whole.
int MessageBoxWidthForCaption(const QString& caption);

// The real service: Qt's message boxes and file dialogs.
class WidgetUiService : public UiService {
  public:
    Answer message(const MessageRequest& request) override;
    QString openFileName(const FileRequest& request) override;
    QString saveFileName(const FileRequest& request) override;
    QString folderName(const FileRequest& request) override;
    bool openDocument(const QString& path) override;
    int execDialog(QDialog& dialog) override;
};

// Shorthand for UiService::instance().execDialog(dialog).
int execDialog(QDialog& dialog);

// Opens a file written for the user (a report, a document) with the desktop's application for
// its kind; when none opens it, says so in a warning instead of leaving the user waiting.
bool openDocument(const QString& path);

}  // namespace ui
