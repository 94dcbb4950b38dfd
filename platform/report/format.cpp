/*
 * Turns values into display text by mask. Numbers are rounded in decimal from their 15 significant
 * digits and laid out with thousands grouping and a literal suffix. Dates go through Qt date
 * masks. formatValue chooses between these by the value's type and by whether the mask reads as a
 * date mask; the helpers keep no state.
 */
#include "platform/report/format.h"

#include <QDate>
#include <QDateTime>
#include <charconv>
#include <cmath>

namespace report {

namespace {

// Any 'd' or 'y' in either case makes a date mask, so number masks such as "##0.00" or "#,##0.00%"
// must not hold those letters.
bool isDateMask(const QString& mask) {
    return mask.contains(u'd', Qt::CaseInsensitive) || mask.contains(u'y', Qt::CaseInsensitive);
}

// "dd.mm.yyyy" (minutes in Qt's masks) is meant as a month by the windows that name it.
QString qtDateMask(const QString& mask) {
    QString m = mask;
    // Only a mask with no 'h' gets every 'm' turned into the month 'M'; a mask holding hours is
    // left as given.
    if (!m.contains(u'h', Qt::CaseInsensitive))
        m.replace(u'm', u'M');
    return m;
}

// A blank goes before each digit whose count of following digits is a multiple of three, never
// before the first: "1234567" gives "1 234 567" and "123" stays as it is; only bare digits are
// expected, since the sign is added afterwards.
QString groupThousands(const QString& digits) {
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u' ';
        out += digits[i];
    }
    return out;
}

}  // namespace

QString formatNumber(double value, const QString& mask) {
    if (!std::isfinite(value))
        return QString();
    // Decimals are the unbroken run of '0' or '#' right after the first '.': "#,##0.00%" gives 2,
    // and a mask with no '.' gives 0.
    const int dot = mask.indexOf(u'.');
    int decimals = 0;
    if (dot >= 0)
        for (int i = dot + 1; i < mask.size() && (mask[i] == u'0' || mask[i] == u'#'); ++i) ++decimals;
    const bool grouped = mask.contains(u',');
    // Rounded on the value's 15 significant decimal digits, half away from zero, so that
    // 2.675 gives 2.68 as it reads and not as the binary fraction holds it.
    // std::to_chars: the same digits as printf's "%.14e", without the cost of a formatted print
    // for every number of a long report.
    char buffer[32];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
    const QString sci = QString::fromLatin1(buffer, written.ptr - buffer);
    // The scientific text reads like "2.67500000000000e+00", so its first digit and the 14 after
    // the point give 15 significant digits, and the exponent follows the 'e'.
    QString digits = sci.left(1) + sci.mid(2, 14);
    const int exponent = sci.mid(sci.indexOf(u'e') + 1).toInt();
    // digits d0 d1 ... with the decimal point after position exponent + 1
    int pointPos = exponent + 1;
    // For magnitudes below 1 the point falls before the digits: 0.0123 has exponent -2, so
    // pointPos is -1, two zeros are prepended ("00123…") and pointPos becomes 1, which leaves a
    // single integer digit "0".
    if (pointPos <= 0) {
        digits = QString(-pointPos + 1, u'0') + digits;
        pointPos = 1;
    }
    const int keep = pointPos + decimals;
    // Zeros are padded on so that digits[keep], the digit that decides the rounding, always
    // exists.
    if (digits.size() < keep + 1)
        digits += QString(keep + 1 - digits.size(), u'0');
    QString kept = digits.left(keep);
    // The magnitude is rounded and the sign is added later, which makes this half away from zero.
    // 2.675 with two decimals keeps "267" and sees '5', so it gives "268". 9.995 carries through
    // "999" to "000" with no digit left, so a '1' is prepended and the point moves right, giving
    // "10.00".
    if (digits[keep] >= u'5') {
        int i = kept.size() - 1;
        while (i >= 0 && kept[i] == u'9') kept[i--] = u'0';
        if (i >= 0)
            kept[i] = QChar(kept[i].unicode() + 1);
        else {
            kept.prepend(u'1');
            ++pointPos;
        }
    }
    QString intDigits = kept.left(pointPos);
    while (intDigits.size() > 1 && intDigits[0] == u'0') intDigits.remove(0, 1);
    if (intDigits.isEmpty())
        intDigits = QStringLiteral("0");
    const QString fracDigits = kept.mid(pointPos);
    bool zero = true;
    for (QChar c : kept)
        if (c != u'0')
            zero = false;
    // A value that rounds to all zeros drops its sign: -0.001 with two decimals prints "0.00".
    const bool negative = value < 0 && !zero;
    const QString text = decimals > 0 ? intDigits + u'.' + fracDigits : intDigits;
    QString intPart = text.section(u'.', 0, 0);
    const QString frac = decimals > 0 ? text.section(u'.', 1, 1) : QString();
    if (grouped)
        intPart = groupThousands(intPart);
    QString out = (negative ? QStringLiteral("-") : QString()) + intPart;
    if (decimals > 0)
        out += u'.' + frac;
    // What follows the last digit of the mask is written as it stands ("%", " лв.").
    qsizetype last = mask.size() - 1;
    while (last >= 0 && mask[last] != u'0' && mask[last] != u'#') --last;
    out += mask.mid(last + 1);
    return out;
}

QString formatDate(const QVariant& value, const QString& mask) {
    QDate d;
    // A date and time gives its date part; any other type goes through toDate, and a value that
    // yields no valid date prints as empty text.
    if (value.typeId() == QMetaType::QDateTime)
        d = value.toDateTime().date();
    else
        d = value.toDate();
    if (!d.isValid())
        return QString();
    return d.toString(qtDateMask(mask.isEmpty() ? QStringLiteral("dd.MM.yyyy") : mask));
}

bool isNumeric(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

QString formatValue(const QVariant& value, const QString& mask) {
    // Both an invalid and a null variant, such as a NULL database field, give an empty text.
    if (!value.isValid() || value.isNull())
        return QString();
    const int type = value.typeId();
    if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
        if (!mask.isEmpty() && isDateMask(mask)) {
            // A date and time with hours in the mask is formatted by Qt directly, without
            // qtDateMask, so there 'mm' means minutes.
            if (type == QMetaType::QDateTime && mask.contains(u'h', Qt::CaseInsensitive))
                return value.toDateTime().toString(mask);
            return formatDate(value, mask);
        }
        // With no date mask, a date and time at exactly midnight prints as a date only.
        if (type == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            if (dt.time() == QTime(0, 0))
                return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
            return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        }
        return formatDate(value);
    }
    if (isNumeric(value)) {
        // A number takes the mask only when the mask is not a date mask.
        if (!mask.isEmpty() && !isDateMask(mask))
            return formatNumber(value.toDouble(), mask);
        if (type == QMetaType::Double || type == QMetaType::Float) {
            const double d = value.toDouble();
            // Zero is returned directly, so -0.0 prints "0" and not the "-0" that 'g' would give.
            if (d == 0)
                return QStringLiteral("0");
            // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints "0.3".
            return QString::number(d, 'g', 15);
        }
        return value.toString();
    }
    return value.toString();
}

}  // namespace report
