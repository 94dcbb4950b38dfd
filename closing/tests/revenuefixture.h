/*
 * Fills a desk fixture's database with the hand-worked March 2026 ledger described below, for the
 * closing's report tests. It first writes the reference rows, then the NORDERS documents from a
 * table of structs, then the OPER operations. Each OPER insert selects its account columns from
 * ANS and its dates from NORDERS. So accounts must exist before operations, and an operation whose
 * debit or credit code is not in ANS inserts no row. kNow and kInstitution give the reports a
 * fixed moment and institution text.
 */
#pragma once
// A small ledger of March 2026 for the closing's reports, worked out by hand:
//   accounts  1 5011 Каса, 2 7041, 3 7042, 4 411101 and 5 411201 (kind 1, principal and
//             interest), 6 411102 and 7 411202 (kind 2), 8 4999 (no BIN's account)
//   catalogue 1 Скица and 2 Удостоверение on 7041, 3 Копие on 7042 (never used)
//   kinds     1 Помещения (4, 5), 2 Земя (6, 7); contracts 10 of kind 1, 11 of kind 2 (ended)
//   employees 1 Анна Колева, 2 Борис Илиев
// Documents (with their operations dt/kt value, entered by employee):
//   100 fee P1 05.03   item 1 1/2 10.00, item 2 1/2 5.50               (Анна)
//   101 fee P2 31.03 14:30, item 1 1/2 20.00; item 2 1/2 -5.50          (Борис)
//   102 fee P4 01.04   item 2 1/2 99.00 (after the period)             (Анна)
//   200 rent F1 contract 10, 10.03: 1/4 120.00, 1/5 2.00              (Анна)
//   201 rent N1 contract 11, 15.03: 6/3 50.00                          (Борис)
//   202 rent L1 contract 10, 20.03: 5/3 3.25                           (Борис)
//   203 rent F2 contract 99 (missing), 21.03: 1/4 7.00                 (Анна)
//   300 licence P3, 25.03: 1/3 40.00                                    (Анна)
//   400 no document, 26.03: 8/1 1.00                                  (Анна)

#include <QDateTime>

#include "tests/support/deskfixture.h"

namespace closingtest {

inline void AddRevenueLedger(testsupport::DeskFixture& desk) {
    // Runs one statement given as a UTF-8 literal, with named parameters that default to none.
    auto ex = [&](const char* sql, testsupport::Params p = {}) { desk.exec(QString::fromUtf8(sql), p); };
    // One account: its ANS CODE, synthetic account, analytic account, name and BIN group.
    struct A {
        int code;
        const char *sins, *ans, *name, *bin;
    };
    const A accounts[] = {{1, "5011", "5011", "Каса в лева", "1"},
                          {2, "7041", "7041", "Приходи от такси", "2"},
                          {3, "7042", "7042", "Приходи от услуги", "2"},
                          {4, "4111", "411101", "Наем на помещения", "3"},
                          {5, "4112", "411201", "Лихви по наеми на помещения", "3"},
                          {6, "4111", "411102", "Наем на земя", "4"},
                          {7, "4112", "411202", "Лихви по наеми на земя", "4"},
                          {8, "4999", "4999", "Разчети без БИН", "9"}};
    // SUBANS is the analytic account from its fifth character on, so "411101" gives "01" and
    // four-character codes such as "5011" give an empty value. Every account gets HAR 1.
    for (const A& a : accounts)
        ex("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, BIN) values (:c, '00', :s, :sub, :a, "
           ":n, 1, :b)",
           {{QStringLiteral("c"), a.code},
            {QStringLiteral("s"), QString::fromUtf8(a.sins)},
            {QStringLiteral("a"), QString::fromUtf8(a.ans)},
            {QStringLiteral("sub"), QString::fromUtf8(a.ans).mid(4)},
            {QStringLiteral("n"), QString::fromUtf8(a.name)},
            {QStringLiteral("b"), QString::fromUtf8(a.bin)}});
    // Groups are written for BIN 1, 2, 3 and 5. Accounts 6, 7 and 8 carry BIN values 4 and 9,
    // which have no group row here, and group 5 has no account.
    ex("insert into BINES (BIN, PAR, NAME) values ('1', '1000', 'Парични средства')");
    ex("insert into BINES (BIN, PAR, NAME) values ('2', '2000', 'Приходи')");
    ex("insert into BINES (BIN, PAR, NAME) values ('3', '3000', 'Вземания по наеми')");
    ex("insert into BINES (BIN, PAR, NAME) values ('5', '5000', 'Без сметки')");
    // CODEANS holds ANS codes, not account numbers: 2 is 7041 and 3 is 7042. No operation below
    // uses item 3.
    ex("insert into DEFCONT (ID, ONR, CODEANS, NAME) values (1, '00', 2, 'Скица')");
    ex("insert into DEFCONT (ID, ONR, CODEANS, NAME) values (2, '00', 2, 'Удостоверение')");
    ex("insert into DEFCONT (ID, ONR, CODEANS, NAME) values (3, '00', 3, 'Копие')");
    // AR and AL are the ANS codes of the principal and interest accounts. Contract 11 is the one
    // marked ISEND, and no contract 99 is written although document 203 refers to it.
    ex("insert into VIDNA (CODE, NAME, AR, AL) values (1, 'Помещения', 4, 5)");
    ex("insert into VIDNA (CODE, NAME, AR, AL) values (2, 'Земя', 6, 7)");
    ex("insert into DOGRENT (ID, N_DOG, CODENAEM) values (10, '1/2026', 1)");
    ex("insert into DOGRENT (ID, N_DOG, CODENAEM, ISEND) values (11, '2/2026', 2, 1)");
    // The ids 1001 and 1002 are what the operations' user field refers to.
    ex("insert into EMPL (ID, ONR, NAME, SHORTUNAME, PASSW) values (1001, '00', 'Анна Колева', 'ak', 'x1')");
    ex("insert into EMPL (ID, ONR, NAME, SHORTUNAME, PASSW) values (1002, '00', 'Борис Илиев', 'bi', 'x2')");

    // One NORDERS row. For rent documents REGTYPE is 1 and REGID is the contract id; document 300
    // uses type 2 with id 5.
    struct D {
        int id;
        const char *ref, *inv;
        int refNum, article, regType, regId;
        QDateTime when;
        const char* cust;
        const char *egn, *bulstat;
        double items, dds, total;
        const char* osn;
    };
    const QTime t0(0, 0);
    // Each fee document's totals equal the sum of its operations: 100 has 10 + 5.5 = 15.5 and 101
    // has 20 - 5.5 = 14.5. Document 102 is dated 1 April, after March. Only 101 has a time other
    // than midnight.
    const D docs[] = {
        {100,
         "P1",
         "0000000001",
         1,
         0,
         0,
         0,
         {QDate(2026, 3, 5), t0},
         "Иван Петров",
         "7501011234",
         "",
         15.5,
         0,
         15.5,
         "Такси"},
        {101,
         "P2",
         "0000000002",
         2,
         0,
         0,
         0,
         {QDate(2026, 3, 31), QTime(14, 30)},
         "Мария Георгиева Стоянова-Петкова",
         "8002023456",
         "",
         14.5,
         0,
         14.5,
         "Такси и корекция"},
        {102,
         "P4",
         "0000000003",
         3,
         0,
         0,
         0,
         {QDate(2026, 4, 1), t0},
         "Иван Петров",
         "7501011234",
         "",
         99,
         0,
         99,
         "Такси"},
        {200,
         "F1",
         "0000000010",
         4,
         1,
         1,
         10,
         {QDate(2026, 3, 10), t0},
         "Фирма ООД",
         "",
         "123456789",
         100,
         20,
         122,
         "Наем за март 2026"},
        {201,
         "N1",
         "0000000011",
         5,
         1,
         1,
         11,
         {QDate(2026, 3, 15), t0},
         "Земеделец ЕТ",
         "",
         "987654321",
         50,
         0,
         50,
         "Удържана сума"},
        {202,
         "L1",
         "0000000012",
         6,
         1,
         1,
         10,
         {QDate(2026, 3, 20), t0},
         "Фирма ООД",
         "",
         "123456789",
         3.25,
         0,
         3.25,
         "Начислена лихва"},
        {203,
         "F2",
         "0000000013",
         7,
         1,
         1,
         99,
         {QDate(2026, 3, 21), t0},
         "Стар наемател",
         "6001019999",
         "",
         7,
         0,
         7,
         "Наем по изтрит договор"},
        {300,
         "P3",
         "0000000020",
         8,
         3,
         2,
         5,
         {QDate(2026, 3, 25), t0},
         "Търговец ООД",
         "",
         "111222333",
         40,
         0,
         40,
         "Годишна такса 2026"},
    };
    // DATE_O and DATE_R are both bound from when, and DEFKONT is always 0 on documents.
    for (const D& d : docs)
        desk.exec(QStringLiteral(
                      "insert into NORDERS (ORDER_ID, ONR, REF, INVOICE_NUM, REF_NUM, ARTICLEID, REGTYPE, "
                      "REGID, DATE_O, DATE_R, CUSTNAME, EGN, BULSTAT, AMAUNT_ITEMS, AMAUNT_DDS, "
                      "AMAUNT_TOTAL, OSN, DEFKONT) values (:id, '00', :ref, :inv, :rn, :art, :rt, :rid, "
                      ":d, :d, :cust, :egn, :bul, :i, :v, :t, :osn, 0)"),
                  {{QStringLiteral("id"), d.id},
                   {QStringLiteral("ref"), QString::fromUtf8(d.ref)},
                   {QStringLiteral("inv"), QString::fromUtf8(d.inv)},
                   {QStringLiteral("rn"), d.refNum},
                   {QStringLiteral("art"), d.article},
                   {QStringLiteral("rt"), d.regType},
                   {QStringLiteral("rid"), d.regId},
                   {QStringLiteral("d"), d.when},
                   {QStringLiteral("cust"), QString::fromUtf8(d.cust)},
                   {QStringLiteral("egn"), QString::fromUtf8(d.egn)},
                   {QStringLiteral("bul"), QString::fromUtf8(d.bulstat)},
                   {QStringLiteral("i"), d.items},
                   {QStringLiteral("v"), d.dds},
                   {QStringLiteral("t"), d.total},
                   {QStringLiteral("osn"), QString::fromUtf8(d.osn)}});

    // One operation: dt and kt are ANS codes. An order of 0 means no document, and a defkont of 0
    // means no catalogue item.
    struct O {
        int id, order, defkont, dt, kt;
        double value;
        int user;
        const char* osn;
    };
    const O opers[] = {{1, 100, 1, 1, 2, 10, 1001, "Скица на имот"},
                       {2, 100, 2, 1, 2, 5.5, 1001, "Удостоверение за наследници"},
                       {3, 101, 1, 1, 2, 20, 1002, "Скица на поземлен имот в регулация с дълго основание"},
                       {4, 101, 2, 1, 2, -5.5, 1002, "Корекция"},
                       {5, 102, 2, 1, 2, 99, 1001, "Удостоверение"},
                       {6, 200, 0, 1, 4, 120, 1001, "Наем за март"},
                       {7, 200, 0, 1, 5, 2, 1001, "Лихва за закъснение"},
                       {8, 201, 0, 6, 3, 50, 1002, "Удържана сума"},
                       {9, 202, 0, 5, 3, 3.25, 1002, "Начислена лихва"},
                       {10, 203, 0, 1, 4, 7, 1001, "Наем"},
                       {11, 300, 0, 1, 3, 40, 1001, "Годишна такса"},
                       {12, 0, 0, 8, 1, 1, 1001, "Без документ"}};
    // Debit and credit columns are copied from the two ANS rows, and OMN repeats ID. An order of 0
    // is bound as null, so the left join finds no document and both dates fall back to 26.03.2026.
    // Operation 12, from 4999 to 5011, gets that date. An operation whose document is missing also
    // gets 26.03.2026.
    for (const O& o : opers)
        desk.exec(
            QStringLiteral("insert into OPER (ID, ONR, OMN, ORDER_ID, DEFKONT, DTCODEANS, DTSINS, DTANS, "
                           "KTCODEANS, KTSINS, KTANS, NVALUE, UCODE, OSN, DATE_R, DATE_D) select :id, '00', "
                           ":id, :o, :dk, d.CODE, d.SINS, d.ANS, k.CODE, k.SINS, k.ANS, :v, :u, "
                           ":osn, coalesce(n.DATE_R, cast('2026-03-26' as timestamp)), "
                           "coalesce(n.DATE_R, cast('2026-03-26' as timestamp)) from ANS d join ANS k on "
                           "k.CODE = :kt left join NORDERS n on n.ORDER_ID = :o where d.CODE = :dt"),
            {{QStringLiteral("id"), o.id},
             {QStringLiteral("o"), o.order ? fb::Value(o.order) : fb::Value()},
             {QStringLiteral("dk"), o.defkont},
             {QStringLiteral("dt"), o.dt},
             {QStringLiteral("kt"), o.kt},
             {QStringLiteral("v"), o.value},
             {QStringLiteral("u"), o.user},
             {QStringLiteral("osn"), QString::fromUtf8(o.osn)}});
}

// The fixed moment is 2 April 2026 at 09:15, after every dated row, including document 102 of 1
// April.
inline const QDateTime kNow(QDate(2026, 4, 2), QTime(9, 15));
inline const QString kInstitution = QStringLiteral("Община Примерна гр. Примерен ул. Първа 1");

}  // namespace closingtest
