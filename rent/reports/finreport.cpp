/*
 * Builds the financial-state report for rent contracts and the outputs tied to it. BuildConditions
 * turns a TReportChoice into TRentReportConditions: a WHERE suffix with numbered FLTn markers, the
 * values for them, a description and a debt filter. BindConditions binds those values by the same
 * numbering. BuildReportRows runs the select and loads the Party turnovers once, computes each
 * contract's amounts with ComputeAmounts, keeps the rows PassesDebt accepts, and lays them out in
 * ReportFields order. PrintStateReport fills an RTF template from such rows and looks up each
 * row's object while scanning. AddressRows and PrintAddressList build the tenants' address list,
 * and FillEnvelopeRecipient fills the shared Tpost.
 */
#include "rent/reports/finreport.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "rent/register/rentacc.h"
#include "rent/reports/envelope.h"

namespace finrep {

namespace {

// This pattern both formats the money columns and rounds the debt bounds in BuildConditions.
const QString kMoney = QStringLiteral("##0.00");
// The select and the count share the same WHERE clause, so appending one condition string to both
// keeps their results in step.
const QString kSelectBase = QStringLiteral("Select * from ViewDogRent Where rId>0 and rIsValid=1");
const QString kCountBase = QStringLiteral("Select count(*) from ViewDogRent Where rId>0 and rIsValid=1");

// Turns a zero-based value index into a one-based marker name, so 0 becomes "FLT1".
// BuildConditions and BindConditions both use it, which ties the value at index i to the marker
// written for it.
QString Marker(int index) {
    return QStringLiteral("FLT%1").arg(index + 1);
}

double Num(const fb::Value& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

// A null value gives an empty string; any other value is trimmed of surrounding spaces.
QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

// The columns of the address list, those of Cust_By_Id in their order.
const QStringList& AddressFields() {
    // This order is the column order of each row AddressRows builds and of the fields the address
    // template receives.
    static const QStringList f{
        QStringLiteral("RCUST_ID"),   QStringLiteral("RONR"),        QStringLiteral("REGN"),
        QStringLiteral("RBULSTAT"),   QStringLiteral("RNAME"),       QStringLiteral("RREGIONCODE"),
        QStringLiteral("RNASMECODE"), QStringLiteral("RADDR"),       QStringLiteral("RCUSTTYPE"),
        QStringLiteral("RMOL"),       QStringLiteral("RPASP"),       QStringLiteral("RUEGN"),
        QStringLiteral("RUNAME"),     QStringLiteral("RPHONE"),      QStringLiteral("RRVID"),
        QStringLiteral("RFDELO"),     QStringLiteral("RCOURTNAME"),  QStringLiteral("RMODIFYLEVEL"),
        QStringLiteral("RCUSTNUM"),   QStringLiteral("RREGIONNAME"), QStringLiteral("RNASMENAME"),
        QStringLiteral("RVIDNAME"),   QStringLiteral("RVIDNAMEINI"), QStringLiteral("RCUSTTYPENAME"),
    };
    return f;
}

}  // namespace

// The index is choice.status: 0 and 1 add an rIsEnd filter with that value, and 2 adds no filter.
// BuildConditions takes the description text from here.
const QStringList& StatusLines() {
    static const QStringList lines{QStringLiteral("Само действащи договори"),
                                   QStringLiteral("Само прекратени договори"),
                                   QStringLiteral("Всички договори без значение какви са")};
    return lines;
}

// The index is debtKind: 0 keeps every tenant, 1 keeps tenants with debts and 2 keeps tenants with
// none. These match the cases in PassesDebt.
const QStringList& DebtLines() {
    static const QStringList lines{QStringLiteral("Всички наематели "),
                                   QStringLiteral("Само наематели със задължения"),
                                   QStringLiteral("Само наематели без задължения")};
    return lines;
}

// Only kinds with code > 0 are listed. A null code is shown as "?", which KindCode later turns
// into 0.
std::vector<TKindLine> LoadKindLines(fb::Transaction& tr) {
    std::vector<TKindLine> out;
    fb::Query q(tr, QStringLiteral("Select * from Vidna where code>0;"));
    q.exec();
    while (q.next()) {
        const fb::Value code = q.value(QStringLiteral("CODE"));
        out.push_back(
            {code.isNull() ? QStringLiteral("?") : code.toString().trimmed(), Text(q.value("NAME"))});
    }
    return out;
}

// Text that is not a number gives 0. For example, " 12 " gives 12 and "?" gives 0.
int KindCode(const QString& listed) {
    bool ok = false;
    const int v = listed.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Throws when no kind is ticked, or when mayUse rejects a code; an empty mayUse skips that check.
// Pieces are appended in a fixed order: status, then kinds, then receipts. For example, status 1
// with kinds 3 and 7 and receipts above 2 gives " AND (rIsEnd=:FLT1) AND rcodeNaem in(:FLT2,
// :FLT3) AND (rNumRazp>:FLT4)" with values [1,3,7,2].
TRentReportConditions BuildConditions(const TReportChoice& choice, const std::function<bool(int)>& mayUse) {
    if (choice.ticked.empty())
        throw RuleError(kNoKindTicked);
    QVariantList codes;
    QStringList names;
    for (const TKindLine& k : choice.ticked) {
        const int code = KindCode(k.code);
        if (mayUse && !mayUse(code))
            throw RuleError(kKindWithoutRights);
        codes << code;
        names << k.name;
    }
    TRentReportConditions c;
    QString condition;
    // Numbers each new marker from the current size of c.values, so numbering continues across
    // calls. The joined markers replace %1 in the piece.
    const auto add = [&](const QString& piece, const QVariantList& values) {
        QString text = piece;
        QStringList markers;
        for (const QVariant& v : values) {
            markers << QLatin1Char(':') + Marker(int(c.values.size()));
            c.values << v;
        }
        condition += text.arg(markers.join(QStringLiteral(", ")));
    };
    if (choice.status == 0 || choice.status == 1)
        add(QStringLiteral(" AND (rIsEnd=%1)"), {choice.status});
    add(QStringLiteral(" AND rcodeNaem in(%1)"), codes);
    if (choice.receipts)
        add(QStringLiteral(" AND (rNumRazp>%1)"), {choice.receiptsAbove});
    c.selectSql = kSelectBase + condition;
    c.countSql = kCountBase + condition;

    // A status outside the list gives an empty string in the description.
    const QString status = StatusLines().value(choice.status);
    c.description = QStringLiteral("Видове договори за изготвяне на справка със статус: ") + status +
                    QStringLiteral("   За: ") + names.join(QStringLiteral(", "));
    if (choice.receipts)
        c.description += QStringLiteral(" , Подписани обратни разписки повече от: ") +
                         QString::number(choice.receiptsAbove);
    // Removes line breaks, which may come from the kind names, so the description stays on one
    // line.
    c.description.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));

    c.debtKind = choice.debtKind;
    // Both bounds are passed through formatNumber with kMoney and back to a double, so they
    // compare as the two-decimal values the text shows. Equal bounds are allowed; only to < from
    // throws.
    if (choice.debtKind == 1 && !choice.withTimes) {
        // The amounts as their two-decimal text reads them.
        const double from = report::formatNumber(choice.debtFrom, kMoney).toDouble();
        const double to = report::formatNumber(choice.debtTo, kMoney).toDouble();
        if (to < from)
            throw RuleError(kWrongAmounts);
        c.debtFrom = from;
        c.debtTo = to;
        c.debtText = QStringLiteral("Наематели със задължения от %1 лв. до %2 лв.")
                         .arg(report::formatNumber(from, kMoney), report::formatNumber(to, kMoney));
    } else if (choice.debtKind == 1) {
        c.rentTimes = choice.times;
        c.debtText = QStringLiteral("Наематели със задължения надхвърлящи  %1 пъти месечната наемна цена.")
                         .arg(choice.times);
    } else if (choice.debtKind == 2) {
        c.debtText = QStringLiteral("Наематели без задължения по договори");
    }
    return c;
}

// Every value is bound as an int, value i to marker Marker(i).
void BindConditions(fb::Query& q, const TRentReportConditions& c) {
    for (int i = 0; i < c.values.size(); ++i) q.bind(Marker(i), fb::Value(c.values.at(i).toInt()));
}

// ---------------------------------------------------------------- the amounts

TPartyTurnovers LoadPartyTurnovers(fb::Transaction& tr) {
    // Reads the whole Party table once, keyed by PART_ID, as debit, credit and saldo, with nulls
    // read as 0.
    TPartyTurnovers out;
    fb::Query q(tr, QStringLiteral("Select PART_ID, NDEBIT, NKREDIT, NSALDO from Party"));
    q.exec();
    while (q.next()) out.insert(q.value(0).toInt(), {Num(q.value(1)), Num(q.value(2)), Num(q.value(3))});
    return out;
}

// With no principal account (partidR < 1) the whole rent counts as owed: debit rent, credit 0,
// saldo -rent. Interest is read only when partidL >= 1. Negative rent is clamped only after the
// principal is built. For example, rent 100 and partidR 0 give saldo -100, notPaid 100 and owed
// 100. A Party saldo of +30 instead gives paid 30, notPaid 0 and a principal saldo of 0.
TContractAmounts ComputeAmounts(const QVariant& rentValue, int partidR, int partidL,
                                const TPartyTurnovers& party) {
    TContractAmounts a;
    double rent = rentValue.isNull() ? 0.0 : rentValue.toDouble();
    if (partidR < 1)
        a.principal = {rent, 0, -rent};
    else
        a.principal = party.value(partidR);  // no row: all 0
    if (partidL >= 1)
        a.interest = party.value(partidL);
    if (rent < 0)
        rent = 0;
    a.notPaid = a.principal.saldo <= 0 ? rent : 0;
    if (a.principal.saldo > 0) {
        // Overpaid principal shows as paid and owes nothing; overpaid interest is not counted.
        a.paid = Round2(a.principal.saldo);
        a.principal.saldo = 0;
    }
    if (a.interest.saldo > 0)
        a.interest.saldo = 0;
    a.rent = rent;
    // For example, principal saldo -100 and interest saldo -12.34 give owed 112.34.
    a.owed = Round2(std::fabs(a.principal.saldo) + std::fabs(a.interest.saldo));
    return a;
}

// Case 1 with rentTimes < 1 keeps owed within the inclusive range. Otherwise it keeps rows where
// rent × times, rounded, is at most owed; rent 200 and times 3 need owed ≥ 600. Case 2 needs owed
// exactly 0, which works because owed is already rounded. Any other kind keeps nothing.
bool PassesDebt(const TRentReportConditions& c, const QVariant& rent, double owed) {
    switch (c.debtKind) {
        case 0:
            return true;
        case 1:
            if (c.rentTimes < 1)
                return c.debtFrom <= owed && owed <= c.debtTo;
            return Round2((rent.isNull() ? 0.0 : rent.toDouble()) * c.rentTimes) <= owed;
        case 2:
            return owed == 0;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- the report's rows

const QStringList& ReportFields() {
    static const QStringList f{
        QStringLiteral("DOGRENT_ID"),  QStringLiteral("N_DOG"),       QStringLiteral("DATE_OK"),
        QStringLiteral("DATE_DO"),     QStringLiteral("MDATE"),       QStringLiteral("CODENAEM"),
        QStringLiteral("CUST_ID"),     QStringLiteral("CUSTNAME"),    QStringLiteral("CUSTEGN"),
        QStringLiteral("CUSTBULSTAT"), QStringLiteral("PARTIDR"),     QStringLiteral("PARTIDL"),
        QStringLiteral("CODE_GR"),     QStringLiteral("CODE_GL"),     QStringLiteral("DEPTSUMA"),
        QStringLiteral("PAIDSUMA"),    QStringLiteral("OLD_DT_SUMA"), QStringLiteral("OLD_KT_SUMA"),
        QStringLiteral("OLD_SD_SUMA"), QStringLiteral("NEW_DT_SUMA"), QStringLiteral("NEW_KT_SUMA"),
        QStringLiteral("NEW_SD_SUMA"), QStringLiteral("LSALDO"),      QStringLiteral("ALLDUTY"),
        QStringLiteral("NOPAIDSUMA"),  QStringLiteral("ISACCVALID"),  QStringLiteral("OBJID"),
        QStringLiteral("OBJ_N"),       QStringLiteral("NUMRAZP"),
    };
    return f;
}

// Both ends of the work year are inclusive.
bool TodayInWorkYear(const QDate& today) {
    return !(today < WorkYearFirstDay || today > WorkYearLastDay);
}

// Two lines joined by '\r': the work year, then its first and last days as dd.MM.yyyy.
QString OutsideWorkYearText() {
    return QStringLiteral("Работите с финансова ") + QString::number(WorkYear) + QStringLiteral(" г.") +
           QLatin1Char('\r') + QStringLiteral("Датите могат да бъдат само в диапазона от ") +
           WorkYearFirstDay.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" до ") +
           WorkYearLastDay.toString(QStringLiteral("dd.MM.yyyy"));
}

// Conditions with an empty selectSql give no rows and run no query. Party is loaded once and
// serves both the amounts and the account check. step runs once for each selected contract,
// including those the debt filter drops, so progress counts every row read.
std::vector<QVariantList> BuildReportRows(fb::Transaction& tr, const TRentReportConditions& c,
                                          const QDate& today, const std::function<void()>& step) {
    std::vector<QVariantList> rows;
    if (c.selectSql.isEmpty())
        return rows;
    const TPartyTurnovers party = LoadPartyTurnovers(tr);
    fb::Query q(tr, c.selectSql);
    BindConditions(q, c);
    q.exec();
    // The columns by position, found once: a report reads every one of many contracts.
    const QStringList names = q.columnNames();
    const auto col = [&names](const char* column) {
        return int(names.indexOf(QString::fromLatin1(column), 0));
    };
    // Indexes into columnNames below, so the enum order and the name order must match.
    enum Col {
        Id,
        NDog,
        DateOk,
        DateDo,
        CodeNaem,
        Cust,
        CustName,
        Egn,
        Bulstat,
        PartR,
        PartL,
        CodeGR,
        CodeGL,
        Rent,
        Obj,
        ObjN,
        NumRazp,
        IsValid,
        AnsR,
        Olix,
        AnsL,
        ColCount
    };
    const char* const columnNames[ColCount] = {
        "RID",      "RN_DOG",       "RDATE_OK", "RDATE_DO", "RCODENAEM", "RCUST_ID", "RCUSTNAME",
        "RCUSTEGN", "RCUSTBULSTAT", "RPARTIDR", "RPARTIDL", "RCODE_GR",  "RCODE_GL", "RRENT",
        "ROBJ_ID",  "ROBJ_N",       "RNUMRAZP", "RISVALID", "RCODEANSR", "RISOLIX",  "RCODEANSL"};
    int at[ColCount];
    // A column missing from the result gets index -1, and value() then returns an empty fb::Value
    // instead of reading.
    for (int i = 0; i < ColCount; ++i) at[i] = col(columnNames[i]);
    const auto value = [&](Col c) { return at[c] < 0 ? fb::Value() : q.value(at[c]); };
    const auto v = [&](Col c) { return value(c).toVariant(); };
    while (q.next()) {
        const QVariant rent = v(Rent);
        const TContractAmounts a = ComputeAmounts(rent, value(PartR).toInt(), value(PartL).toInt(), party);
        const int id = value(Id).toInt();
        // The accounting check's rules over the columns just read and Party read once.
        TDogRentAccColumns acc;
        const fb::Value isValid = value(IsValid);
        acc.isValidNull = isValid.isNull();
        acc.isValid = isValid.toInt();
        acc.codeAnsR = value(AnsR).toInt();
        acc.codeGR = value(CodeGR).toInt();
        acc.partidR = value(PartR).toInt();
        const fb::Value olix = value(Olix);
        acc.hasInterest = !olix.isNull() && olix.toInt() == 1;
        acc.codeAnsL = value(AnsL).toInt();
        acc.partidL = value(PartL).toInt();
        acc.codeGL = value(CodeGL).toInt();
        // The account rules test whether an account exists against the Party map loaded above,
        // instead of querying once per contract.
        const int valid =
            IsDogRentAccValid(acc, [&party](int partida) { return party.contains(partida); }) ? 1 : 0;
        if (PassesDebt(c, rent, a.owed)) {
            // MDATE receives today. Amounts are stored as absolute values, so debts print as
            // positive numbers. NEW_SD_SUMA and LSALDO both hold the interest saldo; LSALDO is the
            // rounded one.
            rows.push_back({id,
                            v(NDog),
                            v(DateOk),
                            v(DateDo),
                            today,
                            v(CodeNaem),
                            v(Cust),
                            v(CustName),
                            v(Egn),
                            v(Bulstat),
                            v(PartR),
                            v(PartL),
                            v(CodeGR),
                            v(CodeGL),
                            std::fabs(Round2(a.rent)),
                            std::fabs(Round2(a.paid)),
                            std::fabs(a.principal.debit),
                            std::fabs(a.principal.credit),
                            std::fabs(a.principal.saldo),
                            std::fabs(a.interest.debit),
                            std::fabs(a.interest.credit),
                            std::fabs(a.interest.saldo),
                            std::fabs(Round2(a.interest.saldo)),
                            a.owed,
                            std::fabs(Round2(a.notPaid)),
                            valid,
                            v(Obj),
                            v(ObjN),
                            v(NumRazp)});
        }
        if (step)
            step();
    }
    return rows;
}

// Uses the same select and bindings as BuildReportRows but applies no debt filter. It can
// therefore return contracts that the report rows left out.
std::vector<int> ContractsOfConditions(fb::Transaction& tr, const TRentReportConditions& c) {
    std::vector<int> ids;
    if (c.selectSql.isEmpty())
        return ids;
    fb::Query q(tr, c.selectSql);
    BindConditions(q, c);
    q.exec();
    while (q.next()) ids.push_back(q.value("RID").toInt());
    return ids;
}

// ---------------------------------------------------------------- the documents

namespace {

// Reuses one prepared statement from the transaction, rebinding and executing it on each call.
// Each caller reads at most one row and closes it before returning.
fb::Query& ObjectQuery(fb::Transaction& tr, int objectId) {
    fb::Query& q = tr.prepared(QStringLiteral("Select * from Obj_by_id(:n);"));
    q.bind(QStringLiteral("n"), objectId);
    q.exec();
    return q;
}

}  // namespace

// Appends settlement, street, address and name in that order, skipping nulls, each after a space;
// a non-empty result therefore starts with a space. With no object row the result is empty.
QString ObjectLocation(fb::Transaction& tr, int objectId) {
    fb::Query& q = ObjectQuery(tr, objectId);
    QString out;
    if (q.next()) {
        for (const char* column : {"RNASMENAME", "RSTREETALLNAME", "RADDR", "RNAME"}) {
            const fb::Value v = q.value(QString::fromLatin1(column));
            if (!v.isNull())
                out += QLatin1Char(' ') + v.toString().trimmed();
        }
    }
    q.close();
    return out;
}

// Always returns the label, with an empty number when the object is not found.
QString ObjectNumberText(fb::Transaction& tr, int objectId) {
    fb::Query& q = ObjectQuery(tr, objectId);
    QString number;
    if (q.next())
        number = Text(q.value("ROBJ_N"));
    q.close();
    return QStringLiteral(" обект N: ") + number;
}

// A static descriptor for the contract version of the report: template, output document,
// missing-template warning and title. It is built once and read by PrintStateReport.
const TStateReport& ContractsStateReport() {
    static const TStateReport r{QStringLiteral("ReportSprEx.rtf"), QStringLiteral("ReportsprEx.Doc"),
                                QStringLiteral("Липсва файл ReportsprEx.Rtf за изготвяне на справка"),
                                QStringLiteral("Справка за Финансово състояние по договори")};
    return r;
}

const TStateReport& ObjectsStateReport() {
    static const TStateReport r{QStringLiteral("ReportSprExObj.rtf"), QStringLiteral("ReportsprExObj.Doc"),
                                QStringLiteral("Липсва файл ReportsprExObj.Rtf за изготвяне на справка"),
                                QStringLiteral("Справка за Финансово състояние по договори за обекти")};
    return r;
}

// A missing template shows the warning and returns false with nothing filled. The lambda captures
// f, tr and rows by reference, so it is valid only while the fill below runs. open picks between
// filling and opening the document and only writing the file.
bool PrintStateReport(fb::Transaction& tr, const TStateReport& report, const rentmail::TRows& rows,
                      const QString& filterText, const QString& folder, bool open) {
    if (!rtf::TemplateFiller::templateExists(report.templateName, folder)) {
        ShowWarning(report.missingText);
        return false;
    }
    rtf::TemplateFiller f;
    f.addValue(QStringLiteral("Owner=") + InstitutionHeader);
    f.addValue(QStringLiteral("cTitle=") + report.title);
    f.addValue(QStringLiteral("cFilter=") + filterText);
    f.addValue(QStringLiteral("cToday=") + sys::now().toString(QStringLiteral("dd.MM.yyyy [hh:mm]")));
    rtf::DataSet& set = f.dataSet(QStringLiteral("QryM"));
    set.setRows(rows.fields, rows.rows);
    for (const QString& field :
         {QStringLiteral("DEPTSUMA"), QStringLiteral("PAIDSUMA"), QStringLiteral("OLD_DT_SUMA"),
          QStringLiteral("OLD_KT_SUMA"), QStringLiteral("OLD_SD_SUMA"), QStringLiteral("NEW_DT_SUMA"),
          QStringLiteral("NEW_KT_SUMA"), QStringLiteral("NEW_SD_SUMA"), QStringLiteral("LSALDO"),
          QStringLiteral("ALLDUTY"), QStringLiteral("NOPAIDSUMA"), QStringLiteral("DT"), QStringLiteral("KT"),
          QStringLiteral("SD")})
        set.setFormat(field, kMoney);
    for (const QString& field :
         {QStringLiteral("DATE_OK"), QStringLiteral("DATE_DO"), QStringLiteral("MDATE")})
        set.setFormat(field, QStringLiteral("dd.MM.yyyy"));
    // Each row's object in c1 and c2, set beside the other variables so that none of them is lost.
    f.onScanRecord = [&](const QString& name, int row) {
        // Only records of the QryM data set get object values; the name test ignores case.
        if (name.compare(QStringLiteral("QryM"), Qt::CaseInsensitive) != 0)
            return;
        // A null OBJID reads as 0 for the object lookups.
        const int object = rows.value(row, QStringLiteral("OBJID")).toInt();
        f.setValue(QStringLiteral("c1"), ObjectLocation(tr, object));
        f.setValue(QStringLiteral("c2"), ObjectNumberText(tr, object));
    };
    if (open)
        return f.fillAndOpen(report.templateName, report.outputName, folder);
    return f.fillFile(report.templateName, report.outputName, nullptr, folder);
}

// Runs one Cust_By_Id lookup for each report row with a non-null CUST_ID. Rows with a null id or
// no match are skipped, and duplicates are not removed, so a tenant with several contracts appears
// several times. Columns the result lacks become null. The stable sort by RNAME ignores case and
// keeps report order among equal names.
rentmail::TRows AddressRows(fb::Transaction& tr, const rentmail::TRows& rows,
                            const std::function<void(const QString&)>& progress) {
    rentmail::TRows out;
    out.fields = AddressFields();
    fb::Query& q = tr.prepared(QStringLiteral("Select * from Cust_By_Id(:ncust_id);"));
    for (int r = 0; r < rows.count(); ++r) {
        const QVariant person = rows.value(r, QStringLiteral("CUST_ID"));
        if (person.isNull())
            continue;
        q.bind(QStringLiteral("ncust_id"), person.toInt());
        q.exec();
        if (q.next()) {
            QVariantList row;
            for (const QString& field : out.fields)
                row << (q.hasColumn(field) ? q.value(field).toVariant() : QVariant());
            if (progress)
                progress(Text(q.value("RNAME")));
            out.rows.push_back(std::move(row));
        }
        q.close();
    }
    const int name = int(out.fields.indexOf(QStringLiteral("RNAME")));
    std::stable_sort(out.rows.begin(), out.rows.end(), [name](const QVariantList& a, const QVariantList& b) {
        return a.value(name).toString().compare(b.value(name).toString(), Qt::CaseInsensitive) < 0;
    });
    return out;
}

// A missing template shows the warning and returns false. The persons go to the template's mtF
// data set.
bool PrintAddressList(const rentmail::TRows& persons, const QString& filterText, const QString& folder,
                      bool open) {
    if (!rtf::TemplateFiller::templateExists(kAddressTemplate, folder)) {
        ShowWarning(QStringLiteral("Липсва файл abv_rent.Rtf за изготвяне на справка"));
        return false;
    }
    rtf::TemplateFiller f;
    f.addValue(QStringLiteral("cOwner=") + InstitutionHeader);
    f.addValue(QStringLiteral("cToday=") + sys::now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    f.addValue(QStringLiteral("cFilter=") + filterText);
    f.dataSet(QStringLiteral("mtF")).setRows(persons.fields, persons.rows);
    const QString output = QStringLiteral("abv_rent.Doc");
    if (open)
        return f.fillAndOpen(kAddressTemplate, output, folder);
    return f.fillFile(kAddressTemplate, output, nullptr, folder);
}

// Fills the shared Tpost only when the person is found. Otherwise Tpost keeps its earlier values
// and the call returns false.
bool FillEnvelopeRecipient(fb::Transaction& tr, int personId) {
    fb::Query& q = tr.prepared(QStringLiteral("Select * from Cust_By_Id(:ncust_id);"));
    q.bind(QStringLiteral("ncust_id"), personId);
    q.exec();
    const bool found = q.next();
    if (found) {
        rentmail::Tpost.Name = Text(q.value(QStringLiteral("RNAME")));
        rentmail::Tpost.Settlement = Text(q.value(QStringLiteral("RNASMENAME")));
        rentmail::Tpost.Address = Text(q.value(QStringLiteral("RADDR")));
        rentmail::Tpost.Representative = Text(q.value(QStringLiteral("RMOL")));
    }
    q.close();
    return found;
}

}  // namespace finrep
