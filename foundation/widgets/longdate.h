#pragma once
// Dates shown long, as the clerk reads them: in Bulgarian ("понеделник, 14 декември 2026 г."),
// whatever locale the program sets for its numbers.

#include <QDate>
#include <QLocale>
#include <QString>

class QDateEdit;

enum class LongDate {
    WithWeekday,     // "понеделник, 14 декември 2026 г."
    WithoutWeekday,  // "14 декември 2026 г.", for a field whose weekday the user does not edit
};

QLocale BulgarianLocale();
QString LongDateFormat(LongDate kind = LongDate::WithWeekday);
QString LongDateText(const QDate& day, LongDate kind = LongDate::WithWeekday);
// The field shows its date long, in Bulgarian.
void ShowDateLong(QDateEdit* edit, LongDate kind = LongDate::WithWeekday);
