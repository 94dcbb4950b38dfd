#pragma once
// The continuity test of the interest-rate table: every period must begin the day
// after the previous one ends, or the interest computed over them is wrong.

#include <QDate>
#include <utility>
#include <vector>

// Index of the first period (in the order given) whose start is not the day after
// the previous period's end; -1 when the periods are continuous.
int FirstLhvGap(const std::vector<std::pair<QDate, QDate>>& periods);

// Reads the table in the order of its codes, shows the progress window while it
// checks, and warns about the first gap. True when a gap was found.
bool CheckLhvDates();
