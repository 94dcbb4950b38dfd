#pragma once
// The recovery of the transactions in limbo as each program runs it (the desk, the
// administration and the report program alike).

#include <QString>
#include <functional>

namespace fb {
class Database;
class Error;
struct LimboOutcome;
}  // namespace fb

// Makes every attachment of the program (the desk's, the licences', each penalty base's, the
// remote accounting database's, and each reconnection of them) recover its database's limbo
// first, before anything reads (fb::RecoverAtEveryAttachment): the resolved ones are logged, one
// that waits for a database out of reach is logged and named to the user. Each program's data
// module installs it before its first connection; `false` removes it.
void InstallLimboRecovery(bool install = true);

// The warning of the transactions a recovery of `database` left waiting (fb::LimboOutcome): for
// each database that holds one (a share prepared there, never the desk's own database), the
// databases it waits for; empty when none waits for another database.
QString LimboLeftText(const QString& database, const fb::LimboOutcome& outcome);

// The message of a start whose configuration cannot be read although the connection was made
// (the settings are not at fault).
QString UnreadConfigurationText(const fb::Error& e);
// What the user can do about a start's read that the database refused while it answers (no right
// to read the table, or the refusal itself with its cause in the log), in the system's words: the
// engine's text and the statement go to the log only.
QString StartReadCause(const fb::Error& e);

// Runs a start's first reads after its connection was made. A failure that is not already a lost
// connection is decided by whether the server answers a fresh request, not by the client's code (a
// server that dies under a request may leave any code): the attachment is taken for lost and the
// reads run once more, their transaction's start asking the server first and connecting again when
// the attachment does not answer (fb::Database::ensureAlive). A server gone gives a lost connection;
// one that answers gives the reads' own failure, which is then true.
void ReadAtStart(fb::Database& db, const std::function<void()>& reads);
