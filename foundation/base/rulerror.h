#pragma once
// A rule's refusal: what was asked is not allowed by the rules of the office (no
// articles, an amount of zero, a partida missing, a limit reached). A failure of the
// database itself is fb::Error; the two are told apart by their type.

#include <QString>
#include <QStringList>
#include <stdexcept>

class RuleError : public std::runtime_error {
  public:
    explicit RuleError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message), messages_{message} {}
    // A refusal told in several boxes, one after the other (a service's own message, then
    // the caller's); message() is the last.
    explicit RuleError(const QStringList& messages)
        : std::runtime_error(messages.join(QLatin1Char('\n')).toStdString()),
          message_(messages.isEmpty() ? QString() : messages.last()),
          messages_(messages) {}

    // The refusal in the system's words, as the user is to read it.
    QString message() const { return message_; }
    const QStringList& messages() const { return messages_; }

  private:
    QString message_;
    QStringList messages_;
};
