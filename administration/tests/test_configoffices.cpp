/*
 * Checks TRemoteOfficeRules against the fixture database. Each call builds the rules over the
 * fixture's read and write transactions. Every Save or Remove must commit by itself, so a separate
 * query sees the result and the write transaction is inactive again. Refusals are read back as the
 * recording UI's last message while the Rml table stays unchanged. The central office "00" can be
 * neither edited nor removed. A removal first asks for confirmation: a queued No keeps the row,
 * and the next call, with no answer queued, deletes it and writes a log line.
 */
#include "administration/remoteoffices.h"
#include "administration/tests/configfixture.h"
#include "foundation/base/ulog.h"
#include "platform/grid/rowmodel.h"

using admin::TRemoteOfficeRules;

namespace {

class RemoteOfficeTest : public admintest::ConfigTest {
  protected:
    // Each call makes a new rules object over the same two transactions, so nothing but the
    // database links one call to the next.
    TRemoteOfficeRules rules() { return TRemoteOfficeRules(*read, *write); }
    // Renders Rml as one comparable string, ordered by ID, each row as [ID]NAME joined by commas.
    // The ID "1" comes back as "1 ", padded to the column's width, which is why the expectations
    // below write "[1 ]".
    QString offices() {
        return scalar(
                   QStringLiteral("select list('[' || ID || ']' || NAME, ',') from (select ID, NAME from Rml "
                                  "order by ID)"))
            .toString();
    }
};

TEST_F(RemoteOfficeTest, NewAndEditedOfficesAreCommittedAtOnce) {
    ASSERT_TRUE(rules().Save(true, QStringLiteral("01"), QStringLiteral("Офис Север")));
    // "1" and "01" are different IDs, so this second new office is accepted beside the first.
    ASSERT_TRUE(rules().Save(true, QStringLiteral("1"), QStringLiteral("Офис Юг")));
    // With isNew false, "01" is edited in place: the count stays at three and only its name
    // changes.
    ASSERT_TRUE(rules().Save(false, QStringLiteral("01"), QStringLiteral("Офис Север-2")));
    EXPECT_FALSE(write->isActive());
    // Another connection sees them: nothing waits for a later commit.
    EXPECT_EQ(offices(), QStringLiteral("[00]Централно управление,[01]Офис Север-2,[1 ]Офис Юг"));
    EXPECT_EQ(rules().ReadName(QStringLiteral("1")), QStringLiteral("Офис Юг"));
    // An unknown ID yields no value at all rather than an empty name.
    EXPECT_EQ(rules().ReadName(QStringLiteral("02")), std::nullopt);

    grid::RowModel rows;
    // The list is filled through the read transaction, which must end inactive, and its first row
    // is the central office "00".
    rules().LoadList(rows);
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.value(0, QStringLiteral("ID")).toString(), QStringLiteral("00"));
    EXPECT_FALSE(read->isActive());
}

TEST_F(RemoteOfficeTest, EditorRefusals) {
    struct Case {
        const char* what;
        bool isNew;
        QString id, name, message;
    };
    // Both blank-field cases share this one message, which names the two fields together as
    // required.
    const QString both = QStringLiteral("И двата реквизита са задължителни за въвеждане");
    // Whitespace-only IDs and names count as blank, even when editing. The duplicate check applies
    // to new offices, and "00" already exists.
    const std::vector<Case> cases = {
        {"blank id", true, QStringLiteral("  "), QStringLiteral("Офис"), both},
        {"blank name", true, QStringLiteral("05"), QStringLiteral("   "), both},
        {"blank name of an existing office", false, QStringLiteral("00"), QString(), both},
        {"the id of an existing office", true, QStringLiteral("00"), QStringLiteral("Втори"),
         QStringLiteral("Този номер на отдалечен офис е въведен вече")},
    };
    // Snapshot taken before the loop; every refused save must leave the table equal to it.
    const QString before = offices();
    for (const Case& c : cases) {
        // Cleared per case, so lastText reports this case's message and not one left by an earlier
        // case.
        rec->messages.clear();
        EXPECT_FALSE(rules().Save(c.isNew, c.id, c.name)) << c.what;
        EXPECT_EQ(rec->lastText(), c.message) << c.what;
        EXPECT_EQ(offices(), before) << c.what;
        EXPECT_FALSE(write->isActive()) << c.what;
    }
}

TEST_F(RemoteOfficeTest, TheCentralOfficeIsNeitherEditedNorRemovedAndOthersGoAfterAYes) {
    // MayEdit is static and judges by ID alone; for "00" it also posts the refusal shown next.
    EXPECT_FALSE(TRemoteOfficeRules::MayEdit(QStringLiteral("00")));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Нямате право да редактирате този запис"));
    EXPECT_TRUE(TRemoteOfficeRules::MayEdit(QStringLiteral("01")));
    EXPECT_FALSE(rules().Remove(QStringLiteral("00"), QStringLiteral("Централно управление")));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Нямате право да премахнете този запис"));

    exec(QStringLiteral("insert into Rml (ID, NAME) values ('03', 'Клон')"));
    // Still named by the configuration row: removed all the same.
    exec(QStringLiteral("update Cfg set OWNERSTATE = 1, REMOTELOCATIONID = '03'"));
    // The queued No answers the confirmation question, so Remove returns false and the row
    // survives.
    rec->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(rules().Remove(QStringLiteral("03"), QStringLiteral("Клон")));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Потвърдете премахването на отдалечен офис: Клон"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Rml where ID = '03'")).toInt(), 1);

    SetLogFileName(QString());  // the line stays pending, where the test can read it
    EXPECT_TRUE(rules().Remove(QStringLiteral("03"), QStringLiteral("Клон")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Rml where ID = '03'")).toInt(), 0);
    EXPECT_TRUE(PendingLogText().contains(QStringLiteral("Record deleted from RML Id=03 NAme=Клон")));
}

// Letters are dropped. " 7x9" yields " 7", so the 9 that follows the letter is not kept either.
TEST(RemoteOfficeFields, IdTakesDigitsAndBlanks) {
    EXPECT_EQ(admin::OfficeIdText(QStringLiteral("a1")), QStringLiteral("1"));
    EXPECT_EQ(admin::OfficeIdText(QStringLiteral(" 7x9")), QStringLiteral(" 7"));
}

}  // namespace
