// A document is posted once, whatever the connection does at the commit: a second press of
// the same document finds it by its token, and a posting whose connection broke tells the
// truth about what was written.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QThread>
#include <random>
#include <thread>

#include "foundation/base/inifile.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "ledger/postingrun.h"
#include "ledger/postingtoken.h"
#include "ledger/tests/deskdocuments.h"
#include "ledger/tests/ledgerfixture.h"
#include "ledger/tests/tcprelay.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/service.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/fbserver.h"
#include "tests/support/lostconnection.h"

namespace {

using Kind = ledgertest::DeskDocument::Kind;

const char* KindName(Kind k) {
    return k == Kind::FeeInvoice ? "fee invoice" : k == Kind::CashOrder ? "cash order" : "manual entry";
}

const QString kPostedText = QStringLiteral("Осчетоводена е операция %1 [док. N: %2 ]");

// One press of the posting button: what it returned and what escaped it (a family that passes
// errors on).
struct Press {
    std::optional<ledger::PostedDocument> posted;
    bool escaped = false;
};

Press PressPost(ledgertest::DeskDocument& doc) {
    ledger::PostingDialogue d = doc.dialogue();
    d.successText = [](const ledger::PostedDocument& p, const ledger::DocumentHeader& h) {
        return kPostedText.arg(p.refNum).arg(h.invoiceNum.trimmed());
    };
    Press press;
    try {
        press.posted = ledger::PostDocumentInteractive(doc.header, doc.articles, sys::today().month(),
                                                       doc.profile(), d, doc.numbering());
    } catch (const fb::Error&) {
        press.escaped = true;
    } catch (const RuleError&) {
        press.escaped = true;
    }
    return press;
}

class PostingTokenTest : public ::testing::Test {
  protected:
    void SetUp() override { chart.create(desk); }
    ledgertest::DeskDocument document(Kind kind) {
        ledgertest::DeskDocument doc =
            ledgertest::MakeDeskDocument(kind, rng, chart, {chart.partyId}, sys::today());
        doc.header.token = ledger::NewPostingToken();
        return doc;
    }
    int documents() { return desk.scalar(QStringLiteral("select count(*) from Norders")).toInt(); }
    int tokens() { return desk.scalar(QStringLiteral("select count(*) from POSTING_TOKEN")).toInt(); }

    ui::ScopedRecordingUi rec;
    testsupport::DeskFixture desk;
    ledgertest::Chart chart;
    std::mt19937 rng{43};
};

TEST_F(PostingTokenTest, TokensAreFreshAndAWindowKeepsItsOwnUntilTheDocumentIsCleared) {
    EXPECT_EQ(ledger::NewPostingToken().size(), 32);
    EXPECT_NE(ledger::NewPostingToken(), ledger::NewPostingToken());
    ledger::PostingToken token;
    const QString first = token.take();
    EXPECT_EQ(token.take(), first);
    token.reset();
    EXPECT_NE(token.take(), first);
}

// A second press of a document already posted reports it with its stored numbers and posts
// nothing, in every family of the desk.
TEST_F(PostingTokenTest, ASecondPressOfAPostedDocumentPostsNothingAndShowsItsNumbers) {
    for (Kind kind : {Kind::FeeInvoice, Kind::CashOrder, Kind::ManualEntry}) {
        SCOPED_TRACE(KindName(kind));
        const int before = documents();
        ledgertest::DeskDocument doc = document(kind);
        const ledgertest::DeskDocument again = doc;  // the window's document as it was before the press
        rec->messages.clear();
        const Press first = PressPost(doc);
        ASSERT_TRUE(first.posted.has_value());
        EXPECT_FALSE(first.posted->foundByToken);
        const QString shown = rec->lastText();

        ledgertest::DeskDocument second = again;
        rec->messages.clear();
        const Press repeat = PressPost(second);
        ASSERT_TRUE(repeat.posted.has_value());
        EXPECT_TRUE(repeat.posted->foundByToken);
        EXPECT_EQ(repeat.posted->orderId, first.posted->orderId);
        EXPECT_EQ(repeat.posted->refNum, first.posted->refNum);
        EXPECT_EQ(repeat.posted->ref, first.posted->ref);
        EXPECT_EQ(repeat.posted->month, first.posted->month);
        EXPECT_EQ(second.header.invoiceNum.trimmed(), doc.header.invoiceNum.trimmed());
        EXPECT_EQ(rec->lastText(), shown);
        EXPECT_EQ(documents(), before + 1);
    }
    EXPECT_EQ(tokens(), 3);
}

// The connection breaks in the middle of the posting: the desk connects again, finds that
// nothing was written, says so once (a family that shows the error's own text too shows the
// failure text alone: the lost connection's would say it again), and the next press posts the
// document once.
TEST_F(PostingTokenTest, ALostConnectionBeforeTheCommitIsReportedAsNotWrittenAndTheNextPressPostsOnce) {
    const struct {
        Kind kind;
        bool withErrorText;
    } cases[] = {{Kind::FeeInvoice, false}, {Kind::CashOrder, false}, {Kind::ManualEntry, false},
                 {Kind::FeeInvoice, true},  {Kind::CashOrder, true},  {Kind::ManualEntry, true}};
    for (const auto& [kind, withErrorText] : cases) {
        SCOPED_TRACE(std::string(KindName(kind)) + (withErrorText ? " with the error's text" : ""));
        const int before = documents();
        ledgertest::DeskDocument doc = document(kind);
        const ledgertest::DeskDocument kept = doc;
        const auto numbering = doc.numbering();
        ledger::PostingDialogue d = doc.dialogue();
        d.withErrorText = withErrorText;
        rec->messages.clear();
        bool escaped = false;
        try {
            const auto posted = ledger::PostDocumentInteractive(
                doc.header, doc.articles, sys::today().month(), doc.profile(), d,
                [&numbering](ledger::Poster& p, ledger::DocumentHeader& h) {
                    if (numbering)
                        numbering(p, h);
                    testsupport::DropAttachment(Datam->db);
                });
            EXPECT_FALSE(posted.has_value());
        } catch (const fb::Error& e) {
            escaped = true;
            EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
        }
        EXPECT_EQ(escaped, d.passErrorOn);
        ASSERT_FALSE(rec->messages.isEmpty());
        EXPECT_EQ(rec->messages.last().text, d.failureText);
        EXPECT_EQ(documents(), before);
        ASSERT_TRUE(Datam->db.isConnected());

        ledgertest::DeskDocument second = kept;
        const Press press = PressPost(second);
        ASSERT_TRUE(press.posted.has_value());
        EXPECT_FALSE(press.posted->foundByToken);
        EXPECT_EQ(documents(), before + 1);
    }
}

// The server cannot be reached after a break before the commit: nothing was written (the
// server drops the lost attachment's work), and the desk says so in the system's words; once
// the server is back the same window posts the document once.
TEST_F(PostingTokenTest, AnUnreachableServerAfterABreakBeforeTheCommitIsToldAndTheNextPressPostsOnce) {
    ledgertest::DeskDocument doc = document(Kind::ManualEntry);
    const ledgertest::DeskDocument kept = doc;
    fb::Service service(QStringLiteral("service_mgr"), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    const auto numbering = [&](ledger::Poster&, ledger::DocumentHeader&) {
        testsupport::DropAttachment(Datam->db);
        service.shutDown(desk.dbPath, 0);  // and no connection is let in again
    };
    EXPECT_FALSE(ledger::PostDocumentInteractive(doc.header, doc.articles, sys::today().month(),
                                                 doc.profile(), doc.dialogue(), numbering)
                     .has_value());
    EXPECT_EQ(rec->lastText(), ledger::kServerUnreachableText);
    EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Грешка"));

    // Still gone: the same answer, and nothing is asked or written.
    rec->messages.clear();
    ledgertest::DeskDocument second = kept;
    EXPECT_FALSE(PressPost(second).posted.has_value());
    EXPECT_EQ(rec->texts(), QStringList{ledger::kServerUnreachableText});

    service.bringOnline(desk.dbPath);
    EXPECT_EQ(documents(), 0);
    rec->messages.clear();
    ledgertest::DeskDocument third = kept;
    const Press press = PressPost(third);
    ASSERT_TRUE(press.posted.has_value());
    EXPECT_FALSE(press.posted->foundByToken);
    EXPECT_EQ(rec->texts().first(), QStringLiteral("Потвърдете осчетоводяването"));
    EXPECT_EQ(documents(), 1);
    ledgertest::DeskDocument fourth = kept;
    EXPECT_TRUE(PressPost(fourth).posted->foundByToken);
    EXPECT_EQ(documents(), 1);
}

// A lost connection is told apart from a refusal by the error's class, not by its text.
TEST(PostingTokenErrors, ALostConnectionIsToldByTheErrorsClass) {
    struct Case {
        std::vector<long> codes;
        bool lost;
    } cases[] = {
        {{335544721L}, true},               // network error
        {{335544726L}, true},               // error reading data from the connection
        {{335544856L}, true},               // connection shut down
        {{335544665L}, false},              // unique key
        {{335544345L, 335544336L}, false},  // lock conflict, deadlock
        {{}, false},
    };
    for (const Case& c : cases) {
        const fb::Error e(QStringLiteral("Error writing data to the connection."), -902, c.codes);
        EXPECT_EQ(e.isConnectionLost(), c.lost) << (c.codes.empty() ? 0 : c.codes.front());
    }
}

// ---------------------------------------------------------------- a link cut at the commit

// A desk on a server reached through a relay that the test cuts. The commit of a posting can
// be held in the server (a commit trigger waiting on a row the test holds), or the posting
// held before its commit (the token's insert waiting the same way).
class CutLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QString why;
        if (!server.start(&why))
            GTEST_SKIP() << why.toStdString();
        // Before the data module: a connection that fails must not wait on its dialog.
        rec = std::make_unique<ui::ScopedRecordingUi>();
        desk =
            std::make_unique<testsupport::DeskFixture>(testsupport::DeskFixture::Options{.connect = false});
        const QString path = desk->dbPath;
        desk->dbPath = server.connectionString(path);
        relay = std::make_unique<ledgertest::TcpRelay>(server.port());
        const QString viaRelay = QStringLiteral("127.0.0.1/%1:%2").arg(relay->port()).arg(path);
        IniFile ini;
        ini.load(desk->folder + QStringLiteral("/Selvaro.ini"));
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"), viaRelay);
        ini.save(desk->folder + QStringLiteral("/Selvaro.ini"));
        chart.create(*desk);
        // The gate holds every attempt, but is reached by the attempt that waits there: a first
        // attempt that waits for no row gives up at the held gate at once and is repeated.
        for (const char* sql : {
                 "create table ZT_GATE (ID integer not null primary key, MODE varchar(10), N integer)",
                 "create table ZT_GATE_LOG (WHAT varchar(10))",
                 "insert into ZT_GATE (ID, MODE, N) values (1, '', 0)",
                 "create trigger ZT_TOKEN_GATE for POSTING_TOKEN after insert as begin "
                 "  rdb$set_context('USER_TRANSACTION', 'ZT_TOKEN', new.TOKEN); "
                 "  if (new.ORDER_ID is not null and (select MODE from ZT_GATE where ID = 1) = 'insert') "
                 "then begin "
                 "    if (rdb$get_context('SYSTEM', 'LOCK_TIMEOUT') <> '0') then "
                 "      in autonomous transaction do insert into ZT_GATE_LOG (WHAT) values ('insert'); "
                 "    update ZT_GATE set N = N + 1 where ID = 1; "
                 "  end "
                 "end",
                 "create trigger ZT_COMMIT_GATE on transaction commit as begin "
                 "  if (rdb$get_context('USER_TRANSACTION', 'ZT_TOKEN') is not null and "
                 "      (select MODE from ZT_GATE where ID = 1) = 'commit') then begin "
                 "    if (rdb$get_context('SYSTEM', 'LOCK_TIMEOUT') <> '0') then "
                 "      in autonomous transaction do insert into ZT_GATE_LOG (WHAT) values ('commit'); "
                 "    update ZT_GATE set N = N + 1 where ID = 1; "
                 "  end "
                 "end",
             })
            desk->exec(QString::fromLatin1(sql));
        desk->connect();
        ASSERT_TRUE(Datam->db.isConnected()) << (*rec)->lastText().toStdString();
    }
    void TearDown() override {
        desk.reset();
        relay.reset();
        rec.reset();
    }
    int documents() { return desk->scalar(QStringLiteral("select count(*) from Norders")).toInt(); }

    // Holds the gate, runs `cut` once the desk's posting has reached it, then opens the gate.
    // Runs beside the desk, which waits at the gate meanwhile.
    std::thread Controller(const QString& mode, std::function<void()> cut, std::function<void()> after) {
        desk->exec(QStringLiteral("update ZT_GATE set MODE = :m"), {{QStringLiteral("m"), mode}});
        holder.open({desk->dbPath, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
        hold = std::make_unique<fb::Transaction>(holder, fb::Isolation::ReadCommitted);
        hold->start();
        fb::Query(*hold, QStringLiteral("update ZT_GATE set N = N where ID = 1")).exec();
        return std::thread([this, cut, after] {
            fb::Database watch;
            watch.open({desk->dbPath, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
            const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 60000;
            bool reached = false;
            while (!reached && QDateTime::currentMSecsSinceEpoch() < deadline) {
                fb::Transaction tr(watch, fb::Isolation::ReadCommitted);
                tr.start();
                reached =
                    fb::Query(tr, QStringLiteral("select count(*) from ZT_GATE_LOG")).scalar().toInt() > 0;
                tr.commit();
                if (!reached)
                    QThread::msleep(20);
            }
            gateReached = reached;
            cut();
            hold->rollback();  // the gate opens: what waited there goes on
            if (after)
                after();
        });
    }

    testsupport::FirebirdServer server;
    std::unique_ptr<ui::ScopedRecordingUi> rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
    std::unique_ptr<ledgertest::TcpRelay> relay;
    ledgertest::Chart chart;
    fb::Database holder;
    std::unique_ptr<fb::Transaction> hold;
    std::atomic<bool> gateReached{false};
    std::mt19937 rng{4343};
};

TEST_F(CutLinkTest, TheDesksSideCutWhileItsCommitWaitsInTheServerIsReportedPostedWithItsNumbers) {
    fb::RetryPolicy policy = fb::CurrentRetryPolicy();
    policy.lockTimeoutSeconds = 60;  // the commit waits at the gate until the test opens it
    fb::ScopedRetryPolicy longWait(policy);
    ledgertest::DeskDocument doc =
        ledgertest::MakeDeskDocument(Kind::FeeInvoice, rng, chart, {chart.partyId}, sys::today());
    doc.header.token = ledger::NewPostingToken();
    const ledgertest::DeskDocument kept = doc;
    std::thread controller = Controller(
        QStringLiteral("commit"), [this] { relay->cutDeskSide(); },
        [this, token = doc.header.token] {
            // Once the commit is through, the server learns the link is gone.
            const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 60000;
            while (QDateTime::currentMSecsSinceEpoch() < deadline &&
                   desk->scalar(QStringLiteral("select count(*) from POSTING_TOKEN where TOKEN = :t"),
                                {{QStringLiteral("t"), token}})
                           .toInt() == 0)
                QThread::msleep(20);
            relay->cutServerSide();
        });
    const Press press = PressPost(doc);
    controller.join();
    ASSERT_TRUE(gateReached);
    ASSERT_TRUE(press.posted.has_value()) << (*rec)->lastText().toStdString();
    EXPECT_TRUE(press.posted->foundByToken);
    EXPECT_EQ(documents(), 1);
    const int orderId = desk->scalar(QStringLiteral("select ORDER_ID from Norders")).toInt();
    const int refNum = desk->scalar(QStringLiteral("select REF_NUM from Norders")).toInt();
    const QString number =
        desk->scalar(QStringLiteral("select INVOICE_NUM from Norders")).toString().trimmed();
    EXPECT_EQ(press.posted->orderId, orderId);
    EXPECT_EQ((*rec)->lastText(), kPostedText.arg(refNum).arg(number));
    EXPECT_EQ(doc.header.invoiceNum.trimmed(), number);

    desk->exec(QStringLiteral("update ZT_GATE set MODE = ''"));
    ledgertest::DeskDocument second = kept;
    const Press again = PressPost(second);
    ASSERT_TRUE(again.posted.has_value());
    EXPECT_TRUE(again.posted->foundByToken);
    EXPECT_EQ(again.posted->orderId, orderId);
    EXPECT_EQ(documents(), 1);
}

TEST_F(CutLinkTest, ACommitThatNeverReachedTheServerIsReportedNotWrittenAndTheNextPressPostsOnce) {
    fb::RetryPolicy policy = fb::CurrentRetryPolicy();
    policy.lockTimeoutSeconds = 60;
    fb::ScopedRetryPolicy longWait(policy);
    ledgertest::DeskDocument doc =
        ledgertest::MakeDeskDocument(Kind::FeeInvoice, rng, chart, {chart.partyId}, sys::today());
    doc.header.token = ledger::NewPostingToken();
    const ledgertest::DeskDocument kept = doc;
    std::thread controller = Controller(QStringLiteral("insert"),
                                        [this] {
                                            // Both sides: the server drops the posting with its attachment.
                                            relay->cutDeskSide();
                                            relay->cutServerSide();
                                        },
                                        {});
    const Press press = PressPost(doc);
    controller.join();
    ASSERT_TRUE(gateReached);
    EXPECT_FALSE(press.posted.has_value());
    EXPECT_EQ((*rec)->lastText(), doc.dialogue().failureText);
    EXPECT_EQ(documents(), 0);

    desk->exec(QStringLiteral("update ZT_GATE set MODE = ''"));
    ledgertest::DeskDocument second = kept;
    const Press again = PressPost(second);
    ASSERT_TRUE(again.posted.has_value()) << (*rec)->lastText().toStdString();
    EXPECT_FALSE(again.posted->foundByToken);
    EXPECT_EQ(documents(), 1);
}

}  // namespace
