/* Demo data of the financial plans: the plan of the running contract of
   240_rentobjects.sql, a summer garden let in euro with an annex, and the plan
   of the ended contract as the year end left it. Runs after 240_rentobjects.sql. */
SET SQL DIALECT 1;

/* The summer garden: let in euro from June 2025, the rent changed by an annex
   from March 2026, to the end of October 2026. */
INSERT INTO DOGRENT (N_DOG, DATE_OK, DATE_DO, DATE_ANEKS, CODENAEM, CUST_ID, OBJ_ID, RENT, MONTHPAY, ISVALID,
                     ISEND, VAL, VALRENT, ONR)
    VALUES ('31/2025', '2025-06-01', '2026-10-31', '2026-03-01', 1,
            (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE EGN = '8203150048'), 3, 234.70, 1, 1, 0, 'EUR', 120, '00');
UPDATE MOBJ SET ISBUSY = 1 WHERE ID = 3;
INSERT INTO MOBJH (MOBJ_ID, CUST_ID, N_DOG, DATE_OK, DATE_DO, CODENAEM)
    VALUES (3, (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE EGN = '8203150048'), '31/2025', '2025-06-01', '2026-10-31', 1);

/* 24/2026 from 5 January: 27 of 31 days of January, then the whole rent. */
INSERT INTO DEPT (DOGRENT_ID, NY, M01, M02, M03, M04, M05, M06, M07, M08, M09, M10, M11, M12, Y_DUTY,
                  ONR, MODIFYLEVEL, LASTUSER, LASTDATE)
    VALUES ((SELECT MIN(ID) FROM DOGRENT WHERE N_DOG = '24/2026'), 2026,
            130.65, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 1780.65,
            '00', 1, 1, '2026-01-05 10:15:00');
INSERT INTO DEPT (DOGRENT_ID, NY, M01, M02, M03, M04, M05, M06, M07, M08, M09, M10, M11, M12, Y_DUTY,
                  ONR, MODIFYLEVEL, LASTUSER, LASTDATE)
    VALUES ((SELECT MIN(ID) FROM DOGRENT WHERE N_DOG = '31/2025'), 2026,
            234.70, 234.70, 234.70, 234.70, 234.70, 234.70, 234.70, 234.70, 234.70, 234.70, 0, 0, 2347.00,
            '00', 2, 1, '2026-03-02 09:40:00');
INSERT INTO DEPT (DOGRENT_ID, NY)
    VALUES ((SELECT MIN(ID) FROM DOGRENT WHERE N_DOG = '11/2023'), 2026);
