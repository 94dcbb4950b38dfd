#pragma once
// A start's reads that the database refuses while it answers, as each program meets them: the user
// the program connects as without the right to read a table the start reads, or the
// configuration's view failing with an exception of the database, as a damaged configuration
// would. The programs tell them in the system's words, whole; the engine's words and the statement
// go to the log only.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "foundation/base/inifile.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/testsupport.h"

namespace testsupport {

// The user the programs connect as in these tests. The embedded engine takes any user name, and a
// user reads no table of the system until it is given the right.
inline const QString kStartReader = QStringLiteral("KASIER");
inline const QString kStartReaderPassword = QStringLiteral("k1");

// Names the start reader in the settings file of a program folder.
inline void ConnectAsStartReader(const QString& iniPath) {
    IniFile ini(iniPath);
    ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("user_name"), kStartReader);
    ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("Password"), kStartReaderPassword);
    ASSERT_TRUE(ini.save(iniPath));
}

// Runs each statement in a transaction of its own, as the database's owner.
inline void ExecAsOwner(const QString& path, const QStringList& statements) {
    fb::Database db;
    db.open(connectParams(path));
    for (const QString& sql : statements) {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query(tr, sql).exec();
        tr.commit();
    }
}

// The start reader may read what the programs' starts read (the kinds of rent relation and the
// configuration's view), except `withheld`, whose right it was given and has been taken back.
inline void GrantStartReadsExcept(const QString& path, const QString& withheld) {
    QStringList sql;
    for (const QString& table : {QStringLiteral("VIDNA"), QStringLiteral("VIEWCFG")})
        sql << QStringLiteral("grant select on %1 to user %2").arg(table, kStartReader);
    sql << QStringLiteral("revoke select on %1 from user %2").arg(withheld, kStartReader);
    ExecAsOwner(path, sql);
}

// The engine's words of the damaged configuration: they reach the log, never a message.
inline const QString kDamagedConfigurationWords = QStringLiteral("the configuration row is damaged");

// The configuration's view reads a procedure that raises an exception of the database.
inline void DamageConfiguration(const QString& path) {
    ExecAsOwner(path, {QStringLiteral("create exception E_CFGBAD '%1'").arg(kDamagedConfigurationWords),
                       QStringLiteral("create procedure P_CFGBAD returns (X integer) as begin exception "
                                      "E_CFGBAD; suspend; end"),
                       QStringLiteral("drop view VIEWCFG"),
                       QStringLiteral("create view VIEWCFG (RINSTITUTION) as select X from P_CFGBAD")});
}

// What the user is told of a start read the database refused: no right to read the table, or the
// refusal itself.
inline const QString kNoRightToReadCause = QStringLiteral(
    "Потребителят, с който програмата се свързва с базата данни, няма право да чете таблицата. "
    "Обърнете се към администратора на базата данни.");
inline const QString kReadRefusedCause = QStringLiteral(
    "Базата данни отказа четенето. Причината е записана в Log файла на програмата; обърнете се към "
    "администратора на базата данни.");

inline QString UnreadConfigurationMessage(const QString& cause) {
    return QStringLiteral(
               "Конфигурационният запис на институцията (таблица Cfg) не може да бъде прочетен:\n%1\n"
               "Програмата ще бъде затворена.")
        .arg(cause);
}

inline QString UnreadKindsMessage(const QString& cause) {
    return QStringLiteral(
               "Видовете наемни отношения (таблица VIDNA) не могат да бъдат прочетени:\n%1\n"
               "Програмата ще бъде затворена.")
        .arg(cause);
}

// A way the start's read is refused, with what the user is told and what the log says of it.
struct StartReadRefusal {
    const char* name;
    QString withheld;  // the table the start reader may not read; empty: read as the owner
    bool damaged;      // the configuration's view raises an exception
    QString shown;
    QStringList logged;  // the engine's words (and the statement, when the engine refused to prepare it)
};

// The refusals of the configuration's read, which every program's start makes.
inline std::vector<StartReadRefusal> ConfigurationReadRefusals() {
    return {{"no right to read the configuration",
             QStringLiteral("VIEWCFG"),
             false,
             UnreadConfigurationMessage(kNoRightToReadCause),
             {QStringLiteral("no permission for SELECT access to TABLE VIEWCFG"), QStringLiteral("ViewCfg")}},
            {"a damaged configuration",
             QString(),
             true,
             UnreadConfigurationMessage(kReadRefusedCause),
             {kDamagedConfigurationWords, QStringLiteral("P_CFGBAD")}}};
}

// Makes the database refuse the start's read as `r` says; a refusal by right names the start reader
// in the settings file `iniPath`.
inline void RefuseStartRead(const StartReadRefusal& r, const QString& path, const QString& iniPath) {
    if (r.damaged)
        DamageConfiguration(path);
    if (!r.withheld.isEmpty()) {
        GrantStartReadsExcept(path, r.withheld);
        ConnectAsStartReader(iniPath);
    }
}

// The texts shown are the refusal's, whole; the log has the engine's words and the statement.
inline void ExpectRefusalTold(const StartReadRefusal& r, const QStringList& shown, const QString& log) {
    EXPECT_EQ(shown, QStringList{r.shown}) << shown.join(QLatin1Char('\n')).toStdString();
    for (const QString& words : r.logged)
        EXPECT_TRUE(log.contains(words, Qt::CaseInsensitive)) << words.toStdString() << "\n"
                                                              << log.toStdString();
}

}  // namespace testsupport
