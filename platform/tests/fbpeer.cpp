// A second process for the shared-access test: opens a database, inserts a row
// into T_PEER with the given value, commits, and reports the row count.
// With "twophase MAIN OTHER VALUE" it sets T_TWO's row to VALUE in both databases in one
// joined transaction and dies between the two phases of its commit; with "... STEP DATABASE" it
// dies at that step of the commit (fb::TwoPhaseStep) in that database instead; with
// "twophase-sql MAIN OTHER SQL-MAIN SQL-OTHER VALUE [STEP DATABASE]" the same with a statement of
// each, VALUE bound to their parameter :v; with "prepared-sql MAIN OTHER SQL-MAIN SQL-OTHER VALUE
// [alone]" it leaves what a program of the earlier commit, which prepared the desk's database too,
// left when it died after both prepared (or after the desk's database prepared alone).
#include <ibase.h>

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>

#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/twophase.h"

// MAIN and OTHER of the arguments attached, and one statement run in each (SQL-MAIN, SQL-OTHER,
// VALUE bound to their :v) in one joined transaction, not yet committed.
struct JoinedWrite {
    explicit JoinedWrite(char** argv) {
        main.open({QString::fromLocal8Bit(argv[2]), QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
        other.open({QString::fromLocal8Bit(argv[3]), QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
        tr.join(other);
        tr.start();
        const int value = QByteArray(argv[6]).toInt();
        fb::Query(tr, QString::fromUtf8(argv[4])).bind(QStringLiteral("v"), value).exec();
        fb::Query(tr.on(other), QString::fromUtf8(argv[5])).bind(QStringLiteral("v"), value).exec();
    }
    fb::Database main;
    fb::Database other;
    fb::Transaction tr{main};
};

// "twophase-sql MAIN OTHER SQL-MAIN SQL-OTHER VALUE [STEP DATABASE]": runs one statement in each
// database, VALUE bound to its :v, in one joined transaction and dies between the phases (or at
// the step given).
int dieInSql(int argc, char** argv) {
    try {
        JoinedWrite w(argv);
        fb::Transaction& tr = w.tr;
        const int step = argc == 9 ? QByteArray(argv[7]).toInt() : -1;
        const int database = argc == 9 ? QByteArray(argv[8]).toInt() : -1;
        fb::ScopedBetweenPhasesHook between([step] {
            if (step < 0)
                std::raise(SIGKILL);
        });
        fb::ScopedTwoPhaseStepHook at([step, database](fb::TwoPhaseStep s, int db) {
            if (static_cast<int>(s) == step && db == database)
                std::raise(SIGKILL);
        });
        tr.commit();
    } catch (const fb::Error& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    return 0;
}

// "prepared-sql MAIN OTHER SQL-MAIN SQL-OTHER VALUE [alone]": the statements as above, the journal
// as every commit writes it, then the desk's database prepared (and the other, unless "alone"),
// and death.
int dieDeskPrepared(int argc, char** argv) {
    try {
        JoinedWrite w(argv);
        fb::Transaction& tr = w.tr;
        fb::MarkTwoPhase(tr);
        std::vector<fb::Transaction*> prepared{&tr};
        if (argc == 7)
            prepared.push_back(&tr.on(w.other));
        for (fb::Transaction* part : prepared) {
            ISC_STATUS_ARRAY status;
            if (isc_prepare_transaction(status, part->handlePtr()))
                throw fb::Error::fromStatus(status);
        }
        std::raise(SIGKILL);
    } catch (const fb::Error& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    return 0;
}

// "hold DATABASE [STATEMENT]": attaches, starts and commits a transaction (which leaves the
// database's header page in this process's cache under its lock), running the statement in it
// when given (the pages it wrote stay in the cache too), says "held" and keeps the attachment
// until its standard input ends. Stopped meanwhile (SIGSTOP), it holds every other process of the
// database's embedded lock table that needs those pages: a test's means of a program stopped
// inside the engine.
int hold(int argc, char** argv) {
    try {
        fb::Database db;
        db.open({QString::fromLocal8Bit(argv[2]), QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
        fb::Transaction tr(db);
        tr.start();
        fb::Query(tr, QStringLiteral("select count(*) from RDB$DATABASE")).scalar();
        if (argc == 4)
            fb::Query(tr, QString::fromUtf8(argv[3])).exec();
        tr.commit();
        QTextStream(stdout) << "held" << Qt::endl;
        char c;
        while (std::fread(&c, 1, 1, stdin) == 1) {
        }
        db.close();
        return 0;
    } catch (const fb::Error& e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if ((argc == 3 || argc == 4) && QByteArray(argv[1]) == "hold")
        return hold(argc, argv);
    if ((argc == 7 || (argc == 8 && QByteArray(argv[7]) == "alone")) && QByteArray(argv[1]) == "prepared-sql")
        return dieDeskPrepared(argc, argv);
    if ((argc == 7 || argc == 9) && QByteArray(argv[1]) == "twophase-sql")
        return dieInSql(argc, argv);
    if ((argc == 5 || argc == 7) && QByteArray(argv[1]) == "twophase") {
        try {
            fb::Database main;
            fb::Database other;
            main.open(
                {QString::fromLocal8Bit(argv[2]), QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
            other.open(
                {QString::fromLocal8Bit(argv[3]), QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
            fb::Transaction tr(main);
            tr.join(other);
            tr.start();
            for (fb::Database* db : {&main, &other}) {
                fb::Query(tr.on(*db), QStringLiteral("update T_TWO set V = :v where ID = 1"))
                    .bind(QStringLiteral("v"), QString::fromLocal8Bit(argv[4]).toInt())
                    .exec();
            }
            // Dies between the phases, or at the step and database given.
            const int step = argc == 7 ? QByteArray(argv[5]).toInt() : -1;
            const int database = argc == 7 ? QByteArray(argv[6]).toInt() : -1;
            fb::ScopedBetweenPhasesHook between([step] {
                if (step < 0)
                    std::raise(SIGKILL);
            });
            fb::ScopedTwoPhaseStepHook at([step, database](fb::TwoPhaseStep s, int db) {
                if (static_cast<int>(s) == step && db == database)
                    std::raise(SIGKILL);
            });
            tr.commit();
        } catch (const fb::Error& e) {
            QTextStream(stderr) << e.message() << "\n";
            return 1;
        }
        return 0;
    }
    if (argc != 3)
        return 2;
    try {
        fb::Database db;
        db.open({QString::fromLocal8Bit(argv[1]), QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
        fb::Transaction tr(db);
        tr.start();
        fb::Query ins(tr, QStringLiteral("insert into T_PEER (V) values (:v)"));
        ins.bind(QStringLiteral("v"), QString::fromLocal8Bit(argv[2]).toInt()).exec();
        tr.commit();
        tr.start();
        fb::Query cnt(tr, QStringLiteral("select count(*) from T_PEER"));
        QTextStream(stdout) << cnt.scalar().toInt() << "\n";
        tr.commit();
    } catch (const fb::Error& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    return 0;
}
