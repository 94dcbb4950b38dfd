/* Demo data of the contract search at the desk payment: sidewalk rights take no
   payments past their end date, a sidewalk right ran out in September, and the
   garage let to a company with representatives is blocked. Runs after 265_dogrent.sql. */
SET SQL DIALECT 1;

UPDATE VIDNA SET STOPPAY = 1 WHERE CODE = 2;

/* Tables in front of a cafe, from April to September of this year. */
INSERT INTO MOBJ (ID, OBJ_N, NAME, CODEREGION, CODENASME, ADDR, ISBUSY, ONR)
    SELECT MAX(ID) + 1, 'ТП-31', 'Място за маси пред кафе "Централ"', '16', '56784',
           'ул. "Стефан Стамболов" 2', 1, '00' FROM MOBJ;
INSERT INTO DOGRENT (N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT, ISVALID, ISEND, ONR)
    VALUES ('T000031', '2026-04-01', '2026-09-30', 2,
            (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE EGN = '5811300878'),
            (SELECT MIN(ID) FROM MOBJ WHERE OBJ_N = 'ТП-31'), 45, 1, 0, '00');
INSERT INTO MOBJH (MOBJ_ID, CUST_ID, N_DOG, DATE_OK, DATE_DO, CODENAEM)
    VALUES ((SELECT MIN(ID) FROM MOBJ WHERE OBJ_N = 'ТП-31'),
            (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE EGN = '5811300878'), 'T000031', '2026-04-01', '2026-09-30', 2);

/* The garage, let to РОДОПИ СТРОЙ and blocked over a dispute. */
UPDATE MOBJ SET ISBUSY = 1 WHERE ID = 5;
INSERT INTO DOGRENT (N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT, ISVALID, ISEND, ISBLOCKED, ONR)
    VALUES ('7/2026', '2026-02-01', '2027-01-31', 3,
            (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE BULSTAT = '161001235'), 5, 60, 1, 0, 1, '00');
INSERT INTO DOGBLOCKED (DOGRENT_ID, DATE_BLOCKED, OSN_BLOCKED)
    VALUES ((SELECT MIN(ID) FROM DOGRENT WHERE N_DOG = '7/2026'), '2026-11-16', 'Спор за собствеността на обекта');
INSERT INTO MOBJH (MOBJ_ID, CUST_ID, N_DOG, DATE_OK, DATE_DO, CODENAEM)
    VALUES (5, (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE BULSTAT = '161001235'), '7/2026', '2026-02-01', '2027-01-31', 3);
