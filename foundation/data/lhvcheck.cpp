/*
 * Checks that the periods of the interest-rate table LHV follow one another with no gap or
 * overlap. FirstLhvGap is the plain test over date pairs. CheckLhvDates reads the pairs ordered by
 * code and runs the test. It then steps the shared progress window once per period examined and
 * warns with the end date of the period at the first break.
 */
#include "foundation/data/lhvcheck.h"

#include <QApplication>
#include <QProgressBar>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "platform/fb/query.h"

int FirstLhvGap(const std::vector<std::pair<QDate, QDate>>& periods) {
    // The loop starts at 1 because the first period has no predecessor; with zero or one period
    // the result is -1. Example: 01.01–31.01, 01.02–28.02, 05.03–… gives 2, since 05.03 is not
    // 01.03.
    for (size_t i = 1; i < periods.size(); ++i)
        if (periods[i].first != periods[i - 1].second.addDays(1))
            return static_cast<int>(i);
    return -1;
}

bool CheckLhvDates() {
    std::vector<std::pair<QDate, QDate>> periods;
    fb::Transaction& tr = Datam->trRead;
    tr.commitIfActive();
    tr.start();
    fb::Query q(tr, QStringLiteral("select DNA, DKA from LHV order by CODE"));
    q.exec();
    while (q.next()) periods.emplace_back(q.value(0).toDate(), q.value(1).toDate());
    tr.commit();

    if (FGauge) {
        FGauge->Bar->setMaximum(static_cast<int>(periods.size()));
        FGauge->Bar->setValue(0);
        FGauge->Step = 1;
        FGauge->show();
    }
    const int gap = FirstLhvGap(periods);
    // The gauge advances up to the period where the break was found: gap 2 gives three steps, and
    // no gap gives one step per period.
    const int checked = gap < 0 ? static_cast<int>(periods.size()) : gap + 1;
    for (int i = 0; i < checked; ++i) {
        if (FGauge)
            FGauge->StepIt();
        // This lets the window repaint between steps while ignoring the user's input.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (FGauge)
        FGauge->hide();
    if (gap < 0)
        return false;
    // The date quoted is the end of the period at the break index, i.e. the end of the period
    // whose start breaks continuity.
    ShowWarning(
        QStringLiteral("Открити са грешни дати в таблицата с лихвени проценти") + QLatin1Char('\r') +
        QStringLiteral("Проверете данните в таблицата с лихвени проценти. При грешни дати в тази таблица "
                       "изчислената лихва няма да бъде коректна Открита е грешка около/над/ дата ") +
        periods[static_cast<size_t>(gap)].second.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\r') +
        QStringLiteral(" Винаги всяка дата \"ОТ ДАТА\" е равна на един ден след  \"ДО ДАТА\""));
    return true;
}
