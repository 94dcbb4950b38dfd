#include "platform/sys/clock.h"

#include <QTime>
#include <atomic>

#include "platform/sys/clockcheck.h"

namespace sys {

namespace {

constexpr const char* kVariable = "ZV_TODAY";

// The set day as a Julian day number, 0 when none is set; read from the environment once.
std::atomic<qint64>& setDay() {
    static std::atomic<qint64> day{[] {
        const QDate d = QDate::fromString(qEnvironmentVariable(kVariable).trimmed(), Qt::ISODate);
        return d.isValid() ? d.toJulianDay() : qint64(0);
    }()};
    return day;
}

// Whether today() has given the system's date: a test program checks that nothing read the
// day before it set its own.
std::atomic<bool>& systemDayGiven() {
    static std::atomic<bool> given{false};
    return given;
}

}  // namespace

QDate today() {
    const qint64 day = setDay().load();
    if (day != 0)
        return QDate::fromJulianDay(day);
    systemDayGiven().store(true);
    return QDate::currentDate();
}

bool systemDayWasRead() {
    return systemDayGiven().load();
}

QDateTime now() {
    return QDateTime(today(), QTime::currentTime());
}

bool todayIsSet() {
    return setDay().load() != 0;
}

void setToday(const QDate& day) {
    if (day.isValid()) {
        setDay().store(day.toJulianDay());
        qputenv(kVariable, day.toString(Qt::ISODate).toLatin1());
    } else {
        setDay().store(0);
        qunsetenv(kVariable);
    }
}

ScopedToday::ScopedToday(const QDate& day) : previous_(todayIsSet() ? today() : QDate()) {
    setToday(day);
}

ScopedToday::~ScopedToday() {
    setToday(previous_);
}

}  // namespace sys
