/*
 * Tests two window helpers. SetReadOnlyLook must make line and plain text edits read-only with the
 * window's colour as their base, and undo both when called with false. FitHeightToWidth must give
 * a dialog of word-wrapped labels the height they need at a fixed width, keep that width, and
 * never lower a taller window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "foundation/widgets/registerwidgets.h"
#include "tests/support/windowcheck.h"

namespace {

TEST(WindowLooks, ReadOnlyFieldsLookReadOnlyAndBackAgain) {
    QDialog d;
    auto* edit = new QLineEdit(QStringLiteral("4511"), &d);
    auto* memo = new QPlainTextEdit(QStringLiteral("Освободена доставка"), &d);
    const QColor base = edit->palette().color(QPalette::Base);
    SetReadOnlyLook(edit);
    SetReadOnlyLook(memo);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(memo->isReadOnly());
    // The read-only look takes its base colour from the parent dialog's window colour.
    EXPECT_EQ(edit->palette().color(QPalette::Base), d.palette().color(QPalette::Window));
    EXPECT_EQ(memo->palette().color(QPalette::Base), d.palette().color(QPalette::Window));
    // This makes sure the look really changed the colour, rather than the base and window colours
    // already being equal.
    EXPECT_NE(edit->palette().color(QPalette::Base), base);
    SetReadOnlyLook(edit, false);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->palette().color(QPalette::Base), base);
}

TEST(WindowLooks, AWindowOfWrappedLabelsIsAsTallAsTheyNeedAtItsWidth) {
    QDialog d;
    auto* layout = new QVBoxLayout(&d);
    for (int i = 0; i < 3; ++i) {
        auto* l =
            new QLabel(QStringLiteral("При извършване на реално месечно приключване на наемни отношения и "
                                      "приравнени към тях по облагаемите договорни отношения се начислява "
                                      "предварително ДДС."),
                       &d);
        l->setWordWrap(true);
        layout->addWidget(l);
    }
    // Height 0 makes the fit grow the dialog, and width 300 makes each long label wrap over
    // several lines.
    d.resize(300, 0);
    FitHeightToWidth(&d);
    EXPECT_EQ(d.width(), 300);
    // The window check is expected to return an empty list of findings for this dialog.
    EXPECT_EQ(testsupport::CheckWindow(d, QStringLiteral("wrapped_labels")), QStringList());

    // Never lower than it is.
    d.resize(300, 900);
    FitHeightToWidth(&d);
    EXPECT_EQ(d.height(), 900);
}

}  // namespace
