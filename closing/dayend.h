#pragma once
// The day end without its window: the last closed day, the checks of the two dates, the lock
// that lets one desk at a time close the day, and ENDDAY, which closes it in the database.

#include <QDate>
#include <QString>
#include <memory>

namespace fb {
class Database;
class Transaction;
}  // namespace fb

namespace dayend {

extern const QString kClosingBeforeLastText;
extern const QString kNewBeforeClosingText;
extern const QString kBusyText;
extern const QString kDoneText;  // followed by the new date

// The last closed accounting day (DayWorking.LWD); `today` while no day was closed.
QDate ReadLastClosedDate(fb::Database& db, const QDate& today);

// The refusal of the chosen dates, or an empty text when the day end may go on. Closing the
// last closed day again and a new date equal to the closing day are allowed.
QString DatesRefusal(const QDate& closingDate, const QDate& newDate, const QDate& lastClosed);

// "Моля потвърдете ..." and "Потвърдете преминаването ..." with the dates.
QString ConfirmClosingText(const QDate& closingDate, const QDate& newDate);
QString ConfirmNewDateText(const QDate& newDate);

// The one day end at a time: the row of LOCKDAY held locked in a transaction of this object
// for as long as it lives. The transaction writes nothing; a killed program lets go of the
// row with its attachment.
class TDayEndLock {
  public:
    explicit TDayEndLock(fb::Database& db);
    ~TDayEndLock();
    TDayEndLock(const TDayEndLock&) = delete;
    TDayEndLock& operator=(const TDayEndLock&) = delete;

    // Takes the row without waiting; RuleError with kBusyText while another desk holds it.
    void take();
    void release();
    bool held() const;

  private:
    std::unique_ptr<fb::Transaction> tr_;
};

// ENDDAY in a write transaction of its own, repeated on a conflict with a desk's posting. A
// closing day before the last closed one, or a new date before it, is refused inside the
// database too (RuleError with the text of the dialog's check).
void RunEndDay(fb::Database& db, const QDate& closingDate, const QDate& newDate);

}  // namespace dayend
