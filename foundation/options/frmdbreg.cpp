/*
 * Provides the database connection dialog, used for the main database and, through TfrmDBLicRegF,
 * for the licences database. The licences version has no log file fields, which makes edLog, lbLog
 * and btnLog null. The Show functions fill the dialog with setValues, run it, and call takeValues
 * only after OK. okClicked validates the fields first. setLocal keeps the two radio buttons and
 * the server fields in step.
 */
#include "foundation/options/frmdbreg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/ui/uiservice.h"

namespace {
// A single space counts as empty here, but two spaces do not.
bool emptyOrBlank(const QString& s) {
    return s.isEmpty() || s == QLatin1String(" ");
}
}  // namespace

TfrmDBRegF::TfrmDBRegF(bool withLogFile, QWidget* parent) : QDialog(parent), withLog_(withLogFile) {
    setWindowTitle(QStringLiteral("Регистрация на база данни"));
    auto* reg = new QGroupBox(QStringLiteral("Register database"), this);
    auto* grid = new QGridLayout(reg);
    rbLocal = new QRadioButton(QStringLiteral("&Local Server"), reg);
    rbRemote = new QRadioButton(QStringLiteral("&Remote Server"), reg);
    // Turning off auto-exclusivity lets setValues clear both buttons at once. setLocal does the
    // mutual exclusion itself.
    rbLocal->setAutoExclusive(false);
    rbRemote->setAutoExclusive(false);
    edServer = new QLineEdit(reg);
    cbProtocol = new QComboBox(reg);
    cbProtocol->addItems({QStringLiteral("TCP/IP"), QStringLiteral("NetBEUI"), QStringLiteral("SPX")});
    edDatabase = new QLineEdit(reg);
    btnDatabase = new QPushButton(QStringLiteral("..."), reg);
    int row = 0;
    grid->addWidget(rbLocal, row, 0);
    grid->addWidget(rbRemote, row++, 1);
    // The marked letters take the focus to their fields (Alt+E, Alt+N).
    auto* lbServer = new QLabel(QStringLiteral("S&erver Name:"), reg);
    lbServer->setBuddy(edServer);
    auto* lbProtocol = new QLabel(QStringLiteral("&Network Protocol:"), reg);
    lbProtocol->setBuddy(cbProtocol);
    grid->addWidget(lbServer, row, 0);
    grid->addWidget(edServer, row++, 1, 1, 2);
    grid->addWidget(lbProtocol, row, 0);
    grid->addWidget(cbProtocol, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Database Name [Path to database]"), reg), row++, 0, 1, 3);
    grid->addWidget(edDatabase, row, 0, 1, 2);
    grid->addWidget(btnDatabase, row++, 2);
    if (withLog_) {
        lbLog = new QLabel(QStringLiteral("Log file location"), reg);
        edLog = new QLineEdit(reg);
        btnLog = new QPushButton(QStringLiteral("..."), reg);
        grid->addWidget(lbLog, row++, 0, 1, 3);
        grid->addWidget(edLog, row, 0, 1, 2);
        grid->addWidget(btnLog, row++, 2);
        connect(btnLog, &QPushButton::clicked, this, &TfrmDBRegF::chooseLog);
    }
    auto* userBox = new QGroupBox(QStringLiteral("Database User Name"), this);
    auto* ug = new QGridLayout(userBox);
    edUser = new QLineEdit(userBox);
    edPassword = new QLineEdit(userBox);
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
    ug->addWidget(new QLabel(QStringLiteral("User Name:"), userBox), 0, 0);
    ug->addWidget(edUser, 0, 1);
    ug->addWidget(new QLabel(QStringLiteral("Password:"), userBox), 1, 0);
    ug->addWidget(edPassword, 1, 1);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnCancel = buttons.btnExit;
    auto* main = new QVBoxLayout(this);
    main->addWidget(reg);
    main->addWidget(userBox);
    main->addLayout(buttons.row);

    connect(rbLocal, &QRadioButton::clicked, this, [this] { setLocal(true); });
    connect(rbRemote, &QRadioButton::clicked, this, [this] { setLocal(false); });
    // The tooltip follows the text, so a path too long for the field can still be read in full.
    connect(edDatabase, &QLineEdit::textChanged, edDatabase, &QLineEdit::setToolTip);
    connect(btnDatabase, &QPushButton::clicked, this, &TfrmDBRegF::chooseDatabase);
    connect(btnOk, &QPushButton::clicked, this, &TfrmDBRegF::okClicked);
}

void TfrmDBRegF::setLocal(bool local) {
    rbLocal->setChecked(local);
    rbRemote->setChecked(!local);
    // Local mode greys out (silver) and disables the server and protocol fields. Remote mode sets
    // them white and enabled again.
    const QString colour = local ? QStringLiteral("background: silver") : QStringLiteral("background: white");
    if (local) {
        edServer->clear();
        // Index -1 leaves the protocol box with no item selected, so its current text becomes
        // empty.
        cbProtocol->setCurrentIndex(-1);
    }
    edServer->setEnabled(!local);
    cbProtocol->setEnabled(!local);
    edServer->setStyleSheet(colour);
    cbProtocol->setStyleSheet(colour);
}

void TfrmDBRegF::setValues(const QString& server, const QString& path, int kindServer, int kindProtocol,
                           const QString& logFile, const QString& user, const QString& password) {
    edServer->setText(server);
    edDatabase->setText(path);
    edDatabase->setToolTip(path);
    if (edLog)
        edLog->setText(logFile);
    edUser->setText(user);
    edPassword->setText(password);
    // An out-of-range protocol selects nothing. For example, 3 or -1 gives no selection, while 0
    // to 2 select TCP/IP, NetBEUI or SPX.
    cbProtocol->setCurrentIndex(kindProtocol >= 0 && kindProtocol < cbProtocol->count() ? kindProtocol : -1);
    // A kind other than 0 or 1 selects neither button.
    if (kindServer == 0)
        setLocal(true);
    else if (kindServer == 1)
        setLocal(false);
    else {
        rbLocal->setChecked(false);
        rbRemote->setChecked(false);
    }
}

void TfrmDBRegF::okClicked() {
    // Each failure shows its message, moves focus to the offending field, and returns without
    // closing. Only the first failing check is reported.
    auto fail = [](QWidget* focus, const QString& text) {
        AppMessageBox(text);
        focus->setFocus();
    };
    if (rbRemote->isChecked() && emptyOrBlank(edServer->text()))
        return fail(edServer, QStringLiteral("Въведи име на сървъра за достъп да отдалечена база данни"));
    // With no protocol selected (index -1) the current text is empty, so a remote server without a
    // protocol is rejected.
    if (rbRemote->isChecked() && emptyOrBlank(cbProtocol->currentText()))
        return fail(cbProtocol,
                    QStringLiteral("Избери подходящ протокол за достъп до сървъра! Най добре е да "
                                   "изберете TCP/IP"));
    if (emptyOrBlank(edDatabase->text()))
        return fail(edDatabase, QStringLiteral("Не сте въвели път до базата данни"));
    // The log path is checked only in the dialog that has the log field.
    if (edLog && edLog->text().isEmpty())
        return fail(edLog, QStringLiteral("Не сте въвели път до Log файла за програмата"));
    // This check fails when the user name is empty or the password is exactly one space. An empty
    // password passes.
    if (edUser->text().isEmpty() || edPassword->text() == QLatin1String(" "))
        return fail(edUser,
                    QStringLiteral("Не сте въвели потребител и парола за достъп до базата данни! Този "
                                   "потребител и парола трябва да са дефинирани предварително за "
                                   "InterbaseServer "));
    ShowWarning(QStringLiteral("Промените стават валидни след рестартиране на програмата"));
    accept();
}

void TfrmDBRegF::takeValues(QString& server, QString& path, int& kindServer, int& kindProtocol,
                            QString& logFile, QString& user, QString& password) const {
    // If neither button is checked, kindServer, kindProtocol, server and path are left as the
    // caller passed them. User, password and log are always taken from the fields.
    if (rbLocal->isChecked()) {
        kindServer = 0;
        // A local server is always reported with protocol -1 and an empty server name, whatever
        // the hidden fields held.
        kindProtocol = -1;
        server.clear();
        path = edDatabase->text();
    } else if (rbRemote->isChecked()) {
        kindServer = 1;
        kindProtocol = cbProtocol->currentIndex();
        server = edServer->text();
        path = edDatabase->text();
    }
    user = edUser->text();
    password = edPassword->text();
    if (edLog)
        logFile = edLog->text();
}

void TfrmDBRegF::chooseDatabase() {
    ui::FileRequest r;
    r.owner = this;
    r.title = QStringLiteral("Избор на база данни");
    r.defaultSuffix = QStringLiteral("gdb");
    r.filter = QStringLiteral("Database File (*.gdb *.GDB *.fdb *.FDB);;All files (*)");
    const QString f = ui::UiService::instance().openFileName(r);
    // Cancelling the file dialog returns an empty name, so the field keeps its old text.
    if (!f.isEmpty())
        edDatabase->setText(f);
}

void TfrmDBRegF::chooseLog() {
    ui::FileRequest r;
    r.owner = this;
    r.title = QStringLiteral("Избор на база данни");
    r.defaultSuffix = QStringLiteral("gdb");
    r.filter = QStringLiteral("Log FileName (*.log *.LOG);;All files (*)");
    const QString f = ui::UiService::instance().openFileName(r);
    if (!f.isEmpty())
        edLog->setText(f);
}

bool ShowDBRegDialog(QString& server, QString& path, int& kindServer, int& kindProtocol, QString& logFile,
                     QString& user, QString& password) {
    TfrmDBRegF dlg(true);
    dlg.setValues(server, path, kindServer, kindProtocol, logFile, user, password);
    // The arguments are updated only after OK. On cancel, the caller's values stay untouched.
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return false;
    dlg.takeValues(server, path, kindServer, kindProtocol, logFile, user, password);
    return true;
}

bool ShowDBLicRegDialog(QString& server, QString& path, int& kindServer, int& kindProtocol, QString& user,
                        QString& password) {
    TfrmDBLicRegF dlg;
    dlg.setValues(server, path, kindServer, kindProtocol, QString(), user, password);
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return false;
    // The licences dialog has no log field, so takeValues leaves this variable alone and it is
    // then dropped.
    QString unusedLog;
    dlg.takeValues(server, path, kindServer, kindProtocol, unusedLog, user, password);
    return true;
}
