/*
 * Fills a database with the setup and the obligations that the close of contract obligations of
 * kind 3 reads. WriteSetup writes the configuration, the employee, the partida kinds, the accounts
 * and the kind with its close row, and commits them in one transaction. WriteObligations then
 * writes, in a second transaction, a tenant, a contract, partidas and a Taxes row for each id. The
 * mix of cases follows from the id alone, so a given count always gives the same rows and the same
 * returned dues. The Taxes rows refer to the accounts and the kind that WriteSetup writes.
 */
#include "rent/close/tests/taxclosedata.h"

#include <QDate>
#include <QString>

#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace taxclosedata {

namespace {

// Runs one statement without parameters in the given transaction. The text is read as UTF-8, so
// the Cyrillic literals reach the database as written.
void exec(fb::Transaction& tr, const char* sql) {
    fb::Query(tr, QString::fromUtf8(sql)).exec();
}

// Interest partidas use 300000 plus the id and principal ones use 200000 plus the id, so
// obligation 7 gets 200007 and 300007. The two ranges stay apart for ids up to 100000.
int InterestPartidaOf(int obligationId) {
    return 300000 + obligationId;
}

}  // namespace

int PartidaOf(int obligationId) {
    return 200000 + obligationId;
}

// KINDPART, ANS and VIDTAX are filled with plain inserts, not update or insert, so this is meant
// to run once on a given database.
void WriteSetup(fb::Database& db) {
    fb::Transaction tr(db);
    tr.start();
    exec(tr, "update or insert into RML (ID, NAME) values ('00', 'Централно управление') matching (ID)");
    exec(tr,
         "update or insert into CFG (ID, INSTITUTION, NYEAR, DDSRATE, ISDDS, REMOTELOCATIONID, ADDRESS) "
         "values "
         "(1, 'Община Тестово', 2026, 20, 1, '00', 'ул. Първа 1') matching (ID)");
    exec(
        tr,
        "update or insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY, CANDELETE) values (5, 'Мария Иванова', "
        "'МИ', 1, 1) matching (ID)");
    exec(tr, "insert into KINDPART (ID, NUM, NAME) values (21, '21', 'Такси')");
    exec(tr, "insert into KINDPART (ID, NUM, NAME) values (22, '22', 'Лихви по такси')");
    exec(tr,
         "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, PARTID) "
         "values (301, '00', '411', '411901', '01', 'Вземания по такси', '5100', '24', 21)");
    exec(tr,
         "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, PARTID) "
         "values (302, '00', '411', '411902', '02', 'Лихви по такси', '5200', '28', 22)");
    exec(tr,
         "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) values (801, '00', '704', '7044', '44', "
         "'Приходи от такси')");
    exec(tr,
         "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) values (802, '00', '704', '7043', '43', "
         "'Приходи от лихви')");
    // Kind 3 ties receivable 301 to partida kind 21 and interest 302 to kind 22, with revenue 801
    // and 802. These are the codes the header's constants carry.
    exec(tr,
         "insert into VIDTAX (CODE, NAME, AR, PR, AL, PL, AR7, AL7, HASL, HASDDS, REGTYPE) "
         "values (3, 'Такса смет', 301, 21, 302, 22, 801, 802, 1, 0, 1)");
    // Runs only after the VIDTAX row exists, to give kind 3 the close row the header speaks of.
    exec(tr, "execute procedure GENVIDTAXDONE(3)");
    tr.commit();
}

std::map<int, double> WriteObligations(fb::Database& db, int count) {
    std::map<int, double> dues;
    fb::Transaction tr(db);
    tr.start();
    // The five statements are prepared once and rebound for every obligation in the loop.
    fb::Query cust(tr, QStringLiteral("insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) values "
                                      "(:id, 0, :egn, :name, 'ул. Главна 5')"));
    fb::Query dog(
        tr, QStringLiteral("insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, "
                           "RENT, ISVALID, ISEND, ISBLOCKED, ONR) values (:id, :n, '2026-01-01', "
                           "'2026-12-31', 1, :cust, 0, 100, 1, 0, 0, '00')"));
    fb::Query part(tr,
                   QStringLiteral("insert into PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, "
                                  "CUST_ID) values (:id, :ans, '00', :par, :kind, :num, 1, '01', 'Такса', "
                                  ":cust)"));
    fb::Query party(
        tr, QStringLiteral("insert into PARTY (PART_ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, "
                           "NAME, CUST_ID) values (:id, :ans, '00', :par, :kind, :num, 1, '01', "
                           "'Такса', :cust)"));
    fb::Query tax(
        tr, QStringLiteral(
                "insert into TAXES (ID, DOG_ID, CUST_ID, VIDTAX, REGTYPE, ONR, ISSTOPED, ISDDS, ISOLIX, "
                "CODEANSR, CODEANSL, PARTIDR, PARTIDL, CODE_GR, CODE_GL, ISVALID, D4) values (:id, :id, "
                ":id, 3, 1, '00', 0, 0, :olix, 301, :ansl, :pr, :pl, :gr, :gl, :valid, :due)"));
    for (int id = 1; id <= count; ++id) {
        // mix picks the special cases by id % 50: 13 has no principal partida, 21 no revenue
        // account and 33 a zero due. For example, id 63 gives mix 13.
        const int mix = id % 50;
        // Even ids get an interest partida and have ISOLIX set.
        const bool interest = id % 2 == 0;
        const bool noPartida = mix == 13;  // accounts not valid
        const bool noRevenue = mix == 21;  // accounts not valid
        const bool zeroDue = mix == 33;
        // Ids 5, 102, 199 and so on are written with ISVALID 0.
        const bool notValid = id % 97 == 5;  // not taken by the close at all
        // For example, id 1 gives 4 + 37 + 0.25 = 41.25, and id 2 gives 4 + 74 + 0.5 = 78.5. The
        // (id % 4) * 0.25 term puts cents into the figures.
        const double due = zeroDue ? 0 : 4 + (id * 37) % 160 + (id % 4) * 0.25;
        // The id padded to six digits, e.g. 42 becomes "000042", used as CUSTNUM of the partidas.
        const QString num = QString::number(id).rightJustified(6, QLatin1Char('0'));
        cust.bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("egn"), QString::number(8000000000LL + id))
            .bind(QStringLiteral("name"), QStringLiteral("НАЕМАТЕЛ %1").arg(id))
            .exec();
        dog.bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("n"), QStringLiteral("Т-%1").arg(id))
            .bind(QStringLiteral("cust"), id)
            .exec();
        // Each partida is written with the same values into both PART and PARTY.
        const auto addPartida = [&](int partida, int ans, const char* par, int kind) {
            for (fb::Query* q : {&part, &party})
                q->bind(QStringLiteral("id"), partida)
                    .bind(QStringLiteral("ans"), ans)
                    .bind(QStringLiteral("par"), QString::fromLatin1(par))
                    .bind(QStringLiteral("kind"), kind)
                    .bind(QStringLiteral("num"), num)
                    .bind(QStringLiteral("cust"), id)
                    .exec();
        };
        if (!noPartida)
            addPartida(PartidaOf(id), kReceivable, "01", 21);
        if (interest)
            addPartida(InterestPartidaOf(id), kInterest, "02", 22);
        // The Taxes row binds the id as ID, DOG_ID and CUST_ID, so obligation, contract and tenant
        // share one id. A partida or account left out is bound as 0.
        tax.bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("olix"), interest ? 1 : 0)
            .bind(QStringLiteral("ansl"), interest ? kInterest : 0)
            .bind(QStringLiteral("pr"), noPartida ? 0 : PartidaOf(id))
            .bind(QStringLiteral("pl"), interest ? InterestPartidaOf(id) : 0)
            .bind(QStringLiteral("gr"), noRevenue ? 0 : kRevenue)
            .bind(QStringLiteral("gl"), interest ? kInterestRevenue : 0)
            .bind(QStringLiteral("valid"), notValid ? 0 : 1)
            .bind(QStringLiteral("due"), due)
            .exec();
        // Rows are written for every id, but only the ones meeting all four conditions enter the
        // map. Id 63, for example, has a Taxes row but no expected due.
        if (!noPartida && !noRevenue && !zeroDue && !notValid)
            dues[id] = due;
    }
    tr.commit();
    return dues;
}

}  // namespace taxclosedata
