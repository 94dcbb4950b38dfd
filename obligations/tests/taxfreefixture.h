/*
 * Extends the obligations desk with two customers: 123, found by an EGN with a leading zero, and
 * 124, a firm with only a BULSTAT. It also grants the right to write debit documents. Kinds of
 * register type 4 charged by month are written straight into VidTax. open and accrue drive the
 * interactive opening and accrual with their answers queued, registerRows loads the register's
 * report into a row model, and faults runs the ledger check. The accrual fixture opens one
 * obligation of such a kind, without interest, before each test.
 */
#pragma once
// The obligations of obliged persons on a real database: two persons, a kind of register type 4
// and its obligation, with the opening and the accrual as the user does them.

#include <QDate>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/data/datam.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/ledgerreports.h"
#include "ledger/posting.h"
#include "ledger/tests/ledgercheck.h"
#include "obligations/taxfree.h"
#include "obligations/taxfreeaccrual.h"
#include "obligations/tests/obligationsfixture.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace taxfreetest {

using obligationstest::ObligationsTest;

constexpr int kPerson = 123;
const QString kConfirmOpen =
    QStringLiteral("Сигурни ли сте, че желаете да запиша така въведените от Вас данни?");

class TaxFreeTest : public ObligationsTest {
  protected:
    void SetUp() override {
        ObligationsTest::SetUp();
        // An EGN with a leading zero, found as typed.
        exec(
            QStringLiteral("insert into Customers (CUST_ID, NAME, EGN, BULSTAT) values (123, 'ИВАН ПЕТРОВ', "
                           "'0541010010', '')"));
        exec(
            QStringLiteral("insert into Customers (CUST_ID, NAME, EGN, BULSTAT) values (124, 'Фирма Алфа', "
                           "'', '121212121')"));
        EmplRights.CanDoDtDoc = 1;
    }
    // A kind of register type 4 written straight into the table.
    void addFreeKind(int code, const QString& name, bool hasL) {
        // Same columns as a register type 1 kind, but without ISTRASH and with REGTYPE 4, PERMONTH
        // 1 and MONTHDATE 20.
        exec(QStringLiteral(
                 "insert into VidTax (CODE, NAME, AR, PR, AL, PL, AR7, AL7, HASL, HASDDS, REGTYPE, "
                 "PERMONTH, MONTHDATE) values (:code, :name, :ar, 1, :al, :pl, :ar7, :al7, :hasl, 1, "
                 "4, 1, 20)"),
             {{QStringLiteral("code"), code},
              {QStringLiteral("name"), name},
              {QStringLiteral("ar"), ar},
              {QStringLiteral("al"), hasL ? al : 0},
              {QStringLiteral("pl"), hasL ? 2 : 0},
              {QStringLiteral("ar7"), ar7},
              {QStringLiteral("al7"), hasL ? al7 : 0},
              {QStringLiteral("hasl"), hasL ? 1 : 0}});
    }
    int open(int kind, int person = kPerson) {
        // Yes is queued for the first question and No for the second; the new id comes from
        // OpenTaxFree.
        rec->answers = {ui::Answer::Yes, ui::Answer::No};
        return taxfree::OpenTaxFree(datam->trWrite, person, kind);
    }
    std::optional<ledger::PostedDocument> accrue(int obligation, int month, double amount,
                                                 const QString& token = {}) {
        // Earlier messages are cleared so a test sees only this accrual's own messages; a single
        // Yes is queued, and an empty token is passed on as empty.
        rec->messages.clear();
        rec->answers = {ui::Answer::Yes};
        taxfreeacc::Accrual a;
        a.obligationId = obligation;
        a.month = month;
        a.amount = amount;
        a.date = sys::today();
        a.osn = QStringLiteral("Такса за месец");
        a.token = token;
        // Empty when no document was posted.
        return taxfreeacc::PostAccrualInteractive(a);
    }
    double num(const QString& sql, testsupport::Params params = {}) {
        return desk->scalar(sql, params).toDouble();
    }
    std::unique_ptr<grid::RowModel> registerRows(const taxfree::RegisterFilter& f) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        auto rows = std::make_unique<grid::RowModel>();
        // The read transaction is committed once the report is loaded; the returned model belongs
        // to the caller.
        ledger::LoadReportQuery(tr, taxfree::RegisterQuery(f), *rows);
        tr.commit();
        return rows;
    }
    QStringList faults() {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        // A default check, with no opening balances set.
        ledgertest::LedgerCheck check;
        const QStringList result = ledgertest::LedgerFaults(tr, check);
        tr.commit();
        return result;
    }
};

class TaxFreeAccrualTest : public TaxFreeTest {
  protected:
    void SetUp() override {
        TaxFreeTest::SetUp();
        addFreeKind(5, QStringLiteral("Наем на терен"), false);
        obligation = open(5);
        // A failed opening stops the test here.
        ASSERT_GT(obligation, 0);
        rec->messages.clear();
    }
    double taxes(int month) {
        // Reads the obligation's column for the given month, named by MonthColumn with the prefix
        // D.
        return num(QStringLiteral("select %1 from Taxes where ID = :id").arg(MonthColumn("D", month)),
                   {{QStringLiteral("id"), obligation}});
    }
    int obligation = 0;
};

}  // namespace taxfreetest
