#pragma once
// The lock of a monthly close: a one-row table (LockRent for rent contracts, LockTax for
// contract obligations). Any row means a close runs, whoever's it is; the administration
// program releases a row left behind by deleting every row.

#include <QString>

namespace fb {
class Database;
}

class TCloseLock {
  public:
    enum class Table { Rent, Tax };
    // The lock of the table for the employee; nothing is taken yet.
    TCloseLock(fb::Database& db, Table table, int employeeId);
    // Releases the lock when this object took it.
    ~TCloseLock();
    TCloseLock(const TCloseLock&) = delete;
    TCloseLock& operator=(const TCloseLock&) = delete;

    // A row is in the table (committed by any desk).
    bool busy();
    // Takes the lock in one insert committed at once; when any row is there, whoever's,
    // refuses with the busy text (RuleError) and writes nothing.
    void take();
    // Removes this employee's row; a row already removed is no error.
    void release();
    bool held() const { return held_; }

    static QString busyText();

  private:
    fb::Database& db_;
    QString table_;
    int employeeId_;
    bool held_ = false;
};
