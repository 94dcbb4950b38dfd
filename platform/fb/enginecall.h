#pragma once
// The data layer's calls of the engine that may wait, made through the runner a program's start
// sets (fb::RunEngineCall).

#include <ibase.h>

#include "platform/fb/database.h"

namespace fb {

// Asks the engine to give back the call each of the program's attachments is making, where it
// allows it (a wait for a row's lock, a long read): the call then fails as cancelled. A wait for a
// page or a lock of the engine's own that another process holds, and an attachment being made,
// are not given back. Itself a call of the engine: made on a thread of its own by a program that
// ends while a call waits.
void CancelEngineCalls();

// The status `call` returns, made through the runner.
template <class Call>
ISC_STATUS EngineStatus(const ConnectParams& params, Call&& call) {
    ISC_STATUS rc = 0;
    RunEngineCall(params, [&] { rc = call(); });
    return rc;
}

}  // namespace fb
