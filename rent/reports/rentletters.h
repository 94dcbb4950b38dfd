#pragma once
// Notification letters and address labels to the tenants of the rows a window shows. A window
// hands over its rows and says which of their columns name the person, the contract and the
// object; the letters fill the chosen template once per row with that row's person, contract,
// object (and the contract's accounts in the preventive windows), re-read for the row, and
// count each letter on its contract when the installation asks for it.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/fb/transaction.h"

namespace grid {
class RowModel;
}
class QWidget;

namespace rentmail {

inline const QString kNoLetterTemplate = QStringLiteral("Първо изберете шаблона за писма под MSWORD");
inline const QString kNoLetterTemplatePrevent = QStringLiteral("Първо изберете шаблона за писма под MS WORD");
inline const QString kLetterTemplateMissing =
    QStringLiteral("Не намирам файл %1  Първо изберете шаблона за писма под MSWORD");
inline const QString kLabelTemplateMissing = QStringLiteral("Липсва %1 ");
inline const QString kContractsNotOpen = QStringLiteral("QryA is not active");
inline const QString kLettersStopped = QStringLiteral(
    "Изготвянето на писмата е прекъснато. Отчетени са писмата до последния запис "
    "на броячите.\n%1");
inline const QString kContractBusy =
    QStringLiteral("Договорът се променя от друго работно място. Опитайте отново по-късно.");

// The text trimmed, then everything up to and including each blank dropped: the family name in
// the name of the tenant's representative ("Иван Петров Иванов" gives "Иванов").
QString LastWordOf(const QString& text);
// A number in the general format: up to 15 significant digits, "." as separator, no thousands
// separator and no trailing zeros (12.5).
QString GeneralNumber(double value);
// "nGlav": ALLDUTY - LSALDO of the row, the principal still owed; "0" when either is null.
QString PrincipalOwed(const QVariant& allDuty, const QVariant& lSaldo);

// The rows of a window as its grid holds them.
struct TRows {
    QStringList fields;
    std::vector<QVariantList> rows;
    bool open = true;  // the window's data set is open (the preventive windows ask)
    int count() const { return int(rows.size()); }
    QVariant value(int row, const QString& field) const;
};
TRows RowsOf(const grid::RowModel& model);

// What a window feeds the letters and labels.
struct TMailFeed {
    QString mainSet;          // the data set of the rows
    TRows rows;               //
    QString personField;      // the person of the row (Cust_By_Id)
    QString contractField;    // the contract of the row (ViewDogRent_By_Id, the letter counter)
    QString contractSet;      // the name the contract is offered under
    QString objectField;      // the object of the row (Obj_by_id as "QryMobj"); empty: none
    QString accountsSet;      // the contract's accounts (viewDogrentAcc); empty: none
    bool preventive = false;  // variables today, c4..c6; nGlav always 0; the bar wraps at 100
    bool counted = false;     // the letters raise Mail_num when RIsmail_num is 1
    QString letterTemplate;   // the window's default template
    QString letterOutput;
    QString labelTemplate;  // empty: the window has no labels
    QString labelOutput;
    QString noTemplateText;
};

// The five windows that write to tenants.
TMailFeed RentCloseFeed(TRows rows);    // the monthly close of rent contracts (Mtest)
TMailFeed TaxCloseFeed(TRows rows);     // the close of contract obligations (MTaxtest)
TMailFeed ReportFeed(TRows rows);       // the financial-state report
TMailFeed PreventDaysFeed(TRows rows);  // the preventive control with labels
TMailFeed PreventFeed(TRows rows);      // the preventive control

// A template by name: a path with a folder as it is; a bare name in the first folder, then in the
// second, without regard to letter case. Empty when it is in neither.
QString ResolveTemplate(const QString& name, const QString& firstFolder, const QString& secondFolder);

// "Избор на шаблонно писмо под Word": the chosen path, empty when cancelled.
QString ChooseLetterTemplate(QWidget* owner);

// The letter counter: "Update Dogrent set Mail_num=Mail_Num+1 where id=:id;" in a transaction of
// its own, committed after every 91st letter and when the document is written. Destroyed
// without Finish (an error, a document not written), it rolls back to the last commit.
class TMailCounter {
  public:
    explicit TMailCounter(fb::Database& db);
    void Count(int contractId);
    void Finish();
    int uncommitted() const { return count_; }
    static constexpr int kCommitEvery = 91;
    // How long a letter waits for a contract another desk is changing (seconds).
    inline static int lockTimeoutSeconds = 15;

  private:
    fb::Transaction tr_;
    std::optional<fb::TransactionGuard> guard_;
    int count_ = 0;
};

// Called once per row while a document is filled (a test may act here).
using RowHook = std::function<void(int row)>;

// "Изготвяне на уведомителни писма ": the letters of every row into the feed's output beside the
// template, opened when written. The warnings of a missing template; a failure of the database
// stops the letters with its text (the letters counted before the last commit stay counted).
// False when nothing was written.
bool MakeLetters(const TMailFeed& feed, const QString& templateName, const RowHook& hook = {});
// "Пликове за писма": the labels of every row; the warning when the template is missing.
bool MakeLabels(const TMailFeed& feed, const RowHook& hook = {});

}  // namespace rentmail
