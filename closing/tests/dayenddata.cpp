/*
 * Writes a small interest-bearing debt setup straight into the database for the day-end tests.
 * WriteSetup commits the configuration, the employee, the partida kinds, the accounts, the
 * relation and obligation kinds and the rate periods. WriteContracts and WriteObligations both go
 * through WriteRelations. For each id it writes a customer, two partidas, a contract or tax row
 * and an interest row, then raises account 101 by the total owed. The relation rows use the codes
 * WriteSetup inserts, and the final update of account 101 finds nothing unless setup ran first.
 */
#include "closing/tests/dayenddata.h"

#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace dayenddata {

namespace {

// Builds an unparameterised query from a UTF-8 literal, so the Cyrillic text arrives intact, and
// runs it at once.
void exec(fb::Transaction& tr, const char* sql) {
    fb::Query(tr, QString::fromUtf8(sql)).exec();
}

}  // namespace

// The four partida numbers of an id sit in separate bands 100000 apart, so they stay distinct
// while id is below 100000; id 7 gives 100007, 200007, 300007 and 400007.
int RentPartida(int id) {
    return 100000 + id;
}
int InterestPartida(int id) {
    return 200000 + id;
}
int TaxPartida(int id) {
    return 300000 + id;
}
int TaxInterestPartida(int id) {
    return 400000 + id;
}

double Owed(int id) {
    return 100 + (id * 37) % 900 + (id % 4) * 0.25;
}

// Everything goes in one transaction. Only the RML, CFG and Empl rows are matched on ID, so only
// they are updated rather than added again on a second call. withConfig false leaves out RML and
// CFG.
void WriteSetup(fb::Database& db, bool withConfig) {
    fb::Transaction tr(db);
    tr.start();
    if (withConfig) {
        exec(tr, "update or insert into RML (ID, NAME) values ('00', 'Централно управление') matching (ID)");
        exec(tr,
             "update or insert into CFG (ID, INSTITUTION, NYEAR, DDSRATE, ISDDS, REMOTELOCATIONID, ADDRESS) "
             "values (1, 'Община Тестово', 2026, 20, 1, '00', 'ул. Първа 1') matching (ID)");
    }
    exec(
        tr,
        "update or insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY, CANDELETE) values (5, 'Мария Иванова', "
        "'МИ', 1, 1) matching (ID)");
    exec(tr, "insert into KINDPART (ID, NUM, NAME) values (11, '11', 'Наематели')");
    exec(tr, "insert into KINDPART (ID, NUM, NAME) values (12, '12', 'Лихви на наематели')");
    exec(tr,
         "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, PARTID) "
         "values (101, '00', '411', '4111', '01', 'Вземания от наеми', 11)");
    exec(tr,
         "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, PARTID) "
         "values (102, '00', '411', '4112', '02', 'Вземания за лихви', 12)");
    exec(tr,
         "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) "
         "values (702, '00', '704', '7043', '43', 'Приходи от лихви')");
    // Kinds 5 and 6 share accounts 101 and 102, partida kinds 11 and 12 and revenue account 702.
    // They differ only in KINDINTEREST and INTERESTPERYEAR.
    exec(tr,
         "insert into VIDNA (CODE, NAME, AR, PR, HASL, AL, PL, AR7, AL7, KINDINTEREST, INTERESTPERYEAR) "
         "values (5, 'Наем', 101, 11, 1, 102, 12, 0, 702, 0, 0)");
    exec(tr,
         "insert into VIDNA (CODE, NAME, AR, PR, HASL, AL, PL, AR7, AL7, KINDINTEREST, INTERESTPERYEAR) "
         "values (6, 'Наем по договорна лихва', 101, 11, 1, 102, 12, 0, 702, 1, 36.5)");
    exec(tr,
         "insert into VIDTAX (CODE, NAME, AR, PR, AL, PL, AR7, AL7, HASL, REGTYPE) "
         "values (3, 'Такса за ползване на терен', 101, 11, 102, 12, 0, 702, 1, 4)");
    // The two periods meet at 30.06/01.07.2025, so each day from 2025-01-01 to 2027-12-31 lies in
    // exactly one of them.
    exec(tr,
         "insert into LHV (CODE, DNA, DKA, OLP, NL, NL2) values (1, '2025-01-01', '2025-06-30', 2, 10, 10)");
    exec(tr,
         "insert into LHV (CODE, DNA, DKA, OLP, NL, NL2) values (2, '2025-07-01', '2027-12-31', 3.6, 32.4, "
         "32.4)");
    tr.commit();
}

namespace {

// Each statement is prepared once and rebound per id. rent chooses DogRent with LDOGRENT, or TAXES
// with LTAXLIX, and which partida bands are used.
void WriteRelations(fb::Database& db, int first, int count, const QDate& lastOlix, double lixva, bool rent) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query cust(
        tr, QStringLiteral("update or insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) values "
                           "(:id, 0, :egn, :name, 'ул. Главна 5') matching (CUST_ID)"));
    fb::Query part(
        tr, QStringLiteral("insert into PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, "
                           "CUST_ID) values (:id, :acc, '00', '01', :kind, :num, 1, '01', :name, :cust)"));
    fb::Query party(
        tr, QStringLiteral("insert into PARTY (PART_ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, "
                           "NAME, CUST_ID, NDEBIT, NSALDO) values (:id, :acc, '00', '01', :kind, :num, 1, "
                           "'01', :name, :cust, :dts, :saldo)"));
    fb::Query dog(
        tr,
        QStringLiteral("insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT, "
                       "CODEANSR, CODEANSL, CODE_GR, CODE_GL, PARTIDR, PARTIDL, ISOLIX, ISVALID, ISEND, ONR) "
                       "values (:id, :n, '2026-01-05', '2027-12-31', :kind, :cust, 0, 100, 101, 102, 0, 702, "
                       ":pr, :pl, 1, 1, 0, '00')"));
    fb::Query tax(
        tr, QStringLiteral(
                "insert into TAXES (ID, DOG_ID, CUST_ID, VIDTAX, REGTYPE, ONR, ISDDS, ISOLIX, CODEANSR, "
                "CODEANSL, PARTIDR, PARTIDL, CODE_GR, CODE_GL, ISVALID) values (:id, 0, :cust, 3, 4, "
                "'00', 0, 1, 101, 102, :pr, :pl, 0, 702, 1)"));
    fb::Query lix(
        tr, rent ? QStringLiteral("insert into LDOGRENT (PART_ID, LIXVA, LASTOLIX) values (:p, :v, :d)")
                 : QStringLiteral("insert into LTAXLIX (PART_ID, LIXVA, LASTOLIX) values (:p, :v, :d)"));
    double owedTotal = 0;
    for (int id = first; id < first + count; ++id) {
        // Obligations use customer ids offset by 500000, so a contract and an obligation with the
        // same id belong to different customers; obligation 3 belongs to customer 500003.
        const int custId = rent ? id : 500000 + id;
        // The customer id is padded to seven digits, so 42 becomes "0000042" and 500003 becomes
        // "0500003".
        const QString num = QString::number(custId).rightJustified(7, QLatin1Char('0'));
        cust.bind(QStringLiteral("id"), custId)
            .bind(QStringLiteral("egn"), QString::number(8000000000LL + custId))
            .bind(QStringLiteral("name"), QStringLiteral("ДЛЪЖНИК %1").arg(custId))
            .exec();
        const int pr = rent ? RentPartida(id) : TaxPartida(id);
        const int pl = rent ? InterestPartida(id) : TaxInterestPartida(id);
        const double owed = Owed(id);
        owedTotal += owed;
        // Pass 0 writes the receivable partida and pass 1 the interest one, each to both PART and
        // PARTY. Only the receivable carries the debt, as debit owed and balance -owed; the
        // interest partida starts at zero.
        for (int k = 0; k < 2; ++k) {
            const bool receivable = k == 0;
            part.bind(QStringLiteral("id"), receivable ? pr : pl)
                .bind(QStringLiteral("acc"), receivable ? 101 : 102)
                .bind(QStringLiteral("kind"), receivable ? 11 : 12)
                .bind(QStringLiteral("num"), num)
                .bind(QStringLiteral("name"),
                      receivable ? QStringLiteral("Главница") : QStringLiteral("Лихва"))
                .bind(QStringLiteral("cust"), custId)
                .exec();
            party.bind(QStringLiteral("id"), receivable ? pr : pl)
                .bind(QStringLiteral("acc"), receivable ? 101 : 102)
                .bind(QStringLiteral("kind"), receivable ? 11 : 12)
                .bind(QStringLiteral("num"), num)
                .bind(QStringLiteral("name"),
                      receivable ? QStringLiteral("Главница") : QStringLiteral("Лихва"))
                .bind(QStringLiteral("cust"), custId)
                .bind(QStringLiteral("dts"), receivable ? owed : 0.0)
                .bind(QStringLiteral("saldo"), receivable ? -owed : 0.0)
                .exec();
        }
        if (rent) {
            // Every id divisible by 3 (3, 6, 9, …) gets kind 6, contractual interest; the rest get
            // kind 5.
            dog.bind(QStringLiteral("id"), id)
                .bind(QStringLiteral("n"), QStringLiteral("Д-%1").arg(id))
                .bind(QStringLiteral("kind"), id % 3 == 0 ? 6 : 5)
                .bind(QStringLiteral("cust"), custId)
                .bind(QStringLiteral("pr"), pr)
                .bind(QStringLiteral("pl"), pl)
                .exec();
        } else {
            tax.bind(QStringLiteral("id"), id)
                .bind(QStringLiteral("cust"), custId)
                .bind(QStringLiteral("pr"), pr)
                .bind(QStringLiteral("pl"), pl)
                .exec();
        }
        // The interest row is keyed by the receivable partida pr, not by pl. An invalid lastOlix
        // is bound as null.
        lix.bind(QStringLiteral("p"), pr)
            .bind(QStringLiteral("v"), lixva)
            .bind(QStringLiteral("d"), lastOlix.isValid() ? fb::Value(lastOlix) : fb::Value())
            .exec();
    }
    // The receivable account owes what its partidas owe.
    fb::Query acc(
        tr, QStringLiteral("update ANS set NDEBIT = NDEBIT + :o, NSALDO = NSALDO - :o where CODE = 101"));
    // The amount is added to the balances already there, so repeated calls accumulate. Tax
    // partidas also sit on account 101, so obligations add here too. For ids 1 and 2 this adds
    // 137.25 + 174.5 = 311.75.
    acc.bind(QStringLiteral("o"), owedTotal).exec();
    tr.commit();
}

}  // namespace

void WriteContracts(fb::Database& db, int first, int count, const QDate& lastOlix, double lixva) {
    WriteRelations(db, first, count, lastOlix, lixva, true);
}

void WriteObligations(fb::Database& db, int first, int count, const QDate& lastOlix, double lixva) {
    WriteRelations(db, first, count, lastOlix, lixva, false);
}

}  // namespace dayenddata
