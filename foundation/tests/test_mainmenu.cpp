/*
 * Tests the main window's login, the menu access rule and what each menu item does. DeskTest
 * prepares a per-test program folder with its settings file, a fresh database with a configuration
 * row, the data module and a recording user interface. It clears the global current user and
 * rights before and after each test; the free-standing tests build TfrmMainf without it. Login is
 * driven by handlers queued on the recording interface, which play the password dialog in order.
 * Fake replaces a module entry point for its own lifetime, so an item's effect is read from
 * counters and captured arguments.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include "foundation/base/application.h"
#include "foundation/base/inifile.h"
#include "foundation/base/messages.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/shell/frmmainf.h"
#include "foundation/shell/mainmenu.h"
#include "foundation/shell/modules.h"
#include "foundation/shell/passworddlg.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/testsupport.h"

namespace {

// Converts to std::string so a failing comparison prints the Cyrillic text readably.
std::string u8(const QString& s) {
    return s.toStdString();
}

// The information text an item shows when its module is not in this build, with the module's name
// put in.
QString missing(const QString& module) {
    return QStringLiteral("Модулът „%1“ не е наличен в тази версия на програмата.").arg(module);
}

// Puts a routine into an entry point for the life of the object.
template <class EP>
class Fake {
  public:
    // Assigns the callable into the entry point. EP must accept that assignment and offer reset(),
    // which the destructor calls so later tests find the entry point empty again.
    template <class F>
    Fake(EP& ep, F f) : ep_(ep) {
        ep_ = std::move(f);
    }
    ~Fake() { ep_.reset(); }

  private:
    // Held by reference: the entry point must outlive the Fake, which holds for the
    // namespace-level entry points used here.
    EP& ep_;
};
// Lets Fake f(ep, lambda) deduce EP alone; the lambda's type is only the constructor's.
template <class EP, class F>
Fake(EP&, F) -> Fake<EP>;

// The gated items, by menu, and the items enabled whatever the access text says.
const QStringList kGated = {
    QStringLiteral("a"),  QStringLiteral("N9"), QStringLiteral("b"),  QStringLiteral("c"),
    QStringLiteral("d"),  QStringLiteral("e"),  QStringLiteral("y1"), QStringLiteral("y2"),
    QStringLiteral("y3"), QStringLiteral("y4"), QStringLiteral("y5"), QStringLiteral("f"),
    QStringLiteral("y6"), QStringLiteral("g"),  QStringLiteral("h"),  QStringLiteral("l"),
    QStringLiteral("m"),  QStringLiteral("n"),  QStringLiteral("o"),  QStringLiteral("p"),
    QStringLiteral("q"),  QStringLiteral("r"),  QStringLiteral("s"),  QStringLiteral("t"),
    QStringLiteral("u"),  QStringLiteral("v"),  QStringLiteral("w"),  QStringLiteral("x"),
    QStringLiteral("y7"), QStringLiteral("i"),  QStringLiteral("y"),  QStringLiteral("z"),
    QStringLiteral("k")};
// All gated codes in one access text; by the substring rule it enables each of them.
const QString kEveryCode = kGated.join(QString());

// A program folder with its settings, a database with a configuration row, the data
// module and a recording user interface.
class DeskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An earlier test may have left the terminated flag set, and the module built below is
        // checked against that flag.
        ResetAppTerminated();
        // One folder per test name, emptied first, so files left by another test or an earlier run
        // never mix in.
        folder = testsupport::scratchDir() + QStringLiteral("/menu-") +
                 QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        sys::setProgramFolder(folder);
        logPath = folder + QStringLiteral("/Selvaro.log");
        const QString dbPath = testsupport::freshDatabase();
        {
            // The configuration row is written through a connection of its own, committed and
            // closed before the data module exists.
            fb::Database db;
            db.open(testsupport::connectParams(dbPath));
            fb::Transaction tr(db);
            tr.start();
            fb::Query(tr,
                      QStringLiteral(
                          "insert into Cfg (INSTITUTION, NYEAR, DDSRATE, HASLIC) values (:i, 2026, 20, 1)"))
                .bind(QStringLiteral("i"), QStringLiteral("Община Тест"))
                .exec();
            tr.commit();
        }
        // The settings file names the log, the fresh database and the login. It is saved into the
        // program folder before the data module is made.
        IniFile ini;
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("LogFileName"), logPath);
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"), dbPath);
        ini.writeInteger(QStringLiteral("SELVARO"), QStringLiteral("KindProtocol"), -1);
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("Password"), QStringLiteral("masterkey"));
        ASSERT_TRUE(ini.save(folder + QStringLiteral("/Selvaro.ini")));
        datam = std::make_unique<TDatam>();
        // The module must not have asked the program to end while it started.
        ASSERT_FALSE(AppTerminated());
        // The current user and the rights are globals that earlier tests set, so each test starts
        // with nobody logged in and no rights.
        ClearCurrentUser();
        EmplRights = TEmplRights();
        // Pointed into this folder; the first-showing test checks the window leaves it there.
        RemotePenaltyIniPath = folder + QStringLiteral("/RemotePenalty.ini");
    }
    void TearDown() override {
        // The module goes first, while the program folder still points here. The globals are then
        // cleared so the next test writes neither to this folder nor to this log.
        datam.reset();
        ClearCurrentUser();
        sys::setProgramFolder(QString());
        ResetAppTerminated();
        SetLogFileName(QString());
    }

    // Runs one statement with its bound parameters in a transaction of its own on Datam's database
    // and commits it, so the change is visible to reads that start afterwards.
    void sql(const QString& statement, const QList<QPair<QString, fb::Value>>& params = {}) {
        fb::Transaction tr(Datam->db);
        tr.start();
        fb::Query q(tr, statement);
        for (const auto& p : params) q.bind(p.first, p.second);
        q.exec();
        tr.commit();
    }
    // The four rights flags default to 0, so an employee added without them has none.
    void addEmployee(int id, const QString& shortName, const QString& password, const QString& name,
                     int accessLv, const QString& menuAccess, int canDelete = 0, int canModify = 0,
                     int canRestore = 0, int canDoDtDoc = 0) {
        sql(QStringLiteral(
                "insert into Empl (Id, ShortUName, Passw, Name, AccessLv, MenuAccess, CanDelete, "
                "CanModify, CanRestore, CanDoDtDoc) values (:id, :s, :p, :n, :lv, :m, :d, :mo, :r, :dt)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("s"), shortName},
             {QStringLiteral("p"), password},
             {QStringLiteral("n"), name},
             {QStringLiteral("lv"), accessLv},
             {QStringLiteral("m"), menuAccess},
             {QStringLiteral("d"), canDelete},
             {QStringLiteral("mo"), canModify},
             {QStringLiteral("r"), canRestore},
             {QStringLiteral("dt"), canDoDtDoc}});
    }
    // No where clause: every cfgLic row gets the three values.
    void setLicSettings(int accByLic, int accByLix, int multiple) {
        sql(QStringLiteral("update cfgLic set AccByLic = :a, AccByLix = :x, multiple_lic_acc = :m"),
            {{QStringLiteral("a"), accByLic},
             {QStringLiteral("x"), accByLix},
             {QStringLiteral("m"), multiple}});
    }
    // The licences database that "Vorlesk.ini" names.
    void writeLicSettings() {
        // Writes a settings file naming a fresh external licences database and points the module's
        // licIniPath at it. Without this the licence items have no licences database to open.
        IniFile ini;
        ini.writeString(QStringLiteral("Vorlesk"), QStringLiteral("database_name"),
                        testsupport::freshExternalDatabase(QStringLiteral("licences")));
        ini.writeInteger(QStringLiteral("Vorlesk"), QStringLiteral("KindProtocol"), -1);
        ini.writeString(QStringLiteral("Vorlesk"), QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
        ini.writeString(QStringLiteral("Vorlesk"), QStringLiteral("Password"), QStringLiteral("masterkey"));
        ASSERT_TRUE(ini.save(folder + QStringLiteral("/Vorlesk.ini")));
        Datam->licIniPath = folder + QStringLiteral("/Vorlesk.ini");
    }
    // Reads the whole log as UTF-8 text.
    QString readLog() const {
        QFile f(logPath);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    // Declared before datam, so the recording interface is built before the module and outlives
    // it.
    ui::ScopedRecordingUi rec;
    std::unique_ptr<TDatam> datam;
    QString folder;
    QString logPath;
};

// Key presses carrying the characters (any alphabet), as typing sends them.
void typeText(QWidget* w, const QString& text) {
    // One KeyPress per character with Key_unknown and the character as its text, so any alphabet
    // reaches the widget; no key release is sent.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}

// A login handler that types the two texts and confirms.
std::function<int(QDialog&)> typeLogin(const QString& user, const QString& password) {
    // Captures both texts by value, so the handler still holds them when the login runs later.
    return [user, password](QDialog& d) {
        // Handlers are queued only for the login, so the dialog they get is the password dialog.
        auto& dlg = static_cast<TPasswordDlg&>(d);
        typeText(dlg.edUser, user);
        typeText(dlg.edPassword, password);
        dlg.btnOk->click();
        return dlg.result();
    };
}

// ---------------------------------------------------------------- login and rights

TEST_F(DeskTest, WrongPasswordKeepsTheDialogOpenAndTheRightOneLogsIn) {
    // Access "bmy1y3", with delete and restore rights only; the rights are checked after the
    // login.
    addEmployee(7, QStringLiteral("IVAN"), QStringLiteral("Tajna1"), QStringLiteral("Иван Петров"), 1,
                QStringLiteral("bmy1y3"), 1, 0, 1, 0);
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& dlg = static_cast<TPasswordDlg&>(d);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        EXPECT_EQ(dlg.focusWidget(), dlg.edUser);
        EXPECT_TRUE(dlg.btnOk->isDefault());
        QTest::keyClicks(dlg.edUser, QStringLiteral("ivan"));
        // Typed in small letters, read back in capitals.
        EXPECT_EQ(u8(dlg.edUser->text()), "IVAN");  // taken in capitals as typed
        QTest::keyClick(dlg.edUser, Qt::Key_Return);
        EXPECT_EQ(dlg.focusWidget(), dlg.edPassword);
        QTest::keyClicks(dlg.edPassword, QStringLiteral("tajna1"));
        // The password field echoes masks only.
        EXPECT_EQ(u8(dlg.edPassword->displayText()), "******");
        QTest::keyClick(dlg.edPassword, Qt::Key_Return);
        EXPECT_EQ(dlg.focusWidget(), dlg.btnOk);
        QTest::keyClick(dlg.btnOk, Qt::Key_Return);  // wrong: the password differs in case

        // A wrong password leaves the dialog open and rejected, moves the focus back to the name
        // and sets no user.
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(dlg.focusWidget(), dlg.edUser);
        EXPECT_TRUE(CurUserName.isEmpty());
        EXPECT_EQ(CurUserId, 0);

        // The right password, set directly, closes the dialog on OK; the handler returns its
        // accepted result.
        dlg.edPassword->setText(QStringLiteral("Tajna1"));
        dlg.btnOk->click();
        EXPECT_FALSE(dlg.isVisible());
        return dlg.result();
    });
    // One dialog shown and exactly one message, the wrong-password error; the successful login
    // adds none.
    EXPECT_TRUE(ShowLogin());
    EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Достъп до системата")});
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(u8(rec->messages[0].text), "Невалидна парола за достъп");
    EXPECT_EQ(u8(rec->messages[0].caption), "Грешка");
    EXPECT_EQ(rec->messages[0].icon, ui::Icon::Error);

    EXPECT_EQ(u8(CurUserName), "Иван Петров");
    EXPECT_EQ(u8(CurUserPassw), "Tajna1");
    EXPECT_EQ(u8(CurUserShortName), "IVAN");
    EXPECT_EQ(CurUserId, 7);
    EXPECT_EQ(CurUserAccessLv, 1);
    EXPECT_EQ(u8(CurUserMenuAccess), "bmy1y3");

    // Rights are read by employee id into the global EmplRights.
    LoadEmplRights(CurUserId);
    EXPECT_EQ(EmplRights.Id, 7);
    EXPECT_EQ(EmplRights.CanDelete, 1);
    EXPECT_EQ(EmplRights.CanModify, 0);
    EXPECT_EQ(EmplRights.CanRestore, 1);
    EXPECT_EQ(EmplRights.CanDoDtDoc, 0);
    LoadEmplRights(999);  // no such employee: no rights at all
    EXPECT_EQ(EmplRights.Id, 0);
    EXPECT_EQ(EmplRights.CanDelete, 0);
    EXPECT_EQ(EmplRights.CanRestore, 0);

    // After the login, the password appears in the log in neither case.
    WriteLog(QStringLiteral("after login"));
    EXPECT_FALSE(readLog().contains(QStringLiteral("Tajna1")));
    EXPECT_FALSE(readLog().contains(QStringLiteral("tajna1")));
}

TEST_F(DeskTest, OnlyTheExactStoredTextsLogIn) {
    addEmployee(1, QStringLiteral("IVAN"), QStringLiteral("Tajna1"), QStringLiteral("Иван"), 0, QString());
    addEmployee(2, QStringLiteral("petar"), QStringLiteral("x1"), QStringLiteral("Петър"), 0, QString());
    addEmployee(3, QStringLiteral("МАРИЯ"), QStringLiteral("Пар0ла"), QStringLiteral("Мария"), 0, QString());
    struct Case {
        const char* user;  // as typed into the dialog
        const char* password;
        int id;  // 0: refused
    } cases[] = {
        {"ivan", "Tajna1", 1},       // the field makes the name capitals
        {"мария", "Пар0ла", 3},      // Cyrillic too
        {"IVAN", "tajna1", 0},       // the password keeps its case
        {"IVAN", "Tajna", 0},        // no prefix match
        {"petar", "x1", 0},          // a stored small-letter name can never match
        {"IVAN", "' or '1'='1", 0},  // texts are never part of the statement
        {"IVAN' --", "", 0},
        {"", "", 0},
        {"IVAN", "Tajna1Tajna1Tajna1Tajna1Tajna1", 0},  // longer than the column holds
        {"IVANIVANIVANIVANIVANIVAN", "Tajna1", 0},
    };
    // Each case clears the user and messages and queues one handler. The handler captures c by
    // reference, which holds because ShowLogin runs it within the same iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / " + c.password);
        ClearCurrentUser();
        rec->messages.clear();
        rec->dialogHandlers.push_back([&](QDialog& d) {
            auto& dlg = static_cast<TPasswordDlg&>(d);
            typeLogin(QString::fromUtf8(c.user), QString::fromUtf8(c.password))(dlg);
            return dlg.result();
        });
        // ShowLogin returns true only for a match, which sets that employee's id; a refusal shows
        // the invalid-password message once.
        EXPECT_EQ(ShowLogin(), c.id != 0);
        EXPECT_EQ(CurUserId, c.id);
        EXPECT_EQ(rec->texts(),
                  c.id ? QStringList() : QStringList{QStringLiteral("Невалидна парола за достъп")});
    }
}

TEST_F(DeskTest, CancelAndEscapeLeaveNobodyLoggedIn) {
    addEmployee(1, QStringLiteral("IVAN"), QStringLiteral("Tajna1"), QStringLiteral("Иван"), 0, QString());
    // Two handlers, used in order by the two ShowLogin calls: the first cancels with the button,
    // the second closes with Escape.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& dlg = static_cast<TPasswordDlg&>(d);
        QTest::keyClicks(dlg.edUser, QStringLiteral("IVAN"));
        QTest::keyClicks(dlg.edPassword, QStringLiteral("Tajna1"));
        dlg.btnCancel->click();
        return dlg.result();
    });
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& dlg = static_cast<TPasswordDlg&>(d);
        dlg.show();
        QTest::keyClicks(dlg.edUser, QStringLiteral("IVAN"));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
        return dlg.result();
    });
    EXPECT_FALSE(ShowLogin());
    EXPECT_FALSE(ShowLogin());
    EXPECT_EQ(CurUserId, 0);
    EXPECT_TRUE(CurUserShortName.isEmpty());
    // Neither way of leaving shows any message.
    EXPECT_TRUE(rec->messages.isEmpty());
}

// ---------------------------------------------------------------- menu access

TEST(MenuAccess, TheMenuHasEveryItemInItsPlace) {
    TfrmMainf w;
    // The six top-level menus, in order.
    const QStringList menus = {QStringLiteral("Операции"), QStringLiteral("Регистри"),
                               QStringLiteral("Справки"),  QStringLiteral("Счетоводни"),
                               QStringLiteral("Системни"), QStringLiteral("Помощ")};
    // Item codes by menu as objectName, separators skipped.
    const QStringList codes[] = {
        {"a", "N9", "b", "c", "d", "e", "y1", "y2", "y3", "y4", "y5", "f", "y6", "g", "N19"},
        {"h", "l"},
        {"m", "n", "o", "p", "q", "r", "s", "t", "u", "v"},
        {"w", "x", "y7"},
        {"i", "N38", "y", "z", "k"},
        {"N2"},
    };
    const QList<QAction*> tops = w.MainMenu1->actions();
    ASSERT_EQ(tops.size(), menus.size());
    for (int i = 0; i < tops.size(); ++i) {
        EXPECT_EQ(tops[i]->text(), menus[i]);
        QStringList names;
        for (QAction* a : tops[i]->menu()->actions())
            if (!a->isSeparator())
                names << a->objectName();
        EXPECT_EQ(names, codes[i]) << u8(menus[i]);
    }
    // Children of the items that open submenus. Every child is enabled with no access text, so
    // only its parent gates it.
    const QPair<const char*, QStringList> submenus[] = {
        {"d", {"N39", "N41", "N68"}},
        {"y2", {"N29", "N33"}},
        {"y5", {"N54", "N55"}},
        {"r", {"N25", "N26", "N58"}},
        {"t", {"N69", "N71", "N72"}},
        {"v", {"N14", "N11", "N24", "N36", "N60", "N53"}},
        {"k", {"N45", "N46", "N61"}},
        {"y", {"N47", "N48", "N51", "N50", "N8", "N16", "N23", "N63", "N65", "N74", "N76"}},
    };
    for (const auto& [code, children] : submenus) {
        QAction* item = w.menuItem(QString::fromLatin1(code));
        ASSERT_TRUE(item && item->menu()) << code;
        QStringList names;
        for (QAction* a : item->menu()->actions()) names << a->objectName();
        EXPECT_EQ(names, children) << code;
        for (QAction* a : item->menu()->actions()) EXPECT_TRUE(a->isEnabled()) << u8(a->objectName());
    }
    // The exit item N19 answers F4.
    EXPECT_EQ(w.menuItem(QStringLiteral("N19"))->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(u8(w.menuItem(QStringLiteral("c"))->text()),
              "Плащания по договорни отношения  и тротоарни права");
    EXPECT_EQ(u8(w.menuItem(QStringLiteral("y3"))->text()), "Трансфер на данни от ПП\"Тирвала\"");
    EXPECT_EQ(u8(w.menuItem(QStringLiteral("N50"))->text()), "Регистър на лицата ");

    // Toolbar buttons in order, separators skipped.
    QStringList buttons;
    for (QAction* a : w.ToolBar1->actions())
        if (!a->isSeparator())
            buttons << a->objectName();
    EXPECT_EQ(buttons,
              (QStringList{"ToolButton1", "ToolButton3", "ToolButton6", "ToolButton9", "ToolButton10"}));
    EXPECT_EQ(u8(w.ToolButton10->toolTip()), "Администратор - конфигуриране и сервиз на системата");
    EXPECT_EQ(u8(w.ToolButton6->toolTip()), "Плащения по договорни отношения");
}

TEST(MenuAccess, ItemsAreEnabledExactlyByTheSubstringRule) {
    // An item is enabled when its code occurs anywhere in the access text, case-sensitive.
    // "abcdefghiklmnopqrstuvwxz" enables every one-letter item except y, since it holds neither y
    // nor any two-character code.
    struct Case {
        const char* access;
        QStringList enabled;  // of the gated items
    } cases[] = {
        {"", {}},
        {"y3", {"y3", "y"}},  // y3 also opens its heading's neighbour y, but not y1
        {"y1", {"y1", "y"}},
        {"Y1", {}},  // case-sensitive
        {"bmy1y3", {"b", "m", "y1", "y3", "y"}},
        {"N99", {"N9"}},  // a plain substring test
        {"N19", {}},      // holds "N1", "9", but no gated name
        {"i", {"i"}},
        {"acw", {"a", "c", "w"}},
        {"y7", {"y7", "y"}},
        {"d", {"d"}},
        {"abcdefghiklmnopqrstuvwxz", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "k", "l", "m",
                                      "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.access);
        TfrmMainf w;
        // Before any access is applied, every gated item is disabled.
        for (const QString& code : kGated) EXPECT_FALSE(w.menuItem(code)->isEnabled()) << u8(code);
        CurUserMenuAccess = QString::fromLatin1(c.access);
        w.ApplyMenuAccess();
        for (const QString& code : kGated)
            EXPECT_EQ(w.menuItem(code)->isEnabled(), c.enabled.contains(code)) << u8(code);
        // The ungated items, exit included, are enabled whatever the access text.
        for (const char* code : {"N19", "N38", "N2", "N39", "N29", "N54", "N25", "N69", "N14", "N47", "N45"})
            EXPECT_TRUE(w.menuItem(QString::fromLatin1(code))->isEnabled()) << code;
        // The toolbar follows its items; the exit button is always there.
        EXPECT_TRUE(w.ToolButton1->isEnabled());
        // Each button follows its item: 3 with a, 6 with c, 9 with w, 10 with i.
        EXPECT_EQ(w.ToolButton3->isEnabled(), c.enabled.contains("a"));
        EXPECT_EQ(w.ToolButton6->isEnabled(), c.enabled.contains("c"));
        EXPECT_EQ(w.ToolButton9->isEnabled(), c.enabled.contains("w"));
        EXPECT_EQ(w.ToolButton10->isEnabled(), c.enabled.contains("i"));
    }
    // The access text is a global; cleared so the next test starts without it.
    CurUserMenuAccess.clear();
}

TEST(MenuAccess, AccessOnlyEverEnables) {
    // Applying an empty text after "ab" leaves a and its button enabled: ApplyMenuAccess never
    // disables anything.
    TfrmMainf w;
    CurUserMenuAccess = QStringLiteral("ab");
    w.ApplyMenuAccess();
    CurUserMenuAccess.clear();
    w.ApplyMenuAccess();
    EXPECT_TRUE(w.menuItem(QStringLiteral("a"))->isEnabled());
    EXPECT_TRUE(w.ToolButton3->isEnabled());
}

// The administration program grants what the Menus table lists: each row must be a gated item.
TEST_F(DeskTest, EveryGrantableMenuRowIsAGatedItemWithItsCaption) {
    TfrmMainf w;
    fb::Transaction tr(Datam->db);
    tr.start();
    fb::Query q(tr, QStringLiteral("select MenuId, Name from Menus order by Id"));
    q.exec();
    QStringList codes;
    while (q.next()) {
        // Trimmed, since a stored code may carry trailing padding.
        const QString code = q.value(QStringLiteral("MenuId")).toString().trimmed();
        codes << code;
        QAction* item = w.menuItem(code);
        ASSERT_TRUE(item) << u8(code);
        // Each row's name must be the item's caption, and the item starts disabled.
        EXPECT_EQ(u8(item->text()), u8(q.value(QStringLiteral("Name")).toString())) << u8(code);
        EXPECT_FALSE(item->isEnabled()) << u8(code);
    }
    // The rows, in Id order, are exactly the gated list in its order.
    EXPECT_EQ(codes, kGated);
}

// ---------------------------------------------------------------- items and modules

TEST(MenuItems, ItemsOfModulesNotInThisBuildSaySo) {
    ui::ScopedRecordingUi rec;
    TfrmMainf w;
    // Every gated item is enabled, so each trigger below reaches its routine.
    CurUserMenuAccess = kEveryCode;
    w.ApplyMenuAccess();
    CurUserMenuAccess.clear();
    const QPair<const char*, const char*> cases[] = {
        {"a", "Фактуриране на такси и услуги"},
        {"b", "Счетоводни операции"},
        {"c", "Плащания по договорни отношения и тротоарни права"},
        {"N39", "Сторниране на фактура по договорни отношения"},
        {"N41", "Сторниране на ПКО по договорни отношения"},
        {"e", "Плащания на финансово задължени лица"},
        {"N33", "Сторниране на ПКО за годишни такси"},
        {"N54", "Сторниране на фактура за глоби"},
        {"N55", "Сторниране на ПКО за глоби"},
        {"f", "Дневно приключване"},
        {"y6", "Месечно приключване"},
        {"h", "Регистър за наемни отношения и приравнени към тях"},
        {"l", "Регистър - задължени лица"},
        {"m", "Преглед на документи"},
        {"n", "Състояние на сметки"},
        {"o", "Хронологичен опис на операции"},
        {"p", "Дневник на сметка"},
        {"q", "Главна книга"},
        {"N25", "Синтетична оборотна ведомост"},
        {"N26", "Аналитична оборотна ведомост"},
        {"N58", "Хронологична оборотна ведомост"},
        {"s", "Информация за лице от регистрите"},
        {"N69", "Регистър на издадени документи"},
        {"u", "Дневник на продажбите"},
        {"N14", "Разпределение на БИН"},
        {"N11", "Справки - ДОС"},
        {"N24", "Приходни операции - детайлно"},
        {"N36", "Операции за служител"},
        {"N60", "Операции за контировка"},
        {"N53", "Печат на дубликат на ПКО"},
        {"w", "Сметки - дефиниране"},
        {"x", "Контировки за сметки"},
        {"y7", "Разпределение на сметки към БИН"},
        {"N38", "Персонални настройки"},
        {"N47", "Счетоводни партиди"},
        {"N48", "Регистър - БИН"},
        {"N51", "Видове стопански субекти"},
        {"N50", "Регистър на лицата"},
        {"N8", "Валутни курсове за дата"},
        {"N16", "Настройка за такса смет"},
        {"N63", "Общи изисквания за регистър - наеми"},
        {"N65", "Пощенски кодове за населени места"},
        {"N74", "Допълнителни настройки при касови и безкасови плащания"},
        {"N76", "Анализ и автоматични корекции на вътрешни операции"},
        {"z", "Таблица с лихвени проценти"},
        {"N46", "Лихвен калкулатор"},
        {"N61", "Лихвен калкулатор с нарастваща главница"},
        {"N71", "Създаване на фактури по наемни отношения"},
        {"N72", "Печат на фактури по наемни отношения"},
    };
    // Each item shows one information message naming its own module; the name is not always the
    // item's text, as c shows.
    for (const auto& [code, module] : cases) {
        rec->messages.clear();
        w.menuItem(QString::fromLatin1(code))->trigger();
        ASSERT_EQ(rec->messages.size(), 1) << code;
        EXPECT_EQ(u8(rec->messages[0].text), u8(missing(QString::fromUtf8(module)))) << code;
        EXPECT_EQ(rec->messages[0].icon, ui::Icon::Information);
    }
    // The cash-order item has nothing behind it.
    rec->messages.clear();
    w.menuItem(QStringLiteral("N9"))->trigger();
    EXPECT_TRUE(rec->messages.isEmpty());
}

TEST(MenuItems, AnInstalledRoutineIsWhatTheItemAndItsButtonCall) {
    ui::ScopedRecordingUi rec;
    TfrmMainf w;  // built before the routines are installed
    int rent = 0, payments = 0, accounts = 0;
    // The routines are installed after the window was built, yet the triggers reach them: the
    // items call the entry points when triggered.
    Fake f1(modules::ShowRentModule, [&] { ++rent; });
    Fake f2(modules::ShowRentPaymentSearch, [&] { ++payments; });
    Fake f3(modules::ShowChartOfAccounts, [&] { ++accounts; });
    CurUserMenuAccess = QStringLiteral("hcw");
    w.ApplyMenuAccess();
    CurUserMenuAccess.clear();
    w.menuItem(QStringLiteral("h"))->trigger();
    w.menuItem(QStringLiteral("c"))->trigger();
    // Button 6 calls the same routine as item c, so payments ends at 2; button 9 calls the
    // accounts routine, like item w.
    w.ToolButton6->trigger();
    w.ToolButton9->trigger();
    w.ToolButton3->trigger();  // disabled with its item: nothing
    EXPECT_EQ(rent, 1);
    EXPECT_EQ(payments, 2);
    EXPECT_EQ(accounts, 1);
    EXPECT_TRUE(rec->messages.isEmpty()) << u8(rec->lastText());
    // Still installed here, since the Fakes last until the end of the test.
    EXPECT_TRUE(modules::ShowRentModule.installed());
}

TEST(MenuItems, ExitClosesTheWindow) {
    ui::ScopedRecordingUi rec;
    for (int button = 0; button < 2; ++button) {
        TfrmMainf w;
        // Kept off the screen; the qualified QMainWindow::setVisible is called directly, bypassing
        // any override of it in TfrmMainf.
        w.setAttribute(Qt::WA_DontShowOnScreen);
        w.QMainWindow::setVisible(true);
        ASSERT_TRUE(w.isVisible());
        (button ? w.ToolButton1 : w.menuItem(QStringLiteral("N19")))->trigger();
        EXPECT_FALSE(w.isVisible());
    }
    ResetAppTerminated();  // the unanswered login asked the program to end
}

// ---------------------------------------------------------------- items that decide

TEST_F(DeskTest, LicenceItemsFollowTheLicenceSettings) {
    int transfer = 0, single = 0, byKind = 0;
    Fake f1(modules::ShowLicTransfer, [&] { ++transfer; });
    Fake f2(modules::ShowLicSettings, [&] { ++single; });
    Fake f3(modules::ShowLicSettingsByKind, [&] { ++byKind; });

    // With no licences configured, the settings item refuses with one message under the
    // application's title.
    CfgHasLic = false;
    RunLicTransferItem();  // silently nothing
    EXPECT_EQ(transfer, 0);
    EXPECT_TRUE(rec->messages.isEmpty());
    RunLicSettingsItem();
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(u8(rec->messages[0].text),
              "Не са въведени настройки за тази функционалност на продукта! Първо "
              "уведомете администратора на системата.");
    EXPECT_EQ(rec->messages[0].caption, kAppTitle);

    CfgHasLic = true;
    RunLicTransferItem();
    EXPECT_EQ(transfer, 1);
    // multiple_lic_acc 0 opens the single settings, 3 the settings by kind, and -1 neither.
    const struct { int multiple, single, byKind; } settings[] = {{0, 1, 0}, {3, 0, 1}, {-1, 0, 0}};
    for (const auto& s : settings) {
        single = byKind = 0;
        setLicSettings(0, 0, s.multiple);
        RunLicSettingsItem();
        EXPECT_EQ(single, s.single) << s.multiple;
        EXPECT_EQ(byKind, s.byKind) << s.multiple;
    }
    // Still only the earlier refusal: none of the three settings showed a message, -1 included.
    EXPECT_EQ(rec->messages.size(), 1);
}

TEST_F(DeskTest, LicencePaymentAndReversalNeedTheirAccounts) {
    const QString noAccounts =
        QStringLiteral("Не сте указали счетоводни сметки за отчитане на приходи от годишни такси!");
    // Without the payment module nothing touches the licences database (there is no Vorlesk.ini here).
    setLicSettings(0, 0, 1);
    // The payment routine is not installed here, so the item reports its module missing, opens no
    // dialog and leaves the licences database closed.
    RunLicPaymentItem();
    EXPECT_EQ(
        rec->texts(),
        QStringList{missing(QStringLiteral("Плащания на годишни такси по издадени документи [лицензии]"))});
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
    EXPECT_FALSE(Datam->IBDatabaselic.isConnected());

    writeLicSettings();
    rec->messages.clear();
    bool connectedInPayment = false, connectedInStorno = false;
    int storno = 0;
    // The routines record whether the licences database was open while they ran.
    Fake f1(modules::ShowLicPayment, [&] { connectedInPayment = Datam->IBDatabaselic.isConnected(); });
    Fake f2(modules::ShowLicInvoiceStorno, [&] {
        ++storno;
        connectedInStorno = Datam->IBDatabaselic.isConnected();
    });
    // Only the per-kind setting: the payment opens, the reversal refuses.
    RunLicPaymentItem();
    EXPECT_TRUE(connectedInPayment);
    EXPECT_TRUE(rec->messages.isEmpty());
    RunLicInvoiceStornoItem();
    EXPECT_EQ(storno, 0);
    EXPECT_EQ(rec->texts(), QStringList{noAccounts});
    EXPECT_EQ(rec->messages[0].icon, ui::Icon::Warning);

    // One account only: both refuse.
    rec->messages.clear();
    connectedInPayment = false;
    // One account set and no per-kind setting: the payment does not open and both items show the
    // same warning.
    setLicSettings(1, 0, 0);
    RunLicPaymentItem();
    RunLicInvoiceStornoItem();
    EXPECT_FALSE(connectedInPayment);
    EXPECT_EQ(rec->texts(), (QStringList{noAccounts, noAccounts}));

    // Both accounts: the reversal runs with the licences database and closes it afterwards.
    rec->messages.clear();
    // With both accounts, the reversal runs with the licences database open, and the database is
    // closed again afterwards.
    setLicSettings(1, 2, 0);
    RunLicInvoiceStornoItem();
    EXPECT_EQ(storno, 1);
    EXPECT_TRUE(connectedInStorno);
    EXPECT_FALSE(Datam->IBDatabaselic.isConnected());
    EXPECT_TRUE(rec->messages.isEmpty());
}

TEST_F(DeskTest, MonthlyRentInvoiceItems) {
    int certify = 0;
    Fake f0(modules::ShowRentInvProSearch, [&] { ++certify; });
    // Without this setting the certification item only says so; with it, the routine runs.
    InstitutionConfig.rIsDdsInMend = 0;
    RunRentInvProSearchItem();
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral("Не сте направили настройка за този модел на работа с продукта")});
    InstitutionConfig.rIsDdsInMend = 1;
    RunRentInvProSearchItem();
    EXPECT_EQ(certify, 1);

    // An empty kinds text is a cancelled choice.
    QString answerKinds;
    QStringList created, registers;
    // The fakes fill the out-parameters as the choosing dialogs would; answerKinds decides whether
    // the choice counts.
    Fake f1(modules::AskRentInvoiceKinds, [&](QString& kinds, QDate& date) {
        kinds = answerKinds;
        date = QDate(2026, 3, 31);
    });
    Fake f2(modules::ShowRentInvoiceCreation, [&](const QString& kinds, const QDate& date) {
        created << kinds + QLatin1Char('|') + date.toString(Qt::ISODate);
    });
    Fake f3(modules::AskInvProKinds, [&](QString& kinds, QString& description, int& year, int& month) {
        kinds = answerKinds;
        description = QStringLiteral("Месечни");
        year = 2026;
        month = 3;
    });
    Fake f4(modules::ShowInvProRegister,
            [&](const QString& kinds, const QString& description, int year, int month) {
                registers << QStringLiteral("%1|%2|%3|%4").arg(kinds, description).arg(year).arg(month);
            });
    // With empty kinds, neither the creation nor the register is shown.
    RunRentInvoiceCreationItem();
    RunInvProRegisterItem();
    EXPECT_TRUE(created.isEmpty());
    EXPECT_TRUE(registers.isEmpty());
    // With kinds, each routine gets the date, description, year and month its chooser filled in.
    answerKinds = QStringLiteral("1,3");
    RunRentInvoiceCreationItem();
    RunInvProRegisterItem();
    EXPECT_EQ(created, QStringList{QStringLiteral("1,3|2026-03-31")});
    EXPECT_EQ(registers, QStringList{QStringLiteral("1,3|Месечни|2026|3")});
}

TEST_F(DeskTest, PenaltyItemChoosesTheModel) {
    struct Ids {
        int person, kind, local;
        bool ok;
    } pick{};
    QStringList calls;
    auto picker = [&](const char* name) {
        // Captures name by value, since the outer lambda returns before the inner one runs; pick
        // and calls are by reference.
        return [&, name](int& p, int& k, int& l) {
            calls << QString::fromLatin1(name);
            p = pick.person, k = pick.kind, l = pick.local;
            return pick.ok;
        };
    };
    auto shower = [&](const char* name) {
        return [&, name](int p, int k, int l) {
            calls << QStringLiteral("%1 %2 %3 %4").arg(name).arg(p).arg(k).arg(l);
        };
    };
    Fake f1(modules::PickPenaltyPayer, picker("pick0"));
    Fake f2(modules::PickPenaltyPayerModel1, picker("pick1"));
    Fake f3(modules::ShowPenaltyPayment, shower("pay0"));
    Fake f4(modules::ShowPenaltyPaymentModel1, shower("pay1"));
    // In these cases, model 0 pays only kind 20 with non-zero person and local ids, and model 1
    // kind 21. Otherwise the three ids are shown in this message, all zeros when no search ran. A
    // cancelled search shows nothing.
    const QString idMessage = QStringLiteral("nRemoteCust_Id:%1\r\nPenaltyKind_Id:%2\r\nnAccCust_Id:%3");
    const struct {
        int model;
        Ids pick;
        QStringList calls;
        QString message;
    } cases[] = {
        {2, {5, 20, 3, true}, {}, idMessage.arg(0).arg(0).arg(0)},  // no search in an unknown model
        {0, {5, 20, 3, false}, {"pick0"}, {}},                      // search cancelled
        {0, {5, 20, 3, true}, {"pick0", "pay0 5 20 3"}, {}},
        {0, {5, 19, 3, true}, {"pick0"}, idMessage.arg(5).arg(19).arg(3)},
        {0, {0, 20, 3, true}, {"pick0"}, idMessage.arg(0).arg(20).arg(3)},
        {0, {5, 20, 0, true}, {"pick0"}, idMessage.arg(5).arg(20).arg(0)},
        {1, {5, 21, 3, true}, {"pick1", "pay1 5 21 3"}, {}},
    };
    // 0 chooses the local penalty search; the next test sets 1 for the remote one.
    Datam->settings.hasRemotePenalty = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        calls.clear();
        rec->messages.clear();
        pick = c.pick;
        Datam->settings.penaltyModel = c.model;
        RunPenaltyItem();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(rec->texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (!c.message.isEmpty()) {
            EXPECT_EQ(rec->messages[0].caption, kAppTitle);
        }
    }
}

TEST_F(DeskTest, RemotePenaltyTakesTheIdsOfTheChosenBase) {
    Datam->settings.hasRemotePenalty = 1;
    // With no penalty settings file at that path, the item names the missing file.
    RunPenaltyItem();
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral("Липсва файл %1 за процеса").arg(RemotePenaltyIniPath)});

    IniFile ini;
    ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Remote_nar_db"),
                    QStringLiteral("srv:/nar.fdb"));
    ini.writeString(QStringLiteral("RemoteDb"), QStringLiteral("Remote_main_db"),
                    QStringLiteral("srv:/main.fdb"));
    // Local ids and remote ids, the remote ones in two kinds per base; each case reads which of
    // them reach the payment.
    const QPair<const char*, int> local[] = {
        {"fish_id", 11}, {"zdp_id", 12}, {"nar_id", 13}, {"sales_id", 14}};
    for (const auto& [k, v] : local)
        ini.writeInteger(QStringLiteral("LocalPenalty"), QString::fromLatin1(k), v);
    const QPair<const char*, int> remote[] = {{"rfish_id", 21},  {"rfish_7_id", 71}, {"rzdp_id", 22},
                                              {"rzdp_7_id", 72}, {"rnar_id", 23},    {"rnar_7_id", 73},
                                              {"rsales_id", 24}, {"rSales_7_id", 74}};
    for (const auto& [k, v] : remote) ini.writeInteger(QStringLiteral("RPENALTY"), QString::fromLatin1(k), v);
    ASSERT_TRUE(ini.save(RemotePenaltyIniPath));

    QString baseText;
    int baseIndex = 0;
    bool ok = true;
    QStringList shown;
    Fake f1(modules::PickRemotePenaltyPayer, [&](int& p, int& k, int& l, QString& text, int& base) {
        p = 5, k = 20, l = 3, text = baseText, base = baseIndex;
        return ok;
    });
    Fake f2(modules::ShowRemotePenaltyPayment,
            [&](int p, int k, int l, int base, int id7, int rid, int lid, const QString& text) {
                shown << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 ")
                                 .arg(p)
                                 .arg(k)
                                 .arg(l)
                                 .arg(base)
                                 .arg(id7)
                                 .arg(rid)
                                 .arg(lid) +
                             text;
            });
    // The case with base index 2 gets 73, 23, 13 and index 0 gets 71, 21, 11. Index 7 matches no
    // key and is still shown, with zeros. A blank text warns, and a cancelled pick does nothing.
    const struct {
        const char* text;
        int base;
        bool ok;
        const char* shown;  // null: nothing shown
        const char* warning;
    } cases[] = {
        {"НАР", 2, true, "5 20 3 2 73 23 13 НАР", nullptr},
        {"ФИШ", 0, true, "5 20 3 0 71 21 11 ФИШ", nullptr},
        {"ПРОД", 3, true, "5 20 3 3 74 24 14 ПРОД", nullptr},
        {"X", 7, true, "5 20 3 7 0 0 0 X", nullptr},
        {"  ", 1, true, nullptr, "Неразпозната база данни за отдалечен досъп"},
        {"ЗДП", 1, false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        shown.clear();
        rec->messages.clear();
        baseText = QString::fromUtf8(c.text);
        baseIndex = c.base;
        ok = c.ok;
        RunPenaltyItem();
        EXPECT_EQ(shown, c.shown ? QStringList{QString::fromUtf8(c.shown)} : QStringList());
        EXPECT_EQ(rec->texts(), c.warning ? QStringList{QString::fromUtf8(c.warning)} : QStringList());
    }
    // The two database paths are read from the file into the global Tremote_penalty.
    EXPECT_EQ(u8(Tremote_penalty.Remote_nar_db), "srv:/nar.fdb");
    EXPECT_EQ(u8(Tremote_penalty.Remote_main_db), "srv:/main.fdb");
    EXPECT_TRUE(Tremote_penalty.Remote_fish_db.isEmpty());  // missing keys read empty
}

TEST_F(DeskTest, YearEndCommitsTheReadingTransactionFirst) {
    bool activeInYearEnd = true;
    Fake f(modules::ShowYearEnd, [&] { activeInYearEnd = Datam->Transaction.isActive(); });
    // The reading transaction is started, and must no longer be active once the year-end routine
    // runs.
    Datam->Transaction.ensureStarted();
    RunYearEndItem();
    EXPECT_FALSE(activeInYearEnd);
}

// ---------------------------------------------------------------- the administration program

class AdministratorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The program folder and the current folder are kept apart, so a test can tell where the
        // administration program is looked for.
        folder = testsupport::scratchDir() + QStringLiteral("/kelmit-prog");
        elsewhere = testsupport::scratchDir() + QStringLiteral("/kelmit-cwd");
        for (const QString& f : {folder, elsewhere}) {
            QDir(f).removeRecursively();
            QDir().mkpath(f);
        }
        sys::setProgramFolder(folder);
        previousCwd = QDir::currentPath();
        // The current folder is changed for the test and restored in TearDown.
        QDir::setCurrent(elsewhere);
    }
    void TearDown() override {
        QDir::setCurrent(previousCwd);
        sys::setProgramFolder(QString());
    }
    // A stand-in that leaves a mark beside itself.
    static void writeProgram(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    QString folder, elsewhere, previousCwd;
};

TEST_F(AdministratorTest, MissingProgramIsReportedEvenWhenTheCurrentFolderHasOne) {
    ui::ScopedRecordingUi rec;
    // A program only in the current folder must not be found.
    writeProgram(elsewhere + QStringLiteral("/Kelmit"));  // only in the current folder
    TfrmMainf w;
    CurUserMenuAccess = QStringLiteral("i");
    w.ApplyMenuAccess();
    CurUserMenuAccess.clear();
    w.menuItem(QStringLiteral("i"))->trigger();
    w.ToolButton10->trigger();
    // Both the item and button 10 report the file missing with an OK button, and nothing ran.
    ASSERT_EQ(rec->messages.size(), 2);
    for (const auto& m : rec->messages) {
        EXPECT_EQ(u8(m.caption), "Липсващ файл за процеса");
        EXPECT_EQ(u8(m.text), "Не намирам в текущата директория изпълним файл: Kelmit.exe");
        EXPECT_EQ(m.buttons, ui::Buttons::Ok);
    }
    EXPECT_FALSE(QFile::exists(elsewhere + QStringLiteral("/ran.txt")));
}

TEST_F(AdministratorTest, ProgramInTheProgramFolderRunsToItsEnd) {
    ui::ScopedRecordingUi rec;
    // Both file names are found in the program folder; the folder is emptied each pass, so ran.txt
    // comes from that pass's program.
    for (const char* name : {"KELMIT", "Kelmit.exe"}) {
        SCOPED_TRACE(name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        writeProgram(folder + QLatin1Char('/') + QString::fromLatin1(name));
        EXPECT_FALSE(AdministrationProgramPath().isEmpty());
        RunAdministratorItem();  // returns when the program has ended
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/ran.txt")));
    }
    EXPECT_TRUE(rec->messages.isEmpty()) << u8(rec->lastText());
}

// ---------------------------------------------------------------- the first showing

TEST_F(DeskTest, FirstShowingLogsInGatesTheMenuAndFillsTheStatusBar) {
    addEmployee(4, QStringLiteral("ГЕОРГИ"), QStringLiteral("k0d"), QStringLiteral("Георги Иванов"), 0,
                QStringLiteral("acmny1w"), 0, 1, 0, 1);
    // A stale name set beforehand shows that the login replaces it.
    CurUserName = QStringLiteral("someone before");
    // Typed in small Cyrillic letters; the dialog takes them in capitals, matching the stored
    // name.
    rec->dialogHandlers.push_back(typeLogin(QStringLiteral("георги"), QStringLiteral("k0d")));
    TfrmMainf w;
    w.show();
    ASSERT_TRUE(w.firstShowDone());
    EXPECT_FALSE(AppTerminated());
    // The first panel holds the short name, the second today's date.
    EXPECT_EQ(u8(w.StatusPanels[0]->text()), "ГЕОРГИ");
    EXPECT_EQ(w.StatusPanels[1]->text(),
              QStringLiteral("Дата: ") + sys::today().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(u8(CurUserName), "Георги Иванов");
    EXPECT_EQ(EmplRights.Id, 4);
    EXPECT_EQ(EmplRights.CanModify, 1);
    EXPECT_EQ(EmplRights.CanDoDtDoc, 1);
    // "acmny1w" enables a, c, m, n, w, y1, and y because y occurs in y1; b, i, y3 and d stay shut,
    // and button 10 with i.
    for (const char* code : {"a", "c", "m", "n", "y1", "y", "w"})
        EXPECT_TRUE(w.menuItem(QString::fromLatin1(code))->isEnabled()) << code;
    for (const char* code : {"b", "i", "y3", "d"})
        EXPECT_FALSE(w.menuItem(QString::fromLatin1(code))->isEnabled()) << code;
    EXPECT_TRUE(w.ToolButton3->isEnabled());
    EXPECT_FALSE(w.ToolButton10->isEnabled());
    EXPECT_EQ(RemotePenaltyIniPath, folder + QStringLiteral("/RemotePenalty.ini"));

    // A picture of the window and of one open menu, to look at.
    QApplication::processEvents();
    // Pictures are saved only when this folder exists, so the test passes without it.
    const QString shots = QStringLiteral("/work/scratch");
    if (QFileInfo(shots).isDir()) {
        w.resize(900, w.height());
        w.grab().save(shots + QStringLiteral("/mainwindow-after-login.png"));
        QMenu* operations = w.MainMenu1->actions().first()->menu();
        operations->popup(w.mapToGlobal(QPoint(0, w.MainMenu1->height())));
        QApplication::processEvents();
        operations->grab().save(shots + QStringLiteral("/mainwindow-operations-menu.png"));
        operations->hide();
    }
}

TEST_F(DeskTest, CancelledLoginEndsTheProgramWithNobodyLoggedIn) {
    addEmployee(4, QStringLiteral("ГЕОРГИ"), QStringLiteral("k0d"), QStringLiteral("Георги"), 1, kEveryCode,
                1, 1, 1, 1);
    // A stale user and rights set beforehand, so the cancelled login is seen to clear them.
    CurUserName = QStringLiteral("someone before");
    CurUserId = 4;
    EmplRights.CanDelete = 1;
    TfrmMainf w;
    // With no handler queued, the login is cancelled, the program is asked to end, the user and
    // rights are cleared, the status is empty and every gated item stays disabled.
    w.show();  // no handler: the login dialog is cancelled
    EXPECT_TRUE(AppTerminated());
    EXPECT_TRUE(CurUserName.isEmpty());
    EXPECT_EQ(CurUserId, 0);
    EXPECT_EQ(EmplRights.CanDelete, 0);
    EXPECT_TRUE(w.StatusPanels[0]->text().isEmpty());
    for (const QString& code : kGated) EXPECT_FALSE(w.menuItem(code)->isEnabled()) << u8(code);
}

}  // namespace
