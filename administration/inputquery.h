#pragma once
// A one-line input box (caption, prompt, value) shown through the ui service, so that tests
// answer it like any other window.

#include <QDialog>
#include <QString>

class QLineEdit;
class QLabel;

namespace admin {

class TInputQueryF : public QDialog {
    Q_OBJECT
  public:
    // masked: the typed text shows as "*" (passwords).
    TInputQueryF(const QString& caption, const QString& prompt, const QString& value, bool masked,
                 QWidget* parent = nullptr);
    QLabel* lbPrompt;
    QLineEdit* edValue;
};

// True on OK, with the typed text in value; value unchanged on cancel.
bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked = false);

}  // namespace admin
