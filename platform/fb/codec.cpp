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

// The message for the character at i: a character beyond the 16-bit range is a pair of
// surrogates in the text, and it is named by its whole code point (U+1F600), not by half.
QString refusalAt(const QString& text, qsizetype i) {
    const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    const QString one = text.mid(i, pair ? 2 : 1);
    const char32_t code = pair ? QChar::surrogateToUcs4(one.at(0), one.at(1)) : one.at(0).unicode();
    return QStringLiteral("Символът „%1“ (U+%2) не може да бъде записан в кодова таблица Windows-1251")
        .arg(one, QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

qsizetype firstForeign(const Win1251Tables& t, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (t.fromUnicode[c] == 0 && c != 0)
            return i;
    }
    return -1;
}

}  // namespace

QString Win1251Refusal(const QString& text) {
    const qsizetype i = firstForeign(tables(), text);
    return i < 0 ? QString() : refusalAt(text, i);
}

QByteArray toWin1251(const QString& text) {
    const Win1251Tables& t = tables();
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const unsigned char b = t.fromUnicode[c];
        if (b == 0 && c != 0)
            throw Error(refusalAt(text, i));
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
