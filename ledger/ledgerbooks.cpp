/*
 * Builds the general ledger's rows from the server's per-account figures and the period's
 * operations, renders them as fixed-width text, and supplies the turnover-sheet statements and the
 * choice of what an account's detail opens. BuildGeneralLedger reads the master figures and all
 * counterpart sums in one transaction. It then interleaves each kept account with its sorted
 * counterparts. GeneralLedgerText prints that row list in order and tells masters from details by
 * isMaster and type.
 */
#include "ledger/ledgerbooks.h"

#include <algorithm>
#include <map>

#include "foundation/base/toolbox.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"

namespace ledger {

namespace {

QString dayText(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString amount(double x) {
    return report::formatNumber(x, QStringLiteral("##0.00"));
}

}  // namespace

std::vector<LedgerBookRow> BuildGeneralLedger(fb::Transaction& tr, const QDate& from, const QDate& to,
                                              const std::function<void(int, int)>& progress,
                                              bool allAccounts) {
    // Both reads below share the caller's transaction, which is started only when idle.
    if (!tr.isActive())
        tr.start();
    std::vector<LedgerBookRow> masters;
    {
        // MasterBook gets both bounds as midnight timestamps of the given days.
        fb::Query q(tr, QStringLiteral("select * from MasterBook(:d1, :d2)"));
        q.bind(QStringLiteral("d1"), QDateTime(from, QTime(0, 0)));
        q.bind(QStringLiteral("d2"), QDateTime(to, QTime(0, 0)));
        q.exec();
        while (q.next()) {
            LedgerBookRow r;
            r.rcode = q.value("RCODE").toInt();
            r.masterCode = r.rcode;
            r.sins = q.value("RSINS").toString();
            r.ans = q.value("RANS").toString();
            // Names are cut to 35 characters, the same width the detail names get below.
            r.name = q.value("RNAME").toString().left(35);
            r.rd = q.value("RND").toDouble();
            r.rk = q.value("RNK").toDouble();
            r.rds = q.value("RSDD").toDouble();
            r.rks = q.value("RSDK").toDouble();
            masters.push_back(r);
        }
    }
    std::vector<LedgerBookRow> rows;
    int id = 1;
    // The counterparts of every account in one pass over the period's operations, as
    // DetailBook gives them for one account: reading them account by account would read
    // the operations of the whole period again for each account. A row is typed by the
    // counterpart's side: "KT" where the account was debited (the credited counterpart, its
    // sum under the account's debit turnover), "DT" where it was credited.
    std::map<int, std::vector<LedgerBookRow>> dtRows, ktRows;
    {
        // Each debit/credit account pair gives one summed row. That row becomes two details: a KT
        // row under the debited account and a DT row under the credited one.
        fb::Query q(
            tr, QStringLiteral("select DTCODEANS, KTCODEANS, max(DTANS), max(KTANS), sum(NVALUE) from OPER "
                               "where DATE_D >= :d1 and DATE_D < :dafter group by DTCODEANS, KTCODEANS"));
        q.bind(QStringLiteral("d1"), QDateTime(from, QTime(0, 0)));
        // The upper bound is midnight after the last day, so operations stamped with a time on
        // that day still count.
        q.bind(QStringLiteral("dafter"), QDateTime(to.addDays(1), QTime(0, 0)));
        q.exec();
        while (q.next()) {
            const int dt = q.value(0).toInt(), kt = q.value(1).toInt();
            const double sum = q.value(4).toDouble();
            LedgerBookRow k;
            k.rcode = kt;
            k.masterCode = dt;
            k.type = QStringLiteral("KT");
            k.ans = q.value(3).toString();
            k.rk = sum;
            ktRows[dt].push_back(k);
            LedgerBookRow d;
            d.rcode = dt;
            d.masterCode = kt;
            d.type = QStringLiteral("DT");
            d.ans = q.value(2).toString();
            d.rd = sum;
            dtRows[kt].push_back(d);
        }
    }
    // Counterparts sort by account text, and by code when the texts tie.
    auto byAccount = [](const LedgerBookRow& a, const LedgerBookRow& b) {
        return a.ans != b.ans ? a.ans < b.ans : a.rcode < b.rcode;
    };
    const int total = static_cast<int>(masters.size());
    for (int i = 0; i < total; ++i) {
        LedgerBookRow m = masters[size_t(i)];
        // Without allAccounts, an account whose closing debit and credit balances are both zero is
        // left out together with its details.
        if (allAccounts || m.rds != 0 || m.rks != 0) {
            // Ids come from one counter in output order, shared with the details, so every row's
            // id is unique and rising.
            m.id = ++id;
            rows.push_back(m);
            // DT counterparts (where this account was credited) come before KT ones. For an
            // account without operations, operator[] yields an empty list, which adds nothing.
            for (auto* side : {&dtRows, &ktRows}) {
                std::vector<LedgerBookRow>& list = (*side)[m.rcode];
                std::sort(list.begin(), list.end(), byAccount);
                for (LedgerBookRow d : list) {
                    d.id = ++id;
                    // The counterpart's account text and its side become the name, for example ans
                    // "A" gives "A KT"; ans itself is cleared on the detail row.
                    d.name = (d.ans.trimmed() + QLatin1Char(' ') + d.type).left(35);
                    d.ans.clear();
                    rows.push_back(d);
                }
            }
        }
        // Progress counts every master read, kept or not, so done reaches total.
        if (progress)
            progress(i + 1, total);
    }
    return rows;
}

QString GeneralLedgerCaption(const QDate& from, const QDate& to) {
    return QStringLiteral("Главна книга за периода от %1 до %2").arg(dayText(from), dayText(to));
}

QStringList GeneralLedgerText(const std::vector<LedgerBookRow>& rows, const QString& caption,
                              const QString& header, int margin, const QDateTime& now) {
    const QString pad = RepeatChar(QLatin1Char(' '), margin);
    // The report is 85 columns wide after the margin. A master's title sits in 83 columns between
    // two bars, and its four figures take 25+25+15+15 plus five bars.
    const QString rule = pad + RepeatChar(QLatin1Char('-'), 85);
    const QChar bar = QLatin1Char('|');
    QStringList out;
    out << pad + PadCenter(header, 85) << pad + PadCenter(QStringLiteral("ГЛАВНА КНИГА"), 85)
        << pad + PadCenter(caption, 85);
    const QString blanks12 = RepeatChar(QLatin1Char(' '), 12);
    const QString blanks31 = RepeatChar(QLatin1Char(' '), 31);
    for (const LedgerBookRow& r : rows) {
        if (r.isMaster()) {
            const QString title = (r.ans.trimmed() + QLatin1Char(' ') + r.name.trimmed()).left(81);
            out << rule << pad + bar + PadRight(title, 83) + bar << rule
                << pad + bar + PadCenter(QStringLiteral("Обороти ДТ"), 25) + bar +
                       PadCenter(QStringLiteral("Обороти КТ"), 25) + bar +
                       PadCenter(QStringLiteral("Салдо ДТ"), 15) + bar +
                       PadCenter(QStringLiteral("Салдо КТ"), 15) + bar
                << rule
                << pad + bar + PadLeft(amount(r.rd), 25) + bar + PadLeft(amount(r.rk), 25) + bar +
                       PadLeft(amount(r.rds), 15) + bar + PadLeft(amount(r.rks), 15) + bar
                << rule;
        } else if (r.type == QLatin1String("KT")) {
            // A KT detail fills the two left-hand cells and leaves the rest blank.
            out << pad + bar + PadRight(r.name.trimmed(), 12) + bar + PadLeft(amount(r.rk), 12) + bar +
                       blanks12 + bar + blanks12 + bar + blanks31 + bar;
        } else {
            // A DT detail takes the third and fourth cells instead; 12+12+12+12+31 plus six bars
            // again makes 85.
            out << pad + bar + blanks12 + bar + blanks12 + bar + PadRight(r.name.trimmed(), 12) + bar +
                       PadLeft(amount(r.rd), 12) + bar + blanks31 + bar;
        }
    }
    out << rule << QString();
    // The footer stamps the time passed in as now, not the clock, so the caller decides what it
    // shows.
    out << pad + QStringLiteral("Справката изготвена на: ") +
               now.toString(QStringLiteral("dd.MM.yyyy [hh:mm]"))
        << QString();
    out << pad + QStringLiteral("Изготвил справката:..................... ");
    return out;
}

ReportQuery SyntheticTurnoverQuery(const QDate& from, const QDate& to) {
    ReportQuery r;
    r.sql = QStringLiteral("Select * from Sintetica(:d1,:d2)");
    r.params.append({QStringLiteral("d1"), QDateTime(from, QTime(0, 0))});
    r.params.append({QStringLiteral("d2"), QDateTime(to, QTime(0, 0))});
    r.caption = QStringLiteral("СИНТЕТИЧНА ОБОРОТНА ВЕДОМОСТ от %1 до %2").arg(dayText(from), dayText(to));
    return r;
}

ReportQuery AnalyticTurnoverQuery(const QDate& from, const QDate& to) {
    // Keeps the synthetic sheet's bound dates and swaps only the statement and the caption.
    ReportQuery r = SyntheticTurnoverQuery(from, to);
    r.sql = QStringLiteral("Select * from Analitica(:d1,:d2)");
    r.caption = QStringLiteral("ОБОРОТНА ВЕДОМОСТ от %1 до %2").arg(dayText(from), dayText(to));
    return r;
}

const QString kNoAnalyticsText = QStringLiteral("Тази сметка няма допълнителна аналитичност");

// With a code present, accState 1 and SINS " 4509 " give BudgetPartidas after trimming. accState 0
// gives NoAnalytics whatever SINS holds. No code gives None before anything else is checked.
AccountDetail AccountDetailOf(bool hasCode, int accState, const QString& sins) {
    if (!hasCode)
        return AccountDetail::None;
    if (accState != 1)
        return AccountDetail::NoAnalytics;
    return sins.trimmed() == QLatin1String("4509") ? AccountDetail::BudgetPartidas : AccountDetail::Partidas;
}

}  // namespace ledger
