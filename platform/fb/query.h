#pragma once
// A statement with named parameters (":NAME", the same name may appear more than once).

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/fb/value.h"

namespace fb {

class Transaction;

class Query {
  public:
    Query(Transaction& tr, const QString& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Parameters keep their value across executions until set again.
    Query& bind(const QString& name, const Value& value);
    Query& bindNull(const QString& name) { return bind(name, Value()); }
    void clearBindings();
    QStringList paramNames() const;

    // Runs the statement. A select opens its cursor (read rows with next()); an
    // executable procedure or a statement with RETURNING has its one row at once. A select that
    // meets a lost connection is run again once after the connection is made again (see
    // Transaction); any other statement marks the attachment lost and passes the error on.
    void exec();
    // Runs a select that gives exactly one row (a selectable procedure or block that suspends
    // once) and has the row at once, as a procedure call has it: one request to the server
    // where opening the cursor and fetching take two. A second row is an error.
    void execOneRow();
    // Has the server prepare the statement now, when it is not prepared on this attachment
    // yet, so that a later exec() only runs it.
    void prepare();
    bool next();
    void close();
    bool isOpen() const;
    bool hasRow() const;

    // Columns are found by name without regard to case.
    Value value(const QString& column) const;
    Value value(int index) const;
    Value operator[](const QString& column) const { return value(column); }
    bool hasColumn(const QString& column) const;
    int columnCount() const;
    QString columnName(int index) const;
    QStringList columnNames() const;

    // Rows changed by the last insert, update or delete.
    int rowsAffected() const;

    // Convenience: exec() and the first row's first column (null when there is no row).
    Value scalar();

    Transaction& transaction() { return tr_; }
    const QString& sql() const { return sql_; }

    struct Impl;

  private:
    int slotOf(const QString& name);
    void execOnce();
    void prepareOnce();
    bool fetchRow();

    Transaction& tr_;
    QString sql_;
    std::unique_ptr<Impl> d_;
};

// Replaces ":NAME" markers outside literals and comments by "?", giving the names in order.
QString parseNamedParams(const QString& sql, QStringList* names);

}  // namespace fb
