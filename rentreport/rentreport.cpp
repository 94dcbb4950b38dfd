/*
 * Reads the connection settings from the SELVARO section, builds the report's header and title
 * texts, and prepares an rtf::TemplateFiller for the two report models. Each Prepare function
 * starts the transaction, sets the column formats and loads the outer data set. It then installs
 * onScanRecord, so that the nested data sets (QryN documents, QryO operations) are refilled as the
 * filler reaches each record. Model 0 reads documents and operations for runs of contracts with
 * two statements and hands out the rows through GroupedRows. Model 1 reads each document's
 * operations when that document is reached.
 */
#include "rentreport/rentreport.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "foundation/base/inifile.h"
#include "foundation/base/settings.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/rtf/rtftemplate.h"

namespace rentrep {

const QString kIniName = QStringLiteral("selvaro.ini");
const QString kModel0Template = QStringLiteral("RentExspr.rtf");
const QString kModel0Output = QStringLiteral("RentExspr.Doc");
const QString kModel1Template = QStringLiteral("RentNExspr.rtf");
const QString kModel1Output = QStringLiteral("RentnExspr.Doc");
const QString kDefaultUser = QStringLiteral("SYSDBA");
const QString kDefaultPassword = QStringLiteral("vrzp");
const QString kCountSql = QStringLiteral("select count(id) n from dogrent where codenaem = :kind");

namespace {
// The section every key of ReadReportIni is read from.
const QString kSection = QStringLiteral("SELVARO");
// Used both in the title texts and as the format of the data sets' date columns.
const QString kDay = QStringLiteral("dd.MM.yyyy");

QString Day(const QDate& d) {
    return d.toString(kDay);
}

// The reference letters of an amount kind; paid amounts of model 0 take cash orders too.
QString RefCondition(AmountKind amount, bool withCashOrders, const QString& alias) {
    // The alias is put in front of REF; Paid with cash orders and alias "n." gives " and ((n.REF
    // starting with 'F') or (n.REF starting with 'P'))".
    switch (amount) {
        case Paid:
            return withCashOrders
                       ? QStringLiteral(" and ((%1REF starting with 'F') or (%1REF starting with 'P'))")
                             .arg(alias)
                       : QStringLiteral(" and %1REF starting with 'F'").arg(alias);
        case Withheld:
            return QStringLiteral(" and %1REF starting with 'N'").arg(alias);
        case Interest:
            return QStringLiteral(" and %1REF starting with 'L'").arg(alias);
    }
    // A value outside the three kinds adds no condition, so every reference passes.
    return QString();
}

// d2 is the day after `to` at midnight, compared with `<` by the statements, so all of the last
// day is included: to 31.03.2026 binds d2 = 01.04.2026 00:00.
void BindPeriod(fb::Query& q, const QDate& from, const QDate& to) {
    q.bind(QStringLiteral("d1"), QDateTime(from, QTime(0, 0)));
    q.bind(QStringLiteral("d2"), QDateTime(to.addDays(1), QTime(0, 0)));
}

// Each document's operations are read as the template reaches the document.
void ReloadOperations(rtf::TemplateFiller& f, fb::Transaction& tr, int orderId) {
    // The set is cleared before the load so that no operations of the previous document remain;
    // the query is closed afterwards so the same prepared statement can run for the next document.
    rtf::DataSet& ops = f.dataSet(QStringLiteral("QryO"));
    // Sorted, not read along the key's index: that would pass over every operation of the books.
    fb::Query& q =
        tr.prepared(QStringLiteral("select * from OPER where ORDER_ID = :Order_ID order by ID + 0"));
    q.bind(QStringLiteral("Order_ID"), orderId).exec();
    ops.clear();
    ops.load(q);
    q.close();
}

// Money columns get two decimals and date columns the day format; both models call this before
// loading any rows.
void Formats(rtf::TemplateFiller& f) {
    rtf::DataSet& docs = f.dataSet(QStringLiteral("QryN"));
    for (const char* c : {"AMAUNT_ITEMS", "AMAUNT_DDS", "AMAUNT_TOTAL"})
        docs.setFormat(QString::fromLatin1(c), QStringLiteral("##0.00"));
    docs.setFormat(QStringLiteral("DATE_O"), kDay);
    docs.setFormat(QStringLiteral("DATE_R"), kDay);
    docs.setFormat(QStringLiteral("DATE_OK"), kDay);
    rtf::DataSet& ops = f.dataSet(QStringLiteral("QryO"));
    ops.setFormat(QStringLiteral("NVALUE"), QStringLiteral("##0.00"));
    ops.setFormat(QStringLiteral("DATE_D"), kDay);
    ops.setFormat(QStringLiteral("DATE_R"), kDay);
}

// The rows of one statement by the value of a key column, each key's rows in the statement's
// order: the detail rows of many masters read at once and handed out master by master.
class GroupedRows {
  public:
    // All rows are read at once and grouped by the integer value of the key column, each group
    // keeping the statement's order; a missing key column is caught only by the debug assertion.
    void load(fb::Query& q, const QString& keyField) {
        rtf::DataSet all;
        all.load(q);
        fields_ = all.fields();
        byKey_.clear();
        const int key = all.fieldIndex(keyField);
        Q_ASSERT(key >= 0);
        for (const QVariantList& row : all.rows()) byKey_[row.at(key).toInt()].push_back(row);
    }
    // The key's rows into the set (none when the key has none).
    void give(rtf::DataSet& set, int key) const {
        // A key without rows still sets the column list with no rows, so the template sees an
        // empty set rather than the previous master's rows.
        const auto it = byKey_.find(key);
        set.setRows(fields_, it == byKey_.end() ? std::vector<QVariantList>() : it->second);
    }

  private:
    QStringList fields_;
    std::unordered_map<int, std::vector<QVariantList>> byKey_;
};

// Contracts whose documents and operations one pair of statements reads.
constexpr int kContractsPerRead = 200;

}  // namespace

// Missing keys read as empty strings, except KindProtocol, which defaults to -1, and LogFileName,
// which defaults to DefaultLogFileName().
ReportIni ReadReportIni(const QString& path) {
    IniFile ini(path);
    ReportIni r;
    r.databaseName = ini.readString(kSection, QStringLiteral("database_name")).trimmed();
    r.serverName = ini.readString(kSection, QStringLiteral("SrvName")).trimmed();
    r.kindProtocol = ini.readInteger(kSection, QStringLiteral("KindProtocol"), -1);
    r.connectionString = BuildConnectionString(r.kindProtocol, r.serverName, r.databaseName, r.databaseName);
    r.user = ini.readString(kSection, QStringLiteral("user_name")).trimmed();
    r.password = ini.readString(kSection, QStringLiteral("Password"));
    r.logFileName = ini.readString(kSection, QStringLiteral("LogFileName"), DefaultLogFileName()).trimmed();
    // Without a user name both the user and the password are replaced, so a password in the file
    // without a user is ignored.
    if (r.user.isEmpty()) {
        r.user = kDefaultUser;
        r.password = kDefaultPassword;
    }
    return r;
}

// Only the first row of VIEWCFG is used; with no row the header is empty.
QString LoadOwnerHeader(fb::Transaction& tr) {
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("select * from VIEWCFG"));
    q.exec();
    if (!q.next())
        return QString();
    QStringList parts;
    // Empty or null columns still take their place, so the join can leave doubled blanks: "A",
    // "B", "", "D" gives "A B  D".
    for (const char* c : {"RInstitution", "RObstinaName", "RAddress", "RRemoteLocationName"})
        parts << q.value(QString::fromLatin1(c)).toString().trimmed();
    return parts.join(QLatin1Char(' '));
}

// The order follows the AmountKind values, because the titles index this list by the amount.
QStringList AmountKindTexts() {
    return {QStringLiteral("платени суми"), QStringLiteral("удържани суми от месечни приключвания"),
            QStringLiteral("начислени лихви за неплатени суми")};
}

QStringList ModelTexts() {
    return {QStringLiteral("Анализ на избрани договори в периода"),
            QStringLiteral("Само договори с финансови операции в периода")};
}

QString TodayText(const QDateTime& now) {
    return now.toString(QStringLiteral("dd.MM.yyyy [hh:mm]")) + QStringLiteral(" Изготвил:................ ");
}

QString SelectedContractsTitle(AmountKind amount, const QDate& from, const QDate& to,
                               const QString& kindName) {
    return QStringLiteral("Справка за %1 от: %2 до: %3 за %4")
        .arg(AmountKindTexts().at(amount).trimmed(), Day(from), Day(to), kindName.trimmed());
}

QString ContractsWithOperationsTitle(AmountKind amount, const QDate& from, const QDate& to,
                                     const std::optional<QString>& kindName) {
    // Both tables are indexed by the AmountKind value; without a kind name the wording for all
    // contract relations is chosen.
    static const QString kAll[] = {
        QStringLiteral("Справка от %1 до %2 за операции по платени суми по договорни отношения"),
        QStringLiteral("Справкаот %1 до %2 за операции по удържани суми по договорни отношения"),
        QStringLiteral("Справка от %1 до %2 за операции по начислени лихви по договорни отношения")};
    static const QString kOne[] = {
        QStringLiteral("Справка от %1 до %2 за операции по платени суми по %3"),
        QStringLiteral("Справка от %1 до %2 за операции по удържани суми по %3"),
        QStringLiteral("Справка от %1 до %2 за операции по начислени лихви по %3")};
    if (!kindName)
        return kAll[amount].arg(Day(from), Day(to));
    return kOne[amount].arg(Day(from), Day(to), *kindName);
}

void PrepareSelectedContracts(rtf::TemplateFiller& f, fb::Transaction& tr, int kind, const QDate& from,
                              const QDate& to, AmountKind amount, std::function<void()> step) {
    tr.ensureStarted();
    Formats(f);
    // Contracts are ordered by RID; the run reading further down relies on that order to turn a
    // run of rows into an id range.
    rtf::DataSet& contracts = f.dataSet(QStringLiteral("QryDog"));
    contracts.setFormat(QStringLiteral("RDATE_OK"), kDay);
    contracts.setFormat(QStringLiteral("RDATE_DO"), kDay);
    {
        fb::Query q(tr,
                    QStringLiteral(
                        "select * from VIEWDOGRENT where RID > 0 and RCODENAEM = :RCodeNaem order by RID"));
        q.bind(QStringLiteral("RCodeNaem"), kind).exec();
        contracts.load(q);
    }
    // c1 stays empty until the first contract is reached.
    f.setValue(QStringLiteral("c1"), QString());
    rtf::DataSet& docs = f.dataSet(QStringLiteral("QryN"));
    // The documents and their operations are read for a run of contracts at a time (the contracts
    // come in the order of their ids): two statements for each run instead of one for every
    // contract and every document. Found by the contracts' index; the period alone would pass
    // over every document of the year.
    const QString where = QStringLiteral(
                              " where d.CODENAEM = :kind and d.ID between :lo and :hi and n.REGTYPE = 1 and "
                              "n.REGID between :lo "
                              "and :hi and n.DATE_O + 0 >= :d1 and n.DATE_O + 0 < :d2") +
                          RefCondition(amount, true, QStringLiteral("n."));
    const QString docsSql = QStringLiteral("select n.* from NORDERS n join DOGRENT d on d.ID = n.REGID") +
                            where + QStringLiteral(" order by n.REGID, n.DATE_O + 0, n.ORDER_ID + 0");
    // Joined on the left, the operations are found by their document's index; joined inside,
    // the server chose to pass over every operation of the books for each run.
    const QString opsSql =
        QStringLiteral(
            "select o.* from NORDERS n join DOGRENT d on d.ID = n.REGID left join OPER o on "
            "o.ORDER_ID = n.ORDER_ID") +
        where + QStringLiteral(" and o.ID is not null order by o.ORDER_ID, o.ID");
    // first and end start at -1, so the first contract reached always causes a read.
    struct Run {
        int first = -1, end = -1;  // the contracts' rows read
        GroupedRows docs, ops;
    };
    // The run state and the current contract row are held by shared pointers so that the stored
    // lambda keeps them after this function returns. The lambda also captures f, tr, contracts and
    // docs by reference, so the filler and the transaction must live until the fill ends.
    auto run = std::make_shared<Run>();
    auto contractRow = std::make_shared<int>(-1);
    f.onScanRecord = [&f, &tr, &contracts, &docs, kind, docsSql, opsSql, from, to, step, contractRow, run](
                         const QString& set, int row) {
        if (set.compare(QStringLiteral("QryDog"), Qt::CaseInsensitive) == 0) {
            *contractRow = row;
            // A row outside the current run starts a new run of up to kContractsPerRead rows: with
            // 450 contracts the runs are rows 0-199, 200-399 and 400-449. lo and hi are the RIDs
            // of the run's first and last rows, so the range covers exactly those contracts of the
            // kind.
            if (row < run->first || row >= run->end) {
                run->first = row;
                run->end = std::min(row + kContractsPerRead, contracts.rowCount());
                const int lo = contracts.value(run->first, QStringLiteral("RID")).toInt();
                const int hi = contracts.value(run->end - 1, QStringLiteral("RID")).toInt();
                const auto read = [&](const QString& sql, GroupedRows& into, const QString& key) {
                    fb::Query& q = tr.prepared(sql);
                    BindPeriod(q, from, to);
                    q.bind(QStringLiteral("kind"), kind)
                        .bind(QStringLiteral("lo"), lo)
                        .bind(QStringLiteral("hi"), hi)
                        .exec();
                    into.load(q, key);
                    q.close();
                };
                read(docsSql, run->docs, QStringLiteral("REGID"));
                read(opsSql, run->ops, QStringLiteral("ORDER_ID"));
            }
            // Each contract gets only its own documents out of the run, in the statement's order
            // of REGID, DATE_O and ORDER_ID.
            run->docs.give(docs, contracts.value(row, QStringLiteral("RID")).toInt());
        } else if (set.compare(QStringLiteral("QryN"), Qt::CaseInsensitive) == 0) {
            // A document's operations come from the same run that was read with its contract,
            // grouped by ORDER_ID.
            run->ops.give(f.dataSet(QStringLiteral("QryO")),
                          docs.value(row, QStringLiteral("ORDER_ID")).toInt());
        }
        // Set at every scan event once a contract has been reached, so the document and operation
        // levels show the current contract's c1 value.
        if (*contractRow >= 0)
            f.setValue(QStringLiteral("c1"),
                       contracts.value(*contractRow, QStringLiteral("RISEND")).toInt() == 1
                           ? QStringLiteral("ДА")
                           : QStringLiteral("НЕ"));
        // Called once for each onScanRecord call, for any data set.
        if (step)
            step();
    };
}

// Filters documents by DATE_R rather than DATE_O, and never accepts cash orders for paid amounts.
void PrepareContractsWithOperations(rtf::TemplateFiller& f, fb::Transaction& tr, std::optional<int> kind,
                                    const QDate& from, const QDate& to, AmountKind amount,
                                    std::function<void()> step) {
    tr.ensureStarted();
    Formats(f);
    rtf::DataSet& docs = f.dataSet(QStringLiteral("QryN"));
    QString sql =
        QStringLiteral(
            "select n.*, d.N_DOG, d.DATE_OK, d.CODENAEM from NORDERS n join DOGRENT d on d.ID = n.REGID "
            "where n.ARTICLEID > 0 and n.DEFKONT = 0 and n.REGTYPE = 1 and n.REGID > 0 and "
            "n.DATE_R >= :d1 and n.DATE_R < :d2") +
        RefCondition(amount, false, QStringLiteral("n."));
    // The statement text and the binding below both depend on kind and must change together.
    if (kind)
        sql += QStringLiteral(" and d.CODENAEM = :kind");
    sql += QStringLiteral(" order by n.DATE_R, n.ORDER_ID");
    {
        fb::Query q(tr, sql);
        BindPeriod(q, from, to);
        if (kind)
            q.bind(QStringLiteral("kind"), *kind);
        q.exec();
        docs.load(q);
    }
    // Each document reached runs one statement for its operations through ReloadOperations; no
    // rows are read ahead.
    f.onScanRecord = [&f, &tr, &docs, step](const QString& set, int row) {
        if (set.compare(QStringLiteral("QryN"), Qt::CaseInsensitive) == 0)
            ReloadOperations(f, tr, docs.value(row, QStringLiteral("ORDER_ID")).toInt());
        if (step)
            step();
    };
}

}  // namespace rentrep
