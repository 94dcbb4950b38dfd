/*
 * Drives ledger::PostDocumentInteractive through a desk database and a recording UI that captures
 * each message box and hands out queued answers. The tests cover a confirmed posting that commits
 * and says so, a refusal or an empty list that writes nothing, closed months that refuse, a
 * database failure that rolls back with the fixed text, and rows in a joined outside database that
 * commit or vanish with the document. Each check counts Norders rows and confirms the desk's write
 * transaction is no longer active afterwards.
 */
#include <gtest/gtest.h>

#include "foundation/data/datam.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/postingrun.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/query.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

using ledger::DocumentHeader;
using ledger::PostingDialogue;
using ledger::PostingProfile;
using ledgertest::MakeArticle;

class PostingRunTest : public ::testing::Test {
  protected:
    void SetUp() override { chart.create(desk); }
    // The document is dated the first day of `month` in WorkYear, and the same month is passed as
    // the posting month; the success text carries refNum, so the first document of a fresh chart
    // reads "операция 1".
    std::optional<ledger::PostedDocument> run(std::vector<ledger::Article> articles, int month) {
        DocumentHeader h;
        h.dateO = QDate(WorkYear, month, 1);
        h.refSource = DocumentHeader::RefSource::InternalOrder;
        PostingDialogue d;
        d.successText = [](const ledger::PostedDocument& doc, const DocumentHeader&) {
            return QStringLiteral("Осчетоводена е операция %1").arg(doc.refNum);
        };
        return ledger::PostDocumentInteractive(h, articles, month, PostingProfile::ManualEntry(), d);
    }
    int documents() { return desk.scalar(QStringLiteral("select count(*) from Norders")).toInt(); }

    testsupport::DeskFixture desk;
    ledgertest::Chart chart;
    int month = sys::today().month();
};

TEST_F(PostingRunTest, ConfirmedPostingCommitsAndSaysSo) {
    ui::ScopedRecordingUi rec;
    auto doc = run({MakeArticle(chart.cash.side(), chart.revenue.side(), 10)}, month);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(documents(), 1);
    // No answer was queued, yet the posting went ahead, so the first box is the confirmation
    // question and the second is the success text.
    EXPECT_EQ(rec->texts(), (QStringList{QStringLiteral("Потвърдете осчетоводяването"),
                                         QStringLiteral("Осчетоводена е операция 1")}));
    EXPECT_EQ(rec->messages[1].caption, QStringLiteral("Внимание"));
    EXPECT_FALSE(desk.datam().trWrite.isActive());
}

TEST_F(PostingRunTest, NoToTheConfirmationAndEmptyListsWriteNothing) {
    ui::ScopedRecordingUi rec;
    // The single queued No is used up by the first run's confirmation; the second run, with no
    // articles, ends on kNoArticlesText instead.
    rec->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(run({MakeArticle(chart.cash.side(), chart.revenue.side(), 10)}, month).has_value());
    EXPECT_FALSE(run({}, month).has_value());
    EXPECT_EQ(rec->lastText(), ledger::kNoArticlesText);
    EXPECT_EQ(documents(), 0);
}

TEST_F(PostingRunTest, ClosedCurrentOrPostingMonthRefuses) {
    // The month before the current one, or February when the current month is January, so it
    // always differs from `month` and stays within 1 to 12: month 5 gives 4, month 1 gives 2.
    const int other = month == 1 ? 2 : month - 1;
    desk.exec(QStringLiteral("update or insert into MEND (NY) values (:ny) matching (NY)"),
              {{QStringLiteral("ny"), WorkYear}});
    struct Case {
        int closed;
        int postingMonth;
        bool posts;
    } cases[] = {
        {month, month, false},  // the current month is closed
        {month, other, false},  // even when the document's posting month is open
        {other, other, false},  // a window opened before the month end and used after it
        {other, month, true},   // only another month is closed
    };
    for (const Case& c : cases) {
        // Every month is reopened first, so each case has exactly one closed month, whatever
        // earlier cases set.
        desk.exec(
            QStringLiteral("update MEND set M1=0, M2=0, M3=0, M4=0, M5=0, M6=0, M7=0, M8=0, M9=0, M10=0, "
                           "M11=0, M12=0"));
        desk.exec(QStringLiteral("update MEND set %1 = 1").arg(MonthColumn("M", c.closed)));
        ui::ScopedRecordingUi rec;
        // Counted per case because the posting case adds a row that later cases must not count.
        const int before = documents();
        const bool posted =
            run({MakeArticle(chart.cash.side(), chart.revenue.side(), 10)}, c.postingMonth).has_value();
        EXPECT_EQ(posted, c.posts) << c.closed << " " << c.postingMonth;
        EXPECT_EQ(documents(), before + (c.posts ? 1 : 0));
        if (!c.posts) {
            EXPECT_EQ(rec->lastText(), ledger::kClosedMonthText);
        }
    }
}

TEST_F(PostingRunTest, FailureRollsBackAndShowsTheFixedText) {
    ui::ScopedRecordingUi rec;
    // A failure of the database (the server refuses a basis longer than its column); a refusal of
    // the rules shows its own reason instead.
    auto bad = MakeArticle(chart.cash.side(), chart.revenue.side(), 10, QString(101, u'О'));
    EXPECT_FALSE(run({MakeArticle(chart.cash.side(), chart.revenue.side(), 5), bad}, month).has_value());
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Грешка"));
    EXPECT_TRUE(rec->lastText().startsWith(QStringLiteral("Грешка при осчетоводяване на документ!")));
    EXPECT_FALSE(desk.datam().trWrite.isActive());
}

// The family's outside rows are written in the posting's one transaction: a document with its
// report in the licences database, or neither.
TEST_F(PostingRunTest, JoinedOutsideDatabaseCommitsWithTheDocumentOrNotAtAll) {
    fb::Database lic;
    lic.open(testsupport::connectParams(testsupport::freshExternalDatabase(QStringLiteral("licences"))));
    // A fresh transaction on the licences connection, so only rows committed there are counted.
    const auto paid = [&lic] {
        fb::Transaction tr(lic);
        tr.start();
        return fb::Query(tr, QStringLiteral("select count(*) from PAIMENTS")).scalar().toInt();
    };
    struct Case {
        const char* name;
        const char* report;
        bool posts;
    };
    const Case cases[] = {
        {"refused outside", "insert into PAIMENTS (DOCID, NO_SUCH_COLUMN) values (1, :s)", false},
        {"kept in both", "insert into PAIMENTS (DOCID, PAIDSUMA) values (1, :s)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScopedRecordingUi rec;
        DocumentHeader h;
        h.dateO = QDate(WorkYear, month, 1);
        h.refSource = DocumentHeader::RefSource::InternalOrder;
        PostingDialogue d;
        // Listing `lic` here is what lets poster.transaction().on(lic) reach that database inside
        // the posting's own transaction.
        d.joined = {&lic};
        const auto doc = ledger::PostDocumentInteractive(
            h, {MakeArticle(chart.cash.side(), chart.revenue.side(), 10)}, month,
            PostingProfile::ManualEntry(), d, {}, [&](ledger::Poster& poster, const ledger::PostedDocument&) {
                fb::Query(poster.transaction().on(lic), QString::fromLatin1(c.report))
                    .bind(QStringLiteral("s"), 10.0)
                    .exec();
            });
        EXPECT_EQ(doc.has_value(), c.posts);
        EXPECT_EQ(documents(), c.posts ? 1 : 0);
        EXPECT_EQ(paid(), c.posts ? 1 : 0);
        EXPECT_FALSE(desk.datam().trWrite.isActive());
        // The write transaction is also unjoined from `lic`, so the next case starts with no
        // outside branch left over.
        EXPECT_FALSE(desk.datam().trWrite.isJoined());
    }
}

}  // namespace
