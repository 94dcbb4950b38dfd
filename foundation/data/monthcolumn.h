#pragma once
// The one piece of SQL text composed from a value: the name of a month column of the
// turnover and closed-month tables, after the month is validated.

#include <QString>

// The month column name (prefix + 1..12) of a validated month; throws for any other month.
QString MonthColumn(const char* prefix, int month);
