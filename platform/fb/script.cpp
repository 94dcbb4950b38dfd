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

void ScriptRunner::run(const QString& script, const QString& scriptName) {
    Transaction tr(db_, isolation);
    static const QRegularExpression ignored(
        QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|STATS|PLAN|HEADING|LIST|COUNT|BAIL)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK(\\s+WORK)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (const ScriptStatement& st : splitScript(script)) {
        if (onStatement && !onStatement(st))
            break;
        if (ignored.match(st.text).hasMatch())
            continue;
        if (commit.match(st.text).hasMatch()) {
            tr.commitIfActive();
            continue;
        }
        if (rollback.match(st.text).hasMatch()) {
            tr.rollback();
            continue;
        }
        tr.ensureStarted();
        const QByteArray bytes = toWin1251(st.text);
        ISC_STATUS_ARRAY status;
        if (isc_dsql_execute_immediate(status, db_.handlePtr(), tr.handlePtr(), 0, bytes.constData(), 1,
                                       nullptr)) {
            const Error e = Error::fromStatus(status);
            tr.abandon();
            throw Error(QStringLiteral("%1, ред %2: %3\n%4")
                            .arg(scriptName.isEmpty() ? QStringLiteral("Скрипт") : scriptName)
                            .arg(st.line)
                            .arg(e.message(), st.text.left(400)),
                        e.sqlCode(), e.gdsCodes());
        }
        if (commitEachDdl && isDdl(st.text))
            tr.commit();
    }
    tr.commitIfActive();
}

}  // namespace fb
