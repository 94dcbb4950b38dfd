// Qt's own texts and dialogs in Bulgarian, and files that nothing on the desktop opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "platform/ui/uiservice.h"

namespace {

// Checks only for Qt's Bulgarian qtbase catalogue in Qt's translations folder, so the Bulgarian
// tests skip on a machine without it instead of failing.
bool bulgarianInstalled() {
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                         QStringLiteral("/qtbase_bg.qm"));
}

// Qt's English texts again, whatever a test left behind.
struct EnglishAfterwards {
    // An empty language name returns Qt to English. As a destructor it also runs when an ASSERT
    // leaves the test early, so later tests never inherit Bulgarian texts.
    ~EnglishAfterwards() { sys::installQtTexts(QString()); }
};

// Shows a message box through the real service; the captions of its buttons are collected and
// the one given is pressed.
ui::Answer answerBox(ui::Buttons buttons, const QString& press, QStringList& captions) {
    // message() blocks in the box's modal loop, so the answer has to come from a timer that fires
    // inside that loop. The timer checks every 10 ms until a visible QMessageBox is the active
    // modal widget.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, press, &captions] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped and queued for deletion before the click, so the timer, which has no parent,
        // fires no more and frees itself once its box is handled.
        poll->stop();
        poll->deleteLater();
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            captions << b->text();
            if (b->text() == press)
                chosen = b;
        }
        // If no caption equals `press`, the box is rejected. A wrong expected caption then gives a
        // wrong answer and a failed check instead of a test that hangs.
        if (chosen)
            chosen->click();
        else
            box->reject();
    });
    poll->start();
    ui::MessageRequest r;
    r.caption = QStringLiteral("Въпрос");
    r.text = QStringLiteral("Да продължа ли?");
    r.icon = ui::Icon::Question;
    r.buttons = buttons;
    const ui::Answer answer = ui::WidgetUiService().message(r);
    // Sorted so the comparison does not depend on the order in which the style lays out the
    // buttons.
    captions.sort();
    return answer;
}

// The expected captions keep the '&' that marks the shortcut letter, as QAbstractButton::text()
// returns it. Cancel and OK carry none in either language.
TEST(QtTexts, MessageBoxButtonsSpeakBulgarianOnceInstalled) {
    if (!bulgarianInstalled())
        GTEST_SKIP() << "Qt's Bulgarian translation (qt6-translations-l10n) is not installed";
    EnglishAfterwards restore;
    ASSERT_TRUE(sys::installQtTexts(QStringLiteral("bg")));
    struct Case {
        ui::Buttons buttons;
        QStringList captions;  // sorted
        const char* press;
        ui::Answer answer;
    };
    const Case cases[] = {
        {ui::Buttons::Ok, {QStringLiteral("Добре")}, "Добре", ui::Answer::Ok},
        {ui::Buttons::OkCancel,
         {QStringLiteral("Добре"), QStringLiteral("Отказ")},
         "Отказ",
         ui::Answer::Cancel},
        {ui::Buttons::YesNo, {QStringLiteral("&Да"), QStringLiteral("&Не")}, "&Не", ui::Answer::No},
        {ui::Buttons::YesNoCancel,
         {QStringLiteral("&Да"), QStringLiteral("&Не"), QStringLiteral("Отказ")},
         "&Да",
         ui::Answer::Yes},
    };
    // Each case opens a real box, presses the caption given and checks both the answer mapped back
    // from the button and every caption the box showed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        QStringList captions;
        EXPECT_EQ(answerBox(c.buttons, QString::fromUtf8(c.press), captions), c.answer);
        EXPECT_EQ(captions, c.captions);
    }

    // Back to English on request.
    ASSERT_TRUE(sys::installQtTexts(QString()));
    QStringList captions;
    EXPECT_EQ(answerBox(ui::Buttons::YesNo, QStringLiteral("&Yes"), captions), ui::Answer::Yes);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&No"), QStringLiteral("&Yes")}));
}

// Uses no translation, so it runs everywhere. Texts as short as "Не" leave the box's width to the
// caption, and the third caption is long enough that the box must grow past what its text alone
// would need.
TEST(QtTexts, AShortMessageKeepsItsCaptionWhole) {
    // caption, text
    const std::pair<const char*, const char*> boxes[] = {
        {"Информация", "Готово"},
        {"Грешка", "Не"},
        {"Информация за издадени фактури за видове договори!", "Няма"},
    };
    for (const auto& [caption, text] : boxes) {
        int width = 0;
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, &width] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            // Read while the box is still shown; after accept() the modal loop ends and the width
            // is no longer the one on screen.
            width = box->width();
            box->accept();
        });
        poll->start();
        ui::MessageRequest r;
        r.caption = QString::fromUtf8(caption);
        r.text = QString::fromUtf8(text);
        r.icon = ui::Icon::Information;
        EXPECT_EQ(ui::WidgetUiService().message(r), ui::Answer::Ok);
        // The caption is measured in the application font made bold, and the 150 pixels are the
        // allowance the check adds on top.
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The caption, the title bar's icon and its three buttons.
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(r.caption) + 150) << caption;
    }
}

// Installing Bulgarian also turns on AA_DontUseNativeDialogs, and going back to English turns it
// off again, as the end of this test checks.
TEST(QtTexts, FileChooserAndEditMenuSpeakBulgarian) {
    if (!bulgarianInstalled())
        GTEST_SKIP() << "Qt's Bulgarian translation (qt6-translations-l10n) is not installed";
    EnglishAfterwards restore;
    ASSERT_TRUE(sys::installQtTexts(QStringLiteral("bg")));
    // Qt's own file chooser: the desktop's would follow the desktop's language.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));

    QFileDialog chooser;
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.show();
    // "lookInLabel" is the object name of a label inside Qt's own file dialog; findChild finds it
    // only because that dialog, not a native one, was built.
    const auto* lookIn = chooser.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), QStringLiteral("Преглед на:"));
    const auto* buttons = chooser.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QStringList captions;
    for (const QAbstractButton* b : buttons->buttons()) captions << b->text();
    // The dialog is in save mode, so its accept button carries the translated "Save" with its
    // shortcut mark.
    EXPECT_TRUE(captions.contains(QStringLiteral("&Запазване"))) << captions.join(u'|').toStdString();
    chooser.hide();

    QLineEdit edit;
    // createStandardContextMenu gives the caller a menu with no parent; the unique_ptr deletes it
    // at the end of the test.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_TRUE(menu->actions().first()->text().startsWith(QStringLiteral("&Отмяна")))
        << menu->actions().first()->text().toStdString();

    sys::installQtTexts(QString());
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
}

// An unknown language makes installQtTexts return false and leaves both the native-dialog
// attribute and the English captions as they were.
TEST(QtTexts, UnknownLanguageKeepsEnglish) {
    EnglishAfterwards restore;
    EXPECT_FALSE(sys::installQtTexts(QStringLiteral("xx")));
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    QStringList captions;
    EXPECT_EQ(answerBox(ui::Buttons::OkCancel, QStringLiteral("OK"), captions), ui::Answer::Ok);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Cancel"), QStringLiteral("OK")}));
}

// While documentsOpen is true the recording UI reports the document opened and no message is
// shown. Once it is false, openDocument returns false, the path is still recorded as tried, so the
// list holds it twice, and exactly one warning names the file.
TEST(OpenDocument, AFileNothingOpensIsSaidInAWarning) {
    ui::ScopedRecordingUi rec;
    EXPECT_TRUE(ui::openDocument(QStringLiteral("/tmp/report.txt")));
    EXPECT_TRUE(rec->messages.isEmpty());

    rec->documentsOpen = false;
    EXPECT_FALSE(ui::openDocument(QStringLiteral("/tmp/report.txt")));
    EXPECT_EQ(rec->openedDocuments,
              (QStringList{QStringLiteral("/tmp/report.txt"), QStringLiteral("/tmp/report.txt")}));
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(rec->messages[0].caption, QStringLiteral("Внимание"));
    EXPECT_EQ(rec->messages[0].icon, ui::Icon::Warning);
    EXPECT_EQ(rec->messages[0].text,
              QStringLiteral("Не намирам програма, с която да отворя файла /tmp/report.txt. "
                             "Файлът е записан и можете да го отворите с друга програма."));
}

}  // namespace
