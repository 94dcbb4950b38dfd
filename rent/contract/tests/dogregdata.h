#pragma once
// Five contracts for the tests of the register of rent relations, written straight into the
// tables (the list only reads them): running, terminated, expired with provisions, blocked
// of a kind closed to others without an end date, terminated with provisions.
//
//   id   number      kind tenant               end        state          rent
//   101  12/2026     5    "  ИВАН ПЕТРОВ "     28.02.2027 running        100
//   102  120/2025    7    АНА ГЕОРГИЕВА        31.12.2025 terminated     50
//   103  15          5    БЕТА ООД             31.12.2025 running, prov  200
//   104  а-7         8    АНА ГЕОРГИЕВА        -          blocked        80
//   105  13          5    "  ИВАН ПЕТРОВ "     31.12.2026 terminated,prov 30

#include "rent/contract/tests/rentfixture.h"

namespace renttest {

inline void AddRegisterContracts(RentFixture& f) {
    f.exec(
        "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME) values (4, 0, '7502021234', 'АНА ГЕОРГИЕВА')");
    f.exec(
        "insert into Customers (CUST_ID, CUSTTYPE, EGN, BULSTAT, NAME) "
        "values (6, 1, '121212121', '121212121', 'БЕТА ООД')");
    f.exec("insert into MOBJ (ID, OBJ_N, NAME, ISBUSY) values (8, '8', 'Гараж', 1)");
    f.exec(
        "insert into DOGRENT (ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT, ISVALID, ISEND, "
        "ISREJ, VAL, VALRENT) values (101, '12/2026', '2026-03-01', '2027-02-28', 5, 3, 7, 100, 1, 0, 1, "
        "'EUR', "
        "51.13)");
    f.exec(
        "insert into DOGRENT (ID, N_DOG, DATE_OK, DATE_DO, DATE_ZAK, CODENAEM, CUST_ID, OBJ_ID, RENT, "
        "ISVALID, "
        "ISEND) values (102, '120/2025', '2025-01-01', '2025-12-31', '2025-06-30', 7, 4, 8, 50, 1, 1)");
    f.exec(
        "insert into DOGRENT (ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT, ISVALID, ISEND, "
        "HASPROVISION) values (103, '15', '2024-01-01', '2025-12-31', 5, 6, 8, 200, 0, 0, 1)");
    f.exec(
        "insert into DOGRENT (ID, N_DOG, DATE_OK, CODENAEM, CUST_ID, OBJ_ID, RENT, ISVALID, ISEND, "
        "ISBLOCKED) "
        "values (104, 'а-7', '2026-02-01', 8, 4, 8, 80, 1, 0, 1)");
    f.exec(
        "insert into DOGRENT (ID, N_DOG, DATE_OK, DATE_DO, DATE_ZAK, CODENAEM, CUST_ID, OBJ_ID, RENT, "
        "ISVALID, "
        "ISEND, HASPROVISION) values (105, '13', '2023-01-01', '2026-12-31', '2024-05-15', 5, 3, 7, 30, 1, "
        "1, "
        "1)");
}

}  // namespace renttest
