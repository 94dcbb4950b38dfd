// Kelmit, the administration program.
#include "administration/adminmodules.h"
#include "administration/adminstartup.h"
#include "administration/maintenancemodules.h"
#include "platform/sys/system.h"

int main(int argc, char** argv) {
    sys::SafeApplication app(argc, argv);
    // Shares the database file with the desks that hold it open.
    sys::configureEmbeddedEngine();
    sys::installQtTexts(QStringLiteral("bg"));
    InstallConfigModules();
    InstallMaintenanceModules();
    return admin::RunAdminProgram();
}
