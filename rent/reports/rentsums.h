#pragma once
// The sums on the accounts of the kinds of rent relation over a period: every posted line with
// its document, the debit and credit turnovers and their difference per account, and the same
// differences as the rows of a chart. The rent accounts form the first pass, the interest accounts
// the second. Everything here only reads.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace fb {
class Transaction;
}

namespace rentsums {

// A kind of rent relation with its four accounts; kinds sharing all four are listed once, under
// the lowest code.
struct KindAccounts {
    int code = 0;
    QString name;
    int ar = 0, pr = 0, al = 0, pl = 0;
};
std::vector<KindAccounts> LoadKindAccounts(fb::Transaction& tr);

inline const QString kNoKinds = QStringLiteral("Липсват данни за наемни или приравнени към тях отношения");
inline const QString kNoData = QStringLiteral("Няма данни за справка по избраните от Вас критерии");

// The lines of the detailed report: 0 "Без значение", 1 "Само платени", 2 "Само удържани".
const QStringList& LineChoices();

struct Period {
    QDate from, to;
    QDateTime now;        // when the report is made
    QString institution;  // InstitutionHeader
};

// A step of the progress after each kind of a pass; `restart` at the start of each pass.
struct Progress {
    std::function<void()> restart;
    std::function<void()> step;
};

// "Наемни отношения - детайлно по видове"; empty without kinds.
QStringList DetailedReport(fb::Transaction& tr, const std::vector<KindAccounts>& kinds, const Period& period,
                           int lineChoice, const Progress& progress = {});
// "Суми по наемни отношения-обобщено"; empty without kinds.
QStringList SummaryReport(fb::Transaction& tr, const std::vector<KindAccounts>& kinds, const Period& period,
                          const Progress& progress = {});

// A bar of the chart: the running number (from 1 in each pass), the account and its sums.
struct ChartRow {
    int id = 0;
    QString ans, name;
    double dt = 0, kt = 0, sd = 0;
};
std::vector<ChartRow> ChartRows(fb::Transaction& tr, const std::vector<KindAccounts>& kinds,
                                const Period& period, const Progress& progress = {});
QString ChartTitle(const Period& period);

}  // namespace rentsums
