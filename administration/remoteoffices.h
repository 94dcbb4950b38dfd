#pragma once
// The remote offices of the enterprise (Rml): "00" is the central office, which is neither
// edited nor removed. The rules and the messages the user sees; the windows are in frmrmlf.h.

#include <QString>
#include <optional>

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

namespace admin {

// The central office's id.
inline const QString kCentralOfficeId = QStringLiteral("00");

// What the office id field takes: digits and blanks, two at most.
QString OfficeIdText(const QString& typed);

class TRemoteOfficeRules {
  public:
    // read: committed after each read; write: every change is committed in it at once, so
    // no office is lost when the program ends without closing its database.
    TRemoteOfficeRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    // Every office by id, the central one included.
    void LoadList(grid::RowModel& rows);
    // The stored name of an office; none when there is no such office.
    std::optional<QString> ReadName(const QString& id);
    // "Добре" of the editor: a new office (isNew) by its id and name as typed, or the new name
    // of an existing one. True when written.
    bool Save(bool isNew, const QString& id, const QString& name);
    // "Редакция": false, with the warning, for the central office.
    static bool MayEdit(const QString& id);
    // "Премахни": refused for the central office; after the confirmation the office is
    // removed and the removal logged. True when removed.
    bool Remove(const QString& id, const QString& name);

  private:
    fb::Transaction& read_;
    fb::Transaction& write_;
};

}  // namespace admin
