#include "foundation/base/uclock.h"

#include <chrono>

// The monotonic clock has a known rate, so no calibration against a sleep is needed.
std::uint64_t ReadTicks() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::int64_t TicksPerSecond() {
    return 1'000'000'000;
}

bool IntervalElapsed(std::uint64_t& last, std::int64_t intervalMs) {
    const std::uint64_t now = ReadTicks();
    const auto elapsed =
        static_cast<std::int64_t>(((now - last) * 1000) / static_cast<std::uint64_t>(TicksPerSecond()));
    if (elapsed > intervalMs) {
        last = now;
        return true;
    }
    return false;
}
