/* Demo data: a small municipality with its configuration, an administrator,
   a chart of accounts of a municipal budget, a few fees and services, persons,
   a kind of rent relation and an object to let. Run after the schema:
       zvmkdb --demo db demo.fdb (after this file, the other files of db/demo in name order)
   Log in as ADMIN with the password admin. */
SET SQL DIALECT 1;

/* ---- Settlements -------------------------------------------------------- */

INSERT INTO EK_OBL (OLDREGIONCODE, NAME) VALUES ('16', 'Пловдив');
INSERT INTO EK_OBST (OBSTINA, NAME) VALUES ('PDV22', 'Пловдив');
INSERT INTO EK_KMET (KMETSTVO, NAME) VALUES ('PDV22-00', 'Пловдив');
INSERT INTO EK_ATTE (EKATTE, T_V_M, NAME, PKOD, OLDREGIONCODE, OBSTINA, KMETSTVO)
    VALUES ('56784', 'гр.', 'Пловдив', '4000', '16', 'PDV22', 'PDV22-00');
INSERT INTO EK_ATTE (EKATTE, T_V_M, NAME, PKOD, OLDREGIONCODE, OBSTINA, KMETSTVO)
    VALUES ('10416', 'с.', 'Брестник', '4152', '16', 'PDV22', 'PDV22-00');
INSERT INTO EK_RAION (RAION, NAME) VALUES ('5678401', 'Централен');

/* ---- Configuration ------------------------------------------------------ */

INSERT INTO CFG (INSTITUTION, DEPARTNAME, REGIONCODE, NASMECODE, RAION, ADDRESS, TEL, BOSS, MOL,
                 DNOM, BULSTAT, PKOD, ISDDS, DDSRATE, NYEAR, OWNERSTATE, REMOTELOCATIONID,
                 HASDDSBYLIX, HASLIC, HASRENT, HASRKO, HASDEBTORS,
                 BANKACC, BANKCODE, BANKNAME, BANKBRANCH, BANKBIN,
                 INVFROMNUM, INVTONUM, PROTFROMNUM, PROTTONUM, INVFORMCHAR)
    VALUES ('Община Примерна', 'Дирекция "Местни приходи"', '16', '56784', '5678401',
            'пл. "Стефан Стамболов" 1', '032 656 000', 'Иван Петров', 'Мария Георгиева',
            'BG000471504', '000471504', '4000', 1, 20, 2026, 0, '00',
            0, 0, 1, 1, 1,
            'BG80BNBG96611020345678', 'BNBGBGSD', 'Българска народна банка', 'Пловдив', '7000',
            1, 999999, 1, 999999, '');

/* ---- Administrator ------------------------------------------------------ */

INSERT INTO EMPL (ID, ONR, NAME, ACCESSLV, PASSCODE, PASSW, SHORTUNAME, MENUACCESS,
                  CANDELETE, CANMODIFY, CANRESTORE, CANDODTDOC)
    VALUES (1, '00', 'Администратор на системата', 1, 0, 'admin', 'ADMIN', '', 1, 1, 1, 1);
ALTER SEQUENCE GEN_EMPL_ID RESTART WITH 1;

/* Every grantable menu item. */
UPDATE EMPL SET MENUACCESS = (SELECT LIST(TRIM(MENUID), '') FROM MENUS) WHERE ID = 1;

INSERT INTO ACCESSLV (NAME) VALUES ('Касиер');
INSERT INTO ACCESSLV (NAME) VALUES ('Счетоводител');

/* ---- Chart of accounts -------------------------------------------------- */

INSERT INTO KINDPART (NUM, NAME) VALUES ('01', 'Партиди по договори за наем');
INSERT INTO KINDPART (NUM, NAME) VALUES ('02', 'Партиди за лихви по договори за наем');

INSERT INTO BINES (BIN, PARBIN, NAME, PAR) VALUES ('4404010000', '40', 'Наеми на общинско имущество', '2405');

INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '5011', '', '5011', 'Каса в левове', 1, 0, -1, 0);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '5031', '', '5031', 'Разплащателна сметка в левове', 1, 0, -1, 0);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN, SELLREPORTEX)
    VALUES ('00', '4532', '', '4532', 'Начислен ДДС за продажбите', 0, 0, -1, 0, 1);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '7041', '', '7041', 'Приходи от общински такси', 0, 0, -1, 0);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN, BIN, BINPAR)
    VALUES ('00', '7042', '', '7042', 'Приходи от наеми', 0, 0, -1, 0, '4404010000', '40');
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '7043', '', '7043', 'Приходи от лихви', 0, 0, -1, 0);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '4111', '01', '411101', 'Вземания по договори за наем', 2, 1,
            (SELECT ID FROM KINDPART WHERE NUM = '01'), 1);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '4111', '02', '411102', 'Вземания за лихви по договори за наем', 2, 1,
            (SELECT ID FROM KINDPART WHERE NUM = '02'), 1);

/* The accounts in the financial year. */
INSERT INTO ANSY (CODEANS, NY, ONR, SINS, SUBANS) SELECT CODE, 2026, ONR, SINS, SUBANS FROM ANS;

/* ---- Fees and services -------------------------------------------------- */

INSERT INTO DEFCONT (ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, PRICE_EXPRESS,
                     DDSDEAL, HASEXPIREDDATE, FROMDATE, TODATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID)
    VALUES ('00', (SELECT CODE FROM ANS WHERE ANS = '7041'), 0, 'Удостоверение за данъчна оценка', '',
            5, 10, 15, 0, 0, '01.01.2026', '31.12.2026', 0, 0, 0, 0);
INSERT INTO DEFCONT (ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, PRICE_EXPRESS,
                     DDSDEAL, HASEXPIREDDATE, FROMDATE, TODATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID)
    VALUES ('00', (SELECT CODE FROM ANS WHERE ANS = '7041'), 0, 'Скица на поземлен имот', '',
            20, 40, 60, 0, 0, '01.01.2026', '31.12.2026', 0, 0, 0, 0);
INSERT INTO DEFCONT (ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, PRICE_EXPRESS,
                     DDSDEAL, HASEXPIREDDATE, FROMDATE, TODATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID)
    VALUES ('00', (SELECT CODE FROM ANS WHERE ANS = '7041'), 0, 'Ползване на зала (на час)', '',
            50, 50, 50, 1, 0, '01.01.2026', '31.12.2026', 0, 0, 0, 0);

/* ---- Reference data ----------------------------------------------------- */

INSERT INTO T_RVID (ID, F_INI, NAME) VALUES (1, 'ЕООД', 'Еднолично дружество с ограничена отг.');
INSERT INTO T_RVID (ID, F_INI, NAME) VALUES (2, 'ООД', 'Дружество с ограничена отговорност');
INSERT INTO T_RVID (ID, F_INI, NAME) VALUES (3, 'ЕТ', 'Едноличен търговец');

INSERT INTO BANKS (BANK, ADDR, BIC, IBAN, PAYCODE)
    VALUES ('Българска народна банка', 'Пловдив', 'BNBGBGSD', 'BG80BNBG96611020345678', '');

INSERT INTO APPLYOSN (OSN) VALUES ('чл. 45 от ЗДДС');

INSERT INTO LHV (DNA, DKA, OLP, NL, NL2) VALUES ('01.01.2026', '31.12.2026', 2, 10, 10);

/* Every month of the financial year open. */
INSERT INTO MEND (NY) VALUES (2026);

/* ---- Persons ------------------------------------------------------------ */

INSERT INTO CUSTOMERS (ONR, CUSTTYPE, EGN, BULSTAT, NAME, REGIONCODE, NASMECODE, ADDR, RVID, CUSTNUM)
    VALUES ('00', 0, '7501020018', '', 'ГЕОРГИ ИВАНОВ ДИМИТРОВ', '16', '56784', 'ул. "Иван Вазов" 12', 0, '');
INSERT INTO CUSTOMERS (ONR, CUSTTYPE, EGN, BULSTAT, VATN, NAME, REGIONCODE, NASMECODE, ADDR, MOL, RVID, CUSTNUM)
    VALUES ('00', 1, '', '115012345', 'BG115012345', 'ТРАКИЯ ТРЕЙД', '16', '56784',
            'бул. "Марица" 45', 'ПЕТЪР КОЛЕВ', 1, '');
INSERT INTO OREG (CUST_ID, EGN, NAME, NASMENAME, ADDR, PHONE, PVID, ONR)
    VALUES ((SELECT CUST_ID FROM CUSTOMERS WHERE BULSTAT = '115012345'), '6805120031', 'ПЕТЪР КОЛЕВ',
            'Пловдив', 'бул. "Марица" 45', '0888 123 456', 1, '00');

/* ---- Rent ---------------------------------------------------------------- */

INSERT INTO STREETS (PREFIX, STREETNAME, STREETALLNAME) VALUES ('ул.', 'Главна', 'ул. Главна');
INSERT INTO KINDESTATE (NAME) VALUES ('Търговски обект');
INSERT INTO MOBJMAININUSE (NAME) VALUES ('Търговия');

INSERT INTO MOBJ (ID, OBJ_N, NAME, CODEREGION, CODENASME, RAION, CODEULI, ADDR, KINDESTATE, OBJ_VID,
                  KINDOBJINUSE, OBJZONE, OBJ_M2, OBJ_TM2, ISBUSY, ONR)
    VALUES (1, '1', 'Магазин на ул. Главна', '16', '56784', '5678401',
            (SELECT MIN(ID) FROM STREETS), '№ 7', (SELECT MAX(ID) FROM KINDESTATE),
            (SELECT MAX(ID) FROM MOBJMAININUSE), 0, 0, '45', '40', 0, '00');

INSERT INTO VIDNA (CODE, NAME, KINDRENT, AR, PR, HASL, AL, PL, AR7, AL7, KINDINTEREST, INTERESTPERYEAR,
                   NR, NDEF, ADEF, HASUSERRIGHTS, ENABLEDUSERS, BANK_ID)
    VALUES (1, 'Наем на нежилищни имоти', 0,
            (SELECT CODE FROM ANS WHERE ANS = '411101'), (SELECT ID FROM KINDPART WHERE NUM = '01'), 1,
            (SELECT CODE FROM ANS WHERE ANS = '411102'), (SELECT ID FROM KINDPART WHERE NUM = '02'),
            (SELECT CODE FROM ANS WHERE ANS = '7042'), (SELECT CODE FROM ANS WHERE ANS = '7043'),
            0, 0, 0, '', '', 0, '0', 0);
