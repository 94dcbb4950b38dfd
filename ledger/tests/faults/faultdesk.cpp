// A desk of the fault suite: the desk program's data module on a server database, posting
// documents through the program's own posting path (confirmation answered yes) for a while.
//   zv_faultdesk FOLDER CONNECTION SECONDS SEED LOG [START_AT_MS [RECONNECT_SECONDS]]
// Each posting it sees committed is written to LOG and forced to disk before the next one,
// so whatever the log holds must be in the database, however the desk or the server ends.
// A failure shown to the user is written down and the document is posted again with the same
// token, as a cashier presses the button again in the same window. When the server is gone the desk connects
// again as the program started anew would; when it cannot within RECONNECT_SECONDS it ends with code 3.
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <random>

#include "foundation/base/inifile.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "ledger/postingrun.h"
#include "ledger/postingtoken.h"
#include "ledger/tests/deskdocuments.h"
#include "ledger/tests/faults/deskrun.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/statementclock.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/childdesk.h"

namespace {

// The desk's own record of what it saw, each line on disk before the desk goes on.
class DeskLogWriter {
  public:
    explicit DeskLogWriter(const QString& path) : file_(path) {
        file_.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    void write(const QStringList& fields) {
        QStringList clean;
        for (QString f : fields)
            clean
                << f.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        file_.write((clean.join(QLatin1Char('|')) + QStringLiteral("|\n")).toUtf8());
        file_.flush();
        ::fsync(file_.handle());
    }

  private:
    QFile file_;
};

bool ConnectionAlive() {
    try {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query(tr, QStringLiteral("select 1 from RDB$DATABASE")).scalar();
        tr.commit();
        return true;
    } catch (const fb::Error&) {
        return false;
    }
}

bool Reconnect(int seconds) {
    Datam->CloseDatabase();
    const DbConnectionSettings& c = Datam->settings.db;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000LL) {
        try {
            Datam->db.open({c.connectionString, c.userName, c.password});
            return true;
        } catch (const fb::Error&) {
            QThread::msleep(200);
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::UseChildDeskRuntime(argc, argv);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    const QString folder = args.at(1), connection = args.at(2), logPath = args.at(5);
    const int seconds = args.at(3).toInt();
    std::mt19937 rng(static_cast<unsigned>(args.at(4).toInt()));
    const qint64 startAt = args.size() > 6 ? args.at(6).toLongLong() : 0;
    const int reconnectSeconds = args.size() > 7 ? args.at(7).toInt() : 30;

    QDir().mkpath(folder);
    IniFile ini;
    const QString s = QStringLiteral("SELVARO");
    ini.writeString(s, QStringLiteral("LogFileName"), folder + QStringLiteral("/Selvaro.log"));
    ini.writeString(s, QStringLiteral("database_name"), connection);
    ini.writeInteger(s, QStringLiteral("KindProtocol"), -1);
    ini.writeString(s, QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    ini.writeString(s, QStringLiteral("Password"), QStringLiteral("masterkey"));
    ini.save(folder + QStringLiteral("/Selvaro.ini"));
    sys::setProgramFolder(folder);

    DeskLogWriter log(logPath);
    ui::ScopedRecordingUi rec;  // every question answered yes, every message recorded
    // Every message the desk shows, as the user would have read it.
    rec->onMessage = [&log](const ui::RecordingUi::Shown& m) {
        log.write({QStringLiteral("shown"), m.text});
    };
    TDatam datam;
    if (!datam.db.isConnected()) {
        log.write({QStringLiteral("end"), QString::number(faults::kDeskLostTheServer)});
        return faults::kDeskLostTheServer;
    }
    const ledgertest::Chart chart;
    const std::vector<int> partidas = faults::Partidas();
    while (QDateTime::currentMSecsSinceEpoch() < startAt) QThread::msleep(10);
    log.write({QStringLiteral("ready")});

    // Asked by the contention benchmark: the time of each statement, written beside the log.
    std::optional<fb::ScopedStatementClock> clock;
    if (qEnvironmentVariableIsSet("ZV_STATEMENT_TIMES"))
        clock.emplace();
    const auto writeTimes = [&clock, &logPath] {
        if (!clock)
            return;
        QFile f(logPath + QStringLiteral(".times"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (const auto& [what, t] : clock->times())
            f.write(QStringLiteral("%1|%2|%3\n")
                        .arg(t.count)
                        .arg(t.ns)
                        .arg(QString(what).replace(QLatin1Char('\n'), QLatin1Char(' ')))
                        .toUtf8());
        // The pages the desk's attachment wrote and changed: with forced writes on each write
        // waits for the disk.
        try {
            fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
            tr.start();
            fb::Query q(tr, QStringLiteral("select s.MON$PAGE_WRITES, s.MON$PAGE_MARKS from MON$IO_STATS s "
                                           "join MON$ATTACHMENTS a on a.MON$STAT_ID = s.MON$STAT_ID "
                                           "where a.MON$ATTACHMENT_ID = current_connection"));
            q.exec();
            if (q.next())
                f.write(QStringLiteral("%1|0|pages written\n%2|0|pages changed\n")
                            .arg(q.value(0).toInt64())
                            .arg(q.value(1).toInt64())
                            .toUtf8());
            tr.commit();
        } catch (const fb::Error&) {
        }
    };
    int posted = 0, conflicts = 0, lost = 0;
    QElapsedTimer timer;
    timer.start();
    std::optional<ledgertest::DeskDocument> doc;
    while (timer.elapsed() < seconds * 1000LL) {
        if (!doc) {
            doc =
                ledgertest::MakeDeskDocument(ledgertest::RandomKind(rng), rng, chart, partidas, sys::today());
            // Drawn for the document at its first press and kept for every later one.
            doc->header.token = ledger::NewPostingToken();
        }
        const QString token = doc->header.token;
        const quint64 attachment = Datam->db.attachmentNumber();
        rec->messages.clear();
        std::optional<ledger::PostedDocument> done;
        QString escaped;
        try {
            done = ledger::PostDocumentInteractive(doc->header, doc->articles, sys::today().month(),
                                                   doc->profile(), doc->dialogue(), doc->numbering());
        } catch (const fb::Error& e) {
            escaped = e.message();  // the program shows what escapes its handlers
        } catch (const RuleError& e) {
            escaped = e.message();
        }
        if (!escaped.isEmpty())
            log.write({QStringLiteral("shown"), escaped});
        if (done) {
            log.write({QStringLiteral("posted"), QString::number(done->orderId),
                       QString::number(done->refNum), done->ref, doc->header.invoiceNum.trimmed(),
                       QString::number(doc->articles.size()), QString::number(doc->total(), 'f', 2), token,
                       done->foundByToken ? QStringLiteral("found") : QStringLiteral("new")});
            ++posted;
            doc.reset();
            continue;
        }
        QString shown;
        for (const ui::RecordingUi::Shown& m : rec->messages)
            if (m.icon == ui::Icon::Error)
                shown = m.text;
        if (shown.isEmpty())
            shown = escaped;
        if (shown.isEmpty()) {
            // Neither posted nor refused with a message: the posting path lost its way.
            log.write({QStringLiteral("end"), QStringLiteral("1"), rec->lastText()});
            QTextStream(stderr) << "nothing posted and no error shown: " << rec->lastText() << "\n";
            return 1;
        }
        // A press that connected again met a lost connection, whatever it then found out.
        const bool reconnected = Datam->db.attachmentNumber() != attachment;
        if (!reconnected && ConnectionAlive()) {
            ++conflicts;
            log.write({QStringLiteral("error"), QStringLiteral("conflict"), shown, token});
            continue;
        }
        ++lost;
        log.write({QStringLiteral("error"), QStringLiteral("lost"), shown, token});
        if (ConnectionAlive()) {
            log.write({QStringLiteral("reconnected")});  // by the posting itself
            continue;
        }
        if (!Reconnect(reconnectSeconds)) {
            log.write({QStringLiteral("end"), QString::number(faults::kDeskLostTheServer)});
            QTextStream(stdout) << "posted " << posted << " conflicts " << conflicts << " lost " << lost
                                << "\n";
            return faults::kDeskLostTheServer;
        }
        log.write({QStringLiteral("reconnected")});
    }
    writeTimes();
    log.write({QStringLiteral("end"), QString::number(faults::kDeskRanItsTime)});
    QTextStream(stdout) << "posted " << posted << " conflicts " << conflicts << " lost " << lost << "\n";
    return faults::kDeskRanItsTime;
}
