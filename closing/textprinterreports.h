#pragma once
// "Справки - ДОС": the three character-cell reports for text-mode printers (the state of the
// accounts, the BIN distribution, the accounting documents of a period). Each layout is a
// plain function of its rows; the readers take the rows in the caller's transaction.

#include <QDate>
#include <QString>
#include <utility>
#include <vector>

#include "foundation/viewers/cellreport.h"

namespace fb {
class Transaction;
}

namespace dosrep {

enum Report { AccountsState = 0, BinDistribution = 1, Documents = 2 };

struct AccountRow {
    QString ans, name;
    double debit = 0, kredit = 0, dts = 0, kts = 0, ndebit = 0, nkredit = 0, ndts = 0, nkts = 0;
};

struct BinRow {
    QString bin, parBin, name;
    double dt = 0, kt = 0, sd = 0, ndt = 0, nkt = 0, nsd = 0;
};

struct DocumentRow {
    QDate date;
    QString invoiceNum, osn, egn, bulstat, custName;
    double items = 0, dds = 0, total = 0;
};

// The chart of accounts with its figures, by synthetic account.
std::vector<AccountRow> ReadAccounts(fb::Transaction& tr);
// The rows of BINESDISTRIBUTE.
std::vector<BinRow> ReadBinDistribution(fb::Transaction& tr);
// The documents dated (DATE_O) in the period, both days whole.
std::vector<DocumentRow> ReadDocuments(fb::Transaction& tr, const QDate& from, const QDate& to);

// "СЧЕТОВОДНИ ОПЕРАЦИИ ОТ dd.mm.yyyy ДО dd.mm.yyyy".
QString DocumentsFilterText(const QDate& from, const QDate& to);

// The layouts (81, 81 and 73 columns) with the page length of the paper.
cellrep::Layout AccountsLayout(const QString& institution, const std::vector<AccountRow>& rows,
                               int pageLines);
cellrep::Layout BinLayout(const QString& institution, const std::vector<BinRow>& rows, int pageLines);
cellrep::Layout DocumentsLayout(const QString& institution, const QString& filterText,
                                const std::vector<DocumentRow>& rows, int pageLines);

// The pages each report offers to print at first (from, to); to 0: every page.
std::pair<int, int> PresetPrintRange(Report report);

}  // namespace dosrep
