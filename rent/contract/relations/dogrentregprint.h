#pragma once
// "Печат на регистъра": the listed contracts through the template "dogrentspr.rtf" with each
// row's tenant and object, written to "dogrentspr.Doc" beside the template.

#include <QDateTime>
#include <QString>
#include <functional>

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
struct PrintOptions;
}  // namespace grid
namespace rtf {
class TemplateFiller;
}

// The template and the data set it scans (the list's rows with the list's columns).
extern const char* const kDogRentRegisterTemplate;
extern const char* const kDogRentRegisterSet;

// Prepares the filler: cToday, cFilter, the rows, and c1..c3 refilled for each row from the
// row's tenant and object read in tr. progress (may be empty) is called at the scan's start
// (with the count), at each row (with its index) and at its end (with -1).
void PrepareDogRentRegister(rtf::TemplateFiller& filler, fb::Transaction& tr, const grid::RowModel& rows,
                            const QString& filterCaption, const QDateTime& now,
                            const std::function<void(int)>& progress = {});

// The print from the register's window: a missing template gives its warning and nothing
// else; otherwise the document is written and opened, with the progress window over the rows.
void PrintDogRentRegister(const grid::RowModel& rows, const QString& filterCaption);

// The lines of the grid's print around the listed rows: the institution's heading, the title and
// the filter; the grid adds the date after the rows.
grid::PrintOptions DogRentGridPrintOptions(const QString& institutionHeader, const QString& filterCaption);
