#include "platform/ui/uiservice.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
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
    QAbstractButton* ok = nullptr;
    QAbstractButton* cancel = nullptr;
    QAbstractButton* yes = nullptr;
    QAbstractButton* no = nullptr;
    switch (r.buttons) {
        case Buttons::Ok:
            ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            break;
        case Buttons::OkCancel:
            ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
            break;
        case Buttons::YesNo:
            yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
            break;
        case Buttons::YesNoCancel:
            yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
            cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
            break;
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == ok)
        return Answer::Ok;
    if (clicked && clicked == yes)
        return Answer::Yes;
    if (clicked && clicked == no)
        return Answer::No;
    if (r.buttons == Buttons::Ok)
        return Answer::Ok;
    (void)cancel;
    return Answer::Cancel;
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

bool WidgetUiService::openDocument(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

int WidgetUiService::execDialog(QDialog& dialog) {
    return dialog.exec();
}

int execDialog(QDialog& dialog) {
    return UiService::instance().execDialog(dialog);
}

}  // namespace ui
