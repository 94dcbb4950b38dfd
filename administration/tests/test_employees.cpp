// Employees, menu access and positions: saves and refusals on a real database.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "administration/employees.h"
#include "administration/tests/adminfixture.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/query.h"
#include "platform/ui/recordingui.h"
#include "tests/support/testsupport.h"

namespace {

// Builds a QString from UTF-8 source text, for the Cyrillic literals used below.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// One fully filled employee that saves without refusal; the tests below change single fields of it
// to reach each refusal.
admin::EmployeeRecord sample() {
    admin::EmployeeRecord r;
    r.name = u("Иван Петров Иванов");
    r.egn = QStringLiteral("8001010008");
    r.accessLv = 1;
    r.notes = u("смяна 2");
    r.password = QStringLiteral("Tajna 1");
    r.shortName = QStringLiteral("IVAN");
    r.menuAccess = QStringLiteral("aN9y1");
    r.canDelete = 1;
    r.canModify = 0;
    r.canRestore = 1;
    r.canDoDtDoc = 0;
    return r;
}

// Turns Save's RuleError into its message. An empty string means the save went through.
QString refusal(admin::EmployeeRules& rules, const admin::EmployeeRecord& r) {
    try {
        rules.Save(r);
    } catch (const RuleError& e) {
        return e.message();
    }
    return QString();
}

int employees(admintest::AdminFixture& f) {
    return f.scalar(QStringLiteral("select count(*) from EMPL")).toInt();
}

// ---------------------------------------------------------------- employees

TEST(Employees, ANewEmployeeIsWrittenAsTyped) {
    admintest::AdminFixture f;
    admin::EmployeeRules rules(f.datam());
    // Save returns the row's ID, which must be positive for a new employee.
    const int id = rules.Save(sample());
    ASSERT_GT(id, 0);
    // Read back in its own committed-read transaction, so only what Save committed is seen.
    fb::Transaction tr(f.datam().db, fb::Isolation::ReadCommitted);
    const std::optional<admin::EmployeeRecord> stored = admin::EmployeeRules::Load(tr, id);
    tr.commit();
    ASSERT_TRUE(stored);
    const admin::EmployeeRecord want = sample();
    EXPECT_EQ(stored->name, want.name);
    EXPECT_EQ(stored->egn, want.egn);
    EXPECT_EQ(stored->accessLv, want.accessLv);
    EXPECT_EQ(stored->notes, want.notes);
    EXPECT_EQ(stored->password, want.password);  // as the desk's login compares it
    EXPECT_EQ(stored->shortName, want.shortName);
    EXPECT_EQ(stored->menuAccess, want.menuAccess);
    EXPECT_EQ(stored->canDelete, 1);
    EXPECT_EQ(stored->canRestore, 1);
    // A new employee gets ONR "00" and PASSCODE 0, neither of which comes from the record.
    EXPECT_EQ(f.scalar(QStringLiteral("select ONR from EMPL where ID = :id"), {{QStringLiteral("id"), id}})
                  .toString(),
              QStringLiteral("00"));
    EXPECT_EQ(
        f.scalar(QStringLiteral("select PASSCODE from EMPL where ID = :id"), {{QStringLiteral("id"), id}})
            .toInt(),
        0);
}

TEST(Employees, AnEditRewritesOfficeAndPassCode) {
    admintest::AdminFixture f;
    admin::EmployeeRules rules(f.datam());
    admin::EmployeeRecord r = sample();
    r.id = rules.Save(r);
    // Both columns are changed directly in the table, to show that the edit writes them again.
    f.exec(QStringLiteral("update EMPL set ONR = '07', PASSCODE = 3 where ID = :id"),
           {{QStringLiteral("id"), r.id}});
    // Login name and password as stored: the pair is not looked up (it would find the row itself).
    r.name = u("Иван Петров");
    r.canModify = 1;
    // Saving a record that has an ID updates that row and returns the same ID; the count stays at
    // one.
    EXPECT_EQ(rules.Save(r), r.id);
    EXPECT_EQ(employees(f), 1);
    // Expected: the new name, ONR back to "00", PASSCODE back to 0, and CANMODIFY now 1.
    EXPECT_EQ(
        f.scalar(QStringLiteral("select NAME || '/' || ONR || '/' || PASSCODE || '/' || CANMODIFY from EMPL "
                                "where ID = :id"),
                 {{QStringLiteral("id"), r.id}})
            .toString(),
        u("Иван Петров/00/0/1"));
}

TEST(Employees, RefusalsInOrderWriteNothing) {
    admintest::AdminFixture f;
    admin::EmployeeRules rules(f.datam());
    // This first employee holds the sample's login and password pair, so a case that changes only
    // the name meets PairTaken.
    rules.Save(sample());
    using namespace admin::employee_text;
    // Each case leaves one fault fewer than the one before, which fixes the order of checks:
    // position, name, login, password, the pair, the EGN, then lengths.
    struct Case {
        const char* what;
        std::function<void(admin::EmployeeRecord&)> change;
        QString message;
    } cases[] = {
        // Every fault at once: the position is told first.
        {"all empty",
         [](admin::EmployeeRecord& r) {
             r.accessLv.reset();
             r.name.clear();
             r.shortName.clear();
             r.password.clear();
         },
         NoPosition},
        {"name, login and password empty",
         [](admin::EmployeeRecord& r) {
             r.name.clear();
             r.shortName.clear();
             r.password.clear();
         },
         NoName},
        {"login and password empty",
         [](admin::EmployeeRecord& r) {
             r.shortName.clear();
             r.password.clear();
         },
         NoLogin},
        {"password empty", [](admin::EmployeeRecord& r) { r.password.clear(); }, NoPassword},
        {"the same pair as another", [](admin::EmployeeRecord& r) { r.name = u("Друг"); }, PairTaken},
        // The EGN may be left out, but one given is checked as a person's.
        {"EGN with letters", [](admin::EmployeeRecord& r) { r.egn = QStringLiteral("abc12"); }, BadEgn},
        {"EGN with a wrong check digit",
         [](admin::EmployeeRecord& r) { r.egn = QStringLiteral("7501011234"); }, BadEgn},
        {"EGN too short", [](admin::EmployeeRecord& r) { r.egn = QStringLiteral("800101000"); }, BadEgn},
        // Longer than the form lets it be typed, within its column or beyond it: the field is named.
        {"name longer than the form", [](admin::EmployeeRecord& r) { r.name = QString(36, QChar(0x0410)); },
         TooLong.arg(u("Трите имена на лицето")).arg(35)},
        {"name longer than its column", [](admin::EmployeeRecord& r) { r.name = QString(41, QChar(0x0410)); },
         TooLong.arg(u("Трите имена на лицето")).arg(35)},
        {"notes too long", [](admin::EmployeeRecord& r) { r.notes = QString(81, QLatin1Char('x')); },
         TooLong.arg(u("Забележки")).arg(80)},
        {"login too long", [](admin::EmployeeRecord& r) { r.shortName = QString(21, QLatin1Char('X')); },
         TooLong.arg(u("Име на лицето за вход в системата")).arg(20)},
        {"password too long", [](admin::EmployeeRecord& r) { r.password = QString(21, QLatin1Char('p')); },
         TooLong.arg(u("Парола за достъп")).arg(20)},
    };
    // Every refusal must leave exactly the one saved employee and no open write transaction.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        admin::EmployeeRecord r = sample();
        c.change(r);
        EXPECT_EQ(refusal(rules, r), c.message);
        EXPECT_EQ(employees(f), 1);
        EXPECT_FALSE(f.datam().trWrite.isActive());
    }
    // A blank name is a name; the same login with another password is another pair.
    admin::EmployeeRecord other = sample();
    // A single blank counts as a name, and an empty EGN is allowed, so this second employee is
    // saved.
    other.name = QStringLiteral(" ");
    other.password = QStringLiteral("druga");
    other.egn.clear();
    EXPECT_EQ(refusal(rules, other), QString());
    EXPECT_EQ(employees(f), 2);
    // An existing employee taking another's pair is refused too.
    admin::EmployeeRecord third = sample();
    third.password = QStringLiteral("treta");
    // third is saved with a free password first, then edited to "druga", the pair held by other,
    // so an edit is also checked against other rows.
    third.id = rules.Save(third);
    third.password = QStringLiteral("druga");
    EXPECT_EQ(refusal(rules, third), PairTaken);
}

TEST(Employees, ThePairSavedMeanwhileByAnotherAdministratorIsRefused) {
    admintest::AdminFixture f;
    admin::TDatam& d = f.datam();
    admin::EmployeeRules rules(d);
    // Runs once for an insert and once for an edit of an existing row, each with its own login so
    // the two passes never meet.
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit);
        admin::EmployeeRecord mine = sample();
        mine.shortName = edit ? QStringLiteral("EDIT") : QStringLiteral("NEW");
        if (edit) {
            mine.password = QStringLiteral("before");
            mine.id = rules.Save(mine);
            mine.password = QStringLiteral("Tajna 1");
        }
        // This administrator's save has begun (its view of the table is taken) when the other
        // one commits the same pair.
        d.trWrite.start();
        f.exec(QStringLiteral("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('X', 1, :s, :p)"),
               {{QStringLiteral("s"), mine.shortName}, {QStringLiteral("p"), mine.password}});
        const int before = employees(f);
        // The refused save leaves trWrite closed and the row count unchanged.
        EXPECT_EQ(refusal(rules, mine), admin::employee_text::PairTaken);
        EXPECT_FALSE(d.trWrite.isActive());
        EXPECT_EQ(employees(f), before);
        // Exactly one row holds the pair: the rival's.
        EXPECT_EQ(f.scalar(QStringLiteral("select count(*) from EMPL where SHORTUNAME = :s and PASSW = :p"),
                           {{QStringLiteral("s"), mine.shortName}, {QStringLiteral("p"), mine.password}})
                      .toInt(),
                  1);
    }
}

// Both saves under way together: this one waits for the other's row and, once the other
// commits, is refused by the key; had the other rolled back, this one would be written.
TEST(Employees, TwoAdministratorsSavingTheSamePairAtOnce) {
    admintest::AdminFixture f;
    admin::EmployeeRules rules(f.datam());
    for (const bool otherCommits : {true, false}) {
        SCOPED_TRACE(otherCommits);
        admin::EmployeeRecord mine = sample();
        mine.shortName = otherCommits ? QStringLiteral("FIRST") : QStringLiteral("SECOND");
        // A second connection to the same file plays the other administrator. Its insert is held
        // uncommitted in a snapshot transaction.
        fb::Database other;
        other.open(testsupport::connectParams(f.dbPath()));
        fb::Transaction tr(other, fb::Isolation::Snapshot);
        tr.start();
        fb::Query insert(
            tr,
            QStringLiteral("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('X', 1, :s, :p)"));
        insert.bind(QStringLiteral("s"), mine.shortName).bind(QStringLiteral("p"), mine.password).exec();
        // The save runs on another thread because it is expected to block on the rival's
        // uncommitted row.
        auto save = std::async(std::launch::async, [&] { return refusal(rules, mine); });
        // Still pending after 700 ms shows the save is waiting rather than finished.
        EXPECT_EQ(save.wait_for(std::chrono::milliseconds(700)), std::future_status::timeout);
        if (otherCommits)
            tr.commit();
        else
            tr.rollback();
        // If the rival commits, the save gets PairTaken; if it rolls back, the save succeeds.
        // Either way exactly one row carries the login.
        EXPECT_EQ(save.get(), otherCommits ? admin::employee_text::PairTaken : QString());
        EXPECT_FALSE(f.datam().trWrite.isActive());
        EXPECT_EQ(f.scalar(QStringLiteral("select count(*) from EMPL where SHORTUNAME = :s"),
                           {{QStringLiteral("s"), mine.shortName}})
                      .toInt(),
                  1);
    }
}

TEST(Employees, AnEmployeeNamedByDocumentsIsNotDeleted) {
    admintest::AdminFixture f;
    admin::EmployeeRules rules(f.datam());
    const int kept = rules.Save(sample());
    admin::EmployeeRecord other = sample();
    other.shortName = QStringLiteral("OTHER");
    const int gone = rules.Save(other);
    // An NORDERS row naming the employee by UCODE is a document that blocks removal.
    f.exec(QStringLiteral("insert into NORDERS (ORDER_ID, UCODE) values (1, :u)"),
           {{QStringLiteral("u"), kept}});
    try {
        // Both CheckRemovable and Remove refuse an employee with documents. The other employee
        // passes, is deleted, and leaves one row.
        rules.CheckRemovable(kept);
        ADD_FAILURE() << "no refusal";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), admin::employee_text::HasDocuments);
    }
    EXPECT_THROW(rules.Remove(kept), RuleError);
    EXPECT_NO_THROW(rules.CheckRemovable(gone));
    rules.Remove(gone);
    EXPECT_EQ(employees(f), 1);
    EXPECT_FALSE(f.datam().trWrite.isActive());
}

// The desk's next login reads what the administration program saved, from the file the
// desk holds open.
TEST(Employees, TheDesksNextLoginSeesTheMenuAccess) {
    testsupport::DeskFixture::Options o;
    testsupport::DeskFixture desk(o);  // the desk's data module holds the database
    {
        // Pointed at the desk's folder, so the admin data module opens the same database as the
        // desk.
        sys::setProgramFolder(desk.folder);
        auto adminDatam = std::make_unique<admin::TDatam>();
        admin::EmployeeRules rules(*adminDatam);
        admin::EmployeeRecord r = sample();
        r.menuAccess = QStringLiteral("N9");
        r.id = rules.Save(r);
        // LoginEmployee fills CurUserMenuAccess from the stored row. The second login, after the
        // edit, must see the new text.
        ASSERT_TRUE(LoginEmployee(r.shortName, r.password));
        EXPECT_EQ(CurUserMenuAccess, QStringLiteral("N9"));
        EXPECT_TRUE(MenuAccessGrants(QStringLiteral("N9"), CurUserMenuAccess));
        EXPECT_FALSE(MenuAccessGrants(QStringLiteral("a"), CurUserMenuAccess));
        r.menuAccess = QStringLiteral("aN9");
        rules.Save(r);
        ASSERT_TRUE(LoginEmployee(r.shortName, r.password));
        EXPECT_EQ(CurUserMenuAccess, QStringLiteral("aN9"));
        EXPECT_TRUE(MenuAccessGrants(QStringLiteral("a"), CurUserMenuAccess));
    }
    // Leaving the scope destroys the admin data module, and the global admin::Datam must be null
    // afterwards.
    EXPECT_EQ(admin::Datam, nullptr);
    // The login set a global current user; clearing it keeps later tests from inheriting that
    // user.
    ClearCurrentUser();
}

// ---------------------------------------------------------------- menu access

TEST(MenuAccess, TheTextAndTheSubstringTest) {
    using admin::IsMenuIdGranted;
    // Granting is a plain substring test. "N1" is found inside "N10N14" though no item N1 is
    // listed, and "y" inside "y1".
    EXPECT_TRUE(IsMenuIdGranted(QStringLiteral("N1"), QStringLiteral("N10N14")));
    EXPECT_TRUE(IsMenuIdGranted(QStringLiteral("y"), QStringLiteral("y1")));
    EXPECT_FALSE(IsMenuIdGranted(QStringLiteral("Y1"), QStringLiteral("y1")));  // case counts
    // Empty access text grants nothing.
    EXPECT_FALSE(IsMenuIdGranted(QStringLiteral("a"), QString()));
    const std::vector<admin::MenuItemAccess> items{{QStringLiteral("N10"), QString(), true},
                                                   {QStringLiteral("N14"), QString(), false},
                                                   {QStringLiteral("y3"), QString(), true}};
    // ComposeMenuAccess joins the codes of the ticked items in order with no separator; an empty
    // list gives an empty string.
    EXPECT_EQ(admin::ComposeMenuAccess(items), QStringLiteral("N10y3"));
    EXPECT_EQ(admin::ComposeMenuAccess({}), QString());
}

TEST(MenuAccess, ListedFromMenusWithTheItemsTheTextGrants) {
    admintest::AdminFixture f;
    f.exec(QStringLiteral("insert into MENUS (ID, MENUID, NAME) values (40, null, null)"));
    fb::Transaction tr(f.datam().db, fb::Isolation::ReadCommitted);
    // Each loaded item is marked granted by the same substring test, applied to "N9y1".
    std::vector<admin::MenuItemAccess> items = admin::LoadMenuItems(tr, QStringLiteral("N9y1"));
    tr.commit();
    ASSERT_EQ(items.size(), 34u);
    EXPECT_EQ(items[1].code, QStringLiteral("N9"));
    EXPECT_TRUE(items[1].granted);
    EXPECT_EQ(items[6].code, QStringLiteral("y1"));
    EXPECT_TRUE(items[6].granted);
    // "y" occurs inside "y1": the desk enables it, so the list shows it granted.
    EXPECT_EQ(items[30].code, QStringLiteral("y"));
    EXPECT_TRUE(items[30].granted);
    EXPECT_FALSE(items[0].granted);
    EXPECT_EQ(items.back().code, QStringLiteral("?"));
    EXPECT_EQ(items.back().name, u("Невъведена функция за поделяне на права"));

    // Unticking "y" does not take it away: the notice names it.
    for (auto& item : items) item.granted = item.code == QStringLiteral("y1");
    const QString access = admin::ComposeMenuAccess(items);
    EXPECT_EQ(access, QStringLiteral("y1"));
    const std::vector<admin::MenuItemAccess> extra = admin::OverGrantedItems(items, access);
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(extra[0].code, QStringLiteral("y"));
    EXPECT_TRUE(admin::OverGrantNotice(items, access).endsWith(u("y - Номенклатури, Настройки...")));
    // With only "a" ticked, no other item's code occurs inside "a", so the notice is empty.
    for (auto& item : items) item.granted = item.code == QStringLiteral("a");
    EXPECT_EQ(admin::OverGrantNotice(items, admin::ComposeMenuAccess(items)), QString());
}

// ---------------------------------------------------------------- positions

int positions(admintest::AdminFixture& f) {
    return f.scalar(QStringLiteral("select count(*) from ACCESSLV")).toInt();
}

TEST(Positions, AddRenameAndTheFiftyCharacterLimit) {
    admintest::AdminFixture f;
    admin::PositionRules rules(f.datam().trWrite);
    const int before = positions(f);
    // An empty name adds nothing and returns 0.
    EXPECT_EQ(rules.Add(QString()), 0);
    EXPECT_EQ(positions(f), before);
    const QString longName = QString(60, QChar(0x0416));  // "Ж" sixty times
    // The stored name is cut to its first 50 characters, and the new code is greater than 1.
    const int code = rules.Add(longName);
    ASSERT_GT(code, 1);
    EXPECT_EQ(
        f.scalar(QStringLiteral("select NAME from ACCESSLV where CODE = :c"), {{QStringLiteral("c"), code}})
            .toString(),
        longName.left(50));
    // Renaming to empty is refused; a real name replaces the stored one.
    EXPECT_FALSE(rules.Rename(code, QString()));
    EXPECT_TRUE(rules.Rename(code, u("Касиер")));
    EXPECT_EQ(
        f.scalar(QStringLiteral("select NAME from ACCESSLV where CODE = :c"), {{QStringLiteral("c"), code}})
            .toString(),
        u("Касиер"));
    // Every call commits, leaving trWrite inactive.
    EXPECT_FALSE(f.datam().trWrite.isActive());
}

TEST(Positions, APositionHeldByAnEmployeeIsNotDeleted) {
    admintest::AdminFixture f;
    admin::PositionRules rules(f.datam().trWrite);
    const int code = rules.Add(u("Счетоводител"));
    admin::EmployeeRecord r = sample();
    r.accessLv = code;
    admin::EmployeeRules employeesRules(f.datam());
    const int id = employeesRules.Save(r);
    try {
        // CheckRemovable refuses with InUse while an employee holds the code.
        rules.CheckRemovable(code);
        ADD_FAILURE() << "no refusal";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), admin::position_text::InUse);
    }
    // Given to an employee after the question: the delete still refuses.
    f.exec(QStringLiteral("update EMPL set ACCESSLV = 1 where ID = :id"), {{QStringLiteral("id"), id}});
    // Once no employee holds the code, the check passes.
    EXPECT_NO_THROW(rules.CheckRemovable(code));
    f.exec(QStringLiteral("update EMPL set ACCESSLV = :c where ID = :id"),
           {{QStringLiteral("c"), code}, {QStringLiteral("id"), id}});
    // Remove checks again at delete time, so a code taken after CheckRemovable passed is still
    // refused. The failed delete leaves no transaction open.
    EXPECT_THROW(rules.Remove(code), RuleError);
    EXPECT_FALSE(f.datam().trWrite.isActive());
    f.exec(QStringLiteral("update EMPL set ACCESSLV = 1 where ID = :id"), {{QStringLiteral("id"), id}});
    const int before = positions(f);
    // Freed again, the position is deleted and the count drops by one.
    rules.Remove(code);
    EXPECT_EQ(positions(f), before - 1);
}

}  // namespace
