#pragma once
// The BIN register (budget identification numbers with their paragraph): reading,
// saving and removing rows of Bines, with the messages the user sees.

#include <QString>
#include <optional>

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

struct TBinRow {
    QString BIN;
    QString PARBIN;  // "§"
    QString NAME;
    QString PAR;  // "Параграф"
};

// The value "§" takes when a key is pressed in the "БИН" field, from the field's text
// before the key is added: its 5th and 6th characters once it holds more than 6.
std::optional<QString> BinParagraphOnKey(const QString& fieldText);

class TBinRules {
  public:
    // read: the transaction a BIN is read in (the data module's trRead);
    // write: the one every change runs and commits in (the data module's trWrite).
    TBinRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    // The register's list: commits its own read transaction and reads every BIN by number.
    static void LoadList(fb::Transaction& own, grid::RowModel& rows);

    // One BIN, the paragraphs trimmed; none when it does not exist.
    std::optional<TBinRow> Read(const QString& bin);

    // "Добре" of the BIN dialog. A new BIN is inserted with the trimmed values, an existing
    // one has only its name and "Параграф" changed. False after a warning (nothing written);
    // a database error rolls the write transaction back and is passed on.
    bool Save(const TBinRow& row, bool isNew);

    // "Ред.": whether the employee may edit (otherwise the information box).
    static bool MayModify();

    // "Трие": the right, the confirmation, the removal. True when removed.
    bool Remove(const QString& bin, const QString& name);

  private:
    fb::Transaction& read_;
    fb::Transaction& write_;
};
