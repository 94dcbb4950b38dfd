// What the accounting views of a contract read: the documents of each condition, the partida texts,
// the internal operations, the payments and the monthly invoices, over documents written here.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/grid/rowmodel.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/tests/rentfixture.h"
#include "rent/views/contractviews.h"
#include "rent/views/frmrpayf.h"
#include "rent/views/viewsmodules.h"

namespace {

using renttest::RentFixture;
using namespace rentviews;

// Every text in these tests is written in UTF-8 source and goes through this helper.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Every date here falls in 2026; the day comes first, then the month.
QDate d(int day, int month) {
    return QDate(2026, month, day);
}

// The fixture concludes two contracts: `contract` with the default input, which has an interest
// partida, and `noInterest`, kind 7, not Olix, on object 8. It also adds customer 4 so a document
// can be booked on another person.
class ContractViewsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fx = std::make_unique<RentFixture>();
        contract = fx->Conclude();
        TDogRentInput plain = RentFixture::Input();
        plain.kind = 7;
        plain.isOlix = false;
        plain.number = u("нд-16/2026");
        plain.objId = 8;
        // Object 8 must exist before the second contract is concluded on it.
        fx->exec("insert into MOBJ (ID, OBJ_N, NAME, ISBUSY) values (8, '8', 'Склад', 0)");
        noInterest = fx->Conclude(plain);
        fx->exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME) values (4, 0, '7001010003', 'ГЕОРГИ "
            "ГЕОРГИЕВ')");
        // A snapshot transaction sees only what was committed when it began; the helpers below
        // commit it to see later writes.
        tr = std::make_unique<fb::Transaction>(Datam->db, fb::Isolation::Snapshot);
    }
    void TearDown() override {
        // The read transaction is released before the fixture is torn down.
        tr.reset();
        fx.reset();
    }

    // A document of the rent register (regtype 1, article 1 unless told).
    void addDocument(int id, int regId, const char* ref, QDate date, int custId = 3, int regType = 1,
                     int article = 1, const char* dnom = "") {
        // Uses the date for NM, DATE_O and DATE_R and the id for REF_NUM. OSN becomes "Документ
        // <id>", which the report test looks for.
        fx->desk->exec(
            u("insert into Norders (ORDER_ID, ONR, NY, NM, DATE_O, DATE_R, REF, REF_NUM, OSN, "
              "AMAUNT_ITEMS, AMAUNT_TOTAL, CUST_ID, CUSTNAME, REGID, REGTYPE, ARTICLEID, DNOM) "
              "values (:id, '00', 2026, :m, :d, :d, :ref, :id, :osn, 10, 12, :cust, 'ИВАН ПЕТРОВ', "
              ":reg, :rt, :art, :dnom)"),
            {{u("id"), id},
             {u("m"), date.month()},
             {u("d"), date},
             {u("ref"), u(ref)},
             {u("osn"), u("Документ %1").arg(id)},
             {u("cust"), custId},
             {u("reg"), regId},
             {u("rt"), regType},
             {u("art"), article},
             {u("dnom"), u(dnom)}});
    }
    void addOperation(int orderId, QDate date, const QString& dtPart, const QString& ktPart, double value,
                      const QString& osn) {
        // The accounts are always 4111 and 7042, so only the partida texts, the date and the
        // document decide which query finds an operation.
        fx->desk->exec(
            u("insert into Oper (ONR, NY, NM, DATE_R, DATE_D, DTANS, KTANS, DTPART, KTPART, NVALUE, "
              "OSN, ORDER_ID) values ('00', 2026, :m, :d, :d, '4111', '7042', :dt, :kt, :v, :osn, "
              ":order)"),
            {{u("m"), date.month()},
             {u("d"), date},
             {u("dt"), dtPart},
             {u("kt"), ktPart},
             {u("v"), value},
             {u("osn"), osn},
             {u("order"), orderId}});
    }
    ContractHead head(int id) {
        // A missing contract fails the test but returns an empty head, so the test can go on to
        // its other checks.
        std::optional<ContractHead> c = ReadContract(*tr, id);
        EXPECT_TRUE(c.has_value());
        return c.value_or(ContractHead{});
    }
    // The reads see what the test wrote since the snapshot began.
    QList<int> ids(const ledger::ReportQuery& q, const QString& field, bool ordered = true) {
        // Committing ends the current snapshot, so the load below starts a new one that includes
        // the test's latest inserts.
        tr->commitIfActive();
        grid::RowModel rows;
        // When `ordered` is false the rows are loaded with the documents loader instead of the
        // report loader.
        if (ordered)
            ledger::LoadReportQuery(*tr, q, rows);
        else
            LoadDocuments(*tr, q, rows);
        QList<int> out;
        for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, field).toInt();
        return out;
    }
    QStringList osns(const ledger::ReportQuery& q) {
        tr->commitIfActive();
        grid::RowModel rows;
        ledger::LoadReportQuery(*tr, q, rows);
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, QStringLiteral("OSN")).toString();
        // Sorted so that the comparison does not depend on the order the query returns.
        out.sort();
        return out;
    }

    // Concluding asks questions: they are answered, never shown (a real box would wait for ever).
    ui::ScopedRecordingUi answers;
    std::unique_ptr<RentFixture> fx;
    std::unique_ptr<fb::Transaction> tr;
    int contract = 0, noInterest = 0;
};

// Each part is trimmed, then joined three ways. For ("00", " 1", "125 ", "3 ") the forms are
// "0011253", "00;1;125;3;" and "00;1;125;3". All-empty parts still give ";;;;" and ";;;".
TEST(PartidaTexts, TheThreeFormsAreBuiltFromTheTrimmedValues) {
    struct Case {
        const char *onr, *par, *custNum, *num;
        const char *joined, *terminated, *separated;
    } cases[] = {
        {"00", "1", "125", "3", "0011253", "00;1;125;3;", "00;1;125;3"},
        {"00", " 1", "125 ", "3 ", "0011253", "00;1;125;3;", "00;1;125;3"},
        {"", "", "", "", "", ";;;;", ";;;"},
    };
    for (const Case& c : cases) {
        const PartidaTexts p = MakePartRl(u(c.onr), u(c.par), u(c.custNum), u(c.num));
        EXPECT_EQ(p.forms(), (QStringList{u(c.joined), u(c.terminated), u(c.separated)})) << c.joined;
    }
}

TEST_F(ContractViewsTest, TheContractAndItsPartidasAreRead) {
    const ContractHead c = head(contract);
    EXPECT_EQ(c.numberAndDate(), u("НД-15/2026/01.03.2026"));
    auto expected = [&](int partId) {
        auto col = [&](const char* name) {
            return fx->desk
                ->scalar(u("select %1 from Party where PART_ID = :p").arg(u(name)), {{u("p"), partId}})
                .toString();
        };
        // The expected forms are built straight from the Party row of each partida id.
        return MakePartRl(col("ONR"), col("PAR"), col("CUSTNUM"), col("NUM"));
    };
    FillPartidaTexts(*tr, c);
    EXPECT_EQ(RentPartidaTexts().forms(), expected(c.rentPartId).forms());
    EXPECT_FALSE(RentPartidaTexts().joined.contains(u(" ")));
    EXPECT_EQ(InterestPartidaTexts().forms(), expected(c.interestPartId).forms());
    EXPECT_FALSE(InterestPartidaTexts().joined.isEmpty());
    EXPECT_NE(RentPartidaTexts().joined, InterestPartidaTexts().joined);

    // A contract with no interest partida gives an empty joined form but still the separator-only
    // forms.
    FillPartidaTexts(*tr, head(noInterest));
    EXPECT_EQ(InterestPartidaTexts().forms(), (QStringList{QString(), u(";;;;"), u(";;;")}));
    EXPECT_FALSE(ReadContract(*tr, 999).has_value());
}

// Documents 8 (regtype 2) and 9 (article 0) appear in no case. Document 5 (customer 4) and
// document 10 (first day of the period) appear only when no condition is selected. Document 6 is
// after the period, and document 7 belongs to the other contract.
TEST_F(ContractViewsTest, EachConditionChoosesItsDocuments) {
    addDocument(1, contract, "F12", d(10, 3));
    addDocument(2, contract, "P7", d(15, 3));
    addDocument(3, contract, "N5", d(31, 3));
    addDocument(4, contract, "L9", d(31, 3));
    addDocument(5, contract, "L10", d(30, 4), 4);  // interest booked on another person
    addDocument(6, contract, "F13", d(10, 6));     // after the period
    addDocument(7, noInterest, "F1", d(10, 3));    // another contract
    addDocument(8, contract, "F2", d(10, 3), 3, 2);
    addDocument(9, contract, "F3", d(10, 3), 3, 1, 0);
    addDocument(10, contract, "K3", d(1, 3));  // none of the conditions, the first day

    struct Case {
        bool selected;
        Condition condition;
        QList<int> expected;
        const char* caption;
    } cases[] = {
        {true, Condition::Paid, {1, 2}, "от 01.03.2026 до 31.05.2026 ; платени суми"},
        {true,
         Condition::Withheld,
         {3},
         "от 01.03.2026 до 31.05.2026 ; удържани суми при месечни приключвания"},
        {true, Condition::Interest, {4}, "от 01.03.2026 до 31.05.2026 ; начислени лихви за неплатени суми"},
        {false, Condition::Paid, {1, 2, 3, 4, 5, 10}, "Всички операции"},
    };
    for (const Case& c : cases) {
        OperationsChoice choice{contract, 3, d(1, 3), d(31, 5), c.selected, c.condition};
        const ledger::ReportQuery q = BuildOperationsQuery(choice);
        EXPECT_EQ(ids(q, u("ORDER_ID"), false), c.expected) << c.caption;
        EXPECT_EQ(q.caption, u(c.caption));
        // The dates are passed as bound values, so no year appears in the statement.
        EXPECT_FALSE(q.sql.contains(u("2026"))) << "the values are bound";
        EXPECT_EQ(OperationsHeading(head(contract), q.caption),
                  u("Операции по договор НД-15/2026/01.03.2026 ") + u(c.caption));
    }
}

// An end before the start is refused whether or not a condition is selected. A selected choice
// with Condition::None is refused. A single-day period with nothing selected is accepted.
TEST_F(ContractViewsTest, AChoiceThatCannotBeMetIsRefused) {
    struct Case {
        QDate from, to;
        bool selected;
        Condition condition;
        const QString& text;
    } cases[] = {
        {d(2, 3), d(1, 3), true, Condition::Paid, kEndBeforeStartText},
        {d(2, 3), d(1, 3), false, Condition::None, kEndBeforeStartText},
        {d(1, 3), d(1, 3), true, Condition::None, kNoConditionText},
    };
    for (const Case& c : cases) {
        try {
            BuildOperationsQuery({contract, 3, c.from, c.to, c.selected, c.condition});
            ADD_FAILURE() << c.text.toStdString();
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), c.text);
        }
    }
    EXPECT_NO_THROW(BuildOperationsQuery({contract, 3, d(1, 3), d(1, 3), false, Condition::None}));
}

TEST_F(ContractViewsTest, InternalOperationsAreFoundByEachFormOfEitherPartida) {
    FillPartidaTexts(*tr, head(contract));
    const PartidaTexts rent = RentPartidaTexts(), interest = InterestPartidaTexts();
    // Two documents with no register: 20 is the source of the six expected operations, while 21
    // (customer 3) has an operation with the contract's partida that must not be found.
    addDocument(20, 0, "V1", d(5, 3), 0, 0, 0, "6666666666");
    addDocument(21, 0, "K1", d(5, 3), 3, 0, 0, "8001010008");
    addOperation(20, d(5, 3), rent.joined, u("x"), 1, u("дебит наем слято"));
    addOperation(20, d(6, 3), u("x"), rent.terminated, 2, u("кредит наем с точка и запетая"));
    addOperation(20, d(7, 3), rent.separated, u("x"), 3, u("дебит наем разделено"));
    addOperation(20, d(8, 3), u("x"), interest.joined, 4, u("кредит лихва слято"));
    addOperation(20, d(9, 3), interest.terminated, u("x"), 5, u("дебит лихва с точка и запетая"));
    addOperation(20, d(10, 3), u("x"), interest.separated, 6, u("кредит лихва разделено"));
    addOperation(20, d(1, 6), rent.joined, u("x"), 7, u("след периода"));
    addOperation(20, d(11, 3), u("99;9;9;9"), u("x"), 8, u("чужда партида"));
    addOperation(21, d(12, 3), rent.joined, u("x"), 9, u("не е вътрешен документ"));

    // Every form of either partida matches, on either the debit or the credit side. Operation 7 is
    // after the period, operation 8 carries another partida, and operation 9 sits on document 21,
    // so none of them is found.
    const ledger::ReportQuery q = InternalOperationsQuery(d(1, 3), d(31, 5), rent, interest);
    QStringList expected{
        u("дебит наем слято"),   u("кредит наем с точка и запетая"), u("дебит наем разделено"),
        u("кредит лихва слято"), u("дебит лихва с точка и запетая"), u("кредит лихва разделено")};
    expected.sort();
    EXPECT_EQ(osns(q), expected);
    // Neither the partida texts nor the document number appear in the statement; they are bound.
    EXPECT_FALSE(q.sql.contains(rent.joined));
    EXPECT_FALSE(q.sql.contains(u("6666666666")));
    EXPECT_EQ(InternalOperationsHeading(head(contract), d(1, 3), d(31, 5)),
              u("Вътрешни операции по договор НД-15/2026/01.03.2026 от дата 01.03.2026 до дата 31.05.2026"));
    EXPECT_EQ(ids(InternalDocumentQuery(20), u("ORDER_ID")), QList<int>{20});
}

// Only credits count: operation 5 debits the rent partida and is left out.
TEST_F(ContractViewsTest, PaymentsAreTheCreditsOfTheContractsPartidas) {
    FillPartidaTexts(*tr, head(contract));
    const PartidaTexts rent = RentPartidaTexts(), interest = InterestPartidaTexts();
    FillPartidaTexts(*tr, head(noInterest));
    const PartidaTexts plainRent = RentPartidaTexts(), none = InterestPartidaTexts();
    addDocument(30, contract, "F1", d(5, 3));
    addOperation(30, d(5, 3), u("x"), rent.joined, 1, u("наем слято"));
    addOperation(30, d(5, 3), u("x"), rent.terminated, 2, u("наем с точка и запетая"));
    addOperation(30, d(5, 3), u("x"), rent.separated, 3, u("наем разделено"));
    addOperation(30, d(5, 3), u("x"), interest.terminated, 4, u("лихва"));
    addOperation(30, d(5, 3), rent.joined, u("x"), 5, u("дебит"));
    addOperation(30, d(5, 6), u("x"), rent.joined, 6, u("след периода"));
    addOperation(30, d(5, 3), u("x"), plainRent.joined, 7, u("друг договор"));
    addOperation(30, d(5, 3), u("x"), none.separated, 8, u("само разделители"));

    struct Case {
        PartidaTexts rent, interest;
        QStringList expected;
        int values;  // the period and the forms bound
    } cases[] = {
        {rent, interest, {u("лихва"), u("наем разделено"), u("наем с точка и запетая"), u("наем слято")}, 8},
        {plainRent, none, {u("друг договор")}, 5},
    };
    for (const Case& c : cases) {
        const ledger::ReportQuery q = PaymentsQuery(d(1, 3), d(31, 5), c.rent, c.interest);
        EXPECT_EQ(osns(q), c.expected);
        EXPECT_EQ(q.params.size(), c.values);
    }
    EXPECT_EQ(PaymentsHeading(head(contract), d(1, 3), d(31, 5)),
              u("Плащания по договор НД-15/2026/01.03.2026 от дата 01.03.2026 до дата 31.05.2026"));
}

// The first line is the statement, followed by one NAME=value line per bound value, with dates as
// dd.MM.yyyy. Here 1 + 2 dates + 3 rent forms = 6, because the empty interest partida adds no
// values.
TEST(StatementRecord, KeepsTheStatementAndEachValue) {
    const ledger::ReportQuery q = PaymentsQuery(
        QDate(2026, 3, 1), QDate(2026, 5, 31), MakePartRl(u("00"), u("1"), u("125"), u("3")), PartidaTexts{});
    const QStringList lines = StatementRecord(q);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], q.sql);
    EXPECT_EQ(lines.mid(1), (QStringList{u("PFROM=01.03.2026"), u("PTO=31.05.2026"), u("PART1=0011253"),
                                         u("PART2=00;1;125;3;"), u("PART3=00;1;125;3")}));
}

// Invoice 4 belongs to the other contract and is never listed. The issue period includes both
// ends: 10.04 to 10.05 keeps 2 and 3, and 10.03 to 10.03 keeps 1.
TEST_F(ContractViewsTest, MonthlyInvoicesByStateAndIssueDate) {
    auto addInvoice = [&](int id, int dogrent, const char* num, QDate date, int paid) {
        fx->desk->exec(
            u("insert into InvPro (ID, NY, NM, INVNUM, INVDATE, DOGRENT_ID, ISPAID, AMAUNT_ITEMS, OSN) "
              "values (:id, 2026, :m, :num, :d, :dog, :paid, 120.5, 'Наем')"),
            {{u("id"), id},
             {u("m"), date.month()},
             {u("num"), u(num)},
             {u("d"), date},
             {u("dog"), dogrent},
             {u("paid"), paid}});
    };
    addInvoice(1, contract, "0000000001", d(10, 3), 0);
    addInvoice(2, contract, "0000000002", d(10, 4), 1);
    addInvoice(3, contract, "0000000003", d(10, 5), 0);
    addInvoice(4, noInterest, "0000000004", d(10, 4), 0);

    using Period = std::optional<std::pair<QDate, QDate>>;
    struct Case {
        InvoiceState state;
        Period issued;
        QList<int> expected;
    } cases[] = {
        {InvoiceState::Unpaid, std::nullopt, {1, 3}},
        {InvoiceState::Paid, std::nullopt, {2}},
        {InvoiceState::Both, std::nullopt, {1, 2, 3}},
        {InvoiceState::Both, std::make_pair(d(10, 4), d(10, 5)), {2, 3}},
        {InvoiceState::Unpaid, std::make_pair(d(11, 3), d(9, 5)), {}},
        {InvoiceState::Unpaid, std::make_pair(d(10, 3), d(10, 3)), {1}},
    };
    for (const Case& c : cases) {
        const ledger::ReportQuery q = InvProQuery(contract, c.state, c.issued);
        // Uses the report loader; the expected ids are in ascending order.
        EXPECT_EQ(ids(q, u("ID")), c.expected) << int(c.state);
        EXPECT_FALSE(q.sql.contains(u("2026")));
    }
}

// Document 42 has no operations but still has to appear in the report, after document 41's
// operation.
TEST_F(ContractViewsTest, TheReportListsEachDocumentWithItsOwnOperations) {
    addDocument(40, contract, "F1", d(5, 3));
    addDocument(41, contract, "F2", d(6, 3));
    addDocument(42, contract, "F3", d(7, 3));
    addOperation(40, d(5, 3), u("x"), u("a"), 11.25, u("първа операция на първия"));
    addOperation(40, d(5, 3), u("x"), u("a"), 12.5, u("втора операция на първия"));
    addOperation(41, d(6, 3), u("x"), u("a"), 13, u("операция на втория"));
    grid::RowModel docs;
    LoadDocuments(*tr, BuildOperationsQuery({contract, 3, d(1, 3), d(31, 3), true, Condition::Paid}), docs);
    ASSERT_EQ(docs.rowCount(), 3);

    // These globals feed the header and signature lines; they are cleared after filling so later
    // tests see them empty.
    InstitutionHeader = u("ОБЩИНА ТЕСТОВО");
    CurUserName = u("Мария Иванова");
    rtf::TemplateFiller f;
    PrepareRentEx(f, *tr, docs, u("Операции по договор нд-15/2026/01.03.2026 Всички операции"),
                  {u("Договор: нд-15/2026"), u("Наемател: ИВАН ПЕТРОВ")}, QDateTime(d(2, 6), QTime(9, 5)));
    QFile file(QStringLiteral(ZV_SOURCE_DIR "/templates/RentEx.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = f.fill(file.readAll());
    InstitutionHeader.clear();
    CurUserName.clear();

    // No "<<" may remain in the filled text.
    EXPECT_FALSE(text.contains("<<"));
    // The two extra lines come out joined by a newline, and the print time as "02.06.2026
    // [09:05]".
    for (const char* s :
         {"ОБЩИНА ТЕСТОВО", "Справка за Финансово състояние на договор",
          "Операции по договор нд-15/2026/01.03.2026 Всички операции",
          "Договор: нд-15/2026\nНаемател: ИВАН ПЕТРОВ", "02.06.2026 [09:05] Изготвил: Мария Иванова"})
        EXPECT_TRUE(text.contains(rtf::encodeText(u(s)))) << s;
    // Each document's operations come after it and before the next document.
    const qsizetype doc1 = text.indexOf(rtf::encodeText(u("Документ 40")));
    const qsizetype doc2 = text.indexOf(rtf::encodeText(u("Документ 41")));
    const qsizetype doc3 = text.indexOf(rtf::encodeText(u("Документ 42")));
    const qsizetype op1 = text.indexOf(rtf::encodeText(u("първа операция на първия")));
    const qsizetype op2 = text.indexOf(rtf::encodeText(u("втора операция на първия")));
    const qsizetype op3 = text.indexOf(rtf::encodeText(u("операция на втория")));
    ASSERT_TRUE(doc1 >= 0 && doc2 >= 0 && doc3 >= 0 && op1 >= 0 && op2 >= 0 && op3 >= 0);
    EXPECT_LT(doc1, op1);
    EXPECT_LT(op1, op2);
    EXPECT_LT(op2, doc2);
    EXPECT_LT(doc2, op3);
    EXPECT_LT(op3, doc3);
    // The operation appears only once, under its own document and not under every document.
    EXPECT_EQ(text.count(rtf::encodeText(u("операция на втория"))), 1);
    // The first operation's value 11.25 is printed as written.
    EXPECT_TRUE(text.contains("11.25"));
}

// The dialog and the operations window worked as the accountant does: choose, look, switch on the
// operations, the sums, the report and the internal operations, then leave.
TEST_F(ContractViewsTest, TheOperationsWindowAsTheAccountantUsesIt) {
    // The handlers are used in order, one per dialog shown: the choice dialog, then the operations
    // window opened from it, then the internal operations window opened from that. Each handler
    // returns Rejected to close its dialog.
    ui::ScopedRecordingUi rec;
    InstallRentViewsModules();
    FillPartidaTexts(*tr, head(contract));
    const PartidaTexts rent = RentPartidaTexts();
    tr->commitIfActive();
    // The dates are relative to today because the dialog's period is set from today below.
    const QDate today = sys::today();
    addDocument(50, contract, "F50", today.addDays(-2));
    addDocument(51, contract, "P51", today.addDays(-1));
    addDocument(52, contract, "N52", today.addDays(-1));
    addDocument(53, 0, "V53", today.addDays(-1), 0, 0, 0, "6666666666");
    addOperation(50, today.addDays(-2), u("x"), rent.joined, 40, u("плащане по първия"));
    addOperation(51, today.addDays(-1), u("x"), rent.separated, 25.5, u("плащане по втория"));
    addOperation(53, today.addDays(-1), rent.terminated, u("x"), 7, u("вътрешна операция"));
    // Screenshots are taken only when ZV_SHOTS_DIR is set; otherwise shoot does nothing.
    const QString shots = qEnvironmentVariable("ZV_SHOTS_DIR");
    auto shoot = [&](QWidget& w, const char* name) {
        if (shots.isEmpty())
            return;
        w.show();
        w.grab().save(shots + u("/") + u(name) + u(".png"));
    };

    bool sawOperations = false, sawInternal = false;
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto& choice = dynamic_cast<TfrmRDatesRpayF&>(dlg);
        EXPECT_TRUE(choice.cbF->isChecked());
        EXPECT_FALSE(choice.cbN->isChecked());
        // A period that ends before it starts opens nothing.
        choice.dFrom->setDate(today);
        choice.dTo->setDate(today.addDays(-1));
        choice.BitBtn1->click();
        EXPECT_EQ(rec->lastText(), kEndBeforeStartText);
        // Unticking the only box leaves no condition.
        choice.dFrom->setDate(today.addDays(-10));
        choice.dTo->setDate(today);
        choice.cbF->click();
        choice.BitBtn1->click();
        EXPECT_EQ(rec->lastText(), kNoConditionText);
        // Ticking one clears the others.
        choice.cbN->click();
        choice.cbF->click();
        EXPECT_TRUE(choice.cbF->isChecked());
        EXPECT_FALSE(choice.cbN->isChecked());
        // Two handlers are left, because the one now running has already been taken.
        EXPECT_EQ(rec->dialogHandlers.size(), 2u);
        shoot(dlg, "contract_views_choice");
        bool finished = false;
        QObject::connect(&dlg, &QDialog::finished, [&] { finished = true; });
        // The operations window opens modally from inside this click, so by the time it returns
        // the next handler has run.
        choice.BitBtn1->click();  // the paid sums
        EXPECT_TRUE(sawOperations);
        EXPECT_FALSE(finished) << "the dialog stays open";
        return int(QDialog::Rejected);
    });
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        sawOperations = true;
        auto& w = dynamic_cast<TfrmRPayF&>(dlg);
        EXPECT_EQ(w.windowTitle(), u("Счетоводни операции по договор за наем"));
        EXPECT_EQ(w.lblHeading->text(),
                  u("Операции по договор НД-15/2026/01.03.2026 от %1 до %2 ; платени суми")
                      .arg(today.addDays(-10).toString(u("dd.MM.yyyy")), today.toString(u("dd.MM.yyyy"))));
        // Only F50 and P51 count as paid sums here. N52 does not meet the condition, and V53
        // belongs to no register.
        EXPECT_EQ(w.grid->rows().rowCount(), 2);
        // Returns early so the checks below do not index rows that are missing.
        if (w.grid->rows().rowCount() != 2)
            return int(QDialog::Rejected);
        EXPECT_EQ(w.lblRef->text(), u("F50"));
        EXPECT_FALSE(w.gridOper->isVisibleTo(&w));
        // N7 shows the operations of the current document, which changes with the selected row.
        w.N7->trigger();
        EXPECT_TRUE(w.gridOper->isVisibleTo(&w));
        EXPECT_EQ(w.gridOper->rows().rowCount(), 1);
        if (w.gridOper->rows().rowCount() != 1)
            return int(QDialog::Rejected);
        EXPECT_EQ(w.gridOper->rows().value(0, u("ROSN")).toString(), u("плащане по първия"));
        w.grid->setCurrentRow(1);
        EXPECT_EQ(w.lblRef->text(), u("P51"));
        EXPECT_EQ(w.gridOper->rows().value(0, u("ROSN")).toString(), u("плащане по втория"));
        w.ToolButton7->trigger();
        EXPECT_TRUE(w.grid->footerVisible());
        shoot(dlg, "contract_operations");

        rec->messages.clear();
        // With the template gone from the desk folder, the report gives only the missing-template
        // message.
        QFile::remove(fx->desk->folder + u("/RentEx.rtf"));
        w.ToolButton5->trigger();
        EXPECT_EQ(rec->texts(), QStringList{kRentExMissingText});
        // The template is copied back under an upper-case name. The second trigger adds no message
        // and opens one document, so the file name's case does not stop it being found.
        EXPECT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/RentEx.rtf"),
                                fx->desk->folder + u("/RENTEX.RTF")));
        w.ToolButton5->trigger();
        EXPECT_EQ(rec->texts(), QStringList{kRentExMissingText});
        EXPECT_EQ(rec->openedDocuments.size(), 1);

        // Another contract's texts in the shared records do not lead the internal operations astray.
        PartRl[0] = PartRl[1] = ToRecord(MakePartRl(u("99"), u("9"), u("9"), u("9")));
        w.ToolButton9->trigger();
        EXPECT_TRUE(sawInternal);
        return int(QDialog::Rejected);
    });
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        sawInternal = true;
        auto& w = dynamic_cast<TfrmIpayF&>(dlg);
        EXPECT_EQ(w.windowTitle(), u("Вътрешни операции по договор"));
        EXPECT_EQ(w.grid->rows().rowCount(), 1);
        if (w.grid->rows().rowCount() != 1)
            return int(QDialog::Rejected);
        EXPECT_EQ(w.grid->rows().value(0, u("OSN")).toString(), u("вътрешна операция"));
        EXPECT_EQ(w.gridDoc->rows().value(0, u("REF")).toString().trimmed(), u("V53"));
        shoot(dlg, "contract_internal_operations");
        return int(QDialog::Rejected);
    });
    // Starts the whole flow; by the time it returns, all three handlers have been used.
    modules::AskRentOperationsPeriod(contract, 3);
    EXPECT_TRUE(rec->dialogHandlers.empty());
    EXPECT_EQ(rec->shownDialogs,
              (QStringList{u("Избор на хронологичен период и условие"),
                           u("Счетоводни операции по договор за наем"), u("Вътрешни операции по договор")}));
    // Resets the module hooks that InstallRentViewsModules set up, so other tests start without
    // them.
    modules::AskRentOperationsPeriod.reset();
    modules::ShowRentOperations.reset();
    modules::ShowInternalOperations.reset();
    modules::ShowRentPayments.reset();
    modules::ShowInvProInfo.reset();
}

// Contract 999 does not exist: each view shows kContractLoadFailedText once and no dialog opens.
TEST_F(ContractViewsTest, AContractThatIsGoneOpensNoView) {
    ui::ScopedRecordingUi rec;
    ShowRentPayments(999, d(1, 3), d(31, 3));
    ShowInternalOperations(999, d(1, 3), d(31, 3));
    EXPECT_EQ(rec->texts(), (QStringList{kContractLoadFailedText, kContractLoadFailedText}));
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
}

// The window writes its statement and values to QryO.Txt in the desk folder, with six partida
// values because the contract has both partidas.
TEST_F(ContractViewsTest, ThePaymentsWindowRecordsItsStatement) {
    ui::ScopedRecordingUi rec;
    addDocument(60, contract, "F60", d(5, 3));
    FillPartidaTexts(*tr, head(contract));
    addOperation(60, d(5, 3), u("x"), RentPartidaTexts().joined, 40, u("платен наем"));
    tr->commitIfActive();
    TfrmRentpayF w(contract, d(1, 3), d(31, 3));
    ASSERT_TRUE(w.FormShow());
    EXPECT_EQ(w.windowTitle(), u("Плащания "));
    ASSERT_EQ(w.grid->rows().rowCount(), 1);
    EXPECT_EQ(w.grid->rows().value(0, u("OSN")).toString(), u("платен наем"));
    QFile file(fx->desk->folder + u("/QryO.Txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(file.readAll());
    EXPECT_TRUE(text.contains(u("o.KTPART in(:PART1,:PART2,:PART3,:PART4,:PART5,:PART6)")));
    EXPECT_TRUE(text.contains(u("PFROM=01.03.2026")));
    EXPECT_TRUE(text.contains(u("PART1=") + RentPartidaTexts().joined));
}

// The combo lists unpaid (0), paid (1) or both (2) invoices. Ticking cb1 enables the dates, which
// start at today, so only invoices 2 and 3 are shown. Moving d1 back 50 days brings in invoice 1,
// and ending at yesterday leaves only invoice 1.
TEST_F(ContractViewsTest, TheMonthlyInvoicesWindowReloadsOnEveryChange) {
    ui::ScopedRecordingUi rec;
    const QDate today = sys::today();
    auto addInvoice = [&](int id, const char* num, QDate date, int paid) {
        fx->desk->exec(
            u("insert into InvPro (ID, NY, NM, INVNUM, INVDATE, DOGRENT_ID, ISPAID, AMAUNT_ITEMS, OSN) "
              "values (:id, 2026, 1, :num, :d, :dog, :paid, 1234.5, 'Наем')"),
            {{u("id"), id}, {u("num"), u(num)}, {u("d"), date}, {u("dog"), contract}, {u("paid"), paid}});
    };
    addInvoice(1, "0000000001", today.addDays(-40), 0);
    addInvoice(2, "0000000002", today, 1);
    addInvoice(3, "0000000003", today, 0);
    TfrmInvProInfoF w(contract);
    w.FormShow();
    EXPECT_EQ(w.edNDog->text(), u("НД-15/2026"));
    EXPECT_EQ(w.edDateOk->text(), u("01.03.2026"));
    EXPECT_EQ(w.edCust->text(), u("ИВАН ПЕТРОВ"));
    EXPECT_EQ(w.edEgn->text(), u("8001010008"));
    EXPECT_FALSE(w.d1->isEnabled());
    auto shown = [&] {
        QStringList out;
        const grid::RowModel& m = w.grid->rows();
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.cellText(r, m.columnOf(u("INVNUM"))).trimmed() + u(" ") +
                       m.cellText(r, m.columnOf(u("ISPAID"))) + u(" ") +
                       m.cellText(r, m.columnOf(u("AMAUNT_ITEMS")));
        return out;
    };
    // ISPAID is shown as НЕ or ДА, and 1234.5 as "1 234.50".
    EXPECT_EQ(shown(), (QStringList{u("0000000001 НЕ 1 234.50"), u("0000000003 НЕ 1 234.50")}));
    w.ComboBox1->setCurrentIndex(1);
    EXPECT_EQ(shown(), QStringList{u("0000000002 ДА 1 234.50")});
    w.ComboBox1->setCurrentIndex(2);
    EXPECT_EQ(shown().size(), 3);
    w.cb1->setChecked(true);  // issued today
    EXPECT_TRUE(w.d1->isEnabled());
    EXPECT_EQ(shown().size(), 2);
    w.d1->setDate(today.addDays(-50));
    EXPECT_EQ(shown().size(), 3);
    w.d2->setDate(today.addDays(-1));
    EXPECT_EQ(shown(), QStringList{u("0000000001 НЕ 1 234.50")});
}

// Two empty lines come first, then the title, the contract's number and date, and the filter text.
TEST(GridPrint, TheLinesOverAViewsGrid) {
    ContractHead c;
    c.number = u("нд-15/2026");
    c.date = QDate(2026, 3, 1);
    EXPECT_EQ(PrintHeaderLines(u("Платени суми по наемно отношение"), c, u("Плащания по договор")),
              (QStringList{QString(), QString(), u("Платени суми по наемно отношение"),
                           u("Договор N:нд-15/2026/01.03.2026"), u("Филтър: Плащания по договор")}));
}

}  // namespace
