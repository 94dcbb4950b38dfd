/*
 * Builds a month column name such as "M3" from a prefix and a month, throwing a database error for
 * any month outside 1 to 12.
 */
#include "foundation/data/monthcolumn.h"

#include "platform/fb/error.h"

QString MonthColumn(const char* prefix, int month) {
    if (month < 1 || month > 12)
        throw fb::Error(QStringLiteral("Невалиден месец: %1").arg(month));
    return QString::fromLatin1(prefix) + QString::number(month);
}
