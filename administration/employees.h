#pragma once
// Employees, their positions and their access to the desk program's main menu: what is
// read, checked and written, apart from the windows.

#include <QString>
#include <optional>
#include <vector>

namespace fb {
class Transaction;
}

namespace admin {

class TDatam;

// ---------------------------------------------------------------- menu access

// A menu item counts as granted when its code occurs anywhere in the access text
// (case-sensitive), the same test the desk program makes when it enables its items.
bool IsMenuIdGranted(const QString& menuId, const QString& access);

// One row of Menus as the access editor lists it.
struct MenuItemAccess {
    QString code;  // Trim(MenuId), "?" when null
    QString name;  // Name, or the text of an unnamed function
    bool granted = false;
};

// The grantable items in the order of Menus.Id, each ticked when the access text grants it.
std::vector<MenuItemAccess> LoadMenuItems(fb::Transaction& tr, const QString& access);
// The access text: the codes of the ticked items run together, in list order.
QString ComposeMenuAccess(const std::vector<MenuItemAccess>& items);
// The items left unticked that the access text grants all the same (a code inside
// another: "y" inside "y1"); the desk enables them too.
std::vector<MenuItemAccess> OverGrantedItems(const std::vector<MenuItemAccess>& items, const QString& access);
// The notice naming those items; empty when there are none.
QString OverGrantNotice(const std::vector<MenuItemAccess>& items, const QString& access);

// ---------------------------------------------------------------- employees

struct EmployeeRecord {
    int id = 0;  // 0: a new employee
    QString name;
    QString egn;
    std::optional<int> accessLv;  // the position's code; none chosen
    QString notes;
    QString password;
    QString shortName;  // the login name
    QString menuAccess;
    int canDelete = 0, canModify = 0, canRestore = 0, canDoDtDoc = 0;
};

// The longest text of each field, as the employee's form lets it be typed (none is longer
// than its column).
namespace employee_limit {
inline constexpr int Egn = 10;
inline constexpr int Name = 35;
inline constexpr int Notes = 80;
inline constexpr int ShortName = 20;
inline constexpr int Password = 20;
}  // namespace employee_limit

// The refusals of an employee's save, in the order they are checked.
namespace employee_text {
inline const QString NoPosition = QStringLiteral("Избери длъжност на лицето");
inline const QString NoName = QStringLiteral("Въведете име на лицето");
inline const QString NoLogin =
    QStringLiteral("Не сте въвели име на лицето за вход в системата! Реквизитът е задължителен");
inline const QString NoPassword =
    QStringLiteral("Не сте въвели парола на лицето за вход в системата! Реквизитът е задължителен");
inline const QString PairTaken = QStringLiteral(
    "Комбинацията от име за вход в системата и парола принадлежи на друго лице! Използвайте друга "
    "комбинация");
inline const QString BadEgn = QStringLiteral("Въведеното от Вас ЕГН е невалидно! Моля проверете");
inline const QString SaveFailed = QStringLiteral("Error in Insert New empl");
// A field longer than the form lets it be typed (%1 the field's caption, %2 its limit).
inline const QString TooLong = QStringLiteral("Полето \"%1\" може да съдържа най-много %2 знака");
inline const QString EgnCaption = QStringLiteral("Егн [не е задължително]");
inline const QString NameCaption = QStringLiteral("Трите имена на лицето");
inline const QString NotesCaption = QStringLiteral("Забележки ");
inline const QString ShortNameCaption = QStringLiteral("Име на лицето за вход в системата");
inline const QString PasswordCaption = QStringLiteral("Парола за достъп");
inline const QString HasDocuments = QStringLiteral(
    "В регистъра на документите има документи на това лице! Не се разрешава изтриване на този запис");
}  // namespace employee_text

class EmployeeRules {
  public:
    explicit EmployeeRules(TDatam& d) : d_(d) {}

    // The stored employee, read in tr; none when there is no such row.
    static std::optional<EmployeeRecord> Load(fb::Transaction& tr, int id);
    // The checks that need no database, in order; throws RuleError with the first refusal. A
    // field longer than its form allows is refused naming the field, before anything is written.
    static void Check(const EmployeeRecord& r);
    // Checks and writes the employee in one transaction of trWrite, with the office of the
    // installation; the (login name, password) pair is checked again inside it and the
    // database's key refuses it when another administrator saved the same pair meanwhile.
    // Returns the employee's id. Refusals throw RuleError and write nothing.
    int Save(const EmployeeRecord& r);
    // Refuses (RuleError) when documents name the employee.
    void CheckRemovable(int id);
    // Deletes the employee in trWrite, checking the documents again inside.
    void Remove(int id);

  private:
    TDatam& d_;
};

// ---------------------------------------------------------------- positions

namespace position_text {
inline const QString SaveFailed = QStringLiteral("Error in Insert New Depart");
inline const QString InUse = QStringLiteral(
    "В регистъра - лица към Предприятието има лице на тази длъжност! Не се разрешава изтриване на този "
    "запис");
}  // namespace position_text

class PositionRules {
  public:
    explicit PositionRules(fb::Transaction& trWrite) : tr_(trWrite) {}

    // A new position under the first 50 characters of the name; its code (0 when the name
    // is empty and nothing was written).
    int Add(const QString& name);
    // False when the name is empty and nothing was written.
    bool Rename(int code, const QString& name);
    // Refuses (RuleError) when an employee holds the position.
    void CheckRemovable(int code);
    // Deletes the position, checking its employees again inside the transaction.
    void Remove(int code);

  private:
    fb::Transaction& tr_;
};

// ---------------------------------------------------------------- windows

// The users list "Потребители на системата".
void ShowUsers();
// The user editor "Дефиниране на потребител"; 0 enters a new employee. True when saved.
bool ShowUserEditor(int id);
// The menu-access editor for a copy of access; on "Добре" access takes the edited text.
bool EditMenuAccess(QString& access, const QString& caption);
// The positions "Длъжности".
void ShowPositions();

}  // namespace admin
