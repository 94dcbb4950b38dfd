#pragma once
// A typed value bound to a statement parameter or read from a column.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <variant>

namespace fb {

class Value {
  public:
    enum class Type { Null, Int, Double, Text, Date, DateTime, Bytes };

    Value() = default;
    Value(int v) : v_(static_cast<std::int64_t>(v)) {}
    Value(long v) : v_(static_cast<std::int64_t>(v)) {}
    Value(long long v) : v_(static_cast<std::int64_t>(v)) {}
    Value(unsigned v) : v_(static_cast<std::int64_t>(v)) {}
    Value(bool v) : v_(static_cast<std::int64_t>(v ? 1 : 0)) {}
    Value(double v) : v_(v) {}
    Value(const QString& v) : v_(v) {}
    Value(const char* v) : v_(QString::fromUtf8(v)) {}
    Value(QDate v) : v_(v) {}
    Value(const QDateTime& v) : v_(v) {}
    Value(const QByteArray& v) : v_(v) {}
    static Value null() { return Value(); }
    // A null date stays a null value rather than an invalid date.
    static Value date(QDate d) { return d.isValid() ? Value(d) : Value(); }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return v_.index() == 0; }

    // Conversions are lenient like a field's AsInteger/AsString: null gives 0 or empty.
    std::int64_t toInt64() const;
    int toInt() const { return static_cast<int>(toInt64()); }
    double toDouble() const;
    QString toString() const;
    QDate toDate() const;
    QDateTime toDateTime() const;
    QByteArray toBytes() const;
    QVariant toVariant() const;

  private:
    std::variant<std::monostate, std::int64_t, double, QString, QDate, QDateTime, QByteArray> v_;
};

}  // namespace fb
