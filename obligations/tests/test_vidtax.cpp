/*
 * Exercises the rules for kinds of obligations kept in VidTax: checking a typed due date against
 * its month and the work year, saving a new or existing kind through TVidTaxRules, deleting one,
 * and the two windows that edit and list kinds. VidTaxTest builds on the obligations fixture,
 * taking from it the datam transactions, the message recorder rec, the desk connection and helpers
 * such as count, text, exec and addKind. A message check reads rec's last text, so steps that need
 * a clean list clear it first, and confirmations are answered by queuing an answer in rec before
 * the call that asks.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <future>
#include <thread>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "obligations/frmvidtax.h"
#include "obligations/tests/obligationsfixture.h"
#include "obligations/vidtax.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "tests/support/keyboard.h"
#include "tests/support/testsupport.h"

namespace {

using obligationstest::ObligationsTest;

// Adds to the fixture a complete new kind, a save through the rules and readers of what a save
// stored.
class VidTaxTest : public ObligationsTest {
  protected:
    // A complete new kind with interest.
    TVidTaxInput kind() const {
        // Every field a new kind needs is filled, so each refusal case can break a rule by
        // changing just one or two of them; with hasL set, the three interest fields are checked
        // as well, as the refusal cases show.
        TVidTaxInput k;
        k.name = QStringLiteral("Такса смет");
        k.ar = ar;
        k.pr = 1;
        k.hasL = 1;
        k.al = al;
        k.pl = 2;
        k.ar7 = ar7;
        k.al7 = al7;
        k.hasDds = 1;
        k.olixMethod = 2;
        return k;
    }
    // Returns what Save returns: the kind's code, or 0 when a rule refused it or the clerk
    // declined. The read transaction is then committed so the rules leave no read transaction open
    // between steps.
    int save(int code, const TVidTaxInput& k) {
        TVidTaxRules rules(datam->trRead, datam->trWrite);
        const int saved = rules.Save(code, k);
        datam->trRead.commitIfActive();
        return saved;
    }
    int kinds() { return count(QStringLiteral("select count(*) from VidTax")); }
    // The stored due dates of the months given, as "yyyy-MM-dd" joined by "|".
    QString dates(int code, std::initializer_list<int> months) {
        QStringList out;
        for (int m : months)
            out << desk->scalar(QStringLiteral("select M%1 from VidTax where CODE = :c").arg(m),
                                {{QStringLiteral("c"), code}})
                       .toDate()
                       .toString(Qt::ISODate);
        return out.join(u'|');
    }
};

// ---------------------------------------------------------------- due dates

TEST(DueDates, EachMonthTakesItsOwnDaysWithFebruaryEndingOnThe28th) {
    // Days of a non-leap year, matching 2026.
    const int lastDay[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE(m);
        const QString mm = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
        QDate d;
        EXPECT_EQ(CheckDueDate(QStringLiteral("01.") + mm + QStringLiteral(".2026"), m, 2026, &d),
                  DueDate::Valid);
        EXPECT_EQ(d, QDate(2026, m, 1));
        EXPECT_EQ(
            CheckDueDate(QStringLiteral("%1.").arg(lastDay[m - 1]) + mm + QStringLiteral(".2026"), m, 2026),
            DueDate::Valid);
        // The same day is outside every other month.
        const int other = m % 12 + 1;
        EXPECT_EQ(CheckDueDate(QStringLiteral("01.") + mm + QStringLiteral(".2026"), other, 2026),
                  DueDate::OutsideMonth);
    }
    struct Case {
        const char* text;
        int month, year;
        DueDate expected;
    };
    // The answer depends on where the text fails: a wrong shape or a day or month number out of
    // range gives None, a well-shaped text with no calendar day gives NotADate, a real day of
    // another year gives OtherYear, and spaces around a valid date are ignored.
    const std::vector<Case> cases = {
        {"29.02.2028", 2, 2028, DueDate::OutsideMonth},  // converts in a leap year, past the 28th
        {"30.02.2026", 2, 2026, DueDate::NotADate},      // the shape of a date, no calendar day
        {"31.04.2026", 4, 2026, DueDate::NotADate},
        {"35.01.2026", 1, 2026, DueDate::None},  // a day above 31: taken as no due date
        {"15.13.2026", 1, 2026, DueDate::None},
        {"15.01.2025", 1, 2026, DueDate::OtherYear},
        {"1.01.2026", 1, 2026, DueDate::None},
        {"15-01-2026", 1, 2026, DueDate::None},
        {"1a.01.2026", 1, 2026, DueDate::None},
        {"1..01.2026", 1, 2026, DueDate::NotADate},  // the shape passes, the day is no number
        {"", 1, 2026, DueDate::None},
        {" 15.01.2026 ", 1, 2026, DueDate::Valid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckDueDate(QString::fromLatin1(c.text), c.month, c.year), c.expected) << c.text;
}

// IsWorkYearDateText answers three ways: false without a message for text that is no date, false
// with the work-year warning for a date of another year, and a RuleError for a date-shaped text
// with no calendar day.
TEST_F(VidTaxTest, TheYearTestWarnsAndAnImpossibleDayIsAnError) {
    ASSERT_EQ(WorkYear, 2026);
    EXPECT_TRUE(IsWorkYearDateText(QStringLiteral("15.06.2026")));
    EXPECT_FALSE(IsWorkYearDateText(QStringLiteral("35.06.2026")));
    // The text with day 35 has left no message behind.
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_FALSE(IsWorkYearDateText(QStringLiteral("15.06.2027")));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Датите следва да са в диапазона на финансовата 2026 год."));
    // The impossible day must throw; reaching the next line means it returned instead.
    try {
        IsWorkYearDateText(QStringLiteral("30.02.2026"));
        ADD_FAILURE() << "30.02 passed";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Невалидна дата"));
    }
}

// ---------------------------------------------------------------- saving a kind

TEST_F(VidTaxTest, NewKindIsRefusedByItsFirstFailedRuleAndNothingIsWritten) {
    // Each case changes a fresh kind in one way and names the message that must end the save.
    struct Case {
        const char* what;
        std::function<void(TVidTaxInput&)> change;
        QString message;
    };
    const std::vector<Case> cases = {
        {"no account, no name",
         [](TVidTaxInput& k) {
             k.ar = 0;
             k.name.clear();
         },
         QStringLiteral("Не сте избрали счетоводна сметка за отчитане на вземания по договори от този вид")},
        {"blank name", [](TVidTaxInput& k) { k.name = QStringLiteral("  "); },
         QStringLiteral("Въведете наименование на вида договор")},
        {"no partida", [](TVidTaxInput& k) { k.pr = 0; },
         QStringLiteral(
             "Не сте избрали партида за счетоводна сметка за отчитане на вземания по договори от този "
             "вид")},
        {"no revenue account", [](TVidTaxInput& k) { k.ar7 = 0; },
         QStringLiteral(
             "Не сте избрали счетоводна сметка за финансови приходи за вземания по договори от този "
             "вид")},
        {"no interest account", [](TVidTaxInput& k) { k.al = 0; },
         QStringLiteral(
             "Не сте избрали счетоводна сметка за отчитане на лихви за вземания по договори от този "
             "вид")},
        {"no interest partida", [](TVidTaxInput& k) { k.pl = 0; },
         QStringLiteral(
             "Не сте избрали партида за счетоводна сметка за отчитане на вземания за лихви по договори "
             "от този вид")},
        {"no interest revenue account", [](TVidTaxInput& k) { k.al7 = 0; },
         QStringLiteral(
             "Не сте избрали счетоводна сметка за финансови приходи от лихви по вземания от този вид")},
        {"the same partida twice", [](TVidTaxInput& k) { k.pl = k.pr; },
         QStringLiteral("Партидите на финансовото отношение и лихви по него са идентични.Изберете правилни "
                        "партиди!")},
        {"an account not kept by partida", [this](TVidTaxInput& k) { k.ar = plain; },
         QStringLiteral("Не сте избрали счетоводна сметка за отчитане на вземания по договори от този вид")},
        {"a due date that is no day", [](TVidTaxInput& k) { k.dueDates[1] = QStringLiteral("30.02.2026"); },
         QStringLiteral("Невалидна дата")},
        {"a due date of another month", [](TVidTaxInput& k) { k.dueDates[2] = QStringLiteral("05.04.2026"); },
         QStringLiteral("Невалидна дата за месеца")},
    };
    // Every case starts from the full kind, so only its own change can fail; after the refusal
    // neither a VidTax nor a VidTaxDone row exists and the write transaction has been closed
    // rather than left open.
    for (const Case& c : cases) {
        TVidTaxInput k = kind();
        c.change(k);
        rec->messages.clear();
        EXPECT_EQ(save(0, k), 0) << c.what;
        EXPECT_EQ(rec->lastText(), c.message) << c.what;
        EXPECT_EQ(kinds(), 0) << c.what;
        EXPECT_EQ(count(QStringLiteral("select count(*) from VidTaxDone")), 0) << c.what;
        EXPECT_FALSE(datam->trWrite.isActive()) << c.what;
    }
    // Declined confirmation: nothing.
    rec->messages.clear();
    // Queued before the save, this No answers the confirmation question asked of an otherwise
    // valid kind; the question is then the last message and nothing is stored.
    rec->answers.push_back(ui::Answer::No);
    EXPECT_EQ(save(0, kind()), 0);
    EXPECT_EQ(
        rec->lastText(),
        QStringLiteral("Сигурни ли сте, че желаете да разкриете нов вид вземания по договори с така "
                       "въведените от Вас характеристики! Счетоводната с-ка няма да можете да промените в "
                       "последствие"));
    EXPECT_EQ(kinds(), 0);
}

TEST_F(VidTaxTest, NewKindTakesTheNextCodeOfEitherRegisterAndItsCloseRow) {
    // The first kind of an empty table is 1.
    TVidTaxInput first = kind();
    first.dueDates[0] = QStringLiteral("20.01.2026");
    first.dueDates[1] = QStringLiteral("28.02.2026");
    first.dueDates[2] = QStringLiteral("35.03.2026");   // no date: taken as none, without a word
    first.dueDates[11] = QStringLiteral("20.12.2025");  // another year: warned, stored as none
    first.isTrash = true;
    first.trashDiscount = 7.5;
    rec->messages.clear();
    // The first code of an empty table is 1, and a date of another year only warns, so the save
    // still succeeds.
    ASSERT_EQ(save(0, first), 1);
    EXPECT_TRUE(
        rec->texts().contains(QStringLiteral("Датите следва да са в диапазона на финансовата 2026 год.")));
    // Months 3 and 12 were not kept, so they read back as the empty-date value 1899-12-30.
    EXPECT_EQ(dates(1, {1, 2, 3, 12}), QStringLiteral("2026-01-20|2026-02-28|1899-12-30|1899-12-30"));
    // Beyond what the input carries, the new row takes REGTYPE 1, PERMONTH 1, MONTHDATE 20 and NR
    // 0, with empty NDEF and ADEF.
    EXPECT_EQ(
        text(
            QStringLiteral("select NAME || '|' || AR || '|' || PR || '|' || AL || '|' || PL || '|' || AR7 || "
                           "'|' || AL7 || '|' || HASL || '|' || HASDDS || '|' || OLIXMETHOD || '|' || "
                           "REGTYPE || '|' || PERMONTH || '|' || MONTHDATE || '|' || ISTRASH || '|' || NR || "
                           "'|' || NDEF || '|' || ADEF from VidTax where CODE = 1")),
        QStringLiteral("Такса смет|%1|1|%2|2|%3|%4|1|1|2|1|1|20|1|0||").arg(ar).arg(al).arg(ar7).arg(al7));
    EXPECT_DOUBLE_EQ(
        desk->scalar(QStringLiteral("select TRASHDISCOUNTPERC from VidTax where CODE = 1")).toDouble(), 7.5);
    // The new kind gets exactly one close row, with M1 = 0 and D1 null.
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from VidTaxDone where VIDTAXCODE = 1 and M1 = 0 and D1 is null")),
              1);

    // Codes follow the highest of both registers; without interest the interest columns are 0.
    exec(QStringLiteral("insert into VidTax (CODE, NAME, REGTYPE) values (7, 'Наем на зала', 4)"));
    TVidTaxInput second = kind();
    // The interest fields of the input are still filled, yet with hasL cleared they are stored as
    // 0, and so is OLIXMETHOD.
    second.hasL = 0;
    // The highest code is 7, on a row of REGTYPE 4, and the new kind of REGTYPE 1 still takes 8.
    ASSERT_EQ(save(0, second), 8);
    EXPECT_EQ(text(QStringLiteral(
                  "select AL || '|' || PL || '|' || AL7 || '|' || HASL || '|' || OLIXMETHOD || '|' || "
                  "REGTYPE from VidTax where CODE = 8")),
              QStringLiteral("0|0|0|0|0|1"));
}

TEST_F(VidTaxTest, ACodeTakenMeanwhileByAnotherDeskIsNotTakenTwice) {
    // Kind 4 makes 5 the next free code, the one the other desk takes.
    addKind(4, QStringLiteral("Ток"), false);
    // Another desk adds kind 5 and commits only once this desk's save waits on the key.
    std::promise<void> added;
    // The other desk runs on its own thread and connection: it inserts code 5 without committing,
    // lets this desk start saving, then commits only once it sees this desk's insert waiting.
    auto other = std::async(std::launch::async, [&] {
        fb::Database db;
        db.open(testsupport::connectParams(dbPath));
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query ins(tr, QStringLiteral("insert into VidTax (CODE, NAME, REGTYPE) values (5, 'Наем', 4)"));
        ins.exec();
        added.set_value();
        bool waiting = false;
        // Polls for up to 20 seconds; if the waiting statement never shows, it commits anyway and
        // returns false, which fails the check on other.get().
        for (QDeadlineTimer deadline(20000); !waiting && !deadline.hasExpired();) {
            // The monitoring tables keep one picture per transaction: a fresh one each time.
            fb::Transaction look(db, fb::Isolation::ReadCommitted);
            look.start();
            fb::Query q(look, QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                                             "MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SQL_TEXT "
                                             "containing 'Insert into VidTax (CODE'"));
            // MON$STATE = 1 marks a running statement; the text matched must occur in the
            // statement the save runs, otherwise the loop only ends at the deadline.
            waiting = q.scalar().toInt() > 0;
            q.close();
            look.commit();
            if (!waiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        tr.commit();
        return waiting;
    });
    // The save starts only after the uncommitted insert, so it finds code 5 taken but not yet
    // committed.
    added.get_future().wait();
    // Once the other desk commits code 5, the save ends on 6 instead of failing or writing over
    // kind 5.
    EXPECT_EQ(save(0, kind()), 6);
    EXPECT_TRUE(other.get());
    // The other desk's row keeps its own name.
    EXPECT_EQ(text(QStringLiteral("select NAME from VidTax where CODE = 5")), QStringLiteral("Наем"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from VidTaxDone where VIDTAXCODE = 6")), 1);
}

TEST_F(VidTaxTest, UpdateRewritesThePaymentTermsAndLeavesTheFixedColumns) {
    // A kind of the obliged persons' register with its own terms and a closed month.
    exec(QStringLiteral(
             "insert into VidTax (CODE, NAME, AR, PR, AL, PL, AR7, AL7, HASL, HASDDS, PERMONTH, MONTHDATE, "
             "REGTYPE, OLIXMETHOD, M1) values (5, 'Стар', :ar, 1, :al, 2, :ar7, :al7, 1, 0, 3, 5, 4, 1, "
             "'2026-01-10')"),
         {{QStringLiteral("ar"), ar},
          {QStringLiteral("al"), al},
          {QStringLiteral("ar7"), ar7},
          {QStringLiteral("al7"), al7}});
    // A close row with month 3 closed by a named user, to show the update leaves it untouched.
    exec(QStringLiteral("insert into VidTaxDone (VIDTAXCODE, M3, U3) values (5, 1, 'Мария')"));
    TVidTaxRules rules(datam->trRead, datam->trWrite);
    // Read turns the stored row into form input; due dates come back as dd.MM.yyyy, a month
    // without one as an empty string.
    std::optional<TVidTaxInput> k = rules.Read(5);
    datam->trRead.commitIfActive();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->dueDates[0], QStringLiteral("10.01.2026"));
    EXPECT_EQ(k->dueDates[1], QString());
    // What the form sends could differ in what it cannot change: none of it is written.
    k->name = QStringLiteral("Нов вид");
    // Of these changes only the name, hasDds, olixMethod and the due dates reach the row; the
    // account and partida columns and REGTYPE, PERMONTH and MONTHDATE stay as stored, as the
    // expected text shows.
    k->ar = k->pr = k->ar7 = 0;
    k->al = plain;
    k->hasDds = 1;
    k->olixMethod = 2;
    k->dueDates[0].clear();
    k->dueDates[3] = QStringLiteral("15.04.2026");
    ASSERT_EQ(save(5, *k), 5);
    EXPECT_EQ(text(QStringLiteral(
                  "select NAME || '|' || AR || '|' || PR || '|' || AL || '|' || PL || '|' || AR7 || "
                  "'|' || AL7 || '|' || HASL || '|' || HASDDS || '|' || OLIXMETHOD || '|' || "
                  "REGTYPE || '|' || PERMONTH || '|' || MONTHDATE from VidTax where CODE = 5")),
              QStringLiteral("Нов вид|%1|1|%2|2|%3|%4|1|1|2|4|3|5").arg(ar).arg(al).arg(ar7).arg(al7));
    // Month 1's cleared date is stored as none, and month 4 gets its new date.
    EXPECT_EQ(dates(5, {1, 4}), QStringLiteral("1899-12-30|2026-04-15"));
    // A kind of the contracts gets the terms back whatever they held; one of the obliged persons
    // keeps the terms its own form set.
    exec(QStringLiteral("update VidTax set REGTYPE = 1 where CODE = 5"));
    // With REGTYPE 1 the save puts PERMONTH and MONTHDATE back to 1 and 20, whatever the row held.
    ASSERT_EQ(save(5, *k), 5);
    EXPECT_EQ(text(QStringLiteral("select PERMONTH || '|' || MONTHDATE from VidTax where CODE = 5")),
              QStringLiteral("1|20"));
    exec(QStringLiteral("update VidTax set REGTYPE = 4, PERMONTH = 2, MONTHDATE = 10 where CODE = 5"));
    // With REGTYPE 4 the stored 2 and 10 survive the save.
    ASSERT_EQ(save(5, *k), 5);
    EXPECT_EQ(text(QStringLiteral(
                  "select REGTYPE || '|' || PERMONTH || '|' || MONTHDATE from VidTax where CODE = 5")),
              QStringLiteral("4|2|10"));
    // The close row is left as it was.
    EXPECT_EQ(text(QStringLiteral("select M3 || U3 from VidTaxDone where VIDTAXCODE = 5")),
              QStringLiteral("1Мария"));

    // A kind without its close row gets one at its update.
    addKind(6, QStringLiteral("Вода"), false);
    std::optional<TVidTaxInput> water = rules.Read(6);
    datam->trRead.commitIfActive();
    // The update of a kind that has no close row creates one, giving exactly one.
    ASSERT_EQ(save(6, *water), 6);
    EXPECT_EQ(count(QStringLiteral("select count(*) from VidTaxDone where VIDTAXCODE = 6")), 1);

    // Removed meanwhile at another desk: told, nothing made.
    exec(QStringLiteral("delete from VidTax where CODE = 6"));
    exec(QStringLiteral("delete from VidTaxDone where VIDTAXCODE = 6"));
    // The save finds no row to update, tells the clerk and returns 0 without creating a close row.
    EXPECT_EQ(save(6, *water), 0);
    EXPECT_EQ(rec->lastText(), QStringLiteral("Този вид вземане вече не съществува в регистъра"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from VidTaxDone where VIDTAXCODE = 6")), 0);
}

// ---------------------------------------------------------------- deletion

TEST_F(VidTaxTest, DeletionIsRefusedForKindZeroWithoutTheRightAndWhileUsed) {
    // Kind 0 exists, so its refusal comes from its code and not from its absence.
    addKind(0, QStringLiteral("Служебен"), false);
    addKind(3, QStringLiteral("Ток"), false);
    addKind(4, QStringLiteral("Вода"), false);
    // Kind 3 gets only a close row, which does not block its deletion; kind 4 gets an obligation
    // in Taxes, which does.
    exec(QStringLiteral("insert into VidTaxDone (VIDTAXCODE) values (3)"));
    exec(QStringLiteral("insert into Taxes (ID, VIDTAX, REGTYPE) values (1, 4, 1)"));
    struct Case {
        const char* what;
        int code;
        int canDelete;
        std::optional<ui::Answer> answer;
        QString message;
        bool removed;
    };
    // The cases run in order against the same rows, and the confirmed deletion of kind 3 comes
    // last so the earlier cases still find it; kind 0 is refused without any message.
    const std::vector<Case> cases = {
        {"kind 0", 0, 1, {}, QString(), false},
        {"no right",
         3,
         0,
         {},
         QStringLiteral("Нямате предоставени права да изтривате данни! Моля обърнете се към "
                        "администратора на системата за съдействие"),
         false},
        {"used by an obligation",
         4,
         1,
         {},
         QStringLiteral(
             "Не е разрешено премахването на този вид финансово отношение , защото в регистъра има "
             "въведени отношения от този вид"),
         false},
        {"not confirmed", 3, 1, ui::Answer::No,
         QStringLiteral("Потвърдете премахването на вида вземания по договори за наеми: Ток"), false},
        {"confirmed", 3, 1, ui::Answer::Yes,
         QStringLiteral("Потвърдете премахването на вида вземания по договори за наеми: Ток"), true},
    };
    for (const Case& c : cases) {
        // The delete right is set for each case before the rules are built.
        EmplRights.CanDelete = qint16(c.canDelete);
        rec->messages.clear();
        if (c.answer)
            rec->answers.push_back(*c.answer);
        TVidTaxRules rules(datam->trRead, datam->trWrite);
        // The name is passed with spaces around it and appears trimmed in the confirmation text.
        EXPECT_EQ(rules.Remove(c.code, QStringLiteral(" Ток ")), c.removed) << c.what;
        EXPECT_EQ(rec->lastText(), c.message) << c.what;
        EXPECT_EQ(count(QStringLiteral("select count(*) from VidTax where CODE = :c"),
                        {{QStringLiteral("c"), c.code}}),
                  c.removed ? 0 : 1)
            << c.what;
    }
    // The close row of a deleted kind stays.
    EXPECT_EQ(count(QStringLiteral("select count(*) from VidTaxDone where VIDTAXCODE = 3")), 1);
}

// ---------------------------------------------------------------- windows

TEST_F(VidTaxTest, KindFormCreatesAKindAsTheClerkFillsIt) {
    // Code 0 opens the form for a new kind.
    TfrmAddVidTaxF f(0);
    // Without interest the interest lookups are closed and the method says none.
    EXPECT_FALSE(f.cbAl->isEnabled());
    EXPECT_FALSE(f.cbMethod->isEnabled());
    EXPECT_EQ(f.cbMethod->currentText(), QStringLiteral("Не се начисляват лихви"));
    EXPECT_DOUBLE_EQ(f.edDiscount->value(), 5);
    EXPECT_TRUE(f.rbExempt->isChecked());
    f.show();
    // Typed keys and Enter go to the focused widget, so the window must be active first.
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

    // SelectComboCode picks the entry by its code; the form then fills the partida lookup and the
    // number labels from the chosen entry.
    ASSERT_TRUE(SelectComboCode(f.cbAr, ar));
    EXPECT_EQ(ComboCodeOr(f.cbPr, 0), 1);  // the account's own kind of partida
    EXPECT_EQ(f.lbArNum->text(), QStringLiteral("411901"));
    EXPECT_EQ(f.lbPrNum->text(), QStringLiteral("03"));
    f.cbInterest->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it is
    // emitted here to run the form's handler that opens the interest lookups.
    emit f.cbInterest->activated(1);
    EXPECT_TRUE(f.cbAl->isEnabled());
    EXPECT_TRUE(f.cbMethod->isEnabled());
    ASSERT_TRUE(SelectComboCode(f.cbAl, al));
    ASSERT_TRUE(SelectComboCode(f.cbAl7, al7));
    ASSERT_TRUE(SelectComboCode(f.cbAr7, ar7));
    f.cbMethod->setCurrentIndex(1);

    // A date of another month is refused as the field is left, and the field emptied.
    f.edMonths[1]->setFocus();
    testsupport::typeText(f.edMonths[1], QStringLiteral("05.03.2026"));
    f.edMonths[2]->setFocus();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Невалидна дата за месеца"));
    EXPECT_TRUE(f.edMonths[1]->text().isEmpty());
    // Enter on a refused date does not confirm the form.
    rec->messages.clear();
    testsupport::typeText(f.edMonths[2], QStringLiteral("31.04.2026"));
    // Enter while a refused date sits in its field shows the error and leaves the form open with
    // nothing saved.
    testsupport::pressEnter();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Невалидна дата"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(kinds(), 0);
    // A valid March date replaces the refused one before the form is confirmed.
    f.edMonths[2]->setText(QStringLiteral("31.03.2026"));

    // Enter in the name confirms the form.
    f.edName->setFocus();
    testsupport::typeText(f.edName, QStringLiteral("Ток"));
    rec->messages.clear();
    // Enter from the name accepts the dialog, which saves the kind as code 1.
    testsupport::pressEnter();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(
        text(QStringLiteral("select NAME || '|' || HASL || '|' || AL || '|' || OLIXMETHOD from VidTax where "
                            "CODE = 1")),
        QStringLiteral("Ток|1|%1|1").arg(al));
    // Month 2 was emptied by its refused date, so it reads back as none.
    EXPECT_EQ(dates(1, {2, 3}), QStringLiteral("1899-12-30|2026-03-31"));
}

TEST_F(VidTaxTest, KindFormOfAnExistingKindLocksItsAccounts) {
    addKind(2, QStringLiteral("Такса смет"), true, true);
    // The kind is given a May due date and method 2, so the form's loading of both can be seen.
    exec(QStringLiteral("update VidTax set M5 = '2026-05-20', OLIXMETHOD = 2 where CODE = 2"));
    TfrmAddVidTaxF f(2);
    EXPECT_EQ(f.edName->text(), QStringLiteral("Такса смет"));
    EXPECT_EQ(ComboCodeOr(f.cbAr, 0), ar);
    EXPECT_EQ(ComboCodeOr(f.cbPl, 0), 2);
    EXPECT_EQ(ComboCodeOr(f.cbAl7, 0), al7);
    // The method combo's index follows the stored OLIXMETHOD.
    EXPECT_EQ(f.cbMethod->currentIndex(), 2);
    EXPECT_TRUE(f.chkTrash->isChecked());
    EXPECT_TRUE(f.rbTaxable->isChecked());
    EXPECT_EQ(f.edMonths[4]->text(), QStringLiteral("20.05.2026"));
    EXPECT_TRUE(f.edMonths[0]->text().isEmpty());
    // Every account and partida lookup and the interest choice are locked for an existing kind,
    // while the interest method can still change, as the update rules allow.
    for (QWidget* w :
         std::initializer_list<QWidget*>{f.cbAr, f.cbPr, f.cbAl, f.cbPl, f.cbAr7, f.cbAl7, f.cbInterest})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(f.cbMethod->isEnabled());
}

TEST_F(VidTaxTest, RegisterShowsEveryKindWithItsAccounts) {
    addKind(1, QStringLiteral("Ток"), false);
    addKind(2, QStringLiteral("Такса смет"), true);
    exec(QStringLiteral("update VidTax set REGTYPE = 4, OLIXMETHOD = 1 where CODE = 2"));
    TfrmVidTaxF f;
    // Both kinds are listed though their REGTYPE now differs.
    ASSERT_EQ(f.DBGridEh1->rows().rowCount(), 2);
    // The labels follow the current row; row 1 holds kind 2, the one with interest.
    f.DBGridEh1->setCurrentRow(1);
    EXPECT_EQ(f.lbArAns->text(), QStringLiteral("411901"));
    EXPECT_EQ(f.lbPrName->text(), QStringLiteral("Такси"));
    EXPECT_EQ(f.lbDds->text(), QStringLiteral("ДА"));
    EXPECT_EQ(f.lbHasL->text(), QStringLiteral("ДА"));
    EXPECT_EQ(f.lbMethod->text(), QStringLiteral("Олихвяемо ДТ салдо"));
    EXPECT_EQ(f.lbAl7Ans->text(), QStringLiteral("7043"));
    f.DBGridEh1->setCurrentRow(0);
    EXPECT_EQ(f.lbHasL->text(), QStringLiteral("НЕ"));
    // Without interest the interest account label is left empty.
    EXPECT_TRUE(f.lbAlAns->text().isEmpty());
}

}  // namespace
