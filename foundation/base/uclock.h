#pragma once
// Elapsed-time measurement on the system's monotonic clock.

#include <cstdint>

// Ticks of the monotonic clock (nanoseconds).
std::uint64_t ReadTicks();
// Ticks per second of ReadTicks.
std::int64_t TicksPerSecond();
// True when more than intervalMs milliseconds passed since `last`; then `last` moves to now.
bool IntervalElapsed(std::uint64_t& last, std::int64_t intervalMs);
