// The date fields take a date typed whole, as a clerk types it, however the field was entered
// and left, on the real widgets from the keyboard and the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/widgets/longdate.h"
#include "foundation/widgets/registerwidgets.h"

namespace {

enum class Field { Day, LongDay, PlainTaught };
enum class Entry { ClickDay, ClickMonth, ClickYear, Tab, Backtab };
enum class Leave { Tab, Enter, Click };

const char* name(Field f) {
    switch (f) {
        case Field::Day:
            return "DayEdit";
        case Field::LongDay:
            return "DayEdit, long format";
        case Field::PlainTaught:
            return "QDateEdit with TakeDatesTypedWhole";
    }
    return "";
}
const char* name(Entry e) {
    static const char* names[] = {"click on the day", "click on the month", "click on the year", "Tab",
                                  "Shift+Tab"};
    return names[int(e)];
}
const char* name(Leave l) {
    static const char* names[] = {"Tab", "Enter", "click on the next field"};
    return names[int(l)];
}

// A field between two others, in a form where Enter moves on as in the programs' windows.
class DateForm : public QDialog {
  public:
    explicit DateForm(Field kind) {
        before = new QLineEdit(this);
        before->setObjectName(QStringLiteral("before"));
        if (kind == Field::PlainTaught) {
            date = new QDateEdit(this);
            date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            TakeDatesTypedWhole(date);
        } else {
            date = DayEdit(this, "date");
            if (kind == Field::LongDay)
                ShowDateLong(date);
        }
        after = new QLineEdit(this);
        after->setObjectName(QStringLiteral("after"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(before);
        layout->addWidget(date);
        layout->addWidget(after);
        InstallEnterAsTab(this);
        resize(320, 120);
    }
    QLineEdit* text() const { return date->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly); }

    QLineEdit* before;
    QDateEdit* date;
    QLineEdit* after;
};

void enter(DateForm& f, Entry how) {
    QLineEdit* line = f.text();
    const int y = line->height() / 2;
    switch (how) {
        case Entry::ClickDay:
            QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(4, y));
            break;
        case Entry::ClickMonth:
            QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() / 2, y));
            break;
        case Entry::ClickYear:
            QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() - 6, y));
            break;
        case Entry::Tab:
            f.before->setFocus();
            QTest::keyClick(f.before, Qt::Key_Tab);
            break;
        case Entry::Backtab:
            f.after->setFocus();
            QTest::keyClick(f.after, Qt::Key_Backtab, Qt::ShiftModifier);
            break;
    }
}

void leave(DateForm& f, Leave how) {
    switch (how) {
        case Leave::Tab:
            QTest::keyClick(f.date, Qt::Key_Tab);
            break;
        case Leave::Enter:
            QTest::keyClick(f.date, Qt::Key_Return);
            break;
        case Leave::Click:
            QTest::mouseClick(f.after, Qt::LeftButton);
            break;
    }
}

struct TypedCase {
    const char* typed;
    QDate taken;  // invalid: the field keeps its date
};

const QDate kBefore(2025, 7, 15);

TEST(DayEdit, TakesADateTypedWholeHoweverTheFieldIsEnteredAndLeft) {
    const TypedCase cases[] = {
        {"01.03.2026", QDate(2026, 3, 1)},
        {"01032026", QDate(2026, 3, 1)},
        {"1.3.2026", QDate(2026, 3, 1)},
        {"31/12/2027", QDate(2027, 12, 31)},
        // No such day: the date the field had stays, and is shown again.
        {"32.13.2026", QDate()},
        {"29022026", QDate()},
        {"0103", QDate()},
    };
    for (const Field kind : {Field::Day, Field::LongDay, Field::PlainTaught}) {
        for (const Entry entry :
             {Entry::ClickDay, Entry::ClickMonth, Entry::ClickYear, Entry::Tab, Entry::Backtab}) {
            for (const Leave how : {Leave::Tab, Leave::Enter, Leave::Click}) {
                for (const TypedCase& c : cases) {
                    const QDate expected = c.taken.isValid() ? c.taken : kBefore;
                    SCOPED_TRACE(std::string(name(kind)) + ", " + name(entry) + ", \"" + c.typed + "\", " +
                                 name(how));
                    DateForm f(kind);
                    f.date->setDate(kBefore);
                    f.show();
                    QApplication::setActiveWindow(&f);
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
                    enter(f, entry);
                    ASSERT_EQ(QApplication::focusWidget(), f.date);
                    QSignalSpy changed(f.date, &QDateEdit::dateChanged);

                    QTest::keyClicks(f.date, QString::fromLatin1(c.typed));
                    // A whole date is taken as its last digit comes; anything else is shown as
                    // typed until the field is left.
                    EXPECT_EQ(f.date->date(), expected);
                    EXPECT_EQ(changed.size(), c.taken.isValid() ? 1 : 0);
                    if (!c.taken.isValid())
                        EXPECT_EQ(f.text()->text(), QString::fromLatin1(c.typed));

                    leave(f, how);
                    EXPECT_EQ(f.date->date(), expected);
                    ASSERT_EQ(changed.size(), c.taken.isValid() ? 1 : 0);
                    if (c.taken.isValid())
                        EXPECT_EQ(changed.at(0).at(0).toDate(), c.taken);
                    EXPECT_EQ(f.text()->text(), f.date->locale().toString(expected, f.date->displayFormat()));
                    // The shared field is left whole; Qt's own walks on to the month with Tab.
                    if (kind != Field::PlainTaught || how == Leave::Click)
                        EXPECT_EQ(QApplication::focusWidget(), f.after);
                }
            }
        }
    }
}

// Typing is taken back key by key or whole, and the field's own keys still work on the date.
TEST(DayEdit, BackspaceEscapeAndTheArrowsWhileTyping) {
    DateForm f(Field::Day);
    f.date->setDate(kBefore);
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    enter(f, Entry::Tab);
    QSignalSpy changed(f.date, &QDateEdit::dateChanged);

    QTest::keyClicks(f.date, QStringLiteral("01.04"));
    QTest::keyClick(f.date, Qt::Key_Backspace);
    EXPECT_EQ(f.text()->text(), QStringLiteral("01.0"));
    QTest::keyClicks(f.date, QStringLiteral("3.2026"));
    EXPECT_EQ(f.date->date(), QDate(2026, 3, 1));

    QTest::keyClicks(f.date, QStringLiteral("05.0"));
    QTest::keyClick(f.date, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());  // Esc took the typing back, not the window
    EXPECT_EQ(f.date->date(), QDate(2026, 3, 1));
    EXPECT_EQ(f.text()->text(), QStringLiteral("01.03.2026"));

    // Another key ends the typing: what is no date is dropped, and the key steps the date.
    QTest::keyClicks(f.date, QStringLiteral("7"));
    QTest::keyClick(f.date, Qt::Key_Up);
    EXPECT_NE(f.text()->text(), QStringLiteral("7"));
    EXPECT_GT(f.date->date(), QDate(2026, 3, 1));
    EXPECT_EQ(changed.size(), 2);
}

// Dates shown long read in Bulgarian, as text and in a field, even when the program's locale is
// the C locale that the start-up sets for its numbers.
TEST(LongDate, ReadsInBulgarianWhateverTheProgramsLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    struct Case {
        QDate day;
        LongDate kind;
        QString text;
    } cases[] = {
        {{2026, 12, 14}, LongDate::WithWeekday, QStringLiteral("понеделник, 14 декември 2026 г.")},
        {{2026, 12, 14}, LongDate::WithoutWeekday, QStringLiteral("14 декември 2026 г.")},
        {{2027, 1, 1}, LongDate::WithWeekday, QStringLiteral("петък, 1 януари 2027 г.")},
        {{2028, 2, 29}, LongDate::WithWeekday, QStringLiteral("вторник, 29 февруари 2028 г.")},
        {{2028, 2, 29}, LongDate::WithoutWeekday, QStringLiteral("29 февруари 2028 г.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(LongDateText(c.day, c.kind), c.text);
        QDialog form;
        QDateEdit* field = DayEdit(&form, "date");
        ShowDateLong(field, c.kind);
        field->setDate(c.day);
        EXPECT_EQ(field->text(), c.text);
    }
    QLocale::setDefault(before);
}

}  // namespace
