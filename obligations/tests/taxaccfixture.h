#pragma once
// A desk for the accounting of obligations: the contract 77/2026 of person 123 with two
// obligations opened as the obligation window opens them (kind 3 taxable with interest, kind 4
// without either), the two VAT accounts of invoices issued ahead, and the books checked with the
// partidas' opening balances as their openings.

#include <map>
#include <utility>

#include "foundation/data/globalrecords.h"
#include "ledger/tests/ledgercheck.h"
#include "obligations/obligation.h"
#include "obligations/tests/obligationsfixture.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace obligationstest {

class TaxAccTest : public ObligationsTest {
  protected:
    static constexpr int kPerson = 123;
    static constexpr int kContract = 77;

    void SetUp() override {
        ObligationsTest::SetUp();
        addKind(3, QStringLiteral("Такса смет"), true);
        addKind(4, QStringLiteral("Вода"), false);
        exec(QStringLiteral("update VidTax set HASDDS = 0 where CODE = 4"));
        exec(
            QStringLiteral("insert into Customers (CUST_ID, NAME, EGN, BULSTAT) values (123, 'Иван Петров', "
                           "'7501010010', '')"));
        exec(QStringLiteral(
            "insert into Dogrent (ID, N_DOG, DATE_OK, DATE_DO, CUST_ID) values (77, '77/2026', "
            "'2026-01-15', '2026-12-31', 123)"));
        vatDebit =
            addAccount(QStringLiteral("4119"), QStringLiteral("9"), QStringLiteral("ДДС по фактури"), 1);
        vatSales = addAccount(QStringLiteral("4532"), QString(), QStringLiteral("Начислен ДДС"), 0);
        InstitutionConfig.rDDSinMendAnsCode = vatDebit;
        InstitutionConfig.rddsKTMendansCode = vatSales;
        InstitutionConfig.RDDSRATE = 20;
        taxable = open(3);
        free = open(4);
        rec->messages.clear();
    }
    void TearDown() override {
        InstitutionConfig.rDDSinMendAnsCode = 0;
        InstitutionConfig.rddsKTMendansCode = 0;
        ObligationsTest::TearDown();
    }
    // A new obligation of the contract, answering No to the opening balances.
    int open(int kind, int contract = kContract) {
        rec->answers = {ui::Answer::Yes, ui::Answer::No};
        TRentTaxRules rules(datam->trWrite);
        const int id = rules.Create(contract, 1, kPerson, kind, 0);
        EXPECT_GT(id, 0) << rec->texts().join(u'\n').toStdString();
        return id;
    }
    int partida(int obligation, const char* column = "PARTIDR") {
        return count(QStringLiteral("select %1 from Taxes where ID = :id").arg(QLatin1String(column)),
                     {{QStringLiteral("id"), obligation}});
    }
    double num(const QString& sql, int id) {
        return desk->scalar(sql, {{QStringLiteral("id"), id}}).toDouble();
    }
    int written() {
        return count(
            QStringLiteral("select (select count(*) from NORDERS) + (select count(*) from OPER) + "
                           "(select count(*) from INVPRO) from RDB$DATABASE"));
    }
    QStringList faults() {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        ledgertest::LedgerCheck check;
        // No obligation document raises the turnover of an account pair.
        check.operMDocuments = QStringLiteral("1 = 0");
        const auto openings = [&tr](const char* sql, std::map<int, std::pair<double, double>>& into) {
            fb::Query q(tr, QString::fromLatin1(sql));
            q.exec();
            while (q.next()) into[q.value(0).toInt()] = {q.value(1).toDouble(), q.value(2).toDouble()};
        };
        openings("select CODE, DTS, KTS from ANS", check.opening.accounts);
        openings("select PART_ID, DTS, KTS from PARTY", check.opening.partidas);
        const QStringList result = ledgertest::LedgerFaults(tr, check);
        tr.commit();
        return result;
    }

    int vatDebit = 0, vatSales = 0;
    int taxable = 0, free = 0;
};

}  // namespace obligationstest
