// The obligations of obliged persons on a real database: the register's statement, search and
// removal; the kinds of register type 4; the opening of an obligation; the accrual with its books;
// the payment notice; and the register and the accrual form driven offscreen.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/data/monthcolumn.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/postingtoken.h"
#include "ledger/tests/ledgercheck.h"
#include "obligations/frmtaxfree.h"
#include "obligations/obligation.h"
#include "obligations/paymentnotice.h"
#include "obligations/taxfree.h"
#include "obligations/taxfreeaccrual.h"
#include "obligations/tests/taxfreefixture.h"
#include "obligations/vidtax.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "rent/register/rentacc.h"
#include "tests/support/keyboard.h"
#include "tests/support/previewcheck.h"

namespace {

using taxfreetest::kConfirmOpen;
using taxfreetest::kPerson;
using taxfreetest::TaxFreeAccrualTest;
using taxfreetest::TaxFreeTest;

// ---------------------------------------------------------------- register

TEST_F(TaxFreeTest, RegisterStatementAndHeadingForEachFilterChoice) {
    // Two kinds of register type 4; a and b belong to kPerson and c to person 124, so each filter
    // can be told apart by the ids it returns.
    addFreeKind(5, QStringLiteral("Наем на терен"), false);
    addFreeKind(6, QStringLiteral("Такса реклама"), false);
    const int a = open(5);
    const int b = open(6);
    const int c = open(6, 124);
    ASSERT_GT(a * b * c, 0);
    using K = taxfree::KindItem;
    struct Case {
        const char* name;
        bool byPerson;
        int person;
        std::vector<K> kinds;
        QList<int> ids;
        QString heading;
    };
    const QString base = QStringLiteral("Регистър финансови задължения");
    // Heading rules by the table: ticked kinds add "  за:  За: " and their names joined by "\n,"
    // with a closing "\n"; no kind ticked means every kind and no suffix; a found person adds " за
    // " and the person text; ticked with person 0 filters nothing and adds nothing.
    const std::vector<Case> cases = {
        {"all kinds ticked",
         false,
         0,
         {{5, "Наем на терен", true}, {6, "Такса реклама", true}},
         {a, b, c},
         base + QStringLiteral("  за:  За: Наем на терен\n,Такса реклама\n")},
        {"nothing ticked: every kind",
         false,
         0,
         {{5, "Наем на терен", false}, {6, "Такса реклама", false}},
         {a, b, c},
         base},
        {"one kind",
         false,
         0,
         {{5, "Наем на терен", false}, {6, "Такса реклама", true}},
         {b, c},
         base + QStringLiteral("  за:  За: Такса реклама\n")},
        {"one person", true, kPerson, {}, {a, b}, base + QStringLiteral(" за ИВАН")},
        {"ticked without a person found", true, 0, {}, {a, b, c}, base},
        {"person and kind",
         true,
         124,
         {{6, "Такса реклама", true}},
         {c},
         base + QStringLiteral(" за ИВАН  за:  За: Такса реклама\n")},
    };
    for (const Case& k : cases) {
        taxfree::RegisterFilter f;
        f.byPerson = k.byPerson;
        f.personId = k.person;
        // Used only in the heading; the rows are filtered by personId.
        f.personText = QStringLiteral("ИВАН");
        f.kinds = k.kinds;
        const auto rowsOwned = registerRows(f);
        const grid::RowModel& rows = *rowsOwned;
        QList<int> ids;
        // The ids are read from RID in row order, so the expected lists also fix the order a, b,
        // c.
        for (int r = 0; r < rows.rowCount(); ++r) ids << rows.value(r, QStringLiteral("RID")).toInt();
        EXPECT_EQ(ids, k.ids) << k.name;
        EXPECT_EQ(taxfree::RegisterQuery(f).caption, k.heading) << k.name;
        // For no case is the person's id written into the statement's text.
        EXPECT_FALSE(taxfree::RegisterQuery(f).sql.contains(QString::number(kPerson))) << k.name;
    }
}

TEST_F(TaxFreeTest, SearchCriteria) {
    addFreeKind(5, QStringLiteral("Наем на терен"), false);
    open(5);
    open(5, 124);
    // Unfiltered, row 0 is kPerson's obligation and row 1 that of person 124, whom the Bulstat
    // case finds.
    const auto rowsOwned = registerRows({});
    const grid::RowModel& rows = *rowsOwned;
    using S = taxfree::SearchBy;
    struct Case {
        S by;
        QString text;
        int row;
    };
    const std::vector<Case> cases = {
        {S::Name, QStringLiteral("иван"), 0},       // upper-cased before comparing
        {S::Name, QStringLiteral("фирма"), -1},     // stored in mixed case: not found
        {S::Name, QStringLiteral("Ф"), 1},          // its capital beginning is
        {S::Egn, QStringLiteral("0541010010"), 0},  // leading zero kept
        {S::Egn, QStringLiteral("541010010"), -1},
        {S::Bulstat, QStringLiteral("121212121"), 1},
        {S::Bulstat, QString(), -1},
    };
    // FindRow returns the row's index, or -1 when no row matches.
    for (const Case& c : cases)
        EXPECT_EQ(taxfree::FindRow(rows, c.by, c.text), c.row) << c.text.toStdString();
    // The typed text is trimmed before it goes into the message.
    EXPECT_EQ(taxfree::NotFoundText(S::Egn, QStringLiteral(" 12 ")),
              QStringLiteral("Не намирам финансово задължение за ЕГН/Дан.N: 12"));
}

TEST_F(TaxFreeTest, PersonLookUpsBindTheTypedText) {
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
    // A lookup that matches nobody returns 0, as for the blank number and for the Bulstat asked
    // with kPerson as the last argument.
    EXPECT_EQ(ledger::FindPersonByNumber(tr, false, QStringLiteral("0541010010"), 0), kPerson);
    EXPECT_EQ(ledger::FindPersonByNumber(tr, false, QStringLiteral(" "), 0), 0);
    EXPECT_EQ(ledger::FindPersonByNumber(tr, true, QStringLiteral("121212121"), 124), 124);
    EXPECT_EQ(ledger::FindPersonByNumber(tr, true, QStringLiteral("121212121"), kPerson), 0);
    tr.commitIfActive();
}

TEST_F(TaxFreeTest, RemovalNeedsZeroBalancesAndTheRight) {
    addFreeKind(5, QStringLiteral("Наем на терен"), false);
    struct Case {
        const char* name;
        double debit, credit;
        int canDelete;
        bool removed;
        QString warning;
    };
    // A difference of 0.01 between debit and credit refuses while 0.004 passes; without the delete
    // right the refusal comes even when debit and credit are equal.
    const std::vector<Case> cases = {
        {"owes a stotinka", 10.00, 10.01, 1, false, taxfree::kHasBalance},
        {"no right", 10, 10, 0, false, taxfree::kNoDeleteRight},
        {"residue under half a stotinka", 10.004, 10, 1, true, QString()},
    };
    for (const Case& c : cases) {
        // A fresh obligation for each case, since a removed one is gone for the next.
        const int id = open(5);
        ASSERT_GT(id, 0);
        const int part =
            count(QStringLiteral("select PARTIDR from Taxes where ID = :id"), {{QStringLiteral("id"), id}});
        // The balances are set straight on the partida, so the register reads them back in RR_SD
        // and RL_SD.
        exec(QStringLiteral("update PartY set NDEBIT = :d, NKREDIT = :k where PART_ID = :p"),
             {{QStringLiteral("d"), c.debit}, {QStringLiteral("k"), c.credit}, {QStringLiteral("p"), part}});
        EmplRights.CanDelete = c.canDelete;
        const auto rowsOwned = registerRows({});
        const grid::RowModel& rows = *rowsOwned;
        // Looked up by key first, and by scanning RID when the grid has no key for it.
        const int r = rows.findKey(id) >= 0 ? rows.findKey(id) : [&] {
            for (int i = 0; i < rows.rowCount(); ++i)
                if (rows.value(i, QStringLiteral("RID")).toInt() == id)
                    return i;
            return -1;
        }();
        ASSERT_GE(r, 0) << c.name;
        taxfree::RegisterRow row;
        row.id = id;
        row.onr = rows.value(r, QStringLiteral("RONR")).toString();
        // The kind name keeps its trailing space, which the confirmation text keeps as well:
        // "…Наем на терен за ИВАН ПЕТРОВ ".
        row.kindName = QStringLiteral("Наем на терен ");
        row.personName = QStringLiteral("ИВАН ПЕТРОВ");
        row.rrSd = rows.value(r, QStringLiteral("RR_SD")).toDouble();
        row.rlSd = rows.value(r, QStringLiteral("RL_SD")).toDouble();
        rec->messages.clear();
        rec->answers = {ui::Answer::Yes};
        EXPECT_EQ(taxfree::RemoveObligation(datam->trWrite, row), c.removed) << c.name;
        const QStringList expected =
            c.removed
                ? QStringList{QStringLiteral("Потвърдете премахването на Наем на терен за ИВАН ПЕТРОВ ")}
                : QStringList{c.warning};
        // A refusal shows only its warning; the question is asked only when the removal goes
        // ahead.
        EXPECT_EQ(rec->texts(), expected) << c.name;
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from Taxes where ID = :id"), {{QStringLiteral("id"), id}}),
            c.removed ? 0 : 1)
            << c.name;
        // The partida keeps its history.
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from Part where ID = :p"), {{QStringLiteral("p"), part}}),
            1);
    }
}

TEST_F(TaxFreeTest, RemovalReadsTheBalancesAgainWhereItDeletes) {
    addFreeKind(5, QStringLiteral("Наем на терен"), false);
    const int id = open(5);
    taxfree::RegisterRow row;  // as read before another desk posted
    row.id = id;
    row.onr = InstitutionConfig.RRemoteLocationId;
    const int part =
        count(QStringLiteral("select PARTIDR from Taxes where ID = :id"), {{QStringLiteral("id"), id}});
    // The row still carries zero balances, while the partida now has a debit of 5.
    exec(QStringLiteral("update PartY set NDEBIT = 5 where PART_ID = :p"), {{QStringLiteral("p"), part}});
    rec->messages.clear();
    rec->answers = {ui::Answer::Yes};
    // RemoveObligation reads the balances again in the write transaction, refuses with kHasBalance
    // and leaves trWrite ended.
    EXPECT_FALSE(taxfree::RemoveObligation(datam->trWrite, row));
    EXPECT_EQ(rec->lastText(), taxfree::kHasBalance);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Taxes")), 1);
    EXPECT_FALSE(datam->trWrite.isActive());
}

// ---------------------------------------------------------------- kinds

TEST_F(TaxFreeTest, KindsOfRegisterTypeFour) {
    addKind(7, QStringLiteral("Договорна такса"), false);  // a contract kind
    taxfree::TVidTaxFreeRules rules(datam->trRead, datam->trWrite);
    taxfree::KindInput in;
    in.name = QStringLiteral("  Такса реклама");
    in.ar = ar;
    in.pr = 1;
    in.ar7 = ar7;
    in.hasL = 1;
    in.al = al;
    in.pl = 2;
    in.al7 = al7;
    in.perMonth = 3;
    in.monthDate = 15;
    rec->answers = {ui::Answer::Yes};
    // The new code 8 follows the contract kind's 7, since codes run across the kinds of every
    // register.
    const int code = rules.Save(0, in);
    EXPECT_EQ(code, 8);  // after every kind of every register
    EXPECT_EQ(count(QStringLiteral("select REGTYPE from VidTax where CODE = 8")), 4);
    // The name is stored with its leading spaces.
    EXPECT_EQ(text(QStringLiteral("select NAME from VidTax where CODE = 8")),
              QStringLiteral("  Такса реклама"));
    EXPECT_FALSE(datam->trWrite.isActive());  // committed at the save

    // The edit writes the name, the VAT and the terms only.
    taxfree::KindInput ed = in;
    ed.name = QStringLiteral("Реклама");
    ed.ar = ar7;
    ed.hasL = 0;
    ed.hasDds = 1;
    ed.perMonth = 12;
    ed.monthDate = 31;
    rec->messages.clear();
    // The edit changes the name, the VAT flag and the terms; ar, hasL and al keep their saved
    // values even though ed changes them, and no question is asked.
    EXPECT_EQ(rules.Save(8, ed), 8);
    EXPECT_TRUE(rec->texts().isEmpty());
    const auto k = rules.Read(8);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->name, QStringLiteral("Реклама"));
    EXPECT_EQ(k->ar, ar);
    EXPECT_EQ(k->hasL, 1);
    EXPECT_EQ(k->al, al);
    EXPECT_EQ(k->hasDds, 1);
    EXPECT_EQ(k->perMonth, 12);
    EXPECT_EQ(k->monthDate, 31);
    EXPECT_FALSE(rules.Read(7));  // a contract kind is none of these

    struct Refusal {
        const char* name;
        std::function<void(taxfree::KindInput&)> change;
        QString text;
    };
    const std::vector<Refusal> refusals = {
        {"no account", [](taxfree::KindInput& k) { k.ar = 0; },
         QStringLiteral("Не сте избрали счетоводна сметка за отчитане на вземания по договори от този вид")},
        {"blank name", [](taxfree::KindInput& k) { k.name = QStringLiteral("   "); },
         QStringLiteral("Въведете наименование на вида договор")},
        {"no interest revenue", [](taxfree::KindInput& k) { k.al7 = 0; },
         QStringLiteral(
             "Не сте избрали счетоводна сметка за финансови приходи от лихви по вземания от този вид")},
    };
    for (const Refusal& r : refusals) {
        taxfree::KindInput bad = in;
        r.change(bad);
        // Check is static and returns the refusal text for the one broken field, or an empty
        // string when nothing is wrong.
        EXPECT_EQ(taxfree::TVidTaxFreeRules::Check(0, bad), r.text) << r.name;
    }
    // In use: not removed.
    open(8);
    rec->messages.clear();
    // An obligation of kind 8 puts the kind in use, so Remove returns false and the row stays.
    EXPECT_FALSE(rules.Remove(8, QStringLiteral("Реклама")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from VidTax where CODE = 8")), 1);
}

// The kinds' removal and checks are those of the contracts' kinds, given this register's type and
// words: only a kind of register type 4 is removed, and one kind of partida may serve principal
// and interest.
TEST_F(TaxFreeTest, KindRulesKeepToTheirRegister) {
    addKind(7, QStringLiteral("Договорна такса"), false);
    addFreeKind(9, QStringLiteral("Такса реклама"), false);
    taxfree::TVidTaxFreeRules rules(datam->trRead, datam->trWrite);
    rec->answers = {ui::Answer::Yes};
    // Remove leaves a contract kind in place even after a Yes.
    rules.Remove(7, QStringLiteral("Договорна такса"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from VidTax where CODE = 7")), 1);
    rec->answers = {ui::Answer::Yes};
    EXPECT_TRUE(rules.Remove(9, QStringLiteral("Такса реклама")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from VidTax where CODE = 9")), 0);

    taxfree::KindInput in;
    in.name = QStringLiteral("Такса");
    in.ar = ar;
    in.pr = 1;
    in.ar7 = ar7;
    in.hasL = 1;
    in.al = al;
    in.pl = 1;
    in.al7 = al7;
    // pr and pl are both 1, and this register's rules accept it.
    EXPECT_EQ(taxfree::TVidTaxFreeRules::Check(0, in), QString());
    TVidTaxInput contract;
    // Copies only the account fields of in into the contract input, so both rule sets judge the
    // same accounts.
    static_cast<TKindAccounts&>(contract) = in;
    // The contracts' rules refuse the same accounts with their identical-partidas text.
    EXPECT_EQ(
        TVidTaxRules(datam->trRead, datam->trWrite).Check(0, contract),
        QStringLiteral(
            "Партидите на финансовото отношение и лихви по него са идентични.Изберете правилни партиди!"));
}

// ---------------------------------------------------------------- opening

TEST_F(TaxFreeTest, OpeningWithOneOrTwoPartidas) {
    addFreeKind(5, QStringLiteral("Наем на терен"), false);
    addFreeKind(6, QStringLiteral("Такса реклама"), true);
    struct Case {
        int kind;
        bool interest;
    };
    // Kind 5 has no interest and kind 6 has.
    for (const Case& c : {Case{5, false}, Case{6, true}}) {
        const int parts = count(QStringLiteral("select count(*) from Part"));
        const int id = open(c.kind);
        ASSERT_GT(id, 0) << rec->texts().join(u'\n').toStdString();
        EXPECT_EQ(rec->texts().first(), kConfirmOpen);
        // One partida per obligation, and a second one when the kind has interest.
        EXPECT_EQ(count(QStringLiteral("select count(*) from Part")), parts + (c.interest ? 2 : 1));
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::Query q(tr,
                    QStringLiteral("select DOG_ID, REGTYPE, ISVALID, ISDDS, ISOLIX, PARTIDR, PARTIDL, ONR "
                                   "from Taxes where ID = :id"));
        q.bind(QStringLiteral("id"), id).exec();
        ASSERT_TRUE(q.next());
        // Register type 4 has no contract: DOG_ID 0, the valid and VAT flags set, while ISOLIX and
        // PARTIDL follow the kind's interest.
        EXPECT_EQ(q.value(0).toInt(), 0);
        EXPECT_EQ(q.value(1).toInt(), 4);
        EXPECT_EQ(q.value(2).toInt(), 1);
        EXPECT_EQ(q.value(3).toInt(), 1);
        EXPECT_EQ(q.value(4).toInt(), c.interest ? 1 : 0);
        EXPECT_GT(q.value(5).toInt(), 0);
        EXPECT_EQ(q.value(6).toInt() > 0, c.interest);
        q.close();
        tr.commit();
    }
    rec->messages.clear();
    // With person 0 the opening returns 0 and shows only kChoosePerson.
    EXPECT_EQ(taxfree::OpenTaxFree(datam->trWrite, 0, 5), 0);
    EXPECT_EQ(rec->texts(), QStringList{taxfree::kChoosePerson});
}

TEST_F(TaxFreeTest, TheHundredthPartidaIsRefusedAndAFailureLeavesNothing) {
    addFreeKind(5, QStringLiteral("Наем на терен"), true);
    // A partida row on account ar with these key values; while it exists the next opening is
    // refused with kTax99Partidas and returns 0.
    exec(QStringLiteral("insert into Part (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID) "
                        "values (900, :a, :onr, '03', 1, '000123', 99, '99', 'Стара', 123)"),
         {{QStringLiteral("a"), ar}, {QStringLiteral("onr"), InstitutionConfig.RRemoteLocationId}});
    rec->messages.clear();
    EXPECT_EQ(open(5), 0);
    EXPECT_EQ(rec->texts(), QStringList{kTax99Partidas});
    exec(QStringLiteral("delete from Part where ID = 900"));

    // The final update fails after both partidas were written: nothing stays.
    exec(
        QStringLiteral("create trigger TEST_TAXES_FAIL for TAXES before update as begin "
                       "if (new.ISVALID = 1) then exception E_TAX_HAS_BALANCE; end"));
    const int parts = count(QStringLiteral("select count(*) from Part"));
    // The trigger lets both partidas through and raises on the update that sets ISVALID to 1; the
    // database error reaches the caller, and neither the Taxes row nor the new partidas remain.
    EXPECT_THROW(open(5), fb::Error);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Taxes")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Part")), parts);
    EXPECT_FALSE(datam->trWrite.isActive());
}

// ---------------------------------------------------------------- accrual

TEST_F(TaxFreeAccrualTest, TheSmallestAmount) {
    struct Case {
        double amount;
        bool posted;
    };
    // 0.009 is refused with kNoAmount and 0.01 posts, so the month's total ends at 0.01.
    for (const Case& c : {Case{0.009, false}, Case{0.01, true}}) {
        const auto r = accrue(obligation, 3, c.amount);
        EXPECT_EQ(r.has_value(), c.posted) << c.amount;
        if (!c.posted)
            EXPECT_EQ(rec->texts(), QStringList{taxfreeacc::kNoAmount});
    }
    EXPECT_DOUBLE_EQ(taxes(3), 0.01);
    EXPECT_EQ(faults(), QStringList());
}

TEST_F(TaxFreeAccrualTest, AMonthAccruedLaterThanItFalls) {
    const int today = sys::today().month();
    // The previous month, wrapping January round to December.
    const int month = today == 1 ? 12 : today - 1;
    const auto r = accrue(obligation, month, 120.5);
    ASSERT_TRUE(r) << rec->texts().join(u'\n').toStdString();
    // The confirmation shows the amount with two decimals and the month by MonthName, and kDone
    // follows the posting.
    EXPECT_EQ(
        rec->texts(),
        (QStringList{QStringLiteral("Моля потвърдете осчетоводяването на задължението в размер на 120.50 лв. "
                                    "за месец %1/%2 г.")
                         .arg(taxfreeacc::MonthName(month))
                         .arg(WorkYear),
                     taxfreeacc::kDone}));
    const testsupport::Params id = {{QStringLiteral("id"), r->orderId}};
    // MD is the accrued month, while NORDERS' and OPER's NM are the month of the posting; REGID
    // stays 0 because there is no contract.
    EXPECT_EQ(count(QStringLiteral("select MD from NORDERS where ORDER_ID = :id"), id), month);
    EXPECT_EQ(count(QStringLiteral("select NM from NORDERS where ORDER_ID = :id"), id), today);
    EXPECT_EQ(count(QStringLiteral("select TYPE_O from NORDERS where ORDER_ID = :id"), id), 10);
    EXPECT_EQ(count(QStringLiteral("select ARTICLEID from NORDERS where ORDER_ID = :id"), id), 3);
    EXPECT_EQ(count(QStringLiteral("select REGTYPE from NORDERS where ORDER_ID = :id"), id), 4);
    EXPECT_EQ(count(QStringLiteral("select REGID from NORDERS where ORDER_ID = :id"), id), 0);
    EXPECT_TRUE(text(QStringLiteral("select REF from NORDERS where ORDER_ID = :id"), id)
                    .startsWith(QStringLiteral("TI")));
    // INVOICE_NUM repeats the reference, which starts with "TI".
    EXPECT_EQ(text(QStringLiteral("select INVOICE_NUM from NORDERS where ORDER_ID = :id"), id).trimmed(),
              text(QStringLiteral("select REF from NORDERS where ORDER_ID = :id"), id).trimmed());
    EXPECT_EQ(count(QStringLiteral("select KINDOPER from OPER where ORDER_ID = :id"), id), 10);
    EXPECT_EQ(count(QStringLiteral("select NM from OPER where ORDER_ID = :id"), id), today);
    // The obligation's column for the accrued month takes the amount, and today's column stays 0.
    EXPECT_DOUBLE_EQ(taxes(month), 120.5);
    EXPECT_DOUBLE_EQ(taxes(today), 0);
    // The turnover tables are booked under today's month, not the accrued one: OperM's "M" column
    // for ar against ar7, and Ansy's "D" column for ar.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select %1 from OperM where DTCODEANS = :a and KTCODEANS = :k")
                             .arg(MonthColumn("M", today)),
                         {{QStringLiteral("a"), ar}, {QStringLiteral("k"), ar7}}),
                     120.5);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("select %1 from Ansy where CODEANS = :a").arg(MonthColumn("D", today)),
            {{QStringLiteral("a"), ar}}),
        120.5);

    // A second accrual raises the same OperM row and adds to the month.
    ASSERT_TRUE(accrue(obligation, month, 10));
    EXPECT_EQ(count(QStringLiteral("select count(*) from OperM where DTCODEANS = :a and KTCODEANS = :k"),
                    {{QStringLiteral("a"), ar}, {QStringLiteral("k"), ar7}}),
              1);
    // The second accrual raises that single row: 120.5 + 10 = 130.5.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select %1 from OperM where DTCODEANS = :a and KTCODEANS = :k")
                             .arg(MonthColumn("M", today)),
                         {{QStringLiteral("a"), ar}, {QStringLiteral("k"), ar7}}),
                     130.5);
    EXPECT_DOUBLE_EQ(taxes(month), 130.5);
    EXPECT_EQ(faults(), QStringList());
}

TEST_F(TaxFreeAccrualTest, RefusalsAndAGoneObligationWriteNothing) {
    const auto written = [this] { return count(QStringLiteral("select count(*) from NORDERS")); };
    taxfreeacc::Accrual a;
    a.obligationId = obligation;
    a.month = 2;
    a.amount = 5;
    a.osn = QStringLiteral("x");
    a.date = QDate(WorkYear, 12, 31);
    // The date must lie within WorkYear: 31 December passes and 1 January of the next year is
    // refused; a blank basis is refused with kNoBasis.
    EXPECT_EQ(taxfreeacc::InputRefusal(a), QString());
    a.date = QDate(WorkYear + 1, 1, 1);
    EXPECT_TRUE(taxfreeacc::InputRefusal(a).startsWith(QStringLiteral("Работите с финансова ")));
    a.date = sys::today();
    a.osn.clear();
    EXPECT_EQ(taxfreeacc::InputRefusal(a), taxfreeacc::kNoBasis);

    // Removed by another desk between the check and the posting.
    exec(
        QStringLiteral("create trigger TEST_GONE for OPER after insert as begin "
                       "delete from TAXES; end"));
    const int before = written();
    // The trigger deletes the obligation inside the posting's own transaction once OPER gets its
    // row; the posting then shows kTaxGone and rolls back, and the Taxes count of 1 shows the
    // delete was undone with the rest.
    EXPECT_FALSE(accrue(obligation, 2, 5));
    EXPECT_EQ(rec->lastText(), taxfreeacc::kTaxGone);
    EXPECT_EQ(written(), before);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Taxes")), 1);
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_EQ(faults(), QStringList());
}

TEST_F(TaxFreeAccrualTest, APressWithTheSameTokenPostsOnce) {
    // The second press with the same token returns the first document, marked foundByToken,
    // instead of posting again, so the month stays at 7 and NORDERS holds one row.
    const QString token = ledger::NewPostingToken();
    ASSERT_TRUE(accrue(obligation, 4, 7, token));
    const auto again = accrue(obligation, 4, 7, token);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->foundByToken);
    EXPECT_DOUBLE_EQ(taxes(4), 7);
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS")), 1);
}

TEST_F(TaxFreeAccrualTest, ThePostingRoutineTakesANegatedAmount) {
    ASSERT_TRUE(accrue(obligation, 6, 40));
    taxfreeacc::Accrual a;
    a.obligationId = obligation;
    a.month = 6;
    a.amount = -40;
    a.date = sys::today();
    a.osn = QStringLiteral("Сторно");
    // Built straight from the accrual, without InputRefusal, so the amount can be -40.
    taxfreeacc::TTaxFreeAccrual back(a);
    {
        fb::TransactionGuard guard(datam->trWrite);
        ledger::Poster poster(datam->trWrite, ledger::PostingContext::Current());
        back.Post(poster);
        guard.commit();
    }
    // The negated amount takes the month back to 0 and lowers the partida's debit to 0 rather than
    // adding a credit.
    EXPECT_DOUBLE_EQ(taxes(6), 0);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("select NDEBIT from PartY where PART_ID = (select PARTIDR from Taxes)")), 0);
    EXPECT_EQ(faults(), QStringList());
}

// ---------------------------------------------------------------- notice

TEST_F(TaxFreeAccrualTest, NoticeInTextModeAndOnPaper) {
    const auto r = accrue(obligation, 2, 1234.5);
    ASSERT_TRUE(r);
    FillIOFromInstitution();
    // The institution's fields are overwritten with fixed values so each expected line can be
    // spelt out in full.
    TIO.RInstitution = QStringLiteral("Община Примерно");
    TIO.REkatteName = QStringLiteral("Примерно");
    TIO.RAddress = QStringLiteral("пл. Свобода 1");
    TIO.RDnom = QStringLiteral("1234567890");
    TIO.RBulstat = QStringLiteral("000111222");
    TIO.RMol = QStringLiteral("Кмет");
    TIO.CurUserName = QStringLiteral("Мария Иванова");
    LoadCustById(kPerson);
    PrintDocument doc = ReadInvoiceDocument(datam->db, r->orderId);
    const QString num =
        doc.invoiceNum.trimmed() + QStringLiteral("/") + doc.dateO.toString(QStringLiteral("dd.MM.yyyy"));
    // The title is centred in 70 characters; the page's lines carry no trailing spaces, so the
    // expected title is chopped the same way.
    const QString title = PadCenter(QStringLiteral("ИЗВЕСТИЕ ЗА ПЛАЩАНЕ ") + num + QStringLiteral(" "), 70);
    QString t = title;
    while (t.endsWith(u' ')) t.chop(1);
    const QStringList expected = {
        QStringLiteral("           ПОЛУЧАТЕЛ                       ДОСТАВЧИК"),
        QStringLiteral("ИВАН ПЕТРОВ                          Община Примерно"),
        QStringLiteral("Гр./с.                               Примерно"),
        QStringLiteral("Ул.N:                                пл. Свобода 1"),
        QStringLiteral("Дан.N:/Егн на физ.лице/ 0541010010   N:от НДР:1234567890"),
        QStringLiteral("Булстат:                             Булстат 000111222"),
        QStringLiteral("Банка:          Банкова с-ка N:"),
        QStringLiteral("МОЛ:                                 Банка:   Банкова с-ка N:"),
        QStringLiteral("Място на сделкатаПримерно            МОЛ. Кмет"),
        QString(),
        t,
        QString(),
        QStringLiteral("Наименование на стоката или услугата     Мярка Колич.Ед.цена Стойност"),
        QStringLiteral("Такса за месец                            Бр.       1 1234.50   1234.50"),
        QString(),
        QStringLiteral("                                                     Всичко:  ") +
            PadLeft(FormatSum(1234.5), 9),
        QStringLiteral("Словом:"),
        SumInWords(1234.5),
        QStringLiteral("\\За облагаеми сделки ДДС се начислява при извършване на плащането\\"),
        QString(),
        QStringLiteral("                                           Отг. за СО /за Доставчика/"),
        QStringLiteral("                                           Мария Иванова"),
        QString(),
        QStringLiteral("                                               Подпис:.........."),
        QStringLiteral("                                                      \\Съставил\\"),
    };
    const QStringList page = QzNoticePage(doc);
    ASSERT_EQ(page.size(), expected.size()) << page.join(u'\n').toStdString();
    for (int i = 0; i < page.size(); ++i)
        EXPECT_EQ(page[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
    // With totalNull the line after "Словом:", index 17, is empty instead of the sum in words.
    doc.totalNull = true;
    EXPECT_EQ(QzNoticePage(doc)[17], QString());

    // The desktop sheet is checked only for its key phrases and for the sum in words.
    const PrintSheet sheet = NoticeSheet(ReadInvoiceDocument(datam->db, r->orderId));
    for (const char* s :
         {"ИЗВЕСТИЕ ЗА ПЛАЩАНЕ", "ПОЛУЧАТЕЛ:", "ДОСТАВЧИК", "ОРИГИНАЛ", "Всичко стойност",
          "Обща стойност(словом)", "Отговорен за С.О.", "Булстат 000111222 Дан.N: 1234567890"})
        EXPECT_TRUE(sheet.contains(QString::fromUtf8(s))) << s;
    EXPECT_TRUE(sheet.contains(SumInWords(1234.5)));
    // When ZV_SHOTS_DIR is set the PDF and a PNG are kept there; otherwise the PDF goes into a
    // temporary directory that QTemporaryDir removes at the end.
    const QString dir = qEnvironmentVariable("ZV_SHOTS_DIR");
    QTemporaryDir tmp;
    const QString pdf = (dir.isEmpty() ? tmp.path() : dir) + QStringLiteral("/payment_notice.pdf");
    TQDTF q;
    q.orderId = r->orderId;
    ASSERT_TRUE(q.PrintToPdf(pdf));
    EXPECT_GT(QFile(pdf).size(), 1000);
    if (!dir.isEmpty()) {
        // A picture of the page to look at.
        QImage img(1240, 1754, QImage::Format_RGB32);
        // 5906 dots per metre is 150 dpi, so 1240 by 1754 pixels is an A4 page and the 59-pixel
        // inset is 10 mm on each side.
        img.setDotsPerMeterX(5906);
        img.setDotsPerMeterY(5906);
        img.fill(Qt::white);
        QPainter painter(&img);
        auto printout = q.sheet().printout(QStringLiteral("notice"));
        const QRectF page(59, 59, 1122, 1636);
        printout->paginate(painter, page);
        printout->paintPage(painter, 0, page);
        painter.end();
        img.save(dir + QStringLiteral("/payment_notice.png"));
    }
}

// ---------------------------------------------------------------- windows

TEST_F(TaxFreeAccrualTest, TheAccrualFormPostsOnceAndDisablesItsButton) {
    TfrmAddTaxFreeDtF f(obligation);
    // The form starts on today's month, with the basis built from the kind's name, the month and
    // WorkYear.
    EXPECT_EQ(f.cbMonth->currentIndex(), sys::today().month());
    EXPECT_EQ(f.edOsn->text(),
              taxfreeacc::BasisText(QStringLiteral("Наем на терен"), sys::today().month(), WorkYear));
    f.cbMonth->setCurrentIndex(3);
    // Changing the month rewrites the basis at once.
    EXPECT_EQ(f.edOsn->text(), QStringLiteral("Наем на терен за 3 м./%1 г.").arg(WorkYear));
    f.edAmount->setValue(0.009);
    rec->messages.clear();
    f.btnPost->click();
    // The amount below 0.01 is refused and nothing is posted.
    EXPECT_EQ(rec->texts(), QStringList{taxfreeacc::kNoAmount});
    f.edAmount->setValue(25);
    rec->messages.clear();
    // Yes to the posting; the notice's dialog is closed at once.
    rec->answers = {ui::Answer::Yes};
    f.btnPost->click();
    EXPECT_TRUE(rec->shownDialogs.contains(QStringLiteral("Печат на известие за плащане")));
    // After a posting the button is disabled, so a second press cannot post the same accrual
    // again.
    EXPECT_FALSE(f.btnPost->isEnabled());
    EXPECT_DOUBLE_EQ(taxes(3), 25);
    EXPECT_EQ(faults(), QStringList());
}

TEST_F(TaxFreeAccrualTest, TheRegisterShowsBalancesSearchesAndRemoves) {
    open(5, 124);
    taxfree::RegisterFilter f;
    TfrmTaxRegF w(taxfree::RegisterQuery(f));
    // The register holds two obligations, the second one of person 124.
    ASSERT_EQ(w.grid->rows().rowCount(), 2);
    const auto page = testsupport::PreviewOf(*rec, [&] { w.actPrint->trigger(); });
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->caption, QStringLiteral("Регистър - финансови задължения"));
    // The print preview carries the register's caption and margins of 2 mm.
    EXPECT_EQ(page->marginsMm, QMarginsF(2, 2, 2, 2));
    w.grid->setCurrentRow(0);
    EXPECT_EQ(w.lbName->text(), QStringLiteral("ИВАН ПЕТРОВ"));
    // Row 0's receivable balance shows as 0.00 лв., and the stop picture is hidden for an
    // obligation that is not stopped.
    EXPECT_EQ(w.lbRSd->text(), QStringLiteral("0.00 лв."));
    EXPECT_TRUE(w.imgStop->isHidden());
    rec->messages.clear();
    // The Bulstat search moves to row 1, person 124's; the failed name search then shows the typed
    // text.
    w.Search(taxfree::SearchBy::Bulstat, QStringLiteral("121212121"));
    EXPECT_EQ(w.grid->currentRow(), 1);
    w.Search(taxfree::SearchBy::Name, QStringLiteral("петър"));
    EXPECT_EQ(rec->lastText(),
              QStringLiteral("Не намирам финансово задължение за търсеното от Вас лице: петър"));
    // The documents need their rights.
    EmplRights.CanModify = 0;
    rec->messages.clear();
    w.actDocEntry->trigger();
    // Without the modify right, document entry only shows kNoModifyRight.
    EXPECT_EQ(rec->texts(), QStringList{taxfree::kNoModifyRight});
    // Removal of the settled second obligation.
    EmplRights.CanDelete = 1;
    rec->messages.clear();
    rec->answers = {ui::Answer::Yes};
    // The current row is still person 124's, where the Bulstat search left it, so after the Yes
    // that obligation leaves the grid.
    w.actDelete->trigger();
    EXPECT_EQ(w.grid->rows().rowCount(), 1);
}

TEST_F(TaxFreeTest, AnEmptyRegisterDoesNothingOnItsRowCommands) {
    TfrmTaxRegF w(taxfree::RegisterQuery({}));
    EXPECT_EQ(w.grid->rows().rowCount(), 0);
    rec->messages.clear();
    // With no current row every row command returns without a message.
    for (QAction* a :
         {w.actStop, w.actDelete, w.actAccrual, w.actStorno, w.actSummary, w.actDocEntry, w.actInvoice})
        a->trigger();
    EXPECT_TRUE(rec->texts().isEmpty()) << rec->texts().join(u'\n').toStdString();
    w.Search(taxfree::SearchBy::Egn, QStringLiteral("1"));
    // A search on an empty register still reports that nothing was found.
    EXPECT_EQ(rec->lastText(), QStringLiteral("Не намирам финансово задължение за ЕГН/Дан.N: 1"));
}

TEST_F(TaxFreeTest, TheFilterDialogListsTheKindsAndFindsThePerson) {
    addFreeKind(5, QStringLiteral("Наем на терен"), false);
    addKind(7, QStringLiteral("Договорна такса"), false);
    TfrmTaxRegDlgF d;
    // Only kinds of register type 4 are listed; the contract kind 7 is not.
    ASSERT_EQ(d.lstKinds->topLevelItemCount(), 1);
    EXPECT_EQ(d.lstKinds->topLevelItem(0)->text(1), QStringLiteral("Наем на терен"));
    // The EGN field stays disabled until the person box is ticked.
    EXPECT_FALSE(d.person->edEgn->isEnabled());
    d.chkPerson->setChecked(true);
    EXPECT_EQ(d.chkPerson->text(), QStringLiteral("За избрано задължено лице"));
    d.person->edEgn->setText(QStringLiteral("0541010010"));
    d.person->FindByEgn(0);
    EXPECT_EQ(d.person->personId, kPerson);
    d.person->edEgn->setText(QStringLiteral("999"));
    rec->messages.clear();
    // An unknown number shows kNoPerson and clears the person found before.
    d.person->FindByEgn(0);
    EXPECT_EQ(rec->texts(), QStringList{taxfree::kNoPerson});
    EXPECT_EQ(d.person->personId, 0);
    // The filter carries the listed kinds.
    EXPECT_EQ(d.Filter().kinds.size(), 1u);
}

}  // namespace

namespace {

TEST_F(TaxFreeTest, TheKindFormOffersEachAccountsOwnKindOfPartida) {
    TfrmAddVidTaxFreeF f(0);
    // Index 1 turns the interest on, so the interest accounts and their partida kinds can be
    // chosen.
    f.cbInterest->setCurrentIndex(1);
    ASSERT_TRUE(SelectComboCode(f.cbAr, ar));
    ASSERT_TRUE(SelectComboCode(f.cbAl, al));
    ASSERT_TRUE(SelectComboCode(f.cbAr7, ar7));
    ASSERT_TRUE(SelectComboCode(f.cbAl7, al7));
    // Each account offers its own kind of partida: 1 for the principal and 2 for the interest.
    EXPECT_EQ(ComboCodeOr(f.cbPr, 0), 1);
    EXPECT_EQ(ComboCodeOr(f.cbPl, 0), 2);
    EXPECT_EQ(f.lbArNum->text(), QStringLiteral("411901"));
    f.edName->setText(QStringLiteral("Такса реклама"));
    rec->answers = {ui::Answer::Yes};
    f.btnOk->click();
    // Saved after the Yes, the dialog is accepted and the kind is stored with HASL 1 and PL 2.
    EXPECT_EQ(f.result(), QDialog::Accepted) << rec->texts().join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from VidTax where REGTYPE = 4 and HASL = 1 and PL = 2")),
              1);

    // The opening form offers it with its interest.
    TfrmAddTaxFreeF opening;
    // The opening form lists the new kind and preselects the interest answer "ДА".
    EXPECT_EQ(opening.cbKind->count(), 1);
    EXPECT_EQ(opening.cbOlix->currentText(), QStringLiteral("ДА"));
}

}  // namespace

namespace {

TEST_F(TaxFreeAccrualTest, TheNoticeDialogPrintsInEachWayAndStaysOpen) {
    const auto r = accrue(obligation, 5, 12);
    ASSERT_TRUE(r);
    FillIOFromInstitution();
    LoadCustById(kPerson);
    TfrmDTPrnF d(r->orderId, 0);
    QStringList seen;
    // Each handler records the title of one preview and rejects it.
    rec->dialogHandlers = {[&seen](QDialog& v) {
                               seen << v.windowTitle();
                               return int(QDialog::Rejected);
                           },
                           [&seen](QDialog& v) {
                               seen << v.windowTitle();
                               return int(QDialog::Rejected);
                           }};
    d.PrintChosen();  // the text-mode preview
    // Mode 0 is the default text preview, and rbMode[2] picks the desktop one.
    d.rbMode[2]->setChecked(true);
    d.PrintChosen();  // the desktop preview
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("ИЗВЕСТИЕ ЗА ПЛАЩАНЕ"), QStringLiteral("ИЗВЕСТИЕ ЗА ПЛАЩАНЕ")}));
    // Printing leaves the dialog open for another way.
    EXPECT_EQ(d.result(), 0);  // still open for another way
}

}  // namespace

namespace {

TEST_F(TaxFreeAccrualTest, TheAccrualFormWorksFromTheKeyboard) {
    TfrmAddTaxFreeDtF f(obligation);
    rec->answers = {ui::Answer::Yes};
    // The amount, then Enter through the date's day, month and year and the basis onto "Осчетоводи",
    // which Enter presses.
    testsupport::typeIntoFields(f, {QStringLiteral("25"), QString(), QString(), QString(), QString()});
    // The empty strings only press Enter through the date's three parts and the basis.
    EXPECT_EQ(testsupport::focusedButtonText(), QStringLiteral("Осчетоводи"))
        << testsupport::keyboardFocus()->metaObject()->className() << " "
        << testsupport::keyboardFocus()->objectName().toStdString() << " " << f.edAmount->value();
    testsupport::pressEnter();
    // Enter on the focused "Осчетоводи" posts: the button is disabled and today's month holds 25.
    EXPECT_FALSE(f.btnPost->isEnabled()) << rec->texts().join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(taxes(sys::today().month()), 25);
}

}  // namespace
