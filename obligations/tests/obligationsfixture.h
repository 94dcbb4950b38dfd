/*
 * Prepares a desk database for obligation tests. It empties the kinds of obligation and adds kinds
 * of partida 1 ("03") and 2 ("04"). It adds two partida accounts under 4119 tied to those kinds,
 * two revenue accounts and a cash account, and gives the employee modify and delete rights.
 * addKind writes the account codes kept in the fields into each new kind, so SetUp must run before
 * any kind is added. count and text each read one scalar through the desk.
 */
#pragma once
// A desk with the accounts a kind of obligation may use, two kinds of partida and an employee with
// every right.

#include "foundation/data/employee.h"
#include "foundation/tests/desktest.h"

namespace obligationstest {

class ObligationsTest : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        // Emptied so that each test sees only the kinds it adds itself.
        exec(QStringLiteral("delete from VidTax"));
        exec(QStringLiteral("insert into KindPart (ID, NUM, NAME) values (1, '03', 'Такси')"));
        exec(QStringLiteral("insert into KindPart (ID, NUM, NAME) values (2, '04', 'Лихви по такси')"));
        ar = partidaAccount(QStringLiteral("4119"), QStringLiteral("01"), QStringLiteral("Вземания по такси"),
                            2, 1);
        al = partidaAccount(QStringLiteral("4119"), QStringLiteral("02"), QStringLiteral("Лихви по такси"), 2,
                            2);
        ar7 = addAccount(QStringLiteral("7041"), QString(), QStringLiteral("Приходи от такси"), 0);
        al7 = addAccount(QStringLiteral("7043"), QString(), QStringLiteral("Приходи от лихви"), 0);
        // These BIN and BINPAR values come back on the partidas opened on these accounts, for
        // example 5100 and 24 on a receivable partida.
        exec(QStringLiteral("update Ans set BIN = '5100', BINPAR = '24' where CODE = :c"),
             {{QStringLiteral("c"), ar}});
        exec(QStringLiteral("update Ans set BIN = '5200', BINPAR = '28' where CODE = :c"),
             {{QStringLiteral("c"), al}});
        plain = addAccount(QStringLiteral("5011"), QString(), QStringLiteral("Каса"), 1);
        EmplRights = TEmplRights{};
        EmplRights.CanModify = 1;
        EmplRights.CanDelete = 1;
    }
    void TearDown() override {
        // EmplRights is global; resetting it keeps one test's rights from reaching the next.
        EmplRights = TEmplRights{};
        DeskTest::TearDown();
    }

    // Adds the account, ties it to the given kind of partida, marks it ISAUTOGEN and returns its
    // code.
    int partidaAccount(const QString& sins, const QString& sub, const QString& name, int har, int part) {
        const int code = addAccount(sins, sub, name, har);
        exec(QStringLiteral("update Ans set PARTID = :p, ISAUTOGEN = 1 where CODE = :c"),
             {{QStringLiteral("p"), part}, {QStringLiteral("c"), code}});
        return code;
    }
    // A kind of register type 1 written straight into the table; interest when hasL.
    void addKind(int code, const QString& name, bool hasL, bool trash = false) {
        // Without interest, the interest account, its kind of partida and its revenue account are
        // written as 0; PR, HASDDS and REGTYPE are always 1.
        exec(QStringLiteral(
                 "insert into VidTax (CODE, NAME, AR, PR, AL, PL, AR7, AL7, HASL, HASDDS, REGTYPE, "
                 "ISTRASH) values (:code, :name, :ar, 1, :al, :pl, :ar7, :al7, :hasl, 1, 1, :trash)"),
             {{QStringLiteral("code"), code},
              {QStringLiteral("name"), name},
              {QStringLiteral("ar"), ar},
              {QStringLiteral("al"), hasL ? al : 0},
              {QStringLiteral("pl"), hasL ? 2 : 0},
              {QStringLiteral("ar7"), ar7},
              {QStringLiteral("al7"), hasL ? al7 : 0},
              {QStringLiteral("hasl"), hasL ? 1 : 0},
              {QStringLiteral("trash"), trash ? 1 : 0}});
    }
    int count(const QString& sql, testsupport::Params params = {}) {
        return desk->scalar(sql, params).toInt();
    }
    QString text(const QString& sql, testsupport::Params params = {}) {
        return desk->scalar(sql, params).toString();
    }

    int ar = 0, al = 0, ar7 = 0, al7 = 0, plain = 0;
};

}  // namespace obligationstest
