#pragma once
// Texts cross between the program (Unicode) and the database (Windows-1251) here only.

#include <QByteArray>
#include <QString>

namespace fb {

// Raises fb::Error naming the first character that Windows-1251 cannot hold,
// instead of silently writing "?" into the database.
QByteArray toWin1251(const QString& text);
// The same refusal as a text, for a field to refuse what is typed or pasted into it before
// anything is written; empty when Windows-1251 holds every character.
QString Win1251Refusal(const QString& text);
QString fromWin1251(const QByteArray& bytes);
QString fromWin1251(const char* data, int size);

}  // namespace fb
