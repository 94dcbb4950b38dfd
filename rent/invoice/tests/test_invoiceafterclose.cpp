// The monthly invoices around a monthly close of rent that is killed midway, on a server of the
// test's own, as the office meets it: kinds 1 and 2 closed, the close of kind 3 killed at its
// third contract, its lock released in Kelmit, a close of kind 3 in progress on another desk,
// and that close run to its end. In each case the invoices' refusal tells what is true and
// names only the kinds whose month is not closed, and writes nothing; at the end every
// contract is billed once.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>
#include <iostream>
#include <memory>
#include <vector>

#include "administration/adminservice.h"
#include "administration/tests/dbdigest.h"
#include "foundation/base/application.h"
#include "foundation/base/inifile.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "rent/close/closelock.h"
#include "rent/close/rentcloserealrun.h"
#include "rent/invoice/rentinvoicecreation.h"
#include "tests/support/deskfixture.h"
#include "tests/support/killdesk.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

using K = rentinv::TKindsAnswer::Kind;

struct Kind {
    int code;
    const char* name;
    int contracts;
};
// Kind 3 has contracts enough that its close is still at work at its third.
const Kind kKinds[] = {{1, "Терени", 2}, {2, "Помещения", 2}, {3, "Павилиони", 5}};

double Due(int contract) {
    return 100 + 10 * contract + (contract % 3) * 0.25;
}

class InvoiceAfterKilledCloseTest : public testsupport::KillDeskTest {
  protected:
    void TearDown() override {
        for (auto& desk : desks_) {
            if (desk->state() != QProcess::NotRunning)
                testsupport::KillDesk(*desk);
        }
        datam_.reset();
        sys::setProgramFolder(QString());
        ResetAppTerminated();
        SetLogFileName(QString());
        KillDeskTest::TearDown();
    }

    void exec(const QString& sql, testsupport::Params params = {}) {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        fb::Query q(tr, sql);
        for (const auto& p : params) q.bind(p.first, p.second);
        q.exec();
        guard.commit();
    }
    fb::Value value(const QString& sql, testsupport::Params params = {}) {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        fb::Query q(tr, sql);
        for (const auto& p : params) q.bind(p.first, p.second);
        const fb::Value v = q.scalar();
        guard.commit();
        return v;
    }
    int count(const QString& sql, testsupport::Params params = {}) { return value(sql, params).toInt(); }

    // The office of this year: the close of this month is made today, and its documents, dated
    // today, are billed by the invoices of today.
    void writeOffice() {
        exec(u("update or insert into RML (ID, NAME) values ('00', 'Централно управление') matching (ID)"));
        exec(
            u("update or insert into CFG (ID, INSTITUTION, NYEAR, DDSRATE, ISDDS, REMOTELOCATIONID, ADDRESS) "
              "values (1, 'Община Тестово', :y, 20, 1, '00', 'ул. Първа 1') matching (ID)"),
            {{u("y"), year}});
        exec(u("update CFG set INVFROMNUM = 123, INVTONUM = 999999"));
        exec(
            u("update or insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY, CANDELETE) values (5, "
              "'Мария Иванова', 'МИ', 1, 1) matching (ID)"));
        exec(u("insert into KINDPART (ID, NUM, NAME) values (11, '11', 'Наематели')"));
        exec(
            u("insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, PARTID) "
              "values (101, '00', '411', '4111', '01', 'Вземания от наеми', '1000', '01', 11)"));
        exec(
            u("insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) "
              "values (701, '00', '704', '7042', '42', 'Приходи от наеми')"));
        exec(
            u("insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) "
              "values (419, '00', '411', '4119', '19', 'ДДС по месечни фактури', 1)"));
        exec(
            u("insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) "
              "values (453, '00', '453', '4532', '2', 'Начислен ДДС за продажбите', 0)"));
        int id = 0;
        for (const Kind& k : kKinds) {
            exec(u("insert into VIDNA (CODE, NAME, AR, PR, HASL, AL, PL, AR7, AL7) "
                   "values (:c, :n, 101, 11, 0, 0, 0, 701, 0)"),
                 {{u("c"), k.code}, {u("n"), u(k.name)}});
            for (int i = 0; i < k.contracts; ++i) {
                ++id;
                const int partida = 100000 + id;
                const QString num = QString::number(id).rightJustified(6, QLatin1Char('0'));
                exec(u("insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) "
                       "values (:id, 0, :egn, :name, 'ул. Главна 5')"),
                     {{u("id"), id},
                      {u("egn"), QString::number(8000000000LL + id)},
                      {u("name"), u("НАЕМАТЕЛ %1").arg(id)}});
                for (const char* table : {"PART (ID", "PARTY (PART_ID"})
                    exec(u("insert into %1, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID) "
                           "values (:id, 101, '00', '01', 11, :num, 1, '01', 'Наем', :cust)")
                             .arg(u(table)),
                         {{u("id"), partida}, {u("num"), num}, {u("cust"), id}});
                exec(u("insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT, "
                       "CODEANSR, CODE_GR, PARTIDR, PARTIDL, ISVALID, ISEND, ISBLOCKED, ISDDS, ONR) values "
                       "(:id, :n, :from, :to, :kind, :id, 0, :due, 101, 701, :pr, 0, 1, 0, 0, :dds, '00')"),
                     {{u("id"), id},
                      {u("n"), u("Д-%1").arg(id)},
                      {u("from"), QDate(year, 1, 1)},
                      {u("to"), QDate(year, 12, 31)},
                      {u("kind"), k.code},
                      {u("due"), Due(id)},
                      {u("pr"), partida},
                      {u("dds"), id % 2}});
                exec(u("insert into Dept (DOGRENT_ID, NY, M%1) values (:id, :y, :due)")
                         .arg(month, 2, 10, QLatin1Char('0')),
                     {{u("id"), id}, {u("y"), year}, {u("due"), Due(id)}});
                contracts.push_back(id);
            }
        }
    }

    // This test's own desk, on the same database: the invoices' checks and creation run here.
    void connectDesk() {
        const QString self = folder + QStringLiteral("/invoices");
        QDir().mkpath(self);
        IniFile ini;
        const QString s = QStringLiteral("SELVARO");
        ini.writeString(s, QStringLiteral("LogFileName"), self + QStringLiteral("/Selvaro.log"));
        ini.writeString(s, QStringLiteral("database_name"), connection);
        ini.writeInteger(s, QStringLiteral("KindProtocol"), -1);
        ini.writeString(s, QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
        ini.writeString(s, QStringLiteral("Password"), QStringLiteral("masterkey"));
        ini.save(self + QStringLiteral("/Selvaro.ini"));
        sys::setProgramFolder(self);
        ResetAppTerminated();
        datam_ = std::make_unique<TDatam>();
        ASSERT_TRUE(datam_->db.isConnected());
        CurUserId = 5;
        InstitutionConfig.rIsDdsInMend = 1;
        InstitutionConfig.RISSIMPLEINVINMEND = 1;
        InstitutionConfig.RDDSRATE = 20;
        InstitutionConfig.rDDSinMendAnsCode = 419;
        InstitutionConfig.rddsKTMendansCode = 453;
    }

    // The close desk of the kinds for today; with pauseAt it stops at that row of the close.
    QProcess* startClose(const QString& kinds, int pauseAt = 0) {
        QStringList args{folder + QStringLiteral("/close"), connection, u("kinds=") + kinds,
                         u("date=") + today.toString(Qt::ISODate)};
        if (pauseAt > 0)
            args << u("pauseat=%1").arg(pauseAt);
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(ZV_REALCLOSEDESK), args);
        EXPECT_TRUE(p->waitForStarted(30000));
        desks_.push_back(std::move(p));
        return desks_.back().get();
    }
    // Waits for the desk to say "paused": the close is at work, its lock held.
    void waitPaused(QProcess* desk) {
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (!out.contains("paused") && desk->state() != QProcess::NotRunning && t.elapsed() < 120000) {
            desk->waitForReadyRead(200);
            out += desk->readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("paused"))
            << out.toStdString() << desk->readAllStandardError().toStdString();
    }
    // Runs a close to its end: what it posted and found posted.
    QString finish(QProcess* desk) {
        EXPECT_TRUE(desk->waitForFinished(300000));
        EXPECT_EQ(desk->exitCode(), 0) << desk->readAllStandardError().toStdString();
        return QString::fromUtf8(desk->readAllStandardOutput()).remove(u("paused")).trimmed();
    }
    // Kills the desk and waits until the server has let its attachment go.
    void kill(QProcess* desk) {
        const qint64 pid = desk->processId();
        testsupport::KillDesk(*desk);
        const QString kept = u("select count(*) from MON$ATTACHMENTS where MON$REMOTE_PID = :pid");
        const QDeadlineTimer deadline(30000);
        while (count(kept, {{u("pid"), pid}}) > 0) {
            if (deadline.hasExpired()) {
                ADD_FAILURE() << "30 s on, the server still kept the killed desk's attachment";
                return;
            }
            QThread::msleep(50);
        }
    }

    struct Seen {
        K kind = K::Nothing;
        QString text;
    };
    // The invoices' dialog for the ticked kinds, and, when it refuses, a creation run past it
    // (its own test before billing): the same refusal, and nothing written by either.
    Seen invoices(const std::vector<int>& ticked) {
        const admintest::Digest before = admintest::TakeDigest(db);
        Seen seen;
        {
            fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
            fb::TransactionGuard guard(tr);
            const rentinv::TKindsAnswer a =
                rentinv::CheckRentInvoiceKinds(tr, ticked, month, year, today, CurUserId);
            guard.commit();
            seen = {a.kind, a.text};
        }
        if (seen.kind == K::Warning) {
            rentinv::TRentInvoiceCreation run(rentinv::KindsText(ticked), today);
            try {
                run.Create(today, month);
                ADD_FAILURE() << "billed past the refusal";
            } catch (const rentinv::TCloseIncomplete& e) {
                EXPECT_EQ(e.text, seen.text);
            }
        }
        EXPECT_EQ(admintest::TakeDigest(db), before) << "written by the refusal";
        return seen;
    }
    // The kinds a refusal names: the "N name" pieces after "видовете договори: ".
    static QString namedKinds(const QString& text) {
        static const QRegularExpression names(u("видовете договори: ([^!]*)"));
        return names.match(text).captured(1).trimmed();
    }

    QDate today = sys::today();
    int year = today.year(), month = today.month();
    std::vector<int> contracts;

  private:
    std::vector<std::unique_ptr<QProcess>> desks_;
    std::unique_ptr<TDatam> datam_;
};

TEST_F(InvoiceAfterKilledCloseTest, TheRefusalTellsWhatIsTrueNamesTheOpenKindsAndWritesNothing) {
    openFresh(u("invoiceafterclose"), u("invoiceafterclose"));
    writeOffice();
    ASSERT_NO_FATAL_FAILURE(connectDesk());
    ui::ScopedRecordingUi rec;

    const QString mark = today.toString(u("dd.MM.yyyy"));
    const QString notComplete =
        u("Месечното приключване за месец %1 не е завършено за видовете договори: 3 Павилиони! "
          "Първо приключете реално месеца за тях, след това създайте фактурите.")
            .arg(month);
    const QString running =
        u("В момента друг потребител извършва месечно приключване на наемните отношения! "
          "Фактури за месец %1 могат да се създадат, след като то завърши за видовете договори: 3 Павилиони")
            .arg(month);
    const QString left =
        u("Месечното приключване за месец %1 не е завършено за видовете договори: 3 Павилиони! "
          "Последното месечно приключване на наемните отношения е прекъснато, преди да завърши "
          "(програмата, която го извършваше, е спряла или е загубила връзката си с базата данни), и "
          "заключването му е останало; в момента "
          "никой не извършва приключване. Администраторът на системата освобождава заключването от "
          "програмата Kelmit, Сервиз → „Отблокиране на месечно приключване на наеми“. След това "
          "приключете реално месеца за тези видове договори и създайте фактурите.")
            .arg(month);

    const QString brokenOff =
        u("Месечното приключване за месец %1 е прекъснато, преди да завърши, за видовете договори: 3 "
          "Павилиони! Приключете реално месеца отново за тях, след това създайте фактурите.")
            .arg(month);

    struct Row {
        QString situation;
        std::vector<int> ticked;
        K kind;
        QString text;
    };
    std::vector<Row> table;
    const auto look = [&](const QString& situation, const std::vector<int>& ticked, K kind,
                          const QString& text) {
        const Seen seen = invoices(ticked);
        EXPECT_EQ(seen.kind, kind) << situation.toStdString();
        EXPECT_EQ(seen.text, text) << situation.toStdString();
        table.push_back({situation, ticked, seen.kind, seen.text});
    };

    // Kinds 1 and 2 closed to the end.
    EXPECT_EQ(finish(startClose(u("1,2"))), u("posted 4 already 0"));
    look(u("kinds 1, 2 closed"), {1, 2}, K::Ok, QString());
    look(u("kinds 1, 2 closed; 3 never closed"), {1, 2, 3}, K::Warning, notComplete);

    // The close of kind 3 killed at its third contract: two documents posted, the lock left.
    QProcess* killed = startClose(u("3"), 3);
    ASSERT_NO_FATAL_FAILURE(waitPaused(killed));
    kill(killed);
    EXPECT_EQ(count(u("select count(*) from Norders where TYPE_O = 7 and REGID > 4")), 2);
    EXPECT_EQ(count(u("select count(*) from LockRent")), 1);
    look(u("kind 3's close killed at its third contract"), {1, 2, 3}, K::Warning, left);
    look(u("kind 3's close killed; 1, 2 ticked"), {1, 2}, K::Ok, QString());
    // A close started now is told the same truth, and writes nothing either.
    {
        const admintest::Digest before = admintest::TakeDigest(db);
        QProcess* again = startClose(u("3"));
        EXPECT_TRUE(again->waitForFinished(120000));
        EXPECT_EQ(again->exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(again->readAllStandardError()).trimmed(),
                  u("refused: ") + TCloseLock::leftText(TCloseLock::Table::Rent));
        EXPECT_EQ(admintest::TakeDigest(db), before);
    }

    // The administrator releases the lock in Kelmit.
    {
        fb::Transaction trWrite(db);
        EXPECT_EQ(admin::DeleteMonthLocks(trWrite, admin::MonthLock::Rent), 1);
    }
    look(u("the lock released"), {1, 2, 3}, K::Warning, brokenOff);

    // Another desk runs the close of kind 3 again and is at its second row.
    QProcess* other = startClose(u("3"), 2);
    ASSERT_NO_FATAL_FAILURE(waitPaused(other));
    look(u("a close of kind 3 in progress on another desk"), {1, 2, 3}, K::Warning, running);
    look(u("a close in progress; 1, 2 ticked"), {1, 2}, K::Ok, QString());
    {
        // Kelmit does not take the lock of a close in progress.
        fb::Transaction trWrite(db);
        try {
            admin::DeleteMonthLocks(trWrite, admin::MonthLock::Rent);
            ADD_FAILURE() << "released under a close in progress";
        } catch (const RuleError& e) {
            EXPECT_TRUE(e.message().startsWith(u("В момента се извършва месечно приключване на наеми")))
                << e.message().toStdString();
        }
        EXPECT_EQ(count(u("select count(*) from LockRent")), 1);
    }

    // That close goes on to its end: it posts what the killed one had not.
    other->write("go\n");
    other->waitForBytesWritten(10000);
    EXPECT_EQ(finish(other), u("posted 3 already 2"));
    EXPECT_EQ(count(u("select count(*) from LockRent")), 0);
    look(u("kind 3's close run again to its end"), {1, 2, 3}, K::Ok, QString());

    // The table of cases.
    QString printed;
    QTextStream out(&printed);
    for (const Row& r : table) {
        QStringList ticked;
        for (int k : r.ticked) ticked << QString::number(k);
        const QString kind = r.kind == K::Ok ? u("създават се") : u("отказ");
        out << r.situation << " | " << ticked.join(u(",")) << " | " << kind << " | "
            << (r.text.isEmpty() ? u("-") : namedKinds(r.text)) << " | "
            << (r.text.isEmpty() ? u("-") : r.text) << "\n";
    }
    std::cout << printed.toStdString();

    // The invoices of all three kinds: every contract billed once, the kinds marked.
    rentinv::TRentInvoiceCreation run(u("1,2,3"), today);
    {
        fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(read);
        run.Collect(read, run.LoadContracts(read));
        guard.commit();
    }
    EXPECT_EQ(run.rows().size(), contracts.size());
    const rentinv::TRentInvoiceResult result = run.Create(today, month);
    EXPECT_EQ(result.created, static_cast<int>(contracts.size()));
    EXPECT_EQ(count(u("select count(*) from Norders where TYPE_O = 7 and REF starting with 'N'")),
              static_cast<int>(contracts.size()));
    EXPECT_EQ(count(u("select count(distinct DOGRENT_ID) from InvPro")), static_cast<int>(contracts.size()));
    EXPECT_EQ(count(u("select count(*) from InvPro")), static_cast<int>(contracts.size()));
    for (int id : contracts) {
        EXPECT_NEAR(value(u("select AMAUNT_ITEMS from InvPro where DOGRENT_ID = :id and ISVALID = 1"),
                          {{u("id"), id}})
                        .toDouble(),
                    Due(id), 0.005)
            << id;
    }
    for (const char* column : {"I", "M"})
        EXPECT_EQ(count(u("select count(*) from VidNa where CODE in (1, 2, 3) and %1%2 = :mark")
                            .arg(u(column))
                            .arg(month),
                        {{u("mark"), mark}}),
                  3)
            << column;
}

}  // namespace
