#pragma once
// Working a window from the keyboard alone, as a clerk without a mouse does.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTest>

namespace testsupport {

// The widget that has the keyboard focus now.
inline QWidget* keyboardFocus() {
    return QApplication::focusWidget();
}

// Types a text key by key into a widget. Unlike QTest::keyClicks it is not limited to Latin-1:
// each key carries its letter, Cyrillic included.
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// Enter on whatever has the focus.
inline void pressEnter() {
    QTest::keyClick(keyboardFocus(), Qt::Key_Return);
}

// Shows the window (the recording service does not), makes it the active one, then types each
// text into the field that has the focus and presses Enter after it. An empty text only
// presses Enter; a text of one Tab presses Tab instead (to pass a button without pressing it).
// Fails the test when the window does not become active.
inline void typeIntoFields(QDialog& dialog, const QStringList& texts) {
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (const QString& text : texts) {
        QWidget* field = keyboardFocus();
        ASSERT_NE(field, nullptr);
        if (text == QLatin1String("\t")) {
            QTest::keyClick(field, Qt::Key_Tab);
            continue;
        }
        typeText(field, text);
        pressEnter();
    }
}

// The caption of the focused button, or empty when the focus is not on a button.
inline QString focusedButtonText() {
    const auto* b = qobject_cast<QAbstractButton*>(keyboardFocus());
    return b ? b->text() : QString();
}

}  // namespace testsupport
