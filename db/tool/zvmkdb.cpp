// Creates a database of the system from the scripts of db/:
//   zvmkdb [--replace] [--kind main|licences|penalty|penalty1|penalty21|remote] [--demo] DBFOLDER TARGET.fdb
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include "db/schema.h"
#include "platform/fb/error.h"
#include "platform/sys/system.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    QStringList args = app.arguments().mid(1);
    bool replace = false;
    bool demo = false;
    QString kind = QStringLiteral("main");
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--replace"))
            replace = true;
        else if (args[i] == QLatin1String("--demo"))
            demo = true;
        else if (args[i] == QLatin1String("--kind") && i + 1 < args.size())
            kind = args[++i];
        else
            positional.append(args[i]);
    }
    QTextStream err(stderr);
    if (positional.size() != 2) {
        err << "usage: zvmkdb [--replace] [--kind main|licences|penalty|penalty1|penalty21|remote] [--demo] "
               "DBFOLDER TARGET.fdb\n";
        return 2;
    }
    const QString folder = positional[0];
    QStringList scripts;
    if (kind == QLatin1String("main")) {
        scripts = dbschema::mainScripts(folder);
        if (demo)
            scripts.append(dbschema::demoScripts(folder));
    } else {
        scripts.append(folder + QStringLiteral("/external/") + kind + QStringLiteral(".sql"));
        // Its demo rows, when the demo has any for this kind. The remote model's penalty database
        // (model 1) holds the same persons and decrees as the demo's kind 20. The rows are read as
        // the UTF-8 they are written in, whatever the client's character set.
        const QString rowsOf = kind == QLatin1String("penalty1") ? QStringLiteral("penalty") : kind;
        const QString demoRows = folder + QStringLiteral("/demo/external/") + rowsOf + QStringLiteral(".sql");
        if (demo && QFileInfo::exists(demoRows))
            scripts.append(demoRows);
        // The remote accounting database numbers and posts like our own ledger.
        if (kind == QLatin1String("remote"))
            for (const char* s : {"510_numbering.sql", "530_posting.sql", "532_partbposting.sql"})
                scripts.append(folder + QStringLiteral("/schema/") + QString::fromLatin1(s));
    }
    try {
        dbschema::createDatabase(positional[1], QStringLiteral("SYSDBA"), QStringLiteral("masterkey"),
                                 scripts, replace);
    } catch (const fb::Error& e) {
        err << e.message() << "\n";
        return 1;
    }
    return 0;
}
