/*
 * Tests partidas, their kinds and the windows that show them. The first group calls pure helpers
 * with no database: the two-digit running-number and kind-number texts, the ';'-joined description
 * and its decoding into the global TPart, and the fixed-width text export of the format list. The
 * PartidasTest fixture builds a desk with one partida kind, one account of that kind and two
 * customers. Its tests open partidas through ledger::OpenPartida in committed trWrite
 * transactions, save and remove kinds and partidas through TKindPartRules and TPartidaRules, and
 * drive the register, parts and formats windows. Dialogs are answered by queued handlers on the
 * recording UI, which are used in the order the dialogs appear.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QToolButton>
#include <QTreeWidget>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "ledger/accountrules.h"
#include "ledger/frmkindpart.h"
#include "ledger/frmparts.h"
#include "ledger/partidarules.h"
#include "ledger/partidas.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

// ---------------------------------------------------------------- rules without a database

TEST(PartidaTexts, NumberDescriptionAndKindNumber) {
    // The running number is written with two digits and capped at "99", so ids from 100 upward
    // show as "99".
    const std::pair<int, const char*> nums[] = {{1, "01"},  {9, "09"},   {10, "10"}, {98, "98"},
                                                {99, "99"}, {100, "99"}, {250, "99"}};
    // Covers the padding edge at 9 to 10 and the cap just past 99.
    for (const auto& [rid, text] : nums)
        EXPECT_EQ(ledger::PartidaNumText(rid), QString::fromLatin1(text)) << rid;

    EXPECT_EQ(ledger::PartidaDescription(QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("000123"),
                                         QStringLiteral("01")),
              QStringLiteral("00;01;000123;01"));
    // Each field is trimmed before joining and is not padded again: " 3" becomes "3", not "03".
    EXPECT_EQ(ledger::PartidaDescription(QStringLiteral("00 "), QStringLiteral(" 3"),
                                         QStringLiteral("000123    "), QStringLiteral("12")),
              QStringLiteral("00;3;000123;12"));
    // The description decodes back into its first three fields; the running number, written
    // without a final ";", is not taken.
    DecodePartDescr(ledger::PartidaDescription(QStringLiteral("05"), QStringLiteral("02"),
                                               QStringLiteral("000042"), QStringLiteral("07")));
    EXPECT_EQ(TPart.Onr, QStringLiteral("05"));
    EXPECT_EQ(TPart.Par, QStringLiteral("02"));
    EXPECT_EQ(TPart.CustNum, QStringLiteral("000042"));
    EXPECT_TRUE(TPart.Num.isEmpty());
    ClearPart();

    // Typed kind numbers are trimmed and padded to two digits. Text that is not a single number,
    // such as "1 2", becomes "00".
    const std::pair<const char*, const char*> kinds[] = {
        {"7", "07"}, {"0", "00"}, {"07", "07"}, {" 5", "05"}, {"12", "12"}, {"99", "99"}, {"1 2", "00"}};
    for (const auto& [typed, num] : kinds)
        EXPECT_EQ(KindPartNumber(QString::fromLatin1(typed)), QString::fromLatin1(num)) << typed;
}

// The column widths of 135 and 270 give text widths of 13 and 27 characters, and each column is
// followed by a 4-space gap.
TEST(PartidaFormats, TextExportOfTheSixRows) {
    std::vector<TListColumn> cols{{QStringLiteral("Партида"), 135}, {QStringLiteral("Описание"), 270}};
    std::vector<QStringList> rows;
    for (const TPartidaFormat& f : PartidaFormats()) rows.push_back({f.field, f.coding});
    ASSERT_EQ(rows.size(), 6u);
    const QStringList lines = ListViewLines(cols, rows);
    // Ten lines: header, '=' underline, six rows, a closing '=' line and a final empty line.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("Партида      ") + QString(4, u' ') + QStringLiteral("Описание") +
                            QString(19, u' ') + QString(4, u' '));
    EXPECT_EQ(lines[1], QString(13, u'=') + QString(4, u' ') + QString(27, u'=') + QString(4, u' '));
    EXPECT_EQ(lines[2], QStringLiteral("Притежател   ") + QString(4, u' ') +
                            QStringLiteral("ХХ-централен офис или до 99 отдалечени офиси") +
                            QString(4, u' '));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("Бр.сметки за клиента    ХХ - до 99")));
    // In both examples the closing line is as long as the column widths plus one gap: 13 + 27 + 4
    // = 44 here, and 2 + 2 + 4 = 8 below.
    EXPECT_EQ(lines[8], QString(13 + 27 + 4, u'='));
    EXPECT_EQ(lines[9], QString());

    // A narrow column is as wide as its index; no rows, no closing lines.
    const QStringList empty = ListViewLines({{QStringLiteral("A"), 5}, {QStringLiteral("B"), 0}}, {});
    // With no rows, only the header and its underline are produced.
    EXPECT_EQ(empty, (QStringList{QStringLiteral("A    B    "), QStringLiteral("=    =    ")}));
    // An item without sub-items gets an empty second column.
    const QStringList one =
        ListViewLines({{QStringLiteral("A"), 20}, {QStringLiteral("B"), 20}}, {{QStringLiteral("x")}});
    EXPECT_EQ(one[2], QStringLiteral("x ") + QString(4, u' ') + QString(2, u' ') + QString(4, u' '));
    EXPECT_EQ(one[3], QString(8, u'='));
}

// ---------------------------------------------------------------- on a desk

class PartidasTest : public ledgertest::LedgerDeskTest {
  protected:
    // The fixture kind is "01" on account 411/1, which is active and kept by hand. Customer 5 has
    // only an EGN and customer 6 only a BULSTAT, which the list view tests read back.
    void SetUp() override {
        LedgerDeskTest::SetUp();
        kind = addKind(QStringLiteral("01"), QStringLiteral("Наематели"));
        account = addAccount(QStringLiteral("411"), QStringLiteral("1"), kind, 0);
        desk->exec(
            QStringLiteral("insert into CUSTOMERS (CUST_ID, NAME, EGN, BULSTAT) values (5, 'Иван Петров', "
                           "'7501010010', '')"));
        desk->exec(
            QStringLiteral("insert into CUSTOMERS (CUST_ID, NAME, EGN, BULSTAT) values (6, 'Фирма ООД', '', "
                           "'121212121')"));
    }
    int addKind(const QString& num, const QString& name) { return ledgertest::AddKind(*desk, num, name); }
    // Adds an account of kind partId. The isAutoGen flag decides whether the program or the user
    // keeps its partidas.
    int addAccount(const QString& sins, const QString& sub, int partId, int isAutoGen) {
        return ledgertest::AddAccount(*desk, {sins, sub, kHarActive, partId, 0, 0, isAutoGen,
                                              QStringLiteral("Клиенти"), QStringLiteral("X1")});
    }
    // Builds a partida of the fixture account and kind for the given customer. The person number
    // is the customer id padded to six digits, so 5 gives "000005".
    ledger::PartidaRow row(int custId, const QString& name = QStringLiteral("Иван Петров дог. 12")) {
        ledger::PartidaRow r;
        r.codeAns = account;
        r.onr = QStringLiteral("00");
        r.par = QStringLiteral("01");
        r.partId = kind;
        r.custNum = QString::number(custId).rightJustified(6, u'0');
        r.custId = custId;
        r.name = name;
        r.bin = QStringLiteral("1234567890");
        r.binPar = QStringLiteral("56");
        return r;
    }
    // Opens a partida in a committed transaction of the data module.
    int open(ledger::PartidaRow r, ledger::Above99 above = ledger::Above99::Refuse) {
        fb::TransactionGuard g(datam->trWrite);
        const int id = ledger::OpenPartida(datam->trWrite, r, above);
        g.commit();
        return id;
    }
    // Reads the PART_ID counter kept in UNIQ_ID, which gives out partida ids.
    int counter() { return count(QStringLiteral("select PART_ID from UNIQ_ID")); }
    TKindPartRules kindRules() { return TKindPartRules(datam->Transaction, datam->trWrite); }
    TPartidaRules partRules() { return TPartidaRules(datam->Transaction, datam->trWrite); }

    int kind = 0;
    int account = 0;
};

TEST_F(PartidasTest, OpeningWritesPartAndPartyWithTheSameValuesAndANewId) {
    // A 75-character name is used to check that PART stores only its first 70.
    ledger::PartidaRow r = row(5, QString(75, u'Я'));
    r.partyName = QStringLiteral("Иван Петров лихви");
    fb::TransactionGuard g(datam->trWrite);
    const int id = ledger::OpenPartida(datam->trWrite, r, ledger::Above99::Refuse);
    g.commit();
    EXPECT_EQ(id, 1);
    // OpenPartida writes the assigned running number back into the row passed in.
    EXPECT_EQ(r.rid, 1);
    EXPECT_EQ(counter(), 1);

    fb::Transaction tr(datam->db);
    tr.start();
    fb::Query p(tr, QStringLiteral("select * from PART where ID = :id"));
    p.bind(QStringLiteral("id"), id);
    p.exec();
    ASSERT_TRUE(p.next());
    EXPECT_EQ(p.value(QStringLiteral("CODEANS")).toInt(), account);
    EXPECT_EQ(p.value(QStringLiteral("ONR")).toString(), QStringLiteral("00"));
    EXPECT_EQ(p.value(QStringLiteral("PAR")).toString(), QStringLiteral("01"));
    EXPECT_EQ(p.value(QStringLiteral("PARTID")).toInt(), kind);
    EXPECT_EQ(p.value(QStringLiteral("CUSTNUM")).toString(), QStringLiteral("000005"));
    EXPECT_EQ(p.value(QStringLiteral("RID")).toInt(), 1);
    EXPECT_EQ(p.value(QStringLiteral("NUM")).toString(), QStringLiteral("01"));
    EXPECT_EQ(p.value(QStringLiteral("NAME")).toString(), QString(70, u'Я'));
    EXPECT_EQ(p.value(QStringLiteral("CUST_ID")).toInt(), 5);
    fb::Query y(tr, QStringLiteral("select * from PARTY where PART_ID = :id"));
    y.bind(QStringLiteral("id"), id);
    y.exec();
    ASSERT_TRUE(y.next());
    // PARTY repeats each key column of PART as the same value. Only the name, bank fields and
    // balances are its own.
    for (const char* c : {"CODEANS", "ONR", "PAR", "PARTID", "CUSTNUM", "RID", "NUM", "CUST_ID"})
        EXPECT_EQ(y.value(QString::fromLatin1(c)).toString(), p.value(QString::fromLatin1(c)).toString())
            << c;
    EXPECT_EQ(y.value(QStringLiteral("NAME")).toString(), QStringLiteral("Иван Петров лихви"));
    EXPECT_EQ(y.value(QStringLiteral("BIN")).toString().trimmed(), QStringLiteral("1234567890"));
    EXPECT_EQ(y.value(QStringLiteral("BINPAR")).toString(), QStringLiteral("56"));
    EXPECT_EQ(y.value(QStringLiteral("NDEBIT")).toDouble(), 0);
    EXPECT_EQ(y.value(QStringLiteral("NSALDO")).toDouble(), 0);
    EXPECT_EQ(ledger::PartidaDescription(
                  p.value(QStringLiteral("ONR")).toString(), p.value(QStringLiteral("PAR")).toString(),
                  p.value(QStringLiteral("CUSTNUM")).toString(), p.value(QStringLiteral("NUM")).toString()),
              QStringLiteral("00;01;000005;01"));
}

// Ids come from one counter, while running numbers count separately for each person, kind and
// account.
TEST_F(PartidasTest, RunningNumbersCountPerPersonKindAndAccountUpTo99) {
    EXPECT_EQ(open(row(5)), 1);
    EXPECT_EQ(open(row(5)), 2);
    EXPECT_EQ(open(row(6)), 3);  // ids run on, numbers start again for another person
    const auto rid = [&](int id) {
        return count(QStringLiteral("select RID from PART where ID = ") + QString::number(id));
    };
    EXPECT_EQ(rid(2), 2);
    EXPECT_EQ(rid(3), 1);
    // Another kind on the same account counts apart too.
    const int kind2 = addKind(QStringLiteral("02"), QStringLiteral("Лихви"));
    ledger::PartidaRow other = row(5);
    other.partId = kind2;
    other.par = QStringLiteral("02");
    open(other);
    EXPECT_EQ(rid(4), 1);

    // At 98 the next is 99 ("99"); a 100th is refused and writes nothing, not even an id.
    desk->exec(QStringLiteral("update PART set RID = 98, NUM = '98' where ID = 2"));
    const int id99 = open(row(5));
    EXPECT_EQ(rid(id99), 99);
    EXPECT_EQ(
        desk->scalar(QStringLiteral("select NUM from PART where ID = :i"), {{QStringLiteral("i"), id99}})
            .toString(),
        QStringLiteral("99"));
    const int before = counter();
    const int parts = count(QStringLiteral("select count(*) from PART"));
    // The refused opening returns 0 and uses no id: the counter and PART both stay as they were.
    EXPECT_EQ(open(row(5)), 0);
    EXPECT_EQ(counter(), before);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PART")), parts);
    // Where the owner allows it, the partida is opened with RID 100 and number "99".
    const int id100 = open(row(5), ledger::Above99::Allow);
    EXPECT_EQ(rid(id100), 100);
    EXPECT_EQ(desk->scalar(QStringLiteral("select NUM from PARTY where PART_ID = :i"),
                           {{QStringLiteral("i"), id100}})
                  .toString(),
              QStringLiteral("99"));
}

// Destroying the guard without commit rolls back both the PART rows and the UNIQ_ID counter, so
// the same id 1 is given out again.
TEST_F(PartidasTest, RolledBackOpeningGivesItsIdBack) {
    {
        fb::TransactionGuard g(datam->trWrite);
        ledger::PartidaRow r = row(5);
        EXPECT_EQ(ledger::OpenPartida(datam->trWrite, r, ledger::Above99::Refuse), 1);
    }  // not committed
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_EQ(counter(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PART")), 0);
    EXPECT_EQ(open(row(5)), 1);
}

// ---------------------------------------------------------------- kinds

TEST_F(PartidasTest, KindsAreNumberedWithTwoDigitsAndNeverTwice) {
    // Kind numbers are stored padded, so "7" is saved as "07".
    TKindPartRules r = kindRules();
    ASSERT_TRUE(r.Save(0, QStringLiteral("7"), QStringLiteral("Провизии")));
    EXPECT_EQ(desk->scalar(QStringLiteral("select NAME from KINDPART where NUM = '07'")).toString(),
              QStringLiteral("Провизии"));
    struct Case {
        QString num, name, message;
    };
    // Each case is refused with a single message, adds no kind and leaves trWrite inactive. Both
    // "0" and "07" pad to numbers already stored.
    const Case cases[] = {
        {QStringLiteral("0"), QStringLiteral("Нова"),
         QStringLiteral("Този номер партида е въведен от Вас! Въведете друг номер.")},
        {QStringLiteral("07"), QStringLiteral("Нова"),
         QStringLiteral("Този номер партида е въведен от Вас! Въведете друг номер.")},
        {QStringLiteral("8"), QStringLiteral("  "), QStringLiteral("Въведете наименование на партидата")},
        {QStringLiteral(" "), QStringLiteral("Нова"), QStringLiteral("Невъведен номер партидата")},
    };
    const int kinds = count(QStringLiteral("select count(*) from KINDPART"));
    for (const Case& c : cases) {
        rec->messages.clear();
        EXPECT_FALSE(r.Save(0, c.num, c.name)) << c.num.toStdString();
        EXPECT_EQ(rec->texts(), QStringList{c.message}) << c.num.toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from KINDPART")), kinds);
        EXPECT_FALSE(datam->trWrite.isActive());
    }
    // An existing kind changes its name only.
    const int id = desk->scalar(QStringLiteral("select ID from KINDPART where NUM = '07'")).toInt();
    // Read returns an empty optional when the kind is not found, so it is asserted before use.
    const auto read = r.Read(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->num, QStringLiteral("07"));
    // Saving an existing id ignores the typed number "55" and changes only the name.
    ASSERT_TRUE(r.Save(id, QStringLiteral("55"), QStringLiteral("Провизии 2")));
    EXPECT_EQ(desk->scalar(QStringLiteral("select NUM || NAME from KINDPART where ID = :i"),
                           {{QStringLiteral("i"), id}})
                  .toString(),
              QStringLiteral("07Провизии 2"));
    // A database error leaves nothing committed and is passed on.
    EXPECT_THROW(r.Save(0, QStringLiteral("9"), QString(81, u'Я')), fb::Error);
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_EQ(count(QStringLiteral("select count(*) from KINDPART where NUM = '09'")), 0);
}

TEST_F(PartidasTest, ServiceKindAndRightsGuardEditAndRemoval) {
    TKindPartRules r = kindRules();
    // Kind "00" is refused by number alone, whatever rights the employee has.
    const TKindPart service{0, QStringLiteral("00"), QStringLiteral("Служебна")};
    // A kind that no account or partida is of (the fixture's account is of `kind`).
    const TKindPart plain{addKind(QStringLiteral("02"), QStringLiteral("Наематели")), QStringLiteral("02"),
                          QStringLiteral("Наематели")};
    // Even with every right.
    EXPECT_FALSE(TKindPartRules::MayEdit(service.num));
    EXPECT_FALSE(r.Remove(service));
    EXPECT_EQ(rec->texts(),
              (QStringList{
                  QStringLiteral("Тази номенклатура има служебна функция и нямате право да я редактирате"),
                  QStringLiteral("Тази номенклатура има служебна функция и нямате право да я премахнете")}));
    rec->messages.clear();
    // Clearing the employee's modify and delete rights blocks editing and removal of an ordinary
    // kind, each with its own message.
    EmplRights.CanModify = 0;
    EmplRights.CanDelete = 0;
    EXPECT_FALSE(TKindPartRules::MayEdit(plain.num));
    EXPECT_FALSE(r.Remove(plain));
    EXPECT_EQ(rec->texts(), (QStringList{QStringLiteral("Нямате предоставени права да коригирате данни"),
                                         QStringLiteral("Нямате предоставени права да изтривате данни")}));
    EmplRights.CanModify = 1;
    EmplRights.CanDelete = 1;
    EXPECT_TRUE(TKindPartRules::MayEdit(plain.num));
    rec->messages.clear();
    // The queued No refuses the first removal after its confirmation prompt. The second call has
    // no queued answer and removes the kind, leaving the fixture's kind and the service kind.
    rec->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(r.Remove(plain));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Потвърдете премахването на Наематели")});
    EXPECT_TRUE(r.Remove(plain));
    EXPECT_EQ(count(QStringLiteral("select count(*) from KINDPART")), 2);
}

// The first handler drives the register. Inside it, actNew opens the add dialog answered by the
// second handler, and the grid is re-read to 3 rows afterwards.
TEST_F(PartidasTest, KindRegisterAndDialog) {
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& reg = static_cast<TfrmKindPartF&>(d);
        EXPECT_EQ(reg.DBGridEh1->rows().rowCount(), 2);
        EXPECT_EQ(reg.DBGridEh1->rows().value(0, QStringLiteral("NUM")).toString(), QStringLiteral("00"));
        reg.actNew->trigger();  // the dialog below
        EXPECT_EQ(reg.DBGridEh1->rows().rowCount(), 3);
        reg.DBGridEh1->setCurrentRow(0);
        // Row 0 is the service kind "00", so edit is refused with a message and no dialog is
        // opened.
        reg.actEdit->trigger();  // the service kind: refused, no dialog
        return d.result();
    });
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& k = static_cast<TfrmAddKindPartF&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Нов"));
        EXPECT_TRUE(k.edNum->isEnabled());
        // The typed "3" is saved as kind "03".
        k.edNum->setText(QStringLiteral("3"));
        k.edName->setText(QStringLiteral("Задължения"));
        k.btnOk->click();
        return d.result();
    });
    ShowKindPartRegister();
    EXPECT_EQ(rec->shownDialogs,
              (QStringList{QStringLiteral("Партиди по счетоводни сметки"), QStringLiteral("Нов")}));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral(
                                "Тази номенклатура има служебна функция и нямате право да я редактирате")});
    EXPECT_EQ(desk->scalar(QStringLiteral("select NAME from KINDPART where NUM = '03'")).toString(),
              QStringLiteral("Задължения"));

    // An existing kind: the number is shown and cannot change.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& k = static_cast<TfrmAddKindPartF&>(d);
        EXPECT_FALSE(k.edNum->isEnabled());
        EXPECT_EQ(k.edNum->text(), QStringLiteral("01"));
        EXPECT_EQ(k.edName->text(), QStringLiteral("Наематели"));
        return d.result();
    });
    // The handler closes without OK, so ShowKindPartItem reports nothing saved.
    EXPECT_FALSE(ShowKindPartItem(kind));
}

// ---------------------------------------------------------------- partidas of an account

TEST_F(PartidasTest, AutomaticAccountsKeepTheirPartidasToTheProgram) {
    // The fourth field is the automatic flag: 1 means the program keeps the account's partidas, so
    // creating and editing are refused with one message each.
    const TPartAccount autoAcc{1, QStringLiteral("411"), QStringLiteral("1"), 1};
    const TPartAccount manual{2, QStringLiteral("411"), QStringLiteral("2"), 0};
    EXPECT_TRUE(TPartidaRules::MayCreate(manual));
    EXPECT_TRUE(TPartidaRules::MayEdit(manual));
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_FALSE(TPartidaRules::MayCreate(autoAcc));
    EXPECT_FALSE(TPartidaRules::MayEdit(autoAcc));
    EXPECT_EQ(
        rec->texts(),
        (QStringList{QStringLiteral("Партидите по тази сметка се създават автоматично от програмата"),
                     QStringLiteral("Партидите по тази сметка се подържат автоматично от програмата")}));
    rec->messages.clear();
    // Balances are refused for an account whose partida count is 0, and allowed from 1 up.
    EXPECT_FALSE(TPartidaRules::MayShowBalances(0));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Все още не сте създали партиди по сметката")});
    EXPECT_TRUE(TPartidaRules::MayShowBalances(1));
    EXPECT_EQ(TPartidaRules::AccountCaption(manual), QStringLiteral("Партиди към сметка 411/2"));
}

// Each refused partida is held by something different: turnover, a posting line, a rent contract
// and a tax obligation. residue has only amounts too small to count.
TEST_F(PartidasTest, RemovalFollowsTheDatabaseTest) {
    const int busy = open(row(5));
    const int posted = open(row(5));
    const int contract = open(row(5));
    const int obligation = open(row(6));
    const int residue = open(row(6));
    const int free = open(row(6));
    desk->exec(QStringLiteral("execute procedure UPDATEPARTY_AND_ANS(:i, 10, 0, '00')"),
               {{QStringLiteral("i"), busy}});
    // A posting and its reversal leave no turnover, but its lines still name the partida.
    desk->exec(QStringLiteral("insert into OPER (ID, KTCODEANS, KTPARTY_ID, NVALUE) values (1, :a, :i, 5)"),
               {{QStringLiteral("a"), account}, {QStringLiteral("i"), posted}});
    desk->exec(QStringLiteral("insert into DOGRENT (ID, PARTIDL) values (1, :i)"),
               {{QStringLiteral("i"), contract}});
    desk->exec(QStringLiteral("insert into TAXES (ID, PARTIDR) values (1, :i)"),
               {{QStringLiteral("i"), obligation}});
    // 0.001 and 0.004 round to zero, so this partida still counts as free of turnover and is
    // removed below.
    desk->exec(QStringLiteral("update PARTY set NDEBIT = 0.001, KTS = 0.004 where PART_ID = :i"),
               {{QStringLiteral("i"), residue}});

    const QString turnover =
        QStringLiteral("Партидата е с ненулеви обороти и не е възможно да я премахнете в момента");
    const QString named = QStringLiteral(
        "Партидата е свързана с договор за наем или финансово задължение и не е възможно да я премахнете");
    const std::pair<int, QString> refused[] = {
        {busy, turnover}, {posted, turnover}, {contract, named}, {obligation, named}};
    TPartidaRules r = partRules();
    for (const auto& [id, message] : refused) {
        rec->messages.clear();
        EXPECT_FALSE(r.Remove(account, id, QStringLiteral("П"))) << id;
        EXPECT_EQ(rec->texts(), QStringList{message}) << id;
        // DELPART itself also refuses each of these partidas, so the rules agree with the database
        // procedure.
        EXPECT_THROW(desk->exec(QStringLiteral("execute procedure DELPART('00', :a, :i)"),
                                {{QStringLiteral("a"), account}, {QStringLiteral("i"), id}}),
                     fb::Error)
            << id;
    }
    rec->messages.clear();
    rec->answers.push_back(ui::Answer::No);
    // The queued No refuses the first call after the prompt. The same partida is then removed on
    // the next call.
    EXPECT_FALSE(r.Remove(account, free, QStringLiteral("Фирма ООД дог. 1")));
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral("Потвърдете премахването на партида: Фирма ООД дог. 1")});
    EXPECT_TRUE(r.Remove(account, free, QStringLiteral("Фирма ООД дог. 1")));
    EXPECT_TRUE(r.Remove(account, residue, QStringLiteral("Фирма ООД дог. 1")));
    // Of the six partidas opened, four remain in both PART and PARTY.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PART")), 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PARTY")), 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PART where ID in (") + QString::number(free) + "," +
                    QString::number(residue) + ")"),
              0);
    EXPECT_FALSE(datam->trWrite.isActive());
}

// Checks that a failure inside removal is reported as a message, not thrown, and is rolled back.
TEST_F(PartidasTest, FailedPartidaRemovalIsShownAndNotPassedOn) {
    const int id = open(row(5));
    // A partida of another office is not this desk's to remove.
    desk->exec(QStringLiteral("update PART set ONR = '07' where ID = :i"), {{QStringLiteral("i"), id}});
    TPartidaRules r = partRules();
    EXPECT_FALSE(r.Remove(account, id, QStringLiteral("П")));
    EXPECT_EQ(rec->texts().last(), QStringLiteral("Грешка при премахване на партида"));
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_EQ(count(QStringLiteral("select count(*) from PARTY")), 1);
}

TEST_F(PartidasTest, ViewsListThePartidasOfAnAccountWithNamesAndBalances) {
    // a belongs to customer 6, and b and c to customer 5. A debit of 100 and a credit of 40 are
    // posted to b, and a fourth partida is opened on another account, which must not be listed.
    const int a = open(row(6, QStringLiteral("Фирма ООД дог. 1")));
    const int b = open(row(5));
    const int c = open(row(5, QStringLiteral("Иван Петров дог. 13")));
    desk->exec(QStringLiteral("execute procedure UPDATEPARTY_AND_ANS(:i, 100, 0, '00')"),
               {{QStringLiteral("i"), b}});
    desk->exec(QStringLiteral("execute procedure UPDATEPARTY_AND_ANS(:i, 40, 1, '00')"),
               {{QStringLiteral("i"), b}});
    const int otherAccount = addAccount(QStringLiteral("411"), QStringLiteral("9"), kind, 0);
    ledger::PartidaRow elsewhere = row(5);
    elsewhere.codeAns = otherAccount;
    open(elsewhere);

    fb::Transaction tr(datam->db);
    grid::RowModel list;
    TPartidaRules::LoadList(tr, list, account);
    // The partida on account 411/9 is left out, so exactly three rows remain.
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.value(0, QStringLiteral("RCUSTNUM")).toString(),
              QStringLiteral("000005"));  // by person number
    // The rows are sorted by person number, so customer 6's partida a comes last, at index 2.
    EXPECT_EQ(list.value(2, QStringLiteral("RID")).toInt(), a);
    EXPECT_EQ(list.value(2, QStringLiteral("RCUSTNAME")).toString(), QStringLiteral("Фирма ООД"));
    EXPECT_EQ(list.value(2, QStringLiteral("RCUSTBULSTAT")).toString(), QStringLiteral("121212121"));
    EXPECT_EQ(list.value(0, QStringLiteral("RCUSTEGN")).toString(), QStringLiteral("7501010010"));
    EXPECT_EQ(list.value(0, QStringLiteral("RPARTNAME")).toString(), QStringLiteral("Наематели"));
    EXPECT_EQ(list.value(0, QStringLiteral("RONRNAME")).toString(), QStringLiteral("Централно управление"));
    EXPECT_EQ(list.value(0, QStringLiteral("RSINS")).toString().trimmed(), QStringLiteral("411"));
    EXPECT_EQ(list.value(0, QStringLiteral("RSUBANS")).toString().trimmed(), QStringLiteral("1"));

    grid::RowModel all;
    // Partida id 0 asks for every partida of the account.
    LoadPartidaBalances(tr, all, account, 0);
    EXPECT_EQ(all.rowCount(), 3);
    double saldo = 0;
    for (int i = 0; i < all.rowCount(); ++i) saldo += all.value(i, QStringLiteral("RNSALDO")).toDouble();
    // Only b has turnover, so the balances add up to its 40 - 100 = -60, credit minus debit.
    EXPECT_DOUBLE_EQ(saldo, -60);

    grid::RowModel one;
    LoadPartidaBalances(tr, one, account, b);
    ASSERT_EQ(one.rowCount(), 1);
    // RANS is the full account number, sins then sub, "411" + "1".
    EXPECT_EQ(one.value(0, QStringLiteral("RANS")).toString().trimmed(), QStringLiteral("4111"));
    // RRID is b's running number, 1, because b is customer 5's first partida on this kind and
    // account.
    EXPECT_EQ(one.value(0, QStringLiteral("RRID")).toInt(), 1);
    EXPECT_DOUBLE_EQ(one.value(0, QStringLiteral("RNDEBIT")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(one.value(0, QStringLiteral("RNKREDIT")).toDouble(), 40);
    EXPECT_DOUBLE_EQ(one.value(0, QStringLiteral("RNSALDO")).toDouble(), -60);
    EXPECT_DOUBLE_EQ(one.value(0, QStringLiteral("RDEBIT")).toDouble(), 100);
    EXPECT_EQ(one.value(0, QStringLiteral("RBIN")).toString().trimmed(), QStringLiteral("1234567890"));
    EXPECT_EQ(one.value(0, QStringLiteral("RINTERNALACC")).toString().trimmed(), QStringLiteral("X1"));
    EXPECT_EQ(one.value(0, QStringLiteral("RHAR")).toInt(), 1);
    EXPECT_EQ(PartidaBalancesQuery(0).caption, QStringLiteral("За всички партиди"));
    EXPECT_EQ(PartidaBalancesQuery(b).caption, QStringLiteral("За партида"));
    (void)c;
    // The transaction may not have been started by the loads, so it is committed only if active.
    tr.commitIfActive();
}

TEST_F(PartidasTest, PartidasWindowRemovesTheCurrentRowAndOpensBalances) {
    open(row(6, QStringLiteral("Фирма ООД дог. 1")));
    const int keep = open(row(5));
    const int gone = open(row(5, QStringLiteral("Иван Петров дог. 13")));
    // The window is opened on the fixture account and loads its three partidas.
    TfrmPartsF f(account);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Партида "));
    EXPECT_EQ(f.pnlTop->text(), QStringLiteral("Партиди към сметка 411/1"));
    ASSERT_EQ(f.DBGridEh1->rows().rowCount(), 3);
    // The row is found by partida id, so the test does not depend on the list order.
    const int row = f.DBGridEh1->rows().findKey(gone);
    f.DBGridEh1->setCurrentRow(row);
    // Moving the current row updates the name of the partida and of its customer.
    EXPECT_EQ(f.stName->text(), QStringLiteral("Иван Петров дог. 13"));
    EXPECT_EQ(f.edCustName->text(), QStringLiteral("Иван Петров"));

    // The balances of the current partida, then of all.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& b = static_cast<TfrmProc_CF&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("За партида"));
        EXPECT_EQ(b.DBGridEh1->rows().rowCount(), 1);
        EXPECT_FALSE(b.DBGridEh1->footerVisible());
        // actSum shows the grid footer with totals, which is hidden until then.
        b.actSum->trigger();
        EXPECT_TRUE(b.DBGridEh1->footerVisible());
        EXPECT_EQ(b.edName->text(), QStringLiteral("Иван Петров дог. 13"));
        return d.result();
    });
    // The two balance dialogs are answered by handlers in the order they open: the current partida
    // first, then all partidas.
    f.actBalancesOne->trigger();
    rec->dialogHandlers.push_back([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("За всички партиди"));
        EXPECT_EQ(static_cast<TfrmProc_CF&>(d).DBGridEh1->rows().rowCount(), 3);
        return d.result();
    });
    f.btnBalances->click();
    EXPECT_EQ(rec->shownDialogs,
              (QStringList{QStringLiteral("За партида"), QStringLiteral("За всички партиди")}));

    // Removal uses the current row set above. Its confirmation prompt is the last message, and the
    // grid is re-read without that row.
    f.actDelete->trigger();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Потвърдете премахването на партида: Иван Петров дог. 13"));
    EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PART where ID = ") + QString::number(gone)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PART where ID = ") + QString::number(keep)), 1);

    // New and edit only re-read the list of an account kept by hand; an automatic one refuses.
    rec->messages.clear();
    f.actNew->trigger();
    f.actEdit->trigger();
    EXPECT_TRUE(rec->messages.isEmpty());
    // Marking the account automatic changes nothing in the open window f. Only the window autoF,
    // built after the update, refuses new partidas.
    desk->exec(QStringLiteral("update ANS set ISAUTOGEN = 1 where CODE = :c"),
               {{QStringLiteral("c"), account}});
    TfrmPartsF autoF(account);
    autoF.actNew->trigger();
    EXPECT_EQ(rec->lastText(),
              QStringLiteral("Партидите по тази сметка се създават автоматично от програмата"));
}

TEST_F(PartidasTest, BalancesOfAnAccountWithoutPartidasAreRefused) {
    // The account has no partidas, so balances are refused before any dialog opens.
    TfrmPartsF f(account);
    f.btnBalances->click();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Все още не сте създали партиди по сметката")});
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
}

TEST_F(PartidasTest, FormatsWindowExplainsAndExportsTheCoding) {
    TfrmDescrPartF f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Формат на аналитични сметки"));
    ASSERT_EQ(f.lvFormats->topLevelItemCount(), 6);
    // Item 1 is the synthetic account row, whose explanation appears in the label.
    f.lvFormats->setCurrentItem(f.lvFormats->topLevelItem(1));
    EXPECT_TRUE(f.lblExplanation->text().startsWith(QStringLiteral("Това е синтетичната сметка")));

    const QString folder = testsupport::scratchDir() + QStringLiteral("/formats");
    QDir().mkpath(folder);
    const QString previous = QDir::currentPath();
    // PrintClick writes Report.txt into the current directory, so the scratch folder is made
    // current and the previous directory is restored after.
    QDir::setCurrent(folder);
    f.PrintClick();
    QDir::setCurrent(previous);
    const QString file = folder + QStringLiteral("/Report.txt");
    ASSERT_EQ(rec->openedDocuments, QStringList{file});
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // The file has one CRLF per export line, ten for the six formats, and is written in
    // windows-1251.
    EXPECT_EQ(bytes.count("\r\n"), 10);
    QStringDecoder dec("windows-1251");
    const QString text = dec.decode(bytes);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Партида      ")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("Бр.сметки за клиента    ХХ - до 99 клиентски сметки за една партида")));

    // With the list cleared, printing is refused with a message.
    f.lvFormats->clear();
    rec->messages.clear();
    f.PrintClick();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Няма какво да Ви покажа за печат!")});
}

TEST_F(PartidasTest, FormatsReportThatNothingOpensIsSaidInAWarning) {
    TfrmDescrPartF f;
    const QString folder = testsupport::scratchDir() + QStringLiteral("/formats-noopener");
    QDir().mkpath(folder);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    // When the recording UI cannot open documents, the report is still written and a single
    // warning names the file.
    rec->documentsOpen = false;
    f.PrintClick();
    QDir::setCurrent(previous);
    const QString file = folder + QStringLiteral("/Report.txt");
    EXPECT_TRUE(QFile::exists(file));
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(rec->messages[0].caption, QStringLiteral("Внимание"));
    EXPECT_TRUE(rec->messages[0].text.contains(file)) << rec->lastText().toStdString();
}

}  // namespace
