/*
 * Reads one obligation's contract and partidas, and builds the report queries for its operations
 * in a period and for one operation's document, with the report heading. Every value reaches the
 * SQL as a bound parameter; only column names and placeholder names are spliced into it.
 */
#include "obligations/taxpayments.h"

#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

namespace taxpay {

std::optional<Obligation> ReadObligation(fb::Transaction& tr, int obligationId) {
    // The transaction is started if needed before reading.
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select ID, DOG_ID, PARTIDR, PARTIDL from Taxes Where id=:Id"));
    q.bind(QStringLiteral("Id"), obligationId).exec();
    if (!q.next())
        return std::nullopt;
    // Null columns read as 0.
    const auto num = [&q](int i) { return q.value(i).isNull() ? 0 : q.value(i).toInt(); };
    Obligation o{num(0), num(1), num(2), num(3)};
    // A second row with the same id gives nothing, exactly as no row does.
    if (q.next())
        return std::nullopt;
    return o;
}

QDate DefaultFrom() {
    // WorkYear is the financial year in use.
    return QDate(WorkYear, 1, 1);
}

QDate DefaultTo() {
    return sys::today();
}

ledger::ReportQuery OperationsQuery(int condition, const QDate& from, const QDate& to,
                                    const rentviews::PartidaTexts& receivable,
                                    const rentviews::PartidaTexts& interest) {
    ledger::ReportQuery q;
    q.params = {{QStringLiteral("PFROM"), from}, {QStringLiteral("PTO"), to}};
    // The interest partida's texts are added only when its joined text is non-empty.
    QStringList forms = receivable.forms();
    if (!interest.joined.isEmpty())
        forms += interest.forms();
    QStringList names;
    // Each text gets its own parameter. A receivable with three texts plus an interest with three
    // give :PART1 to :PART6 in the in-list, PART1 to PART3 being the receivable's.
    for (int i = 0; i < forms.size(); ++i) {
        const QString name = QStringLiteral("PART") + QString::number(i + 1);
        names << QLatin1Char(':') + name;
        q.params.append({name, forms[i]});
    }
    // Dues debit the obligation's partidas, payments credit them.
    const QString side = condition == kPaid ? QStringLiteral("KTPART") : QStringLiteral("DTPART");
    q.sql = QStringLiteral(
                "Select o.*,N.Order_id,n.Dnom from Oper o ,Norders n Where ((o.DAte_D>=:PFROM) and "
                "(o.date_d<=:PTO))  and (o.%1 in(%2)) and o.Order_id=n.order_id")
                .arg(side, names.join(QLatin1Char(',')));
    return q;
}

ledger::ReportQuery DocumentQuery(int orderId) {
    // The third member is left empty.
    return {
        QStringLiteral("Select * from Norders where Order_id=:Id"), {{QStringLiteral("Id"), orderId}}, {}};
}

QString Heading(const rentviews::ContractHead& contract, const QDate& from, const QDate& to) {
    const QString day = QStringLiteral("dd.MM.yyyy");
    return QStringLiteral("Плащания на допълнителни финансови задължения по договор %1 от дата %2 до дата %3")
        .arg(contract.numberAndDate(), from.toString(day), to.toString(day));
}

}  // namespace taxpay
