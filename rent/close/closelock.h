#pragma once
// The lock of a monthly close: a one-row table (LockRent for rent contracts, LockTax for
// contract obligations). Any row keeps every other close away, whoever's it is; the
// administration program releases a row left behind by deleting every row.
//
// The row is committed at once, so that a close broken off midway (its desk killed, its
// connection lost) leaves it behind for the administrator. While its close runs, the desk also
// holds the row in a transaction of its own, open for the whole close, in which it releases it
// at the end: a row that such a transaction holds is a close in progress; a row that nobody
// holds any more is a lock left behind by a close that never finished. The server ends the
// transaction of a desk that is gone, so the two are told apart without any record of desks.

#include <QString>
#include <memory>

namespace fb {
class Database;
class Transaction;
}  // namespace fb

class TCloseLock {
  public:
    enum class Table { Rent, Tax };
    enum class State {
        Free,     // no row
        Running,  // the row is held by the transaction of a close that runs now
        Left,     // the row stays after a close that was broken off: only Kelmit releases it
    };
    // The lock of the table for the employee; nothing is taken yet.
    TCloseLock(fb::Database& db, Table table, int employeeId);
    // Releases the lock when this object took it.
    ~TCloseLock();
    TCloseLock(const TCloseLock&) = delete;
    TCloseLock& operator=(const TCloseLock&) = delete;

    // What the table holds now, as committed by any desk. Changes nothing: the row is tried
    // for in a transaction that is rolled back. A row held by a close is waited for a moment
    // (kStateWaitSeconds) before the close is called running: the time the engine takes to
    // notice that a desk process on this computer is gone.
    State state();
    // A row is in the table (a close runs, or one was left behind).
    bool busy() { return state() != State::Free; }
    // Takes the lock in one insert committed at once, then holds the row for the close. When
    // any row is there, whoever's, refuses (RuleError) and writes nothing: with `busyText` when
    // a close runs, with leftText() when a broken-off close left it; with releasedText() when
    // Kelmit released the row between its insert and its hold (nothing then is held).
    void take();
    void take(const QString& busyText);
    // Removes this employee's row; a row already removed is no error.
    void release();
    bool held() const { return held_; }

    static QString busyText();
    // The row was released in Kelmit as left behind while the close was taking it.
    static QString releasedText();
    // A close of the table was broken off and its lock stays: where it is released.
    static QString leftText(Table table);
    // The menu item of Kelmit that releases the lock of the table.
    static QString releaseMenuItem(Table table);

    // Seconds a test of the lock waits for a row held by a close before it calls it running:
    // longer than the engine's deadlock time-out on this computer (DeadlockTimeout in the
    // programs' firebird.conf), after which it has noticed a desk process that is gone.
    static constexpr int kStateWaitSeconds = 3;

  private:
    // A row is in the table, as committed now.
    bool anyRow();
    // Whether the row of this desk's close is in the table.
    bool ownRowStands();
    // A transaction other than this lock's own holds the rows of the table.
    bool heldByAnother();

    fb::Database& db_;
    Table tableKind_;
    QString table_;
    int employeeId_;
    bool held_ = false;
    std::unique_ptr<fb::Transaction> hold_;  // open from take() to release()
};
