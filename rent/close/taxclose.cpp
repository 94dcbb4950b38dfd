/*
 * Runs the close of financial relations, grouped by tax kind. It lists the kinds that can be
 * closed and checks a chosen set against a month, reporting which kinds have that month closed
 * already. It also gives each kind's closed status for a month, and builds the test result into
 * MTaxtest. The test run goes through RunCloseRebuild under the Tax lock, reading each valid
 * relation's due from its own month column. The lookups each open a short read-committed
 * transaction of their own, while the build and refill use the transaction the wrapper passes in.
 */
#include "rent/close/taxclose.h"

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/monthcolumn.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/close/closelock.h"
#include "rent/close/rentcloserun.h"
#include "rent/register/rentacc.h"

namespace taxclose {
const QString kNoKindText =
    QStringLiteral("Не сте маркирали нито един вид финансово отношение за приключване");
const QString kNoRowsText = QStringLiteral("Няма финансови отношения по така избраните от Вас видове");
}  // namespace taxclose

namespace {

// Whole numbers above 0 only reach the statements.
QString codesText(const QList<int>& kinds) {
    // Empty lists and non-positive kinds are refused before any statement is composed; {2, 7}
    // gives "2, 7".
    if (kinds.isEmpty())
        throw RuleError(taxclose::kNoKindText);
    QStringList parts;
    for (int k : kinds) {
        if (k <= 0)
            throw RuleError(QStringLiteral("Невалиден вид финансово отношение: %1").arg(k));
        parts << QString::number(k);
    }
    return parts.join(QStringLiteral(", "));
}

QString shortDate(const fb::Value& v) {
    return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

std::vector<TTaxCloseKind> TaxCloseKinds() {
    std::vector<TTaxCloseKind> kinds;
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select T.CODE, T.NAME from VidTax T, VidTaxDone V where T.RegType<4 and "
                                   "T.Code>0 and V.VidTaxCode=T.Code order by T.Code"));
    q.exec();
    while (q.next()) {
        TTaxCloseKind k;
        // A null code is kept as a flag next to the integer code.
        k.codeNull = q.value(0).isNull();
        k.code = q.value(0).toInt();
        k.name = q.value(1).toString().trimmed();
        kinds.push_back(k);
    }
    q.close();
    guard.commit();
    return kinds;
}

TRentCloseChoice CheckTaxCloseChoice(const QList<int>& ticked, const QDate& date) {
    TRentCloseChoice choice;
    // Refuses an empty or non-positive choice before any transaction opens.
    choice.kinds = codesText(ticked);
    choice.closeDate = date;
    const int month = date.month();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    // Uses the same RegType and Code limits as TaxCloseKinds, so only kinds that list offers can
    // match.
    fb::Query q(tr, QStringLiteral("Select T.NAME, V.%1, V.%2 from VidTax T, VidTaxDone V where T.RegType<4 "
                                   "and T.Code>0 and V.VidTaxCode=T.Code AND T.Code in(%3) order by T.Code")
                        .arg(MonthColumn("D", month), MonthColumn("U", month), choice.kinds));
    q.exec();
    QStringList names;
    bool any = false;
    while (q.next()) {
        any = true;
        const QString name = q.value(0).toString().trimmed();
        // Line breaks are removed only for the title, where the names are joined on one line; the
        // closed-month lines use the name as read.
        names << QString(name).remove(u'\r').remove(u'\n');
        // A non-null first month column means the month is already closed for this kind. The line
        // gives that date and the value of the second month column.
        if (!q.value(1).isNull())
            choice.closedLines << QStringLiteral("Месец %1 е приключен за %2 на дата %3 от %4! ")
                                      .arg(QString::number(month), name, shortDate(q.value(1)),
                                           q.value(2).toString().trimmed());
    }
    q.close();
    guard.commit();
    // Checked after the commit, so a choice matching no kind is refused with its transaction
    // already finished.
    if (!any)
        throw RuleError(taxclose::kNoRowsText);
    choice.title = QStringLiteral("Дата на приключване:") + date.toString(QStringLiteral("dd.MM.yyyy")) +
                   QStringLiteral("    За: ") + names.join(QStringLiteral(", "));
    // A real close is allowed only when no chosen kind has the month closed.
    choice.realCloseAllowed = choice.closedLines.isEmpty();
    return choice;
}

QStringList TaxCloseInfoLines(const QDate& date) {
    const int month = date.month();
    // The heading is followed by an empty line, then one line per kind.
    QStringList lines{QStringLiteral("Информация за приключени финансови отношения за месец %1/%2 год. ")
                          .arg(QString::number(month), QString::number(date.year())),
                      QString()};
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    // Unlike the choice check, there is no RegType limit here, so every kind with a VidTaxDone row
    // is listed.
    fb::Query q(tr, QStringLiteral("Select T.NAME, V.%1, V.%2 from VidTax T, VidTaxDone V where T.Code>0 and "
                                   "V.VidTaxCode=T.Code order by T.Code")
                        .arg(MonthColumn("D", month), MonthColumn("U", month)));
    q.exec();
    while (q.next()) {
        const QString name = q.value(0).toString().trimmed();
        if (q.value(1).isNull())
            lines << QStringLiteral("Месец %1 не е приключен за : '%2' ").arg(QString::number(month), name);
        else
            lines << QStringLiteral("Месец %1 е приключен за : '%2' на дата %3 от %4!")
                         .arg(QString::number(month), name, shortDate(q.value(1)),
                              q.value(2).toString().trimmed());
    }
    q.close();
    guard.commit();
    return lines;
}

QString TaxCloseCountStatement(const QList<int>& kinds) {
    return QStringLiteral("Select count(*) from ViewTaxRent Where rIsValid=1 and rVidTax in (%1)")
        .arg(codesText(kinds));
}

std::vector<TMTaxRow> BuildTaxCloseRows(fb::Transaction& tr, const QList<int>& kinds, const QDate& closeDate,
                                        const std::function<void()>& step) {
    const QString codes = codesText(kinds);
    const QString dueColumn = MonthColumn("RD", closeDate.month());  // refuses a month outside 1..12

    TClosePartidas partidas(tr);

    std::vector<TMTaxRow> rows;
    fb::Query q(tr,
                QStringLiteral("Select * from ViewTaxRent Where rIsValid=1 and rVidTax in (%1) Order by RID")
                    .arg(codes));
    q.exec();
    while (q.next()) {
        TMTaxRow r;
        ReadCloseResultRow(q, closeDate, r);
        r.taxId = q.value(QStringLiteral("RID")).toInt();
        r.dogId = q.value(QStringLiteral("RDOG_ID")).toInt();
        r.vidTax = q.value(QStringLiteral("RVIDTAX")).toInt();

        TCloseMoneyInput in = partidas.input(r.partidR, r.partidL);
        // The due comes from the relation's own column for the close month; for example, month 3
        // reads the column MonthColumn("RD", 3) names.
        in.due = q.value(dueColumn).toDouble();
        r.money = ComputeCloseMoney(in);
        // Rounded to two places here; the rent rows keep ComputeCloseMoney's value unrounded.
        r.money.deptSuma = Round2(r.money.deptSuma);
        r.isAccValid = CloseRowAccountsValid(q, partidas) ? 1 : 0;
        rows.push_back(r);
        if (step)
            step();
    }
    return rows;
}

void RebuildMTaxtest(fb::Transaction& tr, const std::vector<TMTaxRow>& rows) {
    static const TCloseResultTable<TMTaxRow> mtaxtest{
        QStringLiteral("MTaxtest"), QStringLiteral("TAXID, DOG_ID, VIDTAX"),
        QStringLiteral(":tax, :dog, :kind"), [](fb::Query& ins, const TMTaxRow& r) {
            ins.bind(QStringLiteral("tax"), r.taxId)
                .bind(QStringLiteral("dog"), r.dogId)
                .bind(QStringLiteral("kind"), r.vidTax);
        }};
    RefillCloseResult(tr, mtaxtest, rows);
}

int RunTaxTestClose(const QList<int>& kinds, const QDate& closeDate, const std::function<void()>& step) {
    // Checks the kinds first, so an empty or bad choice is refused with the financial-relation
    // wording before the date check and the lock.
    codesText(kinds);
    return RunCloseRebuild(TCloseLock::Table::Tax, kinds, closeDate, [&](fb::Transaction& tr) {
        const std::vector<TMTaxRow> rows = BuildTaxCloseRows(tr, kinds, closeDate, step);
        RebuildMTaxtest(tr, rows);
        return static_cast<int>(rows.size());
    });
}
