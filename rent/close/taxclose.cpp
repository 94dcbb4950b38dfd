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
    choice.kinds = codesText(ticked);
    choice.closeDate = date;
    const int month = date.month();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select T.NAME, V.%1, V.%2 from VidTax T, VidTaxDone V where T.RegType<4 "
                                   "and T.Code>0 and V.VidTaxCode=T.Code AND T.Code in(%3) order by T.Code")
                        .arg(MonthColumn("D", month), MonthColumn("U", month), choice.kinds));
    q.exec();
    QStringList names;
    bool any = false;
    while (q.next()) {
        any = true;
        const QString name = q.value(0).toString().trimmed();
        names << QString(name).remove(u'\r').remove(u'\n');
        if (!q.value(1).isNull())
            choice.closedLines << QStringLiteral("Месец %1 е приключен за %2 на дата %3 от %4! ")
                                      .arg(QString::number(month), name, shortDate(q.value(1)),
                                           q.value(2).toString().trimmed());
    }
    q.close();
    guard.commit();
    if (!any)
        throw RuleError(taxclose::kNoRowsText);
    choice.title = QStringLiteral("Дата на приключване:") + date.toString(QStringLiteral("dd.MM.yyyy")) +
                   QStringLiteral("    За: ") + names.join(QStringLiteral(", "));
    choice.realCloseAllowed = choice.closedLines.isEmpty();
    return choice;
}

QStringList TaxCloseInfoLines(const QDate& date) {
    const int month = date.month();
    QStringList lines{QStringLiteral("Информация за приключени финансови отношения за месец %1/%2 год. ")
                          .arg(QString::number(month), QString::number(date.year())),
                      QString()};
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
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

    fb::Query party(tr, QStringLiteral("Select NDEBIT, NKREDIT, NSALDO from Party where Part_id=:Id"));
    auto readParty = [&](int id, double& debit, double& credit, double& balance) {
        debit = credit = balance = 0;
        party.bind(QStringLiteral("Id"), id);
        party.exec();
        if (party.next()) {
            debit = party.value(0).toDouble();  // a null counts as 0
            credit = party.value(1).toDouble();
            balance = party.value(2).toDouble();
        }
        party.close();
    };

    std::vector<TMTaxRow> rows;
    fb::Query q(tr,
                QStringLiteral("Select * from ViewTaxRent Where rIsValid=1 and rVidTax in (%1) Order by RID")
                    .arg(codes));
    q.exec();
    while (q.next()) {
        TMTaxRow r;
        r.taxId = q.value(QStringLiteral("RID")).toInt();
        r.dogId = q.value(QStringLiteral("RDOG_ID")).toInt();
        r.nDog = q.value(QStringLiteral("RN_DOG")).toString();
        r.dateOk = q.value(QStringLiteral("RDATE_OK")).toDate();
        r.dateDo = q.value(QStringLiteral("RDATE_DO")).toDate();
        r.mDate = closeDate;
        r.vidTax = q.value(QStringLiteral("RVIDTAX")).toInt();
        r.custId = q.value(QStringLiteral("RCUST_ID")).toInt();
        r.custName = q.value(QStringLiteral("RCUSTNAME")).toString();
        r.custEgn = q.value(QStringLiteral("RCUSTEGN")).toString();
        r.custBulstat = q.value(QStringLiteral("RCUSTBULSTAT")).toString();
        r.partidR = q.value(QStringLiteral("RPARTIDR")).toInt();
        r.partidL = q.value(QStringLiteral("RPARTIDL")).toInt();
        r.codeGR = q.value(QStringLiteral("RCODE_GR")).toInt();
        r.codeGL = q.value(QStringLiteral("RCODE_GL")).toInt();
        r.isDds = q.value(QStringLiteral("RISDDS")).toInt();

        TCloseMoneyInput in;
        in.due = q.value(dueColumn).toDouble();
        if (r.partidR > 0) {
            in.hasPartida = true;
            readParty(r.partidR, in.debit, in.credit, in.balance);
        }
        if (r.partidL > 0) {
            double d = 0, c = 0;
            readParty(r.partidL, d, c, in.interestBalance);
        }
        r.money = ComputeCloseMoney(in);
        r.money.deptSuma = Round2(r.money.deptSuma);
        r.isAccValid = IsTaxAccValid(tr, r.taxId) ? 1 : 0;
        rows.push_back(r);
        if (step)
            step();
    }
    return rows;
}

void RebuildMTaxtest(fb::Transaction& tr, const std::vector<TMTaxRow>& rows) {
    fb::Query(tr, QStringLiteral("Delete from MTaxtest")).exec();
    fb::Query ins(
        tr,
        QStringLiteral(
            "Insert into MTaxtest (TAXID, DOG_ID, N_DOG, DATE_OK, DATE_DO, MDATE, VIDTAX, CUST_ID, CUSTNAME, "
            "CUSTEGN, CUSTBULSTAT, PARTIDR, PARTIDL, CODE_GR, CODE_GL, DEPTSUMA, PAIDSUMA, OLD_DT_SUMA, "
            "OLD_KT_SUMA, OLD_SD_SUMA, NEW_DT_SUMA, NEW_KT_SUMA, NEW_SD_SUMA, LSALDO, ALLDUTY, NOPAIDSUMA, "
            "ISACCVALID, ISDDS) values (:tax, :dog, :ndog, :dok, :ddo, :md, :kind, :cust, :cname, :cegn, "
            ":cbul, :pr, :pl, :gr, :gl, :dept, :paid, :odt, :okt, :osd, :ndt, :nkt, :nsd, :ls, :all, "
            ":nopaid, :valid, :dds)"));
    for (const TMTaxRow& r : rows) {
        const TCloseMoney& m = r.money;
        ins.bind(QStringLiteral("tax"), r.taxId)
            .bind(QStringLiteral("dog"), r.dogId)
            .bind(QStringLiteral("ndog"), r.nDog)
            .bind(QStringLiteral("dok"), fb::Value::date(r.dateOk))
            .bind(QStringLiteral("ddo"), fb::Value::date(r.dateDo))
            .bind(QStringLiteral("md"), fb::Value::date(r.mDate))
            .bind(QStringLiteral("kind"), r.vidTax)
            .bind(QStringLiteral("cust"), r.custId)
            .bind(QStringLiteral("cname"), r.custName)
            .bind(QStringLiteral("cegn"), r.custEgn)
            .bind(QStringLiteral("cbul"), r.custBulstat)
            .bind(QStringLiteral("pr"), r.partidR)
            .bind(QStringLiteral("pl"), r.partidL)
            .bind(QStringLiteral("gr"), r.codeGR)
            .bind(QStringLiteral("gl"), r.codeGL)
            .bind(QStringLiteral("dept"), m.deptSuma)
            .bind(QStringLiteral("paid"), m.paidSuma)
            .bind(QStringLiteral("odt"), m.oldDt)
            .bind(QStringLiteral("okt"), m.oldKt)
            .bind(QStringLiteral("osd"), m.oldSd)
            .bind(QStringLiteral("ndt"), m.newDt)
            .bind(QStringLiteral("nkt"), m.newKt)
            .bind(QStringLiteral("nsd"), m.newSd)
            .bind(QStringLiteral("ls"), m.lSaldo)
            .bind(QStringLiteral("all"), m.allDuty)
            .bind(QStringLiteral("nopaid"), m.noPaidSuma)
            .bind(QStringLiteral("valid"), r.isAccValid)
            .bind(QStringLiteral("dds"), r.isDds);
        try {
            ins.exec();
        } catch (const fb::Error& e) {
            // The run's own wording of a failed result row; the guard rolls the run back.
            throw fb::Error(QStringLiteral("Errors found in Inserting New Record ") + e.message(),
                            e.sqlCode(), e.gdsCodes());
        }
    }
}

int RunTaxTestClose(const QList<int>& kinds, const QDate& closeDate, const std::function<void()>& step) {
    codesText(kinds);
    return RunCloseRebuild(TCloseLock::Table::Tax, kinds, closeDate, [&](fb::Transaction& tr) {
        const std::vector<TMTaxRow> rows = BuildTaxCloseRows(tr, kinds, closeDate, step);
        RebuildMTaxtest(tr, rows);
        return static_cast<int>(rows.size());
    });
}
