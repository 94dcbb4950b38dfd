/*
 * Builds what the rent contract views show and print: it reads a contract's head, copies its rent
 * and interest partida texts into the shared PartRl slots, and turns each view's choices into a
 * ledger::ReportQuery that holds SQL, named parameters and a caption. Most functions only build
 * queries or texts. LoadDocuments and PrepareRentEx run them through a transaction the caller
 * owns. PrepareRentEx leaves a callback on the filler that keeps using that transaction while the
 * template is filled, so the transaction must outlive the fill. A choice that breaks a rule throws
 * RuleError before any SQL is built.
 */
#include "rent/views/contractviews.h"

#include <QDateTime>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "platform/rtf/rtftemplate.h"

namespace rentviews {

const QString kContractLoadFailedText = QStringLiteral("Грешка при зареждане на данни! Опитай отново");
const QString kEndBeforeStartText = QStringLiteral("Крайната дата е по-малка от началната");
const QString kNoConditionText = QStringLiteral(
    "Като сте посочили, че желаете да укажете вид операции по договора изберете поне един от представените!");
const QString kRentExMissingText = QStringLiteral("Не намирам файл RentEx.Rtf");

namespace {

// The one day format, dd.MM.yyyy, used for captions, headings, statement values and the QryO date
// column.
const QString kDay = QStringLiteral("dd.MM.yyyy");

QString day(const QDate& d) {
    return d.toString(kDay);
}

// The parameters :P1 .. :Pn of a list of texts, bound in order.
QString bindList(ledger::ReportQuery& q, const QString& prefix, const QStringList& texts) {
    // Example: prefix "PART" with texts {a, b} appends PART1=a and PART2=b to q.params and returns
    // ":PART1,:PART2", ready to go inside an SQL in(...) list.
    QStringList names;
    for (int i = 0; i < texts.size(); ++i) {
        const QString name = prefix + QString::number(i + 1);
        names << QLatin1Char(':') + name;
        q.params.append({name, texts[i]});
    }
    return names.join(QLatin1Char(','));
}

}  // namespace

// ---------------------------------------------------------------- partida texts

// ---------------------------------------------------------------- the contract

QString ContractHead::numberAndDate() const {
    // The contract number, a slash, then the contract date as dd.MM.yyyy. Every heading in this
    // file starts from this text.
    return number + QLatin1Char('/') + day(date);
}

std::optional<ContractHead> ReadContract(fb::Transaction& tr, int contractId) {
    // ensureStarted lets the caller pass a transaction that has not been started yet.
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select ID, N_DOG, DATE_OK, PARTIDR, PARTIDL from DogRent Where id=:Id"));
    q.bind(QStringLiteral("Id"), contractId).exec();
    // An id with no row gives nullopt.
    if (!q.next())
        return std::nullopt;
    ContractHead c;
    c.id = q.value(QStringLiteral("ID")).toInt();
    c.number = q.value(QStringLiteral("N_DOG")).toString().trimmed();
    c.date = q.value(QStringLiteral("DATE_OK")).toDate();
    c.rentPartId = q.value(QStringLiteral("PARTIDR")).toInt();
    c.interestPartId = q.value(QStringLiteral("PARTIDL")).toInt();
    // A second row for the same id also gives nullopt, so a result always comes from exactly one
    // row.
    if (q.next())
        return std::nullopt;
    return c;
}

TPART_RL ToRecord(const PartidaTexts& t) {
    // The seven texts go in a fixed order, and FromRecord reads them back by index in the same
    // order, so the two functions must change together.
    return {{t.onr, t.par, t.custNum, t.num, t.joined, t.terminated, t.separated}};
}

PartidaTexts FromRecord(const TPART_RL& r) {
    const auto& x = r.Texts;
    return {x[0], x[1], x[2], x[3], x[4], x[5], x[6]};
}

PartidaTexts RentPartidaTexts() {
    // Slot 0 holds the rent partida, as FillPartidaTexts writes it. The function returns whatever
    // the last fill stored there.
    return FromRecord(PartRl[0]);
}

PartidaTexts InterestPartidaTexts() {
    return FromRecord(PartRl[1]);
}

void FillPartidaTexts(fb::Transaction& tr, const ContractHead& contract) {
    // This overwrites both global slots, rent in 0 and interest in 1. It must run for the contract
    // before RentPartidaTexts or InterestPartidaTexts are read for it.
    PartRl[0] = ToRecord(ReadPartRl(tr, contract.rentPartId));
    PartRl[1] = ToRecord(ReadPartRl(tr, contract.interestPartId));
}

// ---------------------------------------------------------------- documents by condition

ledger::ReportQuery BuildOperationsQuery(const OperationsChoice& choice) {
    const QDate from = choice.from, to = choice.to;
    // Both rules are checked before anything is built. A selected kind with no condition is
    // refused here, so the switch below never reaches Condition::None with kinds selected.
    if (to < from)
        throw RuleError(kEndBeforeStartText);
    if (choice.selectedKinds && choice.condition == Condition::None)
        throw RuleError(kNoConditionText);
    ledger::ReportQuery q;
    q.sql = QStringLiteral(
        "Select * from Norders where date_o>=:PFROM and date_o<=:PTO and regId=:PREGID and regtype=1 and "
        "articleid=1");
    q.params = {{QStringLiteral("PFROM"), from},
                {QStringLiteral("PTO"), to},
                {QStringLiteral("PREGID"), choice.contractId}};
    // The caption is the date range, e.g. "от <from> до <to>". Each condition below adds its own
    // text after it.
    q.caption = QStringLiteral("от %1 до %2").arg(day(from), day(to));
    // With no kinds selected, the caption becomes "Всички операции" but the date, contract and
    // type filters still apply.
    if (!choice.selectedKinds) {
        q.caption = QStringLiteral("Всички операции");
        return q;
    }
    switch (choice.condition) {
        case Condition::Paid:
            // Paid means documents whose Ref starts with F or P. Withheld uses N. Interest uses L
            // and also restricts to the chosen customer.
            q.sql += QStringLiteral(" and (Ref starting with :PREF1 or Ref starting with :PREF2)");
            q.params.append({QStringLiteral("PREF1"), QStringLiteral("F")});
            q.params.append({QStringLiteral("PREF2"), QStringLiteral("P")});
            q.caption = QStringLiteral("%1 ; платени суми").arg(q.caption);
            break;
        case Condition::Withheld:
            q.sql += QStringLiteral(" and Ref starting with :PREF1");
            q.params.append({QStringLiteral("PREF1"), QStringLiteral("N")});
            q.caption = QStringLiteral("%1 ; удържани суми при месечни приключвания").arg(q.caption);
            break;
        case Condition::Interest:
            q.sql += QStringLiteral(" and Ref starting with :PREF1 and Cust_id=:PCUST");
            q.params.append({QStringLiteral("PREF1"), QStringLiteral("L")});
            q.params.append({QStringLiteral("PCUST"), choice.custId});
            q.caption = QStringLiteral("%1 ; начислени лихви за неплатени суми").arg(q.caption);
            break;
        // Reached only when no kinds are selected, and that case has already returned.
        case Condition::None:
            break;
    }
    return q;
}

void LoadDocuments(fb::Transaction& tr, const ledger::ReportQuery& query, grid::RowModel& rows) {
    // Works on a copy, so the caller's query keeps no order clause. The clause is appended last,
    // so the query must not already end in one.
    ledger::ReportQuery ordered = query;
    ordered.sql += QStringLiteral("\nOrder by order_id");
    ledger::LoadReportQuery(tr, ordered, rows);
}

QString OperationsHeading(const ContractHead& contract, const QString& description) {
    return QStringLiteral("Операции по договор %1 %2").arg(contract.numberAndDate(), description);
}

ledger::ReportQuery DocumentOperationsQuery(int orderId) {
    // Reads through the stored procedure Oper_By_Order_id, ordered by RID, with an empty caption.
    return {QStringLiteral("Select * from Oper_By_Order_id(:pOrder_ID)\nOrder by RID"),
            {{QStringLiteral("pOrder_ID"), orderId}},
            {}};
}

// ---------------------------------------------------------------- internal operations, payments

ledger::ReportQuery InternalOperationsQuery(const QDate& from, const QDate& to, const PartidaTexts& rent,
                                            const PartidaTexts& interest) {
    ledger::ReportQuery q;
    q.params = {{QStringLiteral("PFROM"), from}, {QStringLiteral("PTO"), to}};
    // The same six names serve both sides of the operation.
    const QString list = bindList(q, QStringLiteral("PART"), rent.forms() + interest.forms());
    q.params.append({QStringLiteral("PDNOM"), QStringLiteral("6666666666")});
    // %1 is filled in twice, so both the debit and the credit lists use the same bound :PARTn
    // names. An operation matches when either side touches one of the contract's partidas.
    q.sql =
        QStringLiteral(
            "Select o.*,N.Order_id,n.Dnom from Oper o ,Norders n Where ((o.DAte_D>=:PFROM) and "
            "(o.date_d<=:PTO))  and ((o.DTPART in(%1)) or (o.KTPART in(%1)))  and o.Order_id=n.order_id and "
            "n.dnom=:PDNOM")
            .arg(list);
    return q;
}

QString InternalOperationsHeading(const ContractHead& contract, const QDate& from, const QDate& to) {
    return QStringLiteral("Вътрешни операции по договор %1 от дата %2 до дата %3")
        .arg(contract.numberAndDate(), day(from), day(to));
}

ledger::ReportQuery InternalDocumentQuery(int orderId) {
    return {
        QStringLiteral("Select * from Norders where Order_id=:Id"), {{QStringLiteral("Id"), orderId}}, {}};
}

ledger::ReportQuery PaymentsQuery(const QDate& from, const QDate& to, const PartidaTexts& rent,
                                  const PartidaTexts& interest) {
    ledger::ReportQuery q;
    q.params = {{QStringLiteral("PFROM"), from}, {QStringLiteral("PTO"), to}};
    QStringList forms = rent.forms();
    // The interest forms join the list only when the interest partida's joined text is not blank.
    // Otherwise only rent partidas are searched.
    if (!interest.joined.trimmed().isEmpty())
        forms += interest.forms();
    const QString list = bindList(q, QStringLiteral("PART"), forms);
    // Only the credit side, KTPART, is matched, unlike the internal operations query.
    q.sql = QStringLiteral(
                "Select o.*,N.* from Oper o ,Norders n Where ((o.DAte_D>=:PFROM) and (o.date_d<=:PTO))  and "
                "(o.KTPART in(%1)) and n.Order_id=o.order_id")
                .arg(list);
    return q;
}

QString PaymentsHeading(const ContractHead& contract, const QDate& from, const QDate& to) {
    return QStringLiteral("Плащания по договор %1 от дата %2 до дата %3")
        .arg(contract.numberAndDate(), day(from), day(to));
}

QStringList StatementRecord(const ledger::ReportQuery& query) {
    // First line is the SQL, then one name=value line per parameter in binding order. Dates are
    // written as dd.MM.yyyy, other values with toString.
    QStringList lines{query.sql};
    for (const auto& [name, value] : query.params) {
        const QString text = value.type() == fb::Value::Type::Date ? day(value.toDate()) : value.toString();
        lines << name + QLatin1Char('=') + text;
    }
    return lines;
}

// ---------------------------------------------------------------- monthly invoices

ledger::ReportQuery InvProQuery(int contractId, InvoiceState state,
                                std::optional<std::pair<QDate, QDate>> issued) {
    ledger::ReportQuery q;
    q.sql = QStringLiteral("select * from InvPro where dogrent_id=:PID");
    q.params = {{QStringLiteral("PID"), contractId}};
    // Both adds no paid filter. Paid binds ispaid=1 and any other state binds 0.
    if (state != InvoiceState::Both) {
        q.sql += QStringLiteral(" and ispaid=:PPAID ");
        q.params.append({QStringLiteral("PPAID"), state == InvoiceState::Paid ? 1 : 0});
    }
    if (issued) {
        // Both issue dates are inclusive.
        q.sql += QStringLiteral(" and Invdate>=:PFROM and invdate<=:PTO");
        q.params.append({QStringLiteral("PFROM"), issued->first});
        q.params.append({QStringLiteral("PTO"), issued->second});
    }
    q.sql += QStringLiteral("\nOrder by id");
    return q;
}

// ---------------------------------------------------------------- the report "RentEx.rtf"

void PrepareRentEx(rtf::TemplateFiller& f, fb::Transaction& tr, const grid::RowModel& documents,
                   const QString& heading, const QStringList& sheet, const QDateTime& now) {
    // These named values are what the RentEx template reads. cToday carries the given time and the
    // current user's name.
    f.addValue(QStringLiteral("Owner=") + InstitutionHeader);
    f.addValue(QStringLiteral("cTitle=Справка за Финансово състояние на договор"));
    f.addValue(QStringLiteral("cFilter=") + heading);
    f.addValue(QStringLiteral("cCust=") + sheet.join(QLatin1Char('\n')));
    f.addValue(QStringLiteral("cToday=") + now.toString(QStringLiteral("dd.MM.yyyy [hh:mm]")) +
               QStringLiteral(" Изготвил: ") + CurUserName);
    // QryN holds the documents grid as loaded. QryO is refilled per document by the callback
    // below.
    rtf::DataSet& docs = f.dataSet(QStringLiteral("QryN"));
    documents.copyTo(docs);
    rtf::DataSet& ops = f.dataSet(QStringLiteral("QryO"));
    ops.setFormat(QStringLiteral("NVALUE"), QStringLiteral("##0.00"));
    ops.setFormat(QStringLiteral("DATE_D"), kDay);
    // Each document's operations are read as the template reaches it.
    f.onScanRecord = [&tr, &docs, &ops](const QString& set, int row) {
        // Only a scan of the documents set triggers a reload. Scans of QryO itself or any other
        // set are ignored.
        if (set.compare(docs.name(), Qt::CaseInsensitive) != 0)
            return;
        tr.ensureStarted();
        fb::Query q(tr, QStringLiteral("Select * from  Oper where Order_id=:Order_ID\nOrder by id"));
        q.bind(QStringLiteral("Order_ID"), docs.value(row, QStringLiteral("ORDER_ID")).toInt()).exec();
        // Cleared before loading, so QryO holds only the current document's operations.
        ops.clear();
        ops.load(q);
    };
}

// ---------------------------------------------------------------- grid prints

QStringList PrintHeaderLines(const QString& title, const ContractHead& contract, const QString& heading) {
    // Two empty lines come first, then the title, the contract number and date, and the filter
    // text.
    return {QString(), QString(), title,
            QStringLiteral("Договор N:%1/%2").arg(contract.number, day(contract.date)),
            QStringLiteral("Филтър: ") + heading};
}

}  // namespace rentviews
