#pragma once
// The application log: one text file, one line per event ("dd.MM.yyyy hh:mm:ss | message").

#include <QString>
#include <QStringList>

// Adds a line and writes it out as the mode says; never fails and never shows anything.
void WriteLog(const QString& message);
// Sets the log file; pending lines go to the old file first.
void SetLogFileName(const QString& fileName);
QString LogFileName();
// Writes the pending lines now; lines that cannot be written stay pending.
void FlushLog();
// Buffered mode lets lines wait up to ten seconds.
void SetLogBuffered(bool buffered);
// Texts that must never reach the log (database passwords): each is replaced by "***".
void SetLogSecrets(const QStringList& secrets);
// Lines not yet written (tests and diagnostics).
QString PendingLogText();
// The most pending text kept when the file cannot be written: older lines are dropped.
constexpr qsizetype kMaxPendingLog = 1024 * 1024;
