#pragma once
// Desks posting into one database on a server, for the fault suite and the contention
// benchmark: the database they share, the desk processes (zv_faultdesk) and what each
// desk wrote down in its log.

#include <QProcess>
#include <QString>
#include <memory>
#include <vector>

#include "ledger/tests/ledgercheck.h"

namespace faults {

// Partidas 1..kPartidas of the chart's receivable account, one person each.
constexpr int kPartidas = 6;
std::vector<int> Partidas();

// The office's configuration row, the test chart and its partidas.
void PrepareDatabase(const QString& connection);

// What a desk saw, read back from its log.
struct DeskLog {
    std::vector<ledgertest::SeenPosting> posted;
    int conflictErrors = 0;  // a failure shown while the server was there
    int lostErrors = 0;      // a failure shown because the connection was lost
    // Failures shown while the server was there with another text than the posting's
    // failure message (something escaped the posting path).
    int otherConflictTexts = 0;
    int reconnects = 0;
    // Presses whose outcome the desk reported wrongly: a document said not to be written that a
    // later press of the same document found stored.
    int wrongOutcomes = 0;
    int foundByToken = 0;  // presses that found their document posted by an earlier one
    // The token of each document the desk saw posted, with its document id.
    std::vector<std::pair<QString, int>> tokens;
    bool ready = false;      // connected and about to post
    int endCode = -1;        // the code it ended with; -1 when it did not end (killed)
    QStringList errorTexts;  // the texts shown, first few
    int shown = 0;           // every message the desk showed (questions too)
    QStringList rawTexts;    // those of them that are the engine's own text
};
DeskLog ReadDeskLog(const QString& path);

// A text of the database engine as it reports an error (English, about connections, requests,
// locks or keys), shown as it came instead of in the system's words.
bool IsEngineRawText(const QString& text);

// Exit codes of a desk.
constexpr int kDeskRanItsTime = 0;
constexpr int kDeskLostTheServer = 3;  // ended cleanly: the server could not be reached again

struct DeskArgs {
    QString folder;      // its program folder (settings file and program log)
    QString connection;  // the database on the server
    int seconds = 10;    // how long it posts
    int seed = 1;
    QString log;           // where it writes down each committed posting
    qint64 startAtMs = 0;  // wall-clock instant (ms since the epoch) at which all desks begin
    int reconnectSeconds = 30;
};
// Starts a desk process (offscreen).
std::unique_ptr<QProcess> StartDesk(const DeskArgs& args);

// Desks started together: desk i in `dir`/desk-i with its log `dir`/desk-i.log and seed
// seedBase + i; all begin posting 2.5 s from now, once each has connected.
struct DeskGroup {
    std::vector<std::unique_ptr<QProcess>> procs;
    std::vector<QString> logs;
    qint64 startAtMs = 0;  // when they begin posting
};
DeskGroup StartDesks(const QString& dir, const QString& connection, int desks, int seconds, int seedBase,
                     int reconnectSeconds);

// The desk program's path.
QString DeskProgram();

}  // namespace faults
