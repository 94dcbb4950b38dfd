// The entry forms of the persons register worked from the keyboard alone: Enter moves from
// field to field and, once the focus reaches "Добре", saves.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "persons/frmklif.h"
#include "persons/frmoregf.h"
#include "persons/frmrefregisters.h"
#include "persons/tests/personsfixture.h"
#include "tests/support/keyboard.h"

using namespace personstest;

namespace {

class KeyboardTest : public PersonsTest {
  protected:
    void SetUp() override {
        PersonsTest::SetUp();
        savedConfig_ = InstitutionConfig;
        // New persons start in the institution's settlement.
        InstitutionConfig.RREgionCode = QStringLiteral("16");
        InstitutionConfig.RNasmeCode = QStringLiteral("56784");
        TBanks = TBanksRec{};
    }
    void TearDown() override {
        InstitutionConfig = savedConfig_;
        TBanks = TBanksRec{};
        PersonsTest::TearDown();
    }

  private:
    TOnr savedConfig_;
};

TEST_F(KeyboardTest, EnterWalksEachFormToDobreAndSaves) {
    const int firm = addPerson(QStringLiteral("ТЕХНО ЕООД"), QString(), kBul1, kCustFirm, 1);
    struct Case {
        const char* form;
        std::function<void()> open;
        QStringList keys;  // typed into the focused field, each followed by Enter
        QString check;     // one value of the saved row, found by :p
        fb::Value p;
        QString expected;
    };
    const Case cases[] = {
        {"kind of business entity",
         [] { ShowAddEntityKind(0); },
         {QStringLiteral("еад"), QStringLiteral("Еднолично акционерно дружество")},
         QStringLiteral("select F_INI || '/' || NAME from T_rvid where ID = :p"),
         3,
         QStringLiteral("ЕАД/Еднолично акционерно дружество")},
        {"bank",
         [] { ShowAddBank(); },
         {QStringLiteral("Банка ДСК"), QStringLiteral("София"), QStringLiteral("STSABGSF"),
          QStringLiteral("BG11STSA93000012345678"), QStringLiteral("12")},
         QStringLiteral("select BANK || '/' || IBAN || '/' || PAYCODE from BANKS where BIC = :p"),
         QStringLiteral("STSABGSF"),
         QStringLiteral("Банка ДСК/BG11STSA93000012345678/12")},
        {"representative",
         [firm] { ShowAddRepresentative(firm, 0); },
         // The kind of representative is chosen by typing its first letter: "Прокурист".
         {kEgn3, QStringLiteral("Иван Колев"), QStringLiteral("Пловдив"), QStringLiteral("ул. Първа 1"),
          QStringLiteral("0888 111"), QStringLiteral("П")},
         QStringLiteral("select NAME || '/' || EGN || '/' || PVID from OREG where CUST_ID = :p"),
         firm,
         QStringLiteral("Иван Колев/") + kEgn3 + QStringLiteral("/4")},
        {"person",
         [] { ShowAddPerson(0, QString()); },
         // Kind, EGN, BULSTAT, name, region, settlement, address, MOL; then past "Допълнителни данни".
         {QString(), kEgn1, QString(), QStringLiteral("иван петров иванов"), QString(), QString(),
          QStringLiteral("ул. Роза 5"), QString(), QStringLiteral("\t")},
         QStringLiteral("select NAME || '/' || NASMECODE || '/' || ADDR from CUSTOMERS where EGN = :p"),
         kEgn1,
         QStringLiteral("ИВАН ПЕТРОВ ИВАНОВ/56784/ул. Роза 5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        rec->messages.clear();
        rec->dialogHandlers.push_back([&c](QDialog& d) {
            testsupport::typeIntoFields(d, c.keys);
            EXPECT_EQ(testsupport::focusedButtonText(), QStringLiteral("Добре"));
            testsupport::pressEnter();
            return d.result();
        });
        c.open();
        EXPECT_TRUE(rec->dialogHandlers.empty());
        EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
        EXPECT_EQ(desk->scalar(c.check, {{QStringLiteral("p"), c.p}}).toString(), c.expected);
    }
}

TEST_F(KeyboardTest, EnterOnIzhodLeavesWithoutSaving) {
    rec->dialogHandlers.push_back([](QDialog& d) {
        // The fields filled, Enter onto "Добре", Tab past it, Enter on "Изход".
        testsupport::typeIntoFields(
            d, {QStringLiteral("АД"), QStringLiteral("Акционерно дружество"), QStringLiteral("\t")});
        EXPECT_EQ(testsupport::focusedButtonText(), QStringLiteral("Изход"));
        testsupport::pressEnter();
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    EXPECT_FALSE(ShowAddEntityKind(0));
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_rvid where F_INI = 'АД'")), 0);
}

}  // namespace
