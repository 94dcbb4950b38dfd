#pragma once
// The RTF lists of the registers and reports: a template beside the program filled with
// the institution header, a title and the filter text over the window's rows, written to
// its document and opened with the system's default application.
//
//   rtf::TemplateFiller f;
//   grid->rows().copyTo(f.dataSet("QryN"));
//   ShowRtfList(f, "NRpt.rtf", "NRpt.Doc", "ХРОНОЛОГИЧЕН ОПИС НА ОПЕРАЦИИ", caption,
//               "Липсва файл nRpt.Rtf за изготвяне на справка");

#include <QString>

namespace rtf {
class TemplateFiller;
}

// Adds "Owner=" + InstitutionHeader, "cTitle=" + title and "cFilter=" + filter to the
// values already in the filler, fills the template found in the program's folder (without
// regard to letter case) into outputName beside it and opens the document. A missing
// template gives the warning missingText and nothing else. True when the document was opened.
bool ShowRtfList(rtf::TemplateFiller& filler, const QString& templateName, const QString& outputName,
                 const QString& title, const QString& filter, const QString& missingText);
