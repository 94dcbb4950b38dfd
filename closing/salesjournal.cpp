/*
 * Builds a month's VAT sales journal from two document tables, turns it into the fixed-width files
 * the tax authority takes, and reads, checks and saves the registered person's data in Onr.
 * TSalesJournal::build checks the configuration and Onr, then reads invoices and invpro rows in
 * one fresh transaction. It maps each document's customer through a TCounterpartyBook loaded
 * beforehand and sorts the rows by number. ComputeExportSums, FillDeclarationTotals and
 * WriteLedgerFiles then turn those rows into the declaration and the three files, which
 * CopyLedgerFiles copies elsewhere. Rows and the declaration keep their money in fixed arrays that
 * at() addresses by column name.
 */
#include "closing/salesjournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace salesjournal {

const QString kNotVatRegistered =
    QStringLiteral("Не сте указали в продукта, че сте регистрирано по ЗДДС лице");
const QString kOnrNotSet = QStringLiteral("Въведете първо данни за регистрираното по ЗДДС лице");
const QString kNoMarkedAccounts = QStringLiteral(
    "За да използвате тази функционалност на продукта е необходимо в модул \"Сметкоплан\" да са маркирани "
    "сметките, които ще участват в създаването на дневника на продажбите!");
const QString kNoKindChecked =
    QStringLiteral("Не сте маркирали нито един вид документ за изготвяне на дневник на продажбите");
const QString kInvalidPeriod = QStringLiteral("Невалидна дата");
const QString kNoDeleteRights = QStringLiteral("Нямате права да изтривате данни");
const QString kNoModifyRights = QStringLiteral("Нямате права да модифицирате данни");
const QString kSalesLedgerFile = QStringLiteral("Prodagbi.txt");
const QString kPurchaseLedgerFile = QStringLiteral("Pokupki.txt");
const QString kDeclarationFile = QStringLiteral("Deklar.txt");

namespace {

// A linear search by strcmp among the fixed names. An unknown name throws std::logic_error, so a
// misspelled literal passed to at() fails when it runs, not when it compiles.
template <size_t N>
int fieldIndex(const std::array<const char*, N>& names, const char* field) {
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(names[i], field) == 0)
            return int(i);
    throw std::logic_error(std::string("no journal field ") + field);
}

// A null column reads as an empty string, so callers treat null and blank alike.
QString trimmed(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

}  // namespace

// Each accessor maps the name to its position in kSsFields or kDsFields, so at("ss11") is ss[2]
// and at("ds01") is ds[0].
double& TJournalRow::at(const char* field) {
    return ss[size_t(fieldIndex(kSsFields, field))];
}
double TJournalRow::at(const char* field) const {
    return ss[size_t(fieldIndex(kSsFields, field))];
}
double& TDeclaration::at(const char* field) {
    return ds[size_t(fieldIndex(kDsFields, field))];
}
double TDeclaration::at(const char* field) const {
    return ds[size_t(fieldIndex(kDsFields, field))];
}

// Needs a started transaction, and the id list is fixed in the statement. A null ID is kept as 0
// with idNull set, so it can be told apart from a real id.
std::vector<TJournalKind> ReadJournalKinds(fb::Transaction& tr) {
    tr.ensureStarted();
    fb::Query q(
        tr, QStringLiteral("Select ID, NAME from Viddoc where id in(20,21,22,24,25,26,27)\nOrder By Id;"));
    q.exec();
    std::vector<TJournalKind> out;
    while (q.next()) {
        TJournalKind k;
        k.idNull = q.value(QStringLiteral("ID")).isNull();
        k.id = k.idNull ? 0 : q.value(QStringLiteral("ID")).toInt();
        k.name = q.value(QStringLiteral("NAME")).toString();
        out.push_back(k);
    }
    return out;
}

// Characters outside 0..9 are dropped wherever they stand, so "BG 12-34" gives "1234" and a text
// with no digits gives an empty string.
QString DigitsOnly(const QString& text) {
    QString out;
    for (QChar c : text.trimmed())
        if (c >= u'0' && c <= u'9')
            out.append(c);
    return out;
}

// Replaces the whole in-memory table on each call. Rows are keyed by CUST_ID, so a repeated id
// keeps the last row read. Every text field is trimmed, with null read as empty. open_ becomes
// true only after all rows have been read without a throw.
void TCounterpartyBook::load(fb::Transaction& tr) {
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select cust_id,Egn,bulstat,vatn,name from customers\norder by cust_id;"));
    q.exec();
    persons_.clear();
    while (q.next()) {
        Person p{trimmed(q.value(QStringLiteral("VATN"))), trimmed(q.value(QStringLiteral("BULSTAT"))),
                 trimmed(q.value(QStringLiteral("EGN"))), trimmed(q.value(QStringLiteral("NAME")))};
        persons_.insert(q.value(QStringLiteral("CUST_ID")).toInt(), p);
    }
    open_ = true;
}

// Both outputs are cleared first, and an unknown id yields kNoPersonNumber with an empty name. The
// register number counts only by its digits: with no VAT number, a bulstat "BG 12-34" gives
// "1234", while a bulstat with no digits falls through to the personal number.
void TCounterpartyBook::counterparty(int custId, QString* number, QString* name) const {
    number->clear();
    name->clear();
    const auto it = persons_.constFind(custId);
    if (it == persons_.constEnd()) {
        *number = kNoPersonNumber;
        return;
    }
    const QString reg = DigitsOnly(it->bulstat);
    if (!it->vatn.isEmpty())
        *number = it->vatn;
    else if (!reg.isEmpty())
        *number = reg;
    else if (!it->egn.isEmpty())
        *number = it->egn;
    else
        *number = kNoPersonNumber;
    *name = it->name.left(50);
}

// Reads the first Onr row in the caller's transaction and does not commit. With no row every
// column reads null, so vin falls back to RDnom and klon to "0000". contact is FACEEGN, then "/"
// and FACE, then a space and PHONE, each part added only when its column is not null. For example,
// FACEEGN "a", FACE "b" and a null PHONE give "a/b".
TVatPersonValues TSalesJournal::ReadVatPerson(fb::Transaction& read) {
    TVatPersonValues v;
    read.ensureStarted();
    fb::Query q(read, QStringLiteral("Select * from Onr;"));
    q.exec();
    const bool has = q.next();
    auto col = [&](const char* c) { return has ? q.value(QString::fromLatin1(c)) : fb::Value(); };
    v.vin = trimmed(col("VIN"));
    if (v.vin.isEmpty())
        v.vin = InstitutionConfig.RDnom.trimmed();
    v.klon = trimmed(col("KLON"));
    if (v.klon.isEmpty())
        v.klon = QStringLiteral("0000");
    v.name = trimmed(col("NAME"));
    v.contact = trimmed(col("FACEEGN"));
    if (!col("FACE").isNull())
        v.contact += QLatin1Char('/') + trimmed(col("FACE"));
    if (!col("PHONE").isNull())
        v.contact += QLatin1Char(' ') + trimmed(col("PHONE"));
    return v;
}

namespace {

// The Onr row's IsSet: null when the table has no row or the column is null.
fb::Value ReadIsSet(fb::Transaction& read) {
    // Only the first row counts. build refuses only when this value is non-null and zero, so a
    // missing row or a null IsSet lets the build go on.
    fb::Query q(read, QStringLiteral("Select ISSET from Onr;"));
    q.exec();
    return q.next() ? q.value(0) : fb::Value();
}

// The two tables differ in how their VAT and amount columns are spelled, in the order column the
// account procedures take, and in invpro's extra nomend=0 condition, so one statement template
// serves both.
struct Source {
    const char* table;
    const char* dds;    // the VAT column
    const char* items;  // the amount column
    const char* orderId;
    const char* extra;  // the source's own condition
};

const Source kInvoices{"invoices", "AMOUNT_DDS", "AMOUNT_ITEMS", "ORDER_ID", ""};
const Source kInvPro{"invpro", "AMAUNT_DDS", "AMAUNT_ITEMS", "ORDER_ID_M", " and (nomend=0)"};

// The columns of a candidate row, in the statement's order.
enum Column { cDantype, cInvnum, cInvdate, cCustId, cOsn, cBase, cDds, cItems };

// The selected columns follow the Column enum's order, which build reads by index, so the two must
// change together. Taxable keeps rows whose VAT and ddsrate are both nonzero, and Exempt keeps
// rows where both are zero. A row with only one of them zero matches neither filter and appears
// only under All.
QString Statement(const Source& s, DealFilter deal, const QString& ids, bool byAccounts) {
    QString sql = QStringLiteral(
                      "Select DANTYPE, INVNUM, INVDATE, CUST_ID, OSN, AMOUNT_DDS_BASE, %1 as DDS, "
                      "%2 as ITEMS from %4 Where Invdate>=:D1 and InvDate<=:D2%5")
                      .arg(QString::fromLatin1(s.dds), QString::fromLatin1(s.items),
                           QString::fromLatin1(s.table), QString::fromLatin1(s.extra));
    // A document whose lines touch no marked account on either side is no sale of the journal; the
    // two procedures are asked on the server for every document rather than by a round trip each.
    if (byAccounts)
        sql += QStringLiteral(
                   " and (coalesce((select NFIND from dt_Oper_sell(coalesce(%1, 0))), 0) > 0 or "
                   "coalesce((select NFIND from kt_Oper_sell(coalesce(%1, 0))), 0) > 0)")
                   .arg(QString::fromLatin1(s.orderId));
    if (deal == DealFilter::Taxable)
        sql += QStringLiteral(" and %1<>0 and ddsrate<>0").arg(QString::fromLatin1(s.dds));
    else if (deal == DealFilter::Exempt)
        sql += QStringLiteral(" and %1=0 and ddsrate=0").arg(QString::fromLatin1(s.dds));
    // The id list is made from integers only.
    return sql + QStringLiteral(" AND viddocid in(%1)\norder by id").arg(ids);
}

}  // namespace

// Refusals come in a fixed order: not VAT-registered, invalid month, Onr not set, no marked
// account (only with byAccounts), no kind checked. Every result is built in locals and moved into
// the members only after both sources are read, which is how any throw leaves the earlier journal
// in place.
void TSalesJournal::build(fb::Transaction& read, const TCounterpartyBook& book,
                          const TJournalRequest& request, const std::function<void()>& progress) {
    if (InstitutionConfig.RIsDDS == 0)
        throw RuleError(kNotVatRegistered);
    // The month is tested before any QDate is made, because 0 means no month was chosen. The year
    // is tested only through the date's validity.
    if (request.month < 1 || request.month > 12 || !QDate(request.year, request.month, 1).isValid())
        throw RuleError(kInvalidPeriod);
    const QDate first(request.year, request.month, 1);
    const QDate last(request.year, request.month, MonthDays(request.year, request.month));
    // period is the year followed by the two-digit month, so month 3 adds "03".
    const QString period =
        QString::number(request.year) + QStringLiteral("%1").arg(request.month, 2, 10, QChar(u'0'));

    // A fresh view of the data for every build.
    read.commitIfActive();
    read.start();
    // Only an explicit 0 refuses; a null IsSet, or no Onr row at all, passes.
    const fb::Value isSet = ReadIsSet(read);
    if (!isSet.isNull() && isSet.toInt() == 0)
        throw RuleError(kOnrNotSet);
    const TVatPersonValues person = ReadVatPerson(read);
    // Only the existence of one marked account is checked here. Which documents touch a marked
    // account is decided by the statement.
    if (request.byAccounts) {
        fb::Query q(read, QStringLiteral("Select code from Ans where SellReportEx=1;"));
        q.exec();
        if (!q.next())
            throw RuleError(kNoMarkedAccounts);
    }
    if (request.kinds.empty())
        throw RuleError(kNoKindChecked);

    // The kinds' ids go into the SQL in-list and their names into the title, both in request
    // order.
    QStringList ids, names;
    for (const TJournalKind& k : request.kinds) {
        ids << QString::number(k.id);
        names << k.name;
    }
    QString base;
    switch (request.deal) {
        case DealFilter::All:
            base = QStringLiteral("ДНЕВНИК НА ПРОДАЖБИТЕ от дата %1 до дата %2");
            break;
        case DealFilter::Taxable:
            base = QStringLiteral("ДНЕВНИК НА ПРОДАЖБИТЕ само за облагаеми сделки от дата %1 до дата %2");
            break;
        case DealFilter::Exempt:
            base = QStringLiteral("ДНЕВНИК НА ПРОДАЖБИТЕ само за освободени сделки от дата %1 до дата %2");
            break;
    }
    const QString fmt = QStringLiteral("dd.MM.yyyy");
    // The empty middle argument leaves a run of spaces before the " За: " list. Line breaks in
    // kind names are stripped afterwards so the title stays on one line.
    QString newTitle = QStringLiteral("%1 %2 %3")
                           .arg(base.arg(first.toString(fmt), last.toString(fmt)), QString(),
                                QStringLiteral(" За: ") + names.join(QLatin1Char(',')));
    newTitle.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));

    TDeclaration decl;
    decl.vin = person.vin;
    decl.name = person.name;
    decl.period = period;
    // At most 50 characters of the contact are kept, the width DeclarationLine pads the face field
    // to.
    decl.face = person.contact.left(50);

    std::vector<TJournalRow> newRows;
    QStringList newLeftOut;
    // id numbers the kept rows in reading order, invoices first, and skips left-out documents, so
    // the ids stay consecutive.
    int id = 1;
    for (const Source* s : {&kInvoices, &kInvPro}) {
        fb::Query q(read, Statement(*s, request.deal, ids.join(QLatin1Char(',')), request.byAccounts));
        q.bind(QStringLiteral("D1"), first).bind(QStringLiteral("D2"), last);
        q.exec();
        while (q.next()) {
            // progress is called for every fetched document, including those left out just below.
            if (progress)
                progress();
            const QString invnum = q.value(cInvnum).toString();
            const QDate date = q.value(cInvdate).toDate();
            // Only numbers of exactly ten characters after trimming enter the journal. Any other
            // number is listed as "N:<number>/<dd.MM.yyyy>" for LeftOutWarning.
            if (invnum.trimmed().size() != 10) {
                newLeftOut << QStringLiteral("N:%1/%2").arg(invnum.trimmed(), date.toString(fmt));
                continue;
            }
            TJournalRow r;
            r.id = id++;
            r.vin = person.vin;
            r.period = period;
            r.klon = person.klon;
            r.dantype = q.value(cDantype).toString();
            r.docno = invnum;
            bool ok = false;
            // A number that is not an integer, or ten digits above 2147483647, fails toInt and
            // sorts as 0.
            r.invNumInt = invnum.trimmed().toInt(&ok);
            if (!ok)
                r.invNumInt = 0;
            r.ddate = date.toString(QStringLiteral("dd/MM/yyyy"));
            // Looked up in the book's memory, so no query runs per row.
            book.counterparty(q.value(cCustId).toInt(), &r.knum, &r.kname);
            r.sdelka = q.value(cOsn).toString().left(30);
            const double base = q.value(cBase).toDouble();
            const double dds = q.value(cDds).toDouble();
            const double items = q.value(cItems).toDouble();
            // The base fills ss10 and ss11, and the VAT fills ss20 and ss21, each rounded to
            // cents. ss19 is the difference of the magnitudes, so items -150 with base -100 give
            // 50.
            r.at("ss10") = r.at("ss11") = Round2(base);
            r.at("ss20") = r.at("ss21") = Round2(dds);
            r.at("ss19") = Round2(std::fabs(items) - std::fabs(base));
            newRows.push_back(std::move(r));
        }
    }
    // The register's rows keep their order before the advance invoices among equal numbers.
    std::stable_sort(newRows.begin(), newRows.end(),
                     [](const TJournalRow& a, const TJournalRow& b) { return a.invNumInt < b.invNumInt; });
    rows = std::move(newRows);
    declaration = decl;
    title = newTitle;
    leftOut = newLeftOut;
    nextId_ = id;
}

// Each left-out entry goes on its own line after the heading.
QString LeftOutWarning(const QStringList& leftOut) {
    return QStringLiteral(
               "Документите с номер, различен от 10 знака, не са включени в дневника на продажбите:\n") +
           leftOut.join(QLatin1Char('\n'));
}

// Both conditions must hold, so a zero or negative base, or a rate of zero or below, leaves the
// row alone. Base 100 at rate 20 writes 20.00 into ss20 and ss21 and counts as a change even if
// they already held 20.00.
int AutoCorrectVat(std::vector<TJournalRow>& rows, double rate) {
    int changed = 0;
    for (TJournalRow& r : rows) {
        const double base = r.at("ss11");
        if (base > 0 && base * rate / 100 > 0) {
            r.at("ss21") = r.at("ss20") = Round2(base * rate / 100);
            ++changed;
        }
    }
    return changed;
}

// Zeroes all four amounts of the invoices in the fixed bound range that are invalid with a
// replacement (newinv_id>0), or that are kind 20 and replace an older one. The count is read
// before the commit.
int CorrectInvoices2007(fb::Transaction& write) {
    fb::TransactionGuard guard(write);
    fb::Query q(
        write,
        QStringLiteral("update invoices set amount_items=0, amount_dds=0, amount_total=0, amount_dds_base=0 "
                       "where invdate>=:D1 and invdate<=:D2 and ((isvalid=0 and newinv_id>0) or "
                       "(oldinv_id>0 and viddocid=20))"));
    q.bind(QStringLiteral("D1"), QDate(2007, 1, 1)).bind(QStringLiteral("D2"), QDate(2007, 2, 28));
    q.exec();
    const int n = q.rowsAffected();
    guard.commit();
    return n;
}

// Every row is counted and summed. A counterparty number under seven characters after trimming
// only adds a warning, so kNoPersonNumber, at fifteen characters, never warns.
TExportSums ComputeExportSums(const std::vector<TJournalRow>& rows) {
    TExportSums s;
    for (const TJournalRow& r : rows) {
        ++s.count;
        const QString knum = r.knum.trimmed();
        if (knum.size() < 7)
            s.shortIdWarnings
                << QStringLiteral(
                       "Невалиден идентифицатор на контрагент %1 за док.N:%2/%3\rЩе имате грешки при "
                       "създаването на дневник на продажбите на дискети ")
                       .arg(knum, r.docno.trimmed(), r.ddate.trimmed());
        s.ss10 += r.at("ss10");
        s.ss11 += r.at("ss11");
        s.ss21 += r.at("ss21");
        s.ss19 += r.at("ss19");
    }
    return s;
}

bool VatMismatch(const TExportSums& sums, double rate) {
    // Compared by their whole parts, as the tax authority's check does.
    return std::trunc(sums.ss21) != std::trunc(sums.ss11 * rate / 100);
}

// The computed VAT is shown unrounded, from the same ss11 × rate / 100 that VatMismatch compares.
QString VatMismatchQuestion(const TExportSums& sums, double rate) {
    return QStringLiteral(
               "Регистрирам грешка между ДО на облагаемите доставки със ставка 20% и начислен ДДС! \rМожете "
               "да "
               "изберете с десен клавиш на мишката \"Корекция на дневник на продажбите\".\rДДС по "
               "дневника=%1,"
               "Изчислено ДДС=%2 \rДа запазя ли дневника на продажбите с така регистрираната грешка")
        .arg(FormatSum(sums.ss21), FormatSum(sums.ss11 * rate / 100));
}

// The row count goes to snumber and bnumber is zeroed. The summed VAT fills ds20, ds21 and dr50
// alike, and every ds field not named here keeps what the declaration already held.
void FillDeclarationTotals(TDeclaration& d, const TExportSums& sums) {
    d.snumber = sums.count;
    d.bnumber = 0;
    d.at("ds01") = Round2(sums.ss10);
    d.at("ds20") = d.at("ds21") = d.at("dr50") = Round2(sums.ss21);
    d.at("ds11") = Round2(sums.ss11);
    d.at("ds19") = Round2(sums.ss19);
}

namespace {

// An amount right-aligned in its field; wider than the field it is refused, never cut.
QString Amount(double value, int width, const QString& where) {
    // FormatSum fixes the text. An overwide amount stops the whole export with a message that
    // names the document or the declaration, so the fixed columns never shift.
    const QString text = FormatSum(value);
    if (text.size() > width)
        throw RuleError(
            QStringLiteral("Сумата %1 %2 не се побира в поле от %3 знака. Файловете не са записани.")
                .arg(text, where)
                .arg(width));
    return PadLeft(text, width);
}

// Each line goes through WinToDos before CR LF is appended, so every file is written in that
// encoding.
QByteArray Finish(const QString& line) {
    return WinToDos(line) + QByteArray("\r\n");
}

}  // namespace

// The fixed text fields come first, in the ledger's order, then the 17 amounts in kSsFields order
// at 15 characters each. The number printed is the lineNumber passed in, not r.id. The name and
// the deal text are upper-cased by UpperCyr after padding.
QByteArray SalesLedgerLine(const TJournalRow& r, int lineNumber) {
    const QString where = QStringLiteral("на док.N:%1/%2").arg(r.docno.trimmed(), r.ddate.trimmed());
    QString line = PadRight(r.vin, 15) + PadRight(r.period, 6) + PadRight(r.klon, 4) +
                   PadLeft(QString::number(lineNumber), 15) + PadRight(r.dantype, 2) + PadRight(r.docno, 20) +
                   PadRight(r.ddate, 10) + PadRight(r.knum, 15) + UpperCyr(PadRight(r.kname, 50)) +
                   UpperCyr(PadRight(r.sdelka, 30));
    for (double v : r.ss) line += Amount(v, 15, where);
    return Finish(line);
}

// Every ds amount is 15 wide except dr33, which has 4, so any dr33 whose formatted text is longer
// than four characters throws.
QByteArray DeclarationLine(const TDeclaration& d) {
    const QString where = QStringLiteral("в декларацията");
    QString line = PadRight(d.vin, 15) + PadRight(d.name, 50) + PadRight(d.period, 6) + PadRight(d.face, 50) +
                   PadLeft(QString::number(d.snumber), 15) + PadLeft(QString::number(d.bnumber), 15);
    for (size_t i = 0; i < d.ds.size(); ++i)
        line += Amount(d.ds[i], std::strcmp(kDsFields[i], "dr33") == 0 ? 4 : 15, where);
    return Finish(line);
}

namespace {

// An open failure, a short write and a failed flush all throw the same message, with the native
// path and QFile's error text.
void WriteWhole(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw RuleError(QStringLiteral("Файлът %1 не може да бъде записан: %2")
                            .arg(QDir::toNativeSeparators(path), f.errorString()));
}

}  // namespace

// Lines are numbered from 1 in row order, and the purchase ledger is written as an empty file. The
// files are written sales, purchase, declaration, so a failure on a later file leaves the earlier
// ones already written.
TLedgerFiles WriteLedgerFiles(const QString& folder, const std::vector<TJournalRow>& rows,
                              const TDeclaration& declaration) {
    QByteArray sales;
    int n = 1;
    for (const TJournalRow& r : rows) sales += SalesLedgerLine(r, n++);
    const QByteArray decl = DeclarationLine(declaration);
    const QDir dir(folder);
    TLedgerFiles files{dir.absoluteFilePath(kSalesLedgerFile), dir.absoluteFilePath(kPurchaseLedgerFile),
                       dir.absoluteFilePath(kDeclarationFile)};
    WriteWhole(files.salesLedger, sales);
    WriteWhole(files.purchaseLedger, QByteArray());
    WriteWhole(files.declaration, decl);
    return files;
}

// A destination that is an existing folder gets the source's file name appended. Reading stops at
// the first chunk shorter than 8192 bytes, so a file whose size is a multiple of 8192 ends on a
// final zero-byte read.
void CopyFileChunked(const QString& source, const QString& destination) {
    QString target = QFileInfo(destination).absoluteFilePath();
    if (QFileInfo(target).isDir())
        target = QDir(target).absoluteFilePath(QFileInfo(source).fileName());
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw RuleError(QStringLiteral("Cannot open file %1").arg(source));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw RuleError(QStringLiteral("Cannot create file %1").arg(target));
    constexpr qint64 kChunk = 8192;
    QByteArray buffer(int(kChunk), Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buffer.data(), kChunk);
        if (got < 0)
            throw RuleError(QStringLiteral("Cannot open file %1").arg(source));
        if (got > 0 && out.write(buffer.constData(), got) != got)
            throw RuleError(QStringLiteral("Cannot create file %1").arg(target));
        if (got < kChunk)
            break;
    }
    if (!out.flush())
        throw RuleError(QStringLiteral("Cannot create file %1").arg(target));
}

// before gets only the file name, and each file lands in folder under its own name through
// CopyFileChunked's folder rule. The first failure throws and the remaining files are not copied.
void CopyLedgerFiles(const TLedgerFiles& files, const QString& folder,
                     const std::function<void(const QString&)>& before) {
    for (const QString& path : {files.salesLedger, files.declaration, files.purchaseLedger}) {
        if (before)
            before(QFileInfo(path).fileName());
        CopyFileChunked(path, folder);
    }
}

// Commits any open work and starts again so the form sees current data, then commits once more
// after reading. With no Onr row every column reads empty and counts as null, so klon becomes
// "0000" and representative true. With a row, only a null KLON becomes "0000"; an empty one stays
// empty.
TOnrData ReadOnr(fb::Transaction& read) {
    read.commitIfActive();
    read.start();
    fb::Query q(read, QStringLiteral("Select * from Onr;"));
    q.exec();
    const bool has = q.next();
    auto col = [&](const char* c) { return has ? trimmed(q.value(QString::fromLatin1(c))) : QString(); };
    auto isNull = [&](const char* c) { return !has || q.value(QString::fromLatin1(c)).isNull(); };
    const TOnr& cfg = InstitutionConfig;
    // The settlement name and the address, joined by a space and cut to 50 characters. Used only
    // when ADDRESS is empty.
    const QString defAddress =
        (cfg.REkatteName.trimmed() + QLatin1Char(' ') + cfg.RAddress.trimmed()).left(50);
    TOnrData d;
    d.bulstat = col("BULSTAT");
    d.vin = col("VIN");
    d.name = col("NAME");
    d.klon = isNull("KLON") ? QStringLiteral("0000") : col("KLON");
    d.address = col("ADDRESS");
    d.bPost = col("B_POST");
    d.bName = col("B_NAME");
    d.faceEgn = col("FACEEGN");
    d.face = col("FACE");
    d.phone = col("PHONE");
    d.face1 = col("FACE1");
    d.face2 = col("FACE2");
    d.face3 = col("FACE3");
    d.facePk = col("FACEPK");
    d.faceGrad = col("FACEGRAD");
    d.faceAddr1 = col("FACEADDR1");
    d.faceAddr2 = col("FACEADDR2");
    d.faceAddr3 = col("FACEADDR3");
    // A null FL_PREDS, or "R", means a representative; any other value means a proxy.
    d.representative = isNull("FL_PREDS") || col("FL_PREDS") == QLatin1String("R");
    // A null column and an empty box take the configuration's value alike.
    if (d.bulstat.isEmpty())
        d.bulstat = cfg.RBulstat.trimmed();
    if (d.vin.isEmpty())
        d.vin = cfg.RDnom.trimmed();
    if (d.name.isEmpty())
        d.name = cfg.RInstitution.trimmed().left(50);
    if (d.address.isEmpty())
        d.address = defAddress;
    read.commitIfActive();
    return d;
}

// Fields are checked in the array's order and the first blank one decides the message, so the user
// sees one problem at a time. klon, phone, faceAddr2 and faceAddr3 may stay blank. Bulstat and EGN
// are validated only once every required field is filled.
QString CheckOnr(const TOnrData& d) {
    const std::pair<const QString*, const char*> required[] = {
        {&d.bulstat, "Не сте въвели Булстат на регистрираното лице"},
        {&d.vin, "Не сте въвели ДДС номер на регистрираното лице"},
        {&d.name, "Не сте въвели наименование на регистрираното лице"},
        {&d.address, "Не сте въвели адрес за кореспонденция с регистрираното лице"},
        {&d.bPost, "Не сте въвели длъжност за СД за ЗДДС"},
        {&d.bName, "Не сте въвели представляващ за СД за ЗДДС"},
        {&d.faceEgn, "Не сте въвели Егн на подаващия данните"},
        {&d.face, "Не сте въвели името на подаващия данните"},
        {&d.face1, "Не сте въвели Името по документи за самоличност на подаващия данните"},
        {&d.face2, "Не сте въвели презимето по документи за самоличност на подаващия данните"},
        {&d.face3, "Не сте въвели фамилията по документи за самоличност на подаващия данните"},
        {&d.facePk,
         "Не сте въвели пощенски код на населеното място по документи за самоличност на подаващия данните"},
        {&d.faceGrad, "Не сте въвели населено място по документи за самоличност на подаващия данните"},
        {&d.faceAddr1, "Не сте въвели адресни данни по документи за самоличност на подаващия данните"},
    };
    for (const auto& [value, message] : required)
        if (value->trimmed().isEmpty())
            return QString::fromUtf8(message);
    if (!CheckBulstat(d.bulstat.trimmed()))
        return QStringLiteral("Въведеният от Вас Булстат не е верен");
    if (!CheckEGN(d.faceEgn.trimmed()))
        return QStringLiteral("Въведеното от Вас ЕГН на лицето подаващо данните не е вярно!");
    return {};
}

// Every value is bound trimmed. The update has no condition, so it writes every Onr row. It also
// sets IsSet to 1, which passes build's Onr check, and clears fl_obst and Period.
void SaveOnr(fb::Transaction& write, const TOnrData& d) {
    const QString refusal = CheckOnr(d);
    if (!refusal.isEmpty())
        throw RuleError(refusal);
    fb::TransactionGuard guard(write);
    fb::Query q(
        write,
        QStringLiteral(
            "update Onr set Bulstat=:Bulstat, VIn=:VIn, Name=:Name, Klon=:Klon, Address=:Address, "
            "b_post=:b_post, b_name=:b_name, FaceEgn=:FaceEgn, Face=:Face, phone=:phone, Face1=:Face1, "
            "Face2=:Face2, Face3=:Face3, Facepk=:Facepk, Facegrad=:Facegrad, Faceaddr1=:Faceaddr1, "
            "Faceaddr2=:Faceaddr2, Faceaddr3=:Faceaddr3, fl_preds=:fl_preds, fl_obst='', Period='', "
            "IsSet=1"));
    auto t = [](const QString& s) { return fb::Value(s.trimmed()); };
    q.bind(QStringLiteral("Bulstat"), t(d.bulstat))
        .bind(QStringLiteral("VIn"), t(d.vin))
        .bind(QStringLiteral("Name"), t(d.name))
        .bind(QStringLiteral("Klon"), t(d.klon))
        .bind(QStringLiteral("Address"), t(d.address))
        .bind(QStringLiteral("b_post"), t(d.bPost))
        .bind(QStringLiteral("b_name"), t(d.bName))
        .bind(QStringLiteral("FaceEgn"), t(d.faceEgn))
        .bind(QStringLiteral("Face"), t(d.face))
        .bind(QStringLiteral("phone"), t(d.phone))
        .bind(QStringLiteral("Face1"), t(d.face1))
        .bind(QStringLiteral("Face2"), t(d.face2))
        .bind(QStringLiteral("Face3"), t(d.face3))
        .bind(QStringLiteral("Facepk"), t(d.facePk))
        .bind(QStringLiteral("Facegrad"), t(d.faceGrad))
        .bind(QStringLiteral("Faceaddr1"), t(d.faceAddr1))
        .bind(QStringLiteral("Faceaddr2"), t(d.faceAddr2))
        .bind(QStringLiteral("Faceaddr3"), t(d.faceAddr3))
        .bind(QStringLiteral("fl_preds"), QString::fromLatin1(d.representative ? "R" : "A"));
    q.exec();
    guard.commit();
}

}  // namespace salesjournal
