#pragma once
// The rent report's filled documents read back as text.

#include <QRegularExpression>
#include <QString>

namespace rentreporttest {

// The filled text with its Cyrillic runs ("{\\uc1 \\u1053\\'cd...}") read back.
inline QString Decoded(const QString& rtfText) {
    static const QRegularExpression run(QStringLiteral("\\{\\\\uc1 ([^{}]*)\\}"));
    static const QRegularExpression one(QStringLiteral("\\\\u(\\d+)\\\\'[0-9a-f]{2}"));
    QString out;
    qsizetype at = 0;
    for (auto m = run.globalMatch(rtfText); m.hasNext();) {
        const auto r = m.next();
        out += rtfText.mid(at, r.capturedStart() - at);
        const QString inner = r.captured(1);
        qsizetype k = 0;
        for (auto c = one.globalMatch(inner); c.hasNext();) {
            const auto ch = c.next();
            out += inner.mid(k, ch.capturedStart() - k) + QChar(ch.captured(1).toInt());
            k = ch.capturedEnd();
        }
        out += inner.mid(k);
        at = r.capturedEnd();
    }
    return out + rtfText.mid(at);
}

}  // namespace rentreporttest
