/*
 * Implements raw printing to text-mode printers: it stores the user's raw-print choices, converts
 * text from Windows-1251 into the printers' code pages, builds the print file, and hands files to
 * the lp command by file name or through its standard input. ShowDosPrinterOptions loads the saved
 * choices into the options dialog and runs it, then stores model and kind whatever the result. Its
 * outputs feed BuildDosPrintFile, SpoolPrintFile and RawPrintFile. Pressing "Печат" records the
 * chosen printer as current for the rest of the run.
 */
#include "foundation/viewers/rawprint.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace {

const QString kDosPrnKey = QStringLiteral("\\D7\\Selvaro\\DOSPrn");
const QString kModeValue = QStringLiteral("DosMode/nMode");
const QString kKindValue = QStringLiteral("DosMode/nKindPrn");
const QString kTypeValue = QStringLiteral("DosMode/nTypePrn");

// A function-local static, so the chosen printer lives for the whole run and starts empty, which
// CurrentPrinterName takes as the system default.
QString& currentPrinter() {
    static QString name;
    return name;
}

// The characters both models place as code page 866 does.
unsigned char commonOem(unsigned char c) {
    // Any byte not listed comes back unchanged, including all bytes below 128.
    switch (c) {
        case 168:
            return 240;  // Ё
        case 184:
            return 241;  // ё
        case 170:
            return 242;  // Є
        case 186:
            return 243;  // є
        case 175:
            return 244;  // Ї
        case 191:
            return 245;  // ї
        case 185:
            return 252;  // №
        case 178:
            return 'I';  // І
        case 179:
            return 'i';  // і
        default:
            return c;
    }
}

QByteArray toWin1251(const QString& text) {
    QStringEncoder enc("windows-1251");
    return enc.encode(text);
}

QString lpProgram() {
    return QStringLiteral("lp");
}

}  // namespace

void ReadDosPrnMode() {
    // Fills the shared DosPrnMode record that the options dialog and the print routines read.
    DosPrnMode.nMode = sys::readUserValue(kDosPrnKey, kModeValue, 0).toInt();
    DosPrnMode.nKindPrn = sys::readUserValue(kDosPrnKey, kKindValue, 0).toInt();
    DosPrnMode.nTypePrn = sys::readUserValue(kDosPrnKey, kTypeValue, 0).toInt();
}

void WriteDosPrnMode() {
    sys::writeUserValue(kDosPrnKey, kModeValue, DosPrnMode.nMode);
    sys::writeUserValue(kDosPrnKey, kKindValue, DosPrnMode.nKindPrn);
    sys::writeUserValue(kDosPrnKey, kTypeValue, DosPrnMode.nTypePrn);
}

QByteArray OemModel1Text(const QByteArray& win1251) {
    QByteArray out = win1251;
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        // Three ranges: 192..239 move down by 64 (192 becomes 128), 240..255 move down by 16 (240
        // becomes 224), and every other byte goes through commonOem.
        if (c >= 192 && c <= 239)
            ch = static_cast<char>(c - 64);  // А..п
        else if (c >= 240)
            ch = static_cast<char>(c - 16);  // р..я
        else
            ch = static_cast<char>(commonOem(c));
    }
    return out;
}

QByteArray OemModel2Text(const QByteArray& win1251) {
    QByteArray out = win1251;
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        // Every byte from 192 up moves down by 64, so 255 becomes 191; the rest go through
        // commonOem.
        if (c >= 192)
            ch = static_cast<char>(c - 64);  // А..я
        else
            ch = static_cast<char>(commonOem(c));
    }
    return out;
}

QByteArray OemModel1Text(const QString& text) {
    // The text is encoded to Windows-1251 first, then the byte table is applied.
    return OemModel1Text(toWin1251(text));
}
QByteArray OemModel2Text(const QString& text) {
    return OemModel2Text(toWin1251(text));
}

QString TmpPrnPath() {
    return sys::programFolder() + QStringLiteral("/tmp.prn");
}

QStringList TextLines(const QString& text) {
    // An empty text gives no lines rather than one empty line. Unlike LoadTextLines, a final line
    // break keeps an empty last line: "a\r\nb\n" gives "a", "b" and "".
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

QByteArray BuildDosPrintFile(const QStringList& lines, int oemModel, int kindPrn) {
    QByteArray out;
    // kindPrn 1 puts SI and CR LF before the text. oemModel 0 and 1 pick the two tables, and any
    // other value writes plain Windows-1251. Every line, the last included, ends in CR LF.
    if (kindPrn == 1)
        out += "\x0F\r\n";
    for (const QString& line : lines) {
        if (oemModel == 0)
            out += OemModel1Text(line);
        else if (oemModel == 1)
            out += OemModel2Text(line);
        else
            out += toWin1251(line);
        out += "\r\n";
    }
    return out;
}

QByteArray RawJobBytes(const QByteArray& fileBytes, bool formFeed) {
    QByteArray out = fileBytes;
    if (formFeed)
        out += '\x0C';
    return out;
}

QStringList SystemPrinterNames() {
    return QPrinterInfo::availablePrinterNames();
}

QString CurrentPrinterName() {
    // Before any choice is made in this run the system default is used, and that can itself be
    // empty when the system has no printer.
    if (currentPrinter().isEmpty())
        return QPrinterInfo::defaultPrinterName();
    return currentPrinter();
}

void SetCurrentPrinterName(const QString& name) {
    currentPrinter() = name;
}

int SpoolPrintFile(const QString& fileName, const QString& printerName) {
    // Runs "lp -d printer -o raw -- file" with no timeout, dropping -d when no printer name is
    // known so lp uses its own default; the "--" keeps a file name that starts with a dash from
    // being read as an option. Returns -1 when lp cannot start, does not finish or crashes,
    // otherwise lp's exit code.
    const QString printer = printerName.isEmpty() ? CurrentPrinterName() : printerName;
    QStringList args;
    if (!printer.isEmpty())
        args << QStringLiteral("-d") << printer;
    args << QStringLiteral("-o") << QStringLiteral("raw") << QStringLiteral("--") << fileName;
    QProcess lp;
    lp.start(lpProgram(), args);
    if (!lp.waitForStarted())
        return -1;
    if (!lp.waitForFinished(-1))
        return -1;
    if (lp.exitStatus() != QProcess::NormalExit)
        return -1;
    return lp.exitCode();
}

bool RawPrintFile(const QString& fileName, const QString& printerName, bool formFeed) {
    // The printer must be known to the system. The file is read whole, the form feed is added, and
    // the bytes are written to lp's standard input. Closing the write channel ends that input so
    // lp can finish. The result is true only for a normal exit with code 0.
    const QString printer = printerName.isEmpty() ? CurrentPrinterName() : printerName;
    if (printer.isEmpty() || QPrinterInfo::printerInfo(printer).isNull())
        throw std::runtime_error("Printer not found");
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray job = RawJobBytes(f.readAll(), formFeed);
    f.close();
    QProcess lp;
    lp.start(lpProgram(), {QStringLiteral("-d"), printer, QStringLiteral("-o"), QStringLiteral("raw"),
                           QStringLiteral("-t"), QStringLiteral("MyDocument")});
    if (!lp.waitForStarted())
        return false;
    lp.write(job);
    lp.closeWriteChannel();
    if (!lp.waitForFinished(-1))
        return false;
    return lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0;
}

// ---- the dialog -------------------------------------------------------------------

namespace {
QButtonGroup* radioGroup(QWidget* parent, QVBoxLayout* into, const QString& caption,
                         const QStringList& items) {
    // Each radio button's id is its index in items, so checkedId returns the same numbers
    // DosPrnMode stores. The group box owns the button group, and the caller's layout takes the
    // box.
    auto* box = new QGroupBox(caption, parent);
    auto* l = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i], box);
        group->addButton(rb, i);
        l->addWidget(rb);
    }
    into->addWidget(box);
    return group;
}
void setIndex(QButtonGroup* g, int index) {
    // An index with no button leaves the group as it was; with nothing checked, checkedId returns
    // -1.
    if (QAbstractButton* b = g->button(index))
        b->setChecked(true);
}
}  // namespace

TfrmuPrinterDOSF::TfrmuPrinterDOSF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Printer options"));
    auto* main = new QVBoxLayout(this);
    auto* printerRow = new QHBoxLayout;
    printerRow->addWidget(new QLabel(QStringLiteral("Принтер"), this));
    cbPrinter = new QComboBox(this);
    cbPrinter->setMinimumWidth(260);
    printerRow->addWidget(cbPrinter, 1);
    main->addLayout(printerRow);
    auto* groups = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    rgModel = radioGroup(this, left, QStringLiteral("Модел на ОЕМ конверт"),
                         {QStringLiteral("Модел I"), QStringLiteral("Модел II")});
    rgKind = radioGroup(this, left, QStringLiteral("Вид на печат"),
                        {QStringLiteral("Нормален"), QStringLiteral("Кондензиран")});
    rgType = radioGroup(this, right, QStringLiteral("Тип"),
                        {QStringLiteral("WinSpool"), QStringLiteral("Generic")});
    right->addStretch();
    groups->addLayout(left);
    groups->addLayout(right);
    main->addLayout(groups);
    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnPrint->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnExit);
    main->addLayout(buttons);

    cbPrinter->addItems(SystemPrinterNames());
    // A current printer that is not in the list makes findText return -1, so the box starts with
    // no choice and "Печат" does nothing until one is picked.
    cbPrinter->setCurrentIndex(cbPrinter->findText(CurrentPrinterName()));
    setIndex(rgType, 0);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmuPrinterDOSF::printClicked);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmuPrinterDOSF::loadChoices() {
    ReadDosPrnMode();
    setIndex(rgModel, DosPrnMode.nMode);
    setIndex(rgKind, DosPrnMode.nKindPrn);
    setIndex(rgType, 0);
}

void TfrmuPrinterDOSF::storeChoices() {
    // Copies checkedId, which is -1 when nothing is checked, then writes all three values, with
    // nTypePrn as loadChoices read it.
    DosPrnMode.nMode = rgModel->checkedId();
    DosPrnMode.nKindPrn = rgKind->checkedId();
    WriteDosPrnMode();
}

void TfrmuPrinterDOSF::printClicked() {
    // Without a selected printer the dialog stays open; otherwise the name becomes the current
    // printer for later calls of CurrentPrinterName.
    if (cbPrinter->currentIndex() < 0)
        return;
    PrinterName = cbPrinter->currentText();
    SetCurrentPrinterName(PrinterName);
    accept();
}

int ShowDosPrinterOptions(QString& printerName, int& oemModel, int& kindPrn, int& typePrn) {
    TfrmuPrinterDOSF dlg;
    // storeChoices runs after exec whatever the result, so the model and kind are saved even when
    // the dialog is cancelled. Only an accepted dialog with a printer name fills the outputs from
    // the groups and returns 1.
    dlg.loadChoices();
    const int result = ui::execDialog(dlg);
    dlg.storeChoices();
    if (result == QDialog::Accepted && !dlg.PrinterName.isEmpty()) {
        printerName = dlg.PrinterName;
        oemModel = dlg.rgModel->checkedId();
        kindPrn = dlg.rgKind->checkedId();
        typePrn = dlg.rgType->checkedId();
        return 1;
    }
    printerName.clear();
    oemModel = 0;
    kindPrn = 0;
    typePrn = 0;
    return 0;
}
