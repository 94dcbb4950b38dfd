#pragma once
// The catalogue of fees and services "Контировки ": saving and removing items with the
// messages the user sees, the register's list, and what a sale of an item may use (its
// price for a speed of service, its validity, its remaining stock). The windows of
// frmdefcont.h and the invoice row dialog only collect the input and show the results.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

// Widest item name the DEFCONT column holds.
constexpr int kDefContNameWidth = 40;
constexpr int kDefContPartWidth = 40;

// Speed of a service, which chooses the item's price.
enum class ServiceSpeed { Normal = 0, Fast = 1, Express = 2 };

struct TDefContItem {
    int id = 0;
    int codeAns = 0;     // revenue account (Ans.CODE); 0: none chosen
    int articleId = -1;  // subject (Article.ID); -1: none chosen
    QString name;
    QString part;  // additional description, "Бележки"
    double price = 0, priceHigh = 0, priceExpress = 0;
    int ddsDeal = 0;  // 0 exempt, 1 taxable
    bool hasExpiredDate = false;
    QDateTime fromDate, toDate;
    bool hasAmount = false;
    double amount = 0;  // remaining quantity of a limited item
    bool inUse = true;  // "Употреба"; an item out of use is offered to no invoice
};

// An item from a DefCont row, each column given by a reader of the column's value.
TDefContItem DefContItemFrom(const std::function<QVariant(const QString& column)>& column);

// The price of the item for the speed, Round2.
double DefContPrice(const TDefContItem& item, ServiceSpeed speed);
// True when the item has a validity period whose end lies before the moment.
bool DefContExpired(const TDefContItem& item, const QDateTime& now);
// A moment as the item keeps it: the day, the hour and the minute (seconds dropped).
QDateTime DefContMoment(const QDate& date, const QTime& time);

// The register's lists: every item, or the items of one account.
extern const QString kDefContListSql;
extern const QString kDefContAccountListSql;  // takes :Rcodeans

class TDefContRules {
  public:
    // read: the transaction checks read in; write: the one every change runs and commits in
    // (the data module's trWrite).
    TDefContRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    // The register's list: commits its own read transaction and reads every item by number,
    // or, with an account, that account's items by account and number.
    static void LoadList(fb::Transaction& own, grid::RowModel& rows, std::optional<int> codeAns = {});

    // One item; none when it does not exist.
    std::optional<TDefContItem> Read(int id);
    // The character of an account (Ans.HAR); none when the account does not exist.
    std::optional<int> AccountHar(int code);

    // "Добре" of the item dialog: id 0 inserts a new item, another id rewrites that one.
    // The checks in order, each a warning with nothing written; names are trimmed, prices
    // rounded, the moments kept to the minute. True when saved. A database error rolls
    // back, is shown and logged, and is passed on.
    bool Save(int id, const TDefContItem& in);

    // "Трие": an item that posted documents name stays; otherwise the confirmation and the
    // removal. True when removed; a database error rolls back and is passed on.
    bool Remove(int id);

  private:
    bool NamedByDocuments(fb::Transaction& tr, int id);

    fb::Transaction& read_;
    fb::Transaction& write_;
};
