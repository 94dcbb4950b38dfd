// The windows of the monthly invoices worked as a user would: choosing the kinds and creating
// the invoices, ticking and certifying two invoices with their accounts and print dialogs.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "rent/invoice/frminvprnpkof.h"
#include "rent/invoice/frminvprodtf.h"
#include "rent/invoice/frmrentinvdlgf.h"
#include "rent/invoice/frmrentinvprof.h"
#include "rent/invoice/tests/invdesk.h"

using invtest::u;

namespace {

class InvoiceWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override { d = std::make_unique<invtest::InvDesk>(); }
    void TearDown() override { d.reset(); }
    ui::RecordingUi& rec() { return *d->ui; }
    std::unique_ptr<invtest::InvDesk> d;
};

void Tick(TfrmRentInvDlgF& f, int code) {
    for (int r = 0; r < f.lvKinds->rowCount(); ++r)
        if (f.lvKinds->item(r, 0)->data(Qt::UserRole).toInt() == code)
            f.lvKinds->item(r, 0)->setCheckState(Qt::Checked);
}

TEST_F(InvoiceWindowsTest, KindsDialogRefusesAndChooses) {
    const QDate today = sys::today();
    d->exec(u("update VIDNA set I%1 = '01.01.2026' where CODE = 7").arg(today.month()));
    QString kinds;
    QDate date;
    // Nothing ticked, then the invoiced kind 7: the viewer under "Внимание!" and no kinds.
    rec().dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmRentInvDlgF&>(dlg);
        EXPECT_EQ(f.month(), today.month());
        f.OkClick();
        EXPECT_EQ(rec().lastText(), rentinv::kNoKindTicked);
        f.InfoClick();
        Tick(f, 5);
        Tick(f, 7);
        f.OkClick();
        return f.result();
    });
    rec().dialogHandlers.push_back([&](QDialog&) { return 0; });  // "Информация"
    rec().dialogHandlers.push_back([&](QDialog&) { return 0; });  // "Внимание!"
    AskRentInvoiceKindsDialog(kinds, date);
    EXPECT_TRUE(kinds.isEmpty());
    EXPECT_FALSE(date.isValid());
    ASSERT_EQ(rec().shownDialogs.size(), 3);
    EXPECT_EQ(rec().shownDialogs[1], rentinv::kInfoCaption);
    EXPECT_EQ(rec().shownDialogs[2], rentinv::kAlreadyCaption);

    // "Маркирай всички" then the kind 8 closed to the employee is refused; kind 5 alone passes
    // once its month is closed.
    rec().dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmRentInvDlgF&>(dlg);
        f.MarkAllClick(true);
        EXPECT_EQ(f.cb1->text(), u("Отмаркирай всички"));
        f.OkClick();
        EXPECT_EQ(rec().lastText(), rentinv::kNoKindRights);
        f.MarkAllClick(false);
        Tick(f, 5);
        f.OkClick();
        EXPECT_EQ(rec().lastText(), rentinv::CloseNotCompleteText(u("5"), today.month()));
        EXPECT_TRUE(rec().lastText().contains(u("5 Наем"))) << rec().lastText().toStdString();
        EXPECT_NE(f.result(), QDialog::Accepted);
        d->exec(u("update VIDNA set M%1 = '01.01.2026' where CODE = 5").arg(today.month()));
        f.OkClick();
        return f.result();
    });
    AskRentInvoiceKindsDialog(kinds, date);
    EXPECT_EQ(kinds, u("5"));
    EXPECT_EQ(date, sys::today());
}

TEST_F(InvoiceWindowsTest, CreationRunOnASmallDesk) {
    const QDate today = sys::today();
    const int a = d->Contract(1), b = d->Contract(2), c = d->Contract(3);
    d->PostCloseDocument(a, 100, today, today.month(), today.year());
    d->PostCloseDocument(b, 60, today, today.month(), today.year());
    d->PostOnPartida(b, -60);  // paid: no invoice
    d->PostOnPartida(c, 40);   // debt without a close document: not listed
    rec().messages.clear();
    rec().dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmRentInvCreF&>(dlg);
        f.ToolButton3->trigger();
        EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 0);  // emptied after the run
        // A second press finds nothing left to bill.
        f.ToolButton3->trigger();
        return 0;
    });
    ShowRentInvoiceCreationWindow(u("5"), today);
    EXPECT_EQ(rec().texts(), (QStringList{rentinv::kCreated, rentinv::kNoContracts}));
    EXPECT_EQ(d->count(u("select count(*) from INVPRO")), 1);
    EXPECT_DOUBLE_EQ(
        d->scalar(u("select AMAUNT_TOTAL from INVPRO where DOGRENT_ID = :c"), {{u("c"), a}}).toDouble(), 120);
    EXPECT_EQ(d->count(u("select count(*) from VIDNA where I%1 is not null").arg(today.month())), 1);

    // Monthly invoices not enabled: refused, nothing written.
    InstitutionConfig.rIsDdsInMend = 0;
    rec().dialogHandlers.push_back([&](QDialog& dlg) {
        static_cast<TfrmRentInvCreF&>(dlg).ToolButton3->trigger();
        return 0;
    });
    ShowRentInvoiceCreationWindow(u("5"), today);
    EXPECT_EQ(rec().lastText(), rentinv::kNotEnabled);
    EXPECT_TRUE(d->Faults().isEmpty()) << d->Faults().join(u("\n")).toStdString();
}

TEST_F(InvoiceWindowsTest, TickAndCertifyTwoInvoices) {
    const QDate today = sys::today();
    const int contract = d->Contract(1);
    d->PostCloseDocument(contract, 100, today, today.month(), today.year());
    d->exec(u("insert into INVPRO (ID, NY, NM, DOGRENT_ID, INVNUM, INVDATE, OSN, AMAUNT_ITEMS, AMAUNT_DDS, "
              "AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, ISPAID, ISVALID, ISLIXINV, CUST_ID) select "
              "gen_id(GEN_INVPRO_ID, 1), 2026, 1, ID, :n, '31.01.2026', 'Наем', 40, 8, 48, 20, 40, 20, :p, "
              "1, 0, 3 "
              "from DOGRENT"),
            {{u("n"), u("0000000301")}, {u("p"), 0}});
    d->exec(u("insert into INVPRO (ID, NY, NM, DOGRENT_ID, INVNUM, INVDATE, OSN, AMAUNT_ITEMS, AMAUNT_DDS, "
              "AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, ISPAID, ISVALID, ISLIXINV, CUST_ID) select "
              "gen_id(GEN_INVPRO_ID, 1), 2026, 2, ID, :n, '28.02.2026', 'Наем', 60, 12, 72, 20, 60, 20, :p, "
              "1, 0, 3 "
              "from DOGRENT"),
            {{u("n"), u("0000000302")}, {u("p"), 0}});
    d->exec(u("insert into INVPRO (ID, NY, NM, DOGRENT_ID, INVNUM, INVDATE, OSN, AMAUNT_ITEMS, AMAUNT_DDS, "
              "AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, ISPAID, ISVALID, ISLIXINV, CUST_ID) select "
              "gen_id(GEN_INVPRO_ID, 1), 2026, 3, ID, :n, '31.03.2026', 'Наем', 70, 14, 84, 20, 70, 20, :p, "
              "1, 0, 3 "
              "from DOGRENT"),
            {{u("n"), u("0000000303")}, {u("p"), 1}});
    int accountsShown = 0, printShown = 0;
    rec().messages.clear();
    rec().dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmRentInvProF&>(dlg);
        EXPECT_EQ(f.rows().size(), 2u);  // unpaid only
        // Nothing ticked: the button does nothing and says nothing.
        f.CertifyClick();
        EXPECT_TRUE(rec().messages.isEmpty());
        f.ComboBox1->setCurrentIndex(2);  // paid and unpaid
        EXPECT_EQ(f.rows().size(), 3u);
        if (f.rows().size() != 3u)
            return 0;
        f.ToggleRow(2);  // paid: stays unticked
        EXPECT_FALSE(f.rows()[2].sel);
        f.ToggleRow(0);
        f.ToggleRow(1);
        f.SumTickedInvoices();
        EXPECT_EQ(f.edSum->text(), u("100.00"));
        EXPECT_EQ(f.edTotal->text(), u("120.00"));
        f.DBGridEh1->setCurrentRow(1);
        f.CertifyClick();
        // The list is read again: both paid now.
        EXPECT_EQ(f.rows().size(), 3u);
        for (const auto& r : f.rows()) EXPECT_EQ(r.isPaid, 1);
        return 0;
    });
    rec().dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmInvProDTF&>(dlg);
        ++accountsShown;
        EXPECT_EQ(f.edOsn->text(), u("Платена сума по док. 0000000302/28.02.2026 г."));
        // The first VAT account in order is 45114, which is refused.
        f.OkClick();
        EXPECT_EQ(rec().lastText(), u("Сметка 45114 не е предназначена за отчитане на ДДС на продажбите"));
        for (size_t i = 0; i < f.vatAccounts().size(); ++i)
            if (f.vatAccounts()[i].code == invtest::kVatSales)
                f.cbDds->setCurrentIndex(int(i));
        f.OkClick();
        return f.result();
    });
    rec().dialogHandlers.push_back([&](QDialog& dlg) {
        ++printShown;
        EXPECT_EQ(dlg.windowTitle(), u("Печат"));
        return 0;
    });
    ShowRentInvProCertificationWindow(contract);
    EXPECT_EQ(accountsShown, 1);
    EXPECT_EQ(printShown, 1);
    ASSERT_EQ(d->count(u("select count(*) from NORDERS where TYPE_O = 5")), 1);
    const int doc = d->scalar(u("select ORDER_ID from NORDERS where TYPE_O = 5")).toInt();
    EXPECT_EQ(d->count(u("select count(*) from INVPRO where ORDER_ID_P = :p"), {{u("p"), doc}}), 2);
    EXPECT_EQ(d->count(u("select count(*) from OPER where ORDER_ID = :p"), {{u("p"), doc}}), 3);
    EXPECT_TRUE(rec().lastText().startsWith(u("Осчетоводена е операция "))) << rec().lastText().toStdString();
    EXPECT_TRUE(d->Faults().isEmpty()) << d->Faults().join(u("\n")).toStdString();
}

// An invoice another desk paid between the tick and the press refuses the certification in
// its own words, not as the failure that invites pressing again; nothing is written.
TEST_F(InvoiceWindowsTest, AnInvoicePaidMeanwhileRefusesInItsOwnWords) {
    const QDate today = sys::today();
    const int contract = d->Contract(1);
    d->PostCloseDocument(contract, 100, today, today.month(), today.year());
    d->exec(
        u("insert into INVPRO (ID, NY, NM, DOGRENT_ID, INVNUM, INVDATE, OSN, AMAUNT_ITEMS, AMAUNT_DDS, "
          "AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, ISPAID, ISVALID, ISLIXINV, CUST_ID) select "
          "gen_id(GEN_INVPRO_ID, 1), 2026, 1, ID, '0000000301', '31.01.2026', 'Наем', 40, 8, 48, 20, 40, "
          "20, 0, 1, 0, 3 from DOGRENT"));
    rec().messages.clear();
    rec().dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmRentInvProF&>(dlg);
        EXPECT_EQ(f.rows().size(), 1u);
        if (f.rows().size() != 1u)
            return 0;
        f.ToggleRow(0);
        d->exec(u("update INVPRO set ISPAID = 1"));  // another desk's certification
        f.CertifyClick();
        EXPECT_EQ(rec().lastText(), invpro::kTaken.arg(u("0000000301")));
        EXPECT_EQ(rec().messages.last().caption, u("Внимание"));
        for (const QString& text : rec().texts()) EXPECT_FALSE(text.startsWith(invpro::kFailed));
        EXPECT_TRUE(f.rows().empty());  // the list is read again
        return 0;
    });
    rec().dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmInvProDTF&>(dlg);
        for (size_t i = 0; i < f.vatAccounts().size(); ++i)
            if (f.vatAccounts()[i].code == invtest::kVatSales)
                f.cbDds->setCurrentIndex(int(i));
        f.OkClick();
        return f.result();
    });
    ShowRentInvProCertificationWindow(contract);
    EXPECT_EQ(d->count(u("select count(*) from NORDERS where TYPE_O = 5")), 0);
    EXPECT_TRUE(d->Faults().isEmpty()) << d->Faults().join(u("\n")).toStdString();
}

}  // namespace
