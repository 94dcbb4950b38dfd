#pragma once
// The person search in a penalty database: the statements of the five search types (every text
// bound, never composed into the statement), the record of a found person, the search thread
// with its own connection, and the link of the found person to a local person.

#include <QMetaType>
#include <QString>
#include <QThread>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/data/penaltykind.h"
#include "penalties/penaltymodel.h"
#include "platform/fb/database.h"
#include "platform/fb/value.h"

namespace fb {
class Query;
class Transaction;
}  // namespace fb

namespace penalty {

// The search types in the order of their list.
enum class SearchType { Egn = 0, Bulstat = 1, Name = 2, Decree = 3, Act = 4 };
QStringList SearchTypeTexts();

namespace texts {
inline const QString kThinking = QStringLiteral("Мисля...");
inline const QString kIntranet = QStringLiteral("Local intranet");
inline const QString kFound = QStringLiteral("%1  намерени");
inline const QString kNoDatabase = QStringLiteral("Неразпозната отдалечена база данни за търсене на лицето.");
inline const QString kNoKind =
    QStringLiteral("Не сте избрали критерии за търсене! [Определя достъп до отдалечена база данни]");
inline const QString kClickAgain = QStringLiteral("Моля кликнете върху избраното лице отново");
inline const QString kDigitsOnly = QStringLiteral("Номерът на НП или АКТ се търси само с цифри");
inline const QString kNoNumbersOf21 =
    QStringLiteral("В базата данни на този вид не се търси по номер на НП или АКТ");
inline const QString kKindNotLinked = QStringLiteral(
    "Лицата се свързват само с видовете глоби от 20 до 24. Изберете друг вид или уведомете "
    "администратора на системата.");
}  // namespace texts

// A person found in a penalty database.
struct TSrchCust {
    int Id = 0;        // the person's id in the penalty database
    int CustType = 0;  // 2 is kept as 3
    int RVid = 0;
    QString Egn, Bulstat, Name, RegionCode, NasmeCode, Addr;
    // The texts of the list row, as read.
    QString rowEgn, rowBulstat, rowName;
};

// The connection of a search: the chosen kind's database with the kind's own login.
struct TMYDB {
    fb::ConnectParams params;
    bool chosen = false;
    int kindId = 0;
    void Choose(const TPenaltyKind& kind);
    void Clear();
};

// One search: the statement with its bound values, and the shape of its rows.
struct TSearchStatement {
    QString sql;
    std::vector<std::pair<QString, fb::Value>> binds;
    bool schemaOf21 = false;
};

// The statement of a search, or the refusal text (a number search with a text that is no number,
// a number search on kind 21 of model 0). `text` as typed: it is trimmed here, and a name is
// upper-cased and becomes a pattern of names beginning with it, or containing it when `anywhere`.
std::optional<TSearchStatement> SearchStatement(const TPenaltyModel& model, int kindId, SearchType type,
                                                const QString& text, bool anywhere, QString* refusal);

// A person's address in a database with a register of streets: the street's name, then the
// address, unless the address was entered with that street in it already.
QString StreetAddress(const QString& street, const QString& address);

// The record of the current row of a search.
TSrchCust ReadSrchCust(const TPenaltyModel& model, const fb::Query& q, bool schemaOf21);

// The search thread: its own connection to the penalty database, opened on the creating thread
// (fb::Error when it cannot), and one statement. Every row reaches the window through
// `rowFound`, which the window connects blocking-queued so that the thread never runs ahead of
// what the window has shown; `Stop` ends it at the next row.
class TChildThread : public QThread {
    Q_OBJECT
  public:
    TChildThread(const fb::ConnectParams& params, TPenaltyModel model, TSearchStatement statement,
                 QObject* owner = nullptr);
    ~TChildThread() override;

    void Stop() { stop_ = true; }
    // 0 when it ran to its end, -1 when it stopped on request.
    int result() const { return result_; }

  signals:
    void rowFound(const penalty::TSrchCust& row);
    void searchFailed(const QString& text);
    void searchEnded(int result);

  protected:
    void run() override;

  private:
    fb::Database db_;
    TPenaltyModel model_;
    TSearchStatement statement_;
    std::atomic<bool> stop_{false};
    int result_ = 0;
};

// ---------------------------------------------------------------- the local person

// The local person linked to the penalty person of the kind (Customers.C<kind>); 0 when none.
int FindCustByPenaltyId(fb::Transaction& tr, int kindId, int penaltyPersonId);
// Links the local person to the penalty person of the kind unless it is linked already.
void LinkCustToPenaltyId(fb::Transaction& tr, int kindId, int penaltyPersonId, int localCustId);

// The choice of a found person, in one write transaction: the local person already linked to
// it, else the one with the same EGN and BULSTAT (never by blank identifiers), else a new local
// person; the link is written when missing. The local person's id. RuleError for a kind
// without a column of links.
int LinkFoundPerson(fb::Transaction& tr, int kindId, const TSrchCust& found, const QString& onr);

}  // namespace penalty

Q_DECLARE_METATYPE(penalty::TSrchCust)
