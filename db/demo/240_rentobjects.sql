/* Demo data of the objects let for rent: streets, kinds of object, kinds and
   subjects of activity, objects free and let, a running contract and an ended
   one with its row in the tenants history. Runs after 100_base.sql, which has
   the street "ул. Главна", the kinds "Търговски обект" and "Търговия" and the
   object 1. */
SET SQL DIALECT 1;

/* ---- Streets and kinds ------------------------------------------------- */

INSERT INTO STREETS (PREFIX, STREETNAME, STREETALLNAME) VALUES ('бул.', 'МАРИЦА', 'бул. "МАРИЦА"');
INSERT INTO STREETS (PREFIX, STREETNAME, STREETALLNAME) VALUES ('ул.', 'ИВАН ВАЗОВ', 'ул. ИВАН ВАЗОВ');
INSERT INTO STREETS (PREFIX, STREETNAME, STREETALLNAME) VALUES ('пл.', 'СТЕФАН СТАМБОЛОВ', 'пл. СТЕФАН СТАМБОЛОВ');

INSERT INTO KINDESTATE (NAME) VALUES ('Терен');
INSERT INTO KINDESTATE (NAME) VALUES ('Павилион');
INSERT INTO KINDESTATE (NAME) VALUES ('Гараж');

INSERT INTO MOBJMAININUSE (NAME) VALUES ('Услуги');
INSERT INTO MOBJMAININUSE (NAME) VALUES ('Обществено хранене');

INSERT INTO MOBJINUSE (MAINID, NAME)
    VALUES ((SELECT MIN(ID) FROM MOBJMAININUSE WHERE NAME = 'Търговия'), 'Хранителни стоки');
INSERT INTO MOBJINUSE (MAINID, NAME)
    VALUES ((SELECT MIN(ID) FROM MOBJMAININUSE WHERE NAME = 'Търговия'), 'Цветя');
INSERT INTO MOBJINUSE (MAINID, NAME)
    VALUES ((SELECT MIN(ID) FROM MOBJMAININUSE WHERE NAME = 'Услуги'), 'Шивашко ателие');
INSERT INTO MOBJINUSE (MAINID, NAME)
    VALUES ((SELECT MIN(ID) FROM MOBJMAININUSE WHERE NAME = 'Обществено хранене'), 'Кафе-аператив');

/* ---- Objects ------------------------------------------------------------ */

INSERT INTO MOBJ (ID, OBJ_N, NAME, CODEREGION, CODENASME, RAION, CODEULI, ADDR, KINDESTATE, OBJ_VID,
                  KINDOBJINUSE, OBJZONE, OBJ_M2, OBJ_TM2, ISBUSY, SHEME, KVNUM, KV, PARCEL, ONR)
    VALUES (2, 'П-12', 'Павилион за цветя', '16', '56784', '5678401',
            (SELECT MIN(ID) FROM STREETS WHERE STREETNAME = 'МАРИЦА'), 'пред № 45',
            (SELECT MIN(ID) FROM KINDESTATE WHERE NAME = 'Павилион'),
            (SELECT MIN(ID) FROM MOBJMAININUSE WHERE NAME = 'Търговия'),
            (SELECT MIN(ID) FROM MOBJINUSE WHERE NAME = 'Цветя'), 1, '12', '10', 1, '7/2019', '312', 'Център', 'IV-5', '00');
INSERT INTO MOBJ (ID, OBJ_N, NAME, CODEREGION, CODENASME, RAION, CODEULI, ADDR, KINDESTATE, OBJ_VID,
                  KINDOBJINUSE, OBJZONE, OBJ_M2, OBJ_TM2, ISBUSY, ONR)
    VALUES (3, 'Т-3', 'Терен за лятна градина', '16', '56784', '5678401',
            (SELECT MIN(ID) FROM STREETS WHERE STREETNAME = 'СТЕФАН СТАМБОЛОВ'), 'до № 1',
            (SELECT MIN(ID) FROM KINDESTATE WHERE NAME = 'Терен'),
            (SELECT MIN(ID) FROM MOBJMAININUSE WHERE NAME = 'Обществено хранене'),
            (SELECT MIN(ID) FROM MOBJINUSE WHERE NAME = 'Кафе-аператив'), 0, '80', '80', 0, '00');
INSERT INTO MOBJ (ID, OBJ_N, NAME, CODEREGION, CODENASME, RAION, CODEULI, ADDR, KINDESTATE, OBJ_VID,
                  KINDOBJINUSE, OBJZONE, OBJ_M2, OBJ_TM2, ISBUSY, ONR)
    VALUES (4, 'А-1', 'Ателие в бл. 5', '16', '56784', '',
            (SELECT MIN(ID) FROM STREETS WHERE STREETNAME = 'ИВАН ВАЗОВ'), '№ 12, бл. 5, партер',
            (SELECT MIN(ID) FROM KINDESTATE WHERE NAME = 'Търговски обект'),
            (SELECT MIN(ID) FROM MOBJMAININUSE WHERE NAME = 'Услуги'),
            (SELECT MIN(ID) FROM MOBJINUSE WHERE NAME = 'Шивашко ателие'), 2, '35.5', '30', 0, '00');
INSERT INTO MOBJ (ID, OBJ_N, NAME, CODEREGION, CODENASME, RAION, CODEULI, ADDR, KINDESTATE, OBJ_VID,
                  KINDOBJINUSE, OBJZONE, OBJ_M2, OBJ_TM2, ISBUSY, CARNUM, CARMODEL, ONR)
    VALUES (5, 'Г-7', 'Гараж в двора на кметството', '16', '10416', '', 0, 'ул. Първа № 3',
            (SELECT MIN(ID) FROM KINDESTATE WHERE NAME = 'Гараж'), 0, 0, 5, '18', '', 0,
            'РВ1234АК', 'Лада Нива', '00');

/* ---- Tenants ------------------------------------------------------------ */

/* The flower pavilion is let now; the studio was let until the end of 2025. */
INSERT INTO DOGRENT (N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT, ISVALID, ISEND, ONR)
    VALUES ('24/2026', '2026-01-05', '2028-12-31', 1,
            (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE BULSTAT = '115012340'), 2, 150, 1, 0, '00');
INSERT INTO DOGRENT (N_DOG, DATE_OK, DATE_DO, DATE_ZAK, ENDOSN, CODENAEM, CUST_ID, OBJ_ID, RENT, ISVALID, ISEND, ONR)
    VALUES ('11/2023', '2023-03-01', '2025-12-31', '2025-12-31', 'Изтекъл срок', 1,
            (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE EGN = '7501020018'), 4, 90, 1, 1, '00');
INSERT INTO MOBJH (MOBJ_ID, CUST_ID, N_DOG, DATE_OK, DATE_DO, CODENAEM)
    VALUES (4, (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE EGN = '7501020018'), '11/2023', '2023-03-01', '2025-12-31', 1);
