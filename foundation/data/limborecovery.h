#pragma once
// The recovery of the transactions in limbo as each program runs it (the desk, the
// administration and the report program alike).

#include <QString>

namespace fb {
class Error;
}

// Makes every attachment of the program (the desk's, the licences', each penalty base's, the
// remote accounting database's, and each reconnection of them) recover its database's limbo
// first, before anything reads (fb::RecoverAtEveryAttachment): the resolved ones are logged, one
// that waits for a database out of reach is logged and named to the user. Each program's data
// module installs it before its first connection; `false` removes it.
void InstallLimboRecovery(bool install = true);

// The message of a start whose configuration cannot be read although the connection was made
// (the settings are not at fault).
QString UnreadConfigurationText(const fb::Error& e);
