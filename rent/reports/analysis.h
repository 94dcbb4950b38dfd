#pragma once
// The financial analysis of rent contracts: for every contract of the conditions the rent accrued
// over its whole term, the sum paid on its rent partida from its start until today and the
// remainder, and the document filled from them. Everything here only reads.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

#include "rent/reports/finreport.h"

namespace fb {
class Transaction;
}

namespace analysis {

// The conditions of a status (a line of finrep::StatusLines) and the ticked kinds, with their
// caption; RuleError with the dialog's warning when no kind is ticked or the user may not use
// one of them.
finrep::TRentReportConditions BuildConditions(int status, const std::vector<finrep::TKindLine>& ticked,
                                              const std::function<bool(int code)>& mayUse);

// The rent accrued over the contract's term (Dogrent and its annexes) at one thirtieth of the
// monthly rent a day; 0 for a contract not there or without a start or end date.
double AccruedRentOfContract(fb::Transaction& tr, int contractId, int diffDays);
// The sum credited to the partida (any of its three texts) by lines dated from..to, both included.
double PaidRentOfContract(fb::Transaction& tr, int partidaId, const QDate& from, const QDate& to);

// The fields of a row, in order: DOGRENT_ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, CUSTNAME,
// CUSTEGN, CUSTBULSTAT, DT, KT, SD, OBJID.
const QStringList& AnalysisFields();
// One row per contract of the conditions in the statement's order; `step` after each.
std::vector<QVariantList> BuildAnalysisRows(fb::Transaction& tr, const finrep::TRentReportConditions& c,
                                            const QDate& today, int diffDays,
                                            const std::function<void()>& step = {});

inline const QString kAnalysisTemplate = QStringLiteral("ReportAnalizeEx.rtf");
// "Справка за Финансов анализ по договори" into "ReportAnalizeEx.Doc" beside the template (the
// program's folder when empty), each row's object in c1 and c2; the warning and false when the
// template is missing.
bool PrintAnalysisReport(fb::Transaction& tr, const rentmail::TRows& rows, const QString& filterText,
                         const QString& folder = QString(), bool open = true);

}  // namespace analysis
