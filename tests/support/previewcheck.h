#pragma once
// What the print preview of a command shows: its caption and the margins of the page its printer
// prints on, read from the preview dialog the recording UI is handed.

#include <QMarginsF>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <functional>
#include <optional>

#include "platform/ui/recordingui.h"

namespace testsupport {

struct PreviewedPage {
    QString caption;
    QMarginsF marginsMm;
};

// Runs the command; the page of the preview it opened, or nothing when it opened none.
inline std::optional<PreviewedPage> PreviewOf(ui::RecordingUi& rec, const std::function<void()>& command) {
    std::optional<PreviewedPage> page;
    rec.dialogHandlers.push_back([&page](QDialog& dlg) {
        if (auto* p = qobject_cast<QPrintPreviewDialog*>(&dlg))
            page =
                PreviewedPage{dlg.windowTitle(), p->printer()->pageLayout().margins(QPageLayout::Millimeter)};
        return int(QDialog::Rejected);
    });
    command();
    return page;
}

}  // namespace testsupport
