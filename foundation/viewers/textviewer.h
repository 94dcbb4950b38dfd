#pragma once
// The text viewers: a modal window that shows a caller's lines in an editor, from
// which the text is saved, loaded, searched, printed on a printer or sent raw to a
// text-mode printer, and whose edited lines go back to the caller on "&Save As".

#include <QDialog>
#include <QPlainTextEdit>
#include <QStringList>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;

// The editor of the fullest viewer: line numbers in a gutter on its left.
class TGutterEdit : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TGutterEdit(QWidget* parent = nullptr);
    int gutterWidth() const;
    void paintGutter(QPaintEvent* event);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* gutter_;
};

// "Find": the text to look for, from the caret on.
class TFindTextDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TFindTextDlg(QWidget* parent = nullptr);
    QLineEdit* edFind;
    QCheckBox* chkMatchCase;
    QPushButton* btnFindNext;
    QPushButton* btnCancel;
};

class TfrmTextViewerBase : public QDialog {
    Q_OBJECT
  public:
    enum class Kind { Plain, Syntax, NoWrap };
    explicit TfrmTextViewerBase(Kind kind, QWidget* parent = nullptr);

    // Fills the editor in one update: the lines, the read-only state, the caret at the
    // start, not modified.
    void setLines(const QStringList& lines, bool readOnly);
    // The editor's lines (an empty text has none).
    QStringList lines() const;

    // The actions of the buttons and menus (public for the tests).
    void SaveToFile();
    void OpenFile();
    void FindText();
    void PrintOnPrinter();
    void PrintDos();
    void ChooseFont();

    QPlainTextEdit* Editor;
    QToolBar* ToolBar;
    QStatusBar* StatusBar;
    QLabel* StatusPanels[3];
    QAction* actExit;
    QAction* actSaveAs;    // toolbar "&Save As": closes with OK
    QAction* actPrnt;      // toolbar "&Prnt"
    QAction* actDosPrint;  // "ДОС печат "
    QAction* actOpen;
    QAction* actSave;      // "&Save ..."
    QAction* actPrint;     // "&Print"
    QAction* actExitMenu;  // "E&xit"
    QAction* actFind;
    QAction* actFont;
    QMenu* PopupMenu;

  protected:
    Kind kind_;

  private:
    void run(void (TfrmTextViewerBase::*action)());
    void printLines(QPrinter& printer);
    QString lastFind_;
    bool matchCase_ = false;
};

class TfrmTextViewer : public TfrmTextViewerBase {
    Q_OBJECT
  public:
    explicit TfrmTextViewer(QWidget* parent = nullptr) : TfrmTextViewerBase(Kind::Plain, parent) {}
};

class TfrmTextViewerEx : public TfrmTextViewerBase {
    Q_OBJECT
  public:
    explicit TfrmTextViewerEx(QWidget* parent = nullptr) : TfrmTextViewerBase(Kind::Syntax, parent) {}
};

class TfrmTextViewer2 : public TfrmTextViewerBase {
    Q_OBJECT
  public:
    explicit TfrmTextViewer2(QWidget* parent = nullptr) : TfrmTextViewerBase(Kind::NoWrap, parent) {}
};

// Shows the lines modally; on "&Save As" the caller's lines take the edited ones and the
// result is true, otherwise they stay as they were.
bool ShowTextViewer(QStringList& lines, const QString& caption, bool readOnly, bool maximized);
bool ShowTextViewerEx(QStringList& lines, const QString& caption, bool readOnly, bool maximized);
bool ShowTextViewer2(QStringList& lines, const QString& caption, bool readOnly, bool maximized);

// Text files of the viewers: Windows-1251 with CR LF line ends. Loading also takes UTF-8.
bool SaveTextLines(const QString& path, const QStringList& lines);
QStringList LoadTextLines(const QString& path, bool* ok = nullptr);
