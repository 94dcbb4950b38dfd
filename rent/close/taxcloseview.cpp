/*
 * Adapts the rent close's shared window helpers in rentclose:: to MTaxtest. The filters build
 * statements on kBase, and the grid falls back to every row of MTaxtest when a filter has no
 * statement. The search criteria are shifted by one onto the rent close's, and the report names
 * the TaxM files. The accounting check reads the valid obligations of the parsed kinds from
 * ViewTaxRent in id order. It then runs CheckTaxAcc on each and gathers their lines.
 */
#include "rent/close/taxcloseview.h"

#include "foundation/base/rulerror.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/close/rentcloserun.h"
#include "rent/register/rentacc.h"

namespace taxclose {

namespace {

// Filters 1 and 2 add AND clauses to this base, which keeps only rows with taxid above 0. Filter 0
// leaves the statement empty, so withStatement shows every row, whatever its taxid.
const QString kBase = QStringLiteral("Select * from MTaxtest where taxid>0");

// Uses up to 15 significant digits without trailing zeros: 100 gives "100" and 12.5 gives "12.5".
QString plainNumber(double v) {
    return QString::number(v, 'g', 15);
}

}  // namespace

const QStringList& FilterItems() {
    static const QStringList items{
        QStringLiteral("Всички лица "),
        QStringLiteral("Само лица със задължения"),
        QStringLiteral("Само лица без задължения"),
    };
    return items;
}

rentclose::CloseFilter BuildTaxCloseFilter(int item, double from, double to) {
    rentclose::CloseFilter f;
    switch (item) {
        case 0:
            f.caption = FilterItems()[0];
            break;
        case 1:
            // Both bounds are inclusive: with from 10 and to 50, rows whose AllDuty is exactly 10
            // or 50 are kept.
            f.statement = kBase + QStringLiteral(" AND (AllDuty >= :PFROM) and (AllDuty <= :PTO) ");
            f.params = {{QStringLiteral("PFROM"), from}, {QStringLiteral("PTO"), to}};
            f.caption = QStringLiteral("Лица със задължения по големи от %1 лева и по малки от %2 лева")
                            .arg(plainNumber(from), plainNumber(to));
            break;
        case 2:
            f.statement = kBase + QStringLiteral(" AND AllDuty = :PVALUE");
            // An exact equality test against 0, so an AllDuty of 0.001 is left out of the no-duty
            // list.
            f.params = {{QStringLiteral("PVALUE"), 0}};
            f.caption = QStringLiteral("Лица без задължения ");
            break;
        default:
            // Any item outside 0..2, negatives included, is refused, and no filter is returned.
            throw RuleError(QStringLiteral("Невалиден филтър: %1").arg(item));
    }
    return f;
}

QString DefaultOrderLine() {
    return QStringLiteral("Order by taxid");
}

const std::vector<QString>& SortableFields() {
    static const std::vector<QString> fields{
        QStringLiteral("ISACCVALID"), QStringLiteral("N_DOG"),   QStringLiteral("DATE_OK"),
        QStringLiteral("DATE_DO"),    QStringLiteral("MDATE"),   QStringLiteral("DEPTSUMA"),
        QStringLiteral("PAIDSUMA"),   QStringLiteral("LSALDO"),  QStringLiteral("ALLDUTY"),
        QStringLiteral("CUSTNAME"),   QStringLiteral("CUSTEGN"), QStringLiteral("CUSTBULSTAT"),
    };
    return fields;
}

QString OrderText(const std::vector<rentclose::SortMark>& marks) {
    return rentclose::OrderText(marks, SortableFields());
}

namespace {
// Works on a copy that keeps the caption and params, and fills in the statement only when it is
// empty. Item 0 and a default-constructed filter therefore both list all of MTaxtest.
rentclose::CloseFilter withStatement(const rentclose::CloseFilter& filter) {
    rentclose::CloseFilter f = filter;
    if (f.statement.isEmpty())
        f.statement = QStringLiteral("Select * from MTaxtest");
    return f;
}
}  // namespace

QString GridStatement(const rentclose::CloseFilter& filter, const QString& orderLine) {
    return rentclose::GridStatement(withStatement(filter), orderLine);
}

void LoadGrid(fb::Transaction& tr, grid::RowModel& rows, const rentclose::CloseFilter& filter,
              const QString& orderLine) {
    rentclose::LoadGrid(tr, rows, withStatement(filter), orderLine);
}

const QStringList& SearchItems() {
    static const QStringList items{QStringLiteral("Наемател [Част от име]"),
                                   QStringLiteral("ЕГН или Данъчен номер"),
                                   QStringLiteral("Булстат на наемател")};
    return items;
}

// Out-of-range criteria give a default-constructed Search; 0, 1 and 2 become the rent close's 1, 2
// and 3.
rentclose::Search MakeSearch(int criterion, const QString& text) {
    if (criterion < 0 || criterion > 2)
        return {};
    // The rent close's criteria 1..3 are the same searches with the same texts.
    return rentclose::MakeSearch(criterion + 1, text);
}

const rentclose::ResultReport& ResultReport() {
    static const rentclose::ResultReport report{
        QStringLiteral("TaxM.Rtf"), QStringLiteral("TaxM.Doc"),
        QStringLiteral("месечно приключване на допълнителни финансови отношения")};
    return report;
}

std::vector<CheckedObligation> ObligationsOfKinds(fb::Transaction& tr, const QString& kinds) {
    QStringList codes;
    // The text is parsed by ParseCloseKinds and rebuilt from the integers it yields, so only
    // numbers reach the in-list.
    for (int k : ParseCloseKinds(kinds)) codes << QString::number(k);
    // Lets the caller pass a transaction that has not been started yet.
    tr.ensureStarted();
    fb::Query q(tr,
                QStringLiteral("Select RID, RN_DOG, RDATE_OK from ViewTaxRent Where rIsValid=1 and rVidTax "
                               "in (%1) Order by RID")
                    .arg(codes.join(QStringLiteral(", "))));
    q.exec();
    std::vector<CheckedObligation> list;
    while (q.next()) list.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toDate()});
    return list;
}

QStringList CheckObligationsAccounts(const std::vector<CheckedObligation>& list,
                                     const std::function<void()>& step) {
    QStringList all;
    for (const CheckedObligation& o : list) {
        QStringList own;
        // CheckTaxAcc's lines in own are added whatever its result, but the line naming the
        // contract is added only when the check fails.
        if (!CheckTaxAcc(o.id, own)) {
            // A missing date shows as the zero date of the desk's date values.
            const QDate date = o.dateOk.isValid() ? o.dateOk : QDate(1899, 12, 30);
            own.append(QStringLiteral("***Счетоводните грешки са за договор %1/%2")
                           .arg(o.nDog.trimmed(), date.toString(QStringLiteral("dd.MM.yyyy"))));
        }
        all += own;
        // Step is called once for each obligation, after its lines, whether or not it passed.
        if (step)
            step();
    }
    return all;
}

}  // namespace taxclose
