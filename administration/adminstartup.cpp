#include "administration/adminstartup.h"

#include <QApplication>
#include <QLocale>
#include <memory>

#include "administration/admindatam.h"
#include "administration/frmadminmainf.h"
#include "administration/inputquery.h"
#include "foundation/base/application.h"
#include "foundation/base/messages.h"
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
    fb::handleTerminationSignals([] {
        AppTerminate();
        QApplication::closeAllWindows();
    });
    std::unique_ptr<TDatam> datam;
    {
        // The engine may keep an attachment waiting without end: the start says so.
        const ScopedStartWait wait;
        datam = std::make_unique<TDatam>();
    }
    int rc = 0;
    if (!AppTerminated()) {
        auto mainWindow = std::make_unique<TfrmMainf>();
        mainWindow->show();
        if (!AppTerminated())
            rc = QApplication::exec();
    }
    datam.reset();
    return rc;
}

}  // namespace admin
