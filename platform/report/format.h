#pragma once
// Display formats of values, shared by the grids, the printouts and the RTF templates,
// so that an amount or a date reads the same on the screen, on paper and in a document.
//
// Number formats follow the masks the windows name: "##0.00", "#,##0.00", "0.00", "##0",
// "##0.00%" (a literal percent sign; the value is not multiplied). The number of "0"/"#"
// after the "." gives the decimals; a "," groups thousands with a blank; the decimal
// separator is always ".". Date formats are Qt date masks: "dd.MM.yyyy"; the mask
// "dd.mm.yyyy" is read as day.month.year too.

#include <QString>
#include <QVariant>

namespace report {

// A number rounded half away from zero to the mask's decimals; never "-0.00".
QString formatNumber(double value, const QString& mask);
// A date (or the date part of a date and time) in the mask; empty for a null date.
QString formatDate(const QVariant& value, const QString& mask = QStringLiteral("dd.MM.yyyy"));
// Any value: null gives an empty text; numbers and dates take the mask when one is given;
// without a mask dates read "dd.MM.yyyy", moments "dd.MM.yyyy hh:mm:ss", whole numbers plainly
// and other numbers with up to 15 significant digits.
QString formatValue(const QVariant& value, const QString& mask = QString());
// Whether the value is a number (integer or floating); such columns are aligned right.
bool isNumeric(const QVariant& value);

}  // namespace report
