/*
 * Runs the multi-desk fault tests against one server database. PrepareDatabase seeds that database
 * once with the office row, the configuration, the chart and its partidas. StartDesks then
 * launches one desk process per seat, sharing a start instant and each with its own seed and log.
 * After the desks end, ReadDeskLog turns each log into counts and lists that the tests check:
 * postings seen, errors by cause, reconnects, token lookups and wrong outcome reports.
 * IsEngineRawText decides which shown messages count as the engine's unworded text.
 */
#include "ledger/tests/faults/deskrun.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QTextStream>

#include "ledger/postingrun.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

namespace faults {

std::vector<int> Partidas() {
    std::vector<int> ids;
    // Ids run from 1 to kPartidas, matching the partida ids that PrepareDatabase inserts from 2
    // up.
    for (int i = 1; i <= kPartidas; ++i) ids.push_back(i);
    return ids;
}

void PrepareDatabase(const QString& connection) {
    fb::Database db;
    db.open({connection, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
    // Each statement runs and commits in its own transaction, so a failing statement keeps the
    // rows committed before it.
    const auto exec = [&db](const QString& sql, testsupport::Params params) {
        fb::Transaction tr(db);
        tr.start();
        fb::Query q(tr, sql);
        for (const auto& p : params) q.bind(p.first, p.second);
        q.exec();
        tr.commit();
    };
    // The matching clause makes this row update in place when the database already has it.
    exec(QStringLiteral(
             "update or insert into RML (ID, NAME) values ('00', 'Централно управление') matching (ID)"),
         {});
    exec(QStringLiteral("insert into CFG (ID, INSTITUTION, NYEAR, DDSRATE, ISDDS, REMOTELOCATIONID, ADDRESS) "
                        "values (1, 'Община Тестово', :year, 20, 1, '00', 'ул. Първа 1')"),
         {{QStringLiteral("year"), sys::today().year()}});
    const ledgertest::Chart chart;
    chart.create(exec);
    // The loop starts at 2; partida 1 is not inserted here. CUSTNUM is id + 4 zero-padded to six
    // digits (id 2 gives "000006"), and CUST_ID is id + 4.
    for (int id = 2; id <= kPartidas; ++id) {
        const QString custNum = QString::number(id + 4).rightJustified(6, QLatin1Char('0'));
        // One statement serves both tables; they differ only in the name of the first column,
        // which is spliced in through %1.
        for (const char* table : {"PART (ID", "PARTY (PART_ID"})
            exec(
                QStringLiteral("insert into %1, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID) "
                               "values (:id, :code, '00', '01', 1, :num, 1, '01', 'Наем', :cust)")
                    .arg(QLatin1String(table)),
                {{QStringLiteral("id"), id},
                 {QStringLiteral("code"), chart.receivable.code},
                 {QStringLiteral("num"), custNum},
                 {QStringLiteral("cust"), id + 4}});
    }
}

DeskLog ReadDeskLog(const QString& path) {
    DeskLog log;
    QFile f(path);
    // An unreadable or missing file gives an empty log: ready false and endCode -1.
    if (!f.open(QIODevice::ReadOnly))
        return log;
    QTextStream in(&f);
    QSet<QString> saidNotWritten;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // A line cut by a kill is not one the desk saw through.
        if (!line.endsWith(QLatin1Char('|')))
            continue;
        // A complete line ends with '|', so split yields an empty last field that counts in the
        // sizes tested below.
        const QStringList w = line.split(QLatin1Char('|'));
        const QString& what = w.at(0);
        // Eight fields give the posting; ten or more also carry the token at field 7 and, at field
        // 8, whether the press found its document by that token.
        if (what == QLatin1String("posted") && w.size() >= 8) {
            log.posted.push_back(
                {w.at(1).toInt(), w.at(2).toInt(), w.at(3), w.at(4), w.at(5).toInt(), w.at(6).toDouble()});
            if (w.size() >= 10) {
                log.tokens.emplace_back(w.at(7), w.at(1).toInt());
                if (w.at(8) == QLatin1String("found")) {
                    ++log.foundByToken;
                    // A press that finds a document whose token an earlier error reported as not
                    // written counts as a wrong outcome. The token then leaves the set either way.
                    if (saidNotWritten.contains(w.at(7)))
                        ++log.wrongOutcomes;
                }
                saidNotWritten.remove(w.at(7));
            }
        } else if (what == QLatin1String("error") && w.size() >= 4) {
            (w.at(1) == QLatin1String("lost") ? log.lostErrors : log.conflictErrors)++;
            // With five or more fields, field 3 is the token. The unknown-outcome text clears it
            // from the set, and any other text marks it as reported not written.
            if (w.size() >= 5) {
                // Said not to be written, or not known: only the first may not be found later.
                if (w.at(2) == ledger::kOutcomeUnknownText)
                    saidNotWritten.remove(w.at(3));
                else
                    saidNotWritten.insert(w.at(3));
            }
            // The manual entry's and the fee documents' failure messages, or the rows another
            // desk held past every repeat.
            if (w.at(1) != QLatin1String("lost") && w.at(2) != ledger::kRowsHeldText &&
                !w.at(2).startsWith(
                    QStringLiteral("Грешка при осчетоводяване на документ! Данните не са записани!")) &&
                !w.at(2).startsWith(
                    QStringLiteral("Грешка при осчетоводяване на фактура! Данните не са записани.")))
                ++log.otherConflictTexts;
            // Only the first five error texts are kept.
            if (log.errorTexts.size() < 5)
                log.errorTexts << w.at(2);
        } else if (what == QLatin1String("shown") && w.size() >= 3) {
            ++log.shown;
            // Every shown message is counted, and engine texts are collected apart.
            if (IsEngineRawText(w.at(1)))
                log.rawTexts << w.at(1);
        } else if (what == QLatin1String("reconnected")) {
            ++log.reconnects;
        } else if (what == QLatin1String("ready")) {
            log.ready = true;
        } else if (what == QLatin1String("end") && w.size() >= 3) {
            // Set only by a complete "end" line, so a killed desk keeps -1.
            log.endCode = w.at(1).toInt();
        }
    }
    return log;
}

bool IsEngineRawText(const QString& text) {
    // The system's messages are Bulgarian; the engine's are not, and a Bulgarian prefix
    // followed by the engine's text is raw all the same.
    static const QStringList engine = {
        QStringLiteral("connection"),         QStringLiteral("Error reading data"),
        QStringLiteral("Error writing data"), QStringLiteral("network request"),
        QStringLiteral("shutdown"),           QStringLiteral("deadlock"),
        QStringLiteral("update conflicts"),   QStringLiteral("lock conflict"),
        QStringLiteral("lock time-out"),      QStringLiteral("violation of"),
        QStringLiteral("SQL error"),          QStringLiteral("Dynamic SQL"),
        QStringLiteral("exception "),         QStringLiteral("string truncation"),
        QStringLiteral("arithmetic"),         QStringLiteral("attachment"),
        QStringLiteral("transaction"),        QStringLiteral("database"),
    };
    // Any engine phrase makes the text raw, even among Cyrillic: "Грешка: lock conflict" is raw.
    // Otherwise any Cyrillic letter means it is the system's own text, and a blank text is not
    // raw.
    for (const QString& phrase : engine)
        if (text.contains(phrase, Qt::CaseInsensitive))
            return true;
    for (const QChar c : text)
        if (c.script() == QChar::Script_Cyrillic)
            return false;
    return !text.trimmed().isEmpty();
}

QString DeskProgram() {
    // The path comes from the ZV_FAULTDESK macro.
    return QStringLiteral(ZV_FAULTDESK);
}

std::unique_ptr<QProcess> StartDesk(const DeskArgs& a) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets desks run their windows without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    // The desk's error output goes to the test's own, while its standard output stays readable
    // from the QProcess.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The arguments are positional, so this order must match what the desk program reads.
    p->start(DeskProgram(), {a.folder, a.connection, QString::number(a.seconds), QString::number(a.seed),
                             a.log, QString::number(a.startAtMs), QString::number(a.reconnectSeconds)});
    return p;
}

DeskGroup StartDesks(const QString& dir, const QString& connection, int desks, int seconds, int seedBase,
                     int reconnectSeconds) {
    DeskGroup g;
    // All desks get one shared instant 2.5 s ahead, leaving them time to connect before posting.
    g.startAtMs = QDateTime::currentMSecsSinceEpoch() + 2500;  // the desks connect meanwhile
    for (int i = 0; i < desks; ++i) {
        DeskArgs a;
        a.folder = dir + QStringLiteral("/desk-%1").arg(i);
        a.connection = connection;
        a.seconds = seconds;
        // Each desk gets its own seed, so the desks draw different documents, and the same
        // seedBase repeats a run's draws.
        a.seed = seedBase + i;
        a.log = dir + QStringLiteral("/desk-%1.log").arg(i);
        a.startAtMs = g.startAtMs;
        a.reconnectSeconds = reconnectSeconds;
        g.logs.push_back(a.log);
        g.procs.push_back(StartDesk(a));
    }
    return g;
}

}  // namespace faults
