/*
 * Computes, for the financial analysis report, each contract's rent accrued over its term, the sum
 * credited to its rent partida, and the remainder, then prints the rows. The single-contract
 * functions read their own Dogrent, annex and Party rows and ask the server for credits within a
 * date window. BuildAnalysisRows instead runs the conditions' statement for the row heads, then
 * loads every contract's terms and annexes, every partida's texts and every credit line with a
 * document up to today into hashes once, and fills DT, KT and SD from them. Both paths share
 * Accrue for the accrual and ReadCredits with PaidOf for the credits, so they round alike. All
 * reads use the caller's transaction and nothing is written.
 */
#include "rent/reports/analysis.h"

#include <QDir>
#include <QHash>

#include "foundation/base/toolbox.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "rent/contract/deed/rentperiods.h"
#include "rent/register/partidatexts.h"

namespace analysis {

namespace {

// A null value becomes an empty string; other values lose their surrounding blanks, so N_DOG and
// the customer cells carry no padding.
QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

}  // namespace

// Wraps the status and the ticked kinds into a report choice and leaves every rule, including the
// mayUse check of each kind, to finrep::BuildConditions.
finrep::TRentReportConditions BuildConditions(int status, const std::vector<finrep::TKindLine>& ticked,
                                              const std::function<bool(int)>& mayUse) {
    finrep::TReportChoice choice;
    choice.status = status;
    choice.ticked = ticked;
    return finrep::BuildConditions(choice, mayUse);
}

namespace {

// One contract's Dogrent terms: dates that are invalid when null, and the monthly rent, 0 when
// null.
struct Terms {
    QDate start, end;
    double rent = 0;
};

// The accrual of a contract's terms with its annex rows; nothing without both dates.
double Accrue(const Terms& t, const std::vector<rentperiods::AnnexRow>& annexes, int diffDays) {
    // Both dates are needed to walk the periods, so a contract lacking either accrues nothing.
    if (!t.start.isValid() || !t.end.isValid())
        return 0;
    // The walk splits start..end at the annex dates and applies diffDays; its total is rounded to
    // cents here, so every caller rounds alike.
    return Round2(rentperiods::WalkRentPeriods(t.start, t.end, t.rent, annexes, diffDays,
                                               rentperiods::WholeTerm::AmountRounded)
                      .total);
}

// A null date maps to an invalid QDate, which the callers test with isValid.
QDate DateOf(const fb::Value& v) {
    return v.isNull() ? QDate() : v.toDate();
}

// The credit lines with a document, summed per partida text and day.
using Credits = QHash<QString, std::vector<std::pair<QDate, double>>>;
// Appends one (day, sum) pair per result row under the row's text, and a null sum counts as 0.
// Both statements group by text and day, so a text repeats only across different days.
void ReadCredits(fb::Query& q, Credits& credits) {
    q.exec();
    while (q.next())
        credits[q.value(0).toString()].emplace_back(DateOf(q.value(1)),
                                                    q.value(2).isNull() ? 0.0 : q.value(2).toDouble());
    q.close();
}

// What the lines credit to any of the partida's three texts from..to.
double PaidOf(const Credits& credits, const rentpart::PartidaTexts& part, const QDate& from,
              const QDate& to) {
    // Without a Party row the texts are empty and would take the credit lines of no partida.
    if (part.joined.isEmpty())
        return 0;
    // Each text is looked up on its own and its in-range credits are added, so a payment booked
    // under any of the forms counts.
    double paid = 0;
    for (const QString& text : part.forms()) {
        const auto it = credits.constFind(text);
        if (it == credits.constEnd())
            continue;
        // Both bounds are inclusive. In BuildAnalysisRows the credits hold every day up to today,
        // and this filter is what starts each contract's count at its own start date.
        for (const auto& [day, value] : it.value())
            if (day >= from && day <= to)
                paid += value;
    }
    // Rounded once after the whole sum, not per line.
    return Round2(paid);
}

}  // namespace

// ensureStarted lets the caller pass a transaction that has not been started yet.
double AccruedRentOfContract(fb::Transaction& tr, int contractId, int diffDays) {
    tr.ensureStarted();
    fb::Query& q = tr.prepared(QStringLiteral("select DATE_OK, DATE_DO, RENT from Dogrent where ID = :id"));
    q.bind(QStringLiteral("id"), contractId);
    q.exec();
    // No such contract: the query is closed and the accrual is 0.
    if (!q.next()) {
        q.close();
        return 0;
    }
    const Terms t{DateOf(q.value(0)), DateOf(q.value(1)), q.value(2).isNull() ? 0.0 : q.value(2).toDouble()};
    // Closed before the annex rows are read on the same transaction.
    q.close();
    // Checked here too, so a contract without dates skips the annex read; Accrue would also give
    // 0.
    if (!t.start.isValid() || !t.end.isValid())
        return 0;
    return Accrue(t, rentperiods::ReadAnnexRows(tr, contractId), diffDays);
}

double PaidRentOfContract(fb::Transaction& tr, int partidaId, const QDate& from, const QDate& to) {
    // The texts come from the partida's Party row. An empty joined text returns 0 without a ledger
    // query.
    const rentpart::PartidaTexts part = rentpart::ReadPartRl(tr, partidaId);
    if (part.joined.isEmpty())
        return 0;
    // Only lines with a Norders row count. The server limits them to from..to and the three texts
    // and sums them per text and day; PaidOf then applies the same bounds again.
    fb::Query& q = tr.prepared(QStringLiteral(
        "Select o.KTPART, o.DATE_D, sum(o.NVALUE) from Oper o, Norders n Where o.DATE_D >= :dfrom "
        "and o.DATE_D <= :dto and o.KTPART in (:p1, :p2, :p3) and n.Order_id = o.order_id "
        "group by o.KTPART, o.DATE_D"));
    q.bind(QStringLiteral("dfrom"), from);
    q.bind(QStringLiteral("dto"), to);
    q.bind(QStringLiteral("p1"), part.joined);
    q.bind(QStringLiteral("p2"), part.terminated);
    q.bind(QStringLiteral("p3"), part.separated);
    Credits credits;
    ReadCredits(q, credits);
    return PaidOf(credits, part, from, to);
}

// Built once on the first call. The order matches the row that BuildAnalysisRows fills, so indexes
// 9, 10 and 11 are DT, KT and SD.
const QStringList& AnalysisFields() {
    static const QStringList f{
        QStringLiteral("DOGRENT_ID"), QStringLiteral("N_DOG"),    QStringLiteral("DATE_OK"),
        QStringLiteral("DATE_DO"),    QStringLiteral("CODENAEM"), QStringLiteral("CUST_ID"),
        QStringLiteral("CUSTNAME"),   QStringLiteral("CUSTEGN"),  QStringLiteral("CUSTBULSTAT"),
        QStringLiteral("DT"),         QStringLiteral("KT"),       QStringLiteral("SD"),
        QStringLiteral("OBJID")};
    return f;
}

std::vector<QVariantList> BuildAnalysisRows(fb::Transaction& tr, const finrep::TRentReportConditions& c,
                                            const QDate& today, int diffDays,
                                            const std::function<void()>& step) {
    std::vector<QVariantList> rows;
    // With no statement in the conditions, nothing is read and no rows come back.
    if (c.selectSql.isEmpty())
        return rows;
    tr.ensureStarted();
    // The contracts first: the accrual and the paid sum read in the same transaction.
    struct Head {
        QVariantList row;
        int id = 0, partida = 0;
        QDate start;
    };
    std::vector<Head> heads;
    {
        fb::Query q(tr, c.selectSql);
        finrep::BindConditions(q, c);
        q.exec();
        while (q.next()) {
            Head h;
            h.id = q.value(QStringLiteral("RID")).toInt();
            h.partida = q.value(QStringLiteral("RPARTIDR")).toInt();
            const fb::Value start = q.value(QStringLiteral("RDATE_OK"));
            h.start = start.isNull() ? QDate() : start.toDate();
            const auto v = [&](const char* column) {
                return q.value(QString::fromLatin1(column)).toVariant();
            };
            // The three zeros at 9..11 are overwritten once every lookup is loaded.
            h.row = {h.id,
                     Text(q.value(QStringLiteral("RN_DOG"))),
                     v("RDATE_OK"),
                     v("RDATE_DO"),
                     v("RCODENAEM"),
                     v("RCUST_ID"),
                     Text(q.value(QStringLiteral("RCUSTNAME"))),
                     Text(q.value(QStringLiteral("RCUSTEGN"))),
                     Text(q.value(QStringLiteral("RCUSTBULSTAT"))),
                     0.0,
                     0.0,
                     0.0,
                     v("ROBJ_ID")};
            heads.push_back(std::move(h));
        }
    }
    // Every contract's terms, annexes and partida, and the credit lines up to today, each read once:
    // a contract's own reads would scan the ledger once per contract.
    QHash<int, Terms> terms;
    {
        // Every contract is read, not only those the conditions chose; a head whose id is missing
        // here accrues 0.
        fb::Query q(tr, QStringLiteral("select ID, DATE_OK, DATE_DO, RENT from Dogrent"));
        q.exec();
        while (q.next())
            terms.insert(q.value(0).toInt(), {DateOf(q.value(1)), DateOf(q.value(2)),
                                              q.value(3).isNull() ? 0.0 : q.value(3).toDouble()});
    }
    QHash<int, std::vector<rentperiods::AnnexRow>> annexes;
    {
        // Ordered by contract and then by annex date, so each contract's vector reaches the period
        // walk in date order.
        fb::Query q(tr, QStringLiteral("select DOGRENT_ID, DATE_ANEKS, RENT from Aneksi order by DOGRENT_ID, "
                                       "DATE_ANEKS"));
        q.exec();
        while (q.next())
            annexes[q.value(0).toInt()].push_back(
                {DateOf(q.value(1)), q.value(2).isNull() ? 0.0 : q.value(2).toDouble()});
    }
    QHash<int, rentpart::PartidaTexts> parts;
    {
        // Ordered by ID, and only the first row per PART_ID is kept, so when a partida has several
        // Party rows the one with the lowest ID supplies the texts.
        fb::Query q(tr, QStringLiteral("select PART_ID, ONR, PAR, CUSTNUM, NUM from Party order by ID"));
        q.exec();
        while (q.next()) {
            const int id = q.value(0).toInt();
            if (!parts.contains(id))
                parts.insert(id, rentpart::MakePartRl(q.value(1).toString(), q.value(2).toString(),
                                                      q.value(3).toString(), q.value(4).toString()));
        }
    }
    Credits credits;
    {
        // There is no lower date bound, because each contract's own start is applied later in
        // PaidOf; lines without a credited text are left out.
        fb::Query q(tr,
                    QStringLiteral("Select o.KTPART, o.DATE_D, sum(o.NVALUE) from Oper o, Norders n Where "
                                   "o.DATE_D <= :dto and o.KTPART is not null and n.Order_id = o.order_id "
                                   "group by o.KTPART, o.DATE_D"));
        q.bind(QStringLiteral("dto"), today);
        ReadCredits(q, credits);
    }
    // Built from empty parts, for a partida with no Party row, which PaidOf turns into 0.
    const rentpart::PartidaTexts none = rentpart::MakePartRl({}, {}, {}, {});
    rows.reserve(heads.size());
    for (Head& h : heads) {
        const auto t = terms.constFind(h.id);
        const double dt = t == terms.constEnd() ? 0.0 : Accrue(t.value(), annexes.value(h.id), diffDays);
        // Credits count from a valid start date through today; a contract without a start gets KT
        // 0.
        const double kt =
            h.start.isValid() ? PaidOf(credits, parts.value(h.partida, none), h.start, today) : 0.0;
        // Example: a DT of 1200.00 and a KT of 1100.50 give an SD of 99.50. SD is rounded again so
        // that cent noise from the subtraction is dropped.
        h.row[9] = Round2(dt);
        h.row[10] = Round2(kt);
        h.row[11] = Round2(dt - kt);
        rows.push_back(std::move(h.row));
        // Called once per contract after its row is stored; an empty function is skipped.
        if (step)
            step();
    }
    return rows;
}

bool PrintAnalysisReport(fb::Transaction& tr, const rentmail::TRows& rows, const QString& filterText,
                         const QString& folder, bool open) {
    // The program folder replaces an empty folder only in the missing-template message; folder
    // itself goes to PrintStateReport unchanged.
    const QString dir = folder.isEmpty() ? sys::programFolder() : folder;
    // Holds the template, the output file name, the warning shown when the template is missing,
    // and the report's title.
    const finrep::TStateReport report{kAnalysisTemplate, QStringLiteral("ReportAnalizeEx.Doc"),
                                      QStringLiteral("Липсва файл ") +
                                          QDir::toNativeSeparators(QDir(dir).filePath(kAnalysisTemplate)) +
                                          QStringLiteral(" за изготвяне на справка"),
                                      QStringLiteral("Справка за Финансов анализ по договори")};
    return finrep::PrintStateReport(tr, report, rows, filterText, folder, open);
}

}  // namespace analysis
