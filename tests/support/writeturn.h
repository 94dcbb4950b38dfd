#pragma once
// Whether another desk could take the desks' write turn now: asked on `other`, a connection of
// the test's own, without waiting. Any error but a held row is the test's failure.

#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

namespace testsupport {

inline bool WriteTurnFree(fb::Database& other) {
    fb::Transaction probe(other, fb::Isolation::ReadCommittedNoWait);
    probe.start();
    try {
        fb::Query(probe, QStringLiteral("update WRITE_TURN set TAKEN = TAKEN where ID = 1")).exec();
        probe.rollback();
        return true;
    } catch (const fb::Error& e) {
        if (!fb::IsTransientConflict(e))
            throw;
        return false;
    }
}

}  // namespace testsupport
