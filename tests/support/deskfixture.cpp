/*
 * Builds a throwaway desk for one test. The constructor makes a program folder of its own, writes
 * a settings file there that names the log, the database and the SYSDBA login, and puts a
 * locations row and a configuration row into the database through exec. Only then is the data
 * module created, unless Options says not to. exec and scalar each open a short attachment and
 * transaction of their own, so they work whether or not the data module exists. The destructor
 * ends the data module before it clears the program folder, the terminated flag and the log name.
 */
#include "tests/support/deskfixture.h"

#include <QDir>

#include "foundation/base/application.h"
#include "foundation/base/inifile.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "tests/support/testsupport.h"

namespace testsupport {

DeskFixture::DeskFixture() : DeskFixture(Options{}) {}

DeskFixture::DeskFixture(const Options& o) {
    // Shared by every fixture in the process, so each gets its own folder (desk-1, desk-2, ...);
    // the removal clears whatever an earlier run left under the same number.
    static int counter = 0;
    folder = scratchDir() + QStringLiteral("/desk-%1").arg(++counter);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    dbPath = o.database.isEmpty() ? freshDatabase(QStringLiteral("desk")) : o.database;
    IniFile ini;
    const QString s = QStringLiteral("SELVARO");
    ini.writeString(s, QStringLiteral("LogFileName"), folder + QStringLiteral("/Selvaro.log"));
    ini.writeString(s, QStringLiteral("database_name"), dbPath);
    ini.writeInteger(s, QStringLiteral("KindProtocol"), -1);
    ini.writeString(s, QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    ini.writeString(s, QStringLiteral("Password"), QStringLiteral("masterkey"));
    ini.save(folder + QStringLiteral("/Selvaro.ini"));
    // "update or insert ... matching (ID)" lets this run on a database passed in through Options
    // that already holds that location. The configuration row below points at it through
    // REMOTELOCATIONID, with the same onr.
    exec(QStringLiteral("update or insert into RML (ID, NAME) values (:onr, :name) matching (ID)"),
         {{QStringLiteral("onr"), o.onr}, {QStringLiteral("name"), QStringLiteral("Централно управление")}});
    exec(QStringLiteral(
             "insert into CFG (ID, INSTITUTION, NYEAR, DDSRATE, ISDDS, REMOTELOCATIONID, INVFORMCHAR, "
             "ADDRESS) values (1, :inst, :year, :dds, 1, :onr, :inv, :addr)"),
         {{QStringLiteral("inst"), QStringLiteral("Община Тестово")},
          {QStringLiteral("year"), o.year},
          {QStringLiteral("dds"), o.ddsRate},
          {QStringLiteral("onr"), o.onr},
          {QStringLiteral("inv"), o.invFormChar},
          {QStringLiteral("addr"), QStringLiteral("ул. Първа 1")}});
    if (o.connect)
        connect();
}

void DeskFixture::connect() {
    // The program folder and the terminated flag are set before the data module is made. A second
    // connect after disconnect repeats both steps.
    sys::setProgramFolder(folder);
    ResetAppTerminated();
    datam_ = std::make_unique<TDatam>();
}

void DeskFixture::disconnect() {
    datam_.reset();
}

DeskFixture::~DeskFixture() {
    // The data module goes first, while the program folder is still set; only then are the folder,
    // the flag and the log name cleared.
    datam_.reset();
    sys::setProgramFolder(QString());
    ResetAppTerminated();
    SetLogFileName(QString());
}

// A fresh attachment per call, committed before it returns, so later attachments (the data
// module's among them) read a finished write.
void DeskFixture::exec(const QString& sql, Params params) {
    fb::Database db;
    db.open(connectParams(dbPath));
    fb::Transaction tr(db);
    tr.start();
    fb::Query q(tr, sql);
    for (const auto& p : params) q.bind(p.first, p.second);
    q.exec();
    tr.commit();
}

fb::Value DeskFixture::scalar(const QString& sql, Params params) {
    fb::Database db;
    db.open(connectParams(dbPath));
    fb::Transaction tr(db);
    tr.start();
    fb::Query q(tr, sql);
    for (const auto& p : params) q.bind(p.first, p.second);
    // The value is taken before the commit, while the transaction that read it is still open.
    fb::Value v = q.scalar();
    tr.commit();
    return v;
}

}  // namespace testsupport
