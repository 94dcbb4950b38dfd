/*
 * Drives the database registration dialog TfrmDBRegF and its licences variant TfrmDBLicRegF
 * through their widgets. setValues fills the fields from server, path, server kind, protocol, log,
 * user and password. The OK button runs the checks in a fixed order and shows one message: the
 * first failed check, or on success a note that a restart is needed. takeValues copies the fields
 * back into the caller's variables. ui::ScopedRecordingUi records the messages and supplies the
 * file name the chooser returns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "foundation/options/frmdbreg.h"
#include "platform/ui/recordingui.h"

namespace {

const QString kTitle = QStringLiteral("Финансово счетоводна информационна система");

// One row of the check table: what is typed into the dialog and the single message expected when
// OK is clicked.
struct Fill {
    bool remote;
    QString server;
    int protocol;
    QString path;
    QString log;
    QString user;
    QString password;
    QString expectedMessage;  // empty: accepted
};

TEST(DbRegDialog, ChecksInTheirOrder) {
    const QString noUser = QStringLiteral(
        "Не сте въвели потребител и парола за достъп до базата данни! Този потребител и парола трябва да са "
        "дефинирани предварително за InterbaseServer ");
    // Each case breaks one rule that all earlier cases pass, so the messages show the order of the
    // checks: server, protocol, path, log, then user and password together. A server or path of
    // only a space counts as empty; a password of one space is refused but an empty one passes.
    const Fill cases[] = {
        {true,
         QStringLiteral(" "),
         0,
         QStringLiteral("/d.fdb"),
         QStringLiteral("l"),
         QStringLiteral("u"),
         {},
         QStringLiteral("Въведи име на сървъра за достъп да отдалечена база данни")},
        {true,
         QStringLiteral("srv"),
         -1,
         QStringLiteral("/d.fdb"),
         QStringLiteral("l"),
         QStringLiteral("u"),
         {},
         QStringLiteral("Избери подходящ протокол за достъп до сървъра! Най добре е да изберете TCP/IP")},
        {false,
         {},
         0,
         QStringLiteral(" "),
         QStringLiteral("l"),
         QStringLiteral("u"),
         {},
         QStringLiteral("Не сте въвели път до базата данни")},
        {false,
         {},
         0,
         QStringLiteral("/d.fdb"),
         {},
         QStringLiteral("u"),
         {},
         QStringLiteral("Не сте въвели път до Log файла за програмата")},
        {false, {}, 0, QStringLiteral("/d.fdb"), QStringLiteral("l"), {}, {}, noUser},
        {false,
         {},
         0,
         QStringLiteral("/d.fdb"),
         QStringLiteral("l"),
         QStringLiteral("u"),
         QStringLiteral(" "),
         noUser},
        {false,
         {},
         0,
         QStringLiteral("/d.fdb"),
         QStringLiteral("l"),
         QStringLiteral("u"),
         {},
         {}},  // empty password passes
    };
    for (const Fill& c : cases) {
        ui::ScopedRecordingUi rec;
        TfrmDBRegF dlg;
        // Kind 1 selects remote and 0 local; protocol -1 leaves none chosen, so only the remote
        // cases set one.
        dlg.setValues({}, {}, c.remote ? 1 : 0, -1, {}, {}, {});
        if (c.remote) {
            dlg.edServer->setText(c.server);
            dlg.cbProtocol->setCurrentIndex(c.protocol);
        }
        dlg.edDatabase->setText(c.path);
        dlg.edLog->setText(c.log);
        dlg.edUser->setText(c.user);
        dlg.edPassword->setText(c.password);
        dlg.btnOk->click();
        ASSERT_EQ(rec->messages.size(), 1) << c.expectedMessage.toStdString();
        // On success the dialog is accepted with a warning caption; on failure it stays open and
        // the message carries the program title.
        if (c.expectedMessage.isEmpty()) {
            EXPECT_EQ(rec->messages[0].text,
                      QStringLiteral("Промените стават валидни след рестартиране на програмата"));
            EXPECT_EQ(rec->messages[0].caption, QStringLiteral("Внимание"));
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
        } else {
            EXPECT_EQ(rec->messages[0].text, c.expectedMessage);
            EXPECT_EQ(rec->messages[0].caption, kTitle);
            EXPECT_NE(dlg.result(), QDialog::Accepted);
        }
    }
}

TEST(DbRegDialog, LocalAndRemoteResults) {
    TfrmDBRegF dlg;
    dlg.setValues(QStringLiteral("old"), QStringLiteral("/a.fdb"), 1, 2, QStringLiteral("a.log"),
                  QStringLiteral("U"), QStringLiteral("P"));
    EXPECT_TRUE(dlg.rbRemote->isChecked());
    EXPECT_EQ(dlg.cbProtocol->currentIndex(), 2);
    EXPECT_EQ(dlg.edDatabase->toolTip(), QStringLiteral("/a.fdb"));
    // Local empties and disables the server and clears the protocol, so takeValues gives kind 0
    // and protocol -1.
    dlg.rbLocal->click();  // local clears and disables the server and protocol
    EXPECT_TRUE(dlg.edServer->text().isEmpty());
    EXPECT_FALSE(dlg.edServer->isEnabled());
    EXPECT_EQ(dlg.cbProtocol->currentIndex(), -1);
    // The output variables start with wrong values so that each overwrite can be seen.
    QString server = QStringLiteral("x"), path, log, user, pw;
    int ks = 9, kp = 9;
    dlg.takeValues(server, path, ks, kp, log, user, pw);
    EXPECT_EQ(ks, 0);
    EXPECT_EQ(kp, -1);
    EXPECT_TRUE(server.isEmpty());
    EXPECT_EQ(path, QStringLiteral("/a.fdb"));
    EXPECT_EQ(log, QStringLiteral("a.log"));

    dlg.rbRemote->click();
    dlg.edServer->setText(QStringLiteral("host"));
    dlg.cbProtocol->setCurrentIndex(0);
    dlg.takeValues(server, path, ks, kp, log, user, pw);
    EXPECT_EQ(ks, 1);
    EXPECT_EQ(kp, 0);
    EXPECT_EQ(server, QStringLiteral("host"));
}

TEST(DbRegDialog, UnknownServerKindChangesOnlyUserPasswordAndLog) {
    TfrmDBRegF dlg;
    // Kind 2 checks neither radio button; takeValues then keeps the caller's server, path, kind
    // and protocol and copies only user, password and log.
    dlg.setValues(QStringLiteral("srv"), QStringLiteral("/a.fdb"), 2, 0, QStringLiteral("a.log"),
                  QStringLiteral("U"), QStringLiteral("P"));
    EXPECT_FALSE(dlg.rbLocal->isChecked());
    EXPECT_FALSE(dlg.rbRemote->isChecked());
    dlg.edDatabase->setText(QStringLiteral("/other.fdb"));
    dlg.edUser->setText(QStringLiteral("NEW"));
    QString server = QStringLiteral("srv"), path = QStringLiteral("/a.fdb"), log, user, pw;
    int ks = 2, kp = 0;
    dlg.takeValues(server, path, ks, kp, log, user, pw);
    EXPECT_EQ(ks, 2);
    EXPECT_EQ(kp, 0);
    EXPECT_EQ(server, QStringLiteral("srv"));
    EXPECT_EQ(path, QStringLiteral("/a.fdb"));
    EXPECT_EQ(user, QStringLiteral("NEW"));
}

TEST(DbRegDialog, FileChooserFillsThePath) {
    ui::ScopedRecordingUi rec;
    rec->fileNames.push_back(QStringLiteral("/data/chosen.fdb"));
    TfrmDBRegF dlg;
    // The browse button asks for a file through the recorder, which answers with the queued name.
    dlg.btnDatabase->click();
    EXPECT_EQ(dlg.edDatabase->text(), QStringLiteral("/data/chosen.fdb"));
    TfrmDBLicRegF lic;
    // The licences dialog has no log field, so edLog is null; the loop below tells the two dialogs
    // apart by it.
    EXPECT_EQ(lic.edLog, nullptr);
    EXPECT_EQ(lic.windowTitle(), QStringLiteral("Регистрация на база данни"));
}

TEST(DbRegDialog, MarkedLettersLeadToTheirFieldsAndThePasswordShowsStars) {
    TfrmDBRegF main;
    TfrmDBLicRegF lic;
    for (TfrmDBRegF* dlg : {static_cast<TfrmDBRegF*>(&main), static_cast<TfrmDBRegF*>(&lic)}) {
        SCOPED_TRACE(dlg->edLog ? "main database" : "licences database");
        // A label with a marked letter and no field would show its "&".
        for (const QLabel* label : dlg->findChildren<QLabel*>()) {
            if (label->text().contains(u'&')) {
                EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
            }
        }
        dlg->setValues(QStringLiteral("srv"), QStringLiteral("/d.fdb"), 1, 0, QStringLiteral("l"),
                       QStringLiteral("SYSDBA"), QStringLiteral("secret"));
        // The password field shows one star per character, while text() keeps the real value.
        EXPECT_EQ(dlg->edPassword->displayText(), QStringLiteral("******"));
        EXPECT_EQ(dlg->edPassword->text(), QStringLiteral("secret"));

        dlg->show();
        QApplication::setActiveWindow(dlg);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        // Alt with a marked letter moves focus from the user field to that label's buddy: E to the
        // server, N to the protocol.
        const std::pair<Qt::Key, QWidget*> keys[] = {{Qt::Key_E, dlg->edServer},
                                                     {Qt::Key_N, dlg->cbProtocol}};
        for (const auto& [key, field] : keys) {
            dlg->edUser->setFocus();
            QTest::keyClick(dlg, key, Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), field);
        }
        // The dialog is hidden before the loop shows the next one.
        dlg->hide();
    }
}

}  // namespace
