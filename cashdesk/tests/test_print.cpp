// The print dialog and the desk printouts of a posted fee invoice: the text-mode pages, the
// desktop printouts as PDF and picture, the RTF invoice, the cash order number given at the
// first cash-order print (also by two desks at once), the remembered print mode and the
// duplicate print of a cash order.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <atomic>
#include <thread>

#include "cashdesk/frminvprnf.h"
#include "cashdesk/invoicertf.h"
#include "cashdesk/printdata.h"
#include "cashdesk/qprint.h"
#include "cashdesk/qzprint.h"
#include "cashdesk/tests/feefixture.h"
#include "foundation/data/datam.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/writeretry.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "tests/support/testsupport.h"

namespace {

using feetest::FeeDeskTest;

// The page of a sheet painted at 110 dpi and saved as a picture (into ZV_SHOTS_DIR when set);
// the number of dark points sampled.
int SavePicture(const PrintSheet& sheet, const QString& name) {
    // The printout is named after the picture, and the page painted below is the printout's own
    // first page.
    auto printout = sheet.printout(name);
    // Dots per metre for 110 dpi: 110 / 0.0254 ≈ 4331, so the picture keeps its physical size.
    const double dpm = 110 / 0.0254;
    // A4 at 110 dpi: 210 mm / 25.4 × 110 ≈ 909 px wide and 297 mm / 25.4 × 110 ≈ 1286 px high.
    QImage page(int(210 / 25.4 * 110), int(297 / 25.4 * 110), QImage::Format_RGB32);
    page.setDotsPerMeterX(int(dpm));
    page.setDotsPerMeterY(int(dpm));
    page.fill(Qt::white);
    {
        QPainter p(&page);
        // A 10 mm margin is about 43 px at 110 dpi.
        const double margin = 10 / 25.4 * 110;
        const QRectF area(margin, margin, page.width() - 2 * margin, page.height() - 2 * margin);
        // paginate returns the page count, and the whole document is expected to fit on one page.
        EXPECT_EQ(printout->paginate(p, area), 1);
        printout->paintPage(p, 0, area);
    }
    QString shots = qEnvironmentVariable("ZV_SHOTS_DIR");
    if (shots.isEmpty())
        shots = testsupport::scratchDir();
    EXPECT_TRUE(page.save(shots + QStringLiteral("/") + name + QStringLiteral(".png")));
    // Samples every second pixel in each direction, about a quarter of the page, and counts those
    // darker than mid-grey.
    int dark = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) dark += qGray(page.pixel(x, y)) < 128;
    return dark;
}

class PrintTest : public FeeDeskTest {
  protected:
    void SetUp() override {
        FeeDeskTest::SetUp();
        // Mode 0 is what a fresh print dialog is expected to open on. The value is global, so
        // every test starts from it.
        RememberedPrintMode = 0;
        // The institution's bank details, which appear as the IBAN and BIC lines when the document
        // names no bank of its own.
        InstitutionConfig.RBankAcc = QStringLiteral("BG11UBBS80021087654321");
        InstitutionConfig.RBankCode = QStringLiteral("UBBSBGSF");
        InstitutionConfig.RBankName = QStringLiteral("ОББ АД");
        InstitutionConfig.RBankBranch = QStringLiteral("клон Тестово");
        fillParties();
    }
    void TearDown() override {
        // Cleared again so a mode chosen in one test does not reach the next.
        RememberedPrintMode = 0;
        FeeDeskTest::TearDown();
    }

    // The parties as the invoice form leaves them for the printouts.
    void fillParties() {
        ClearIO();
        TIO.RInstitution = QStringLiteral("Община Тестово");
        TIO.REkatteName = QStringLiteral("гр. Тестово");
        TIO.RAddress = QStringLiteral("ул. Първа 1");
        TIO.RMol = QStringLiteral("Иван Кметов");
        TIO.RDnom = QStringLiteral("BG000000001");
        TIO.RBulstat = QStringLiteral("000000001");
        TIO.CurUserName = QStringLiteral("Касиер Първи");
        ClearCust();
        TCust.Rcust_Id = person;
        TCust.REGN = feetest::kEgn;
        TCust.RBULSTAT = QStringLiteral("115012340");
        TCust.RVATN = QStringLiteral("BG115012340");
        TCust.RNAME = QStringLiteral("Дунав ЕООД");
        TCust.RNASMENAME = QStringLiteral("гр. Русе");
        TCust.RAddr = QStringLiteral("ул. Главна 1");
        TCust.RMOL = QStringLiteral("Петър Петров");
        // The receiver's date, name, identity card and authorisation, printed as the receiver
        // lines of the invoice.
        TCust.Receiver = {QString(), QStringLiteral("01.03.2026"), QStringLiteral("Мария Петрова"),
                          QStringLiteral("645123456/01.02.2020"), QStringLiteral("12/01.01.2026")};
    }

    // An invoice of a taxable and an exempt row (20.00 + 4.00 VAT and 5.00) with its cash
    // order still unnumbered, or a cash order alone.
    int postDocument(int kindDoc, int paymentKind = kPayCash) {
        TFeeRows rows;
        // Two of the taxable fee and one of the exempt one give the rows 20.00 and 5.00, plus 4.00
        // VAT on the taxable row.
        rows.AddFromTemp(rowOf(feetest::kTaxable, 2));
        rows.AddFromTemp(rowOf(feetest::kExempt, 1));
        // The posting combines the document, the accounts for the kind of document and payment,
        // and the institution's VAT rate.
        TFeePosting posting(document(rows, paymentKind), accounts(kindDoc, paymentKind),
                            InstitutionConfig.RDDSRATE);
        const auto posted = post(posting);
        EXPECT_TRUE(posted.has_value()) << rec->lastText().toStdString();
        // 0 on failure, so later reads find no document and the test fails at its own checks.
        return posted ? posted->orderId : 0;
    }
    QString pkoOf(int orderId) {
        // Trimmed, so an unnumbered document reads as an empty string.
        return text(QStringLiteral("select PKO_NUM from Norders where ORDER_ID = :id"),
                    {{QStringLiteral("id"), orderId}})
            .trimmed();
    }
    // The last number given from counter row CODE 1. A newly drawn cash order number is this plus
    // one.
    int pkoCounter() { return count(QStringLiteral("select NUM from VIDORDER where CODE = 1")); }
    QString dateText() const {
        // The document date as printed: day 1 of the current month in WorkYear.
        return QDate(WorkYear, sys::today().month(), 1).toString(QStringLiteral("dd.MM.yyyy"));
    }

    // A fixed moment passed to the page builders, so the time printed on the tax event line is
    // 09:41.
    const QDateTime now{QDate(2026, 3, 2), QTime(9, 41)};
};

// ---------------------------------------------------------------- text mode

TEST_F(PrintTest, TextModeInvoicePageOfAPostedInvoice) {
    const int id = postDocument(kDocInvoiceAndPko);
    // Dialog kind 0 leaves the payment text to the document's own kind.
    const QStringList page =
        QzInvoicePage(ReadInvoiceDocument(datam->db, id), QStringLiteral("Фактура"), 0, now);
    const QString d = dateText();
    // The two parties share lines, with the supplier column starting at position 38. Totals: 20.00
    // + 5.00 = 25.00, of which 20.00 is taxable at 20 %, so 4.00 VAT and 29.00 to pay.
    const QStringList expected = {
        QStringLiteral("ПОЛУЧАТЕЛ                             ДОСТАВЧИК"),
        QStringLiteral("Дунав ЕООД                            Община Тестово"),
        QStringLiteral("Гр./с. гр. Русе                       гр. Тестово"),
        QStringLiteral("Ул.N: ул. Главна 1                    ул. Първа 1"),
        QStringLiteral("ДДС N: BG115012340                     ДДС N: BG000000001"),
        QStringLiteral("ЕИК/ЕГН 115012340                     ЕИК 000000001"),
        QStringLiteral("Банка:                                IBAN BG11UBBS80021087654321"),
        QStringLiteral("Банкова с-ка N:                       BIC UBBSBGSF"),
        QStringLiteral("МОЛ: Петър Петров                     Банка: ОББ АД"),
        QStringLiteral("                                      клон Тестово"),
        QStringLiteral("                                      МОЛ. Иван Кметов"),
        QStringLiteral("Място на сделката: гр. Тестово"),
        QString(),
        QStringLiteral("                       ФАКТУРА 0000000123/%1").arg(d),
        QStringLiteral("                                  ОРИГИНАЛ"),
        QString(),
        QStringLiteral("Наименование на стоката или услугата    М-ка      Кол.    Ед.цена   Стойност"),
        QString(76, QLatin1Char('-')),
        QStringLiteral("Ползване на зала                          Бр      2.00      10.00      20.00"),
        QStringLiteral("Скица                                     Бр      1.00       5.00       5.00"),
        QString(76, QLatin1Char('-')),
        QStringLiteral("Основание за прилагане: чл. 45 от ЗДДС"),
        QStringLiteral("Забележка: бележка"),
        QStringLiteral("                                                         Сума:         25.00"),
        QStringLiteral("                                                Данъчна основа         20.00"),
        QStringLiteral("                                                         ДДС %         20.00"),
        QStringLiteral("                                                 Начислен ДДС:          4.00"),
        QStringLiteral("                                               Сума за плащане         29.00"),
        QStringLiteral("Начин на плащане: В брой"),
        QStringLiteral("Словом: ") + SumInWords(29),
        QStringLiteral("Дата на данъчно събитие: %1 [09:41ч.]").arg(d),
        QString(),
        QStringLiteral("Получател: Мария Петрова"),
        QStringLiteral("Л.К.N:/дата: 645123456/01.02.2020"),
        QStringLiteral("Пълном.N:/дата: 12/01.01.2026"),
        QString(),
        QStringLiteral("Получил:......                        Съставил: Касиер Първи"),
        QStringLiteral("         \\Подпис\\                              \\Подпис\\"),
    };
    EXPECT_EQ(page, expected) << page.join(QLatin1Char('\n')).toStdString();
    // Each line must fit the text page width.
    for (const QString& line : page) EXPECT_LE(line.size(), kQzPageWidth) << line.toStdString();
}

// The invoice prints every line of its document but the VAT line, whether or not the module that
// posted it gave the line a unit of measure.
TEST_F(PrintTest, InvoiceLinesLeaveOutOnlyTheVatLine) {
    const int id = postDocument(kDocInvoiceAndPko);
    // Two fee lines plus the VAT line.
    ASSERT_EQ(
        count(QStringLiteral("select count(*) from Oper where ORDER_ID = :id"), {{QStringLiteral("id"), id}}),
        3);
    // AMOUNT = 1 selects the exempt line. Clearing its unit shows a line without a unit is still
    // read.
    exec(QStringLiteral("update Oper set MEASURE = null where ORDER_ID = :id and AMOUNT = 1"),
         {{QStringLiteral("id"), id}});
    const PrintDocument doc = ReadInvoiceDocument(datam->db, id);
    // Still two lines, so a missing unit does not hide a line.
    ASSERT_EQ(doc.lines.size(), 2u);
    EXPECT_EQ(doc.lines[0].osn.trimmed(), QStringLiteral("Ползване на зала"));
    EXPECT_EQ(doc.lines[1].osn.trimmed(), QStringLiteral("Скица"));
    EXPECT_TRUE(doc.lines[1].measure.trimmed().isEmpty());
}

TEST_F(PrintTest, TextModeCashOrderHeadingByPaymentKindAndItsReceipt) {
    struct Case {
        int paymentKind;
        QString heading;
    };
    for (const Case& c : {Case{kPayCash, QStringLiteral("ПРИХОДЕН КАСОВ ОРДЕР N:")},
                          Case{kPayBank, QStringLiteral("КВИТАНЦИЯ N:")}}) {
        SCOPED_TRACE(c.paymentKind);
        // A cash order alone is numbered when it is posted, so its number is already present.
        const int id = postDocument(kDocPkoOnly, c.paymentKind);
        const PrintDocument doc = ReadOrderDocument(datam->db, id);
        ASSERT_FALSE(doc.pkoNum.trimmed().isEmpty());
        const QStringList page = QzOrderPage(doc, c.paymentKind, now);
        // The number as printed: the order number, " /" and the document date.
        const QString number = doc.pkoNum.trimmed() + QStringLiteral(" /") + dateText();
        // The order's own heading comes first; the receipt's follows.
        ASSERT_FALSE(page.filter(number).isEmpty());
        EXPECT_EQ(page.filter(number).first().trimmed(), c.heading + QStringLiteral(" ") + number);
        // Every line of the document, the VAT line included, and the receipt below.
        EXPECT_EQ(doc.lines.size(), 3u);
        EXPECT_TRUE(page.contains(QStringLiteral("Внесена сума 29.00 лв на дата ") + dateText()));
        EXPECT_TRUE(page.contains(QStringLiteral("Словом: ") + SumInWords(29)));
        // For a bank payment the heading itself reads "КВИТАНЦИЯ N:", so the filter finds the
        // heading and the receipt (2). For cash it finds only the receipt (1).
        EXPECT_EQ(page.filter(QStringLiteral("КВИТАНЦИЯ N: ") + number).size(),
                  c.paymentKind == kPayCash ? 1 : 2);
        // The payer appears once on the order and once on its receipt.
        EXPECT_EQ(page.filter(QStringLiteral("ВНОСИТЕЛ Дунав ЕООД")).size(), 2);
        EXPECT_LE(page.size(), kQzPageLines);
    }
}

// ---------------------------------------------------------------- desktop printouts

// The invoice on paper: written as PDF, and its page painted as a picture to look at.
TEST_F(PrintTest, DesktopInvoiceAsPdfAndPicture) {
    const int id = postDocument(kDocInvoiceAndPko);
    TQinvoiceF form;
    form.orderId = id;
    form.caption = QStringLiteral("Фактура");
    // sheet() builds the printout from the posted document read by its orderId.
    const PrintSheet sheet = form.sheet();
    for (const QString& t :
         {QStringLiteral("ФАКТУРА  N: 0000000123"), QStringLiteral("ОРИГИНАЛ"), QStringLiteral("Дунав ЕООД"),
          QStringLiteral("Община Тестово"), QStringLiteral("ЕИК 000000001 ДДС N: BG000000001"),
          QStringLiteral("Ползване на зала"), QStringLiteral("20.00"), QStringLiteral("29.00"),
          QStringLiteral("20.00%"), SumInWords(29), QStringLiteral("В брой"),
          QStringLiteral("IBAN: BG11UBBS80021087654321")})
        EXPECT_TRUE(sheet.contains(t)) << t.toStdString();

    const QString dir = testsupport::scratchDir();
    const QString pdf = dir + QStringLiteral("/invoice.pdf");
    ASSERT_TRUE(form.PrintToPdf(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Page objects are followed by a newline, carriage return or space. Counting those three forms
    // skips "/Type /Pages", and exactly one page is expected.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1)
        << "one page";

    // More than 2000 dark samples shows the texts were painted, not just a blank page.
    EXPECT_GT(SavePicture(sheet, QStringLiteral("print_invoice")), 2000) << "the page has its texts";
}

TEST_F(PrintTest, InvoiceBankAndPaymentTexts) {
    const int id = postDocument(kDocInvoiceAndPko);
    // Bank 7 carries its own IBAN, BIC and payment code.
    exec(
        QStringLiteral("insert into Banks (ID, BANK, ADDR, BIC, IBAN, PAYCODE) values (7, 'Банка ДСК', "
                       "'гр. София', 'STSABGSF', 'BG22STSA93000012345678', '442100')"));
    struct Case {
        const char* what;
        int bankId;
        int kindPayment;  // as stored on the document
        int dialogKind;
        QString iban, bic, payment;
    };
    // Bank 0 falls back to the institution's account. Bank 7 gives its own IBAN, and its BIC is
    // followed by "ВП:" and the payment code. Kind 3 has no payment text of its own, so the
    // dialog's kind 1 supplies it.
    const std::vector<Case> cases = {
        {"the institution's account", 0, 0, 0, QStringLiteral("BG11UBBS80021087654321"),
         QStringLiteral("UBBSBGSF"), QStringLiteral("В брой")},
        {"the document's bank", 7, 1, 0, QStringLiteral("BG22STSA93000012345678"),
         QStringLiteral("STSABGSF ВП:442100"), QStringLiteral("Платежно нареждане")},
        {"a kind without a text takes the dialog's", 0, 3, 1, QStringLiteral("BG11UBBS80021087654321"),
         QStringLiteral("UBBSBGSF"), QStringLiteral("Платежно нареждане")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changes the stored document between cases, so each read sees that case's bank and kind.
        exec(QStringLiteral("update Norders set BANK_ID = :b, KINDPAIMENT = :k where ORDER_ID = :id"),
             {{QStringLiteral("b"), c.bankId},
              {QStringLiteral("k"), c.kindPayment},
              {QStringLiteral("id"), id}});
        const PrintDocument doc = ReadInvoiceDocument(datam->db, id);
        const PrintSheet sheet = InvoiceSheet(doc, QStringLiteral("Фактура"), c.dialogKind, now);
        EXPECT_TRUE(sheet.contains(QStringLiteral("IBAN: ") + c.iban));
        EXPECT_TRUE(sheet.contains(QStringLiteral("BIC: ") + c.bic));
        EXPECT_TRUE(sheet.contains(c.payment));
        // The text page makes the same choices as the desktop sheet. Its IBAN line appears once.
        const QStringList page = QzInvoicePage(doc, QStringLiteral("Фактура"), c.dialogKind, now);
        EXPECT_TRUE(page.contains(QStringLiteral("Начин на плащане: ") + c.payment));
        EXPECT_EQ(page.filter(QStringLiteral("IBAN ") + c.iban).size(), 1);
    }
}

TEST_F(PrintTest, DesktopCashOrderWithOneOrTwoReceipts) {
    const int id = postDocument(kDocPkoOnly);
    const PrintDocument doc = ReadOrderDocument(datam->db, id);
    const QString number = doc.pkoNum.trimmed() + QStringLiteral(" /") + dateText();
    // TQorderF lays out the order with one receipt and TQorder2F with two.
    TQorderF one;
    one.orderId = id;
    TQorder2F two;
    two.orderId = id;
    const PrintSheet a = one.sheet();
    const PrintSheet b = two.sheet();
    EXPECT_TRUE(a.contains(QStringLiteral("ПРИХОДЕН КАСОВ ОРДЕР N: ") + number));
    EXPECT_EQ(a.texts().count(QStringLiteral("КВИТАНЦИЯ N: ") + number), 1);
    EXPECT_EQ(b.texts().count(QStringLiteral("КВИТАНЦИЯ N: ") + number), 2);
    EXPECT_TRUE(a.contains(QStringLiteral("Община Тестово  гр. Тестово")));
    EXPECT_TRUE(a.contains(QStringLiteral("ул. Първа 1 ЕИК 000000001 ДДС N: BG000000001")));
    // The two layouts differ in punctuation and spacing, so each is checked against its own text.
    EXPECT_TRUE(b.contains(QStringLiteral("ул. Първа 1 ЕИК 000000001 ДДС.N: BG000000001")));
    EXPECT_TRUE(a.contains(QStringLiteral("ДДС N: BG115012340 ЕИК/ЕГН: 115012340 ")));
    EXPECT_TRUE(b.contains(QStringLiteral("ДДС N: BG115012340 ЕИК/ЕГН:115012340 ")));
    EXPECT_TRUE(a.contains(QStringLiteral("Общо внесена сума 29.00 лв на дата ") + dateText()));
    // The running lines text of the receipt, with its Latin "K" and "E".
    EXPECT_TRUE(
        a.texts()
            .filter(QStringLiteral("Kол.2, Eд.цена: 10.00, Стойност: 20.00, Основание: Ползване на зала"))
            .size() == 1);
    const QString pdf = testsupport::scratchDir() + QStringLiteral("/order2.pdf");
    EXPECT_TRUE(two.PrintToPdf(pdf));
    EXPECT_GT(SavePicture(b, QStringLiteral("print_order2")), 2000);
}

TEST_F(PrintTest, DesktopPrintoutsTakeTheWinPrintFontWhenItIsSet) {
    // Without a setting, desktop printouts use DejaVu Sans.
    EXPECT_EQ(WinPrintoutFont().family(), QStringLiteral("DejaVu Sans"));
    FontSettings font;
    font.name = QStringLiteral("DejaVu Serif");
    font.size = 10;
    // Style bits 1 and 2 give bold and italic, as the checks below show.
    font.style = 1 | 2;
    datam->settings.winPrintFont = font;
    // An empty document is enough, since only the sheet's font is checked.
    const PrintSheet sheet = OrderSheet(PrintDocument{}, 0, 1, now);
    EXPECT_EQ(sheet.font.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(sheet.font.pointSize(), 10);
    EXPECT_TRUE(sheet.font.bold());
    EXPECT_TRUE(sheet.font.italic());
    // The setting is shared, so it is cleared before other tests run.
    datam->settings.winPrintFont.reset();
}

// ---------------------------------------------------------------- RTF invoice

TEST_F(PrintTest, RtfInvoiceFilledWithItsVariablesAndOpened) {
    const int id = postDocument(kDocInvoiceAndPko);
    const QString dir = testsupport::scratchDir() + QStringLiteral("/rtfinvoice");
    // Starts from an empty folder, so the template is certainly absent for the first call.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);

    // Without the template: the warning and nothing written.
    EXPECT_FALSE(PrintInvoiceRtf(datam->db, id, QStringLiteral("Фактура"), 0, dir));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Не намирам файл invoiceprn.rtf за създаване на фактура"));
    EXPECT_TRUE(rec->openedDocuments.isEmpty());

    // The template from the source tree, copied where PrintInvoiceRtf looks for it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/invoiceprn.rtf"),
                            dir + QStringLiteral("/invoiceprn.rtf")));
    rtf::TemplateFiller f;
    // Fills the template variables without writing a file, so each value can be checked by name.
    FillInvoiceRtf(f, datam->db, id, QStringLiteral("Фактура"), 0);
    const std::vector<std::pair<const char*, QString>> values = {
        {"cinst", QStringLiteral("Община Тестово")},
        {"cInstBulanddnom", QStringLiteral("ЕИК 000000001 ДДС N: BG000000001")},
        {"cPol", QStringLiteral("Дунав ЕООД")},
        {"cBul", QStringLiteral("115012340")},
        {"cdnom", QStringLiteral("BG115012340")},
        {"zh1", QStringLiteral("Мария Петрова")},
        {"zlk", QStringLiteral("645123456/01.02.2020")},
        {"zudonum", QStringLiteral("12/01.01.2026")},
        {"Qfaq", QStringLiteral("ФАКТУРА")},
        {"zBankAcc", QStringLiteral("BG11UBBS80021087654321")},
        {"sslovom", SumInWords(29)},
        {"kindpay", QStringLiteral("В брой")},
        {"zUserName", QStringLiteral("Касиер Първи")},
    };
    for (const auto& [name, value] : values) EXPECT_EQ(f.value(QString::fromLatin1(name)), value) << name;
    // The order date is followed by " [" and the time, which depends on the clock, so only the
    // start is compared.
    EXPECT_TRUE(f.value(QStringLiteral("zOrder_date")).startsWith(dateText() + QStringLiteral(" [")));

    // Writes invoiceprn.doc next to the template and opens it through the recorder.
    ASSERT_TRUE(PrintInvoiceRtf(datam->db, id, QStringLiteral("Фактура"), 0, dir));
    ASSERT_EQ(rec->openedDocuments.size(), 1);
    QFile out(rec->openedDocuments.front());
    EXPECT_TRUE(out.fileName().endsWith(QStringLiteral("invoiceprn.doc")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray doc = out.readAll();
    // Template tags are written between "<<" and ">>", so none may be left.
    EXPECT_FALSE(doc.contains("<<")) << "every tag filled";
    for (const QString& t : {QStringLiteral("Дунав ЕООД"), QStringLiteral("Ползване на зала"),
                             QStringLiteral("0000000123"), SumInWords(29)})
        EXPECT_TRUE(doc.contains(rtf::encodeText(t))) << t.toStdString();

    // A payment kind of 4 keeps the empty text: a second entry of a name is not used.
    exec(QStringLiteral("update Norders set KINDPAIMENT = 4 where ORDER_ID = :id"),
         {{QStringLiteral("id"), id}});
    rtf::TemplateFiller g;
    FillInvoiceRtf(g, datam->db, id, QStringLiteral("Фактура"), 0);
    EXPECT_EQ(g.value(QStringLiteral("kindpay")), QString());
}

// ---------------------------------------------------------------- the cash order number

TEST_F(PrintTest, InvoiceTakesItsCashOrderNumberOnceAndACashOrderKeepsItsOwn) {
    const int invoice = postDocument(kDocInvoiceAndPko);
    const int order = postDocument(kDocPkoOnly);
    // A cash order alone is numbered at posting, while the invoice waits for its first cash-order
    // print.
    const QString orderNumber = pkoOf(order);
    ASSERT_FALSE(orderNumber.isEmpty());
    EXPECT_TRUE(pkoOf(invoice).isEmpty());

    const int before = pkoCounter();
    // The first call draws the next counter value and writes it to the invoice.
    const QString first = AssignFirstPkoNumber(datam->trWrite, invoice);
    EXPECT_EQ(first, QString::number(before + 1));
    EXPECT_EQ(pkoOf(invoice), first);
    // A second call returns the stored number without drawing again.
    EXPECT_EQ(AssignFirstPkoNumber(datam->trWrite, invoice), first);
    // A document that already has a number keeps it, and the counter does not move.
    EXPECT_EQ(AssignFirstPkoNumber(datam->trWrite, order), orderNumber);
    // The three calls together advance the counter by one.
    EXPECT_EQ(pkoCounter(), before + 1);
    EXPECT_EQ(pkoOf(order), orderNumber);
    // Each call leaves the write transaction closed.
    EXPECT_FALSE(datam->trWrite.isActive());
}

// Another desk wrote the number between this desk's reading and writing: this desk's write
// takes nothing, its drawn number goes back, and it prints the other desk's number.
TEST_F(PrintTest, CashOrderNumberWrittenMeanwhileByAnotherDeskIsReadAgain) {
    const int invoice = postDocument(kDocInvoiceAndPko);
    const int before = pkoCounter();
    // A second connection that stands in the place of another desk.
    fb::Database other;
    other.open(testsupport::connectParams(dbPath));
    // The third argument runs between this desk's reading and writing. Here it commits '777' from
    // the other connection in that gap.
    const QString mine = AssignFirstPkoNumber(datam->trWrite, invoice, [&] {
        fb::Transaction tr(other, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::Query q(tr, QStringLiteral("update Norders set PKO_NUM = '777' where ORDER_ID = :id"));
        q.bind(QStringLiteral("id"), invoice).exec();
        tr.commit();
    });
    EXPECT_EQ(mine, QStringLiteral("777"));
    EXPECT_EQ(pkoOf(invoice), QStringLiteral("777"));
    // The counter is back where it started, so the number drawn by this desk was not kept.
    EXPECT_EQ(pkoCounter(), before) << "this desk's number went back";
    EXPECT_FALSE(datam->trWrite.isActive());
}

// Two desks press "ПКО" for one invoice at the same moment: one number is given, and both
// print it.
TEST_F(PrintTest, TwoDesksAtOnceGiveTheCashOrderNumberOnce) {
    const int invoice = postDocument(kDocInvoiceAndPko);
    const int before = pkoCounter();
    // Both threads wait here until both have connected, so their calls overlap.
    std::atomic<int> ready{0};
    QString numbers[2];
    std::string failures[2];
    auto desk = [&](int i) {
        try {
            // Each desk has its own connection and write transaction, as two desks would.
            fb::Database db;
            db.open(testsupport::connectParams(dbPath));
            fb::Transaction write(db);
            ++ready;
            while (ready < 2) std::this_thread::yield();
            numbers[i] = AssignFirstPkoNumber(write, invoice);
        } catch (const std::exception& e) {
            failures[i] = e.what();
        }
    };
    std::thread a(desk, 0), b(desk, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures[0], std::string());
    EXPECT_EQ(failures[1], std::string());
    // One number drawn in all, and both desks return it.
    EXPECT_EQ(numbers[0], QString::number(before + 1));
    EXPECT_EQ(numbers[1], numbers[0]);
    EXPECT_EQ(pkoOf(invoice), numbers[0]);
    EXPECT_EQ(pkoCounter(), before + 1);
}

// The number cannot be written (another desk holds the document past the wait): the error is
// passed on, nothing is written and nothing is printed.
TEST_F(PrintTest, CashOrderNumberThatCannotBeWrittenPrintsNothing) {
    const int invoice = postDocument(kDocInvoiceAndPko);
    const int before = pkoCounter();
    fb::Database other;
    other.open(testsupport::connectParams(dbPath));
    fb::Transaction holder(other, fb::Isolation::ReadCommittedNoWait);
    holder.start();
    // A no-change update that locks the invoice row in the other transaction until it is rolled
    // back.
    fb::Query hold(holder, QStringLiteral("update Norders set NOTES = NOTES where ORDER_ID = :id"));
    hold.bind(QStringLiteral("id"), invoice).exec();

    // One attempt with a one-second lock wait and no pause, so the locked write fails quickly. The
    // policy holds while shortWait is in scope.
    fb::RetryPolicy policy;
    policy.attempts = 1;
    policy.lockTimeoutSeconds = 1;
    policy.turnMs = 0;
    fb::ScopedRetryPolicy shortWait(policy);
    // A preview mode, so a PkoClick that got as far as printing would show a dialog.
    RememberedPrintMode = kPrintWinPreview;
    TfrmInvPrnF f(invoice, 1, kPayCash, QStringLiteral("Фактура"), kDocInvoiceAndPko, 0);
    rec->shownDialogs.clear();
    // The database error reaches the caller, and no preview is shown.
    EXPECT_THROW(f.PkoClick(), fb::Error);
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
    EXPECT_FALSE(datam->trWrite.isActive());
    // Releases the lock before checking that no number was written.
    holder.rollback();
    EXPECT_TRUE(pkoOf(invoice).isEmpty());
    EXPECT_EQ(pkoCounter(), before);
}

// ---------------------------------------------------------------- the dialog

TEST_F(PrintTest, PrintModeIsRememberedAndChoosesWhatIsPrinted) {
    const int invoice = postDocument(kDocInvoiceAndPko);
    {
        TfrmInvPrnF f(invoice, 1, kPayCash, QStringLiteral("Фактура"), kDocInvoiceAndPko, 0);
        // Mode 0, the value SetUp gives the remembered mode.
        EXPECT_TRUE(f.rgPrintMode->button(0)->isChecked());
        EXPECT_TRUE(f.btnPko->isEnabled());
        // Choosing a mode stores it at once in the remembered mode.
        f.rgPrintMode->button(kPrintTwoInvoices)->click();
        EXPECT_EQ(RememberedPrintMode, kPrintTwoInvoices);
        // "ПКО" in this mode prints nothing but gives the invoice its number.
        rec->shownDialogs.clear();
        f.btnPko->click();
        EXPECT_TRUE(rec->shownDialogs.isEmpty());
        // Even though nothing is printed in this mode, the invoice now has its cash order number.
        EXPECT_FALSE(pkoOf(invoice).isEmpty());
    }
    {
        TfrmInvPrnF f(invoice, 1, kPayCash, QStringLiteral("Фактура"), kDocInvoiceAndPko, 1);
        // A new dialog opens on the mode remembered from the first one.
        EXPECT_TRUE(f.rgPrintMode->button(kPrintTwoInvoices)->isChecked());
        EXPECT_FALSE(f.btnPko->isEnabled());
        f.rgPrintMode->button(kPrintTwoReceipts)->click();
        // "Фактура" in the mode of two receipts prints nothing.
        rec->shownDialogs.clear();
        f.btnInvoice->click();
        EXPECT_TRUE(rec->shownDialogs.isEmpty());
        EXPECT_TRUE(rec->openedDocuments.isEmpty());
        // The other modes show their previews.
        f.rgPrintMode->button(kPrintDosPreview)->click();
        f.btnInvoice->click();
        f.rgPrintMode->button(kPrintWinPreview)->click();
        f.btnInvoice->click();
        // One preview each for the two preview modes.
        EXPECT_EQ(rec->shownDialogs.size(), 2) << rec->shownDialogs.join(QLatin1Char('|')).toStdString();
    }
    // The last mode chosen is the one remembered.
    EXPECT_EQ(RememberedPrintMode, kPrintWinPreview);
}

TEST_F(PrintTest, DuplicatePrintOfACashOrder) {
    const int order = postDocument(kDocPkoOnly);
    const QString number = pkoOf(order);
    TfrmDublirPrnF f;
    EXPECT_TRUE(f.edNumber->text().isEmpty());
    EXPECT_EQ(f.edDate->date(), sys::today());
    // The number field accepts at most 10 characters.
    EXPECT_EQ(f.edNumber->maxLength(), 10);

    // Not on that date, and not that number.
    f.edNumber->setText(number);
    // The right number on a wrong date, day 2 instead of day 1.
    f.edDate->setDate(QDate(WorkYear, sys::today().month(), 2));
    rec->shownDialogs.clear();
    f.btnPrint->click();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Няма такъв номер ПКО за избраната дата"));
    // An appended digit gives a number that does not exist on the right date.
    f.edNumber->setText(number + QStringLiteral("9"));
    f.edDate->setDate(QDate(WorkYear, sys::today().month(), 1));
    rec->messages.clear();
    f.btnPrint->click();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Няма такъв номер ПКО за избраната дата"));
    EXPECT_TRUE(rec->shownDialogs.isEmpty());

    // Found: the parties are read again and the cash order with two receipts is previewed.
    ClearCust();
    ClearIO();
    f.edNumber->setText(number);
    // Choice 1 is the cash order with two receipts.
    f.rgChoice->button(1)->click();
    rec->messages.clear();
    f.btnPrint->click();
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    EXPECT_EQ(rec->shownDialogs.size(), 1);
    EXPECT_EQ(TCust.RNAME, QStringLiteral("Дунав ЕООД"));
    EXPECT_EQ(TCust.Rcust_Id, person);
    EXPECT_EQ(TIO.RInstitution, QStringLiteral("Община Тестово"));
}

}  // namespace
