#include "platform/ui/uiservice.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace ui {

namespace {
std::unique_ptr<UiService>& current() {
    static std::unique_ptr<UiService> service = std::make_unique<WidgetUiService>();
    return service;
}
}  // namespace

UiService& UiService::instance() {
    return *current();
}

std::unique_ptr<UiService> UiService::install(std::unique_ptr<UiService> service) {
    std::unique_ptr<UiService> previous = std::move(current());
    current() = service ? std::move(service) : std::make_unique<WidgetUiService>();
    return previous;
}

int MessageBoxWidthForCaption(const QString& caption) {
    // The title bar's own font is the desktop's: a bold one of the program's size measures
    // it generously. Its icon and the buttons at its end take the rest.
    QFont title = QApplication::font();
    title.setBold(true);
    return QFontMetrics(title).horizontalAdvance(caption) + 160;
}

Answer WidgetUiService::message(const MessageRequest& r) {
    QMessageBox box(r.owner);
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    switch (r.icon) {
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Icon::None:
            break;
    }
    // Standard buttons, so that their captions follow the loaded translation of Qt's texts.
    QMessageBox::StandardButtons buttons;
    switch (r.buttons) {
        case Buttons::Ok:
            buttons = QMessageBox::Ok;
            break;
        case Buttons::OkCancel:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case Buttons::YesNo:
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
        case Buttons::YesNoCancel:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
    }
    box.setStandardButtons(buttons);
    // A short message would make a box so narrow that its title bar cuts the caption
    // ("Инфо...ация"): a spacer under the rest keeps it wide enough. The box sets its own
    // size from its layout, so a minimum width of the box would not hold.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(MessageBoxWidthForCaption(r.caption), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            // A box closed without a button: a plain message counts as read.
            return r.buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
}

QString WidgetUiService::openFileName(const FileRequest& r) {
    QFileDialog dlg(r.owner, r.title, r.directory, r.filter);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!r.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(r.defaultSuffix);
    if (!r.selectedFile.isEmpty())
        dlg.selectFile(r.selectedFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

QString WidgetUiService::saveFileName(const FileRequest& r) {
    QFileDialog dlg(r.owner, r.title, r.directory, r.filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // Callers ask their own overwrite question where they need one.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (!r.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(r.defaultSuffix);
    if (!r.selectedFile.isEmpty())
        dlg.selectFile(r.selectedFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

QString WidgetUiService::folderName(const FileRequest& r) {
    QFileDialog dlg(r.owner, r.title, r.directory);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

bool WidgetUiService::openDocument(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

int WidgetUiService::execDialog(QDialog& dialog) {
    return dialog.exec();
}

int execDialog(QDialog& dialog) {
    return UiService::instance().execDialog(dialog);
}

bool openDocument(const QString& path) {
    if (UiService::instance().openDocument(path))
        return true;
    MessageRequest r;
    r.owner = QApplication::activeWindow();
    r.caption = QStringLiteral("Внимание");
    r.text = QStringLiteral("Не намирам програма, с която да отворя файла ") +
             QDir::toNativeSeparators(path) +
             QStringLiteral(". Файлът е записан и можете да го отворите с друга програма.");
    r.icon = Icon::Warning;
    UiService::instance().message(r);
    return false;
}

}  // namespace ui
