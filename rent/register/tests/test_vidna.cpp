/*
 * Checks the register of kinds of rent contract stored in Vidna. It covers the checks and writes
 * of TVidNaRules, the entry, register, numbering and access windows, and the pure helpers for
 * template names and number previews. VidNaTest builds on DeskTest with two kinds of partida, two
 * accounts kept by partida with automatic partidas, two revenue accounts and one account of
 * another kind. The global EmplRights is reset and given every right, then reset again in
 * TearDown. The desk starts with one Vidna row, the service row with code 0, which the counts and
 * grid rows below rely on. Windows are driven through queued dialog handlers, answers and file
 * names on the recording UI rec.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/tests/desktest.h"
#include "foundation/widgets/registerwidgets.h"
#include "persons/frmrefregisters.h"
#include "platform/grid/gridview.h"
#include "rent/register/frmvidna.h"
#include "rent/register/vidna.h"

namespace {

// Shared by the removal and register cases, so the wording of both refusals is checked in one
// place.
const QString kNoDelete = QStringLiteral(
    "Нямате предоставени права да изтривате данни! Моля обърнете се към администратора на системата за "
    "съдействие");
const QString kNoModify = QStringLiteral(
    "Нямате предоставени права да коригирате данни! Моля обърнете се към администратора на системата за "
    "съдействие");

// A desk with two kinds of partida, the accounts a kind may use (and one it may not), and an
// employee with every right.
class VidNaTest : public desktest::DeskTest {
  protected:
    // Kinds of partida 1 and 2 get the NUM values '01' and '02'; the entry form shows the chosen
    // account's NUM beside its partida.
    void SetUp() override {
        DeskTest::SetUp();
        exec(QStringLiteral("insert into KindPart (ID, NUM, NAME) values (1, '01', 'Наеми')"));
        exec(QStringLiteral("insert into KindPart (ID, NUM, NAME) values (2, '02', 'Лихви по наеми')"));
        // ar and al are the accounts the entry form offers for contracts and interest. The last
        // argument binds each to kind of partida 1 or 2, which kind() then uses as pr and pl.
        ar = partidaAccount(QStringLiteral("4111"), QStringLiteral("01"), QStringLiteral("Наематели"), 2, 1);
        al = partidaAccount(QStringLiteral("4111"), QStringLiteral("02"), QStringLiteral("Лихви наематели"),
                            2, 2);
        ar7 = addAccount(QStringLiteral("7042"), QString(), QStringLiteral("Приходи от наеми"), 0);
        al7 = addAccount(QStringLiteral("7043"), QString(), QStringLiteral("Приходи от лихви"), 0);
        // plain is passed 1 where the partida accounts pass 2 and the revenue accounts pass 0. The
        // form offers it in neither list, so it serves as an account that is no longer offered.
        plain = addAccount(QStringLiteral("5011"), QString(), QStringLiteral("Каса"), 1);
        // The rights are reset before being granted, so no right left over from another case
        // remains.
        EmplRights = TEmplRights{};
        EmplRights.CanModify = 1;
        EmplRights.CanDelete = 1;
    }
    void TearDown() override {
        EmplRights = TEmplRights{};
        DeskTest::TearDown();
    }

    // Adds the account, then marks it as kept by the given kind of partida with automatic
    // partidas, which is what the entry form's account list requires.
    int partidaAccount(const QString& sins, const QString& sub, const QString& name, int har, int part) {
        const int code = addAccount(sins, sub, name, har);
        exec(QStringLiteral("update Ans set PARTID = :p, ISAUTOGEN = 1 where CODE = :c"),
             {{QStringLiteral("p"), part}, {QStringLiteral("c"), code}});
        return code;
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }
    QString text(const QString& sql) { return scalar(sql).toString(); }

    // A complete new kind with interest.
    TVidNaInput kind() const {
        TVidNaInput k;
        k.name = QStringLiteral("Наем на терени");
        k.ar = ar;
        k.pr = 1;
        k.hasL = 1;
        k.al = al;
        k.pl = 2;
        k.ar7 = ar7;
        k.al7 = al7;
        return k;
    }
    // Each call builds fresh rules on Datam's read and write transactions and passes the program
    // folder for the template-path rule.
    int save(int code, const TVidNaInput& k) {
        TVidNaRules rules(datam->trRead, datam->trWrite);
        return rules.Save(code, k, datam->programFolder);
    }

    int ar = 0, al = 0, ar7 = 0, al7 = 0, plain = 0;
};

// ---------------------------------------------------------------- saving a kind

TEST_F(VidNaTest, NewKindIsRefusedByItsFirstFailedRuleAndNothingIsWritten) {
    // Each case breaks one rule of an otherwise complete kind and expects Save to return 0 with
    // that rule's message. The first case breaks two rules, and the interest check wins, so it
    // comes before the account check.
    struct Case {
        const char* what;
        std::function<void(TVidNaInput&)> change;
        QString message;
    };
    // 11 characters of folder, 60 letters and ".rtf" make 75, over the 60-character column, and
    // the path lies outside the program folder, so it is not shortened.
    const QString longPath = QStringLiteral("/elsewhere/") + QString(60, u'a') + QStringLiteral(".rtf");
    const std::vector<Case> cases = {
        {"contractual interest below 0.01",
         [](TVidNaInput& k) {
             k.kindInterest = 1;
             k.interestPerYear = 0.0099;
             k.ar = 0;
         },
         QStringLiteral(
             "При модел с договорна лихва е необходимо да въведете съответната стойност на годишния "
             "процент договорна лихва")},
        {"no account", [](TVidNaInput& k) { k.ar = 0; },
         QStringLiteral("Не сте избрали счетоводна сметка за отчитане на договорите от този вид")},
        {"blank name", [](TVidNaInput& k) { k.name = QStringLiteral("   "); },
         QStringLiteral("Въведете наименование на вида договор")},
        {"no partida", [](TVidNaInput& k) { k.pr = 0; },
         QStringLiteral("Не сте избрали партида за счетоводна сметка за отчитане на договорите от този вид")},
        {"no revenue account", [](TVidNaInput& k) { k.ar7 = 0; },
         QStringLiteral("Не сте избрали счетоводна сметка за финансови приходи за договорите от този вид")},
        {"no interest account", [](TVidNaInput& k) { k.al = 0; },
         QStringLiteral("Не сте избрали счетоводна сметка за отчитане на лихви по договорите от този вид")},
        {"no interest partida", [](TVidNaInput& k) { k.pl = 0; },
         QStringLiteral(
             "Не сте избрали партида за счетоводна сметка за отчитане на лихви по договорите от този вид")},
        {"no interest revenue account", [](TVidNaInput& k) { k.al7 = 0; },
         QStringLiteral(
             "Не сте избрали счетоводна сметка за финансови приходи от лихви за договорите от този вид")},
        {"the same partida twice", [](TVidNaInput& k) { k.pl = k.pr; },
         QStringLiteral(
             "Партидите на финансовото отношение и лихви по него са идентични.Изберете правилни партиди!")},
        {"a template path longer than the column", [longPath](TVidNaInput& k) { k.nDef = longPath; },
         QStringLiteral("Пътят до файла-шаблон е по-дълъг от 60 знака! Поставете шаблона в папката на "
                        "програмата или изберете файл с по-кратък път")},
        {"an account that is not kept by partida", [this](TVidNaInput& k) { k.ar = plain; },
         QStringLiteral("Не сте избрали счетоводна сметка за отчитане на договорите от този вид")},
    };
    // After every refusal Vidna still holds only the service row and the write transaction is not
    // active, so a refused save writes nothing.
    for (const Case& c : cases) {
        TVidNaInput k = kind();
        c.change(k);
        rec->messages.clear();
        EXPECT_EQ(save(0, k), 0) << c.what;
        EXPECT_EQ(rec->lastText(), c.message) << c.what;
        EXPECT_EQ(count(QStringLiteral("select count(*) from Vidna")), 1) << c.what;
        EXPECT_FALSE(datam->trWrite.isActive()) << c.what;
    }
    // Without interest the interest accounts are not asked for.
    TVidNaInput k = kind();
    // With no interest, the empty interest accounts are not checked. The kind is saved with code
    // 1, the next code after the service row's 0.
    k.hasL = 0;
    k.al = k.pl = k.al7 = 0;
    rec->messages.clear();
    EXPECT_EQ(save(0, k), 1);
}

TEST_F(VidNaTest, NewKindTakesTheNextCodeAndStoresWhatTheFormMeans) {
    // The service row is deleted too, so the next code comes from an empty table.
    exec(QStringLiteral("delete from Vidna"));
    // Declined confirmation: nothing.
    rec->answers.push_back(ui::Answer::No);
    EXPECT_EQ(save(0, kind()), 0);
    EXPECT_EQ(rec->lastText(),
              QStringLiteral("Сигурни ли сте, че желаете да разкриете нов вид договор с така "
                             "въведените от Вас характеристики! Счетоводната с-ка няма да "
                             "можете да промените в последствие"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vidna")), 0);

    // The first kind of an empty table is 1; a statutory model stores no percentage.
    TVidNaInput first = kind();
    // The name is stored with its blanks, even though a name of blanks alone is refused.
    first.name = QStringLiteral("  Наем  ");
    first.interestPerYear = 12.5;
    // A template directly in the program folder is stored by its bare name, and its double quotes
    // become blanks. A path elsewhere is trimmed and its apostrophe becomes a blank, giving
    // "/other/Anex 1.rtf".
    first.nDef = datam->programFolder + QStringLiteral("/Dog\"Rent\".rtf");
    first.aDef = QStringLiteral(" /other/Anex'1.rtf\n");
    ASSERT_EQ(save(0, first), 1);
    EXPECT_EQ(
        text(QStringLiteral("select '[' || NAME || ']' || NDEF || '|' || ADEF || '|' || HASL || '|' || AL "
                            "|| '|' || PL || '|' || AL7 from Vidna")),
        QStringLiteral("[  Наем  ]Dog Rent .rtf|/other/Anex 1.rtf|1|%1|2|%2").arg(al).arg(al7));
    // kindInterest is left at its default, the statutory model, so 0 is stored in place of the
    // 12.5 on the form.
    EXPECT_EQ(scalar(QStringLiteral("select INTERESTPERYEAR from Vidna")).toDouble(), 0);

    // Without interest the interest accounts are 0, whatever the form held; 0.01 is enough.
    TVidNaInput second = kind();
    second.hasL = 0;
    second.kindInterest = 1;
    second.interestPerYear = 0.01;
    second.kindRent = 1;
    ASSERT_EQ(save(0, second), 2);
    EXPECT_EQ(text(QStringLiteral("select AL || '|' || PL || '|' || AL7 || '|' || HASL || '|' || KINDRENT || "
                                  "'|' || KINDINTEREST || '|' || NR from Vidna where CODE = 2")),
              QStringLiteral("0|0|0|0|1|1|0"));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select INTERESTPERYEAR from Vidna where CODE = 2")).toDouble(),
                     0.01);
}

// Kind 7 has the plain account as AR, which the form no longer lists. Saving an existing kind
// neither checks nor writes the account columns, so the edit goes through anyway.
TEST_F(VidNaTest, ExistingKindIsCheckedAndWrittenOnlyOnWhatItsEditChanges) {
    // A kind whose account is no longer offered (not kept by partida) still takes its edits.
    exec(QStringLiteral(
             "insert into Vidna (CODE, NAME, AR, PR, HASL, AL, PL, AR7, AL7) values (7, 'Стар', :a, "
             "1, 1, :l, 1, :r, 0)"),
         {{QStringLiteral("a"), plain}, {QStringLiteral("l"), al}, {QStringLiteral("r"), ar7}});
    TVidNaRules rules(datam->trRead, datam->trWrite);
    std::optional<TVidNaInput> k = rules.Read(7);
    ASSERT_TRUE(k);
    // Read may leave the read transaction open, and it is committed before the save uses it again.
    datam->trRead.commitIfActive();
    // What the form sends for an existing kind: its account lookups may be empty.
    k->ar = k->pr = k->al = k->pl = k->ar7 = k->al7 = 0;
    k->name = QStringLiteral("Нов вид");
    k->kindInterest = 1;
    k->interestPerYear = 9.5;
    k->nDef = QStringLiteral("dog.rtf");
    // The edited code comes back, and no confirmation is asked for an existing kind.
    EXPECT_EQ(save(7, *k), 7);
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();  // no confirmation either
    // AR, PR, AL, PL and HASL keep their stored values although the input sent zeros. Name,
    // template and kind of interest take the new ones.
    EXPECT_EQ(
        text(QStringLiteral("select NAME || '|' || NDEF || '|' || AR || '|' || PR || '|' || AL || '|' || "
                            "PL || '|' || HASL || '|' || KINDINTEREST from Vidna where CODE = 7")),
        QStringLiteral("Нов вид|dog.rtf|%1|1|%2|1|1|1").arg(plain).arg(al));

    // A blank name is refused on edit too, and the stored name stays as it was.
    k->name = QStringLiteral(" ");
    EXPECT_EQ(save(7, *k), 0);
    EXPECT_EQ(rec->lastText(), QStringLiteral("Въведете наименование на вида договор"));
    EXPECT_EQ(text(QStringLiteral("select NAME from Vidna where CODE = 7")), QStringLiteral("Нов вид"));
}

TEST_F(VidNaTest, EntryFormOffersTheAccountsAKindMayUseWithTheirPartidas) {
    // Only the service row is kept, so the kind made through the form gets code 1.
    exec(QStringLiteral("delete from Vidna where CODE > 0"));
    rec->dialogHandlers.push_back([this](QDialog& d) {
        auto& f = static_cast<TfrmAddVidNaF&>(d);
        // Joins the item codes with commas; the form's leading empty item shows up as a leading
        // comma.
        auto codes = [](QComboBox* box) {
            QStringList c;
            for (int i = 0; i < box->count(); ++i) c << box->itemData(i).toString();
            return c.join(u',');
        };
        // The empty item, then the accounts kept by partida with automatic partidas.
        EXPECT_EQ(codes(f.cbAr), QStringLiteral(",%1,%2").arg(ar).arg(al));
        EXPECT_EQ(codes(f.cbAr7), QStringLiteral(",%1,%2").arg(ar7).arg(al7));
        EXPECT_FALSE(f.cbAl->isEnabled());
        // The partida combo stays empty until an account is chosen. It then holds just the
        // account's own kind of partida, and the label shows that kind's NUM.
        EXPECT_EQ(f.cbPr->count(), 0);
        SelectComboCode(f.cbAr, ar);
        EXPECT_EQ(codes(f.cbPr), QStringLiteral("1"));  // the account's own kind of partida
        EXPECT_EQ(f.lbPrNum->text(), QStringLiteral("01"));
        // activated is emitted by hand because setting the index from code does not send it, and
        // the interest accounts are enabled only in reply to it.
        f.cbInterest->setCurrentIndex(1);
        emit f.cbInterest->activated(1);
        EXPECT_TRUE(f.cbAl->isEnabled());
        SelectComboCode(f.cbAl, al);
        EXPECT_EQ(codes(f.cbPl), QStringLiteral("2"));
        SelectComboCode(f.cbAr7, ar7);
        SelectComboCode(f.cbAl7, al7);
        f.edName->setText(QStringLiteral("Наем на гаражи"));
        // A template in the program folder is kept by its name; a long path elsewhere is refused.
        rec->fileNames.push_back(datam->programFolder + QStringLiteral("/Garaj.rtf"));
        f.btnNDef->click();
        EXPECT_EQ(f.edNDef->text(), QStringLiteral("Garaj.rtf"));
        // A 60-letter name after "/far/away/" exceeds 60 characters, so the choice is refused with
        // a message and the field stays empty.
        rec->fileNames.push_back(QStringLiteral("/far/away/") + QString(60, u'z') + QStringLiteral(".rtf"));
        f.btnADef->click();
        EXPECT_EQ(rec->lastText(),
                  QStringLiteral("Пътят до файла-шаблон е по-дълъг от 60 знака! Поставете шаблона "
                                 "в папката на програмата или изберете файл с по-кратък път"));
        EXPECT_TRUE(f.edADef->text().isEmpty());
        f.btnOk->click();
        return d.result();
    });
    // ShowVidNaEdit returns true when the form was accepted and the kind saved.
    ASSERT_TRUE(ShowVidNaEdit(0));
    EXPECT_EQ(
        text(QStringLiteral("select NAME || '|' || AR || '|' || PR || '|' || AL || '|' || PL || '|' || HASL "
                            "|| '|' || NDEF from Vidna where CODE = 1")),
        QStringLiteral("Наем на гаражи|%1|1|%2|2|1|Garaj.rtf").arg(ar).arg(al));

    // An existing kind: its accounts locked, an account no longer offered shown empty.
    exec(QStringLiteral("update Vidna set AR = :p where CODE = 1"), {{QStringLiteral("p"), plain}});
    rec->dialogHandlers.push_back([this](QDialog& d) {
        auto& f = static_cast<TfrmAddVidNaF&>(d);
        EXPECT_EQ(f.edName->text(), QStringLiteral("Наем на гаражи"));
        EXPECT_FALSE(f.cbAr->isEnabled());
        EXPECT_FALSE(f.cbInterest->isEnabled());
        EXPECT_TRUE(ComboCode(f.cbAr).isNull());
        // ComboCodeOr gives the chosen code, here the interest account, or the default when
        // nothing is chosen.
        EXPECT_EQ(ComboCodeOr(f.cbAl, 0), al);
        EXPECT_EQ(f.cbInterest->currentIndex(), 1);
        f.edName->setText(QStringLiteral("Наем на гаражи и клетки"));
        f.btnOk->click();
        return d.result();
    });
    ASSERT_TRUE(ShowVidNaEdit(1));
    EXPECT_EQ(text(QStringLiteral("select NAME || '|' || AR from Vidna where CODE = 1")),
              QStringLiteral("Наем на гаражи и клетки|%1").arg(plain));
}

// The chosen path is trimmed after apostrophes, double quotes, CR and LF become blanks, so
// "'a\"b\r\nc'" turns into "a b  c". A file directly in the folder is stored bare, but one in a
// subfolder keeps its full path. A result over 60 characters gives nullopt instead of being cut.
TEST(VidNaTemplateName, IsCleanedKeptBareInTheProgramFolderAndNeverCut) {
    const QString folder = QStringLiteral("/opt/desk");
    struct Case {
        QString chosen;
        std::optional<QString> stored;
    } const cases[] = {
        {QString(), QString()},
        {QStringLiteral("  dog.rtf  "), QStringLiteral("dog.rtf")},
        {QStringLiteral("/opt/desk/Dogovor.rtf"), QStringLiteral("Dogovor.rtf")},
        {QStringLiteral("/opt/desk/sub/Dogovor.rtf"), QStringLiteral("/opt/desk/sub/Dogovor.rtf")},
        {QStringLiteral("'a\"b\r\nc'"), QStringLiteral("a b  c")},
        {QStringLiteral("/opt/desk/") + QString(56, u'x') + QStringLiteral(".rtf"),
         QString(56, u'x') + ".rtf"},
        {QString(60, u'y'), QString(60, u'y')},
        {QString(61, u'y'), std::nullopt},
        {QStringLiteral("/srv/") + QString(56, u'x') + QStringLiteral(".rtf"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VidNaTemplateName(c.chosen, folder), c.stored) << c.chosen.toStdString();
}

// ---------------------------------------------------------------- removing a kind

TEST_F(VidNaTest, KindIsRemovedOnlyWithTheRightWhenNoContractNamesIt) {
    // The two kinds take codes 1 and 2, following the service row.
    ASSERT_EQ(save(0, kind()), 1);
    ASSERT_EQ(save(0, kind()), 2);
    TVidNaRules rules(datam->trRead, datam->trWrite);
    rec->messages.clear();
    // The service row is refused without any message.
    EXPECT_FALSE(rules.Remove(0, QStringLiteral("Служебен вид")));
    EXPECT_TRUE(rec->messages.isEmpty());

    EmplRights.CanDelete = 0;
    EXPECT_FALSE(rules.Remove(1, QStringLiteral("Наем")));
    EXPECT_EQ(rec->lastText(), kNoDelete);
    EmplRights.CanDelete = 1;

    // The contract is marked as ended with ISEND 1 and still blocks removal, so any contract of
    // the kind counts, closed or not.
    exec(QStringLiteral("insert into Dogrent (ID, N_DOG, CODENAEM, ISEND) values (1, '1', 1, 1)"));
    EXPECT_FALSE(rules.Remove(1, QStringLiteral("Наем")));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Не е разрешено премахването на този вид договори , защото в "
                                              "регистъра има сключени от този вид"));

    rec->answers.push_back(ui::Answer::No);
    // The name in the confirmation is trimmed. The declined question leaves kind 2 in place, and
    // the next call, with no answer queued, removes it.
    EXPECT_FALSE(rules.Remove(2, QStringLiteral(" Наем на терени ")));
    EXPECT_EQ(rec->lastText(),
              QStringLiteral("Потвърдете премахването на вида договор за наеми: Наем на терени"));
    EXPECT_TRUE(rules.Remove(2, QStringLiteral("Наем на терени")));
    // Only the service row and kind 1 remain.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vidna")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vidna where CODE = 2")), 0);
}

// ---------------------------------------------------------------- the register window

TEST_F(VidNaTest, RegisterLeavesTheServiceRowAndCancelledChoicesAlone) {
    // Bank 5 and the basis text give the register's labels something to show for kind 1.
    exec(QStringLiteral("insert into Banks (ID, BANK, IBAN, BIC) values (5, 'ОББ', 'BG11', 'UBBS')"));
    exec(
        QStringLiteral("insert into Vidna (CODE, NAME, BANK_ID, APPLYOSN, HASL) values (1, 'Наем', 5, "
                       "'чл. 45', 0)"));
    TfrmVidNaF f;
    // The grid holds the service row and kind 1.
    ASSERT_EQ(f.DBGridEh1->rows().rowCount(), 2);
    // On the service row both edit and delete do nothing, with no message and no dialog.
    f.DBGridEh1->setCurrentRow(0);  // the service row, code 0
    rec->messages.clear();
    f.actEdit->trigger();
    f.actDelete->trigger();
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_TRUE(rec->shownDialogs.isEmpty());

    // The labels follow the current row. HASL 0 makes the note about having no interest visible.
    f.DBGridEh1->setCurrentRow(1);
    EXPECT_EQ(f.lbBank->text(), QStringLiteral("ОББ"));
    EXPECT_EQ(f.lbApplyOsn->text(), QStringLiteral("чл. 45"));
    EXPECT_TRUE(f.lbNoInterest->isVisibleTo(&f));
    // Both choices left without choosing: the kind keeps its bank and basis.
    TBanks = TBanksRec{};
    TBanks.Id = 99;
    f.actBank->trigger();
    f.actApplyOsn->trigger();
    EXPECT_EQ(text(QStringLiteral("select BANK_ID || '|' || APPLYOSN from Vidna where CODE = 1")),
              QStringLiteral("5|чл. 45"));

    // A chosen bank without the right to modify: the warning, nothing written.
    exec(QStringLiteral("insert into Banks (ID, BANK) values (6, 'ДСК')"));
    EmplRights.CanModify = 0;
    // Finds bank 6 in the chooser's grid and emits rowActivated, which stands in for the user
    // picking that row.
    auto pickSecond = [](QDialog& d) {
        auto& banks = static_cast<TfrmBanksF&>(d);
        const int row = banks.DBGridEh1->rows().findKey(6);
        emit banks.DBGridEh1->rowActivated(row);
        return d.result();
    };
    rec->dialogHandlers.push_back(pickSecond);
    // A bank chosen without the right to modify brings the warning, and BANK_ID stays 5.
    f.actBank->trigger();
    EXPECT_EQ(rec->lastText(), kNoModify);
    EXPECT_EQ(count(QStringLiteral("select BANK_ID from Vidna where CODE = 1")), 5);
    EmplRights.CanModify = 1;
    rec->dialogHandlers.push_back(pickSecond);
    f.actBank->trigger();
    EXPECT_EQ(count(QStringLiteral("select BANK_ID from Vidna where CODE = 1")), 6);
    // After the write the label shows the new bank, and the grid is back on kind 1 after
    // reloading.
    EXPECT_EQ(f.lbBank->text(), QStringLiteral("ДСК"));
    EXPECT_EQ(f.DBGridEh1->currentRow(), 1);  // back on the kind

    // "Ред." asks for the right to modify; the kind of relation needs none.
    EmplRights.CanModify = 0;
    rec->shownDialogs.clear();
    f.actEdit->trigger();
    EXPECT_EQ(rec->lastText(), kNoModify);
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
    // The kind of relation starts on rent. Choosing the other option writes KINDRENT 1, shown as
    // "Т" in column 1, without the right to modify.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& k = static_cast<TfrmRent_or_TrotF&>(d);
        EXPECT_TRUE(k.rbRent->isChecked());
        k.rbSidewalk->setChecked(true);
        k.btnOk->click();
        return d.result();
    });
    f.actKindRent->trigger();
    EXPECT_EQ(count(QStringLiteral("select KINDRENT from Vidna where CODE = 1")), 1);
    EXPECT_EQ(f.DBGridEh1->rows().text(1, 1), QStringLiteral("Т"));
}

TEST_F(VidNaTest, SecurityOpensOnlyWithTheExactPassword) {
    TfrmVidNaF f;
    // Three inputs fail: an empty one, the upper-case one and the one with a trailing blank. So
    // the password is compared exactly, case and blanks included, and each failure shows only the
    // password window.
    for (const QString& typed : {QString(), QStringLiteral("QUORV"), QStringLiteral("quorv ")}) {
        rec->shownDialogs.clear();
        rec->dialogHandlers.push_back([typed](QDialog& d) {
            auto& p = static_cast<TfrmSimplePasswordF&>(d);
            // OK is disabled while the password field is empty and is enabled once text is typed.
            EXPECT_FALSE(p.btnOk->isEnabled());
            p.edPassword->setText(typed);
            EXPECT_EQ(p.btnOk->isEnabled(), !typed.isEmpty());
            if (typed.isEmpty())
                return int(QDialog::Rejected);
            p.btnOk->click();
            return d.result();
        });
        f.actSecurity->trigger();
        EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Парола за достъп")}) << typed.toStdString();
    }
    // A wrong password brings no message; it only stops the second window from opening.
    EXPECT_TRUE(rec->messages.isEmpty());
    rec->shownDialogs.clear();
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& p = static_cast<TfrmSimplePasswordF&>(d);
        p.edPassword->setText(QStringLiteral("quorv"));
        p.btnOk->click();
        return d.result();
    });
    // The exact password opens the access window after the password window.
    f.actSecurity->trigger();
    EXPECT_EQ(rec->shownDialogs, (QStringList{QStringLiteral("Парола за достъп"),
                                              QStringLiteral("Достъп до видове наемни отношения")}));
}

// ---------------------------------------------------------------- automatic numbering

TEST(VidNaNumber, PreviewComposesAsTheDrawnNumber) {
    // The preview shows the number after fromNum. It trims serial and fill, and pads the number
    // with fill until serial plus number reach length. "A" with 41 and length 6 gives "A" plus 42
    // padded to five digits, "A00042". An empty fill or a length of 0 adds no padding, and a
    // number that is too long is never cut: 99999 gives "AB100000".
    struct Case {
        const char* serial;
        int from;
        const char* fill;
        int length;
        const char* expected;
    } const cases[] = {
        {"A", 41, "0", 6, "A00042"},       {"A", 41, "", 6, "A42"}, {"", 0, "0", 4, "0001"},
        {"AB", 99999, "0", 6, "AB100000"}, {"Б", 7, "0", 0, "Б8"},  {" A ", 1, " 0 ", 4, "A002"},
    };
    for (const Case& c : cases) {
        TVidNaAutoNum s;
        s.serial = QString::fromUtf8(c.serial);
        s.fromNum = c.from;
        s.fill = QString::fromUtf8(c.fill);
        s.length = c.length;
        // " A " and " 0 " are trimmed, so length 4 leaves three places for 2 and gives "A002".
        EXPECT_EQ(PreviewVidNaNumber(s), QString::fromUtf8(c.expected)) << c.serial << c.from;
    }
}

TEST_F(VidNaTest, NumberingNeverGoesBackAndTheNextContractGetsThePreviewedNumber) {
    // FROMNUM 40 is the last number already issued for kind 3.
    exec(QStringLiteral("insert into Vidna (CODE, NAME, FROMNUM) values (3, 'Терени', 40)"));
    TVidNaRules rules(datam->trRead, datam->trWrite);
    TVidNaAutoNum s = *rules.ReadAutoNum(3);
    // The kind was inserted without a fill, so ReadAutoNum gets the column's default.
    EXPECT_EQ(s.fill, QStringLiteral("0"));  // the column's default
    s.use = true;
    s.serial = QStringLiteral("A");
    s.length = 6;

    // fromNum may not be lower than the stored number, and must not be above toNum. 40 to 40 is
    // accepted because both ends are equal to it.
    struct Case {
        int from, to;
        QString refusal;
    } const cases[] = {
        {39, 100, QStringLiteral("Не можете да връщате номера назад")},
        {50, 49, QStringLiteral("Невъзможен диапазон от номера сте задали")},
        {40, 40, QString()},  // equal to the stored number and to the upper end
        {41, 90, QString()},
    };
    for (const Case& c : cases) {
        rec->messages.clear();
        s.fromNum = c.from;
        s.toNum = c.to;
        // SaveAutoNum returns true only when no refusal was shown, so the refusal text also tells
        // what the call returned.
        EXPECT_EQ(rules.SaveAutoNum(3, s), c.refusal.isEmpty()) << c.from;
        EXPECT_EQ(rec->lastText(), c.refusal) << c.from;
    }
    // The refusals wrote nothing. The last accepted save stored 41.
    EXPECT_EQ(count(QStringLiteral("select FROMNUM from Vidna where CODE = 3")), 41);
    const QString preview = PreviewVidNaNumber(*rules.ReadAutoNum(3));
    EXPECT_EQ(preview, QStringLiteral("A00042"));
    QString drawn;
    // Drawing the next number for the kind produces exactly what the preview showed.
    datam->NextVidNaAutoNumber(3, drawn);
    EXPECT_EQ(drawn, preview);

    // A number drawn at another desk after the window read its values: going back is refused.
    exec(QStringLiteral("update Vidna set FROMNUM = 45 where CODE = 3"));
    // 43 is above the 41 the window read, but below the stored 45, so the check is made against
    // the database, not the window's values.
    s.fromNum = 43;
    s.toNum = 90;
    EXPECT_FALSE(rules.SaveAutoNum(3, s));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Не можете да връщате номера назад"));
    EXPECT_EQ(count(QStringLiteral("select FROMNUM from Vidna where CODE = 3")), 45);
}

TEST_F(VidNaTest, NumberingWindowTestsAndSavesTheFormValues) {
    exec(QStringLiteral("insert into Vidna (CODE, NAME, FROMNUM, TONUM) values (3, 'Терени', 5, 10)"));
    // The window reads FROMNUM 5, so both previews show 6.
    TfrmVidnaAutoNumF f(3);
    EXPECT_EQ(f.edFrom->text(), QStringLiteral("5"));
    f.chkUse->setChecked(true);
    f.edSerial->setText(QStringLiteral("T"));
    f.edFill->setText(QString());
    f.edLength->setText(QStringLiteral("5"));
    // The test button shows a preview of the next number and writes nothing, so USEAUTONUM is
    // still 0 afterwards.
    f.btnTest->click();
    EXPECT_EQ(f.edTest->text(), QStringLiteral("T6"));
    f.edFill->setText(QStringLiteral("0"));
    f.btnTest->click();
    // With fill "0" and length 5, the serial T leaves four places: "T0006".
    EXPECT_EQ(f.edTest->text(), QStringLiteral("T0006"));
    EXPECT_EQ(count(QStringLiteral("select USEAUTONUM from Vidna where CODE = 3")), 0);
    f.btnSave->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // Saving writes the form's values: USEAUTONUM 1, serial T, fill 0 and length 5, joined as
    // "1T05".
    EXPECT_EQ(text(QStringLiteral("select USEAUTONUM || SERIALNUM || BLANKZERO || LENGTHNUM from Vidna where "
                                  "CODE = 3")),
              QStringLiteral("1T05"));
}

// ---------------------------------------------------------------- access lists

TEST_F(VidNaTest, AccessListsDecideWhoMayWorkWithAKind) {
    // Three employees whose names sort in a different order than their ids, so the users' list
    // order can be checked.
    exec(QStringLiteral("insert into Empl (ID, NAME, SHORTUNAME) values (1, 'Администратор', 'ADM')"));
    exec(QStringLiteral("insert into Empl (ID, NAME, SHORTUNAME) values (7, 'Борис', 'Б')"));
    exec(QStringLiteral("insert into Empl (ID, NAME, SHORTUNAME) values (12, 'Анна', 'А')"));
    // Kind 4 is open to all but already has a list "12", so the case checks that restricting keeps
    // that list.
    exec(
        QStringLiteral("insert into Vidna (CODE, NAME, HASUSERRIGHTS, ENABLEDUSERS) values (4, 'Пазари', 0, "
                       "'12')"));
    TVidNaRules rules(datam->trRead, datam->trWrite);

    // Restricting asks first; the list stays.
    rec->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(rules.ToggleUserRights(4));
    EXPECT_TRUE(rules.ToggleUserRights(4));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Потвърдете достъпа до селектираното наемно отношение само за "
                                              "определени от Вас Лица"));
    EXPECT_EQ(text(QStringLiteral("select HASUSERRIGHTS || '|' || ENABLEDUSERS from Vidna where CODE = 4")),
              QStringLiteral("1|12"));

    // The users window checks the listed employees, in name order; saving joins the checked ones.
    std::vector<TVidNaUser> users = rules.ReadUsers(4);
    QStringList shown;
    for (const TVidNaUser& u : users) shown << u.idText + (u.enabled ? QStringLiteral("+") : QString());
    EXPECT_EQ(shown.join(u' '), QStringLiteral("1 12+ 7"));  // Администратор, Анна, Борис
    for (TVidNaUser& u : users) u.enabled = u.idText != QStringLiteral("1");
    // SaveUsers joins the ids of the checked users in list order, giving "12,7".
    rules.SaveUsers(4, users);
    EXPECT_EQ(text(QStringLiteral("select ENABLEDUSERS from Vidna where CODE = 4")), QStringLiteral("12,7"));
    EXPECT_TRUE(datam->UserMayUseVidNa(4, 7));
    EXPECT_FALSE(datam->UserMayUseVidNa(4, 1));
    // The list is matched by whole ids, so 2 is not found inside "12".
    EXPECT_FALSE(datam->UserMayUseVidNa(4, 2));  // no part of "12"

    // Nobody checked: an empty list, and nobody may work with the kind.
    for (TVidNaUser& u : users) u.enabled = false;
    rules.SaveUsers(4, users);
    EXPECT_EQ(text(QStringLiteral("select '[' || ENABLEDUSERS || ']' from Vidna where CODE = 4")),
              QStringLiteral("[]"));
    EXPECT_FALSE(datam->UserMayUseVidNa(4, 12));

    // Back to everybody: the list becomes "0".
    EXPECT_TRUE(rules.ToggleUserRights(4));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Потвърдете достъпа до селектираното наемно отношение без "
                                              "допълнителни ограничения за потребителите"));
    EXPECT_EQ(text(QStringLiteral("select HASUSERRIGHTS || '|' || ENABLEDUSERS from Vidna where CODE = 4")),
              QStringLiteral("0|0"));
    EXPECT_TRUE(datam->UserMayUseVidNa(4, 12));

    // Closing the access window discards the lists of the open kinds.
    exec(QStringLiteral("update Vidna set ENABLEDUSERS = '7' where CODE = 4"));
    // Kind 4 is open, so its list is reset to "0" whatever it held.
    rules.ResetOpenKindsLists();
    EXPECT_EQ(text(QStringLiteral("select ENABLEDUSERS from Vidna where CODE = 4")), QStringLiteral("0"));
}

TEST_F(VidNaTest, SecurityWindowEnablesTheUsersButtonOnlyForARestrictedKind) {
    // Kind 4 is restricted to employee 1. The service row also gets a list, so closing the window
    // can be seen resetting it.
    exec(
        QStringLiteral("insert into Vidna (CODE, NAME, HASUSERRIGHTS, ENABLEDUSERS) values (4, 'Пазари', 1, "
                       "'1')"));
    exec(QStringLiteral("update Vidna set ENABLEDUSERS = '1' where CODE = 0"));
    exec(QStringLiteral("insert into Empl (ID, NAME, SHORTUNAME) values (1, 'Администратор', 'ADM')"));
    {
        TfrmVidnasecurF f;
        // The users button is enabled only on a restricted kind: off on the open service row, on
        // for kind 4.
        f.DBGridEh1->setCurrentRow(0);
        EXPECT_FALSE(f.btnUsers->isEnabled());
        f.DBGridEh1->setCurrentRow(1);
        EXPECT_TRUE(f.btnUsers->isEnabled());
        rec->dialogHandlers.push_back([](QDialog& d) {
            auto& u = static_cast<TfrmVidNaSecuredUsersF&>(d);
            EXPECT_EQ(u.lbKind->text(), QStringLiteral("Пазари"));
            // The listed employee starts checked. Unchecking it and saving leaves kind 4 with an
            // empty list.
            EXPECT_EQ(u.lvUsers->topLevelItem(0)->checkState(0), Qt::Checked);
            u.lvUsers->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
            u.btnSave->click();
            return d.result();
        });
        f.btnUsers->click();
        // Closing the window resets the lists of the open kinds. The service row's "1" becomes
        // "0", while the restricted kind 4 keeps its empty list.
        f.reject();
    }
    EXPECT_EQ(text(QStringLiteral("select '[' || ENABLEDUSERS || ']' from Vidna where CODE = 4")),
              QStringLiteral("[]"));
    EXPECT_EQ(text(QStringLiteral("select ENABLEDUSERS from Vidna where CODE = 0")), QStringLiteral("0"));
}

}  // namespace
