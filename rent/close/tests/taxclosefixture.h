#pragma once
// A desk with kinds of contract obligations (each with its close row), contracts of their own
// and obligations opened with their partidas as the obligation window opens them, for the
// monthly close of contract obligations.

#include <QDate>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "ledger/tests/ledgercheck.h"
#include "obligations/obligation.h"
#include "obligations/tests/obligationsfixture.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/register/rentacc.h"

namespace taxclosetest {

inline QString u(const char* s) {
    return QString::fromUtf8(s);
}

const QDate kCloseDate(2026, 4, 30);

class TaxCloseTest : public obligationstest::ObligationsTest {
  protected:
    void SetUp() override {
        ObligationsTest::SetUp();
        exec(u(
            "insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY, CANDELETE) values (5, 'Мария', 'МИ', 1, 1)"));
        CurUserId = 5;
        CurUserName = u("Мария О'Нийл-Петрова Иванова-Стоянова от отдел Приходи");
    }
    void TearDown() override {
        CurUserId = 0;
        CurUserName.clear();
        ObligationsTest::TearDown();
    }

    // A kind of contract obligations with its close row.
    void kind(int code, const QString& name, bool interest = true) {
        addKind(code, name, interest);
        exec(u("execute procedure GENVIDTAXDONE(:c)"), {{u("c"), code}});
    }
    // A contract of its own with its tenant; its id.
    int contract(int n) {
        const int person = 500 + n;
        exec(u("insert into Customers (CUST_ID, NAME, EGN, BULSTAT) values (:id, :n, :egn, :bul)"),
             {{u("id"), person},
              {u("n"), u("НАЕМАТЕЛ %1").arg(n)},
              {u("egn"), QString::number(7501010000LL + n)},
              {u("bul"), QString::number(100000000 + n)}});
        exec(u("insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT, ISVALID, "
               "ISEND, ISBLOCKED, ONR) values (:id, :n, '2026-01-01', '2026-12-31', 1, :cust, 0, 100, 1, 0, "
               "0, "
               "'00')"),
             {{u("id"), 700 + n}, {u("n"), u("%1/2026").arg(n)}, {u("cust"), person}});
        return 700 + n;
    }
    // An obligation of the contract's tenant, opened with its partidas, due `april` in April.
    int obligation(int contractId, int kindCode, double april) {
        const int person = contractId - 700 + 500;
        LoadAccTax(kindCode);
        ObligationOpening o;
        o.id = NextTaxesId();
        o.contractId = contractId;
        o.regType = 1;
        o.personId = person;
        o.personName = text(u("select NAME from Customers where CUST_ID = :p"), {{u("p"), person}});
        o.onr = u("00");
        o.kind = kindCode;
        o.isDds = AccTax.HasDds;
        o.isOlix = AccTax.HASL;
        o.yearSuma = april * 12;
        OpenObligation(datam->trWrite, o, AccTax);
        exec(u("update Taxes set D4 = :d where ID = :id"), {{u("d"), april}, {u("id"), o.id}});
        return o.id;
    }
    int partidR(int taxId) {
        return count(u("select PARTIDR from Taxes where ID = :id"), {{u("id"), taxId}});
    }
    int documents() { return count(u("select count(*) from Norders where TYPE_O = 10")); }
    int locks() { return count(u("select count(*) from LockTax")); }
    // "M|D|U" of the month: the mark, the close date as dd.MM.yyyy and the employee.
    QString mark(int kindCode, int month = 4) {
        const testsupport::Params k{{u("k"), kindCode}};
        const QString n = QString::number(month);
        const fb::Value d = desk->scalar(u("select D%1 from VidTaxDone where VIDTAXCODE = :k").arg(n), k);
        return QString::number(
                   count(u("select coalesce(M%1, 0) from VidTaxDone where VIDTAXCODE = :k").arg(n), k)) +
               u("|") + (d.isNull() ? QString() : d.toDate().toString(u("dd.MM.yyyy"))) + u("|") +
               text(u("select coalesce(U%1, '') from VidTaxDone where VIDTAXCODE = :k").arg(n), k);
    }
    QStringList ledgerFaults(bool withSeries = true) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        ledgertest::LedgerCheck check;
        if (!withSeries)
            check.series.clear();  // a counter moved on by the test itself
        check.operMDocuments = u("n.TYPE_O <> 10");
        return ledgertest::LedgerFaults(tr, check);
    }
};

}  // namespace taxclosetest
