#include "platform/fb/codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "platform/fb/error.h"

namespace fb {

QByteArray toWin1251(const QString& text) {
    QStringEncoder encoder("windows-1251");
    QByteArray bytes = encoder.encode(text);
    // The converter may replace what it cannot map; a round trip shows it.
    QStringDecoder decoder("windows-1251");
    const QString back = decoder.decode(bytes);
    if (!encoder.hasError() && back == text)
        return bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QString one = text.mid(i, text.at(i).isHighSurrogate() ? 2 : 1);
        QStringEncoder e("windows-1251");
        QStringDecoder d("windows-1251");
        if (d.decode(e.encode(one)) != one || e.hasError()) {
            throw Error(
                QStringLiteral("Символът „%1“ (U+%2) не може да бъде записан в кодова таблица Windows-1251")
                    .arg(one, QString::number(one.at(0).unicode(), 16)
                                  .toUpper()
                                  .rightJustified(4, QLatin1Char('0'))));
        }
    }
    return bytes;
}

QString fromWin1251(const QByteArray& bytes) {
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

QString fromWin1251(const char* data, int size) {
    return fromWin1251(QByteArray(data, size));
}

}  // namespace fb
