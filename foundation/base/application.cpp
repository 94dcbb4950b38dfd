/*
 * Keeps a request to end in a flag, which start-up can check before any event loop runs.
 */
#include "foundation/base/application.h"

#include <QCoreApplication>

namespace {
bool g_terminated = false;
}

void AppTerminate() {
    g_terminated = true;
    QCoreApplication::exit(0);
}

bool AppTerminated() {
    return g_terminated;
}
void ResetAppTerminated() {
    g_terminated = false;
}
