/*
 * Builds the financial analysis of one contract as text lines and shows them in a text viewer.
 * DogRentFinAnalysisLines reads the contract from ViewDogRent and has rentperiods::WalkRentPeriods
 * split its term by the annex rows. It then writes the heading, settings, a notice, the contract
 * line and the periods table, with rules 75 characters wide. CurrentFinAnalysisContext gathers the
 * institution, the day-difference setting, the user and the current time, so the line builder
 * reads nothing else but its transaction. ShowDogRentFinAnalysis joins the two on the data
 * module's read transaction.
 */
#include "rent/contract/deed/dogrentanalysis.h"

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/viewers/textviewer.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/sys/clock.h"
#include "rent/contract/deed/rentperiods.h"

namespace {

// Width of the rules and of the centred heading, before the margin is added.
constexpr int kWidth = 75;
const QString kMargin = QStringLiteral("   ");

// Pads with spaces but never cuts, so a longer text widens its column and shifts every column
// after it.
QString Left(const QString& text, int width) {
    return text.leftJustified(width, u' ', false);
}
QString Right(const QString& text, int width) {
    return text.rightJustified(width, u' ', false);
}
// Amounts get thousands separators and two decimals, right-aligned in 13 characters.
QString Money(double value) {
    return Right(report::formatNumber(value, QStringLiteral("#,##0.00")), 13);
}
QString ShortDate(const QDate& d) {
    return report::formatDate(d);
}

// One line of the periods' table: the same columns for the heading, the data and the total.
QString PeriodLine(const QString& from, const QString& to, const QString& days, const QString& amount,
                   const QString& monthly, const QString& daily) {
    // Widths 10, 10, 6, 13, 13 and 13, joined by single spaces, make 70 characters, inside the 75
    // of the rules.
    return Left(from, 10) + u' ' + Left(to, 10) + u' ' + Left(days, 6) + u' ' + Left(amount, 13) + u' ' +
           Left(monthly, 13) + u' ' + Left(daily, 13);
}

}  // namespace

QStringList DogRentFinAnalysisLines(fb::Transaction& tr, int contractId, const FinAnalysisContext& context) {
    tr.ensureStarted();
    fb::Query q(tr,
                QStringLiteral("select RN_DOG, RDATE_OK, RDATE_DO, RRENT, RCUSTNAME, RCUSTEGN, RCUSTBULSTAT "
                               "from ViewDogRent where RID = :id"));
    q.bind(QStringLiteral("id"), contractId);
    q.exec();
    // An unknown id gives an empty list, which ShowDogRentFinAnalysis takes as nothing to show.
    if (!q.next())
        return {};
    const QString number = q.value(QStringLiteral("RN_DOG")).toString().trimmed();
    const QDate dateOk = q.value(QStringLiteral("RDATE_OK")).toDate();
    const QDate dateDo = q.value(QStringLiteral("RDATE_DO")).toDate();
    // The rounded rent is only printed; the period walk is given the unrounded stored value.
    const double rent = Round2(q.value(QStringLiteral("RRENT")).toDouble());
    const double rawRent = q.value(QStringLiteral("RRENT")).toDouble();
    const QString custName = q.value(QStringLiteral("RCUSTNAME")).toString().trimmed().left(30);
    const QString egn = q.value(QStringLiteral("RCUSTEGN")).toString().trimmed();
    const QString bulstat = q.value(QStringLiteral("RCUSTBULSTAT")).toString().trimmed();
    q.close();

    // The walk takes the annex rows read in the same transaction and the diffDays of the context,
    // which the settings text also prints.
    const rentperiods::Accrual accrual =
        rentperiods::WalkRentPeriods(dateOk, dateDo, rawRent, rentperiods::ReadAnnexRows(tr, contractId),
                                     context.diffDays, rentperiods::WholeTerm::DailyRateRounded);

    const QString rule = RepeatChar(u'_', kWidth);
    const QString doubleRule = RepeatChar(u'=', kWidth);
    QStringList out;
    out << PadCenter((context.institution.trimmed() + u' ' + context.address.trimmed()), kWidth)
        << doubleRule;
    out << QStringLiteral("НАСТРОИКИ:")
        << QStringLiteral("Изчисленията са за среден брой дни в месец: 30 дни.")
        << QStringLiteral("Разликата м/у две еднакви дати е настроена от \"Персонални\" на:") +
               QString::number(context.diffDays) + QStringLiteral(" дни.");
    out << QString() << QStringLiteral("ВНИМАНИЕ!")
        << QStringLiteral("При различие м/у наемната цена от последния записан анекс")
        << QStringLiteral("и договора програмата приема за изчисленията наемната цена по договора, ")
        << QStringLiteral("като се приема, че потребителите могат без анекс да редактират")
        << QStringLiteral("както наемната цена така и крайния срок на договора.")
        << QStringLiteral("В периодите на действие на анексите(без последния) програмата използва за")
        << QStringLiteral("изчисленията записаната наемна цена в таблицата със сключените анекси по ")
        << QStringLiteral("договора") << QString() << rule;

    out << QString()
        << Left(QStringLiteral("Договор"), 20) + u' ' + Left(QStringLiteral("Наемател"), 30) + u' ' +
               Left(QStringLiteral("ЕГН"), 10) + u' ' + Left(QStringLiteral("БУЛСТАТ"), 15)
        << rule
        << Left(number + u'/' + ShortDate(dateOk), 20) + u' ' + Left(custName, 30) + u' ' + Left(egn, 10) +
               u' ' + Left(bulstat, 15)
        << rule << QString();

    out << PeriodLine(QStringLiteral("От дата"), QStringLiteral("До дата"), QStringLiteral("Бр.дни"),
                      QStringLiteral("Наем за срока"), QStringLiteral("Мес.наем"),
                      QStringLiteral("Наем за 1 ден"))
        << rule;

    // With annexes, each period with a positive amount is listed and a total follows. Without
    // them, the first period stands for the whole term, and its monthly column shows the rounded
    // contract rent.
    if (accrual.hasAnnexes) {
        for (const rentperiods::Period& p : accrual.periods)
            if (p.amount > 0)
                out << PeriodLine(ShortDate(p.from), ShortDate(p.to), Right(QString::number(p.days), 6),
                                  Money(p.amount), Money(p.monthly), Money(p.daily));
        out << rule
            << PeriodLine(QString(), QString(), QString(), Money(accrual.total), QString(), QString());
    } else {
        const rentperiods::Period& p = accrual.periods.front();
        out << PeriodLine(ShortDate(dateOk), ShortDate(dateDo), Right(QString::number(p.days), 6),
                          Money(p.amount), Money(rent), Money(p.daily))
            << rule;
    }

    out << QString()
        << QStringLiteral("Справката изготвена на: %1 ")
               .arg(context.now.toString(QStringLiteral("dd.MM.yyyy [hh:mm]")))
        << QStringLiteral("Изготвил: ") + context.employee << QString()
        << QStringLiteral("Подпис:.........................");

    // The margin is prepended to every line, heading and signature included, after the whole list
    // is built.
    for (QString& line : out) line.prepend(kMargin);
    return out;
}

// Reads the current settings, user and clock. A fixed context passed to DogRentFinAnalysisLines
// gives lines that depend on none of them.
FinAnalysisContext CurrentFinAnalysisContext() {
    FinAnalysisContext c;
    c.institution = InstitutionConfig.RInstitution;
    c.address = InstitutionConfig.RAddress;
    c.diffDays = Datam->settings.diffDays;
    c.employee = CurUserName;
    c.now = sys::now();
    return c;
}

// Uses the data module's read transaction; an empty result opens no viewer.
void ShowDogRentFinAnalysis(int contractId) {
    QStringList lines = DogRentFinAnalysisLines(Datam->trRead, contractId, CurrentFinAnalysisContext());
    if (lines.isEmpty())
        return;
    ShowTextViewerEx(lines, QStringLiteral("Финансов анализ на договор"), true, true);
}
