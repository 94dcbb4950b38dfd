#pragma once
// A desk with what a rent contract needs: an employee who may modify, the rent and interest
// receivable accounts with their kinds of partida, revenue accounts, three kinds of rent
// relation, a tenant and a free object; Conclude() concludes a contract through the
// conclusion's own rules, so its partidas and object are what the desk would write.

#include <QString>
#include <memory>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "rent/contract/deed/dogrent.h"
#include "rent/register/rentacc.h"
#include "tests/support/deskfixture.h"

namespace renttest {

class RentFixture {
  public:
    static QString u(const char* s) { return QString::fromUtf8(s); }

    explicit RentFixture(testsupport::DeskFixture::Options options = {})
        : desk(std::make_unique<testsupport::DeskFixture>(options)) {
        exec(
            "insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY, CANDELETE) "
            "values (5, 'Мария Иванова', 'МИ', 1, 1)");
        CurUserId = 5;
        exec("insert into KINDPART (ID, NUM, NAME) values (11, '11', 'Наематели')");
        exec("insert into KINDPART (ID, NUM, NAME) values (12, '12', 'Лихви')");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, PARTID) "
            "values (101, '00', '411', '4111', '01', 'Вземания от наеми', '1000', '01', 11)");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, PARTID) "
            "values (102, '00', '411', '4112', '02', 'Вземания за лихви', '2000', '02', 12)");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) "
            "values (701, '00', '704', '7042', '42', 'Приходи от наеми')");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) "
            "values (702, '00', '704', '7043', '43', 'Приходи от лихви')");
        // Kind 5 with every account; kind 7 allows no interest; kind 8 is closed to others.
        exec(
            "insert into VIDNA (CODE, NAME, AR, PR, HASL, AL, PL, AR7, AL7) "
            "values (5, 'Наем', 101, 11, 1, 102, 12, 701, 702)");
        exec(
            "insert into VIDNA (CODE, NAME, AR, PR, HASL, AL, PL, AR7, AL7) "
            "values (7, 'Без лихви', 101, 11, 0, 102, 12, 701, 0)");
        exec(
            "insert into VIDNA (CODE, NAME, AR, PR, HASUSERRIGHTS, ENABLEDUSERS) "
            "values (8, 'Затворен', 101, 11, 1, '9')");
        exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) "
            "values (3, 0, '8001010008', '  ИВАН ПЕТРОВ ', 'ул. Главна 5')");
        exec("insert into MOBJ (ID, OBJ_N, NAME, ISBUSY) values (7, '7', 'Павилион', 0)");
        InstitutionConfig.RIsDogNum = 0;
        InstitutionConfig.RIsDognumrepeat = 0;
    }
    ~RentFixture() {
        CurUserId = 0;
        ClearAccRent();
    }

    void exec(const char* sql) { desk->exec(u(sql)); }
    int count(const char* sql) { return desk->scalar(u(sql)).toInt(); }

    // A running contract of kind 5 for tenant 3 on object 7, with interest, from 01.03 of the
    // working year for a year.
    static TDogRentInput Input() {
        TDogRentInput in;
        in.egn = QStringLiteral("8001010008");
        in.custId = 3;
        in.custFound = true;
        in.objId = 7;
        in.kind = 5;
        in.number = u("нд-15/2026");
        in.dateFrom = QStringLiteral("01.03.2026");
        in.dateTo = QStringLiteral("28.02.2027");
        in.rent = 120.456;
        in.reqIn = QStringLiteral("94-00-12");
        in.reqDate = QStringLiteral("20.02.2026");
        in.isOlix = true;
        return in;
    }
    // Concludes the contract; its id.
    int Conclude(const TDogRentInput& in = Input()) {
        TDogRentRules rules(desk->datam().trWrite);
        return rules.Conclude(in);
    }

    std::unique_ptr<testsupport::DeskFixture> desk;
};

}  // namespace renttest
