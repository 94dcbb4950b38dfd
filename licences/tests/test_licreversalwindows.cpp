// The licence-fee reversal windows as a newcomer works them: search, Enter on the list chooses,
// Enter in the reversal window reverses, and the answer is read.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/data/globalrecords.h"
#include "foundation/shell/modules.h"
#include "licences/frmlicreversal.h"
#include "licences/licencemodules.h"
#include "licences/licreversal.h"
#include "licences/tests/licfixture.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "tests/support/keyboard.h"

namespace {

class LicReversalWindows : public lictest::LicDeskTest {
  protected:
    // A payment of 30.00 of the shop fee dated `date`; its document.
    int payFee(QDate date, int kindDoc) {
        lic::TLicRows rows;
        addRow(rows, shopFee, lictest::LicPart::Fee, 30);
        const auto doc = pay(rows, kindDoc, kPayCash, date);
        EXPECT_TRUE(doc.has_value()) << rec->lastText().toStdString();
        rec->messages.clear();
        // 0 when the payment failed.
        return doc ? doc->orderId : 0;
    }
    // The next modal window, worked by `work`.
    template <class W>
    void whenShown(std::function<void(W&)> work) {
        // The handler checks that the modal is a W, works it, and answers Rejected whatever `work`
        // did.
        rec->dialogHandlers.push_back([work](QDialog& dlg) {
            W* w = dynamic_cast<W*>(&dlg);
            EXPECT_NE(w, nullptr) << dlg.metaObject()->className();
            if (w)
                work(*w);
            return int(QDialog::Rejected);
        });
    }
};

TEST_F(LicReversalWindows, AnInvoiceIsFoundAndAnnulledFromTheKeyboard) {
    const int order = payFee(QDate(WorkYear, sys::today().month(), 1), kDocInvoiceAndPko);
    const QString number =
        text(QStringLiteral("select INVNUM from INVOICES where ORDER_ID = :o"), {{"o", order}});
    TfrmGetDocLicF search;
    EXPECT_EQ(search.windowTitle(), QStringLiteral("Сторниране на документ"));
    EXPECT_EQ(search.lbTop->text(), lic::revtexts::kPickerTitle);
    bool shown = false;
    whenShown<TfrmInvAnLicF>([&](TfrmInvAnLicF& w) {
        shown = true;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Фактура"));
        EXPECT_EQ(w.edNumber->text(), number);
        // For an annulment the protocol button stays disabled.
        EXPECT_FALSE(w.btnProtocol->isEnabled());
        // Enter on the window reverses it once; a second press finds no lines.
        testsupport::typeIntoFields(w, {QString()});
        EXPECT_TRUE(w.posted.has_value()) << rec->lastText().toStdString();
        // The invoice's lines were already reversed, so the second press is refused with kNoLines.
        w.btnReverse->click();
        EXPECT_EQ(rec->lastText(), reversaltexts::kNoLines);
    });
    // The number and Enter search; Enter on the list chooses.
    testsupport::typeIntoFields(search, {number});
    ASSERT_EQ(search.Grid->rows().rowCount(), 1);
    // The label shows the person of the current row.
    EXPECT_TRUE(search.lbCurrent->text().startsWith(QStringLiteral("Лице: Дунав")))
        << search.lbCurrent->text().toStdString();
    // Enter on the list opens the reversal window handled above.
    testsupport::pressEnter();
    EXPECT_TRUE(shown);
    EXPECT_EQ(fee(shopFee, "NK"), 0.0);
    EXPECT_EQ(paidInLic(), 0.0);
    // Searched again, the annulled invoice is refused.
    search.btnSearch->click();
    search.btnChoose->click();
    EXPECT_EQ(rec->lastText(), reversaltexts::kAnnulled);
}

TEST_F(LicReversalWindows, AnInvoiceOfAnEarlierMonthGetsACreditNoteAndItsProtocol) {
    const int m = sys::today().month();
    payFee(QDate(WorkYear, m == 1 ? 2 : m - 1, 10), kDocInvoiceAndPko);
    TfrmGetDocLicF search;
    // The name fragment is in lower case while the person's name starts with "Дунав"; the search
    // still finds the one row.
    search.edName->insert(QStringLiteral("дун"));
    search.btnSearch->click();
    ASSERT_EQ(search.Grid->rows().rowCount(), 1);
    int printed = 0;
    whenShown<TfrmInvAnLicIzvF>([&](TfrmInvAnLicIzvF& w) {
        EXPECT_EQ(w.btnReverse->text(), QStringLiteral("Издай КТ Известие"));
        EXPECT_EQ(w.btnProtocol->text(), QStringLiteral("Издай протокол"));
        EXPECT_FALSE(w.btnProtocol->isEnabled());
        // The print is replaced so the test only records the row id it is handed.
        w.printProtocol = [&](int, int newRowId) { printed = newRowId; };
        // What the desk printed last must not stand as the credit note's person.
        TCust.RNAME = QStringLiteral("Предишен платец");
        TCust.Rcust_Id = 0;
        ClearIO();
        w.btnReverse->click();
        ASSERT_TRUE(w.posted.has_value()) << rec->lastText().toStdString();
        EXPECT_EQ(TCust.Rcust_Id, person);
        EXPECT_TRUE(TCust.RNAME.startsWith(QStringLiteral("Дунав"))) << TCust.RNAME.toStdString();
        EXPECT_EQ(TIO.RInstitution.trimmed(), InstitutionConfig.RInstitution.trimmed());
        EXPECT_EQ(w.edNumber->text(), QStringLiteral("0000000124"));
        // The protocol button becomes enabled only once the credit note is posted.
        EXPECT_TRUE(w.btnProtocol->isEnabled());
        w.btnProtocol->click();
    });
    search.btnChoose->click();
    // The row handed to the print is the credit note's, read back by its VIDDOCID of 22.
    EXPECT_EQ(printed, count(QStringLiteral("select ID from INVOICES where VIDDOCID = 22")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from INVOICES where VIDDOCID = 23")), 1);
    EXPECT_EQ(fee(shopFee, "NK"), 0.0);
}

TEST_F(LicReversalWindows, ACashOrderIsFoundAndAnnulled) {
    const int order = payFee(QDate(WorkYear, sys::today().month(), 1), kDocPkoOnly);
    const QString number =
        text(QStringLiteral("select trim(INVOICE_NUM) from NORDERS where ORDER_ID = :o"), {{"o", order}});
    TfrmGetDocPkoLicF search;
    EXPECT_EQ(search.windowTitle(), QStringLiteral("Търсене на документ"));
    EXPECT_EQ(search.lbTop->text(), lic::revtexts::kPkoPickerTitle);
    whenShown<TfrmPkoAnLicF>([&](TfrmPkoAnLicF& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Анулиране на ПКО"));
        testsupport::typeIntoFields(w, {QString()});
        EXPECT_TRUE(w.posted.has_value()) << rec->lastText().toStdString();
    });
    testsupport::typeIntoFields(search, {number});
    ASSERT_EQ(search.Grid->rows().rowCount(), 1);
    testsupport::pressEnter();
    EXPECT_TRUE(rec->lastText().endsWith(QStringLiteral("[ПКО N: S%1 ]").arg(number)))
        << rec->lastText().toStdString();
    EXPECT_EQ(fee(shopFee, "NK"), 0.0);
    // With no criterion every licence cash order is listed, its annulment too; both are refused.
    search.btnReset->click();
    search.btnSearch->click();
    // The two rows are the original order and its annulment. Both carry a star and are refused.
    ASSERT_EQ(search.Grid->rows().rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        search.Grid->setCurrentRow(row);
        search.btnChoose->click();
        EXPECT_EQ(rec->lastText(), reversaltexts::kAnnulled);
    }
}

// A licences database that cannot be reached refuses the press before anything is written.
TEST_F(LicReversalWindows, APressWithoutTheLicencesDatabaseWritesNothing) {
    const int order = payFee(QDate(WorkYear, sys::today().month(), 1), kDocPkoOnly);
    // The file is moved away as well, so the window cannot reach the licences database again.
    datam->IBDatabaselic.close();
    const QString away = licPath + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(licPath, away));
    // The window is built directly for the order, without going through the search.
    TfrmPkoAnLicF w(order);
    w.btnReverse->click();
    EXPECT_EQ(rec->lastText(), lic::revtexts::kLicDbUnreachable);
    EXPECT_FALSE(w.posted.has_value());
    // Only the payment's order exists, and the fee keeps the 30 it was paid.
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS")), 1);
    EXPECT_EQ(fee(shopFee, "NK"), 30.0);
    ASSERT_TRUE(QFile::rename(away, licPath));
}

// The menu's entry points open the two searches once the module is installed.
TEST_F(LicReversalWindows, TheEntryPointsOpenTheSearches) {
    // Installing the module sets the menu entry points called below.
    InstallLicenceModules();
    QStringList opened;
    // There is one handler for each of the two searches; each records the dialog's object name and
    // closes it.
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        opened << dlg.objectName();
        return int(QDialog::Rejected);
    });
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        opened << dlg.objectName();
        return int(QDialog::Rejected);
    });
    modules::ShowLicInvoiceStorno();
    modules::ShowLicPkoAnnulment();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("TfrmGetDocLicF"), QStringLiteral("TfrmGetDocPkoLicF")}));
    // These entry points are reset, so tests that run later in the same process do not find them
    // set.
    modules::ShowLicInvoiceStorno.reset();
    modules::ShowLicPkoAnnulment.reset();
    modules::ShowLicPayment.reset();
    modules::ShowLicTransfer.reset();
    modules::ShowLicSettings.reset();
    modules::ShowLicSettingsByKind.reset();
}

}  // namespace
