#pragma once
// A rule's refusal: what was asked is not allowed by the rules of the office (no
// articles, an amount of zero, a partida missing, a limit reached). A failure of the
// database itself is fb::Error; the two are told apart by their type.

#include <QString>
#include <stdexcept>

class RuleError : public std::runtime_error {
  public:
    explicit RuleError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    // The refusal in the system's words, as the user is to read it.
    QString message() const { return message_; }

  private:
    QString message_;
};
