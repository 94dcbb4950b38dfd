// A desk that outlives its server: the server restarted or down while the desk sat idle, and
// the desk's next press or read afterwards, with no restart of the program.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <functional>
#include <random>

#include "foundation/base/inifile.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "ledger/frmdocregister.h"
#include "ledger/frmoperlists.h"
#include "ledger/ledgerreports.h"
#include "ledger/postingrun.h"
#include "ledger/postingtoken.h"
#include "ledger/tests/deskdocuments.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/fbserver.h"
#include "tests/support/serverkillpoints.h"

namespace {

using Kind = ledgertest::DeskDocument::Kind;

// A desk whose database is on the tests' own server.
class ServerRestartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QString why;
        if (!server.start(&why))
            GTEST_SKIP() << why.toStdString();
        rec = std::make_unique<ui::ScopedRecordingUi>();
        desk =
            std::make_unique<testsupport::DeskFixture>(testsupport::DeskFixture::Options{.connect = false});
        // The desk reaches its database through the server.
        desk->dbPath = server.connectionString(desk->dbPath);
        IniFile ini;
        ini.load(desk->folder + QStringLiteral("/Selvaro.ini"));
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"), desk->dbPath);
        ini.save(desk->folder + QStringLiteral("/Selvaro.ini"));
        chart.create(*desk);
        desk->connect();
        ASSERT_TRUE(Datam->db.isConnected()) << (*rec)->lastText().toStdString();
    }
    void TearDown() override {
        desk.reset();
        rec.reset();
    }

    ledgertest::DeskDocument document() {
        ledgertest::DeskDocument doc =
            ledgertest::MakeDeskDocument(Kind::FeeInvoice, rng, chart, {chart.partyId}, sys::today());
        doc.header.token = ledger::NewPostingToken();  // the window's, kept for its presses
        return doc;
    }
    std::optional<ledger::PostedDocument> press(ledgertest::DeskDocument& doc) {
        return ledger::PostDocumentInteractive(doc.header, doc.articles, sys::today().month(), doc.profile(),
                                               doc.dialogue(), doc.numbering());
    }
    int documents() { return desk->scalar(QStringLiteral("select count(*) from Norders")).toInt(); }
    int stored(const QString& token) {
        return desk
            ->scalar(QStringLiteral("select count(*) from POSTING_TOKEN where TOKEN = :t"),
                     {{QStringLiteral("t"), token}})
            .toInt();
    }
    QList<ui::RecordingUi::Shown> errors() const {
        QList<ui::RecordingUi::Shown> out;
        for (const ui::RecordingUi::Shown& m : (*rec)->messages)
            if (m.icon == ui::Icon::Error || m.icon == ui::Icon::Warning)
                out << m;
        return out;
    }
    void restart() {
        QString why;
        ASSERT_TRUE(server.restart(&why)) << why.toStdString();
    }

    testsupport::FirebirdServer server;
    std::unique_ptr<ui::ScopedRecordingUi> rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
    ledgertest::Chart chart;
    std::mt19937 rng{7707};
};

TEST_F(ServerRestartTest, AnIdleDeskPostsOnTheFirstPressAfterTheServerRestarted) {
    ledgertest::DeskDocument first = document();
    ASSERT_TRUE(press(first).has_value()) << (*rec)->lastText().toStdString();
    const quint64 attachment = Datam->db.attachmentNumber();

    restart();
    (*rec)->messages.clear();
    ledgertest::DeskDocument doc = document();
    const std::optional<ledger::PostedDocument> posted = press(doc);
    ASSERT_TRUE(posted.has_value()) << (*rec)->lastText().toStdString();
    // Nothing between the press and the document but the posting's own question.
    EXPECT_EQ((*rec)->texts(), QStringList{doc.dialogue().confirmText});
    EXPECT_FALSE(posted->foundByToken);
    EXPECT_NE(Datam->db.attachmentNumber(), attachment) << "connected again by itself";
    EXPECT_EQ(documents(), 2);
    EXPECT_EQ(stored(doc.header.token), 1);
}

// The server dies at one request of a press after another (before it is sent, or on its way):
// the press tells it in the system's words, never the engine's, and the document is posted
// once or not at all.
TEST_F(ServerRestartTest, AServerKilledAtAnyRequestOfAPressShowsNoEngineTextAndPostsAtMostOnce) {
    std::vector<QString> tokens;
    testsupport::KillAtEveryRequest(
        server, "A desk's press", [&] { (*rec)->messages.clear(); },
        [&] {
            ledgertest::DeskDocument doc = document();
            tokens.push_back(doc.header.token);
            press(doc);
            return (*rec)->texts();
        });
    for (const QString& token : tokens) EXPECT_LE(stored(token), 1) << token.toStdString();
    // The desk posts again once the server is back.
    (*rec)->messages.clear();
    ledgertest::DeskDocument doc = document();
    ASSERT_TRUE(press(doc).has_value()) << (*rec)->lastText().toStdString();
    EXPECT_EQ(stored(doc.header.token), 1);
}

TEST_F(ServerRestartTest, WithTheServerDownAPressSaysSoWritesNothingAndTheNextPressPostsOnce) {
    ledgertest::DeskDocument first = document();
    ASSERT_TRUE(press(first).has_value()) << (*rec)->lastText().toStdString();

    server.kill();
    (*rec)->messages.clear();
    ledgertest::DeskDocument doc = document();
    EXPECT_FALSE(press(doc).has_value());
    const QList<ui::RecordingUi::Shown> shown = errors();
    ASSERT_EQ(shown.size(), 1) << (*rec)->texts().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(shown[0].text, ledger::kServerUnreachableText);
    EXPECT_EQ(shown[0].icon, ui::Icon::Error);

    // A second press while the server is still away says the same, once.
    (*rec)->messages.clear();
    EXPECT_FALSE(press(doc).has_value());
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].text, ledger::kServerUnreachableText);

    restart();
    EXPECT_EQ(documents(), 1) << "nothing was written while the server was away";
    (*rec)->messages.clear();
    const std::optional<ledger::PostedDocument> posted = press(doc);
    ASSERT_TRUE(posted.has_value()) << (*rec)->lastText().toStdString();
    EXPECT_TRUE(errors().isEmpty()) << (*rec)->lastText().toStdString();
    EXPECT_EQ(documents(), 2);
    EXPECT_EQ(stored(doc.header.token), 1);
}

// The reads of a few windows across a restart (read again at once, no message) and across a
// server that is away (the system's message, then the same window reads once it is back).
TEST_F(ServerRestartTest, WindowsReadAgainAfterTheServerCameBack) {
    for (int i = 0; i < 2; ++i) {
        ledgertest::DeskDocument doc = document();
        ASSERT_TRUE(press(doc).has_value()) << (*rec)->lastText().toStdString();
    }
    const QString today = sys::today().toString(QStringLiteral("dd.MM.yyyy"));
    // The register keeps its own reading transaction open between its reads.
    TfrmDayOperationF registerWindow(ledger::BuildDocumentQuery({today, today, false, 0}));
    registerWindow.chkLines->setChecked(true);
    const QDate from(sys::today().year(), sys::today().month(), 1);
    struct Case {
        const char* name;
        std::function<int()> read;  // what the window shows: rows, or whether it found
    };
    const std::vector<Case> cases = {
        {"the register's lines of its current document",
         [&] {
             registerWindow.SetShowLines(true);  // reads the lines of the current document again
             return registerWindow.gridLines->rows().rowCount();
         }},
        {"the chronological list of operations (the data module's reading transaction)",
         [&] {
             grid::RowModel rows;
             ledger::LoadReportQuery(Datam->trRead,
                                     ledger::BuildOperationListQuery({from, sys::today()}, {}, {}), rows);
             return rows.rowCount();
         }},
        {"the look-up of an account",
         [&] { return FindAccount(chart.cash.sins + chart.cash.subAns).found ? 1 : 0; }},
    };
    std::vector<int> before;
    for (const Case& c : cases) before.push_back(c.read());
    EXPECT_GT(before[0], 0);
    EXPECT_GT(before[1], 0);
    EXPECT_EQ(before[2], 1);

    restart();
    (*rec)->messages.clear();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cases[i].read(), before[i]);
    }
    EXPECT_TRUE((*rec)->messages.isEmpty()) << (*rec)->lastText().toStdString();

    server.kill();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read();
            ADD_FAILURE() << "read with the server away";
        } catch (const fb::Error& e) {
            // What the program's error box shows: the system's words, never the engine's.
            EXPECT_TRUE(e.isConnectionLost());
            EXPECT_EQ(e.message(), fb::kConnectionLostText);
            EXPECT_EQ(QString::fromUtf8(e.what()), fb::kConnectionLostText);
        }
    }
    restart();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cases[i].read(), before[i]);
    }
    EXPECT_TRUE((*rec)->messages.isEmpty()) << (*rec)->lastText().toStdString();
}

}  // namespace
