// The conclusion window worked as a new user does, the contract print, and the side dialogs of a
// contract (currency, additional documents, insurance).

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "foundation/base/inifile.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/deed/dogrentprint.h"
#include "rent/contract/deed/dogrentside.h"
#include "rent/contract/deed/frmadddogrentf.h"
#include "rent/register/rentacc.h"
#include "tests/support/deskfixture.h"
#include "tests/support/keyboard.h"

namespace {

// Converts a UTF-8 literal to QString; every SQL statement and every expected Cyrillic text in
// these tests passes through it.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Each test starts from a new DeskFixture seeded with one employee allowed to modify, a partida
// kind, a receivables account bound to that kind, an income account, a contract kind 5 with
// automatic numbering, a town and one natural-person customer.
class DogRentWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The desk must exist before any exec call, because exec goes through it.
        desk = std::make_unique<testsupport::DeskFixture>();
        exec("insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY) values (5, 'Мария Иванова', 'МИ', 1)");
        // The window runs as the seeded employee 5; TearDown sets the id back to 0 so no later
        // test inherits this user.
        CurUserId = 5;
        exec("insert into KINDPART (ID, NUM, NAME) values (11, '11', 'Наематели')");
        // Account 101 is tied to partida kind 11 through PARTID; the contract kind below names 101
        // as AR, 11 as PR and 701 as AR7.
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, PARTID) "
            "values (101, '00', '411', '4111', '01', 'Вземания от наеми', '1000', '01', 11)");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) values (701, '00', '704', '7042', '42', "
            "'Приходи от наеми')");
        // Kind 5 uses automatic numbering with series 'T' and length 6, from which the first test
        // expects "T00001". Its NDEF 'dog.rtf' is the template that print looks for, and
        // HASSTATICTRASH 1 goes with the trash panel the first test sees shown.
        exec(
            "insert into VIDNA (CODE, NAME, AR, PR, HASL, AR7, NDEF, USEAUTONUM, SERIALNUM, FROMNUM, TONUM, "
            "BLANKZERO, LENGTHNUM, HASSTATICTRASH) values (5, 'Тротоарно право', 101, 11, 0, 701, 'dog.rtf', "
            "1, "
            "'T', 0, 999, '0', 6, 1)");
        exec("insert into EK_OBL (OLDREGIONCODE, NAME) values ('16', 'Пловдив')");
        // Town 56784 in region 16 produces the "гр. Пловдив" part of the customer text and of the
        // printed address.
        exec(
            "insert into EK_ATTE (EKATTE, T_V_M, NAME, OLDREGIONCODE) values ('56784', 'гр.', 'Пловдив', "
            "'16')");
        exec("insert into T_RVID (ID, F_INI, NAME) values (1, 'ЕООД', 'Еднолично дружество')");
        // Customer 3 is a natural person (CUSTTYPE 0) whose EGN the first test types to find it.
        exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, NASMECODE, ADDR) "
            "values (3, 0, '8001010008', 'ИВАН ПЕТРОВ', '56784', 'ул. Главна 5')");
    }
    // ClearAccRent runs while the desk still exists; the desk is reset last.
    void TearDown() override {
        CurUserId = 0;
        ClearAccRent();
        desk.reset();
    }
    // Runs a statement that returns nothing; count returns the first scalar of a query as an int.
    void exec(const char* sql) { desk->exec(u(sql)); }
    int count(const char* sql) { return desk->scalar(u(sql)).toInt(); }

    // rec is declared before desk, so it is built first and destroyed after desk. It records
    // messages and supplies scripted answers and dialog handlers.
    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
};

// Walks the new-contract window the way a new user does: defaults, person lookup, kind, automatic
// number, rent, save, print.
TEST_F(DogRentWindowTest, NewUserConcludesAContractWithAnAutomaticNumber) {
    TfrmAddDogRentF f;
    // Print, finance plan and chOlix stay disabled until a contract is saved.
    EXPECT_FALSE(f.btnPrint->isEnabled());
    EXPECT_FALSE(f.btnFinPlan->isEnabled());
    EXPECT_FALSE(f.chOlix->isEnabled());
    // The conclusion date defaults to the server date, and the end date to 30 days after it, both
    // shown as dd.MM.yyyy.
    EXPECT_EQ(f.edDateOk->text(), Datam->ServerDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(f.edDateDo->text(), Datam->ServerDate().addDays(30).toString(QStringLiteral("dd.MM.yyyy")));

    // The EGN typed and Enter: the person is found as the focus leaves the box.
    testsupport::typeIntoFields(f, {QStringLiteral("8001010008")});
    // The customer text joins name, EGN, town type and name, and address. Note the two spaces
    // before "Живущ".
    EXPECT_EQ(f.mmCust->toPlainText(),
              u("ИВАН ПЕТРОВ Егн: 8001010008  Живущ в гр. Пловдив Адрес ул. Главна 5"));

    // The automatic number needs a kind first.
    f.btnAutoNum->click();
    // With no kind selected, the button only warns and leaves edNDog as it was.
    EXPECT_EQ(rec->lastText(), u("Първо изберете вид на отношението и след това използвайте този бутон"));
    // Selects the kind by its item data (the VIDNA code 5), not by its position in the list.
    f.cbVidNa->setCurrentIndex(f.cbVidNa->findData(5));
    EXPECT_FALSE(f.pnTrash->isHidden());
    f.btnAutoNum->click();
    // The first automatic number of series 'T' on an empty register.
    EXPECT_EQ(f.edNDog->text(), QStringLiteral("T00001"));
    f.edRent->setValue(80);

    // No object accepted, the save confirmed, the opening balances declined.
    rec->answers = {ui::Answer::Yes, ui::Answer::Yes, ui::Answer::No};
    f.btnOk->click();
    ASSERT_GT(f.contractId(), 0);
    EXPECT_TRUE(rec->lastText().startsWith(
        u("Договорът за наем е записан! Задължително направете финансов план на договора!")));
    // After the save, Print and the finance plan are enabled and Ok stays enabled for further
    // edits.
    EXPECT_TRUE(f.btnPrint->isEnabled());
    EXPECT_TRUE(f.btnFinPlan->isEnabled());
    EXPECT_TRUE(f.btnOk->isEnabled());
    // The saved row holds the automatic number, OBJ_ID 0 (no object) and ISVALID 1.
    EXPECT_EQ(
        desk->scalar(QStringLiteral("select N_DOG || '|' || OBJ_ID || '|' || ISVALID from DogRent where ID = "
                                    ":id"),
                     {{QStringLiteral("id"), f.contractId()}})
            .toString(),
        QStringLiteral("T00001|0|1"));
    EXPECT_DOUBLE_EQ(desk->scalar(QStringLiteral("select RENT from DogRent where ID = :id"),
                                  {{QStringLiteral("id"), f.contractId()}})
                         .toDouble(),
                     80);
    // Saving created exactly one partida for customer 3.
    EXPECT_EQ(count("select count(*) from Part where CUST_ID = 3"), 1);

    // The kind's template is missing here: "Печат" says so.
    f.btnPrint->click();
    // dog.rtf is never written in this test, so print reports the missing template.
    EXPECT_EQ(rec->lastText(), u("Липсва файл dog.rtf за печат на документ"));
    f.reject();
}

TEST_F(DogRentWindowTest, OpeningBalancesOfferedThroughTheirEntryPoint) {
    int opened = 0;
    // Replaces the opening-balances entry point with a lambda that records the contract id it
    // receives.
    modules::ShowRentFirstSaldo = [&opened](int id) { opened = id; };
    TfrmAddDogRentF f;
    f.edEgn->setText(QStringLiteral("8001010008"));
    // FindPerson is called directly here instead of through the keyboard and focus change.
    f.FindPerson();
    f.cbVidNa->setCurrentIndex(f.cbVidNa->findData(5));
    f.edNDog->setText(QStringLiteral("5/2026"));
    f.btnOk->click();  // every question answered Yes
    // The hook is cleared before the ASSERT, so an early return from a failed assertion cannot
    // leave it installed for later tests.
    modules::ShowRentFirstSaldo.reset();
    ASSERT_GT(f.contractId(), 0);
    // The entry point received the id of the contract just saved.
    EXPECT_EQ(opened, f.contractId());
}

// A company tenant with a representative, an object with street, kind, use and zone, and contract
// 40 with aneks date and two document numbers cover every print variable.
TEST_F(DogRentWindowTest, PrintFillsEveryVariableOfTheContract) {
    exec(
        "insert into Customers (CUST_ID, CUSTTYPE, EGN, BULSTAT, NAME, NASMECODE, ADDR, RVID, FDELO, "
        "COURTNAME) "
        "values (2, 1, '115', '115012340', 'ТЕХНО', '56784', 'бул. Руски 1', 1, '12/2020', 'ПОС')");
    exec(
        "insert into Oreg (CUST_ID, EGN, NAME, NASMENAME, ADDR, PHONE, PVID) "
        "values (2, '6805120035', 'ГЕОРГИ ИВАНОВ', 'Пловдив', 'ул. Втора 2', '0888', 1)");
    exec("insert into Streets (ID, STREETALLNAME) values (1, 'ул. Гладстон')");
    exec("insert into KindEstate (ID, NAME) values (1, 'Терен')");
    exec("insert into MobjMainInUse (ID, NAME) values (1, 'Търговия')");
    exec("insert into MobjInUse (ID, MAINID, NAME) values (1, 1, 'Павилион')");
    exec(
        "insert into Mobj (ID, OBJ_N, NAME, CODENASME, CODEULI, ADDR, KINDESTATE, OBJ_VID, KINDOBJINUSE, "
        "OBJZONE, OBJ_M2, OBJ_TM2, SHEME, KVNUM, KV, PARCEL, CARNUM) values (7, 'К-15', 'Павилион', '56784', "
        "1, "
        "'12', 1, 1, 1, 2, '20', '15', 'С1', '44', 'Център', 'УПИ 3', 'РВ1234')");
    exec(
        "insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, DATE_ANEKS, CODENAEM, CUST_ID, OBJ_ID, RENT, "
        "DOCNUM1, DOCNUM2) values (40, '12/2026', '2026-01-15', '2026-12-31', '2026-03-01', 5, 2, 7, 150.5, "
        "'Протокол 4', 'Заповед 9')");
    QStringList tags;
    // 36 tags <<c1>> … <<c36>>, one for each entry in expected and in the same order.
    for (int i = 1; i <= 36; ++i) tags << QStringLiteral("<<c%1>>").arg(i);
    {
        // The inner scope closes the QFile so the template is flushed before PrintDogRent reads
        // it.
        QFile t(sys::programFolder() + QStringLiteral("/dog.rtf"));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        // A minimal RTF body in code page 1251 that holds only the tags, separated by '|'.
        t.write("{\\rtf1\\ansi\\ansicpg1251 " + tags.join(QLatin1Char('|')).toLatin1() + "}");
    }
    // Values in c1..c36 order. For example, RENT 150.5 prints as "150.50 лв.", the company name
    // gets RVID 1's short form "ЕООД", and dates print as dd.MM.yyyy.
    const QStringList expected = {u("12/2026"),
                                  u("15.01.2026"),
                                  u("31.12.2026"),
                                  u("Протокол 4"),
                                  u("Заповед 9"),
                                  u("150.50 лв."),
                                  u("115"),
                                  u("115012340"),
                                  u("ТЕХНО ЕООД"),
                                  u("гр. Пловдив"),
                                  u("бул. Руски 1"),
                                  u("12/2020"),
                                  u("ПОС"),
                                  u("6805120035"),
                                  u("ГЕОРГИ ИВАНОВ"),
                                  u("Пловдив"),
                                  u("ул. Втора 2"),
                                  u("Управител"),
                                  u("0888"),
                                  u("К-15"),
                                  u("Павилион"),
                                  u("ул. Гладстон"),
                                  u("12"),
                                  u("20"),
                                  u("15"),
                                  u("Павилион"),
                                  u("Пловдив"),
                                  u("01.03.2026"),
                                  u("Търговия"),
                                  u("Терен"),
                                  u("2"),
                                  u("С1"),
                                  u("44"),
                                  u("Център"),
                                  u("УПИ 3"),
                                  u("РВ1234")};
    QStringList values;
    // Each line is "name=value". section(…, 1) keeps everything after the first '=', so a value
    // that itself contains '=' survives.
    for (const QString& line : DogRentPrintValues(40)) values << line.section(QLatin1Char('='), 1);
    // Comparing as std::string makes a failure show the texts themselves.
    EXPECT_EQ(values.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());

    ASSERT_TRUE(PrintDogRent(40, QStringLiteral("dog.rtf")));
    // PrintDogRent writes the filled template to Report.Doc in the program folder.
    QFile doc(sys::programFolder() + QStringLiteral("/Report.Doc"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    QByteArray filled;
    // Each expected value is encoded with rtf::encodeText, so the Cyrillic matches the bytes in
    // the filled document, and the values are joined with the template's '|'.
    for (const QString& v : expected) filled += rtf::encodeText(v) + "|";
    filled.chop(1);
    EXPECT_TRUE(doc.readAll().contains(filled));
    // A successful print opens exactly one document through the recording UI.
    EXPECT_EQ(rec->openedDocuments.size(), 1);

    // A contract not saved yet prints nothing.
    EXPECT_FALSE(PrintDogRent(0, QStringLiteral("dog.rtf")));
}

TEST_F(DogRentWindowTest, CurrencyAndAdditionalDocuments) {
    QString code = QStringLiteral("EUR");
    double amount = 120;
    // With no dialog handler queued, the dialog closes unanswered and both outputs are reset to
    // BGL and 0.
    AskRentCurrency(code, amount);  // closed without an answer
    EXPECT_EQ(code, QStringLiteral("BGL"));
    EXPECT_EQ(amount, 0);

    // Ok first refuses an empty currency and then an unset amount. The negative amount -40 is
    // accepted, as the checks after the call show.
    rec->dialogHandlers.push_back([this](QDialog& d) {
        auto& f = static_cast<TfrmRentValF&>(d);
        EXPECT_EQ(f.cbVal->currentIndex(), -1);
        f.btnOk->click();
        EXPECT_EQ(rec->lastText(), u("Избери вида валута"));
        f.cbVal->setCurrentIndex(f.cbVal->findData(QStringLiteral("USD")));
        f.btnOk->click();
        EXPECT_EQ(rec->lastText(), u("Въведи месечния размер на наема в избраната валута"));
        f.edAmount->setValue(-40);
        f.btnOk->click();
        // The dialog's result is what AskRentCurrency acts on.
        return d.result();
    });
    AskRentCurrency(code, amount);
    EXPECT_EQ(code, QStringLiteral("USD"));
    EXPECT_EQ(amount, -40);

    QString first = u("Протокол 1"), second;
    // Without a handler the dialog exits, and the first number is left unchanged.
    AskMoreDocNums(first, second);  // "Изход"
    EXPECT_EQ(first, u("Протокол 1"));
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmMoreDocNumF&>(d);
        // The dialog opens prefilled with the first number passed in.
        EXPECT_EQ(f.edDoc1->text(), u("Протокол 1"));
        f.edDoc2->setText(u("Заповед 7"));
        f.btnSave->click();
        return d.result();
    });
    AskMoreDocNums(first, second);
    EXPECT_EQ(first, u("Протокол 1"));
    EXPECT_EQ(second, u("Заповед 7"));
}

TEST_F(DogRentWindowTest, InsuranceRowMadeAtFirstOpeningAndSaved) {
    exec("insert into DogRent (ID, N_DOG, DATE_OK) values (41, '7/2026', '2026-01-15')");
    // Even an exit creates the InsRent row, with a null number and a null sum.
    ShowDogRentInsurance(41, 0, QStringLiteral("7/2026/15.01.2026"));  // "Изход"
    EXPECT_EQ(
        count("select count(*) from InsRent where DOGRENT_ID = 41 and INSNUM is null and INSSUMA is null"),
        1);
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& f = static_cast<TfrmInsRentF&>(d);
        // A new row's to-date defaults to the server date.
        EXPECT_EQ(f.dtToDate->date(), Datam->ServerDate());
        f.edInsNum->setText(QStringLiteral("P-1/2026"));
        // 1234.567 is stored as 1234.57, rounded to two places.
        f.edSuma->setValue(1234.567);
        f.dtToDate->setDate(QDate(2027, 1, 14));
        f.edInsInst->setText(u("ЗАД Армеец"));
        f.btnOk->click();
        return d.result();
    });
    ShowDogRentInsurance(41, 0, QStringLiteral("7/2026/15.01.2026"));
    EXPECT_EQ(
        desk->scalar(QStringLiteral("select INSNUM || '|' || INSINST from InsRent where DOGRENT_ID = 41"))
            .toString(),
        u("P-1/2026|ЗАД Армеец"));
    EXPECT_DOUBLE_EQ(
        desk->scalar(QStringLiteral("select INSSUMA from InsRent where DOGRENT_ID = 41")).toDouble(),
        1234.57);
    EXPECT_EQ(desk->scalar(QStringLiteral("select INSTODATE from InsRent where DOGRENT_ID = 41")).toDate(),
              QDate(2027, 1, 14));
    // The second opening reused the row made at the first one instead of adding another.
    EXPECT_EQ(count("select count(*) from InsRent"), 1);
}

TEST_F(DogRentWindowTest, CalculatorThatCannotStartIsReported) {
    IniFile ini(Datam->iniPath);
    // StartCalculator reads the calculator command from SELVARO/Calculator in the ini at
    // Datam->iniPath, so the file is saved before the call.
    ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("Calculator"),
                    QStringLiteral("no-such-calculator-zv"));
    ASSERT_TRUE(ini.save(Datam->iniPath));
    StartCalculator();
    // The refusal quotes the command that could not be started.
    EXPECT_TRUE(rec->lastText().startsWith(u("Не мога да стартирам калкулатора \"no-such-calculator-zv\"")));
    // The interest calculators go through their entry points.
    TfrmAddDogRentF f;
    // The window carries three actions. Item 1 is the interest calculator, and triggering item 2
    // reports the module name of ShowGrowingInterestCalc.
    const QList<QAction*> items = f.actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(1)->text(), u("Лихвен калкулатор"));
    items.at(2)->trigger();
    EXPECT_TRUE(rec->lastText().contains(modules::ShowGrowingInterestCalc.moduleName()));
}

}  // namespace
