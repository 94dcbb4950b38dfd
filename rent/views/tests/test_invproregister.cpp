// The register of monthly invoices: what it lists, the number filter, the kinds dialog's checks,
// the removal checked again inside its transaction, and its prints.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/shell/modules.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/report/report.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "rent/invoice/invprortf.h"
#include "rent/invoice/rentinvoicecreation.h"
#include "rent/views/frminvprof.h"
#include "rent/views/invproprints.h"
#include "rent/views/invproregister.h"
#include "rent/views/viewsmodules.h"
#include "tests/support/deskfixture.h"
#include "tests/support/windowcheck.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Kinds 41 "Наеми", 42 "Такси", 43 "Терени"; persons 901 (settlement with a postal code), 902
// (settlement without one), 903 (no settlement); banks 4 and 5.
struct RegDesk {
    // Seeds the kinds, settlements, persons and banks that the tests refer to by code. It also
    // writes institution texts and the current user name into globals, which the prints read.
    // Because these are globals, the destructor clears them so later tests start without them.
    RegDesk() {
        exec("insert into VIDNA (CODE, NAME) values (41, 'Наеми')");
        exec("insert into VIDNA (CODE, NAME) values (42, 'Такси')");
        exec("insert into VIDNA (CODE, NAME) values (43, 'Терени')");
        // Settlement 68134 has postal code 1000 and 12345 has a null one, so the envelope print
        // meets both a filled and an empty postal code.
        exec("insert into EK_ATTE (EKATTE, T_V_M, NAME, PKOD) values ('68134', 'гр.', 'София', '1000')");
        exec("insert into EK_ATTE (EKATTE, T_V_M, NAME, PKOD) values ('12345', 'с.', 'Бели извор', null)");
        exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, NASMECODE, ADDR) values "
            "(901, 0, '8001010008', 'ИВАН ПЕТРОВ', '68134', 'ул. Шипка 5')");
        exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, NASMECODE, ADDR) values "
            "(902, 0, '8002020008', 'ПЕТЪР ИВАНОВ', '12345', 'ул. Втора 2')");
        // Person 903 gets no NASMECODE, so the settlement join finds no row for this person.
        exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) values "
            "(903, 0, '8003030008', 'МАРИЯ ГЕОРГИЕВА', 'ул. Трета 3')");
        exec(
            "insert into BANKS (ID, BANK, ADDR, BIC, IBAN) values (4, 'Банка Тест', 'София', 'TESTBGSF', "
            "'BG11TEST12345678901234')");
        exec(
            "insert into BANKS (ID, BANK, ADDR, BIC, IBAN) values (5, 'Друга банка', 'Пловдив', 'OTHRBGSF', "
            "'BG22OTHR12345678901234')");
        // The table header and the invoice variables are built from these exact texts, and the
        // tests compare against them, so changing one changes several expectations.
        InstitutionConfig.RInstitution = u("Община Тест");
        InstitutionConfig.RObstinaName = u("Тест");
        InstitutionConfig.RAddress = u("пл. Централен 1");
        InstitutionConfig.RRemoteLocationName = u("Отдел МДТ");
        InstitutionConfig.RBankAcc = u("BG99INST00000000000001");
        InstitutionConfig.RBankCode = u("INSTBGSF");
        InstitutionConfig.RBankName = u("Банка на общината");
        CurUserName = u("Мария Иванова");
    }
    // Clears only the fields the constructor set. The receipts test sets further institution
    // fields and clears those itself.
    ~RegDesk() {
        InstitutionConfig.RInstitution.clear();
        InstitutionConfig.RObstinaName.clear();
        InstitutionConfig.RAddress.clear();
        InstitutionConfig.RRemoteLocationName.clear();
        InstitutionConfig.RBankAcc.clear();
        InstitutionConfig.RBankCode.clear();
        InstitutionConfig.RBankName.clear();
        CurUserName.clear();
    }

    // Both helpers go through the desk fixture; count reads the first scalar of the result as an
    // int.
    void exec(const char* sql) { desk.exec(u(sql)); }
    int count(const char* sql) { return desk.scalar(u(sql)).toInt(); }

    // The defaults describe an unpaid, monthly (NOMEND 0), not-by-hand invoice of kind 41 for
    // November 2026, to person 901, with no bank. Tests fill it positionally, in the order id,
    // kind, year, month, number, cust, bank, nomend, paid, byHand. So {4, 41, 2026, 11,
    // "0000000402", 901, 0, 0, 0, 1} sets byHand to 1, and {6, ..., 901, 0, 1} sets nomend to 1.
    struct Inv {
        int id;
        int kind = 41;
        int year = 2026, month = 11;
        const char* number = "0000000401";
        int cust = 901;
        int bank = 0;
        int nomend = 0, paid = 0, byHand = 0;
        double total = 120;
    };
    // Every row gets the same date, base, VAT and ISVALID 1. Only the fields of Inv vary, and they
    // are bound by name rather than pasted into the statement.
    void Invoice(const Inv& i) {
        desk.exec(
            u("insert into INVPRO (ID, NY, NM, INVNUM, INVDATE, CUST_ID, CUSTNAME, AMAUNT_ITEMS, "
              "AMAUNT_DDS, AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, OSN, N_DOG, DATE_OK, CODENAEM, ISPAID, "
              "ISVALID, BANK_ID, NOMEND, CREATEBYHAND) values (:id, :ny, :nm, :num, '30.11.2026', :c, "
              "'Наемател', 100, 20, :t, 20, 100, 'Наем за ноември', 'нд-1', '01.01.2026', :k, :p, 1, :b, "
              ":e, :h)"),
            {{u("id"), i.id},
             {u("ny"), i.year},
             {u("nm"), i.month},
             {u("num"), u(i.number)},
             {u("c"), i.cust},
             {u("t"), i.total},
             {u("k"), i.kind},
             {u("p"), i.paid},
             {u("b"), i.bank},
             {u("e"), i.nomend},
             {u("h"), i.byHand}});
    }

    // Runs the register load in its own read-committed, no-wait transaction for year 2026 and the
    // given month, then commits. The list is returned by value, so its rows are read after the
    // transaction ends.
    invreg::TInvProList Load(const QString& kinds, std::optional<invreg::TNumberFilter> filter = std::nullopt,
                             int month = 11) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        invreg::TInvProList list = invreg::LoadInvProRegister(tr, {kinds, 2026, month, filter});
        tr.commit();
        return list;
    }
    // Collects the ID column in list order, so a comparison checks both which invoices came back
    // and how they are sorted.
    static std::vector<int> Ids(const invreg::TInvProList& list) {
        std::vector<int> ids;
        for (int r = 0; r < int(list.rows.size()); ++r) ids.push_back(list.value(r, u("ID")).toInt());
        return ids;
    }

    // Members are built in declaration order, so the recording UI exists before the desk fixture
    // is built, and it outlives the fixture on destruction.
    ui::ScopedRecordingUi ui;
    testsupport::DeskFixture desk;
};

// Reads a template from the source tree. EXPECT rather than ASSERT means a missing file is
// reported and empty bytes are returned, without stopping the test.
QByteArray TemplateText(const char* name) {
    QFile f(u(ZV_SOURCE_DIR "/templates/") + u(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

TEST(InvProRegisterTest, ListsOnlyTheMonthlyAndDutyInvoicesOfTheChosenKindsAndMonth) {
    RegDesk d;
    d.Invoice({5, 41});                                           // listed
    d.Invoice({3, 42});                                           // listed, ordered by id
    d.Invoice({4, 41, 2026, 11, "0000000402", 901, 0, 0, 0, 1});  // duty invoice: listed
    d.Invoice({6, 41, 2026, 11, "0000000403", 901, 0, 1});        // added to a contract (NOMEND 1)
    d.Invoice({7, 43});                                           // a kind not chosen
    d.Invoice({8, 41, 2026, 10});                                 // another month
    d.Invoice({9, 41, 2025, 11});                                 // another year
    // Kinds are passed as comma-separated text. The expected 3, 4, 5 leaves out 6 (NOMEND 1), 7
    // (kind 43), 8 (October) and 9 (2025).
    const invreg::TInvProList list = d.Load(u("41, 42"));
    EXPECT_EQ(RegDesk::Ids(list), (std::vector<int>{3, 4, 5}));
    // Each row brings its person and the postal code of the person's settlement.
    EXPECT_EQ(list.value(0, u("RNAME")).toString().trimmed(), u("ИВАН ПЕТРОВ"));
    // Person 901 lives in settlement 68134, whose postal code is 1000.
    EXPECT_EQ(list.value(0, u("PKOD")).toString().trimmed(), u("1000"));
    EXPECT_EQ(RegDesk::Ids(d.Load(u("43"))), std::vector<int>{7});
    // A kinds text that is not a list of codes is refused before any statement.
    EXPECT_THROW(d.Load(u("41) or (1=1")), RuleError);
}

TEST(InvProRegisterTest, NumberFilterComparesTheWholeStoredNumberOfItsYear) {
    RegDesk d;
    d.Invoice({1, 41, 2026, 11, "0000000401"});
    d.Invoice({2, 41, 2026, 11, "0000000402"});
    // Each case pairs the typed number and year with the ids the filter must return. Only an exact
    // match of the trimmed text against the stored ten-digit number and the same year lists a row.
    struct Case {
        const char* number;
        int year;
        std::vector<int> ids;
    } cases[] = {
        {"0000000401", 2026, {1}},
        {" 0000000402 ", 2026, {2}},  // trimmed
        {"401", 2026, {}},            // without its leading zeros
        {"0000000401", 2025, {}},     // another year than the register's
        {"", 2026, {}},               // "Добре" with no number
        {"0' or '1'='1", 2026, {}},   // bound, never part of the statement
    };
    for (const Case& c : cases) {
        // Labels any failure with the typed number, so the failing case can be found.
        SCOPED_TRACE(c.number);
        EXPECT_EQ(RegDesk::Ids(d.Load(u("41"), invreg::TNumberFilter{u(c.number), c.year})), c.ids);
    }
    // With no filter, both invoices of the month come back.
    EXPECT_EQ(RegDesk::Ids(d.Load(u("41"))), (std::vector<int>{1, 2}));
}

TEST(InvProRegisterTest, KindsDialogChecksInOrderAndDescribesTheChoice) {
    RegDesk d;
    // Kind 44 is marked as restricted to listed users. The case ticking 41 and 44 expects the
    // rights warning.
    d.exec("insert into VIDNA (CODE, NAME, HASUSERRIGHTS, ENABLEDUSERS) values (44, 'Забранен', 1, '77')");
    struct Case {
        std::vector<int> ticked;
        int month;
        bool ok;
        QString warning;
    } cases[] = {
        {{41}, 0, false, QString()},  // no month: nothing happens
        {{}, 11, false, rentinv::kNoKindTicked},
        {{41, 44}, 11, false, rentinv::kNoKindRights},
        {{45}, 11, false, rentinv::kNoKindsFound},
        {{41, 42}, 11, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month);
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        const invreg::TKindsChoice k = invreg::CheckInvProKinds(tr, c.ticked, c.month, 2026, 5);
        tr.commit();
        EXPECT_EQ(k.ok, c.ok);
        EXPECT_EQ(k.warning, c.warning);
    }
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    // The description carries the last day of the chosen month. February 2028 is a leap month, so
    // it gives 29.02.2028, just as November 2026 gives 30.11.2026 in the window test.
    const invreg::TKindsChoice k = invreg::CheckInvProKinds(tr, {41, 42}, 2, 2028, 5);
    tr.commit();
    EXPECT_EQ(k.kinds, u("41, 42"));
    EXPECT_EQ(k.description, u("Дата на създаване на фактури:29.02.2028    За: Наеми, Такси"));
}

// RemovalRefusal ranks its reasons. Missing rights wins over paid, and paid wins over by-hand, as
// the case {1, 1, 1} giving kPaid shows. A rights flag of 1 with both flags 0 gives no refusal.
TEST(InvProRegisterTest, RemovalRefusalsInTheirOrder) {
    struct Case {
        int canDelete, paid, byHand;
        QString refusal;
    } cases[] = {
        {0, 1, 1, invreg::kNoRights},
        {1, 1, 1, invreg::kPaid},
        {1, 0, 1, invreg::kByHand},
        {1, 0, 0, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(invreg::RemovalRefusal(c.canDelete, c.paid, c.byHand), c.refusal);
}

TEST(InvProRegisterTest, RemovalChecksTheInvoiceAgainAndDeletesOnlyIt) {
    RegDesk d;
    d.Invoice({1});
    d.Invoice({2, 41, 2026, 11, "0000000402", 901, 0, 0, 1});     // paid
    d.Invoice({3, 41, 2026, 11, "0000000403", 901, 0, 0, 0, 1});  // duty invoice
    d.Invoice({4, 41, 2026, 11, "0000000404"});
    d.Invoice({5, 41, 2026, 11, "0000000405"});
    // Marks kind 41 as invoiced for November, so the test can show at the end that removing an
    // invoice leaves the mark alone.
    d.exec("update VIDNA set I11 = '30.11.2026' where CODE = 41");
    // The list is read before another desk changes invoices 4 and 5. The removal must therefore
    // check the database again rather than trust these rows.
    const invreg::TInvProList before = d.Load(u("41"));
    ASSERT_EQ(before.rows.size(), 5u);
    // Another desk certifies invoice 4 and removes invoice 5 after the list was read.
    d.exec("update INVPRO set ISPAID = 1 where ID = 4");
    d.exec("delete from INVPRO where ID = 5");
    // Paid as the list read it keeps the window's refusal; paid since, another desk's payment.
    struct Case {
        int id;
        QString refusal;
    } cases[] = {{2, invreg::kPaid},
                 {3, invreg::kByHand},
                 {4, invpro::kPaidMeanwhile.arg(u("0000000404"))},
                 {5, invreg::kGone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        try {
            // Row index id - 1 works because the list is sorted by ID, 1 to 5. The ISPAID passed
            // is the value the list read. For invoice 4 that is 0 while the database now holds 1,
            // which yields the "paid meanwhile" message with its number.
            invreg::RemoveInvPro(c.id, before.value(c.id - 1, u("ISPAID")).toInt());
            ADD_FAILURE() << "removed";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
        // Every refusal, including the ones found inside the transaction, must leave the write
        // transaction inactive.
        EXPECT_FALSE(Datam->trWrite.isActive());
    }
    // Five rows were inserted and the other desk deleted 5, so four remain after all the refusals.
    EXPECT_EQ(d.count("select count(*) from INVPRO"), 4);
    invreg::RemoveInvPro(1, 0);
    EXPECT_EQ(RegDesk::Ids(d.Load(u("41"))), (std::vector<int>{2, 3, 4}));
    // The kind stays marked as invoiced for the month.
    EXPECT_EQ(d.desk.scalar(u("select I11 from VIDNA where CODE = 41")).toString().trimmed(),
              u("30.11.2026"));
}

// Three bank cases: invoice 1 names bank 4, invoice 2 has bank 0 and so takes the institution's
// account, and invoice 3 names bank 77, which is not in BANKS and leaves the bank fields empty.
TEST(InvProRegisterTest, InvoicePrintCarriesTheBankOfEachInvoice) {
    RegDesk d;
    d.Invoice({1, 41, 2026, 11, "0000000401", 901, 4});
    d.Invoice({2, 41, 2026, 11, "0000000402", 902, 0, 0, 0, 0, 240.5});
    d.Invoice({3, 41, 2026, 11, "0000000403", 903, 77});  // its bank was removed
    // Prepares the institution record before the invoice variables are gathered from the list.
    invpro::FillInstitutionRecord();
    const invreg::TInvProList list = d.Load(u("41"));
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    const invreg::TBanks banks = invreg::LoadBanks(tr);
    tr.commit();
    // Yields one QStringList per invoice, holding 13 "name=value" entries in the fixed order
    // checked below.
    const std::vector<QStringList> vars = invreg::GatherInvoiceVariables(list, banks);
    ASSERT_EQ(vars.size(), 3u);
    const char* names[] = {
        "cinst=",    "cinstNasme=", "cinstaddr=", "cInstBulanddnom=", "cinstmol=", "zNasme=", "zUserName=",
        "zBankAcc=", "zBankCode=",  "zBankNAme=", "zBankBranch=",     "qfaq=",     "sslovom="};
    for (const QStringList& v : vars) {
        ASSERT_EQ(v.size(), 13);
        for (int i = 0; i < 13; ++i) EXPECT_TRUE(v[i].startsWith(u(names[i]))) << v[i].toStdString();
        EXPECT_EQ(v[11], u("qfaq=ФАКТУРА"));
        EXPECT_EQ(v[6], u("zUserName=Мария Иванова"));
    }
    struct Case {
        const char* acc;
        const char* code;
        const char* name;
    } cases[] = {{"BG11TEST12345678901234", "TESTBGSF", "Банка Тест"},
                 {"BG99INST00000000000001", "INSTBGSF", "Банка на общината"},
                 {"", "", ""}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(vars[size_t(r)][7], u("zBankAcc=") + u(cases[r].acc));
        EXPECT_EQ(vars[size_t(r)][8], u("zBankCode=") + u(cases[r].code));
        EXPECT_EQ(vars[size_t(r)][9], u("zBankNAme=") + u(cases[r].name));
    }
    // The amount in words is built by SumInWords from each invoice's total, here 240.5 for the
    // second one.
    EXPECT_EQ(vars[1][12], u("sslovom=") + SumInWords(240.5));

    // The template filled: each invoice with its own person and bank.
    rtf::TemplateFiller f;
    invreg::FillInvoiceRtf(f, list, vars);
    const QByteArray out = f.fill(TemplateText("invoiceprn2.rtf"));
    // One invoice to a page, each with its own person and bank.
    QList<QByteArray> invoices;
    // Splits the filled document at page breaks and keeps only the parts containing "IBAN:",
    // dropping the document's opening and closing parts.
    for (const QByteArray& part : QByteArray(out).replace("\\page", "\f").split('\f'))
        if (part.contains("IBAN:"))
            invoices << part;
    ASSERT_EQ(invoices.size(), 3);
    struct Printed {
        const char* number;
        const char* egn;
        const char* bank;
    } printed[] = {{"0000000401", "8001010008", "IBAN: BG11TEST12345678901234"},
                   {"0000000402", "8002020008", "IBAN: BG99INST00000000000001"},
                   {"0000000403", "8003030008", "IBAN:   BIC:"}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(invoices[r].contains(printed[r].number));
        EXPECT_TRUE(invoices[r].contains(printed[r].egn));
        EXPECT_TRUE(invoices[r].contains(printed[r].bank));
    }
    // No "<<" may survive the fill, so every field of the template was replaced.
    EXPECT_FALSE(out.contains("<<"));
}

TEST(InvProRegisterTest, EnvelopesCarryThePostalCodeOfThePersonsSettlement) {
    RegDesk d;
    d.Invoice({1, 41, 2026, 11, "0000000401", 901});
    d.Invoice({2, 41, 2026, 11, "0000000402", 902});  // settlement without a postal code
    d.Invoice({3, 41, 2026, 11, "0000000403", 903});  // person without a settlement
    const invreg::TInvProList list = d.Load(u("41"));
    rtf::TemplateFiller f;
    int steps = 0;
    // The callback runs once per invoice row, so steps ends at 3.
    invreg::FillEnvelopeRtf(f, list, [&steps] { ++steps; });
    // An inline template: scan over the invoices, printing postal code, address and the field c3.
    // The expectation shows c3 to be today's date.
    const QByteArray out = f.fill("<<scan InvPro>>[<<cpkod>>|<<Cust.RADDR>>|<<c3>>]<<endscan>>");
    const QByteArray today = sys::today().toString(u("dd.MM.yyyy")).toLatin1();
    // Addresses are compared after RTF encoding because the filler writes Cyrillic in that form.
    // The postal code is empty both for a settlement without one and for no settlement.
    EXPECT_EQ(out, "[1000|" + rtf::encodeText(u("ул. Шипка 5")) + "|" + today + "][|" +
                       rtf::encodeText(u("ул. Втора 2")) + "|" + today + "][|" +
                       rtf::encodeText(u("ул. Трета 3")) + "|" + today + "]");
    EXPECT_EQ(steps, 3);
    rtf::TemplateFiller real;
    // Without a callback, the same fill must also leave no "<<" in the real envelope template.
    invreg::FillEnvelopeRtf(real, list);
    EXPECT_FALSE(real.fill(TemplateText("etiketinv.rtf")).contains("<<"));
}

TEST(InvProRegisterTest, PrintsWarnWithoutTheirTemplatesAndOpenTheirDocuments) {
    RegDesk d;
    d.Invoice({1});
    const invreg::TInvProList list = d.Load(u("41"));
    // An empty folder: each print must fail, show its own warning in call order, and open no
    // document.
    const QString none = d.desk.folder + u("/none");
    QDir().mkpath(none);
    EXPECT_FALSE(invreg::PrintTable(list, u("Описание"), none));
    EXPECT_FALSE(invreg::PrintInvoices(list, none));
    EXPECT_FALSE(invreg::PrintEnvelopes(list, none));
    EXPECT_EQ(d.ui->texts(), (QStringList{invreg::kNoTableTemplate, invreg::kNoInvoiceTemplate,
                                          invreg::kNoEnvelopeTemplate}));
    EXPECT_TRUE(d.ui->openedDocuments.isEmpty());

    // The templates found whatever the case of their names.
    const QString folder = d.desk.folder + u("/t");
    QDir().mkpath(folder);
    // The copies get upper-case names. The prints still find them, so the lookup ignores case.
    for (const char* name : {"invpro.rtf", "invoiceprn2.rtf", "etiketinv.rtf"})
        ASSERT_TRUE(
            QFile::copy(u(ZV_SOURCE_DIR "/templates/") + u(name), folder + u("/") + u(name).toUpper()));
    EXPECT_TRUE(invreg::PrintTable(list, u("Описание"), folder));
    EXPECT_TRUE(invreg::PrintInvoices(list, folder));
    EXPECT_TRUE(invreg::PrintEnvelopes(list, folder));
    // Documents are recorded in call order, so the first one is the table.
    ASSERT_EQ(d.ui->openedDocuments.size(), 3);
    QFile table(d.ui->openedDocuments[0]);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray text = table.readAll();
    // The table header joins institution, municipality name, address and remote location with
    // single spaces.
    EXPECT_TRUE(text.contains(rtf::encodeText(u("Община Тест Тест пл. Централен 1 Отдел МДТ"))));
    EXPECT_TRUE(text.contains(rtf::encodeText(u("Описание"))));
    EXPECT_TRUE(text.contains("0000000401"));
    // Set ZV_SHOTS_DIR to keep copies of the produced documents.
    if (!qEnvironmentVariableIsEmpty("ZV_SHOTS_DIR"))
        for (const QString& doc : d.ui->openedDocuments)
            QFile::copy(doc, qEnvironmentVariable("ZV_SHOTS_DIR") + u("/") + QFileInfo(doc).fileName());
}

TEST(InvProRegisterTest, ReturnReceiptsOnePerInvoiceOnTheForm) {
    RegDesk d;
    // These fields are used by the receipts and not cleared by RegDesk, so the test clears them at
    // its end.
    InstitutionConfig.RDepartName = u("Дирекция МДТ");
    InstitutionConfig.ROblastName = u("София-град");
    InstitutionConfig.Rpkod = u("1000");
    InstitutionConfig.REkatteName = u("София");
    d.Invoice({1, 41, 2026, 11, "0000000401", 901});
    d.Invoice({2, 41, 2026, 11, "0000000402", 902});
    const invreg::TInvProList list = d.Load(u("41"));
    const std::unique_ptr<report::PagePrintout> p = invreg::ReceiptsPrintout(list);
    // Two invoices give two pages, one receipt per invoice.
    EXPECT_EQ(p->pages, 2);
    // The form picture must be present in the resources.
    EXPECT_FALSE(QImage(u(":/templates/razpiskainv.png")).isNull());
    const QString pdf = d.desk.folder + u("/receipts.pdf");
    ASSERT_TRUE(report::printToPdf(*p, pdf));
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.readAll().contains("/Count 2"));  // one receipt to a page
    // The first page as a picture: the form is drawn and the texts are on it.
    QImage page(827, 1169, QImage::Format_RGB32);
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // A 39-pixel margin is about 1 cm at 100 dpi.
        const QRectF area(39, 39, 827 - 78, 1169 - 78);
        p->paginate(painter, area);
        p->paintPage(painter, 0, area);
    }
    // Counts dark pixels in the upper band of the first page. More than 2000 shows that the form
    // and the texts were painted.
    int dark = 0;
    for (int y = 40; y < 440; ++y)
        for (int x = 170; x < 700; ++x) dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 2000);
    if (!qEnvironmentVariableIsEmpty("ZV_SHOTS_DIR")) {
        page.save(qEnvironmentVariable("ZV_SHOTS_DIR") + u("/razpiskainv.png"));
        QFile::copy(pdf, qEnvironmentVariable("ZV_SHOTS_DIR") + u("/razpiskainv.pdf"));
    }
    InstitutionConfig.RDepartName.clear();
    InstitutionConfig.ROblastName.clear();
    InstitutionConfig.Rpkod.clear();
    InstitutionConfig.REkatteName.clear();
}

// ---------------------------------------------------------------- the windows, as a new user works them

TEST(InvProRegisterWindowTest, ChoosesKindsListsFiltersAndRemoves) {
    RegDesk d;
    // Installs the rent view modules so that modules::AskInvProKinds can open the kinds dialog.
    InstallRentViewsModules();
    // Global right to delete, reset to 0 at the end of the test.
    EmplRights.CanDelete = 1;
    d.Invoice({1, 41, 2026, 11, "0000000401", 901, 4});
    d.Invoice({2, 41, 2026, 11, "0000000402", 902, 0, 0, 1});     // paid
    d.Invoice({3, 42, 2026, 11, "0000000403", 903, 0, 0, 0, 1});  // duty invoice
    d.Invoice({4, 43, 2026, 11, "0000000404"});                   // a kind not chosen

    // The kinds: "Добре" with nothing ticked warns; "Маркирай всички" then only 41 and 42.
    ui::RecordingUi& rec = *d.ui;
    // The dialog opens on the current month and the work year. The handler picks combo index 11
    // and year 2026, which the checks below show as month 11 of 2026.
    rec.dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmInvProDlgF&>(dlg);
        EXPECT_EQ(f.month(), sys::today().month());
        EXPECT_EQ(f.seYear->value(), WorkYear);
        f.cbMonth->setCurrentIndex(11);
        f.seYear->setValue(2026);
        // OK with nothing ticked shows the warning, and the dialog stays open for the next steps.
        f.OkClick();
        EXPECT_EQ(rec.lastText(), rentinv::kNoKindTicked);
        // Ticks every kind, then unticks codes above 42, leaving 41 and 42.
        f.MarkAllClick(true);
        for (int r = 0; r < f.lvKinds->rowCount(); ++r)
            if (f.lvKinds->item(r, 0)->data(Qt::UserRole).toInt() > 42)
                f.lvKinds->item(r, 0)->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(testsupport::CheckWindow(f, u("frminvprodlgf")).isEmpty());
        f.OkClick();
        // Returning the dialog's result lets AskInvProKinds see it as accepted.
        return f.result();
    });
    QString kinds, description;
    int year = 0, month = 0;
    modules::AskInvProKinds(kinds, description, year, month);
    EXPECT_EQ(kinds, u("41, 42"));
    EXPECT_EQ(description, u("Дата на създаване на фактури:30.11.2026    За: Наеми, Такси"));
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(month, 11);

    TfrmInvProF w(kinds, description, year, month);
    EXPECT_EQ(w.edDescription->text(), description);
    // Invoices 1, 2 and 3 are listed; 4 is of kind 43, which was not chosen.
    EXPECT_EQ(w.DBGridEh1->rows().rowCount(), 3);
    // The footer: the count under the date, the sums of the amounts.
    w.LMDShapeButton1->click();
    EXPECT_TRUE(w.DBGridEh1->footerVisible());
    const grid::RowModel& m = w.DBGridEh1->rows();
    EXPECT_EQ(m.footerText(m.columnOf(u("INVNUM"))), u("Брой"));
    EXPECT_EQ(m.footerText(m.columnOf(u("INVDATE"))), u("3"));
    // 3 rows of 120 each give 360.00.
    EXPECT_EQ(m.footerText(m.columnOf(u("AMAUNT_TOTAL"))), u("360.00"));
    EXPECT_TRUE(testsupport::CheckWindow(w, u("frminvprof")).isEmpty());

    // "Филтър": one number; then "Изход" shows the whole month again.
    rec.dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmInvProFltF&>(dlg);
        EXPECT_EQ(dlg.windowTitle(), u("Филтър за фактури"));
        f.edtInv->setText(u("0000000402"));
        f.seYear->setValue(2026);
        f.BitBtn1->click();
        return f.result();
    });
    // Opens the filter dialog. The handler types one number and confirms with BitBtn1, which
    // leaves only invoice 2.
    w.ToolButton11->trigger();
    ASSERT_EQ(w.DBGridEh1->rows().rowCount(), 1);
    // The paid invoice: refused.
    w.DBGridEh1->setCurrentRow(0);
    // Removal of the paid invoice is refused before any question is asked.
    w.MenuItem1->trigger();
    EXPECT_EQ(rec.lastText(), invreg::kPaid);
    // Rejecting the filter dialog brings back the whole month.
    rec.dialogHandlers.push_back([](QDialog& dlg) {
        dlg.reject();
        return int(QDialog::Rejected);
    });
    w.ToolButton11->trigger();
    EXPECT_EQ(w.DBGridEh1->rows().rowCount(), 3);

    // The duty invoice is refused; the unpaid one goes after the question, answered No first.
    w.DBGridEh1->setCurrentRow(2);
    w.MenuItem1->trigger();
    EXPECT_EQ(rec.lastText(), invreg::kByHand);
    w.DBGridEh1->setCurrentRow(0);
    // The queued No answers the confirmation, so invoice 1 stays.
    rec.answers.push_back(ui::Answer::No);
    w.MenuItem1->trigger();
    EXPECT_EQ(rec.lastText(), invreg::kConfirmRemoval);
    EXPECT_EQ(d.count("select count(*) from INVPRO where ID = 1"), 1);
    // Without the right to delete: refused before anything else.
    EmplRights.CanDelete = 0;
    w.MenuItem1->trigger();
    EXPECT_EQ(rec.lastText(), invreg::kNoRights);
    EmplRights.CanDelete = 1;
    // This time invoice 1 is deleted and the grid drops to two rows.
    w.MenuItem1->trigger();
    EXPECT_EQ(d.count("select count(*) from INVPRO where ID = 1"), 0);
    EXPECT_EQ(w.DBGridEh1->rows().rowCount(), 2);

    // The receipts' preview opens.
    rec.dialogHandlers.push_back([](QDialog&) { return 0; });
    w.N4->trigger();
    // Four dialogs were shown: kinds, filter twice, and the preview.
    EXPECT_EQ(rec.shownDialogs.size(), 4);
    EmplRights.CanDelete = 0;
}

}  // namespace
