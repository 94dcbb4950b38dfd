/*
 * Computes the contractual penalty and keeps the user's coefficient in per-user settings.
 */
#include "rent/payment/penaltycalc.h"

#include "platform/sys/system.h"

namespace {
const QString kKoefKey = QStringLiteral("\\Software\\calc\\calcNe\\");
const QString kKoefValue = QStringLiteral("koef");
constexpr double kDefaultKoef = 0.005;
}  // namespace

TPenalty CalcPenalty(const QDate& from, const QDate& to, double amount, double koef) {
    TPenalty p;
    p.days = from.daysTo(to);
    // 1000 at 0.005 over 10 days gives 50; reversed dates give a negative amount.
    p.amount = amount * koef * double(p.days);
    return p;
}

double ReadPenaltyKoef() {
    bool ok = false;
    const double koef = sys::readUserValue(kKoefKey, kKoefValue, kDefaultKoef).toDouble(&ok);
    // An unreadable stored value falls back to the default.
    return ok ? koef : kDefaultKoef;
}

void WritePenaltyKoef(double koef) {
    sys::writeUserValue(kKoefKey, kKoefValue, koef);
}
