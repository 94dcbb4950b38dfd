#pragma once
// Kinds of partidas and the partidas of an account as the ledger's windows keep them:
// saving and removing kinds, removing partidas, the statements of the balances window,
// the rows of the formats window and its text export. The windows of frmkindpart.h and
// frmparts.h only collect the input and show the results.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

// The number of the service kind of partida, which is neither edited nor removed.
extern const QString kServiceKindNum;

// The number a new kind gets from the text typed: read as an integer (0 when it is not
// a number); 0 to 9 become "0" and the digit, 10 to 99 stay as they are.
QString KindPartNumber(const QString& typed);

struct TKindPart {
    int id = 0;
    QString num;
    QString name;
};

class TKindPartRules {
  public:
    // read: the transaction a kind is read in; write: the one every change runs and commits in.
    TKindPartRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    // The register's list: commits its own read transaction and reads every kind by id.
    static void LoadList(fb::Transaction& own, grid::RowModel& rows);

    // One kind; none when it does not exist.
    std::optional<TKindPart> Read(int id);

    // "Добре" of the kind dialog: id 0 inserts a new kind under the number typed, another
    // id changes only the name. False after a warning (nothing written); a database
    // error rolls back and is passed on.
    bool Save(int id, const QString& typedNum, const QString& name);

    // "Ред.": the right and the service kind. True when the kind may be edited.
    static bool MayEdit(const QString& num);
    // "Трие": the right, the service kind, the confirmation, the removal. True when removed.
    bool Remove(const TKindPart& kind);

  private:
    fb::Transaction& read_;
    fb::Transaction& write_;
};

// The account whose partidas the partidas window lists.
struct TPartAccount {
    int code = 0;
    QString sins;
    QString subAns;
    int isAutoGen = 0;
};

class TPartidaRules {
  public:
    // read: a read-committed transaction the tests read in; write: the data module's trWrite.
    TPartidaRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    std::optional<TPartAccount> ReadAccount(int code);
    // The top panel of the partidas window.
    static QString AccountCaption(const TPartAccount& account);
    // The list of the window: commits its own read transaction and reads the partidas
    // of the account by person number.
    static void LoadList(fb::Transaction& own, grid::RowModel& rows, int codeAns);

    // "New" and "Edit": the partidas of an account whose partidas the program opens by
    // itself are kept only by the program. True when the list may just be re-read.
    static bool MayCreate(const TPartAccount& account);
    static bool MayEdit(const TPartAccount& account);

    // "Remove": the database's test, the confirmation and the removal of the partida of the
    // installation's office. True when removed; a database error rolls back and is shown,
    // and not passed on.
    bool Remove(int codeAns, int partId, const QString& name);

    // The balances buttons: false (after the warning) while the account has no partidas.
    static bool MayShowBalances(int partidaCount);

  private:
    fb::Transaction& read_;
    fb::Transaction& write_;
};

// The statement and caption of the balances window: every partida of the account
// (partida id 0) or one partida. The statement takes :rOnr, :p2 and, for one, :p3.
struct TPartidaBalancesQuery {
    QString caption;
    QString sql;
};
TPartidaBalancesQuery PartidaBalancesQuery(int partId);
// Opens the balances of the installation's office in the transaction.
void LoadPartidaBalances(fb::Transaction& own, grid::RowModel& rows, int codeAns, int partId);

// The rows of the formats window: the field, its coding and its explanation.
struct TPartidaFormat {
    QString field;
    QString coding;
    QString explanation;
};
const std::vector<TPartidaFormat>& PartidaFormats();

// A report-style list as text: the columns' captions and pixel widths and the rows, each
// the item's caption followed by its sub-items.
struct TListColumn {
    QString caption;
    int pixelWidth = 0;
};
QStringList ListViewLines(const std::vector<TListColumn>& columns, const std::vector<QStringList>& rows);
// Writes the lines to a file (Windows-1251, CR LF), replacing it. False when it cannot be written.
bool WriteTextLines(const QString& fileName, const QStringList& lines);
