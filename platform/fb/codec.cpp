#include "platform/fb/codec.h"

#include <QStringDecoder>
#include <array>

#include "platform/fb/error.h"

namespace fb {

namespace {

// Windows-1251 is one byte per character: both directions are tables, made once from
// the converter (thread-safe static initialisation) instead of a converter per value.
struct Win1251Tables {
    std::array<char16_t, 256> toUnicode{};
    std::array<unsigned char, 65536> fromUnicode{};  // 0: the character has no byte (but U+0000)

    Win1251Tables() {
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            QStringDecoder decoder("windows-1251");
            const QString one = decoder.decode(QByteArrayView(&byte, 1));
            const char16_t c = one.size() == 1 ? one.at(0).unicode() : u'\uFFFD';
            toUnicode[static_cast<size_t>(b)] = c;
            // Only what comes back unchanged can be written: never a replacement.
            if (c != u'\uFFFD' && !decoder.hasError() && fromUnicode[c] == 0)
                fromUnicode[c] = static_cast<unsigned char>(b);
        }
    }
};

const Win1251Tables& tables() {
    static const Win1251Tables t;
    return t;
}

[[noreturn]] void refuse(const QString& text, qsizetype i) {
    const QString one = text.mid(i, text.at(i).isHighSurrogate() ? 2 : 1);
    throw Error(
        QStringLiteral("Символът „%1“ (U+%2) не може да бъде записан в кодова таблица Windows-1251")
            .arg(one,
                 QString::number(one.at(0).unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
}

}  // namespace

QByteArray toWin1251(const QString& text) {
    const Win1251Tables& t = tables();
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const unsigned char b = t.fromUnicode[c];
        if (b == 0 && c != 0)
            refuse(text, i);
        bytes[i] = static_cast<char>(b);
    }
    return bytes;
}

QString fromWin1251(const QByteArray& bytes) {
    return fromWin1251(bytes.constData(), static_cast<int>(bytes.size()));
}

QString fromWin1251(const char* data, int size) {
    const Win1251Tables& t = tables();
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < size; ++i) out[i] = QChar(t.toUnicode[static_cast<unsigned char>(data[i])]);
    return text;
}

}  // namespace fb
