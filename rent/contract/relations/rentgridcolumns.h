#pragma once
// Columns that every list of rent contracts shows alike: the contract's state as an icon
// (running or terminated) and the rent with its currency word.

#include <QString>

#include "platform/grid/rowmodel.h"

// The state icon of `field` (0 or null: "Действащ", otherwise "Прекратен"); copies, exports
// and printouts write the word.
grid::GridColumn RentStateColumn(const QString& field, const QString& title, int width);
// The rent of `field` as "##0.00 лв." (empty when null).
grid::GridColumn RentPriceColumn(const QString& field, const QString& title, int width);
