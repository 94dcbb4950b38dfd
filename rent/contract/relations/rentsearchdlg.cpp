/*
 * Implements RentFilter and the helpers behind the contract search dialogs. RentFilter::add
 * rewrites each "?" of a piece into a numbered :FLTn marker while appending the value, so bind can
 * later pair values with markers by position. BuildRentFilter and DogRentPickFilter assemble such
 * filters from dialog choices, and the Ask/Pick functions run a dialog and copy out its result or
 * a reset value. FindInContractRows and GoToPickedContract move a grid's current row to a match
 * and then hand focus back to the grid.
 */
#include "rent/contract/relations/rentsearchdlg.h"

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/widgets/locatenext.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/relations/frmrentsearchdlg.h"

namespace {

// Int, LongLong and Bool all bind as 64-bit integers, so true binds as 1; every other type is
// bound as its string form.
fb::Value toValue(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            return fb::Value(v.toLongLong());
        case QMetaType::Double:
            return fb::Value(v.toDouble());
        default:
            return fb::Value(v.toString());
    }
}

// Turns a zero-based index into a one-based name: index 0 gives FLT1, index 2 gives FLT3.
QString marker(int index) {
    return QStringLiteral("FLT%1").arg(index + 1);
}

}  // namespace

QString RentFilter::statement() const {
    // Without a condition every row is selected and the rID>0 guard is left out; any condition is
    // appended after "rID>0 AND".
    if (condition.isEmpty())
        return QStringLiteral("Select * from ViewDogRent");
    return QStringLiteral("Select * from ViewDogRent Where rID>0 AND ") + condition;
}

void RentFilter::bind(fb::Query& q) const {
    // Marker i+1 receives values[i], which holds because add numbers each marker by the size of
    // values at the moment it is written.
    for (int i = 0; i < values.size(); ++i) q.bind(marker(i), toValue(values.at(i)));
}

// Example: with one value already held, add("rcodeNaem in(?,?)", {5, 7}) writes "rcodeNaem
// in(:FLT2,:FLT3)" and appends 5 and 7. A "?" beyond the supplied values is kept as a literal
// character, and surplus values are dropped.
void RentFilter::add(const QString& piece, const QVariantList& pieceValues) {
    QString text;
    int next = 0;
    for (const QChar c : piece) {
        if (c == QLatin1Char('?') && next < pieceValues.size()) {
            text += QLatin1Char(':') + marker(int(values.size()));
            values << pieceValues.at(next++);
        } else {
            text += c;
        }
    }
    // Pieces are joined by AND with no parentheses added, so each piece has to bracket its own
    // inner logic.
    if (!condition.isEmpty())
        condition += QStringLiteral(" AND ");
    condition += text;
}

QStringList RentSearchCriteria() {
    return {QStringLiteral("Номер на договор [без дата]"), QStringLiteral("Наемател [Част от име]"),
            QStringLiteral("ЕГН или Данъчен номер"), QStringLiteral("Булстат на наемател")};
}

std::vector<RentKindChoice> LoadRentKinds(fb::Transaction& tr) {
    std::vector<RentKindChoice> kinds;
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from Vidna where code>0;"));
    q.exec();
    while (q.next())
        kinds.push_back(
            {q.value(QStringLiteral("CODE")).toInt(), q.value(QStringLiteral("NAME")).toString()});
    q.close();
    guard.commit();
    return kinds;
}

QStringList RentFilterStatusLines() {
    return {QStringLiteral("Желая да работя само с действащите договори за наем"),
            QStringLiteral("Желая да работя сам с прекратените договори за наем"),
            QStringLiteral("Желая да работя с всички договори без значение какви са")};
}

RentFilter BuildRentFilter(int statusLine, bool withProvisions,
                           const std::vector<RentKindChoice>& tickedKinds) {
    RentFilter f;
    f.caption = QStringLiteral("Филтър на регистър-Договори за наем");
    switch (statusLine) {
        case 0:
            f.add(QStringLiteral("(RISEND=?)"), {0});
            f.caption += QStringLiteral("  статус - Действащи");
            break;
        case 1:
            f.add(QStringLiteral("(RISEND=?)"), {1});
            f.caption += QStringLiteral("  статус - Прекратени");
            break;
        default:
            f.caption += QStringLiteral("  статус - Действащи и прекратени");
            break;
    }
    if (withProvisions) {
        f.add(QStringLiteral("(RHASPROVISION=?)"), {1});
        f.caption += QStringLiteral("  с разходи за провизирани вземания");
    }
    // Each ticked kind adds one "?" and one code, so three kinds give "rcodeNaem in(?,?,?)" and
    // three consecutive markers.
    if (!tickedKinds.empty()) {
        QStringList marks, names;
        QVariantList codes;
        for (const RentKindChoice& k : tickedKinds) {
            marks << QStringLiteral("?");
            codes << k.code;
            // Each trimmed name ends in a newline before the comma join, so the caption shows the
            // kinds on separate lines.
            names << k.name.trimmed() + QLatin1Char('\n');
        }
        f.add(QStringLiteral("rcodeNaem in(%1)").arg(marks.join(QLatin1Char(','))), codes);
        f.caption += QStringLiteral("  ") + QStringLiteral(" За: ") + names.join(QLatin1Char(','));
    }
    return f;
}

// Empty boxes add nothing and no caption is set, so three empty boxes yield an empty filter whose
// statement lists every contract. EGN and BULSTAT are compared as typed, without trimming.
RentFilter DogRentPickFilter(const QString& egn, const QString& bulstat, const QString& name) {
    RentFilter f;
    // The pattern with its two "%" must fit the name's 100 characters.
    if (!name.isEmpty())
        f.add(QStringLiteral("(upper(RCUSTNAME COLLATE PXW_CYRL) like ?)"),
              {QStringLiteral("%") + UpperCyr(name.trimmed()).left(98) + QStringLiteral("%")});
    if (!egn.isEmpty())
        f.add(QStringLiteral("(RCUSTEgn=?)"), {egn});
    if (!bulstat.isEmpty())
        f.add(QStringLiteral("(RCUSTBulstat=?)"), {bulstat});
    return f;
}

// ---------------------------------------------------------------- the dialogs

void AskRentSearch(int& criterion, QString& text) {
    TFrmFinRentF f;
    // On cancel both outputs are reset, so a value from an earlier call does not survive.
    if (ui::execDialog(f) == QDialog::Accepted) {
        criterion = f.criterion;
        text = f.text;
    } else {
        criterion = 0;
        text.clear();
    }
}

void PickDogRent(int& contractId) {
    TfrmFindRentExF f;
    contractId = ui::execDialog(f) == QDialog::Accepted ? f.chosenId : 0;
}

void AskRentFilter(RentFilter& filter) {
    TfrmFilterRentF f;
    filter = ui::execDialog(f) == QDialog::Accepted ? f.filter : RentFilter();
}

// ---------------------------------------------------------------- a contract in a window's rows

void FindInContractRows(QWidget* parent, grid::GridView* grid, const TRowsSearch& search) {
    // Example: a first match at row 4 is selected; each accepted find-next passes the grid's
    // current row to next, so a row the user moved to in between becomes the new starting point.
    int row = search.first();
    if (row < 0) {
        ShowWarning(search.notFound);
        grid->setFocus();
        return;
    }
    grid->setCurrentRow(row);
    // Ends when the prompt is not accepted or next returns -1; every pass opens a fresh prompt
    // parented to parent.
    for (;;) {
        TfrmLocateNextF next(parent);
        if (ui::execDialog(next) != QDialog::Accepted)
            break;
        row = search.next(grid->currentRow());
        if (row < 0) {
            ShowWarning(search.nextText);
            break;
        }
        grid->setCurrentRow(row);
    }
    grid->setFocus();
}

// rowOf is called only when picked is true; otherwise the grid just regains focus.
void GoToPickedContract(grid::GridView* grid, bool picked, const std::function<int()>& rowOf) {
    if (picked) {
        const int row = rowOf();
        if (row < 0)
            ShowWarning(QStringLiteral("Не намирам договор за лицето в регистъра"));
        else
            grid->setCurrentRow(row);
    }
    grid->setFocus();
}
