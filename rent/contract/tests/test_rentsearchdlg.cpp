// The contract search dialogs: the register's filter and the search of a contract by its tenant
// run on the database; the dialogs are worked offscreen.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <set>

#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/relations/frmrentsearchdlg.h"
#include "rent/contract/relations/rentsearchdlg.h"
#include "rent/contract/tests/rentfixture.h"
#include "tests/support/keyboard.h"

namespace {

using renttest::RentFixture;
using Ids = std::set<int>;

// Contracts of three tenants: 1 running of kind 5, 2 ended of kind 7, 3 running of kind 8 with
// provisions, 4 ended of kind 5 with provisions, 5 running of kind 7.
class RentSearch : public ::testing::Test {
  protected:
    // Tenants 4 and 5 share one BULSTAT, and tenant 3 is moved to its own, so a search by
    // '121212121' reaches only the contracts of 4 and 5, which are 3, 4 and 5. The doubled quote
    // is SQL escaping, so tenant 4's stored name holds a single apostrophe.
    void SetUp() override {
        f.exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, BULSTAT, NAME) values (4, 1, '8001010008', "
            "'121212121', 'Д''АРТАНЯН ООД')");
        f.exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, BULSTAT, NAME) values (5, 1, '7002020002', "
            "'121212121', 'ПЕТРОВИ И СИЕ')");
        f.exec("update Customers set BULSTAT = '343434343' where CUST_ID = 3");
        const char* contracts[] = {
            "insert into DOGRENT (ID, N_DOG, CODENAEM, CUST_ID, ISEND, HASPROVISION) values (1, 'А-1', 5, 3, "
            "0, 0)",
            "insert into DOGRENT (ID, N_DOG, CODENAEM, CUST_ID, ISEND, HASPROVISION) values (2, 'А-2', 7, 3, "
            "1, 0)",
            "insert into DOGRENT (ID, N_DOG, CODENAEM, CUST_ID, ISEND, HASPROVISION) values (3, 'А-3', 8, 4, "
            "0, 1)",
            "insert into DOGRENT (ID, N_DOG, CODENAEM, CUST_ID, ISEND, HASPROVISION) values (4, 'А-4', 5, 5, "
            "1, 1)",
            "insert into DOGRENT (ID, N_DOG, CODENAEM, CUST_ID, ISEND, HASPROVISION) values (5, 'А-5', 7, 5, "
            "0, 0)",
        };
        // The five rows mix status, provisions and kind so that each case of the filter table
        // below keeps a different subset.
        for (const char* sql : contracts) f.exec(sql);
    }

    // Runs the filter's statement with its bound values and collects the RID column. The set makes
    // the comparison ignore row order.
    Ids ids(const RentFilter& filter) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        fb::Query q(tr, filter.statement());
        filter.bind(q);
        q.exec();
        Ids found;
        while (q.next()) found.insert(q.value(QStringLiteral("RID")).toInt());
        return found;
    }

    // Declared before the fixture, so it is built first and destroyed last, around every dialog
    // and message the fixture and tests raise.
    ui::ScopedRecordingUi rec;
    RentFixture f;
};

const QString kCaption = QStringLiteral("Филтър на регистър-Договори за наем");

TEST_F(RentSearch, TheFilterSelectsByStatusProvisionsAndKinds) {
    const RentKindChoice rent{5, QStringLiteral("Наем")}, free{7, QStringLiteral("Без лихви")},
        closed{8, QStringLiteral("Затворен")};
    struct Case {
        int status;
        bool provisions;
        std::vector<RentKindChoice> kinds;
        Ids expected;
        QString caption;
    };
    // Each row combines a status, the provisions flag and the kinds. For instance, status 1 with
    // provisions and kinds 5 and 8 starts from the ended contracts 2 and 4. Provisions keep only
    // 4, whose kind 5 is among those chosen, giving {4}.
    const Case cases[] = {
        {0, false, {}, {1, 3, 5}, kCaption + QStringLiteral("  статус - Действащи")},
        {1, false, {}, {2, 4}, kCaption + QStringLiteral("  статус - Прекратени")},
        {2, false, {}, {1, 2, 3, 4, 5}, kCaption + QStringLiteral("  статус - Действащи и прекратени")},
        {2,
         true,
         {},
         {3, 4},
         kCaption + QStringLiteral("  статус - Действащи и прекратени  с разходи за провизирани вземания")},
        {0,
         true,
         {},
         {3},
         kCaption + QStringLiteral("  статус - Действащи  с разходи за провизирани вземания")},
        {2,
         false,
         {rent, free},
         {1, 2, 4, 5},
         kCaption + QStringLiteral("  статус - Действащи и прекратени   За: Наем\n,Без лихви\n")},
        {1,
         true,
         {rent, closed},
         {4},
         kCaption + QStringLiteral(
                        "  статус - Прекратени  с разходи за провизирани вземания   За: Наем\n,Затворен\n")},
        {0, false, {closed}, {3}, kCaption + QStringLiteral("  статус - Действащи   За: Затворен\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const RentFilter filter = BuildRentFilter(c.status, c.provisions, c.kinds);
        EXPECT_EQ(ids(filter), c.expected);
        EXPECT_EQ(filter.caption, c.caption);
        // The kinds travel as values, not as text of the statement.
        for (const RentKindChoice& k : c.kinds) EXPECT_TRUE(filter.values.contains(k.code));
        // No quote in the condition shows that neither the kind codes nor their names are spliced
        // into the SQL.
        EXPECT_FALSE(filter.condition.contains(QLatin1Char('\'')));
    }
}

TEST_F(RentSearch, TheFilterDialogConfirmedUntouchedKeepsRunningContractsAndCancelledKeepsNone) {
    // The queued handler answers the next dialog shown; OK on untouched controls yields the
    // running contracts only.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& w = dynamic_cast<TfrmFilterRentF&>(d);
        w.btnOk->click();
        return w.result();
    });
    RentFilter filter;
    AskRentFilter(filter);
    EXPECT_EQ(ids(filter), (Ids{1, 3, 5}));

    // Cancelling discards the status ticked just before it, and also clears the filter built by
    // the first call, so the plain view returns all five contracts.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& w = dynamic_cast<TfrmFilterRentF&>(d);
        w.rbStatus[2]->setChecked(true);
        w.btnExit->click();
        return w.result();
    });
    AskRentFilter(filter);
    EXPECT_TRUE(filter.empty());
    EXPECT_EQ(filter.statement(), QStringLiteral("Select * from ViewDogRent"));
    EXPECT_EQ(ids(filter), (Ids{1, 2, 3, 4, 5}));
}

// The kind list has three entries, and one button both ticks and unticks them all, switching its
// label each time.
TEST_F(RentSearch, MarkAllTicksEveryKindAndThenUnticksThem) {
    TfrmFilterRentF w;
    ASSERT_EQ(w.lvKinds->topLevelItemCount(), 3);
    auto ticked = [&w] {
        int n = 0;
        for (int i = 0; i < w.lvKinds->topLevelItemCount(); ++i)
            n += w.lvKinds->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
        return n;
    };
    EXPECT_EQ(ticked(), 0);
    EXPECT_EQ(w.btnMarkAll->text(), QStringLiteral("Маркирай всички"));
    w.btnMarkAll->click();
    EXPECT_EQ(ticked(), 3);
    EXPECT_EQ(w.btnMarkAll->text(), QStringLiteral("Отмаркирай всички"));
    // With all three kinds ticked and both statuses chosen, the filter binds three kind values and
    // still keeps all five contracts, since kinds 5, 7 and 8 cover every row.
    w.rbStatus[2]->setChecked(true);
    w.btnOk->click();
    EXPECT_EQ(ids(w.filter), (Ids{1, 2, 3, 4, 5}));
    EXPECT_EQ(w.filter.values.size(), 3);
    w.btnMarkAll->click();
    EXPECT_EQ(ticked(), 0);
    EXPECT_EQ(w.btnMarkAll->text(), QStringLiteral("Маркирай всички"));
}

TEST_F(RentSearch, APickFindsTheTenantsContractsByAnyOfItsIdentifiers) {
    struct Case {
        const char* egn;
        const char* bulstat;
        const char* name;
        Ids expected;
    };
    // An empty field leaves that identifier out, and every filled field must match. The quoted EGN
    // finds nothing, and a name part longer than the box matches no tenant.
    const Case cases[] = {
        {"", "", "петр", {1, 2, 4, 5}},  // a lower-case part, anywhere in the name
        {"", "", "  петрови ", {4, 5}},  // the part is trimmed
        {"", "", "д'арт", {3}},          // an apostrophe is a letter of the name
        {"8001010008", "", "", {1, 2, 3}},
        {"8001010008", "121212121", "", {3}},  // both must hold
        {"", "121212121", "", {3, 4, 5}},
        {"", "121212121", "петр", {4, 5}},
        {"800101000'", "", "", {}},
        // a name part as long as the box takes
        {"",
         "",
         "ПЕТРОВИ И СИЕ ПЕТРОВИ И СИЕ ПЕТРОВИ И СИЕ ПЕТРОВИ И СИЕ ПЕТРОВИ И СИЕ ПЕТРОВИ И СИЕ ПЕТРОВИ И СИЕ "
         "П",
         {}},
    };
    for (const Case& c : cases) {
        // Both traces are kept, so a failure shows the name and the EGN of the failing row.
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.egn);
        EXPECT_EQ(ids(DogRentPickFilter(QString::fromUtf8(c.egn), QString::fromUtf8(c.bulstat),
                                        QString::fromUtf8(c.name))),
                  c.expected);
    }
}

TEST_F(RentSearch, APickWithoutCriteriaWarnsAndADoubleClickChoosesTheContract) {
    TfrmFindRentExF w;
    // Searching with every box empty shows the warning and leaves the grid empty. The apostrophe
    // name then finds only contract 3, and activating its row accepts the dialog with that id.
    w.btnFind->click();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Първо укажете критерия си за търсене на лице от регистъра"));
    EXPECT_EQ(w.grid->rows().rowCount(), 0);
    w.edName->setText(RentFixture::u("д'арт"));
    w.btnFind->click();
    ASSERT_EQ(w.grid->rows().rowCount(), 1);
    emit w.grid->rowActivated(0);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.chosenId, 3);
}

// ---------------------------------------------------------------- the search criterion

TEST(RentSearchCriterion, TheSearchButtonFollowsTheBoxAndEnterSearchesAlways) {
    ui::ScopedRecordingUi rec;
    TFrmFinRentF w;
    // The dialog opens with four criteria, the first selected and the text box focused. The search
    // button is enabled only while the box holds text.
    EXPECT_EQ(w.lbCriteria->count(), 4);
    EXPECT_EQ(w.lbCriteria->currentRow(), 0);
    EXPECT_EQ(w.focusWidget(), w.edText);
    EXPECT_FALSE(w.btnFind->isEnabled());
    w.edText->setText(QStringLiteral("1"));
    EXPECT_TRUE(w.btnFind->isEnabled());
    w.edText->clear();
    EXPECT_FALSE(w.btnFind->isEnabled());
    w.lbCriteria->setCurrentRow(2);
    // Enter accepts even with an empty box, returning the selected row and an empty text.
    QTest::keyClick(w.edText, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.criterion, 2);
    EXPECT_EQ(w.text, QString());
}

TEST(RentSearchCriterion, TheTextComesBackAsTypedAndNothingWhenCancelled) {
    ui::ScopedRecordingUi rec;
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& w = dynamic_cast<TFrmFinRentF&>(d);
        w.lbCriteria->setCurrentRow(1);
        testsupport::typeText(w.edText, RentFixture::u(" петров "));
        w.btnFind->click();
        return w.result();
    });
    // Starting from -1 proves the call writes the criterion; the typed text comes back with its
    // spaces.
    int criterion = -1;
    QString text;
    AskRentSearch(criterion, text);
    EXPECT_EQ(criterion, 1);
    EXPECT_EQ(text, RentFixture::u(" петров "));

    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& w = dynamic_cast<TFrmFinRentF&>(d);
        w.lbCriteria->setCurrentRow(3);
        w.edText->setText(QStringLiteral("121"));
        w.btnExit->click();
        return w.result();
    });
    // Cancelling returns criterion 0 and an empty text, whatever row and text were chosen.
    AskRentSearch(criterion, text);
    EXPECT_EQ(criterion, 0);
    EXPECT_EQ(text, QString());
}

}  // namespace
