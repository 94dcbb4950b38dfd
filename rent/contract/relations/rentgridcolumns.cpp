/*
 * Builds the two grid columns shared by rent contract lists by setting callbacks on
 * grid::GridColumn that turn a cell's QVariant into an icon, a word or text.
 */
#include "rent/contract/relations/rentgridcolumns.h"

#include <QApplication>
#include <QStyle>

#include "platform/report/format.h"

grid::GridColumn RentStateColumn(const QString& field, const QString& title, int width) {
    grid::GridColumn c{field, title, {}, width};
    const QIcon active = QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon ended = QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton);
    // A null value converts to 0 through toInt, so it shows as running.
    c.icon = [active, ended](const QVariant& v) { return v.toInt() == 0 ? active : ended; };
    c.iconText = [](const QVariant& v) {
        return v.toInt() == 0 ? QStringLiteral("Действащ") : QStringLiteral("Прекратен");
    };
    return c;
}

grid::GridColumn RentPriceColumn(const QString& field, const QString& title, int width) {
    grid::GridColumn c{field, title, {}, width};
    c.text = [](const QVariant& v) {
        // Null gives an empty cell rather than a zero amount with the currency word.
        return v.isNull()
                   ? QString()
                   : report::formatNumber(v.toDouble(), QStringLiteral("##0.00")) + QStringLiteral(" лв.");
    };
    return c;
}
