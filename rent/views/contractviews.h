#pragma once
// What the ledger holds for one rent contract, read without a screen: the choice of its documents
// by condition, the texts by which operations name its partidas, its internal operations, the
// payments credited to its partidas and its monthly invoices. Everything here only reads, and
// every value is bound to the statement.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "foundation/data/globalrecords.h"
#include "ledger/ledgerreports.h"
#include "rent/register/partidatexts.h"

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}
namespace rtf {
class TemplateFiller;
}

namespace rentviews {

// ---------------------------------------------------------------- partida texts

using rentpart::MakePartRl;
using rentpart::PartidaTexts;
using rentpart::ReadPartRl;

// The global records PartRl[0] (the rent partida) and PartRl[1] (the interest partida) of the
// contract whose view opened last: texts 0..3 the four values, 4..6 the three forms.
TPART_RL ToRecord(const PartidaTexts& texts);
PartidaTexts FromRecord(const PartidaTexts& record);
PartidaTexts RentPartidaTexts();
PartidaTexts InterestPartidaTexts();

// ---------------------------------------------------------------- the contract

struct ContractHead {
    int id = 0;
    QString number;  // trimmed
    QDate date;      // DATE_OK
    int rentPartId = 0, interestPartId = 0;
    // "нд-15/2026/01.03.2026"
    QString numberAndDate() const;
};

extern const QString kContractLoadFailedText;  // "Грешка при зареждане на данни! Опитай отново"

// The contract when exactly one row has that id (tr started when it is not).
std::optional<ContractHead> ReadContract(fb::Transaction& tr, int contractId);
// Fills PartRl[0] and PartRl[1] from the contract's partidas.
void FillPartidaTexts(fb::Transaction& tr, const ContractHead& contract);

// ---------------------------------------------------------------- documents by condition

enum class Condition { None = -1, Paid = 0, Withheld = 1, Interest = 2 };

struct OperationsChoice {
    int contractId = 0;
    int custId = 0;  // the tenant: interest documents booked on another person stay out
    QDate from, to;
    bool selectedKinds = true;  // "Избран вид операции"; false: "Всички операции"
    Condition condition = Condition::Paid;
};

extern const QString kEndBeforeStartText;  // "Крайната дата е по-малка от началната"
extern const QString kNoConditionText;  // a kind of operations wanted and none ticked

// The contract's documents of the period (without their order) and the description heading the
// view. A period that ends before it starts or a missing condition is refused with RuleError.
ledger::ReportQuery BuildOperationsQuery(const OperationsChoice& choice);
// The documents in the order of their ids.
void LoadDocuments(fb::Transaction& tr, const ledger::ReportQuery& query, grid::RowModel& rows);
// "Операции по договор нд-15/2026/01.03.2026 от ..."
QString OperationsHeading(const ContractHead& contract, const QString& description);
// The lines of one document as the operations grid shows them, ordered by RID.
ledger::ReportQuery DocumentOperationsQuery(int orderId);

// ---------------------------------------------------------------- internal operations, payments

// The operations of internal documents dated in the period that debit or credit one of the six
// partida texts (the rent partida's three forms, then the interest partida's).
ledger::ReportQuery InternalOperationsQuery(const QDate& from, const QDate& to, const PartidaTexts& rent,
                                            const PartidaTexts& interest);
QString InternalOperationsHeading(const ContractHead& contract, const QDate& from, const QDate& to);
// The document of an internal operation.
ledger::ReportQuery InternalDocumentQuery(int orderId);

// The operations dated in the period that credit the rent partida, or the interest partida when
// the contract has one, with their documents.
ledger::ReportQuery PaymentsQuery(const QDate& from, const QDate& to, const PartidaTexts& rent,
                                  const PartidaTexts& interest);
QString PaymentsHeading(const ContractHead& contract, const QDate& from, const QDate& to);
// The statement and then each value on a line of its own ("NAME=value"), as "QryO.Txt" keeps them.
QStringList StatementRecord(const ledger::ReportQuery& query);
inline const QString kStatementFile = QStringLiteral("QryO.Txt");

// ---------------------------------------------------------------- monthly invoices

enum class InvoiceState { Unpaid = 0, Paid = 1, Both = 2 };
// The contract's monthly invoices in a state, issued in the period when one is given.
ledger::ReportQuery InvProQuery(int contractId, InvoiceState state,
                                std::optional<std::pair<QDate, QDate>> issued);

// ---------------------------------------------------------------- the report "RentEx.rtf"

inline const QString kRentExTemplate = QStringLiteral("RentEx.rtf");
inline const QString kRentExOutput = QStringLiteral("RentEx.Doc");
extern const QString kRentExMissingText;  // "Не намирам файл RentEx.Rtf"

// The report's variables and data sets: the documents (QryN) and, read again for each document the
// template reaches, its operations (QryO). `sheet` is the contract's text sheet.
void PrepareRentEx(rtf::TemplateFiller& filler, fb::Transaction& tr, const grid::RowModel& documents,
                   const QString& heading, const QStringList& sheet, const QDateTime& now);

// ---------------------------------------------------------------- grid prints

// The lines over a view's grid print: two empty lines, the title, the contract and the filter.
QStringList PrintHeaderLines(const QString& title, const ContractHead& contract, const QString& heading);

}  // namespace rentviews
