/*
 * Builds a rent contract's information sheet and its financial-plan listing as plain text lines.
 * Every query goes through readRows, which drains the result into Rows keyed by upper-cased column
 * name, so later code looks columns up by name and tests nulls after the query is gone. A Sheet
 * appends to the caller's list. DogRentSheetLinesAt reads one row from viewDogrentAcc and passes
 * it to mainData, accountingData and interestData in that order, then splices in the tenant and
 * object blocks and the obligations. FinPlanLines writes to the list directly, with no indent.
 */
#include "rent/contract/deed/dogrentsheet.h"

#include <QHash>
#include <initializer_list>
#include <vector>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/sys/clock.h"
#include "rent/register/rentbase.h"

namespace {

// Read committed: the sheet shows what is stored now, not an older snapshot.
fb::Transaction& readTr() {
    // This is the data module's shared transaction, and every query below runs on it.
    // ensureStarted is called before each query, so the sheet works whether or not the transaction
    // was already running.
    fb::Transaction& tr = Datam->Transaction;
    tr.ensureStarted();
    return tr;
}

// One row by column name, keeping which columns were null.
class Row {
  public:
    // Only Row::from sets this. A default Row, which readFirst returns for an empty result, has no
    // values at all, so callers test found before trusting any column.
    bool found = false;

    static Row from(const fb::Query& q) {
        Row r;
        r.found = true;
        // Names are upper-cased so the upper-case names used by callers match however the driver
        // reports them. If a column name appears twice, QHash::insert keeps only the last value.
        for (int i = 0; i < q.columnCount(); ++i) r.values_.insert(q.columnName(i).toUpper(), q.value(i));
        return r;
    }
    // An unknown column gives QHash's default fb::Value instead of an error, so a misspelt name
    // reads like an absent value.
    fb::Value value(const char* column) const { return values_.value(QString::fromLatin1(column)); }
    bool isNull(const char* column) const { return value(column).isNull(); }
    // text trims its value and raw does not. raw is used wherever the stored spacing is printed
    // unchanged.
    QString text(const char* column) const { return value(column).toString().trimmed(); }
    QString raw(const char* column) const { return value(column).toString(); }
    int integer(const char* column) const { return value(column).toInt(); }
    double number(const char* column) const { return value(column).toDouble(); }
    // The date is printed as two-digit day, two-digit month and four-digit year, separated by
    // dots.
    QString date(const char* column) const {
        return value(column).toDate().toString(QStringLiteral("dd.MM.yyyy"));
    }
    QString money(const char* column) const { return sum(number(column)); }
    // The "##0.00" pattern asks for two decimals without grouping. The obligation amounts use
    // their own pattern with grouping.
    static QString sum(double v) { return report::formatNumber(v, QStringLiteral("##0.00")); }

  private:
    // Values are copied out of the query, so a Row can be kept and read after its query has
    // finished.
    QHash<QString, fb::Value> values_;
};

std::vector<Row> readRows(const QString& sql, std::initializer_list<std::pair<QString, fb::Value>> binds) {
    fb::Query q(readTr(), sql);
    for (const auto& [name, value] : binds) q.bind(name, value);
    q.exec();
    std::vector<Row> rows;
    while (q.next()) rows.push_back(Row::from(q));
    return rows;
}

// Reads every row and keeps the first. An empty result gives a Row whose found is false.
Row readFirst(const QString& sql, std::initializer_list<std::pair<QString, fb::Value>> binds) {
    std::vector<Row> rows = readRows(sql, binds);
    return rows.empty() ? Row() : rows.front();
}

// Sheet::line prefixes this indent, and it is also handed to the tenant and object blocks so their
// lines align with the rest.
const QString kIndent = QStringLiteral("    ");

// The lines of the sheet: four blanks before each text.
class Sheet {
  public:
    // Holds a reference to the caller's list, so the Sheet must not outlive it. It only appends
    // and never clears.
    explicit Sheet(QStringList& lines) : lines_(lines) {}
    void line(const QString& text) { lines_ << kIndent + text; }
    // No indent is added, because the section banners and flag lines carry their own leading
    // spaces.
    void literal(const QString& text) { lines_ << text; }
    // The text with the column's value in place of %1, only when the column is not null.
    void column(const Row& r, const char* column, const QString& pattern) {
        if (!r.isNull(column))
            line(pattern.arg(r.text(column)));
    }
    // Like column, but the value is formatted as a date.
    void dateColumn(const Row& r, const char* column, const QString& pattern) {
        if (!r.isNull(column))
            line(pattern.arg(r.date(column)));
    }
    QStringList& lines() { return lines_; }

  private:
    QStringList& lines_;
};

// The opening balance: always one line, the larger side named.
void openingBalance(Sheet& s, const Row& r, const char* debit, const char* credit) {
    // Prints the larger side as it stands, not the difference. For example, a debit of 150 and a
    // credit of 40 print a debit line of 150.00. Equal sides print 0.00 with no side named.
    const double dt = r.number(debit), kt = r.number(credit);
    if (dt > kt)
        s.line(QStringLiteral("Начално салдо: %1 лв ДТ.").arg(Row::sum(dt)));
    else if (kt > dt)
        s.line(QStringLiteral("Начално салдо: %1 лв KТ.").arg(Row::sum(kt)));
    else
        s.line(QStringLiteral("Начално салдо: %1 лв. ").arg(Row::sum(0)));
}

// The turnovers of the partida since the opening of the year.
void turnovers(Sheet& s, const Row& r, const char* partida) {
    // A null partida prints no turnovers, and so does a partida id with no party row.
    if (r.isNull(partida))
        return;
    const Row p = readFirst(QStringLiteral("Select Ndebit,nkredit,nsaldo from party where part_id=:part_id;"),
                            {{QStringLiteral("part_id"), r.integer(partida)}});
    if (!p.found)
        return;
    // Each turnover line appears only when its column is stored.
    if (!p.isNull("NDEBIT"))
        s.line(QStringLiteral("Обороти ДТ: %1 лв. ").arg(p.money("NDEBIT")));
    if (!p.isNull("NKREDIT"))
        s.line(QStringLiteral("Обороти KТ: %1 лв. ").arg(p.money("NKREDIT")));
}

// The balance: credit minus debit, so a positive one is a credit balance.
void balance(Sheet& s, const Row& r, const char* column) {
    // Uses the sign to choose the side. For example, -75 prints 75.00 as debit and 75 prints 75.00
    // as credit. Zero falls to the else branch and prints 0.00 as debit.
    if (r.isNull(column))
        return;
    const double v = r.number(column);
    if (v > 0)
        s.line(QStringLiteral("Остатък по с-ка: %1 лв КТ.").arg(Row::sum(v)));
    else
        s.line(QStringLiteral("Остатък по с-ка: %1 лв ДТ.").arg(Row::sum(-v)));
}

// Writes up to four lines for one account: number, name, BIN and paragraph, each skipped when its
// column is null. Callers differ only in the account columns and the wording of the first line.
void accountLines(Sheet& s, const Row& r, const char* ans, const char* name, const char* bin,
                  const char* binPar, const QString& ansPattern) {
    s.column(r, ans, ansPattern);
    s.column(r, name, QStringLiteral("Наименование на с-ка: %1"));
    s.column(r, bin, QStringLiteral("БИН: %1"));
    s.column(r, binPar, QStringLiteral("Параграф: %1"));
}

// Looks the contract kind up by its code in vidna. A null code gives an empty name without a
// query, an unknown code gives an empty name too, and mainData prints the label either way.
QString kindName(const Row& acc) {
    if (acc.isNull("RCODENAEM"))
        return QString();
    return readFirst(QStringLiteral("Select Name from vidna where code=:code;"),
                     {{QStringLiteral("code"), acc.integer("RCODENAEM")}})
        .text("NAME");
}

// Joins the two document numbers: only the second gives it alone, both give "first, second", and
// neither gives empty text. The numbers keep their stored spacing.
QString documents(int contractId) {
    const Row d = readFirst(QStringLiteral("Select DocNum1,DocNum2 from Dogrent where id=:id"),
                            {{QStringLiteral("id"), contractId}});
    QString docs = d.raw("DOCNUM1");
    if (!d.isNull("DOCNUM2"))
        docs = docs.isEmpty() ? d.raw("DOCNUM2") : docs + QStringLiteral(", ") + d.raw("DOCNUM2");
    return docs;
}

// Writes the main-data block from the view row. contractId is used only for the two extra reads
// from Dogrent, the termination reason and the documents.
void mainData(Sheet& s, const Row& a, int contractId) {
    s.literal(QStringLiteral("    ===================[ОСНОВНИ ДАННИ ]========================"));
    s.line(QStringLiteral("Вид: %1").arg(kindName(a)));
    if (!a.isNull("RN_DOG"))
        s.line(QStringLiteral("N: %1").arg(a.raw("RN_DOG")));
    s.dateColumn(a, "RDATE_OK", QStringLiteral("От дата: %1"));
    s.dateColumn(a, "RDATE_DO", QStringLiteral("До дата: %1"));
    // The annex date is shown only when it is later than the start date. An annex dated on or
    // before the start, or a null date on either side, is left out.
    if (!a.isNull("RDATE_ANEKS") && !a.isNull("RDATE_OK") &&
        a.value("RDATE_ANEKS").toDate() > a.value("RDATE_OK").toDate())
        s.line(QStringLiteral("Анекс от: %1").arg(a.date("RDATE_ANEKS")));
    s.dateColumn(a, "RDATE_OLIX", QStringLiteral("Олихвен на: %1"));
    // Both termination lines depend on RISEND being stored, so a null flag also hides the
    // termination date. A value of 1 adds the ended mark and the reason; any other value still
    // prints a stored termination date.
    if (!a.isNull("RISEND")) {
        const bool ended = a.integer("RISEND") == 1;
        if (ended)
            s.literal(QStringLiteral("    ***Прекратен"));
        s.dateColumn(a, "RDATE_ZAK", QStringLiteral("Прекратен на: %1"));
        if (ended) {
            // The reason is read from Dogrent for this call, printed untrimmed, and printed even
            // when empty.
            const Row e = readFirst(QStringLiteral("Select EndOsn from Dogrent where id=:id"),
                                    {{QStringLiteral("id"), contractId}});
            s.line(QStringLiteral("Основание за прекратяване: %1").arg(e.raw("ENDOSN")));
        }
    }
    s.dateColumn(a, "RFIRSTDATE", QStringLiteral("Регистриран на: %1"));
    // The trimmed name is tested, so a name made only of spaces counts as absent.
    if (!a.text("RFIRSTUSERNAME").isEmpty())
        s.line(QStringLiteral("регистрирал: %1").arg(a.text("RFIRSTUSERNAME")));
    s.dateColumn(a, "RLASTDATE", QStringLiteral("Последна промяна на: %1"));
    if (!a.text("RLASTUSERNAME").isEmpty())
        s.line(QStringLiteral("Последна промяна от: %1").arg(a.text("RLASTUSERNAME")));
    // Only a positive count of signed receipts is printed.
    if (a.integer("RNUMRAZP") > 0)
        s.line(QStringLiteral("Подписани обратни разписки: %1").arg(a.integer("RNUMRAZP")));
    const QString docs = documents(contractId);
    if (!docs.isEmpty())
        s.line(QStringLiteral("Допълнителни документи: %1").arg(docs));
    if (!a.isNull("RRENT"))
        s.line(QStringLiteral("Мес.наем: %1 лв.").arg(a.money("RRENT")));
    if (!a.isNull("RISDDS"))
        s.literal(a.integer("RISDDS") == 1 ? QStringLiteral("    Начислява се ДДС")
                                           : QStringLiteral("    Не се начислява ДДС"));
    if (!a.isNull("RISREJ"))
        s.literal(a.integer("RISREJ") == 1 ? QStringLiteral("    Начисляват се режийни разходи")
                                           : QStringLiteral("    Не се начисляват режиини разходи"));
    // Reports valid only when RISVALID is 1 and RISEND is 0, so an ended contract reads as not
    // valid whatever RISVALID holds.
    if (!a.isNull("RISVALID"))
        s.literal(a.integer("RISVALID") == 1 && a.integer("RISEND") == 0
                      ? QStringLiteral("    Договорът/Разрешителното/ е валиден/о/")
                      : QStringLiteral("    Договорът/Разрешителното/ не е валиден/о/"));
}

// Writes the receivable side in this order: the account, the partida number, name and account, the
// opening balance from RDTS/RKTS, the turnovers of RPARTIDR, the balance RR_SD, and last the
// financial-income account.
void accountingData(Sheet& s, const Row& a) {
    s.literal(QStringLiteral("    ==================[СЧЕТОВОДНИ ДАННИ ]====================="));
    accountLines(s, a, "RAR_ANS", "RAR_ANSNAME", "RAR_BIN", "RAR_BINPAR",
                 QStringLiteral("Счетоводно отчитане по с-ка: %1"));
    s.column(a, "RPR_NUM", QStringLiteral("Счетоводна партида: %1"));
    s.column(a, "RPR_NAME", QStringLiteral("Наименование: %1"));
    s.column(a, "RPR_INTERNALACC", QStringLiteral("Сметка : %1"));
    openingBalance(s, a, "RDTS", "RKTS");
    turnovers(s, a, "RPARTIDR");
    balance(s, a, "RR_SD");
    accountLines(s, a, "RAR7_ANS", "RAR7_ANSNAME", "RAR7_BIN", "RAR7_BINPAR",
                 QStringLiteral("С-ка за финансови приходи: %1"));
}

// A null interest flag prints one "no interest" line. A flag other than 1 prints nothing at all.
// Only 1 prints the interest block, built like accountingData from the RAL/RPL/RDTSL columns.
void interestData(Sheet& s, const Row& a) {
    if (a.isNull("RISOLIX")) {
        s.literal(QStringLiteral("    Не се начисляват лихви"));
        return;
    }
    if (a.integer("RISOLIX") != 1)
        return;
    s.literal(QStringLiteral("    ==============[СЧЕТОВОДНИ ДАННИ ЗА ЛИХВИ]================"));
    accountLines(s, a, "RAL_ANS", "RAL_ANSNAME", "RAL_BIN", "RAL_BINPAR",
                 QStringLiteral("Счетоводно отчитане по с-ка: %1"));
    s.column(a, "RPL_NUM", QStringLiteral("Счетоводна партида: %1"));
    s.column(a, "RPL_NAME", QStringLiteral("Наименование: %1"));
    s.column(a, "RPL_INTERNALACC", QStringLiteral("Сметка лихви: %1"));
    openingBalance(s, a, "RDTSL", "RKTSL");
    turnovers(s, a, "RPARTIDL");
    balance(s, a, "RL_SD");
    accountLines(s, a, "RAL7_ANS", "RAL7_ANSNAME", "RAL7_BIN", "RAL7_BINPAR",
                 QStringLiteral("С-ка за финансови приходи от лихви: %1"));
}

// The balance row of a partida of an obligation (not found when it has none).
Row partidaAmounts(int partida) {
    // The first row of Part_Acc_Personal for the partida supplies RNDEBIT, RNKREDIT and RNSALDO to
    // amountLines.
    return readFirst(QStringLiteral("Select * from Part_Acc_Personal(:nId);"),
                     {{QStringLiteral("nId"), partida}});
}

// Owed, paid and left, the amounts aligned on the right.
void amountLines(Sheet& s, const Row& p) {
    // Each amount is formatted with grouping and passed to PadLeft with width 15, so the owed,
    // paid and remaining figures line up in one column.
    auto amount = [&](const char* column, const QString& pattern) {
        if (!p.isNull(column))
            s.line(
                pattern.arg(PadLeft(report::formatNumber(p.number(column), QStringLiteral("#,##0.00")), 15)));
    };
    amount("RNDEBIT", QStringLiteral("ДЪЛЖИМИ: %1 лв."));
    amount("RNKREDIT", QStringLiteral("ПЛАТЕНИ: %1 лв."));
    amount("RNSALDO", QStringLiteral("ОСТАТЪК: %1 лв."));
}

void obligations(Sheet& s, int contractId) {
    // NREGTYPE is fixed at 1, and rows come ordered by Rid, which sets the print order of the
    // obligations.
    const std::vector<Row> rows =
        readRows(QStringLiteral("Select * from VIEWTAXESBYDOG_ID (:NDOG_ID,:NREGTYPE) \n"
                                "Order by Rid;"),
                 {{QStringLiteral("NDOG_ID"), contractId}, {QStringLiteral("NREGTYPE"), 1}});
    // With no obligations, neither the opening banner nor the closing banner is written.
    if (rows.empty())
        return;
    s.literal(QStringLiteral("    ===========[ДОПЪЛНИТЕЛНИ ФИНАНСОВИ ЗАДЪЛЖЕНИЯ]============"));
    for (const Row& t : rows) {
        s.column(t, "RVIDNAME", QStringLiteral("ВИД: %1"));
        // Both partidas are read for each obligation. A partida without a balance row simply skips
        // its block.
        const Row receivable = partidaAmounts(t.integer("RPARTIDR"));
        const Row interest = partidaAmounts(t.integer("RPARTIDL"));
        if (receivable.found)
            amountLines(s, receivable);
        if (interest.found) {
            s.literal(QStringLiteral(
                "    ---------------------[ЛИХВИ ПО ВЗЕМАНЕТО]--------------------------------"));
            amountLines(s, interest);
        }
        // A dashed line closes every obligation, even one where neither partida had a row.
        s.literal(
            QStringLiteral("    --------------------------------------------------------------------------"));
    }
    s.literal(QStringLiteral("    =======[КРАЙ НА ДОПЪЛНИТЕЛНИ ФИНАНСОВИ ЗАДЪЛЖЕНИЯ]========"));
}

// Trims each part and joins them with single spaces. An empty part still adds its separator, so
// {"a", "", "b"} gives "a  b".
QString trimmedJoin(std::initializer_list<QString> parts) {
    QStringList out;
    for (const QString& p : parts) out << p.trimmed();
    return out.join(u' ');
}

}  // namespace

void DogRentSheetLines(int contractId, QStringList& lines) {
    // Passes the current moment from sys::now() to DogRentSheetLinesAt.
    DogRentSheetLinesAt(contractId, lines, sys::now());
}

void DogRentSheetLinesAt(int contractId, QStringList& lines, const QDateTime& now) {
    // The view row is read before the list is cleared, so a database error here leaves the
    // caller's lines untouched.
    const Row a = readFirst(QStringLiteral("Select * from viewDogrentAcc(:nId);"),
                            {{QStringLiteral("nId"), contractId}});
    lines.clear();
    Sheet s(lines);
    s.line(trimmedJoin(
        {InstitutionConfig.RInstitution, InstitutionConfig.REkatteName, InstitutionConfig.RAddress}));
    s.literal(QStringLiteral("    ==========================================================="));
    s.literal(QString());
    // A missing contract, or a view row with a null RID, skips every contract block. The
    // obligations and the footer are still written.
    if (a.found && !a.isNull("RID")) {
        mainData(s, a, contractId);
        accountingData(s, a);
        interestData(s, a);
        s.literal(QStringLiteral("    =================[ДАННИ ЗА НАЕМАТЕЛЯ]===================="));
        QStringList block;
        // A null tenant or object id is passed as -1. The same block list is handed to both calls,
        // and its contents are appended after each one.
        CustSheetBlock(a.isNull("RCUST_ID") ? -1 : a.integer("RCUST_ID"), block, kIndent);
        lines << block;
        s.literal(QStringLiteral("    ==================[ДАННИ ЗА ОБЕКТА]====================="));
        ObjSheetBlock(a.isNull("ROBJ_ID") ? -1 : a.integer("ROBJ_ID"), block, kIndent);
        lines << block;
        s.literal(QStringLiteral("    ========================[КРАЙ]==========================="));
    }
    obligations(s, contractId);
    s.literal(QString());
    s.literal(QString());
    // The footer shows the date in dd.MM.yyyy and the time in hh:mm, both taken from now.
    s.line(QStringLiteral("Справката изготвена на %1[%2]")
               .arg(now.date().toString(QStringLiteral("dd.MM.yyyy")),
                    now.time().toString(QStringLiteral("hh:mm"))));
    s.line(QStringLiteral("Изготвил %1").arg(CurUserName));
    s.literal(QStringLiteral("            Подпис: "));
    s.literal(QString());
    s.literal(QString());
}

// Both queries run before any line is written. Contract lines need exactly one Dogrent row and the
// months need exactly one Dept row, so duplicate rows print the same as no row.
void FinPlanLines(int contractId, QStringList& lines) {
    lines.clear();
    const std::vector<Row> plans = readRows(QStringLiteral("Select * from dept where dogrent_id=:nId;"),
                                            {{QStringLiteral("nId"), contractId}});
    const std::vector<Row> contracts = readRows(QStringLiteral("Select * from Dogrent where id=:nId;"),
                                                {{QStringLiteral("nId"), contractId}});
    const QString dashes = RepeatChar(u'-', 50);
    if (contracts.size() == 1) {
        const Row& d = contracts.front();
        lines << QStringLiteral("Договор N: %1/%2 в сила до: %3")
                     .arg(d.text("N_DOG"), d.date("DATE_OK"), d.date("DATE_DO"));
        lines << QStringLiteral("Наемател: %1")
                     .arg(CustLineText(d.isNull("CUST_ID") ? -1 : d.integer("CUST_ID")));
        lines << QStringLiteral("Наемна цена по договор: %1 лв.").arg(d.money("RENT"));
        if (d.integer("ISVALID") != 1)
            lines << QStringLiteral("***Договорът не е валиден за информационната система");
    }
    lines << dashes;
    // The heading names the global WorkYear, is passed to PadCenter with width 60, and sits
    // between two 50-dash rules.
    lines << PadCenter(QStringLiteral("Финансов план на договора за %1 г.").arg(WorkYear), 60);
    lines << dashes;
    if (plans.size() != 1)
        return;
    // The labels share one width so the amounts start in the same column. labels[m] and columns[m]
    // must stay paired by month.
    static const char* const labels[12] = {
        "Януари:   ", "Февруари: ", "Март:     ", "Април:    ", "Май:      ", "Юни:      ",
        "Юли:      ", "Август:   ", "Септември:", "Октомври: ", "Ноември:  ", "Декември: "};
    static const char* const columns[12] = {"M01", "M02", "M03", "M04", "M05", "M06",
                                            "M07", "M08", "M09", "M10", "M11", "M12"};
    const Row& p = plans.front();
    for (int m = 0; m < 12; ++m)
        lines << QString::fromUtf8(labels[m]) + QStringLiteral("%1 лв.").arg(p.money(columns[m]));
    lines << dashes;
    // The total is the stored Y_DUTY, not a sum of the months printed above it.
    lines << QStringLiteral("ОБЩО:     %1 лв.").arg(p.money("Y_DUTY"));
    lines << dashes;
}
