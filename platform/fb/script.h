#pragma once
// Runs SQL script text the way the command-line tool does: "SET TERM" changes the
// terminator, "COMMIT" commits, and each DDL statement is committed at once.

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/fb/transaction.h"

namespace fb {

class Database;

struct ScriptStatement {
    QString text;
    int line = 0;  // first line of the statement in the script
};

// Splits a script into statements (comments and "SET TERM" handled, literals kept whole).
QList<ScriptStatement> splitScript(const QString& script);

class ScriptRunner {
  public:
    explicit ScriptRunner(Database& db) : db_(db) {}
    // Called before each statement; returning false stops the run.
    std::function<bool(const ScriptStatement&)> onStatement;
    // Off: the whole script is one transaction, DDL included, so a failed script leaves
    // nothing behind but what its own COMMIT statements kept.
    bool commitEachDdl = true;
    Isolation isolation = Isolation::Snapshot;
    // Seconds a statement or the commit waits for an object or a row another transaction
    // holds before the script fails with a lock time-out (0 waits as long as it takes).
    int lockTimeout = 0;

    // Runs the whole script; on an error rolls back the open work and raises fb::Error
    // naming the script line.
    void run(const QString& script, const QString& scriptName = QString());

  private:
    Database& db_;
};

}  // namespace fb
