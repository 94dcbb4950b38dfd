/*
 * Turns a search criterion and the typed text into a Search, and finds rows in a grid's RowModel
 * with it. LocateFirst scans from the top using value and exact. LocateNext scans from the row
 * after the current one using nextValue, and always matches by prefix. Both share the same
 * case-insensitive scan, which skips nulls. RowOfContract finds a row by its DOGRENT_ID, and
 * CheckContractsAccounts gathers CheckDogRentAcc's messages over many contracts.
 */
#include "rent/reports/contractrows.h"

#include <algorithm>

#include "platform/grid/rowmodel.h"
#include "rent/register/rentacc.h"

namespace rentmail {

Search MakeSearch(int criterion, const QString& text) {
    Search s;
    const QString trimmed = text.trimmed();
    // Blank text returns a Search with an empty field; its empty() is then true, and callers such
    // as FindInRows stop there.
    if (trimmed.isEmpty())
        return s;
    const QString upper = text.toUpper();
    s.nextValue = trimmed.toUpper();
    s.nextText = QStringLiteral("Не намирам повече: ") + trimmed;
    // Criteria 1 to 3 search the tenant name, EGN or BULSTAT. Any other number, 0 included,
    // searches the contract number by prefix.
    switch (criterion) {
        case 1:
            s.field = QStringLiteral("CUSTNAME");
            s.value = upper;
            s.notFound = QStringLiteral("Не намирам търсения от Вас договор за Наемател: ") + trimmed;
            break;
        case 2:
            s.field = QStringLiteral("CUSTEGN");
            s.value = upper;
            s.exact = true;
            s.notFound = QStringLiteral("Не намирам търсения от Вас договор за ЕГН/Дан.N: ") + trimmed;
            break;
        case 3:
            s.field = QStringLiteral("CUSTBULSTAT");
            s.value = upper;
            s.exact = true;
            s.notFound = QStringLiteral("Не намирам търсения от Вас договор за Булстат: ") + trimmed;
            break;
        default:
            s.field = QStringLiteral("N_DOG");
            s.value = s.nextValue;
            s.notFound = QStringLiteral("Не намирам търсения от Вас договор: ") + trimmed;
            break;
    }
    return s;
}

namespace {

int locate(const grid::RowModel& rows, const QString& fieldName, const QString& value, bool exact, int from) {
    const int field = rows.fieldIndex(fieldName);
    if (field < 0 || value.isEmpty())
        return -1;
    // A negative start is clamped to 0, so a find-next from current -1 begins at the first row.
    for (int r = std::max(from, 0); r < rows.rowCount(); ++r) {
        const QVariant v = rows.rows()[size_t(r)].value(field);
        if (v.isNull())
            continue;
        // CHAR columns come padded; the names are kept in upper case, but a mixed one is found too.
        const QString cell = v.toString();
        // The exact test trims the cell first because CHAR padding sits at its end; the prefix
        // test needs no trim since the padding comes after the prefix.
        const bool hit = exact ? cell.trimmed().compare(value, Qt::CaseInsensitive) == 0
                               : cell.startsWith(value, Qt::CaseInsensitive);
        if (hit)
            return r;
    }
    return -1;
}

}  // namespace

int LocateFirst(const grid::RowModel& rows, const Search& search) {
    return locate(rows, search.field, search.value, search.exact, 0);
}

int LocateNext(const grid::RowModel& rows, const Search& search, int current) {
    return locate(rows, search.field, search.nextValue, false, current + 1);
}

int RowOfContract(const grid::RowModel& rows, int contractId) {
    const int field = rows.fieldIndex(QStringLiteral("DOGRENT_ID"));
    // Contract id 0 stands for no contract and finds nothing, as does a model without a DOGRENT_ID
    // field.
    if (field < 0 || contractId == 0)
        return -1;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.rows()[size_t(r)].value(field).toInt() == contractId)
            return r;
    return -1;
}

QStringList CheckContractsAccounts(const std::vector<int>& contracts, const std::function<void()>& step) {
    QStringList all;
    for (int id : contracts) {
        // The check empties the list it is given, so each contract gets its own.
        QStringList own;
        CheckDogRentAcc(id, own);
        all += own;
        // `step` is optional and runs once after each contract, for example to move a progress
        // gauge.
        if (step)
            step();
    }
    return all;
}

}  // namespace rentmail
