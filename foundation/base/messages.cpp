/*
 * Each message function fills a ui::MessageRequest and hands it to ui::UiService::instance(),
 * owned by the active window except in CaptionedInfoBox, which passes no owner; the confirm
 * functions turn the answer into a bool.
 */
#include "foundation/base/messages.h"

#include <QApplication>

#include "platform/ui/uiservice.h"

const QString kAppTitle = QStringLiteral("Финансово счетоводна информационна система");

namespace {
// Buttons default to a single OK, so only the confirm functions pass another set.
ui::Answer box(QWidget* owner, const QString& caption, const QString& text, ui::Icon icon,
               ui::Buttons buttons = ui::Buttons::Ok) {
    ui::MessageRequest r;
    r.owner = owner;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    return ui::UiService::instance().message(r);
}
// QApplication::activeWindow is null when no window of the program has focus, so the box then has
// no owner.
QWidget* active() {
    return QApplication::activeWindow();
}
}  // namespace

void ShowInfo(const QString& text) {
    box(active(), QStringLiteral("Информация"), text, ui::Icon::Information);
}
void ShowWarning(const QString& text) {
    box(active(), QStringLiteral("Внимание"), text, ui::Icon::Warning);
}
void ShowError(const QString& text) {
    box(active(), QStringLiteral("Грешка"), text, ui::Icon::Error);
}

bool ConfirmDlg(const QString& text) {
    // Both No and Cancel give false here.
    return box(active(), QStringLiteral("Confirm"), text, ui::Icon::Question, ui::Buttons::YesNoCancel) ==
           ui::Answer::Yes;
}

bool ConfirmYesNo(const QString& text) {
    return box(active(), QStringLiteral("Confirm"), text, ui::Icon::Question, ui::Buttons::YesNo) ==
           ui::Answer::Yes;
}

bool ConfirmUnlessNo(const QString& text) {
    // Comparing against No makes any other answer the service returns count as going on.
    return box(active(), QStringLiteral("Confirm"), text, ui::Icon::Question, ui::Buttons::YesNo) !=
           ui::Answer::No;
}

void AppMessageBox(const QString& text) {
    box(active(), kAppTitle, text, ui::Icon::None);
}

void CaptionedInfoBox(const QString& caption, const QString& text) {
    box(nullptr, caption, text, ui::Icon::Information);
}

void CaptionedErrorBox(const QString& caption, const QString& text) {
    box(active(), caption, text, ui::Icon::Error);
}
