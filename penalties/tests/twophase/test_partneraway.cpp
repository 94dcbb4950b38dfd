// The office goes on while a database that payments over several databases join is away. A desk
// paying a licence fee, a fine of model 0 or 1 or of the remote model (or reversing one) is killed
// at a step of its commit; then one of that payment's other databases is taken away, its file
// moved or its server stopped. Meanwhile nothing of the desk's database is in limbo, the desk
// program starts, a cash order of the desk alone and every payment that needs only the databases
// still there post with the next numbers, and the payment that needs the absent database is refused
// in the system's words, writing nothing. Once the database is back and the next start has
// recovered, the killed payment is whole or absent in every database as its step decides (posted
// once the desk's database committed), nothing is left in limbo and every number runs on without a
// gap.
#include <gtest/gtest.h>

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "cashdesk/feeinvoice.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/base/application.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "ledger/posting.h"
#include "ledger/tests/ledgercheck.h"
#include "licences/licpayment.h"
#include "penalties/penaltypayment.h"
#include "penalties/tests/twophase/office.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/fbserver.h"
#include "tests/support/testsupport.h"
#include "tests/support/twophasekill.h"
#include "tests/support/twophasestart.h"

namespace {

namespace tp = testsupport::twophase;
using namespace officetest;

// How the database is taken away: its file moved aside while its server runs, or its server down.
enum class Away { FileMoved, ServerDown };

// One row of the table: the family, a payment or its reversal, the step of the commit the desk is
// killed at (an index into fb::TwoPhaseSteps of the family's databases) and the database taken away.
struct Case {
    Family family;
    bool reversal;
    int step;
    Db away;
    Away how;
};

QString StepText(fb::TwoPhaseMoment m) {
    static const char* const names[] = {"before-prepare", "after-prepare", "before-commit", "after-commit"};
    return QStringLiteral("%1 %2").arg(QLatin1String(names[int(m.step)])).arg(m.database);
}

fb::TwoPhaseMoment StepOf(const Case& c) {
    return fb::TwoPhaseSteps(int(Of(c.family).dbs.size()))[size_t(c.step)];
}

// Killed at or before the desk's database's commit, the payment is absent; after it, posted.
bool Posted(const Case& c) {
    const std::vector<fb::TwoPhaseMoment> steps = fb::TwoPhaseSteps(int(Of(c.family).dbs.size()));
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].step == fb::TwoPhaseStep::AfterCommit && steps[i].database == 0)
            return size_t(c.step) >= i;
    return false;
}

std::vector<Case> Table() {
    std::vector<Case> cases;
    int turn = 0;
    const auto add = [&](Family f, bool reversal, int step, Db away) {
        cases.push_back({f, reversal, step, away, turn++ % 2 == 0 ? Away::FileMoved : Away::ServerDown});
    };
    // The licence payment at every step; the remote model's at every step, each of its two
    // outside databases away in turn, and both away at the desk's commit and just after it.
    for (int s = 0; s < 6; ++s) add(Family::Licence, false, s, Lic);
    for (int s = 0; s < 10; ++s) add(Family::Remote, false, s, s % 2 == 0 ? PenR : Remote);
    add(Family::Remote, false, 4, Remote);  // before-commit 0
    add(Family::Remote, false, 5, PenR);    // after-commit 0
    // Fines of models 0 and 1: prepared, at the desk's commit, after it, and at the last step.
    for (int s : {1, 2, 3, 5}) add(Family::Model0, false, s, Pen0);
    for (int s : {0, 2, 3, 4}) add(Family::Model1, false, s, Pen1);
    // The reversals: prepared, at the desk's commit and after it; the remote model's with each of
    // its outside databases away.
    for (int s : {1, 2, 3}) add(Family::Licence, true, s, Lic);
    for (int s : {2, 3}) add(Family::Model0, true, s, Pen0);
    for (int s : {1, 3}) add(Family::Model1, true, s, Pen1);
    add(Family::Remote, true, 3, PenR);
    add(Family::Remote, true, 4, Remote);
    add(Family::Remote, true, 5, PenR);
    add(Family::Remote, true, 8, Remote);
    if (qgetenv("ZV_PARTNER_AWAY") == "all")
        return cases;
    // A run of the suite takes the moments that decide: just before the desk's database commits
    // and just after; ZV_PARTNER_AWAY=all runs every row.
    std::vector<Case> deciding;
    for (const Case& c : cases) {
        const fb::TwoPhaseMoment m = StepOf(c);
        if (m.database == 0)
            deciding.push_back(c);
    }
    return deciding;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    static const char* const families[] = {"Licence", "Model0", "Model1", "Remote"};
    static const char* const dbs[] = {"Main", "Licences", "Penalty0", "Penalty1", "RemoteBase", "Accounting"};
    return QStringLiteral("%1%2_Step%3_%4%5")
        .arg(QLatin1String(families[int(c.family)]), QLatin1String(c.reversal ? "Reversal" : "Payment"))
        .arg(c.step)
        .arg(QLatin1String(dbs[c.away]), QLatin1String(c.how == Away::FileMoved ? "Moved" : "Down"))
        .toStdString();
}

// The two servers every case of a slice uses: the office's, and the one that holds the database
// taken away (stopped for a case whose database's server goes down).
struct Servers {
    testsupport::FirebirdServer office, partner;
    QString why;
    bool ok = false;
};

class PartnerAway : public ::testing::TestWithParam<Case> {
  protected:
    static void SetUpTestSuite() {
        servers_ = std::make_unique<Servers>();
        servers_->ok = servers_->office.start(&servers_->why) && servers_->partner.start(&servers_->why);
    }
    static void TearDownTestSuite() { servers_.reset(); }
    static std::unique_ptr<Servers> servers_;
};
std::unique_ptr<Servers> PartnerAway::servers_;

// The desk killed where it waits at the step ("cut"): through the test's servers, which end its
// attachments and roll back what it had not prepared. What it said.
tp::DeskExit KillAtTheStep(const QString& program, const QStringList& args) {
    QProcess desk;
    desk.start(program, args);
    QElapsedTimer t;
    t.start();
    QByteArray said;
    bool atStep = false;
    while (!atStep && t.elapsed() < 120000 && desk.waitForReadyRead(int(120000 - t.elapsed()))) {
        said += desk.readAllStandardOutput();
        atStep = said.split('\n').contains("cut");
    }
    desk.kill();
    tp::DeskExit e = tp::Finish(desk, 30000);
    e.out = QString::fromLocal8Bit(said) + e.out;
    e.finished = atStep;  // reached the step
    return e;
}

// Runs its work when the scope ends, however it ends.
class BringBack {
  public:
    explicit BringBack(std::function<void()> work) : work_(std::move(work)) {}
    ~BringBack() { work_(); }
    BringBack(const BringBack&) = delete;
    BringBack& operator=(const BringBack&) = delete;

  private:
    std::function<void()> work_;
};

// Waits until no new attachment reaches `connection` (its server let the moved file go), within a
// deadline: true when it cannot be reached.
bool Unreachable(const QString& connection) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        try {
            fb::Database db;
            db.open(tp::Params(connection));
        } catch (const fb::Error&) {
            return true;
        }
        if (t.elapsed() > 30000)
            return false;
        QThread::msleep(100);
    }
}

TEST_P(PartnerAway, TheOfficeGoesOnAndThePaymentIsWholeOrAbsentOnceItIsBack) {
    if (!servers_->ok)
        GTEST_SKIP() << servers_->why.toStdString();
    const Case c = GetParam();
    const FamilyOf& family = Of(c.family);
    const bool posted = Posted(c);
    SCOPED_TRACE(QStringLiteral("%1 %2 killed at %3, %4 database %5")
                     .arg(QLatin1String(family.name), QLatin1String(c.reversal ? "reversal" : "payment"),
                          StepText(StepOf(c)), QLatin1String(kDbNames[c.away]),
                          QLatin1String(c.how == Away::FileMoved ? "moved away" : "on a server stopped"))
                     .toStdString());
    QElapsedTimer clock;
    clock.start();

    // The office: the desk's database and the outside ones on its server, the one taken away on
    // the other server.
    static int run = 0;
    ++run;
    Office o;
    testsupport::FirebirdServer& office = servers_->office;
    testsupport::FirebirdServer& partner = servers_->partner;
    o.file[Main] = office.freshDatabase(QStringLiteral("awaymain%1").arg(run));
    const char* kinds[kDbs] = {nullptr, "licences", "penalty", "penalty1", "penalty1", "remote"};
    for (int db = Lic; db < kDbs; ++db)
        o.file[db] = testsupport::freshExternalDatabase(QLatin1String(kinds[db]));
    for (int db = Main; db < kDbs; ++db)
        o.connection[db] = (db == c.away ? partner : office).connectionString(o.file[db]);
    o.fill();

    // Each family has one payment before the kill, so that the numbers after it run on from some.
    int deskOrders = 0;
    std::array<int, kFamilies> expected{};
    for (int f = 0; f < kFamilies; ++f) {
        const tp::DeskExit paid = o.pay(Family(f));
        ASSERT_TRUE(paid.ok()) << Of(Family(f)).name << ": " << paid.text();
        ++expected[f];
    }

    // Killed at the step.
    const fb::TwoPhaseMoment step = StepOf(c);
    QStringList cutArgs = o.payment(c.family);
    if (c.reversal)
        cutArgs << QStringLiteral("cut-kind") << QLatin1String(family.reversal);
    else
        cutArgs << QStringLiteral("cut");
    cutArgs << StepText(step).split(QLatin1Char(' '));
    const tp::DeskExit killed = KillAtTheStep(o.program(c.family), cutArgs);
    ASSERT_TRUE(killed.finished) << "the desk never reached the step: " << killed.text();
    // A reversal's desk posted the payment it reverses first.
    expected[int(c.family)] += (c.reversal ? 1 : 0) + (posted ? 1 : 0);

    // The outside databases as the payment window holds them: attached while they were there.
    std::array<fb::Database, kDbs> outside;
    for (Db db : family.dbs)
        if (db != Main) {
            outside[db].open(tp::Params(o.connection[db]));
            outside[db].close();
        }

    // Taken away, and brought back however the case ends, for the next case of the slice.
    const QString movedTo = o.file[c.away] + QStringLiteral(".away");
    const BringBack back([&] {
        if (QFile::exists(movedTo))
            QFile::rename(movedTo, o.file[c.away]);
        if (partner.pid() == 0)
            partner.restart();
    });
    if (c.how == Away::FileMoved) {
        ASSERT_TRUE(QFile::rename(o.file[c.away], movedTo));
        ASSERT_TRUE(Unreachable(o.connection[c.away])) << "the moved file still reached";
    } else {
        partner.stop();
    }
    const qint64 awayAt = clock.elapsed();

    {
        SCOPED_TRACE("while the database is away");
        QStringList limbo = tp::Limbo({o.connection[Main]});
        EXPECT_TRUE(limbo.isEmpty()) << "the desk's database: "
                                     << limbo.join(QLatin1Char('\n')).toStdString();
        QStringList unread =
            tp::Unreadable(o.connection[Main], {QStringLiteral("CFG"), QStringLiteral("VIDORDER"),
                                                QStringLiteral("NORDERS"), QStringLiteral("OPER")});
        EXPECT_TRUE(unread.isEmpty()) << unread.join(QLatin1Char('\n')).toStdString();

        // The desk program starts with no message, and the payment that needs the absent database
        // is refused in the system's words, writing nothing.
        ASSERT_TRUE(tp::EnterProgramFolder(QStringLiteral("partneraway"), o.connection[Main]));
        ResetAppTerminated();
        {
            ui::ScopedRecordingUi rec;
            TDatam datam;
            ASSERT_TRUE(!AppTerminated() && datam.db.isConnected());
            EXPECT_TRUE(rec->texts().isEmpty() && rec->shownDialogs.isEmpty())
                << "the desk program's start: "
                << (rec->texts() + rec->shownDialogs).join(QLatin1Char('\n')).toStdString();
            const QStringList before = o.figures(c.family);
            const QStringList said = PressPayment(o, c.family, outside);
            EXPECT_EQ(said, QStringList{RefusalText(o, c.family, c.away)});
            EXPECT_EQ(o.figures(c.family), before) << "the refused payment wrote";
        }
        sys::setProgramFolder(QString());
        ResetAppTerminated();
        SetLogFileName(QString());

        // A cash order of the desk alone takes the next number.
        const double lastOrder =
            N(o.connection[Main], QStringLiteral("select NUM from VIDORDER where CODE = 1"));
        EXPECT_EQ(PostDeskCashOrder(o), QString::number(int(lastOrder) + 1));
        ++deskOrders;
        // Every payment whose databases are all there posts.
        for (int f = 0; f < kFamilies; ++f) {
            const std::vector<Db>& dbs = Of(Family(f)).dbs;
            if (std::find(dbs.begin(), dbs.end(), c.away) != dbs.end())
                continue;
            const tp::DeskExit paid = o.pay(Family(f));
            EXPECT_TRUE(paid.ok()) << Of(Family(f)).name << " while away: " << paid.text();
            ++expected[f];
        }
        limbo = tp::Limbo({o.connection[Main]});
        EXPECT_TRUE(limbo.isEmpty()) << "the desk's database: "
                                     << limbo.join(QLatin1Char('\n')).toStdString();
        // The killed payment's fate in the desk's database is decided already.
        for (int f = 0; f < kFamilies; ++f)
            EXPECT_EQ(o.documents(Family(f)), expected[f]) << Of(Family(f)).name;
        EXPECT_EQ(o.documents(kDeskRevenue), deskOrders);
    }
    const qint64 backAt = clock.elapsed();

    // Back; the next start recovers.
    if (c.how == Away::FileMoved) {
        ASSERT_TRUE(QFile::rename(movedTo, o.file[c.away]));
    } else {
        QString why;
        ASSERT_TRUE(partner.restart(&why)) << why.toStdString();
    }
    const tp::DeskExit recovered = o.recover(c.family);
    EXPECT_TRUE(recovered.ok()) << "the start-up's recovery: " << recovered.text();
    QStringList all;
    for (int db = Main; db < kDbs; ++db) all << o.connection[db];
    const QStringList limbo = tp::Limbo(all);
    EXPECT_TRUE(limbo.isEmpty()) << limbo.join(QLatin1Char('\n')).toStdString();
    for (int f = 0; f < kFamilies; ++f) {
        EXPECT_EQ(o.documents(Family(f)), expected[f]) << Of(Family(f)).name;
        o.expectWhole(Family(f));
    }
    QStringList faults = o.ledgerFaults();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

    // The family's next payment posts, its numbers running on.
    const tp::DeskExit next = o.pay(c.family);
    EXPECT_TRUE(next.ok()) << "the next payment: " << next.text();
    ++expected[int(c.family)];
    EXPECT_EQ(o.documents(c.family), expected[int(c.family)]);
    o.expectWhole(c.family);
    faults = o.ledgerFaults();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    std::printf("%s %s killed at %s, %s database %s: %s; away %.1f s, the case %.1f s\n", family.name,
                c.reversal ? "reversal" : "payment", qPrintable(StepText(step)), kDbNames[c.away],
                c.how == Away::FileMoved ? "moved away" : "on a server stopped", posted ? "posted" : "absent",
                (backAt - awayAt) / 1000.0, clock.elapsed() / 1000.0);
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, PartnerAway, ::testing::ValuesIn(Table()), CaseName);

}  // namespace
