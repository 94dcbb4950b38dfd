/*
 * Tests the fiscal-receipt path, from the lines read out of a posted fee invoice to what each
 * device model is sent. For MP55 the code writes an input file in the `datecs` install folder and
 * starts a batch file there. For FP550 the code makes calls on a printer from `Fp550Factory()`,
 * which the journal backend writes one line per call to a file. `FiscalTest` posts the invoices
 * and points the settings at a temporary folder. `ScriptedPrinter` and `ScopedFactory` swap in a
 * printer that refuses or throws, so the tests can check the warnings recorded by `rec` and the
 * calls left in the journal.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "cashdesk/fiscal.h"
#include "cashdesk/fiscalprinter.h"
#include "cashdesk/fiscalreceipt.h"
#include "cashdesk/tests/feefixture.h"
#include "foundation/base/messages.h"

namespace {

using feetest::FeeDeskTest;
using feetest::kExempt;
using feetest::kTaxable;

// Expected as the only warning whenever a document has no receipt lines, on the MP55 path and on
// the FP550 path alike.
const QString kNoLines = QStringLiteral(
    "Не може да се разпечата фискален бон, защото таблицата с елементите на документа е празна");
// `statusText()` and `linkErrorText()` must match these texts exactly, leading blank included.
const QString kAssigned = QStringLiteral(" The program is assigned to server :)");
const QString kNotAssigned =
    QStringLiteral(" The program is not assigned to server.Please try to set COM port!");
const QString kPortBusy = QStringLiteral("Can not set COM port-my be another program is using it.");

// A file that cannot be opened reads as an empty array, so a missing copy simply fails the size
// checks instead of erroring.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The calls of a journal without their times.
QStringList journalCalls(const QString& path) {
    // Each journal line is a time, a tab, then the call. `section` from field 1 keeps everything
    // after the first tab, and `SkipEmptyParts` drops the blank after the final newline.
    QStringList calls;
    for (const QString& line : QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        calls << line.section(QLatin1Char('\t'), 1);
    return calls;
}

// A journal device that refuses or fails the calls it is told to, the way a device would.
class ScriptedPrinter : public JournalFiscalPrinter {
  public:
    using JournalFiscalPrinter::JournalFiscalPrinter;
    QSet<QString> refused;  // calls answered with 0
    QSet<QString> failing;  // calls whose failure code ends the receipt
    QString error;          // the device's text for its last refusal

    // Calling the base keeps `LastError()` in the journal, which the refusal test counts. The
    // scripted text replaces whatever the base returns.
    QString LastError() override {
        JournalFiscalPrinter::LastError();
        return error;
    }
    // Every override calls the base first, so even a refused call reaches the journal; `answer`
    // only swaps the result for 0 afterwards.
    int OpenReceipt(int o, const QString& p, int t) override {
        return answer(QStringLiteral("OpenReceipt"), JournalFiscalPrinter::OpenReceipt(o, p, t));
    }
    int CloseReceipt() override {
        return answer(QStringLiteral("CloseReceipt"), JournalFiscalPrinter::CloseReceipt());
    }
    int Sale(const QString& t, const QString& qp, const QString& g, double v, double r) override {
        // The check runs before the base call, so a failing `Sale` never reaches the journal.
        // `Sale` is the only call that consults `failing`.
        check(QStringLiteral("Sale"));
        return answer(QStringLiteral("Sale"), JournalFiscalPrinter::Sale(t, qp, g, v, r));
    }
    int Total(int a, int b, const QString& p, double x) override {
        return answer(QStringLiteral("Total"), JournalFiscalPrinter::Total(a, b, p, x));
    }
    int Duplicate(int c) override {
        return answer(QStringLiteral("Duplicate"), JournalFiscalPrinter::Duplicate(c));
    }

  private:
    void check(const QString& call) {
        if (failing.contains(call))
            throw FiscalDeviceError(QStringLiteral("Прекъсната връзка с фискалното устройство"));
    }
    // A refused call returns 0 whatever the base answered; all other calls pass the base result
    // through.
    int answer(const QString& call, int result) { return refused.contains(call) ? 0 : result; }
};

// Puts a device maker in place of the journal backend for the life of a test.
class ScopedFactory {
  public:
    // `saved_` is copied in the initializer list, before the body overwrites the shared factory
    // through the reference `Fp550Factory()` returns. The destructor puts it back, so the next
    // test gets the journal backend again.
    explicit ScopedFactory(FiscalPrinterFactory factory) : saved_(Fp550Factory()) {
        Fp550Factory() = std::move(factory);
    }
    ~ScopedFactory() { Fp550Factory() = saved_; }

  private:
    FiscalPrinterFactory saved_;
};

// A desk whose invoice has a taxable row of 10.00 at 20 % VAT and an exempt row of 5.00, posted
// through the fee-invoice rules with its VAT on the sales-VAT account 4511.
class FiscalTest : public FeeDeskTest {
  protected:
    // The base setup must run first because it provides `folder`, `datam` and the account helpers
    // used below.
    void SetUp() override {
        FeeDeskTest::SetUp();
        vat4511 =
            addAccount(QStringLiteral("4511"), QStringLiteral("3"), QStringLiteral("ДДС за продажби"), 0);
        // The tests that keep the default backend read the FP550 calls from this file.
        journal = folder + QStringLiteral("/fp550journal.txt");
        datecs = folder + QStringLiteral("/datecs");
        QDir().mkpath(datecs);
        // Resetting to the defaults means no setting from an earlier test carries over; only the
        // install folder is then pointed at the fresh `datecs` folder.
        datam->settings.cash = CashDeviceSettings{};
        datam->settings.cash.datecsInstallFolder = datecs;
    }

    // Posts the rows as an invoice with its VAT on account 4511 and returns the order id, or 0 if
    // posting failed. Messages from posting are cleared, so the tests see only what the fiscal
    // code reports.
    int postInvoice(TFeeRows rows) {
        TDTRec dt = accounts(kDocInvoiceAndPko);
        dt.DdsCode = vat4511;
        dt.DdsSins = QStringLiteral("4511");
        dt.DdsAns = QStringLiteral("45113");
        dt.DdsSubAns = QStringLiteral("3");
        TFeePosting posting(document(rows), dt, InstitutionConfig.RDDSRATE);
        const auto doc = post(posting);
        EXPECT_TRUE(doc.has_value()) << rec->lastText().toStdString();
        rec->messages.clear();
        return doc ? doc->orderId : 0;
    }
    // The receipt this gives totals 17: 10.00 plus 20 % VAT is 12.00, and the exempt 5.00 adds
    // nothing.
    int postTaxableAndExempt() {
        TFeeRows rows;
        rows.AddFromTemp(rowOf(kTaxable, 1));
        rows.AddFromTemp(rowOf(kExempt, 1));
        return postInvoice(rows);
    }
    void useModel(const char* model) {
        datam->settings.cash.cashDeviceEnabled = 1;
        datam->settings.cash.cashModel = QString::fromLatin1(model);
    }
    // `ASSERT_TRUE` in a void helper only leaves the helper, so the test itself goes on.
    void writeBatch(const QString& script) {
        QFile f(datecs + QStringLiteral("/zorvan_.bat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
    }

    int vat4511 = 0;
    QString journal;
    QString datecs;
};

// ---------------------------------------------------------------- lines of a receipt

TEST_F(FiscalTest, LinesLeaveOutTheVatAccountAndTheTextHalfOfASplitRow) {
    // Two taxable units, plus an exempt row whose 77-character text the posting splits across two
    // Oper rows.
    TFeeRows rows;
    rows.AddFromTemp(rowOf(kTaxable, 2));
    rows.AddFromTemp(rowOf(kExempt, 1, QString(75, QChar(u'а')) + QStringLiteral("бв")));
    const int order = postInvoice(rows);
    ASSERT_EQ(count(QStringLiteral("select count(*) from Oper where ORDER_ID = :id"),
                    {{QStringLiteral("id"), order}}),
              4);  // two for the split row and the VAT row

    // Of the four Oper rows, the VAT row yields no line and the split row yields one, holding only
    // the two characters past the first 75.
    const std::vector<FiscalLine> lines = ReadFiscalLines(datam->db, order);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].osn, QStringLiteral("Ползване на зала"));
    // The price is read without VAT; the rate travels separately in `ddsRate`.
    EXPECT_DOUBLE_EQ(lines[0].price, 10);
    EXPECT_DOUBLE_EQ(lines[0].amount, 2);
    EXPECT_DOUBLE_EQ(lines[0].ddsRate, 20);
    EXPECT_EQ(lines[1].osn, QStringLiteral("бв"));
    EXPECT_DOUBLE_EQ(lines[1].price, 5);
    EXPECT_DOUBLE_EQ(lines[1].ddsRate, 0);
    // An order id with no rows gives no lines rather than an error.
    EXPECT_TRUE(ReadFiscalLines(datam->db, order + 1000).empty());
}

// ---------------------------------------------------------------- MP55

TEST(Mp55, FilePathsWhateverTheFolderEndsWith) {
    // A separator is added only when the folder lacks one, and a backslash-ended folder keeps its
    // own. An empty folder gives paths at the root.
    struct Case {
        QString folder, input, batch;
    } cases[] = {
        {QStringLiteral("/opt/datecs"), QStringLiteral("/opt/datecs/zorvan.inp"),
         QStringLiteral("/opt/datecs/zorvan_.bat")},
        {QStringLiteral("/opt/datecs/"), QStringLiteral("/opt/datecs/zorvan.inp"),
         QStringLiteral("/opt/datecs/zorvan_.bat")},
        {QStringLiteral("C:\\Datecs\\"), QStringLiteral("C:\\Datecs\\zorvan.inp"),
         QStringLiteral("C:\\Datecs\\zorvan_.bat")},
        {QString(), QStringLiteral("/zorvan.inp"), QStringLiteral("/zorvan_.bat")},
    };
    for (const Case& c : cases) {
        const Mp55Paths p = Mp55FilePaths(c.folder);
        EXPECT_EQ(p.input, c.input) << c.folder.toStdString();
        EXPECT_EQ(p.batch, c.batch) << c.folder.toStdString();
    }
}

// The price and its VAT are rounded to cents separately and then added. For example, 0.125 becomes
// 0.13, its VAT 0.026 becomes 0.03, and the sum is 0.16 where 0.15 would come from rounding the
// product. A negative rate adds no VAT: 3 stays 3.
TEST(Mp55, UnitPriceWithVatRoundsThePriceAndItsVat) {
    struct Case {
        double price, rate, expected;
    } cases[] = {
        {10, 20, 12}, {5, 0, 5}, {1.19, 20, 1.43}, {0.125, 20, 0.16}, {2.345, 0, 2.35}, {3, -1, 3},
    };
    for (const Case& c : cases) {
        FiscalLine l;
        l.price = c.price;
        l.ddsRate = c.rate;
        EXPECT_DOUBLE_EQ(Mp55UnitPrice(l), c.expected) << c.price << " " << c.rate;
    }
}

// The logical number is trimmed, the text is upper-cased with its semicolon kept, and 2 at 9 %
// becomes 2.18. The quantity has three decimals, followed by stand, group and the VAT-yes code. A
// list with no lines gets no closing T line, only the end byte.
TEST(Mp55, SettingsFillTheFieldsAndNoLinesLeaveTheEndByteAlone) {
    CashDeviceSettings s;
    s.cashLogicalNum = QStringLiteral(" 7 ");
    s.cashDdsYes = QStringLiteral("3");
    s.cashStand = QStringLiteral("4");
    s.cashGroup = QStringLiteral("5");
    FiscalLine l;
    l.osn = QStringLiteral("Такса; abc");
    l.price = 2;
    l.amount = 1.5;
    l.ddsRate = 9;
    EXPECT_EQ(
        BuildMp55Input({l}, s),
        WinToDos(QStringLiteral("S,7,______,_,__;ТАКСА; ABC;2.18;1.500;4;5;3;0;0;\r\nT,7,______,_,__;\r\n")) +
            QByteArray(1, char(26)));
    EXPECT_EQ(BuildMp55Input({}, s), QByteArray(1, char(26)));
}

// For MP55 the status text is empty, and printing does not enable a duplicate.
TEST_F(FiscalTest, Mp55InputFileByteForByteAndTheBatchStarted) {
    const int order = postTaxableAndExempt();
    useModel("MP55");
    // The batch proves it ran in its folder by copying the input file.
    writeBatch(QStringLiteral("cp zorvan.inp started.inp\n"));
    FiscalDevice device;
    EXPECT_TRUE(device.receiptEnabled());
    EXPECT_EQ(device.statusText(), QString());
    device.PrintFiscalReceiptFile(order);
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    EXPECT_FALSE(device.duplicateEnabled());

    // The expected bytes are the `WinToDos` form of the lines: prices with VAT (10.00 becomes
    // 12.00), the exempt line with VAT code 0, then the closing T line and the end byte.
    const QByteArray expected = QByteArray::fromHex(
        // S,1,______,_,__;ПОЛЗВАНЕ НА ЗАЛ;12.00;1.000;1;1;2;0;0; CR LF
        "532c312c5f5f5f5f5f5f2c5f2c5f5f3b8f8e8b8782808d85208d802087808b3b"
        "31322e30303b312e3030303b313b313b323b303b303b0d0a"
        // S,1,______,_,__;СКИЦА;5.00;1.000;1;1;0;0;0; CR LF
        "532c312c5f5f5f5f5f5f2c5f2c5f5f3b918a8896803b352e30303b312e3030303b313b313b303b303b303b0d0a"
        // T,1,______,_,__; CR LF, end byte
        "542c312c5f5f5f5f5f5f2c5f2c5f5f3b0d0a1a");
    EXPECT_EQ(readAll(datecs + QStringLiteral("/zorvan.inp")).toHex(), expected.toHex());
    const QString copy = datecs + QStringLiteral("/started.inp");
    // The batch runs apart from the print call, so the test waits until the copy has reached the
    // full size before comparing.
    ASSERT_TRUE(desktest::waitUntil([&] { return readAll(copy).size() == expected.size(); }));
    EXPECT_EQ(readAll(copy).toHex(), expected.toHex());
}

// Each failure case must return its own outcome and raise exactly one warning, captioned
// "Внимание".
TEST_F(FiscalTest, Mp55FailuresWarnAndNeverPassForAPrintedReceipt) {
    const int order = postTaxableAndExempt();
    const int empty = order + 1000;
    const QString missing = folder + QStringLiteral("/no such folder");
    struct Case {
        const char* what;
        QString installFolder;
        bool batch;
        int order;
        Mp55Outcome outcome;
        QString warning;
    } cases[] = {
        {"the input file cannot be written", missing, false, order, Mp55Outcome::InputNotWritten,
         QStringLiteral("Не може да се запише файлът %1/zorvan.inp. Фискалният бон не е отпечатан.")
             .arg(missing)},
        {"no batch file", datecs, false, order, Mp55Outcome::BatchMissing,
         QStringLiteral("Липсва файлът %1/zorvan_.bat. Фискалният бон не е отпечатан.").arg(datecs)},
        {"no lines", datecs, true, empty, Mp55Outcome::NoLines, kNoLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec->messages.clear();
        // The batch is removed before every case, so only the no-lines case has one to run.
        QFile::remove(datecs + QStringLiteral("/zorvan_.bat"));
        if (c.batch)
            writeBatch(QStringLiteral("touch started\n"));
        datam->settings.cash.datecsInstallFolder = c.installFolder;
        EXPECT_EQ(PrintMp55Receipt(c.order), c.outcome);
        EXPECT_EQ(rec->texts(), QStringList{c.warning});
        EXPECT_EQ(rec->messages.value(0).caption, QStringLiteral("Внимание"));
    }
    // An empty document leaves its input file holding the end byte alone, and no batch ran.
    EXPECT_EQ(readAll(datecs + QStringLiteral("/zorvan.inp")), QByteArray(1, char(26)));
    EXPECT_FALSE(QFile::exists(datecs + QStringLiteral("/started")));
}

// ---------------------------------------------------------------- FP550

TEST(Fp550, QuantityAndPriceText) {
    struct Case {
        double quantity, price;
        QString expected;
    } cases[] = {
        {2, 3.5, QStringLiteral("  2.000    x    3.50")},
        {1, 10, QStringLiteral("  1.000   x   10.00")},
        {1, 5, QStringLiteral("  1.000    x    5.00")},
        {12.5, 1234.5, QStringLiteral("  12.500  x  1234.50")},
        {1, 123456789, QStringLiteral("  1.000 x 123456789")},      // the price cut to 9
        {1234.5, 12345.67, QStringLiteral("  1234.500x12345.67")},  // no room for blanks
    };
    for (const Case& c : cases)
        EXPECT_EQ(FiscalQuantityAndPrice(c.quantity, c.price), c.expected) << c.quantity << " x " << c.price;
}

// The port is the number after an optional, case-insensitive COM prefix, ignoring blanks. A
// missing, zero or non-numeric port falls back to 2. A non-numeric, zero or negative baud rate
// falls back to 9600.
TEST(Fp550, LinkSettingsFallBackToPort2At9600) {
    struct Case {
        QString port, baud;
        int expectedPort, expectedBaud;
    } cases[] = {
        {QString(), QString(), 2, 9600},
        {QStringLiteral("COM3"), QStringLiteral("19200"), 3, 19200},
        {QStringLiteral(" com4 "), QStringLiteral(" 4800 "), 4, 4800},
        {QStringLiteral("5"), QStringLiteral("бързо"), 5, 9600},
        {QStringLiteral("COM"), QStringLiteral("0"), 2, 9600},
        {QStringLiteral("COM0"), QStringLiteral("-9600"), 2, 9600},
        {QStringLiteral("/dev/ttyS1"), QString(), 2, 9600},
    };
    for (const Case& c : cases) {
        CashDeviceSettings s;
        s.cashComPort = c.port;
        s.cashBoundRate = c.baud;
        const FiscalLink link = FiscalLinkSettings(s);
        EXPECT_EQ(link.port, c.expectedPort) << c.port.toStdString();
        EXPECT_EQ(link.baudRate, c.expectedBaud) << c.baud.toStdString();
    }
}

// With only the model in the file, every other device key reads its default, and the link falls
// back to port 2 at 9600.
TEST(Fp550, SettingsFileWithoutDeviceKeysReadsTheDefaults) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Selvaro.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[CASHDEVICE]\r\nCashModel=FP550\r\n");
    f.close();
    IniSettings s;
    ReadIniSettings(path, s);
    const CashDeviceSettings& c = s.cash;
    EXPECT_EQ(c.cashDeviceEnabled, 0);
    EXPECT_EQ(c.cashModel, QStringLiteral("FP550"));
    EXPECT_EQ(c.cashLogicalNum, QStringLiteral("1"));
    EXPECT_EQ(c.cashDdsYes, QStringLiteral("2"));
    EXPECT_EQ(c.cashDdsNo, QStringLiteral("0"));
    EXPECT_EQ(c.cashStand, QStringLiteral("1"));
    EXPECT_EQ(c.cashGroup, QStringLiteral("1"));
    EXPECT_EQ(c.datecsInstallFolder, QString());
    EXPECT_EQ(c.cashComPort, QString());
    EXPECT_EQ(c.cashBoundRate, QString());
    const FiscalLink link = FiscalLinkSettings(c);
    EXPECT_EQ(link.port, 2);
    EXPECT_EQ(link.baudRate, 9600);
}

// The link opens when the device is constructed. Each sale is sent without VAT and its tax letter,
// then followed by `AfterSale` and three text lines. The last text line joins the
// quantity-and-price text directly to the line value. Total 17 is the VAT-inclusive sum, and a
// duplicate becomes possible only after a printed receipt.
TEST_F(FiscalTest, Fp550CallSequenceAndTotal) {
    const int order = postTaxableAndExempt();
    useModel("FP550");
    FiscalDevice device;
    EXPECT_EQ(device.statusText(), kAssigned);
    EXPECT_EQ(device.linkErrorText(), QString());
    EXPECT_FALSE(device.duplicateEnabled());
    device.PrintFiscalReceiptFile(order);
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    EXPECT_DOUBLE_EQ(device.fiscalTotal(), 17);
    EXPECT_TRUE(device.duplicateEnabled());
    device.PrintDuplicate();
    EXPECT_EQ(journalCalls(journal),
              (QStringList{
                  QStringLiteral("OpenLink(2, 9600, 0, 0, 8)"),
                  QStringLiteral("OpenReceipt(1, \"3817\", 1)"),
                  QStringLiteral("Sale(\"Ползване на зала\", \"  1.000   x   10.00\", \"B\", 10, 20)"),
                  QStringLiteral("AfterSale()"),
                  QStringLiteral("TextLine(-1, \"\")"),
                  QStringLiteral("TextLine(-1, \"Ползване на зала\")"),
                  QStringLiteral("TextLine(0, \"  1.000   x   10.0010.00\")"),
                  QStringLiteral("Sale(\"Скица\", \"  1.000    x    5.00\", \"A\", 5, 0)"),
                  QStringLiteral("AfterSale()"),
                  QStringLiteral("TextLine(-1, \"\")"),
                  QStringLiteral("TextLine(-1, \"Скица\")"),
                  QStringLiteral("TextLine(0, \"  1.000    x    5.005.00\")"),
                  QStringLiteral("Total(0, 0, \"P\", 17)"),
                  QStringLiteral("CloseReceipt()"),
                  QStringLiteral("Duplicate(1)"),
              }));
}

// Each line is rounded before being added: two lines of 0.47 plus 1234567.89 give 1234568.83. The
// total reaches `Total` as a number rather than as text.
TEST_F(FiscalTest, Fp550TotalRoundsEachLineAndStaysANumber) {
    TFeeRows rows;
    TTempRec t = rowOf(kTaxable, 3);
    t.Price = 0.125;  // 3 x 0.13 with 20 % VAT: 0.468 paid as 0.47
    t.Value = t.DdsBase = 0.38;
    rows.AddFromTemp(t);
    rows.AddFromTemp(t);
    // Past a million the total no longer fits the device's nine characters as text.
    TTempRec big = rowOf(kExempt, 1);
    big.Price = big.Value = 1234567.89;
    rows.AddFromTemp(big);
    const int order = postInvoice(rows);
    useModel("FP550");
    FiscalDevice device;
    device.PrintFiscalReceiptFile(order);
    EXPECT_DOUBLE_EQ(device.fiscalTotal(), 1234568.83);
    EXPECT_TRUE(journalCalls(journal).contains(QStringLiteral("Total(0, 0, \"P\", 1234568.83)")));
}

TEST_F(FiscalTest, Fp550LinkFromTheSettingsAndALinkThatDoesNotOpen) {
    const int order = postTaxableAndExempt();
    useModel("FP550");
    datam->settings.cash.cashComPort = QStringLiteral("COM3");
    datam->settings.cash.cashBoundRate = QStringLiteral("19200");
    {
        FiscalDevice device;
        EXPECT_EQ(journalCalls(journal), QStringList{QStringLiteral("OpenLink(3, 19200, 0, 0, 8)")});
    }
    // A journal that cannot be written is a link that does not open.
    ScopedFactory broken([this] {
        return std::make_unique<JournalFiscalPrinter>(folder + QStringLiteral("/no such folder/j.txt"));
    });
    // A link that does not open still leaves receipts enabled. Printing and duplicates then do
    // nothing and warn of nothing.
    FiscalDevice device;
    EXPECT_EQ(device.statusText(), kNotAssigned);
    EXPECT_EQ(device.linkErrorText(), kPortBusy);
    EXPECT_TRUE(device.receiptEnabled());
    device.PrintFiscalReceiptFile(order);
    device.PrintDuplicate();
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_FALSE(device.duplicateEnabled());
    // Without lines the warning comes first, device or none.
    device.PrintFiscalReceiptFile(order + 1000);
    EXPECT_EQ(rec->texts(), QStringList{kNoLines});
}

// A refused call does not stop the receipt: `Total`, `CloseReceipt` and `Duplicate` still end the
// journal. Only a refused sale changes the total; with both sales refused it is 0.
TEST_F(FiscalTest, Fp550RefusalsShowTheDeviceTextAndTheReceiptGoesOn) {
    const int order = postTaxableAndExempt();
    useModel("FP550");
    struct Case {
        const char* what;
        QSet<QString> refused;
        QString error;
        QStringList messages;
        double total;
    } cases[] = {
        {"a refused sale leaves its line out of the total",
         {QStringLiteral("Sale")},
         QStringLiteral("Няма хартия"),
         {QStringLiteral("Няма хартия"), QStringLiteral("Няма хартия")},
         0},
        {"a refusal without a text shows nothing", {QStringLiteral("OpenReceipt")}, QString(), {}, 17},
        {"refused total and closing",
         {QStringLiteral("Total"), QStringLiteral("CloseReceipt"), QStringLiteral("Duplicate")},
         QStringLiteral("Грешка 12"),
         {QStringLiteral("Грешка 12"), QStringLiteral("Грешка 12"), QStringLiteral("Грешка 12")},
         17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec->messages.clear();
        // The journal is removed per case, so the call counts cover that case alone. The factory
        // runs when `device` is built, while `c` is still in scope.
        QFile::remove(journal);
        ScopedFactory scripted([&] {
            auto p = std::make_unique<ScriptedPrinter>(journal);
            p->refused = c.refused;
            p->error = c.error;
            return p;
        });
        FiscalDevice device;
        device.PrintFiscalReceiptFile(order);
        device.PrintDuplicate();
        EXPECT_EQ(rec->texts(), c.messages);
        for (const auto& m : rec->messages) EXPECT_EQ(m.caption, kAppTitle);
        EXPECT_DOUBLE_EQ(device.fiscalTotal(), c.total);
        EXPECT_TRUE(device.duplicateEnabled());
        EXPECT_EQ(device.statusText(), kAssigned);
        QStringList calls = journalCalls(journal);
        // Each refusal asks `LastError()` once, but only a non-empty text is shown. That is why
        // the case without a text has one call and no message.
        EXPECT_EQ(calls.removeAll(QStringLiteral("LastError()")),
                  c.messages.size() + (c.error.isEmpty() ? 1 : 0));
        EXPECT_EQ(calls.count(QStringLiteral("AfterSale()")), 2);
        EXPECT_EQ(calls.mid(calls.size() - 3),
                  (QStringList{QStringLiteral("Total(0, 0, \"P\", %1)").arg(c.total),
                               QStringLiteral("CloseReceipt()"), QStringLiteral("Duplicate(1)")}));
    }
}

// An exception from `Sale` leaves `PrintFiscalReceiptFile` uncaught. No further call is made and
// no duplicate is enabled.
TEST_F(FiscalTest, Fp550FailedCallEndsTheReceipt) {
    const int order = postTaxableAndExempt();
    useModel("FP550");
    ScopedFactory scripted([&] {
        auto p = std::make_unique<ScriptedPrinter>(journal);
        p->failing = {QStringLiteral("Sale")};
        return p;
    });
    FiscalDevice device;
    try {
        device.PrintFiscalReceiptFile(order);
        ADD_FAILURE() << "the failed call did not end the receipt";
    } catch (const FiscalDeviceError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Прекъсната връзка с фискалното устройство"));
    }
    EXPECT_FALSE(device.duplicateEnabled());
    EXPECT_EQ(journalCalls(journal), (QStringList{QStringLiteral("OpenLink(2, 9600, 0, 0, 8)"),
                                                  QStringLiteral("OpenReceipt(1, \"3817\", 1)")}));
}

// A disabled device turns receipts off, while an enabled device with no model or another model
// keeps them on but sends nothing. Neither a journal nor an input file appears.
TEST_F(FiscalTest, WithoutTheDeviceOrAModelNothingIsSent) {
    const int order = postTaxableAndExempt();
    struct Case {
        const char* what;
        int enabled;
        QString model;
        bool receipt;
    } cases[] = {
        {"disabled", 0, QStringLiteral("FP550"), false},
        {"no model", 1, QString(), true},
        {"another model", 1, QStringLiteral("FP2000"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        datam->settings.cash.cashDeviceEnabled = c.enabled;
        datam->settings.cash.cashModel = c.model;
        FiscalDevice device;
        EXPECT_EQ(device.receiptEnabled(), c.receipt);
        EXPECT_EQ(device.statusText(), QString());
        // Printing is tried only when the device is enabled, matching `receiptEnabled()`.
        if (c.enabled)
            device.PrintFiscalReceiptFile(order);
        EXPECT_FALSE(device.duplicateEnabled());
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_FALSE(QFile::exists(datecs + QStringLiteral("/zorvan.inp")));
        EXPECT_TRUE(rec->messages.isEmpty());
    }
}

}  // namespace
