/*
 * Exercises the rules that save penalty kinds and provision accounts against the configuration
 * fixture's database. TPenaltyKindRules works over the fixture's read and write transactions: Save
 * validates a kind, shows a refusal as a single warning and writes nothing, or stores it with its
 * texts trimmed; Read, Remove and LoadList go through the same object. One test makes another
 * connection insert the same code without committing, and checks that the save waits for it and
 * then refuses. TProvisionRules checks the provision accounts in a fixed order and writes them to
 * Cfg, or zeros when provisions are unticked.
 */
#include <chrono>
#include <functional>
#include <thread>

#include "administration/penaltykinds.h"
#include "administration/tests/configfixture.h"
#include "platform/fb/query.h"
#include "platform/grid/rowmodel.h"
#include "tests/support/testsupport.h"

using admin::TPenaltyKind;
using admin::TPenaltyKindRules;
using admin::TProvisionRules;
using admin::TProvisionSettings;

namespace {

class PenaltyKindTest : public admintest::ConfigTest {
  protected:
    // A new rules object on each call, always over the fixture's read and write transactions.
    TPenaltyKindRules rules() { return TPenaltyKindRules(*read, *write); }
    // A kind that passes every check; the spaces around the name, path and password let the stored
    // row show that they were trimmed.
    TPenaltyKind kind() const {
        TPenaltyKind k;
        k.id = 20;
        k.name = QStringLiteral("  Глоби по НП ");
        k.isEnabled = 1;
        k.isOLix = 1;
        k.accR7 = 11;
        k.accL7 = 12;
        k.dbPath = QStringLiteral(" srv:/data/np.fdb ");
        k.dbUserName = QStringLiteral("NPUSER");
        k.dbUserPass = QStringLiteral(" tajna ");
        return k;
    }
    // All columns concatenated into one string. The brackets expose any spaces left, and the four
    // flag digits are ISENABLED, ISDDSDEAL, ISOLIX, HASLIXDDSDEAL; kind() stores as 1010. A null
    // column makes the whole result null, which reads as an empty string.
    QString storedKind(int id) {
        return scalar(QStringLiteral(
                          "select '[' || NAME || ']' || ISENABLED || ISDDSDEAL || ISOLIX || "
                          "HASLIXDDSDEAL || '|' || ACC_R7 || '|' || ACC_L7 || '|[' || DBPATH || "
                          "']' || DBUSERNAME || '|[' || DBUSERPASS || ']' from PenaltyKind where ID = :id"),
                      {{QStringLiteral("id"), id}})
            .toString();
    }
    int kinds() { return scalar(QStringLiteral("select count(*) from PenaltyKind")).toInt(); }
};

TEST_F(PenaltyKindTest, EachRefusalIsShownInItsOrderAndWritesNothing) {
    // An existing row 21 gives the "code taken" case a code to collide with.
    exec(QStringLiteral("insert into PenaltyKind (ID, NAME) values (21, 'Стара')"));
    struct Case {
        const char* what;
        std::function<void(TPenaltyKind&)> change;
        QString message;
    };
    // Some cases also break a rule that is checked later, for example a code of 25 with no revenue
    // account, or no interest account and a blank name. The message expected is the earlier
    // rule's, which shows the order of the checks.
    const std::vector<Case> cases = {
        {"a code above 24",
         [](TPenaltyKind& k) {
             k.id = 25;
             k.accR7 = 0;
         },
         QStringLiteral("Кодът трябва да бъде число от 0 до 24")},
        {"a negative code", [](TPenaltyKind& k) { k.id = -1; },
         QStringLiteral("Кодът трябва да бъде число от 0 до 24")},
        {"a code taken",
         [](TPenaltyKind& k) {
             k.id = 21;
             k.accR7 = 0;
         },
         QStringLiteral("Изберете друг номер за код")},
        {"no revenue account",
         [](TPenaltyKind& k) {
             k.accR7 = 0;
             k.accL7 = 0;
         },
         QStringLiteral("Не сте избрали счетоводна с-ка за отчитане на прихода")},
        {"interest without its account",
         [](TPenaltyKind& k) {
             k.accL7 = 0;
             k.name.clear();
         },
         QStringLiteral("Не сте избрали счетоводна с-ка за отчитане на прихода от лихви")},
        {"blank name", [](TPenaltyKind& k) { k.name = QStringLiteral("   "); },
         QStringLiteral("Сложете все пак някакво име за избрания приход")},
        {"blank path", [](TPenaltyKind& k) { k.dbPath = QStringLiteral(" "); },
         QStringLiteral("Не сте въвели пълен път за достъп до отдалечената база данни")},
        {"blank user", [](TPenaltyKind& k) { k.dbUserName.clear(); },
         QStringLiteral("Въведете име на потребител за достъп до базата данни")},
        {"blank password", [](TPenaltyKind& k) { k.dbUserPass = QStringLiteral("  "); },
         QStringLiteral("Без парола за достъп на потребителя въведената информация не върши никаква работа")},
    };
    for (const Case& c : cases) {
        TPenaltyKind k = kind();
        c.change(k);
        rec->messages.clear();
        EXPECT_FALSE(rules().Save(true, k)) << c.what;
        ASSERT_EQ(rec->messages.size(), 1) << c.what;
        EXPECT_EQ(rec->lastText(), c.message) << c.what;
        EXPECT_EQ(rec->messages.last().icon, ui::Icon::Warning) << c.what;
        EXPECT_EQ(kinds(), 1) << c.what;
        // The write transaction must not be left active after a refusal.
        EXPECT_FALSE(write->isActive()) << c.what;
    }
}

TEST_F(PenaltyKindTest, KindsAreSavedNewAndEditedWithTrimmedTexts) {
    ASSERT_TRUE(rules().Save(true, kind()));
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_EQ(storedKind(20), QStringLiteral("[Глоби по НП]1010|11|12|[srv:/data/np.fdb]NPUSER|[tajna]"));

    // Without interest and without its account: 0. VAT on interest warns and goes on.
    TPenaltyKind plain = kind();
    plain.id = 3;  // below 20: stored, though the desk never offers it
    plain.isOLix = 0;
    plain.accL7 = 0;
    // VAT on interest brings up a warning but does not stop the save.
    plain.hasLixDdsDeal = 1;
    ASSERT_TRUE(rules().Save(true, plain));
    EXPECT_EQ(
        rec->lastText(),
        QStringLiteral("Не е коректно да е облагаема сделка начислената лихва! Помислете внимателно дали "
                       "желаете да остане опцията избрана"));
    // Stored as 1001 with ACC_L7 0, since interest is off and its account zero.
    EXPECT_EQ(storedKind(3), QStringLiteral("[Глоби по НП]1001|11|0|[srv:/data/np.fdb]NPUSER|[tajna]"));

    // Edited: everything but the id; a code already taken does not matter for its own row.
    std::optional<TPenaltyKind> k = rules().Read(20);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->name, QStringLiteral("Глоби по НП"));
    EXPECT_EQ(k->dbUserPass, QStringLiteral("tajna"));
    k->name = QStringLiteral("Фишове");
    k->isEnabled = 0;
    k->isDdsDeal = 1;
    k->dbUserPass = QStringLiteral("nova");
    rec->messages.clear();
    // Saving with false edits the existing row: its own code 20 is not counted as taken.
    ASSERT_TRUE(rules().Save(false, *k));
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_EQ(storedKind(20), QStringLiteral("[Фишове]0110|11|12|[srv:/data/np.fdb]NPUSER|[nova]"));
    EXPECT_EQ(rules().Read(99), std::nullopt);

    grid::RowModel rows;
    // Both saved kinds, 20 and 3, are listed, and the read transaction is left inactive
    // afterwards.
    rules().LoadList(rows);
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_FALSE(read->isActive());
}

TEST_F(PenaltyKindTest, ACodeTakenByAnotherAdministratorMeanwhileIsRefused) {
    // The other administrator's kind is inserted but not yet committed when this one checks.
    fb::Database other;
    other.open(testsupport::connectParams(desk->dbPath));
    fb::Transaction tr(other, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, QStringLiteral("insert into PenaltyKind (ID, NAME) values (20, 'Друга')"));
    q.exec();
    // The other administrator commits once this one's save waits for the row.
    bool waited = false;
    // Commits only once another statement is seen running, that is, once the save below is blocked
    // on the uncommitted row. `waited` shows that the wait really happened.
    std::thread finish([&] {
        waited = testsupport::waitForRunningStatement(testsupport::connectParams(desk->dbPath));
        tr.commit();
    });
    const bool saved = rules().Save(true, kind());
    finish.join();
    EXPECT_TRUE(waited);
    EXPECT_FALSE(saved);
    EXPECT_EQ(rec->lastText(), QStringLiteral("Изберете друг номер за код"));
    // Empty because the other administrator's row has null columns, which make the concatenation
    // null.
    EXPECT_EQ(storedKind(20), QStringLiteral(""));  // the other's row, with its null columns
    EXPECT_EQ(scalar(QStringLiteral("select NAME from PenaltyKind where ID = 20")).toString(),
              QStringLiteral("Друга"));
    EXPECT_FALSE(write->isActive());
}

TEST_F(PenaltyKindTest, RemovedAfterAYes) {
    ASSERT_TRUE(rules().Save(true, kind()));
    rec->answers.push_back(ui::Answer::No);
    // The queued No stops the removal; the second call, with no answer queued, deletes the row.
    EXPECT_FALSE(rules().Remove(20));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Потвърдете изтриването на записа"));
    EXPECT_EQ(kinds(), 1);
    EXPECT_TRUE(rules().Remove(20));
    EXPECT_EQ(kinds(), 0);
}

// ---------------------------------------------------------------- provisions

class ProvisionTest : public admintest::ConfigTest {
  protected:
    // The five provision columns of Cfg joined with bars.
    QString stored() {
        return scalar(QStringLiteral(
                          "select HASPROVISION || '|' || PROV1309 || '|' || PROV491 || '|' || PROV671 "
                          "|| '|' || PROV672 from Cfg"))
            .toString();
    }
};

TEST_F(ProvisionTest, EachMissingAccountStopsInOrderAndWritesNothing) {
    exec(QStringLiteral(
        "update Cfg set HASPROVISION = 0, PROV1309 = 0, PROV491 = 0, PROV671 = 0, PROV672 = 0"));
    struct Case {
        TProvisionSettings s;
        QString message;
    };
    const std::vector<Case> cases = {
        {{1, 0, 0, 0, 0}, QStringLiteral("Избери сметка 1309")},
        {{1, 5, 0, 7, 8}, QStringLiteral("Избери сметка 491Х")},
        {{1, 5, 6, 0, 8}, QStringLiteral("Избери сметка 671Х")},
        {{1, 5, 6, 7, 0}, QStringLiteral("Избери сметка 672Х")},
    };
    // Each case is copied because Save may change the settings it is given, as the unticked save
    // below shows by zeroing them.
    for (Case c : cases) {
        rec->messages.clear();
        // The first missing account is named in the order 1309, 491, 671, 672; the first case has
        // them all missing, so 1309 is named.
        EXPECT_FALSE(TProvisionRules(*write).Save(c.s)) << c.message.toStdString();
        ASSERT_EQ(rec->messages.size(), 1);
        EXPECT_EQ(rec->lastText(), c.message);
        EXPECT_EQ(stored(), QStringLiteral("0|0|0|0|0"));
        EXPECT_FALSE(write->isActive());
    }
}

TEST_F(ProvisionTest, SavedWithEveryAccountAndClearedToZeros) {
    TProvisionSettings s{1, 5, 6, 7, 8};
    ASSERT_TRUE(TProvisionRules(*write).Save(s));
    EXPECT_EQ(stored(), QStringLiteral("1|5|6|7|8"));
    EXPECT_EQ(scalar(QStringLiteral("select RHASPROVISION || '|' || RPROV672 from ViewCfg")).toString(),
              QStringLiteral("1|8"));
    // Unticked: the accounts the window still holds are not kept.
    TProvisionSettings off{0, 5, 6, 7, 8};
    ASSERT_TRUE(TProvisionRules(*write).Save(off));
    // Unticked, every account is stored as 0, and the settings object passed in is zeroed too.
    EXPECT_EQ(stored(), QStringLiteral("0|0|0|0|0"));
    EXPECT_EQ(off.prov491, 0);
    EXPECT_TRUE(rec->messages.isEmpty());
}

}  // namespace
