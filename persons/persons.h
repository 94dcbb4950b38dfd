#pragma once
// The register of persons: the checks of a person's identifiers, the duplicate tests,
// saving and removing persons, their representatives, and the person search. The
// windows of the register (frmklif.h, frmoregf.h) only show what these decide.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "foundation/data/globalrecords.h"

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

// Kinds of person (CUSTTYPE).
constexpr int kCustCitizen = 0;
constexpr int kCustFirm = 1;
constexpr int kCustForeigner = 3;

// The EGN that stands for "unknown" and is taken without its check digit.
inline const QString kUnknownEgn = QStringLiteral("9999999999");

// The boxes of the person form as typed. A kind, region, settlement or legal form
// that is not chosen is -1 or empty.
struct TPersonInput {
    int custType = -1;
    QString egn, bulstat, vatn, name, addr, mol;
    QString regionCode, nasmeCode;
    int rvid = -1;  // -1: none chosen, or the box is disabled
};

// Where the person form puts an identifier that a document form did not find.
struct TIdentifierPlace {
    QString egn, bulstat;
    int custType = kCustCitizen;
};
// A text that passes the EGN check goes into the EGN box (kind 0), else one that passes
// the BULSTAT check into the BULSTAT box (kind 1); none for any other text.
std::optional<TIdentifierPlace> PlaceIdentifier(const QString& identifier);

// The first failed rule of "Добре" of the person form, empty when the input is valid.
QString CheckPersonInput(const TPersonInput& input);

// A representative of a firm (a row of Oreg).
struct TRepresentative {
    int id = 0;
    int custId = 0;
    QString egn, name, nasmeName, addr, phone;
    int pvid = -1;  // -1: no kind chosen
    int modifyLevel = 0;
};

// The criteria of the person search dialog.
struct TPersonSearch {
    QString egn, bulstat, name;  // the person's own identifiers and part of its name
    QString repEgn, repName;     // a representative's EGN and part of its names
};

class TPersonRules {
  public:
    // read: the transaction lookups run in; write: the one every change runs and commits in.
    TPersonRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    // The register's list: every person with a settlement and a legal form, by name, with
    // the settlement's text (NASMENAME), the legal form's F_INI and its name (VIDNAME).
    static void LoadRegister(fb::Transaction& own, grid::RowModel& rows);

    // The id of the person whose EGN and BULSTAT are both these (trimmed); 0 when none.
    int FindByIdentifiers(const QString& egn, const QString& bulstat);

    // "Добре" of the person form. Runs the checks, the duplicate tests and the save; a
    // refused save shows its warning and writes nothing. The extra data (passport, phone,
    // authorised person, court case and court, modify level and client number) come from
    // `extra`, the person being edited. Returns the person's id (the new id of a new
    // person), or 0 when refused. A database error rolls back, shows its error box and is
    // passed on.
    int SavePerson(int personId, const TPersonInput& input, const TCustRec& extra);

    // Whether nothing refers to the person: contracts, invoices, licence fees, documents,
    // partidas, obligations and monthly invoices.
    bool IsPersonDeletable(int personId);
    // Removes the person with its representatives in one transaction.
    void DeletePerson(int personId);

    // ---- representatives
    static void LoadRepresentatives(fb::Transaction& own, int personId, grid::RowModel& rows);
    std::optional<TRepresentative> ReadRepresentative(int id);
    // "Добре" of the representative form: the checks (an EGN with a wrong check digit is
    // taken when the user agrees), then the save. False when refused or when the save
    // failed (rolled back and shown, not passed on).
    bool SaveRepresentative(const TRepresentative& r);
    // Removes a representative; a failure is rolled back and shown with its text. True when removed.
    bool DeleteRepresentative(int id);

    // ---- search
    // The persons that the criteria find (every column of Customers). With a
    // representative's criterion, the person of the first representative found.
    static void Search(fb::Transaction& own, const TPersonSearch& criteria, grid::RowModel& rows);

  private:
    bool duplicateExists(const QString& egn, const QString& bulstat);

    fb::Transaction& read_;
    fb::Transaction& write_;
};

// Questions of the register: Yes/No boxes captioned "Confirm".

// The texts the user sees.
namespace persontexts {
inline const QString kNoModifyRight =
    QStringLiteral("Нямате права да коригирате данни! Моля обърнете се към Администратора на системата");
inline const QString kNoDeleteRight =
    QStringLiteral("Нямате права да изтривате данни! Моля обърнете се към Администратора на системата");
inline const QString kRepresentativesQuestion =
    QStringLiteral("Желаете ли да въведете данни за търговското представителство на въведената фирма");
}  // namespace persontexts

// The one-line text of a person that the accounts view shows as its heading. The rent
// register puts its CustLineText here when it is installed; without it the heading is empty.
extern std::function<QString(int personId)> PersonLineTextRoutine;
// The warning when an edited person was deleted at another desk meanwhile.
extern const QString kPersonGoneText;
