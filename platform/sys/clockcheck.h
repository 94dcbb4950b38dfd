#pragma once
// For the test programs' main: whether anything read the day before the test day was set.

namespace sys {

// True once today() has given the system's date (no day being set then).
bool systemDayWasRead();

}  // namespace sys
