// Drusel, the rent report program.
#include "platform/sys/system.h"
#include "rentreport/frmrentreport.h"

int main(int argc, char** argv) {
    sys::SafeApplication app(argc, argv);
    // Reads the database file that the desks hold open.
    sys::configureEmbeddedEngine();
    sys::installQtTexts(QStringLiteral("bg"));
    return drusel::RunRentReportProgram();
}
