#pragma once
// Reads back a file that a grid export wrote, as the cells a reader of the file sees: one list
// of texts per row, the title rows first. A cell that a span covers is empty; numbers and dates
// of a workbook are shown in their cells' number formats.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/grid/gridexport.h"

namespace testsupport {

std::vector<QStringList> ReadExport(const QString& path, grid::ExportFormat format);

// The members of a zip file by name (through its central directory); empty when it is no zip.
QMap<QString, QByteArray> Unzip(const QByteArray& zip);

}  // namespace testsupport
