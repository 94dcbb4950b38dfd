// The rows of a rent payment: what each subject leaves in Ttemp, the checks of "Добре", the
// VAT question, the obligation pickers and the household-waste amount dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>

#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/tests/rentfixture.h"
#include "rent/payment/frminvrowrentf.h"
#include "rent/payment/frmtaxktf.h"
#include "rent/payment/frmtrashf.h"
#include "rent/payment/rentrowdialogs.h"
#include "rent/payment/rentrowrules.h"
#include "tests/support/testsupport.h"

namespace {

using renttest::RentFixture;

// Tests drive TRentRowRules, the rent invoice row window and the obligation and waste dialogs
// against a database built by RentFixture, checking the global Ttemp row and the messages on a
// recording UI. Each fixture test starts from a concluded contract that is VAT-liable and keeps
// obligations, with accounts added for obligations and household waste and with the institution's
// VAT and waste settings in InstitutionConfig. A test first changes rows, then reads the contract
// through rules(), calls ApplySubject to fill the fields and calls Accept to write Ttemp. Pickers
// and base dialogs open inside those calls, so their handlers and answers must be queued on the
// recording UI beforehand. kNoAccounts is the refusal shown when the chosen subject has no usable
// partida.
const QString kNoAccounts =
    QStringLiteral("Не откривам валидни счетоводни сметки за отразяване на плащането по договора");

// An obligation of the contract with its two partidas.
struct Obligation {
    int id = 0;
    int partidR = 0, partidL = 0;
};

// Shares one concluded contract and its two partidas with every test. InstitutionConfig is global,
// so SetUp copies it into `saved` and TearDown puts it back.
class RentRowsTest : public ::testing::Test {
  protected:
    // Accounts 201 and 202 carry internal names and PARTIDs, which later become Ttemp.PartText for
    // obligation rows. Account 703 is the one the waste fee posts to. Rent and interest accounts
    // 101 and 102 get internal names here so that their rows carry a part text too.
    void SetUp() override {
        saved = InstitutionConfig;
        f = std::make_unique<RentFixture>();
        f->exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) "
            "values (703, '00', '704', '7044', '44', 'Такса битови отпадъци')");
        f->exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, ANSINTERNAL, PARTID) "
            "values (201, '00', '411', '4113', '03', 'Вземания за ток', 'ТОК-1', 11)");
        f->exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, ANSINTERNAL, PARTID) "
            "values (202, '00', '411', '4114', '04', 'Лихви за ток', 'ЛТОК-1', 12)");
        f->exec("update ANS set ANSINTERNAL = 'НАЕМ-1' where CODE = 101");
        f->exec("update ANS set ANSINTERNAL = 'ЛИХВ-1' where CODE = 102");
        f->exec("insert into VIDTAX (CODE, NAME, REGTYPE) values (1, 'Електроенергия', 1)");
        // VAT at 20 % and an automatic waste fee of 3.5 per mille on account 703, with no VAT on
        // waste. The cases below change single fields of this baseline.
        InstitutionConfig.RIsDDS = 1;
        InstitutionConfig.RDDSRATE = 20;
        InstitutionConfig.RHasTrashAuto = 1;
        InstitutionConfig.RTrashAutoPromil = 3.5;
        InstitutionConfig.RCodeAnsTrashAcc = 703;
        InstitutionConfig.RHasTrashDDS = 0;
        // isDds makes rent VAT-due, and isRej lets the contract keep obligations. The VAT question
        // and the obligation refusals are tested by clearing these flags in DOGRENT.
        TDogRentInput in = RentFixture::Input();
        in.isDds = true;
        in.isRej = true;
        contract = f->Conclude(in);
        // On failure, prints everything the fixture showed on the UI so that the cause of the
        // refusal is visible.
        ASSERT_GT(contract, 0) << rec->texts().join('|').toStdString();
        partidR = scalar("select PARTIDR from DOGRENT where ID = :id");
        partidL = scalar("select PARTIDL from DOGRENT where ID = :id");
        // Clears the messages left by concluding the contract, so that each test sees only its
        // own.
        rec->messages.clear();
        InitTemp();
    }
    void TearDown() override {
        f.reset();
        InstitutionConfig = saved;
    }

    // Runs SQL with :id bound to the contract and reads the first value as an int.
    int scalar(const char* sql) {
        return f->desk->scalar(RentFixture::u(sql), {{QStringLiteral("id"), contract}}).toInt();
    }
    void exec(const char* sql) { f->desk->exec(RentFixture::u(sql), {{QStringLiteral("id"), contract}}); }
    // Sets the balance of the contract's interest partida. A negative value is interest owed: -10
    // lets up to 10.00 of interest be paid, while 0 or a positive value counts as nothing accrued.
    void interestBalance(double saldo) {
        f->desk->exec(QStringLiteral("update PARTY set NSALDO = :s where PART_ID = :p"),
                      {{QStringLiteral("s"), saldo}, {QStringLiteral("p"), partidL}});
    }

    // A partida of an obligation; with a balance row only when `saldo` is given.
    int partida(int id, int codeAns, std::optional<double> saldo) {
        // PARTID 11 and the holder name are fixed, so only the id and the account differ between
        // partidas.
        f->desk->exec(QStringLiteral("insert into PART (ID, CODEANS, ONR, PAR, PARTID, NUM, NAME) "
                                     "values (:id, :c, '00', '11', 11, '01', 'Иван Петров ток')"),
                      {{QStringLiteral("id"), id}, {QStringLiteral("c"), codeAns}});
        // The PARTY row is what the pickers read a balance from. Leaving it out gives a partida
        // with no balance at all, which differs from a zero balance.
        if (saldo)
            f->desk->exec(
                QStringLiteral("insert into PARTY (PART_ID, CODEANS, ONR, PAR, NAME, NDEBIT, NSALDO) "
                               "values (:id, :c, '00', '11', 'Иван Петров ток', 40, :s)"),
                {{QStringLiteral("id"), id}, {QStringLiteral("c"), codeAns}, {QStringLiteral("s"), *saldo}});
        return id;
    }
    // An obligation of the contract; its partidas get the ids base and base + 1.
    Obligation obligation(int base, std::optional<double> saldoR, std::optional<double> saldoL,
                          int vatDue = 1) {
        Obligation o;
        o.partidR = partida(base, 201, saldoR);
        o.partidL = partida(base + 1, 202, saldoL);
        // Row values D3 40 and YEARSUMA 480 reappear in the picker as "40.00" and "480.00". ISDDS
        // takes vatDue, so 0 makes the VAT question be asked.
        f->desk->exec(QStringLiteral("insert into TAXES (DOG_ID, CUST_ID, VIDTAX, REGTYPE, ISDDS, CODEANSR, "
                                     "CODEANSL, PARTIDR, PARTIDL, ISVALID, D3, YEARSUMA) "
                                     "values (:d, 3, 1, 1, :v, 201, 202, :r, :l, 1, 40, 480)"),
                      {{QStringLiteral("d"), contract},
                       {QStringLiteral("v"), vatDue},
                       {QStringLiteral("r"), o.partidR},
                       {QStringLiteral("l"), o.partidL}});
        // Takes the largest TAXES id as the new row's id. This relies on no other row having a
        // larger one.
        o.id = f->desk->scalar(QStringLiteral("select max(ID) from TAXES")).toInt();
        return o;
    }

    // Loads DOGRENT afresh from a read transaction each time, so any changes to the contract must
    // be made before this call to be seen.
    TRentRowRules rules() {
        return TRentRowRules(contract, LoadRentRowContract(f->desk->datam().trRead, contract));
    }
    // The real pickers and base dialog, worked by the handlers the test queues.
    static TRentRowAsk realAsk() {
        TRentRowAsk ask;
        // Passes 0 as the second argument and copies the picker's outputs straight into the
        // TRentTaxPick fields that ApplySubject reads.
        ask.pickTax = [](int id, TRentTaxPick& p) {
            PickRentTax(id, 0, p.codeAns, p.vatDue, p.amount, p.part, p.basis, p.partyId);
        };
        ask.pickTaxInterest = [](int id, TRentTaxPick& p) {
            PickRentTaxInterest(id, 0, p.codeAns, p.vatDue, p.amount, p.part, p.basis, p.partyId);
        };
        ask.askTrashBase = [](double& base) { AskTrashBase(base); };
        return ask;
    }
    // Queues a picker that chooses the first obligation and types the amount and the basis.
    void choose(const QString& amount, const QString& basis) {
        // Clicks "Добре" instead of just returning Accepted, so the picker's own checks and
        // rounding run on the typed amount.
        rec->dialogHandlers.push_back([=](QDialog& dlg) {
            auto& p = static_cast<TfrmTaxKTBase&>(dlg);
            p.nsuma->setText(amount);
            p.Osn->setText(basis);
            p.btnOk->click();
            return p.result();
        });
    }
    void typeBase(const QString& base, bool ok = true) {
        // Returns without clicking, so the dialog's confirm handler does not run and only the text
        // left in nS is what the caller reads back.
        rec->dialogHandlers.push_back([=](QDialog& dlg) {
            auto& d = static_cast<TfrmTrashAmountF&>(dlg);
            d.nS->setText(base);
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
    }
    // Unit is always "Бр." here. vatEnabled follows RIsDDS, so clearing RIsDDS disables VAT even
    // when `vat` is true.
    static TRentRowInput inputOf(RentRowSubject s, const TRentRowFields& fields, bool vat) {
        TRentRowInput in;
        in.subject = s;
        in.text = fields.text;
        in.unit = QStringLiteral("Бр.");
        in.quantity = fields.quantity;
        in.price = fields.price;
        in.vatEnabled = InstitutionConfig.RIsDDS == 1;
        in.vatChecked = vat;
        return in;
    }

    // Intercepts message boxes and dialogs. Queued handlers and answers are consumed in order.
    ui::ScopedRecordingUi rec;
    TOnr saved;
    std::unique_ptr<RentFixture> f;
    int contract = 0, partidR = 0, partidL = 0;
    // A fixed date: its month and year give the rent text "4 м./2026 г.".
    const QDate today{2026, 4, 9};
};

// ---------------------------------------------------------------- each subject's row

TEST_F(RentRowsTest, EachSubjectLeavesItsRowInTtemp) {
    // Obligation partidas 9001 (account 201, balance -40) and 9002 (account 202, balance -6). The
    // -6 allows up to 6 of obligation interest.
    const Obligation o = obligation(9001, -40, -6);
    struct Case {
        const char* what;
        RentRowSubject subject;
        std::function<void()> prepare;  // before the contract is read
        std::function<void(TRentRowInput&)> change;
        int codeAns;
        int partyId;  // -1: the contract's rent partida, -2: its interest partida
        QString part;
        QString text;
        double price;
        int vatFlag;
    };
    // The text ApplySubject gives for rent on `today`, reused by every rent case.
    const QString month = QStringLiteral("Плащане по договор за 4 м./2026 г.");
    const Case cases[] = {
        {"rent ticked by the contract", RentRowSubject::Rent, [] {}, [](TRentRowInput&) {}, 101, -1,
         QStringLiteral("НАЕМ-1"), month, 120.46, 1},
        {"rent with the box cleared", RentRowSubject::Rent, [] {},
         [](TRentRowInput& in) { in.vatChecked = false; }, 101, -1, QStringLiteral("НАЕМ-1"), month, 120.46,
         0},
        {"rent at an institution outside VAT", RentRowSubject::Rent, [] { InstitutionConfig.RIsDDS = 0; },
         [](TRentRowInput&) {}, 101, -1, QStringLiteral("НАЕМ-1"), month, 120.46, 0},
        {"interest equal to the accrued", RentRowSubject::RentInterest, [&] { interestBalance(-10); },
         [](TRentRowInput& in) {
             in.price = 10;
             in.vatChecked = false;
         },
         102, -2, QStringLiteral("ЛИХВ-1"), QStringLiteral("Плащане на лихви по договор"), 10, 0},
        {"obligation through its picker", RentRowSubject::Obligation,
         [&] { choose(QStringLiteral("35.556"), QStringLiteral("Ток за март")); }, [](TRentRowInput&) {}, 201,
         o.partidR, QStringLiteral("ТОК-1"), QStringLiteral("Ток за март"), 35.56, 1},
        {"obligation's interest through its picker", RentRowSubject::ObligationInterest,
         [&] { choose(QStringLiteral("6"), QStringLiteral("Лихва за ток")); }, [](TRentRowInput&) {}, 202,
         o.partidL, QStringLiteral("ЛТОК-1"), QStringLiteral("Лихва за ток"), 6, 1},
        {"household waste on a base of 1000.00", RentRowSubject::Trash,
         [&] { typeBase(QStringLiteral("1000")); }, [](TRentRowInput& in) { in.vatChecked = false; }, 703, 0,
         QString(), QStringLiteral("Платена такса смет"), 3.5, 0},
    };
    // Obligation price 35.56 comes from the typed "35.556" rounded to cents. Waste price 3.5 is
    // 1000 × 3.5 / 1000.
    for (const Case& c : cases) {
        // prepare and Accept may change InstitutionConfig (RIsDDS in one case). The copy is
        // restored at the end of each case so that later cases start from the baseline.
        const TOnr config = InstitutionConfig;
        c.prepare();
        TRentRowRules r = rules();
        // For the obligation and waste subjects, this call opens the picker or base dialog that
        // prepare queued.
        const TRentRowFields fields = r.ApplySubject(c.subject, realAsk(), today);
        // When ApplySubject leaves vatTicked unset, the box counts as ticked.
        TRentRowInput in = inputOf(c.subject, fields, fields.vatTicked.value_or(true));
        c.change(in);
        int vatFlag = -1;
        rec->messages.clear();
        EXPECT_TRUE(r.Accept(in, vatFlag)) << c.what << rec->texts().join('|').toStdString();
        // Turns the sentinels -1 and -2 into the contract's rent and interest partidas read in
        // SetUp.
        const int partyId = c.partyId == -1 ? partidR : c.partyId == -2 ? partidL : c.partyId;
        EXPECT_EQ(Ttemp.Article_id, 1) << c.what;
        EXPECT_EQ(Ttemp.ItemId, 0) << c.what;
        EXPECT_EQ(Ttemp.CodeAns, c.codeAns) << c.what;
        EXPECT_EQ(Ttemp.PartyId, partyId) << c.what;
        EXPECT_EQ(Ttemp.PartText.trimmed(), c.part) << c.what;
        EXPECT_EQ(Ttemp.RowText, c.text) << c.what;
        EXPECT_EQ(Ttemp.Unit, QStringLiteral("Бр.")) << c.what;
        EXPECT_DOUBLE_EQ(Ttemp.Price, c.price) << c.what;
        EXPECT_DOUBLE_EQ(Ttemp.Quantity, 1) << c.what;
        EXPECT_DOUBLE_EQ(Ttemp.Value, c.price) << c.what;
        EXPECT_EQ(vatFlag, c.vatFlag) << c.what;
        EXPECT_EQ(Ttemp.HasDds, c.vatFlag) << c.what;
        // With VAT the row takes the 20 % rate and its whole value as base. Without VAT both are
        // zero.
        EXPECT_DOUBLE_EQ(Ttemp.DdsRate, c.vatFlag ? 20 : 0) << c.what;
        EXPECT_DOUBLE_EQ(Ttemp.DdsBase, c.vatFlag ? c.price : 0) << c.what;
        // An empty queue shows that the dialog prepare expected was opened and answered.
        EXPECT_TRUE(rec->dialogHandlers.empty()) << c.what;
        InstitutionConfig = config;
    }
}

// The rent target comes from ApplySubject, but text, quantity, price and unit are taken from the
// input as typed and then normalised.
TEST_F(RentRowsTest, QuantityUnitAndTextAreTakenAsTheRowsOwn) {
    TRentRowRules r = rules();
    TRentRowInput in =
        inputOf(RentRowSubject::Rent, r.ApplySubject(RentRowSubject::Rent, realAsk(), today), false);
    // Surrounding blanks are trimmed before the text is stored.
    in.text = QStringLiteral("  Наем за март  ");
    in.quantity = 3;
    in.price = 10.005;
    struct Case {
        QString unit, want;
    };
    // A blank or empty unit becomes "Бр". "месец" is cut to its first four letters, "месе".
    for (const Case& c :
         {Case{QString(), QStringLiteral("Бр")}, Case{QStringLiteral("   "), QStringLiteral("Бр")},
          Case{QStringLiteral("месец"), QStringLiteral("месе")}}) {
        in.unit = c.unit;
        int vatFlag = 0;
        ASSERT_TRUE(r.Accept(in, vatFlag)) << rec->texts().join('|').toStdString();
        EXPECT_EQ(Ttemp.Unit, c.want);
        EXPECT_EQ(Ttemp.RowText, QStringLiteral("Наем за март"));
        // 10.005 is rounded to 10.01 before multiplying, so the value is 3 × 10.01 = 30.03.
        EXPECT_DOUBLE_EQ(Ttemp.Price, 10.01);
        EXPECT_DOUBLE_EQ(Ttemp.Value, 30.03);
    }
}

// ---------------------------------------------------------------- the checks of "Добре"

TEST_F(RentRowsTest, EachRefusalShowsItsMessageAndLeavesTtempAlone) {
    // Partidas with balances exist, but noPick never reports their party ids, so the obligation
    // subjects still lack a partida.
    obligation(9001, -40, -6);
    // Reports account 201 with partyId left at 0, and cancels the waste base by leaving it at 0.
    const TRentRowAsk noPick = [] {
        TRentRowAsk ask;
        ask.pickTax = ask.pickTaxInterest = [](int, TRentTaxPick& p) {
            p.basis = QStringLiteral("Ток");
            p.amount = 5;
            p.codeAns = 201;  // an obligation without a partida
        };
        ask.askTrashBase = [](double& base) { base = 0; };
        return ask;
    }();
    struct Case {
        const char* what;
        RentRowSubject subject;
        std::function<void()> prepare;
        std::function<void(TRentRowInput&)> change;
        QString message;
    };
    const auto none = [](TRentRowInput&) {};
    const auto price = [](double p) { return [p](TRentRowInput& in) { in.price = p; }; };
    const Case cases[] = {
        {"blank text", RentRowSubject::Rent, [] {}, [](TRentRowInput& in) { in.text = QStringLiteral("  "); },
         QStringLiteral("Не сте въвели счетоводен текст - основание")},
        {"no quantity", RentRowSubject::Rent, [] {}, [](TRentRowInput& in) { in.quantity = 0; },
         QStringLiteral("Невъведено количество на стоката или услугата")},
        {"price below a stotinka", RentRowSubject::Rent, [] {}, price(0.004),
         QStringLiteral("Това, което продавате няма единична цена!")},
        {"rent without its partida", RentRowSubject::Rent,
         [&] { exec("update DOGRENT set PARTIDR = 0 where ID = :id"); }, none, kNoAccounts},
        {"interest not charged", RentRowSubject::RentInterest,
         [&] {
             interestBalance(-10);
             exec("update DOGRENT set ISOLIX = 0 where ID = :id");
         },
         price(5),
         QStringLiteral("За този договор е указано, че не се олихвява при наличие на финансови задължения")},
        {"interest without its account", RentRowSubject::RentInterest,
         [&] {
             interestBalance(-10);
             exec("update DOGRENT set CODEANSL = 0 where ID = :id");
         },
         price(5), QStringLiteral("Не откривам валидни счетоводни сметки за плащане на лихви по договора")},
        {"no interest accrued", RentRowSubject::RentInterest, [&] { interestBalance(0); }, price(5),
         QStringLiteral("Няма начислени лихви за плащане към момента")},
        {"interest in credit", RentRowSubject::RentInterest, [&] { interestBalance(3); }, price(5),
         QStringLiteral("Няма начислени лихви за плащане към момента")},
        {"interest above the accrued", RentRowSubject::RentInterest, [&] { interestBalance(-10); },
         price(10.01),
         QStringLiteral("Въвеждате по голяма сума от дължимите лихви по договора! Въвели сте 10.01 а "
                        "начислените лихви са "
                        "10.00")},
        {"obligations not kept", RentRowSubject::Obligation,
         [&] { exec("update DOGRENT set ISREJ = 0 where ID = :id"); },
         [](TRentRowInput& in) {
             in.text = QStringLiteral("Ток");
             in.price = 5;
         },
         QStringLiteral("За този договор е указано, че не се отчитат допълнителни финансови задължения")},
        {"obligation without a partida", RentRowSubject::Obligation, [] {}, none,
         QStringLiteral(
             "Не откривам валидни счетоводни сметки за допълнителни финансови задължения по договора")},
        {"obligation's interest without a partida", RentRowSubject::ObligationInterest, [] {}, none,
         QStringLiteral(
             "Не откривам валидни счетоводни сметки за допълнителни финансови задължения по договора")},
        {"household waste with its base cancelled, a price typed", RentRowSubject::Trash, [] {}, price(4),
         kNoAccounts},
        {"household waste without the automatic fee", RentRowSubject::Trash,
         [] { InstitutionConfig.RHasTrashAuto = 0; }, price(4),
         QStringLiteral("Не сте параметризирали автоматично начисляване на такса смет! Първо направете "
                        "настройка на тези параметри.")},
    };
    for (const Case& c : cases) {
        const TOnr config = InstitutionConfig;
        // Resets the interest balance and restores PARTIDR, ISOLIX, ISREJ and CODEANSL, so that
        // each case changes only its own field from a valid contract.
        interestBalance(0);
        f->desk->exec(QStringLiteral("update DOGRENT set PARTIDR = :p, ISOLIX = 1, ISREJ = 1, CODEANSL = 102 "
                                     "where ID = :id"),
                      {{QStringLiteral("p"), partidR}, {QStringLiteral("id"), contract}});
        c.prepare();
        TRentRowRules r = rules();
        TRentRowInput in = inputOf(c.subject, r.ApplySubject(c.subject, noPick, today), false);
        c.change(in);
        // Sentinels: a refused Accept must leave both the previous Ttemp row and vatFlag
        // untouched.
        Ttemp.RowText = QStringLiteral("предишен ред");
        rec->messages.clear();
        int vatFlag = 7;
        EXPECT_FALSE(r.Accept(in, vatFlag)) << c.what;
        EXPECT_EQ(rec->texts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(rec->messages.value(0).icon, ui::Icon::Warning) << c.what;
        EXPECT_EQ(Ttemp.RowText, QStringLiteral("предишен ред")) << c.what;
        EXPECT_EQ(vatFlag, 7) << c.what;
        InstitutionConfig = config;
    }
}

// Picking rent first fills the target, so the test shows that a cancelled waste base empties it
// rather than keeping account 101.
TEST_F(RentRowsTest, ACancelledHouseholdWasteBaseClearsWhatTheRentChose) {
    TRentRowRules r = rules();
    r.ApplySubject(RentRowSubject::Rent, realAsk(), today);
    ASSERT_EQ(r.Target().codeAns, 101);
    // Rejected: the base is taken as cancelled, and the price falls to 0.
    typeBase(QStringLiteral("1000"), false);
    const TRentRowFields fields = r.ApplySubject(RentRowSubject::Trash, realAsk(), today);
    EXPECT_EQ(fields.text, QStringLiteral("Плащане на \"Такса смет\""));
    EXPECT_DOUBLE_EQ(fields.price, 0);
    EXPECT_EQ(r.Target().codeAns, 0);
    EXPECT_EQ(r.Target().partyId, 0);
    EXPECT_TRUE(r.Target().part.isEmpty());
}

// With ISREJ cleared, choosing either obligation subject is refused at once, before any picker
// opens, and the rent target chosen before is dropped.
TEST_F(RentRowsTest, ObligationsNotKeptAreRefusedWhenTheSubjectIsChosen) {
    exec("update DOGRENT set ISREJ = 0 where ID = :id");
    TRentRowRules r = rules();
    r.ApplySubject(RentRowSubject::Rent, realAsk(), today);
    for (RentRowSubject s : {RentRowSubject::Obligation, RentRowSubject::ObligationInterest}) {
        rec->messages.clear();
        r.ApplySubject(s, realAsk(), today);  // no picker is opened: none is queued
        EXPECT_EQ(
            rec->texts(),
            QStringList{QStringLiteral("По този договор не сте разрешили допълнителни финансови отношения")});
        EXPECT_EQ(rec->messages.value(0).icon, ui::Icon::Information);
        // Was 101 from the rent chosen first.
        EXPECT_EQ(r.Target().codeAns, 0);
        EXPECT_EQ(r.Target().partyId, 0);
        EXPECT_TRUE(rec->shownDialogs.isEmpty());
    }
}

// ---------------------------------------------------------------- the VAT question

TEST_F(RentRowsTest, VatOnARowNotDueItAsksFirst) {
    // The obligation is not VAT-due (last argument 0). With waste VAT and contract VAT also off,
    // every subject but rent interest has a VAT-free source.
    obligation(9001, -40, -6, 0);
    InstitutionConfig.RHasTrashDDS = 0;
    exec("update DOGRENT set ISDDS = 0 where ID = :id");
    struct Case {
        RentRowSubject subject;
        std::function<void()> prepare;
        QString question;  // empty: none is asked
    };
    const Case cases[] = {
        {RentRowSubject::Rent, [] {},
         QStringLiteral(
             "Маркирали сте начисляване на ДДС по договор за който е указано, че не се дължи ДДС по "
             "него. Да начисля ли ДДС по плащането")},
        {RentRowSubject::Obligation, [&] { choose(QStringLiteral("5"), QStringLiteral("Ток")); },
         QStringLiteral(
             "Маркирали сте начисляване на ДДС по финансово задължение за което е указано, че не се "
             "дължи ДДС по него. Да начисля ли ДДС по плащането")},
        {RentRowSubject::ObligationInterest, [&] { choose(QStringLiteral("5"), QStringLiteral("Лихва")); },
         QStringLiteral("Маркирали сте начисляване на ДДС върху лихви по  финансово задължение за които е "
                        "указано, че не се дължи ДДС по тях. Да начисля ли ДДС по плащането")},
        {RentRowSubject::Trash, [&] { typeBase(QStringLiteral("1000")); },
         QStringLiteral(
             "Маркирали сте начисляване на ДДС върху плащания по \"Такса смет\" за които е указано, "
             "че не се дължи ДДС по тях. Да начисля ли ДДС по плащането")},
        // Interest on the rent is never asked about.
        {RentRowSubject::RentInterest, [&] { interestBalance(-10); }, QString()},
    };
    for (const Case& c : cases) {
        // No and Cancel both refuse the row, and only Yes accepts it with VAT.
        for (ui::Answer answer : {ui::Answer::No, ui::Answer::Cancel, ui::Answer::Yes}) {
            // Runs again for each answer, because the queued picker or base handler is consumed by
            // every ApplySubject.
            c.prepare();
            TRentRowRules r = rules();
            TRentRowInput in = inputOf(c.subject, r.ApplySubject(c.subject, realAsk(), today), true);
            // 10 equals the accrued -10, so only the VAT rule can decide the outcome.
            if (c.subject == RentRowSubject::RentInterest)
                in.price = 10;
            rec->messages.clear();
            rec->answers = {answer};
            int vatFlag = -1;
            const bool ok = r.Accept(in, vatFlag);
            const bool asked = !c.question.isEmpty();
            // Unasked subjects always pass. Asked ones pass only on Yes.
            EXPECT_EQ(ok, !asked || answer == ui::Answer::Yes) << int(c.subject);
            EXPECT_EQ(rec->texts(), asked ? QStringList{c.question} : QStringList{}) << int(c.subject);
            if (asked) {
                EXPECT_EQ(rec->messages.value(0).icon, ui::Icon::Question);
            }
            if (ok) {
                EXPECT_EQ(vatFlag, 1);
                EXPECT_DOUBLE_EQ(Ttemp.DdsBase, Ttemp.Value);
            }
            rec->answers.clear();
        }
    }
    // A subject whose VAT is due asks nothing.
    exec("update DOGRENT set ISDDS = 1 where ID = :id");
    TRentRowRules r = rules();
    TRentRowInput in =
        inputOf(RentRowSubject::Rent, r.ApplySubject(RentRowSubject::Rent, realAsk(), today), true);
    rec->messages.clear();
    int vatFlag = 0;
    EXPECT_TRUE(r.Accept(in, vatFlag));
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_EQ(vatFlag, 1);
}

// ---------------------------------------------------------------- the obligation pickers

TEST_F(RentRowsTest, PickersEnableOkByTheBalanceOfTheirPartida) {
    // The obligation picker enables OK whenever its partida has a balance row, even one of 0. The
    // interest picker enables it only for a negative balance: -6 enables it, while 0 and 2.5 do
    // not.
    struct Case {
        const char* what;
        std::optional<double> saldoR, saldoL;
        bool obligationOk, interestOk;
    };
    const Case cases[] = {
        {"debts on both", -40, -6, true, true},
        {"interest paid off", -40, 0, true, false},
        {"interest in credit", 0, 2.5, true, false},
        {"no balance rows", std::nullopt, std::nullopt, false, false},
    };
    int base = 9100;
    for (const Case& c : cases) {
        // Only TAXES is emptied and the PART rows stay, so `base` moves on by 2 each case to keep
        // the new partida ids unique.
        exec("delete from TAXES where DOG_ID = :id");
        obligation(base, c.saldoR, c.saldoL);
        base += 2;
        TfrmTaxKTF own(contract);
        EXPECT_EQ(own.btnOk->isEnabled(), c.obligationOk) << c.what;
        TfrmTaxKTLiF interest(contract);
        EXPECT_EQ(interest.btnOk->isEnabled(), c.interestOk) << c.what;
    }
}

TEST_F(RentRowsTest, PickersRefuseWhatCannotBePaid) {
    obligation(9001, -40, -6);
    struct Case {
        const char* what;
        bool interest;
        QString amount, basis, message;
    };
    // Refused clicks show exactly one message and leave the result at 0, so the picker is not
    // accepted.
    const Case cases[] = {
        {"no amount", false, QStringLiteral("0"), QStringLiteral("Ток"),
         QStringLiteral("Въведете сума за плащане")},
        {"no basis", true, QStringLiteral("2"), QStringLiteral(" "),
         QStringLiteral("Въведете основание за плащане")},
        {"more interest than accrued", true, QStringLiteral("6.01"), QStringLiteral("Лихва"),
         QStringLiteral("Въведената сума за лихви за плащане надхвърля размера на начислените лихви")},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TfrmTaxKTBase> p;
        if (c.interest)
            p = std::make_unique<TfrmTaxKTLiF>(contract);
        else
            p = std::make_unique<TfrmTaxKTF>(contract);
        p->nsuma->setText(c.amount);
        p->Osn->setText(c.basis);
        rec->messages.clear();
        p->btnOk->click();
        EXPECT_EQ(rec->texts(), QStringList{c.message}) << c.what;
        // 0 means the dialog was not accepted: it stays neither Accepted nor Rejected.
        EXPECT_EQ(p->result(), 0) << c.what;
    }
    // The obligation itself has no upper limit; the shown data are the obligation's.
    TfrmTaxKTF own(contract);
    EXPECT_EQ(own.windowTitle(), QStringLiteral("Допълнителни финансови отношения по наема"));
    EXPECT_EQ(own.lblNDog->text(), QStringLiteral("НД-15/2026"));  // kept in capitals
    EXPECT_EQ(own.lblDateOk->text(), QStringLiteral("01.03.2026"));
    // RD[2] shows the obligation's D3 and RYEARSUMA its YEARSUMA, both with two decimals.
    // partR.ans shows the ANS of account 201.
    EXPECT_EQ(own.RD[2]->text(), QStringLiteral("40.00"));
    EXPECT_EQ(own.RYEARSUMA->text(), QStringLiteral("480.00"));
    EXPECT_EQ(own.partR.ans->text(), QStringLiteral("4113"));
    // 1000 is far above the 40 owed, yet it is accepted.
    own.nsuma->setText(QStringLiteral("1000"));
    own.Osn->setText(QStringLiteral("Ток"));
    rec->messages.clear();
    own.btnOk->click();
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->texts().join('|').toStdString();
    EXPECT_EQ(own.result(), int(QDialog::Accepted));
    EXPECT_DOUBLE_EQ(own.Pick().amount, 1000);

    // "Изход" returns nothing.
    rec->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    // Sentinels of 9 and "x" show that a rejected picker overwrites every output.
    int codeAns = 9, vatDue = 9, partyId = 9;
    double amount = 9;
    QString part = QStringLiteral("x"), basis = QStringLiteral("x");
    PickRentTaxInterest(contract, 0, codeAns, vatDue, amount, part, basis, partyId);
    // All three are zero, since none could go negative from 9 here.
    EXPECT_EQ(codeAns + vatDue + partyId, 0);
    EXPECT_DOUBLE_EQ(amount, 0);
    EXPECT_TRUE(part.isEmpty() && basis.isEmpty());
}

// ---------------------------------------------------------------- the windows

TEST_F(RentRowsTest, RowDialogComposesARowThroughAPicker) {
    const Obligation o = obligation(9001, -40, -6);
    // This handler works the whole row window. Any picker it opens is served by handlers queued
    // inside it.
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto& w = static_cast<TfrmInvRowRentF&>(dlg);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ред от фактурата"));
        EXPECT_EQ(w.ComboBox1->currentIndex(), 0);
        // The window takes its date from sys::today(), not from the fixture's `today`, so the
        // expected text is built from the clock.
        EXPECT_EQ(w.edtName->text(), QStringLiteral("Плащане по договор за %1 м./%2 г.")
                                         .arg(sys::today().month())
                                         .arg(sys::today().year()));
        EXPECT_EQ(w.edtPrice->text(), QStringLiteral("120.46"));
        EXPECT_TRUE(w.cbHasDDS->isChecked());
        EXPECT_TRUE(w.pnlInterest->isHidden());

        // The position of the text on the invoice's rows of 75 characters.
        struct Pos {
            int length;
            QString label;
        };
        // Position of character n is row (n-1)/75+1, column (n-1)%75+1: 75 gives row 1, column 75,
        // and 76 gives row 2, column 1.
        for (const Pos& p :
             {Pos{75, QStringLiteral("Ред 1 Символ 75")}, Pos{76, QStringLiteral("Ред 2 Символ 1")}}) {
            w.edtName->setText(QString(p.length, u'н'));
            EXPECT_EQ(w.Label7->text(), p.label);
        }
        // "Добре" waits for a text; Enter runs its checks all the same.
        w.edtName->clear();
        // With no text, OK is disabled. Enter still reaches the checks, shows the warning, and
        // leaves the window open.
        EXPECT_FALSE(w.btnOk->isEnabled());
        w.show();
        QTest::keyClick(w.edtName, Qt::Key_Return);
        EXPECT_EQ(rec->lastText(), QStringLiteral("Не сте въвели счетоводен текст - основание"));
        EXPECT_TRUE(w.isVisible());

        // Index 1 shows the interest panel with the interest partida's balance, which the fixture
        // leaves at 0.00.
        w.ComboBox1->setCurrentIndex(1);
        EXPECT_FALSE(w.pnlInterest->isHidden());
        EXPECT_EQ(w.nl->text(), QStringLiteral("0.00"));

        // Queued before the index changes, because switching to the obligation opens its picker at
        // once.
        choose(QStringLiteral("12.30"), QStringLiteral("Ток за април"));
        w.ComboBox1->setCurrentIndex(2);
        EXPECT_TRUE(w.pnlInterest->isHidden());
        EXPECT_EQ(w.edtName->text(), QStringLiteral("Ток за април"));
        EXPECT_EQ(w.edtPrice->text(), QStringLiteral("12.30"));
        // Quantity 2 at 12.30 gives 24.60, which later appears as both Value and DdsBase.
        w.edtAmount->setValue(2);
        QApplication::processEvents();
        // The screenshot goes to ZV_SHOTS_DIR when it is set, otherwise to the test scratch
        // directory.
        QString shots = qEnvironmentVariable("ZV_SHOTS_DIR");
        if (shots.isEmpty())
            shots = testsupport::scratchDir();
        EXPECT_TRUE(w.grab().save(shots + QStringLiteral("/rent_row.png")));
        w.btnOk->click();
        return w.result();
    });
    int vatFlag = -1;
    // Returns false once a row has been accepted into Ttemp. Both windows are recorded in the
    // order they opened.
    EXPECT_FALSE(AskRentInvoiceRow(contract, vatFlag));
    EXPECT_EQ(rec->shownDialogs, (QStringList{QStringLiteral("Ред от фактурата"),
                                              QStringLiteral("Допълнителни финансови отношения по наема")}));
    EXPECT_EQ(vatFlag, 1);
    EXPECT_EQ(Ttemp.CodeAns, 201);
    EXPECT_EQ(Ttemp.PartyId, o.partidR);
    EXPECT_DOUBLE_EQ(Ttemp.Value, 24.6);
    EXPECT_DOUBLE_EQ(Ttemp.DdsBase, 24.6);

    // Rejecting the row window makes AskRentInvoiceRow return true and reset vatFlag to 0.
    rec->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_TRUE(AskRentInvoiceRow(contract, vatFlag));
    EXPECT_EQ(vatFlag, 0);
}

// Each case queues a handler that checks the caption, types the amount and either rejects or
// confirms with Enter.
TEST(RentTrashDialogs, AskTheAmountUnderTheirOwnCaptions) {
    ui::ScopedRecordingUi rec;
    struct Case {
        std::function<void(double&)> ask;
        QString caption;
        QString typed;
        bool ok;
        double want;
    };
    const QString base = QStringLiteral("Сума върху която се дължи \"Такса смет\"");
    const QString direct = QStringLiteral("Размер на \"такса смет\" в лева");
    // "1000,50" with a decimal comma reads as 1000.5. A rejected dialog sets the amount to 0,
    // replacing the initial -1.
    const Case cases[] = {
        {AskTrashBase, base, QStringLiteral("1000,50"), true, 1000.5},
        {AskTrashBase, base, QStringLiteral("1000"), false, 0},
        {AskTrashAmount, direct, QStringLiteral("12.5"), true, 12.5},
        {AskTrashAmount, direct, QStringLiteral("12.5"), false, 0},
    };
    for (const Case& c : cases) {
        rec->dialogHandlers.push_back([&](QDialog& dlg) {
            auto& d = static_cast<TfrmTrashAmountF&>(dlg);
            EXPECT_EQ(d.windowTitle(), c.caption);
            d.nS->setText(c.typed);
            if (!c.ok)
                return int(QDialog::Rejected);
            d.show();
            QTest::keyClick(d.nS, Qt::Key_Return);  // Enter in the amount confirms it
            return d.result();
        });
        double amount = -1;
        c.ask(amount);
        EXPECT_DOUBLE_EQ(amount, c.want) << c.caption.toStdString();
    }
    // The direct-amount dialog labels its field with "Такса" capitalised, while its window caption
    // uses lower case.
    TfrmTrashDirectF d;
    EXPECT_TRUE(d.findChildren<QLabel*>().size() >= 1);
    bool labelled = false;
    for (QLabel* l : d.findChildren<QLabel*>())
        labelled |= l->text() == QStringLiteral("Размер на \"Такса смет\" в лева");
    EXPECT_TRUE(labelled);
}

// The fee is the base times the per-mille setting over 1000, rounded to cents: 333.33 × 2.5 / 1000
// = 0.833 gives 0.83, and 1 × 4 / 1000 = 0.004 gives 0.
TEST(RentTrashFee, IsTheConfiguredPerMilleOfTheBase) {
    const TOnr saved = InstitutionConfig;
    struct Case {
        double base, promil, fee;
    };
    for (const Case& c : {Case{1000, 3.5, 3.5}, Case{333.33, 2.5, 0.83}, Case{1, 4, 0}}) {
        InstitutionConfig.RTrashAutoPromil = c.promil;
        EXPECT_DOUBLE_EQ(RentTrashFee(c.base), c.fee) << c.base;
    }
    // No fixture here, so the test itself restores the global config it changed.
    InstitutionConfig = saved;
}

}  // namespace
