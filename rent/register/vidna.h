#pragma once
// Kinds of rent relation (Vidna): a kind with its accounts, kinds of partida, interest model
// and templates, the kind of relation, the automatic numbering of its contracts, the list of
// employees who may work with it, and the bank account and VAT basis of its monthly invoices.
// The rules and the messages the user sees; the windows are in frmvidna.h.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "rent/register/kindaccounts.h"

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

// The password that opens the access settings of the kinds.
inline const QString kVidNaAccessPassword = QStringLiteral("quorv");
// The longest template file name a kind holds (NDEF, ADEF).
constexpr int kVidNaTemplateLength = 60;

// The add/edit form as filled in; hasL 1 allows interest for chosen contracts.
struct TVidNaInput : TKindAccounts {
    int kindInterest = 0;  // 0 statutory, 1 contractual
    double interestPerYear = 0;
    int kindRent = 0;    // 0 rent relation, 1 sidewalk right
    QString nDef, aDef;  // contract and annex templates as chosen
};

// The automatic numbering of a kind's contracts.
struct TVidNaAutoNum {
    bool use = false;
    QString serial;
    int fromNum = 0;  // the last number issued
    int toNum = 0;
    QString fill = QStringLiteral("0");
    int length = 0;
};

// An employee of the access list window.
struct TVidNaUser {
    QString idText;  // "?" when the id is null
    QString name;    // "?????????????" when null
    bool enabled = false;
};

// A template file name as stored: quotes and line breaks become blanks, the text is trimmed,
// and a file in the program folder is kept by its bare name. Empty when the result is longer
// than the column holds (a cut path would name another file).
std::optional<QString> VidNaTemplateName(const QString& chosen, const QString& programFolder);
// The entries of an access list (comma separated, trimmed); none for a null or empty list.
QStringList VidNaEnabledUsers(const QString& list);
// The number the next contract of the kind would get from these settings.
QString PreviewVidNaNumber(const TVidNaAutoNum& settings);

class TVidNaRules {
  public:
    // read: lookups; write: every change runs and commits in it.
    TVidNaRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    // The register's list: ViewVidNa by code; the reading transaction committed first.
    static void LoadList(fb::Transaction& own, grid::RowModel& rows);

    // The stored form of a kind; none when there is no such row.
    std::optional<TVidNaInput> Read(int code);
    // The first failed rule of "Добре", empty when the input may be saved. A new kind (code 0)
    // is checked whole; an existing one only on what its edit writes (name, templates, interest
    // model), since its accounts never change.
    QString Check(int code, const TVidNaInput& input, const QString& programFolder);
    // "Добре": the check (its warning), for a new kind the confirmation, then one transaction.
    // A new kind takes the highest code plus one, read in that transaction; an existing one gets
    // only its name, templates, kind of relation and interest model. Returns the code, 0 when
    // refused or not confirmed.
    int Save(int code, const TVidNaInput& input, const QString& programFolder);

    // "Изтрий": nothing for code 0; the right to delete; refused while a contract names the
    // kind (checked again in the deleting transaction); the confirmation. True when removed.
    bool Remove(int code, const QString& name);
    // The right to modify; the warning when it is missing.
    static bool MayModify();
    // The bank account and the VAT basis of the kind's monthly invoices. True when written.
    bool SetBank(int code, int bankId);
    bool SetApplyOsn(int code, const QString& basis);
    void SetKindRent(int code, int kindRent);

    std::optional<TVidNaAutoNum> ReadAutoNum(int code);
    // "Запис" of the numbering window: numbers never go back, the range must hold. The stored
    // number is read again in the writing transaction, so a number drawn meanwhile by another
    // desk is not given out twice. True when written.
    bool SaveAutoNum(int code, const TVidNaAutoNum& settings);

    // The access list switch of "Достъп до наемното отношение": after the confirmation a kind
    // with a list is opened to everybody (its list becomes "0"), a kind without one gets a list.
    // True when changed.
    bool ToggleUserRights(int code);
    // Closing the access window: every kind open to everybody loses its list.
    void ResetOpenKindsLists();
    // Every employee by name, checked when on the kind's list.
    std::vector<TVidNaUser> ReadUsers(int code);
    // The checked employees, in list order, joined with "," as the kind's list.
    void SaveUsers(int code, const std::vector<TVidNaUser>& users);

  private:
    fb::Transaction& read_;
    fb::Transaction& write_;
};
