#include "foundation/shell/startup.h"

#include <QApplication>
#include <memory>
#include <vector>

#include "foundation/base/application.h"
#include "foundation/base/messages.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/shell/frmmainf.h"
#include "foundation/shell/frmsplash.h"
#include "foundation/shell/startwait.h"
#include "foundation/viewers/frmrecording.h"
#include "foundation/viewers/waitwindows.h"
#include "platform/fb/database.h"
#include "platform/sys/system.h"

namespace {
std::vector<std::pair<void (*)(), void (*)()>>& longLived() {
    static std::vector<std::pair<void (*)(), void (*)()>> list;
    return list;
}
}  // namespace

void RegisterLongLivedWindow(void (*create)(), void (*destroy)()) {
    longLived().push_back({create, destroy});
}

void RegisterStartupWindows() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterLongLivedWindow(CreateFGaugeEx, FreeFGaugeEx);
    RegisterLongLivedWindow(CreateFrmWaitF, FreeFrmWaitF);
    RegisterLongLivedWindow(CreateFrmShowMeF, FreeFrmShowMeF);
    RegisterLongLivedWindow(CreateRecordingF, FreeRecordingF);
    // The find-next window follows here.
    RegisterLongLivedWindow(CreateFGauge, FreeFGauge);
    // The master-book period window follows here.
    RegisterLongLivedWindow(CreateUanimatedGaugeF, FreeUanimatedGaugeF);
    RegisterLongLivedWindow(CreateUanimatedFanF, FreeUanimatedFanF);
}

int RunDeskProgram() {
    sys::InstanceLock instance(QStringLiteral("zor_van_mtx"));
    if (!instance.acquired()) {
        CaptionedInfoBox(QStringLiteral("Zorvan"), QStringLiteral("Вече съм стартирано"));
        return 0;
    }
    // The program keeps "." and "dd.MM.yyyy" itself, whatever the user's locale says.
    QLocale::setDefault(QLocale::c());

    auto splash = std::make_unique<TfrmSplash>();
    splash->show();
    QApplication::processEvents();
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(kAppTitle);

    RegisterStartupWindows();
    // A termination signal ends the program through the same shut-down as "Изход"; the login
    // then does not wait for input.
    EndOnTerminationSignal();
    // A desk that died between the two phases of a commit over several databases left its
    // transaction in limbo: the data module resolves it as its first step after each
    // attachment, before the configuration or anything else is read.
    std::unique_ptr<TDatam> datam;
    std::unique_ptr<TfrmMainf> mainWindow;
    int rc = 0;
    {
        // The engine may keep a call waiting without end, the attachment or a read of the start:
        // the start says so, up to its first window (the login).
        const ScopedStartWait wait;
        datam = std::make_unique<TDatam>();
        // A signal taken while no event was answered is known here only by its flag.
        if (!AppTerminated() && !fb::terminationSignalled()) {
            mainWindow = std::make_unique<TfrmMainf>();
            for (auto& w : longLived()) w.first();
        }
    }
    if (mainWindow) {
        WriteLog(QStringLiteral("Start done"));
        splash.reset();
        mainWindow->show();
        if (!AppTerminated())
            rc = QApplication::exec();
        for (auto it = longLived().rbegin(); it != longLived().rend(); ++it) it->second();
    }
    splash.reset();
    mainWindow.reset();
    datam.reset();
    return rc;
}
