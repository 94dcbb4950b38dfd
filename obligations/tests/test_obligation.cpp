/*
 * Tests the opening of a contract obligation through TRentTaxRules, OpenObligation and the
 * add-obligation window. The checks cover the rows written to Taxes, Part and PartY, the running
 * numbers of partidas, refusals and rollback, and two desks opening at once on separate
 * connections. The fixture adds person 123 on top of the obligations desk. create queues Yes for
 * the confirmation and No for the opening balances question, and returns 0 when the opening is
 * refused. Partidas and obligations are also written straight into the tables, either to set the
 * running numbers or to have existing rows to edit.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <future>
#include <thread>

#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "obligations/frmaddtax.h"
#include "obligations/obligation.h"
#include "obligations/tests/obligationsfixture.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/register/rentacc.h"
#include "tests/support/keyboard.h"
#include "tests/support/testsupport.h"

namespace {

using obligationstest::ObligationsTest;

const QString kConfirm = QStringLiteral("Сигурни ли сте, че желаете да запиша така въведените от Вас данни?");
// The second question of an opening; create answers No to it.
const QString kOpeningBalances = QStringLiteral(
    "Счетоводните сметки по финансовото задължение са записани!\nЖелаете ли да заредите начални салда по "
    "счетоводните сметки отчитащи вземането");
constexpr int kPerson = 123;
constexpr int kContract = 77;

class ObligationTest : public ObligationsTest {
  protected:
    void SetUp() override {
        ObligationsTest::SetUp();
        addPerson(kPerson, QStringLiteral("Иван Петров"));
    }
    void addPerson(int id, const QString& name) {
        // Every person added here has the same EGN.
        exec(QStringLiteral("insert into Customers (CUST_ID, NAME, EGN) values (:id, :n, '7501010010')"),
             {{QStringLiteral("id"), id}, {QStringLiteral("n"), name}});
    }
    // "Добре" on a new obligation of the contract, answering No to the opening balances.
    int create(int kind, double yearSuma = 0, int person = kPerson) {
        rec->answers = {ui::Answer::Yes, ui::Answer::No};
        TRentTaxRules rules(datam->trWrite);
        return rules.Create(kContract, 1, person, kind, yearSuma);
    }
    // A partida of the person written straight into the table.
    void addPart(int id, int account, const QString& par, int kindId, int rid, int person = kPerson) {
        exec(QStringLiteral(
                 "insert into Part (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID) "
                 "values (:id, :a, '00', :par, :k, '000123', :rid, '99', 'Стара', :p)"),
             {{QStringLiteral("id"), id},
              {QStringLiteral("a"), account},
              {QStringLiteral("par"), par},
              {QStringLiteral("k"), kindId},
              {QStringLiteral("rid"), rid},
              {QStringLiteral("p"), person}});
    }
    QString row(const QString& sql, int id) { return text(sql, {{QStringLiteral("id"), id}}); }
    // The last partida id handed out; new partidas take the ids that follow it.
    int partidaCounter() { return count(QStringLiteral("select PART_ID from Uniq_id")); }
    double yearSuma(int id) {
        return desk
            ->scalar(QStringLiteral("select YEARSUMA from Taxes where ID = :id"),
                     {{QStringLiteral("id"), id}})
            .toDouble();
    }
};

// ---------------------------------------------------------------- creation

TEST_F(ObligationTest, ContractObligationIsCreatedWithItsPartidas) {
    // A kind with interest that is also marked ISTRASH.
    addKind(3, QStringLiteral("Такса смет"), true, true);
    const int counter = partidaCounter();
    const int id = create(3, 120.5);
    ASSERT_GT(id, 0) << rec->texts().join(u'\n').toStdString();
    // The confirmation comes first, then the opening balances question.
    EXPECT_EQ(rec->texts(), (QStringList{kConfirm, kOpeningBalances}));

    // Contract 77, person 123, kind 3, register 1, ONR 00, not stopped, with VAT and interest, the
    // kind's four accounts, valid, and modify level 1.
    EXPECT_EQ(row(QStringLiteral(
                      "select DOG_ID || '|' || CUST_ID || '|' || VIDTAX || '|' || REGTYPE || '|' || ONR || "
                      "'|' || ISSTOPED || '|' || ISDDS || '|' || ISOLIX || '|' || CODEANSR || '|' || "
                      "CODEANSL || '|' || CODE_GR || '|' || CODE_GL || '|' || ISVALID || '|' || "
                      "MODIFYLEVEL from Taxes where ID = :id"),
                  id),
              QStringLiteral("77|123|3|1|00|0|1|1|%1|%2|%3|%4|1|1").arg(ar).arg(al).arg(ar7).arg(al7));
    EXPECT_DOUBLE_EQ(yearSuma(id), 120.5);
    const int partidR =
        count(QStringLiteral("select PARTIDR from Taxes where ID = :id"), {{QStringLiteral("id"), id}});
    const int partidL =
        count(QStringLiteral("select PARTIDL from Taxes where ID = :id"), {{QStringLiteral("id"), id}});
    // Two new partida ids are taken in turn, the receivable first, and the counter advances by
    // two.
    EXPECT_EQ(partidR, counter + 1);
    EXPECT_EQ(partidL, counter + 2);
    EXPECT_EQ(partidaCounter(), counter + 2);
    const QString part = QStringLiteral(
        "select P.CODEANS || '|' || P.ONR || '|' || P.PAR || '|' || P.PARTID || '|' || P.CUSTNUM || '|' || "
        "P.RID || "
        "'|' || P.NUM || '|' || P.NAME || '|' || P.CUST_ID || '|' || Y.NAME || '|' || trim(Y.BIN) || '|' || "
        "Y.BINPAR "
        "|| '|' || Y.RID || Y.NUM from Part P join PartY Y on Y.PART_ID = P.ID where P.ID = :id");
    // The receivable partida has PAR 03 of kind 1, RID 1 and NUM 01, and is named after the
    // person; its PartY row carries the account's 5100 and 24, and its RID 1 and NUM 01 join as
    // 101. The interest partida differs only in PAR 04, kind 2, the name suffixes, and 5200 and
    // 28.
    EXPECT_EQ(row(part, partidR),
              QStringLiteral("%1|00|03|1|000123|1|01|Иван Петров|123|Иван Петров|5100|24|101").arg(ar));
    EXPECT_EQ(
        row(part, partidL),
        QStringLiteral("%1|00|04|2|000123|1|01|Иван Петров-лихви|123|Иван Петров лихви|5200|28|101").arg(al));
    EXPECT_TRUE(IsTaxAccValid(id));
    // No write transaction is left open after the opening.
    EXPECT_FALSE(datam->trWrite.isActive());

    // The person's second obligation of the kind takes the next running numbers.
    const int second = create(3);
    ASSERT_GT(second, id);
    // Both of the second obligation's partidas get NUM 02, joined as 0202.
    EXPECT_EQ(text(QStringLiteral(
                       "select P.NUM || R.NUM from Taxes T join Part P on P.ID = T.PARTIDR join Part R on "
                       "R.ID = T.PARTIDL where T.ID = :id"),
                   {{QStringLiteral("id"), second}}),
              QStringLiteral("0202"));
}

TEST_F(ObligationTest, NoInterestPartidaWhereTheKindLacksAnInterestAccount) {
    struct Case {
        const char* what;
        const char* change;
    };
    // Each case takes away one thing an interest partida needs. Each must still give a valid
    // obligation with PARTIDL 0, a receivable partida, ISOLIX 0 and exactly one new Part row.
    const std::vector<Case> cases = {
        {"no interest", "update VidTax set HASL = 0 where CODE = 4"},
        {"interest without its revenue account", "update VidTax set AL7 = 0 where CODE = 4"},
        {"interest without its kind of partida", "update VidTax set PL = 0 where CODE = 4"},
    };
    for (const Case& c : cases) {
        // The kind is rewritten before each case, so one case's change does not carry into the
        // next.
        exec(QStringLiteral("delete from VidTax"));
        addKind(4, QStringLiteral("Ток"), true);
        exec(QString::fromLatin1(c.change));
        const int parts = count(QStringLiteral("select count(*) from Part"));
        const int id = create(4);
        ASSERT_GT(id, 0) << c.what;
        EXPECT_EQ(row(QStringLiteral(
                          "select ISVALID || '|' || PARTIDL || '|' || SIGN(PARTIDR) || '|' || ISOLIX from "
                          "Taxes where ID = :id"),
                      id)
                      .toStdString(),
                  "1|0|1|0")
            << c.what;
        EXPECT_EQ(count(QStringLiteral("select count(*) from Part")), parts + 1) << c.what;
        EXPECT_TRUE(IsTaxAccValid(id)) << c.what;
    }
}

TEST_F(ObligationTest, TheHundredthReceivablePartidaIsRefusedAndTheInterestOneIsNumbered99) {
    addKind(3, QStringLiteral("Такса смет"), true);
    // 98 partidas: the 99th may still be opened; its interest partida is the 100th.
    addPart(901, ar, QStringLiteral("03"), 1, 98);
    addPart(902, al, QStringLiteral("04"), 2, 99);
    const int id = create(3);
    ASSERT_GT(id, 0);
    EXPECT_EQ(text(QStringLiteral(
                       "select P.RID || P.NUM || '|' || R.RID || R.NUM from Taxes T join Part P on P.ID = "
                       "T.PARTIDR join Part R on R.ID = T.PARTIDL where T.ID = :id"),
                   {{QStringLiteral("id"), id}}),
              QStringLiteral("9999|10099"));

    // The 100th is refused before the confirmation, nothing written.
    const int taxes = count(QStringLiteral("select count(*) from Taxes"));
    const int counter = partidaCounter();
    rec->messages.clear();
    // RID 99 is now taken, so the next opening is refused with kTax99Partidas alone, before any
    // confirmation is asked.
    EXPECT_EQ(create(3), 0);
    EXPECT_EQ(rec->texts(), QStringList{kTax99Partidas});

    // Counted again when written: a partida another desk opened after the check is seen.
    addPerson(125, QStringLiteral("Мария Иванова"));
    addPart(903, ar, QStringLiteral("03"), 1, 98, 125);
    rec->messages.clear();
    // Person 125 already has RID 98. The hook writes that person's RID 99 while the confirmation
    // is on screen, so the count taken before writing finds the limit reached and the opening is
    // refused after the confirmation.
    rec->onMessage = [&](const ui::RecordingUi::Shown& m) {
        if (m.text == kConfirm)
            addPart(904, ar, QStringLiteral("03"), 1, 99, 125);
    };
    EXPECT_EQ(create(3, 0, 125), 0);
    rec->onMessage = nullptr;
    EXPECT_EQ(rec->texts(), (QStringList{kConfirm, kTax99Partidas}));
    // Nothing is written: no obligation is added, the counter is unchanged, and person 125 keeps
    // only the two seeded partidas.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Taxes")), taxes);
    EXPECT_EQ(partidaCounter(), counter);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Part where CUST_ID = 125")), 2);
}

TEST_F(ObligationTest, NamesAreCutAfterTheSuffixAndRefusalsWriteNothing) {
    addKind(3, QStringLiteral("Такса смет"), true);
    // A name of 68 letters. The interest partida keeps the name whole and cuts the suffix, giving
    // -л on Part and a space plus л on PartY.
    const QString longName = QString(68, u'Я');
    addPerson(124, longName);
    const int id = create(3, 0, 124);
    ASSERT_GT(id, 0);
    EXPECT_EQ(text(QStringLiteral(
                       "select P.NAME || '|' || Y.NAME from Taxes T join Part P on P.ID = T.PARTIDL join "
                       "PartY Y on Y.PART_ID = P.ID where T.ID = :id"),
                   {{QStringLiteral("id"), id}}),
              longName + QStringLiteral("-л|") + longName + QStringLiteral(" л"));

    const int taxes = count(QStringLiteral("select count(*) from Taxes"));
    struct Case {
        const char* what;
        int person, kind;
        std::deque<ui::Answer> answers;
        QStringList texts;
    };
    // Kind 9 was never added, so it stands for a kind removed meanwhile; only the last case
    // reaches the confirmation, which is answered No.
    const std::vector<Case> cases = {
        {"no person", 0, 3, {}, {QStringLiteral("Не е избрано лице - титуляр по това задължение")}},
        {"no kind", kPerson, 0, {}, {QStringLiteral("Не сте избрали вид на финансовото задължение")}},
        {"a kind removed meanwhile",
         kPerson,
         9,
         {},
         {QStringLiteral("Този вид вземане вече не съществува в регистъра")}},
        {"not confirmed", kPerson, 3, {ui::Answer::No}, {kConfirm}},
    };
    for (const Case& c : cases) {
        rec->messages.clear();
        rec->answers = c.answers;
        TRentTaxRules rules(datam->trWrite);
        EXPECT_EQ(rules.Create(kContract, 1, c.person, c.kind, 0), 0) << c.what;
        EXPECT_EQ(rec->texts(), c.texts) << c.what;
        EXPECT_EQ(count(QStringLiteral("select count(*) from Taxes")), taxes) << c.what;
    }
}

TEST_F(ObligationTest, AFailureMidwayLeavesNoObligationAndNoPartida) {
    addKind(3, QStringLiteral("Такса смет"), true);
    // The final update fails, after both partidas were written.
    exec(
        QStringLiteral("create trigger TEST_TAXES_FAIL for TAXES before update as begin "
                       "if (new.ISVALID = 1) then exception E_TAX_HAS_BALANCE; end"));
    // The counts taken here must come back unchanged because the whole opening is rolled back
    // while fb::Error reaches the caller; the PartY count is compared with the Part count taken
    // before.
    const int counter = partidaCounter();
    const int parts = count(QStringLiteral("select count(*) from Part"));
    EXPECT_THROW(create(3), fb::Error);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Taxes")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Part")), parts);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PartY")), parts);
    EXPECT_EQ(partidaCounter(), counter);
    EXPECT_FALSE(datam->trWrite.isActive());
}

// ---------------------------------------------------------------- two desks

TEST_F(ObligationTest, TwoDesksOpeningAtOnceGetDifferentNumbersAndIds) {
    addKind(3, QStringLiteral("Такса смет"), false);
    // LoadAccTax fills the global AccTax; a copy is taken before the threads start, and they
    // capture that copy by reference.
    LoadAccTax(3);
    const TaccTax acc = AccTax;
    auto opening = [&](int id) {
        ObligationOpening o;
        o.id = id;
        o.contractId = kContract;
        o.personId = kPerson;
        o.personName = QStringLiteral("Иван Петров");
        o.onr = QStringLiteral("00");
        o.kind = 3;
        o.yearSuma = 0;
        return o;
    };
    // Two desks, each on its own connection, start together.
    std::promise<void> go;
    // A shared future releases both desks together once go is set.
    std::shared_future<void> start = go.get_future().share();
    auto desk = [&](int id) {
        // Each desk opens its own connection and ReadCommitted transaction before it waits, so
        // only OpenObligation runs in the race.
        return std::async(std::launch::async, [&, id, start] {
            fb::Database db;
            db.open(testsupport::connectParams(dbPath));
            fb::Transaction tr(db, fb::Isolation::ReadCommitted);
            start.wait();
            return OpenObligation(tr, opening(id), acc);
        });
    };
    // The ids are taken on the main thread before the race.
    auto first = desk(NextTaxesId());
    auto second = desk(NextTaxesId());
    go.set_value();
    const OpenedObligation a = first.get();
    const OpenedObligation b = second.get();
    EXPECT_NE(a.partidR, b.partidR);
    // One desk gets RID 1 and the other RID 2, in either order.
    EXPECT_EQ(std::min(a.ridR, b.ridR), 1);
    EXPECT_EQ(std::max(a.ridR, b.ridR), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Taxes where ISVALID = 1")), 2);

    // A desk that writes a partida outside its write turn: the other desk's opening meets its
    // running number on the key, is repeated and takes the next one.
    fb::Database other;
    other.open(testsupport::connectParams(dbPath));
    // RID 3 is the next receivable number after the two openings above; this row stays uncommitted
    // until held commits.
    fb::Transaction held(other, fb::Isolation::ReadCommitted);
    held.start();
    fb::Query ins(
        held, QStringLiteral("insert into Part (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, "
                             "CUST_ID) values (999, :a, '00', '03', 1, '000123', 3, '03', 'Друга', 123)"));
    ins.bind(QStringLiteral("a"), ar).exec();
    const int id = NextTaxesId();
    auto third = std::async(std::launch::async, [&, id] {
        fb::Database db;
        db.open(testsupport::connectParams(dbPath));
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        return OpenObligation(tr, opening(id), acc);
    });
    // Once the opening waits on the key, the other desk commits its partida.
    EXPECT_TRUE(desktest::waitUntil(
        [&] {
            // Polls the monitoring tables until another connection has an active insert into Part,
            // which shows that the third opening is waiting on the held key; 20000 is the limit
            // passed to waitUntil.
            return count(QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                                        "MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SQL_TEXT "
                                        "containing 'Insert into Part(Id'")) > 0;
        },
        20000));
    // With RID 3 committed by the other desk, the waiting opening ends at RID 4.
    held.commit();
    EXPECT_EQ(third.get().ridR, 4);
}

// ---------------------------------------------------------------- the window

TEST_F(ObligationTest, WindowCreatesAnObligationOfTheChosenKind) {
    addKind(3, QStringLiteral("Ток"), false);
    addKind(5, QStringLiteral("Такса смет"), true, true);
    addKind(6, QStringLiteral("Наем на зала"), false);
    // Kind 6 is moved to register type 4, so the window lists only kinds 3 and 5.
    exec(QStringLiteral("update VidTax set REGTYPE = 4 where CODE = 6"));
    TfrmAddTaxf f(kContract, 1, 0, kPerson);
    EXPECT_EQ(f.lbRegister->text(), QStringLiteral("Регистър - Договори за наем"));
    ASSERT_EQ(f.cbKind->count(), 2);  // the kinds of contract obligations only
    EXPECT_EQ(f.cbKind->currentIndex(), -1);
    // The yearly fee stays disabled until a kind marked ISTRASH is chosen: disabled for kind 3,
    // enabled for kind 5.
    EXPECT_FALSE(f.edYearSuma->isEnabled());
    ASSERT_TRUE(SelectComboCode(f.cbKind, 3));
    // The receivable account's 4119 and 01 joined; the 04 below is the NUM of kind of partida 2.
    EXPECT_EQ(f.lbArAns->text(), QStringLiteral("411901"));
    EXPECT_EQ(f.lbHasL->text(), QStringLiteral("НЕ"));
    EXPECT_FALSE(f.edYearSuma->isEnabled());
    ASSERT_TRUE(SelectComboCode(f.cbKind, 5));
    EXPECT_EQ(f.lbHasL->text(), QStringLiteral("ДА"));
    EXPECT_EQ(f.lbPlNum->text(), QStringLiteral("04"));
    EXPECT_TRUE(f.edYearSuma->isEnabled());

    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.edYearSuma->setFocus();
    f.edYearSuma->selectAll();
    testsupport::typeText(f.edYearSuma, QStringLiteral("240"));
    // No to the first question: the window stays, nothing written.
    rec->answers = {ui::Answer::No};
    testsupport::pressEnter();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(count(QStringLiteral("select count(*) from Taxes")), 0);
    // Enter confirms.
    rec->answers = {ui::Answer::Yes, ui::Answer::No};
    testsupport::pressEnter();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // The chosen kind 5 was stored as a valid obligation with the typed fee of 240.
    EXPECT_EQ(text(QStringLiteral("select VIDTAX || '|' || ISVALID from Taxes")), QStringLiteral("5|1"));
    EXPECT_DOUBLE_EQ(desk->scalar(QStringLiteral("select YEARSUMA from Taxes")).toDouble(), 240);
}

TEST_F(ObligationTest, WindowEditsTheYearlyFeeOnlyOfTheGarbageFeeKind) {
    addKind(3, QStringLiteral("Ток"), false);
    addKind(5, QStringLiteral("Такса смет"), false, true);
    // Two obligations of the contract, of kind 3 and of the ISTRASH kind 5, each with a yearly fee
    // of 10.
    exec(QStringLiteral(
        "insert into Taxes (ID, DOG_ID, CUST_ID, VIDTAX, REGTYPE, YEARSUMA, MODIFYLEVEL) values (1, 77, "
        "123, 3, 1, 10, 1)"));
    exec(QStringLiteral(
        "insert into Taxes (ID, DOG_ID, CUST_ID, VIDTAX, REGTYPE, YEARSUMA, MODIFYLEVEL) values (2, 77, "
        "123, 5, 1, 10, 1)"));
    struct Case {
        int id;
        bool enabled;
        QStringList texts;
        double stored;
    };
    // Only kind 5's fee can be edited. OK on obligation 1 shows nothing and keeps 10; on
    // obligation 2 it stores 99.5 and confirms with a message.
    const std::vector<Case> cases = {
        {1, false, {}, 10},
        {2, true, {QStringLiteral("Годишната такса е записана!")}, 99.5},
    };
    for (const Case& c : cases) {
        TfrmAddTaxf f(kContract, 1, c.id, kPerson);
        // The kind cannot be changed on an existing obligation.
        EXPECT_FALSE(f.cbKind->isEnabled());
        EXPECT_EQ(ComboCodeOr(f.cbKind, 0), c.id == 1 ? 3 : 5);
        EXPECT_DOUBLE_EQ(f.edYearSuma->value(), 10);
        EXPECT_EQ(f.edYearSuma->isEnabled(), c.enabled);
        f.edYearSuma->setValue(99.5);
        rec->messages.clear();
        f.btnOk->click();
        EXPECT_EQ(f.result(), QDialog::Accepted) << c.id;
        EXPECT_EQ(rec->texts(), c.texts) << c.id;
        EXPECT_DOUBLE_EQ(yearSuma(c.id), c.stored) << c.id;
        // The fee alone: the obligation's modify level stays.
        EXPECT_EQ(row(QStringLiteral("select MODIFYLEVEL from Taxes where ID = :id"), c.id),
                  QStringLiteral("1"));
    }
}

}  // namespace
