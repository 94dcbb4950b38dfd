/*
 * Builds a modal one-line prompt with OK and "Отказ" buttons and runs it through ui::execDialog.
 * InputQuery copies the typed text back only when the dialog is accepted.
 */
#include "administration/inputquery.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/uiservice.h"

namespace admin {

TInputQueryF::TInputQueryF(const QString& caption, const QString& prompt, const QString& value, bool masked,
                           QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TInputQueryF"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    lbPrompt = new QLabel(prompt, this);
    edValue = new QLineEdit(value, this);
    edValue->setObjectName(QStringLiteral("edValue"));
    if (masked)
        edValue->setEchoMode(QLineEdit::Password);
    // Lets a mnemonic in the prompt move focus to the field.
    lbPrompt->setBuddy(edValue);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отказ"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(lbPrompt);
    layout->addWidget(edValue);
    layout->addWidget(buttons);
    setMinimumWidth(320);
    edValue->setFocus();
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked) {
    TInputQueryF dlg(caption, prompt, value, masked, QApplication::activeWindow());
    // Any result but Accepted counts as cancel, and value stays as the caller passed it.
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return false;
    // Read before the dialog is destroyed at the end of the scope.
    value = dlg.edValue->text();
    return true;
}

}  // namespace admin
