// The contract search of the desk payment on a real database: every criterion with bound values,
// the representative's path, and what the choice of a contract does in each case.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "foundation/shell/modules.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/grid/rowmodel.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/tests/rentfixture.h"
#include "rent/payment/frmfindrentpaidf.h"
#include "rent/payment/rentpaymentmodules.h"
#include "rent/payment/rentpaysearch.h"
#include "tests/support/keyboard.h"
#include "tests/support/windowcheck.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The expected texts of the messages and the faults viewer, compared verbatim with what is
// recorded.
const QString kEmptySearch = u("Първо укажете критерия си за търсене на лице от регистъра");
const QString kFaultsCaption = u("Регистрирани грешки за осъществяване на плащане");
// Appended to the block message, or shown alone when the block row gives neither date nor basis.
const QString kHint =
    u("\r\nМожете да получите информация за договора, като натиснете бутончето със символ за информация в "
      "долния край на формата");

// The stand-in of the payment window: the ids it was asked to open.
class OpenerStub {
  public:
    // Replaces the global opener with one that records the ids, and restores the previous opener
    // when the object is destroyed.
    OpenerStub() : previous_(RentPaymentOpener) {
        RentPaymentOpener = [this](int id) { opened.push_back(id); };
    }
    ~OpenerStub() { RentPaymentOpener = previous_; }
    std::vector<int> opened;

  private:
    std::function<void(int)> previous_;
};

// The fixture's concluded contract of tenant 3 ("НД-15/2026") and, beside it, contracts written
// straight into the tables: a second one of tenant 3, one of a tenant with an apostrophe in his
// name, and one each of two companies whose representatives share a first name.
class RentPaySearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        contract = f.Conclude();
        ASSERT_GT(contract, 0);
        // The doubled apostrophe in the SQL stores the name as Д'АРТАНЯН МУСКЕТАРОВ.
        // Representative 1 belongs to company 22 and representative 2 to company 21, and both are
        // named ПЕТЪР.
        f.exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME) values (20, 0, '7502020202', "
            "'Д''АРТАНЯН МУСКЕТАРОВ')");
        f.exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, BULSTAT, NAME) "
            "values (21, 1, '', '123456789', 'СЛЪНЦЕ ООД')");
        f.exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, BULSTAT, NAME) "
            "values (22, 1, '', '987654321', 'ЛУНА ЕООД')");
        f.exec(
            "insert into Oreg (ID, CUST_ID, EGN, NAME) values (1, 22, '6504040404', 'ПЕТЪР ИВАНОВ ЛУНОВ')");
        f.exec(
            "insert into Oreg (ID, CUST_ID, EGN, NAME) values (2, 21, '6503030303', 'ПЕТЪР СТОЯНОВ КОЛЕВ')");
        // Contract 901 is the second one of tenant 3 and is marked ended (ISEND 1). Contracts 902
        // to 904 have no end date.
        f.exec(
            "insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, RENT, ISEND) "
            "values (901, 'НД-16/2026', '2026-01-01', '2026-12-31', 5, 3, 50, 1)");
        f.exec(
            "insert into DogRent (ID, N_DOG, DATE_OK, CODENAEM, CUST_ID, RENT) "
            "values (902, 'А-7/2024', '2024-01-01', 5, 20, 70)");
        f.exec(
            "insert into DogRent (ID, N_DOG, DATE_OK, CODENAEM, CUST_ID, RENT) "
            "values (903, 'Ф-1/2025', '2025-01-01', 5, 21, 80)");
        f.exec(
            "insert into DogRent (ID, N_DOG, DATE_OK, CODENAEM, CUST_ID, RENT) "
            "values (904, 'Ф-2/2025', '2025-01-01', 5, 22, 90)");
        // Clears the messages left by the conclusion, so each test records only its own.
        rec->messages.clear();  // the conclusion's own
    }

    // The numbers of the contracts found, sorted.
    QStringList found(const TRentPaySearch& s) {
        fb::Transaction tr(Datam->db);
        grid::RowModel rows;
        TRentPaySearchRules rules(tr);
        EXPECT_TRUE(rules.Search(s, rows));
        QStringList numbers;
        for (int r = 0; r < rows.rowCount(); ++r)
            numbers << rows.value(r, QStringLiteral("N_DOG")).toString();
        // Sorted, so the comparison does not depend on the order the search returns.
        numbers.sort();
        return numbers;
    }

    // The contract's row as the search lists it.
    TRentPayRow listed(int id) {
        // Searches by tenant 3's EGN, so only tenant 3's contracts can be found. Any other id
        // fails the test and gives an empty row.
        fb::Transaction tr(Datam->db);
        grid::RowModel rows;
        TRentPaySearchRules rules(tr);
        TRentPaySearch s;
        s.egn = QStringLiteral("8001010008");
        rules.Search(s, rows);
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.value(r, QStringLiteral("ID")).toInt() == id)
                return RentPayRowAt(rows, r);
        ADD_FAILURE() << "contract " << id << " not listed";
        return TRentPayRow();
    }

    void choose(int id) {
        fb::Transaction tr(Datam->db);
        TRentPaySearchRules rules(tr);
        // The stop-pay kinds are read in a second transaction of their own, beside the rules'
        // transaction.
        fb::Transaction kindsTr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        ChooseRentPayContract(rules, listed(id), ReadStopPayKinds(kindsTr), sys::today(), RentPaymentOpener);
    }

    void exec(const QString& sql) {
        // Statements that contain :id are bound to the fixture's contract. The others run as they
        // are.
        if (sql.contains(QStringLiteral(":id")))
            f.desk->exec(sql, {{QStringLiteral("id"), contract}});
        else
            f.desk->exec(sql);
    }

    ui::ScopedRecordingUi rec;
    renttest::RentFixture f;
    int contract = 0;
};

TEST_F(RentPaySearchTest, EachCriterionFindsItsContracts) {
    struct Case {
        const char* what;
        TRentPaySearch criteria;
        QStringList expected;
    };
    const QStringList tenant3 = {u("НД-15/2026"), u("НД-16/2026")};
    // The cases show that trailing blanks are trimmed and that a name matches case-insensitively
    // anywhere in the tenant's name. A number matches from its beginning, and criteria given
    // together must all hold. A representative criterion is searched instead of the tenant's
    // fields.
    const std::vector<Case> cases = {
        {"EGN", {.egn = "8001010008"}, tenant3},
        {"EGN with blanks typed after it", {.egn = "8001010008  "}, tenant3},
        {"EGN longer than any", {.egn = "80010100081"}, {}},
        {"BULSTAT", {.bulstat = "123456789"}, {u("Ф-1/2025")}},
        {"part of the name in small letters", {.name = u(" петров ")}, tenant3},
        {"name with an apostrophe", {.name = u("д'артанян")}, {u("А-7/2024")}},
        {"beginning of the number in small letters", {.number = u("нд-16")}, {u("НД-16/2026")}},
        {"number and EGN together", {.egn = "8001010008", .number = u("НД-15")}, {u("НД-15/2026")}},
        {"EGN and a name of someone else", {.egn = "8001010008", .name = u("СЛЪНЦЕ")}, {}},
        {"a field of blanks is no criterion", {.egn = "   ", .name = u("луна")}, {u("Ф-2/2025")}},
        {"representative's EGN", {.repEgn = "6503030303"}, {u("Ф-1/2025")}},
        {"representative of several companies: the first company only",
         {.repName = u("петър")},
         {u("Ф-1/2025")}},
        {"representative's EGN and names together",
         {.repEgn = "6504040404", .repName = u("лунов")},
         {u("Ф-2/2025")}},
        {"the representative decides over the tenant's fields",
         {.egn = "8001010008", .repEgn = "6504040404"},
         {u("Ф-2/2025")}},
        {"unknown representative", {.repEgn = "1111111111"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(found(c.criteria), c.expected);
        EXPECT_EQ(rec->texts(), QStringList());
    }
}

TEST_F(RentPaySearchTest, NoCriterionWarnsAndLeavesTheListAsItWas) {
    fb::Transaction tr(Datam->db);
    grid::RowModel rows;
    TRentPaySearchRules rules(tr);
    TRentPaySearch s;
    s.egn = QStringLiteral("8001010008");
    ASSERT_TRUE(rules.Search(s, rows));
    ASSERT_EQ(rows.rowCount(), 2);
    // Both the default criteria and criteria of blanks only warn, and they leave the two rows
    // already listed.
    for (const TRentPaySearch& empty : {TRentPaySearch{}, TRentPaySearch{.egn = "  ", .repName = " "}}) {
        rec->messages.clear();
        EXPECT_FALSE(rules.Search(empty, rows));
        EXPECT_EQ(rec->texts(), QStringList{kEmptySearch});
        EXPECT_EQ(rows.rowCount(), 2);
    }
}

TEST_F(RentPaySearchTest, ChoiceInEachCase) {
    const QDate yesterday = sys::today().addDays(-1);
    const QString expiredText =
        u("Избраният документ е със срок на валидност до %1. Лицето не дължи неплатени суми за просрочие! "
          "Системата не допуска плащания по изтекли срокове на документи от този вид!")
            .arg(yesterday.toString(QStringLiteral("dd.MM.yyyy")));
    const QString endedQuestion =
        u("Внимание!\r\nИзбрали сте плащане по прекратен договор по който няма задължения!\r\n"
          "Действията свързани с плащането на суми по прекратен договор е изцяло за Ваша сметка.\r\n\r\n"
          "Моля потвърдете извършване на плащането по прекратения договор?");
    const QString stopPay = u("update VIDNA set STOPPAY = 1 where CODE = 5");
    const QString expired = u("update DogRent set DATE_DO = '%1' where ID = :id")
                                .arg(yesterday.toString(QStringLiteral("yyyy-MM-dd")));
    const QString openEnded = u("update DogRent set DATE_DO = null where ID = :id");
    const QString rentDebt =
        u("update Party set NSALDO = -50 where PART_ID = (select PARTIDR from DogRent where ID = :id)");
    const QString interestDebt =
        u("update Party set NSALDO = -3 where PART_ID = (select PARTIDL from DogRent where ID = :id)");
    const QString ended = u("update DogRent set ISEND = 1 where ID = :id");
    const QString blocked = u("update DogRent set ISBLOCKED = 1 where ID = :id");
    const QString invalid = u("update DogRent set ISVALID = 0 where ID = :id");
    // Builds a DogBlocked row for the contract from the SQL text of its date and basis.
    auto block = [](const char* values) {
        return u("insert into DogBlocked (DOGRENT_ID, DATE_BLOCKED, OSN_BLOCKED) values (:id, %1)")
            .arg(u(values));
    };
    struct Case {
        const char* what;
        QStringList changes;
        std::vector<ui::Answer> answers;
        QStringList texts;  // the messages shown, in order
        bool viewer;        // the accounting faults shown
        bool opens;
    };
    // The cases show the following. A failed accounting check shows the faults viewer and opens
    // nothing. A stopping kind past its end date refuses unless rent or interest is owed. A block
    // shows its date and trimmed basis with the hint. An ended contract without debt asks first
    // and opens only on Yes.
    const std::vector<Case> cases = {
        {"a sound running contract", {}, {}, {}, false, true},
        {"failed accounting check", {invalid}, {}, {}, true, false},
        {"stopping kind past its end without debt", {stopPay, expired}, {}, {expiredText}, false, false},
        {"stopping kind past its end with rent owed", {stopPay, expired, rentDebt}, {}, {}, false, true},
        {"stopping kind past its end with interest owed",
         {stopPay, expired, interestDebt},
         {},
         {},
         false,
         true},
        {"stopping kind without an end date", {stopPay, openEnded}, {}, {}, false, true},
        {"other kind past its end", {expired}, {}, {}, false, true},
        {"stopping kind past its end, also blocked",
         {stopPay, expired, blocked},
         {},
         {expiredText},
         false,
         false},
        {"blocked with date and basis",
         {blocked, block("'2026-11-16', '  Съдебен спор  '")},
         {},
         {u("Блокиран на 16.11.2026 с основание: Съдебен спор") + kHint},
         false,
         false},
        {"blocked with a date only",
         {blocked, block("'2026-11-16', null")},
         {},
         {u("Блокиран на 16.11.2026") + kHint},
         false,
         false},
        {"blocked, its row empty", {blocked, block("null, null")}, {}, {kHint}, false, false},
        {"blocked without a row", {blocked}, {}, {kHint}, false, false},
        {"ended without debt, confirmed", {ended}, {ui::Answer::Yes}, {endedQuestion}, false, true},
        {"ended without debt, not confirmed", {ended}, {ui::Answer::No}, {endedQuestion}, false, false},
        {"ended without debt, cancelled", {ended}, {ui::Answer::Cancel}, {endedQuestion}, false, false},
        {"ended with rent owed", {ended, rentDebt}, {}, {}, false, true},
        {"ended without debt, failed check, confirmed",
         {ended, invalid},
         {ui::Answer::Yes},
         {endedQuestion},
         true,
         false},
    };
    // Run before every case, so each case starts from a running, valid, unblocked contract with no
    // debt and no stopping kind, whatever the earlier case changed.
    const QString undo[] = {
        u("update VIDNA set STOPPAY = 0 where CODE = 5"),
        u("update DogRent set DATE_DO = '2027-02-28', ISEND = 0, ISBLOCKED = 0, ISVALID = 1 where ID = :id"),
        u("update Party set NSALDO = 0"),
        u("delete from DogBlocked"),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& sql : undo) exec(sql);
        for (const QString& sql : c.changes) exec(sql);
        rec->messages.clear();
        rec->shownDialogs.clear();
        // The answers are consumed in order by the questions the choice asks.
        rec->answers.assign(c.answers.begin(), c.answers.end());
        // A fresh recorder for each case, so payment.opened holds only this case's ids.
        OpenerStub payment;
        choose(contract);
        EXPECT_EQ(rec->texts(), c.texts);
        EXPECT_EQ(rec->shownDialogs.contains(kFaultsCaption), c.viewer);
        EXPECT_EQ(payment.opened, c.opens ? std::vector<int>{contract} : std::vector<int>{});
    }
}

TEST(RentPayRowMark, BlockedWinsOverExpiredAndNoEndDateNeverExpires) {
    // An end date equal to today is still Plain. Only a date before today marks the row Expired.
    const QDate today(2026, 6, 15);
    struct Case {
        const char* what;
        TRentPayRow row;
        TRentPayRowMark mark;
    };
    const std::vector<Case> cases = {
        {"running", {.id = 1, .dateTo = QDate(2026, 6, 15)}, TRentPayRowMark::Plain},
        {"no end date", {.id = 1}, TRentPayRowMark::Plain},
        {"ended yesterday", {.id = 1, .dateTo = QDate(2026, 6, 14)}, TRentPayRowMark::Expired},
        {"blocked and expired",
         {.id = 1, .blocked = true, .dateTo = QDate(2026, 1, 1)},
         TRentPayRowMark::Blocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RentPayRowMark(c.row, today), c.mark);
    }
}

// A cashier new to the window: types the tenant's EGN with a slip of the finger, presses Enter,
// and presses Enter again on the contract found; the payment window is asked for that contract.
TEST_F(RentPaySearchTest, WindowFindsByEgnAndChoosesWithTheKeyboard) {
    // Hooks up the payment modules, so ShowRentPaymentSearch below opens the search window.
    InstallRentPaymentModules();
    // Gives the ended contract 901 a fixed past end date, so its row is marked expired when
    // selected.
    exec(u("update DogRent set DATE_DO = '2026-01-31' where ID = 901"));
    OpenerStub payment;
    QString shot;
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<TfrmFindRentPaidF&>(d);
        EXPECT_EQ(w.windowTitle(), u("Търсене на лице от клиентски регистър"));
        // The EGN field keeps only the digits of "8001x0100.08", which leaves 8001010008. Tenant
        // 3's two contracts are found and the focus moves to the grid.
        testsupport::typeIntoFields(w, {u("8001x0100.08")});
        EXPECT_EQ(w.Edit1->text(), QStringLiteral("8001010008"));
        EXPECT_EQ(w.DBGridEh1->rows().rowCount(), 2);
        EXPECT_EQ(testsupport::keyboardFocus(), w.DBGridEh1);
        // The ended contract of the two is past its end date: the window signals it.
        const int endedRow = w.DBGridEh1->rows().findKey(901);
        w.DBGridEh1->setCurrentRow(endedRow);
        EXPECT_TRUE(w.tmBlink->isActive());
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.lbExpired->isVisible(); }, 10000));
        EXPECT_EQ(w.lbExpired->text(), u("Изтекъл"));
        EXPECT_EQ(testsupport::CheckWindow(w, QStringLiteral("rent_payment_search_found")), QStringList());
        w.DBGridEh1->setCurrentRow(w.DBGridEh1->rows().findKey(contract));
        EXPECT_FALSE(w.tmBlink->isActive());
        EXPECT_FALSE(w.lbExpired->isVisible());
        w.DBGridEh1->setFocus();
        // Enter on the grid chooses the current contract, and the window stays open for the next
        // one.
        testsupport::pressEnter();
        EXPECT_EQ(payment.opened, std::vector<int>{contract});
        // The window stays for the next contract; "Отново" empties it.
        EXPECT_TRUE(w.isVisible());
        w.Edit5->setText(QStringLiteral("6503"));
        w.btnAgain->click();
        EXPECT_TRUE(w.Edit1->text().isEmpty());
        EXPECT_TRUE(w.Edit5->text().isEmpty());
        EXPECT_EQ(w.DBGridEh1->rows().rowCount(), 0);
        // The representative's EGN field also drops the letter and the dash and keeps the ten
        // digits.
        testsupport::typeText(w.Edit5, QStringLiteral("65a03-030303"));
        EXPECT_EQ(w.Edit5->text(), QStringLiteral("6503030303"));
        w.btnExit->click();
        return w.result();
    });
    modules::ShowRentPaymentSearch();
    EXPECT_EQ(rec->shownDialogs, QStringList{u("Търсене на лице от клиентски регистър")});
    // The whole keyboard path shows no message.
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->texts().join(QStringLiteral("\n")).toStdString();
}

}  // namespace
