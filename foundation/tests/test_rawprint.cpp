/*
 * Tests the raw DOS-printer path. Unicode text is converted to OEM bytes under two models, which
 * the comments call code page 866 and MIK. The scratch print file is built from lines for a given
 * model and kind, and a raw job adds a form feed after it. The tests also place the scratch file
 * in the program folder and expect an unknown queue to fail. Last comes the options dialog that
 * stores the user's choices. The global DosPrnMode and the program folder are shared state, so
 * tests reset them before or after use.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QStringEncoder>
#include <stdexcept>

#include "foundation/viewers/rawprint.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/testsupport.h"

namespace {

// Builds a QByteArray from integer byte values, each narrowed to char, so expected high bytes can
// be written as plain numbers; bytes({128 + 1}) holds the single byte 0x81.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// Each string's index gives the expected byte offset. The lower-case alphabet is split into two
// sixteen-letter halves because the second half starts at 224 in one model and at 176 in the
// other.
const QString kUpper = QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
const QString kLowerFirst = QStringLiteral("абвгдежзийклмноп");
const QString kLowerSecond = QStringLiteral("рстуфхцчшщъыьэюя");

// Each letter is converted alone. "Б", index 1, must give byte 129 in both models. "я", index 15
// of the second lower half, gives 224+15=239 under model 1 and 176+15=191 under model 2.
TEST(OemConversion, EveryCyrillicLetterInBothModels) {
    for (int i = 0; i < kUpper.size(); ++i) {
        SCOPED_TRACE(kUpper.mid(i, 1).toStdString());
        EXPECT_EQ(OemModel1Text(kUpper.mid(i, 1)), bytes({128 + i}));
        EXPECT_EQ(OemModel2Text(kUpper.mid(i, 1)), bytes({128 + i}));
    }
    for (int i = 0; i < kLowerFirst.size(); ++i) {
        SCOPED_TRACE(kLowerFirst.mid(i, 1).toStdString());
        EXPECT_EQ(OemModel1Text(kLowerFirst.mid(i, 1)), bytes({160 + i}));
        EXPECT_EQ(OemModel2Text(kLowerFirst.mid(i, 1)), bytes({160 + i}));
    }
    for (int i = 0; i < kLowerSecond.size(); ++i) {
        SCOPED_TRACE(kLowerSecond.mid(i, 1).toStdString());
        EXPECT_EQ(OemModel1Text(kLowerSecond.mid(i, 1)), bytes({224 + i}));  // code page 866
        EXPECT_EQ(OemModel2Text(kLowerSecond.mid(i, 1)), bytes({176 + i}));  // MIK
    }
}

// These letters give the same byte in both models. "І" and "і" are expected as the plain Latin 'I'
// and 'i'.
TEST(OemConversion, SpecialCharactersAsCodePage866InBothModels) {
    struct Case {
        QString ch;
        int out;
    };
    const Case cases[] = {{QStringLiteral("Ё"), 240}, {QStringLiteral("ё"), 241}, {QStringLiteral("Є"), 242},
                          {QStringLiteral("є"), 243}, {QStringLiteral("Ї"), 244}, {QStringLiteral("ї"), 245},
                          {QStringLiteral("№"), 252}, {QStringLiteral("І"), 'I'}, {QStringLiteral("і"), 'i'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch.toStdString());
        EXPECT_EQ(OemModel1Text(c.ch), bytes({c.out}));
        EXPECT_EQ(OemModel2Text(c.ch), bytes({c.out}));
    }
}

// Checks model 1 against Qt's IBM866 encoder over the whole alphabet plus the specials. Where that
// codec is absent, the encoder is invalid and the test skips instead of failing.
TEST(OemConversion, ModelOneAgreesWithCodePage866) {
    QStringEncoder cp866("IBM866");
    if (!cp866.isValid())
        GTEST_SKIP() << "no code page 866 encoder in this Qt";
    const QString letters = kUpper + kLowerFirst + kLowerSecond + QStringLiteral("ЁёЄєЇї№");
    EXPECT_EQ(OemModel1Text(letters), QByteArray(cp866.encode(letters)));
}

TEST(OemConversion, BytesOutsideTheTablePassUnchanged) {
    // The listed bytes are left out of the input. Every other byte from 0 to 191 must come through
    // both models unchanged, and so must plain ASCII text.
    const QList<int> special = {168, 170, 175, 178, 179, 184, 185, 186, 191};
    QByteArray in;
    for (int b = 0; b < 192; ++b)
        if (!special.contains(b))
            in += static_cast<char>(b);
    EXPECT_EQ(OemModel1Text(in), in);
    EXPECT_EQ(OemModel2Text(in), in);
    EXPECT_EQ(OemModel1Text(QStringLiteral("Total 12.50 (x+y)/z;")), QByteArray("Total 12.50 (x+y)/z;"));
}

TEST(OemConversion, LongLineIsConvertedWhole) {
    // A long line must convert in full: 300 letters "а" each give 160, and the final "я" gives 191
    // under model 2, so exactly 301 bytes come out.
    const QString line = QString(300, QChar(0x0430)) + QStringLiteral("я");  // 300 × "а", then "я"
    const QByteArray out = OemModel2Text(line);
    ASSERT_EQ(out.size(), 301);
    EXPECT_EQ(out, QByteArray(300, static_cast<char>(160)) + bytes({191}));
}

TEST(RawPrintFile, BytesOfTheScratchFileAndOfTheJob) {
    // The empty middle line must still produce its own CRLF in the file.
    const QStringList lines = {QStringLiteral("Сума: 12,50"), QString(), QStringLiteral("край")};
    struct Case {
        int model, kind;
        QByteArray file;
    };
    // Traced from the tables above. "С" is kUpper index 17, giving 0x91. "у" is index 3 of the
    // second lower half, giving 224+3=0xE3 under model 1 and 176+3=0xB3 under model 2. "м" gives
    // 160+12=0xAC and "а" gives 0xA0.
    const QByteArray suma1 = bytes({0x91, 0xE3, 0xAC, 0xA0}) + ": 12,50";
    const QByteArray kraj1 = bytes({0xAA, 0xE0, 0xA0, 0xA9});
    const QByteArray suma2 = bytes({0x91, 0xB3, 0xAC, 0xA0}) + ": 12,50";
    const QByteArray kraj2 = bytes({0xAA, 0xB0, 0xA0, 0xA9});
    // Kind 1 puts the condensed-mode character 0x0F on a line of its own before the text, and kind
    // 0 does not. Every line, the last included, ends in CRLF.
    const Case cases[] = {
        {0, 0, suma1 + "\r\n\r\n" + kraj1 + "\r\n"},
        {0, 1, "\x0F\r\n" + suma1 + "\r\n\r\n" + kraj1 + "\r\n"},
        {1, 0, suma2 + "\r\n\r\n" + kraj2 + "\r\n"},
        {1, 1, "\x0F\r\n" + suma2 + "\r\n\r\n" + kraj2 + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " kind " << c.kind);
        EXPECT_EQ(BuildDosPrintFile(lines, c.model, c.kind), c.file);
    }
    // An empty text: an empty file, or the condensed-mode character alone.
    EXPECT_EQ(BuildDosPrintFile(TextLines(QString()), 0, 0), QByteArray());
    EXPECT_EQ(BuildDosPrintFile(TextLines(QString()), 0, 1), QByteArray("\x0F\r\n"));
    // The raw job ends with a form feed after the file.
    EXPECT_EQ(RawJobBytes(cases[1].file, true), cases[1].file + "\x0C");
    // Even an empty file makes a one-byte job, the form feed alone. With false, the file bytes
    // pass through as they are.
    EXPECT_EQ(RawJobBytes(QByteArray(), true), QByteArray("\x0C"));
    EXPECT_EQ(RawJobBytes(cases[0].file, false), cases[0].file);
}

TEST(RawPrintFile, TextLinesKeepEveryLine) {
    // An empty string gives no lines, not one empty line. A trailing newline does give a final
    // empty line, and CRLF splits the same way as LF.
    EXPECT_EQ(TextLines(QString()), QStringList());
    EXPECT_EQ(TextLines(QStringLiteral("a\n\nb")), (QStringList{"a", "", "b"}));
    EXPECT_EQ(TextLines(QStringLiteral("a\r\nb\n")), (QStringList{"a", "b", ""}));
}

TEST(RawPrintFile, ScratchFileIsInTheProgramFolder) {
    // The program folder is global, so it is reset to empty afterwards to keep later tests from
    // inheriting it.
    sys::setProgramFolder(QStringLiteral("/opt/zorvan"));
    EXPECT_EQ(TmpPrnPath(), QStringLiteral("/opt/zorvan/tmp.prn"));
    sys::setProgramFolder(QString());
}

TEST(RawPrintFile, UnknownPrinterIsNotFoundAndItsSpoolFails) {
    // A real file is written so that the failure comes from the printer lookup and not from a
    // missing file.
    const QString file = testsupport::scratchDir() + QStringLiteral("/job.prn");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x\r\n");
    f.close();
    try {
        // An unknown queue must throw std::runtime_error reading "Printer not found"; returning
        // normally counts as a failure.
        RawPrintFile(file, QStringLiteral("NoSuchQueue-Zorvan"), true);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Printer not found");
    }
    // The spooling call reports the same failure through a nonzero return instead of an exception.
    EXPECT_NE(SpoolPrintFile(file, QStringLiteral("NoSuchQueue-Zorvan")), 0);
}

// The user's choices are stored per user; each test starts from zeros.
class PrinterOptionsTest : public ::testing::Test {
  protected:
    // Resets the global mode and writes it, so both the in-memory copy and the stored user values
    // start at zero.
    void SetUp() override {
        DosPrnMode = TDosPrnMode{};
        WriteDosPrnMode();
    }
};

TEST_F(PrinterOptionsTest, CancelStoresModelAndKindAndTheNextShowingStartsWithThem) {
    ui::ScopedRecordingUi rec;
    // The stored type is 1 before showing. This shows that the dialog's type group still starts at
    // 0 and that Cancel leaves the stored type alone.
    DosPrnMode.nTypePrn = 1;
    WriteDosPrnMode();
    // The handler gets the modal dialog, picks the second button in every group and cancels.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& dlg = static_cast<TfrmuPrinterDOSF&>(d);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Printer options"));
        EXPECT_EQ(dlg.rgType->checkedId(), 0);
        dlg.rgModel->button(1)->setChecked(true);
        dlg.rgKind->button(1)->setChecked(true);
        dlg.rgType->button(1)->setChecked(true);
        dlg.btnExit->click();
        return dlg.result();
    });
    QString printer = QStringLiteral("x");
    int model = 9, kind = 9, type = 9;
    // Cancel returns 0 and sets every out-parameter to empty or zero, yet the model and kind
    // chosen in the dialog are stored.
    EXPECT_EQ(ShowDosPrinterOptions(printer, model, kind, type), 0);
    EXPECT_EQ(printer, QString());
    EXPECT_EQ(model, 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(type, 0);
    const QString key = QStringLiteral("\\D7\\Selvaro\\DOSPrn");
    EXPECT_EQ(sys::readUserValue(key, QStringLiteral("DosMode/nMode"), -1).toInt(), 1);
    EXPECT_EQ(sys::readUserValue(key, QStringLiteral("DosMode/nKindPrn"), -1).toInt(), 1);
    EXPECT_EQ(sys::readUserValue(key, QStringLiteral("DosMode/nTypePrn"), -1).toInt(), 1);  // unchanged

    // The next showing starts with them; the type starts at "WinSpool" again.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& dlg = static_cast<TfrmuPrinterDOSF&>(d);
        EXPECT_EQ(dlg.rgModel->checkedId(), 1);
        EXPECT_EQ(dlg.rgKind->checkedId(), 1);
        EXPECT_EQ(dlg.rgType->checkedId(), 0);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ShowDosPrinterOptions(printer, model, kind, type), 0);
}

TEST_F(PrinterOptionsTest, PrintReturnsTheChoicesOnlyWithAPrinter) {
    ui::ScopedRecordingUi rec;
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& dlg = static_cast<TfrmuPrinterDOSF&>(d);
        dlg.cbPrinter->clear();
        // An empty printer list must leave the dialog open and the printer name empty.
        dlg.btnPrint->click();  // no printer: nothing happens
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_TRUE(dlg.PrinterName.isEmpty());
        dlg.cbPrinter->addItem(QStringLiteral("LX300"));
        dlg.cbPrinter->setCurrentIndex(0);
        dlg.rgModel->button(1)->setChecked(true);
        dlg.rgType->button(1)->setChecked(true);
        dlg.btnPrint->click();
        return dlg.result();
    });
    QString printer;
    int model = 0, kind = 0, type = 0;
    // Print returns 1 and hands back the chosen values. Kind was never touched, so it stays 0.
    EXPECT_EQ(ShowDosPrinterOptions(printer, model, kind, type), 1);
    EXPECT_EQ(printer, QStringLiteral("LX300"));
    EXPECT_EQ(model, 1);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(type, 1);
    // The chosen printer becomes the current one: an empty name means it.
    EXPECT_EQ(CurrentPrinterName(), QStringLiteral("LX300"));
    // Restores the default current printer so later tests do not see LX300.
    SetCurrentPrinterName(QString());
}

}  // namespace
