/*
 * Converts the one value held in the variant to whatever kind a caller asks for, leniently:
 * numbers round, text is trimmed and parsed, dates go through one day.month.year format, and what
 * cannot be converted gives zero, an empty string or an invalid date.
 */
#include "platform/fb/value.h"

#include <cmath>

namespace fb {

namespace {
// The same formats serve toString and the text parsers below, so a date or time written as text
// reads back.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kDateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
}  // namespace

std::int64_t Value::toInt64() const {
    switch (type()) {
        case Type::Int:
            return std::get<std::int64_t>(v_);
        case Type::Double:
            // llround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
            return static_cast<std::int64_t>(std::llround(std::get<double>(v_)));
        case Type::Text: {
            bool ok = false;
            const QString t = std::get<QString>(v_).trimmed();
            // A whole number is tried first so that long integers keep every digit; only then as a
            // double, so " 12.6 " gives 13; text neither parses as gives 0.
            const qlonglong v = t.toLongLong(&ok);
            if (ok)
                return v;
            const double d = t.toDouble(&ok);
            return ok ? static_cast<std::int64_t>(std::llround(d)) : 0;
        }
        default:
            return 0;
    }
}

double Value::toDouble() const {
    switch (type()) {
        case Type::Int:
            return static_cast<double>(std::get<std::int64_t>(v_));
        case Type::Double:
            return std::get<double>(v_);
        case Type::Text:
            return std::get<QString>(v_).trimmed().toDouble();
        default:
            return 0.0;
    }
}

QString Value::toString() const {
    switch (type()) {
        case Type::Null:
            return QString();
        case Type::Int:
            return QString::number(std::get<std::int64_t>(v_));
        case Type::Double:
            // Fifteen significant digits, so 0.1 prints as 0.1, not with the binary tail.
            return QString::number(std::get<double>(v_), 'g', 15);
        case Type::Text:
            return std::get<QString>(v_);
        case Type::Date:
            return std::get<QDate>(v_).toString(kDateFormat);
        case Type::DateTime: {
            const QDateTime& dt = std::get<QDateTime>(v_);
            // A time of exactly midnight prints as the date alone, the same text a Date value
            // gives.
            return dt.time() == QTime(0, 0) ? dt.date().toString(kDateFormat) : dt.toString(kDateTimeFormat);
        }
        case Type::Bytes:
            // Latin-1 maps each byte to one character, so any bytes convert.
            return QString::fromLatin1(std::get<QByteArray>(v_));
    }
    return QString();
}

QDate Value::toDate() const {
    switch (type()) {
        case Type::Date:
            return std::get<QDate>(v_);
        case Type::DateTime:
            return std::get<QDateTime>(v_).date();
        case Type::Text:
            // Text not exactly in the day.month.year form gives an invalid date.
            return QDate::fromString(std::get<QString>(v_).trimmed(), kDateFormat);
        default:
            return QDate();
    }
}

QDateTime Value::toDateTime() const {
    switch (type()) {
        case Type::Date:
            return QDateTime(std::get<QDate>(v_), QTime(0, 0));
        case Type::DateTime:
            return std::get<QDateTime>(v_);
        case Type::Text: {
            const QString t = std::get<QString>(v_).trimmed();
            QDateTime dt = QDateTime::fromString(t, kDateTimeFormat);
            // Date-only text is taken at midnight; text that fits neither format gives an invalid
            // date time.
            return dt.isValid() ? dt : QDateTime(QDate::fromString(t, kDateFormat), QTime(0, 0));
        }
        default:
            return QDateTime();
    }
}

QByteArray Value::toBytes() const {
    if (type() == Type::Bytes)
        return std::get<QByteArray>(v_);
    return toString().toUtf8();
}

QVariant Value::toVariant() const {
    switch (type()) {
        case Type::Null:
            return QVariant();
        case Type::Int:
            // fromValue keeps the variant's type a 64-bit integer.
            return QVariant::fromValue<qlonglong>(std::get<std::int64_t>(v_));
        case Type::Double:
            return std::get<double>(v_);
        case Type::Text:
            return std::get<QString>(v_);
        case Type::Date:
            return std::get<QDate>(v_);
        case Type::DateTime:
            return std::get<QDateTime>(v_);
        case Type::Bytes:
            return std::get<QByteArray>(v_);
    }
    return QVariant();
}

}  // namespace fb
