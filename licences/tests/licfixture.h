/*
 * A test fixture for a desk that takes licence fees, built on the fee desk fixture. SetUp opens a
 * fresh licences database, adds an interest account and the two taxi accounts, points CFGLIC's fee
 * and interest accounts at `fees` and `lixAcc`, and inserts two LICREG fees of `person`. Rows are
 * added as the fee dialog adds them, and payments are posted as the payment window posts them.
 * Checks then read the results back from LICREG, PAIMENTS in the licences database, and the
 * ledger. TearDown closes the licences database before the base fixture's own teardown.
 */
#pragma once
// A desk that takes licence fees: the fee desk with the licences database connected, the fee and
// interest accounts of the one set of settings and of two kinds, two fees of the person, and the
// payment of rows as the payment window posts it.

#include <gtest/gtest.h>

#include "cashdesk/tests/feefixture.h"
#include "ledger/tests/ledgercheck.h"
#include "licences/licpayment.h"
#include "licences/licsettings.h"
#include "platform/fb/database.h"
#include "platform/sys/clock.h"

namespace lictest {

using lic::LicPart;

constexpr int kShop = 1;  // kinds of licence document
constexpr int kTaxi = 2;

class LicDeskTest : public feetest::FeeDeskTest {
  protected:
    void SetUp() override {
        FeeDeskTest::SetUp();
        // Each test gets a new licences database, so PAIMENTS starts empty, which is what
        // expectUntouched's zero count depends on.
        licPath = testsupport::freshExternalDatabase(QStringLiteral("licences"));
        datam->IBDatabaselic.open(testsupport::connectParams(licPath));
        lixAcc = addAccount(QStringLiteral("7042"), QString(), QStringLiteral("Приходи от лихви"), 0);
        taxiFees =
            addAccount(QStringLiteral("7043"), QString(), QStringLiteral("Такси таксиметров превоз"), 0);
        taxiLix =
            addAccount(QStringLiteral("7044"), QString(), QStringLiteral("Лихви таксиметров превоз"), 0);
        // The update has no where clause, so it sets every CFGLIC row.
        exec(QStringLiteral("update CFGLIC set ACCBYLIC = :f, ACCBYLIX = :x"),
             {{QStringLiteral("f"), fees}, {QStringLiteral("x"), lixAcc}});
        // The shop fee owes 100 with 10 of interest; the taxi fee owes 60 with no interest.
        shopFee = addFee(11, kShop, QStringLiteral("Разрешение за търговия"), 100, 10);
        taxiFee = addFee(12, kTaxi, QStringLiteral("Таксиметров превоз"), 60, 0);
    }
    void TearDown() override {
        datam->IBDatabaselic.close();
        FeeDeskTest::TearDown();
    }
    int addFee(int docId, int kind, const QString& kindName, double toPay, double lix) {
        // The fee starts wholly unpaid: NK and NLK are 0, and NS and NLS are the negated amounts.
        // For example, 100 and 10 give NS -100 and NLS -10. DOCNUM becomes 'Р-' followed by the
        // document id, such as Р-11.
        exec(QStringLiteral(
                 "insert into LICREG (DOCID, NY, KINDDOC, KINDDOCNAME, CUSTLIC_ID, CUST_ID, SUMATOPAY, "
                 "SUMALIX, DOCNUM, DOCDATE, NK, NS, NLK, NLS) values (:d, :ny, :k, :kn, 1, :c, :p, :x, "
                 "'Р-' || :d, '01.02.2025', 0, -:p, 0, -:x)"),
             {{QStringLiteral("d"), docId},
              {QStringLiteral("ny"), WorkYear},
              {QStringLiteral("k"), kind},
              {QStringLiteral("kn"), kindName},
              {QStringLiteral("c"), person},
              {QStringLiteral("p"), toPay},
              {QStringLiteral("x"), lix}});
        // This takes the newest row to be the one with the highest ID.
        return count(QStringLiteral("select max(ID) from LICREG"));
    }
    lic::LicFee feeOf(int id) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        // A missing fee is reported as a test failure, and a default LicFee is returned so the
        // test can go on.
        for (const lic::LicFee& f : lic::LoadLicFees(tr, person))
            if (f.id == id)
                return f;
        ADD_FAILURE() << "no fee " << id;
        return {};
    }
    TLicSettings settingsOf(int id) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        return lic::LicSettingsOfFee(tr, id);
    }
    // The row the fee dialog adds for the fee or interest of a fee.
    void addRow(lic::TLicRows& rows, int id, LicPart part, double amount, const QString& basis = QString(),
                bool vat = false) {
        const lic::LicFee f = feeOf(id);
        const TLicSettings s = settingsOf(id);
        // ASSERT_EQ leaves this helper early on a refusal, and the row is then not added. Taken
        // gives what `rows` already holds for the same fee and part.
        ASSERT_EQ(lic::LicRowRefusal(s, f, part, amount, rows.Taken(id, part)), QString());
        // An empty `basis` falls back to the basis LicRowBasis derives from the fee and part.
        rows.AddFromTemp(lic::LicRowTemp(s, part, amount, basis.isEmpty() ? lic::LicRowBasis(f, part) : basis,
                                         vat, InstitutionConfig.RDDSRATE),
                         id, part);
    }
    // Dated the first of this month of the financial year unless `date` is given.
    lic::TLicPaymentInput input(int paymentKind = kPayCash, QDate date = QDate()) {
        lic::TLicPaymentInput in;
        in.custId = person;
        in.egn = feetest::kEgn;
        in.bulstat = QStringLiteral("115012340");
        in.name = QStringLiteral("Дунав");
        in.vidNameIni = QStringLiteral("ЕООД");
        // Cash and bank are exclusive: any kind other than kPayCash pays by bank.
        in.cash = paymentKind == kPayCash;
        in.bank = !in.cash;
        if (!date.isValid())
            date = QDate(WorkYear, sys::today().month(), 1);
        in.dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
        in.month = date.month();
        in.serverDate = sys::today();
        in.danCode = QStringLiteral("01");
        return in;
    }
    std::optional<ledger::PostedDocument> pay(const lic::TLicRows& rows, int kindDoc,
                                              int paymentKind = kPayCash, QDate date = QDate()) {
        lic::TLicPaymentInput in = input(paymentKind, date);
        // EXPECT is used here because this helper returns a value, so posting goes on even after a
        // refusal.
        EXPECT_EQ(lic::LicPaymentRefusal(in, rows), QString());
        lic::TLicPosting posting(in, rows.rows(), accounts(kindDoc, paymentKind), InstitutionConfig.RDDSRATE,
                                 &datam->IBDatabaselic);
        EXPECT_EQ(posting.Refusal(), QString());
        {
            // Prepare runs and commits in its own transaction before the interactive post.
            fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
            tr.start();
            posting.Prepare(tr);
            tr.commit();
        }
        // `number` is cleared first, so it stays empty if the post throws.
        number = QString();
        auto doc = lic::PostLicPaymentInteractive(posting);
        number = posting.number();
        return doc;
    }
    int paiments(const QString& where = QStringLiteral("1 = 1")) {
        fb::Transaction tr(datam->IBDatabaselic, fb::Isolation::ReadCommitted);
        tr.start();
        // `where` is appended to the SQL as text.
        return fb::Query(tr, QStringLiteral("select count(*) from PAIMENTS where ") + where).scalar().toInt();
    }
    double paidInLic() {
        fb::Transaction tr(datam->IBDatabaselic, fb::Isolation::ReadCommitted);
        tr.start();
        return fb::Query(tr, QStringLiteral("select coalesce(sum(PAIDSUMA), 0) from PAIMENTS"))
            .scalar()
            .toDouble();
    }
    double fee(int id, const char* column) {
        // The column name is spliced into the SQL; only the id is bound.
        return num(QStringLiteral("select %1 from LICREG where ID = :id").arg(QString::fromLatin1(column)),
                   {{QStringLiteral("id"), id}});
    }
    void expectUntouched() {
        // Nothing was posted: no orders, operations or invoices, the shop fee shows no payment of
        // fee or interest, and the licences database has no payment.
        EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS")), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from OPER")), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from INVOICES")), 0);
        EXPECT_EQ(fee(shopFee, "NK"), 0.0);
        EXPECT_EQ(fee(shopFee, "NLK"), 0.0);
        EXPECT_EQ(paiments(), 0);
    }

    void expectLedgerWhole() {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        ledgertest::LedgerCheck check;
        // The fee a row names is not a partida: no licence document raises one.
        check.partidaDocuments = QStringLiteral("1 = 0");
        const QStringList faults = ledgertest::LedgerFaults(tr, check);
        tr.commit();
        // The faults are joined one per line so each shows in the failure message.
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }

    QString licPath, number;
    int lixAcc = 0, taxiFees = 0, taxiLix = 0;
    int shopFee = 0, taxiFee = 0;
};

}  // namespace lictest
