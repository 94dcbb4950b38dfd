/*
 * Writes the data of the rent close's tests. WriteSetup commits the configuration for 2026,
 * employee 5, partida kind 11, accounts 101 and 701, and rent kind 5. WriteContracts writes the
 * given number of kind-5 contracts, with their customers, partidas and April plans, in a single
 * transaction. The contract id decides which contracts carry a state the close should skip. The
 * returned map holds the April due of the remaining contracts only, keyed by contract id.
 */
#include "rent/close/tests/realclosedata.h"

#include <QDate>

#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace realclosedata {

namespace {

void exec(fb::Transaction& tr, const char* sql) {
    fb::Query(tr, QString::fromUtf8(sql)).exec();
}

}  // namespace

// Contract 42 gets partida 100042, so partida ids stay apart from contract ids while there are
// fewer than 100000 contracts.
int PartidaOf(int contractId) {
    return 100000 + contractId;
}

void WriteSetup(fb::Database& db) {
    fb::Transaction tr(db);
    tr.start();
    // Rows written with update or insert matching ID replace any row with the same ID; the plain
    // inserts below always add new rows.
    exec(tr, "update or insert into RML (ID, NAME) values ('00', 'Централно управление') matching (ID)");
    fb::Query cfg(tr, QStringLiteral("update or insert into CFG (ID, INSTITUTION, NYEAR, DDSRATE, ISDDS, "
                                     "REMOTELOCATIONID, ADDRESS) values (1, 'Община Тестово', :year, 20, 1, "
                                     "'00', 'ул. Първа 1') matching (ID)"));
    // Year 2026 matches the plans' NY and the contracts' dates.
    cfg.bind(QStringLiteral("year"), 2026).exec();
    exec(
        tr,
        "update or insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY, CANDELETE) values (5, 'Мария Иванова', "
        "'МИ', 1, 1) matching (ID)");
    exec(tr, "insert into KINDPART (ID, NUM, NAME) values (11, '11', 'Наематели')");
    exec(tr,
         "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, PARTID) "
         "values (101, '00', '411', '4111', '01', 'Вземания от наеми', '1000', '01', 11)");
    exec(tr,
         "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) "
         "values (701, '00', '704', '7042', '42', 'Приходи от наеми')");
    exec(tr,
         "insert into VIDNA (CODE, NAME, AR, PR, HASL, AL, PL, AR7, AL7) "
         "values (5, 'Наем', 101, 11, 0, 0, 0, 701, 0)");
    tr.commit();
}

std::map<int, double> WriteContracts(fb::Database& db, int contracts) {
    std::map<int, double> dues;
    fb::Transaction tr(db);
    tr.start();
    fb::Query cust(tr, QStringLiteral("insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) values "
                                      "(:id, 0, :egn, :name, 'ул. Главна 5')"));
    fb::Query part(
        tr, QStringLiteral("insert into PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, "
                           "CUST_ID) values (:id, 101, '00', '01', 11, :num, 1, '01', 'Наем', :cust)"));
    fb::Query party(
        tr, QStringLiteral("insert into PARTY (PART_ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, "
                           "NAME, CUST_ID) values (:id, 101, '00', '01', 11, :num, 1, '01', 'Наем', "
                           ":cust)"));
    fb::Query dog(
        tr, QStringLiteral(
                "insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, DATE_ZAK, CODENAEM, CUST_ID, OBJ_ID, "
                "RENT, CODEANSR, CODE_GR, PARTIDR, PARTIDL, ISVALID, ISEND, ISBLOCKED, ONR) values (:id, "
                ":n, '2026-01-01', '2026-12-31', :zak, 5, :cust, 0, :due, 101, :gr, :pr, 0, 1, :isend, "
                ":blocked, '00')"));
    fb::Query plan(tr, QStringLiteral("insert into Dept (DOGRENT_ID, NY, M04) values (:id, 2026, :due)"));
    for (int id = 1; id <= contracts; ++id) {
        // The remainder by 50 marks the exceptional contracts, for example ids 7, 57 and 107 as
        // ended, and 13, 63 and so on without a partida.
        const int kind = id % 50;
        const bool ended = kind == 7;       // ended in March: nothing due in April
        const bool noPartida = kind == 13;  // accounts not valid
        const bool noRevenue = kind == 21;  // accounts not valid
        const bool zeroPlan = kind == 33;
        // Ids 5, 102, 199 and so on are blocked, whatever their kind.
        const bool blocked = id % 97 == 5;  // not taken by the close at all
        // Id 1 gives 40 + 37 + 0.25 = 77.25 and id 2 gives 40 + 74 + 0.5 = 114.5, so every
        // non-zero due lies between 40 and 499.75.
        const double due = zeroPlan ? 0 : 40 + (id * 37) % 460 + (id % 4) * 0.25;
        // Contract 42 gets the number "000042".
        const QString num = QString::number(id).rightJustified(6, QLatin1Char('0'));
        cust.bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("egn"), QString::number(8000000000LL + id))
            .bind(QStringLiteral("name"), QStringLiteral("НАЕМАТЕЛ %1").arg(id))
            .exec();
        // Contracts without a partida get neither PART nor PARTY rows, and their PARTIDR is bound
        // as 0.
        if (!noPartida) {
            for (fb::Query* q : {&part, &party})
                q->bind(QStringLiteral("id"), PartidaOf(id))
                    .bind(QStringLiteral("num"), num)
                    .bind(QStringLiteral("cust"), id)
                    .exec();
        }
        dog.bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("n"), QStringLiteral("Д-%1").arg(id))
            .bind(QStringLiteral("zak"), ended ? fb::Value(QDate(2026, 3, 15)) : fb::Value())
            .bind(QStringLiteral("cust"), id)
            .bind(QStringLiteral("due"), due)
            .bind(QStringLiteral("gr"), noRevenue ? 0 : 701)
            .bind(QStringLiteral("pr"), noPartida ? 0 : PartidaOf(id))
            .bind(QStringLiteral("isend"), ended ? 1 : 0)
            .bind(QStringLiteral("blocked"), blocked ? 1 : 0)
            .exec();
        // Every contract gets an April plan, the skipped ones included, so any skipping comes from
        // the contract's own state and not from a missing plan.
        plan.bind(QStringLiteral("id"), id).bind(QStringLiteral("due"), due).exec();
        // Only contracts passing all five conditions are expected to be posted; zero-plan
        // contracts are excluded because their due is 0.
        if (!ended && !noPartida && !noRevenue && !zeroPlan && !blocked)
            dues[id] = due;
    }
    tr.commit();
    return dues;
}

}  // namespace realclosedata
