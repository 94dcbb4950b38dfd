#pragma once
// The financial-state report of rent contracts: the conditions its dialog builds, what every
// selected contract owes (its rent, the turnovers and balances of its principal and interest
// partidas), the debt condition, the report's rows, and the documents printed from them (the two
// reports, the tenants' address list) with the accounting check of the selected contracts.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

#include "foundation/shell/modules.h"
#include "rent/reports/rentletters.h"

namespace fb {
class Query;
class Transaction;
}  // namespace fb

namespace finrep {

using modules::TRentReportConditions;

inline const QString kNoKindTicked =
    QStringLiteral("Не сте маркирали нито един вид договор за изготвяне на справка");
inline const QString kKindWithoutRights =
    QStringLiteral("Изберете само наемни отношения за които имате дефинирани права за достъп");
inline const QString kWrongAmounts =
    QStringLiteral("Въведете правилно сумите, които желаете да участват като задължения по договори");

// "Само действащи договори", "Само прекратени договори", "Всички договори без значение какви са".
const QStringList& StatusLines();
// "Всички наематели ", "Само наематели със задължения", "Само наематели без задължения".
const QStringList& DebtLines();

// A kind of rent relation as the dialog lists it: its code as shown ("?" when null) and name.
struct TKindLine {
    QString code;
    QString name;
};
// The kinds of Vidna with a code above 0, in the order the database gives them.
std::vector<TKindLine> LoadKindLines(fb::Transaction& tr);
// A listed code read as an integer: trimmed, 0 when it is not a number.
int KindCode(const QString& listed);

// What the dialog holds when "Добре" is pressed.
struct TReportChoice {
    int status = 0;  // a line of StatusLines
    std::vector<TKindLine> ticked;
    bool receipts = false;
    int receiptsAbove = 0;
    int debtKind = 0;  // a line of DebtLines
    bool withTimes = false;
    int times = 1;
    double debtFrom = 0, debtTo = 0;
};
// The conditions of the choice; RuleError with the dialog's warning when it is refused (no kind,
// the first ticked kind the user may not use, an upper amount below the lower one).
TRentReportConditions BuildConditions(const TReportChoice& choice,
                                      const std::function<bool(int code)>& mayUse);
// Binds the conditions' values to either of their statements.
void BindConditions(fb::Query& q, const TRentReportConditions& c);

// ---------------------------------------------------------------- the amounts

// The turnovers and balance of a partida (saldo = credit - debit, negative is a debt).
struct TPartyTurnover {
    double debit = 0, credit = 0, saldo = 0;
};
using TPartyTurnovers = QHash<int, TPartyTurnover>;
// Every partida's turnovers, read once.
TPartyTurnovers LoadPartyTurnovers(fb::Transaction& tr);

struct TContractAmounts {
    double rent = 0;                     // the monthly rent, never negative
    double paid = 0;                     // the overpayment of the principal partida
    double notPaid = 0;                  // the rent when nothing is overpaid
    TPartyTurnover principal, interest;  // the balances as owed (a positive one set to 0)
    double owed = 0;                     // principal plus interest still to pay
};
// What a contract owes from its rent (null: 0) and its two partidas; a partida id below 1 is no
// partida (the principal's then owes the rent), one without a row counts 0 throughout.
TContractAmounts ComputeAmounts(const QVariant& rent, int partidR, int partidL, const TPartyTurnovers& party);
// Whether a contract owing `owed` at that rent (as read) passes the debt condition.
bool PassesDebt(const TRentReportConditions& c, const QVariant& rent, double owed);

// ---------------------------------------------------------------- the report's rows

// The fields of a row, in order.
const QStringList& ReportFields();
// Whether today lies in the financial year; otherwise the warning that says so.
bool TodayInWorkYear(const QDate& today);
QString OutsideWorkYearText();
// The rows of the contracts of the conditions that pass the debt condition, in the statement's
// order; `step` after each contract read.
std::vector<QVariantList> BuildReportRows(fb::Transaction& tr, const TRentReportConditions& c,
                                          const QDate& today, const std::function<void()>& step = {});
// The ids of every contract of the conditions (not only those kept).
std::vector<int> ContractsOfConditions(fb::Transaction& tr, const TRentReportConditions& c);

// ---------------------------------------------------------------- the documents

// c1 of a row: the object's settlement, street, address and name, each after a blank.
QString ObjectLocation(fb::Transaction& tr, int objectId);
// c2 of a row: " обект N: " and the object's number.
QString ObjectNumberText(fb::Transaction& tr, int objectId);

struct TStateReport {
    QString templateName, outputName, missingText, title;
};
const TStateReport& ContractsStateReport();  // "ReportSprEx.rtf"
const TStateReport& ObjectsStateReport();    // "ReportSprExObj.rtf"
// Fills the report over the rows into its document beside the template (the program's folder
// when empty) and opens it; the warning and false when the template is missing.
bool PrintStateReport(fb::Transaction& tr, const TStateReport& report, const rentmail::TRows& rows,
                      const QString& filterText, const QString& folder = QString(), bool open = true);

// The person of every row with a tenant (Cust_By_Id), once per row, sorted by name; `progress`
// with each name as it is read.
rentmail::TRows AddressRows(fb::Transaction& tr, const rentmail::TRows& rows,
                            const std::function<void(const QString& name)>& progress = {});
inline const QString kAddressTemplate = QStringLiteral("abv_rent.Rtf");
bool PrintAddressList(const rentmail::TRows& persons, const QString& filterText,
                      const QString& folder = QString(), bool open = true);

// The envelope's recipient (Tpost) from the person (Cust_By_Id); false, Tpost unchanged, when there
// is no such person.
bool FillEnvelopeRecipient(fb::Transaction& tr, int personId);

}  // namespace finrep
