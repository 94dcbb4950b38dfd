/*
 * Builds three modal dialogs for database backup, database restore and running an SQL script, each
 * bound to the TDatam it is given. The dialogs only gather a path or a script text and pass it to
 * RunBackup, RunRestore or RunScript, staying open afterwards. Small local helpers build their
 * read-only fields, buttons and button rows, and pick the folder out of a path. The script dialog
 * loads a chosen file through ReadScriptFile and shows it in an editor coloured by SqlHighlighter.
 * ShowBackup, ShowRestore and ShowScriptRunner build each dialog over the global Datam and run it
 * modally.
 */
#include "administration/frmmaintenance.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <algorithm>

#include "administration/admindatam.h"
#include "administration/maintenance.h"
#include "foundation/base/toolbox.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/codec.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace admin {

namespace {

// Turns a UTF-8 literal into a QString; the Cyrillic captions go through it, while ASCII-only
// texts use QStringLiteral.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// "Local Server" for a local installation, else the server's name.
QString ServerText(const TDatam& dm) {
    // kindServer 0 stands for a local installation; any other value shows serverName as the
    // settings hold it.
    return dm.settings.db.kindServer == 0 ? QStringLiteral("Local Server") : dm.settings.db.serverName;
}

// Builds a named edit holding the text and hands it to SetReadOnlyLook; used for the values the
// dialogs display but take no input into.
QLineEdit* ReadOnlyField(const QString& text, QWidget* parent, const char* name) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    SetReadOnlyLook(e);
    return e;
}

QPushButton* Button(const QString& text, QWidget* parent, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // With autoDefault off, a button does not become the dialog's default when it takes focus, so
    // Enter does not press the focused button of its own accord.
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout* ButtonRow(QPushButton* run, QPushButton* exit) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(run);
    row->addWidget(exit);
    return row;
}

QString FolderOf(const QString& path) {
    // Either separator counts: C:\db\a.fdb gives C:\db and C:/db/a.fdb gives C:/db, without the
    // separator. lastIndexOf yields -1 when a separator is absent, so a bare name gives -1 and
    // hence an empty folder.
    const qsizetype start = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return start < 0 ? QString() : path.left(start);
}

// Keywords, texts, numbers and comments of SQL in colours of their own.
class SqlHighlighter : public QSyntaxHighlighter {
  public:
    // The formats are set once; the highlighter attaches to doc and Qt reruns highlightBlock for
    // each text block (line) as the text changes.
    explicit SqlHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {
        keyword_.setForeground(QColor(0, 0, 160));
        keyword_.setFontWeight(QFont::Bold);
        literal_.setForeground(QColor(160, 0, 0));
        number_.setForeground(QColor(0, 128, 128));
        comment_.setForeground(QColor(0, 128, 0));
        comment_.setFontItalic(true);
    }

  protected:
    // The passes run in a fixed order and each setFormat overrides the earlier ones: keywords,
    // numbers, string literals, then comments. So SELECT inside 'a SELECT b' ends in literal
    // colour, and anything after -- in comment colour.
    void highlightBlock(const QString& text) override {
        // Whole words only: since letters and underscores are word characters, \b keeps ORDER_NO
        // or SETTINGS from matching ORDER or SET.
        static const QRegularExpression keywords(
            QStringLiteral(
                "\\b(SELECT|FROM|WHERE|AND|OR|NOT|NULL|IS|IN|INSERT|INTO|VALUES|UPDATE|SET|DELETE|"
                "CREATE|ALTER|DROP|RECREATE|TABLE|VIEW|INDEX|UNIQUE|PRIMARY|FOREIGN|KEY|REFERENCES|"
                "PROCEDURE|TRIGGER|GENERATOR|SEQUENCE|DOMAIN|EXCEPTION|RETURNS|AS|BEGIN|END|"
                "DECLARE|VARIABLE|IF|THEN|ELSE|WHILE|DO|FOR|SUSPEND|EXIT|EXECUTE|RETURNING|"
                "COMMIT|ROLLBACK|WORK|TERM|GRANT|REVOKE|TO|ON|ORDER|BY|GROUP|HAVING|JOIN|LEFT|"
                "INNER|OUTER|DISTINCT|CASE|WHEN|ACTIVE|INACTIVE|BEFORE|AFTER|POSITION|DEFAULT|"
                "INTEGER|SMALLINT|BIGINT|NUMERIC|DECIMAL|DOUBLE|PRECISION|FLOAT|CHAR|VARCHAR|DATE|"
                "TIME|TIMESTAMP|BLOB|CHARACTER|ADD|COLUMN|CONSTRAINT|CHECK|COMPUTED|WITH)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        // In T1 or ACC_R7 the digit follows a word character, so no \b precedes it and it stays
        // uncoloured; 12.50 is one match.
        static const QRegularExpression numbers(QStringLiteral("\\b\\d+(\\.\\d+)?\\b"));
        // A doubled quote stays inside the text, so 'it''s' is one literal; the closing quote is
        // optional, so an unclosed string is coloured to the end of the line.
        static const QRegularExpression literals(QStringLiteral("'(?:[^']|'')*'?"));
        for (auto it = keywords.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), keyword_);
        }
        for (auto it = numbers.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), number_);
        }
        for (auto it = literals.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), literal_);
        }
        // Comments: "--" to the end of the line, "/* */" over several lines.
        const qsizetype line = text.indexOf(QStringLiteral("--"));
        // Only the first -- on the line counts, and everything from it to the line end is coloured
        // as comment.
        if (line >= 0)
            setFormat(int(line), int(text.size() - line), comment_);
        setCurrentBlockState(0);
        qsizetype start = previousBlockState() == 1 ? 0 : text.indexOf(QStringLiteral("/*"));
        while (start >= 0) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), start);
            qsizetype length;
            if (end < 0) {
                setCurrentBlockState(1);
                length = text.size() - start;
            } else {
                length = end - start + 2;
            }
            setFormat(int(start), int(length), comment_);
            start = text.indexOf(QStringLiteral("/*"), start + length);
        }
    }

  private:
    QTextCharFormat keyword_, literal_, number_, comment_;
};

// A script file in UTF-8 when it is valid UTF-8, else in the office's Windows-1251.
QString ReadScriptFile(const QString& path) {
    // An unopenable file gives an empty text, which chooseFile then puts into the editor.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Any invalid UTF-8 sequence in the file sets hasError, and then the same bytes are decoded
    // afresh as Windows-1251.
    return utf8.hasError() ? fb::fromWin1251(bytes) : text;
}

}  // namespace

// The source fields only display the current database; the backup name is the single input,
// prefilled by DefaultBackupName from the database name and today's date.
TfrmBackUpF::TfrmBackUpF(TDatam& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("TfrmBackUpF"));
    setWindowTitle(QStringLiteral("Database Backup"));
    auto* layout = new QVBoxLayout(this);
    auto* gbSource = new QGroupBox(QStringLiteral("Database"), this);
    auto* fSource = new QFormLayout(gbSource);
    edSourceServer = ReadOnlyField(ServerText(dm), gbSource, "edSourceServer");
    edSource = ReadOnlyField(dm.settings.db.databaseName, gbSource, "edSource");
    fSource->addRow(QStringLiteral("Server"), edSourceServer);
    fSource->addRow(QStringLiteral("Source Database"), edSource);
    auto* gbTarget = new QGroupBox(QStringLiteral("BackUp File(s)"), this);
    auto* fTarget = new QFormLayout(gbTarget);
    edTargetServer = ReadOnlyField(ServerText(dm), gbTarget, "edTargetServer");
    edTarget = new QLineEdit(DefaultBackupName(dm.settings.db.databaseName, sys::today()), gbTarget);
    edTarget->setObjectName(QStringLiteral("edTarget"));
    fTarget->addRow(QStringLiteral("Server"), edTargetServer);
    fTarget->addRow(QStringLiteral("Target Database"), edTarget);
    btnBackup = Button(QStringLiteral("Create Backup Arhive"), this, "btnBackup");
    btnExit = Button(u("Изход"), this, "btnExit");
    layout->addWidget(gbSource);
    layout->addWidget(gbTarget);
    layout->addLayout(ButtonRow(btnBackup, btnExit));
    // Each click runs RunBackup with the target text as it stands.
    connect(btnBackup, &QPushButton::clicked, this, [this] { RunBackup(dm_, edTarget->text()); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterAsTab(this);
    resize(600, sizeHint().height());
    edTarget->setFocus();
}

// The reverse of the backup dialog: the source is the backup file, typed or browsed for, while the
// target is fixed to the current database.
TfrmDbRestoreF::TfrmDbRestoreF(TDatam& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("TfrmDbRestoreF"));
    setWindowTitle(QStringLiteral("Database Restore"));
    auto* layout = new QVBoxLayout(this);
    auto* gbSource = new QGroupBox(QStringLiteral("Database"), this);
    auto* fSource = new QFormLayout(gbSource);
    edSourceServer = ReadOnlyField(ServerText(dm), gbSource, "edSourceServer");
    edSource = new QLineEdit(gbSource);
    edSource->setObjectName(QStringLiteral("edSource"));
    btnBrowse = Button(QStringLiteral("..."), gbSource, "btnBrowse");
    // The width of "..." plus 24 pixels of room for the button's frame.
    btnBrowse->setFixedWidth(btnBrowse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(edSource);
    sourceRow->addWidget(btnBrowse);
    fSource->addRow(QStringLiteral("Server"), edSourceServer);
    fSource->addRow(QStringLiteral("Source Database"), sourceRow);
    auto* gbTarget = new QGroupBox(QStringLiteral("Restore database"), this);
    auto* fTarget = new QFormLayout(gbTarget);
    edTargetServer = ReadOnlyField(ServerText(dm), gbTarget, "edTargetServer");
    edTarget = ReadOnlyField(dm.settings.db.databaseName, gbTarget, "edTarget");
    fTarget->addRow(QStringLiteral("Server"), edTargetServer);
    fTarget->addRow(QStringLiteral("Target Database"), edTarget);
    btnRestore = Button(QStringLiteral("Restore Database"), this, "btnRestore");
    btnExit = Button(QStringLiteral("Exit"), this, "btnExit");
    layout->addWidget(gbSource);
    layout->addWidget(gbTarget);
    layout->addLayout(ButtonRow(btnRestore, btnExit));
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        ui::FileRequest r;
        r.owner = this;
        // Browsing starts in the database's folder (empty for a bare name); a cancelled choice
        // returns an empty name and leaves the field as it was.
        r.directory = FolderOf(dm_.settings.db.databaseName);
        r.filter = QStringLiteral("Backup database file (*.gbk)");
        const QString file = ui::UiService::instance().openFileName(r);
        if (!file.isEmpty())
            edSource->setText(file);
    });
    connect(btnRestore, &QPushButton::clicked, this, [this] { RunRestore(dm_, edSource->text()); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterAsTab(this);
    resize(600, sizeHint().height());
    edSource->setFocus();
}

TfrmRestF::TfrmRestF(TDatam& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("TfrmRestF"));
    setWindowTitle(u("Реструктуриране на базата"));
    auto* layout = new QVBoxLayout(this);
    auto* gbFile = new QGroupBox(u("Избор на SQL script file"), this);
    auto* fileRow = new QHBoxLayout(gbFile);
    edPath = ReadOnlyField(QString(), gbFile, "edPath");
    btnChoose = Button(QStringLiteral("..."), gbFile, "btnChoose");
    btnChoose->setFixedWidth(btnChoose->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    fileRow->addWidget(edPath);
    fileRow->addWidget(btnChoose);
    edSql = new QPlainTextEdit(this);
    edSql->setObjectName(QStringLiteral("edSql"));
    edSql->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edSql->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The highlighter takes the document as its parent, so the document owns it and no pointer
    // needs to be kept.
    new SqlHighlighter(edSql->document());
    btnStart = Button(u("Старт"), this, "btnStart");
    btnExit = Button(u("Изход"), this, "btnExit");
    layout->addWidget(gbFile);
    layout->addWidget(edSql, 1);
    layout->addLayout(ButtonRow(btnStart, btnExit));
    connect(btnChoose, &QPushButton::clicked, this, &TfrmRestF::chooseFile);
    connect(btnStart, &QPushButton::clicked, this, &TfrmRestF::start);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 480);
    edSql->setFocus();
}

// Opens in the program folder with sql as the default suffix. The editor is cleared before the
// result is checked, so a cancelled choice empties it too.
void TfrmRestF::chooseFile() {
    ui::FileRequest r;
    r.owner = this;
    r.directory = sys::programFolder();
    r.filter = QStringLiteral("Sql Script File (*.sql)");
    r.defaultSuffix = QStringLiteral("sql");
    const QString file = ui::UiService::instance().openFileName(r);
    edSql->clear();
    if (file.isEmpty())
        return;
    edPath->setText(file);
    edSql->setPlainText(ReadScriptFile(file));
}

void TfrmRestF::start() {
    // RunScript gets the editor's text as it stands, edited or not, and only the file name without
    // its folder, or an empty one when no file was chosen.
    bool ran = false;
    try {
        ran = RunScript(dm_, edSql->toPlainText(),
                        edPath->text().isEmpty() ? QString() : QFileInfo(edPath->text()).fileName());
    } catch (const std::exception& e) {
        // The script was rolled back; the error goes where every unhandled one goes.
        sys::reportUncaught(QString::fromUtf8(e.what()));
    }
    // Only a run reporting success clears the text and path; after false or an exception both
    // stay, so the script can be corrected and run again.
    if (ran) {
        edSql->clear();
        edPath->clear();
    }
}

// Each entry point builds its dialog on the stack over the global Datam, parented to the active
// window (null when there is none), and returns once ui::execDialog has run it.
void ShowBackup() {
    TfrmBackUpF f(*Datam, QApplication::activeWindow());
    ui::execDialog(f);
}

void ShowRestore() {
    TfrmDbRestoreF f(*Datam, QApplication::activeWindow());
    ui::execDialog(f);
}

void ShowScriptRunner() {
    TfrmRestF f(*Datam, QApplication::activeWindow());
    ui::execDialog(f);
}

}  // namespace admin
