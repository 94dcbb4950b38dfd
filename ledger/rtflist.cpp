/*
 * Adds the institution header, title and filter to the filler's values, then fills and opens the
 * template, warning when that fails.
 */
#include "ledger/rtflist.h"

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "platform/rtf/rtftemplate.h"

bool ShowRtfList(rtf::TemplateFiller& filler, const QString& templateName, const QString& outputName,
                 const QString& title, const QString& filter, const QString& missingText) {
    filler.addValue(QStringLiteral("Owner=") + InstitutionHeader);
    filler.addValue(QStringLiteral("cTitle=") + title);
    filler.addValue(QStringLiteral("cFilter=") + filter);
    if (filler.fillAndOpen(templateName, outputName))
        return true;
    // Any false from fillAndOpen is reported only through the caller's missingText.
    ShowWarning(missingText);
    return false;
}
