/*
 * Keeps the register's rules apart from its window: it turns a filter and the grid's sort marks
 * into the list statement and loads it, marks blocked and expired rows, finds a contract by one of
 * four fields, and decides whether an action may run on the current row. The gate reads a Row
 * taken from the grid with RowOf and an Employee from CurrentEmployee. Check walks the action's
 * steps from stepsOf in their order and returns the warning of the first that fails, so the order
 * of each step list decides which warning the user sees. A RuleError is thrown for an order field
 * outside SortableFields, or for a filter whose values do not match its places.
 */
#include "rent/contract/relations/dogrentreglist.h"

#include <QStringList>
#include <algorithm>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "rent/contract/relations/dogrentregactions.h"

namespace dogreg {

namespace {

// The names RentFilter::bind gives its values, so a condition written with "?" places and one
// built by RentFilter::add bind alike.
QString bindName(int i) {
    // Numbered from 1: the first "?" becomes :FLT1, the second :FLT2.
    return QStringLiteral("FLT%1").arg(i + 1);
}

// The filter's "?" places outside quoted literals become named parameters; a condition that
// already names its places is left as it is.
QString namedCondition(const QString& condition, int* count) {
    // Walks the text once. quote holds the opening quote while inside a literal, so a "?" there is
    // copied as it is. A doubled quote closes the literal and opens it again, which keeps the
    // state right. Example: "RN_DOG = ? and RADDR like 'a?'" gives "RN_DOG = :FLT1 and RADDR like
    // 'a?'" with count 1.
    QString out;
    out.reserve(condition.size() + 16);
    QChar quote;
    int n = 0;
    for (const QChar c : condition) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
        } else if (c == u'?') {
            out += QLatin1Char(':');
            out += bindName(n++);
        } else {
            out += c;
        }
    }
    *count = n;
    return out;
}

const QString kNoModify =
    QStringLiteral("Нямате права да коригирате данни! Моля обърнете се към Администратора на системата");
const QString kNoDelete =
    QStringLiteral("Нямате права да премахвате данни! Моля обърнете се към Администратора на системата");
const QString kNoKind =
    QStringLiteral("Нямате предоставени права да работите с наемни отношения от този вид");
const QString kNoKindRegister =
    QStringLiteral("Нямате предоставени права към регистъра с наемни отношения от този вид");
const QString kEnded = QStringLiteral("Този договор е прекратен!");
const QString kNotValid = QStringLiteral("Този договор все още не е валиден за информационната система!");
// The "o" of "правo" is a Latin letter in the system's own text.
const QString kNoDocuments = QStringLiteral(
    "Нямате правo да използвайте тази функция на програмата! Моля обърнете се към Администратора на "
    "системата");
const QString kNoRej = QStringLiteral("По този договор не сте указали, че ще начислявате режийни");
const QString kEndedTwice =
    QStringLiteral("Този договор е прекратен! Не можете да го прекратявате втори път");
const QString kNoRestore = QStringLiteral(
    "Нямате права да възстановявате прекратени наемни отношения! Моля обърнете се към Администратора на "
    "системата за съдействие!");
const QString kNotEnded =
    QStringLiteral("Този договор не е прекратен! Операцията по възстановяването му е лишена от смисъл!");
const QString kNoProvisions =
    QStringLiteral("Не сте разрешили в модул \"Администратор\" тази функционалност на продукта");
const QString kNoServicePassword =
    QStringLiteral("Нямате делегирани права за използване на тази системна функция");

// The checks a gate may make; fails maps each one to its own warning.
enum class Step {
    Modify,
    Delete,
    Kind,
    KindRegister,
    Ended,
    NotValid,
    Documents,
    Rej,
    EndedTwice,
    Restore,
    NotEnded,
    ProvisionsOn,
    ServicePassword
};

// The order in each list is the order of the checks, and only the first failure is reported. For
// Edit, a terminated contract opened by an employee without the modify right gets kNoModify, while
// for Annex the same contract gets kEnded. An empty list lets the action run whenever there is a
// row.
std::vector<Step> stepsOf(Action a) {
    using S = Step;
    switch (a) {
        case Action::Edit:
            return {S::Modify, S::Ended, S::Kind};
        case Action::Annex:
            return {S::Ended, S::Modify, S::Kind};
        case Action::Insurance:
            return {S::Ended};
        case Action::FinPlan:
            return {S::Kind};
        case Action::RejCosts:
            return {S::Ended, S::Modify, S::Rej, S::Kind};
        case Action::PriceUpdate:
        case Action::FinPlanUpdate:
        case Action::CurrencyPlans:
        case Action::PlansRecalc:
            return {S::Modify};
        case Action::Terminate:
            return {S::Modify, S::Kind, S::EndedTwice};
        case Action::Remove:
            return {S::Delete, S::Kind};
        case Action::AccountingData:
            return {S::KindRegister};
        case Action::AccountingOps:
            return {S::Kind};
        case Action::Taxes:
            return {S::Kind, S::NotValid};
        case Action::ServiceDelete:
            return {S::ServicePassword, S::Delete};
        case Action::Renumber:
            return {S::KindRegister};
        case Action::Receipts:
            return {S::Modify, S::Kind};
        case Action::Restore:
            return {S::Restore, S::Kind, S::NotEnded};
        case Action::RestoreHistory:
            return {S::Kind};
        case Action::Provisions:
            return {S::ProvisionsOn, S::Kind, S::NotValid};
        case Action::Notes:
            return {S::Kind};
        case Action::DocEntry:
        case Action::DutyInvoice:
            return {S::Modify, S::Kind, S::Documents};
        case Action::Analysis:
        case Action::ObjectData:
        case Action::TenantData:
        case Action::Block:
        case Action::Letters:
            return {};
    }
    // Reached only for a value outside the enum, which then runs with no checks.
    return {};
}

// The mass actions, which run without a current row; their only step, Modify, reads nothing of the
// row.
bool needsNoRow(Action a) {
    return a == Action::PriceUpdate || a == Action::FinPlanUpdate || a == Action::CurrencyPlans ||
           a == Action::PlansRecalc;
}

// The failed check's warning, or empty when it passes.
QString fails(Step s, const Row& row, const Employee& e, const TOnr& config) {
    // An employee whose kind check is an empty function is refused every kind.
    const auto kindAllowed = [&] { return e.mayUseKind && e.mayUseKind(row.kind); };
    switch (s) {
        case Step::Modify:
            return e.rights.CanModify == 0 ? kNoModify : QString();
        case Step::Delete:
            return e.rights.CanDelete == 0 ? kNoDelete : QString();
        case Step::Documents:
            return e.rights.CanDoDtDoc == 0 ? kNoDocuments : QString();
        case Step::Restore:
            return e.rights.CanRestore == 0 ? kNoRestore : QString();
        case Step::Kind:
            return kindAllowed() ? QString() : kNoKind;
        case Step::KindRegister:
            return kindAllowed() ? QString() : kNoKindRegister;
        // Only the value 1 counts as terminated: any other value passes Ended and EndedTwice and
        // fails NotEnded.
        case Step::Ended:
            return row.isEnd == 1 ? kEnded : QString();
        case Step::EndedTwice:
            return row.isEnd == 1 ? kEndedTwice : QString();
        case Step::NotEnded:
            return row.isEnd != 1 ? kNotEnded : QString();
        // Only 0 means not valid; any other value passes.
        case Step::NotValid:
            return row.isValid == 0 ? kNotValid : QString();
        // The overheads count as marked only when the flag is exactly 1.
        case Step::Rej:
            return row.isRej != 1 ? kNoRej : QString();
        case Step::ProvisionsOn:
            return config.rHasProvision != 1 ? kNoProvisions : QString();
        case Step::ServicePassword:
            return ServiceDeletionAllowed(e.storedPassword) ? QString() : kNoServicePassword;
    }
    return QString();
}

}  // namespace

// ---------------------------------------------------------------- the list

const std::vector<QString>& SortableFields() {
    static const std::vector<QString> fields = {
        QStringLiteral("RISEND"),    QStringLiteral("RHASPROVISION"), QStringLiteral("RN_DOG"),
        QStringLiteral("RDATE_OK"),  QStringLiteral("RDATE_DO"),      QStringLiteral("RRENT"),
        QStringLiteral("RCUSTNAME"), QStringLiteral("RCUSTEGN"),      QStringLiteral("RCUSTBULSTAT"),
        QStringLiteral("ROBJ_N"),    QStringLiteral("RNUMRAZP"),
    };
    return fields;
}

// Example with marks {RN_DOG}: a Ctrl-click on RRENT gives {RN_DOG, RRENT}, a second one turns
// RRENT descending, and a third drops RRENT. A plain click on RN_DOG while it is the only mark
// flips its direction. A plain click on any other field, or on a field among several marks, leaves
// that field alone, ascending.
void ToggleSortMark(std::vector<SortMark>& marks, const QString& field, bool adding) {
    auto it = std::find_if(marks.begin(), marks.end(), [&](const SortMark& m) { return m.field == field; });
    if (adding) {
        if (it == marks.end())
            marks.push_back({field, false});
        else if (!it->descending)
            it->descending = true;
        else
            marks.erase(it);
    } else if (it != marks.end() && marks.size() == 1) {
        it->descending = !it->descending;
    } else {
        marks = {{field, false}};
    }
}

QString OrderText(const std::vector<SortMark>& marks) {
    QStringList parts;
    const auto& fixed = SortableFields();
    for (const SortMark& m : marks) {
        // The name is trimmed and uppercased before the check, so " rcustname" passes and is
        // written as RCUSTNAME; the refusal quotes the name as it was given.
        const QString field = m.field.trimmed().toUpper();
        if (std::find(fixed.begin(), fixed.end(), field) == fixed.end())
            throw RuleError(QStringLiteral("Регистърът не се подрежда по поле ") + m.field);
        parts << (m.descending ? field + QStringLiteral(" DESC") : field);
    }
    // Without marks the result is an empty text, and ListStatement then ends with an empty line.
    if (parts.isEmpty())
        return QString();
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString DefaultOrder() {
    return QStringLiteral(" Order by RcustName ");
}

QString ListStatement(const RentFilter& filter, const QString& order) {
    int n = 0;
    QString base = filter.statement();
    if (!filter.condition.isEmpty())
        base = RentFilter{namedCondition(filter.condition, &n), {}, {}}.statement();
    return base + QLatin1Char('\n') + order;
}

void LoadList(fb::Transaction& tr, grid::RowModel& rows, const RentFilter& filter, const QString& order) {
    int n = 0;
    // Only the count of "?" places is kept; the rewritten text is discarded.
    namedCondition(filter.condition, &n);
    // A condition with named places counts 0 and skips this check. Example: two "?" and one value
    // throw "…има 1 стойности за 2 места" before the transaction is touched.
    if (n > 0 && n != filter.values.size())
        throw RuleError(QStringLiteral("Филтърът на регистъра има %1 стойности за %2 места")
                            .arg(filter.values.size())
                            .arg(n));
    tr.ensureStarted();
    fb::Query q(tr, ListStatement(filter, order));
    filter.bind(q);
    q.exec();
    rows.load(q);
}

Mark RowMark(const grid::RowModel& rows, int row, const QDate& today) {
    if (row < 0 || row >= rows.rowCount())
        return Mark::None;
    // Blocked is tested first, so a blocked contract past its end date still shows as blocked.
    if (rows.value(row, QStringLiteral("RISBLOCKED")).toInt() == 1)
        return Mark::Blocked;
    const QDate to = rows.value(row, QStringLiteral("RDATE_DO")).toDate();
    // A null end date gives an invalid QDate and no mark. A contract ending today is not yet
    // expired, because the test is strictly "before".
    return to.isValid() && to < today ? Mark::Expired : Mark::None;
}

// ---------------------------------------------------------------- the search

Search MakeSearch(int criterion, const QString& text) {
    Search s;
    const QString trimmed = text.trimmed();
    // The find-next warning names the trimmed text, whatever the criterion.
    s.nextText = QStringLiteral("Не намирам повече: ") + trimmed;
    switch (criterion) {
        // Tenant, EGN and BULSTAT keep the text untrimmed and match without regard to case; the
        // tenant's text is also uppercased.
        case 1:
            s.field = QStringLiteral("RCUSTNAME");
            s.value = text.toUpper();
            s.caseInsensitive = true;
            s.notFound = QStringLiteral("Не намирам търсения от Вас договор за Наемател: ") + trimmed;
            break;
        case 2:
            s.field = QStringLiteral("RCUSTEGN");
            s.value = text;
            s.caseInsensitive = true;
            s.notFound = QStringLiteral("Не намирам търсения от Вас договор за ЕГН/Дан.N: ") + trimmed;
            break;
        case 3:
            s.field = QStringLiteral("RCUSTBULSTAT");
            s.value = text;
            s.caseInsensitive = true;
            s.notFound = QStringLiteral("Не намирам търсения от Вас договор за Булстат: ") + trimmed;
            break;
        // Criterion 0 and any number outside 1..3 search the contract number, trimmed, uppercased
        // and matched with case.
        default:
            s.field = QStringLiteral("RN_DOG");
            s.value = trimmed.toUpper();
            s.caseInsensitive = false;
            s.notFound = QStringLiteral("Не намирам търсения от Вас договор: ") + trimmed;
            break;
    }
    return s;
}

int Locate(const grid::RowModel& rows, const Search& search, int from) {
    const int field = rows.fieldIndex(search.field);
    // A field the loaded list lacks finds nothing rather than failing.
    if (field < 0)
        return -1;
    const Qt::CaseSensitivity cs = search.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A negative start is taken as 0 and null cells are skipped. A match is a prefix match: the
    // value "AB" finds "AB Ltd" but not "CAB".
    for (int r = std::max(from, 0); r < rows.rowCount(); ++r) {
        const QVariant v = rows.rows()[size_t(r)].value(field);
        if (!v.isNull() && v.toString().startsWith(search.value, cs))
            return r;
    }
    return -1;
}

// ---------------------------------------------------------------- the gate

Row RowOf(const grid::RowModel& rows, int row) {
    Row r;
    // Out of range, -1 included, gives a Row with present false and every field 0.
    if (row < 0 || row >= rows.rowCount())
        return r;
    r.present = true;
    r.id = rows.value(row, QStringLiteral("RID")).toInt();
    r.kind = rows.value(row, QStringLiteral("RCODENAEM")).toInt();
    // A missing flag reads as 0, as the list's fields do.
    r.isEnd = rows.value(row, QStringLiteral("RISEND")).toInt();
    r.isValid = rows.value(row, QStringLiteral("RISVALID")).toInt();
    r.isRej = rows.value(row, QStringLiteral("RISREJ")).toInt();
    return r;
}

Employee CurrentEmployee() {
    Employee e;
    // The rights and the password are copied as they stand now. The kind check captures nothing
    // and reads CurUserId each time it is called.
    e.rights = EmplRights;
    e.storedPassword = CurUserPassw;
    e.mayUseKind = [](int kind) { return Datam->UserMayUseVidNa(kind, CurUserId); };
    return e;
}

Gate Check(Action action, const Row& row, const Employee& employee, const TOnr& config) {
    // The mass actions go on to their checks with an empty Row. Any other action without a row
    // does nothing, except Provisions, which warns that the contract is not valid.
    if (!row.present && !needsNoRow(action)) {
        if (action == Action::Provisions)
            return {Gate::Refused, kNotValid};
        return {Gate::Nothing, QString()};
    }
    for (Step s : stepsOf(action))
        if (const QString m = fails(s, row, employee, config); !m.isEmpty())
            return {Gate::Refused, m};
    // A default Gate means Run with no message.
    return {};
}

// FinPlan, FinPlanUpdate, PlansRecalc, the accounting and history views, the analysis, the
// document entry, the invoice, and the object, tenant and letters views leave the list as it is.
bool RefreshesAfter(Action action) {
    switch (action) {
        case Action::Edit:
        case Action::Annex:
        case Action::Insurance:
        case Action::RejCosts:
        case Action::PriceUpdate:
        case Action::CurrencyPlans:
        case Action::Terminate:
        case Action::Remove:
        case Action::Taxes:
        case Action::ServiceDelete:
        case Action::Renumber:
        case Action::Receipts:
        case Action::Restore:
        case Action::Provisions:
        case Action::Notes:
        case Action::Block:
            return true;
        default:
            return false;
    }
}

}  // namespace dogreg
