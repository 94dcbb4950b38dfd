#include "platform/fb/script.h"

#include <ibase.h>

#include <QRegularExpression>

#include "platform/fb/codec.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"

namespace fb {

QList<ScriptStatement> splitScript(const QString& script) {
    QList<ScriptStatement> result;
    QString term = QStringLiteral(";");
    QString current;
    int line = 1;
    int startLine = 1;
    const qsizetype n = script.size();
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    auto flush = [&]() {
        const QString text = current.trimmed();
        current.clear();
        if (text.isEmpty())
            return;
        const QRegularExpressionMatch m = setTerm.match(text);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        result.append({text, startLine});
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = script.at(i);
        if (current.trimmed().isEmpty())
            startLine = line;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {  // doubled quote inside the literal
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const QString lit = script.mid(i, j - i + 1);
            line += static_cast<int>(lit.count(QLatin1Char('\n')));
            current += lit;
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            qsizetype j = script.indexOf(QLatin1Char('\n'), i);
            i = j < 0 ? n : j;
        } else if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            qsizetype j = script.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            const QString comment = script.mid(i, j - i);
            line += static_cast<int>(comment.count(QLatin1Char('\n')));
            // Comments inside a statement stay (procedure bodies keep their text).
            if (!current.trimmed().isEmpty())
                current += comment;
            i = j;
        } else if (script.mid(i, term.size()) == term) {
            flush();
            i += term.size();
        } else {
            if (c == QLatin1Char('\n'))
                ++line;
            current += c;
            ++i;
        }
    }
    flush();
    return result;
}

namespace {

bool isDdl(const QString& text) {
    static const QRegularExpression ddl(
        QStringLiteral("^(CREATE|ALTER|DROP|RECREATE|DECLARE|GRANT|REVOKE|COMMENT|SET\\s+GENERATOR)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(text).hasMatch();
}

}  // namespace

namespace {

// The error of a statement, naming the script and its line. A row or a table that another desk
// holds (the engine says "deadlock" once the lock time-out has passed) is told as what it is.
// The desk may only read it (a table dropped while a desk reads it), and a wait that ran out
// reads as a conflict of changes: no change of the other desk's is claimed.
Error StatementError(const Error& e, const QString& scriptName, const ScriptStatement& st,
                     const QString& hint) {
    const bool held =
        e.isLockConflict() || e.isLockTimeout() || e.isUpdateConflict() || e.hasCode(isc_obj_in_use);
    const QString what = held ? QStringLiteral(
                                    "Данните, които този ред променя, се ползват в момента от друго "
                                    "работно място. Опитайте отново, когато то завърши работата си.")
                              : e.message();
    QString text = QStringLiteral("%1, ред %2: %3\n%4")
                       .arg(scriptName.isEmpty() ? QStringLiteral("Скрипт") : scriptName)
                       .arg(st.line)
                       .arg(what, st.text.left(400));
    if (!hint.isEmpty())
        text += QLatin1Char('\n') + hint;
    return Error(text, e.sqlCode(), e.gdsCodes());
}

// The statement of the uncommitted structure changes that a failed commit is about: the one
// that names the object the server names, else the last.
const ScriptStatement& CommittedStatement(const QList<ScriptStatement>& ddl, const Error& e) {
    static const QRegularExpression object(QStringLiteral("\"([^\"]+)\""));
    const QString name = object.match(e.message()).captured(1);
    if (!name.isEmpty()) {
        for (const ScriptStatement& st : ddl) {
            if (st.text.contains(name, Qt::CaseInsensitive))
                return st;
        }
    }
    return ddl.last();
}

}  // namespace

void ScriptRunner::run(const QString& script, const QString& scriptName) {
    Transaction tr(db_, isolation);
    tr.setLockTimeout(lockTimeout);
    static const QRegularExpression ignored(
        QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|STATS|PLAN|HEADING|LIST|COUNT|BAIL)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK(\\s+WORK)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The structure changes not committed yet: a commit that fails names one of them, and a
    // statement that does not find what they made is told to commit them first.
    QList<ScriptStatement> pendingDdl;
    const ScriptStatement* last = nullptr;
    const auto commitWork = [&] {
        if (!tr.isActive())
            return;
        try {
            tr.commit();
        } catch (const Error& e) {
            tr.abandon();
            if (pendingDdl.isEmpty() && !last)
                throw;
            throw StatementError(e, scriptName,
                                 pendingDdl.isEmpty() ? *last : CommittedStatement(pendingDdl, e), QString());
        }
        pendingDdl.clear();
    };
    const QList<ScriptStatement> statements = splitScript(script);
    for (const ScriptStatement& st : statements) {
        if (onStatement && !onStatement(st))
            break;
        if (ignored.match(st.text).hasMatch())
            continue;
        if (commit.match(st.text).hasMatch()) {
            commitWork();
            continue;
        }
        if (rollback.match(st.text).hasMatch()) {
            tr.rollback();
            pendingDdl.clear();
            continue;
        }
        tr.ensureStarted();
        QByteArray bytes;
        try {
            bytes = toWin1251(st.text);
        } catch (const Error& e) {
            // Named by the line of the character, as the server's errors are by their line.
            tr.abandon();
            const QStringList lines = st.text.split(QLatin1Char('\n'));
            int line = st.line;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (!Win1251Refusal(lines.at(i)).isEmpty()) {
                    line = st.line + static_cast<int>(i);
                    break;
                }
            }
            throw StatementError(e, scriptName, {st.text, line}, QString());
        }
        ISC_STATUS_ARRAY status;
        if (isc_dsql_execute_immediate(status, db_.handlePtr(), tr.handlePtr(), 0, bytes.constData(), 1,
                                       nullptr)) {
            const Error e = Error::fromRequest(status, db_.handlePtr());
            tr.abandon();
            QString hint;
            const bool unknown = e.hasCode(isc_dsql_relation_err) || e.hasCode(isc_dsql_field_err) ||
                                 e.hasCode(isc_dsql_procedure_err);
            if (unknown && !pendingDdl.isEmpty() && !isDdl(st.text))
                hint = QStringLiteral(
                           "Скриптът ползва обекти, които създава или променя по-горе (ред %1): поставете "
                           "COMMIT; след промените на структурата и преди данните.")
                           .arg(pendingDdl.first().line);
            throw StatementError(e, scriptName, st, hint);
        }
        last = &st;
        if (isDdl(st.text)) {
            pendingDdl << st;
            if (commitEachDdl)
                commitWork();
        }
    }
    commitWork();
}

}  // namespace fb
