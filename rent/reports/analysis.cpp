#include "rent/reports/analysis.h"

#include <QDir>

#include "foundation/base/toolbox.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "rent/contract/deed/rentperiods.h"
#include "rent/register/partidatexts.h"

namespace analysis {

namespace {

QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

}  // namespace

finrep::TRentReportConditions BuildConditions(int status, const std::vector<finrep::TKindLine>& ticked,
                                              const std::function<bool(int)>& mayUse) {
    finrep::TReportChoice choice;
    choice.status = status;
    choice.ticked = ticked;
    return finrep::BuildConditions(choice, mayUse);
}

double AccruedRentOfContract(fb::Transaction& tr, int contractId, int diffDays) {
    tr.ensureStarted();
    fb::Query& q = tr.prepared(QStringLiteral("select DATE_OK, DATE_DO, RENT from Dogrent where ID = :id"));
    q.bind(QStringLiteral("id"), contractId);
    q.exec();
    if (!q.next()) {
        q.close();
        return 0;
    }
    const fb::Value ok = q.value(0), to = q.value(1), rent = q.value(2);
    const QDate start = ok.isNull() ? QDate() : ok.toDate();
    const QDate end = to.isNull() ? QDate() : to.toDate();
    const double monthly = rent.isNull() ? 0.0 : rent.toDouble();
    q.close();
    // Without both dates there is no term to accrue over.
    if (!start.isValid() || !end.isValid())
        return 0;
    const rentperiods::Accrual a =
        rentperiods::WalkRentPeriods(start, end, monthly, rentperiods::ReadAnnexRows(tr, contractId),
                                     diffDays, rentperiods::WholeTerm::AmountRounded);
    return Round2(a.total);
}

double PaidRentOfContract(fb::Transaction& tr, int partidaId, const QDate& from, const QDate& to) {
    const rentpart::PartidaTexts part = rentpart::ReadPartRl(tr, partidaId);
    // Without a Party row the texts are empty and would take the credit lines of no partida.
    if (part.joined.isEmpty())
        return 0;
    fb::Query& q = tr.prepared(
        QStringLiteral("Select sum(o.nvalue) n from Oper o, Norders n Where o.DATE_D >= :dfrom and "
                       "o.DATE_D <= :dto and o.KTPART in (:p1, :p2, :p3) and n.Order_id = o.order_id"));
    q.bind(QStringLiteral("dfrom"), from);
    q.bind(QStringLiteral("dto"), to);
    q.bind(QStringLiteral("p1"), part.joined);
    q.bind(QStringLiteral("p2"), part.terminated);
    q.bind(QStringLiteral("p3"), part.separated);
    q.exec();
    double paid = 0;
    if (q.next() && !q.value(0).isNull())
        paid = Round2(q.value(0).toDouble());
    q.close();
    return paid;
}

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
    rows.reserve(heads.size());
    for (Head& h : heads) {
        const double dt = AccruedRentOfContract(tr, h.id, diffDays);
        const double kt = h.start.isValid() ? PaidRentOfContract(tr, h.partida, h.start, today) : 0.0;
        h.row[9] = Round2(dt);
        h.row[10] = Round2(kt);
        h.row[11] = Round2(dt - kt);
        rows.push_back(std::move(h.row));
        if (step)
            step();
    }
    return rows;
}

bool PrintAnalysisReport(fb::Transaction& tr, const rentmail::TRows& rows, const QString& filterText,
                         const QString& folder, bool open) {
    const QString dir = folder.isEmpty() ? sys::programFolder() : folder;
    const finrep::TStateReport report{kAnalysisTemplate, QStringLiteral("ReportAnalizeEx.Doc"),
                                      QStringLiteral("Липсва файл ") +
                                          QDir::toNativeSeparators(QDir(dir).filePath(kAnalysisTemplate)) +
                                          QStringLiteral(" за изготвяне на справка"),
                                      QStringLiteral("Справка за Финансов анализ по договори")};
    return finrep::PrintStateReport(tr, report, rows, filterText, folder, open);
}

}  // namespace analysis
