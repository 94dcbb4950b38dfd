#pragma once
// The chart of accounts: opening, editing and removing accounts, the sales-journal
// mark and the register's filter, with the messages the user sees. The windows of
// frmsmp.h only collect the input and show the results.

#include <QString>
#include <optional>

namespace fb {
class Transaction;
}

// Characters of an account (Ans.HAR).
constexpr int kHarPassive = 0;
constexpr int kHarActive = 1;
constexpr int kHarActivePassive = 2;
// Levels of an account (Ans.ACCSTATE): synthetic, or analytic (kept by partidas).
constexpr int kLevelSynthetic = 0;
constexpr int kLevelAnalytic = 1;

// The register's statement when it is first shown, and after a cancelled filter.
extern const QString kChartFirstSql;
extern const QString kChartAllSql;

// The short text of a character in the register: "П", "А", "А/П".
QString HarShortText(int har);

// The input of the account dialogs.
struct TAccountInput {
    QString sins;    // synthetic account
    QString subAns;  // sub-account
    QString name;
    int har = -1;  // -1: no character chosen
    int level = kLevelSynthetic;
    int partId = -1;   // kind of partida (KindPart.ID); 0 or less: none chosen
    double debit = 0;  // opening balances
    double credit = 0;
    QString bin;
    QString binPar;
    bool autoGen = false;  // the check box as ticked (counts only while it is enabled)
    QString ansExternal;
};

// Which fields of the account dialog are enabled, from level, character and kind.
struct TAccountFieldState {
    bool kindEnabled = false;
    bool debitEnabled = false;
    bool creditEnabled = false;
    bool autoGenEnabled = false;
};
TAccountFieldState AccountFieldState(int level, int har, bool kindChosen);
// The caption of the check box of automatic partida accounts.
QString AutoGenCaption(bool ticked);
// The value "Параграф" takes when a key is pressed in the account's "БИН:" field, from
// the field's text before the key is added: its 5th and 6th characters once it holds more than 8.
std::optional<QString> AccountBinParagraphOnKey(const QString& fieldText);

// The register's filter: the statement (with the parameter RHAR when a character is
// chosen) and the caption shown above the grid.
struct TChartFilter {
    QString sql = kChartFirstSql;
    QString caption;
    std::optional<int> har;  // bound to :RHAR
};
enum class BalanceFilter { Any = 0, NonZero = 1, Zero = 2 };
// The filter "Добре" builds; har -1 when no character is chosen.
TChartFilter BuildChartFilter(int har, const QString& harName, BalanceFilter balances);

// The current row of the register, as removal and the sales-journal mark need it.
struct TSmpRow {
    int code = 0;
    QString onr;
    QString ans;
    double nDebit = 0;
    double nKredit = 0;
    int sellReportEx = 0;
};

class TAccountRules {
  public:
    // read: a read-committed transaction the checks read in; write: the one every
    // change runs and commits in (the data module's trWrite).
    TAccountRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    // "Запис" of a new account: the checks in order (a warning stops with nothing written),
    // the confirmation, then the account and its row of the work year. True when saved.
    // A database error rolls back, is shown and logged, and is passed on.
    bool SaveNew(const TAccountInput& in);

    // One account as the edit dialog shows it; none when it does not exist.
    std::optional<TAccountInput> Read(int code);
    // "Запис" of the edit dialog: checks, confirmation, then only name, BIN, paragraph,
    // automatic partidas and external account. True when saved.
    bool SaveEdit(int code, const TAccountInput& in);

    // "Трие": the account must be free of turnovers, rent contracts, partidas and
    // catalogue items; then the confirmation and the removal. True when removed.
    bool Remove(const TSmpRow& row);

    // The mark of the VAT sales journal switched after a confirmation. True when changed.
    bool ToggleSellReport(const TSmpRow& row);

  private:
    // Checks 1 to 3 and 7 of both dialogs; false after the warning.
    bool CheckCommon(const TAccountInput& in);
    bool BinExists(const QString& bin);
    bool Exists(const QString& sql, int code);

    fb::Transaction& read_;
    fb::Transaction& write_;
};
