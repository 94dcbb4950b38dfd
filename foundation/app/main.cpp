// Zorvan, the desk program.
#include <QApplication>

#include "foundation/application.h"
#include "foundation/datam.h"
#include "foundation/frmmainf.h"
#include "foundation/frmsplash.h"
#include "foundation/messages.h"
#include "foundation/startup.h"
#include "platform/sys/system.h"

int main(int argc, char** argv) {
    // The embedded engine is set up after the application object exists and before the desk
    // program runs, whose result becomes the exit status.
    sys::SafeApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    return RunDeskProgram();
}
