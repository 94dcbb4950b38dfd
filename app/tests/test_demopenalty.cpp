// The remote penalty model on the demo as ./run.sh makes it: its penalty database of model 1
// made by zvmkdb with the demo's persons and decrees, whose Cyrillic names are stored whole, so
// that the search by a part of a name or by ЕГН finds the person a newcomer looks for, and his
// fine is paid into the three databases and the payment reversed, as the README's walk does.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>

#include "cashdesk/postingaccounts.h"
#include "db/schema.h"
#include "foundation/base/settings.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/shell/mainmenu.h"
#include "penalties/frminvpenaltyf.h"
#include "penalties/frmpenaltyreversal.h"
#include "penalties/penaltymodel.h"
#include "penalties/penaltymodules.h"
#include "penalties/penaltysearch.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/keyboard.h"
#include "tests/support/testsupport.h"

namespace {

// Makes a demo database as run.sh does: zvmkdb with the kind and --demo, from the source's db/.
QString makeDemo(const QString& kind) {
    const QString path = testsupport::scratchDir() + QStringLiteral("/demo-") + kind + QStringLiteral(".fdb");
    QFile::remove(path);
    QProcess mkdb;
    mkdb.setProcessChannelMode(QProcess::MergedChannels);
    mkdb.start(
        testsupport::binFolder() + QStringLiteral("/zvmkdb"),
        {QStringLiteral("--kind"), kind, QStringLiteral("--demo"), testsupport::dbSourceFolder(), path});
    EXPECT_TRUE(mkdb.waitForFinished(180000)) << kind.toStdString();
    EXPECT_EQ(mkdb.exitCode(), 0) << mkdb.readAll().toStdString();
    return path;
}

// The persons a search finds in the database: name and ЕГН as read.
std::vector<penalty::TSrchCust> search(const QString& path, penalty::SearchType type, const QString& text) {
    QString refusal;
    const auto statement =
        penalty::SearchStatement(penalty::TPenaltyModel::Remote(), 21, type, text, true, &refusal);
    EXPECT_TRUE(statement) << refusal.toStdString();
    std::vector<penalty::TSrchCust> found;
    if (!statement)
        return found;
    fb::Database db;
    db.open(testsupport::connectParams(path));
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, statement->sql);
    for (const auto& [name, value] : statement->binds) q.bind(name, value);
    q.exec();
    while (q.next())
        found.push_back(penalty::ReadSrchCust(penalty::TPenaltyModel::Remote(), q, statement->schemaOf21));
    q.close();
    tr.commit();
    return found;
}

TEST(RemotePenaltyDemo, TheSearchFindsGeorgiByAPartOfHisNameAndByHisEgn) {
    const QString path = makeDemo(QStringLiteral("penalty1"));
    struct Case {
        const char* what;
        penalty::SearchType type;
        QString text;
    } cases[] = {
        {"a part of the name", penalty::SearchType::Name, QStringLiteral("Георги")},
        {"a part of the name in small letters", penalty::SearchType::Name, QStringLiteral("стоянов")},
        {"the ЕГН", penalty::SearchType::Egn, QStringLiteral("7504126543")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<penalty::TSrchCust> found = search(path, c.type, c.text);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].Id, 1);
        EXPECT_EQ(found[0].Name.trimmed().toUpper(), QStringLiteral("ГЕОРГИ СТОЯНОВ ИЛИЕВ"));
        EXPECT_EQ(found[0].Egn.trimmed(), QStringLiteral("7504126543"));
    }
    // His decrees are there to pay, with their violations' texts whole.
    fb::Database db;
    db.open(testsupport::connectParams(path));
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, QStringLiteral("select VIOLATION from NP where CUST_ID = 1 and SUMATOPAY > PAIDSUMA"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().trimmed(), QStringLiteral("Неправилно паркиране"));
    q.close();
    tr.commit();
}

int countIn(const QString& path, const QString& sql) {
    fb::Database db;
    db.open(testsupport::connectParams(path));
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    const int n = fb::Query(tr, sql).scalar().toInt();
    tr.commit();
    return n;
}

// The README's walk of the remote model on the demo: with "RemotePenalty.ini" as ./run.sh writes
// it (base "ЗДП": kind 21, local budget partida 2, remote partida 12 and account 2), Георги is
// found, chosen and his unpaid decree paid by a cash order, booked in the desk's database, in
// the remote accounting database and as a payment in the penalty database; the cash order is
// then annulled in the three.
TEST(RemotePenaltyDemo, ANewcomerPaysGeorgisFineAndAnnulsItInTheThreeDatabases) {
    ui::ScopedRecordingUi rec;
    testsupport::DeskFixture::Options options;
    options.connect = false;
    testsupport::DeskFixture desk(options);
    desk.exec(QStringLiteral("delete from CFG"));  // the demo brings its own
    {
        fb::Database db;
        db.open(testsupport::connectParams(desk.dbPath));
        for (const QString& script : dbschema::demoScripts(testsupport::dbSourceFolder())) {
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << script.toStdString();
            fb::ScriptRunner(db).run(QString::fromUtf8(f.readAll()), QFileInfo(script).fileName());
        }
    }
    desk.connect();
    InstallPenaltyModules();
    CurUserId = 1;  // the administrator
    LoadEmplRights(CurUserId);
    const QString penaltyDb = makeDemo(QStringLiteral("penalty1"));
    const QString remoteDb = makeDemo(QStringLiteral("remote"));
    // "RemotePenalty.ini" as ./run.sh writes it, read as the main menu reads it.
    const QString saved = RemotePenaltyIniPath;
    RemotePenaltyIniPath = testsupport::scratchDir() + QStringLiteral("/RemotePenalty.ini");
    {
        QFile ini(RemotePenaltyIniPath);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral(
                      "[RemoteDb]\r\nRemote_fish_db=%1\r\nRemote_zdp_db=%1\r\nRemote_nar_db=%1\r\n"
                      "Remote_sales_db=%1\r\nRemote_main_db=%2\r\nuser_name=SYSDBA\r\nPassword=masterkey\r\n"
                      "[LocalPenalty]\r\nfish_id=1\r\nzdp_id=2\r\nnar_id=3\r\nsales_id=4\r\n[Rpenalty]\r\n"
                      "rfish_id=11\r\nrfish_7_id=2\r\nrzdp_id=12\r\nrzdp_7_id=2\r\nrnar_id=13\r\n"
                      "rnar_7_id=2\r\nrsales_id=14\r\nrSales_7_id=2\r\n")
                      .arg(penaltyDb, remoteDb)
                      .toLocal8Bit());
    }
    LoadRemotePenaltySettings(RemotePenaltyIniPath);
    ASSERT_EQ(Tremote_penalty.rzdp_id, 12);

    const std::vector<penalty::TSrchCust> found =
        search(penaltyDb, penalty::SearchType::Name, QStringLiteral("Георги"));
    ASSERT_EQ(found.size(), 1u);
    int local = 0;
    {
        fb::Transaction tr(desk.datam().db, fb::Isolation::ReadCommitted);
        tr.start();
        local = penalty::LinkFoundPerson(tr, 21, found[0], QStringLiteral("00"));
        tr.commit();
    }
    ASSERT_GT(local, 0);
    {
        penalty::TfrmInvPenaltyRemotePlvF f(found[0].Id, 21, local, penaltyDb, Tremote_penalty.zdp_id,
                                            Tremote_penalty.rzdp_id, Tremote_penalty.rzdp_7_id, 1);
        ASSERT_TRUE(f.Open()) << rec->lastText().toStdString();
        int unpaid = -1;
        for (size_t i = 0; i < f.decrees().size(); ++i)
            if (f.decrees()[i].imposed > f.decrees()[i].paid)
                unpaid = int(i);
        ASSERT_GE(unpaid, 0);
        EXPECT_EQ(f.decrees()[size_t(unpaid)].number, QStringLiteral("115"));
        // The row dialog proposes what is left: "Добре".
        rec->dialogHandlers.push_back([](QDialog& d) {
            auto& row = static_cast<penalty::TfrmInvRowPenaltyF&>(d);
            row.btnOk->click();
            return d.result();
        });
        f.gridDecrees->setCurrentRow(unpaid);
        f.TakeDecreeClick();
        ASSERT_EQ(f.rows().rows().size(), 1u) << rec->lastText().toStdString();
        EXPECT_EQ(f.rows().rows()[0].value, 100.0);
        // The posting accounts as proposed, a cash order alone.
        rec->dialogHandlers.push_back([](QDialog& d) {
            auto& accounts = static_cast<TfrmInvDTF&>(d);
            accounts.rbPkoOnly->setChecked(true);
            accounts.btnOk->click();
            return d.result();
        });
        f.PostClick();
        EXPECT_TRUE(f.rows().rows().empty()) << rec->lastText().toStdString();
        f.reject();
    }
    EXPECT_EQ(desk.scalar(QStringLiteral("select count(*) from NORDERS where KLI_ID = 2")).toInt(), 1);
    EXPECT_EQ(countIn(remoteDb, QStringLiteral("select count(*) from NORDERS where TYPE_O = 7")), 1);
    EXPECT_EQ(countIn(penaltyDb, QStringLiteral("select count(*) from NPPAID where NP_ID = 1")), 1);
    // "Сторниране на ПКО" annuls the cash order in the three databases at once, from the keyboard.
    const int order =
        desk.scalar(QStringLiteral("select max(ORDER_ID) from NORDERS where KLI_ID = 2")).toInt();
    {
        TfrmPkoAnPenaltyRemotePlvF w(order);
        testsupport::typeIntoFields(w, {QString()});
        ASSERT_TRUE(w.posted.has_value()) << rec->lastText().toStdString();
    }
    EXPECT_EQ(countIn(remoteDb, QStringLiteral("select count(*) from NORDERS where TYPE_O = 5")), 1);
    EXPECT_EQ(countIn(penaltyDb,
                      QStringLiteral("select cast(sum(PAIDSUMA) as integer) from NPPAID where NP_ID = 1")),
              0);
    Tremote_penalty = TRemotePenalty{};
    RemotePenaltyIniPath = saved;
    CurUserId = 0;
    EmplRights = TEmplRights{};
}

}  // namespace
