/*
 * Keeps one process-wide log state behind a recursive mutex. WriteLog stamps each message, masks
 * the secrets and appends it to the pending text. FlushLog appends that text to the file and
 * clears it only after a full write and flush. In unbuffered mode every line is flushed at once;
 * in buffered mode a flush happens only when more than ten seconds have passed since the interval
 * last elapsed. The recursive lock lets SetLogFileName call FlushLog while it holds the lock.
 */
#include "foundation/base/ulog.h"

#include <QDateTime>
#include <QFile>
#include <QRecursiveMutex>

#include "foundation/base/uclock.h"

namespace {

constexpr std::int64_t kFlushIntervalMs = 10000;

// State created on first use; lastWrite starts at that moment, so the first buffered flush comes
// ten seconds later.
struct LogState {
    QRecursiveMutex lock;
    QString fileName;
    QString pending;
    bool buffered = true;
    std::uint64_t lastWrite = ReadTicks();
    QStringList secrets;
};

LogState& state() {
    static LogState s;
    return s;
}

// Texts shorter than three characters are skipped, so a short secret does not mask common letter
// runs in every line.
QString scrub(QString text, const QStringList& secrets) {
    for (const QString& s : secrets)
        if (s.size() >= 3)
            text.replace(s, QStringLiteral("***"));
    return text;
}

// A message of several lines (an error text) gets the CR LF line ends of the file.
QString withFileLineEnds(QString text) {
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    // The order matters: "a\r\nb" becomes "a\nb" and then "a\r\nb". Without the first step the CR
    // would turn into a second line end.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

}  // namespace

void WriteLog(const QString& message) {
    LogState& s = state();
    bool buffered;
    {
        QMutexLocker guard(&s.lock);
        s.pending += QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) +
                     QStringLiteral(" | ") + withFileLineEnds(scrub(message, s.secrets)) +
                     QStringLiteral("\r\n");
        // With the cap of 1048576 and 1048600 pending characters, cut is 24. Removal goes through
        // the first line end at or after that point; if there is none, exactly 24 characters go.
        if (s.pending.size() > kMaxPendingLog) {
            // Keep the newest text, cut at a line start.
            qsizetype cut = s.pending.size() - kMaxPendingLog;
            const qsizetype nl = s.pending.indexOf(QLatin1Char('\n'), cut);
            s.pending.remove(0, nl < 0 ? cut : nl + 1);
        }
        buffered = s.buffered;
    }
    // The flush runs after the lock is released; FlushLog takes the lock again itself.
    if (!buffered || IntervalElapsed(s.lastWrite, kFlushIntervalMs))
        FlushLog();
}

void FlushLog() {
    LogState& s = state();
    QMutexLocker guard(&s.lock);
    if (s.fileName.isEmpty() || s.pending.isEmpty())
        return;
    QFile f(s.fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray bytes = s.pending.toUtf8();
    // A failed open, write or flush returns early and keeps the pending text, so it is tried again
    // at the next flush.
    if (f.write(bytes) != bytes.size())
        return;
    if (!f.flush())
        return;
    f.close();
    s.pending.clear();
}

void SetLogFileName(const QString& fileName) {
    LogState& s = state();
    QMutexLocker guard(&s.lock);
    if (fileName == s.fileName)
        return;
    FlushLog();
    s.fileName = fileName;
}

QString LogFileName() {
    QMutexLocker guard(&state().lock);
    return state().fileName;
}

void SetLogBuffered(bool buffered) {
    LogState& s = state();
    {
        QMutexLocker guard(&s.lock);
        if (s.buffered == buffered)
            return;
        s.buffered = buffered;
    }
    if (!buffered)
        FlushLog();
}

void SetLogSecrets(const QStringList& secrets) {
    QMutexLocker guard(&state().lock);
    state().secrets = secrets;
}

QString PendingLogText() {
    QMutexLocker guard(&state().lock);
    return state().pending;
}
