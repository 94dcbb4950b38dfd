#pragma once
// Today's date and the time of day as the programs read them: the system's clock, unless a
// day is set. The day is set by the variable ZV_TODAY (an ISO date, "2026-12-12") in the
// environment the program starts in, or by setToday, which also passes it on to the programs
// started afterwards. The test programs set the day of their fixtures, so that what they test
// never depends on the day they run; the time of day always runs with the system's clock.

#include <QDate>
#include <QDateTime>

namespace sys {

// The set day, else the system's date.
QDate today();
// today() at the system's time of day.
QDateTime now();
// True while a day is set.
bool todayIsSet();
// Sets the day (and ZV_TODAY for the programs this process starts); an invalid date returns
// to the system's clock.
void setToday(const QDate& day);

// Sets a day for a scope and puts the earlier one back at its end.
class ScopedToday {
  public:
    explicit ScopedToday(const QDate& day);
    ~ScopedToday();
    ScopedToday(const ScopedToday&) = delete;
    ScopedToday& operator=(const ScopedToday&) = delete;

  private:
    QDate previous_;
};

}  // namespace sys
