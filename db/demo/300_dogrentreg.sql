/* Demo data of the register of rent relations: beside the running and the
   terminated contracts of 240_rentobjects.sql and 260_finplan.sql, a garage let
   under the administrator's kind whose term ran out without a termination (the
   register marks it expired and blinks the kind's access mark), and a blocked
   sidewalk right with signed return receipts, a letter and notes. Runs after
   265_dogrent.sql. */
SET SQL DIALECT 1;

INSERT INTO DOGRENT (N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT, MONTHPAY, ISVALID, ISEND,
                     HASPROVISION, ONR)
    VALUES ('7/2024', '2024-04-01', '2025-09-30', 3,
            (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE EGN = '5811300878'), 5, 45, 1, 1, 0, 1, '00');
UPDATE MOBJ SET ISBUSY = 1 WHERE ID = 5;
INSERT INTO MOBJH (MOBJ_ID, CUST_ID, N_DOG, DATE_OK, DATE_DO, CODENAEM)
    VALUES (5, (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE EGN = '5811300878'), '7/2024', '2024-04-01',
            '2025-09-30', 3);

INSERT INTO DOGRENT (N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT, MONTHPAY, ISVALID, ISEND,
                     ISBLOCKED, NUMRAZP, MAIL_NUM, ONR)
    VALUES ('T000012', '2026-02-01', '2027-01-31', 2,
            (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE BULSTAT = '161001235'), 1, 60, 1, 1, 0, 1, 2, 1, '00');
UPDATE MOBJ SET ISBUSY = 1 WHERE ID = 1;
INSERT INTO MOBJH (MOBJ_ID, CUST_ID, N_DOG, DATE_OK, DATE_DO, CODENAEM)
    VALUES (1, (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE BULSTAT = '161001235'), 'T000012', '2026-02-01',
            '2027-01-31', 2);
INSERT INTO DOGBLOCKED (DOGRENT_ID, DATE_BLOCKED, OSN_BLOCKED)
    VALUES ((SELECT MIN(ID) FROM DOGRENT WHERE N_DOG = 'T000012'), '2026-04-10', 'Неплатени наеми за три месеца');
INSERT INTO DOGNOTES (DOGRENT_ID, NOTES)
    VALUES ((SELECT MIN(ID) FROM DOGRENT WHERE N_DOG = 'T000012'),
            'Обратните разписки са получени по пощата.');
