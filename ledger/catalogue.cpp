/*
 * Maps DefCont rows into TDefContItem values and keeps the catalogue of these items: the price for
 * a service speed, expiry, the list loaded into a grid, single reads, saving and removal. Reads go
 * through the read transaction; Save and Remove each run in the write transaction under a guard
 * that is committed only after every check passes and rolled back before any warning. Remove asks
 * twice whether posted documents in Oper or Norders name the item, once before asking the user and
 * once inside the removal transaction.
 */
#include "ledger/catalogue.h"

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"

// The full list is ordered by rid; the per-account list binds the account code and orders by Rans,
// then rid.
const QString kDefContListSql = QStringLiteral("Select * from PdefCont order by rid");
const QString kDefContAccountListSql =
    QStringLiteral("Select * from PdefCont where Rcodeans=:Rcodeans Order by Rans,rid");

// Takes a column reader rather than a query, so any source that returns a QVariant by column name
// can be mapped; Read passes the current row of its query.
TDefContItem DefContItemFrom(const std::function<QVariant(const QString& column)>& column) {
    TDefContItem d;
    d.id = column(QStringLiteral("ID")).toInt();
    d.codeAns = column(QStringLiteral("CODEANS")).toInt();
    const QVariant article = column(QStringLiteral("ARTICLE_ID"));
    // A null ARTICLE_ID becomes -1, which Save refuses as an article not chosen.
    d.articleId = article.isNull() ? -1 : article.toInt();
    d.name = column(QStringLiteral("NAME")).toString();
    d.part = column(QStringLiteral("PART")).toString();
    d.price = column(QStringLiteral("PRICE")).toDouble();
    d.priceHigh = column(QStringLiteral("PRICE_HIGH")).toDouble();
    d.priceExpress = column(QStringLiteral("PRICE_EXPRESS")).toDouble();
    d.ddsDeal = column(QStringLiteral("DDSDEAL")).toInt();
    d.hasExpiredDate = column(QStringLiteral("HASEXPIREDDATE")).toInt() == 1;
    d.fromDate = column(QStringLiteral("FROMDATE")).toDateTime();
    d.toDate = column(QStringLiteral("TODATE")).toDateTime();
    d.hasAmount = column(QStringLiteral("HASAMOUNT")).toInt() == 1;
    d.amount = column(QStringLiteral("AMOUNT")).toDouble();
    // inUse holds when PART_ID is 0 or above; Save writes 0 for true and -1 for false, so the flag
    // survives a round trip.
    d.inUse = column(QStringLiteral("PART_ID")).toInt() > -1;
    return d;
}

// Fast takes PRICE_HIGH, Express PRICE_EXPRESS, and Normal falls through to PRICE; each is passed
// through Round2.
double DefContPrice(const TDefContItem& item, ServiceSpeed speed) {
    switch (speed) {
        case ServiceSpeed::Fast:
            return Round2(item.priceHigh);
        case ServiceSpeed::Express:
            return Round2(item.priceExpress);
        case ServiceSpeed::Normal:
            break;
    }
    return Round2(item.price);
}

bool DefContExpired(const TDefContItem& item, const QDateTime& now) {
    // Expired only when the flag is set and TODATE is valid and earlier than now; without the flag
    // a past TODATE counts for nothing.
    return item.hasExpiredDate && item.toDate.isValid() && item.toDate < now;
}

QDateTime DefContMoment(const QDate& date, const QTime& time) {
    // Drops seconds and milliseconds: 10:15:42.500 on a date becomes 10:15:00.000 on that date.
    return QDateTime(date, QTime(time.hour(), time.minute()));
}

void TDefContRules::LoadList(fb::Transaction& own, grid::RowModel& rows, std::optional<int> codeAns) {
    own.commitIfActive();
    own.start();
    // With an account code the filtered list is used and its parameter bound; without one every
    // row is listed. Any open work of own is committed before the new start.
    fb::Query q(own, codeAns ? kDefContAccountListSql : kDefContListSql);
    if (codeAns)
        q.bind(QStringLiteral("Rcodeans"), *codeAns);
    q.exec();
    rows.load(q);
}

std::optional<TDefContItem> TDefContRules::Read(int id) {
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select * from DefCont where id=:pId;"));
    q.bind(QStringLiteral("pId"), id);
    q.exec();
    if (!q.next())
        return std::nullopt;
    return DefContItemFrom([&q](const QString& c) { return q.value(c).toVariant(); });
}

// The account's Har, or none when no account has that code.
std::optional<int> TDefContRules::AccountHar(int code) {
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select Har from Ans Where Code=:code;"));
    q.bind(QStringLiteral("code"), code);
    q.exec();
    if (!q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

bool TDefContRules::Save(int id, const TDefContItem& in) {
    fb::TransactionGuard guard(write_);
    // The account is read in the saving transaction: one removed or changed at another desk
    // since the dialog listed it is not taken.
    std::optional<int> har;
    // A code of 0 or below skips the lookup, so har stays empty and the save is refused below as
    // no account chosen.
    if (in.codeAns > 0) {
        fb::Query acc(write_, QStringLiteral("Select Har from Ans Where Code=:code;"));
        acc.bind(QStringLiteral("code"), in.codeAns);
        acc.exec();
        if (acc.next())
            har = acc.value(0).toInt();
    }
    auto refuse = [&guard](const QString& text) {
        guard.rollback();
        ShowWarning(text);
        return false;
    };
    // Only accounts whose Har is 0 are accepted; the checks then run in the order account, name,
    // article, prices, and the first failure ends the save.
    if (har && *har != 0)
        return refuse(
            QStringLiteral("Предвидено е създаване на контировки само за сметки с характер \"Пасивни\""));
    if (!har)
        return refuse(QStringLiteral("Не сте избрали сметка за контировката"));
    const QString name = in.name.trimmed();
    if (name.isEmpty())
        return refuse(QStringLiteral("Въведете име на контировката"));
    if (in.articleId < 0)
        return refuse(QStringLiteral("Изберете предмет на контировката"));
    // The fast and express prices are unit prices too: a negative one would make a negative row.
    if (Round2(in.price) < 0 || Round2(in.priceHigh) < 0 || Round2(in.priceExpress) < 0)
        return refuse(QStringLiteral(
            "Не разбирам, какво означават за Вас суми с отрицателен знак като единична цена! Обадете "
            "се на Автора,като го установите"));

    const QString columns = QStringLiteral(
        "ARTICLE_ID=:ARTICLE_ID,KINDPART_ID=0,CODEANS=:CODEANS,ONR=:ONR,PART_ID=:PART_ID,NAME=:NAME,"
        "PART=:PART,PRICE=:PRICE,PRICE_HIGH=:PRICE_HIGH,PRICE_EXPRESS=:PRICE_EXPRESS,DDSDEAL=:DDSDEAL,"
        "HASEXPIREDDATE=:HASEXPIREDDATE,FROMDATE=:FROMDATE,TODATE=:TODATE,HASAMOUNT=:HASAMOUNT,"
        "AMOUNT=:AMOUNT");
    try {
        // An id of 0 inserts a new row; any other id updates that row with the same columns, and
        // KINDPART_ID is always written as 0.
        const QString sql =
            id == 0
                ? QStringLiteral(
                      "Insert into "
                      "DefCont(ARTICLE_ID,KINDPART_ID,CODEANS,ONR,PART_ID,NAME,PART,PRICE,PRICE_HIGH,"
                      "PRICE_EXPRESS,DDSDEAL,HASEXPIREDDATE,FROMDATE,TODATE,HASAMOUNT,AMOUNT) "
                      "values(:ARTICLE_ID,"
                      "0,:CODEANS,:ONR,:PART_ID,:NAME,:PART,:PRICE,:PRICE_HIGH,:PRICE_EXPRESS,:DDSDEAL,"
                      ":HASEXPIREDDATE,:FROMDATE,:TODATE,:HASAMOUNT,:AMOUNT)")
                : QString(QStringLiteral("Update DefCont set ") + columns + QStringLiteral(" where id=:pId"));
        fb::Query q(write_, sql);
        // ONR comes from InstitutionConfig.RRemoteLocationId, not from the item; DDSDEAL is stored
        // as 1 only when it is exactly 1 and as 0 otherwise; the prices are written rounded, the
        // amount as given.
        q.bind(QStringLiteral("ARTICLE_ID"), in.articleId)
            .bind(QStringLiteral("CODEANS"), in.codeAns)
            .bind(QStringLiteral("ONR"), InstitutionConfig.RRemoteLocationId)
            .bind(QStringLiteral("PART_ID"), in.inUse ? 0 : -1)
            .bind(QStringLiteral("NAME"), name)
            .bind(QStringLiteral("PART"), in.part.trimmed())
            .bind(QStringLiteral("PRICE"), Round2(in.price))
            .bind(QStringLiteral("PRICE_HIGH"), Round2(in.priceHigh))
            .bind(QStringLiteral("PRICE_EXPRESS"), Round2(in.priceExpress))
            .bind(QStringLiteral("DDSDEAL"), in.ddsDeal == 1 ? 1 : 0)
            .bind(QStringLiteral("HASEXPIREDDATE"), in.hasExpiredDate ? 1 : 0)
            .bind(QStringLiteral("FROMDATE"), DefContMoment(in.fromDate.date(), in.fromDate.time()))
            .bind(QStringLiteral("TODATE"), DefContMoment(in.toDate.date(), in.toDate.time()))
            .bind(QStringLiteral("HASAMOUNT"), in.hasAmount ? 1 : 0)
            .bind(QStringLiteral("AMOUNT"), in.amount);
        if (id != 0)
            q.bind(QStringLiteral("pId"), id);
        q.exec();
        // Removed meanwhile at another desk: nothing was saved, and the user must know.
        if (id != 0 && q.rowsAffected() == 0)
            return refuse(QStringLiteral("Контировката вече не съществува"));
        guard.commit();
    } catch (const fb::Error& e) {
        // A database error is rolled back, shown and logged, then rethrown to the caller.
        guard.rollback();
        const QString text = QStringLiteral("Грешка при добавяне на контировка ") + e.message();
        ShowError(text);
        WriteLog(text);
        throw;
    }
    return true;
}

bool TDefContRules::NamedByDocuments(fb::Transaction& tr, int id) {
    tr.ensureStarted();
    // Rdb$Database holds a single row, so the select returns a row exactly when Oper or Norders
    // has a DefKont equal to the id, and next() reports that.
    fb::Query q(tr, QStringLiteral("Select 1 from Rdb$Database where exists (Select 1 from Oper where "
                                   "DefKont=:Id) or exists (Select 1 from Norders where DefKont=:Id)"));
    q.bind(QStringLiteral("Id"), id);
    q.exec();
    return q.next();
}

bool TDefContRules::Remove(int id) {
    // The fee reports list the operations under their catalogue item: an item that posted
    // documents name must stay, or its operations would drop out of them.
    const QString inUse = QStringLiteral(
        "Контировката е използвана в осчетоводени документи и не се разрешава премахването и!");
    // Checked first in the read transaction, so the user is not asked to confirm a removal that
    // would be refused.
    if (NamedByDocuments(read_, id)) {
        ShowWarning(inUse);
        return false;
    }
    if (!ConfirmYesNo(QStringLiteral("Потвърдете премахването на контировката")))
        return false;
    fb::TransactionGuard guard(write_);
    // Again inside the removal: another desk may have posted the item since.
    if (NamedByDocuments(write_, id)) {
        guard.rollback();
        ShowWarning(inUse);
        return false;
    }
    fb::Query del(write_, QStringLiteral("Delete from defCont where id=:pId;"));
    del.bind(QStringLiteral("pId"), id);
    del.exec();
    guard.commit();
    return true;
}
