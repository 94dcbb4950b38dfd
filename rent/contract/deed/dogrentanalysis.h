#pragma once
// "Финансов анализ на договор ": a text report of the rent due over a contract's periods, the
// first terms and every annex, as the lines the text viewer shows. It only reads.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace fb {
class Transaction;
}

struct FinAnalysisContext {
    QString institution;  // the configuration's RInstitution and RAddress
    QString address;
    int diffDays = 0;  // the days counted between two equal dates (personal settings)
    QString employee;  // who made the report
    QDateTime now;
};

// The report's lines for the contract, read in tr (started when it is not); empty when the
// contract is not there.
QStringList DogRentFinAnalysisLines(fb::Transaction& tr, int contractId, const FinAnalysisContext& context);

// The context of this desk: the configuration, the personal settings, the logged-in employee.
FinAnalysisContext CurrentFinAnalysisContext();

// Shows the report of the contract in the text viewer; nothing for a contract not there.
void ShowDogRentFinAnalysis(int contractId);
