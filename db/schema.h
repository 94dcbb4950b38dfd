#pragma once
// Creates databases from the scripts kept in db/.

#include <QString>
#include <QStringList>

namespace dbschema {

// The scripts of the main database in the order they run (db/schema/*.sql by name).
QStringList mainScripts(const QString& dbFolder);
// The demo data's scripts (db/demo/*.sql) in name order, run after the main scripts.
QStringList demoScripts(const QString& dbFolder);

// Creates a new database file (dialect 1, WIN1251) and runs the scripts on it.
// An existing file is replaced only when `replace` is true.
void createDatabase(const QString& path, const QString& user, const QString& password,
                    const QStringList& scripts, bool replace = false);

}  // namespace dbschema
