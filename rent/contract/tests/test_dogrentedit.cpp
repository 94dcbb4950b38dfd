// The edit and the annexes of a concluded rent contract on a real database: what a save writes
// and what it leaves, each refusal writing nothing, the interest partida made once, the object
// change, the check of a vanished interest partida, and the history of terms in Aneksi.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <memory>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "platform/grid/gridview.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/deed/dogrentannex.h"
#include "rent/contract/deed/dogrentedit.h"
#include "rent/contract/deed/frmaneksdogrentf.h"
#include "rent/contract/deed/frmeddogrentf.h"
#include "rent/contract/tests/rentfixture.h"
#include "tests/support/keyboard.h"
#include "tests/support/windowcheck.h"

namespace {

using renttest::RentFixture;

// Tests the edit, annex and object-change rules of a concluded contract, and the two windows built
// over them, on a real database. Each test starts from a new RentFixture with one contract
// concluded with or without interest, and table cases call fresh() to restart. The tests Load()
// TDogRentEditRules or TDogRentAnnexRules before Save, Remove, ChangeObject or
// CheckInterestPartida, and Kept() exposes the row the rules hold. row() renders the stored
// contract as one string, so a refusal or failure can be shown to change nothing, and aneksi()
// renders the Aneksi history. onSaving hooks throw a RuleError to fail a save midway.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

class DogRentLifeTest : public ::testing::Test {
  public:
    void SetUp() override { fresh(); }
    // RIsDDS is a global setting that some tests change, so it is reset here to keep it from
    // carrying over into later tests.
    void TearDown() override {
        InstitutionConfig.RIsDDS = 0;
        f.reset();
    }
    // A new desk with the fixture's contract (interest ticked) or one concluded without it.
    void fresh(bool withInterest = true) {
        f.reset();
        f = std::make_unique<RentFixture>();
        TDogRentInput in = RentFixture::Input();
        in.isOlix = withInterest;
        id = f->Conclude(in);
        ASSERT_GT(id, 0);
        // The conclusion's own messages are cleared, so texts() lists only what the test itself
        // caused.
        rec->messages.clear();
    }
    fb::Value value(const char* sql) { return f->desk->scalar(u(sql), {{QStringLiteral("id"), id}}); }
    QString text(const char* sql) { return value(sql).toString().trimmed(); }
    // A NULL column reads as 0.
    int number(const char* sql) { return value(sql).isNull() ? 0 : value(sql).toInt(); }
    // The stored row as one text, to see that a refusal changed nothing.
    std::string row() {
        const std::optional<DogRentTerms> t = ReadDogRentTerms(id);
        if (!t)
            return std::string();
        const Dogrent& d = t->row;
        // Field order: number, start, end, annex date, rent, the flags isDds, isOlix and isRej as
        // three digits, partidL, codeGL, objId, MODIFYLEVEL, "isVal val valRent", and reqIn.
        return QStringList{d.nDog,
                           d.dateOk.toString(Qt::ISODate),
                           d.dateDo.toString(Qt::ISODate),
                           d.dateAneks.toString(Qt::ISODate),
                           QString::number(d.rent),
                           QStringLiteral("%1%2%3").arg(d.isDds).arg(d.isOlix).arg(d.isRej),
                           QString::number(d.partidL),
                           QString::number(d.codeGL),
                           QString::number(d.objId),
                           QString::number(t->modifyLevel),
                           QStringLiteral("%1 %2 %3").arg(d.isVal).arg(d.val).arg(d.valRent),
                           d.reqIn}
            .join(u'|')
            .toStdString();
    }
    int parts() { return f->count("select count(*) from Part"); }
    // The person's interest partidas of the kind numbered 1 .. last.
    void seedInterestPartidas(int last) {
        // Ids from 20001 onward on account 102, PAR 12, kind 12, for customer 3. These are
        // interest partidas already held, so an edit or annex has to number the next one.
        for (int rid = 1; rid <= last; ++rid)
            f->desk->exec(
                QStringLiteral("insert into Part (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, "
                               "CUST_ID) values (:id, 102, '00', '12', 12, '000003', :rid, '99', 3)"),
                {{QStringLiteral("id"), 20000 + rid}, {QStringLiteral("rid"), rid}});
    }
    // Valid edit input for the fixture's contract: a lower-case number, the same dates, a rent of
    // 150.456, and the interest box ticked.
    static TDogRentEditInput editInput() {
        TDogRentEditInput in;
        in.number = u("нд-15/2026");
        in.dateFrom = QStringLiteral("01.03.2026");
        in.dateTo = QStringLiteral("28.02.2027");
        in.rent = 150.456;
        in.reqIn = QStringLiteral("94-00-13");
        in.reqDate = QStringLiteral("21.02.2026");
        in.isOlix = true;
        return in;
    }
    // Annex input with a lower-case number and a request number padded with spaces, which Aneksi
    // stores trimmed as 7.
    static TDogRentAnnexInput annexInput(const QDate& date, double rent = 200) {
        TDogRentAnnexInput in;
        in.number = u("нд-15/2026 а");
        in.dateTo = QStringLiteral("28.02.2027");
        in.rent = rent;
        in.annexDate = date;
        in.reqIn = QStringLiteral(" 7 ");
        in.reqDate = QStringLiteral("01.06.2026");
        in.isOlix = true;
        return in;
    }
    // Loads new rules for every call, so each edit starts from the row as it is stored.
    bool edit(const TDogRentEditInput& in) {
        TDogRentEditRules rules(id);
        EXPECT_TRUE(rules.Load());
        return rules.Save(in);
    }
    // The contract's terms rows: "RID|N_DOG|DATE_ANEKS|RENT|REQ_IN" each.
    QStringList aneksi() {
        QStringList out;
        for (const AneksiRow& r : ReadAneksi(id))
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(r.rid)
                       .arg(r.nDog, r.dateAneks.toString(QStringLiteral("dd.MM.yyyy")))
                       .arg(r.rent)
                       .arg(r.reqIn);
        return out;
    }

    ui::ScopedRecordingUi rec;
    std::unique_ptr<RentFixture> f;
    int id = 0;
};

// ---------------------------------------------------------------- edit

TEST_F(DogRentLifeTest, EditRefusalsWriteNothing) {
    struct Case {
        const char* name;
        double rent;
        const char* from;
        const char* to;
        const char* message;
    };
    // Each refusal shows exactly one message and leaves row() as it was. An empty end and 31
    // February get the same bad-dates message as a start after the end.
    const Case cases[] = {
        {"negative rent", -0.01, "01.03.2026", "28.02.2027", "Въведете размера на месечния наем"},
        {"start after end", 10, "01.03.2027", "28.02.2027", "Виж оправи датите: от дата.. до дата.."},
        {"empty end", 10, "01.03.2026", "", "Виж оправи датите: от дата.. до дата.."},
        {"no calendar day", 10, "31.02.2026", "28.02.2027", "Виж оправи датите: от дата.. до дата.."},
    };
    const std::string before = row();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->messages.clear();
        TDogRentEditInput in = editInput();
        in.rent = c.rent;
        in.dateFrom = QString::fromLatin1(c.from);
        in.dateTo = QString::fromLatin1(c.to);
        EXPECT_FALSE(edit(in));
        EXPECT_EQ(rec->texts(), QStringList{u(c.message)});
        EXPECT_EQ(row(), before);
    }
    // No to the confirmation writes nothing either.
    rec->messages.clear();
    // After every check passes, a No to the confirmation still refuses, and only the question is
    // shown.
    rec->answers = {ui::Answer::No};
    EXPECT_FALSE(edit(editInput()));
    EXPECT_EQ(rec->texts(), QStringList{kDogRentEditConfirm});
    EXPECT_EQ(row(), before);
}

TEST_F(DogRentLifeTest, EditSavesTheTermsAndRaisesModifyLevel) {
    TDogRentEditInput in = editInput();
    // The number is stored upper-cased with its trailing space kept: "нд-16 " becomes "НД-16 ".
    in.number = u("нд-16 ");
    in.rent = 0;  // a rent of 0 is accepted
    // With no annex, the new start also becomes the annex date, so both read 2026-03-15.
    in.dateFrom = QStringLiteral("15.03.2026");
    in.isRej = true;
    in.docNum1 = QStringLiteral("D1");
    in.staticTrash = 12.5;
    ASSERT_TRUE(edit(in));
    EXPECT_EQ(rec->texts(), (QStringList{kDogRentEditConfirm, kDogRentEditDone}));
    const int partidL = number("select PARTIDL from DogRent where ID = :id");
    // The flags 011 mean VAT 0, interest 1 and isRej 1. CODE_GL 702 and object 7 come from the
    // conclusion. MODIFYLEVEL becomes 1, the currency is reset to 0 BGL 0 because the input has
    // none, and REQ_IN takes the typed 94-00-13.
    EXPECT_EQ(row(), (u("НД-16 |2026-03-15|2027-02-28|2026-03-15|0|011|") + QString::number(partidL) +
                      u("|702|7|1|0 BGL 0|94-00-13"))
                         .toStdString());
    const std::optional<DogRentTerms> t = ReadDogRentTerms(id);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->row.reqDate, QStringLiteral("21.02.2026"));
    EXPECT_EQ(t->row.reqYear, WorkYear);
    EXPECT_EQ(t->row.docNum1, QStringLiteral("D1"));
    EXPECT_DOUBLE_EQ(t->row.staticTrash, 12.5);
    EXPECT_EQ(t->row.lastUser, 5);
    EXPECT_EQ(number("select count(*) from DogRent where ID = :id and LASTDATE is not null"), 1);
    // What the edit never writes stays.
    EXPECT_EQ(text("select OBJ_ID || '|' || CODENAEM || '|' || CUST_ID || '|' || CODEANSR || '|' || "
                   "CODE_GR || '|' || MONTHPAY || '|' || ISVALID || ISEND from DogRent where ID = :id"),
              QStringLiteral("7|5|3|101|701|1|10"));
    EXPECT_GT(partidL, 0);
    // The second save raises the level again and keeps the partida.
    ASSERT_TRUE(edit(in));
    // MODIFYLEVEL counts the saves: 2 after the second.
    EXPECT_EQ(number("select MODIFYLEVEL from DogRent where ID = :id"), 2);
    EXPECT_EQ(number("select PARTIDL from DogRent where ID = :id"), partidL);
}

TEST_F(DogRentLifeTest, EditStartDateAndAnnexDate) {
    struct Case {
        const char* name;
        const char* storedAnnex;  // null: no annex
        const char* typedStart;
        const char* dateOk;
        const char* dateAneks;
    };
    // A concluded contract's annex date equals its start. The first case leaves it that way, and
    // the start stays editable. The second case moves DATE_ANEKS to 2026-06-01, after which
    // StartDateEditable is false and a typed start is ignored.
    const Case cases[] = {
        {"no annex: the start moves both", nullptr, "10.03.2026", "2026-03-10", "2026-03-10"},
        {"after an annex both stay", "2026-06-01", "10.03.2026", "2026-03-01", "2026-06-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (c.storedAnnex)
            f->desk->exec(
                QStringLiteral("update DogRent set DATE_ANEKS = :d where ID = :id"),
                {{QStringLiteral("d"), QDate::fromString(QString::fromLatin1(c.storedAnnex), Qt::ISODate)},
                 {QStringLiteral("id"), id}});
        TDogRentEditRules rules(id);
        ASSERT_TRUE(rules.Load());
        EXPECT_EQ(rules.StartDateEditable(), c.storedAnnex == nullptr);
        TDogRentEditInput in = editInput();
        in.dateFrom = QString::fromLatin1(c.typedStart);
        ASSERT_TRUE(rules.Save(in));
        const std::optional<DogRentTerms> t = ReadDogRentTerms(id);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->row.dateOk.toString(Qt::ISODate), QString::fromLatin1(c.dateOk));
        EXPECT_EQ(t->row.dateAneks.toString(Qt::ISODate), QString::fromLatin1(c.dateAneks));
    }
}

TEST_F(DogRentLifeTest, EditFlagsVatAndCurrency) {
    struct Case {
        const char* name;
        int vatRegistered;
        bool dds;
        const char* val;
        double valRent;
        int isDds;
        const char* currency;  // ISVAL VAL VALRENT
    };
    // Before each case, the contract is set to VAT, EUR and 10. VAT survives only when RIsDDS
    // marks the institution as registered. An empty or BGL currency clears ISVAL and VALRENT,
    // while a foreign currency keeps the typed amount.
    const Case cases[] = {
        {"VAT cleared without registration", 0, true, "", 0, 0, "0 BGL 0"},
        {"VAT kept with registration", 1, true, "BGL", 0, 1, "0 BGL 0"},
        {"a foreign currency", 0, false, "USD", 61.5, 0, "1 USD 61.5"},
        {"currency cancelled", 0, false, "BGL", 0, 0, "0 BGL 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The update has no where clause, which is fine because the fixture holds only this one
        // contract.
        f->exec("update DogRent set ISDDS = 1, ISVAL = 1, VAL = 'EUR', VALRENT = 10");
        InstitutionConfig.RIsDDS = c.vatRegistered;
        TDogRentEditInput in = editInput();
        in.isDds = c.dds;
        in.val = QString::fromLatin1(c.val);
        in.valRent = c.valRent;
        ASSERT_TRUE(edit(in));
        const std::optional<DogRentTerms> t = ReadDogRentTerms(id);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->row.isDds, c.isDds);
        EXPECT_EQ(QStringLiteral("%1 %2 %3").arg(t->row.isVal).arg(t->row.val).arg(t->row.valRent),
                  QString::fromLatin1(c.currency));
    }
}

TEST_F(DogRentLifeTest, EditInterestPartida) {
    struct Case {
        const char* name;
        bool concludedWithInterest;
        const char* setup;  // run before the edit
        bool ticked;
        bool made;
        int codeGl;
        int isOlix;
    };
    // made says whether a new interest partida appears; codeGl and isOlix are the stored CODE_GL
    // and ISOLIX after the save. Kind 5's settings give CODE_GL 702 even when its PL is 0. Setting
    // the kind to 7 leaves 702 from the conclusion in place but clears ISOLIX.
    const Case cases[] = {
        {"made when missing", false, nullptr, true, true, 702, 1},
        {"not made when not ticked", false, nullptr, false, false, 702, 0},
        {"already present: kept", true, nullptr, true, false, 702, 1},
        {"incomplete settings: none, CODE_GL still taken", false,
         "update VIDNA set PL = 0 where CODE = 5; update DogRent set CODE_GL = 0", true, false, 702, 1},
        {"kind without interest: box cleared", false, "update DogRent set CODENAEM = 7", true, false, 702, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.concludedWithInterest);
        if (c.setup) {
            // A setup holds several statements joined by "; ", which are run one by one.
            for (const QString& sql : QString::fromUtf8(c.setup).split(QStringLiteral("; ")))
                f->desk->exec(sql);
        }
        const int before = number("select PARTIDL from DogRent where ID = :id");
        const int partsBefore = parts();
        TDogRentEditInput in = editInput();
        in.isOlix = c.ticked;
        ASSERT_TRUE(edit(in));
        const int after = number("select PARTIDL from DogRent where ID = :id");
        EXPECT_EQ(number("select CODE_GL from DogRent where ID = :id"), c.codeGl);
        if (c.made) {
            ASSERT_GT(after, 0);
            EXPECT_EQ(parts(), partsBefore + 1);
            // The partida is named from the number as typed in the edit, in lower case, while the
            // contract stores the number upper-cased.
            EXPECT_EQ(f->desk
                          ->scalar(QStringLiteral("select CODEANS || '|' || RID || '|' || NUM || '|' || NAME "
                                                  "from Part where ID = :p"),
                                   {{QStringLiteral("p"), after}})
                          .toString(),
                      u("102|1|01|ИВАН ПЕТРОВ лихви по дог.нд-15/2026"));
            EXPECT_EQ(f->desk
                          ->scalar(QStringLiteral("select count(*) from Party where PART_ID = :p"),
                                   {{QStringLiteral("p"), after}})
                          .toInt(),
                      1);
        } else {
            EXPECT_EQ(after, before);
            EXPECT_EQ(parts(), partsBefore);
        }
        EXPECT_EQ(number("select ISOLIX from DogRent where ID = :id"), c.isOlix);
    }
}

TEST_F(DogRentLifeTest, EditMakesOneInterestPartidaForTwoSavesAndTwoDesks) {
    fresh(false);
    // Two forms opened before either saved, and the first saved twice.
    TDogRentEditRules first(id), second(id);
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(second.Load());
    ASSERT_TRUE(first.Save(editInput()));
    const int partidL = number("select PARTIDL from DogRent where ID = :id");
    ASSERT_GT(partidL, 0);
    // After a successful save, Kept() holds the new partida.
    EXPECT_EQ(first.Kept().row.partidL, partidL);
    ASSERT_TRUE(first.Save(editInput()));
    ASSERT_TRUE(second.Save(editInput()));
    EXPECT_EQ(number("select PARTIDL from DogRent where ID = :id"), partidL);
    EXPECT_EQ(parts(), 2);
}

TEST_F(DogRentLifeTest, EditThe100thInterestPartidaIsRefused) {
    struct Case {
        int existing;
        bool saved;
        const char* num;
    };
    // With 98 interest partidas the new one is the 99th, with NUM "99". With 99 already there, the
    // edit is refused with the 99-partidas message and nothing changes.
    for (const Case& c : {Case{98, true, "99"}, Case{99, false, ""}}) {
        SCOPED_TRACE(c.existing);
        fresh(false);
        seedInterestPartidas(c.existing);
        const std::string before = row();
        const int partsBefore = parts();
        EXPECT_EQ(edit(editInput()), c.saved);
        if (c.saved) {
            EXPECT_EQ(f->desk
                          ->scalar(QStringLiteral("select NUM from Part where ID = (select PARTIDL from "
                                                  "DogRent where ID = :id)"),
                                   {{QStringLiteral("id"), id}})
                          .toString(),
                      QString::fromLatin1(c.num));
        } else {
            EXPECT_EQ(rec->lastText(), kDogRent99Partidas);
            EXPECT_EQ(row(), before);
            EXPECT_EQ(parts(), partsBefore);
        }
    }
}

TEST_F(DogRentLifeTest, EditFailureInsideTheSaveLeavesContractAndPartidas) {
    fresh(false);
    const std::string before = row();
    TDogRentEditRules rules(id);
    ASSERT_TRUE(rules.Load());
    // The throw fails the save of an interest-ticked edit: no interest partida remains, Part keeps
    // 1 row, and Kept() still holds PARTIDL 0.
    rules.onSaving = [] { throw RuleError(QStringLiteral("изкуствена грешка")); };
    EXPECT_FALSE(rules.Save(editInput()));
    EXPECT_EQ(row(), before);
    EXPECT_EQ(parts(), 1);
    EXPECT_EQ(rules.Kept().row.partidL, 0);
}

TEST_F(DogRentLifeTest, ObjectChangeTouchesOnlyTheObject) {
    f->exec("insert into MOBJ (ID, OBJ_N, NAME, ISBUSY) values (8, '8', 'Склад', 0)");
    const std::string before = row();
    TDogRentEditRules rules(id);
    ASSERT_TRUE(rules.Load());
    EXPECT_FALSE(rules.ChangeObject(7));  // the same object: nothing written
    EXPECT_EQ(row(), before);
    ASSERT_TRUE(rules.ChangeObject(8));
    EXPECT_EQ(rules.Kept().row.objId, 8);
    QString expected = QString::fromStdString(before);
    // Only OBJ_ID changes. MODIFYLEVEL stays at 0, so an object change does not count as an edit.
    expected.replace(QStringLiteral("|702|7|0|"), QStringLiteral("|702|8|0|"));
    EXPECT_EQ(row(), expected.toStdString());
    // Object 7's ISBUSY is read as the tens digit and object 8's as the units, so 10 means 7 is
    // still busy and 8 is not marked.
    EXPECT_EQ(f->count("select ISBUSY * 10 + (select ISBUSY from MOBJ where ID = 8) from MOBJ where ID = 7"),
              10);
}

TEST_F(DogRentLifeTest, CheckOfTheInterestPartida) {
    const QString valid = u("Лихвената сметка по договора е валидна!");
    const QString reset =
        u("Лихвената сметка по договора е занулена! Натиснете бутон \"Добре\" за образуване на нова лихвена "
          "сметка");
    TDogRentEditRules rules(id);
    ASSERT_TRUE(rules.Load());
    const int old = rules.Kept().row.partidL;
    ASSERT_GT(old, 0);
    // With false, the check only says that interest is not ticked. With true and an intact balance
    // row, it reports the partida as valid and writes nothing.
    rules.CheckInterestPartida(false);
    rules.CheckInterestPartida(true);
    EXPECT_EQ(
        rec->texts(),
        (QStringList{u("По този договор не сте маркирали да се начисляват лихви за просрочени вземания!"),
                     valid}));
    EXPECT_EQ(number("select PARTIDL from DogRent where ID = :id"), old);

    // The partida's balance row has vanished: the check resets it and the next save makes a new one.
    f->desk->exec(QStringLiteral("delete from Party where PART_ID = :p"), {{QStringLiteral("p"), old}});
    rec->messages.clear();
    rules.CheckInterestPartida(true);
    EXPECT_EQ(rec->texts(), QStringList{reset});
    // The check itself writes PARTIDL 0 to the contract.
    EXPECT_EQ(number("select PARTIDL from DogRent where ID = :id"), 0);
    rec->messages.clear();
    // A second check now finds no partida and asks for a save to make one.
    rules.CheckInterestPartida(true);
    EXPECT_EQ(rec->texts(), QStringList{u("Натиснете бутон \"Добре\" за да образувате лихвена сметка! Ако "
                                          "сте извършили това действие затворете тази форма!")});
    ASSERT_TRUE(rules.Save(editInput()));
    const int made = number("select PARTIDL from DogRent where ID = :id");
    EXPECT_GT(made, 0);
    EXPECT_NE(made, old);
    // The old Part row still holds RID 1, so the new partida takes RID 2.
    EXPECT_EQ(
        f->desk->scalar(QStringLiteral("select RID from Part where ID = :p"), {{QStringLiteral("p"), made}})
            .toInt(),
        2);
}

// ---------------------------------------------------------------- annexes

TEST_F(DogRentLifeTest, AnnexesKeepTheHistoryOfTerms) {
    // The first annex writes two Aneksi rows: RID 0 with the terms held before (number, annex
    // date, rent 120.46) and RID 1 with the annex's own terms. Both rows take the annex's trimmed
    // request number, 7.
    TDogRentAnnexRules rules(id);
    ASSERT_TRUE(rules.Load());
    ASSERT_TRUE(rules.Save(annexInput(QDate(2026, 6, 1))));
    EXPECT_EQ(rec->texts(), (QStringList{kDogRentAnnexConfirm, kDogRentAnnexDone}));
    EXPECT_EQ(aneksi(),
              (QStringList{u("0|НД-15/2026|01.03.2026|120.46|7"), u("1|нд-15/2026 а|01.06.2026|200|7")}));
    // The contract takes the new terms; the request data stays.
    EXPECT_EQ(row(), (u("НД-15/2026 А|2026-03-01|2027-02-28|2026-06-01|200|010|") +
                      QString::number(number("select PARTIDL from DogRent where ID = :id")) +
                      u("|702|7|1|0 BGL 0|94-00-12"))
                         .toStdString());
    // The contract stores the number upper-cased while Aneksi keeps it as typed; REQ_IN on the
    // contract stays 94-00-12. Kept() follows the saved annex date.
    EXPECT_EQ(rules.Kept().row.dateAneks, QDate(2026, 6, 1));

    // The second annex adds one row and compares with the first annex's date.
    rec->messages.clear();
    ASSERT_TRUE(rules.Save(annexInput(QDate(2026, 9, 1), 210)));
    EXPECT_EQ(rec->texts(), (QStringList{kDogRentAnnexConfirm, kDogRentAnnexDone}));
    EXPECT_EQ(aneksi().size(), 3);
    EXPECT_EQ(aneksi().last(), u("2|нд-15/2026 а|01.09.2026|210|7"));
    // MODIFYLEVEL rises once per annex, so it is 2 after the second.
    EXPECT_EQ(number("select MODIFYLEVEL from DogRent where ID = :id"), 2);

    // Every row but RID 0 removed: the next annex writes another RID 0 with the current terms.
    for (const AneksiRow& r : ReadAneksi(id)) {
        if (r.rid > 0) {
            // Remove takes the Aneksi row's own id, not its RID.
            ASSERT_TRUE(rules.Remove(r.id));
        }
    }
    EXPECT_EQ(aneksi().size(), 1);
    EXPECT_EQ(number("select RENT from DogRent where ID = :id"), 210);  // the contract keeps its terms
    // The new RID 0 row captures the contract as it stands, rent 210 from 01.09.2026, and the new
    // annex becomes RID 1.
    ASSERT_TRUE(rules.Save(annexInput(QDate(2026, 10, 1), 220)));
    EXPECT_EQ(aneksi(),
              (QStringList{u("0|НД-15/2026|01.03.2026|120.46|7"), u("0|НД-15/2026 А|01.09.2026|210|7"),
                           u("1|нд-15/2026 а|01.10.2026|220|7")}));
}

TEST_F(DogRentLifeTest, AnnexChecks) {
    struct Case {
        const char* name;
        double rent;
        const char* to;
        QDate date;
        std::deque<ui::Answer> answers;
        bool saved;
        QStringList texts;
    };
    // The earlier-date question ends with the contract's start date, 01.03.2026.
    const QString earlier = kDogRentAnnexEarlier + u("01.03.2026");
    // Unlike the edit, an annex refuses a rent of 0. An annex dated on the end date is accepted,
    // and one a day later is refused with the end date in the message. A date before the start
    // asks first, and only Yes goes on to the confirmation.
    const Case cases[] = {
        {"rent 0", 0, "28.02.2027", QDate(2026, 6, 1), {}, false, {kDogRentAnnexBadRent}},
        {"end before start", 10, "28.02.2026", QDate(2026, 6, 1), {}, false, {kDogRentBadDates}},
        {"no annex date", 10, "28.02.2027", QDate(), {}, false, {u("Невалидна дата на анекс")}},
        {"on the end date",
         10,
         "28.02.2027",
         QDate(2027, 2, 28),
         {},
         true,
         {kDogRentAnnexConfirm, kDogRentAnnexDone}},
        {"a day after the end",
         10,
         "28.02.2027",
         QDate(2027, 3, 1),
         {},
         false,
         {kDogRentAnnexAfterEnd + u("28.02.2027")}},
        {"earlier, No", 10, "28.02.2027", QDate(2026, 2, 1), {ui::Answer::No}, false, {earlier}},
        {"earlier, Cancel", 10, "28.02.2027", QDate(2026, 2, 1), {ui::Answer::Cancel}, false, {earlier}},
        {"earlier, Yes",
         10,
         "28.02.2027",
         QDate(2026, 2, 1),
         {ui::Answer::Yes},
         true,
         {earlier, kDogRentAnnexConfirm, kDogRentAnnexDone}},
        {"not confirmed",
         10,
         "28.02.2027",
         QDate(2026, 6, 1),
         {ui::Answer::No},
         false,
         {kDogRentAnnexConfirm}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const std::string before = row();
        rec->answers = c.answers;
        TDogRentAnnexRules rules(id);
        ASSERT_TRUE(rules.Load());
        TDogRentAnnexInput in = annexInput(c.date, c.rent);
        in.dateTo = QString::fromLatin1(c.to);
        EXPECT_EQ(rules.Save(in), c.saved);
        EXPECT_EQ(rec->texts(), c.texts);
        if (!c.saved) {
            EXPECT_EQ(row(), before);
            EXPECT_TRUE(aneksi().isEmpty());
        } else {
            // A saved first annex gives the RID 0 and RID 1 rows.
            EXPECT_EQ(aneksi().size(), 2);
        }
    }
}

TEST_F(DogRentLifeTest, AnnexInterestPartidaOnceAndAFailureLeavesNothing) {
    fresh(false);
    TDogRentAnnexRules rules(id);
    ASSERT_TRUE(rules.Load());
    // The throw comes during an interest-ticked save on a contract with no interest partida.
    // Afterwards there is no partida, no Aneksi row, and the contract is unchanged.
    rules.onSaving = [] { throw RuleError(QStringLiteral("изкуствена грешка")); };
    const std::string before = row();
    EXPECT_FALSE(rules.Save(annexInput(QDate(2026, 6, 1))));
    EXPECT_EQ(row(), before);
    EXPECT_EQ(parts(), 1);
    EXPECT_TRUE(aneksi().isEmpty());

    // Without the hook, the first annex makes the interest partida and the second reuses it, so
    // Part holds 2 rows.
    rules.onSaving = nullptr;
    ASSERT_TRUE(rules.Save(annexInput(QDate(2026, 6, 1))));
    const int partidL = number("select PARTIDL from DogRent where ID = :id");
    EXPECT_GT(partidL, 0);
    ASSERT_TRUE(rules.Save(annexInput(QDate(2026, 7, 1))));
    EXPECT_EQ(number("select PARTIDL from DogRent where ID = :id"), partidL);
    EXPECT_EQ(parts(), 2);

    // The 100th interest partida refuses the whole annex.
    fresh(false);
    // 99 interest partidas already exist, so a 100th would be needed and the whole annex is
    // refused.
    seedInterestPartidas(99);
    const std::string stored = row();
    TDogRentAnnexRules full(id);
    ASSERT_TRUE(full.Load());
    EXPECT_FALSE(full.Save(annexInput(QDate(2026, 6, 1))));
    EXPECT_EQ(rec->lastText(), kDogRent99Partidas);
    EXPECT_EQ(row(), stored);
    EXPECT_TRUE(aneksi().isEmpty());
}

TEST_F(DogRentLifeTest, AnnexRemovalNeedsTheDeleteRight) {
    TDogRentAnnexRules rules(id);
    ASSERT_TRUE(rules.Load());
    ASSERT_TRUE(rules.Save(annexInput(QDate(2026, 6, 1))));
    const int first = ReadAneksi(id).front().id;
    rec->messages.clear();
    rec->answers = {ui::Answer::No};
    // Remove asks first, and No keeps the row.
    EXPECT_FALSE(rules.Remove(first));
    f->exec("update Empl set CANDELETE = 0 where ID = 5");
    // Without CANDELETE the question is still asked, and then the removal is refused with its own
    // message.
    EXPECT_FALSE(rules.Remove(first));
    EXPECT_EQ(rec->texts(), (QStringList{kDogRentAnnexRemove, kDogRentAnnexRemove, kDogRentAnnexNoDelete}));
    EXPECT_EQ(aneksi().size(), 2);
    f->exec("update Empl set CANDELETE = 1 where ID = 5");
    EXPECT_TRUE(rules.Remove(first));  // the RID 0 row may go too
    EXPECT_EQ(aneksi(), QStringList{u("1|нд-15/2026 а|01.06.2026|200|7")});
}

// ---------------------------------------------------------------- windows

TEST_F(DogRentLifeTest, NewUserEditsTheRentAndSaves) {
    // With VAT registration off, the VAT box is disabled.
    InstitutionConfig.RIsDDS = 0;
    // The local f, which is the window, hides the fixture member f in this test; value() and
    // number() still read through the member.
    TfrmEdDogRentF f(id);
    ASSERT_TRUE(f.Fill());
    EXPECT_EQ(testsupport::CheckWindow(f, QStringLiteral("contract_edit")), QStringList());
    EXPECT_EQ(f.Ndog->text(), u("НД-15/2026"));
    EXPECT_EQ(f.dblV->currentText(), u("Наем"));
    // The kind is shown but cannot be changed; the start can, because the contract has no annex.
    EXPECT_FALSE(f.dblV->isEnabled());
    EXPECT_TRUE(f.fromDate->isEnabled());
    EXPECT_TRUE(f.cbIsOlix->isChecked());
    EXPECT_FALSE(f.cbIsDds->isEnabled());
    EXPECT_TRUE(f.ReCust->toPlainText().startsWith(u("ИВАН ПЕТРОВ")));

    // The rent typed over, then "Добре" and Yes to the confirmation.
    f.mRent->setFocus();
    f.mRent->selectAll();
    // The old value is selected and the new one typed through key events, as a user would.
    testsupport::typeText(f.mRent, QStringLiteral("135"));
    f.RecBtn->click();
    EXPECT_EQ(rec->texts(), (QStringList{kDogRentEditConfirm, kDogRentEditDone}));
    EXPECT_DOUBLE_EQ(value("select RENT from DogRent where ID = :id").toDouble(), 135);
    EXPECT_EQ(number("select MODIFYLEVEL from DogRent where ID = :id"), 1);
    EXPECT_TRUE(f.isVisible());  // the form stays open

    // The kind has no template here: the print says so.
    f.PrnBtn->click();
    EXPECT_TRUE(rec->lastText().startsWith(u("Липсва файл ")));
    f.reject();
}

TEST_F(DogRentLifeTest, NewUserRecordsAnAnnexAndRemovesIt) {
    // The stored annex date now differs from the start, so the window locks the start date.
    f->exec("update DogRent set DATE_ANEKS = '2026-06-01'");
    TfrmAneksDogRentF w(id);
    ASSERT_TRUE(w.Fill());
    EXPECT_FALSE(w.fromDate->isEnabled());
    EXPECT_TRUE(w.edtReq_in->text().isEmpty());
    w.Date_Aneks->setDate(QDate(2026, 7, 1));
    w.mRent->setValue(180);
    w.edtReq_in->setText(QStringLiteral("12"));
    EXPECT_EQ(testsupport::CheckWindow(w, QStringLiteral("contract_annex")), QStringList());
    w.RecBtn->click();
    EXPECT_EQ(rec->texts(), (QStringList{kDogRentAnnexConfirm, kDogRentAnnexDone}));
    // The save fills the grid with the RID 0 and RID 1 rows; column 0 shows the RID.
    ASSERT_EQ(w.DBGridEh1->rows().rowCount(), 2);
    EXPECT_EQ(w.DBGridEh1->rows().text(1, 0), QStringLiteral("1"));
    EXPECT_EQ(w.DBGridEh1->rows().text(1, 6), u("[Не]"));
    EXPECT_EQ(w.DBGridEh1->rows().text(1, 7), u("[Да]"));
    EXPECT_EQ(w.rules().Kept().row.dateAneks, QDate(2026, 7, 1));

    // The second row removed from the list.
    w.DBGridEh1->setCurrentIndex(w.DBGridEh1->model()->index(1, 0));
    // BitBtn2 removes the current row, here RID 1.
    w.BitBtn2->click();
    EXPECT_EQ(w.DBGridEh1->rows().rowCount(), 1);
    // The remaining RID 0 row took the stored annex date 01.06.2026 and the window's request
    // number 12.
    EXPECT_EQ(aneksi(), QStringList{u("0|НД-15/2026|01.06.2026|120.46|12")});
    w.reject();
}

}  // namespace
