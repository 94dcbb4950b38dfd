#pragma once
// The fixture of the tests that kill a desk in the middle of a real close and run the close
// again (zv_realclosedesk): a server of the test's own, its fresh database, and the steps both
// closes go through; each test keeps what it checks of its own close.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/fb/value.h"
#include "tests/support/killdesk.h"

namespace closekill {

// What tells the closes' runs apart.
struct TKillCase {
    QString database;        // the fresh database's name
    QString deskFolder;      // the desk's folder under the scratch folder
    QStringList deskArgs;    // the desk's arguments after its folder and connection
    int typeO = 0;           // TYPE_O of the close's documents
    QString lockTable;       // the close's lock
    QString operMDocuments;  // the ledger check's condition of the documents that raise OperM
};

// The server and its fresh database are the kill tests' own (testsupport::KillDeskTest).
class CloseKillTest : public testsupport::KillDeskTest {
  protected:
    // Opens the case's fresh database as `db`.
    void open(const TKillCase& c);
    fb::Value scalar(const QString& sql);
    // A value over the close's documents: `:t` in the statement is their TYPE_O.
    fb::Value ofDocuments(const QString& sql);
    int documents() {
        return ofDocuments(QStringLiteral("select count(*) from Norders where TYPE_O = :t")).toInt();
    }

    // Starts the close, kills it once a third of the `due` documents are there and waits until
    // the server has let its attachment go; `atKill` is the documents then, above 0 and below
    // `due`.
    void killMidway(int due, int& atKill);
    // The lock the killed run left behind is there, told as left behind (a desk that starts
    // the close is refused with the text that says so), and is removed as the administration
    // program does.
    void removeLeftLock();
    // Runs the close again to its end: it posts what was missing and counts what was there.
    void rerun(int due, int atKill);
    // Every due row has exactly one document, their sum is `total`, the lock is gone and the
    // books add up.
    void expectCompleteClose(int due, double total);

  private:
    std::unique_ptr<QProcess> startDesk();
    TKillCase kase_;
};

}  // namespace closekill
