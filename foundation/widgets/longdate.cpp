#include "foundation/widgets/longdate.h"

#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

namespace {

// Keeps a long-date field wide enough for the widest date of its format (the longest names of
// weekday and month together) at its present font: Qt sizes a date field for the texts of its
// earliest and latest dates only, and a wider date of the year lost its end ("г.").
class LongDateWidth : public QObject {
  public:
    explicit LongDateWidth(QDateEdit* edit) : QObject(edit), edit_(edit) {
        edit->installEventFilter(this);
        fit();
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The field takes the new font when the event reaches it: fit afterwards.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            QMetaObject::invokeMethod(
                this, [this] { fit(); }, Qt::QueuedConnection);
        return false;
    }

  private:
    void fit() {
        const QFontMetrics fm(edit_->font());
        const QString format = edit_->displayFormat();
        const auto advance = [&](const QDate& day) {
            return fm.horizontalAdvance(edit_->locale().toString(day, format) + u' ');
        };
        // Every weekday falls on a two-digit day of every month of a year.
        int widest = 0;
        for (QDate day(2028, 1, 1); day.year() == 2028; day = day.addDays(1))
            widest = std::max(widest, advance(day));
        const int sized = std::max(advance(edit_->minimumDate()), advance(edit_->maximumDate()));
        edit_->setMinimumWidth(0);
        if (widest > sized)
            edit_->setMinimumWidth(edit_->sizeHint().width() + widest - sized);
    }

    QDateEdit* edit_;
};

}  // namespace

QLocale BulgarianLocale() {
    return QLocale(QLocale::Bulgarian, QLocale::Bulgaria);
}

QString LongDateFormat(LongDate kind) {
    return kind == LongDate::WithWeekday ? BulgarianLocale().dateFormat(QLocale::LongFormat)
                                         : QStringLiteral("d MMMM yyyy 'г.'");
}

QString LongDateText(const QDate& day, LongDate kind) {
    return BulgarianLocale().toString(day, LongDateFormat(kind));
}

void ShowDateLong(QDateEdit* edit, LongDate kind) {
    edit->setLocale(BulgarianLocale());
    edit->setDisplayFormat(LongDateFormat(kind));
    new LongDateWidth(edit);
}
