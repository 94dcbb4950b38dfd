// A press whose answer to the desk's own commit is lost, while the desk cannot reach its server
// again for a while. The test holds the desk's commit in the server (a commit trigger waiting on a
// row the test holds), cuts only the desk's link to its own database, refuses the desk's
// reconnections and lets the commit go, so that the document is written and the desk does not
// know it. Every later press of the same window while the desk is refused must say that it is not
// known whether the document is written, never that it is not; the window's closing asks; once
// the server answers again the first press tells the document posted, once, and nothing is
// written twice. For a licence fee and a fine of the remote model (over two and three databases),
// a fee invoice of the desk alone, and the annulment of a licence cash order.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QThread>
#include <array>
#include <memory>
#include <thread>

#include "cashdesk/frminvf.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/base/application.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/data/limborecovery.h"
#include "ledger/postingrun.h"
#include "licences/frmlicreversal.h"
#include "licences/licpayment.h"
#include "penalties/penaltypayment.h"
#include "penalties/tests/twophase/office.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/fbserver.h"
#include "tests/support/tcprelay.h"
#include "tests/support/testsupport.h"
#include "tests/support/twophasecut.h"
#include "tests/support/twophasestart.h"

namespace {

using namespace officetest;
namespace tp = testsupport::twophase;

enum class Kind { Licence, Remote, FeeInvoice, Reversal };

const char* KindName(Kind k) {
    static const char* const names[] = {"LicenceFee", "RemoteModelFine", "FeeInvoice",
                                        "LicenceCashOrderAnnulment"};
    return names[int(k)];
}

// The presses made while the desk's reconnections are refused.
constexpr int kRefusedPresses = 3;

const QString kPostedPrefix = QStringLiteral("Осчетоводена е операция");
const QString kEgn = QStringLiteral("8001010008");

// Answers each modal window of a press: the posting accounts as a cash order alone; any other
// (the print dialog) closed.
void AnswerWindows(ui::RecordingUi& rec) {
    rec.dialogHandlers.clear();
    for (int i = 0; i < 4; ++i)
        rec.dialogHandlers.push_back([](QDialog& d) {
            if (auto* accounts = dynamic_cast<TfrmInvDTF*>(&d)) {
                accounts->rbPkoOnly->setChecked(true);
                accounts->btnOk->click();
                return accounts->result();
            }
            return int(QDialog::Rejected);
        });
}

int Count(const QStringList& texts, const QString& prefix) {
    return int(
        std::count_if(texts.begin(), texts.end(), [&](const QString& t) { return t.startsWith(prefix); }));
}

// What a press said that claims nothing was written.
QStringList NotWrittenClaims(const QStringList& texts) {
    QStringList claims;
    for (const QString& t : texts)
        if (t.contains(QStringLiteral("не е записан")) || t.contains(QStringLiteral("Нищо не е записано")))
            claims << t;
    return claims;
}

class LostAnswer : public ::testing::TestWithParam<Kind> {
  protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<testsupport::FirebirdServer>();
        ok_ = server_->start(&why_);
    }
    static void TearDownTestSuite() { server_.reset(); }
    static std::unique_ptr<testsupport::FirebirdServer> server_;
    static bool ok_;
    static QString why_;
};
std::unique_ptr<testsupport::FirebirdServer> LostAnswer::server_;
bool LostAnswer::ok_ = false;
QString LostAnswer::why_;

TEST_P(LostAnswer, EveryPressWhileTheServerIsAwaySaysTheOutcomeIsUnknownAndTheFirstAfterItTellsItPostedOnce) {
    if (!ok_)
        GTEST_SKIP() << why_.toStdString();
    const Kind kind = GetParam();
    SCOPED_TRACE(KindName(kind));
    static int run = 0;
    ++run;

    // The office on the tests' server; the desk reaches its own database through a relay.
    Office o;
    o.file[Main] = server_->freshDatabase(QStringLiteral("lostanswer%1").arg(run));
    const char* kinds[kDbs] = {nullptr, "licences", "penalty", "penalty1", "penalty1", "remote"};
    for (int db = Lic; db < kDbs; ++db)
        o.file[db] = testsupport::freshExternalDatabase(QLatin1String(kinds[db]));
    for (int db = Main; db < kDbs; ++db) o.connection[db] = server_->connectionString(o.file[db]);
    o.fill();
    // The fee window's person and catalogue item.
    {
        fb::Database db;
        db.open(tp::Params(o.connection[Main]));
        fb::Transaction tr(db);
        fb::TransactionGuard guard(tr);
        fb::Query(tr, QStringLiteral(
                          "insert into T_RVID (ID, F_INI, NAME) values (1, 'ЕООД', 'Еднолично дружество')"))
            .exec();
        fb::Query(tr, QStringLiteral(
                          "insert into Customers (CUST_ID, ONR, CUSTTYPE, EGN, BULSTAT, NAME, ADDR, RVID, "
                          "MOL, CUSTNUM) values (2, '00', 1, :egn, '115012340', 'Дунав', 'ул. Главна 1', 1, "
                          "'Петър Петров', '')"))
            .bind(QStringLiteral("egn"), kEgn)
            .exec();
        fb::Query(tr, QStringLiteral(
                          "insert into DefCont (ID, ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, "
                          "PRICE_EXPRESS, DDSDEAL, HASEXPIREDDATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID) "
                          "values (1, '00', :code, 0, 'Скица', '', 25, 0, 0, 0, 0, 0, 0, 0, 0)"))
            .bind(QStringLiteral("code"), o.code(kDeskRevenue).toInt())
            .exec();
        guard.commit();
    }
    tp::CommitGate gate(o.connection[Main]);
    testsupport::TcpRelay relay(server_->port());
    const QString viaRelay = QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(o.file[Main]);

    // The desk program's data module, recovering at every attachment as the program does.
    ASSERT_TRUE(tp::EnterProgramFolder(QStringLiteral("lostanswer"), viaRelay));
    ResetAppTerminated();
    InstallLimboRecovery();
    const auto leave = qScopeGuard([] {
        InstallLimboRecovery(false);
        sys::setProgramFolder(QString());
        ResetAppTerminated();
        SetLogFileName(QString());
        CurUserId = 0;
        CurUserName.clear();
    });
    ui::ScopedRecordingUi rec;
    TDatam datam;
    ASSERT_TRUE(!AppTerminated() && datam.db.isConnected())
        << rec->texts().join(QLatin1Char('\n')).toStdString();
    datam.IBDatabaselic.open(tp::Params(o.connection[Lic]));
    CurUserId = 1;
    CurUserName = QStringLiteral("Касиер Първи");
    // The commit waits at the gate until the test opens it.
    fb::RetryPolicy policy = fb::CurrentRetryPolicy();
    policy.lockTimeoutSeconds = 60;
    const fb::ScopedRetryPolicy longWait(policy);

    // The family's press, as its window makes it: the window keeps one token until it posts.
    const QDate date(o.year, sys::today().month(), 1);
    const QString dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
    std::array<fb::Database, kDbs> outside;
    for (Db db : {PenR, Remote}) outside[db].open(tp::Params(o.connection[db]));
    const QString code7043 = o.code("7043"), code7048 = o.code("7048");
    const auto payLicence = [&](const QString& token) {
        lic::TLicPaymentInput in = LicenceInput(date);
        in.token = token;
        return lic::PostLicPayment(in, LicenceRows(code7048.toInt())).has_value();
    };
    std::unique_ptr<TfrmInvF> feeWindow;
    std::unique_ptr<TfrmPkoAnLicF> annulWindow;
    int before = 0;
    if (kind == Kind::FeeInvoice) {
        feeWindow = std::make_unique<TfrmInvF>(0, 20);
        feeWindow->askRow = [&](int, int) {
            TTempRec t;
            t.ItemId = 1;
            t.CodeAns = o.code(kDeskRevenue).toInt();
            t.RowText = QStringLiteral("Скица");
            t.Price = 25;
            t.Quantity = 1;
            t.Value = 25;
            Ttemp = t;
            return false;
        };
        feeWindow->edFind->setText(kEgn);
        feeWindow->FindPerson();
        ASSERT_TRUE(feeWindow->personChosen()) << rec->lastText().toStdString();
        feeWindow->AddRowClick();
        ASSERT_EQ(feeWindow->rows().counter(), 1);
    }
    if (kind == Kind::Reversal) {
        // The cash order to annul, paid before the gate is closed.
        AnswerWindows(*rec);
        ASSERT_TRUE(payLicence(ledger::NewPostingToken()))
            << rec->texts().join(QLatin1Char('\n')).toStdString();
        const int order =
            tp::ReadScalar(o.connection[Main], QStringLiteral("select max(ORDER_ID) from NORDERS")).toInt();
        annulWindow = std::make_unique<TfrmPkoAnLicF>(order);
        ASSERT_TRUE(annulWindow->btnReverse->isEnabled());
    }
    const auto documents = [&] {
        return int(N(o.connection[Main], QStringLiteral("select count(*) from NORDERS")));
    };
    before = documents();
    const QString token = ledger::NewPostingToken();
    const auto press = [&]() -> QStringList {
        rec->messages.clear();
        AnswerWindows(*rec);
        try {
            switch (kind) {
                case Kind::Licence:
                    payLicence(token);
                    break;
                case Kind::Remote: {
                    TPenaltyKind k;
                    k.id = 21;
                    k.isEnabled = 1;
                    k.accR7 = code7043.toInt();
                    penalty::TPenaltyRows rows;
                    rows.AddFromTemp(penalty::PenaltyRowTemp(k, QStringLiteral("Платена сума по НП"),
                                                             QString(), 1, 25, false, 0, QStringLiteral("5")),
                                     10);
                    penalty::TPenaltyPaymentInput in;
                    in.penaltyPersonId = 1;
                    in.custId = 1;
                    in.name = QStringLiteral("Платец");
                    in.dateText = dateText;
                    in.month = date.month();
                    in.lastDecree = 10;
                    in.danCode = QStringLiteral("01");
                    in.cash = true;
                    in.token = token;
                    penalty::PostPenaltyPayment(penalty::TPenaltyModel::Remote(), k, in, rows, outside[PenR],
                                                penalty::TRemotePenaltyTarget{5, 3, 8, &outside[Remote]});
                    break;
                }
                case Kind::FeeInvoice:
                    feeWindow->btnPost->click();
                    break;
                case Kind::Reversal:
                    annulWindow->btnReverse->click();
                    break;
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << "escaped the press: " << e.what();
        }
        rec->dialogHandlers.clear();
        return rec->texts();
    };

    // The first press: its commit held in the server, the desk's link cut and its reconnections
    // refused, then the commit let go. The answer is lost; the document is written.
    gate.close();
    int cuts = -1;
    std::thread controller([&] {
        if (!gate.reached()) {
            gate.open();
            return;
        }
        relay.refuse(true);
        cuts = relay.cutLeavingServer();
        gate.open();
    });
    const QStringList first = press();
    controller.join();
    ASSERT_GT(cuts, 0) << "the commit never reached the gate: "
                       << first.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first.value(first.size() - 1), ledger::kOutcomeUnknownText)
        << first.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(NotWrittenClaims(first).isEmpty()) << first.join(QLatin1Char('\n')).toStdString();
    {
        // The server finishes the commit it was holding.
        QElapsedTimer t;
        t.start();
        while (documents() == before && t.elapsed() < 60000) QThread::msleep(20);
        ASSERT_EQ(documents(), before + 1) << "the held commit did not finish";
    }

    // Later presses of the same window while the desk still cannot reach its server.
    for (int i = 0; i < kRefusedPresses; ++i) {
        SCOPED_TRACE(QStringLiteral("refused press %1").arg(i + 1).toStdString());
        const int refusedBefore = relay.refused();
        const QStringList said = press();
        EXPECT_GT(relay.refused(), refusedBefore) << "the press never tried the server";
        EXPECT_EQ(said.value(said.size() - 1), ledger::kOutcomeUnknownText)
            << said.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(NotWrittenClaims(said).isEmpty()) << said.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Count(said, kPostedPrefix), 0);
    }
    EXPECT_EQ(documents(), before + 1);
    if (kind == Kind::FeeInvoice) {
        // The window's closing asks, and stays when told no: the document may be written.
        rec->messages.clear();
        rec->answers = {ui::Answer::No};
        feeWindow->reject();
        EXPECT_EQ(rec->texts(), QStringList{ledger::kCloseUndecidedText});
        EXPECT_EQ(feeWindow->rows().counter(), 1) << "the rows were dropped";
    }

    // The server answers again.
    relay.refuse(false);
    if (kind == Kind::FeeInvoice) {
        // Closing finds out first: written, the window stays for the press that shows it.
        rec->messages.clear();
        feeWindow->reject();
        EXPECT_EQ(rec->texts(), QStringList{ledger::kLeftWrittenText});
        EXPECT_EQ(feeWindow->rows().counter(), 1);
    }
    const QStringList back = press();
    EXPECT_EQ(Count(back, kPostedPrefix), 1) << back.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(NotWrittenClaims(back).isEmpty()) << back.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(documents(), before + 1) << "written twice";
    // Told with the number the document was stored with.
    const QString number =
        tp::ReadScalar(o.connection[Main], QStringLiteral("select INVOICE_NUM from NORDERS "
                                                          "where ORDER_ID = (select max(ORDER_ID) "
                                                          "from NORDERS)"))
            .toString()
            .trimmed();
    EXPECT_FALSE(number.isEmpty());
    for (const QString& t : back)
        if (t.startsWith(kPostedPrefix))
            EXPECT_TRUE(t.contains(number)) << t.toStdString() << " does not name " << number.toStdString();
    if (kind == Kind::FeeInvoice)
        EXPECT_EQ(feeWindow->rows().counter(), 0) << "the posted rows are still on the screen";

    // Every database whole: nothing in limbo, the outside rows against the documents, the books.
    feeWindow.reset();
    annulWindow.reset();
    for (fb::Database& db : outside)
        if (db.isConnected())
            db.close();
    QStringList all;
    for (int db = Main; db < kDbs; ++db) all << o.connection[db];
    const QStringList limbo = tp::Limbo(all);
    EXPECT_TRUE(limbo.isEmpty()) << limbo.join(QLatin1Char('\n')).toStdString();
    if (kind != Kind::FeeInvoice)
        o.expectWhole(kind == Kind::Remote ? Family::Remote : Family::Licence);
    const QStringList faults = o.ledgerFaults();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Families, LostAnswer,
                         ::testing::Values(Kind::Licence, Kind::Remote, Kind::FeeInvoice, Kind::Reversal),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(KindName(info.param));
                         });

}  // namespace
