#pragma once
// The data layer's calls of the engine that may wait, made through the runner a program's start
// sets (fb::RunEngineCall).

#include <ibase.h>

#include "platform/fb/database.h"

namespace fb {

// The status `call` returns, made through the runner.
template <class Call>
ISC_STATUS EngineStatus(const ConnectParams& params, Call&& call) {
    ISC_STATUS rc = 0;
    RunEngineCall(params, [&] { rc = call(); });
    return rc;
}

}  // namespace fb
