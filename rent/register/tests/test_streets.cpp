/*
 * Checks street names, the lookup registers of kinds of object, kinds of activity and subjects of
 * activity, and the two windows built on them. StreetFullName and StreetNameTyped are pure text
 * functions, checked without a database. ObjectKindsTest gives each case a fresh desk and sets
 * CanDelete and CanModify in the global EmplRights, because the rule classes check them before
 * writing. TearDown puts the default rights back. The rule objects write through Datam->trWrite,
 * and the cases check that this transaction is not left active. Windows are driven through the
 * recording UI, whose queued dialog handlers, answers and recorded messages stand in for a user.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/grid/rowmodel.h"
#include "platform/ui/recordingui.h"
#include "rent/register/frmobjectkinds.h"
#include "rent/register/objectkinds.h"
#include "tests/support/deskfixture.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Prefix and name are trimmed, and the blank between them is added only when both are non-empty;
// an empty prefix gives "Главна" and an empty name gives "пл.". With quoted set, the trimmed name
// is wrapped in double quotes.
TEST(StreetFullName, PrefixBlankAndNameOptionallyQuoted) {
    struct Case {
        const char *prefix, *name;
        bool quoted;
        const char* expected;
    } const cases[] = {
        {"ул.", "Гладстон", false, "ул. Гладстон"},
        {" бул. ", " Руски ", true, "бул. \"Руски\""},
        {"", "Главна", false, "Главна"},
        {"пл.", "", false, "пл."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StreetFullName(u(c.prefix), u(c.name), c.quoted), u(c.expected)) << c.expected;
    // Typed text loses its apostrophes and double quotes, while the blank between the words stays.
    EXPECT_EQ(StreetNameTyped(u("О'Нийл \"Стар\"")), u("ОНийл Стар"));
}

class ObjectKindsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desk = std::make_unique<testsupport::DeskFixture>();
        ASSERT_TRUE(desk->datam().db.isConnected());
        EmplRights.CanDelete = 1;
        EmplRights.CanModify = 1;
    }
    void TearDown() override {
        EmplRights = TEmplRights();
        desk.reset();
    }
    // Reads the first column of a one-row query as an int, which is how every count(*) here is
    // compared.
    int count(const QString& sql) { return desk->scalar(sql).toInt(); }
    // Adds a MOBJ row naming one street, kind, activity and subject. Any row named this way can no
    // longer be removed. OBJ_N is the id as text, so each object gets its own number.
    void object(int id, int street, int kind, int activity, int subject) {
        desk->exec(QStringLiteral("insert into MOBJ (ID, OBJ_N, CODEULI, KINDESTATE, OBJ_VID, KINDOBJINUSE) "
                                  "values (:id, :n, :s, :k, :a, :u)"),
                   {{QStringLiteral("id"), id},
                    {QStringLiteral("n"), QString::number(id)},
                    {QStringLiteral("s"), street},
                    {QStringLiteral("k"), kind},
                    {QStringLiteral("a"), activity},
                    {QStringLiteral("u"), subject}});
    }

    std::unique_ptr<testsupport::DeskFixture> desk;
    ui::ScopedRecordingUi ui;
};

// The full name is limited to 35 characters, and the limit is checked on the composed text, quotes
// included. Save returns the row's id on success and 0 on refusal.
TEST_F(ObjectKindsTest, StreetFullNameOfMoreThan35CharactersIsRefused) {
    TStreetRules rules(Datam->trWrite);
    // QChar(0x0410) is Cyrillic capital А, so name30 is 30 letters.
    const QString name30 = QString(30, QChar(0x0410));  // 30 x "А"
    // Four characters of prefix, a blank and 30 of name: 35, accepted.
    const int id = rules.Save(0, TStreet{u("бул."), name30}, false);
    ASSERT_GT(id, 0);
    EXPECT_EQ(desk->scalar(QStringLiteral("select STREETALLNAME from STREETS where ID=:id"), {{"id", id}})
                  .toString()
                  .size(),
              35);
    // The same in quotation marks: 37, refused, nothing written.
    EXPECT_EQ(rules.Save(0, TStreet{u("бул."), name30}, true), 0);
    // The refusal message speaks of 30 characters, although the limit is checked on the
    // 35-character full name.
    EXPECT_EQ(ui->lastText(), u("Името на улица надхвърля допустимия брой от 30 символа"));
    // An edit that would grow too long keeps the street as it was.
    EXPECT_EQ(rules.Save(id, TStreet{u("бул."), name30}, true), 0);
    // No stored full name holds a quote, so the refused edit of an existing street left its row
    // untouched.
    EXPECT_EQ(count(QStringLiteral("select count(*) from STREETS where STREETALLNAME like '%\"%'")), 0);
    // Without a prefix "Добре" does nothing.
    EXPECT_EQ(rules.Save(0, TStreet{QString(), u("Главна")}, false), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from STREETS")), 1);

    // An accepted edit returns the same id it was given, not a new one.
    EXPECT_EQ(rules.Save(id, TStreet{u("ул."), u("Гладстон")}, true), id);
    // Read gives back the bare name, without prefix or quotes, while STREETALLNAME holds the
    // composed form.
    const std::optional<TStreet> s = TStreetRules::Read(Datam->trRead, id);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, u("Гладстон"));
    EXPECT_EQ(desk->scalar(QStringLiteral("select STREETALLNAME from STREETS where ID=:id"), {{"id", id}})
                  .toString(),
              u("ул. \"Гладстон\""));
    // Ends the read transaction that Read may have left open, so the desk is torn down with
    // nothing pending.
    Datam->trRead.commitIfActive();
}

// The typed text is uppercased and compared with the start of STREETNAME as stored. "глад" finds
// "ГЛАДСТОН", but "гурко" misses "Гурко", which is stored in mixed case. "стон" misses because it
// only appears inside a name, and "ален" finds row 3, not the "ГЛАДСТОН" inside row 1.
TEST_F(ObjectKindsTest, StreetSearchMatchesTheBeginningAsStored) {
    desk->exec(
        u("insert into STREETS (ID, PREFIX, STREETNAME, STREETALLNAME) values (1, 'ул.', 'ГЛАДСТОН', 'x')"));
    desk->exec(
        u("insert into STREETS (ID, PREFIX, STREETNAME, STREETALLNAME) values (2, 'ул.', 'Гурко', 'y')"));
    desk->exec(
        u("insert into STREETS (ID, PREFIX, STREETNAME, STREETALLNAME) values (3, 'ул.', 'АЛЕН ГЛАДСТОН', "
          "'z')"));
    // LoadList reads through a read-committed transaction owned by the case, so the grid model is
    // filled apart from Datam's shared transactions.
    fb::Transaction own(Datam->db, fb::Isolation::ReadCommitted);
    grid::RowModel rows;
    TStreetRules::LoadList(own, rows);
    ASSERT_EQ(rows.rowCount(), 3);
    struct Case {
        const char* typed;
        int streetId;  // 0: none
    } const cases[] = {{"глад", 1}, {"ГЛАД", 1}, {"ален", 3}, {"гурко", 0}, {"стон", 0}};
    for (const Case& c : cases) {
        const int row = TStreetRules::Find(rows, u(c.typed));
        EXPECT_EQ(row < 0 ? 0 : rows.value(row, QStringLiteral("ID")).toInt(), c.streetId) << c.typed;
    }
}

// Object 1 names row 1 in each of the four tables, so row 1 must be refused everywhere, while row
// 2 is free.
TEST_F(ObjectKindsTest, RemovalsAreRefusedWhileObjectsReferToTheRow) {
    desk->exec(
        u("insert into STREETS (ID, PREFIX, STREETNAME, STREETALLNAME) values (1, 'ул.', 'А', 'ул. А')"));
    desk->exec(
        u("insert into STREETS (ID, PREFIX, STREETNAME, STREETALLNAME) values (2, 'ул.', 'Б', 'ул. Б')"));
    desk->exec(u("insert into KINDESTATE (ID, NAME) values (1, 'Терен')"));
    desk->exec(u("insert into KINDESTATE (ID, NAME) values (2, 'Гараж')"));
    desk->exec(u("insert into MOBJMAININUSE (ID, NAME) values (1, 'Търговия')"));
    desk->exec(u("insert into MOBJMAININUSE (ID, NAME) values (2, 'Услуги')"));
    desk->exec(u("insert into MOBJINUSE (ID, MAINID, NAME) values (1, 1, 'Павилион')"));
    desk->exec(u("insert into MOBJINUSE (ID, MAINID, NAME) values (2, 1, 'Сергия')"));
    // One object refers to street 1, kind 1, activity 1 and subject 1 at once, so a single row
    // blocks all four removals.
    object(1, 1, 1, 1, 1);

    TStreetRules streets(Datam->trWrite);
    // TKindRules serves both plain kind tables; the descriptor passed in chooses the table and its
    // messages.
    TKindRules estates(kKindEstateTable, Datam->trWrite);
    TKindRules activities(kActivityKindTable, Datam->trWrite);
    TActivitySubjectRules subjects(Datam->trWrite);
    struct Case {
        const char* what;
        std::function<bool(int)> remove;
        const char* table;
        const char* refusal;
    } const cases[] = {
        {"street", [&](int id) { return streets.Remove(id, u("ул.")); }, "STREETS",
         "Премахването невъзможно! В регистър обекти имате обекти на тази улица!"},
        {"kind of object", [&](int id) { return estates.Remove(id, u("вид")); }, "KINDESTATE",
         "Премахването невъзможно! В регистър обекти имате обекти от този вид!"},
        {"kind of activity", [&](int id) { return activities.Remove(id, u("вид")); }, "MOBJMAININUSE",
         "Премахването невъзможно! В регистър обекти имате обекти с този вид дейност!"},
        {"subject of activity", [&](int id) { return subjects.Remove(id, u("предмет")); }, "MOBJINUSE",
         "Премахването невъзможно! В регистър обекти имате обекти с този предмет на дейност!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString countSql =
            QStringLiteral("select count(*) from %1 where ID=:id").arg(QString::fromLatin1(c.table));
        // The old messages are cleared, so lastText shows only the refusal of this case.
        ui->messages.clear();
        EXPECT_FALSE(c.remove(1));  // row 1 is named by the object
        EXPECT_EQ(ui->lastText(), u(c.refusal));
        EXPECT_EQ(desk->scalar(countSql, {{"id", 1}}).toInt(), 1);

        // The queued No is used up by the first confirmation. The next call finds no answer queued
        // and, by this case's expectation, goes through.
        ui->answers = {ui::Answer::No};
        EXPECT_FALSE(c.remove(2));
        EXPECT_EQ(desk->scalar(countSql, {{"id", 2}}).toInt(), 1);
        EXPECT_TRUE(c.remove(2));  // confirmed
        EXPECT_EQ(desk->scalar(countSql, {{"id", 2}}).toInt(), 0);
        // Neither a refused nor a completed removal leaves the write transaction active.
        EXPECT_FALSE(Datam->trWrite.isActive());
    }
}

// Each kind table cuts an added name to its column length: 40 for kinds of object and 60 for kinds
// of activity. The service row 0 can never be removed.
TEST_F(ObjectKindsTest, KindRegistersCutNamesAndKeepTheirServiceRow) {
    struct Case {
        const TKindTable* table;
        const char* sqlTable;
        int length;
    } const cases[] = {{&kKindEstateTable, "KINDESTATE", 40}, {&kActivityKindTable, "MOBJMAININUSE", 60}};
    // 45 letters Б followed by 20 letters В make 65 characters. The 40-character cut keeps only Б,
    // while the 60-character cut keeps 45 Б and 15 В.
    const QString name45 = QString(45, QChar(0x0411)) + QString(20, QChar(0x0412));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sqlTable);
        TKindRules rules(*c.table, Datam->trWrite);
        const QString nameSql =
            QStringLiteral("select NAME from %1 where ID=:id").arg(QString::fromLatin1(c.sqlTable));
        const int id = rules.Add(name45);
        ASSERT_GT(id, 0);
        EXPECT_EQ(desk->scalar(nameSql, {{"id", id}}).toString(), name45.left(c.length));
        // An empty name adds nothing and returns 0. An empty rename is refused and keeps the old
        // name.
        EXPECT_EQ(rules.Add(QString()), 0);
        EXPECT_FALSE(rules.Rename(id, QString()));
        EXPECT_TRUE(rules.Rename(id, u("Ново име")));
        EXPECT_EQ(desk->scalar(nameSql, {{"id", id}}).toString(), u("Ново име"));

        ui->messages.clear();
        EXPECT_FALSE(rules.Remove(0, u("служебен")));
        EXPECT_EQ(ui->lastText(), u("Този запис е служебен и не се разрешава изтриването му"));
        // The right is checked before the confirmation, so without CanDelete the user is never
        // asked.
        EmplRights.CanDelete = 0;
        EXPECT_FALSE(rules.Remove(id, u("Ново име")));
        EXPECT_EQ(ui->lastText(),
                  u("Нямате права да премахвате данни! Моля обърнете се към Администратора на системата"));
        EmplRights.CanDelete = 1;
        EXPECT_TRUE(rules.Remove(id, u("Ново име")));
        // The confirmation text carries the name passed to Remove.
        EXPECT_EQ(ui->lastText(), u("Моля потвърдете премахването на Ново име от регистъра"));
        // Row 0 is still there after the refused removal of the service row.
        EXPECT_EQ(desk->scalar(nameSql, {{"id", 0}}).isNull(), false);
    }
    // MayModify is a static check: it reads the global rights and shows its own warning when they
    // are missing.
    EmplRights.CanModify = 0;
    EXPECT_FALSE(TKindRules::MayModify());
    EXPECT_EQ(ui->lastText(),
              u("Нямате права да коригирате данни! Моля обърнете се към Администратора на системата"));
}

// A subject needs a kind of activity, where -1 means none, and a non-empty name. Saving an
// existing id with another kind moves the subject to that kind.
TEST_F(ObjectKindsTest, SubjectNeedsKindAndNameAndMayMoveToAnotherKind) {
    desk->exec(u("insert into MOBJMAININUSE (ID, NAME) values (1, 'Търговия')"));
    desk->exec(u("insert into MOBJMAININUSE (ID, NAME) values (2, 'Услуги')"));
    TActivitySubjectRules rules(Datam->trWrite);
    EXPECT_EQ(rules.Save(0, -1, u("Павилион")), 0);
    EXPECT_EQ(ui->lastText(), u("Без Вид дейност няма да стане! Изберете вид дейност!"));
    EXPECT_EQ(rules.Save(0, 1, QString()), 0);
    EXPECT_EQ(ui->lastText(), u("Не сте въвели Предмет на дейност!"));
    // Neither refusal wrote a row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from MOBJINUSE")), 0);

    const int id = rules.Save(0, 1, u("Павилион"));
    ASSERT_GT(id, 0);
    // The edit returns the same id, and the later lists show that the subject left kind 1 for kind
    // 2.
    EXPECT_EQ(rules.Save(id, 2, u("Павилион за цветя")), id);
    fb::Transaction own(Datam->db, fb::Isolation::ReadCommitted);
    grid::RowModel rows;
    TActivitySubjectRules::LoadList(own, rows, 1);
    EXPECT_EQ(rows.rowCount(), 0);
    TActivitySubjectRules::LoadList(own, rows, 2);
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("NAME")).toString(), u("Павилион за цветя"));
}

// The window opens with no kind chosen and an empty grid. It loads the subjects of a kind only
// when the combo's activated signal fires.
TEST_F(ObjectKindsTest, ActivitiesWindowShowsTheSubjectsOfTheKindChosen) {
    desk->exec(u("insert into MOBJMAININUSE (ID, NAME) values (1, 'Търговия')"));
    desk->exec(u("insert into MOBJINUSE (ID, MAINID, NAME) values (1, 1, 'Павилион')"));
    desk->exec(u("insert into MOBJINUSE (ID, MAINID, NAME) values (2, 1, 'Сергия')"));
    // The handler runs while ShowActivities holds the window open, and its return value becomes
    // the dialog's result.
    ui->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmGrf&>(d);
        EXPECT_EQ(f.cbKind->currentIndex(), -1);
        EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 0);
        EXPECT_TRUE(SelectComboCode(f.cbKind, 1));
        // Setting the combo from code does not emit activated, which Qt sends only for user
        // choices, so the signal is emitted by hand to reach the handler.
        emit f.cbKind->activated(f.cbKind->currentIndex());
        EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 2);
        return int(QDialog::Rejected);
    });
    ShowActivities();
    // An empty handler queue shows that the window really was shown and the handler used.
    EXPECT_TRUE(ui->dialogHandlers.empty());
}

// The input box of the kinds' windows says "Отказ" as every other window does; "Отказ" keeps
// the text, "OK" takes the one typed.
TEST_F(ObjectKindsTest, InputBoxSaysOtkazAndKeepsTheTextOnIt) {
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Отказ");
        // The handler types over the text and then presses one of the buttons, so the test shows
        // which button writes the typed text back.
        ui->dialogHandlers.push_back([confirm](QDialog& d) {
            auto& f = static_cast<TfrmInputTextF&>(d);
            EXPECT_EQ(f.btnOk->text(), QStringLiteral("OK"));
            EXPECT_EQ(f.btnCancel->text(), QStringLiteral("Отказ"));
            EXPECT_EQ(f.edText->text(), QStringLiteral("Павилион"));
            f.edText->setText(QStringLiteral("Склад"));
            (confirm ? f.btnOk : f.btnCancel)->click();
            // The button click has already set the dialog's result, and the handler hands that
            // result back as the dialog's outcome.
            return f.result();
        });
        QString text = QStringLiteral("Павилион");
        // AskText returns true only for OK and writes the typed text into its argument only then;
        // after "Отказ" the caller's text is unchanged.
        EXPECT_EQ(AskText(QStringLiteral("Видове обекти"), QStringLiteral("Наименование:"), text), confirm);
        EXPECT_EQ(text, confirm ? QStringLiteral("Склад") : QStringLiteral("Павилион"));
    }
}

}  // namespace
