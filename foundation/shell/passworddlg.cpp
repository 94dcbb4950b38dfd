/*
 * Builds the login dialog, with a user field that turns its text to capitals, a masked password
 * field, and confirm and cancel buttons under them. Key presses in either field go through the
 * event filter to EnterAsTab. Confirm passes both texts to LoginEmployee and accepts the dialog
 * only when that returns true. Otherwise the dialog stays open for another try. ShowLogin runs the
 * dialog through ui::execDialog and reports whether it ended accepted.
 */
#include "foundation/shell/passworddlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/employee.h"
#include "platform/ui/uiservice.h"

namespace {

// Every letter typed is shown and taken in capitals.
class UpperCaseValidator : public QValidator {
  public:
    using QValidator::QValidator;
    // Every input is Acceptable, so nothing typed is refused. Only the case changes, and the
    // cursor argument is left as it is.
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("Достъп до системата"));
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    // The validator is parented to the field, so it is deleted with the field.
    edUser->setValidator(new UpperCaseValidator(edUser));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
    auto* fields = new QGridLayout;
    auto* lbUser = new QLabel(QStringLiteral("Потребител"), this);
    auto* lbPassword = new QLabel(QStringLiteral("Парола"), this);
    lbUser->setBuddy(edUser);
    lbPassword->setBuddy(edPassword);
    fields->addWidget(lbUser, 0, 0);
    fields->addWidget(edUser, 0, 1);
    fields->addWidget(lbPassword, 1, 0);
    fields->addWidget(edPassword, 1, 1);
    fields->setColumnMinimumWidth(1, 180);

    btnOk = new QPushButton(QStringLiteral("Потвърди"), this);
    // The default button takes Enter when focus is not in a filtered field.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отказ"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addLayout(buttons);

    // Tab runs user, password, Ok, Cancel.
    setTabOrder(edUser, edPassword);
    setTabOrder(edPassword, btnOk);
    setTabOrder(btnOk, btnCancel);
    // Enter in a field moves on; on a button it presses the button.
    edUser->installEventFilter(this);
    edPassword->installEventFilter(this);
    connect(btnOk, &QPushButton::clicked, this, &TPasswordDlg::confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects as well
    edUser->setFocus();
}

// Only key presses on the two fields are handled here. The filter's result is whatever EnterAsTab
// returns, and true stops the key there. Any other event or object goes to QDialog.
bool TPasswordDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == edUser || watched == edPassword))
        return EnterAsTab(this, static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

// A failed login does not close the dialog. It beeps, shows the error and moves focus back to the
// user field. Both fields keep what was typed.
void TPasswordDlg::confirm() {
    if (LoginEmployee(edUser->text(), edPassword->text())) {
        accept();
        return;
    }
    QApplication::beep();
    ShowError(QStringLiteral("Невалидна парола за достъп"));
    edUser->setFocus();
}

bool ShowLogin() {
    // The dialog has no parent and lives only for this call.
    TPasswordDlg dlg;
    return ui::execDialog(dlg) == QDialog::Accepted;
}
