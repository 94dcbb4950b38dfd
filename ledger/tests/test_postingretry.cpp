// Postings of several desks on the same rows: a row another desk holds is waited for, a
// posting that still collides is repeated whole behind one progress window, and only
// when every attempt collides does the cashier see the failure message, once.
#include <gtest/gtest.h>
#include <ibase.h>

#include <QElapsedTimer>
#include <QEvent>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/monthcolumn.h"
#include "foundation/viewers/frmrecording.h"
#include "ledger/postingrun.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

using ledger::DocumentHeader;
using ledger::PostingDialogue;
using ledger::PostingProfile;
using ledgertest::MakeArticle;

const QString kFailureStart = QStringLiteral("Грешка при осчетоводяване на документ!");

// Counts how often the posting window appears.
class ShowCounter : public QObject {
  public:
    int shown = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            ++shown;
        return false;
    }
};

// Another desk that posts a document on the same accounts and keeps its transaction open
// (its rows locked) until told to end it.
class OtherDesk {
  public:
    OtherDesk(const QString& dbPath, const ledgertest::Chart& chart)
        : params_(testsupport::connectParams(dbPath)), chart_(chart) {
        db_.open(params_);
    }
    ~OtherDesk() {
        if (worker_.joinable())
            worker_.join();
    }
    // Posts and holds; returns once the rows are locked. `holdMs` 0: until this desk's
    // posting waits for them; < 0: until release().
    void postAndHold(int holdMs, bool commit) {
        std::promise<void> locked;
        auto lockedFuture = locked.get_future();
        worker_ = std::thread([this, holdMs, commit, &locked] {
            fb::Transaction tr(db_, fb::Isolation::ReadCommitted);
            tr.start();
            ledger::Poster poster(tr,
                                  ledger::PostingContext{QStringLiteral("00"), WorkYear, 2, sys::today()});
            DocumentHeader h;
            h.dateO = sys::today();
            h.refSource = DocumentHeader::RefSource::InternalOrder;
            poster.postDocument(h, {MakeArticle(chart_.cash.side(), chart_.revenue.side(), 7)},
                                sys::today().month(), PostingProfile::ManualEntry());
            locked.set_value();
            if (holdMs == 0)
                waited_ = testsupport::waitForRunningStatement(params_);
            else if (holdMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            else
                while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            committedAt_ = std::chrono::steady_clock::now();
            if (commit)
                tr.commit();
            else
                tr.rollback();
        });
        lockedFuture.wait();
    }
    void release() {
        released_ = true;
        worker_.join();
    }
    // Once the worker is joined: whether this desk was seen waiting, and when the hold ended.
    bool waited() const { return waited_; }
    std::chrono::steady_clock::time_point committedAt() const { return committedAt_; }
    void join() { worker_.join(); }

  private:
    fb::ConnectParams params_;
    bool waited_ = false;
    std::chrono::steady_clock::time_point committedAt_;
    fb::Database db_;
    const ledgertest::Chart& chart_;
    std::thread worker_;
    std::atomic<bool> released_{false};
};

class PostingRetryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        chart.create(desk);
        CreateRecordingF();
        frmRecordingF->installEventFilter(&windows);
    }
    void TearDown() override { FreeRecordingF(); }

    // Posts 10.00 from cash to revenue as a desk document; `onNumbers` runs where the
    // family draws its own numbers, once per attempt, and `onWritten` once the document's
    // rows and numbers are written.
    std::optional<ledger::PostedDocument> post(
        const std::function<void(ledger::Poster&, int)>& onNumbers = {},
        const std::function<void(ledger::Poster&, int)>& onWritten = {}) {
        DocumentHeader h;
        h.dateO = sys::today();
        h.refSource = DocumentHeader::RefSource::InternalOrder;
        PostingDialogue d;
        d.progress = PostingDialogue::Progress::Recording;
        d.successText = [](const ledger::PostedDocument& doc, const DocumentHeader&) {
            return QStringLiteral("Осчетоводена е операция %1").arg(doc.refNum);
        };
        return ledger::PostDocumentInteractive(
            h, {MakeArticle(chart.cash.side(), chart.revenue.side(), 10)}, month,
            PostingProfile::ManualEntry(), d,
            [&](ledger::Poster& poster, DocumentHeader&) {
                ++attempts;
                if (onNumbers)
                    onNumbers(poster, attempts);
            },
            [&](ledger::Poster& poster, const ledger::PostedDocument&) {
                if (onWritten)
                    onWritten(poster, attempts);
            });
    }
    int count(const QString& sql) { return desk.scalar(sql).toInt(); }
    double debitOfCash() {
        return desk.scalar(QStringLiteral("select NDEBIT from Ans where CODE = 1")).toDouble();
    }
    // The posting's failure boxes: the failure text, or the rows another desk held past every
    // repeat in the system's words.
    int errorBoxes(const ui::RecordingUi& r) {
        int n = 0;
        for (const auto& m : r.messages)
            n += m.text.startsWith(kFailureStart) || m.text == ledger::kRowsHeldText ? 1 : 0;
        return n;
    }

    testsupport::DeskFixture desk;
    ledgertest::Chart chart;
    ShowCounter windows;
    int attempts = 0;
    int month = sys::today().month();
};

// The other desk's posting holds the counters and the cash account for a moment: this
// desk waits for it, then posts on top of its committed balances.
TEST_F(PostingRetryTest, RowHeldForAMomentIsWaitedForAndBothPostingsCount) {
    fb::ScopedRetryPolicy policy({2, 10, 10});
    {
        ui::ScopedRecordingUi first;
        ASSERT_TRUE(post().has_value());  // the counters and year rows exist from here on
    }
    attempts = 0;
    windows.shown = 0;
    OtherDesk other(desk.dbPath, chart);
    other.postAndHold(0, true);  // committed once this desk waits for its rows
    ui::ScopedRecordingUi rec;
    const auto doc = post();
    const auto done = std::chrono::steady_clock::now();
    other.join();
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    EXPECT_TRUE(other.waited());
    // Its turn came when the other desk committed, not after the lock time-out (10 s).
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(done - other.committedAt()).count(),
              5000);
    // The family's numbers come before the document's: the first attempt meets the held rows
    // without waiting, the second waits and meets the commit as a conflict, the third posts.
    EXPECT_LE(attempts, 3);
    EXPECT_EQ(doc->orderId, 3);
    EXPECT_EQ(doc->refNum, 3);
    EXPECT_DOUBLE_EQ(debitOfCash(), 27);
    EXPECT_EQ(count(QStringLiteral("select count(distinct OMN) from Oper where OMN between 1 and 3")), 3);
    EXPECT_EQ(errorBoxes(*rec), 0);
    EXPECT_EQ(windows.shown, 1);
}

// A row held past the lock time-out on every attempt: the posting gives up after the
// bounded attempts with one failure message and leaves no trace and no number drawn.
TEST_F(PostingRetryTest, RowHeldPastEveryAttemptFailsOnceAndWritesNothing) {
    fb::ScopedRetryPolicy policy({3, 2, 10, 5000});
    OtherDesk other(desk.dbPath, chart);
    other.postAndHold(-1, false);
    ui::ScopedRecordingUi rec;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(post().has_value());
    EXPECT_GE(timer.elapsed(), 2500);  // three waits of the lock time-out
    other.release();
    // Each of the three attempts that waited ran the family's numbering first, and so did a
    // first attempt that met the rows without waiting (when this desk had not met another
    // desk a moment before, it does not queue at once).
    EXPECT_GE(attempts, 3);
    EXPECT_LE(attempts, 4);
    EXPECT_EQ(errorBoxes(*rec), 1);
    EXPECT_EQ(rec->lastText(), ledger::kRowsHeldText);
    EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Грешка"));
    EXPECT_EQ(windows.shown, 1);
    EXPECT_FALSE(desk.datam().trWrite.isActive());
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oper")), 0);
    EXPECT_DOUBLE_EQ(debitOfCash(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from COUNTERS where NUM > 0")), 0);
    // The next posting takes the first numbers.
    ui::ScopedRecordingUi again;
    const auto doc = post();
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->orderId, 1);
    EXPECT_EQ(doc->refNum, 1);
}

// What meets another desk on the first attempt only is repeated: the second attempt draws
// the same numbers again (the first, failing after it had written the document, gave them
// back), behind the same window, without a message. Any other failure ends at once.
TEST_F(PostingRetryTest, ConflictOnTheFirstAttemptIsRepeatedWithGaplessNumbers) {
    fb::ScopedRetryPolicy policy({8, 2, 5});
    struct Case {
        const char* name;
        long code;
        bool repeated;
    } cases[] = {
        {"update conflict", isc_update_conflict, true},
        {"deadlock", isc_deadlock, true},
        {"lock time-out", isc_lock_timeout, true},
        {"unique key of a row made on first use", isc_unique_key_violation, true},
        {"foreign key", isc_foreign_key, false},
    };
    int posted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScopedRecordingUi rec;
        windows.shown = 0;
        attempts = 0;
        std::vector<int> orderIds;
        const auto doc = post({}, [&](ledger::Poster& poster, int attempt) {
            orderIds.push_back(fb::Query(poster.transaction(),
                                         QStringLiteral("select NUM from COUNTERS where NAME = 'ORDER_ID'"))
                                   .scalar()
                                   .toInt());
            if (attempt == 1)
                throw fb::Error(QStringLiteral("конфликт"), -913, {c.code});
        });
        EXPECT_EQ(windows.shown, 1);
        if (!c.repeated) {
            EXPECT_FALSE(doc.has_value());
            EXPECT_EQ(attempts, 1);
            EXPECT_EQ(errorBoxes(*rec), 1);
            continue;
        }
        ASSERT_TRUE(doc.has_value());
        ++posted;
        EXPECT_EQ(attempts, 2);
        EXPECT_EQ(orderIds, (std::vector<int>{posted, posted}));
        EXPECT_EQ(doc->orderId, posted);
        EXPECT_EQ(doc->refNum, posted);
        EXPECT_EQ(errorBoxes(*rec), 0);
        EXPECT_EQ(rec->lastText(), QStringLiteral("Осчетоводена е операция %1").arg(posted));
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders")), posted);
    EXPECT_EQ(count(QStringLiteral("select max(OMN) from Oper")), posted);
    EXPECT_DOUBLE_EQ(debitOfCash(), 10.0 * posted);
}

// The callbacks of a repeated posting start from the header as the caller gave it.
TEST_F(PostingRetryTest, RepeatedAttemptStartsFromTheGivenHeader) {
    fb::ScopedRetryPolicy policy({3, 2, 5});
    ui::ScopedRecordingUi rec;
    DocumentHeader h;
    h.dateO = sys::today();
    h.osn = QStringLiteral("основание");
    int calls = 0;
    const auto doc = ledger::PostDocumentInteractive(
        h, {MakeArticle(chart.cash.side(), chart.revenue.side(), 10)}, month, PostingProfile::ManualEntry(),
        {}, [&](ledger::Poster&, DocumentHeader& header) {
            header.osn += QStringLiteral(" №1");
            if (++calls == 1)
                throw fb::Error(QStringLiteral("конфликт"), -913, {isc_update_conflict});
        });
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(h.osn, QStringLiteral("основание №1"));
    EXPECT_EQ(desk.scalar(QStringLiteral("select OSN from Norders")).toString(),
              QStringLiteral("основание №1"));
}

// The closed-month test holds inside the posting's transaction too: a month closed by
// another desk while this posting was under way refuses it with the closed-month text.
TEST_F(PostingRetryTest, MonthClosedMeanwhileRefusesTheRepeatedPosting) {
    fb::ScopedRetryPolicy policy({3, 2, 5});
    desk.exec(QStringLiteral("update or insert into MEND (NY) values (:ny) matching (NY)"),
              {{QStringLiteral("ny"), WorkYear}});
    ui::ScopedRecordingUi rec;
    const auto doc = post([&](ledger::Poster&, int attempt) {
        if (attempt > 1)
            return;
        desk.exec(QStringLiteral("update MEND set %1 = 1").arg(MonthColumn("M", month)));
        throw fb::Error(QStringLiteral("конфликт"), -913, {isc_update_conflict});
    });
    EXPECT_FALSE(doc.has_value());
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(rec->lastText(), ledger::kClosedMonthText);
    EXPECT_EQ(errorBoxes(*rec), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders")), 0);
}

// Whatever refuses a document refuses it before its first number is drawn, so that the
// counters every desk raises are not held for a document that will not post.
TEST_F(PostingRetryTest, RefusalComesBeforeTheFirstNumber) {
    ledger::ArticleSide foreignPartida = chart.receivable.side(chart.partyId);
    foreignPartida.codeAns = chart.bank.code;  // the partida was opened under the receivable
    const struct {
        const char* name;
        ledger::Article refused;
    } cases[] = {
        {"article of nothing", MakeArticle(chart.cash.side(), chart.revenue.side(), 0.004)},
        {"partida not chosen", MakeArticle(chart.cash.side(), chart.receivable.side(0), 10)},
        {"partida of another account", MakeArticle(foreignPartida, chart.revenue.side(), 10)},
    };
    fb::Transaction& tr = desk.datam().trWrite;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tr.start();
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        DocumentHeader h;
        h.dateO = sys::today();
        EXPECT_THROW(
            poster.postDocument(h, {MakeArticle(chart.cash.side(), chart.revenue.side(), 5), c.refused},
                                month, PostingProfile::ManualEntry()),
            RuleError);
        // Seen from inside the transaction, before it is rolled back.
        EXPECT_EQ(
            fb::Query(tr, QStringLiteral("select count(*) from COUNTERS where NUM > 0")).scalar().toInt(), 0);
        EXPECT_EQ(fb::Query(tr, QStringLiteral("select count(*) from Norders")).scalar().toInt(), 0);
        tr.rollback();
    }
}

}  // namespace
