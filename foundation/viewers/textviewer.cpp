/*
 * Implements the text viewer dialogs and their file, find, print and font actions, plus helpers
 * that load and save text as lines. A viewer is built for one Kind, which picks the editor class
 * (the line-numbered TGutterEdit for Syntax), its font size and its wrapping. Actions made through
 * the act helper go through run, so an exception from one is reported and the window stays open.
 * The show routines load the caller's lines with setLines and run the dialog; only when "Save As"
 * accepts it do they copy the edited text back through lines(). TGutterEdit paints its line
 * numbers in a child widget that sits in the editor's left viewport margin.
 */
#include "foundation/viewers/textviewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStyle>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/options/frmmycolorf.h"
#include "foundation/viewers/rawprint.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

// ---- text files -------------------------------------------------------------------

bool SaveTextLines(const QString& path, const QStringList& lines) {
    // Every line, the last included, is written as Windows-1251 followed by CR LF. QSaveFile
    // replaces the target only when commit succeeds, so a failed write leaves any old file in
    // place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QStringEncoder enc("windows-1251");
    for (const QString& line : lines) {
        f.write(enc.encode(line));
        f.write("\r\n");
    }
    return f.commit();
}

// ok may be null. It is false only when the file cannot be opened; an empty file gives ok true and
// no lines.
QStringList LoadTextLines(const QString& path, bool* ok) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    const QByteArray bytes = f.readAll();
    // Files of this system are Windows-1251; a file that is valid UTF-8 is taken as such.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence switches the whole file, not just that part, to Windows-1251.
    if (utf8.hasError()) {
        QStringDecoder win("windows-1251");
        text = win.decode(bytes);
    }
    // A leading byte order mark is dropped so it does not show as part of the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.isEmpty())
        return {};
    // Example: "a\r\nb\r\n" splits into "a\r", "b\r" and "". The empty last item goes and the CRs
    // are chopped, giving "a" and "b".
    QStringList lines = text.split(QLatin1Char('\n'));
    // A last line end closes the last line; it does not open another.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

// ---- the editor with line numbers ---------------------------------------------------

namespace {
class GutterArea : public QWidget {
  public:
    // A child of the editor that forwards its painting to TGutterEdit::paintGutter and reports the
    // gutter width as its preferred width.
    explicit GutterArea(TGutterEdit* editor) : QWidget(editor), editor_(editor) {}
    QSize sizeHint() const override { return {editor_->gutterWidth(), 0}; }

  protected:
    void paintEvent(QPaintEvent* event) override { editor_->paintGutter(event); }

  private:
    TGutterEdit* editor_;
};
}  // namespace

// The gutter lies over the left viewport margin. The margin widens when the line count gains a
// digit, and on each viewport update the strip either scrolls by the same dy or repaints the
// changed rows.
TGutterEdit::TGutterEdit(QWidget* parent) : QPlainTextEdit(parent), gutter_(new GutterArea(this)) {
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            [this] { setViewportMargins(gutterWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            gutter_->scroll(0, dy);
        else
            gutter_->update(0, rect.y(), gutter_->width(), rect.height());
    });
    setViewportMargins(gutterWidth(), 0, 0, 0);
}

int TGutterEdit::gutterWidth() const {
    int digits = 1;
    // The width fits the digits of the last line number, at least two: 1..99 lines give 2 digits,
    // and 150 lines give 3, so the width is 8 pixels plus three widths of '9'.
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10) ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 2);
}

void TGutterEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // After the base class has placed the viewport, the gutter is set over the left part of the
    // contents rect at full height.
    const QRect cr = contentsRect();
    gutter_->setGeometry(QRect(cr.left(), cr.top(), gutterWidth(), cr.height()));
}

void TGutterEdit::paintGutter(QPaintEvent* event) {
    QPainter p(gutter_);
    p.fillRect(event->rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::ButtonText));
    p.setFont(font());
    QTextBlock block = firstVisibleBlock();
    // Walks the blocks from the first visible one, with top and bottom in viewport coordinates,
    // and stops at the first block below the repainted area. Only visible blocks that overlap the
    // area get their number (block number + 1), drawn right-aligned 4 pixels from the edge.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top())
            p.drawText(0, top, gutter_->width() - 4, fontMetrics().height(), Qt::AlignRight,
                       QString::number(block.blockNumber() + 1));
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
    }
}

// ---- find -------------------------------------------------------------------------

TFindTextDlg::TFindTextDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Търсене"));
    edFind = new QLineEdit(this);
    chkMatchCase = new QCheckBox(QStringLiteral("Различавай &главни и малки букви"), this);
    btnFindNext = new QPushButton(QStringLiteral("&Намери следващия"), this);
    btnFindNext->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отказ"), this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Търси:"), this);
    label->setBuddy(edFind);
    row->addWidget(label);
    row->addWidget(edFind, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnFindNext);
    buttons->addWidget(btnCancel);
    auto* left = new QVBoxLayout;
    left->addLayout(row);
    left->addWidget(chkMatchCase);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);
    // "Find next" closes the dialog only when there is search text; with an empty field the dialog
    // stays open.
    connect(btnFindNext, &QPushButton::clicked, this, [this] {
        if (!edFind->text().isEmpty())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- the viewer -------------------------------------------------------------------

TfrmTextViewerBase::TfrmTextViewerBase(Kind kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    setWindowTitle(QStringLiteral("Text Viewer"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(760, 520);

    // Syntax gets the line-numbered editor. The font is 12 pixels for Plain, 13 for Syntax and 11
    // for any other kind.
    Editor = kind == Kind::Syntax ? new TGutterEdit(this) : new QPlainTextEdit(this);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(kind == Kind::Plain ? 12 : kind == Kind::Syntax ? 13 : 11);
    Editor->setFont(font);
    // NoWrap keeps long lines whole and always shows both scroll bars; other kinds wrap at the
    // widget width.
    if (kind == Kind::NoWrap) {
        Editor->setLineWrapMode(QPlainTextEdit::NoWrap);
        Editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        Editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    // Makes an action whose trigger runs the member through run; a null member gives an action
    // with no connection.
    const auto act = [this](const QString& text, void (TfrmTextViewerBase::*slot)()) {
        auto* a = new QAction(text, this);
        if (slot)
            connect(a, &QAction::triggered, this, [this, slot] { run(slot); });
        return a;
    };
    actExit = new QAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("E&xit"), this);
    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    actSaveAs =
        new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("&Save As"), this);
    actSaveAs->setToolTip(QStringLiteral("Запис на въведеното"));
    // Save As accepts the dialog, which is what makes the show routines hand the edited lines back
    // to the caller.
    connect(actSaveAs, &QAction::triggered, this, &QDialog::accept);
    // Prnt and Print run the same printing slot; "ДОС печат " sits in the drop-down of the Prnt
    // tool button.
    actPrnt = act(QStringLiteral("&Prnt"), &TfrmTextViewerBase::PrintOnPrinter);
    actPrnt->setToolTip(QStringLiteral("Печат"));
    actDosPrint = act(QStringLiteral("ДОС печат "), &TfrmTextViewerBase::PrintDos);
    actOpen = act(QStringLiteral("Open"), &TfrmTextViewerBase::OpenFile);
    actSave = act(QStringLiteral("&Save ..."), &TfrmTextViewerBase::SaveToFile);
    actPrint = act(QStringLiteral("&Print"), &TfrmTextViewerBase::PrintOnPrinter);
    actExitMenu = new QAction(QStringLiteral("E&xit"), this);
    actExitMenu->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    connect(actExitMenu, &QAction::triggered, this, &QDialog::reject);
    actFind = act(QStringLiteral("&Find"), &TfrmTextViewerBase::FindText);
    actFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    actFont = act(QStringLiteral("&Font ..."), &TfrmTextViewerBase::ChooseFont);

    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->addAction(actOpen);
    file->addAction(actSave);
    file->addAction(actPrint);
    file->addSeparator();
    file->addAction(actExitMenu);
    QMenu* edit = menuBar->addMenu(QStringLiteral("&Edit"));
    edit->addAction(actFind);
    edit->addAction(actFont);

    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar->addAction(actExit);
    ToolBar->addAction(actSaveAs);
    auto* prntMenu = new QMenu(this);
    prntMenu->addAction(actDosPrint);
    actPrnt->setMenu(prntMenu);
    actPrnt->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    ToolBar->addAction(actPrnt);
    // The tool button exists only after addAction, so the split popup is set afterwards: the main
    // part prints and the arrow opens the menu.
    if (auto* b = qobject_cast<QToolButton*>(ToolBar->widgetForAction(actPrnt)))
        b->setPopupMode(QToolButton::MenuButtonPopup);

    PopupMenu = new QMenu(this);
    PopupMenu->addAction(QStringLiteral("Cut"), Editor, &QPlainTextEdit::cut);
    PopupMenu->addAction(QStringLiteral("Copy"), Editor, &QPlainTextEdit::copy);
    PopupMenu->addAction(QStringLiteral("Paste"), Editor, &QPlainTextEdit::paste);
    PopupMenu->addAction(QStringLiteral("Select All"), Editor, &QPlainTextEdit::selectAll);
    PopupMenu->addAction(act(QStringLiteral("Save as.."), &TfrmTextViewerBase::SaveToFile));
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Editor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->exec(Editor->viewport()->mapToGlobal(pos)); });

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // Each status panel is at least 120 pixels wide, and the third one takes the free width.
    for (QLabel*& panel : StatusPanels) {
        panel = new QLabel(StatusBar);
        panel->setMinimumWidth(120);
        StatusBar->addWidget(panel, panel == StatusPanels[2] ? 1 : 0);
    }

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->setMenuBar(menuBar);
    main->addWidget(ToolBar);
    main->addWidget(Editor, 1);
    main->addWidget(StatusBar);
    Editor->setFocus();
}

void TfrmTextViewerBase::run(void (TfrmTextViewerBase::*action)()) {
    // Errors of an action end the action and are shown; the window stays.
    try {
        (this->*action)();
    } catch (const std::exception& e) {
        // The message of a std::exception is read as UTF-8; other exception types are not caught
        // here.
        sys::reportUncaught(QString::fromUtf8(e.what()));
    }
}

void TfrmTextViewerBase::setLines(const QStringList& lines, bool readOnly) {
    // Updates stay off while the text is replaced. The cursor goes to the start and the modified
    // flag is cleared, so the loaded text counts as unchanged.
    Editor->setUpdatesEnabled(false);
    Editor->clear();
    Editor->setReadOnly(readOnly);
    Editor->setPlainText(lines.join(QLatin1Char('\n')));
    Editor->moveCursor(QTextCursor::Start);
    Editor->document()->setModified(false);
    Editor->setUpdatesEnabled(true);
}

QStringList TfrmTextViewerBase::lines() const {
    // The editor's text split at line breaks: an empty editor gives no lines, and a trailing break
    // gives an empty last line.
    return TextLines(Editor->toPlainText());
}

void TfrmTextViewerBase::SaveToFile() {
    ui::FileRequest r;
    r.owner = this;
    r.filter = QStringLiteral("Text files (*.txt *.TXT);;All files (*)");
    r.defaultSuffix = QStringLiteral("txt");
    QString path = ui::UiService::instance().saveFileName(r);
    // An empty path ends the action. By the extension rule below, "report" becomes "report.txt"
    // and "report." becomes "report.txt".
    if (path.isEmpty())
        return;
    // A name typed without an extension is still a text file.
    if (QFileInfo(path).suffix().isEmpty())
        path += path.endsWith(u'.') ? QStringLiteral("txt") : QStringLiteral(".txt");
    // An existing file is replaced only after the user confirms. A failed save throws for run to
    // report, and the modified flag clears only after a successful save.
    if (QFile::exists(path) && !ConfirmDlg(QStringLiteral("OK to overwrite %1").arg(path)))
        return;
    if (!SaveTextLines(path, lines()))
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\"").arg(path).toStdString());
    Editor->document()->setModified(false);
}

void TfrmTextViewerBase::OpenFile() {
    ui::FileRequest r;
    r.owner = this;
    r.filter = QStringLiteral("Text files (*.txt *.TXT);;All files (*)");
    const QString path = ui::UiService::instance().openFileName(r);
    // The shown text goes only when another file takes its place.
    if (path.isEmpty())
        return;
    bool ok = false;
    const QStringList loaded = LoadTextLines(path, &ok);
    // A file that cannot be opened throws with its path for run to report.
    if (!ok)
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\"").arg(path).toStdString());
    // Unlike setLines, this leaves the read-only state and the modified flag as they were.
    Editor->clear();
    Editor->setPlainText(loaded.join(QLatin1Char('\n')));
    Editor->moveCursor(QTextCursor::Start);
}

void TfrmTextViewerBase::FindText() {
    TFindTextDlg dlg(this);
    // The last search text and case choice are kept per viewer and offered again.
    dlg.edFind->setText(lastFind_);
    dlg.chkMatchCase->setChecked(matchCase_);
    if (ui::execDialog(dlg) != QDialog::Accepted || dlg.edFind->text().isEmpty())
        return;
    lastFind_ = dlg.edFind->text();
    matchCase_ = dlg.chkMatchCase->isChecked();
    const QTextDocument::FindFlags flags =
        matchCase_ ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    // Searches forward from the cursor and selects the match. It does not wrap to the start, so
    // searching again past the last match reports not found.
    if (!Editor->find(lastFind_, flags))
        AppMessageBox(QStringLiteral("Текстът \"%1\" не е намерен").arg(lastFind_));
}

void TfrmTextViewerBase::printLines(QPrinter& printer) {
    QPainter p;
    if (!p.begin(&printer))
        throw std::runtime_error("Printer not found");
    // The editor's font is rebuilt for the printer's resolution so its size matches on paper.
    p.setFont(QFont(Editor->font(), p.device()));
    const QFontMetrics fm = p.fontMetrics();
    const int pageHeight = p.viewport().height();
    int y = 0;
    for (const QString& line : lines()) {
        // A new page starts when the next line would pass the page bottom, but never on an empty
        // page, so each page gets at least one line. Lines are drawn as they are, without
        // wrapping.
        if (y + fm.lineSpacing() > pageHeight && y > 0) {
            printer.newPage();
            y = 0;
        }
        p.drawText(0, y + fm.ascent(), line);
        y += fm.lineSpacing();
    }
    p.end();
}

void TfrmTextViewerBase::PrintOnPrinter() {
    QPrinter printer;
    // Syntax viewers print the whole document with its own formatting through the editor.
    if (kind_ == Kind::Syntax) {
        QPrintDialog dlg(&printer, this);
        if (ui::execDialog(dlg) != QDialog::Accepted)
            return;
        printer.setDocName(QString());
        Editor->print(&printer);
        return;
    }
    // Other kinds print only while the editor has focus.
    if (focusWidget() != Editor)
        return;
    QPrintDialog dlg(&printer, this);
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    // Painting errors become an "ERR_PRINT:" message here instead of reaching run.
    try {
        printLines(printer);
    } catch (const std::exception& e) {
        AppMessageBox(QStringLiteral("ERR_PRINT: ") + QString::fromUtf8(e.what()));
    }
}

void TfrmTextViewerBase::PrintDos() {
    QString printer;
    int model = 0, kind = 0, type = 0;
    if (ShowDosPrinterOptions(printer, model, kind, type) == 0)
        return;
    // The file gets the editor's lines in the chosen model and kind of print; any failure to
    // create or write it throws for run to report.
    const QString path = TmpPrnPath();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(BuildDosPrintFile(lines(), model, kind)) < 0 || !f.commit())
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\"").arg(path).toStdString());
    // Once the file is written, the text counts as unchanged.
    Editor->document()->setModified(false);
    if (!QFile::exists(path))
        return;
    // Type 0 goes to lp by file name, and a nonzero result shows "Error printing...".
    if (type == 0) {
        if (SpoolPrintFile(path, printer) != 0)
            AppMessageBox(QStringLiteral("Error printing..."));
    } else {
        // A job that could not be handed over ends the action without a message.
        RawPrintFile(path, printer, true);
    }
}

void TfrmTextViewerBase::ChooseFont() {
    QFontDialog dlg(this);
    // Syntax starts from the editor's font, and other kinds start from the format at the cursor.
    dlg.setCurrentFont(kind_ == Kind::Syntax ? Editor->font() : Editor->currentCharFormat().font());
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    if (kind_ == Kind::Syntax) {
        // One font for the whole text, as the line numbers need.
        Editor->setFont(dlg.currentFont());
        return;
    }
    // Other kinds merge the font into the selection, or into the format for text typed at the
    // cursor when nothing is selected.
    QTextCharFormat format;
    format.setFont(dlg.currentFont());
    Editor->mergeCurrentCharFormat(format);
}

// ---- show routines ----------------------------------------------------------------

namespace {
bool showViewer(TfrmTextViewerBase& form, QStringList& lines, const QString& caption, bool readOnly,
                bool maximized, bool editorsFont) {
    // The window state is set before exec, so the dialog opens maximized or normal as asked.
    form.setWindowState(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
    form.setWindowTitle(caption);
    // The user's editor font from the data module applies only when asked, when the module exists
    // and when the setting is present. Its colour applies only when it converts to a valid colour.
    if (editorsFont && Datam && Datam->settings.editorsFont) {
        const FontSettings& f = *Datam->settings.editorsFont;
        form.Editor->setFont(FontFromSettings(f));
        const QColor colour = ColorFromTColor(f.color);
        if (colour.isValid()) {
            QPalette pal = form.Editor->palette();
            pal.setColor(QPalette::Text, colour);
            form.Editor->setPalette(pal);
        }
    }
    form.setLines(lines, readOnly);
    // The caller's lines change only when the dialog is accepted; any other close returns false
    // and leaves them as they were.
    if (ui::execDialog(form) != QDialog::Accepted)
        return false;
    lines = form.lines();
    return true;
}
}  // namespace

// ShowTextViewer and ShowTextViewerEx both use the user's editor font and differ only in the form
// class.
bool ShowTextViewer(QStringList& lines, const QString& caption, bool readOnly, bool maximized) {
    TfrmTextViewer form;
    return showViewer(form, lines, caption, readOnly, maximized, true);
}

bool ShowTextViewerEx(QStringList& lines, const QString& caption, bool readOnly, bool maximized) {
    TfrmTextViewerEx form;
    return showViewer(form, lines, caption, readOnly, maximized, true);
}

// Like ShowTextViewer, but with the TfrmTextViewer2 form and without the user's editor font.
bool ShowTextViewer2(QStringList& lines, const QString& caption, bool readOnly, bool maximized) {
    TfrmTextViewer2 form;
    return showViewer(form, lines, caption, readOnly, maximized, false);
}
