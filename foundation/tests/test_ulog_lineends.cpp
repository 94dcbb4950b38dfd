#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "foundation/base/ulog.h"
#include "tests/support/testsupport.h"

namespace {

TEST(LogLineEnds, MultiLineMessagesKeepTheFilesLineEnds) {
    struct Case {
        const char* message;
        const char* written;  // what follows "date time | "
    };
    const Case cases[] = {
        {"Грешка при запис\nред втори", "Грешка при запис\r\nред втори\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},            // already CR LF: left as it is
        {"a\rb", "a\r\nb\r\n"},              // a lone CR as well
        {"a\n\nb\n", "a\r\n\r\nb\r\n\r\n"},  // empty lines and a final break are kept
        {"един ред", "един ред\r\n"},
    };
    const QString dir = testsupport::scratchDir() + QStringLiteral("/log-lineends");
    QDir().mkpath(dir);
    SetLogBuffered(false);
    int n = 0;
    for (const Case& c : cases) {
        const QString file = dir + QStringLiteral("/%1.log").arg(++n);
        SetLogFileName(file);
        WriteLog(QString::fromUtf8(c.message));
        SetLogFileName(QString());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.message;
        const QByteArray text = f.readAll();
        const QByteArray prefixEnd = " | ";
        const qsizetype at = text.indexOf(prefixEnd);
        ASSERT_EQ(at, 19) << text.toStdString();  // "dd.MM.yyyy hh:mm:ss"
        EXPECT_EQ(text.mid(at + prefixEnd.size()), QByteArray(c.written)) << c.message;
    }
}

}  // namespace
