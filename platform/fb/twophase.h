#pragma once
// The journal of commits over several databases, and the recovery that decides by it.
//
// The rule: the desk's own database (the transaction's, the first of the commit) coordinates and
// decides alone; the others follow it (presumed abort). Every other database prepares first; then
// the desk's database commits in one phase, and that commit is the decision, durable before any
// other database commits; then the others commit. So "the desk's share committed" means committed
// everywhere, and "the desk's share never committed" (rolled back, or its program died before its
// commit) means committed nowhere: every share left prepared is rolled back. The desk's database is
// never prepared, so nothing of it (the counters, the configuration row, the day's rows that every
// document draws from) is ever left in limbo waiting for another database: while one of the
// others is away, everything that does not need it goes on. A share left prepared elsewhere waits
// only for the desk's database, which the office reaches whenever it works at all.
//
// Before the prepare, each database gets two rows under one token: an intent, committed at once
// on its own (the token, this database's transaction and every database of the commit, the desk's
// first), and a mark written by the transaction itself. A database whose mark is visible
// committed; one whose mark a read meets as "in limbo" is prepared and waits; one whose
// transaction is gone and whose mark is not there rolled back or never got to its prepare. The
// recovery reads the intents of a database, finds the desk database's state the same way and
// resolves the transactions left prepared itself, in each database, by their numbers: it never
// needs the server to reach the other databases. A desk database found prepared (left by a
// program of the time when it prepared too, which committed it first in the second phase, so that
// no other database had committed yet) is decided the same way without asking the others: rolled
// back, unless another database reached shows its share committed.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/fb/database.h"

namespace fb {

class Error;
class Transaction;

// A transaction prepared in a database whose commit never came (the program or its connection
// died between the two phases of a commit over several databases).
struct LimboTransaction {
    qint64 id = 0;
    bool multiDatabase = false;
    QStringList databases;  // the databases it waits for
    int partners = 0;       // how many databases take part in it (0: not known)
    // The database where it is prepared and waits (the recovery's outcome: a share of another
    // database than the desk's, which is never prepared; empty when not known).
    QString heldIn;
};

struct LimboOutcome {
    int resolved = 0;
    // Left in limbo: a share prepared in another database than the desk's, waiting for the desk's
    // database, which could not be reached and no other share told the decision; or a share
    // decided whose own resolution failed though its database answers (it waits for none).
    // Each named by the database that holds it and those it waits for. A decided share whose
    // database went out of reach is not among them: nothing waits for another database, and the
    // recovery that reaches it finishes it.
    std::vector<LimboTransaction> unresolved;
    // Set when the database itself could not be read: its name.
    QString failure;
    bool settled() const { return unresolved.empty() && failure.isEmpty(); }
    // The databases the unresolved ones name, each once, one per line; empty when none waits
    // (the database itself unread is `failure`, not a database waited for).
    QString waitsFor() const;
};

// The refusal of a row in limbo the recovery could not decide: its transaction over `partners`
// databases (0 when not known) waits for `waitsFor` (each named once); with none named it is
// still being finished, and the user may try again.
QString InLimboText(const QStringList& waitsFor, int partners);
// The same as an error of the statement that met the row (`met`, which keeps its codes), from
// the outcomes of the recoveries that ran for it: the databases they wait for and those they
// could not read.
Error InLimboRefusal(const Error& met, const std::vector<LimboOutcome>& outcomes);

// Decides and resolves every commit over several databases that the database's journal holds
// and that no running program finishes (see the top of this file). A program runs it for its
// main database at start, for an outside one on each connection, and when a write meets a row
// in limbo.
LimboOutcome RecoverLimbo(const ConnectParams& params);

// Makes the recovery of a database (RecoverLimbo) the first thing after every attachment the
// program makes to it, by an open or a reconnection, before any statement of the program, so
// that nothing the program reads meets a row a death or a cut link left in limbo. `report` gets
// the outcome of each run that resolved something or left something waiting (on the thread of the
// attachment). The recovery's own attachments are not recovered again. An empty `report` ends it.
using LimboReport = std::function<void(const ConnectParams&, const LimboOutcome&)>;
void RecoverAtEveryAttachment(LimboReport report);
// Whether RecoverAtEveryAttachment is in force.
bool RecoversAtEveryAttachment();

// The recovery of a read that met a row in limbo (Query runs it, then reads again once, and
// refuses with InLimboRefusal when the row is still in limbo): its outcome, or nothing, running
// nothing, inside a recovery of this thread.
std::optional<LimboOutcome> RecoverAfterLimboRead(Database& db);

// Creates the journal's tables and procedure in the attached database when they are missing
// (an outside database gets them at the start of its first transaction over several databases).
// Each is looked for and made on its own, so a journal left half made is completed; a program
// making the same journal at the same moment is waited for.
void EnsureTwoPhaseJournal(Database& db);

// The journal's objects in the order they are made (a table or the procedure, by name).
struct JournalObject {
    const char* name;
    bool procedure;
    const char* sql;
};
const std::vector<JournalObject>& TwoPhaseJournalObjects();

// For tests only: runs `hook` each time a statement that made an object of a database's journal
// has been committed, with the database and the object, so that a test can end the program
// there and leave the journal as far made as that.
class ScopedJournalObjectHook {
  public:
    explicit ScopedJournalObjectHook(std::function<void(Database&, const JournalObject&)> hook);
    ~ScopedJournalObjectHook();
    ScopedJournalObjectHook(const ScopedJournalObjectHook&) = delete;
    ScopedJournalObjectHook& operator=(const ScopedJournalObjectHook&) = delete;

  private:
    std::function<void(Database&, const JournalObject&)> saved_;
};

// Writes the intent (committed at once) and the mark (in `tr`) in every database of the
// transaction; `tr` is the transaction's owner, active and joined. Returns the token.
QString MarkTwoPhase(Transaction& tr);

// Takes the journal rows of a commit that ended in every database away (each database in a
// short transaction of its own; one that fails is left to the next recovery).
void ForgetTwoPhase(const std::vector<Database*>& databases, const QString& token);

// The user, password and character set of a database the program connected to, by its
// connection string: the recovery reaches a partner database with them (a database it never
// connected to is reached with those of the database it reads).
void RememberConnection(const ConnectParams& params);

// The name this program gives a database that a commit's journal names `name`, by the connection
// string of the desk that made the commit (through another server name or port, a relay): the one
// of `own`, the connection strings this program connected by, that surely names the same database
// (the same full file path after the server and its port, which no other of `own` gives); `name`
// itself when this program connected by it, or when that is not sure (an alias, a relative name,
// a path two of `own` give). The recovery names what it leaves waiting so.
QString NameInThisProgram(const QString& name, const QStringList& own);

// Resolves the transaction `id`, prepared in the attached database and left there in limbo:
// reconnects to it and commits or rolls it back.
void ResolveInLimbo(Database& db, qint64 id, bool commit);

}  // namespace fb
