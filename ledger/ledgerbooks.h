#pragma once
// The general ledger "Главна книга", the synthetic and analytic turnover sheets and the
// state of accounts: their statements, the rows the general ledger window joins from the
// server's figures, and its fixed-width text report. The figures come from the server
// (MasterBook, DetailBook, Sintetica, Analitica); a report reads them in one snapshot
// transaction, so its totals balance while other desks post.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "ledger/ledgerreports.h"

namespace fb {
class Transaction;
}

namespace ledger {

// ---------------------------------------------------------------- general ledger

// One line of the general ledger: an account (master) or one of its corresponding
// accounts (detail, type "DT" or "KT").
struct LedgerBookRow {
    int id = 0;
    int rcode = 0;
    int masterCode = 0;
    QString sins, ans;
    QString name;
    double rd = 0, rk = 0;    // turnovers
    double rds = 0, rks = 0;  // closing balances; 0 on a detail
    QString type;             // empty on a master
    bool isMaster() const { return rcode == masterCode && type.isEmpty(); }
};

// The accounts with a closing balance in the period (with allAccounts, also those whose
// balance ends at 0 after turnovers in the period), each followed by its corresponding
// accounts ("DT" before "KT"). progress(done, total) is called after each account.
std::vector<LedgerBookRow> BuildGeneralLedger(fb::Transaction& tr, const QDate& from, const QDate& to,
                                              const std::function<void(int, int)>& progress = {},
                                              bool allAccounts = false);

// "Главна книга за периода от %s до %s".
QString GeneralLedgerCaption(const QDate& from, const QDate& to);

// The text report of the ledger with a left margin of `margin` blanks (3 or 11).
QStringList GeneralLedgerText(const std::vector<LedgerBookRow>& rows, const QString& caption,
                              const QString& header, int margin, const QDateTime& now);

// ---------------------------------------------------------------- turnover sheets

// "Select * from Sintetica(:d1,:d2)" with the caption "СИНТЕТИЧНА ОБОРОТНА ВЕДОМОСТ от .. до ..".
ReportQuery SyntheticTurnoverQuery(const QDate& from, const QDate& to);
// "Select * from Analitica(:d1,:d2)" with the caption "ОБОРОТНА ВЕДОМОСТ от .. до ..".
ReportQuery AnalyticTurnoverQuery(const QDate& from, const QDate& to);

// ---------------------------------------------------------------- state of accounts

// What the ellipsis of an account of the state of accounts opens.
enum class AccountDetail { None, NoAnalytics, BudgetPartidas, Partidas };
AccountDetail AccountDetailOf(bool hasCode, int accState, const QString& sins);

extern const QString kNoAnalyticsText;  // "Тази сметка няма допълнителна аналитичност"

}  // namespace ledger
