// The shared utility routines: money, words, check digits, texts, forms, processes.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>
#include <string>

#include "foundation/base/toolbox.h"
#include "tests/support/testsupport.h"

namespace {

// toStdString gives UTF-8, so comparisons against the UTF-8 literals below print readable text on
// failure.
std::string u8(const QString& s) {
    return s.toStdString();
}

// ---------------------------------------------------------------- money

TEST(ToolBoxMoney, Round2HalvesAwayFromZeroOnTheStoredValue) {
    // Round2 works on the double actually stored, so the same decimal half can go either way.
    // Negatives mirror positives, and a tiny negative rounds to zero.
    const struct {
        double in;
        double out;
    } cases[] = {
        {0.125, 0.13}, {-0.125, -0.13},                                // exact halves
        {2.345, 2.35}, {-2.345, -2.35},                                // stored just above the half
        {1.235, 1.24}, {-1.235, -1.24}, {1.005, 1.00}, {0.015, 0.01},  // stored just below the half
        {1.115, 1.11}, {0.995, 0.99},   {0.005, 0.01}, {-0.005, -0.01},         {0.0, 0.0},
        {1.234, 1.23}, {-1.234, -1.23}, {10.0, 10.0},  {123456.785, 123456.79}, {-0.004, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Exact equality: the result must be the same double as the decimal literal.
        EXPECT_EQ(Round2(c.in), c.out);
    }
    // Needed as a separate check because EXPECT_EQ treats -0.0 and 0.0 as equal; -0.004 must come
    // back as plain zero.
    EXPECT_FALSE(std::signbit(Round2(0.0)));
    EXPECT_FALSE(std::signbit(Round2(-0.004)));
}

TEST(ToolBoxMoney, FormatSumAndFloatStr42) {
    // Both functions must give the same text for every value, rounded as Round2 rounds: 1.005
    // prints as 1.00 and 0.125 as 0.13. Twelve whole digits still print with their exact cents.
    const struct {
        double in;
        const char* sum;
        const char* str42;
    } cases[] = {
        {0.0, "0.00", "0.00"},
        {0.5, "0.50", "0.50"},
        {3.5, "3.50", "3.50"},
        {1234567.5, "1234567.50", "1234567.50"},  // no grouping
        {-12.5, "-12.50", "-12.50"},
        {0.125, "0.13", "0.13"},  // an exact half goes up
        {-0.125, "-0.13", "-0.13"},
        {1.005, "1.00", "1.00"},
        {2.345, "2.35", "2.35"},
        {9.999, "10.00", "10.00"},  // carry into the whole part
        {-0.001, "0.00", "0.00"},   // no "-0.00"
        {100000000000.1, "100000000000.10", "100000000000.10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(u8(FormatSum(c.in)), c.sum);
        EXPECT_EQ(u8(FloatStr42(c.in)), c.str42);
    }
}

// Accepts an optional sign, digits on either side of a single dot, and surrounding blanks. A
// comma, a grouping blank, a second dot, a lone dot and inf all fail and yield 0.0.
TEST(ToolBoxMoney, TextToFloat) {
    const struct {
        const char* in;
        double out;
        bool ok;
    } cases[] = {
        {"12.50", 12.5, true}, {"12.", 12.0, true}, {" 7.25 ", 7.25, true}, {"-3", -3.0, true},
        {".5", 0.5, true},     {"0", 0.0, true},    {"", 0.0, false},       {".", 0.0, false},
        {"abc", 0.0, false},   {"1,5", 0.0, false}, {"1.2.3", 0.0, false},  {"1 000", 0.0, false},
        {"inf", 0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // ok starts as the opposite of the expected flag, so a function that never writes it fails
        // the check.
        bool ok = !c.ok;
        EXPECT_EQ(TextToFloat(QString::fromUtf8(c.in), &ok), c.out);
        EXPECT_EQ(ok, c.ok);
    }
    // The flag pointer may be left out.
    EXPECT_EQ(TextToFloat(QStringLiteral("4.")), 4.0);
}

TEST(ToolBoxMoney, SumInWords) {
    // Amounts are spoken in groups of millions, thousands and units, followed by " лв. и " and the
    // cents as two digits. " и " appears only before the last non-empty part (1001, 1002003,
    // 2300000), and not at all when that part already contains one (2021). Zero leva leaves the
    // words empty; out-of-range input returns an empty string.
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {1, "един лв. и 00"},
        {21.5, "двадесет и един лв. и 50"},
        {105, "сто и пет лв. и 00"},
        {12.34, "дванадесет лв. и 34"},
        {120, "сто и двадесет лв. и 00"},
        {125, "сто двадесет и пет лв. и 00"},
        {200, "двеста лв. и 00"},
        {0, " лв. и 00"},
        {0.5, " лв. и 50"},
        {0.1 + 0.2, " лв. и 30"},  // its 15-digit text is "0.3"
        // the suffixes keep their blanks
        {1000, " хиляда  лв. и 00"},
        {1001, " хиляда  и един лв. и 00"},
        {2005, "две хиляди  и пет лв. и 00"},
        {2021, "две хиляди двадесет и един лв. и 00"},  // units already joined by " и "
        {21000, "двадесет и една хиляди  лв. и 00"},    // feminine in the thousands
        {1000000, "един милион  лв. и 00"},
        {2000000, "два милиона  лв. и 00"},
        {2300000, "два милиона  и триста хиляди  лв. и 00"},
        {2000021, "два милиона двадесет и един лв. и 00"},
        {1002003, "един милион две хиляди  и три лв. и 00"},
        {999999999.99,
         "деветстотин деветдесет и девет милиона деветстотин деветдесет и девет хиляди "
         "деветстотин деветдесет и девет лв. и 99"},
        // out of range
        {123456.123456789, ""},  // its text has 16 characters
        {1e9, ""},
        {-5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(u8(SumInWords(c.in)), c.out);
    }
}

// Above an hour the text is hh:mm:ss with unbounded hours (360000 gives 100); above a minute it
// uses the m s form; up to 60 it gives plain seconds. seconds is in-out: after a minutes or hours
// text it holds the leftover seconds (3661 gives 1), while at 60 or below it stays as given. The
// old text is replaced, not appended to.
TEST(ToolBoxMoney, SecondsToText) {
    const struct {
        int in;
        const char* text;
        int left;
    } cases[] = {
        {3661, "01:01:01", 1},  {7322, "02:02:02", 2}, {360000, "100:00:00", 0},
        {3600, "60 m 0 s ", 0},  // not above an hour
        {61, "1 m 1 s ", 1},    {60, "60 sec ", 60},   {0, "0 sec ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        int seconds = c.in;
        QString text = QStringLiteral("old");
        SecondsToText(seconds, text);
        EXPECT_EQ(u8(text), c.text);
        EXPECT_EQ(seconds, c.left);
    }
}

// ---------------------------------------------------------------- dates

TEST(ToolBoxDates, LeapYearsAndMonthDays) {
    // Every fourth year is a leap year, except centuries not divisible by 400.
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));

    // Months outside 1..12 yield 0 rather than an error.
    const struct {
        int year, month, days;
    } cases[] = {{2000, 2, 29}, {1900, 2, 28},  {2023, 2, 28}, {2023, 1, 31},
                 {2023, 4, 30}, {2023, 12, 31}, {2023, 0, 0},  {2023, 13, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        EXPECT_EQ(MonthDays(c.year, c.month), c.days);
    }
    // MonthDaysFixed takes no year, so February is always 28; index 0 also yields 31.
    const int fixed[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 0; m <= 12; ++m) EXPECT_EQ(MonthDaysFixed(m), fixed[m]) << m;
}

TEST(ToolBoxDates, IsDateText) {
    // The text must start with two-digit day and month, dots and a four-digit year, with digits
    // and dots only. A trailing blank passes but an eleventh digit does not.
    const struct {
        const char* in;
        bool ok;
    } cases[] = {
        {"01.02.2008", true},  {"01.02.2008 ", true},  // only the first ten characters count
        {"1.02.2008", false},  {" 01.02.2008", false}, {"01/02/2008", false},
        {"01.02.20a8", false}, {"01.02.20088", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(IsDateText(QString::fromUtf8(c.in)), c.ok);
    }
}

// ---------------------------------------------------------------- texts

TEST(ToolBoxTexts, Padding) {
    // A text longer than the width is cut to its first width characters, whichever side pads.
    // PadCenter puts the odd extra blank on the right: "ab" in 5 gets one blank before and two
    // after.
    const struct {
        QString (*pad)(const QString&, int);
        const char* in;
        int width;
        const char* out;
    } cases[] = {
        {PadRight, "ab", 5, "ab   "},    {PadRight, "abcdef", 3, "abc"},   {PadRight, "ab", 0, ""},
        {PadLeft, "ab", 5, "   ab"},     {PadLeft, "abcdef", 3, "abc"},    {PadLeft, "abc", 3, "abc"},
        {PadCenter, "ab", 5, " ab  "},   {PadCenter, "abc", 7, "  abc  "}, {PadCenter, "a", 4, " a  "},
        {PadCenter, "abcdef", 3, "abc"}, {PadCenter, "ab", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " / " + std::to_string(c.width));
        EXPECT_EQ(u8(c.pad(QString::fromUtf8(c.in), c.width)), c.out);
    }
    EXPECT_EQ(u8(RepeatChar(u'-', 3)), "---");
    EXPECT_EQ(u8(RepeatChar(u'-', 0)), "");
    // A negative count gives an empty text rather than failing.
    EXPECT_EQ(u8(RepeatChar(u'-', -2)), "");
}

TEST(ToolBoxTexts, WinToDosOnEveryCyrillicLetter) {
    // А..я are U+0410..U+044F, bytes 192..255 in Windows-1251 and 128..191 in MIK.
    for (char16_t u = u'А'; u <= u'я'; ++u) {
        const QByteArray dos = WinToDos(QString(QChar(u)));
        // The size assertion stops at the first letter that does not map to exactly one byte.
        ASSERT_EQ(dos.size(), 1);
        EXPECT_EQ(static_cast<unsigned char>(dos[0]), u - 0x410 + 128) << int(u);
    }
    EXPECT_EQ(WinToDos(QStringLiteral("Сума: 12.50 lv")),
              QByteArray("\x91\xb3\xac\xa0: 12.50 lv"));  // С у м а in MIK

    // Bytes 192..255 drop by 64 (192 becomes 128), and all others pass unchanged, so ASCII
    // survives.
    QByteArray all(256, 0);
    for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
    const QByteArray dos = WinToDos(all);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(static_cast<unsigned char>(dos[b]), b >= 192 ? b - 64 : b) << b;
}

TEST(ToolBoxTexts, UpperCyr) {
    // Each small letter maps to the capital 32 code points below it, and capitals stay as they
    // are.
    for (char16_t u = u'а'; u <= u'я'; ++u) {
        EXPECT_EQ(UpperCyr(QString(QChar(u))), QString(QChar(char16_t(u - 32)))) << int(u);
        EXPECT_EQ(UpperCyr(QString(QChar(char16_t(u - 32)))), QString(QChar(char16_t(u - 32)))) << int(u);
    }
    // Only a..z and а..я change; ѝ, ё and Latin letters with marks stay.
    EXPECT_EQ(u8(UpperCyr(QStringLiteral("абв xyz ѝ ё ä 12 Жж"))), "АБВ XYZ ѝ ё ä 12 ЖЖ");

    // On bytes, a..z and 224..255 move down by 32; everything else, including 192..223, stays.
    QByteArray all(256, 0);
    for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
    const QByteArray up = UpperCyr(all);
    for (int b = 0; b < 256; ++b) {
        const bool small = (b >= 'a' && b <= 'z') || b >= 224;
        EXPECT_EQ(static_cast<unsigned char>(up[b]), small ? b - 32 : b) << b;
    }
}

// ---------------------------------------------------------------- check digits

TEST(ToolBoxCheckDigits, EGN) {
    // Weights 2 4 8 5 10 9 7 3 6 over the first nine digits; the sum mod 11 (10 -> 0)
    // is the tenth digit.
    const struct {
        // Beyond the check digit, the date coded in the first six digits must exist. Month offsets
        // of 20 and 40 shift the century, and a leap day counts only in leap years.
        const char* egn;
        bool ok;
    } cases[] = {
        // 7*2+5*4+0*8+1*5+0*10+2*9+0*7+0*3+1*6 = 63, 63 mod 11 = 8: 2 January 1975
        {"7501020018", true},
        // 9*2+9*4+1*8+2*5+3*10+1*9+1*7+2*3+3*6 = 142, mod 11 = 10 -> 0: 31 December 1999
        {"9912311230", true},
        // 7*2+1*4+0*8+6*5+3*10+0*9+5*7+5*3+5*6 = 158, mod 11 = 4: 30 June 1971
        {"7106305554", true},
        // month 21 -> January 1885: sum 191, mod 11 = 4
        {"8521154564", true},
        // month 32 -> December 1844, day 31: sum 118, mod 11 = 8
        {"4432310518", true},
        // month 41 -> January 2001: sum 82, mod 11 = 5
        {"0141012225", true},
        // month 52 -> December 2023: sum 169, mod 11 = 4
        {"2352153334", true},
        // month 42 -> 29 February 2000: 0+0+4*8+2*5+2*10+9*9+3*7+4*3+5*6 = 206, mod 11 = 8
        {"0042293458", true},
        // 29 February 1996: sum 217, mod 11 = 8
        {"9602294448", true},
        // 29 February 1900 (month 02) with the right check digit 9 (sum 174): no such day
        {"0002293459", false},
        // 29 February 1999 (sum 165 -> 0) and 31 June 1971
        {"9902290000", false},
        {"7106310000", false},
        // wrong check digit
        {"7501020017", false},
        {"0042293450", false},
        // months outside 1..12, 21..32, 41..52; day 00
        {"7513020010", false},
        {"7520020010", false},
        {"7533020010", false},
        {"7540020010", false},
        {"7553020010", false},
        {"7500020010", false},
        {"7501000010", false},
        // shape
        {"750102001", false},
        {"75010200180", false},
        {"75010200a8", false},
        {" 750102001", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.egn);
        EXPECT_EQ(CheckEGN(QString::fromUtf8(c.egn)), c.ok);
    }
}

TEST(ToolBoxCheckDigits, Bulstat) {
    // Nine digits use weights 1..8 on the first eight; a remainder of 10 is retried with weights
    // 3..10, and a second 10 means check digit 0. Thirteen digits also weight digits nine to
    // twelve by 2, 7, 3, 5 (on 10: 4, 9, 5, 7) and check the last one the same way; the nine-digit
    // part must also hold. Ten characters allow one letter at either end.
    const struct {
        const char* number;
        bool ok;
    } cases[] = {
        // 1*1+2*2+3*3+4*4+5*5+6*6+7*7+8*8 = 204, mod 11 = 6
        {"123456786", true},
        {"123456787", false},
        // 8*1+3*2+1*3+4*4+2*5+7*6+8*7+5*8 = 181, mod 11 = 5
        {"831427855", true},
        {"831427850", false},
        // 2*1+1*8 = 10 -> again with weights 3..10: 2*3+1*10 = 16, mod 11 = 5
        {"200000015", true},
        {"200000010", false},  // the ninth digit must be 5
        // 2*6+8*7+1*8 = 76 -> 10; 2*8+8*9+1*10 = 98 -> 10 -> 0
        {"000002810", true},
        {"000002811", false},
        // 13 digits: 2*6+7*0+3*0+5*1 = 17, mod 11 = 6
        {"1234567860016", true},
        {"1234567860015", false},
        // 2*6+5*4 = 32 -> 10; 4*6+7*4 = 52, mod 11 = 8
        {"1234567860048", true},
        {"1234567860040", false},
        {"1234567870016", false},  // nine-digit part already wrong
        // ten characters: a letter before or after the nine digits
        {"B123456786", true},
        {"123456786B", true},
        {"B123456787", false},
        {"1234567860", false},  // ten digits
        // shape
        {"12345678", false},
        {"12345678a", false},
        {"123456786001", false},
        {"AB12345678", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(CheckBulstat(QString::fromUtf8(c.number)), c.ok);
    }
}

// ---------------------------------------------------------------- forms

class EnterAsTabForm : public ::testing::Test {
  protected:
    // The layout order is the focus order: line edit, three-item combo, line edit, memo. Key
    // clicks and focus moves need an active window, so the fixture stops the test if the form
    // never becomes active.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&form);
        first = new QLineEdit(&form);
        combo = new QComboBox(&form);
        combo->addItems({QStringLiteral("едно"), QStringLiteral("две"), QStringLiteral("три")});
        second = new QLineEdit(&form);
        memo = new QPlainTextEdit(&form);
        for (QWidget* w : std::initializer_list<QWidget*>{first, combo, second, memo}) layout->addWidget(w);
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // The child widgets are owned by form and are deleted with it; the pointers only give the
    // tests access.
    QWidget form;
    QLineEdit* first = nullptr;
    QComboBox* combo = nullptr;
    QLineEdit* second = nullptr;
    QPlainTextEdit* memo = nullptr;
};

// With the filter installed, Return and keypad Enter move focus to the next control and never
// reach the line edit. In a QPlainTextEdit, Return still starts a new line and focus stays put.
TEST_F(EnterAsTabForm, InstalledEnterMovesFocusButNotOutOfMemos) {
    InstallEnterAsTab(&form);
    QSignalSpy returned(first, &QLineEdit::returnPressed);

    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(form.focusWidget(), combo);
    EXPECT_EQ(returned.count(), 0);  // the Enter was swallowed

    second->setFocus();
    QTest::keyClick(second, Qt::Key_Enter);  // the keypad one too
    EXPECT_EQ(form.focusWidget(), memo);

    QTest::keyClicks(memo, QStringLiteral("a"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("b"));
    EXPECT_EQ(form.focusWidget(), memo);
    // The memo got its newline from Return, between the two typed letters.
    EXPECT_EQ(u8(memo->toPlainText()), "a\nb");

    // Other keys reach the controls.
    first->setFocus();
    QTest::keyClicks(first, QStringLiteral("xy"));
    EXPECT_EQ(u8(first->text()), "xy");
    EXPECT_EQ(form.focusWidget(), first);
}

// Enter in an open list commits the highlighted item as if it were chosen: it emits activated once
// with that index, closes the list and moves focus past the combo.
TEST_F(EnterAsTabForm, EnterInAnOpenListKeepsTheChoiceAndMoves) {
    InstallEnterAsTab(&form);
    QSignalSpy activated(combo, &QComboBox::activated);
    combo->setFocus();
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    list->setCurrentIndex(combo->model()->index(2, 0));

    QTest::keyClick(list, Qt::Key_Return);

    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(combo->currentIndex(), 2);
    // Asserted so that the argument read below never comes from an empty spy.
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 2);
    EXPECT_EQ(form.focusWidget(), second);
}

// EnterAsTab returns true when it handled Enter, and false otherwise, including Enter in a memo,
// so a form's key handler knows whether to pass the key on.
TEST_F(EnterAsTabForm, CalledFromAKeyHandler) {
    const auto press = [this](Qt::Key k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        return EnterAsTab(&form, &e);
    };
    first->setFocus();
    EXPECT_FALSE(press(Qt::Key_A));
    EXPECT_EQ(form.focusWidget(), first);
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_EQ(form.focusWidget(), combo);

    memo->setFocus();
    EXPECT_FALSE(press(Qt::Key_Return));
    EXPECT_EQ(form.focusWidget(), memo);

    // With no open list there is nothing to close.
    combo->setCurrentIndex(1);
    combo->setFocus();
    // With no list open, CloseActiveDropDown leaves the selection as it is.
    CloseActiveDropDown(&form);
    EXPECT_EQ(combo->currentIndex(), 1);
}

// A check box is not toggled by Enter, and focus moves on. A focused push or tool button is
// clicked instead and keeps focus.
TEST_F(EnterAsTabForm, EnterPressesAFocusedButtonAndMovesOnFromACheckBox) {
    // Buttons of a plain window: Qt itself would not press them on Enter.
    auto* check = new QCheckBox(QStringLiteral("Отметка"), &form);
    auto* push = new QPushButton(QStringLiteral("Добре"), &form);
    auto* tool = new QToolButton(&form);
    tool->setFocusPolicy(Qt::StrongFocus);
    for (QWidget* w : std::initializer_list<QWidget*>{check, push, tool}) form.layout()->addWidget(w);
    // Children added to an already visible form stay hidden until shown, and hidden widgets can't
    // take focus.
    for (QWidget* w : std::initializer_list<QWidget*>{check, push, tool}) w->show();
    QSignalSpy pushed(push, &QPushButton::clicked);
    QSignalSpy tooled(tool, &QToolButton::clicked);
    InstallEnterAsTab(&form);

    check->setFocus();
    QTest::keyClick(check, Qt::Key_Return);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(form.focusWidget(), push);
    EXPECT_EQ(pushed.count(), 0);

    QTest::keyClick(push, Qt::Key_Return);
    EXPECT_EQ(pushed.count(), 1);
    EXPECT_EQ(form.focusWidget(), push);  // pressed, not left

    tool->setFocus();
    QTest::keyClick(tool, Qt::Key_Enter);
    EXPECT_EQ(tooled.count(), 1);

    // The same from a form's own key handler.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    push->setFocus();
    // From a key handler, the focused button is clicked as well, and the call reports the key as
    // handled.
    EXPECT_TRUE(EnterAsTab(&form, &enter));
    EXPECT_EQ(pushed.count(), 2);
}

// ---------------------------------------------------------------- processes

TEST(ToolBoxProcesses, RunAndWaitGivesTheExitCode) {
    // The command is split like a shell line with double quotes grouping, so exit 3 reaches sh as
    // one argument. The result is the program's exit code.
    EXPECT_EQ(RunAndWait(QStringLiteral("/bin/sh -c \"exit 3\"")), 3);
    EXPECT_EQ(RunAndWait(QStringLiteral("/bin/sh -c true")), 0);
}

// A program that cannot start raises std::runtime_error with a code in its message: 2 for a
// missing program or an empty command, 13 for an existing file that can't be executed.
TEST(ToolBoxProcesses, RunAndWaitRaisesWhenTheProgramDoesNotStart) {
    const QString notExecutable = QDir(testsupport::scratchDir()).filePath(QStringLiteral("plain.txt"));
    {
        QFile f(notExecutable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text\n");
    }
    const struct {
        QString command;
        const char* message;
    } cases[] = {
        {QStringLiteral("/no/such/program --x"), "Failed to execute program.  Error Code 2"},
        {QStringLiteral("no-such-program-anywhere"), "Failed to execute program.  Error Code 2"},
        {QString(), "Failed to execute program.  Error Code 2"},
        {notExecutable, "Failed to execute program.  Error Code 13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.command));
        try {
            RunAndWait(c.command);
            // Reached only if RunAndWait returned instead of throwing.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// While waiting, RunAndWaitPumping processes queued events, so the zero-delay timer fires before
// it returns. A program that cannot start yields -1 rather than an exception.
TEST(ToolBoxProcesses, RunAndWaitPumpingServesTheQueueMeanwhile) {
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    EXPECT_EQ(RunAndWaitPumping(QStringLiteral("/bin/sh -c \"sleep 0.2; exit 5\""), 1), 5);
    EXPECT_TRUE(served);

    EXPECT_EQ(RunAndWaitPumping(QStringLiteral("/no/such/program"), 1), -1);
}

}  // namespace
