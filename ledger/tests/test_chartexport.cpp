// The chart of accounts saved and printed as it shows: the sales-journal mark, the numbered
// bands under the titles, the sub-account without its padding.

#include <gtest/gtest.h>

#include <QDir>

#include "ledger/frmsmp.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/grid/gridview.h"
#include "tests/support/exportreader.h"
#include "tests/support/testsupport.h"

namespace {

using ledgertest::AddAccount;

class ChartExportTest : public ledgertest::LedgerDeskTest {};

TEST_F(ChartExportTest, EveryFormatAndThePrintKeepTheMarkTheBandsAndTheSubAccount) {
    // Account 503 gets an empty sub-account, and its row is expected to show an empty cell there,
    // not padding.
    AddAccount(*desk, {QStringLiteral("4511"), QStringLiteral("01"), 1, -1, 0, 0, 0, QStringLiteral("ДДС")});
    AddAccount(*desk, {QStringLiteral("503"), QString(), 2, -1, 0, 0, 0, QStringLiteral("Разплащателна")});
    // Only 4511 gets SELLREPORTEX set, which is what puts the "✓" in the second column of its row
    // and leaves 503's blank.
    desk->exec(QStringLiteral("update ANS set SELLREPORTEX = 1 where SINS = '4511'"));
    TfrmSmpF f;
    ASSERT_EQ(f.DBGridEh1->rows().rowCount(), 2);
    // Exporting writes the selected rows, so selecting all makes both accounts appear in every
    // file.
    f.DBGridEh1->selectAll();

    // The expected rows are the titles, then the numbered band, whose first two cells are empty
    // and the rest run 1 to 6, then one row per account.
    const std::vector<QStringList> expected = {
        {QStringLiteral("Хар."), QStringLiteral("Д.П."), QStringLiteral("С-ка"), QStringLiteral("Под с-ка"),
         QStringLiteral("Наименование"), QStringLiteral("Аналитично ниво"), QStringLiteral("Салдо ДТ"),
         QStringLiteral("Салдо КТ")},
        {QString(), QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
         QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")},
        {QStringLiteral("А"), QStringLiteral("✓"), QStringLiteral("4511"), QStringLiteral("01"),
         QStringLiteral("ДДС"), QString(), QStringLiteral("0.00"), QStringLiteral("0.00")},
        {QStringLiteral("А/П"), QString(), QStringLiteral("503"), QString(), QStringLiteral("Разплащателна"),
         QString(), QStringLiteral("0.00"), QStringLiteral("0.00")},
    };
    const QString dir = testsupport::scratchDir() + QStringLiteral("/chartexport");
    QDir().mkpath(dir);
    for (grid::ExportFormat format :
         {grid::ExportFormat::Text, grid::ExportFormat::Csv, grid::ExportFormat::Html,
          grid::ExportFormat::Rtf, grid::ExportFormat::Xlsx}) {
        // Each format gets its own extension, so the five exports are separate files in one
        // directory.
        const QString path = dir + QStringLiteral("/chart.") + grid::exportExtension(format);
        SCOPED_TRACE(path.toStdString());
        f.DBGridEh1->exportSelection(path, format);
        // ReadExport turns each file back into rows of strings, so every format must carry the
        // titles and the band as well as the data.
        EXPECT_EQ(testsupport::ReadExport(path, format), expected);
    }

    const auto printout = f.DBGridEh1->printout(f.DBGridEh1->printOptions());
    // The printout's rows start after the titles and the band, so only the two account rows are
    // compared.
    EXPECT_EQ(printout->rows, std::vector<QStringList>(expected.begin() + 2, expected.end()));
}

}  // namespace
