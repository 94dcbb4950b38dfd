#include <gtest/gtest.h>
#include <ibase.h>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "ledger/accountrules.h"
#include "ledger/frmbin.h"
#include "ledger/posting.h"
#include "ledger/postingrun.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/error.h"
#include "platform/fb/twophase.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/lostconnection.h"

namespace {

using ledger::Article;
using ledger::DocumentHeader;
using ledger::PostingProfile;
using ledgertest::MakeArticle;

class ErrorPathsTest : public ::testing::Test {
  protected:
    void SetUp() override { chart.create(desk); }
    int count(const char* table) {
        return desk.scalar(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))).toInt();
    }

    ui::ScopedRecordingUi rec;
    testsupport::DeskFixture desk;
    ledgertest::Chart chart;
};

// ---------------------------------------------------------------- a rollback that fails

// The connection is lost while the write transaction is open: the rollback fails too,
// and must neither replace the error nor skip the message the user has to see.
TEST_F(ErrorPathsTest, LostConnectionStillShowsTheFailureOfAnAccountEdit) {
    TDatam& d = desk.datam();
    TAccountRules rules(d.trRead, d.trWrite);
    std::optional<TAccountInput> in = rules.Read(chart.cash.code);
    ASSERT_TRUE(in);
    in->name = QStringLiteral("Каса нова");
    d.trWrite.start();
    testsupport::DropAttachment(d.db);
    EXPECT_THROW(rules.SaveEdit(chart.cash.code, *in), fb::Error);
    ASSERT_FALSE(rec->messages.isEmpty());
    EXPECT_TRUE(rec->lastText().startsWith(QStringLiteral("Грешка при редакция на сметка ")))
        << rec->lastText().toStdString();
    EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Грешка"));
    EXPECT_FALSE(d.trWrite.isActive());
}

TEST_F(ErrorPathsTest, WindowClosesAfterTheConnectionIsLost) {
    TDatam& d = desk.datam();
    TfrmAddBinF f{QString()};
    d.trWrite.start();
    testsupport::DropAttachment(d.db);
    EXPECT_NO_THROW(f.reject());
    EXPECT_FALSE(d.trWrite.isActive());
}

// ---------------------------------------------------------------- articles of zero

TEST_F(ErrorPathsTest, ZeroArticlesOnlyWhereTheFamilyPostsThem) {
    struct Case {
        const char* family;
        PostingProfile profile;
        double first;  // the other article carries 10.00
        bool posts;
    } cases[] = {
        {"manual entry", PostingProfile::ManualEntry(), 0, false},
        {"manual entry", PostingProfile::ManualEntry(), 0.004, false},  // rounds to 0.00
        {"manual entry", PostingProfile::ManualEntry(), 0.01, true},
        {"reversal", PostingProfile::DeskReversalTable(), 0, false},
        {"reversal", PostingProfile::DeskReversalTable(), -0.01, true},
        {"fee document", PostingProfile::FeeDocument(), 0, true},
        {"fee document", PostingProfile::FeeDocument(), 0.004, true},
        {"contract document", PostingProfile::ContractDocument(), 0, true},
        {"contract document", PostingProfile::ContractDocument(), 2.5, true},
    };
    TDatam& d = desk.datam();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.first));
        const int documents = count("Norders"), articles = count("Oper");
        const double turnover =
            desk.scalar(QStringLiteral("select coalesce(sum(D3), 0) from Ansy where CODEANS = 1")).toDouble();
        DocumentHeader h;
        h.dateO = QDate(2026, 3, 5);
        const std::vector<Article> list = {MakeArticle(chart.cash.side(), chart.revenue.side(), c.first,
                                                       QStringLiteral("първата част от текста")),
                                           MakeArticle(chart.cash.side(), chart.revenue.side(), 10,
                                                       QStringLiteral("втората част от текста"))};
        {
            fb::TransactionGuard guard(d.trWrite);
            ledger::Poster poster(d.trWrite, ledger::PostingContext::Current());
            if (c.posts) {
                poster.postDocument(h, list, 3, c.profile);
                guard.commit();
            } else {
                EXPECT_THROW(poster.postDocument(h, list, 3, c.profile), RuleError);
            }
        }
        EXPECT_EQ(count("Norders"), documents + (c.posts ? 1 : 0));
        EXPECT_EQ(count("Oper"), articles + (c.posts ? 2 : 0));
        const double raised =
            desk.scalar(QStringLiteral("select coalesce(sum(D3), 0) from Ansy where CODEANS = 1"))
                .toDouble() -
            turnover;
        EXPECT_NEAR(raised, c.posts ? Round2(c.first) + 10 : 0, 1e-9);
    }
    // A posted article of zero keeps its own row and operation number.
    EXPECT_EQ(desk.scalar(QStringLiteral("select count(distinct OMN) from Oper where NVALUE = 0")).toInt(),
              3);
}

// ---------------------------------------------------------------- the failure message of a posting

TEST_F(ErrorPathsTest, PostingFailureTextWithOrWithoutTheErrorsOwnText) {
    const QString failure = QStringLiteral(
        "Грешка при осчетоводяване на документ! Данните не са записани! Можете да натиснете бутона за "
        "осчетоводяване отново");
    const QString noPartida = QStringLiteral("Сметка 4111 се води по партиди, а не е избрана партида");
    struct Case {
        const char* what;
        Article bad;
        bool withErrorText;
        QString after;  // what follows the failure text, a sentence of its own: its start, or all of it
        bool whole;
    } cases[] = {
        {"refusal", MakeArticle(chart.cash.side(), chart.receivable.side(0), 10), false, QString(), true},
        {"refusal", MakeArticle(chart.cash.side(), chart.receivable.side(0), 10), true, noPartida, true},
        // The server refuses a basis longer than its column; its own words follow.
        {"database error", MakeArticle(chart.cash.side(), chart.revenue.side(), 10, QString(101, u'О')),
         false, QString(), true},
        {"database error", MakeArticle(chart.cash.side(), chart.revenue.side(), 10, QString(101, u'О')), true,
         QStringLiteral(". Dynamic SQL Error"), false},
    };
    const int month = sys::today().month();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.withErrorText ? " with its text" : ""));
        rec->messages.clear();
        ledger::PostingDialogue dialogue;
        dialogue.failureText = failure;
        dialogue.withErrorText = c.withErrorText;
        DocumentHeader h;
        h.dateO = QDate(WorkYear, month, 1);
        const std::vector<Article> list = {MakeArticle(chart.cash.side(), chart.revenue.side(), 5), c.bad};
        EXPECT_FALSE(ledger::PostDocumentInteractive(h, list, month, PostingProfile::ManualEntry(), dialogue)
                         .has_value());
        EXPECT_EQ(count("Norders"), 0);
        ASSERT_FALSE(rec->messages.isEmpty());
        if (QLatin1String(c.what) == QLatin1String("refusal")) {
            // A refusal the user can act on says why by itself, with or without the error's text:
            // the failure text would invite a retry that cannot help.
            EXPECT_EQ(rec->texts().last(), noPartida);
            EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Внимание"));
            EXPECT_FALSE(rec->texts().join(QString()).contains(failure));
            continue;
        }
        EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Грешка"));
        const QString shown = rec->lastText();
        ASSERT_TRUE(shown.startsWith(failure)) << shown.toStdString();
        const QString rest = shown.mid(failure.size());
        if (c.whole) {
            EXPECT_EQ(rest, c.after);
        } else {
            EXPECT_TRUE(rest.startsWith(c.after)) << rest.toStdString();
            EXPECT_TRUE(rest.contains(QStringLiteral("string right truncation"))) << rest.toStdString();
        }
    }
}

// Two texts told as one: the second begins a sentence of its own, after the first one's own end
// or a full stop, and nothing is lost or doubled.
TEST(JoinSentences, TheSecondTextIsASentenceOfItsOwn) {
    struct Case {
        const char* first;
        const char* second;
        const char* joined;
    } cases[] = {
        {"Данните не са записани", "Записът е от незавършена транзакция.",
         "Данните не са записани. Записът е от незавършена транзакция."},
        {"Данните не са записани!", "Записът е зает", "Данните не са записани! Записът е зает"},
        {"Данните не са записани.", "Записът е зает", "Данните не са записани. Записът е зает"},
        {"Можете ли?", "Да", "Можете ли? Да"},
        {"Грешка при осчетоводяване ", " Записът е зает", "Грешка при осчетоводяване. Записът е зает"},
        {"Грешка при осчетоводяване", "", "Грешка при осчетоводяване"},
        {"", "Записът е зает", "Записът е зает"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined);
        EXPECT_EQ(ledger::JoinSentences(QString::fromUtf8(c.first), QString::fromUtf8(c.second)),
                  QString::fromUtf8(c.joined));
    }
}

// A family that passes the error on gets a refusal as a refusal, not as a database failure.
TEST_F(ErrorPathsTest, PassedOnRefusalKeepsItsType) {
    ledger::PostingDialogue dialogue;
    dialogue.passErrorOn = true;
    DocumentHeader h;
    const int month = sys::today().month();
    h.dateO = QDate(WorkYear, month, 1);
    EXPECT_THROW(ledger::PostDocumentInteractive(h, {MakeArticle(chart.cash.side(), chart.revenue.side(), 0)},
                                                 month, PostingProfile::ManualEntry(), dialogue),
                 RuleError);
    EXPECT_EQ(count("Norders"), 0);
}

// A row met in limbo inside the posting is refused alone, as a warning in its own words: no
// failure text inviting a new press, for a family that shows the error's text or not, and a
// family that passes errors on gets it as a refusal. Nothing is written.
TEST_F(ErrorPathsTest, ARowInLimboInsideThePostingIsARefusalInItsOwnWords) {
    const QString failure = QStringLiteral(
        "Грешка при осчетоводяване на документ! Данните не са записани! Можете да натиснете бутона за "
        "осчетоводяване отново");
    // Met at each attempt; the recovery finds nothing to decide, so the refusal offers a new try.
    const QString refusal = QStringLiteral("Документът не е записан. ") + fb::InLimboText({}, 0);
    struct Case {
        const char* what;
        bool withErrorText;
        bool passErrorOn;
    } cases[] = {{"the failure text alone", false, false},
                 {"the failure text with the error's", true, false},
                 {"the error passed on", false, true}};
    const int month = sys::today().month();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec->messages.clear();
        ledger::PostingDialogue dialogue;
        dialogue.failureText = failure;
        dialogue.withErrorText = c.withErrorText;
        dialogue.passErrorOn = c.passErrorOn;
        DocumentHeader h;
        h.dateO = QDate(WorkYear, month, 1);
        const auto post = [&] {
            return ledger::PostDocumentInteractive(
                h, {MakeArticle(chart.cash.side(), chart.revenue.side(), 5)}, month,
                PostingProfile::ManualEntry(), dialogue, [](ledger::Poster&, DocumentHeader&) {
                    throw fb::Error(QStringLiteral("record from transaction 12 is stuck in limbo"), -902,
                                    {isc_rec_in_limbo});
                });
        };
        if (c.passErrorOn) {
            try {
                post();
                ADD_FAILURE() << "posted";
            } catch (const RuleError& e) {
                EXPECT_EQ(e.message(), refusal);
            }
        } else {
            EXPECT_FALSE(post().has_value());
        }
        EXPECT_EQ(count("Norders"), 0);
        ASSERT_FALSE(rec->messages.isEmpty());
        EXPECT_EQ(rec->lastText(), refusal);
        EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Внимание"));
        EXPECT_FALSE(rec->texts().join(QString()).contains(failure));
    }
}

// A posting that meets the rows another desk holds (a desk stopped in its commit, holding the
// counters and balances of its own document) past every repeat is refused in the system's words
// alone, the whole text, for a family that shows the error's text or not and passed on as a
// refusal; the engine's lines (the deadlock, the other transaction, the procedure) are never
// shown. Nothing is written, and once the other desk goes on the next press posts.
TEST_F(ErrorPathsTest, RowsHeldByAnotherDeskPastEveryRepeatAreToldInTheSystemsWords) {
    fb::RetryPolicy policy;
    policy.attempts = 2;
    policy.lockTimeoutSeconds = 1;
    policy.pauseMs = 1;
    policy.turnMs = 2000;
    const fb::ScopedRetryPolicy quick(policy);
    const int month = sys::today().month();
    const auto document = [&] {
        DocumentHeader h;
        h.dateO = QDate(WorkYear, month, 1);
        return h;
    };
    // The other desk, stopped in its commit: its document written, not yet committed.
    fb::Database otherDesk;
    otherDesk.open(Datam->db.params());
    fb::Transaction held(otherDesk, fb::Isolation::ReadCommitted);
    held.start();
    {
        DocumentHeader h = document();
        ledger::Poster poster(held, ledger::PostingContext::Current());
        poster.postDocument(h, {MakeArticle(chart.cash.side(), chart.revenue.side(), 7)}, month,
                            PostingProfile::ManualEntry());
    }
    const QString failure = QStringLiteral(
        "Грешка при осчетоводяване на документ! Данните не са записани! Можете да натиснете бутона за "
        "осчетоводяване отново");
    struct Case {
        const char* what;
        bool withErrorText;
        bool passErrorOn;
    } cases[] = {{"the failure text alone", false, false},
                 {"the failure text with the error's", true, false},
                 {"the error passed on", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec->messages.clear();
        ledger::PostingDialogue dialogue;
        dialogue.failureText = failure;
        dialogue.withErrorText = c.withErrorText;
        dialogue.passErrorOn = c.passErrorOn;
        DocumentHeader h = document();
        const auto post = [&] {
            return ledger::PostDocumentInteractive(h,
                                                   {MakeArticle(chart.cash.side(), chart.revenue.side(), 5)},
                                                   month, PostingProfile::ManualEntry(), dialogue);
        };
        if (c.passErrorOn) {
            try {
                post();
                ADD_FAILURE() << "posted";
            } catch (const RuleError& e) {
                EXPECT_EQ(e.message(), ledger::kRowsHeldText);
            }
        } else {
            EXPECT_FALSE(post().has_value());
        }
        EXPECT_EQ(count("Norders"), 0);
        ASSERT_FALSE(rec->messages.isEmpty());
        EXPECT_EQ(rec->lastText(), ledger::kRowsHeldText);
        EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Грешка"));
        EXPECT_FALSE(rec->texts().join(QString()).contains(failure));
    }
    EXPECT_EQ(ledger::kRowsHeldText,
              QStringLiteral("Документът не е записан. Данните, които той променя, се ползват в момента от "
                             "друго работно място. Опитайте отново, когато то завърши работата си."));
    held.commit();
    rec->messages.clear();
    ledger::PostingDialogue dialogue;
    dialogue.failureText = failure;
    DocumentHeader h = document();
    EXPECT_TRUE(ledger::PostDocumentInteractive(h, {MakeArticle(chart.cash.side(), chart.revenue.side(), 5)},
                                                month, PostingProfile::ManualEntry(), dialogue)
                    .has_value())
        << rec->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count("Norders"), 2);
}

}  // namespace
