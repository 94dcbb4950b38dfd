/*
 * Collects the .sql scripts from a source folder's schema and demo subfolders as full paths sorted
 * by file name. It builds a database by creating the file, opening it and feeding each given
 * script, in list order, to one ScriptRunner on that connection.
 */
#include "db/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/script.h"

namespace dbschema {

QStringList mainScripts(const QString& dbFolder) {
    QDir dir(dbFolder + QStringLiteral("/schema"));
    QStringList out;
    for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        out.append(dir.filePath(f));
    return out;
}

QStringList demoScripts(const QString& dbFolder) {
    QDir dir(dbFolder + QStringLiteral("/demo"));
    QStringList out;
    for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        out.append(dir.filePath(f));
    return out;
}

void createDatabase(const QString& path, const QString& user, const QString& password,
                    const QStringList& scripts, bool replace) {
    // A present file stops creation with an fb::Error naming the path unless replace is set; with
    // replace it is removed before fb::Database::create makes the new file at the same path.
    if (QFileInfo::exists(path)) {
        if (!replace)
            throw fb::Error(QStringLiteral("Файлът вече съществува: %1").arg(path));
        QFile::remove(path);
    }
    fb::ConnectParams p{path, user, password};
    fb::Database::create(p);
    fb::Database db;
    db.open(p);
    fb::ScriptRunner runner(db);
    for (const QString& script : scripts) {
        QFile f(script);
        if (!f.open(QIODevice::ReadOnly))
            throw fb::Error(QStringLiteral("Липсва файл %1").arg(script));
        runner.run(QString::fromUtf8(f.readAll()), QFileInfo(script).fileName());
    }
    db.close();
}

}  // namespace dbschema
