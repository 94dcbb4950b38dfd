/*
 * Tests the three text viewer entry points through the DeskTest fixture. Its recorder rec supplies
 * queued dialog handlers, file names and message-box answers, and it records the messages shown.
 * Each test queues a handler that runs inside the viewer's modal dialog, drives its actions and
 * returns the result that the show function then reports. Nested dialogs (find, DOS printer
 * options, print) are served by further handlers queued just before the action that opens them.
 * Checks that dialogHandlers ends up empty confirm that every expected dialog appeared.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QStringEncoder>

#include "foundation/base/messages.h"
#include "foundation/tests/desktest.h"
#include "foundation/viewers/rawprint.h"
#include "foundation/viewers/textviewer.h"
#include "platform/sys/system.h"

namespace {

using Show = bool (*)(QStringList&, const QString&, bool, bool);

// Pairs a label for SCOPED_TRACE with a show function. All three share the Show signature of
// lines, title and two flags; the tests use the third argument as read-only and the fourth as
// maximized.
struct ViewerCase {
    const char* name;
    Show show;
};
// Lets the loop tests run the same checks against every entry point.
const ViewerCase kViewers[] = {{"ShowTextViewer", &ShowTextViewer},
                               {"ShowTextViewerEx", &ShowTextViewerEx},
                               {"ShowTextViewer2", &ShowTextViewer2}};

// Use only in handlers that serve a viewer dialog. The cast is unchecked, so the nested find,
// printer and print dialogs are cast to their own types instead.
TfrmTextViewerBase& viewer(QDialog& d) {
    return static_cast<TfrmTextViewerBase&>(d);
}

// A file that can't be opened reads as an empty array, so the comparisons below fail on a byte
// difference rather than with an error.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TextViewerTest : public desktest::DeskTest {};

// Each viewer is opened twice from the same list, once closed with Exit and once with Save As. A
// line is appended each time, so only Save As may carry the edit back.
TEST_F(TextViewerTest, ExitKeepsTheCallersLinesAndSaveAsHandsBackTheEditedOnes) {
    for (const ViewerCase& c : kViewers) {
        SCOPED_TRACE(c.name);
        // The empty middle line checks that a blank line survives the trip into the editor and
        // back out.
        QStringList lines = {QStringLiteral("Справка"), QString(), QStringLiteral("ред 3")};
        const QStringList original = lines;
        rec->dialogHandlers.push_back([](QDialog& d) {
            auto& v = viewer(d);
            EXPECT_EQ(v.windowTitle(), QStringLiteral("Данни за обект"));
            EXPECT_FALSE(v.Editor->isReadOnly());
            EXPECT_FALSE(v.Editor->document()->isModified());
            EXPECT_EQ(v.Editor->textCursor().position(), 0);
            v.Editor->appendPlainText(QStringLiteral("добавено"));
            v.actExit->trigger();
            // Returning the viewer's own result passes on whatever the triggered action closed it
            // with.
            return v.result();
        });
        // Exit reports false and leaves the caller's list as it was, although the editor was
        // changed.
        EXPECT_FALSE(c.show(lines, QStringLiteral("Данни за обект"), false, false));
        EXPECT_EQ(lines, original);

        rec->dialogHandlers.push_back([](QDialog& d) {
            auto& v = viewer(d);
            EXPECT_TRUE(v.windowState().testFlag(Qt::WindowMaximized));
            v.Editor->appendPlainText(QStringLiteral("добавено"));
            v.actSaveAs->trigger();
            return v.result();
        });
        // Save As accepts the dialog, so the function reports true and the caller's lines gain the
        // appended one.
        EXPECT_TRUE(c.show(lines, QStringLiteral("Справка"), false, true));
        EXPECT_EQ(lines, original + QStringList{QStringLiteral("добавено")});
    }
}

// Sets the editors' font before any viewer opens; style 1|2 is what the checks read as bold plus
// italic. The first two viewers take that font and wrap at the widget's width, while
// ShowTextViewer2 keeps its own pixel size and does not wrap.
TEST_F(TextViewerTest, FontsAndLayoutOfTheThreeViewers) {
    FontSettings f;
    f.name = QStringLiteral("DejaVu Sans Mono");
    f.size = 14;
    f.style = 1 | 2;
    f.color = 0x0000FF;  // red in the stored colour order
    datam->settings.editorsFont = f;
    struct Expect {
        Show show;
        bool takesEditorsFont;
        int designPixels;
        QPlainTextEdit::LineWrapMode wrap;
    };
    const Expect cases[] = {{&ShowTextViewer, true, 12, QPlainTextEdit::WidgetWidth},
                            {&ShowTextViewerEx, true, 13, QPlainTextEdit::WidgetWidth},
                            {&ShowTextViewer2, false, 11, QPlainTextEdit::NoWrap}};
    // designPixels is consulted only for a viewer that ignores the editors' font.
    for (const Expect& e : cases) {
        QStringList lines = {QStringLiteral("x")};
        // Capturing e by reference holds because show runs the dialog and this handler before the
        // loop moves on.
        rec->dialogHandlers.push_back([&](QDialog& d) {
            auto& v = viewer(d);
            EXPECT_EQ(v.Editor->lineWrapMode(), e.wrap);
            // The third status panel must sit inside the viewer's status bar.
            EXPECT_EQ(v.StatusPanels[2]->parentWidget(), v.StatusBar);
            EXPECT_EQ(v.actSaveAs->toolTip(), QStringLiteral("Запис на въведеното"));
            EXPECT_EQ(v.actPrnt->toolTip(), QStringLiteral("Печат"));
            EXPECT_EQ(v.actPrnt->menu()->actions().value(0)->text(), QStringLiteral("ДОС печат "));
            if (e.takesEditorsFont) {
                EXPECT_EQ(v.Editor->font().pointSize(), 14);
                EXPECT_TRUE(v.Editor->font().bold());
                EXPECT_TRUE(v.Editor->font().italic());
                EXPECT_EQ(v.Editor->palette().color(QPalette::Text), QColor(255, 0, 0));
            } else {
                EXPECT_EQ(v.Editor->font().pixelSize(), e.designPixels);
            }
            // Rejecting closes the viewer without handing lines back; the show result isn't
            // checked here.
            return int(QDialog::Rejected);
        });
        e.show(lines, QStringLiteral("Справка"), true, false);
    }
    // Each of the three viewers opened and took its handler.
    EXPECT_EQ(rec->dialogHandlers.size(), 0u);
}

// The file already exists, so each of the two SaveToFile calls asks about overwriting. rec
// supplies the same path twice and answers No, then Yes.
TEST_F(TextViewerTest, SaveAsksBeforeOverwritingAndWritesWindows1251Lines) {
    const QString path = folder + QStringLiteral("/report.txt");
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    QStringList lines = {QStringLiteral("Общо: 10"), QStringLiteral("край")};
    rec->fileNames = {path, path};
    rec->answers = {ui::Answer::No, ui::Answer::Yes};
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& v = viewer(d);
        v.Editor->appendPlainText(QStringLiteral("ново"));
        v.SaveToFile();  // "No": nothing is saved
        EXPECT_EQ(readAll(path), QByteArray("old"));
        // After No the document still counts as modified, since nothing was written.
        EXPECT_TRUE(v.Editor->document()->isModified());
        v.SaveToFile();  // "Yes"
        EXPECT_FALSE(v.Editor->document()->isModified());
        return int(QDialog::Rejected);
    });
    // A read-only viewer still saves.
    ShowTextViewer(lines, QStringLiteral("Справка"), true, false);
    // One question is recorded per SaveToFile call.
    ASSERT_EQ(rec->messages.size(), 2);
    EXPECT_EQ(rec->messages[0].text, QStringLiteral("OK to overwrite ") + path);
    // Three buttons are offered, even though the test only answers No and Yes.
    EXPECT_EQ(rec->messages[0].buttons, ui::Buttons::YesNoCancel);
    QStringEncoder enc("windows-1251");
    // Every line, the last included, ends in CR LF, and the text is in Windows-1251 rather than
    // UTF-8. Reading it back gives the three lines with no trailing empty one.
    EXPECT_EQ(readAll(path), QByteArray(enc.encode(QStringLiteral("Общо: 10\r\nкрай\r\nново\r\n"))));
    EXPECT_EQ(LoadTextLines(path),
              (QStringList{QStringLiteral("Общо: 10"), QStringLiteral("край"), QStringLiteral("ново")}));
}

// A typed name without an extension gets .txt, and a name ending in a bare dot gets txt after that
// dot. An existing extension is kept.
TEST_F(TextViewerTest, SaveGivesANameWithoutExtensionTxt) {
    // Creates the folder so that a save into it can succeed.
    QDir().mkpath(folder + QStringLiteral("/old.d"));
    const std::pair<const char*, const char*> names[] = {
        {"otchet", "otchet.txt"},
        {"otchet2.", "otchet2.txt"},
        {"spisak.lst", "spisak.lst"},
        {"old.d/bez", "old.d/bez.txt"},  // a dot in the folder is no extension
    };
    for (const auto& [typed, saved] : names) {
        SCOPED_TRACE(typed);
        // One queued name serves one SaveToFile call. The viewer opens read-only, which does not
        // stop saving.
        rec->fileNames = {folder + QLatin1Char('/') + QLatin1String(typed)};
        rec->dialogHandlers.push_back([](QDialog& d) {
            viewer(d).SaveToFile();
            return int(QDialog::Rejected);
        });
        QStringList lines = {QStringLiteral("ред")};
        ShowTextViewer(lines, QStringLiteral("Справка"), true, false);
        EXPECT_EQ(LoadTextLines(folder + QLatin1Char('/') + QLatin1String(saved)), lines);
        // When the name was changed, nothing is written under the name as typed.
        if (qstrcmp(typed, saved) != 0) {
            EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(typed)));
        }
    }
    // The question about overwriting names the file that would be overwritten.
    rec->messages.clear();
    rec->answers = {ui::Answer::No};
    rec->fileNames = {folder + QStringLiteral("/otchet")};
    rec->dialogHandlers.push_back([](QDialog& d) {
        viewer(d).SaveToFile();
        return int(QDialog::Rejected);
    });
    QStringList other = {QStringLiteral("друг")};
    ShowTextViewer(other, QStringLiteral("Справка"), true, false);
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral("OK to overwrite ") + folder + QStringLiteral("/otchet.txt")});
    EXPECT_EQ(LoadTextLines(folder + QStringLiteral("/otchet.txt")), QStringList{QStringLiteral("ред")});
}

// OpenFile first runs with no file name queued, which counts as cancelled. A Windows-1251 file
// with CR LF endings and a UTF-8 file with LF endings and no final newline then each load as two
// lines, with no empty line from the final CR LF. Save As hands the last loaded text back.
TEST_F(TextViewerTest, OpenLoadsAChosenFileAndCancelKeepsTheText) {
    const QString win = folder + QStringLiteral("/win.txt");
    const QString utf = folder + QStringLiteral("/utf.txt");
    QStringEncoder enc("windows-1251");
    QFile f1(win);
    ASSERT_TRUE(f1.open(QIODevice::WriteOnly));
    f1.write(enc.encode(QStringLiteral("първи\r\nвтори\r\n")));
    f1.close();
    QFile f2(utf);
    ASSERT_TRUE(f2.open(QIODevice::WriteOnly));
    f2.write(QStringLiteral("трети\nчетвърти").toUtf8());
    f2.close();
    QStringList lines = {QStringLiteral("начало")};
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& v = viewer(d);
        v.OpenFile();  // cancelled: the text stays
        EXPECT_EQ(v.lines(), QStringList{QStringLiteral("начало")});
        rec->fileNames = {win};
        v.OpenFile();
        EXPECT_EQ(v.lines(), (QStringList{QStringLiteral("първи"), QStringLiteral("втори")}));
        rec->fileNames = {utf};
        v.OpenFile();
        v.actSaveAs->trigger();
        return v.result();
    });
    // The false third argument makes the viewer editable.
    EXPECT_TRUE(ShowTextViewer2(lines, QStringLiteral("Справка"), false, false));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("трети"), QStringLiteral("четвърти")}));
}

// Searches start at the caret. Ignoring case, the first match is Сума on the first line; matching
// case from just after it, the next is сума on the second line. A third search finds nothing,
// leaves the caret there and records one not-found message naming the text.
TEST_F(TextViewerTest, FindSelectsTheNextMatchFromTheCaret) {
    QStringList lines = {QStringLiteral("Сума по договор"), QStringLiteral("сума за лихва"),
                         QStringLiteral("край")};
    // Queues a handler for the find dialog that the next actFind opens; it must be queued before
    // each trigger for that dialog to find it waiting.
    const auto find = [this](const QString& text, bool matchCase) {
        rec->dialogHandlers.push_back([text, matchCase](QDialog& d) {
            auto& dlg = static_cast<TFindTextDlg&>(d);
            // The dialog is the system's own: it speaks Bulgarian as the windows around it do.
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Търсене"));
            const auto* label = dlg.findChild<QLabel*>();
            // The label's buddy is the search field, so the label's accelerator focuses that
            // field.
            EXPECT_TRUE(label && label->text() == QStringLiteral("&Търси:") && label->buddy() == dlg.edFind);
            EXPECT_EQ(dlg.chkMatchCase->text(), QStringLiteral("Различавай &главни и малки букви"));
            EXPECT_EQ(dlg.btnFindNext->text(), QStringLiteral("&Намери следващия"));
            EXPECT_EQ(dlg.btnCancel->text(), QStringLiteral("Отказ"));
            dlg.edFind->setText(text);
            dlg.chkMatchCase->setChecked(matchCase);
            dlg.btnFindNext->click();
            // The dialog's result after Find Next is what the viewer's find action receives.
            return dlg.result();
        });
    };
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& v = viewer(d);
        find(QStringLiteral("сума"), false);
        v.actFind->trigger();
        EXPECT_EQ(v.Editor->textCursor().selectedText(), QStringLiteral("Сума"));
        EXPECT_EQ(v.Editor->textCursor().blockNumber(), 0);
        find(QStringLiteral("сума"), true);
        v.actFind->trigger();
        EXPECT_EQ(v.Editor->textCursor().selectedText(), QStringLiteral("сума"));
        EXPECT_EQ(v.Editor->textCursor().blockNumber(), 1);
        find(QStringLiteral("сума"), true);
        v.actFind->trigger();  // no more from here
        EXPECT_EQ(v.Editor->textCursor().blockNumber(), 1);
        return int(QDialog::Rejected);
    });
    ShowTextViewerEx(lines, QStringLiteral("Справка"), true, false);
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Текстът \"сума\" не е намерен")});
}

// options queues a handler for the DOS printer options dialog. The handler adds a queue name that
// no printer has and selects it, ticks the button with the given id in each of the three groups,
// and clicks Print.
TEST_F(TextViewerTest, DosPrintWritesTheScratchFileAndHandsItToThePrinter) {
    QStringList lines = {QStringLiteral("Сума"), QStringLiteral("край")};
    const auto options = [this](int model, int kind, int type) {
        rec->dialogHandlers.push_back([=](QDialog& d) {
            auto& dlg = static_cast<TfrmuPrinterDOSF&>(d);
            dlg.cbPrinter->addItem(QStringLiteral("NoSuchQueue-Zorvan"));
            dlg.cbPrinter->setCurrentIndex(dlg.cbPrinter->count() - 1);
            dlg.rgModel->button(model)->setChecked(true);
            dlg.rgKind->button(kind)->setChecked(true);
            dlg.rgType->button(type)->setChecked(true);
            dlg.btnPrint->click();
            return dlg.result();
        });
    };
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& v = viewer(d);
        // The blank line marks the document modified and shows up as the final empty CR LF line in
        // both outputs.
        v.Editor->appendPlainText(QString());
        // "Generic": the raw path; the queue does not exist.
        options(1, 1, 1);
        v.actDosPrint->trigger();
        // A DOS print clears the modified flag.
        EXPECT_FALSE(v.Editor->document()->isModified());
        // Each print rewrites the scratch file at TmpPrnPath; the two option sets give different
        // bytes for the same text.
        EXPECT_EQ(readAll(TmpPrnPath()), QByteArray("\x0F\r\n\x91\xB3\xAC\xA0\r\n\xAA\xB0\xA0\xA9\r\n\r\n"));
        // "WinSpool": the spooler path, whose failure has its own message.
        options(0, 0, 0);
        v.actDosPrint->trigger();
        EXPECT_EQ(readAll(TmpPrnPath()), QByteArray("\x91\xE3\xAC\xA0\r\n\xAA\xE0\xA0\xA9\r\n\r\n"));
        // Cancelled options: nothing happens.
        QFile::remove(TmpPrnPath());
        // No options handler is queued for this trigger.
        v.actDosPrint->trigger();
        EXPECT_FALSE(QFile::exists(TmpPrnPath()));
        return int(QDialog::Rejected);
    });
    ShowTextViewer(lines, QStringLiteral("Справка"), true, false);
    // One message per failed print: the raw path reports the missing printer, and the spooler path
    // reports its own error under the application title.
    ASSERT_EQ(rec->messages.size(), 2);
    EXPECT_EQ(rec->messages[0].text, QStringLiteral("Printer not found"));
    EXPECT_EQ(rec->messages[1].text, QStringLiteral("Error printing..."));
    EXPECT_EQ(rec->messages[1].caption, kAppTitle);
    // Clears the current printer name, so the queue chosen here does not carry over to other
    // tests.
    SetCurrentPrinterName(QString());
}

// Each viewer prints 150 numbered lines through the Qt print dialog into a PDF. A file above 1000
// bytes shows that output was written.
TEST_F(TextViewerTest, PrintGoesThroughThePrintDialogInEveryViewer) {
    for (const ViewerCase& c : kViewers) {
        SCOPED_TRACE(c.name);
        const QString pdf =
            folder + QStringLiteral("/") + QString::fromLatin1(c.name) + QStringLiteral(".pdf");
        QStringList lines;
        for (int i = 0; i < 150; ++i) lines << QStringLiteral("ред %1 от справката").arg(i + 1);
        rec->dialogHandlers.push_back([this, pdf](QDialog& d) {
            // Queued only once the viewer is open, so it is next in line when actPrnt opens the
            // print dialog.
            rec->dialogHandlers.push_back([pdf](QDialog& pd) {
                auto& dlg = static_cast<QPrintDialog&>(pd);
                dlg.printer()->setOutputFormat(QPrinter::PdfFormat);
                dlg.printer()->setOutputFileName(pdf);
                return int(QDialog::Accepted);
            });
            viewer(d).actPrnt->trigger();
            return int(QDialog::Rejected);
        });
        c.show(lines, QStringLiteral("Справка"), true, false);
        // Both the viewer's handler and the print dialog's handler were taken.
        EXPECT_EQ(rec->dialogHandlers.size(), 0u);
        EXPECT_GT(QFileInfo(pdf).size(), 1000);
    }
    // Any message, such as a print error, fails the test, and the last one is printed.
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
}

// Renders a sample report in ShowTextViewerEx at a fixed size and saves a picture of it into the
// scratch folder.
TEST_F(TextViewerTest, PictureOfAViewer) {
    QStringList lines;
    lines << QStringLiteral("            ОБЩИНА ТЕСТ - Справка за платени суми")
          << QStringLiteral("--------------------------------------------------------")
          << QStringLiteral(" N  Дата        Документ      Основание         Сума")
          << QStringLiteral("--------------------------------------------------------");
    // Each arg call fills every occurrence of the lowest-numbered placeholder left. For i = 1, the
    // row number becomes " 1" (width 2), both %2 become 2, the document is F1001 and the sum is
    // 120.50 right-aligned in ten characters.
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("%1  0%2.03.2026  F%3/26  Наем за м.%2      %4")
                     .arg(i, 2)
                     .arg(i % 9 + 1)
                     .arg(1000 + i)
                     .arg(120.5 * i, 10, 'f', 2);
    rec->dialogHandlers.push_back([](QDialog& d) {
        d.resize(760, 460);
        d.show();
        // Lets the shown dialog lay out and paint before it is grabbed.
        QCoreApplication::processEvents();
        EXPECT_TRUE(d.grab().save(testsupport::scratchDir() + QStringLiteral("/textviewer.png")));
        return int(QDialog::Rejected);
    });
    ShowTextViewerEx(lines, QStringLiteral("Справка"), true, false);
}

}  // namespace
