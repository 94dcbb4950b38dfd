#include "administration/adminstartup.h"

#include <QApplication>
#include <QLocale>
#include <memory>

#include "administration/admindatam.h"
#include "administration/frmadminmainf.h"
#include "administration/inputquery.h"
#include "foundation/base/application.h"
#include "foundation/base/messages.h"
#include "foundation/base/ulog.h"
#include "foundation/shell/startwait.h"
#include "platform/fb/database.h"

namespace admin {

bool AskAccessPassword() {
    QString typed;
    // Typed masked, compared exactly: no trimming, case counts.
    if (!InputQuery(QStringLiteral("Парола за достъп"), QStringLiteral("Парола"), typed, true))
        return false;
    if (typed != QStringLiteral("quorv")) {
        ShowWarning(QStringLiteral("Невалидна парола за достъп"));
        return false;
    }
    return true;
}

int RunAdminProgram() {
    QLocale::setDefault(QLocale::c());
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(QStringLiteral("Kelmit"));
    // A termination signal ends the program through the same shut-down as "Изход".
    EndOnTerminationSignal();
    std::unique_ptr<TDatam> datam;
    std::unique_ptr<TfrmMainf> mainWindow;
    {
        // The engine may keep a call waiting without end, the attachment or a read of the start:
        // the start says so, up to its first window.
        const ScopedStartWait wait;
        datam = std::make_unique<TDatam>();
        // A signal taken while no event was answered is known here only by its flag.
        if (!AppTerminated() && !fb::terminationSignalled())
            mainWindow = std::make_unique<TfrmMainf>();
    }
    int rc = 0;
    if (mainWindow) {
        WriteLog(QStringLiteral("Start done"));
        mainWindow->show();
        if (!AppTerminated())
            rc = QApplication::exec();
    }
    mainWindow.reset();
    datam.reset();
    return rc;
}

}  // namespace admin
