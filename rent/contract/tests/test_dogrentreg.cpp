// The rules of the register of rent relations: the list under filters and sort marks, the
// search with its find-next, the row marks and the gate of the actions.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/base/rulerror.h"
#include "platform/grid/rowmodel.h"
#include "rent/contract/relations/dogrentreglist.h"
#include "rent/contract/tests/dogregdata.h"

namespace {

using dogreg::Action;
using renttest::RentFixture;

// Collects the RID column in row order, so comparisons check both which contracts are listed and
// their order.
std::vector<int> ids(const grid::RowModel& rows) {
    std::vector<int> out;
    for (int r = 0; r < rows.rowCount(); ++r) out.push_back(rows.value(r, QStringLiteral("RID")).toInt());
    return out;
}

// Each test starts with the register contracts 101 to 105 added by AddRegisterContracts.
class DogRegListTest : public ::testing::Test {
  protected:
    void SetUp() override { renttest::AddRegisterContracts(f); }
    // Loads into a fresh RowModel through the read transaction and then commits it if active. No
    // read stays open between calls, so each call sees the current data.
    std::vector<int> list(const RentFilter& filter, const QString& order) {
        grid::RowModel rows;
        dogreg::LoadList(f.desk->datam().trRead, rows, filter, order);
        f.desk->datam().trRead.commitIfActive();
        return ids(rows);
    }
    RentFixture f;
};

// Each case gives a filter text with ? places, the values bound to them in order, and a third
// string passed as given. The result is listed by number ascending. As text, "12/2026" sorts
// before "120/2025", then "13", "15" and the Cyrillic "а-7", which gives 101, 102, 105, 103, 104.
TEST_F(DogRegListTest, FiltersBindTheirValuesAndKeepTheirOrder) {
    // The flag in a sort mark means descending. The second sort case turns true into DESC, so
    // false here sorts ascending.
    const QString byNumber = dogreg::OrderText({{QStringLiteral("RN_DOG"), false}});
    struct Case {
        const char* what;
        RentFilter filter;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"no filter", {}, {101, 102, 105, 103, 104}},
        {"running", {QStringLiteral("(RISEND=?)"), {0}, QStringLiteral("c")}, {101, 103, 104}},
        {"terminated", {QStringLiteral("(RISEND=?)"), {1}, QStringLiteral("c")}, {102, 105}},
        {"running with provisions",
         {QStringLiteral("(RISEND=?) AND (RHASPROVISION=1)"), {0}, QStringLiteral("c")},
         {103}},
        {"all with provisions", {QStringLiteral("(RHASPROVISION=1)"), {}, QStringLiteral("c")}, {105, 103}},
        {"kinds", {QStringLiteral("rcodeNaem in(?,?)"), {5, 8}, QStringLiteral("c")}, {101, 105, 103, 104}},
        {"terminated of a kind",
         {QStringLiteral("(RISEND=?) AND rcodeNaem in(?)"), {1, 7}, QStringLiteral("c")},
         {102}},
        // A question mark inside a literal is text, not a place for a value.
        {"literal question mark",
         {QStringLiteral("(RN_DOG<>'?') AND (RISEND=?)"), {1}, QStringLiteral("c")},
         {102, 105}},
    };
    // The case name is streamed on failure, so a failing filter identifies itself.
    for (const Case& c : cases) EXPECT_EQ(list(c.filter, byNumber), c.expected) << c.what;
}

// Each case pairs the marks with their exact order clause and the resulting list. A field given in
// lower case, "risend", comes out upper-cased. Marks apply in the order given, and each true adds
// DESC.
TEST_F(DogRegListTest, SortMarksOrderTheListInMarkingOrder) {
    using M = std::vector<dogreg::SortMark>;
    struct Case {
        M marks;
        QString order;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        // The tenant's name as stored (the leading blanks first), then the number down.
        {{{QStringLiteral("RCUSTNAME"), false}, {QStringLiteral("RN_DOG"), true}},
         QStringLiteral(" ORDER BY RCUSTNAME, RN_DOG DESC"),
         {105, 101, 104, 102, 103}},
        {{{QStringLiteral("risend"), true}, {QStringLiteral("RRENT"), false}},
         QStringLiteral(" ORDER BY RISEND DESC, RRENT"),
         {105, 102, 104, 101, 103}},
        {{{QStringLiteral("RDATE_OK"), true}},
         QStringLiteral(" ORDER BY RDATE_OK DESC"),
         {101, 104, 102, 103, 105}},
        {{{QStringLiteral("RHASPROVISION"), true}, {QStringLiteral("RDATE_DO"), false}},
         QStringLiteral(" ORDER BY RHASPROVISION DESC, RDATE_DO"),
         {103, 105, 104, 102, 101}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dogreg::OrderText(c.marks), c.order);
        EXPECT_EQ(list({}, dogreg::OrderText(c.marks)), c.expected) << c.order.toStdString();
    }
    // Without marks there is no order clause; the refresh orders by the tenant's name.
    EXPECT_TRUE(dogreg::OrderText({}).isEmpty());
    // With no order clause all five contracts still load; their order is not checked here.
    EXPECT_EQ(list({}, QString()).size(), 5u);
    EXPECT_TRUE(dogreg::ListStatement({}, QString()).trimmed().endsWith(QStringLiteral("ViewDogRent")));
    // The default order is the tenant's name. The statement text is compared exactly, including
    // the newline and the trailing blank.
    EXPECT_EQ(dogreg::ListStatement({}, dogreg::DefaultOrder()),
              QStringLiteral("Select * from ViewDogRent\n Order by RcustName "));
}

// Each field is refused with RuleError even after a valid first mark: a column not allowed for
// sorting, a name with an appended statement, a display column and an empty name.
TEST_F(DogRegListTest, AnUnknownSortFieldIsRefused) {
    for (const char* field : {"RID", "RCUSTNAME; delete from DOGRENT", "RVIDNAME", ""}) {
        EXPECT_THROW(
            dogreg::OrderText({{QStringLiteral("RN_DOG"), false}, {QString::fromUtf8(field), false}}),
            RuleError)
            << field;
    }
    // DOGRENT still has five rows, so the appended delete never ran.
    EXPECT_EQ(f.count("select count(*) from DOGRENT"), 5);
}

TEST_F(DogRegListTest, AFilterWithoutAValueForEachPlaceIsRefused) {
    // Two ? places with one value must be refused rather than run with a place left unbound.
    EXPECT_THROW(list({QStringLiteral("rcodeNaem in(?,?)"), {5}, QString()}, QString()), RuleError);
}

// The search over the list ordered by number: 101 12/2026, 102 120/2025, 105 13, 103 15, 104 а-7.
TEST_F(DogRegListTest, SearchFindsEachCriterionAndFindNextRunsToTheEnd) {
    // The loop searches from row 0. A miss there gives notFound. Otherwise it collects each hit
    // and searches again from the next row, and the final miss gives nextText. For " 12 ", rows 0
    // (101) and 1 (102) match, and the search from row 2 misses, which yields the "no more" text.
    grid::RowModel rows;
    dogreg::LoadList(f.desk->datam().trRead, rows, {},
                     dogreg::OrderText({{QStringLiteral("RN_DOG"), false}}));
    // Local alias for the fixture's static converter; this test has no fixture object.
    const auto u = RentFixture::u;
    struct Case {
        int criterion;
        QString text;
        std::vector<int> hits;  // in find-next order
        QString lastMessage;    // the not-found warning, or the "no more" one after the hits
    };
    const std::vector<Case> cases = {
        // The number: the beginning of it, the text trimmed; both numbers starting with 12.
        {0, u(" 12 "), {101, 102}, u("Не намирам повече: 12")},
        // Upper-cased and then compared with regard to case: a lower-case number is not found.
        {0, u("а-7"), {}, u("Не намирам търсения от Вас договор: а-7")},
        {1, u("ана"), {102, 104}, u("Не намирам повече: ана")},
        // The tenant's text is not trimmed: it must match the stored leading blanks.
        {1, u("  иван"), {101, 105}, u("Не намирам повече: иван")},
        {1, u("ИВАН"), {}, u("Не намирам търсения от Вас договор за Наемател: ИВАН")},
        {2, u("7502"), {102, 104}, u("Не намирам повече: 7502")},
        {2, u(" 8001 "), {}, u("Не намирам търсения от Вас договор за ЕГН/Дан.N: 8001")},
        {3, u("1212"), {103}, u("Не намирам повече: 1212")},
        {3, u("999"), {}, u("Не намирам търсения от Вас договор за Булстат: 999")},
    };
    for (const Case& c : cases) {
        // Criterion 0 is the number, 1 the tenant, 2 the field named ЕГН/Дан.N and 3 the one named
        // Булстат, going by the not-found texts.
        const dogreg::Search s = dogreg::MakeSearch(c.criterion, c.text);
        std::vector<int> hits;
        QString last;
        // A negative result means no row from the start row onward matches.
        int row = dogreg::Locate(rows, s, 0);
        if (row < 0)
            last = s.notFound;
        while (row >= 0) {
            hits.push_back(rows.value(row, QStringLiteral("RID")).toInt());
            row = dogreg::Locate(rows, s, row + 1);
            if (row < 0)
                last = s.nextText;
        }
        EXPECT_EQ(hits, c.hits) << c.criterion << " " << c.text.toStdString();
        EXPECT_EQ(last, c.lastMessage) << c.criterion << " " << c.text.toStdString();
    }
}

TEST_F(DogRegListTest, BlockedContractsAreRedAndOnlyAPastEndDateExpires) {
    grid::RowModel rows;
    dogreg::LoadList(f.desk->datam().trRead, rows, {},
                     dogreg::OrderText({{QStringLiteral("RN_DOG"), false}}));
    // Today is fixed at 15.06.2026, so end dates in 2025 have passed and those in 2026 and 2027
    // have not.
    const QDate today(2026, 6, 15);
    // 101 ends 28.02.2027, 102 31.12.2025, 105 31.12.2026, 103 31.12.2025, 104 blocked without an end.
    const std::vector<dogreg::Mark> expected = {dogreg::Mark::None, dogreg::Mark::Expired, dogreg::Mark::None,
                                                dogreg::Mark::Expired, dogreg::Mark::Blocked};
    for (int r = 0; r < rows.rowCount(); ++r)
        EXPECT_EQ(dogreg::RowMark(rows, r, today), expected[size_t(r)]) << r;
    // Blocked wins over expired.
    f.exec("update DOGRENT set ISBLOCKED = 1 where ID = 102");
    // The list is reloaded through the write transaction and then committed, so this load sees the
    // update. Row 1 is still 102 in number order.
    dogreg::LoadList(f.desk->datam().trWrite, rows, {},
                     dogreg::OrderText({{QStringLiteral("RN_DOG"), false}}));
    f.desk->datam().trWrite.commitIfActive();
    EXPECT_EQ(dogreg::RowMark(rows, 1, today), dogreg::Mark::Blocked);
    // An out-of-range row gives no mark rather than failing.
    EXPECT_EQ(dogreg::RowMark(rows, -1, today), dogreg::Mark::None);
}

// ---------------------------------------------------------------- the gate

const QString kModify =
    QStringLiteral("Нямате права да коригирате данни! Моля обърнете се към Администратора на системата");
// Each refusal text is shared by several actions' cases. kKindReg differs from kKind and is used
// only by the accounting-data and renumbering actions.
const QString kDelete =
    QStringLiteral("Нямате права да премахвате данни! Моля обърнете се към Администратора на системата");
const QString kKind = QStringLiteral("Нямате предоставени права да работите с наемни отношения от този вид");
const QString kKindReg =
    QStringLiteral("Нямате предоставени права към регистъра с наемни отношения от този вид");
const QString kEnded = QStringLiteral("Този договор е прекратен!");
const QString kNotValid = QStringLiteral("Този договор все още не е валиден за информационната система!");
const QString kDocs = QStringLiteral(
    "Нямате правo да използвайте тази функция на програмата! Моля обърнете се към Администратора на "
    "системата");

// Every right defaults to true, so a case names only the right it withholds. Brace initialisation
// follows field order: modify, del, restore, docs, kind.
struct Who {
    bool modify = true, del = true, restore = true, docs = true, kind = true;
};

// Builds an employee from Who. The kind check ignores the kind number and returns the same answer
// for every kind. The stored password is fixed.
dogreg::Employee employee(const Who& w) {
    dogreg::Employee e;
    e.rights.CanModify = w.modify;
    e.rights.CanDelete = w.del;
    e.rights.CanRestore = w.restore;
    e.rights.CanDoDtDoc = w.docs;
    e.storedPassword = QStringLiteral("secret");
    e.mayUseKind = [w](int) { return w.kind; };
    return e;
}

// A current, valid, running contract 101 of kind 5, marked for overheads (isRej). ended and
// notValid each change one field of it.
dogreg::Row running() {
    dogreg::Row r;
    r.present = true;
    r.id = 101;
    r.kind = 5;
    r.isValid = 1;
    r.isRej = 1;
    return r;
}
dogreg::Row ended() {
    dogreg::Row r = running();
    r.isEnd = 1;
    return r;
}
dogreg::Row notValid() {
    dogreg::Row r = running();
    r.isValid = 0;
    return r;
}

// A case with two failing checks shows which check comes first. With ended(), Edit gives kModify
// when modify is withheld but kEnded when only the kind is withheld, so Edit checks modify, then
// the end, then the kind. Terminate checks the kind before the end. Remove never asks for modify.
TEST(DogRegGate, EachActionChecksInItsOrderAndStopsAtTheFirstFailure) {
    TOnr withProvisions;
    withProvisions.rHasProvision = 1;
    const TOnr none;
    struct Case {
        const char* what;
        Action action;
        dogreg::Row row;
        Who who;
        TOnr config;
        QString refusal;  // empty: allowed
    };
    Who noModify;
    noModify.modify = false;
    Who noKind;
    noKind.kind = false;
    Who noDelete;
    noDelete.del = false;
    Who noRestore;
    noRestore.restore = false;
    Who noDocs;
    noDocs.docs = false;
    // Withholds all five rights. Several cases use it to show which check an action runs first.
    Who nothing{false, false, false, false, false};
    // The mass actions take a default Row. The price update still needs the modify right; the plan
    // update needs nothing.
    const std::vector<Case> cases = {
        {"edit: modify before terminated", Action::Edit, ended(), noModify, none, kModify},
        {"edit: terminated before kind", Action::Edit, ended(), noKind, none, kEnded},
        {"edit: kind", Action::Edit, running(), noKind, none, kKind},
        {"edit allowed", Action::Edit, running(), {}, none, {}},
        {"annex: terminated before modify", Action::Annex, ended(), noModify, none, kEnded},
        {"annex: modify before kind", Action::Annex, running(), nothing, none, kModify},
        {"insurance: only terminated", Action::Insurance, running(), nothing, none, {}},
        {"insurance of a terminated", Action::Insurance, ended(), {}, none, kEnded},
        {"plan: kind", Action::FinPlan, ended(), noKind, none, kKind},
        {"overheads: not marked", Action::RejCosts,
         [] {
             // A running contract without the overheads mark; the kind refusal is not reached for
             // it.
             auto r = running();
             r.isRej = 0;
             return r;
         }(),
         noKind, none, QStringLiteral("По този договор не сте указали, че ще начислявате режийни")},
        {"overheads: modify before the mark", Action::RejCosts, running(), noModify, none, kModify},
        {"mass price change without a row", Action::PriceUpdate, {}, noModify, none, kModify},
        {"mass plan change without a row", Action::FinPlanUpdate, {}, {}, none, {}},
        {"terminate: kind before terminated", Action::Terminate, ended(), noKind, none, kKind},
        {"terminate twice",
         Action::Terminate,
         ended(),
         {},
         none,
         QStringLiteral("Този договор е прекратен! Не можете да го прекратявате втори път")},
        {"remove: delete before kind", Action::Remove, running(), nothing, none, kDelete},
        {"remove: kind", Action::Remove, running(), noKind, none, kKind},
        {"remove: modify is not asked", Action::Remove, running(), noModify, none, {}},
        {"accounting data: the register's kind text", Action::AccountingData, running(), noKind, none,
         kKindReg},
        {"renumbering: the register's kind text", Action::Renumber, running(), noKind, none, kKindReg},
        {"accounting operations: kind", Action::AccountingOps, running(), noKind, none, kKind},
        {"taxes: kind before not valid", Action::Taxes, notValid(), noKind, none, kKind},
        {"taxes: not valid", Action::Taxes, notValid(), {}, none, kNotValid},
        {"service deletion: the password first", Action::ServiceDelete, running(), nothing, none,
         QStringLiteral("Нямате делегирани права за използване на тази системна функция")},
        {"receipts: modify", Action::Receipts, running(), noModify, none, kModify},
        {"restore: the right", Action::Restore, running(), noRestore, none,
         QStringLiteral("Нямате права да възстановявате прекратени наемни отношения! Моля обърнете се към "
                        "Администратора на системата за съдействие!")},
        {"restore: kind before state", Action::Restore, running(), noKind, none, kKind},
        {"restore of a running contract",
         Action::Restore,
         running(),
         {},
         none,
         QStringLiteral(
             "Този договор не е прекратен! Операцията по възстановяването му е лишена от смисъл!")},
        {"restore of a terminated one", Action::Restore, ended(), {}, none, {}},
        {"restore history: kind", Action::RestoreHistory, ended(), noKind, none, kKind},
        {"provisions switched off", Action::Provisions, running(), noKind, none,
         QStringLiteral("Не сте разрешили в модул \"Администратор\" тази функционалност на продукта")},
        {"provisions: kind", Action::Provisions, notValid(), noKind, withProvisions, kKind},
        {"provisions: not valid", Action::Provisions, notValid(), {}, withProvisions, kNotValid},
        {"provisions allowed", Action::Provisions, running(), {}, withProvisions, {}},
        {"notes: kind", Action::Notes, ended(), noKind, none, kKind},
        {"obligation: modify", Action::DocEntry, running(), noModify, none, kModify},
        {"obligation: documents right", Action::DocEntry, running(), noDocs, none, kDocs},
        {"duty invoice: modify first", Action::DutyInvoice, running(), nothing, none, kModify},
        {"duty invoice: documents right", Action::DutyInvoice, running(), noDocs, none, kDocs},
        {"blocking: no checks", Action::Block, ended(), nothing, none, {}},
        {"letters: no checks", Action::Letters, notValid(), nothing, none, {}},
    };
    for (const Case& c : cases) {
        const dogreg::Gate g = dogreg::Check(c.action, c.row, employee(c.who), c.config);
        // An empty refusal means the action must run. Otherwise it must be refused with exactly
        // that text.
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(g.runs()) << c.what << ": " << g.message.toStdString();
        } else {
            EXPECT_EQ(g.outcome, dogreg::Gate::Refused) << c.what;
            EXPECT_EQ(g.message, c.refusal) << c.what;
        }
    }
}

// With a default Row and provisions enabled, these contract actions give Nothing and no message.
// Provisions instead gives Refused with kNotValid.
TEST(DogRegGate, WithoutACurrentRowContractActionsDoNothingButProvisionsWarn) {
    const dogreg::Employee e = employee({});
    TOnr cfg;
    cfg.rHasProvision = 1;
    for (Action a : {Action::Edit, Action::Remove, Action::ServiceDelete, Action::Letters, Action::Block,
                     Action::Notes, Action::Analysis}) {
        const dogreg::Gate g = dogreg::Check(a, dogreg::Row{}, e, cfg);
        EXPECT_EQ(g.outcome, dogreg::Gate::Nothing) << int(a);
        EXPECT_TRUE(g.message.isEmpty());
    }
    const dogreg::Gate g = dogreg::Check(Action::Provisions, dogreg::Row{}, e, cfg);
    EXPECT_EQ(g.outcome, dogreg::Gate::Refused);
    EXPECT_EQ(g.message, kNotValid);
}

// The employee at the desk: kind 8 lists only employee 9, so employee 5 is refused on it.
TEST_F(DogRegListTest, TheDeskEmployeeIsCheckedAgainstTheKindsAccessList) {
    // Resets the desk's global rights and grants only modify. They are reset again at the end, so
    // other tests do not inherit them.
    EmplRights = TEmplRights{};
    EmplRights.CanModify = 1;
    grid::RowModel rows;
    dogreg::LoadList(f.desk->datam().trRead, rows, {},
                     dogreg::OrderText({{QStringLiteral("RN_DOG"), false}}));
    f.desk->datam().trRead.commitIfActive();
    // Built from the desk's globals, not from Who, so the kind check goes through the kinds access
    // list the fixture stored.
    const dogreg::Employee e = dogreg::CurrentEmployee();
    const dogreg::Row open = dogreg::RowOf(rows, 0);    // 101, kind 5
    // Row 4 in number order is 104, of kind 8.
    const dogreg::Row closed = dogreg::RowOf(rows, 4);  // 104, kind 8
    EXPECT_EQ(open.id, 101);
    EXPECT_EQ(closed.kind, 8);
    EXPECT_TRUE(dogreg::Check(Action::Edit, open, e, InstitutionConfig).runs());
    EXPECT_EQ(dogreg::Check(Action::Edit, closed, e, InstitutionConfig).message, kKind);
    // The same kind refusal uses the register wording for accounting data.
    EXPECT_EQ(dogreg::Check(Action::AccountingData, closed, e, InstitutionConfig).message, kKindReg);
    EmplRights = TEmplRights{};
}

}  // namespace
