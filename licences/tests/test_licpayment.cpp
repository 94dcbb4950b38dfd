// The desk payment of licence fees: the fee rows, the checks, and the posting over the main and the
// licences databases (the document, the fees' paid amounts and the reports kept or lost together).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "cashdesk/tests/feefixture.h"
#include "foundation/base/rulerror.h"
#include "ledger/postingrun.h"
#include "ledger/tests/ledgercheck.h"
#include "licences/frmadddutiesf.h"
#include "licences/frminvlicf.h"
#include "licences/frmrowinvlicf.h"
#include "licences/licfees.h"
#include "licences/licpayment.h"
#include "licences/licsettings.h"
#include "licences/tests/licfixture.h"
#include "platform/fb/database.h"
#include "platform/fb/script.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"

namespace {

using lic::LicPart;
using lictest::kShop;
using lictest::kTaxi;

class LicPaymentTest : public lictest::LicDeskTest {};

// ---------------------------------------------------------------- rows and checks

TEST_F(LicPaymentTest, TheFeeRowIsRefusedInOrder) {
    // Tests LicRowRefusal case by case: every case changes one input from the shop fee and its
    // settings and expects either one refusal text or an empty string for a row that passes.
    TLicSettings s = settingsOf(shopFee);
    lic::LicFee f = feeOf(shopFee);
    // The fixture's shop fee owes 100 and 10 of interest, and the amount limits in the cases below
    // come from these two figures.
    EXPECT_EQ(f.sumaToPay, 100.0);
    EXPECT_EQ(f.sumaLix, 10.0);
    // The basis is built from the work year, the fee's document number and date, and its kind
    // name. The interest basis differs only in its first word.
    EXPECT_EQ(
        lic::LicRowBasis(f, LicPart::Fee),
        QStringLiteral("Год. такса за %1 г.по док Р-11/01.02.2025 Разрешение за търговия").arg(WorkYear));
    EXPECT_EQ(lic::LicRowBasis(f, LicPart::Interest),
              QStringLiteral("Лихва за %1 г.по док Р-11/01.02.2025 Разрешение за търговия").arg(WorkYear));
    // Each altered copy breaks one condition: settings per kind with a fee whose kind is -1, and
    // settings with no interest account.
    TLicSettings perKind = s;
    perKind.multiple_lic_acc = 1;
    lic::LicFee noKind = f;
    noKind.kindDoc = -1;
    TLicSettings noAccounts = s;
    noAccounts.AccByLix = 0;
    struct Case {
        const char* name;
        TLicSettings settings;
        lic::LicFee fee;
        LicPart part;
        double amount, taken;
        QString refusal;
    };
    // Worked limits: the fee allows 100, so 100.01 is refused. With 50 already taken by the
    // document, 50 is left, so 50.01 is refused and 50 passes. The first case pays 200, which is
    // also above the fee, yet expects kNoKind, so the kind is checked before the amount. A
    // negative amount passes here and is refused only at document level.
    const Case cases[] = {
        {"a fee without a kind, settings per kind", perKind, noKind, LicPart::Fee, 200, 0,
         lic::texts::kNoKind},
        {"nothing to pay", s, f, LicPart::Fee, 0, 0, lic::texts::kNoAmount},
        {"above the fee", s, f, LicPart::Fee, 100.01, 0, lic::texts::kAboveFee},
        {"above what the document leaves of the fee", s, f, LicPart::Fee, 50.01, 50, lic::texts::kAboveFee},
        {"above the interest", s, f, LicPart::Interest, 10.01, 0, lic::texts::kAboveInterest},
        {"no accounts", noAccounts, f, LicPart::Fee, 10, 0, lic::texts::kNoAccounts},
        {"the whole fee", s, f, LicPart::Fee, 100, 0, QString()},
        {"the rest of the fee", s, f, LicPart::Fee, 50, 50, QString()},
        {"a negative amount passes the row", s, f, LicPart::Fee, -5, 0, QString()},
    };
    // SCOPED_TRACE puts the case name on any failure inside this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lic::LicRowRefusal(c.settings, c.fee, c.part, c.amount, c.taken), c.refusal);
    }
    // With HasLicDds unset, the VAT question is asked only when the flag is true. Setting
    // HasLicDds to 1 stops the question even then.
    EXPECT_TRUE(lic::LicRowAsksVat(s, true));
    EXPECT_FALSE(lic::LicRowAsksVat(s, false));
    s.HasLicDds = 1;
    EXPECT_FALSE(lic::LicRowAsksVat(s, true));
}

// Tests LicPaymentRefusal on the whole document. It then tests TLicPosting's own account checks
// and the closed-month check made while posting, which must leave both databases as they were.
TEST_F(LicPaymentTest, TheDocumentIsRefusedInOrderAndWritesNothing) {
    lic::TLicRows rows;
    addRow(rows, shopFee, LicPart::Fee, 10);
    // Three row sets: a valid row of 10, a row of -5 that passed the row check above, and no rows
    // at all.
    lic::TLicRows negative;
    addRow(negative, shopFee, LicPart::Fee, -5);
    const lic::TLicRows none;
    struct Case {
        const char* name;
        std::function<void(lic::TLicPaymentInput&)> change;
        const lic::TLicRows* rows;
        QString refusal;
    };
    // Each case changes one field of the valid input() and expects its refusal. "1.2.2026" is
    // refused as not dd.MM.yyyy. The year refusals append the typed date, or the work year's first
    // or last day, to the text.
    const Case cases[] = {
        {"no person", [](auto& in) { in.custId = 0; }, &rows, feetexts::kChoosePerson},
        {"no payment kind", [](auto& in) { in.cash = in.bank = false; }, &rows, feetexts::kChoosePayment},
        {"no rows", [](auto&) {}, &none, feetexts::kNoRows},
        {"a negative sum", [](auto&) {}, &negative, feetexts::kNegativeSum},
        {"not a date", [](auto& in) { in.dateText = QStringLiteral("1.2.2026"); }, &rows,
         lic::texts::kBadInvoiceDate},
        {"before 2000", [](auto& in) { in.dateText = QStringLiteral("31.12.1999"); }, &rows,
         feetexts::kDateBefore2000 + QStringLiteral("31.12.1999")},
        {"before the year", [](auto& in) { in.dateText = QStringLiteral("31.12.%1").arg(WorkYear - 1); },
         &rows, feetexts::kDateBeforeYear + WorkYearFirstDay.toString(QStringLiteral("dd.MM.yyyy"))},
        {"after the year", [](auto& in) { in.dateText = QStringLiteral("01.01.%1").arg(WorkYear + 1); },
         &rows, feetexts::kDateAfterYear + WorkYearLastDay.toString(QStringLiteral("dd.MM.yyyy"))},
        {"accepted", [](auto&) {}, &rows, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh input() for every case, so one case's change does not carry into the next.
        lic::TLicPaymentInput in = input();
        c.change(in);
        EXPECT_EQ(lic::LicPaymentRefusal(in, *c.rows), c.refusal);
    }
    // The accounts and the person checked after the accounts dialog.
    lic::TLicPaymentInput in = input();
    // Asserted so that the refusals that follow come from TLicPosting and not from the input
    // check.
    ASSERT_EQ(lic::LicPaymentRefusal(in, rows), QString());
    // A debit account code of 0 is refused when the posting is constructed, before anything is
    // prepared or written.
    TDTRec noDebit = accounts(kDocInvoiceAndPko);
    noDebit.DtCode = 0;
    EXPECT_EQ(lic::TLicPosting(in, rows.rows(), noDebit, 20, &datam->IBDatabaselic).Refusal(),
              feetexts::kNoDebit);
    // The row is taxable (last argument true), so a missing VAT account code (0) is refused with
    // kNoVatAccount.
    lic::TLicRows taxable;
    addRow(taxable, shopFee, LicPart::Fee, 10, QString(), true);
    TDTRec noVat = accounts(kDocInvoiceAndPko);
    noVat.DdsCode = 0;
    EXPECT_EQ(lic::TLicPosting(in, taxable.rows(), noVat, 20, &datam->IBDatabaselic).Refusal(),
              feetexts::kNoVatAccount);
    // The closed month: the posting's own test, nothing written.
    closeMonth(sys::today().month());
    rec->messages.clear();
    EXPECT_FALSE(pay(rows, kDocInvoiceAndPko).has_value());
    EXPECT_EQ(rec->lastText(), ledger::kClosedMonthText);
    expectUntouched();
}

// ---------------------------------------------------------------- the posting

TEST_F(LicPaymentTest, AnInvoiceWithAFeeAndAnInterestRowIsPostedWithItsReportInOneCommit) {
    // A fee row of 40 and an interest row of 4 in one document give totals of 44 on the order and
    // on the invoice.
    lic::TLicRows rows;
    addRow(rows, shopFee, LicPart::Fee, 40);
    addRow(rows, shopFee, LicPart::Interest, 4);
    const auto doc = pay(rows, kDocInvoiceAndPko);
    ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
    // The posted message carries the invoice number and date, the document's month, and the number
    // the fixture expects.
    EXPECT_EQ(rec->messages.last().text,
              lic::texts::kPosted.arg(QString::number(doc->refNum) + QStringLiteral("/") + input().dateText,
                                      QString::number(doc->month), number));
    // One cash order for the whole document: TYPE_O 5, registered on the shop fee, total 44 = 40 +
    // 4.
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS where ARTICLEID = 3 and REGTYPE = 2 and "
                                   "REGID = :f and TYPE_O = 5 and AMAUNT_TOTAL = 44"),
                    {{QStringLiteral("f"), shopFee}}),
              1);
    // An invoice with its order gets a reference starting with "F". The cash-order-only case in
    // the next test expects "P".
    EXPECT_TRUE(text(QStringLiteral("select REF from NORDERS")).startsWith(QStringLiteral("F")));
    EXPECT_EQ(text(QStringLiteral("select INVOICE_NUM from NORDERS")).trimmed(), number);
    // The two rows credit different accounts for the same fee: 40 to the fee account, 4 to the
    // interest account.
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where KTPARTY_ID = :f and KTCODEANS = :a and "
                                   "NVALUE = 40"),
                    {{QStringLiteral("f"), shopFee}, {QStringLiteral("a"), fees}}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where KTPARTY_ID = :f and KTCODEANS = :a and "
                                   "NVALUE = 4"),
                    {{QStringLiteral("f"), shopFee}, {QStringLiteral("a"), lixAcc}}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPERM")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from INVOICES where MASTERDEAL = 3 and VIDDOCID = 20 and "
                                   "AMOUNT_TOTAL = 44")),
              1);
    // NK and NLK hold what was paid. NS and NLS are paid less due: 40 - 100 = -60 and 4 - 10 = -6.
    EXPECT_EQ(fee(shopFee, "NK"), 40.0);
    EXPECT_EQ(fee(shopFee, "NS"), -60.0);
    EXPECT_EQ(fee(shopFee, "NLK"), 4.0);
    EXPECT_EQ(fee(shopFee, "NLS"), -6.0);
    // One report for the fee, none for the interest.
    EXPECT_EQ(paiments(), 1);
    EXPECT_EQ(paiments(QStringLiteral("DOCID = 11 and PAIDSUMA = 40 and NY = %1 and MY = %1").arg(WorkYear)),
              1);
    expectLedgerWhole();
}

TEST_F(LicPaymentTest, ACashOrderAloneATaxableDocumentTwoKindsAndALongBasis) {
    // Settings per kind: each fee's rows credit its kind's accounts and each fee is raised.
    exec(QStringLiteral("update CFGLIC set MULTIPLE_LIC_ACC = 1"));
    exec(QStringLiteral(
             "insert into CFGLICEX (ID, KINDDOC, NAME, ACCBYLIC, ACCBYLIX, HASLICDDS) values (1, 1, "
             "'Търговия', :f, :x, 1)"),
         {{QStringLiteral("f"), fees}, {QStringLiteral("x"), lixAcc}});
    exec(QStringLiteral(
             "insert into CFGLICEX (ID, KINDDOC, NAME, ACCBYLIC, ACCBYLIX) values (2, 2, 'Такси', :f, "
             ":x)"),
         {{QStringLiteral("f"), taxiFees}, {QStringLiteral("x"), taxiLix}});

    struct Case {
        const char* name;
        int kindDoc;
        bool vat;
        bool longBasis;
    };
    const Case cases[] = {
        {"a cash order alone", kDocPkoOnly, false, false},
        {"a taxable invoice", kDocInvoiceAndPko, true, false},
        {"a long basis", kDocInvoiceAndPko, false, true},
    };
    // Running totals, because the fees' paid amounts and the report count build up across the
    // cases.
    double shopPaid = 0, taxiPaid = 0;
    int reports = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Invoices are deleted each round so the 0-or-1 invoice count below checks this case
        // alone.
        exec(QStringLiteral("delete from INVOICES"));
        const int before = count(QStringLiteral("select count(*) from NORDERS"));
        lic::TLicRows rows;
        // An 80-character basis is long enough to add a text line to the document.
        const QString basis = c.longBasis ? QString(80, QChar(u'я')) : QString();
        addRow(rows, shopFee, LicPart::Fee, 10, basis, c.vat);
        addRow(rows, taxiFee, LicPart::Fee, 5);
        const auto doc = pay(rows, c.kindDoc);
        ASSERT_TRUE(doc.has_value()) << rec->lastText().toStdString();
        shopPaid += 10;
        taxiPaid += 5;
        reports += 2;
        // Each payment adds exactly one order however many rows it has.
        EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS")), before + 1);
        const testsupport::Params order{{QStringLiteral("o"), doc->orderId}};
        // count() reads the order's REGID as a number. It equals the taxi fee, the fee of the
        // document's last row.
        EXPECT_EQ(count(QStringLiteral("select REGID from NORDERS where ORDER_ID = :o"), order), taxiFee);
        EXPECT_EQ(count(QStringLiteral("select count(*) from INVOICES")), c.kindDoc == kDocPkoOnly ? 0 : 1);
        if (c.kindDoc == kDocPkoOnly) {
            // A cash order alone has TYPE_O 1, takes the document number as PKO_NUM and gets a
            // reference starting with "P".
            EXPECT_EQ(count(QStringLiteral("select TYPE_O from NORDERS where ORDER_ID = :o"), order), 1);
            EXPECT_EQ(
                text(QStringLiteral("select PKO_NUM from NORDERS where ORDER_ID = :o"), order).trimmed(),
                number);
            EXPECT_TRUE(text(QStringLiteral("select REF from NORDERS where ORDER_ID = :o"), order)
                            .startsWith(QStringLiteral("P")));
        }
        // Only the taxable shop row of 10 brings VAT, 2 on the order. Non-taxable documents show
        // 0.
        EXPECT_EQ(num(QStringLiteral("select AMAUNT_DDS from NORDERS where ORDER_ID = :o"), order),
                  c.vat ? 2.0 : 0.0);
        // The taxi row credits the taxi kind's own fee account, as set in CFGLICEX, not the
        // general one.
        EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where ORDER_ID = :o and KTCODEANS = :a and "
                                       "KTPARTY_ID = :f and NVALUE = 5"),
                        {{QStringLiteral("o"), doc->orderId},
                         {QStringLiteral("a"), taxiFees},
                         {QStringLiteral("f"), taxiFee}}),
                  1);
        // The text line of a long basis names no fee and pays nothing.
        EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where ORDER_ID = :o and KTPARTY_ID = 0 and "
                                       "NVALUE = 0"),
                        order),
                  c.longBasis ? 1 : 0);
        EXPECT_EQ(fee(shopFee, "NK"), shopPaid);
        EXPECT_EQ(fee(taxiFee, "NK"), taxiPaid);
        // The taxi fee owes 60, so its balance is what has been paid less 60.
        EXPECT_EQ(fee(taxiFee, "NS"), taxiPaid - 60);
        // Two reports per payment, one per fee row. None has a paid sum of 0, so the text line of
        // a long basis writes no report.
        EXPECT_EQ(paiments(), reports);
        EXPECT_EQ(paiments(QStringLiteral("PAIDSUMA = 0")), 0);
    }
    expectLedgerWhole();
}

// Another desk paid the fee since the row was composed: the ceiling is tested again on the fee
// read under a lock, and nothing is written in either database.
TEST_F(LicPaymentTest, TheLastPartPaidMeanwhileIsRefusedAndWritesNothing) {
    // Both row sets were composed while the whole 100 was still due. The first payment takes all
    // of it before the second is posted.
    lic::TLicRows first, second;
    addRow(first, shopFee, LicPart::Fee, 100);
    addRow(second, shopFee, LicPart::Fee, 100);
    ASSERT_TRUE(pay(first, kDocInvoiceAndPko).has_value());
    const int orders = count(QStringLiteral("select count(*) from NORDERS"));
    rec->messages.clear();
    EXPECT_FALSE(pay(second, kDocInvoiceAndPko).has_value());
    // Told which fee, as read under the lock: nothing of it is left to pay.
    EXPECT_EQ(rec->lastText(),
              lic::texts::kFeePaidElsewhere.arg(QString::number(WorkYear), QStringLiteral("Р-11/01.02.2025"),
                                                FormatSum(0)));
    // No new order, the paid amount stays 100 and the report count stays 1.
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS")), orders);
    EXPECT_EQ(fee(shopFee, "NK"), 100.0);
    EXPECT_EQ(paiments(), 1);
    expectLedgerWhole();
}

// A failure on the licences side leaves no local document; a licences database out of reach
// refuses the payment before anything is written.
TEST_F(LicPaymentTest, TheLicencesSideFailingOrOutOfReachLeavesNothing) {
    lic::TLicRows rows;
    addRow(rows, shopFee, LicPart::Fee, 30);
    {
        // A trigger on the licences PAIMENTS table raises an exception on every insert, so the
        // licences-side write of the posting fails.
        fb::ScriptRunner(datam->IBDatabaselic)
            .run(QStringLiteral(
                "CREATE EXCEPTION E_NO_PAY 'refused';\n"
                "SET TERM ^ ;\n"
                "CREATE TRIGGER BI_PAY_REFUSE FOR PAIMENTS ACTIVE BEFORE INSERT POSITION 5 AS\n"
                "BEGIN EXCEPTION E_NO_PAY; END^\n"
                "SET TERM ; ^\n"));
    }
    rec->messages.clear();
    EXPECT_FALSE(pay(rows, kDocInvoiceAndPko).has_value());
    // Apart from the untouched data, the main database's write transaction must not be left open
    // after the failure.
    EXPECT_TRUE(rec->lastText().startsWith(lic::texts::kPostingFailed)) << rec->lastText().toStdString();
    expectUntouched();
    EXPECT_FALSE(datam->trWrite.isActive());

    // Out of reach (its file gone) the payment is refused, named; once it is back the next press
    // connects it again by itself.
    datam->IBDatabaselic.close();
    const QString away = licPath + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(licPath, away));
    rec->messages.clear();
    EXPECT_FALSE(pay(rows, kDocInvoiceAndPko).has_value());
    EXPECT_EQ(rec->lastText(), lic::texts::kLicDbUnreachable);
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS")), 0);
    // The trigger is dropped through a separate connection, because datam's licences connection is
    // still closed.
    ASSERT_TRUE(QFile::rename(away, licPath));
    {
        fb::Database lic;
        lic.open(testsupport::connectParams(licPath));
        fb::ScriptRunner(lic).run(QStringLiteral("DROP TRIGGER BI_PAY_REFUSE;\n"));
    }
    rec->messages.clear();
    // This payment succeeds only if pay() reconnects the licences database itself, as the
    // isConnected check confirms.
    EXPECT_TRUE(pay(rows, kDocInvoiceAndPko).has_value()) << rec->lastText().toStdString();
    EXPECT_TRUE(datam->IBDatabaselic.isConnected());
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS")), 1);
    EXPECT_EQ(paiments(), 1);
}

// ---------------------------------------------------------------- the fee list

// The row dialog as the cashier works it: a tick chooses the fee, the amount is what is still due
// less what the document already takes, Enter confirms, and the row is left in Ttemp.
TEST_F(LicPaymentTest, TheRowDialogComposesTheRowOfTheTickedFee) {
    // The document already takes 30 of the shop fee, so the dialog offers 100 - 30 = 70.
    lic::TLicRows document;
    addRow(document, shopFee, LicPart::Fee, 30);
    TfrmRowInvLicF dlg(person, &document);
    dlg.show();
    // Two rows in the person's fee grid. Before a tick, neither the amount nor OK can be used.
    ASSERT_EQ(dlg.Grid->rows().rowCount(), 2);
    EXPECT_FALSE(dlg.btnOk->isEnabled());
    EXPECT_FALSE(dlg.edtSum->isEnabled());
    // The tick shows "Да" in column 2 and locks the grid. The amount is filled with what remains
    // and the basis is filled for the fee part.
    dlg.Tick(0, LicPart::Fee);
    EXPECT_EQ(dlg.Grid->rows().text(0, 2), QStringLiteral("Да"));
    EXPECT_EQ(dlg.Grid->rows().text(0, 5), QString());
    EXPECT_FALSE(dlg.Grid->isEnabled());
    EXPECT_TRUE(dlg.btnOk->isEnabled());
    EXPECT_EQ(dlg.edtSum->text(), QStringLiteral("70.00"));
    EXPECT_EQ(dlg.edtOsn->text(), lic::LicRowBasis(feeOf(shopFee), LicPart::Fee));
    // A second tick is refused until "Отмаркирай".
    dlg.Tick(1, LicPart::Fee);
    EXPECT_EQ(dlg.ChosenId, shopFee);
    // 70.01 is above the 70 left, so OK is refused with kAboveFee and the dialog stays open.
    dlg.edtSum->setText(QStringLiteral("70.01"));
    dlg.OkClick();
    EXPECT_EQ(rec->lastText(), lic::texts::kAboveFee);
    EXPECT_TRUE(dlg.isVisible());
    // Unmark unlocks the grid, disables OK and clears the amount.
    dlg.Unmark();
    EXPECT_TRUE(dlg.Grid->isEnabled());
    EXPECT_FALSE(dlg.btnOk->isEnabled());
    EXPECT_TRUE(dlg.edtSum->text().isEmpty());
    dlg.Tick(0, LicPart::Interest);
    EXPECT_EQ(dlg.Part, LicPart::Interest);
    // A decimal comma is accepted: "7,5" is read as 7.5. Enter in the amount field confirms like
    // OK.
    dlg.edtSum->setText(QStringLiteral("7,5"));
    QTest::keyClick(dlg.edtSum, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The interest row is left in Ttemp with the interest account, 7.5, the licence subject and no
    // VAT.
    EXPECT_EQ(Ttemp.CodeAns, lixAcc);
    EXPECT_EQ(Ttemp.Value, 7.5);
    EXPECT_EQ(Ttemp.Article_id, lic::kLicSubject);
    EXPECT_EQ(dlg.VatFlag, 0);
}

// A fee counts as paid after even 1 of interest, and RemoveLicFee refuses it with kPaidFee.
TEST_F(LicPaymentTest, APaidFeeIsNotRemovedAndAnUnpaidOneIs) {
    lic::TLicRows rows;
    addRow(rows, shopFee, LicPart::Interest, 1);
    ASSERT_TRUE(pay(rows, kDocInvoiceAndPko).has_value());
    try {
        lic::RemoveLicFee(datam->db, shopFee);
        ADD_FAILURE() << "a paid fee removed";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), lic::feetexts::kPaidFee);
    }
    // A fee a document names is kept also when its paid amounts were set back by hand.
    exec(QStringLiteral("update LICREG set NK = 0, NLK = 0 where ID = :id"),
         {{QStringLiteral("id"), shopFee}});
    EXPECT_THROW(lic::RemoveLicFee(datam->db, shopFee), RuleError);
    EXPECT_EQ(count(QStringLiteral("select count(*) from LICREG")), 2);
    // The taxi fee was never paid or named by a document, so it is removed.
    lic::RemoveLicFee(datam->db, taxiFee);
    EXPECT_EQ(count(QStringLiteral("select count(*) from LICREG")), 1);
}

// Saves of a fee edit after 40 was paid: NK stays 40 and the balances are recalculated from the
// new amounts.
TEST_F(LicPaymentTest, TheFeeEditKeepsWhatWasPaid) {
    lic::TLicRows rows;
    addRow(rows, shopFee, LicPart::Fee, 40);
    ASSERT_TRUE(pay(rows, kDocInvoiceAndPko).has_value());
    struct Case {
        const char* name;
        double toPay, lix;
        int questions;
        double ns, nls;
    };
    // Worked balances: NS = 40 - 150 = -110. A fee of 30, below the 40 paid, asks one question and
    // leaves NS at 0, not 10. NLS is minus the interest, since none was paid.
    const Case cases[] = {
        {"a higher fee", 150, 10, 0, -110, -10},
        {"a fee below what was paid", 30, 10, 1, 0, -10},
        {"no interest", 150, 0, 0, -110, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloaded each round, so each edit starts from the previous save.
        lic::LicFeeEdit e = lic::LoadLicFeeEdit(datam->db, shopFee);
        EXPECT_EQ(e.nk, 40.0);
        e.toPay = c.toPay;
        e.lix = c.lix;
        EXPECT_EQ(lic::LicFeeEditQuestions(e).size(), c.questions);
        lic::SaveLicFeeEdit(datam->db, e);
        EXPECT_EQ(fee(shopFee, "SUMATOPAY"), c.toPay);
        EXPECT_EQ(fee(shopFee, "NK"), 40.0);
        EXPECT_EQ(fee(shopFee, "NS"), c.ns);
        EXPECT_EQ(fee(shopFee, "NLS"), c.nls);
    }
    // Paid meanwhile at another desk: the balances shown are stale and nothing is written.
    lic::LicFeeEdit stale = lic::LoadLicFeeEdit(datam->db, shopFee);
    exec(QStringLiteral("update LICREG set NK = 45 where ID = :id"), {{QStringLiteral("id"), shopFee}});
    stale.toPay = 500;
    EXPECT_THROW(lic::SaveLicFeeEdit(datam->db, stale), RuleError);
    EXPECT_EQ(fee(shopFee, "SUMATOPAY"), 150.0);
}

TEST_F(LicPaymentTest, TheReportOfLicencePaymentsHasItsLines) {
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    // A fixed time, so the footer line can be compared exactly.
    const QDateTime now(QDate(2026, 3, 4), QTime(9, 5));
    EXPECT_TRUE(lic::LicPaymentsOfPerson(tr, person, now).isEmpty());
    tr.commit();
    // One document paying both fees (the shop fee first), one paying the shop fee alone.
    lic::TLicRows both, one;
    addRow(both, shopFee, LicPart::Fee, 10);
    addRow(both, taxiFee, LicPart::Fee, 5);
    ASSERT_TRUE(pay(both, kDocInvoiceAndPko).has_value());
    addRow(one, shopFee, LicPart::Fee, 1.5);
    ASSERT_TRUE(pay(one, kDocPkoOnly).has_value());
    tr.start();
    const QStringList shop =
        lic::LicPaymentsOfFee(tr, shopFee, QStringLiteral("Р-11 "), QStringLiteral("01.02.2025"), now);
    const QStringList all = lic::LicPaymentsOfPerson(tr, person, now);
    tr.commit();
    // Every document with a row of the fee, also the one whose last row paid another fee.
    ASSERT_EQ(shop.size(), 13);
    EXPECT_EQ(shop[0], QString());
    EXPECT_EQ(shop[1], InstitutionHeader);
    EXPECT_EQ(shop[2],
              QStringLiteral("Справка за платени суми по годишни такси по документ Р-11/01.02.2025"));
    EXPECT_EQ(shop[4],
              QStringLiteral(
                  "Дата       Док.N:     Референция Егн/Дном   Лице                      Сума         ДДС  "
                  "        Общо         Основание...                             "));
    EXPECT_EQ(shop[5], QString(140, QLatin1Char('-')));
    const QString date = QDate(WorkYear, sys::today().month(), 1).toString(QStringLiteral("dd.MM.yyyy"));
    // Each document line starts with the input()'s date, the first day of the current month in the
    // work year.
    EXPECT_TRUE(shop[6].startsWith(date + QLatin1Char(' ')));
    // The name field is 26 wide and starts after four columns of 11 (date, number, reference, tax
    // number).
    EXPECT_EQ(shop[6].mid(11 * 4, 26), QStringLiteral("Дунав  ЕООД               "));
    const QString s15 = QStringLiteral("       15.00"), s0 = QStringLiteral("        0.00");
    const QString s1 = QStringLiteral("        1.50"), s16 = QStringLiteral("       16.50");
    const QChar sp = QLatin1Char(' ');
    // The line shows the whole document's sums, 15.00 = 10 + 5, not the shop part alone. Amounts
    // are 12 wide, each followed by a space.
    EXPECT_EQ(shop[6].mid(11 * 4 + 26, 39), s15 + sp + s0 + sp + s15 + sp);
    EXPECT_EQ(shop[7].mid(11 * 4 + 26, 39), s1 + sp + s0 + sp + s1 + sp);
    EXPECT_EQ(shop[6].size(), 150);
    EXPECT_EQ(shop[8], QString(140, QLatin1Char('-')));
    // The total line aligns "ОБЩО:" to the name column: 15.00 + 1.50 = 16.50, with no VAT.
    EXPECT_EQ(shop[9], QString(44, QLatin1Char(' ')) + QStringLiteral("ОБЩО:                     ") + s16 +
                           sp + s0 + sp + s16 + sp + QString(41, QLatin1Char(' ')));
    EXPECT_EQ(shop[10], QStringLiteral("Справката изготвена на: 04.03.2026 [09:05]"));
    EXPECT_EQ(shop[12], QStringLiteral("Изготвил справката:..................... "));
    // The person's report has the same 13 lines, and its title carries the report time.
    EXPECT_EQ(all.size(), 13);
    EXPECT_EQ(all[2],
              QStringLiteral("Справка за платени суми по годишни такси към 04.03.2026 [09:05] от лице"));
}

// The person search binds what is typed, and opens the payment only of a person with fees while
// the accounts of the one set are given.
TEST_F(LicPaymentTest, ThePersonSearchFindsByBoundCriteriaAndOpensAPersonWithFees) {
    // A second person whose name has an apostrophe. The fees are set up for the main person only,
    // as the kNoFees check below confirms.
    const int other = addPerson(QStringLiteral("О'Нийл"), QStringLiteral("7001010001"), QString(), 1);
    TfrmFindLicF f;
    int opened = 0;
    f.openPayment = [&opened](int custId) { opened = custId; };
    f.SearchClick();
    EXPECT_EQ(rec->lastText(), lictexts::kNoCriterion);
    struct Case {
        const char* name;
        QString egn, bulstat, text;
        int rows;
    };
    // The apostrophe is matched as an ordinary letter, and the name is matched in any case. Filled
    // criteria are combined, so a match on two of three gives no rows.
    const Case cases[] = {
        {"a quote in the name is a letter", {}, {}, QStringLiteral("о'ний"), 1},
        {"the name in any case", {}, {}, QStringLiteral("дУНАВ"), 1},
        {"the tax number", feetest::kEgn, {}, {}, 1},
        {"all three must hold", feetest::kEgn, QStringLiteral("115012340"), QStringLiteral("нийл"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // AgainClick clears the previous search before each case.
        f.AgainClick();
        f.edtEgn->setText(c.egn);
        f.edtBulstat->setText(c.bulstat);
        f.edtName->setText(c.text);
        f.SearchClick();
        EXPECT_EQ(f.Grid->rows().rowCount(), c.rows);
    }
    f.AgainClick();
    f.edtName->setText(QStringLiteral("нийл"));
    f.SearchClick();
    f.Grid->setCurrentRow(0);
    // The person without fees is refused with kNoFees, and the payment callback is not called.
    f.ChooseClick();
    EXPECT_EQ(rec->lastText(), lictexts::kNoFees);
    EXPECT_EQ(opened, 0);
    f.AgainClick();
    f.edtName->setText(QStringLiteral("дунав"));
    f.SearchClick();
    f.Grid->setCurrentRow(0);
    // With no interest account set the person with fees is refused too. Once the account is
    // restored, the same choice opens the payment.
    exec(QStringLiteral("update CFGLIC set ACCBYLIX = 0"));
    f.ChooseClick();
    EXPECT_EQ(rec->lastText(), lictexts::kNoLixAccount);
    EXPECT_EQ(opened, 0);
    exec(QStringLiteral("update CFGLIC set ACCBYLIX = :x"), {{QStringLiteral("x"), lixAcc}});
    f.ChooseClick();
    EXPECT_EQ(opened, person);
    EXPECT_NE(other, person);
}

// The payment window as the cashier works it: rows from the fee dialog, "Отмени" after its question,
// and closing with rows asks first.
TEST_F(LicPaymentTest, ThePaymentWindowComposesAndCancelsItsRows) {
    TfrmInvLicF w(person);
    ASSERT_TRUE(w.ShowPerson());
    // askRow is replaced to return a fee row of 12 with a 90-character basis, with no dialog
    // shown.
    w.askRow = [this](int, int& id, int& vat, LicPart& part, const lic::TLicRows*) {
        const TLicSettings s = settingsOf(shopFee);
        Ttemp = lic::LicRowTemp(s, LicPart::Fee, 12, QString(90, QChar(u'ж')), false, 0);
        id = shopFee;
        vat = 0;
        part = LicPart::Fee;
        return false;
    };
    w.AddRowClick();
    // The long basis adds a text line with fee 0 before the fee row.
    ASSERT_EQ(w.rows().rows().size(), 2u);  // the long basis makes a text line and the row
    EXPECT_EQ(w.rows().rows()[0].feeId, 0);
    EXPECT_EQ(w.rows().rows()[1].feeId, shopFee);
    EXPECT_EQ(w.edtMol->text(), QStringLiteral("Петър Петров"));
    // Queued answers: "No" to the question keeps the rows, "Yes" clears them.
    rec->answers.push_back(ui::Answer::No);
    w.CancelClick();
    EXPECT_EQ(w.rows().rows().size(), 2u);
    rec->answers.push_back(ui::Answer::Yes);
    w.CancelClick();
    EXPECT_TRUE(w.rows().rows().empty());
    w.AddRowClick();
    // Closing the window with rows asks first in the same way: "No" keeps the window's rows, "Yes"
    // drops them.
    rec->answers.push_back(ui::Answer::No);
    w.reject();
    EXPECT_EQ(w.rows().rows().size(), 2u);
    rec->answers.push_back(ui::Answer::Yes);
    w.reject();
    EXPECT_TRUE(w.rows().rows().empty());
}

}  // namespace
