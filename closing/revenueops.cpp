/*
 * Builds the character-cell revenue reports as lists of text lines. BuildRevenueReport reads the
 * chosen report's rows in the caller's transaction into plain structs (operations, documents,
 * catalogue items, kinds and accounts). It then hands them to one of the public *Lines layouts,
 * which depend only on their arguments and a ReportContext holding the institution, the period and
 * the time of printing. The layouts use fixed-width columns joined by single spaces, rules of '-'
 * and '=', totals and the shared footer. Every layout except the account report returns an empty
 * list when it has no operations or documents.
 */
#include "closing/revenueops.h"

#include <map>

#include "foundation/base/toolbox.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"

namespace revops {

const QString kNoDataText = QStringLiteral("Няма данни за справка по избраните от Вас критерии");

QStringList ReportTitles() {
    return {QStringLiteral("Такси и услуги - детайлно"),
            QStringLiteral("Документи по наемни отношения"),
            QStringLiteral("Такси и услуги - обобщено"),
            QStringLiteral("Платени годишни такси и лихви по лицензии"),
            QStringLiteral("Документи по видове наемни отношения"),
            QStringLiteral("Приходи от такси и услуги за хронологичен период"),
            QStringLiteral("Операции по наемни отношения - детайлно"),
            QStringLiteral("Операции по наемни отношения - обобщено")};
}

// The two-decimal text is padded on the left to width. A longer text is kept whole and widens the
// line instead of being cut. Example: a 7-character amount in width 12 gets 5 leading spaces.
QString Amount(double value, int width) {
    const QString text = report::formatNumber(value, QStringLiteral("##0.00"));
    return text.size() >= width ? text : PadLeft(text, width);
}

QString Day(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Three lines: the time of printing, an empty line, and a line for the signature of whoever
// prepared the report.
QStringList ReportFoot(const QDateTime& now) {
    return {QStringLiteral("Справката изготвена на: ") + now.toString(QStringLiteral("dd.MM.yyyy [hh:mm]")),
            QString(), QStringLiteral("Изготвил справката:..................... ")};
}

namespace {

// A grouped amount right-aligned in the width, never cut.
QString Grouped(double value, const QString& suffix = QString(), int width = 12) {
    const QString text = report::formatNumber(value, QStringLiteral("#,##0.00")) + suffix;
    return text.size() >= width ? text : PadLeft(text, width);
}

QString Rule(QChar c, int n) {
    return RepeatChar(c, n);
}

// An empty line, the institution, the title with the period's two days filled in, and another
// empty line.
QStringList Head(const ReportContext& c, const QString& titleFormat) {
    return {QString(), c.institution, titleFormat.arg(Day(c.from), Day(c.to)), QString()};
}

void Foot(QStringList& out, const ReportContext& c, int emptyLines) {
    for (int i = 0; i < emptyLines; ++i) out << QString();
    out << ReportFoot(c.now);
}

// The widths 10, 10, 10, 10, 13, 30 and 12 are the same as in DetailA, so each title sits over its
// column. last names the amount column, which differs between reports.
QString HeadingA(const QString& last) {
    return QStringList{PadRight(QStringLiteral("Дата"), 10),
                       PadRight(QStringLiteral("Док.N:"), 10),
                       PadRight(QStringLiteral("Референция"), 10),
                       PadRight(QStringLiteral("Егн/Дном"), 10),
                       PadRight(QStringLiteral("Булстат"), 13),
                       PadRight(QStringLiteral("Лице"), 30),
                       PadRight(last, 12)}
        .join(QLatin1Char(' '));
}

QString DetailA(const OperRow& o) {
    return QStringList{
        PadRight(Day(o.dateR), 10), PadRight(o.invoiceNum, 10), PadRight(o.ref, 10), PadRight(o.egn, 10),
        PadRight(o.bulstat, 13),    PadRight(o.custName, 30),   Amount(o.value)}
        .join(QLatin1Char(' '));
}

// The second line of every detail row: the operation's basis, indented under it.
QString Basis(const QString& osn) {
    return QStringLiteral("     Основание: ") + PadRight(osn, 80);
}

// Four empty 10-wide cells and a 44-wide label take 40 + 44 + 5 separators = 89 characters.
// DetailA takes 10+10+10+10+13+30 + 6 separators = 89 before its amount, so the total lands under
// the amounts.
QString TotalA(double sum) {
    return QStringList{RepeatChar(' ', 10),
                       RepeatChar(' ', 10),
                       RepeatChar(' ', 10),
                       RepeatChar(' ', 10),
                       PadRight(QStringLiteral("ОБЩО:"), 44),
                       Amount(sum)}
        .join(QLatin1Char(' '));
}

// Example: 7 gives "[7]".
QString ItemTag(int id) {
    return QStringLiteral("[") + QString::number(id) + QStringLiteral("]");
}

}  // namespace

// For each catalogue item, the layout prints a heading, the operations whose defkont equals the
// item's id, and a subtotal. An item with no operations still prints its heading and a zero total.
// An operation whose defkont matches no item appears in no group and is left out of the grand
// total.
QStringList FeesDetailLines(const ReportContext& c, const std::vector<CatalogueItem>& items,
                            const std::vector<OperRow>& opers) {
    if (opers.empty() || items.empty())
        return {};
    QStringList out = Head(c, QStringLiteral("Справка за такси и услуги от %1 до %2"));
    out << HeadingA(QStringLiteral("Сума")) << Rule('-', 105);
    double all = 0;
    for (const CatalogueItem& item : items) {
        out << ItemTag(item.id) + QStringLiteral("  ") + item.name << Rule('=', 105);
        double sum = 0;
        for (const OperRow& o : opers) {
            if (o.defkont != item.id)
                continue;
            out << DetailA(o) << Basis(o.osn);
            sum += o.value;
        }
        out << Rule('-', 105) << TotalA(sum) << Rule('=', 105);
        all += sum;
    }
    out << Rule('-', 105) << TotalA(all);
    Foot(out, c, 0);
    return out;
}

QStringList RentDocumentLines(const ReportContext& c, const std::vector<DocRow>& docs) {
    if (docs.empty())
        return {};
    QStringList out = Head(c, QStringLiteral("Справка за суми по наемни отношения от %1 до %2"));
    // The person column is 25 wide here, and the total row below uses the same width for its
    // label, so the three sums line up under Сума, ДДС and Общо.
    out << QStringList{PadRight(QStringLiteral("Дата"), 10),       PadRight(QStringLiteral("Док.N:"), 10),
                       PadRight(QStringLiteral("Референция"), 10), PadRight(QStringLiteral("Егн/Дном"), 10),
                       PadRight(QStringLiteral("Лице"), 25),       PadRight(QStringLiteral("Сума"), 12),
                       PadRight(QStringLiteral("ДДС"), 12),        PadRight(QStringLiteral("Общо"), 12)}
               .join(QLatin1Char(' '))
        << Rule('-', 108);
    double items = 0, dds = 0, total = 0;
    for (const DocRow& d : docs) {
        out << QStringList{PadRight(Day(d.dateR), 10),
                           PadRight(d.invoiceNum, 10),
                           PadRight(d.ref, 10),
                           PadRight(d.egn, 10),
                           PadRight(d.custName, 25),
                           Amount(d.items),
                           Amount(d.dds),
                           Amount(d.total)}
                   .join(QLatin1Char(' '))
            << Basis(d.osn);
        items += d.items;
        dds += d.dds;
        total += d.total;
    }
    out << Rule('-', 108)
        << QStringList{RepeatChar(' ', 10),
                       RepeatChar(' ', 10),
                       RepeatChar(' ', 10),
                       RepeatChar(' ', 10),
                       PadRight(QStringLiteral("ОБЩО:"), 25),
                       Amount(items),
                       Amount(dds),
                       Amount(total)}
               .join(QLatin1Char(' '));
    Foot(out, c, 2);
    return out;
}

QStringList FeesSummaryLines(const ReportContext& c, const std::vector<CatalogueItem>& items,
                             const std::vector<OperRow>& opers, bool nonZeroOnly) {
    if (opers.empty() || items.empty())
        return {};
    // One pass over the operations sums the values per defkont. Operations whose code has no
    // catalogue item are summed but never printed.
    std::map<int, double> sums;
    for (const OperRow& o : opers) sums[o.defkont] += o.value;
    QStringList out = Head(c, QStringLiteral("Обобщена справка за такси и услуги от %1 до %2"));
    out << Rule('-', 80);
    for (const CatalogueItem& item : items) {
        const double s = sums.count(item.id) ? sums[item.id] : 0.0;
        // A sum that rounds to 0.00 shows as nothing to report.
        if (nonZeroOnly && report::formatNumber(s, QStringLiteral("0.00")) == QStringLiteral("0.00"))
            continue;
        // A 10-wide tag, a 40-wide name and a grouped amount of at least 12 characters with its
        // currency suffix.
        out << PadRight(ItemTag(item.id), 10) + PadRight(item.name, 40) + Grouped(s, QStringLiteral(" лв."))
            << Rule('-', 80);
    }
    Foot(out, c, 1);
    return out;
}

// Every operation goes into one list under a single total, in the order the statement returned
// them.
QStringList LicencePaymentLines(const ReportContext& c, const std::vector<OperRow>& opers) {
    if (opers.empty())
        return {};
    QStringList out = Head(c, QStringLiteral("Справка за платени суми по годишни такси от %1 до %2"));
    out << HeadingA(QStringLiteral("Сума")) << Rule('-', 108);
    double sum = 0;
    for (const OperRow& o : opers) {
        out << DetailA(o) + QLatin1Char(' ') << Basis(o.osn);
        sum += o.value;
    }
    out << Rule('-', 108) << TotalA(sum);
    Foot(out, c, 2);
    return out;
}

// Each kind gets a heading and its operations, without totals. An operation without a kind
// (hasKind false) or with a kind code that is not listed is printed nowhere. An empty kinds list
// still gives the head and foot.
QStringList RentDocumentsByKindLines(const ReportContext& c, const std::vector<RentKind>& kinds,
                                     const std::vector<OperRow>& opers) {
    if (opers.empty())
        return {};
    QStringList out = Head(c, QStringLiteral("Справка за операции по наемни отношения от %1 до %2"));
    out << HeadingA(QStringLiteral("Сума")) << Rule('-', 108);
    for (const RentKind& kind : kinds) {
        out << QString() << QStringLiteral("Документи за ") + kind.name << Rule('-', 108);
        for (const OperRow& o : opers)
            if (o.hasKind && o.kindCode == kind.code)
                out << DetailA(o) << Basis(o.osn);
        out << Rule('-', 108);
    }
    Foot(out, c, 2);
    return out;
}

// For each account, the layout lists its catalogue items with a non-zero sum as starred lines,
// then the account line. Debit is always 0, so the balance equals the credit. The result is never
// empty: an empty accounts list still gives the head, the zero total row and the foot.
QStringList RevenueByAccountLines(const ReportContext& c, const std::vector<RevenueAccount>& accounts) {
    QStringList out = Head(c, QStringLiteral("Обобщен отчет за такси и услуги от %1 до %2"));
    out << QStringList{PadCenter(QStringLiteral("Сметка"), 12), PadRight(QStringLiteral("Наименование"), 30),
                       PadRight(QStringLiteral("ДТ"), 12), PadRight(QStringLiteral("КТ"), 12),
                       PadRight(QStringLiteral("Салдо"), 12)}
                   .join(QLatin1Char(' ')) +
               QLatin1Char(' ')
        << Rule('-', 78);
    double credits = 0, balances = 0;
    for (const RevenueAccount& a : accounts) {
        double credit = 0;
        // Zero sums still add to credit (they add nothing) but get no line of their own.
        for (const auto& [item, sum] : a.items) {
            credit += sum;
            if (sum == 0)
                continue;
            out << QStringList{QStringLiteral("*") + PadLeft(QString::number(item.id), 4),
                               PadRight(item.name, 60), Amount(sum)}
                           .join(QLatin1Char(' ')) +
                       QLatin1Char(' ')
                << Rule('-', 78);
        }
        const double debit = 0;
        const double balance = credit - debit;
        out << QStringList{PadCenter(a.ans.trimmed(), 12), PadRight(a.name, 27), Amount(debit),
                           Amount(credit), Amount(balance)}
                       .join(QLatin1Char(' ')) +
                   QLatin1Char(' ')
            << Rule('=', 78) << QString();
        credits += credit;
        balances += balance;
    }
    // The debit column of the total row is a fixed 0, matching the debit of every account line.
    out << Rule('-', 78)
        << QStringList{PadLeft(QStringLiteral("ОБЩО   "), 40), Amount(0), Amount(credits), Amount(balances)}
                   .join(QLatin1Char(' ')) +
               QLatin1Char(' ')
        << Rule('-', 78);
    Foot(out, c, 1);
    return out;
}

namespace {

// The condition picks the side: paid means the account is credited by the operation, withheld
// means it is debited, and both means either side.
bool Takes(const OperRow& o, int account, RentCondition condition) {
    switch (condition) {
        case PaidOnly:
            return o.ktCode == account;
        case WithheldOnly:
            return o.dtCode == account;
        case PaidAndWithheld:
            return o.ktCode == account || o.dtCode == account;
    }
    return false;
}

void KindGroups(QStringList& out, const std::vector<KindAccount>& kinds, const std::vector<OperRow>& opers,
                RentCondition condition, const QString& prefix) {
    // The operations of each account of the kinds, in the statement's order.
    std::map<int, std::vector<const OperRow*>> byAccount;
    // Seeding the map with each kind's account makes find hit only listed accounts. Two kinds with
    // the same account share one entry and show the same operations.
    for (const KindAccount& k : kinds) byAccount[k.code];
    for (const OperRow& o : opers) {
        const auto dt = byAccount.find(o.dtCode);
        const auto kt = byAccount.find(o.ktCode);
        // An operation is filed under its credit account, then under its debit account only when
        // that is a different listed entry. Debiting and crediting the same account therefore
        // lists the operation once, not twice.
        if (kt != byAccount.end() && Takes(o, o.ktCode, condition))
            kt->second.push_back(&o);
        if (dt != byAccount.end() && dt != kt && Takes(o, o.dtCode, condition))
            dt->second.push_back(&o);
    }
    for (const KindAccount& k : kinds) {
        out << QString()
            << prefix + k.kindName + QStringLiteral(" [по сметка: ") + k.ans.trimmed() + QStringLiteral("]")
            << Rule('-', 108);
        double sum = 0;
        // The pointers point into opers, which outlives this call.
        for (const OperRow* o : byAccount[k.code]) {
            out << (condition == PaidAndWithheld ? DetailA(*o) : DetailA(*o) + QLatin1Char(' '))
                << Basis(o->osn);
            sum += o->value;
        }
        out << Rule('-', 108) << TotalA(sum) << Rule('-', 108);
    }
}

}  // namespace

// The report has two parts: the principal kinds' accounts under the first title, then the interest
// kinds' accounts under their own title. condition indexes the three-entry label arrays, so its
// enumerators must number 0 to 2 in the order of those labels.
QStringList RentOperationsDetailLines(const ReportContext& c, const std::vector<KindAccount>& principal,
                                      const std::vector<KindAccount>& interest,
                                      const std::vector<OperRow>& opers, RentCondition condition) {
    if (opers.empty())
        return {};
    static const QString kFirst[] = {QStringLiteral("Условие: Само платени суми"),
                                     QStringLiteral("Условие: Само удържани суми"),
                                     QStringLiteral("Условие: Платени и удържани суми")};
    static const QString kSecond[] = {QStringLiteral("Условие: Само платени лихви"),
                                      QStringLiteral("Условие: Само начислени лихви"),
                                      QStringLiteral("Условие: Платени и начислени лихви")};
    static const QString kTitle[] = {QStringLiteral("Платена сума"), QStringLiteral("Удърж.сума"),
                                     QStringLiteral("Сума")};
    QStringList out{
        QString(),
        c.institution,
        QStringLiteral("Справка за операции по наемни отношения от %1 до %2").arg(Day(c.from), Day(c.to)),
        kFirst[condition],
        QString(),
        HeadingA(kTitle[condition]),
        Rule('-', 108)};
    KindGroups(out, principal, opers, condition, QStringLiteral("Операции за "));
    out << QString()
        << QStringLiteral("Справка за лихвени операции по наемни отношения от %1 до %2")
               .arg(Day(c.from), Day(c.to))
        << QString() << kSecond[condition] << QString() << HeadingA(kTitle[condition]) << Rule('-', 108);
    KindGroups(out, interest, opers, condition, QStringLiteral("Лихви за "));
    Foot(out, c, 2);
    return out;
}

// Principal kinds come first, then interest kinds. For each kind account, debit sums the
// operations that debit it and credit sums those that credit it, and the balance is credit minus
// debit. Example: debit 100.00 and credit 250.00 give 150.00.
QStringList RentOperationsSummaryLines(const ReportContext& c, const std::vector<KindAccount>& principal,
                                       const std::vector<KindAccount>& interest,
                                       const std::vector<OperRow>& opers) {
    if (opers.empty())
        return {};
    QStringList out{
        QString(), c.institution,
        QStringLiteral("Обобщена справка за наемни отношения от %1 до %2").arg(Day(c.from), Day(c.to)),
        QString(), Rule('-', 90)};
    out << QStringList{PadRight(QStringLiteral("Сметка"), 16), PadRight(QStringLiteral("Наименование"), 40),
                       PadRight(QStringLiteral("Дебит"), 12), PadRight(QStringLiteral("Кредит"), 12),
                       PadRight(QStringLiteral("Салдо"), 12)}
                   .join(QLatin1Char(' ')) +
               QLatin1Char(' ')
        << Rule('-', 90);
    for (const std::vector<KindAccount>* list : {&principal, &interest}) {
        for (const KindAccount& k : *list) {
            double debit = 0, credit = 0;
            for (const OperRow& o : opers) {
                if (o.dtCode == k.code)
                    debit += o.value;
                if (o.ktCode == k.code)
                    credit += o.value;
            }
            out << PadRight(QStringLiteral("[") + k.ans.trimmed() + QStringLiteral("]"), 10) +
                       PadRight(k.nameAns, 40) + Grouped(debit) + Grouped(credit) + Grouped(credit - debit)
                << Rule('-', 90);
        }
    }
    Foot(out, c, 1);
    return out;
}

// ---------------------------------------------------------------- reading

namespace {

// Looks the column up by name and trims the text.
QString Text(const fb::Query& q, const char* column) {
    return q.value(QString::fromLatin1(column)).toString().trimmed();
}

// The period's bounds: from the first day's start to the start of the day after the last,
// so that a document written later in the last day counts.
void BindPeriod(fb::Query& q, const QDate& from, const QDate& to) {
    // Example: a period of 01.03 to 31.03 binds d1 to 01.03 00:00 and d2 to 01.04 00:00. With the
    // statements' "< :d2", every moment of 31 March counts.
    q.bind(QStringLiteral("d1"), QDateTime(from, QTime(0, 0)));
    q.bind(QStringLiteral("d2"), QDateTime(to.addDays(1), QTime(0, 0)));
}

std::vector<OperRow> ReadOpers(fb::Transaction& tr, const QString& sql, const QDate& from, const QDate& to) {
    fb::Query q(tr, sql);
    BindPeriod(q, from, to);
    q.exec();
    // The columns by their place, found once: the statements differ in the columns they have.
    const QStringList names = q.columnNames();
    auto at = [&](const char* c) { return int(names.indexOf(QString::fromLatin1(c), 0)); };
    // A column the statement does not select gets -1, and its OperRow field keeps its default. The
    // date, order, basis, value and document columns are read without that check, so every
    // statement passed here must select them.
    const int defkont = at("DEFKONT"), dt = at("DTCODEANS"), kt = at("KTCODEANS"), regId = at("REGID"),
              kind = at("CODENAEM"), date = at("DATE_R"), order = at("ORDER_ID"), osn = at("OSN"),
              value = at("NVALUE"), invoice = at("INVOICE_NUM"), ref = at("REF"), egn = at("EGN"),
              bulstat = at("BULSTAT"), cust = at("CUSTNAME");
    auto text = [&](int c) { return q.value(c).toString().trimmed(); };
    std::vector<OperRow> rows;
    while (q.next()) {
        OperRow r;
        if (defkont >= 0)
            r.defkont = q.value(defkont).toInt();
        if (dt >= 0)
            r.dtCode = q.value(dt).toInt();
        if (kt >= 0)
            r.ktCode = q.value(kt).toInt();
        if (regId >= 0)
            r.regId = q.value(regId).toInt();
        // A null kind code, as the left join of RentDocumentsByKind gives for a document without
        // its contract, leaves hasKind false.
        if (kind >= 0 && !q.value(kind).isNull()) {
            r.kindCode = q.value(kind).toInt();
            r.hasKind = true;
        }
        r.dateR = q.value(date).toDate();
        r.orderId = q.value(order).toInt();
        r.osn = text(osn);
        r.value = q.value(value).toDouble();
        r.invoiceNum = text(invoice);
        r.ref = text(ref);
        r.egn = text(egn);
        r.bulstat = text(bulstat);
        r.custName = text(cust);
        rows.push_back(std::move(r));
    }
    return rows;
}

// Fee operations: operations with a catalogue item (defkont > 0) on documents whose articleid is
// 0, ordered by document number.
const char* const kFeeOpers =
    "select o.defkont, o.date_r, o.order_id, o.osn, o.nvalue, n.invoice_num, n.ref, n.egn, n.bulstat, "
    "n.custname from oper o, norders n where o.order_id = n.order_id and n.articleid = 0 and o.defkont > 0 "
    "and o.date_r >= :d1 and o.date_r < :d2 order by n.invoice_num, o.id";

// Every operation in the period, with both account codes and no article filter. KindGroups and the
// summary pick out the accounts that matter.
const char* const kRentOpers =
    "select o.dtcodeans, o.ktcodeans, o.date_r, o.order_id, o.osn, o.nvalue, n.invoice_num, n.ref, n.egn, "
    "n.bulstat, n.custname, n.regid from oper o, norders n where o.order_id = n.order_id and "
    "o.date_r >= :d1 and o.date_r < :d2 order by o.order_id, o.id";

// Catalogue items with a positive ID, in ID order, which is the order of the fee report's groups.
std::vector<CatalogueItem> ReadCatalogue(fb::Transaction& tr) {
    fb::Query q(tr, QStringLiteral("select ID, NAME from DEFCONT where ID > 0 order by ID"));
    q.exec();
    std::vector<CatalogueItem> items;
    while (q.next()) items.push_back({q.value(QStringLiteral("ID")).toInt(), Text(q, "NAME")});
    return items;
}

// interest selects the kind's AL account, otherwise its AR account. The inner join drops a kind
// whose account has no Ans row. The rows come in kind code order.
std::vector<KindAccount> ReadKindAccounts(fb::Transaction& tr, bool interest) {
    fb::Query q(tr, interest
                        ? QStringLiteral("select v.name, a.code, a.ans, a.name nameans from vidna v, ans a "
                                         "where a.code = v.al order by v.code")
                        : QStringLiteral("select v.name, a.code, a.ans, a.name nameans from vidna v, ans a "
                                         "where a.code = v.ar order by v.code"));
    q.exec();
    std::vector<KindAccount> kinds;
    while (q.next())
        kinds.push_back(
            {Text(q, "NAME"), q.value(QStringLiteral("CODE")).toInt(), Text(q, "ANS"), Text(q, "NAMEANS")});
    return kinds;
}

}  // namespace

QStringList BuildRevenueReport(fb::Transaction& tr, const RevenueChoice& choice, const QString& institution,
                               const QDateTime& now) {
    // The reads below run in tr, which is started here if it is not already running.
    tr.ensureStarted();
    const ReportContext c{institution, choice.from, choice.to, now};
    switch (choice.report) {
        case FeesDetail:
        case FeesSummary: {
            const std::vector<OperRow> opers = ReadOpers(tr, QString::fromLatin1(kFeeOpers), c.from, c.to);
            const std::vector<CatalogueItem> items = ReadCatalogue(tr);
            return choice.report == FeesDetail ? FeesDetailLines(c, items, opers)
                                               : FeesSummaryLines(c, items, opers, choice.nonZeroFeesOnly);
        }
        case RentDocuments: {
            // Documents rather than operations: article documents without a catalogue item, of
            // registration type 1 and with a registration, ordered by REF_NUM.
            fb::Query q(tr, QStringLiteral("select * from NORDERS where ARTICLEID > 0 and DEFKONT = 0 and "
                                           "REGTYPE = 1 and REGID > 0 and DATE_R >= :d1 and DATE_R < :d2 "
                                           "order by REF_NUM, ORDER_ID"));
            BindPeriod(q, c.from, c.to);
            q.exec();
            std::vector<DocRow> docs;
            while (q.next())
                docs.push_back({q.value(QStringLiteral("DATE_R")).toDate(), Text(q, "INVOICE_NUM"),
                                Text(q, "REF"), Text(q, "EGN"), Text(q, "CUSTNAME"), Text(q, "OSN"),
                                q.value(QStringLiteral("AMAUNT_ITEMS")).toDouble(),
                                q.value(QStringLiteral("AMAUNT_DDS")).toDouble(),
                                q.value(QStringLiteral("AMAUNT_TOTAL")).toDouble()});
            return RentDocumentLines(c, docs);
        }
        case LicencePayments:
            // Operations on documents of article 3 and registration type 2, in document number
            // order.
            return LicencePaymentLines(
                c, ReadOpers(
                       tr,
                       QStringLiteral(
                           "select o.defkont, o.date_r, o.order_id, o.osn, o.nvalue, n.invoice_num, n.ref, "
                           "n.egn, n.bulstat, n.custname from oper o, norders n where o.order_id = "
                           "n.order_id and n.articleid = 3 and n.regtype = 2 and o.date_r >= :d1 and "
                           "o.date_r < :d2 order by n.invoice_num, o.id"),
                       c.from, c.to));
        case RentDocumentsByKind: {
            // The contract's kind comes with each row; a row without its contract has none.
            const std::vector<OperRow> opers = ReadOpers(
                tr,
                QStringLiteral(
                    "select o.date_r, o.order_id, o.osn, o.nvalue, n.invoice_num, n.ref, n.egn, "
                    "n.bulstat, n.custname, n.regid, d.codenaem from oper o "
                    "join norders n on o.order_id = n.order_id left join dogrent d on d.id = n.regid "
                    "where n.articleid > 0 and n.regtype = 1 and n.regid > 0 and o.date_r >= :d1 and "
                    "o.date_r < :d2 order by o.order_id, o.id"),
                c.from, c.to);
            // All kinds in code order; each one becomes a heading even when it has no operations.
            fb::Query q(tr, QStringLiteral("select CODE, NAME from VIDNA order by CODE"));
            q.exec();
            std::vector<RentKind> kinds;
            while (q.next()) kinds.push_back({q.value(QStringLiteral("CODE")).toInt(), Text(q, "NAME")});
            return RentDocumentsByKindLines(c, kinds, opers);
        }
        case RevenueByAccount: {
            std::map<int, double> sums;
            {
                // The database sums each catalogue item's operations in the period, so items
                // without operations have no entry.
                fb::Query q(tr,
                            QStringLiteral("select DEFKONT, sum(NVALUE) S from OPER where DATE_R >= :d1 and "
                                           "DATE_R < :d2 and DEFKONT > 0 group by DEFKONT"));
                BindPeriod(q, c.from, c.to);
                q.exec();
                while (q.next())
                    sums[q.value(QStringLiteral("DEFKONT")).toInt()] =
                        q.value(QStringLiteral("S")).toDouble();
            }
            fb::Query q(tr,
                        QStringLiteral("select a.CODE, a.ANS, a.NAME ANSNAME, d.ID, d.NAME from ANS a join "
                                       "DEFCONT d on d.CODEANS = a.CODE order by a.ANS, a.CODE, d.ID"));
            q.exec();
            std::vector<RevenueAccount> accounts;
            // The rows come ordered by ANS and then CODE, so each account's items are consecutive.
            // A new RevenueAccount starts whenever CODE changes. Example: codes 5, 5, 8 give two
            // accounts with two items and one item. The empty check starts the first account even
            // if its code is 0.
            int lastCode = 0;
            while (q.next()) {
                const int code = q.value(QStringLiteral("CODE")).toInt();
                if (accounts.empty() || code != lastCode)
                    accounts.push_back({Text(q, "ANS"), Text(q, "ANSNAME"), {}});
                lastCode = code;
                const int id = q.value(QStringLiteral("ID")).toInt();
                // An item with no operations in the period gets 0.
                accounts.back().items.push_back({{id, Text(q, "NAME")}, sums.count(id) ? sums[id] : 0.0});
            }
            return RevenueByAccountLines(c, accounts);
        }
        case RentOperationsDetail:
        case RentOperationsSummary: {
            // The detail and summary reports share one read of the operations and both kind lists.
            const std::vector<OperRow> opers = ReadOpers(tr, QString::fromLatin1(kRentOpers), c.from, c.to);
            const std::vector<KindAccount> principal = ReadKindAccounts(tr, false);
            const std::vector<KindAccount> interest = ReadKindAccounts(tr, true);
            return choice.report == RentOperationsDetail
                       ? RentOperationsDetailLines(c, principal, interest, opers, choice.rentCondition)
                       : RentOperationsSummaryLines(c, principal, interest, opers);
        }
    }
    // Reached only when choice.report matches none of the cases, giving an empty report.
    return {};
}

}  // namespace revops
