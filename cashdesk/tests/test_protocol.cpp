// The annulment protocol: the row its window writes (and the refusals that write nothing), the
// printout of a protocol found again by its pair of rows, and the windows as a user works them.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>

#include "cashdesk/annulprotocol.h"
#include "cashdesk/frmprotokol.h"
#include "cashdesk/frmreversal.h"
#include "cashdesk/qproto.h"
#include "cashdesk/tests/feefixture.h"
#include "foundation/data/datam.h"
#include "persons/frmrefregisters.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "tests/support/testsupport.h"

namespace {

using feetest::FeeDeskTest;

// Fixture for the protocol tests. On top of the fee desk it sets the institution's bank and
// identity values that the printout shows. It also sets the protocol number range to 7..100 and
// inserts the pair of register rows that every test works on. Because the range starts at 7, the
// first protocol any test writes is numbered 0000000007.
class ProtocolTest : public FeeDeskTest {
  protected:
    // The institution values set here are the ones PrintoutOfAProtocol expects to find on the
    // sheet.
    void SetUp() override {
        FeeDeskTest::SetUp();
        InstitutionConfig.RBankAcc = QStringLiteral("BG11UBBS80021087654321");
        InstitutionConfig.RBankCode = QStringLiteral("UBBSBGSF");
        InstitutionConfig.RBankName = QStringLiteral("ОББ АД");
        InstitutionConfig.RBankBranch = QStringLiteral("клон Тестово");
        InstitutionConfig.RBulstat = QStringLiteral("000000001");
        InstitutionConfig.RDnom = QStringLiteral("BG000000001");
        exec(QStringLiteral("update CFG set PROTFROMNUM = 7, PROTTONUM = 100"));
        // The reversed row is kind 20, valid, with +17.00, dated in month 3. The replacing row is
        // kind 22, not valid, with −17.00, dated in month 5; that month 5 is the month a saved
        // protocol takes.
        oldRow = addRow(20, QStringLiteral("0000000123"), QDate(WorkYear, 3, 10), 1, 17, 1);
        newRow = addRow(22, QStringLiteral("0000000124"), QDate(WorkYear, 5, 4), 0, -17, 1);
    }

    // A register row of the fee desk's person: items 15.00 of which 10.00 taxed at 20 %.
    int addRow(int viddoc, const QString& number, QDate date, int valid, double total, int kindPayment) {
        // Items, VAT and base take the sign of total, so a negative total gives −15/−2/−10,
        // mirroring the positive row. One date fills both INVDATE and DATE_R. The person's number
        // goes into EGN and DNOM, and the person's id into both SUPPID and CUST_ID. ISPAID is
        // always 1 here.
        exec(
            QStringLiteral(
                "insert into Invoices (ONR, ORDER_ID, NY, NM, MASTERDEAL, VIDDOCID, DANTYPE, INVNUM, "
                "INVDATE, "
                "REGNUM, DATE_R, EGN, SUPPID, SUPPNAME, DNOM, BULSTAT, VATN, CUST_ID, AMOUNT_ITEMS, "
                "AMOUNT_DDS, "
                "AMOUNT_TOTAL, AMOUNT_DDS_BASE, DDSRATE, OSN, ISVALID, ISPAID, KINDPAYMENT) values ('00', 5, "
                ":ny, :nm, 0, :vd, '01', :num, :d, 'F12/26', :d, :egn, :cust, 'Дунав ЕООД', :egn, "
                "'115012340', "
                "'BG115012340', :cust, :items, :vat, :total, :base, 20, 'Такси', :valid, 1, :kp)"),
            {{"ny", WorkYear},
             {"nm", date.month()},
             {"vd", viddoc},
             {"num", number},
             {"d", date},
             {"egn", feetest::kEgn},
             {"cust", person},
             {"items", total < 0 ? -15.0 : 15.0},
             {"vat", total < 0 ? -2.0 : 2.0},
             {"total", total},
             {"base", total < 0 ? -10.0 : 10.0},
             {"valid", valid},
             {"kp", kindPayment}});
        // The new row's ID is read as the largest ID, which holds only while nothing else inserts
        // into Invoices during the test.
        return count(QStringLiteral("select max(ID) from Invoices"));
    }
    // Protocols are the Invoices rows of kind 23; the other kinds used in this file are 20 for the
    // reversed row and 22 for the replacing one.
    int protocols() { return count(QStringLiteral("select count(*) from Invoices where VIDDOCID = 23")); }
    // The column name is spliced into the SQL text because identifiers cannot be bound; only the
    // row id is a parameter.
    fb::Value col(int id, const char* column) {
        return desk->scalar(
            QStringLiteral("select %1 from Invoices where ID = :id").arg(QLatin1String(column)),
            {{QStringLiteral("id"), id}});
    }
    // Looks up the protocol of the ordered pair (reversed row first) in a short read transaction,
    // then builds the sheet from that id after the commit. Given the pair the other way round, the
    // lookup names no protocol (0 in the reversal tests) and the sheet is the empty form.
    PrintSheet sheetOfPair(int oldId, int newId) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        TQprotoF form;
        form.protocolId = FindProtocol(tr, oldId, newId);
        tr.commit();
        return form.sheet();
    }

    // Ids of the reversed and the replacing row, set by SetUp for each test.
    int oldRow = 0, newRow = 0;
};

// ---------------------------------------------------------------- the row of the window

TEST_F(ProtocolTest, SaveWritesTheRowOfThePairOrRefusesAndWritesNothing) {
    // The date the user sets over the window's default of today; a saved row must carry it in both
    // INVDATE and DATE_R.
    const QDate chosen(WorkYear, 6, 2);
    // One row per case. before adjusts the configuration before the window opens. missingOld and
    // missingNew swap in the id 9999, which no row of this fixture has. refusal is the expected
    // warning text, and number is the expected protocol number.
    struct Case {
        const char* what;
        std::function<void()> before;
        bool missingOld, missingNew;
        QString basis;
        QString refusal;  // empty: the row is written
        QString number;
    } cases[] = {
        {"the basis trimmed",
         {},
         false,
         false,
         QStringLiteral("  грешен получател  "),
         {},
         QStringLiteral("0000000007")},
        {"with the office prefix",
         [] { InstitutionConfig.rInvFormChar = QStringLiteral("ПР"); },
         false,
         false,
         QStringLiteral("грешна сума"),
         {},
         QStringLiteral("ПР00000007")},
        {"the range used up",
         [this] { exec(QStringLiteral("update CFG set PROTFROMNUM = 9, PROTTONUM = 8")); },
         false,
         false,
         QStringLiteral("x"),
         protocoltexts::kBadProtocolNumber,
         {}},
        // A prefix that leaves no room for the number gives no valid number.
        {"a prefix too long",
         [] { InstitutionConfig.rInvFormChar = QStringLiteral("ПРОТОКОЛ-А"); },
         false,
         false,
         QStringLiteral("x"),
         protocoltexts::kBadProtocolNumber,
         {}},
        {"the reversed row gone",
         {},
         true,
         false,
         QStringLiteral("x"),
         QStringLiteral("Документът не е намерен"),
         {}},
        {"the replacing row gone",
         {},
         false,
         true,
         QStringLiteral("x"),
         QStringLiteral("Документът не е намерен"),
         {}},
    };
    // Each case starts from no protocols, the range 7..100 and no prefix, so every case that
    // writes draws number 7. The prefix is cleared before before runs, so a case can still set its
    // own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("delete from Invoices where VIDDOCID = 23"));
        exec(QStringLiteral("update CFG set PROTFROMNUM = 7, PROTTONUM = 100"));
        InstitutionConfig.rInvFormChar.clear();
        if (c.before)
            c.before();
        // Messages are cleared per case, so the check for exactly one warning counts only this
        // case's.
        rec->messages.clear();
        TfrmProtokolF w(c.missingOld ? 9999 : oldRow, c.missingNew ? 9999 : newRow);
        // Print stays disabled until a row has been written, and the date field opens on today.
        EXPECT_FALSE(w.btnPrint->isEnabled());
        EXPECT_EQ(w.edDate->date(), sys::today());
        w.edOsn->setText(c.basis);
        w.edDate->setDate(chosen);
        // SaveClick must end its write transaction whether it writes or refuses.
        w.SaveClick();
        EXPECT_FALSE(datam->trWrite.isActive());
        // A refusal shows exactly one warning box with the fixed caption and writes no row. The
        // number field stays empty and Print stays disabled, so an unsaved protocol cannot be
        // printed.
        if (!c.refusal.isEmpty()) {
            ASSERT_EQ(rec->messages.size(), 1);
            EXPECT_EQ(rec->messages[0].caption, QStringLiteral("Внимание"));
            EXPECT_EQ(rec->messages[0].text, c.refusal);
            EXPECT_EQ(protocols(), 0);
            EXPECT_FALSE(w.btnPrint->isEnabled());
            EXPECT_TRUE(w.edNumber->text().isEmpty());
            continue;
        }
        // On failure, the text of the unexpected message is printed.
        EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
        // The number is ten characters. With no prefix it is 7 padded with zeros. With the
        // two-letter prefix, eight digits remain: the prefix plus 00000007. A ten-character prefix
        // leaves no digits, which is why that case is refused.
        EXPECT_EQ(w.edNumber->text(), c.number);
        EXPECT_TRUE(w.btnPrint->isEnabled());
        ASSERT_EQ(protocols(), 1);
        // Exactly one protocol exists at this point, so count() doubles as a read of its ID.
        const int id = count(QStringLiteral("select ID from Invoices where VIDDOCID = 23"));
        // The protocol copies the party and the positive amounts of the reversed row (15.00, 2.00,
        // 17.00, base 10.00), although the replacing row holds negative ones. It has no register
        // number and no supplier id, and it is valid, unpaid and unsent. It names both rows by
        // number, date and id.
        const std::pair<const char*, QVariant> expected[] = {
            {"ONR", QStringLiteral("00")},
            {"ORDER_ID", 0},
            {"NY", WorkYear},
            {"NM", 5},  // the replacing row's month
            {"MASTERDEAL", 3},
            {"DANTYPE", QStringLiteral("09")},
            {"INVNUM", c.number},
            {"INVDATE", chosen},
            {"DATE_R", chosen},
            {"REGNUM", QString()},
            {"EGN", feetest::kEgn},
            {"SUPPID", 0},
            {"SUPPNAME", QStringLiteral("Дунав ЕООД")},
            {"BULSTAT", QStringLiteral("115012340")},
            {"VATN", QStringLiteral("BG115012340")},
            {"CUST_ID", person},
            {"KINDPAYMENT", 1},
            {"AMOUNT_ITEMS", 15.0},
            {"AMOUNT_DDS", 2.0},
            {"AMOUNT_TOTAL", 17.0},
            {"AMOUNT_DDS_BASE", 10.0},
            {"DDSRATE", 20.0},
            {"OSN", c.basis.trimmed()},
            {"ISVALID", 1},
            {"ISPAID", 0},
            {"ISSENT", 0},
            {"OLDINVNUM", QStringLiteral("0000000123")},
            {"OLDINVDATE", QDate(WorkYear, 3, 10)},
            {"OLDINV_ID", oldRow},
            {"NEWINVNUM", QStringLiteral("0000000124")},
            {"NEWINVDATE", QDate(WorkYear, 5, 4)},
            {"NEWINV_ID", newRow},
        };
        // The comparison follows the type of the expected value: doubles within rounding, dates
        // and ints as such, anything else as text. The stored text is trimmed, so fixed-width
        // padding does not count as a difference.
        for (const auto& [column, value] : expected) {
            const fb::Value v = col(id, column);
            if (value.typeId() == QMetaType::Double)
                EXPECT_DOUBLE_EQ(v.toDouble(), value.toDouble()) << column;
            else if (value.typeId() == QMetaType::QDate)
                EXPECT_EQ(v.toDate(), value.toDate()) << column;
            else if (value.typeId() == QMetaType::Int)
                EXPECT_EQ(v.toInt(), value.toInt()) << column;
            else
                EXPECT_EQ(v.toString().trimmed(), value.toString()) << column;
        }
    }
    // InstitutionConfig outlives this test, so the prefix is cleared for the tests that follow.
    InstitutionConfig.rInvFormChar.clear();
}

// A failure of the database passes on to the program's error box and leaves nothing written.
TEST_F(ProtocolTest, DatabaseFailureOnSavePassesOnAndWritesNothing) {
    TfrmProtokolF w(oldRow, newRow);
    // A character the database's text encoding cannot hold makes the insert itself fail.
    w.edOsn->setText(QStringLiteral("текст извън кодовата таблица 漢"));
    // The database error leaves SaveClick as fb::Error, not as a warning box; the write
    // transaction is closed by then.
    EXPECT_THROW(w.SaveClick(), fb::Error);
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_EQ(protocols(), 0);
    EXPECT_FALSE(w.btnPrint->isEnabled());
    // The number drawn went back with the rollback.
    w.edOsn->setText(QStringLiteral("грешен получател"));
    // A valid basis then gets number 7 again, because the failed save consumed no number.
    w.SaveClick();
    EXPECT_EQ(w.edNumber->text(), QStringLiteral("0000000007"));
}

// Every press writes one more row with the next number; printing takes the pair's first row.
TEST_F(ProtocolTest, EveryPressWritesOneMoreRowAndPrintingFindsThePair) {
    // Both presses name the same pair. The second draws 8 because the first row, numbered 7, stays
    // in the table.
    TfrmProtokolF w(oldRow, newRow);
    w.edOsn->setText(QStringLiteral("първи"));
    w.SaveClick();
    EXPECT_EQ(w.edNumber->text(), QStringLiteral("0000000007"));
    w.edOsn->setText(QStringLiteral("втори"));
    w.SaveClick();
    EXPECT_EQ(w.edNumber->text(), QStringLiteral("0000000008"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Invoices where OLDINV_ID = :o and NEWINV_ID = :n"),
                    {{"o", oldRow}, {"n", newRow}}),
              2);

    // With the default printProtocol, Print opens the preview, which is recorded by its title.
    w.PrintClick();
    EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("ПРОТОКОЛ")});
    std::pair<int, int> printed;
    // Replacing printProtocol captures the pair handed to it: the reversed row first, the
    // replacing row second.
    w.printProtocol = [&](int o, int n) { printed = {o, n}; };
    w.PrintClick();
    EXPECT_EQ(printed, std::make_pair(oldRow, newRow));
    const PrintSheet sheet = sheetOfPair(oldRow, newRow);
    // Two protocols share this pair, so either number is accepted; the test does not fix which of
    // them the lookup returns.
    EXPECT_TRUE(sheet.contains(QStringLiteral("0000000007")) || sheet.contains(QStringLiteral("0000000008")));
    // The pair is ordered: the replacing row first names no protocol, and prints an empty form.
    const PrintSheet empty = sheetOfPair(newRow, oldRow);
    // The empty form shows no protocol number, no invoice number, no amount and no sum in words,
    // only the heading.
    for (const QString& t : {QStringLiteral("0000000007"), QStringLiteral("0000000008"),
                             QStringLiteral("0000000123"), QStringLiteral("17.00"), SumInWords(17)})
        EXPECT_FALSE(empty.contains(t)) << t.toStdString();
    EXPECT_TRUE(empty.contains(QStringLiteral("ПРОТОКОЛ")));
}

// ---------------------------------------------------------------- the printout

TEST_F(ProtocolTest, PrintoutOfAProtocol) {
    const QDate day(WorkYear, 6, 2);
    // The protocol is issued directly, without the window, for the fixture's pair. The result
    // carries the new row's id and number.
    const TProtocolWritten written =
        IssueAnnulProtocol(oldRow, newRow, day, QStringLiteral("грешен получател"));
    // The payment printed is cash whatever the row holds.
    exec(QStringLiteral("update Invoices set KINDPAYMENT = 1 where ID = :id"), {{"id", written.id}});
    // The identity printed under the label depends on the customer's company number: it is printed
    // when set, and the personal number is printed when it is null.
    struct Case {
        const char* what;
        QString bulstat;
        QString idNumber;  // under "ЕИК/ЕГН"
    } cases[] = {
        {"a company", QStringLiteral("115012340"), QStringLiteral("115012340")},
        {"no company number: the personal number", QString(), feetest::kEgn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the Customers row is changed; the protocol row keeps the company number copied from
        // the invoice. So the second case shows the printout takes the identity from the customer.
        exec(QStringLiteral("update Customers set BULSTAT = :b where CUST_ID = :c"),
             {{"b", c.bulstat}, {"c", person}});
        TQprotoF form;
        form.protocolId = written.id;
        const PrintSheet sheet = form.sheet();
        const QStringList texts = sheet.texts();
        // texts() lists the sheet's texts in order, so the identity is the text right after the
        // label.
        const int idAt = texts.indexOf(QStringLiteral("ЕИК/ЕГН"));
        ASSERT_GE(idAt, 0);
        EXPECT_EQ(texts.value(idAt + 1), c.idNumber);
        // Every one of these must appear: both parties, the institution's identity and bank
        // account, the protocol's number and date, the original marker, both document numbers,
        // items, base, rate, VAT and total, the basis, the total in words, the cash payment and
        // the cashier.
        for (const QString& t : {QStringLiteral("ПОЛУЧАТЕЛ:"),
                                 QStringLiteral("Дунав  ЕООД"),
                                 QStringLiteral("ДОСТАВЧИК"),
                                 QStringLiteral("Община Тестово"),
                                 QStringLiteral("ЕИК 000000001 ДДС N: BG000000001"),
                                 QStringLiteral("BG11UBBS80021087654321"),
                                 QStringLiteral("ПРОТОКОЛ"),
                                 written.number,
                                 day.toString(QStringLiteral("dd.MM.yyyy")),
                                 QStringLiteral("ОРИГИНАЛ"),
                                 QStringLiteral("0000000123"),
                                 QStringLiteral("0000000124"),
                                 QStringLiteral("15.00"),
                                 QStringLiteral("10.00"),
                                 QStringLiteral("20.00"),
                                 QStringLiteral("2.00"),
                                 QStringLiteral("17.00"),
                                 QStringLiteral("грешен получател"),
                                 SumInWords(17),
                                 QStringLiteral("В брой"),
                                 QStringLiteral("Касиер Първи")})
            EXPECT_TRUE(sheet.contains(t)) << t.toStdString();
        // With cash payment, no payment-order line is printed.
        EXPECT_FALSE(sheet.contains(QStringLiteral("Платежно нареждане")));
    }

    // The time beside the payment date is the time of printing.
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    // Reading the row and building the sheet separately lets the test pass a fixed moment of
    // printing. Only that moment's time is expected in the output, next to the protocol's own
    // date.
    const ProtocolPrintRow row = ReadProtocolRow(tr, written.id);
    tr.commit();
    const PrintSheet at = ProtocolSheet(row, QDateTime(QDate(2030, 1, 1), QTime(14, 35)));
    EXPECT_TRUE(at.contains(day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" [14:35 ч.]")));

    // On paper: one Letter page, and a picture of it to look at.
    TQprotoF form;
    form.protocolId = written.id;
    const QString pdf = testsupport::scratchDir() + QStringLiteral("/protocol.pdf");
    // PrintToPdf reports whether the file was written.
    ASSERT_TRUE(form.PrintToPdf(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // 48 bytes from the first /MediaBox are enough to hold the box. 612 by 792 points is 8.5 by 11
    // inches at 72 points per inch, the Letter size; the pattern allows a trailing .0 on either
    // number.
    const QString box = QString::fromLatin1(bytes.mid(bytes.indexOf("/MediaBox"), 48));
    EXPECT_TRUE(
        box.contains(QRegularExpression(QStringLiteral("^/MediaBox \\[0 0 612(\\.0*)? 792(\\.0*)?\\]"))))
        << "US Letter: " << box.toStdString();

    const PrintSheet sheet = form.sheet();
    auto printout = ProtocolPrintout(sheet);
    const double dpi = 110;
    // Letter at 110 dpi: 215.9 mm / 25.4 = 8.5 in × 110 = 935 px wide, and 279.4 mm = 11 in × 110
    // = 1210 px high.
    QImage page(int(215.9 / 25.4 * dpi), int(279.4 / 25.4 * dpi), QImage::Format_RGB32);
    // The resolution is also stored in the image (110 / 0.0254 ≈ 4330 dots per metre), so the
    // painter sizes text for 110 dpi.
    page.setDotsPerMeterX(int(dpi / 0.0254));
    page.setDotsPerMeterY(int(dpi / 0.0254));
    page.fill(Qt::white);
    {
        QPainter p(&page);
        // Margins are 15 mm left and right and 10 mm top and bottom. 15 mm is about 65 px at 110
        // dpi, so the area is about 935 − 130 = 805 px wide.
        const QRectF area(15 / 25.4 * dpi, 10 / 25.4 * dpi, page.width() - 30 / 25.4 * dpi,
                          page.height() - 20 / 25.4 * dpi);
        // The whole protocol must fit on one page; page 0 is then painted onto the image.
        EXPECT_EQ(printout->paginate(p, area), 1);
        printout->paintPage(p, 0, area);
    }
    // The picture goes to ZV_SHOTS_DIR when that variable is set, otherwise to the scratch
    // directory.
    QString shots = qEnvironmentVariable("ZV_SHOTS_DIR");
    if (shots.isEmpty())
        shots = testsupport::scratchDir();
    EXPECT_TRUE(page.save(shots + QStringLiteral("/print_protocol.png")));
}

// ---------------------------------------------------------------- the windows as a user works them

TEST_F(ProtocolTest, ProtocolWindowAsAUserWorksIt) {
    // The handler receives the window that ShowAnnulProtocol shows. It checks what the window
    // displays for the pair, then saves, prints and exits, and returns the window's result.
    bool shown = false;
    rec->dialogHandlers.push_back([&](QDialog& d) {
        shown = true;
        auto& w = static_cast<TfrmProtokolF&>(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Протокол за анулиране"));
        EXPECT_EQ(w.edOldNum->text(), QStringLiteral("0000000123"));
        EXPECT_EQ(w.edOldDate->text(), QDate(WorkYear, 3, 10).toString(QStringLiteral("dd.MM.yyyy")));
        EXPECT_EQ(w.edNewNum->text(), QStringLiteral("0000000124"));
        EXPECT_EQ(w.edNewDate->text(), QDate(WorkYear, 5, 4).toString(QStringLiteral("dd.MM.yyyy")));
        // The amounts shown are those of the reversed row, with two decimals and a unit.
        EXPECT_EQ(w.edItems->text(), QStringLiteral("15.00 лв."));
        EXPECT_EQ(w.edBase->text(), QStringLiteral("10.00 лв."));
        EXPECT_EQ(w.edRate->text(), QStringLiteral("20.00 %"));
        EXPECT_EQ(w.edVat->text(), QStringLiteral("2.00 лв."));
        EXPECT_EQ(w.edTotal->text(), QStringLiteral("17.00 лв."));
        // The number is drawn only by Save, so the field is read-only; its ten-character limit
        // matches the protocol numbers.
        EXPECT_TRUE(w.edNumber->isReadOnly());
        EXPECT_EQ(w.edNumber->maxLength(), 10);
        EXPECT_EQ(w.edOsn->maxLength(), 80);
        EXPECT_FALSE(w.btnPrint->isEnabled());
        w.edOsn->setText(QStringLiteral("сгрешен получател"));
        w.btnSave->click();
        EXPECT_EQ(w.edNumber->text(), QStringLiteral("0000000007"));
        EXPECT_TRUE(w.btnPrint->isEnabled());
        w.btnPrint->click();
        w.btnExit->click();
        return w.result();
    });
    ShowAnnulProtocol(oldRow, newRow);
    EXPECT_TRUE(shown);
    // Two dialogs are recorded, in order: the protocol window, then the preview that Print opened
    // from inside it. Exactly one row was written.
    EXPECT_EQ(rec->shownDialogs,
              (QStringList{QStringLiteral("Протокол за анулиране"), QStringLiteral("ПРОТОКОЛ")}));
    EXPECT_EQ(protocols(), 1);
}

// The credit note prints the protocol it wrote; "..." fills the legal basis; the annulment
// keeps its protocol button disabled.
TEST_F(ProtocolTest, ReversalWindowsOfferTheProtocolAndTheLegalBasis) {
    // An invoice of an earlier month, posted as the desk posts it.
    const int m = sys::today().month();
    // Another month of the working year; in January it takes February. A month other than today's
    // is what the rule needs to choose a credit note.
    const QDate earlier(WorkYear, m == 1 ? 2 : m - 1, 10);
    TFeeRows rows;
    rows.AddFromTemp(rowOf(feetest::kTaxable, 1));
    TFeeDocument d = document(rows);
    d.date = earlier;
    d.dateText = earlier.toString(QStringLiteral("dd.MM.yyyy"));
    d.month = earlier.month();
    TFeePosting posting(d, accounts(kDocInvoiceAndPko), 20);
    // The invoice is posted the way the desk posts it; on failure, the last message is printed.
    ASSERT_TRUE(post(posting).has_value()) << rec->lastText().toStdString();
    const int inv = count(QStringLiteral("select max(ID) from Invoices"));
    rec->messages.clear();
    // The posting's messages and dialogs are dropped, so the checks below see only the window's.
    rec->shownDialogs.clear();

    // The credit-note window for the invoice, kind 22. Its protocol button is labelled for
    // printing and stays disabled until the reversal is posted.
    TfrmInvAnF w(TReversalFamily::FeeCreditNote(), inv, 22);
    EXPECT_EQ(w.btnProtocol->text(), QStringLiteral("Печат Протокол"));
    EXPECT_FALSE(w.btnProtocol->isEnabled());
    // The handler stands in for the user: it fills chosen with space-padded text and accepts, and
    // the field receives the text trimmed.
    rec->dialogHandlers.push_back([](QDialog& dlg) {
        static_cast<TfrmApplyOsnF&>(dlg).chosen = QStringLiteral("  чл. 86 ЗДДС  ");
        return int(QDialog::Accepted);
    });
    w.btnApplyOsn->click();
    EXPECT_EQ(w.edApplyOsn->text(), QStringLiteral("чл. 86 ЗДДС"));
    // Closed without a choice, the field keeps what it had.
    w.btnApplyOsn->click();
    EXPECT_EQ(w.edApplyOsn->text(), QStringLiteral("чл. 86 ЗДДС"));

    // Posting the credit note also writes its protocol, which enables the button.
    w.btnReverse->click();
    ASSERT_TRUE(w.posted.has_value()) << rec->lastText().toStdString();
    EXPECT_TRUE(w.btnProtocol->isEnabled());
    rec->shownDialogs.clear();
    // Each press opens the preview again, and no press is used up.
    w.btnProtocol->click();
    w.btnProtocol->click();  // as often as wanted
    EXPECT_EQ(rec->shownDialogs, (QStringList{QStringLiteral("ПРОТОКОЛ"), QStringLiteral("ПРОТОКОЛ")}));
    // The credit note's id is read from the invoice's forward link to it.
    const int creditNote = col(inv, "NEWINV_ID").toInt();
    ASSERT_GT(creditNote, 0);
    std::pair<int, int> printed;
    // The injected printer receives the invoice first and the credit note second, the order that
    // FindProtocol needs.
    w.printProtocol = [&](int o, int n) { printed = {o, n}; };
    w.btnProtocol->click();
    EXPECT_EQ(printed, std::make_pair(inv, creditNote));
    const PrintSheet sheet = sheetOfPair(inv, creditNote);
    // The found protocol names the credit note's number and carries the credit note's basis.
    EXPECT_TRUE(sheet.contains(col(creditNote, "INVNUM").toString().trimmed()));
    EXPECT_TRUE(sheet.contains(QStringLiteral("Анулирана фактура с Кредитно известие")));
    // The chosen legal basis is stored trimmed, on exactly one order.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders where APPLYOSN = 'чл. 86 ЗДДС'")), 1);

    // The annulment of an invoice of this month: the protocol stays unavailable.
    TFeeDocument now = document(rows);
    TFeePosting second(now, accounts(kDocInvoiceAndPko), 20);
    ASSERT_TRUE(post(second).has_value()) << rec->lastText().toStdString();
    const int current = count(QStringLiteral("select max(ID) from Invoices where VIDDOCID = 20"));
    TfrmInvAnF annul(TReversalFamily::FeeInvoiceAnnulment(), current, 20);
    EXPECT_EQ(annul.btnProtocol->text(), QStringLiteral("Издай протокол"));
    annul.btnReverse->click();
    ASSERT_TRUE(annul.posted.has_value()) << rec->lastText().toStdString();
    EXPECT_FALSE(annul.btnProtocol->isEnabled());
}

}  // namespace
