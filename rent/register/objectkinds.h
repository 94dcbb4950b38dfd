#pragma once
// The small registers that describe an object let for rent: streets, kinds of object, kinds
// of activity and the subjects of activity under each kind. Reading, saving and removing
// with the messages the user sees; the windows are in frmobjectkinds.h.

#include <QString>
#include <optional>

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

// ---------------------------------------------------------------- streets

// The street's full name: prefix, a blank and the name, the name in double quotes when
// asked; both trimmed and the whole trimmed.
QString StreetFullName(const QString& prefix, const QString& name, bool quoted);
// The street name as it may be typed: without double quotes and apostrophes.
QString StreetNameTyped(const QString& text);

struct TStreet {
    QString prefix;
    QString name;
};

class TStreetRules {
  public:
    explicit TStreetRules(fb::Transaction& write) : write_(write) {}

    // Every street by its name; the own transaction is committed before the list is read again.
    static void LoadList(fb::Transaction& own, grid::RowModel& rows);
    static std::optional<TStreet> Read(fb::Transaction& tr, int id);
    // "Добре": nothing while the prefix is empty; a full name longer than 35 characters is
    // refused with a message. Inserts a new street (id 0) or updates one. The id saved, 0
    // when nothing was written.
    int Save(int id, const TStreet& street, bool quoted);
    // The confirmation; a street that objects stand on is kept. True when removed.
    bool Remove(int id, const QString& fullName);
    // The first row whose stored name begins with the upper-cased text (compared as stored);
    // -1 when none.
    static int Find(const grid::RowModel& rows, const QString& text);

  private:
    fb::Transaction& write_;
};

// ---------------------------------------------------------------- kinds of object and of activity

// One of the two lists of names that objects refer to by id; row 0 is a service row.
struct TKindTable {
    const char* table;
    const char* listSql;
    const char* prompt;       // caption and prompt of the input box
    int nameLength;           // what the column holds
    const char* usedSql;      // an object that refers to :pid
    const char* usedRefusal;  // the refusal while one does
};
extern const TKindTable kKindEstateTable;
extern const TKindTable kActivityKindTable;

class TKindRules {
  public:
    TKindRules(const TKindTable& table, fb::Transaction& write) : t_(table), write_(write) {}

    void LoadList(fb::Transaction& own, grid::RowModel& rows) const;
    // A new row with the first characters the column holds; 0 (nothing written) for an empty text.
    int Add(const QString& text);
    // The row's new name, cut the same way; false for an empty text.
    bool Rename(int id, const QString& text);
    // "Редакция" and "Премахни": the rights (otherwise the warning).
    static bool MayModify();
    // "Премахни": the service row, the right, a row that objects refer to, the
    // confirmation. True when removed.
    bool Remove(int id, const QString& name);

  private:
    const TKindTable& t_;
    fb::Transaction& write_;
};

// ---------------------------------------------------------------- subjects of activity

class TActivitySubjectRules {
  public:
    explicit TActivitySubjectRules(fb::Transaction& write) : write_(write) {}

    // The subjects of a kind of activity (none while no kind is chosen, kind < 0).
    static void LoadList(fb::Transaction& own, grid::RowModel& rows, int kindId);
    // "Добре": a kind and a name are needed (otherwise the message). Inserts a new subject
    // (id 0) or updates both columns of one. The id saved, 0 when refused.
    int Save(int id, int kindId, const QString& name);
    // The confirmation; a subject that objects are used for is kept. True when removed.
    bool Remove(int id, const QString& name);

  private:
    fb::Transaction& write_;
};
