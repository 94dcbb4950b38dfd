#pragma once
// The message boxes of the desk program; all go through the replaceable ui service.

#include <QString>

// The application title, the caption of plain message boxes.
extern const QString kAppTitle;

// OK boxes over the active window.
void ShowInfo(const QString& text);     // "Информация"
void ShowWarning(const QString& text);  // "Внимание"
void ShowError(const QString& text);    // "Грешка"
// Yes / No / Cancel; true only on Yes.
bool ConfirmDlg(const QString& text);
// Yes / No; true on Yes.
bool ConfirmYesNo(const QString& text);
// Yes / No; anything but No goes on (also a box closed without an answer).
bool ConfirmUnlessNo(const QString& text);
// A plain OK box captioned with the application title.
void AppMessageBox(const QString& text);
// An OK box with a caption and an information icon, owned by no window.
void CaptionedInfoBox(const QString& caption, const QString& text);
// An OK box with a caption and an error icon.
void CaptionedErrorBox(const QString& caption, const QString& text);
