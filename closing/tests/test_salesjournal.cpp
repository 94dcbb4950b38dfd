// The sales journal: its build on a real database, the three export files byte for byte,
// the copy, the corrections and the registered person's data.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "closing/salesjournal.h"
#include "foundation/base/rulerror.h"
#include "foundation/tests/desktest.h"

using namespace salesjournal;

namespace {

// ---- The expected bytes, laid out by hand from the file tables (no code under test) ----

std::string L(const std::string& s, size_t width) {
    // Left-aligns to the width, or cuts when longer. It counts bytes, so each one-byte MIK
    // character takes one column.
    return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}
// Right-aligns to the width, or keeps the first width bytes when longer.
std::string R(const std::string& s, size_t width) {
    return s.size() >= width ? s.substr(0, width) : std::string(width - s.size(), ' ') + s;
}
// Wraps the bytes as they are, with no encoding, so the expected lines compare byte for byte.
QByteArray bytes(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// "ИВАН ПЕТРОВ" and "НАЕМ" in the MIK code page (А = 0x80).
const std::string kIvanPetrovMik = "\x88\x82\x80\x8D \x8F\x85\x92\x90\x8E\x82";
const std::string kNaemMik = "\x8D\x80\x85\x8C";

// A sample row with base 100 and VAT 20, each in both of its two columns, and -1.5 in ss19; every
// other amount is zero.
TJournalRow sampleRow() {
    TJournalRow r;
    r.vin = QStringLiteral("BG123456789");
    r.period = QStringLiteral("202603");
    r.klon = QStringLiteral("0000");
    r.dantype = QStringLiteral("01");
    r.docno = QStringLiteral("0000000042");
    r.ddate = QStringLiteral("05/03/2026");
    r.knum = QStringLiteral("8001011234");
    r.kname = QStringLiteral("Иван Петров");
    r.sdelka = QStringLiteral("наем");
    r.at("ss10") = r.at("ss11") = 100;
    r.at("ss20") = r.at("ss21") = 20;
    r.at("ss19") = -1.5;
    return r;
}

}  // namespace

// The field widths add up to the line size: 15+6+4+15+2+20+10+15+50+30 = 167, then four amounts
// make 227, eleven zeros make 392, two more amounts make 422, and CRLF makes 424.
TEST(SalesLedgerFile, LineIsLaidOutByteForByte) {
    std::string expected = L("BG123456789", 15) + L("202603", 6) + L("0000", 4) + R("7", 15) + L("01", 2) +
                           L("0000000042", 20) + L("05/03/2026", 10) + L("8001011234", 15) +
                           L(kIvanPetrovMik, 50) + L(kNaemMik, 30) + R("100.00", 15) + R("20.00", 15) +
                           R("100.00", 15) + R("20.00", 15);
    // The eleven zero columns between ss21 and ss19.
    for (int i = 0; i < 11; ++i) expected += R("0.00", 15);
    expected += R("-1.50", 15) + R("0.00", 15) + "\r\n";
    // The second argument is the row number, written right-aligned in the 15 columns after the
    // period and klon, as "7" above.
    const QByteArray line = SalesLedgerLine(sampleRow(), 7);
    EXPECT_EQ(line.size(), 424);
    EXPECT_EQ(line, bytes(expected));
}

// The name starts at 15+6+4+15+2+20+10+15 = 87; it is upper-cased, while the VAT number keeps its
// lower case.
TEST(SalesLedgerFile, LatinNameIsUpperCasedButTheVatNumberIsNot) {
    TJournalRow r = sampleRow();
    r.vin = QStringLiteral("bg123");
    r.kname = QStringLiteral("abc Ltd");
    const QByteArray line = SalesLedgerLine(r, 1);
    EXPECT_EQ(line.mid(0, 15), bytes(L("bg123", 15)));
    EXPECT_EQ(line.mid(87, 50), bytes(L("ABC LTD", 50)));
}

TEST(SalesLedgerFile, OverwideAmountIsRefusedNamingTheRow) {
    TJournalRow r = sampleRow();
    // "12345678901234.50" is 17 characters against a field of 15, so the line is refused with the
    // document's number and date in the message.
    r.at("ss19") = 12345678901234.5;  // 17 characters
    try {
        SalesLedgerLine(r, 1);
        FAIL() << "an amount wider than its field was written";
    } catch (const RuleError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("док.N:0000000042/05/03/2026")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("12345678901234.50")));
    }
    // A 15-character amount fills the field exactly; ss19 starts at byte 392 of the line, as the
    // layout sum above gives.
    r.at("ss19") = 123456789012.5;  // exactly 15 characters: fits
    EXPECT_EQ(SalesLedgerLine(r, 1).mid(392, 15), bytes("123456789012.50"));
}

// The declaration line is 15+50+6+50+15+15 = 151 bytes of header. Fifteen amounts bring it to 376,
// six more to 466, dr33's 4 to 470, then 500, 590, and 592 with CRLF.
TEST(DeclarationFile, LineIsLaidOutByteForByte) {
    TDeclaration d;
    d.vin = QStringLiteral("BG123456789");
    d.name = QStringLiteral("Община");  // not upper-cased
    d.period = QStringLiteral("202603");
    d.face = QStringLiteral("8001011234/Иван 0888");
    d.snumber = 3;
    d.at("ds01") = 300;
    d.at("ds20") = d.at("ds21") = d.at("dr50") = 60;
    d.at("ds11") = 300;
    d.at("ds19") = 12.5;
    // "Община" and "Иван" in MIK: lower-case letters are 0xA0 and up.
    const std::string obshtina = "\x8E\xA1\xB9\xA8\xAD\xA0";
    const std::string ivan = "\x88\xA2\xA0\xAD";
    std::string expected = L("BG123456789", 15) + L(obshtina, 50) + L("202603", 6) +
                           L("8001011234/" + ivan + " 0888", 50) + R("3", 15) + R("0", 15);
    // ds01 ds20 ds11 ds21 ds12 ds22 ds23 ds13 ds24 ds14 ds15 ds16 ds17 ds18 ds19
    expected += R("300.00", 15) + R("60.00", 15) + R("300.00", 15) + R("60.00", 15);
    for (int i = 0; i < 10; ++i) expected += R("0.00", 15);
    expected += R("12.50", 15);
    // db30 db31 db41 db32 db42 db43, dr33 (4), dr40, dr50, dr60 dr70 dr71 dr80 dr81 dr82
    for (int i = 0; i < 6; ++i) expected += R("0.00", 15);
    // dr33's field is four wide, so "0.00" fills it with no padding.
    expected += "0.00" + R("0.00", 15) + R("60.00", 15);
    for (int i = 0; i < 6; ++i) expected += R("0.00", 15);
    expected += "\r\n";
    const QByteArray line = DeclarationLine(d);
    EXPECT_EQ(line.size(), 592);
    EXPECT_EQ(line, bytes(expected));
}

TEST(DeclarationFile, OverwideTotalIsRefused) {
    TDeclaration d;
    d.at("dr33") = 10;  // "10.00" in a field of 4
    // "10.00" is five characters against dr33's four, so DeclarationLine throws.
    EXPECT_THROW(DeclarationLine(d), RuleError);
}

// The VAT is compared with 20% of the base on whole parts only. 6174.50 gives 1234.90, whose whole
// part 1234 matches 1234.10, so there is no mismatch. 6175.05 gives 1235.01 against 1234, which is
// a mismatch; -100 gives -20, which matches.
TEST(ExportSums, VatComparedByWholeParts) {
    struct Case {
        double ss21, ss11;
        bool mismatch;
    } cases[] = {
        {1234.10, 6174.50, false},  // computed 1234.90: same whole part
        {1234.99, 6175.05, true},   // computed 1235.01
        {0, 0, false},
        {-20, -100, false},
    };
    for (const Case& c : cases) {
        TExportSums s;
        s.ss21 = c.ss21;
        s.ss11 = c.ss11;
        EXPECT_EQ(VatMismatch(s, 20), c.mismatch) << c.ss21;
    }
}

// Only the six-digit number warns. The no-person number and the seven-digit one do not, and the
// message holds the document's number and date.
TEST(ExportSums, ShortCounterpartyNumbersWarnOncePerRow) {
    std::vector<TJournalRow> rows(3, sampleRow());
    rows[0].knum = kNoPersonNumber;
    rows[1].knum = QStringLiteral("123456");
    rows[2].knum = QStringLiteral("1234567");
    const TExportSums s = ComputeExportSums(rows);
    ASSERT_EQ(s.shortIdWarnings.size(), 1);
    EXPECT_EQ(s.shortIdWarnings[0],
              QStringLiteral(
                  "Невалиден идентифицатор на контрагент 123456 за док.N:0000000042/05/03/2026\rЩе имате "
                  "грешки при създаването на дневник на продажбите на дискети "));
    // All three rows are counted, and their ss21 adds up to 3 × 20 = 60.
    EXPECT_EQ(s.count, 3);
    EXPECT_DOUBLE_EQ(s.ss21, 60);
}

// Only the row with a positive base is recomputed: 10.05 × 20% = 2.01, written to both ss21 and
// ss20. The zero and negative bases keep 20, so the count returned is 1.
TEST(Corrections, VatOfPositiveBasesOnly) {
    std::vector<TJournalRow> rows(3, sampleRow());
    rows[0].at("ss11") = 10.05;
    rows[1].at("ss11") = 0;
    rows[2].at("ss11") = -50;
    EXPECT_EQ(AutoCorrectVat(rows, 20), 1);
    EXPECT_DOUBLE_EQ(rows[0].at("ss21"), 2.01);
    EXPECT_DOUBLE_EQ(rows[0].at("ss20"), 2.01);
    EXPECT_DOUBLE_EQ(rows[1].at("ss21"), 20);
    EXPECT_DOUBLE_EQ(rows[2].at("ss21"), 20);
}

// Two rows give 2 × 424 bytes. The second row's number sits at 424 + 15 + 6 + 4 = 449. The
// purchase ledger is written empty, and the declaration is one 592-byte line.
TEST(LedgerFiles, WrittenIntoTheFolderAndCopiedByFullPath) {
    QTemporaryDir program, medium;
    std::vector<TJournalRow> rows{sampleRow(), sampleRow()};
    TDeclaration d;
    const TLedgerFiles files = WriteLedgerFiles(program.path(), rows, d);
    QFile sales(files.salesLedger), purchases(files.purchaseLedger), decl(files.declaration);
    ASSERT_TRUE(sales.open(QIODevice::ReadOnly));
    const QByteArray all = sales.readAll();
    EXPECT_EQ(all.size(), 2 * 424);
    EXPECT_EQ(all.mid(424 + 25, 15), bytes(R("2", 15)));  // line numbers run on
    EXPECT_TRUE(all.endsWith("\r\n"));
    EXPECT_EQ(QFileInfo(files.purchaseLedger).size(), 0);
    EXPECT_EQ(QFileInfo(files.declaration).size(), 592);
    EXPECT_EQ(QFileInfo(files.salesLedger).fileName(), QStringLiteral("Prodagbi.txt"));

    // The copy reads by full path, whatever the current folder is.
    const QString before = QDir::currentPath();
    // The current folder is moved to the destination to show the copy reads by full path. It is
    // restored right after the call, before any ASSERT could return early and leave the process
    // there.
    QDir::setCurrent(medium.path());
    QStringList told;
    // The callback is told each file name in copy order: sales, declaration, purchases.
    CopyLedgerFiles(files, medium.path(), [&](const QString& f) { told << f; });
    QDir::setCurrent(before);
    EXPECT_EQ(told, (QStringList{"Prodagbi.txt", "Deklar.txt", "Pokupki.txt"}));
    QFile copied(medium.filePath(QStringLiteral("Prodagbi.txt")));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), all);
    EXPECT_EQ(QFileInfo(medium.filePath(QStringLiteral("Pokupki.txt"))).size(), 0);
}

TEST(LedgerFiles, NothingWrittenWhenALineIsRefused) {
    QTemporaryDir program;
    std::vector<TJournalRow> rows{sampleRow(), sampleRow()};
    // 1e15 cannot fit the second row's 15-column field, so the write throws and the folder must
    // hold no file at all.
    rows[1].at("ss10") = 1e15;
    EXPECT_THROW(WriteLedgerFiles(program.path(), rows, TDeclaration{}), RuleError);
    EXPECT_TRUE(QDir(program.path()).entryList(QDir::Files).isEmpty());
}

TEST(LedgerFiles, CopyErrorsNameTheFile) {
    QTemporaryDir dir;
    try {
        // A missing source throws a RuleError whose message starts with "Cannot open file".
        CopyFileChunked(dir.filePath(QStringLiteral("missing.txt")), dir.path());
        FAIL();
    } catch (const RuleError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot open file "))) << e.message().toStdString();
    }
    // A file larger than one chunk arrives whole.
    QFile big(dir.filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    QByteArray data;
    // 20000 bytes in a repeating 251-value pattern, larger than one chunk per the test's comment,
    // so a lost or misplaced chunk changes the copy.
    for (int i = 0; i < 20000; ++i) data.append(char(i % 251));
    big.write(data);
    big.close();
    QDir(dir.path()).mkdir(QStringLiteral("out"));
    CopyFileChunked(big.fileName(), dir.filePath(QStringLiteral("out")));
    QFile copy(dir.filePath(QStringLiteral("out/big.bin")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), data);
    // A destination folder that does not exist makes the copy throw.
    EXPECT_THROW(CopyFileChunked(big.fileName(), dir.filePath(QStringLiteral("no/such/folder/x"))),
                 RuleError);
}

TEST(Counterparty, DigitsOnly) {
    // Only the digits are kept, in their order; an empty string stays empty.
    EXPECT_EQ(DigitsOnly(QStringLiteral(" 12-34 5a6 ")), QStringLiteral("123456"));
    EXPECT_EQ(DigitsOnly(QString()), QString());
}

// ---- On a real database ----

namespace {

class SalesJournalTest : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        // VAT registration on, with the configuration's VAT number and a rate of 20; the rows
        // below take this number while Onr is not set.
        InstitutionConfig.RIsDDS = 1;
        InstitutionConfig.RDnom = QStringLiteral("BG000111222");
        InstitutionConfig.RDDSRATE = 20;
        // The counterparty rules in their order.
        person(1, QStringLiteral("BG111"), QStringLiteral("175-074-752"), QStringLiteral("8001011234"),
               QStringLiteral("С ДДС номер"));
        person(2, QString(), QStringLiteral("175-074-752"), QStringLiteral("8001011234"),
               QStringLiteral("С булстат"));
        person(3, QString(), QString(), QStringLiteral("8001011234"), QStringLiteral("Само ЕГН"));
        // A 60-character name; the built row holds only its first 50 characters.
        person(4, QString(), QString(), QString(), QString(60, u'Н'));
        const QDate d(2026, 3, 10);
        // The arguments are: order, kind, type, number, date, customer, items, VAT, base, rate and
        // reason. The total is items plus VAT.
        invoice(101, 20, "01", "0000000003", d, 1, 120, 20, 100, 20, "Наем за март");
        invoice(102, 22, "03", "0000000002", d, 2, -120, -20, -100, 20, "Кредитно известие");
        // A nine-character number is left out of the rows and listed in leftOut instead.
        invoice(103, 21, "02", "000000001", d, 3, 60, 10, 50, 20, "Девет знака");  // left out
        invoice(104, 20, "01", "0000000005", d, 4, 30, 0, 0, 0, "Освободена");
        invoice(105, 20, "01", "0000000007", QDate(2026, 4, 1), 1, 10, 0, 0, 0, "Друг месец");
        // Customer 99 does not exist, so the row gets the no-person number and an empty name.
        invoice(106, 20, "01", "0000000008", d, 99, 10, 0, 0, 0, "Без лице");
        invoice(107, 23, "09", "0000000009", d, 1, 10, 0, 0, 0, "Протокол");  // kind not offered
        // Advance records in InvPro. NOMEND 1 marks 202 as closed, so it is not taken. ORDER_ID_M
        // links 201 to the operation 301 used in the account test.
        invPro(201, 20, "0000000001", d, 3, 240, 40, 200, 0, 301);
        invPro(202, 20, "0000000004", d, 3, 240, 40, 200, 1, 302);  // closed: not taken
    }
    void person(int id, const QString& vatn, const QString& bulstat, const QString& egn,
                const QString& name) {
        exec(QStringLiteral(
                 "insert into Customers (CUST_ID, VATN, BULSTAT, EGN, NAME) values (:i, :v, :b, :e, :n)"),
             {{QStringLiteral("i"), id},
              {QStringLiteral("v"), vatn},
              {QStringLiteral("b"), bulstat},
              {QStringLiteral("e"), egn},
              {QStringLiteral("n"), name}});
    }
    void invoice(int order, int kind, const char* dantype, const char* num, QDate date, int cust,
                 double items, double dds, double base, double rate, const char* osn) {
        // Every invoice is inserted with ISVALID = 1; the annulment test clears it by a separate
        // update.
        exec(QStringLiteral(
                 "insert into Invoices (ORDER_ID, VIDDOCID, DANTYPE, INVNUM, INVDATE, CUST_ID, AMOUNT_ITEMS, "
                 "AMOUNT_DDS, AMOUNT_TOTAL, AMOUNT_DDS_BASE, DDSRATE, OSN, ISVALID) values (:o, :k, :t, :n, "
                 ":d, :c, "
                 ":i, :v, :tot, :b, :r, :osn, 1)"),
             {{QStringLiteral("o"), order},
              {QStringLiteral("k"), kind},
              {QStringLiteral("t"), dantype},
              {QStringLiteral("n"), num},
              {QStringLiteral("d"), date},
              {QStringLiteral("c"), cust},
              {QStringLiteral("i"), items},
              {QStringLiteral("v"), dds},
              {QStringLiteral("tot"), items + dds},
              {QStringLiteral("b"), base},
              {QStringLiteral("r"), rate},
              {QStringLiteral("osn"), osn}});
    }
    void invPro(int id, int kind, const char* num, QDate date, int cust, double items, double dds,
                double base, int nomend, int orderM) {
        // The InvPro column names use the AMAUNT spelling, and each row gets type '01' and rate
        // 20.
        exec(QStringLiteral("insert into InvPro (ID, VIDDOCID, DANTYPE, INVNUM, INVDATE, CUST_ID, "
                            "AMAUNT_ITEMS, AMAUNT_DDS, "
                            "AMOUNT_DDS_BASE, DDSRATE, OSN, NOMEND, ORDER_ID_M) values (:id, :k, '01', :n, "
                            ":d, :c, :i, :v, :b, "
                            "20, 'Месечна фактура', :nm, :om)"),
             {{QStringLiteral("id"), id},
              {QStringLiteral("k"), kind},
              {QStringLiteral("n"), num},
              {QStringLiteral("d"), date},
              {QStringLiteral("c"), cust},
              {QStringLiteral("i"), items},
              {QStringLiteral("v"), dds},
              {QStringLiteral("b"), base},
              {QStringLiteral("nm"), nomend},
              {QStringLiteral("om"), orderM}});
    }
    // An operation line of value 1 on the given debit and credit accounts, tied to a document
    // through its order id.
    void operLine(int order, int dtCode, int ktCode) {
        exec(QStringLiteral(
                 "insert into Oper (ORDER_ID, DTCODEANS, KTCODEANS, NVALUE) values (:o, :d, :k, 1)"),
             {{QStringLiteral("o"), order}, {QStringLiteral("d"), dtCode}, {QStringLiteral("k"), ktCode}});
    }
    // The kinds are kept in the order ReadJournalKinds gives them, filtered to the ids asked for.
    std::vector<TJournalKind> kinds(std::initializer_list<int> ids) {
        std::vector<TJournalKind> out;
        for (const TJournalKind& k : ReadJournalKinds(datam->trRead))
            if (std::find(ids.begin(), ids.end(), k.id) != ids.end())
                out.push_back(k);
        return out;
    }
    // Each build loads a fresh counterparty book, then builds March 2026 with the given kinds,
    // deal filter and account switch.
    TSalesJournal build(std::initializer_list<int> ids, DealFilter deal = DealFilter::All,
                        bool byAccounts = false) {
        TCounterpartyBook book;
        book.load(datam->trRead);
        TSalesJournal j;
        j.build(datam->Transaction, book, {3, 2026, kinds(ids), deal, byAccounts});
        return j;
    }
    // The numbers are trimmed so the lists below compare only the digits.
    static QStringList numbers(const TSalesJournal& j) {
        QStringList out;
        for (const TJournalRow& r : j.rows) out << r.docno.trimmed();
        return out;
    }
};

}  // namespace

TEST_F(SalesJournalTest, OffersTheJournalKinds) {
    QList<int> ids;
    for (const TJournalKind& k : ReadJournalKinds(datam->trRead)) ids << k.id;
    // Kind 23, used by the protocol invoice, is not among the kinds offered.
    EXPECT_EQ(ids, (QList<int>{20, 21, 22, 24, 25, 26, 27}));
}

TEST_F(SalesJournalTest, BuildsTheMonthFromBothRegisters) {
    const TSalesJournal j = build({20, 21, 22});
    // Sorted by number; the 9-character number, April, the protocol and the closed advance invoice stay out.
    EXPECT_EQ(numbers(j),
              (QStringList{"0000000001", "0000000002", "0000000003", "0000000005", "0000000008"}));
    EXPECT_EQ(j.leftOut, QStringList{QStringLiteral("N:000000001/10.03.2026")});
    EXPECT_TRUE(LeftOutWarning(j.leftOut).contains(QStringLiteral("N:000000001/10.03.2026")));
    EXPECT_EQ(j.title, QStringLiteral("ДНЕВНИК НА ПРОДАЖБИТЕ от дата 01.03.2026 до дата 31.03.2026   За: "
                                      "Фактура,Дебитно известие,Кредитно известие"));

    struct Expect {
        const char* knum;
        QString kname;
        double ss10, ss21, ss19;
    } expect[] = {
        {"8001011234", QStringLiteral("Само ЕГН"), 200, 40, 40},    // advance invoice
        {"175074752", QStringLiteral("С булстат"), -100, -20, 20},  // credit note
        {"BG111", QStringLiteral("С ДДС номер"), 100, 20, 20},
        {"999999999999999", QString(50, u'Н'), 0, 0, 30},  // nothing but a name
        {"999999999999999", QString(), 0, 0, 10},          // person missing
    };
    // The counterparty numbers follow the rules in order: BG111 as given, the BULSTAT
    // "175-074-752" reduced to its digits, then the EGN. Both the name-only and the missing person
    // get 999999999999999, and the long name is cut to 50 characters.
    ASSERT_EQ(j.rows.size(), std::size(expect));
    for (size_t i = 0; i < j.rows.size(); ++i) {
        const TJournalRow& r = j.rows[i];
        SCOPED_TRACE(r.docno.toStdString());
        EXPECT_EQ(r.knum, QString::fromLatin1(expect[i].knum));
        EXPECT_EQ(r.kname, expect[i].kname);
        EXPECT_DOUBLE_EQ(r.at("ss10"), expect[i].ss10);
        EXPECT_DOUBLE_EQ(r.at("ss11"), expect[i].ss10);
        EXPECT_DOUBLE_EQ(r.at("ss21"), expect[i].ss21);
        EXPECT_DOUBLE_EQ(r.at("ss20"), expect[i].ss21);
        EXPECT_DOUBLE_EQ(r.at("ss19"), expect[i].ss19);
        // While Onr is not set, every row takes the configuration's VAT number and klon "0000".
        EXPECT_EQ(r.vin, QStringLiteral("BG000111222"));  // Onr not set: the configuration's number
        EXPECT_EQ(r.klon, QStringLiteral("0000"));
        EXPECT_EQ(r.period, QStringLiteral("202603"));
        // The date is written as dd/MM/yyyy, unlike the dd.MM.yyyy used in leftOut.
        EXPECT_EQ(r.ddate, QStringLiteral("10/03/2026"));
    }
    EXPECT_EQ(j.declaration.period, QStringLiteral("202603"));
    EXPECT_EQ(j.declaration.face, QString());
}

TEST_F(SalesJournalTest, NumbersWithLettersReadAsZeroAndComeFirst) {
    invoice(108, 20, "01", "AB00000099", QDate(2026, 3, 31), 1, 10, 2, 10, 20, "Букви");
    const TSalesJournal j = build({20});
    ASSERT_FALSE(j.rows.empty());
    // A number with letters reads as 0 and sorts before every numeric one; 31 March is still
    // inside the month.
    EXPECT_EQ(j.rows.front().docno, QStringLiteral("AB00000099"));
    EXPECT_EQ(j.rows.front().invNumInt, 0);
    EXPECT_EQ(j.rows.front().ddate, QStringLiteral("31/03/2026"));  // the month's last day is in
}

TEST_F(SalesJournalTest, DealFilters) {
    // Taxable keeps the three rows with VAT, and Exempt keeps 0000000005 and 0000000008, which
    // have none. The Exempt title also changes.
    EXPECT_EQ(numbers(build({20, 22}, DealFilter::Taxable)),
              (QStringList{"0000000001", "0000000002", "0000000003"}));
    const TSalesJournal exempt = build({20, 22}, DealFilter::Exempt);
    EXPECT_EQ(numbers(exempt), (QStringList{"0000000005", "0000000008"}));
    EXPECT_TRUE(
        exempt.title.startsWith(QStringLiteral("ДНЕВНИК НА ПРОДАЖБИТЕ само за освободени сделки от дата")));
}

TEST_F(SalesJournalTest, AccountSwitchTakesDocumentsWithAMarkedAccount) {
    const int sales = addAccount(QStringLiteral("7031"), QString(), QStringLiteral("Приходи"), 2);
    const int cash = addAccount(QStringLiteral("5011"), QString(), QStringLiteral("Каса"), 1);
    // No marked account: refused.
    try {
        // The account switch is refused while no account has SELLREPORTEX set.
        build({20}, DealFilter::All, true);
        FAIL();
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), kNoMarkedAccounts);
    }
    exec(QStringLiteral("update Ans set SELLREPORTEX = 1 where CODE = :c"), {{QStringLiteral("c"), sales}});
    // A document is taken when one of its operation lines has the marked account on either side.
    // 101 has it on the credit side and 301 on the debit side, through InvPro 201; 104 has it on
    // neither side.
    operLine(101, cash, sales);  // credit on the marked account
    operLine(104, cash, cash);   // none
    operLine(301, sales, cash);  // debit on it, the advance invoice's document
    EXPECT_EQ(numbers(build({20}, DealFilter::All, true)), (QStringList{"0000000001", "0000000003"}));
}

TEST_F(SalesJournalTest, RefusalsInOrderChangeNothing) {
    TSalesJournal j = build({20});
    const size_t before = j.rows.size();
    TCounterpartyBook book;
    book.load(datam->trRead);
    // Returns an empty string when the build succeeds; the rows are checked after every refusal to
    // show that none of them changed the journal.
    auto refusal = [&](TJournalRequest req) {
        try {
            j.build(datam->Transaction, book, req);
        } catch (const RuleError& e) {
            return e.message();
        }
        return QString();
    };
    // The kinds are checked before the period, since this request has a valid month but no kind.
    EXPECT_EQ(refusal({3, 2026, {}, DealFilter::All, false}), kNoKindChecked);
    EXPECT_EQ(refusal({0, 2026, kinds({20}), DealFilter::All, false}), kInvalidPeriod);
    exec(QStringLiteral("update Onr set ISSET = 0"));
    EXPECT_EQ(refusal({3, 2026, kinds({20}), DealFilter::All, false}), kOnrNotSet);
    InstitutionConfig.RIsDDS = 0;
    // Without VAT registration, that refusal comes first, even with month 0 and no kinds.
    EXPECT_EQ(refusal({0, 2026, {}, DealFilter::All, true}), kNotVatRegistered);
    EXPECT_EQ(j.rows.size(), before);
}

TEST_F(SalesJournalTest, RegisteredPersonsValuesFromOnr) {
    exec(QStringLiteral(
        "update Onr set VIN = ' BG999 ', KLON = '0012', NAME = 'Община', FACEEGN = '8001011234', "
        "FACE = 'Иван', PHONE = '0888', ISSET = 1"));
    const TSalesJournal j = build({20});
    // The VIN from Onr is trimmed, and the declaration's face is built as FACEEGN/FACE PHONE.
    EXPECT_EQ(j.rows.front().vin, QStringLiteral("BG999"));
    EXPECT_EQ(j.rows.front().klon, QStringLiteral("0012"));
    EXPECT_EQ(j.declaration.name, QStringLiteral("Община"));
    EXPECT_EQ(j.declaration.face, QStringLiteral("8001011234/Иван 0888"));
}

TEST_F(SalesJournalTest, InvoiceCorrectionOfEarly2007) {
    invoice(401, 20, "01", "0000000401", QDate(2007, 1, 1), 1, 10, 2, 10, 20, "x");   // corrected: old link
    invoice(402, 22, "03", "0000000402", QDate(2007, 2, 28), 1, 10, 2, 10, 20, "x");  // kind 22: stays
    invoice(403, 20, "01", "0000000403", QDate(2007, 3, 1), 1, 10, 2, 10, 20, "x");   // March: stays
    exec(QStringLiteral("update Invoices set OLDINV_ID = 5 where ORDER_ID in (401, 402, 403)"));
    invoice(404, 22, "03", "0000000404", QDate(2007, 2, 10), 1, 10, 2, 10, 20, "x");  // replaced, annulled
    exec(QStringLiteral("update Invoices set ISVALID = 0, NEWINV_ID = 9 where ORDER_ID = 404"));
    // Two invoices are zeroed. 401 is a kind-20 invoice of January 2007 with an old link. 404 is
    // annulled and replaced. 402 is kind 22 and 403 is in March, so both keep their 10 + 2 = 12.
    EXPECT_EQ(CorrectInvoices2007(datam->trWrite), 2);
    auto total = [&](int order) {
        return desk
            ->scalar(QStringLiteral("select AMOUNT_TOTAL from Invoices where ORDER_ID = :o"),
                     {{QStringLiteral("o"), order}})
            .toDouble();
    };
    EXPECT_EQ(total(401), 0);
    EXPECT_EQ(total(402), 12);
    EXPECT_EQ(total(403), 12);
    EXPECT_EQ(total(404), 0);
}

TEST_F(SalesJournalTest, OnrFormDefaultsChecksAndSave) {
    InstitutionConfig.RBulstat = QStringLiteral("175074752");
    InstitutionConfig.RInstitution = QStringLiteral("Община Тест");
    InstitutionConfig.REkatteName = QStringLiteral("гр. Тест");
    InstitutionConfig.RAddress = QStringLiteral("ул. Първа 1");
    // With Onr not set, the defaults come from the configuration. The address is the settlement
    // name and the street joined by a space, klon is "0000", and representative is true.
    TOnrData d = ReadOnr(datam->trRead);
    EXPECT_EQ(d.bulstat, QStringLiteral("175074752"));
    EXPECT_EQ(d.vin, QStringLiteral("BG000111222"));
    EXPECT_EQ(d.name, QStringLiteral("Община Тест"));
    EXPECT_EQ(d.klon, QStringLiteral("0000"));
    EXPECT_EQ(d.address, QStringLiteral("гр. Тест ул. Първа 1"));
    EXPECT_TRUE(d.representative);

    // The checks in their order: each filled field moves the refusal on.
    const std::pair<QString TOnrData::*, const char*> steps[] = {
        {&TOnrData::bPost, "Не сте въвели длъжност за СД за ЗДДС"},
        {&TOnrData::bName, "Не сте въвели представляващ за СД за ЗДДС"},
        {&TOnrData::faceEgn, "Не сте въвели Егн на подаващия данните"},
        {&TOnrData::face, "Не сте въвели името на подаващия данните"},
        {&TOnrData::face1, "Не сте въвели Името по документи за самоличност на подаващия данните"},
        {&TOnrData::face2, "Не сте въвели презимето по документи за самоличност на подаващия данните"},
        {&TOnrData::face3, "Не сте въвели фамилията по документи за самоличност на подаващия данните"},
        {&TOnrData::facePk,
         "Не сте въвели пощенски код на населеното място по документи за самоличност на подаващия данните"},
        {&TOnrData::faceGrad,
         "Не сте въвели населено място по документи за самоличност на подаващия данните"},
        {&TOnrData::faceAddr1,
         "Не сте въвели адресни данни по документи за самоличност на подаващия данните"},
    };
    // The checks run in their order: each step expects its message, then fills that field so the
    // next check is the one that fails.
    for (const auto& [field, message] : steps) {
        EXPECT_EQ(CheckOnr(d), QString::fromUtf8(message));
        d.*field = QStringLiteral("1234");
    }
    // The check rejects the EGN 8001011234 and accepts 7501010010, since after it the refusal
    // moves on to the Bulstat.
    d.faceEgn = QStringLiteral("8001011234");
    EXPECT_EQ(CheckOnr(d), QStringLiteral("Въведеното от Вас ЕГН на лицето подаващо данните не е вярно!"));
    d.faceEgn = QStringLiteral("7501010010");
    d.bulstat = QStringLiteral("175074751");
    EXPECT_EQ(CheckOnr(d), QStringLiteral("Въведеният от Вас Булстат не е верен"));
    // SaveOnr refuses while CheckOnr fails, and ISSET stays null.
    EXPECT_THROW(SaveOnr(datam->trWrite, d), RuleError);
    EXPECT_TRUE(scalar(QStringLiteral("select ISSET from Onr")).isNull());
    d.bulstat = QStringLiteral("175074752");
    ASSERT_EQ(CheckOnr(d), QString());
    // A non-representative is saved with FL_PREDS "A", the phone is trimmed, and ISSET becomes 1.
    // Reading again returns the values saved.
    d.representative = false;
    d.phone = QStringLiteral(" 0888 ");
    SaveOnr(datam->trWrite, d);
    EXPECT_EQ(scalar(QStringLiteral("select ISSET from Onr")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select FL_PREDS from Onr")).toString(), QStringLiteral("A"));
    const TOnrData again = ReadOnr(datam->trRead);
    EXPECT_FALSE(again.representative);
    EXPECT_EQ(again.phone, QStringLiteral("0888"));
    EXPECT_EQ(again.face1, QStringLiteral("1234"));
}
